/*
 * Paints a plain-text label itself: an optional fill, then the text drawn once displaced as the
 * shadow and once in place, set vertically by TTextLayout; pictures and non-plain text go to
 * QLabel. Alignment takes its horizontal bits from the caller and its vertical bits from the
 * layout, while the text flags always use AlignTop and paintEvent moves the rectangle down.
 * Changes to text, AutoSize and ShowAccelChar go through ajusta, which refreshes the size hint
 * and, with AutoSize, resizes the label to it.
 */
#include "bmsxplabel.h"

#include <QPainter>

// Every shadow change repaints the label.
TBmsXPLabel::TBmsXPLabel(QWidget* parent) : QLabel(parent), sombra_([this] { update(); })
{
    inicia();
}

TBmsXPLabel::TBmsXPLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent), sombra_([this] { update(); })
{
    inicia();
}

void TBmsXPLabel::inicia()
{
    setTextFormat(Qt::PlainText);
    QLabel::setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ajusta();
}

void TBmsXPLabel::setText(const QString& caption)
{
    // QLabel::setText is not virtual, so a call through a QLabel pointer reaches QLabel directly
    // and the label is not fitted.
    QLabel::setText(caption);
    ajusta();
}

void TBmsXPLabel::setAlignment(Qt::Alignment a)
{
    // The vertical bit always follows layout_, whatever the caller passes.
    const Qt::Alignment v = layout_ == tlTop ? Qt::AlignTop : layout_ == tlCenter ? Qt::AlignVCenter : Qt::AlignBottom;
    QLabel::setAlignment((a & Qt::AlignHorizontal_Mask) | v);
}

void TBmsXPLabel::setLayout(TTextLayout l)
{
    layout_ = l;
    setAlignment(Alignment());
    update();
}

void TBmsXPLabel::setColor(const QColor& c)
{
    cor_ = c;
    update();
}

void TBmsXPLabel::setTransparent(bool t)
{
    transparente_ = t;
    update();
}

void TBmsXPLabel::setAutoSize(bool a)
{
    autoSize_ = a;
    ajusta();
}

void TBmsXPLabel::setShowAccelChar(bool s)
{
    acelerador_ = s;
    ajusta();
    update();
}

int TBmsXPLabel::flagsTexto() const
{
    int f = int(Alignment()) | Qt::AlignTop;
    if (wordWrap())
        f |= Qt::TextWordWrap;
    f |= acelerador_ ? Qt::TextShowMnemonic : 0;
    return f;
}

QSize TBmsXPLabel::sizeHint() const
{
    if (!pixmap().isNull() || textFormat() != Qt::PlainText)
        return QLabel::sizeHint();
    const QFontMetrics fm(font());
    // Unwrapped text is measured in an effectively unbounded rectangle; wrapped text uses the
    // present width once there is one.
    const QRect limite(0, 0, wordWrap() && width() > 0 ? width() : 100000, 100000);
    // An empty caption is measured as one space so the hint keeps one line's height.
    const QString t = text().isEmpty() ? QStringLiteral(" ") : text();
    const QRect r = fm.boundingRect(limite, flagsTexto(), t);
    const QMargins m = contentsMargins();
    return QSize(r.width() + m.left() + m.right(), r.height() + m.top() + m.bottom());
}

void TBmsXPLabel::ajusta()
{
    updateGeometry();
    if (autoSize_)
        resize(sizeHint());
}

void TBmsXPLabel::paintEvent(QPaintEvent* e)
{
    if (!pixmap().isNull() || textFormat() != Qt::PlainText) {
        QLabel::paintEvent(e);
        return;
    }
    QPainter p(this);
    if (!transparente_) {
        const QWidget* pai = parentWidget();
        // Fill colour: Color when valid, else the parent's background, else the label's own Window
        // colour.
        const QColor fundo = cor_.isValid() ? cor_
                             : pai         ? pai->palette().color(pai->backgroundRole())
                                           : palette().color(QPalette::Window);
        p.fillRect(rect(), fundo);
    }
    p.setFont(font());
    const int flags = flagsTexto();
    QRect r = contentsRect();
    if (layout_ != tlTop) {
        const QRect medido = p.boundingRect(r, flags, text());
        // Example: a 30-pixel contents height with 14 pixels of text leaves 16; centred moves the
        // text down 8, bottom moves it down 16.
        const int folga = r.height() - medido.height();
        r.setTop(r.top() + (layout_ == tlCenter ? folga / 2 : folga));
    }
    if (isEnabled()) {
        // The shadow is drawn first so the text in the font colour lies over it.
        p.setPen(sombra_.Color());
        p.drawText(r.translated(DeslocamentoSombra(sombra_.Style(), sombra_.OffSet())), flags, text());
        p.setPen(palette().color(QPalette::Active, foregroundRole()));
        p.drawText(r, flags, text());
    } else {
        p.setPen(palette().color(QPalette::Light));
        p.drawText(r.translated(1, 1), flags, text());
        p.setPen(palette().color(QPalette::Dark));
        p.drawText(r, flags, text());
    }
}
