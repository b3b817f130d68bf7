/*
 * Paints the column gradient of a highlighted menu item and strips accelerator marks from
 * captions.
 */
#include "xp_utils.h"

#include <QPainter>

void PintaGradiente(QPainter& canvas, const QRect& r, const QColor& de, const QColor& para)
{
    const int largura = r.width();
    if (largura <= 0 || r.height() <= 0)
        return;
    // With width 100, going from 0 to 200, column 50 gets 100 and the last column gets 198.
    auto canal = [largura](int a, int b, int dx) { return qBound(0, (b - a) * dx / largura + a, 255); };
    for (int x = r.left(); x <= r.right(); ++x) {
        const int dx = x - r.left();
        const QColor c(canal(de.red(), para.red(), dx), canal(de.green(), para.green(), dx),
                       canal(de.blue(), para.blue(), dx));
        canvas.fillRect(QRect(x, r.top(), 1, r.height()), c);
    }
}

void TiraAcelerador(const QString& texto, QChar caractere, int& posicao, QString& resultado)
{
    posicao = int(texto.indexOf(caractere));
    resultado = texto;
    // Every occurrence is removed: "&File" gives "File" with posicao 0.
    resultado.remove(caractere);
}
