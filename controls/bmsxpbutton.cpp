/*
 * Draws a push button from four cached face pictures that montaFiguras builds at the widget's
 * size. There is a banded normal face, and hot and focused faces that keep only a kAnel-wide ring
 * of their own gradient around the normal face's inside. There is also a pressed face, and moldura
 * frames every one. paintEvent copies the normal face, lays the faces of the present hot, focused
 * and pressed states over it in that order, draws glyph and caption on the copy and puts it on
 * screen in one step. The pictures are rebuilt on resize, on enabled, parent and palette changes,
 * and whenever their size no longer matches the widget's.
 */
#include "bmsxpbutton.h"

#include "bmsxputils.h"
#include "xpcores.h"

#include <QAction>
#include <QDialog>
#include <QKeyEvent>
#include <QPainter>

namespace {

// Number of colour bands in every face gradient.
constexpr int kFaixas = 20;
constexpr int kAnel = 3;   // width of the coloured ring of the hot and focused faces
constexpr int kMargem = 4; // caption inset from the edges

// A face picture of size `t`, banded from `de` at the top to `para` at the bottom, without
// dithering.
QImage gradiente(const QSize& t, TColor de, TColor para)
{
    QImage img;
    GradienteFaixas(t.width(), t.height(), CorTColor(de), img, gkHorizontal, false, kFaixas, CorTColor(para));
    return img;
}

// `face` with the inside of `normal` copied onto it `kAnel` pixels in from
// every edge.
void copiaMiolo(QImage& face, const QImage& normal)
{
    // For an 80 × 21 face this is the 74 × 15 rectangle at (3, 3); a face of 6 pixels or less in
    // either direction has no inside and stays all ring.
    const QRect miolo = face.rect().adjusted(kAnel, kAnel, -kAnel, -kAnel);
    if (miolo.isEmpty())
        return;
    QPainter p(&face);
    p.drawImage(miolo.topLeft(), normal, miolo);
}

} // namespace

TBmsXPButton::TBmsXPButton(QWidget* parent) : QPushButton(parent)
{
    iniciaBotao();
}

TBmsXPButton::TBmsXPButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    iniciaBotao();
}

void TBmsXPButton::iniciaBotao()
{
    // Strong focus lets the button take focus by both tab and click, which the focused face and
    // the Enter handling depend on.
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent covers every pixel with an opaque picture, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(80, 21);
    // The action is triggered before the dialog is ended, so its handler runs while the dialog is
    // still open; with a non-zero result the window is closed only when it is a QDialog.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (acao_)
            acao_->trigger();
        if (modalResult_ != 0)
            if (auto* d = qobject_cast<QDialog*>(window()))
                d->done(modalResult_);
    });
    montaFiguras();
}

void TBmsXPButton::setAlignment(Qt::Alignment a)
{
    // Only horizontal bits are kept; paintEvent centres the caption vertically itself.
    alinhamento_ = a & Qt::AlignHorizontal_Mask;
    update();
}

void TBmsXPButton::setGlyph(const QPixmap& g)
{
    glyph_ = g;
    updateGeometry();
    update();
}

void TBmsXPButton::setSpacing(int s)
{
    espaco_ = s;
    update();
}

void TBmsXPButton::setLayout(TButtonLayout l)
{
    layout_ = l;
    update();
}

void TBmsXPButton::setWordWrap(bool w)
{
    quebra_ = w;
    update();
}

void TBmsXPButton::setShowAccelChar(bool s)
{
    acelerador_ = s;
    update();
}

void TBmsXPButton::setAction(QAction* a)
{
    // Drops every connection from the old action to this button, so that action's changes stop
    // updating it.
    if (acao_)
        disconnect(acao_, nullptr, this, nullptr);
    // acao_ is a QPointer, so it reads null once the action is deleted, and the click handler and
    // atualizaDaAcao then skip it.
    acao_ = a;
    if (a) {
        connect(a, &QAction::changed, this, &TBmsXPButton::atualizaDaAcao);
        atualizaDaAcao();
    }
}

void TBmsXPButton::atualizaDaAcao()
{
    if (!acao_)
        return;
    setText(acao_->text());
    setEnabled(acao_->isEnabled());
    setToolTip(acao_->toolTip());
    setIcon(acao_->icon());
    update();
}

