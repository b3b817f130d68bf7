/*
 * Shows the pages buffered in the current TTextPrint job as a zoomable paper image. The
 * constructor builds two rows of buttons above a scroll area that holds a PreviewPaintBox. The
 * paint box passes its painting to paintVisor and its clicks to clickZoom. leLayout copies the
 * page geometry and colours into look_, and render builds a PageDrawing of the current page from
 * the shared record buffer. paintVisor replays that drawing, scaled by zoom_, behind a 10-pixel
 * margin. After print, set-up or save, the dialog closes itself through fechaSeAbortado if the job
 * was aborted in the meantime.
 */
#include "dfmprevi.h"

#include "dialogs.h"
#include "textprint.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

// The paint box inside the scroll box.
class PreviewPaintBox : public QWidget {
public:
    // The paint box does not own form_: its Qt parent is the scroll area, and the form is used
    // only to call back into.
    explicit PreviewPaintBox(TDFMPrevi* form, QWidget* parent) : QWidget(parent), form_(form) {}

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        // e->rect() is the dirty part in paint-box pixels; paintVisor maps it back to page units
        // so that the drawing can skip what lies outside it.
        form_->paintVisor(p, e->rect());
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // A left click zooms in by 40 points and a right click zooms out by 40, both keeping the
        // clicked point in view.
        if (e->button() == Qt::LeftButton)
            form_->clickZoom(e->position().toPoint(), 40);
        else if (e->button() == Qt::RightButton)
            form_->clickZoom(e->position().toPoint(), -40);
    }

private:
    TDFMPrevi* form_;
};

namespace {
QPushButton* button(QWidget* parent, const char* name, const QString& text, const QString& tip = QString())
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // With no tip given, the caption itself serves as the tooltip.
    b->setToolTip(tip.isEmpty() ? text : tip);
    b->setAutoDefault(false);
    // As wide as the caption needs: the bar must fit a small screen.
    b->setFixedWidth(b->fontMetrics().horizontalAdvance(b->text().remove(QLatin1Char('&'))) + 18);
    return b;
}
} // namespace

