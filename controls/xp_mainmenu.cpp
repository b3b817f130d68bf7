/*
 * Draws a menu bar and all of its popups in the XP look by giving each of them one proxy style
 * owned by the bar. The bar walks its actions recursively to find every QMenu, then sets the style
 * and an event filter on each. It keeps guarded pointers, so menus destroyed elsewhere are skipped
 * and later pruned. The style reads the bar's colours and XP_Border on every measure and paint. A
 * colour change therefore only needs a repaint, while a border change also makes the menus
 * re-measure their items. Each item is painted into an off-screen image and copied in one step;
 * the highlight frame is then drawn on the real painter.
 */
#include "xp_mainmenu.h"

#include "xp_utils.h"
#include "xpcores.h"

#include <QActionEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>

namespace {

// Equals tamanhoImagens().width() + 8, the width used for a selected item, so with 16-pixel images
// the icon column is 24 pixels either way.
constexpr int kColunaIcone = 24; // icon column of an item that is not selected

// Runs inside the bar's initialiser list, so a null or non-window owner throws before any QMenuBar
// is built.
QWidget* exigeForm(QWidget* owner)
{
    if (!owner || !owner->isWindow())
        throw EInvalidOperation("Owner must be a form");
    return owner;
}

// Caption and short-cut text of an item ("Caption\tShortcut").
void separaTexto(const QString& texto, QString& caption, QString& atalho)
{
    // "&Save\tCtrl+S" gives caption "&Save" and short cut "Ctrl+S". Without a tab the whole text
    // is the caption and the short cut is empty. Only the first tab splits.
    const qsizetype tab = texto.indexOf(QLatin1Char('\t'));
    caption = tab < 0 ? texto : texto.left(tab);
    atalho = tab < 0 ? QString() : texto.mid(tab + 1);
}

} // namespace

// ------------------------------------------------------------------ colours

TfBarColors::TfBarColors(std::function<void()> mudou)
    : mudou_(std::move(mudou)),
      itemGradientStart_(CorTColor(0xE7D3CE)),
      itemGradientEnd_(CorTColor(0xE7D3CE)),
      backgroundColor_(CorTColor(0xF7F8F9)),
      fontHilightColor_(CorTColor(clMenuText)),
      fontNormalColor_(CorTColor(clBlack)),
      xpBorderColor_(CorTColor(0x9C7173)),
      iconBackground_(CorTColor(0xDFE2E6)),
      checkBoxBackground_(CorTColor(0x9C7173))
{
}

// Setting a colour to its current value triggers no callback. mudou_ may be empty, and then a
// change repaints nothing.
void TfBarColors::muda(QColor& campo, const QColor& c)
{
    if (campo == c)
        return;
    campo = c;
    if (mudou_)
        mudou_();
}

// -------------------------------------------------------------------- style

EstiloMenuXP::EstiloMenuXP(const ttfXPMainMenu* menu) : menu_(menu) {}

int EstiloMenuXP::pixelMetric(PixelMetric metric, const QStyleOption* opt, const QWidget* w) const
{
    if (metric == PM_MenuPanelWidth)
        return 1; // room for the popup's frame
    return QProxyStyle::pixelMetric(metric, opt, w);
}

QSize EstiloMenuXP::sizeFromContents(ContentsType type, const QStyleOption* opt, const QSize& size,
                                     const QWidget* w) const
{
    QSize s = QProxyStyle::sizeFromContents(type, opt, size, w);
    const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
    if (type != CT_MenuItem || !mi)
        return s;
    // Three pixels is just enough for the single line that itemDoMenu draws at y 1.
    if (mi->menuItemType == QStyleOptionMenuItem::Separator)
        return QSize(s.width(), 3);
    QString caption, atalho;
    separaTexto(mi->text, caption, atalho);
    // Widens an item by half its short cut's advance less 10. A 40-pixel short cut adds 10 pixels;
    // one under 20 pixels makes the item narrower.
    if (!atalho.isEmpty())
        s.rwidth() += QFontMetrics(mi->font).horizontalAdvance(atalho) / 2 - 10;
    // Makes room for the highlight, which is inset two pixels at the top and bottom.
    if (menu_->XP_Border())
        s.rheight() += 8;
    return s;
}

