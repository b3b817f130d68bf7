/*
 * Unit checks for the colour and drawing helpers behind the XP controls. They cover TColor byte
 * order, two integer rounding rules, per-channel colour tables, and band gradients with optional
 * dithering. They also cover painter gradient fills in several directions, transparent picture
 * drawing, accelerator stripping and shadow offsets. Expected pixels are derived from TabelaCores
 * where possible, so the gradient tests check band placement rather than repeating the rounding
 * arithmetic.
 */
#include "bmsxputils.h"
#include "xp_utils.h"
#include "xpcores.h"
#include "xpgraphutil.h"

#include <QPainter>
#include <QSet>
#include <gtest/gtest.h>

TEST(Cores, TColorIsBlueByteFirst)
{
    // A TColor keeps red in its low byte and blue in its high byte, so 0x0000FF is pure red, and
    // TColorDeCor reverses the conversion.
    EXPECT_EQ(CorTColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(CorTColor(0xF0CAA6), QColor(0xA6, 0xCA, 0xF0));
    EXPECT_EQ(TColorDeCor(QColor(0xA6, 0xCA, 0xF0)), 0xF0CAA6u);
    // A decimal literal and its hex form give the same colour.
    EXPECT_EQ(CorTColor(15193038), CorTColor(0xE7D3CE));
}

TEST(Cores, MulDivAndEvenRounding)
{
    struct Caso {
        int a, b, c, esperado;
    };
    // MulDiv rounds halves away from zero: 1·1/2 = 0.5 → 1, −0.5 → −1, and 3·(−255)/2 = −382.5 →
    // −383. Other values go to the nearest integer, as in 19·21/20 = 19.95 → 20. A zero divisor
    // gives −1.
    for (const Caso& k : {Caso{1, 1, 2, 1}, Caso{-1, 1, 2, -1}, Caso{1, 10, 30, 0}, Caso{2, 10, 30, 1},
                          Caso{19, 21, 20, 20}, Caso{5, 7, 0, -1}, Caso{3, -255, 2, -383}})
        EXPECT_EQ(MulDiv(k.a, k.b, k.c), k.esperado) << k.a << "*" << k.b << "/" << k.c;
    struct Divisao {
        qint64 n, d;
        int esperado;
    };
    // DivideArredondando rounds halves to even: 1/2 → 0, 3/2 → 2, 255/2 = 127.5 → 128, with
    // negatives mirrored. Non-halves go to the nearest integer: 7/3 → 2.
    for (const Divisao& k : {Divisao{1, 2, 0}, Divisao{3, 2, 2}, Divisao{-1, 2, 0}, Divisao{-3, 2, -2},
                             Divisao{255, 2, 128}, Divisao{-255, 2, -128}, Divisao{7, 3, 2}, Divisao{-7, 3, -2}})
        EXPECT_EQ(DivideArredondando(k.n, k.d), k.esperado) << k.n << "/" << k.d;
}

TEST(Gradiente, ColourTableRoundsPerChannel)
{
    // Both ends are included. The middle entry is the half-to-even rounding of each channel: 127.5
    // → 128, 0.5 → 0, 5 → 5.
    const QList<QColor> t = TabelaCores(QColor(0, 0, 0), QColor(255, 1, 10), 3);
    ASSERT_EQ(t.size(), 3);
    EXPECT_EQ(t[0], QColor(0, 0, 0));
    EXPECT_EQ(t[1], QColor(128, 0, 5)); // 127.5 and 0.5 go to the even neighbour
    EXPECT_EQ(t[2], QColor(255, 1, 10));
    // A count of one yields only the start colour.
    EXPECT_EQ(TabelaCores(Qt::red, Qt::blue, 1), QList<QColor>{QColor(Qt::red)});
    // Descending tables work too: the step is (100 − 200)/4 = −25, so entry 1 is 175.
    const QList<QColor> desce = TabelaCores(QColor(200, 200, 200), QColor(100, 100, 100), 5);
    EXPECT_EQ(desce[1], QColor(175, 175, 175));
    EXPECT_EQ(desce[4], QColor(100, 100, 100));
}

TEST(Gradiente, BandsAcrossOrDown)
{
    QImage img;
    const QColor a(255, 255, 255), b(0, 0, 128);
    // gkVertical splits the width: 40 columns in 2 bands gives columns 0–19 in a and 20–39 in b on
    // every row. The image is resized to the requested size.
    GradienteFaixas(40, 10, a, img, gkVertical, false, 2, b);
    EXPECT_EQ(img.size(), QSize(40, 10));
    EXPECT_EQ(img.pixelColor(0, 5), a);
    EXPECT_EQ(img.pixelColor(19, 9), a);
    EXPECT_EQ(img.pixelColor(20, 0), b);
    EXPECT_EQ(img.pixelColor(39, 5), b);

    // gkHorizontal splits the height instead: 40 rows in 4 bands gives rows of t[y/10].
    GradienteFaixas(10, 40, a, img, gkHorizontal, false, 4, b);
    const QList<QColor> t = TabelaCores(a, b, 4);
    for (int y = 0; y < 40; ++y)
        EXPECT_EQ(img.pixelColor(7, y), t[y / 10]) << y;
}

TEST(Gradiente, MoreBandsThanPixelsGiveOneBandPerPixel)
{
    QImage img;
    // Thirty bands over 10 rows are capped at one per row, giving 10 distinct, strictly rising
    // reds.
    GradienteFaixas(5, 10, Qt::black, img, gkHorizontal, false, 30, Qt::white);
    QSet<QRgb> cores;
    int anterior = -1;
    for (int y = 0; y < 10; ++y) {
        const QColor c = img.pixelColor(2, y);
        cores << c.rgb();
        EXPECT_GT(c.red(), anterior) << y;
        anterior = c.red();
    }
    EXPECT_EQ(cores.size(), 10);
}

TEST(Gradiente, DitheringOnlyBorrowsThePreviousBand)
{
    QImage liso, pontilhado;
    const QColor a(200, 220, 240), b(40, 60, 80);
    // With dithering, a pixel in band k > 0 is either t[k] or t[k−1], band 0 is never changed, and
    // at least one pixel is swapped. Rebuilding gives an identical image, so the pattern is not
    // random.
    GradienteFaixas(60, 12, a, liso, gkVertical, false, 6, b);
    GradienteFaixas(60, 12, a, pontilhado, gkVertical, true, 6, b);
    const QList<QColor> t = TabelaCores(a, b, 6);
    int trocados = 0;
    for (int x = 0; x < 60; ++x) {
        const int faixa = x / 10;
        for (int y = 0; y < 12; ++y) {
            const QColor c = pontilhado.pixelColor(x, y);
            if (faixa == 0) {
                EXPECT_EQ(c, a);
            } else if (c != t[faixa]) {
                EXPECT_EQ(c, t[faixa - 1]) << x << "," << y;
                ++trocados;
            }
        }
    }
    EXPECT_GT(trocados, 0);
    QImage denovo;
    GradienteFaixas(60, 12, a, denovo, gkVertical, true, 6, b);
    EXPECT_EQ(denovo, pontilhado); // the same bar always looks the same
}

TEST(Gradiente, ColumnGradientStaysInsideItsRectangle)
{
    QImage img(60, 4, QImage::Format_RGB32);
    img.fill(Qt::green);
    {
        QPainter p(&img);
        // Only the rectangle's columns are painted. Column i of 40 gets start + (end −
        // start)·i/40: x = 30 (i = 20) is exactly half, and x = 49 gives 195, 97 (from 97.5) and
        // 39, so the end colour itself is never reached.
        PintaGradiente(p, QRect(10, 0, 40, 4), QColor(0, 0, 0), QColor(200, 100, 40));
    }
    EXPECT_EQ(img.pixelColor(9, 1), QColor(Qt::green));
    EXPECT_EQ(img.pixelColor(50, 1), QColor(Qt::green));
    EXPECT_EQ(img.pixelColor(10, 1), QColor(0, 0, 0));
    EXPECT_EQ(img.pixelColor(30, 1), QColor(100, 50, 20));
    EXPECT_EQ(img.pixelColor(49, 1), QColor(195, 97, 39));
}

TEST(Gradiente, AcceleratorStripping)
{
    struct Caso {
        const char* texto;
        const char* resultado;
        int posicao;
    };
    // The marker is removed and pos becomes its index in the result. Both ampersands of "&&" are
    // dropped, leaving two spaces. No marker, including an empty string, gives −1, and pos is
    // always overwritten from its preset 99.
    for (const Caso& k : {Caso{"&Arquivo", "Arquivo", 0}, Caso{"Sem marca", "Sem marca", -1},
                          Caso{"Tro&car && sair", "Trocar  sair", 3}, Caso{"", "", -1}}) {
        int pos = 99;
        QString r;
        TiraAcelerador(QString::fromUtf8(k.texto), QLatin1Char('&'), pos, r);
        EXPECT_EQ(r, QString::fromUtf8(k.resultado));
        EXPECT_EQ(pos, k.posicao) << k.texto;
    }
}

namespace {

// The green fill makes any pixel the fill leaves unpainted visible.
QImage preenche(int w, int h, int faixas, TFillDirection d)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::green);
    QPainter p(&img);
    PreencheGradiente(p, img.rect(), QColor(0, 0, 0), faixas, d, QColor(90, 180, 30));
    return img;
}

} // namespace

