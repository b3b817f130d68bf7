/*
 * Exercises TxpPanel, a panel with its own painted title strip, border, title buttons and rounded
 * corners. It checks defaults and the contents rectangle, samples grabbed pixels for body, title
 * and border colours, and probes hitTest across the title, buttons and edges. Other tests drive
 * the minimise, maximise and close state changes and the signals they emit, with and without
 * animation. The cor helper lets colours be written as TColor values.
 */
#include "xpcores.h"
#include "xppanel.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Wraps CorTColor so expected colours use the same TColor hex form as the panel's defaults.
QColor cor(TColor c)
{
    return CorTColor(c);
}

} // namespace

TEST(PainelXP, DefaultsAndNonClientTitle)
{
    TxpPanel p;
    EXPECT_EQ(p.size(), QSize(180, 60));
    EXPECT_EQ(p.Title(), "xpPanelTitle");
    EXPECT_EQ(p.Caption(), "xpPanel");
    EXPECT_EQ(p.StartColor(), cor(0xFBF1ED));
    EXPECT_EQ(p.EndColor(), cor(0xF7DFD6));
    EXPECT_EQ(p.TitleEndColor(), cor(0xF0BDAA));
    EXPECT_EQ(p.TitleFontColor(), cor(0x800000));
    EXPECT_TRUE(p.TitleFont().bold());
    EXPECT_EQ(p.TitleButtons(), TxpPanel::TTitleButtons(TxpPanel::tbMinimize));
    EXPECT_EQ(p.DefaultHeight(), 60);
    // children laid out start below the title, inside the border
    EXPECT_EQ(p.contentsRect(), QRect(1, 30, 178, 29));
    p.setTitleShow(false);
    // Without a title only the border is left, giving 1+58+1 = 60 rows.
    EXPECT_EQ(p.contentsRect(), QRect(1, 1, 178, 58));
    p.setShowBorder(false);
    EXPECT_EQ(p.contentsRect(), p.rect());
}

TEST(PainelXP, PaintsBodyTitleAndBorder)
{
    TxpPanel p;
    // Clearing the caption and title keeps text pixels off the sampled points.
    p.setCaption(QString());
    p.setTitle(QString());
    p.resize(200, 80);
    QImage img = p.grab().toImage();
    // The border is white at the left column and at the bottom-right corner.
    EXPECT_EQ(img.pixelColor(0, 50), QColor(Qt::white));   // border
    EXPECT_EQ(img.pixelColor(199, 79), QColor(Qt::white));
    // The body gradient runs left to right: column 1 has the start colour and column 198 has the
    // end colour.
    EXPECT_EQ(img.pixelColor(1, 50), cor(0xFBF1ED));        // body, left to right
    EXPECT_EQ(img.pixelColor(198, 50), cor(0xF7DFD6));
    // The title gradient runs from white at the left to TitleEndColor at the right.
    EXPECT_EQ(img.pixelColor(1, 15), QColor(Qt::white));    // title, white to F0BDAA
    EXPECT_EQ(img.pixelColor(198, 2), cor(0xF0BDAA));
    // the minimise button in the title font colour
    const QRect b = p.buttonRect(TxpPanel::tbMinimize);
    // The minimise glyph reaches its rectangle's top-left pixel in the title font colour.
    EXPECT_EQ(img.pixelColor(b.topLeft()), cor(0x800000));

    // With both gradients off, the body and title become flat Color and TitleColor. With no
    // border, the body colour reaches column 0.
    p.setGradientFill(false);
    p.setColor(QColor(1, 2, 3));
    p.setTitleGradient(false);
    p.setTitleColor(QColor(4, 5, 6));
    p.setShowBorder(false);
    img = p.grab().toImage();
    EXPECT_EQ(img.pixelColor(0, 50), QColor(1, 2, 3));
    EXPECT_EQ(img.pixelColor(100, 50), QColor(1, 2, 3));
    EXPECT_EQ(img.pixelColor(20, 2), QColor(4, 5, 6));
}

