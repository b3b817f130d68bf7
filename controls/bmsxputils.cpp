/*
 * Builds band gradients: TabelaCores interpolates the band colours, and GradienteFaixas fills each
 * band's slice of the picture and can stipple the steps between bands. DeslocamentoSombra turns a
 * shadow side into an offset. The two settings classes store their values and call their change
 * callback only when a value really changes.
 */
#include "bmsxputils.h"

#include "xpcores.h"

#include <QPainter>
#include <QRandomGenerator>

QList<QColor> TabelaCores(const QColor& a, const QColor& b, int n)
{
    QList<QColor> cores;
    if (n <= 0)
        return cores;
    // One band takes the start colour alone, avoiding a division by n − 1 = 0.
    if (n == 1)
        return {a};
    auto canal = [n](int de, int para, int i) {
        // Example: a channel from 0 to 255 with n 4 gives 0, 85, 170, 255; qint64 keeps the
        // product from overflowing and qBound keeps the result within 0–255.
        return qBound(0, de + DivideArredondando(qint64(i) * (para - de), n - 1), 255);
    };
    cores.reserve(n);
    for (int i = 0; i < n; ++i)
        cores << QColor(canal(a.red(), b.red(), i), canal(a.green(), b.green(), i), canal(a.blue(), b.blue(), i));
    return cores;
}

void GradienteFaixas(int largura, int altura, const QColor& inicio, QImage& bmp, TGradientKind tipo,
                     bool pontilhado, int faixas, const QColor& fim)
{
    largura = qMax(0, largura);
    altura = qMax(0, altura);
    // An existing picture of the right size and format is reused.
    if (bmp.format() != QImage::Format_RGB32 || bmp.size() != QSize(largura, altura))
        bmp = QImage(largura, altura, QImage::Format_RGB32);
    if (bmp.isNull())
        return;
    // Filled with the start colour first, so any pixel no band reaches keeps it.
    bmp.fill(inicio);
    const int n = qMax(1, faixas);
    const QList<QColor> cores = TabelaCores(inicio, fim, n);
    const bool linhas = tipo == gkHorizontal; // bands are rows
    const int extensao = linhas ? altura : largura;
    const int travessa = linhas ? largura : altura;

    QPainter p(&bmp);
    auto faixa = [&](int de, int ate) {
        return linhas ? QRect(0, de, travessa, ate - de) : QRect(de, 0, ate - de, travessa);
    };
    for (int i = 0; i < n; ++i) {
        const int de = MulDiv(i, extensao, n);
        const int ate = MulDiv(i + 1, extensao, n);
        // When the extent is smaller than the band count some bands get no pixels and are skipped.
        if (ate > de)
            p.fillRect(faixa(de, ate), cores[i]);
    }
    p.end();

    if (!pontilhado || n < 2)
        return;
    // A fixed seed: the same bar always gets the same pattern.
    QRandomGenerator gerador(quint32(extensao) * 7919u + quint32(n));
    // Stippled lines per band: an extent of 70 with 30 bands gives 70 / 29 = 2; a band can draw
    // the same line twice.
    const int sorteios = extensao / (n - 1);
    for (int i = 1; i < n; ++i) {
        const int de = MulDiv(i, extensao, n);
        const int ate = MulDiv(i + 1, extensao, n);
        if (ate <= de)
            continue;
        const QRgb anterior = cores[i - 1].rgb();
        for (int k = 0; k < sorteios; ++k) {
            const int linha = de + int(gerador.bounded(ate - de));
            // Each line stipples every other pixel across, starting at 0 or 1 at random.
            const int fase = int(gerador.bounded(2));
            for (int t = fase; t < travessa; t += 2) {
                if (linhas)
                    bmp.setPixel(t, linha, anterior);
                else
                    bmp.setPixel(linha, t, anterior);
            }
        }
    }
}

QPoint DeslocamentoSombra(TShadowStyle estilo, int offset)
{
    switch (estilo) {
    case ssTopLeft: return {-offset, -offset};
    case ssTop: return {0, -offset};
    case ssTopRight: return {offset, -offset};
    case ssLeft: return {-offset, 0};
    case ssRight: return {offset, 0};
    case ssBottomLeft: return {-offset, offset};
    case ssBottom: return {0, offset};
    case ssBottomRight: return {offset, offset};
    }
    // A style outside the enum gives no displacement.
    return {};
}

void TBmsXPShadow::setColor(const QColor& c)
{
    if (c == color_)
        return;
    color_ = c;
    // The callback is optional; an empty one is skipped.
    if (mudou_)
        mudou_();
}

void TBmsXPShadow::setStyle(TShadowStyle s)
{
    if (s == style_)
        return;
    style_ = s;
    if (mudou_)
        mudou_();
}

void TBmsXPShadow::setOffSet(int o)
{
    if (o == offset_)
        return;
    offset_ = o;
    if (mudou_)
        mudou_();
}

TBmsXPGradientColors::TBmsXPGradientColors(std::function<void()> mudou)
    : mudou_(std::move(mudou)), start_(CorTColor(0xE1CFC0)), end_(CorTColor(0xDF472F))
{
}

void TBmsXPGradientColors::setStartColor(const QColor& c)
{
    if (c == start_)
        return;
    start_ = c;
    if (mudou_)
        mudou_();
}

void TBmsXPGradientColors::setEndColor(const QColor& c)
{
    if (c == end_)
        return;
    end_ = c;
    if (mudou_)
        mudou_();
}