TDFMPrevi::TDFMPrevi(TTextPrint* owner, QWidget* parent) : QDialog(parent), tp_(owner)
{
    setObjectName(QStringLiteral("DFMPrevi"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setMinimumSize(540, 240);
    move(0, 0);
    setWindowState(Qt::WindowMaximized);

    CEM = button(this, "CEM", QStringLiteral("Zoom 100%"));
    LARGURA = button(this, "LARGURA", QStringLiteral("Ajustar na Largura"));
    FULL = button(this, "FULL", QStringLiteral("Ver página inteira"));
    PRIMEIRA = button(this, "PRIMEIRA", QStringLiteral("|<"), QStringLiteral("Primeira página"));
    ANTERIOR = button(this, "ANTERIOR", QStringLiteral("<"), QStringLiteral("Página anterior"));
    PROXIMA = button(this, "PROXIMA", QStringLiteral(">"), QStringLiteral("Próxima página"));
    ULTIMA = button(this, "ULTIMA", QStringLiteral(">|"), QStringLiteral("Última página"));
    DIRETO = button(this, "DIRETO", QStringLiteral("Acesso direto à Página "));
    SETUP = button(this, "SETUP", QStringLiteral("Configuração"));
    IMPRIMIR = button(this, "IMPRIMIR", QStringLiteral("Imprimir"));
    SALVAR = button(this, "SALVAR", QStringLiteral("Salvar relatório"));
    ABRIR = button(this, "ABRIR", QStringLiteral("Ler relatório gravado"));
    CANCELAR = button(this, "CANCELAR", QStringLiteral("&Fechar"));
    ZoomVisor = new QSpinBox(this);
    ZoomVisor->setObjectName(QStringLiteral("ZoomVisor"));
    // clickZoom and the keypad zoom read minimum() and maximum() from here, so this range bounds
    // them too.
    ZoomVisor->setRange(20, 400);
    ZoomVisor->setSuffix(QStringLiteral("%"));
    ZoomVisor->setValue(100);

    Scroller = new QScrollArea(this);
    Scroller->setObjectName(QStringLiteral("Scroller"));
    Scroller->setAlignment(Qt::AlignCenter);
    Scroller->setBackgroundRole(QPalette::Dark);
    // Because the widget is not resizable, the paint box keeps the fixed size that atualizaVisor
    // gives it, and the scroll bars appear once the zoomed page is larger than the viewport.
    VISOR = new PreviewPaintBox(this, Scroller);
    VISOR->setObjectName(QStringLiteral("VISOR"));
    Scroller->setWidget(VISOR);
    Scroller->setWidgetResizable(false);

    // Two rows of captioned buttons: the view and printing, then the pages
    // and the saved reports.
    auto* bar = new QHBoxLayout;
    bar->setSpacing(3);
    for (QWidget* w : {static_cast<QWidget*>(CEM), static_cast<QWidget*>(LARGURA), static_cast<QWidget*>(FULL),
                       static_cast<QWidget*>(ZoomVisor), static_cast<QWidget*>(SETUP),
                       static_cast<QWidget*>(IMPRIMIR)})
        bar->addWidget(w);
    bar->addStretch(1);
    bar->addWidget(CANCELAR);
    auto* bar2 = new QHBoxLayout;
    bar2->setSpacing(3);
    for (QWidget* w : {static_cast<QWidget*>(PRIMEIRA), static_cast<QWidget*>(ANTERIOR),
                       static_cast<QWidget*>(PROXIMA), static_cast<QWidget*>(ULTIMA), static_cast<QWidget*>(DIRETO),
                       static_cast<QWidget*>(SALVAR), static_cast<QWidget*>(ABRIR)})
        bar2->addWidget(w);
    bar2->addStretch(1);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    v->addLayout(bar);
    v->addLayout(bar2);
    v->addWidget(Scroller, 1);

    connect(CEM, &QPushButton::clicked, this, &TDFMPrevi::zoomCem);
    connect(LARGURA, &QPushButton::clicked, this, &TDFMPrevi::zoomLargura);
    connect(FULL, &QPushButton::clicked, this, &TDFMPrevi::zoomPagina);
    connect(PRIMEIRA, &QPushButton::clicked, this, [this] { mostraPagina(1); });
    // mostraPagina clamps the number, so "previous" on page 1 and "next" on the last page leave
    // the page as it is.
    connect(ANTERIOR, &QPushButton::clicked, this, [this] { mostraPagina(pagina_ - 1); });
    connect(PROXIMA, &QPushButton::clicked, this, [this] { mostraPagina(pagina_ + 1); });
    connect(ULTIMA, &QPushButton::clicked, this, [this] { mostraPagina(paginas_); });
    connect(DIRETO, &QPushButton::clicked, this, &TDFMPrevi::acessoDireto);
    connect(SETUP, &QPushButton::clicked, this, &TDFMPrevi::setup);
    connect(IMPRIMIR, &QPushButton::clicked, this, &TDFMPrevi::imprimir);
    connect(SALVAR, &QPushButton::clicked, this, &TDFMPrevi::salvar);
    connect(ABRIR, &QPushButton::clicked, this, &TDFMPrevi::abrir);
    connect(CANCELAR, &QPushButton::clicked, this, &QDialog::reject);
    // setZoom blocks this signal, so the lambda runs only on a change made by the user, and only
    // when the new value differs from the rounded current zoom.
    connect(ZoomVisor, &QSpinBox::valueChanged, this, [this](int v) {
        if (std::lround(zoom_) != v) {
            zoom_ = v;
            atualizaVisor();
        }
    });

    // Keys reach the form whichever control has the focus.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);

    // Read here so that imageSize_ and paginas_ hold values before the first show; showEvent reads
    // them again.
    leLayout();
}

void TDFMPrevi::setCores(const QColor& form, const QColor& fonte)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, form);
    pal.setColor(QPalette::WindowText, fonte);
    setPalette(pal);
}

void TDFMPrevi::leLayout()
{
    // Everything PageDrawing needs is gathered from the owner and the escape table. It must be
    // read again whenever the set-up or a loaded report may have changed them.
    look_.colunas = tp_->TamanhoQteColunas;
    look_.linhas = tp_->TamanhoQteLinhas;
    look_.remalina = remalina_;
    look_.zebrada = tp_->OpcoesPreview.PaginaZebrada;
    look_.papel = tp_->OpcoesPreview.CorPapelPreview;
    look_.letra = tp_->OpcoesPreview.CorLetraPreview;
    look_.printer = false;
    look_.defaultPitch = TTextPrint::TabelaEscape().defaultPitch;
    look_.defaultCode = TTextPrint::TabelaEscape().defaultCode;
    // TLinha::Oito gives 8 lines per inch; any other setting gives 6.
    look_.linhasPorPolegada = tp_->TamanhoQteLPP == TLinha::Oito ? 8 : 6;
    paginas_ = TTextPrint::UltimaPagina();
    imageSize_ = textprint::pageImageSize(look_.colunas, look_.linhas, remalina_);
}

