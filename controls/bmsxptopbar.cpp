/*
 * Keeps a gradient picture the size of the bar. refaz rebuilds it on resize and on any change of
 * gradient setting or colour, and paintEvent draws it before the frame.
 */
#include "bmsxptopbar.h"

#include <QPainter>

TBmsXPTopBar::TBmsXPTopBar(QWidget* parent) : QFrame(parent), cores_([this] { refaz(); })
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(185, 70);
    refaz();
}

void TBmsXPTopBar::setGradientKind(TGradientKind k)
{
    // An unchanged value returns early, so the picture is not rebuilt for nothing.
    if (k == tipo_)
        return;
    tipo_ = k;
    refaz();
}

void TBmsXPTopBar::setGradientCount(int n)
{
    if (n == faixas_)
        return;
    faixas_ = n;
    refaz();
}

void TBmsXPTopBar::setGradientDithered(bool d)
{
    if (d == pontilhado_)
        return;
    pontilhado_ = d;
    refaz();
}

void TBmsXPTopBar::montaFigura()
{
    GradienteFaixas(width(), height(), cores_.StartColor(), figura_, tipo_, pontilhado_, faixas_, cores_.EndColor());
}

void TBmsXPTopBar::refaz()
{
    montaFigura();
    update();
}

void TBmsXPTopBar::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    refaz();
}

void TBmsXPTopBar::paintEvent(QPaintEvent* e)
{
    // Rebuilds the picture if its size differs from the widget's when painting.
    if (figura_.size() != size())
        montaFigura();
    {
        QPainter p(this);
        p.drawImage(0, 0, figura_);
    }
    // Drawn after the picture so the frame lies on top.
    QFrame::paintEvent(e); // the frame, when one is set
}
