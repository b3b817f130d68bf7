/*
 * Tests of three painted controls: the face images TBmsXPButton keeps per state and which one it
 * shows as hover, focus and pressing change, plus its keyboard, accelerator, modal result and
 * action links; the shadow placement and auto size of TBmsXPLabel; and the gradient bands of
 * TBmsXPTopBar. Checks read single pixels of figura() images or of a widget grab and compare them
 * with TColor values converted to QColor. Janela fixes a green background and adds a second button
 * to take focus; tests that depend on focus or activation call mostra() first so the window is
 * really active.
 */
#include "bmsxpbutton.h"
#include "bmsxplabel.h"
#include "bmsxptopbar.h"
#include "xpcores.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

QColor cor(TColor c)
{
    // Expected colours are written as TColor values and compared as QColor through CorTColor.
    return CorTColor(c);
}

// A window holding one 80 x 40 button on a known background.
struct Janela {
    // Its palette fixes the background that shows through the button's corners; it owns both
    // buttons through Qt parenting.
    QWidget janela;
    TBmsXPButton* botao;
    // Serves to take focus away from botao.
    TBmsXPButton* outro;

    Janela()
    {
        QPalette pal = janela.palette();
        pal.setColor(QPalette::Window, QColor(10, 200, 30));
        janela.setPalette(pal);
        botao = new TBmsXPButton(QStringLiteral("&Gravar"), &janela);
        botao->setGeometry(10, 10, 80, 40);
        outro = new TBmsXPButton(QStringLiteral("Outro"), &janela);
        outro->setGeometry(10, 60, 80, 40);
        janela.resize(120, 110);
    }
    void mostra()
    {
        janela.show();
        janela.activateWindow();
        QApplication::setActiveWindow(&janela);
        // Focus only registers in an active window; the ASSERT ends just mostra() when activation
        // never comes, and the test goes on with the failure recorded.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    }
    void entra()
    {
        // Delivered straight to the button, so hot changes without moving the real cursor; local
        // point 5,5 inside the button is 15,15 in the window, since the button sits at 10,10.
        QEnterEvent e(QPointF(5, 5), QPointF(15, 15), QPointF(15, 15));
        QCoreApplication::sendEvent(botao, &e);
    }
    // A grab paints the button as it stands now, so it shows the face of the current state.
    QImage tela() { return botao->grab().toImage(); }
};

} // namespace

TEST(BotaoXP, FacePicturesAndFrame)
{
    Janela j;
    // The stored image of a state, built at the button's size.
    const QImage& normal = j.botao->figura(TBmsXPButton::Normal);
    ASSERT_EQ(normal.size(), QSize(80, 40));
    // 20 bands from white to C7D6D6, top to bottom
    EXPECT_EQ(normal.pixelColor(40, 1), QColor(Qt::white));
    EXPECT_EQ(normal.pixelColor(40, 38), cor(0xC7D6D6));
    // frame and corners
    EXPECT_EQ(normal.pixelColor(0, 20), cor(0x6F3700));
    EXPECT_EQ(normal.pixelColor(40, 39), cor(0x6F3700));
    // Corner pixels take the window background, which is why Janela fixes the palette.
    EXPECT_EQ(normal.pixelColor(0, 0), QColor(10, 200, 30));
    EXPECT_EQ(normal.pixelColor(79, 39), QColor(10, 200, 30));
    EXPECT_EQ(normal.pixelColor(1, 0), cor(0xA67E56));
    EXPECT_EQ(normal.pixelColor(0, 1), cor(0xA67E56));
    EXPECT_EQ(normal.pixelColor(1, 1), cor(0xD9CBBE));

    // hot and focused: a ring of 3 pixels around the normal inside
    const QImage& hot = j.botao->figura(TBmsXPButton::Hot);
    EXPECT_EQ(hot.pixelColor(40, 1), cor(0xFFE7CF));
    EXPECT_EQ(hot.pixelColor(40, 38), cor(0xF08770));
    EXPECT_EQ(hot.pixelColor(40, 3), normal.pixelColor(40, 3));
    // x = 2 still has the ring colour, the same as x = 1 and unlike normal, while x = 3 matches
    // normal, so the ring ends at column 2.
    EXPECT_EQ(hot.pixelColor(2, 20), hot.pixelColor(1, 20));
    EXPECT_NE(hot.pixelColor(2, 20), normal.pixelColor(2, 20));
    EXPECT_EQ(hot.pixelColor(3, 20), normal.pixelColor(3, 20));
    const QImage& foco = j.botao->figura(TBmsXPButton::Focado);
    EXPECT_EQ(foco.pixelColor(40, 1), cor(0xCFF0FF));
    EXPECT_EQ(foco.pixelColor(40, 38), cor(0x0098EF));
    // x = 76 lies inside the ring on the right side, so the focused face matches the normal one
    // there.
    EXPECT_EQ(foco.pixelColor(76, 20), normal.pixelColor(76, 20));
    const QImage& baixo = j.botao->figura(TBmsXPButton::Pressionado);
    EXPECT_EQ(baixo.pixelColor(40, 1), cor(0xC0CFD0));
    EXPECT_EQ(baixo.pixelColor(40, 38), cor(0xEFF0F0));

    // resizing makes them again
    j.botao->resize(100, 30);
    // The grab forces a paint, so the check runs after the button has handled the resize.
    j.botao->grab();
    EXPECT_EQ(j.botao->figura(TBmsXPButton::Hot).size(), QSize(100, 30));
}

