#pragma once
// A panel filled with a band gradient, used as the coloured header or the
// background of a form. The gradient is made into a picture of the bar's
// size whenever the size or a gradient setting changes; painting copies it.

#include "bmsxputils.h"

#include <QFrame>

class TBmsXPTopBar : public QFrame {
    Q_OBJECT
public:
    explicit TBmsXPTopBar(QWidget* parent = nullptr);

    TBmsXPGradientColors& GradientColors() { return cores_; }
    const TBmsXPGradientColors& GradientColors() const { return cores_; }
    TGradientKind GradientKind() const { return tipo_; }
    void setGradientKind(TGradientKind k);
    int GradientCount() const { return faixas_; }
    void setGradientCount(int n);
    bool GradientDithered() const { return pontilhado_; }
    void setGradientDithered(bool d);

    // The picture as last made.
    const QImage& figura() const { return figura_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void montaFigura();
    void refaz();

    TBmsXPGradientColors cores_;
    TGradientKind tipo_ = gkVertical;
    int faixas_ = 30;
    bool pontilhado_ = true;
    QImage figura_;
};
