#pragma once
// Draws one page of the record buffer as a paper image: for the preview
// (paper colour, shadow or continuous-form look, striped lines) and for the
// graphic printer model (plain white sheet).  A character cell is 8 units
// wide and 16 high.

#include "recordbuffer.h"

#include <QColor>
#include <QSize>

class QPainter;

namespace textprint {

struct PageLook {
    int colunas = 80;
    int linhas = 66;
    bool remalina = false;    // continuous form with tractor holes
    bool zebrada = false;     // striped lines
    bool printer = false;     // plain sheet for the graphic printer
    QColor papel = Qt::white;
    QColor letra = Qt::black;
    QColor furos = QColor(0xF0, 0xF0, 0xF0); // tractor holes
    int defaultPitch = 10;
    int defaultCode = 16;
    int linhasPorPolegada = 6; // 6 or 8
};

// Size of the preview's page image, in units.
QSize pageImageSize(int colunas, int linhas, bool remalina);
// Size of the printed page, in units (no margins).
inline QSize printedPageSize(int colunas, int linhas) { return QSize(colunas * 8, linhas * 16); }

// Draws page `page` and returns how many letters it drew: at most three in
// each cell of the page (columns by lines), however many the records hold.
int renderPage(QPainter& p, const RecordBuffer& buffer, int page, const PageLook& look);
// The most letters renderPage draws on a page of `colunas` by `linhas`.
constexpr int kMaxLettersPerCell = 3;
inline qint64 maxLettersOnPage(int colunas, int linhas) { return qint64(kMaxLettersPerCell) * colunas * linhas; }

// The zebra band colour (red E9, green FE, blue EC).
inline QColor zebraColor() { return QColor(0xE9, 0xFE, 0xEC); }

} // namespace textprint
