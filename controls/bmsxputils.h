#pragma once
// Gradients made of solid colour bands (optionally dithered at the band
// steps), and the settings objects of the button, label and top bar: the
// label's drop shadow and the top bar's gradient colours.

#include <QColor>
#include <QImage>
#include <QList>
#include <functional>

// Direction in which the bands are laid: gkHorizontal stacks horizontal
// stripes from top to bottom (the colour changes downwards), gkVertical
// places vertical stripes from left to right.
enum TGradientKind { gkHorizontal, gkVertical };

// The n colours of a band gradient: colour i is, per channel,
// a + round(i × (b − a) / (n − 1)), halves to the even neighbour.
QList<QColor> TabelaCores(const QColor& a, const QColor& b, int n);

// Paints `bmp` (made largura × altura, 24-bit colour) with `faixas` bands
// from `inicio` to `fim`. Band i covers MulDiv(i, extent, n) up to
// MulDiv(i + 1, extent, n) along the gradient. Dithered, each band after
// the first gets a few lines stippled with the previous band's colour
// (always the same pattern for the same size and count).
void GradienteFaixas(int largura, int altura, const QColor& inicio, QImage& bmp, TGradientKind tipo,
                     bool pontilhado, int faixas, const QColor& fim);

// Side on which a label's shadow falls.
enum TShadowStyle { ssTopLeft, ssTop, ssTopRight, ssLeft, ssRight, ssBottomLeft, ssBottom, ssBottomRight };

// Displacement of the shadow of `estilo` by `offset` pixels.
QPoint DeslocamentoSombra(TShadowStyle estilo, int offset);

// The drop shadow of a label. Every change calls `mudou` (the label
// repaints).
class TBmsXPShadow {
public:
    explicit TBmsXPShadow(std::function<void()> mudou = {}) : mudou_(std::move(mudou)) {}

    const QColor& Color() const { return color_; }
    TShadowStyle Style() const { return style_; }
    int OffSet() const { return offset_; }
    void setColor(const QColor& c);
    void setStyle(TShadowStyle s);
    void setOffSet(int o);

private:
    std::function<void()> mudou_;
    QColor color_ = Qt::white;
    TShadowStyle style_ = ssBottomRight;
    int offset_ = 1;
};

// The two colours of a top bar's gradient. Every change calls `mudou` (the
// bar makes its picture again).
class TBmsXPGradientColors {
public:
    explicit TBmsXPGradientColors(std::function<void()> mudou = {});

    const QColor& StartColor() const { return start_; }
    const QColor& EndColor() const { return end_; }
    void setStartColor(const QColor& c);
    void setEndColor(const QColor& c);

private:
    std::function<void()> mudou_;
    QColor start_;
    QColor end_;
};