// glyph_ wins; otherwise the icon at iconSize in Normal or Disabled mode; a null result means no
// glyph is drawn and the caption keeps the whole inset rectangle.
QPixmap TBmsXPButton::glyphEfetivo() const
{
    if (!glyph_.isNull())
        return glyph_;
    if (!icon().isNull())
        return icon().pixmap(iconSize(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
    return {};
}

QSize TBmsXPButton::sizeHint() const
{
    // Never smaller than the 80 × 21 the constructor gives the button.
    return QPushButton::sizeHint().expandedTo(QSize(80, 21));
}

QSize TBmsXPButton::minimumSizeHint() const
{
    return QPushButton::minimumSizeHint();
}

const QImage& TBmsXPButton::figura(Estado e) const
{
    // montaFiguras is const and the pictures mutable, so this accessor can rebuild them and a
    // caller always gets pictures of the present size.
    if (figuras_[Normal].size() != size())
        montaFiguras();
    return figuras_[e];
}

void TBmsXPButton::montaFiguras() const
{
    const QSize t = size();
    // A zero-sized widget gets null pictures, which paintEvent detects and then paints nothing.
    if (t.isEmpty()) {
        for (QImage& f : figuras_)
            f = QImage();
        return;
    }
    QImage& normal = figuras_[Normal];
    // Only the normal face depends on the enabled state, and the hot and focused faces take their
    // inside from it, so it must be made first.
    if (isEnabled()) {
        normal = gradiente(t, 0xFFFFFF, 0xC7D6D6);
    } else {
        normal = QImage(t, QImage::Format_RGB32);
        normal.fill(CorTColor(0xEEF6F6));
    }
    figuras_[Hot] = gradiente(t, 0xFFE7CF, 0xF08770);
    copiaMiolo(figuras_[Hot], normal);
    figuras_[Focado] = gradiente(t, 0xCFF0FF, 0x0098EF);
    copiaMiolo(figuras_[Focado], normal);
    // The pressed face has no ring and covers the whole button.
    figuras_[Pressionado] = gradiente(t, 0xC0CFD0, 0xEFF0F0);
    for (QImage& f : figuras_)
        moldura(f);
}

// The frame: straight border lines, and corners rounded pixel by pixel: the
// corner itself in the parent's colour, the two pixels beside it a blend of
// border and parent, the pixel inside it a light blend of border and face.
void TBmsXPButton::moldura(QImage& img) const
{
    const int w = img.width();
    const int h = img.height();
    // The frame needs at least two pixels each way; a smaller picture is left unframed.
    if (w < 2 || h < 2)
        return;
    const QRgb borda = CorTColor(isEnabled() ? 0x6F3700 : 0xAF9F70).rgb();
    const QRgb meio = CorTColor(isEnabled() ? 0xA67E56 : 0xBEC6CE).rgb();
    const QRgb dentro = CorTColor(isEnabled() ? 0xD9CBBE : 0xBEC6CE).rgb();
    // The corner pixel takes the colour behind the button so the corner looks cut away; without a
    // parent the button's own Window colour is used.
    const QWidget* pai = parentWidget();
    const QRgb fundo = (pai ? pai->palette().color(pai->backgroundRole()) : palette().color(QPalette::Window)).rgb();

    for (int x = 0; x < w; ++x) {
        img.setPixel(x, 0, borda);
        img.setPixel(x, h - 1, borda);
    }
    for (int y = 0; y < h; ++y) {
        img.setPixel(0, y, borda);
        img.setPixel(w - 1, y, borda);
    }
    const QPoint cantos[4] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}};
    for (const QPoint& c : cantos) {
        const int dx = c.x() == 0 ? 1 : -1;
        const int dy = c.y() == 0 ? 1 : -1;
        img.setPixel(c, fundo);
        img.setPixel(c.x() + dx, c.y(), meio);
        img.setPixel(c.x(), c.y() + dy, meio);
        // With a side of two pixels the diagonal neighbour would be another corner, so it is left
        // alone.
        if (w > 2 && h > 2)
            img.setPixel(c.x() + dx, c.y() + dy, dentro);
    }
}

