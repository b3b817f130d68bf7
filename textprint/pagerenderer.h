#pragma once
// Draws one page of the record buffer as a paper image: for the preview
// (paper colour, shadow or continuous-form look, striped lines) and for the
// graphic printer model (plain white sheet).  A character cell is 8 units
// wide and 16 high.
//
// A page is first read into a PageDrawing: its letters as runs (the letters
// of one record that follow each other on its line, each keeping its cell)
// and its box letters as cells.  The drawing holds at most three letters a
// cell whatever the records pile up, and replaying it lays out no text:
// each run goes to the painter as glyphs placed cell by cell, and only the
// runs and box cells inside the area being painted are drawn.

#include "recordbuffer.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSize>
#include <memory>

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

// The most letters a page draws in one cell (two at 17 or 20 cpi and one
// written over them), and on a page of `colunas` by `linhas`.
constexpr int kMaxLettersPerCell = 3;
inline qint64 maxLettersOnPage(int colunas, int linhas) { return qint64(kMaxLettersPerCell) * colunas * linhas; }

class PageDrawing {
public:
    PageDrawing();
    // Page `page` of `buffer` with `look`.
    PageDrawing(const RecordBuffer& buffer, int page, const PageLook& look);
    ~PageDrawing();
    PageDrawing(const PageDrawing&);
    PageDrawing& operator=(const PageDrawing&);
    PageDrawing(PageDrawing&&) noexcept;
    PageDrawing& operator=(PageDrawing&&) noexcept;

    // Letters drawn (box letters included).
    int letters() const;
    // Bytes the drawing holds.
    qint64 bytes() const;
    // Draws the page with its top-left corner at the painter's origin.
    // Only what falls in `area` (page units; an empty area is the whole
    // page) needs drawing: what lies outside may be left out.
    void play(QPainter& p, const QRectF& area = QRectF()) const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

// Draws page `page` and returns how many letters it drew: at most three in
// each cell of the page (columns by lines), however many the records hold.
int renderPage(QPainter& p, const RecordBuffer& buffer, int page, const PageLook& look);

// The zebra band colour (red E9, green FE, blue EC).
inline QColor zebraColor() { return QColor(0xE9, 0xFE, 0xEC); }

} // namespace textprint
