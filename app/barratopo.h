#pragma once
// The gradient bar across the top of the small administration forms, with
// the form's title in a shadowed label over it.

#include "bmsxptopbar.h"

#include <QColor>

class TBmsXPLabel;

class BarraTopo : public TBmsXPTopBar {
    Q_OBJECT
public:
    // An empty title shows no label (the bar as a form's background).
    BarraTopo(const QString& titulo, const QColor& inicio, const QColor& fim, QWidget* parent);

    const QString& titulo() const { return titulo_; }
    TBmsXPLabel* rotulo() const { return rotulo_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QString titulo_;
    TBmsXPLabel* rotulo_ = nullptr;
};