void TBmsXPButton::paintEvent(QPaintEvent*)
{
    if (figuras_[Normal].size() != size())
        montaFiguras();
    // Drawn on a copy so the cached normal face stays intact; the overlays are full opaque
    // pictures, so a later one replaces an earlier one entirely: pressed over focused over hot.
    QImage tela = figuras_[Normal].copy();
    if (tela.isNull())
        return;
    QPainter p(&tela);
    if (hot())
        p.drawImage(0, 0, figuras_[Hot]);
    if (focado())
        p.drawImage(0, 0, figuras_[Focado]);
    if (pressionado())
        p.drawImage(0, 0, figuras_[Pressionado]);

    // glyph and caption
    QRect texto = rect().adjusted(kMargem, kMargem, -kMargem, -kMargem);
    const QPixmap g = glyphEfetivo();
    if (!g.isNull()) {
        // The device-independent size keeps the layout in logical pixels on high-density screens.
        const QSize gs = g.deviceIndependentSize().toSize();
        QPoint pos;
        switch (layout_) {
        case blGlyphLeft:
            pos = QPoint(kMargem, (height() - gs.height()) / 2);
            // The caption rectangle gives up the glyph's size plus the spacing on the glyph's
            // side; for top and bottom glyphs it gives up one pixel more.
            texto.setLeft(texto.left() + gs.width() + espaco_);
            break;
        case blGlyphRight:
            pos = QPoint(width() - kMargem - gs.width(), (height() - gs.height()) / 2);
            texto.setRight(texto.right() - gs.width() - espaco_);
            break;
        case blGlyphTop:
            pos = QPoint((width() - gs.width()) / 2, kMargem);
            texto.setTop(texto.top() + gs.height() + espaco_ + 1);
            break;
        case blGlyphBottom:
            pos = QPoint((width() - gs.width()) / 2, height() - kMargem - gs.height());
            texto.setBottom(texto.bottom() - gs.height() - espaco_ - 1);
            break;
        }
        // Pressed, the glyph and the enabled caption move one pixel right and down.
        if (pressionado())
            pos += QPoint(1, 1);
        p.drawPixmap(pos, g);
    }

    // AlignTop is forced so the measured rectangle starts at the top; the vertical centring is
    // done by hand below.
    int flags = int(alinhamento_) | Qt::AlignTop;
    if (quebra_)
        flags |= Qt::TextWordWrap;
    if (acelerador_)
        flags |= Qt::TextShowMnemonic;
    QString caption = text();
    // An empty caption or a lone "&" is measured as one space, so the rectangle keeps one line's
    // height.
    const QString medida = (caption.isEmpty() || caption == QLatin1String("&")) ? QStringLiteral(" ") : caption;
    p.setFont(font());
    const QRect medido = p.boundingRect(texto, flags, medida);
    // Example: a 21-pixel button leaves a 13-pixel rectangle at y 4; with a 16-pixel line the top
    // becomes 4 + (13 − 16) / 2 = 3 and the height 16.
    texto.setTop(texto.top() + (texto.height() - medido.height()) / 2);
    texto.setHeight(medido.height());
    if (!isEnabled()) {
        p.setPen(palette().color(QPalette::Light));
        p.drawText(texto.translated(1, 1), flags, caption);
        p.setPen(palette().color(QPalette::Dark));
        p.drawText(texto, flags, caption);
    } else {
        if (pressionado())
            texto.translate(1, 1);
        // The Active group keeps the caption colour unchanged while the window is inactive.
        p.setPen(palette().color(QPalette::Active, QPalette::ButtonText));
        p.drawText(texto, flags, caption);
    }
    // The painter must end before the image is drawn onto the widget.
    p.end();

    QPainter(this).drawImage(0, 0, tela);
}

void TBmsXPButton::resizeEvent(QResizeEvent* e)
{
    QPushButton::resizeEvent(e);
    montaFiguras();
}

void TBmsXPButton::changeEvent(QEvent* e)
{
    QPushButton::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
        // hot_ is cleared so a button enabled again while the mouse is elsewhere shows hot only
        // after the mouse enters again.
        if (!isEnabled())
            hot_ = false;
        // The normal face and the frame colours depend on the enabled state.
        montaFiguras();
        update();
    } else if (e->type() == QEvent::ParentChange || e->type() == QEvent::PaletteChange) {
        montaFiguras(); // the corners take the parent's colour
        update();
    }
}

void TBmsXPButton::enterEvent(QEnterEvent* e)
{
    QPushButton::enterEvent(e);
    // A disabled button never becomes hot.
    if (isEnabled()) {
        hot_ = true;
        update();
    }
}

void TBmsXPButton::leaveEvent(QEvent* e)
{
    QPushButton::leaveEvent(e);
    hot_ = false;
    update();
}

void TBmsXPButton::keyPressEvent(QKeyEvent* e)
{
    // Enter on the numeric keypad carries KeypadModifier, which is masked out so both Enter keys
    // click; with any other modifier the key goes to QPushButton.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(e);
}

void TBmsXPButton::focusInEvent(QFocusEvent* e)
{
    QPushButton::focusInEvent(e);
    update();
}

void TBmsXPButton::focusOutEvent(QFocusEvent* e)
{
    QPushButton::focusOutEvent(e);
    // Releases a button held down with Space when focus leaves, so it does not stay pressed.
    setDown(false);
    update();
}

bool TBmsXPButton::event(QEvent* e)
{
    // the caption's short cut only counts while "&" marks it
    if (e->type() == QEvent::Shortcut && !acelerador_)
        return true;
    // Returning true above marks the shortcut as handled, so QPushButton never clicks for it.
    return QPushButton::event(e);
}