void TDFMPrevi::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // shown_ makes the page and zoom reset run only on the first show, so hiding and showing again
    // keeps the reader's page and zoom.
    if (shown_)
        return;
    shown_ = true;
    // The whole screen, also where no window manager maximises windows.
    if (QScreen* s = screen())
        setGeometry(s->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
    leLayout();
    pagina_ = 1;
    render();
    atualizaTitulo();
    // zoomInicial_ picks the zoom shown at first. For example, 0 fits the whole page, 250 gives
    // 250 %, 10 is raised to 20 by qBound, and 500 or -7 falls back to 100 %.
    const int z = zoomInicial_;
    if (z == 0)
        zoomPagina();
    else if (z == -1)
        zoomLargura();
    else if (z == -2)
        setZoom(100);
    else if (z >= 1 && z <= 400)
        setZoom(qBound(20, z, 400));
    else
        setZoom(100);
}

void TDFMPrevi::render()
{
    // The drawing is rebuilt from scratch, so look_ and pagina_ must already be current.
    drawing_ = textprint::PageDrawing(TTextPrint::Registros(), pagina_, look_);
}

void TDFMPrevi::atualizaTitulo()
{
    setWindowTitle(QStringLiteral("%1 - Página %2/%3")
                       .arg(tp_->OpcoesPreview.CaptionPreview)
                       .arg(pagina_)
                       .arg(paginas_));
}

void TDFMPrevi::mostraPagina(int pagina)
{
    // qMax keeps the upper bound at least 1, so a job with 0 pages still shows page 1. With 5
    // pages, 7 becomes 5 and 0 becomes 1.
    pagina_ = qBound(1, pagina, qMax(1, paginas_));
    render();
    atualizaTitulo();
    VISOR->update();
}

void TDFMPrevi::atualizaVisor()
{
    // The zoomed page plus the 10 pixels by which paintVisor shifts it. For example, an 800 x 1100
    // image at 50 % gives a box of 410 x 560.
    VISOR->setFixedSize(int(imageSize_.width() * zoom_ / 100.0) + 10, int(imageSize_.height() * zoom_ / 100.0) + 10);
    VISOR->update();
}

void TDFMPrevi::paintVisor(QPainter& p, const QRect& area)
{
    // Translate first, then scale: page point (x, y) lands at 10 + x * zoom / 100. The inverted
    // transform turns the dirty rectangle back into page coordinates.
    p.translate(10, 10);
    p.scale(zoom_ / 100.0, zoom_ / 100.0);
    drawing_.play(p, p.transform().inverted().mapRect(QRectF(area)));
}

void TDFMPrevi::setZoom(double z)
{
    zoom_ = z;
    // The blocker stops the spin box's valueChanged from re-entering the lambda in the constructor
    // while it is being set here.
    const QSignalBlocker block(ZoomVisor);
    ZoomVisor->setValue(int(std::lround(z)));
    atualizaVisor();
}

void TDFMPrevi::zoomCem() { setZoom(100); }

// For example, a scroll area 1030 pixels wide and an image 800 wide gives (1000 * 100 / 800) =
// 125, truncated to a whole percent.
void TDFMPrevi::zoomLargura() { setZoom(std::trunc((Scroller->width() - 30) * 100.0 / imageSize_.width())); }

void TDFMPrevi::zoomPagina()
{
    const QSize client = Scroller->viewport()->size();
    const double zw = (client.width() - 10) * 100.0 / imageSize_.width();
    const double zh = (client.height() - 10) * 100.0 / imageSize_.height();
    // The smaller ratio makes both sides fit. For example, a 610 x 610 viewport and an 800 x 1200
    // image give zw 75 and zh 50, so the zoom is 50.
    setZoom(std::trunc(qMin(zw, zh)));
}

