#pragma once
// A label whose text has a drop shadow: drawn first in the shadow colour,
// displaced by the shadow's offset towards its side, then in the font colour
// in place. Disabled, the text is engraved (highlight colour one pixel right
// and down, shadow colour in place).
//
// It is a QLabel; pictures and rich text are painted as QLabel paints them.

#include "bmsxputils.h"

#include <QLabel>

class TBmsXPLabel : public QLabel {
    Q_OBJECT
public:
    // Vertical placement of the text.
    enum TTextLayout { tlTop, tlCenter, tlBottom };
    Q_ENUM(TTextLayout)

    explicit TBmsXPLabel(QWidget* parent = nullptr);
    explicit TBmsXPLabel(const QString& caption, QWidget* parent = nullptr);

    // Sets the caption and, with AutoSize, fits the label to it.
    void setText(const QString& caption);

    TBmsXPShadow& Shadow() { return sombra_; }
    const TBmsXPShadow& Shadow() const { return sombra_; }
    // Horizontal placement of the text.
    Qt::Alignment Alignment() const { return alignment() & Qt::AlignHorizontal_Mask; }
    void setAlignment(Qt::Alignment a);
    using QWidget::setLayout;
    TTextLayout Layout() const { return layout_; }
    void setLayout(TTextLayout l);
    // Fill colour when not transparent (invalid: the parent's colour).
    const QColor& Color() const { return cor_; }
    void setColor(const QColor& c);
    bool Transparent() const { return transparente_; }
    void setTransparent(bool t);
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool a);
    bool ShowAccelChar() const { return acelerador_; }
    void setShowAccelChar(bool s);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void inicia();
    void ajusta();
    int flagsTexto() const;

    TBmsXPShadow sombra_;
    TTextLayout layout_ = tlTop;
    QColor cor_;
    bool transparente_ = false;
    bool autoSize_ = true;
    bool acelerador_ = true;
};
