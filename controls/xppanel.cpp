/*
 * Implements a frame with an optional title bar. It paints a gradient or plain body, a background
 * picture, title buttons and a border, and lets the user move, resize, collapse, maximise and
 * close it with the mouse. Painting composes everything in one off-screen image. Mouse handling is
 * driven by hitTest: the area under a left press is kept in pressionado_ together with the
 * starting global position and geometry, and later moves are measured from these. Collapsing
 * animates the height with a timer through fixaAltura, which pins the height until an expansion
 * ends.
 */
#include "xppanel.h"

#include "xpcores.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {

constexpr int kGarra = 5;        // width of the sizing grips
constexpr int kBotao = 16;       // title button size
constexpr int kFaixasCorpo = 256; // bands of the gradients (one per pixel on small panels)
constexpr int kPassoAnimacao = 8; // pixels per step of the collapse animation
constexpr int kIntervaloAnimacao = 10; // milliseconds between steps

} // namespace

TxpPanel::TxpPanel(QWidget* parent)
    : QFrame(parent),
      startColor_(CorTColor(0xFBF1ED)),
      endColor_(CorTColor(0xF7DFD6)),
      color_(CorTColor(clBtnFace)),
      titleFontColor_(CorTColor(0x800000)),
      titleStartColor_(Qt::white),
      titleEndColor_(CorTColor(0xF0BDAA)),
      titleColor_(Qt::white)
{
    setFrameShape(QFrame::NoFrame);
    // paintEvent fills the widget from one image, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tracking delivers moves without a button pressed, which the sizing cursors and the title
    // hover need.
    setMouseTracking(true);
    titleFont_ = font();
    titleFont_.setBold(true);
    animacao_ = new QTimer(this);
    animacao_->setInterval(kIntervaloAnimacao);
    connect(animacao_, &QTimer::timeout, this, &TxpPanel::passoAnimacao);
    resize(180, 60);
    // The margins keep child widgets out of the title bar and border. The mask needs the initial
    // 180 by 60 size.
    atualizaMargens();
    atualizaMascara();
}

// ----------------------------------------------------------------- settings

void TxpPanel::setTitleShow(bool v)
{
    if (v == titleShow_)
        return;
    titleShow_ = v;
    atualizaMargens();
    update();
}

void TxpPanel::setTitleHeight(int v)
{
    if (v == titleHeight_)
        return;
    // A negative height is stored as 0.
    titleHeight_ = qMax(0, v);
    atualizaMargens();
    update();
}

void TxpPanel::setShowBorder(bool v)
{
    if (v == showBorder_)
        return;
    showBorder_ = v;
    atualizaMargens();
    update();
}

void TxpPanel::setRoundedCorner(TRoundedCorners v)
{
    roundedCorner_ = v;
    atualizaMascara();
    update();
}

void TxpPanel::atualizaMargens()
{
    const int b = borda();
    // With the title shown, the top margin is the title height instead of the border, e.g. (b, 20,
    // b, b) for a 20-pixel title.
    setContentsMargins(b, titleShow_ ? titleHeight_ : b, b, b);
}

// The corners cut away: two pixels of the outer row, one of the next.
void TxpPanel::atualizaMascara()
{
    // An empty corner set, or a panel under 4 pixels either way, gets no mask at all.
    if (roundedCorner_ == TRoundedCorners() || width() < 4 || height() < 4) {
        clearMask();
        return;
    }
    const int w = width();
    const int h = height();
    QRegion r(rect());
    if (roundedCorner_ & rcTopLeft)
        r -= QRegion(0, 0, 2, 1) + QRegion(0, 1, 1, 1);
    if (roundedCorner_ & rcTopRight)
        r -= QRegion(w - 2, 0, 2, 1) + QRegion(w - 1, 1, 1, 1);
    if (roundedCorner_ & rcBottomLeft)
        r -= QRegion(0, h - 1, 2, 1) + QRegion(0, h - 2, 1, 1);
    if (roundedCorner_ & rcBottomRight)
        r -= QRegion(w - 2, h - 1, 2, 1) + QRegion(w - 1, h - 2, 1, 1);
    setMask(r);
}

// ----------------------------------------------------------------- geometry

int TxpPanel::alturaRecolhida() const
{
    return alturaTitulo() + borda();
}