TEST(BotaoXP, StatesPaintInOrderNormalHotFocusedPressed)
{
    Janela j;
    j.mostra();
    // Focus goes to outro first so botao starts neither hot nor focused.
    j.outro->setFocus();
    // Pixel 1,20 on the left edge is where normal, hot and focused faces differ, so this one pixel
    // tells them apart.
    const QColor normalAnel = j.botao->figura(TBmsXPButton::Normal).pixelColor(1, 20);
    EXPECT_EQ(j.tela().pixelColor(1, 20), normalAnel);

    j.entra();
    EXPECT_TRUE(j.botao->hot());
    EXPECT_EQ(j.tela().pixelColor(1, 20), j.botao->figura(TBmsXPButton::Hot).pixelColor(1, 20));

    // hovering a focused button shows the focused face
    j.botao->setFocus();
    EXPECT_TRUE(j.botao->hot());
    ASSERT_TRUE(j.botao->focado());
    EXPECT_EQ(j.tela().pixelColor(1, 20), j.botao->figura(TBmsXPButton::Focado).pixelColor(1, 20));

    j.botao->setDown(true);
    // While down, the top band shows the pressed colour although the button is also hot and
    // focused, so pressed wins over both.
    EXPECT_EQ(j.tela().pixelColor(40, 1), cor(0xC0CFD0));
    j.botao->setDown(false);

    // Leave clears hot, and focus must go too, since a focused button would still show its focused
    // face.
    QEvent sai(QEvent::Leave);
    QCoreApplication::sendEvent(j.botao, &sai);
    j.outro->setFocus();
    EXPECT_FALSE(j.botao->hot());
    EXPECT_EQ(j.tela().pixelColor(1, 20), normalAnel);
}

TEST(BotaoXP, DisabledIsFlatEngravedAndIgnoresTheMouse)
{
    Janela j;
    j.mostra();
    j.botao->setEnabled(false);
    const QImage& normal = j.botao->figura(TBmsXPButton::Normal);
    // After disabling, the Normal image is the flat disabled face: one colour at both rows 2 and
    // 37.
    EXPECT_EQ(normal.pixelColor(40, 2), cor(0xEEF6F6));
    EXPECT_EQ(normal.pixelColor(40, 37), cor(0xEEF6F6));
    EXPECT_EQ(normal.pixelColor(0, 20), cor(0xAF9F70));
    EXPECT_EQ(normal.pixelColor(1, 0), cor(0xBEC6CE));
    EXPECT_EQ(normal.pixelColor(1, 1), cor(0xBEC6CE));

    QSignalSpy cliques(j.botao, &QAbstractButton::clicked);
    j.entra();
    QTest::mouseClick(j.botao, Qt::LeftButton);
    // A disabled button emits no clicked, and entering it gives no hot ring: pixel 1,20 below
    // keeps the flat colour.
    EXPECT_EQ(cliques.count(), 0);
    const QImage t = j.tela();
    EXPECT_EQ(t.pixelColor(1, 20), cor(0xEEF6F6));
    // the caption: highlight colour below-right of the shadow colour
    bool luz = false, sombra = false;
    const QColor corLuz = j.botao->palette().color(QPalette::Light);
    const QColor corSombra = j.botao->palette().color(QPalette::Dark);
    // Only the presence of both palette colours in the inner area is checked, not their exact
    // offset.
    for (int y = 5; y < 35; ++y)
        for (int x = 5; x < 75; ++x) {
            luz |= t.pixelColor(x, y) == corLuz;
            sombra |= t.pixelColor(x, y) == corSombra;
        }
    EXPECT_TRUE(luz);
    EXPECT_TRUE(sombra);
}

