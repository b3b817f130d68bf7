#pragma once
// The XP-look push button: its face is copied from pictures made once per
// size and enabled state (normal, hot, focused, pressed; band gradients with
// a rounded frame), with the glyph and the caption laid over them.
//
// It is a QPushButton: clicks, Space, mnemonics, auto-repeat and
// QDialog default-button handling stay the platform's; only the painting and
// the few properties below are its own. Enter on the focused button clicks
// it.

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

class QAction;

class TBmsXPButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(Qt::Alignment Alignment READ Alignment WRITE setAlignment)
    Q_PROPERTY(int Spacing READ Spacing WRITE setSpacing)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE setWordWrap)
    Q_PROPERTY(bool ShowAccelChar READ ShowAccelChar WRITE setShowAccelChar)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE setModalResult)
public:
    // Where the glyph sits beside the caption.
    enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
    Q_ENUM(TButtonLayout)

    // The four face pictures.
    enum Estado { Normal, Hot, Focado, Pressionado };

    explicit TBmsXPButton(QWidget* parent = nullptr);
    explicit TBmsXPButton(const QString& caption, QWidget* parent = nullptr);

    Qt::Alignment Alignment() const { return alinhamento_; }
    void setAlignment(Qt::Alignment a);
    // The glyph; when none is set the button's icon is used.
    const QPixmap& Glyph() const { return glyph_; }
    void setGlyph(const QPixmap& g);
    int Spacing() const { return espaco_; }
    void setSpacing(int s);
    using QWidget::setLayout;
    TButtonLayout Layout() const { return layout_; }
    void setLayout(TButtonLayout l);
    bool WordWrap() const { return quebra_; }
    void setWordWrap(bool w);
    // Off: "&" is shown as it is and gives no short cut.
    bool ShowAccelChar() const { return acelerador_; }
    void setShowAccelChar(bool s);
    // Not 0: a click ends the dialog the button is on with this result.
    int ModalResult() const { return modalResult_; }
    void setModalResult(int r) { modalResult_ = r; }
    // The action supplies caption, enabled state, hint, glyph and click.
    QAction* Action() const { return acao_; }
    void setAction(QAction* a);

    // The state flags.
    bool hot() const { return hot_ && isEnabled(); }
    bool focado() const { return hasFocus() && isEnabled(); }
    bool pressionado() const { return isDown() && isEnabled(); }

    // A face picture as it was made for the current size and state.
    const QImage& figura(Estado e) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool event(QEvent* e) override;

private:
    void iniciaBotao();
    void montaFiguras() const;
    void moldura(QImage& img) const;
    void atualizaDaAcao();
    QPixmap glyphEfetivo() const;

    Qt::Alignment alinhamento_ = Qt::AlignHCenter;
    QPixmap glyph_;
    int espaco_ = 4;
    TButtonLayout layout_ = blGlyphLeft;
    bool quebra_ = false;
    bool acelerador_ = true;
    int modalResult_ = 0;
    QPointer<QAction> acao_;
    bool hot_ = false;
    mutable QImage figuras_[4];
};
