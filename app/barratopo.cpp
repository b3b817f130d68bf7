/*
 * A gradient top bar running from inicio to fim. When the title is not empty, it shows that title
 * in a transparent bold 13-point label placed 12 px from the left and centred vertically, and the
 * label is re-centred on every resize.
 */
#include "barratopo.h"

#include "bmsxplabel.h"

BarraTopo::BarraTopo(const QString& titulo, const QColor& inicio, const QColor& fim, QWidget* parent)
    : TBmsXPTopBar(parent), titulo_(titulo)
{
    GradientColors().setStartColor(inicio);
    GradientColors().setEndColor(fim);
    setMinimumHeight(36);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (titulo.isEmpty())
        return;
    rotulo_ = new TBmsXPLabel(this);
    rotulo_->setObjectName(QStringLiteral("BmsXPLabel1"));
    rotulo_->setTransparent(true);
    QFont f = rotulo_->font();
    f.setPointSize(13);
    f.setBold(true);
    rotulo_->setFont(f);
    QPalette pal = rotulo_->palette();
    pal.setColor(QPalette::WindowText, QColor(0x1F, 0x3F, 0x7F));
    rotulo_->setPalette(pal);
    rotulo_->setText(titulo);
    rotulo_->move(12, (height() - rotulo_->height()) / 2);
}

void BarraTopo::resizeEvent(QResizeEvent* e)
{
    TBmsXPTopBar::resizeEvent(e);
    // rotulo_ stays null when the bar was built with an empty title.
    if (rotulo_)
        rotulo_->move(12, (height() - rotulo_->height()) / 2);
}
