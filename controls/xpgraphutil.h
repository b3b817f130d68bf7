#pragma once
// Banded gradient fills and picture placement of the title panel.

#include <QColor>
#include <QImage>
#include <QRect>

class QPainter;

// Direction of a panel gradient. The straight ones run from the start colour
// on the named side to the end colour on the other. From centre: the start
// colour on the middle line, the end colour on both edges (top and bottom for
// vertical, left and right for horizontal). fdXP: the start colour along the
// top fading to the end colour over the first quarter, then back to the
// start colour at the bottom (a glossy bar).
enum TFillDirection {
    fdTopToBottom,
    fdBottomToTop,
    fdLeftToRight,
    fdRightToLeft,
    fdVerticalFromCenter,
    fdHorizFromCenter,
    fdXP
};

// Fills `r` with `faixas` solid bands. The count is kept between 2 and the
// extent in pixels; each band is extent div count pixels, band k has, per
// channel, inicio + MulDiv(k, fim − inicio, count − 1) (start and end
// exchanged for the reversed directions), and the remainder of the extent
// takes the last colour.
void PreencheGradiente(QPainter& p, const QRect& r, const QColor& inicio, int faixas, TFillDirection direcao,
                       const QColor& fim);

// How a picture is placed into a rectangle.
enum TAjusteFigura { afCentro, afEsticada, afLadrilho, afEsquerda, afDireita };

// `figura` with the colour of its bottom-left pixel made transparent.
QImage FiguraTransparente(const QImage& figura);

// Draws `figura` into `r` (clipped to it), optionally with its bottom-left
// colour transparent.
void DesenhaFigura(QPainter& p, const QRect& r, const QImage& figura, TAjusteFigura ajuste, bool transparente);