TEST(PainelXP, HitTesting)
{
    TxpPanel p;
    p.resize(200, 100);
    // Inside the title the result is caption. A button centre gives its button code. The body
    // gives client. Column 2 is still client while not sizable. A point past the width gives
    // nowhere.
    EXPECT_EQ(p.hitTest(QPoint(50, 10)), TxpPanel::HTCAPTION);
    EXPECT_EQ(p.hitTest(p.buttonRect(TxpPanel::tbMinimize).center()), TxpPanel::HTMINBUTTON);
    EXPECT_EQ(p.hitTest(QPoint(50, 60)), TxpPanel::HTCLIENT);
    EXPECT_EQ(p.hitTest(QPoint(2, 60)), TxpPanel::HTCLIENT);
    EXPECT_EQ(p.hitTest(QPoint(300, 60)), TxpPanel::HTNOWHERE);

    // Buttons are laid out from the right: close, then maximise, then minimise, regardless of the
    // order of the flags.
    p.setTitleButtons(TxpPanel::tbClose | TxpPanel::tbMinimize | TxpPanel::tbMaximize);
    const QRect fecha = p.buttonRect(TxpPanel::tbClose);
    const QRect maxi = p.buttonRect(TxpPanel::tbMaximize);
    const QRect mini = p.buttonRect(TxpPanel::tbMinimize);
    EXPECT_LT(maxi.right(), fecha.left());
    EXPECT_LT(mini.right(), maxi.left());
    EXPECT_EQ(p.hitTest(fecha.center()), TxpPanel::HTCLOSE);
    EXPECT_EQ(p.hitTest(maxi.center()), TxpPanel::HTMAXBUTTON);

    // no buttons: the whole strip is the caption
    p.setTitleButtons({});
    EXPECT_TRUE(p.buttonRect(TxpPanel::tbMinimize).isNull());
    for (int x = 0; x < 200; x += 7)
        EXPECT_EQ(p.hitTest(QPoint(x, 15)), TxpPanel::HTCAPTION) << x;

    // When sizable, points 2 pixels from an edge become resize codes, a point 5 pixels in stays
    // client, and the corners combine two edges.
    p.setSizable(true);
    EXPECT_EQ(p.hitTest(QPoint(2, 60)), TxpPanel::HTLEFT);
    EXPECT_EQ(p.hitTest(QPoint(197, 60)), TxpPanel::HTRIGHT);
    EXPECT_EQ(p.hitTest(QPoint(100, 2)), TxpPanel::HTTOP);
    EXPECT_EQ(p.hitTest(QPoint(100, 97)), TxpPanel::HTBOTTOM);
    EXPECT_EQ(p.hitTest(QPoint(1, 1)), TxpPanel::HTTOPLEFT);
    EXPECT_EQ(p.hitTest(QPoint(199, 99)), TxpPanel::HTBOTTOMRIGHT);
    EXPECT_EQ(p.hitTest(QPoint(5, 60)), TxpPanel::HTCLIENT);
}

TEST(PainelXP, CollapsesToItsTitleAndBack)
{
    TxpPanel p;
    // With animation off, setMinimized changes the height synchronously, so no waiting is needed.
    p.setAnimation(false);
    p.resize(180, 140);
    QSignalSpy depois(&p, &TxpPanel::AfterMinimized);
    p.setMinimized(true);
    // The collapsed height is 31: the 30 title rows plus the 1-pixel bottom border.
    EXPECT_EQ(p.height(), 31); // title and border
    // AfterMinimized is emitted on both collapse and restore.
    EXPECT_EQ(depois.count(), 1);
    p.setMinimized(false);
    EXPECT_EQ(p.height(), 140);
    EXPECT_EQ(depois.count(), 2);

    // remembered at the collapsed height: opens to DefaultHeight
    p.resize(180, 31);
    p.setMinimized(true);
    p.setMinimized(false);
    EXPECT_EQ(p.height(), 60);
}