TEST(PainelGradiente, StraightBandsAndRemainder)
{
    // 10 pixels, 3 bands of 3: start, middle, end, and the last pixel in the end colour
    const QImage img = preenche(10, 2, 3, fdLeftToRight);
    // The middle band is exactly half of the end colour. Bands are 10/3 = 3 pixels wide, and the
    // one leftover pixel takes the end colour.
    const QColor inicio(0, 0, 0), meio(45, 90, 15), fim(90, 180, 30);
    const QColor esperado[10] = {inicio, inicio, inicio, meio, meio, meio, fim, fim, fim, fim};
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(img.pixelColor(x, 1), esperado[x]) << x;

    // Right to left simply mirrors the bands.
    const QImage inv = preenche(10, 2, 3, fdRightToLeft);
    EXPECT_EQ(inv.pixelColor(0, 0), fim);
    EXPECT_EQ(inv.pixelColor(9, 0), inicio);

    const QImage baixo = preenche(2, 4, 1, fdTopToBottom); // at least 2 bands
    EXPECT_EQ(baixo.pixelColor(0, 0), inicio);
    EXPECT_EQ(baixo.pixelColor(0, 3), fim);
    // A hundred bands over 4 rows are capped at 4 bands, at 0, 1/3, 2/3 and 1 of the way. Counted
    // from the bottom, row 1 is 2/3 of (90,180,30), that is (60,120,20).
    const QImage cima = preenche(2, 4, 100, fdBottomToTop); // at most one per pixel
    EXPECT_EQ(cima.pixelColor(0, 0), fim);
    EXPECT_EQ(cima.pixelColor(0, 1), QColor(60, 120, 20));
    EXPECT_EQ(cima.pixelColor(0, 3), inicio);
}