QRect TxpPanel::titleRect() const
{
    // Empty while the title is hidden, so update(titleRect()) then repaints nothing.
    return titleShow_ ? QRect(0, 0, width(), titleHeight_) : QRect();
}

// From the right: close, maximise, minimise.
QRect TxpPanel::buttonRect(TTitleButton b) const
{
    if (!titleShow_ || !(titleButtons_ & b))
        return {};
    // Buttons are 16 pixels, or titleHeight − 4 on shorter titles (8 for a 12-pixel title), and
    // never negative.
    const int s = qMin(kBotao, qMax(0, titleHeight_ - 4));
    int x = width() - borda() - 4 - s;
    // Only enabled buttons take a slot, each s + 2 pixels left of the previous one. With close
    // off, maximise takes the rightmost place.
    for (TTitleButton o : {tbClose, tbMaximize, tbMinimize}) {
        if (!(titleButtons_ & o))
            continue;
        if (o == b)
            return QRect(x, (titleHeight_ - s) / 2, s, s);
        x -= s + 2;
    }
    return {};
}

TxpPanel::Area TxpPanel::hitTest(const QPoint& p) const
{
    if (!rect().contains(p))
        return HTNOWHERE;
    // On a sizable panel the grips win: corners are tested first, and a press within 5 pixels of
    // the top edge resizes even on the title bar.
    if (sizable_) {
        const bool esq = p.x() < kGarra;
        const bool dir = p.x() >= width() - kGarra;
        const bool cima = p.y() < kGarra;
        const bool baixo = p.y() >= height() - kGarra;
        if (cima && esq)
            return HTTOPLEFT;
        if (cima && dir)
            return HTTOPRIGHT;
        if (baixo && esq)
            return HTBOTTOMLEFT;
        if (baixo && dir)
            return HTBOTTOMRIGHT;
        if (esq)
            return HTLEFT;
        if (dir)
            return HTRIGHT;
        if (cima)
            return HTTOP;
        if (baixo)
            return HTBOTTOM;
    }
    if (titleShow_ && p.y() < titleHeight_) {
        // Buttons are tested first; the rest of the title bar is HTCAPTION.
        if (buttonRect(tbClose).contains(p))
            return HTCLOSE;
        if (buttonRect(tbMinimize).contains(p))
            return HTMINBUTTON;
        if (buttonRect(tbMaximize).contains(p))
            return HTMAXBUTTON;
        return HTCAPTION;
    }
    return HTCLIENT;
}

// ----------------------------------------------------------------- painting

