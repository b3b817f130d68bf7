#include "barratopo.h"

#include <QLinearGradient>
#include <QPainter>

BarraTopo::BarraTopo(const QString& titulo, const QColor& inicio, const QColor& fim, QWidget* parent)
    : QWidget(parent), titulo_(titulo), inicio_(inicio), fim_(fim)
{
    setMinimumHeight(36);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BarraTopo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient g(0, 0, width(), 0);
    g.setColorAt(0, inicio_);
    g.setColorAt(1, fim_);
    p.fillRect(rect(), g);
    QFont f = font();
    f.setPointSize(13);
    f.setBold(true);
    p.setFont(f);
    const QRect r = rect().adjusted(12, 0, -8, 0);
    p.setPen(Qt::white);
    p.drawText(r.translated(1, 1), Qt::AlignVCenter | Qt::AlignLeft, titulo_);
    p.setPen(QColor(0x1F, 0x3F, 0x7F));
    p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, titulo_);
}