void EstiloMenuXP::drawPrimitive(PrimitiveElement element, const QStyleOption* opt, QPainter* p,
                                 const QWidget* w) const
{
    if (element == PE_PanelMenu || element == PE_PanelMenuBar) {
        p->fillRect(opt->rect, menu_->BarColors().BackgroundColor());
        if (element == PE_PanelMenu)
            drawPrimitive(PE_FrameMenu, opt, p, w);
        return;
    }
    if (element == PE_FrameMenu) {
        // a plain grey line around the popup
        p->save();
        p->setPen(CorTColor(clGray));
        p->setBrush(Qt::NoBrush);
        p->drawRect(opt->rect.adjusted(0, 0, -1, -1));
        p->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, opt, p, w);
}

void EstiloMenuXP::drawControl(ControlElement element, const QStyleOption* opt, QPainter* p, const QWidget* w) const
{
    const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
    switch (element) {
    case CE_MenuItem:
        // Scrollers and tear-offs fall through to the base style. Empty areas and margins reuse
        // CE_MenuEmptyArea, so the icon column runs through them.
        if (mi && mi->menuItemType != QStyleOptionMenuItem::Scroller
            && mi->menuItemType != QStyleOptionMenuItem::TearOff) {
            if (mi->menuItemType == QStyleOptionMenuItem::EmptyArea
                || mi->menuItemType == QStyleOptionMenuItem::Margin)
                drawControl(CE_MenuEmptyArea, opt, p, w);
            else
                itemDoMenu(*mi, p);
            return;
        }
        break;
    case CE_MenuEmptyArea: {
        p->fillRect(opt->rect, menu_->BarColors().BackgroundColor());
        // The column starts after the 1-pixel panel frame and the horizontal margin, lining up
        // with the column that itemDoMenu paints at each item's left.
        const int x = pixelMetric(PM_MenuPanelWidth, nullptr, w) + pixelMetric(PM_MenuHMargin, nullptr, w);
        p->fillRect(QRect(opt->rect.left() + x, opt->rect.top(), kColunaIcone, opt->rect.height()),
                    menu_->BarColors().IconBackground());
        return;
    }
    case CE_MenuBarEmptyArea:
        p->fillRect(opt->rect, menu_->BarColors().BackgroundColor());
        return;
    case CE_MenuBarItem:
        if (mi) {
            itemDaBarra(*mi, p, w);
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawControl(element, opt, p, w);
}

// An item of a popup, drawn off screen and copied in one step.
void EstiloMenuXP::itemDoMenu(const QStyleOptionMenuItem& mi, QPainter* p) const
{
    const TfBarColors& c = menu_->BarColors();
    const QRect r = mi.rect;
    if (r.isEmpty())
        return;
    const bool separador = mi.menuItemType == QStyleOptionMenuItem::Separator;
    // A separator is never drawn as selected, whatever its state says.
    const bool selecionado = !separador && (mi.state & State_Selected);
    const bool habilitado = mi.state & State_Enabled;
    const int larguraImagem = menu_->tamanhoImagens().width();
    const int w = r.width();
    const int h = r.height();

    QImage img(r.size(), QImage::Format_RGB32);
    QPainter b(&img);
    QColor fonte;
    // Leaves two pixels above and below. It is filled after the icon column, so on a selected item
    // it covers that column except those rows.
    const QRect destaque(0, 2, w, h - 4);
    b.fillRect(img.rect(), c.BackgroundColor());
    if (!selecionado) {
        fonte = c.FontNormalColor();
        b.fillRect(QRect(0, 0, kColunaIcone, h), c.IconBackground());
    } else {
        b.fillRect(QRect(0, 0, larguraImagem + 8, h), c.IconBackground());
        fonte = c.FontHilightColor();
        if (menu_->XP_Border())
            b.fillRect(destaque, c.ItemGradientEnd());
        else
            PintaGradiente(b, destaque, c.ItemGradientStart(), c.ItemGradientEnd());
    }
    // With 16-pixel images this is 16 + 12 + 4 = 32: the x of captions and the start of separator
    // lines.
    const int xTexto = larguraImagem + 12 + 4;

    if (separador) {
        b.setPen(CorTColor(0xADADAD));
        b.drawLine(xTexto, 1, w - 1, 1);
    } else {
        // check box, in the icon column
        if (mi.checkType != QStyleOptionMenuItem::NotCheckable && mi.checked) {
            const QRect caixa(4, (h - 16) / 2, 16, 16);
            b.fillRect(caixa, c.CheckBoxBackground());
            b.setPen(QPen(selecionado ? Qt::white : Qt::black, 1));
            const QPoint o = caixa.topLeft();
            // Three stacked copies of a two-segment tick, from o + (4,7) to (6,9) to (11,4) and
            // then one pixel lower each time, give a mark three pixels thick.
            for (int k = 0; k < 3; ++k) {
                b.drawLine(o + QPoint(4, 7 + k), o + QPoint(6, 9 + k));
                b.drawLine(o + QPoint(6, 9 + k), o + QPoint(11, 4 + k));
            }
        }
        // image
        if (!mi.icon.isNull()) {
            const QSize t = menu_->tamanhoImagens();
            // Disabled items ask the icon for its disabled pixmap. The pixmap is centred in the
            // column, at x (16 + 8 − 16) / 2 = 4.
            const QPixmap pm = mi.icon.pixmap(t, habilitado ? QIcon::Normal : QIcon::Disabled);
            b.drawPixmap(QRect(QPoint((larguraImagem + 8 - t.width()) / 2, (h - t.height()) / 2), t), pm);
        }
        // caption and short cut
        QString caption, atalho, limpo;
        separaTexto(mi.text, caption, atalho);
        int posicao = -1;
        TiraAcelerador(caption, QLatin1Char('&'), posicao, limpo);
        b.setFont(mi.font);
        const QFontMetrics fm(mi.font);
        const int y = (h - fm.height()) / 2 + fm.ascent();
        b.setPen(habilitado ? fonte : CorTColor(0x808080));
        b.drawText(xTexto, y, limpo);
        if (!atalho.isEmpty())
            b.drawText(w - fm.horizontalAdvance(atalho + QLatin1Char('X')) - 4, y, atalho);
        if (mi.menuItemType == QStyleOptionMenuItem::SubMenu) {
            const int m = h / 2;
            const QPolygon seta({QPoint(w - 10, m - 3), QPoint(w - 7, m), QPoint(w - 10, m + 3)});
            b.setBrush(b.pen().color());
            b.drawPolygon(seta);
        }
    }
    b.end();
    p->drawImage(r.topLeft(), img);

    // The frame goes on the real painter after the image, so the highlight rectangle is shifted by
    // the item's top-left corner.
    if (selecionado && menu_->XP_Border()) {
        p->save();
        p->setPen(c.XPBorderColor());
        p->setBrush(Qt::NoBrush);
        p->drawRect(destaque.translated(r.topLeft()).adjusted(0, 0, -1, -1));
        p->restore();
    }
}

// An item of the bar: the same colours, without the icon column, caption
// centred.
void EstiloMenuXP::itemDaBarra(const QStyleOptionMenuItem& mi, QPainter* p, const QWidget* w) const
{
    const TfBarColors& c = menu_->BarColors();
    const QRect r = mi.rect;
    if (r.isEmpty())
        return;
    const bool habilitado = mi.state & State_Enabled;
    // A bar item counts as selected while hovered or open (sunken), and never while disabled.
    const bool selecionado = habilitado && (mi.state & (State_Selected | State_Sunken));
    QImage img(r.size(), QImage::Format_RGB32);
    QPainter b(&img);
    b.fillRect(img.rect(), c.BackgroundColor());
    const QRect destaque(0, 2, r.width(), r.height() - 4);
    if (selecionado) {
        if (menu_->XP_Border())
            b.fillRect(destaque, c.ItemGradientEnd());
        else
            PintaGradiente(b, destaque, c.ItemGradientStart(), c.ItemGradientEnd());
    }
    QString caption, atalho, limpo;
    separaTexto(mi.text, caption, atalho);
    int posicao = -1;
    TiraAcelerador(caption, QLatin1Char('&'), posicao, limpo);
    b.setFont(w ? w->font() : mi.font);
    b.setPen(!habilitado ? CorTColor(0x808080) : selecionado ? c.FontHilightColor() : c.FontNormalColor());
    b.drawText(img.rect(), Qt::AlignCenter, limpo);
    b.end();
    p->drawImage(r.topLeft(), img);
    if (selecionado && menu_->XP_Border()) {
        p->save();
        p->setPen(c.XPBorderColor());
        p->setBrush(Qt::NoBrush);
        p->drawRect(destaque.translated(r.topLeft()).adjusted(0, 0, -1, -1));
        p->restore();
    }
}

// --------------------------------------------------------------------- menu

ttfXPMainMenu::ttfXPMainMenu(QWidget* owner) : QMenuBar(exigeForm(owner)), cores_([this] { repinta(); })
{
    // The style has no Qt parent. The destructor detaches it from every widget and then deletes
    // it.
    estilo_ = new EstiloMenuXP(this);
    setStyle(estilo_);
    anexaItens();
}

ttfXPMainMenu::~ttfXPMainMenu()
{
    // Only menus still alive are touched. setStyle(nullptr) returns them to the application style
    // before the style object is deleted.
    for (const QPointer<QMenu>& m : std::as_const(menus_))
        if (m) {
            m->removeEventFilter(this);
            m->setStyle(nullptr);
        }
    setStyle(nullptr);
    delete estilo_;
}

void ttfXPMainMenu::setXP_Border(bool b)
{
    if (b == xpBorder_)
        return;
    xpBorder_ = b;
    // item sizes change: the menus measure them again
    for (const QPointer<QMenu>& m : std::as_const(menus_))
        if (m) {
            // A StyleChange event makes each menu recompute its item sizes, which sizeFromContents
            // changes by 8 pixels of height.
            QEvent ev(QEvent::StyleChange);
            QCoreApplication::sendEvent(m, &ev);
        }
    repinta();
}

void ttfXPMainMenu::repinta()
{
    update();
    for (const QPointer<QMenu>& m : std::as_const(menus_))
        if (m)
            m->update();
}

void ttfXPMainMenu::anexaItens()
{
    // vistos lasts one pass. It stops the recursion on a menu that is reachable twice or through a
    // cycle of submenus.
    QList<QMenu*> vistos;
    const QList<QAction*> acoes = actions();
    for (QAction* a : acoes)
        if (QMenu* m = a->menu())
            anexa(m, vistos);
}

void ttfXPMainMenu::anexa(QMenu* m, QList<QMenu*>& vistos)
{
    if (vistos.contains(m))
        return;
    vistos << m;
    bool novo = true;
    for (const QPointer<QMenu>& x : std::as_const(menus_))
        if (x == m)
            novo = false;
    if (novo) {
        // Null entries are menus destroyed since they were added; they are dropped before a new
        // one is appended.
        menus_.removeAll(QPointer<QMenu>());
        menus_ << QPointer<QMenu>(m);
        // The filter sends actions added to or changed in this menu back to anexaItens.
        // aboutToShow catches submenus attached while the menu was closed, at the latest when it
        // opens.
        m->installEventFilter(this);
        connect(m, &QMenu::aboutToShow, this, &ttfXPMainMenu::anexaItens);
    }
    if (m->style() != estilo_)
        m->setStyle(estilo_);
    const QList<QAction*> acoes = m->actions();
    for (QAction* a : acoes)
        if (QMenu* sub = a->menu())
            anexa(sub, vistos);
}

bool ttfXPMainMenu::event(QEvent* e)
{
    // The base runs first, so the new action is already in actions() when anexaItens walks them.
    const bool r = QMenuBar::event(e);
    if (e->type() == QEvent::ActionAdded || e->type() == QEvent::ActionChanged)
        anexaItens();
    return r;
}

bool ttfXPMainMenu::eventFilter(QObject* obj, QEvent* e)
{
    if (e->type() == QEvent::ActionAdded || e->type() == QEvent::ActionChanged)
        anexaItens();
    return QMenuBar::eventFilter(obj, e);
}