void TDFMPrevi::clickZoom(const QPoint& at, double delta)
{
    const double old = zoom_;
    const double z = qBound(double(ZoomVisor->minimum()), old + delta, double(ZoomVisor->maximum()));
    // The clicked point is turned into page units at the old zoom, then placed at the centre of
    // the viewport at the new zoom. For example, old zoom 100, a click at (110, 210) gives page
    // point (100, 200); at zoom 140 the target is (150, 290), and a 400-wide viewport asks for a
    // scroll value of -50, which the scroll bar clamps to its minimum.
    const QPointF onPage = (QPointF(at) - QPointF(10, 10)) * (100.0 / old);
    setZoom(z);
    const QPointF target = onPage * (z / 100.0) + QPointF(10, 10);
    Scroller->horizontalScrollBar()->setValue(int(target.x()) - Scroller->viewport()->width() / 2);
    Scroller->verticalScrollBar()->setValue(int(target.y()) - Scroller->viewport()->height() / 2);
}

void TDFMPrevi::rola(int dx, int dy)
{
    // QScrollBar::setValue clamps to its range, so scrolling past either end stops there.
    Scroller->horizontalScrollBar()->setValue(Scroller->horizontalScrollBar()->value() + dx);
    Scroller->verticalScrollBar()->setValue(Scroller->verticalScrollBar()->value() + dy);
}

// Keyboard shortcuts call the same actions, so a hidden or disabled button also blocks its
// shortcut.
bool TDFMPrevi::usable(QPushButton* b) const { return b->isEnabled() && !b->isHidden(); }

void TDFMPrevi::acessoDireto()
{
    QInputDialog box(this);
    box.setWindowTitle(QStringLiteral("Acesso rápido"));
    box.setLabelText(QStringLiteral("Qual página deseja ver ?"));
    box.setInputMode(QInputDialog::TextInput);
    box.setTextValue(QString::number(pagina_));
    if (dlg::execModal(&box) != QDialog::Accepted)
        return;
    bool ok = false;
    // Text that is not a number gets a warning. A number outside 1..paginas_ is ignored without a
    // message.
    const int n = box.textValue().trimmed().toInt(&ok);
    if (!ok) {
        dlg::messageBox(QStringLiteral("Página inválida..."), windowTitle(), dlg::MB_OK | dlg::MB_ICONWARNING, this);
        return;
    }
    if (n >= 1 && n <= paginas_)
        mostraPagina(n);
}

bool TDFMPrevi::fechaSeAbortado()
{
    if (!TTextPrint::JobAbortado())
        return false;
    reject();
    return true;
}

void TDFMPrevi::imprimir()
{
    if (!usable(IMPRIMIR))
        return;
    // OnAfterPrint runs only when the job is still alive after printing; otherwise the preview
    // closes and the hook is skipped.
    tp_->Imprimir();
    if (fechaSeAbortado())
        return;
    if (tp_->OnAfterPrint)
        tp_->OnAfterPrint(tp_);
}

void TDFMPrevi::setup()
{
    if (!usable(SETUP))
        return;
    tp_->Setup();
    if (fechaSeAbortado())
        return;
    // The set-up may change the page size or the page count. The layout is read again, the current
    // page is redrawn (mostraPagina also clamps it to the new count), and the paint box is
    // resized.
    leLayout();
    mostraPagina(pagina_);
    atualizaVisor();
}

void TDFMPrevi::salvar()
{
    if (!usable(SALVAR))
        return;
    const QStringList filters = {QStringLiteral("Relatório TextPrint (*.TPF)"),
                                 QStringLiteral("Arquivo para Impressão (*.PRN)"),
                                 QStringLiteral("Arquivo Texto (*.TXT)")};
    QFileDialog box(this, QStringLiteral("Salvar relatório como..."), QDir::homePath());
    box.setOption(QFileDialog::DontUseNativeDialog);
    box.setAcceptMode(QFileDialog::AcceptSave);
    box.setNameFilters(filters);
    box.selectFile(textprint::proposedSaveName(tp_->TitulodoRelatorio));
    if (dlg::execModal(&box) != QDialog::Accepted || box.selectedFiles().isEmpty())
        return;
    // The position of the chosen filter picks the format: 0 TPF, 1 PRN, 2 TXT. A filter not found
    // in the list (-1) becomes 0, which means TPF.
    const int kind = qMax(0, filters.indexOf(box.selectedNameFilter()));
    QFileInfo fi(box.selectedFiles().constFirst());
    // The typed extension is replaced by the filter's, while a name without one is kept whole. For
    // example, "/h/rel.txt" saved with the PRN filter becomes "/h/rel.PRN".
    const QString base = fi.suffix().isEmpty() ? fi.filePath()
                                               : fi.path() + QLatin1Char('/') + fi.completeBaseName();
    switch (kind) {
    case 1: tp_->GravaArquivoPRN(base + QStringLiteral(".PRN")); break;
    case 2: tp_->GravaArquivoTXT(base + QStringLiteral(".TXT")); break;
    default: tp_->GravaArquivoTPF(base + QStringLiteral(".TPF")); break;
    }
    // Writing the file can abort the job, which closes the preview.
    fechaSeAbortado();
}