TEST(PainelGradiente, FromTheCentre)
{
    // Centre fills put the start colour at the middle row or column (20) and the end colour at
    // both outer edges.
    const QImage v = preenche(3, 40, 40, fdVerticalFromCenter);
    EXPECT_EQ(v.pixelColor(1, 0), QColor(90, 180, 30));
    EXPECT_EQ(v.pixelColor(1, 39), QColor(90, 180, 30));
    EXPECT_EQ(v.pixelColor(1, 20), QColor(0, 0, 0));
    const QImage h = preenche(40, 3, 40, fdHorizFromCenter);
    EXPECT_EQ(h.pixelColor(0, 1), QColor(90, 180, 30));
    EXPECT_EQ(h.pixelColor(20, 1), QColor(0, 0, 0));
}

TEST(PainelGradiente, TransparentPictureUsesItsBottomLeftColour)
{
    QImage f(4, 4, QImage::Format_RGB32);
    f.fill(Qt::magenta);
    f.setPixelColor(1, 1, Qt::blue);
    QImage alvo(4, 4, QImage::Format_RGB32);
    alvo.fill(Qt::yellow);
    {
        QPainter p(&alvo);
        // The picture's bottom-left colour is magenta. With the transparency flag that colour is
        // skipped, so yellow shows at (0,0) while the blue pixel is drawn. Without the flag,
        // magenta covers the target.
        DesenhaFigura(p, alvo.rect(), f, afCentro, true);
    }
    EXPECT_EQ(alvo.pixelColor(0, 0), QColor(Qt::yellow));
    EXPECT_EQ(alvo.pixelColor(1, 1), QColor(Qt::blue));
    {
        QPainter p(&alvo);
        DesenhaFigura(p, alvo.rect(), f, afCentro, false);
    }
    EXPECT_EQ(alvo.pixelColor(0, 0), QColor(Qt::magenta));
}

TEST(Sombra, OffsetsBySide)
{
    struct Caso {
        TShadowStyle estilo;
        QPoint d;
    };
    // The offset is ±size on x for left and right, on y for top and bottom, and on both for
    // corners.
    for (const Caso& k : {Caso{ssTopLeft, {-2, -2}}, Caso{ssTop, {0, -2}}, Caso{ssTopRight, {2, -2}},
                          Caso{ssLeft, {-2, 0}}, Caso{ssRight, {2, 0}}, Caso{ssBottomLeft, {-2, 2}},
                          Caso{ssBottom, {0, 2}}, Caso{ssBottomRight, {2, 2}}})
        EXPECT_EQ(DeslocamentoSombra(k.estilo, 2), k.d) << k.estilo;
    int mudancas = 0;
    // The callback runs only on an actual change. setOffSet(1) equals the default and does not
    // count, so three setters give 3.
    TBmsXPShadow s([&] { ++mudancas; });
    EXPECT_EQ(s.Color(), QColor(Qt::white));
    EXPECT_EQ(s.Style(), ssBottomRight);
    EXPECT_EQ(s.OffSet(), 1);
    s.setOffSet(1); // unchanged: no repaint
    s.setOffSet(3);
    s.setStyle(ssLeft);
    s.setColor(Qt::red);
    EXPECT_EQ(mudancas, 3);
}
