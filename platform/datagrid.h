#pragma once
// A grid over a list (a RecordList, most often a DataSet): the table model
// (columns with titles and display masks) and a table view whose current row
// follows the list's cursor and moves it when the user picks a row.

#include "dataset.h"

#include <QAbstractTableModel>
#include <QPixmap>
#include <QStyleOptionSlider>
#include <QTableView>

class QScrollBar;

// Rows a search grid fetches at a time (a few screens).
constexpr int kLinhasPorPagina = 50;

struct GridColumn {
    QString field;   // dataset field; "" or a field the dataset lacks shows nothing
    QString title;
    QString mask;    // FormatFloat/FormatDateTime mask, "" for the default
    int width = 0;   // pixels, 0 for the default
};

// Text of a value as the grids and edits show it: numbers with `mask`
// (plain when empty), dates dd/mm/yyyy, times hh:nn:ss.
QString textoCampo(const QVariant& value, FieldKind kind, const QString& mask = QString());

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(RecordList* ds, QObject* parent = nullptr);

    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& gridColumns() const { return columns_; }
    RecordList* list() const { return ds_; }
    DataSet* dataSet() const { return qobject_cast<DataSet*>(ds_); }

    // Extra per-row styling (text colour, bold font, background): the
    // callback gets the row (0-based) and a role; an invalid QVariant keeps
    // the default.
    void setRowStyle(std::function<QVariant(int row, int role)> fn) { style_ = std::move(fn); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    // A paged dataset fetches its next rows as the view scrolls to them.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    void reload();

private:
    RecordList* ds_;
    QList<GridColumn> columns_;
    std::function<QVariant(int, int)> style_;
};

// Keeps the last painting of a scroll bar and shows it again while nothing
// it shows has changed.  A scroll area lays its bars out again whenever its
// list changes (every keystroke of a search), raising each bar in turn, and
// a raised bar is painted again though it looks the same; with two bars
// every layout repaints both.  A bar under the mouse or held paints itself
// (its hovered or pressed part is its own to tell).
class PinturaBarra : public QObject {
    Q_OBJECT
public:
    explicit PinturaBarra(QScrollBar* barra);
    // Paintings made by the style for the kept image, and kept ones shown
    // again (tests).
    int pintadas() const { return pintadas_; }
    int repetidas() const { return repetidas_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QStyleOptionSlider opcoes() const;
    QByteArray chave(const QStyleOptionSlider& o) const;
    QScrollBar* barra_;
    QPixmap guardada_;
    QByteArray chave_;
    int pintadas_ = 0;
    int repetidas_ = 0;
};

class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);

    void setDataSet(RecordList* ds, const QList<GridColumn>& columns);
    DataSetModel* gridModel() const { return model_; }
    RecordList* list() const { return model_ ? model_->list() : nullptr; }
    DataSet* dataSet() const { return model_ ? model_->dataSet() : nullptr; }
    // Field shown in column `col` ("" when none).
    QString fieldAt(int col) const;
    // Simulates a click on a column title (tests).
    void clickTitle(int col);
    // Shows the last row of the whole list (the scroll bar dragged to its end).
    void scrollToListEnd();
    // Reads the rows in view that a list of known size has not read yet.
    // Rows far from what was read (the scroll bar dragged deep into a long
    // list) are read LinhasPorPasso at a time, the window answering between
    // steps and the rows shown empty, under a busy cursor, until they come.
    void loadVisibleRows();
    static constexpr int LinhasPorPasso = 2000;
    bool readingRows() const { return lendo_; }

signals:
    void titleClicked(const QString& field, int column);
    void enterPressed();
    void rowActivated(); // double click

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void leFimDaLista();
    void leLinhasVisiveis();
    void teclaNaLista(QKeyEvent* e);
    void syncFromDataSet();
    void tellRowsOnScreen();
    DataSetModel* model_ = nullptr;
    bool syncing_ = false;
    bool lendo_ = false;   // a step of loadVisibleRows() is waiting
    bool ocupado_ = false; // the busy cursor is ours
};
