/*
 * Drives the XP menu bar (ttfXPMainMenu) and its proxy style through a real QMainWindow and checks
 * results in painted pixels and measured sizes. JanelaMenu builds one window with a "Cadastros"
 * menu. Its abre method shows and grabs that menu so the tests can read colours from fixed offsets
 * of each action's geometry. Each test builds its own fixture, so changes to BarColors or
 * XP_Border never leak between tests. Tests that open the popup hide it at the end.
 */
#include "xp_mainmenu.h"
#include "xpcores.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QStyleOptionMenuItem>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Converts a TColor through CorTColor so expected colours can be written in the same hex form the
// code under test uses. The low byte of a TColor is red.
QColor cor(TColor c)
{
    return CorTColor(c);
}

// A main window with the XP menu: "Cadastros" with a normal item, a
// separator, a checked item, a disabled item with a short cut and "Sair".
struct JanelaMenu {
    QMainWindow janela;
    // The bar is parented to janela and installed with setMenuBar, so the window owns it and no
    // explicit delete is needed.
    ttfXPMainMenu* barra;
    QMenu* cad;
    // These are owned by cad. separador is the action that addSeparator returns, so actionGeometry
    // can measure the separator row like any other item.
    QAction *cliente, *separador, *marcado, *desabilitado, *sair;

    // The bar is created with the window as owner before any menu exists, because OwnerMustBeAForm
    // shows other owners throw. Menus added through barra->addMenu take the bar's style, as the
    // later tests check.
    JanelaMenu()
    {
        barra = new ttfXPMainMenu(&janela);
        janela.setMenuBar(barra);
        cad = barra->addMenu(QStringLiteral("&Cadastros"));
        cliente = cad->addAction(QStringLiteral("&Cliente"));
        separador = cad->addSeparator();
        marcado = cad->addAction(QStringLiteral("Marcado"));
        marcado->setCheckable(true);
        marcado->setChecked(true);
        desabilitado = cad->addAction(QStringLiteral("Desabilitado"));
        desabilitado->setShortcut(QKeySequence(Qt::Key_F5));
        desabilitado->setEnabled(false);
        sair = cad->addAction(QStringLiteral("Sair"));
        sair->setShortcut(Qt::Key_Escape);
        janela.resize(400, 300);
    }
    // The open menu as painted, with `ativo` highlighted.
    QImage abre(QAction* ativo = nullptr)
    {
        janela.show();
        // Pops the menu 30 pixels below the window's top-left corner, mapped to screen
        // coordinates, because popup expects a global position.
        cad->popup(janela.mapToGlobal(QPoint(0, 30)));
        // Grabbing before exposure could return an unpainted image. EXPECT rather than ASSERT lets
        // the grab still happen so later checks report their own failures.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(cad));
        // Setting the active action after the popup is shown highlights that row. The default
        // nullptr leaves every row unhighlighted.
        cad->setActiveAction(ativo);
        return cad->grab().toImage();
    }
    // Whether a row of the item holds a pixel of `c` between x0 and x1.
    static bool temCor(const QImage& img, const QRect& item, const QColor& c, int x0, int x1)
    {
        // Rows run top to bottom inclusive and columns over the half-open range [x0, x1). The
        // match is exact, so antialiased text passes only if at least one pixel has exactly colour
        // c.
        for (int y = item.top(); y <= item.bottom(); ++y)
            for (int x = x0; x < x1; ++x)
                if (img.pixelColor(x, y) == c)
                    return true;
        return false;
    }
};

} // namespace

TEST(MenuXP, OwnerMustBeAForm)
{
    QWidget janela;
    auto* filho = new QWidget(&janela);
    try {
        ttfXPMainMenu m(filho);
        // Reached only if the constructor returns instead of throwing for a non-form owner.
        FAIL() << "a child widget was accepted as owner";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "Owner must be a form");
    }
    // A null owner is rejected with the same exception type.
    EXPECT_THROW(ttfXPMainMenu{nullptr}, EInvalidOperation);
    // findChildren is recursive and filho is janela's child, so this confirms a rejected
    // constructor leaves no menu bar under either widget.
    EXPECT_TRUE(janela.findChildren<QMenuBar*>().isEmpty());
}

TEST(MenuXP, DefaultColours)
{
    QMainWindow janela;
    ttfXPMainMenu m(&janela);
    const TfBarColors& c = m.BarColors();
    // Start and end default to the same value. ItemColours changes only the end, which makes the
    // flat highlight colour distinguishable.
    EXPECT_EQ(c.ItemGradientStart(), cor(0xE7D3CE));
    EXPECT_EQ(c.ItemGradientEnd(), cor(0xE7D3CE));
    EXPECT_EQ(c.BackgroundColor(), cor(0xF7F8F9));
    EXPECT_EQ(c.FontHilightColor(), cor(clMenuText));
    EXPECT_EQ(c.FontNormalColor(), QColor(Qt::black));
    EXPECT_EQ(c.XPBorderColor(), cor(0x9C7173));
    EXPECT_EQ(c.IconBackground(), cor(0xDFE2E6));
    EXPECT_EQ(c.CheckBoxBackground(), cor(0x9C7173));
    EXPECT_TRUE(m.XP_Border());
}

