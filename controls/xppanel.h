/*
 * Declares the panel widget whose inline setters funnel through muda, so that a property change
 * repaints only when the value really differs. Setters for title visibility, title height, border,
 * corners and the collapsed and maximised states are declared here but defined elsewhere. The
 * helpers hitTest, titleRect and buttonRect turn a point into an Area or a rectangle. The private
 * state fields carry values between mouse events and timer steps, such as the pressed Area and
 * where a drag began.
 */
#pragma once
// A panel with a title strip: gradient or flat body with an optional
// background picture, a title strip with text, picture and title buttons
// (close, minimise, maximise), rounded corners, an optional one-pixel
// border. It collapses to its title and back, and may be dragged by its
// title and resized by its edges.
//
// The title strip and the border lie outside the contents rectangle
// (contentsMargins), so layouts place the children below the title; a
// child placed by hand uses contentsRect() to do the same.

#include "xpgraphutil.h"

#include <QFont>
#include <QFrame>
#include <QImage>

// Only a pointer to the timer (animacao_) is held, so a forward declaration is enough and the
// header needs no timer include.
class QTimer;

class TxpPanel : public QFrame {
    Q_OBJECT
public:
    // Each value is a single bit, so TTitleButtons can hold any combination; for example tbClose |
    // tbMaximize is 5, which shows a close and a maximise button but no minimise.
    enum TTitleButton { tbClose = 1, tbMinimize = 2, tbMaximize = 4 };
    Q_DECLARE_FLAGS(TTitleButtons, TTitleButton)
    enum TRoundedCorner { rcTopLeft = 1, rcTopRight = 2, rcBottomLeft = 4, rcBottomRight = 8 };
    // The corners are bits 1, 2, 4 and 8, so any subset fits in TRoundedCorners; the default
    // rcTopLeft | rcTopRight is 3.
    Q_DECLARE_FLAGS(TRoundedCorners, TRoundedCorner)
    enum TTitleImageAlign { tiaCenter, tiaLeft, tiaRight, tiaStretch, tiaTile };
    // The body picture has only centre, stretch and tile, while the title picture also has left
    // and right placement.
    enum TBGImageAlign { iaCenter, iaStretch, iaTile };

    // What a point of the panel is, for the mouse.
    enum Area {
        // Also the initial value of pressionado_, meaning no area is held down.
        HTNOWHERE,
        HTCLIENT,
        HTCAPTION,
        HTCLOSE,
        HTMINBUTTON,
        HTMAXBUTTON,
        // These eight areas name the four sides and four corners of the panel outline.
        HTLEFT,
        HTRIGHT,
        HTTOP,
        HTTOPLEFT,
        HTTOPRIGHT,
        HTBOTTOM,
        HTBOTTOMLEFT,
        HTBOTTOMRIGHT
    };

    // With a null parent the panel is a top-level window, following QWidget's usual rule.
    explicit TxpPanel(QWidget* parent = nullptr);

    // body
    bool GradientFill() const { return gradientFill_; }
    // Like most setters here, this goes through muda, so setting the value it already has neither
    // assigns nor repaints.
    void setGradientFill(bool v) { muda(gradientFill_, v); }
    const QColor& StartColor() const { return startColor_; }
    void setStartColor(const QColor& v) { muda(startColor_, v); }
    const QColor& EndColor() const { return endColor_; }
    void setEndColor(const QColor& v) { muda(endColor_, v); }
    TFillDirection FillDirection() const { return fillDirection_; }
    void setFillDirection(TFillDirection v) { muda(fillDirection_, v); }
    // Flat colour of the body when GradientFill is off.
    const QColor& Color() const { return color_; }
    void setColor(const QColor& v) { muda(color_, v); }
    const QString& Caption() const { return caption_; }
    void setCaption(const QString& v) { muda(caption_, v); }
    const QImage& BGImage() const { return bgImage_; }
    // This assigns and repaints unconditionally rather than through muda, so setting the same
    // picture again still schedules a repaint.
    void setBGImage(const QImage& v) { bgImage_ = v; update(); }
    TBGImageAlign BGImageAlign() const { return bgImageAlign_; }
    void setBGImageAlign(TBGImageAlign v) { muda(bgImageAlign_, v); }
    bool BGImageTransparent() const { return bgImageTransparent_; }
    void setBGImageTransparent(bool v) { muda(bgImageTransparent_, v); }

