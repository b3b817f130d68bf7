#pragma once
// The gradient bar across the top of the small administration forms, with
// the form's title drawn over it.

#include <QColor>
#include <QWidget>

class BarraTopo : public QWidget {
    Q_OBJECT
public:
    BarraTopo(const QString& titulo, const QColor& inicio, const QColor& fim, QWidget* parent);

    const QString& titulo() const { return titulo_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString titulo_;
    QColor inicio_;
    QColor fim_;
};