TEST(BotaoXP, KeyboardClicks)
{
    Janela j;
    j.mostra();
    QSignalSpy cliques(j.botao, &QAbstractButton::clicked);
    j.botao->setFocus();
    // Return and Space each click once while the button has focus.
    QTest::keyClick(j.botao, Qt::Key_Return);
    EXPECT_EQ(cliques.count(), 1);
    QTest::keyClick(j.botao, Qt::Key_Space);
    EXPECT_EQ(cliques.count(), 2);
    // the "&" of the caption clicks it while ShowAccelChar is on
    j.outro->setFocus();
    // Alt+G goes to the window while outro has focus, so only the mnemonic of "&Gravar" can reach
    // botao.
    QTest::keyClick(&j.janela, Qt::Key_G, Qt::AltModifier);
    EXPECT_TRUE(j.botao->isDown()); // an animated click shows the button down at once
    // The animated click releases only after a delay, hence waiting up to 10 seconds for the third
    // click.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cliques.count() == 3; }, 10000));
    EXPECT_FALSE(j.botao->isDown());
    j.botao->setShowAccelChar(false);
    // With ShowAccelChar off, Alt+G no longer matches, so the count stays at 3.
    QTest::keyClick(&j.janela, Qt::Key_G, Qt::AltModifier);
    EXPECT_FALSE(j.botao->isDown()); // no click began
    EXPECT_EQ(cliques.count(), 3);
}

TEST(BotaoXP, ModalResultEndsTheDialog)
{
    QDialog d;
    auto* b = new TBmsXPButton(QStringLiteral("Ok"), &d);
    b->setModalResult(QDialog::Accepted);
    d.show();
    // A click ends the parent dialog with the modal result; shown non-modally, the dialog just
    // hides.
    b->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST(BotaoXP, ActionSuppliesCaptionStateAndClick)
{
    QAction acao(QStringLiteral("&Imprimir"));
    acao.setToolTip(QStringLiteral("Imprime a ordem"));
    QSignalSpy disparos(&acao, &QAction::triggered);
    TBmsXPButton b;
    // Text and tooltip come from the action, the enabled state follows it, and a click triggers it
    // once.
    b.setAction(&acao);
    EXPECT_EQ(b.text(), "&Imprimir");
    EXPECT_EQ(b.toolTip(), "Imprime a ordem");
    acao.setEnabled(false);
    EXPECT_FALSE(b.isEnabled());
    acao.setEnabled(true);
    b.click();
    EXPECT_EQ(disparos.count(), 1);
}

// ---------------------------------------------------------------- label

namespace {

// Columns holding a pixel of `c`, leftmost and rightmost.
std::pair<int, int> colunas(const QImage& img, const QColor& c)
{
    // Starting with esq past the right edge and dir at -1, a colour never found gives esq > dir;
    // the tests check dir < 0 for absence.
    int esq = img.width(), dir = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == c) {
                esq = qMin(esq, x);
                dir = qMax(dir, x);
            }
    return {esq, dir};
}

TBmsXPLabel* rotulo(QWidget* pai)
{
    auto* l = new TBmsXPLabel(QStringLiteral("LOGIN"), pai);
    QFont f = l->font();
    f.setPointSize(16);
    f.setBold(true);
    // Without antialiasing text pixels stay exactly black and shadow pixels exactly red, so
    // colunas can match colours exactly.
    f.setStyleStrategy(QFont::NoAntialias);
    l->setFont(f);
    l->setText(QStringLiteral("LOGIN")); // fits the new font
    l->setColor(Qt::white);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(pal);
    l->Shadow().setColor(Qt::red);
    l->move(10, 10);
    return l;
}

} // namespace