void TxpPanel::paintEvent(QPaintEvent*)
{
    QImage img(size(), QImage::Format_ARGB32_Premultiplied);
    if (img.isNull())
        return;
    QPainter p(&img);
    const int t = alturaTitulo();
    const QRect corpo(0, t, width(), height() - t);
    if (gradientFill_)
        PreencheGradiente(p, corpo, startColor_, kFaixasCorpo, fillDirection_, endColor_);
    else
        p.fillRect(corpo, color_);
    // iaCenter centres, iaTile tiles, and any other alignment stretches.
    const TAjusteFigura ajusteFundo = bgImageAlign_ == iaCenter ? afCentro : bgImageAlign_ == iaTile ? afLadrilho
                                                                                                       : afEsticada;
    DesenhaFigura(p, corpo, bgImage_, ajusteFundo, bgImageTransparent_);
    if (!caption_.isEmpty()) {
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(corpo, Qt::AlignCenter, caption_);
    }

    if (titleShow_) {
        const QRect titulo = titleRect();
        if (titleGradient_)
            PreencheGradiente(p, titulo, titleStartColor_, kFaixasCorpo, titleFillDirect_, titleEndColor_);
        else
            p.fillRect(titulo, titleColor_);
        // The title text runs from x 6 up to 2 pixels left of the leftmost button.
        int esquerda = 6;
        int direita = width() - borda() - 4;
        for (TTitleButton b : {tbClose, tbMaximize, tbMinimize})
            if (titleButtons_ & b)
                direita = qMin(direita, buttonRect(b).left() - 2);
        if (!titleImage_.isNull()) {
            static const TAjusteFigura ajustes[] = {afCentro, afEsquerda, afDireita, afEsticada, afLadrilho};
            // Left and right pictures get a box of their own width and the title's height; other
            // alignments use the whole title.
            const QRect area = titleImageAlign_ == tiaLeft  ? QRect(4, 0, titleImage_.width(), t)
                               : titleImageAlign_ == tiaRight ? QRect(direita - titleImage_.width(), 0,
                                                                      titleImage_.width(), t)
                                                              : titulo;
            DesenhaFigura(p, area, titleImage_, ajustes[titleImageAlign_], titleImageTransparent_);
            // The text area then shrinks on that side by the picture's width plus 4 pixels.
            if (titleImageAlign_ == tiaLeft)
                esquerda = 4 + titleImage_.width() + 4;
            else if (titleImageAlign_ == tiaRight)
                direita -= titleImage_.width() + 4;
        }
        const QRect texto(esquerda, 0, qMax(0, direita - esquerda), t);
        const int flags = int(titleAlignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
        p.setFont(titleFont_);
        // The silver copy, one pixel right and down, is drawn first so the real text covers it.
        if (titleTextShadow_ || (titleShadowOnMouseEnter_ && sobreTitulo_)) {
            p.setPen(CorTColor(clSilver));
            p.drawText(texto.translated(1, 1), flags, title_);
        }
        p.setPen(titleFontColor_);
        p.drawText(texto, flags, title_);
        for (TTitleButton b : {tbClose, tbMaximize, tbMinimize})
            if (titleButtons_ & b)
                desenhaBotao(p, b);
    }
    // Drawn last, over both title and body.
    if (showBorder_) {
        p.setPen(borderColor_);
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    p.end();
    QPainter(this).drawImage(0, 0, img);
}

void TxpPanel::desenhaBotao(QPainter& p, TTitleButton b) const
{
    const QRect r = buttonRect(b);
    if (r.isEmpty())
        return;
    const Area area = b == tbClose ? HTCLOSE : b == tbMinimize ? HTMINBUTTON : HTMAXBUTTON;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // The pressed button gets the title end colour, a shade darker.
    if (pressionado_ == area)
        p.fillRect(r, titleEndColor_.darker(115));
    p.setPen(titleFontColor_);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    // The glyph box is inset by 4 pixels; for a 16-pixel button it is 7 by 7.
    const QRect g = r.adjusted(4, 4, -5, -5);
    QPen caneta(titleFontColor_, 2);
    p.setPen(caneta);
    switch (b) {
    case tbClose:
        p.drawLine(g.topLeft(), g.bottomRight());
        p.drawLine(g.topRight(), g.bottomLeft());
        break;
    case tbMinimize: {
        // a chevron: up while expanded (collapse), down while collapsed
        const int m = g.center().x();
        if (minimized_) {
            p.drawLine(g.left(), g.top() + 2, m, g.bottom() - 2);
            p.drawLine(m, g.bottom() - 2, g.right(), g.top() + 2);
        } else {
            p.drawLine(g.left(), g.bottom() - 2, m, g.top() + 2);
            p.drawLine(m, g.top() + 2, g.right(), g.bottom() - 2);
        }
        break;
    }
    case tbMaximize:
        p.setPen(QPen(titleFontColor_, 1));
        p.drawRect(g);
        p.drawLine(g.left(), g.top() + 1, g.right(), g.top() + 1);
        break;
    }
    p.restore();
}

void TxpPanel::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    // The mask is sized to the widget, so it is rebuilt on every resize.
    atualizaMascara();
}

// ------------------------------------------------------------------- mouse

void TxpPanel::sobreTitulo(bool s)
{
    // The signals fire only on a change, not on each move within the title.
    if (s == sobreTitulo_)
        return;
    sobreTitulo_ = s;
    update(titleRect());
    if (s)
        emit OnTitleMouseEnter();
    else
        emit OnTitleMouseExit();
}

void TxpPanel::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(e);
        return;
    }
    // The press is kept for the whole drag. Moves are measured from inicioGlobal_ in global
    // coordinates, which stay valid while the panel itself moves.
    pressionado_ = hitTest(e->position().toPoint());
    inicioGlobal_ = e->globalPosition().toPoint();
    geometriaInicial_ = geometry();
    moveu_ = false;
    switch (pressionado_) {
    case HTCAPTION:
        emit OnTitleMouseDown();
        // BeforeMove is sent on every caption press of a movable panel, whether or not it then
        // moves.
        if (movable_)
            emit BeforeMove();
        break;
    case HTCLOSE:
    case HTMINBUTTON:
    case HTMAXBUTTON:
        update(titleRect());
        break;
    case HTCLIENT:
    case HTNOWHERE:
        // Only client and outside presses reach QFrame; title and grip presses are not passed on.
        QFrame::mousePressEvent(e);
        break;
    default:
        break;
    }
}