void TDFMPrevi::abrir()
{
    if (!usable(ABRIR))
        return;
    QFileDialog box(this, QStringLiteral("Selecionar relatório..."), QDir::homePath(),
                    QStringLiteral("Relatório TextPrint (*.TPF)"));
    box.setOption(QFileDialog::DontUseNativeDialog);
    box.setAcceptMode(QFileDialog::AcceptOpen);
    box.setFileMode(QFileDialog::ExistingFile);
    box.setDefaultSuffix(QStringLiteral("TPF"));
    if (dlg::execModal(&box) != QDialog::Accepted || box.selectedFiles().isEmpty())
        return;
    // The layout and the page count now come from the loaded report, so they are read again and
    // the view starts at page 1.
    tp_->LeArquivoTPF(box.selectedFiles().constFirst());
    leLayout();
    mostraPagina(1);
    atualizaVisor();
}

void TDFMPrevi::keyPressEvent(QKeyEvent* e)
{
    // Keys sent to the dialog itself use the same handling as those of its children; unhandled
    // keys go on to QDialog.
    if (!eventFilter(this, e))
        QDialog::keyPressEvent(e);
}

bool TDFMPrevi::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool ctrl = k->modifiers() & Qt::ControlModifier;
    // The arrow keys scroll 20 pixels, or 100 with Shift held.
    const int step = (k->modifiers() & Qt::ShiftModifier) ? 100 : 20;
    // The Ctrl shortcuts are tested before the zoom box exception, so they work even while the
    // spin box has the focus.
    if (ctrl) {
        switch (k->key()) {
        case Qt::Key_S: setup(); return true;
        case Qt::Key_P: imprimir(); return true;
        case Qt::Key_G: salvar(); return true;
        case Qt::Key_L: abrir(); return true;
        case Qt::Key_N: acessoDireto(); return true;
        default: break;
        }
    }
    // The keypad + and - change the zoom by 5 within the spin box's range, also while the spin box
    // has the focus.
    if (k->key() == Qt::Key_Plus && (k->modifiers() & Qt::KeypadModifier)) {
        setZoom(qMin(zoom_ + 5, double(ZoomVisor->maximum())));
        return true;
    }
    if (k->key() == Qt::Key_Minus && (k->modifiers() & Qt::KeypadModifier)) {
        setZoom(qMax(zoom_ - 5, double(ZoomVisor->minimum())));
        return true;
    }
    // The spin box's inner line edit is its child, so arrow and page keys typed there reach the
    // spin box and do not scroll or change pages.
    if (o == ZoomVisor || (ZoomVisor->isAncestorOf(qobject_cast<QWidget*>(o))))
        return QDialog::eventFilter(o, e); // the spin edit keeps its own keys
    switch (k->key()) {
    case Qt::Key_Left: rola(-step, 0); return true;
    case Qt::Key_Right: rola(step, 0); return true;
    case Qt::Key_Up: rola(0, -step); return true;
    case Qt::Key_Down: rola(0, step); return true;
    // Paging keys go through mostraPagina and so stay within 1..paginas_.
    case Qt::Key_PageUp: mostraPagina(pagina_ - 1); return true;
    case Qt::Key_PageDown: mostraPagina(pagina_ + 1); return true;
    case Qt::Key_Home: mostraPagina(1); return true;
    case Qt::Key_End: mostraPagina(paginas_); return true;
    // Escape closes the preview straight away, with no question asked.
    case Qt::Key_Escape: reject(); return true;
    default: break;
    }
    return QDialog::eventFilter(o, e);
}