TEST(MenuXP, ItemGeometry)
{
    JanelaMenu j;
    j.cad->adjustSize();
    EXPECT_EQ(j.cad->actionGeometry(j.separador).height(), 3);
    const int alto = j.cad->actionGeometry(j.cliente).height();

    // measured by the proxy against its base style
    QStyleOptionMenuItem opt;
    opt.initFrom(j.cad);
    opt.menuItemType = QStyleOptionMenuItem::Normal;
    opt.text = QStringLiteral("Sair\tEsc");
    opt.font = j.cad->font();
    // The same option is measured by the unproxied base style and by the XP proxy, so the
    // difference isolates what the proxy adds.
    const QSize base = j.barra->estilo()->baseStyle()->sizeFromContents(QStyle::CT_MenuItem, &opt, QSize(60, 16), j.cad);
    const QSize xp = j.barra->estilo()->sizeFromContents(QStyle::CT_MenuItem, &opt, QSize(60, 16), j.cad);
    // The XP row is 8 pixels taller. Its width adds half the advance of the shortcut text after
    // the tab, minus 10. For example, an advance of 22 for "Esc" gives base + 11 − 10 = base + 1.
    EXPECT_EQ(xp.height(), base.height() + 8);
    EXPECT_EQ(xp.width(), base.width() + QFontMetrics(opt.font).horizontalAdvance(QStringLiteral("Esc")) / 2 - 10);

    // With the border off, normal rows must lose exactly those 8 pixels after adjustSize, while
    // separators stay 3 pixels high.
    j.barra->setXP_Border(false);
    j.cad->adjustSize();
    EXPECT_EQ(j.cad->actionGeometry(j.cliente).height(), alto - 8);
    EXPECT_EQ(j.cad->actionGeometry(j.separador).height(), 3);
}

TEST(MenuXP, ItemColours)
{
    JanelaMenu j;
    // Changes the end colour so the selected row's fill differs from every other default colour
    // being sampled.
    j.barra->BarColors().setItemGradientEnd(QColor(200, 210, 250));
    const QImage img = j.abre(j.cliente);
    const TfBarColors& c = j.barra->BarColors();
    const QRect cli = j.cad->actionGeometry(j.cliente);
    const QRect sep = j.cad->actionGeometry(j.separador);
    const QRect mar = j.cad->actionGeometry(j.marcado);
    const QRect des = j.cad->actionGeometry(j.desabilitado);
    const int x0 = cli.left();
    // Three pixels left of the item's right edge, inside the highlight frame but clear of the
    // popup frame.
    const int dir = cli.right() - 3;

    // the popup's frame
    EXPECT_EQ(img.pixelColor(0, mar.center().y()), cor(clGray));
    EXPECT_EQ(img.pixelColor(img.width() - 1, mar.center().y()), cor(clGray));
    // Item rectangles start at the panel width, so x0 is the first column inside the frame.
    EXPECT_EQ(x0, j.barra->estilo()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, j.cad));
    // a plain item: background, 24-pixel icon column
    EXPECT_EQ(img.pixelColor(dir, mar.top() + 1), c.BackgroundColor());
    // The icon column covers x0 to x0+23 (24 pixels), and the background starts at x0+24.
    EXPECT_EQ(img.pixelColor(x0 + 23, des.center().y()), c.IconBackground());
    EXPECT_EQ(img.pixelColor(x0 + 24, des.top() + 1), c.BackgroundColor());
    // the selected item: flat highlight 2 pixels in, framed in the border colour
    EXPECT_EQ(img.pixelColor(dir, cli.center().y()), c.ItemGradientEnd());
    EXPECT_EQ(img.pixelColor(dir, cli.top() + 2), c.XPBorderColor());
    EXPECT_EQ(img.pixelColor(x0, cli.center().y()), c.XPBorderColor());
    EXPECT_EQ(img.pixelColor(dir, cli.top()), c.BackgroundColor());
    // the separator line, from the caption's x, one pixel below the top
    EXPECT_EQ(img.pixelColor(x0 + 32, sep.top() + 1), cor(0xADADAD));
    EXPECT_EQ(img.pixelColor(dir, sep.top() + 1), cor(0xADADAD));
    EXPECT_EQ(img.pixelColor(x0 + 10, sep.top() + 1), c.IconBackground());
    // the checked item's box
    EXPECT_TRUE(JanelaMenu::temCor(img, mar, c.CheckBoxBackground(), x0, x0 + 24));
    // a disabled item with a short cut: both texts in grey
    EXPECT_TRUE(JanelaMenu::temCor(img, des, cor(0x808080), x0 + 32, x0 + des.width() / 2));
    EXPECT_TRUE(JanelaMenu::temCor(img, des, cor(0x808080), cli.right() - 30, cli.right()));
    EXPECT_FALSE(JanelaMenu::temCor(img, des, QColor(Qt::black), x0 + 24, cli.right()));
    // "Sair" in the normal font colour, its short cut at the right
    const QRect sai = j.cad->actionGeometry(j.sair);
    // An enabled item's shortcut is drawn in the normal black font colour within the last 40
    // pixels.
    EXPECT_TRUE(JanelaMenu::temCor(img, sai, QColor(Qt::black), cli.right() - 40, cli.right()));
    j.cad->hide();
}

