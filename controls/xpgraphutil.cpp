/*
 * Fills rectangles with solid colour bands and places pictures, optionally with a key colour made
 * transparent. PreencheGradiente splits the rectangle for the centre and XP directions and passes
 * each part to faixasRetas, which does the banding. DesenhaFigura clips to the target and draws
 * the picture with the chosen fit.
 */
#include "xpgraphutil.h"

#include "xpcores.h"

#include <QPainter>

namespace {

// The straight fill from the top or left side of `r`.
void faixasRetas(QPainter& p, const QRect& r, const QColor& inicio, int faixas, bool vertical, const QColor& fim)
{
    const int extensao = vertical ? r.height() : r.width();
    if (extensao <= 0 || (vertical ? r.width() : r.height()) <= 0)
        return;
    // An extent of 100 with 256 bands gives 100 one-pixel bands. An extent of 300 gives 256 bands
    // plus a 44-pixel remainder.
    const int n = qMax(2, qMin(faixas, extensao));
    const int tamanho = extensao / n;
    auto cor = [&](int k) {
        // Band n − 1 gets exactly fim, since MulDiv(n − 1, x, n − 1) = x.
        return QColor(inicio.red() + MulDiv(k, fim.red() - inicio.red(), n - 1),
                      inicio.green() + MulDiv(k, fim.green() - inicio.green(), n - 1),
                      inicio.blue() + MulDiv(k, fim.blue() - inicio.blue(), n - 1));
    };
    auto faixa = [&](int de, int tam) {
        return vertical ? QRect(r.left(), r.top() + de, r.width(), tam) : QRect(r.left() + de, r.top(), tam, r.height());
    };
    // For a one-pixel extent, n is still 2 and tamanho is 0. No band is drawn, and the single
    // pixel gets fim through the remainder.
    if (tamanho > 0)
        for (int k = 0; k < n; ++k)
            p.fillRect(faixa(k * tamanho, tamanho), cor(k));
    const int resto = extensao - n * tamanho;
    if (resto > 0)
        p.fillRect(faixa(n * tamanho, resto), cor(n - 1));
}

} // namespace

void PreencheGradiente(QPainter& p, const QRect& r, const QColor& inicio, int faixas, TFillDirection direcao,
                       const QColor& fim)
{
    switch (direcao) {
    case fdTopToBottom:
        faixasRetas(p, r, inicio, faixas, true, fim);
        break;
    case fdBottomToTop:
        faixasRetas(p, r, fim, faixas, true, inicio);
        break;
    case fdLeftToRight:
        faixasRetas(p, r, inicio, faixas, false, fim);
        break;
    case fdRightToLeft:
        faixasRetas(p, r, fim, faixas, false, inicio);
        break;
    case fdVerticalFromCenter: {
        const int meio = r.height() / 2;
        // The first half runs from fim to inicio, so both halves meet with inicio on the middle
        // line. An odd height gives the extra pixel to the second half.
        faixasRetas(p, QRect(r.left(), r.top(), r.width(), meio), fim, faixas / 2, true, inicio);
        faixasRetas(p, QRect(r.left(), r.top() + meio, r.width(), r.height() - meio), inicio, faixas / 2, true, fim);
        break;
    }
    case fdHorizFromCenter: {
        const int meio = r.width() / 2;
        faixasRetas(p, QRect(r.left(), r.top(), meio, r.height()), fim, faixas / 2, false, inicio);
        faixasRetas(p, QRect(r.left() + meio, r.top(), r.width() - meio, r.height()), inicio, faixas / 2, false, fim);
        break;
    }
    case fdXP: {
        const int quarto = r.height() / 4;
        // The top quarter gets faixas / 4 bands (64 for 256). faixasRetas raises any count below 2
        // to 2.
        faixasRetas(p, QRect(r.left(), r.top(), r.width(), quarto), inicio, faixas / 4, true, fim);
        faixasRetas(p, QRect(r.left(), r.top() + quarto, r.width(), r.height() - quarto), fim, faixas, true, inicio);
        break;
    }
    }
}

QImage FiguraTransparente(const QImage& figura)
{
    if (figura.isNull())
        return figura;
    QImage f = figura.convertToFormat(QImage::Format_ARGB32);
    // Alpha is forced opaque on both sides of the comparison, so pixels match by colour alone.
    // Matching pixels become 0, fully transparent.
    const QRgb chave = f.pixel(0, f.height() - 1) | 0xFF000000u;
    for (int y = 0; y < f.height(); ++y) {
        auto* linha = reinterpret_cast<QRgb*>(f.scanLine(y));
        for (int x = 0; x < f.width(); ++x)
            if ((linha[x] | 0xFF000000u) == chave)
                linha[x] = 0;
    }
    return f;
}

void DesenhaFigura(QPainter& p, const QRect& r, const QImage& figura, TAjusteFigura ajuste, bool transparente)
{
    if (figura.isNull() || r.isEmpty())
        return;
    const QImage f = transparente ? FiguraTransparente(figura) : figura;
    p.save();
    // Intersects with any clip already set, and restore undoes it, so centred, tiled or oversized
    // pictures stay inside r.
    p.setClipRect(r, Qt::IntersectClip);
    switch (ajuste) {
    case afEsticada:
        p.drawImage(r, f);
        break;
    case afCentro:
        p.drawImage(QPoint(r.left() + (r.width() - f.width()) / 2, r.top() + (r.height() - f.height()) / 2), f);
        break;
    case afEsquerda:
        p.drawImage(QPoint(r.left(), r.top() + (r.height() - f.height()) / 2), f);
        break;
    case afDireita:
        // right() is inclusive, so right() + 1 − width puts the picture's last column on r's last
        // column.
        p.drawImage(QPoint(r.right() + 1 - f.width(), r.top() + (r.height() - f.height()) / 2), f);
        break;
    case afLadrilho:
        for (int y = r.top(); y <= r.bottom(); y += f.height())
            for (int x = r.left(); x <= r.right(); x += f.width())
                p.drawImage(QPoint(x, y), f);
        break;
    }
    p.restore();
}
