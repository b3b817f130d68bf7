#include "datagrid.h"

#include "dialogs.h"
#include "formatos.h"

#include <QDataStream>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>

namespace {
// A read of the list made as the user moves through it (a key, the scroll
// bar, the grid's size) that fails (the server gone, say) is shown here, as
// the program shows an error: an exception must not cross Qt's handling of
// the event, which is not made for it.
// One message at a time: a grid read again while the message is open (the
// view asking for more rows as it lays itself out) fails the same way.
template <class Leitura>
void leLista(QWidget* grade, Leitura&& leitura)
{
    static bool mostrando = false;
    try {
        leitura();
    } catch (const DbError& e) {
        if (mostrando)
            return;
        mostrando = true;
        dlg::messageBox(e.message(), QGuiApplication::applicationDisplayName(), dlg::MB_ICONSTOP, grade);
        mostrando = false;
    }
}
} // namespace

QString textoCampo(const QVariant& v, FieldKind kind, const QString& mask)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.metaType() == QMetaType::fromType<Decimal>()) {
        const Decimal d = v.value<Decimal>();
        if (mask.isEmpty())
            return formatos::FormatDecimal(QStringLiteral("0.") + QString(d.scale, QLatin1Char('0')), d.unscaled, d.scale);
        return formatos::FormatDecimal(mask, d.unscaled, d.scale);
    }
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return formatos::FormatDate(mask.isEmpty() ? QStringLiteral("dd/mm/yyyy") : mask, v.toDate());
    case QMetaType::QTime:
        return formatos::FormatTime(mask.isEmpty() ? QStringLiteral("hh:nn:ss") : mask, v.toTime());
    case QMetaType::QDateTime:
        return formatos::FormatDateTime(mask.isEmpty() ? QStringLiteral("dd/mm/yyyy hh:nn:ss") : mask, v.toDateTime());
    case QMetaType::LongLong:
    case QMetaType::Int:
        return mask.isEmpty() ? QString::number(v.toLongLong()) : formatos::FormatDecimal(mask, v.toLongLong(), 0);
    case QMetaType::Double:
        return mask.isEmpty() ? formatos::FloatToStr(v.toDouble()) : formatos::FormatFloat(mask, v.toDouble());
    case QMetaType::QByteArray:
        return kind == FieldKind::Blob ? QStringLiteral("(BLOB)") : QString::fromUtf8(v.toByteArray());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return v.toString();
    }
}

DataSetModel::DataSetModel(RecordList* ds, QObject* parent) : QAbstractTableModel(parent), ds_(ds)
{
    connect(ds, &RecordList::dataChanged, this, &DataSetModel::reload);
    connect(ds, &RecordList::rowsAppended, this, [this](int first, int count) {
        beginInsertRows({}, first, first + count - 1);
        endInsertRows();
    });
    connect(ds, &RecordList::rowsLoaded, this, [this](int first, int count) {
        if (count > 0 && columnCount() > 0)
            emit dataChanged(index(first, 0), index(first + count - 1, columnCount() - 1));
    });
    connect(ds, &RecordList::rowsShifted, this, [this](int at, int delta) {
        if (delta > 0) {
            beginInsertRows({}, at, at + delta - 1);
            endInsertRows();
        } else if (delta < 0) {
            beginRemoveRows({}, at + delta, at - 1);
            endRemoveRows();
        }
    });
    // a value of the row being written (a DataSet's)
    if (auto* editavel = qobject_cast<DataSet*>(ds))
        connect(editavel, &DataSet::fieldChanged, this, [this](int) {
            if (ds_->recNo() > 0)
                emit dataChanged(index(ds_->recNo() - 1, 0), index(ds_->recNo() - 1, columnCount() - 1));
        });
}

void DataSetModel::setColumns(const QList<GridColumn>& columns)
{
    beginResetModel();
    columns_ = columns;
    endResetModel();
}

void DataSetModel::reload()
{
    beginResetModel();
    endResetModel();
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !ds_->isOpen() ? 0 : ds_->recordCount();
}

bool DataSetModel::canFetchMore(const QModelIndex& parent) const
{
    // a list of known size has all its rows already; they are read as
    // they come into view (DataGrid::loadVisibleRows)
    return !parent.isValid() && ds_->canFetchMore() && !ds_->sizeKnown();
}

void DataSetModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid() && ds_->canFetchMore() && !ds_->sizeKnown())
        leLista(nullptr, [this] { ds_->fetchMore(); });
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (style_) {
        const QVariant s = style_(index.row(), role);
        if (s.isValid())
            return s;
    }
    if (role != Qt::DisplayRole && role != Qt::TextAlignmentRole)
        return {};
    const GridColumn& c = columns_[index.column()];
    const int f = c.field.isEmpty() ? -1 : ds_->fieldIndex(c.field);
    if (f < 0)
        return {};
    const FieldKind kind = ds_->fieldKind(f);
    if (role == Qt::TextAlignmentRole) {
        if (kind == FieldKind::Integer || kind == FieldKind::Currency || kind == FieldKind::Float)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return textoCampo(ds_->rawValueAt(index.row(), f), kind, c.mask);
}

QVariant DataSetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (o == Qt::Horizontal)
        return section < columns_.size() ? columns_[section].title : QString();
    return {};
}

PinturaBarra::PinturaBarra(QScrollBar* barra) : QObject(barra), barra_(barra)
{
    barra->installEventFilter(this);
}

namespace {
// The bar's own description of itself to its style (a protected member).
struct OpcoesBarra : QScrollBar {
    using QScrollBar::initStyleOption;
};
} // namespace

QStyleOptionSlider PinturaBarra::opcoes() const
{
    QStyleOptionSlider o;
    void (QScrollBar::*inicia)(QStyleOptionSlider*) const = &OpcoesBarra::initStyleOption;
    (barra_->*inicia)(&o);
    // as the bar paints itself with no part hovered or pressed
    o.subControls = QStyle::SC_All;
    o.activeSubControls = QStyle::SC_None;
    return o;
}

QByteArray PinturaBarra::chave(const QStyleOptionSlider& o) const
{
    // everything of the description the style paints from
    QByteArray k;
    QDataStream d(&k, QIODevice::WriteOnly);
    d << o.rect << int(o.state) << int(o.direction) << o.palette.cacheKey() << int(o.orientation) << o.minimum
      << o.maximum << o.sliderPosition << o.sliderValue << o.singleStep << o.pageStep << o.upsideDown
      << int(o.subControls) << int(o.activeSubControls) << barra_->devicePixelRatioF() << quintptr(barra_->style());
    return k;
}

bool PinturaBarra::eventFilter(QObject* o, QEvent* e)
{
    if (o != barra_ || e->type() != QEvent::Paint)
        return false;
    if (barra_->underMouse() || barra_->isSliderDown()) {
        chave_.clear(); // painted by the bar itself, hovered or pressed parts and all
        return false;
    }
    const QStyleOptionSlider opcoes = this->opcoes();
    const QByteArray k = chave(opcoes);
    if (k != chave_ || guardada_.isNull()) {
        const qreal dpr = barra_->devicePixelRatioF();
        QPixmap p(barra_->size() * dpr);
        p.setDevicePixelRatio(dpr);
        p.fill(Qt::transparent);
        QPainter pintor(&p);
        barra_->style()->drawComplexControl(QStyle::CC_ScrollBar, &opcoes, &pintor, barra_);
        pintor.end();
        guardada_ = p;
        chave_ = k;
        ++pintadas_;
    } else {
        ++repetidas_;
    }
    QPainter pintor(barra_);
    pintor.setClipRegion(static_cast<QPaintEvent*>(e)->region());
    pintor.drawPixmap(0, 0, guardada_);
    return true;
}

DataGrid::DataGrid(QWidget* parent) : QTableView(parent)
{
    new PinturaBarra(verticalScrollBar());
    new PinturaBarra(horizontalScrollBar());
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) {
        emit titleClicked(fieldAt(col), col);
    });
    // the scroll bar dragged to its end shows the true end of the list;
    // rows of a list of known size are read when they come into view
    // (where the thumb is let go, not on its way there)
    connect(verticalScrollBar(), &QScrollBar::sliderMoved, this, [this](int value) {
        if (value == verticalScrollBar()->maximum())
            scrollToListEnd();
    });
    // (scrollToListEnd() and loadVisibleRows() show a read that fails)
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this]() {
        if (!verticalScrollBar()->isSliderDown())
            loadVisibleRows();
    });
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, &DataGrid::loadVisibleRows);
}

void DataGrid::scrollToListEnd()
{
    leLista(this, [this] { leFimDaLista(); });
}

void DataGrid::leFimDaLista()
{
    RecordList* d = list();
    if (!d || !d->isOpen() || d->state() != RecordList::Browse || d->recordCount() == 0)
        return;
    if (d->sizeKnown() && !d->canFetchMore())
        return;
    if (!d->sizeKnown())
        d->last(); // reads the end (and counts the list) when it can
    else
        loadVisibleRows();
}