TEST(MenuXP, GradientHighlightWithoutBorder)
{
    JanelaMenu j;
    // Turning the border off switches the highlight from a flat fill to a left-to-right gradient
    // from ItemGradientStart to ItemGradientEnd.
    j.barra->setXP_Border(false);
    j.barra->BarColors().setItemGradientStart(QColor(255, 255, 255));
    j.barra->BarColors().setItemGradientEnd(QColor(0, 0, 255));
    const QImage img = j.abre(j.cliente);
    const QRect cli = j.cad->actionGeometry(j.cliente);
    const QColor esquerda = img.pixelColor(cli.left(), cli.center().y());
    const QColor direita = img.pixelColor(cli.right() - 1, cli.center().y());
    // The left column must be exactly the start colour. The right column is only required to be
    // close to the end colour: blue full, red under 20.
    EXPECT_EQ(esquerda, QColor(255, 255, 255));
    EXPECT_LT(direita.red(), 20);
    EXPECT_EQ(direita.blue(), 255);
    j.cad->hide();
}

TEST(MenuXP, SubmenuAddedAtRunTimeIsDrawnToo)
{
    JanelaMenu j;
    QAction* novo = j.cad->addAction(QStringLiteral("Novo"));
    auto* sub = new QMenu(j.cad);
    sub->addAction(QStringLiteral("Item"));
    // Removes every cad-to-bar connection and the bar's event filter so that attaching the submenu
    // cannot restyle it by those routes.
    QObject::disconnect(j.cad, nullptr, j.barra, nullptr); // only the opening of "Cadastros" may catch it
    j.cad->removeEventFilter(j.barra);
    novo->setMenu(sub);
    // Confirms the precondition: after setMenu alone, the submenu still has another style.
    EXPECT_NE(sub->style(), j.barra->estilo());
    j.cad->installEventFilter(j.barra);
    // Restores the filter and the aboutToShow hook. Opening "Cadastros" must now run anexaItens
    // and give the new submenu the proxy style.
    QObject::connect(j.cad, &QMenu::aboutToShow, j.barra, &ttfXPMainMenu::anexaItens);
    j.abre();
    EXPECT_EQ(sub->style(), j.barra->estilo());
    j.cad->hide();

    // a menu added to the bar later is taken at once
    QMenu* ajuda = j.barra->addMenu(QStringLiteral("Ajuda"));
    // A menu added to the bar is restyled by addMenu itself, without being opened.
    EXPECT_EQ(ajuda->style(), j.barra->estilo());
}

TEST(MenuXP, DestructionGivesTheMenusBackTheirStyle)
{
    QMainWindow janela;
    auto* barra = new ttfXPMainMenu(&janela);
    QMenu solto(QStringLiteral("Solto"));
    // solto is not parented to the bar, yet addMenu still gives it the proxy style.
    barra->addMenu(&solto);
    EXPECT_EQ(solto.style(), barra->estilo());
    // Deleting the bar must reset the menus it styled to the application style, so they never
    // point at a destroyed style.
    delete barra;
    EXPECT_EQ(solto.style(), QApplication::style());
}

TEST(MenuXP, BarItemsUseTheBarColours)
{
    JanelaMenu j;
    j.janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&j.janela));
    const QImage img = j.barra->grab().toImage();
    const QRect item = j.barra->actionGeometry(j.cad->menuAction());
    // The bar item's interior and the far right of the bar are both painted in the bar background
    // colour.
    EXPECT_EQ(img.pixelColor(item.left() + 1, item.top() + 1), j.barra->BarColors().BackgroundColor());
    EXPECT_EQ(img.pixelColor(j.barra->width() - 2, item.center().y()), j.barra->BarColors().BackgroundColor());
    // The caption text appears somewhere in the item in the black normal font colour.
    EXPECT_TRUE(JanelaMenu::temCor(img, item, QColor(Qt::black), item.left(), item.right()));
}