TEST(PainelXP, AnimatedCollapseInALayoutAndByItsButton)
{
    QWidget w;
    auto* lay = new QVBoxLayout(&w);
    auto* p = new TxpPanel(&w);
    p->setCaption(QString());
    lay->addWidget(p);
    lay->addStretch(1);
    // A fixed height pins the minimum and maximum to 120. Collapsing must override both and
    // restoring must put both back.
    p->setFixedHeight(120);
    w.resize(240, 300);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const int antes = p->height();
    ASSERT_EQ(antes, 120);

    QSignalSpy depois(p, &TxpPanel::AfterMinimized);
    // Clicking the button flips Minimized at once while the height animates. AfterMinimized marks
    // the end of the animation, waited for up to 15 seconds.
    QTest::mouseClick(p, Qt::LeftButton, {}, p->buttonRect(TxpPanel::tbMinimize).center());
    EXPECT_TRUE(p->Minimized());
    EXPECT_TRUE(QTest::qWaitFor([&] { return depois.count() == 1; }, 15000));
    EXPECT_EQ(p->height(), p->alturaRecolhida());
    QTest::mouseClick(p, Qt::LeftButton, {}, p->buttonRect(TxpPanel::tbMinimize).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return depois.count() == 2; }, 15000));
    EXPECT_EQ(p->height(), antes);
    EXPECT_EQ(p->minimumHeight(), 120);
    EXPECT_EQ(p->maximumHeight(), 120);
}

TEST(PainelXP, CloseButtonAndTitleClicks)
{
    QWidget w;
    auto* p = new TxpPanel(&w);
    p->setTitleButtons(TxpPanel::tbClose);
    w.resize(300, 200);
    w.show();
    QSignalSpy fechou(p, &TxpPanel::AfterClose);
    QSignalSpy clique(p, &TxpPanel::OnTitleClick);
    // The point (30,10) lies in the title strip clear of the close button, so the click emits
    // OnTitleClick. The close button emits AfterClose and hides the panel.
    QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(30, 10));
    EXPECT_EQ(clique.count(), 1);
    QTest::mouseClick(p, Qt::LeftButton, {}, p->buttonRect(TxpPanel::tbClose).center());
    EXPECT_EQ(fechou.count(), 1);
    EXPECT_FALSE(p->isVisible());
}

TEST(PainelXP, MaximisedFillsTheParent)
{
    QWidget w;
    w.resize(300, 200);
    auto* p = new TxpPanel(&w);
    p->setGeometry(10, 10, 100, 80);
    QSignalSpy maxi(p, &TxpPanel::AfterMaximized);
    // Maximising makes the panel cover the parent's whole rectangle. Unmaximising restores the
    // previous geometry exactly, and AfterMaximized is emitted both times.
    p->setMaximized(true);
    EXPECT_EQ(p->geometry(), w.rect());
    p->setMaximized(false);
    EXPECT_EQ(p->geometry(), QRect(10, 10, 100, 80));
    EXPECT_EQ(maxi.count(), 2);
}

TEST(PainelXP, RoundedCornersCutTheRegion)
{
    TxpPanel p;
    p.resize(100, 50);
    p.show();
    // The mask exists once the panel is shown. By default each top corner loses three pixels (the
    // corner and its two neighbours), while (1,1) stays inside.
    const QRegion m = p.mask();
    EXPECT_FALSE(m.contains(QPoint(0, 0)));
    EXPECT_FALSE(m.contains(QPoint(1, 0)));
    EXPECT_FALSE(m.contains(QPoint(0, 1)));
    EXPECT_TRUE(m.contains(QPoint(1, 1)));
    EXPECT_FALSE(m.contains(QPoint(99, 0)));
    EXPECT_TRUE(m.contains(QPoint(0, 49)));   // bottom corners stay square
    EXPECT_TRUE(m.contains(QPoint(99, 49)));
    // Selecting only the bottom-right corner moves the cut there and leaves the top corners
    // square.
    p.setRoundedCorner(TxpPanel::rcBottomRight);
    EXPECT_TRUE(p.mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(p.mask().contains(QPoint(99, 49)));
    p.setRoundedCorner({});
    // An empty corner set removes the mask entirely.
    EXPECT_TRUE(p.mask().isEmpty());
}