void DataGrid::loadVisibleRows()
{
    leLista(this, [this] { leLinhasVisiveis(); });
}

void DataGrid::leLinhasVisiveis()
{
    RecordList* d = list();
    if (!d || !d->isOpen() || !d->sizeKnown() || d->recordCount() == 0)
        return;
    int top = rowAt(0);
    int bottom = rowAt(viewport()->height() - 1);
    if (top < 0)
        top = 0;
    if (bottom < 0)
        bottom = std::min(d->recordCount() - 1, top + viewport()->height() / std::max(1, rowHeight(top)) + 1);
    d->loadRows(top, bottom, LinhasPorPasso);
    bool falta = false;
    for (int r = top; r <= bottom && r < d->recordCount() && !falta; ++r)
        falta = !d->rowLoaded(r);
    if (falta) {
        // the next step after the events waiting, toward whatever is in view
        // by then
        if (!lendo_) {
            lendo_ = true;
            ocupado_ = true;
            viewport()->setCursor(Qt::BusyCursor);
            QTimer::singleShot(0, this, [this]() {
                lendo_ = false;
                loadVisibleRows();
            });
        }
    } else if (!lendo_ && ocupado_) {
        ocupado_ = false;
        viewport()->unsetCursor();
    }
}

void DataGrid::resizeEvent(QResizeEvent* e)
{
    QTableView::resizeEvent(e);
    tellRowsOnScreen();
    loadVisibleRows();
}

void DataGrid::showEvent(QShowEvent* e)
{
    QTableView::showEvent(e);
    tellRowsOnScreen();
}

void DataGrid::tellRowsOnScreen()
{
    // a list opened while the grid shows it reads the rows on screen and
    // two more (so that the grid sees the list goes on), not a whole page
    RecordList* d = list();
    if (!d || !isVisible())
        return;
    const int altura = std::max(1, verticalHeader()->defaultSectionSize());
    d->setFirstRows((viewport()->height() + altura - 1) / altura + 2);
}

void DataGrid::setDataSet(RecordList* ds, const QList<GridColumn>& columns)
{
    model_ = new DataSetModel(ds, this);
    model_->setColumns(columns);
    setModel(model_);
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].width > 0)
            setColumnWidth(i, columns[i].width);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& cur) {
        if (syncing_ || !cur.isValid())
            return;
        RecordList* d = list();
        if (d && d->isOpen() && d->recNo() != cur.row() + 1 && d->state() == RecordList::Browse) {
            syncing_ = true;
            leLista(this, [d, &cur] { d->moveTo(cur.row() + 1); });
            syncing_ = false;
            // the row may have moved (the list's size was an estimate)
            if (d->recNo() != cur.row() + 1 || currentIndex().row() != cur.row())
                syncFromDataSet();
        }
    });
    tellRowsOnScreen();
    connect(ds, &RecordList::afterScroll, this, &DataGrid::syncFromDataSet);
    connect(model_, &QAbstractItemModel::modelReset, this, &DataGrid::syncFromDataSet);
    connect(model_, &QAbstractItemModel::modelReset, this, &DataGrid::loadVisibleRows, Qt::QueuedConnection);
    syncFromDataSet();
}

void DataGrid::syncFromDataSet()
{
    RecordList* d = list();
    if (syncing_ || !d || !d->isOpen() || d->recNo() == 0)
        return;
    syncing_ = true;
    const QModelIndex idx = model_->index(d->recNo() - 1, std::max(0, currentIndex().column()));
    if (idx.isValid()) {
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(idx);
    }
    syncing_ = false;
}

QString DataGrid::fieldAt(int col) const
{
    if (!model_ || col < 0 || col >= model_->gridColumns().size())
        return QString();
    return model_->gridColumns()[col].field;
}

void DataGrid::clickTitle(int col)
{
    emit horizontalHeader()->sectionClicked(col);
}

void DataGrid::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        emit enterPressed();
        return;
    }
    leLista(this, [this, e] { teclaNaLista(e); });
}

void DataGrid::teclaNaLista(QKeyEvent* e)
{
    RecordList* d = list();
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (ctrl && (e->key() == Qt::Key_End || e->key() == Qt::Key_Home) && d && d->isOpen()
        && d->state() == RecordList::Browse) {
        // the true ends of the list, not of the rows read so far
        if (e->key() == Qt::Key_End)
            d->last();
        else
            d->first();
        syncFromDataSet();
        return;
    }
    QTableView::keyPressEvent(e);
    loadVisibleRows();
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTableView::mouseDoubleClickEvent(e);
    emit rowActivated();
}