    // title
    const QString& Title() const { return title_; }
    void setTitle(const QString& v) { muda(title_, v); }
    bool TitleShow() const { return titleShow_; }
    // Not routed through muda. titleShow_ also decides alturaTitulo, so hiding the title makes
    // that height 0 whatever titleHeight_ holds.
    void setTitleShow(bool v);
    bool TitleTextShadow() const { return titleTextShadow_; }
    void setTitleTextShadow(bool v) { muda(titleTextShadow_, v); }
    const QFont& TitleFont() const { return titleFont_; }
    // Like setBGImage, this repaints on every call, even when the font is unchanged.
    void setTitleFont(const QFont& v) { titleFont_ = v; update(); }
    const QColor& TitleFontColor() const { return titleFontColor_; }
    void setTitleFontColor(const QColor& v) { muda(titleFontColor_, v); }
    int TitleHeight() const { return titleHeight_; }
    // titleHeight_ only takes up space while the title is shown; with the default 30 and the title
    // hidden, alturaTitulo gives 0.
    void setTitleHeight(int v);
    Qt::Alignment TitleAlignment() const { return titleAlignment_; }
    void setTitleAlignment(Qt::Alignment v) { muda(titleAlignment_, v); }
    bool TitleGradient() const { return titleGradient_; }
    void setTitleGradient(bool v) { muda(titleGradient_, v); }
    const QColor& TitleStartColor() const { return titleStartColor_; }
    void setTitleStartColor(const QColor& v) { muda(titleStartColor_, v); }
    const QColor& TitleEndColor() const { return titleEndColor_; }
    void setTitleEndColor(const QColor& v) { muda(titleEndColor_, v); }
    const QColor& TitleColor() const { return titleColor_; }
    void setTitleColor(const QColor& v) { muda(titleColor_, v); }
    TFillDirection TitleFillDirect() const { return titleFillDirect_; }
    void setTitleFillDirect(TFillDirection v) { muda(titleFillDirect_, v); }
    const QImage& TitleImage() const { return titleImage_; }
    void setTitleImage(const QImage& v) { titleImage_ = v; update(); }
    TTitleImageAlign TitleImageAlign() const { return titleImageAlign_; }
    void setTitleImageAlign(TTitleImageAlign v) { muda(titleImageAlign_, v); }
    bool TitleImageTransparent() const { return titleImageTransparent_; }
    void setTitleImageTransparent(bool v) { muda(titleImageTransparent_, v); }
    TTitleButtons TitleButtons() const { return titleButtons_; }
    void setTitleButtons(TTitleButtons v) { muda(titleButtons_, v); }
    bool TitleShadowOnMoseEnter() const { return titleShadowOnMouseEnter_; }
    void setTitleShadowOnMoseEnter(bool v) { muda(titleShadowOnMouseEnter_, v); }

    // collapsing, moving, sizing
    bool Minimized() const { return minimized_; }
    void setMinimized(bool v);
    bool Maximized() const { return maximized_; }
    void setMaximized(bool v);
    int DefaultHeight() const { return defaultHeight_; }
    // This setter and the next three (Animation, Movable, Sizable) only store the value and never
    // call update().
    void setDefaultHeight(int v) { defaultHeight_ = v; }
    bool Animation() const { return animation_; }
    void setAnimation(bool v) { animation_ = v; }
    bool Movable() const { return movable_; }
    void setMovable(bool v) { movable_ = v; }
    bool Sizable() const { return sizable_; }
    void setSizable(bool v) { sizable_ = v; }

    // frame
    bool ShowBorder() const { return showBorder_; }
    void setShowBorder(bool v);
    const QColor& BorderColor() const { return borderColor_; }
    void setBorderColor(const QColor& v) { muda(borderColor_, v); }
    TRoundedCorners RoundedCorner() const { return roundedCorner_; }
    void setRoundedCorner(TRoundedCorners v);