TEST(RotuloXP, ShadowFallsOnItsSide)
{
    QWidget w;
    TBmsXPLabel* l = rotulo(&w);
    struct Caso {
        TShadowStyle estilo;
        int dx; // shadow's leftmost column minus the text's
    };
    for (const Caso& k : {Caso{ssRight, 3}, Caso{ssLeft, -3}, Caso{ssBottomRight, 3}, Caso{ssTop, 0}}) {
        l->Shadow().setStyle(k.estilo);
        l->Shadow().setOffSet(3);
        // Margins leave room so a shadow offset 3 to either side is not clipped.
        l->setContentsMargins(4, 4, 4, 4);
        const QImage img = l->grab().toImage();
        const auto texto = colunas(img, Qt::black);
        const auto sombra = colunas(img, Qt::red);
        ASSERT_LE(texto.first, texto.second) << k.estilo;
        // Left shadows are measured at the leftmost column and right ones at the rightmost, where
        // they stick out past the text; ssTop moves only vertically, so both leftmost columns
        // match.
        if (k.dx < 0)
            EXPECT_EQ(sombra.first - texto.first, k.dx) << k.estilo;
        else if (k.dx > 0)
            EXPECT_EQ(sombra.second - texto.second, k.dx) << k.estilo;
        else
            EXPECT_EQ(sombra.first, texto.first) << k.estilo;
    }
}

TEST(RotuloXP, ZeroOffsetHidesTheShadowAndAutoSizeFits)
{
    QWidget w;
    TBmsXPLabel* l = rotulo(&w);
    // With auto size the label starts at its size hint.
    EXPECT_EQ(l->size(), l->sizeHint());
    l->Shadow().setOffSet(0);
    const QImage img = l->grab().toImage();
    // dir is -1 when no red pixel exists, so offset 0 paints no shadow.
    EXPECT_LT(colunas(img, Qt::red).second, 0);
    EXPECT_GE(colunas(img, Qt::black).second, 0);
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::white)); // not transparent: filled with Color

    l->setEnabled(false);
    const QImage des = l->grab().toImage();
    EXPECT_LT(colunas(des, Qt::red).second, 0);
    // Disabled, the text is drawn in the palette's Dark colour, still without a shadow.
    EXPECT_GE(colunas(des, l->palette().color(QPalette::Dark)).second, 0);
}

// -------------------------------------------------------------- top bar

TEST(BarraXP, DefaultsAndTwoBands)
{
    TBmsXPTopBar barra;
    EXPECT_EQ(barra.height(), 70);
    EXPECT_EQ(barra.GradientColors().StartColor(), cor(0xE1CFC0));
    EXPECT_EQ(barra.GradientColors().EndColor(), cor(0xDF472F));
    EXPECT_EQ(barra.GradientKind(), gkVertical);
    EXPECT_EQ(barra.GradientCount(), 30);
    EXPECT_TRUE(barra.GradientDithered());

    barra.resize(200, 50);
    // dithered, the first band is still the start colour
    QImage img = barra.grab().toImage();
    // Column 0 lies in the first band, which keeps the start colour even when dithered.
    EXPECT_EQ(img.pixelColor(0, 25), cor(0xE1CFC0));

    barra.setGradientDithered(false);
    barra.setGradientCount(2);
    barra.GradientColors().setStartColor(cor(clSkyBlue));
    barra.GradientColors().setEndColor(cor(clBtnFace));
    img = barra.grab().toImage();
    // Two vertical bands on a bar 200 wide split at x = 100: columns 0 to 99 take the start colour
    // and 100 to 199 the end colour, over the whole height.
    EXPECT_EQ(img.pixelColor(0, 0), cor(clSkyBlue));
    EXPECT_EQ(img.pixelColor(99, 49), cor(clSkyBlue));
    EXPECT_EQ(img.pixelColor(100, 0), cor(clBtnFace));
    EXPECT_EQ(img.pixelColor(199, 49), cor(clBtnFace));

    barra.setGradientKind(gkHorizontal);
    img = barra.grab().toImage();
    // Horizontal bands split the height 50 at y = 25 whatever the column: x = 199 at row 24 is
    // still the start colour.
    EXPECT_EQ(img.pixelColor(199, 24), cor(clSkyBlue));
    EXPECT_EQ(img.pixelColor(0, 25), cor(clBtnFace));
}

TEST(BarraXP, FollowsItsSizeInALayout)
{
    QWidget w;
    auto* barra = new TBmsXPTopBar(&w);
    auto* lay = new QVBoxLayout(&w);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(barra);
    w.resize(300, 120);
    w.show();
    // figura follows the size the layout gives the bar, 300 by 120, not the default height of 70.
    EXPECT_EQ(barra->figura().size(), QSize(300, 120));
}