void TxpPanel::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    // With no drag in progress, a move only updates the title hover and the cursor.
    if (pressionado_ == HTNOWHERE || pressionado_ == HTCLIENT) {
        const Area a = hitTest(pos);
        sobreTitulo(a == HTCAPTION || a == HTCLOSE || a == HTMINBUTTON || a == HTMAXBUTTON);
        switch (a) {
        case HTLEFT:
        case HTRIGHT: setCursor(Qt::SizeHorCursor); break;
        case HTTOP:
        case HTBOTTOM: setCursor(Qt::SizeVerCursor); break;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT: setCursor(Qt::SizeFDiagCursor); break;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT: setCursor(Qt::SizeBDiagCursor); break;
        default: unsetCursor(); break;
        }
        QFrame::mouseMoveEvent(e);
        return;
    }
    const QPoint d = e->globalPosition().toPoint() - inicioGlobal_;
    if (d != QPoint())
        moveu_ = true;
    if (pressionado_ == HTCAPTION) {
        // Moves by the total offset since the press, from the geometry saved then.
        if (movable_)
            move(geometriaInicial_.topLeft() + d);
        return;
    }
    QRect g = geometriaInicial_;
    // QRect's right and bottom are inclusive, so the width stays at least 11 pixels and the height
    // at least alturaRecolhida() + 2.
    const int minimo = alturaRecolhida() + 1;
    switch (pressionado_) {
    case HTLEFT: g.setLeft(qMin(g.left() + d.x(), g.right() - 10)); break;
    case HTRIGHT: g.setRight(qMax(g.right() + d.x(), g.left() + 10)); break;
    case HTTOP: g.setTop(qMin(g.top() + d.y(), g.bottom() - minimo)); break;
    case HTBOTTOM: g.setBottom(qMax(g.bottom() + d.y(), g.top() + minimo)); break;
    case HTTOPLEFT:
        g.setLeft(qMin(g.left() + d.x(), g.right() - 10));
        g.setTop(qMin(g.top() + d.y(), g.bottom() - minimo));
        break;
    case HTTOPRIGHT:
        g.setRight(qMax(g.right() + d.x(), g.left() + 10));
        g.setTop(qMin(g.top() + d.y(), g.bottom() - minimo));
        break;
    case HTBOTTOMLEFT:
        g.setLeft(qMin(g.left() + d.x(), g.right() - 10));
        g.setBottom(qMax(g.bottom() + d.y(), g.top() + minimo));
        break;
    case HTBOTTOMRIGHT:
        g.setRight(qMax(g.right() + d.x(), g.left() + 10));
        g.setBottom(qMax(g.bottom() + d.y(), g.top() + minimo));
        break;
    default: return;
    }
    setGeometry(g);
}

void TxpPanel::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QFrame::mouseReleaseEvent(e);
        return;
    }
    const Area era = pressionado_;
    // Cleared before the hit test and the repaint, so the button is drawn released.
    pressionado_ = HTNOWHERE;
    const Area agora = hitTest(e->position().toPoint());
    switch (era) {
    case HTCAPTION:
        if (movable_ && moveu_)
            emit AfterMove();
        emit OnTitleMouseUp();
        // A click needs no movement and a release still on the caption.
        if (!moveu_ && agora == HTCAPTION)
            emit OnTitleClick();
        break;
    case HTCLOSE:
        update(titleRect());
        // Releasing away from the button cancels its action.
        if (agora == HTCLOSE) {
            hide();
            emit AfterClose();
        }
        break;
    case HTMINBUTTON:
        update(titleRect());
        if (agora == HTMINBUTTON)
            setMinimized(!minimized_);
        break;
    case HTMAXBUTTON:
        update(titleRect());
        if (agora == HTMAXBUTTON)
            setMaximized(!maximized_);
        break;
    case HTCLIENT:
    case HTNOWHERE:
        QFrame::mouseReleaseEvent(e);
        break;
    default:
        break;
    }
}

void TxpPanel::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A caption double click is not passed to QFrame.
    if (e->button() == Qt::LeftButton && hitTest(e->position().toPoint()) == HTCAPTION) {
        emit OnTitleDblClick();
        return;
    }
    QFrame::mouseDoubleClickEvent(e);
}

