#pragma once
// The owner-drawn main menu: every item of the bar and of its popups is
// drawn in the XP look (light background, shaded icon column, framed
// highlight, check boxes, images, captions without "&" and right-aligned
// short cuts), with the colours of its TfBarColors.
//
// It is a QMenuBar; the drawing is done by a proxy style that the bar sets
// on itself and on each of its menus. Menus added later (also submenus
// attached to an item at run time) get it when they are added or, at the
// latest, when their parent menu opens. Destroying the bar gives every menu
// back the application's style.

#include <QColor>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <functional>
#include <stdexcept>

class ttfXPMainMenu;

// An operation that the object's state does not allow.
class EInvalidOperation : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The menu's colours. Every change repaints the menu.
class TfBarColors {
public:
    explicit TfBarColors(std::function<void()> mudou = {});

    const QColor& ItemGradientStart() const { return itemGradientStart_; }
    const QColor& ItemGradientEnd() const { return itemGradientEnd_; }
    const QColor& BackgroundColor() const { return backgroundColor_; }
    const QColor& FontHilightColor() const { return fontHilightColor_; }
    const QColor& FontNormalColor() const { return fontNormalColor_; }
    const QColor& XPBorderColor() const { return xpBorderColor_; }
    const QColor& IconBackground() const { return iconBackground_; }
    const QColor& CheckBoxBackground() const { return checkBoxBackground_; }
    void setItemGradientStart(const QColor& c) { muda(itemGradientStart_, c); }
    void setItemGradientEnd(const QColor& c) { muda(itemGradientEnd_, c); }
    void setBackgroundColor(const QColor& c) { muda(backgroundColor_, c); }
    void setFontHilightColor(const QColor& c) { muda(fontHilightColor_, c); }
    void setFontNormalColor(const QColor& c) { muda(fontNormalColor_, c); }
    void setXPBorderColor(const QColor& c) { muda(xpBorderColor_, c); }
    void setIconBackground(const QColor& c) { muda(iconBackground_, c); }
    void setCheckBoxBackground(const QColor& c) { muda(checkBoxBackground_, c); }

private:
    void muda(QColor& campo, const QColor& c);

    std::function<void()> mudou_;
    QColor itemGradientStart_;
    QColor itemGradientEnd_;
    QColor backgroundColor_;
    QColor fontHilightColor_;
    QColor fontNormalColor_;
    QColor xpBorderColor_;
    QColor iconBackground_;
    QColor checkBoxBackground_;
};

// The drawing of the menu's items.
class EstiloMenuXP : public QProxyStyle {
    Q_OBJECT
public:
    explicit EstiloMenuXP(const ttfXPMainMenu* menu);

    void drawControl(ControlElement element, const QStyleOption* opt, QPainter* p, const QWidget* w) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* opt, QPainter* p,
                       const QWidget* w) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* opt = nullptr, const QWidget* w = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* opt, const QSize& size,
                           const QWidget* w) const override;

private:
    void itemDoMenu(const class QStyleOptionMenuItem& mi, QPainter* p) const;
    void itemDaBarra(const class QStyleOptionMenuItem& mi, QPainter* p, const QWidget* w) const;

    const ttfXPMainMenu* menu_;
};

class ttfXPMainMenu : public QMenuBar {
    Q_OBJECT
public:
    // `owner` must be a form (a window); otherwise EInvalidOperation
    // "Owner must be a form".
    explicit ttfXPMainMenu(QWidget* owner);
    ~ttfXPMainMenu() override;

    TfBarColors& BarColors() { return cores_; }
    const TfBarColors& BarColors() const { return cores_; }
    // On: items are 8 pixels taller, the highlight is flat and framed.
    bool XP_Border() const { return xpBorder_; }
    void setXP_Border(bool b);
    // Size of the menu's images (the icon column is this wide plus 8).
    QSize tamanhoImagens() const { return QSize(16, 16); }

    EstiloMenuXP* estilo() const { return estilo_; }

    // Gives the drawing to every menu of the bar, through all submenus.
    void anexaItens();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* obj, QEvent* e) override;

private:
    void anexa(QMenu* m, QList<QMenu*>& vistos);
    void repinta();

    TfBarColors cores_;
    bool xpBorder_ = true;
    EstiloMenuXP* estilo_ = nullptr;
    QList<QPointer<QMenu>> menus_;
};