    // geometry
    Area hitTest(const QPoint& p) const;
    QRect titleRect() const;
    QRect buttonRect(TTitleButton b) const;
    // Height of the panel collapsed to its title.
    int alturaRecolhida() const;
    // Whether the mouse is over the title strip.
    bool mouseNoTitulo() const { return sobreTitulo_; }

signals:
    void AfterMinimized();
    void AfterMaximized();
    void BeforeMove();
    void AfterMove();
    void AfterClose();
    void OnTitleClick();
    void OnTitleDblClick();
    void OnTitleMouseDown();
    void OnTitleMouseUp();
    void OnTitleMouseEnter();
    void OnTitleMouseExit();
    void OnMouseEnter();
    void OnMouseExit();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    // T needs == and assignment. update() only schedules a repaint, and Qt merges pending
    // repaints, so several property changes in a row still paint once.
    template <typename T>
    void muda(T& campo, const T& v)
    {
        if (campo == v)
            return;
        campo = v;
        update();
    }
    // Border width in pixels, 1 or 0, so margin arithmetic can always add it without a branch.
    int borda() const { return showBorder_ ? 1 : 0; }
    // Height the title actually occupies: titleHeight_ when shown, otherwise 0.
    int alturaTitulo() const { return titleShow_ ? titleHeight_ : 0; }
    void atualizaMargens();
    void atualizaMascara();
    void sobreTitulo(bool s);
    void animaPara(int altura, bool recolhendo);
    void passoAnimacao();
    void fixaAltura(int h);
    void terminaAltura();
    void desenhaBotao(QPainter& p, TTitleButton b) const;

    bool gradientFill_ = true;
    // startColor_ and endColor_ start as default QColor objects, which are invalid until a colour
    // is set.
    QColor startColor_;
    QColor endColor_;
    TFillDirection fillDirection_ = fdLeftToRight;
    QColor color_;
    QString caption_ = QStringLiteral("xpPanel");
    QImage bgImage_;
    TBGImageAlign bgImageAlign_ = iaStretch;
    bool bgImageTransparent_ = true;

    QString title_ = QStringLiteral("xpPanelTitle");
    bool titleShow_ = true;
    bool titleTextShadow_ = false;
    QFont titleFont_;
    QColor titleFontColor_;
    int titleHeight_ = 30;
    Qt::Alignment titleAlignment_ = Qt::AlignHCenter;
    bool titleGradient_ = true;
    QColor titleStartColor_;
    QColor titleEndColor_;
    QColor titleColor_;
    TFillDirection titleFillDirect_ = fdLeftToRight;
    QImage titleImage_;
    TTitleImageAlign titleImageAlign_ = tiaLeft;
    bool titleImageTransparent_ = true;
    // By default the title shows only the minimise button.
    TTitleButtons titleButtons_ = tbMinimize;
    bool titleShadowOnMouseEnter_ = true;

    bool minimized_ = false;
    bool maximized_ = false;
    int defaultHeight_ = 60;
    bool animation_ = true;
    bool movable_ = false;
    bool sizable_ = false;
    bool showBorder_ = true;
    QColor borderColor_ = Qt::white;
    // By default only the two top corners are rounded, giving the value 3.
    TRoundedCorners roundedCorner_ = TRoundedCorners(rcTopLeft) | rcTopRight;

    // state
    int alturaGuardada_ = 0;
    bool limitesGuardados_ = false;
    int minimoGuardado_ = 0;
    // QWIDGETSIZE_MAX is Qt's largest widget size, so this starting value places no upper limit.
    int maximoGuardado_ = QWIDGETSIZE_MAX;
    int alturaAnimada_ = 0;
    QRect geometriaGuardada_;
    QTimer* animacao_ = nullptr;
    int alvo_ = 0;
    bool recolhendo_ = false;
    bool sobreTitulo_ = false;
    // Starts at HTNOWHERE, with no area held down.
    Area pressionado_ = HTNOWHERE;
    QPoint inicioGlobal_;
    QRect geometriaInicial_;
    bool moveu_ = false;
};

// These operators must be declared outside the class, so that combining two enum values with |
// gives the flags type instead of a plain int.
Q_DECLARE_OPERATORS_FOR_FLAGS(TxpPanel::TTitleButtons)
Q_DECLARE_OPERATORS_FOR_FLAGS(TxpPanel::TRoundedCorners)