void TxpPanel::enterEvent(QEnterEvent* e)
{
    QFrame::enterEvent(e);
    emit OnMouseEnter();
}

void TxpPanel::leaveEvent(QEvent* e)
{
    QFrame::leaveEvent(e);
    // Leaving the panel ends the title hover and any sizing cursor.
    sobreTitulo(false);
    unsetCursor();
    emit OnMouseExit();
}

// ------------------------------------------------------ collapse, maximise

// While collapsed or moving, the height is fixed (minimum and maximum), so
// that a layout keeps it too; the panel's own limits come back once it is
// fully expanded.
void TxpPanel::fixaAltura(int h)
{
    // The limits are saved once until terminaAltura, so they are the panel's own and not the fixed
    // height of an earlier step.
    if (!limitesGuardados_) {
        minimoGuardado_ = minimumHeight();
        maximoGuardado_ = maximumHeight();
        limitesGuardados_ = true;
    }
    alturaAnimada_ = h;
    // setFixedHeight pins both minimum and maximum, so a layout cannot stretch the panel during
    // the animation or while collapsed.
    setFixedHeight(h);
    resize(width(), h);
}

void TxpPanel::terminaAltura()
{
    // Called only when an expansion ends; a collapsed panel keeps its fixed height.
    if (!limitesGuardados_)
        return;
    limitesGuardados_ = false;
    setMinimumHeight(minimoGuardado_);
    setMaximumHeight(maximoGuardado_);
}

void TxpPanel::setMinimized(bool v)
{
    if (v == minimized_)
        return;
    // A running animation is stopped; animaPara restarts the timer toward the new target.
    animacao_->stop();
    int alvo;
    if (v) {
        // Collapsing clears the maximised flag without restoring the saved geometry.
        maximized_ = false;
        alturaGuardada_ = height();
        alvo = alturaRecolhida();
    } else {
        // Expands to the height saved at collapse. It uses defaultHeight_ instead when nothing
        // usable was saved or the saved height equals the collapsed one.
        alvo = alturaGuardada_ == alturaRecolhida() || alturaGuardada_ <= 0 ? defaultHeight_ : alturaGuardada_;
    }
    minimized_ = v;
    // Repaints the chevron, which flips with minimized_.
    update(titleRect());
    animaPara(alvo, v);
}

void TxpPanel::animaPara(int altura, bool recolhendo)
{
    alvo_ = altura;
    recolhendo_ = recolhendo;
    // Animates only when enabled and visible; otherwise the height jumps to the target at once.
    if (animation_ && isVisible()) {
        // While the height is pinned (collapsed or mid-animation), alturaAnimada_ already holds
        // it, so the next animation continues from there.
        if (!limitesGuardados_)
            alturaAnimada_ = height();
        animacao_->start();
        return;
    }
    fixaAltura(altura);
    if (!recolhendo)
        terminaAltura();
    emit AfterMinimized();
}

void TxpPanel::passoAnimacao()
{
    const int h = alturaAnimada_;
    // Moves eight pixels per tick and clamps to the target. From 100 to 24 the heights are 92, 84,
    // ..., 28, 24: ten ticks of 10 ms.
    const int proxima = h < alvo_ ? qMin(alvo_, h + kPassoAnimacao) : qMax(alvo_, h - kPassoAnimacao);
    fixaAltura(proxima);
    if (proxima != alvo_)
        return;
    animacao_->stop();
    if (!recolhendo_)
        terminaAltura();
    emit AfterMinimized();
}

// Maximised, the panel fills its parent's contents; back, it returns to
// where it was.
void TxpPanel::setMaximized(bool v)
{
    if (v == maximized_)
        return;
    if (v) {
        // A collapsed panel first expands without animation, so the geometry saved next is the
        // expanded one.
        if (minimized_) {
            const bool a = animation_;
            animation_ = false;
            setMinimized(false);
            animation_ = a;
        }
        geometriaGuardada_ = geometry();
        maximized_ = true;
        if (QWidget* pai = parentWidget()) {
            // Fills the parent's contents rectangle and is raised above its siblings. Without a
            // parent only the flag changes.
            setGeometry(pai->contentsRect());
            raise();
        }
    } else {
        maximized_ = false;
        if (geometriaGuardada_.isValid())
            setGeometry(geometriaGuardada_);
    }
    emit AfterMaximized();
}
