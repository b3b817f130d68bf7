// Shapes, rules and pictures printed on report pages, pictures read from
// blob fields (JPEG through libjpeg).

#include "bandrpt.h"
#include "brextras.h"
#include "brpicture.h"
#include "brshapes.h"
#include "recordsource.h"

#include <QBuffer>
#include <QPainter>
#include <gtest/gtest.h>
#include <optional>

namespace {
// Sets the screen resolution to 96 pixels per inch for as long as the object lives and sets it
// back to 0 when it is destroyed, so pixel units in the tests map to fixed device pixels.
struct PinScreen {
    PinScreen() { setScreenPixelsPerInch(96); }
    ~PinScreen() { setScreenPixelsPerInch(0); }
};

// Drawing colour whose pixels boxOf looks for; it is kept away from white so the search can tell
// it apart from the page background.
const QColor kRed(220, 0, 0);

// Writes the image into a byte array through a QBuffer in the given format, producing the same
// kind of data a blob field holds.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Builds a solid red picture of w by h pixels and encodes it. PNG is the default because it keeps
// the pixels exact; JPEG is lossy and may shift the colour a little, which the tolerance in boxOf
// absorbs.
QByteArray redPicture(int w, int h, const char* format = "PNG")
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(kRed);
    return encoded(image, format);
}

// A source of one record whose FOTO blob holds `blob` and NOME a text.
class OneRecord : public QObject, public MemoryRecordSource {
public:
    // The field list gives NOME a string of size 20 and FOTO a blob. One row is appended and
    // first() moves onto it, so the controls read that row when the report prints.
    explicit OneRecord(const QVariant& blob)
        : MemoryRecordSource({{"NOME", FieldKind::String, 20}, {"FOTO", FieldKind::Blob, 0}})
    {
        appendRow({QStringLiteral("Foto"), blob});
        first();
    }
};

// A report measured in screen pixels with no margins and one title band of
// 200 pixels: a control placed at (x, y) prints at those device pixels of
// the recorded page.
struct PixelReport {
    // Declared first so the resolution is already pinned while record and rep are built, and stays
    // pinned until both are destroyed.
    PinScreen pin;
    // Starts with an empty blob; tests that need a picture build their own OneRecord and point rep
    // at it instead.
    OneRecord record{QByteArray()};
    TBandReport rep;
    TBRBand* band;

    PixelReport()
    {
        rep.SetDataSet(&record);
        rep.SetUnits(TBRUnit::Pixels);
        // Zeroing all four margins makes band coordinates equal page coordinates, so a control at
        // (10, 20) lands on pixel (10, 20).
        for (int i : {TBRPage::TopMarginIndex, TBRPage::BottomMarginIndex, TBRPage::LeftMarginIndex,
                      TBRPage::RightMarginIndex})
            rep.Page().SetNative(i, 0);
        // SetHasTitle returns the band it enables, which is kept so tests can place controls on
        // it.
        band = rep.Bands().SetHasTitle(true);
        band->Size().SetHeight(200);
    }

    // Runs the preview and replays page 1 onto a white RGB image. If no page was recorded, it
    // returns a null image, and boxOf then gives an empty rectangle.
    QImage page()
    {
        rep.Preview();
        auto recorded = rep.ReportPrinter()->GetPage(1);
        if (!recorded)
            return {};
        QImage image(recorded->size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        recorded->replay(&p);
        // Keeps only the top 250 rows: the 200-pixel band plus 50 rows below it, so anything drawn
        // past the band still shows up.
        return image.copy(0, 0, image.width(), 250); // the band and a margin
    }
};

// Bounding box of the pixels close to `color`.
QRect boxOf(const QImage& image, const QColor& color)
{
    // A default QRect is null, and joining a null rectangle with a pixel gives that pixel, so the
    // first match starts the box.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The summed channel distance must be below 60. For kRed, a pixel (200, 20, 20) is at
            // 20+20+20 = 60 and is not counted, while (210, 10, 10) at 30 is.
            if (qAbs(c.red() - color.red()) + qAbs(c.green() - color.green()) + qAbs(c.blue() - color.blue()) < 60)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// Creates a control of type T on the band and sets its bounds in report units, which are pixels
// here.
template <class T> T* placed(QObject* band, int left, int top, int width, int height)
{
    auto* c = new T(band);
    c->SetBounds(left, top, width, height);
    return c;
}
} // namespace

TEST(Shapes, HorizontalLineRunsAcrossAtHalfHeight)
{
    // A height of 65 checks the line at half height, 20 + 65/2 = 52 in integer arithmetic. A
    // height of 1 checks that the line stays on the top row.
    for (int height : {65, 1}) {
        SCOPED_TRACE(height);
        PixelReport r;
        auto* shape = placed<TBRShape>(r.band, 10, 20, 65, height);
        shape->SetShape(TBRShapeType::qrsHorLine);
        shape->Pen().Color = kRed;
        const QRect line = boxOf(r.page(), kRed);
        EXPECT_EQ(line.left(), 10);
        // The line starts at x = 10 and spans the width of 65, so its last pixel is at least 10 +
        // 65 - 1 = 74.
        EXPECT_GE(line.right(), 74);
        EXPECT_EQ(line.height(), 1);
        EXPECT_EQ(line.top(), height == 1 ? 20 : 20 + 32);
    }
}

TEST(Shapes, EveryShapeTypeDrawsWhereItBelongs)
{
    struct Case {
        TBRShapeType type;
        QRect box;
    };
    // Every outline shape is expected to fill the control's box of 60 by 40. The vertical line is
    // expected at x = 10 + 60/2 = 40, one pixel wide and full height.
    const QList<Case> cases = {
        {TBRShapeType::qrsRectangle, QRect(10, 20, 60, 40)},    {TBRShapeType::qrsCircle, QRect(10, 20, 60, 40)},
        {TBRShapeType::qrsVertLine, QRect(40, 20, 1, 40)},      {TBRShapeType::qrsTopAndBottom, QRect(10, 20, 60, 40)},
        {TBRShapeType::qrsRightAndLeft, QRect(10, 20, 60, 40)}, {TBRShapeType::qrsRoundRect, QRect(10, 20, 60, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        PixelReport r;
        auto* shape = placed<TBRShape>(r.band, 10, 20, 60, 40);
        shape->SetShape(c.type);
        shape->Pen().Color = kRed;
        const QRect box = boxOf(r.page(), kRed);
        // A tolerance of one pixel allows for pen width and rounding at the edges of the outline.
        EXPECT_NEAR(box.left(), c.box.left(), 1);
        EXPECT_NEAR(box.top(), c.box.top(), 1);
        EXPECT_NEAR(box.width(), c.box.width(), 1);
        EXPECT_NEAR(box.height(), c.box.height(), 1);
    }
}

TEST(Shapes, RuleAndPdfShapePrintOnTheCanvas)
{
    PixelReport r;
    auto* rule = placed<TBRHRule>(r.band, 5, 10, 100, 10);
    rule->Pen().Color = kRed;
    const QImage page = r.page();
    // The rule at y = 10 with height 10 is expected at y = 10 + 10/2 = 15. The width of 101 means
    // its last pixel is at 5 + 100, one pixel past the control's width.
    EXPECT_EQ(boxOf(page, kRed), QRect(5, 15, 101, 1));

    // The PDF shape draws its type on the canvas, except the rounded
    // rectangle, which only the export receives.
    struct Case {
        TBRShapeType type;
        std::optional<QRect> box;
    };
    // The expected centre lines follow the control at (5, 50), size 100 by 30: the vertical line
    // at x = 5 + 50 = 55 and the horizontal line at y = 50 + 15 = 65.
    const QList<Case> cases = {
        {TBRShapeType::qrsRectangle, QRect(5, 50, 100, 30)},  {TBRShapeType::qrsCircle, QRect(5, 50, 100, 30)},
        {TBRShapeType::qrsVertLine, QRect(55, 50, 1, 30)},    {TBRShapeType::qrsHorLine, QRect(5, 65, 100, 1)},
        {TBRShapeType::qrsTopAndBottom, QRect(5, 50, 100, 30)}, {TBRShapeType::qrsRightAndLeft, QRect(5, 50, 100, 30)},
        {TBRShapeType::qrsRoundRect, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        PixelReport p;
        auto* shape = placed<TBRPDFShape>(p.band, 5, 50, 100, 30);
        shape->ShapeType = c.type;
        // Blue is used so this check does not overlap with the red colour of the rule test above.
        shape->Pen().Color = QColor(0, 0, 220);
        const QRect box = boxOf(p.page(), QColor(0, 0, 220));
        if (!c.box) {
            // The streamed coordinates show where stray pixels appeared if the rounded rectangle
            // does draw on the canvas.
            EXPECT_TRUE(box.isNull()) << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
            continue;
        }
        EXPECT_NEAR(box.left(), c.box->left(), 1);
        EXPECT_NEAR(box.top(), c.box->top(), 1);
        EXPECT_NEAR(box.width(), c.box->width(), 1);
        EXPECT_NEAR(box.height(), c.box->height(), 1);
    }
}

// ---------------------------------------------------------------- pictures

TEST(Pictures, DataBoundImagePlacesThePictureOfTheRecord)
{
    struct Case {
        const char* name;
        QVariant blob;
        bool stretch;
        bool center;
        std::optional<QRect> red; // relative to the control at (20, 30), 100 x 50
    };
    // The control is 100 by 50. A centred 40 by 20 picture starts at ((100-40)/2, (50-20)/2) =
    // (30, 15). A 300 by 100 picture is clipped to the full control, and a stretched 10 by 10
    // picture fills it.
    const QList<Case> cases = {
        {"small, centred", redPicture(40, 20), false, true, QRect(30, 15, 40, 20)},
        {"small, at the corner", redPicture(40, 20), false, false, QRect(0, 0, 40, 20)},
        {"larger: clipped", redPicture(300, 100), false, true, QRect(0, 0, 100, 50)},
        {"stretched", redPicture(10, 10), true, true, QRect(0, 0, 100, 50)},
        {"JPEG", redPicture(40, 20, "JPG"), false, false, QRect(0, 0, 40, 20)},
        {"empty blob", QByteArray(), false, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PixelReport r;
        // Each case gets its own source, and the report is pointed at it so that the printed
        // record holds this case's blob.
        OneRecord src(c.blob);
        r.rep.SetDataSet(&src);
        auto* image = placed<TBRDBImage>(r.band, 20, 30, 100, 50);
        image->SetDataSet(&src);
        image->SetDataField(QStringLiteral("FOTO"));
        image->SetStretch(c.stretch);
        image->SetCenter(c.center);
        const QRect box = boxOf(r.page(), kRed);
        if (!c.red) {
            EXPECT_TRUE(box.isNull());
            continue;
        }
        // Translating by (-20, -30) makes the found box relative to the control's corner, which is
        // how the cases are written.
        EXPECT_EQ(box.translated(-20, -30), *c.red);
    }
}

TEST(Pictures, EmptyStretchedImageIsFilledAndANonBlobFieldPrintsOnlyTheFrame)
{
    {
        PixelReport r;
        OneRecord src{QByteArray()};
        r.rep.SetDataSet(&src);
        auto* image = placed<TBRDBImage>(r.band, 20, 30, 100, 50);
        image->SetDataSet(&src);
        image->SetDataField(QStringLiteral("FOTO"));
        image->SetStretch(true);
        image->SetColor(kRed);
        // With an empty blob and stretch on, the whole 100 by 50 control is expected in the fill
        // colour.
        EXPECT_EQ(boxOf(r.page(), kRed), QRect(20, 30, 100, 50));
    }
    {
        PixelReport r;
        OneRecord src(redPicture(40, 20));
        r.rep.SetDataSet(&src);
        auto* image = placed<TBRDBImage>(r.band, 20, 30, 100, 50);
        image->SetDataSet(&src);
        // NOME holds text, not a picture, so the test expects neither a picture nor the red
        // colour, only the blue frame around the full bounds.
        image->SetDataField(QStringLiteral("NOME"));
        image->SetColor(kRed);
        image->Frame().DrawTop = image->Frame().DrawBottom = image->Frame().DrawLeft = image->Frame().DrawRight = true;
        image->Frame().Color = QColor(0, 0, 220);
        const QImage page = r.page();
        EXPECT_TRUE(boxOf(page, kRed).isNull());
        EXPECT_EQ(boxOf(page, QColor(0, 0, 220)), QRect(20, 30, 100, 50));
    }
}

TEST(Pictures, FittedImageFollowsItsFitMode)
{
    // A 300 x 100 picture (ratio 3) in a 100 x 50 control at (20, 30).
    struct Case {
        const char* name;
        TFitMode mode;
        bool clip;
        bool stretch;
        QByteArray picture;
        QRect red;
    };
    // The picture has ratio 3 in a 100 by 50 control. Keep width gives a height of 100/3 = 33.
    // Inside gives 100 by 33.3 centred at top (50-33.3)/2 = 8. The 50 by 100 picture scaled to
    // height 50 is 25 wide, centred at (100-25)/2 = 37.5, which rounds to 38. Proportional and
    // keep height overflow the control and are clipped to 100 by 50.
    const QList<Case> cases = {
        {"proportional covers", TFitMode::fmProportional, false, false, redPicture(300, 100), QRect(0, 0, 100, 50)},
        {"keep width", TFitMode::fmKeepWidth, false, false, redPicture(300, 100), QRect(0, 0, 100, 33)},
        {"keep height", TFitMode::fmKeepHeight, false, false, redPicture(300, 100), QRect(0, 0, 100, 50)},
        {"inside, centred", TFitMode::fmInsideProp, false, false, redPicture(300, 100), QRect(0, 8, 100, 34)},
        {"inside, tall picture", TFitMode::fmInsideProp, false, false, redPicture(50, 100), QRect(38, 0, 25, 50)},
        {"own size, centred", TFitMode::fmProportional, true, false, redPicture(40, 20), QRect(30, 15, 40, 20)},
        {"stretched", TFitMode::fmInsideProp, false, true, redPicture(300, 100), QRect(0, 0, 100, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PixelReport r;
        OneRecord src(c.picture);
        r.rep.SetDataSet(&src);
        auto* image = placed<TBRGrDBImage>(r.band, 20, 30, 100, 50);
        image->SetDataSet(&src);
        image->SetDataField(QStringLiteral("FOTO"));
        image->SetFitMode(c.mode);
        image->SetClipImage(c.clip);
        image->SetStretch(c.stretch);
        const QRect box = boxOf(r.page(), kRed).translated(-20, -30);
        // A tolerance of one pixel absorbs rounding of scaled edges, such as 37.5 or 33.3.
        EXPECT_NEAR(box.left(), c.red.left(), 1);
        EXPECT_NEAR(box.top(), c.red.top(), 1);
        EXPECT_NEAR(box.width(), c.red.width(), 1);
        EXPECT_NEAR(box.height(), c.red.height(), 1);
    }
}

TEST(Pictures, DatasetLinkAndDesignText)
{
    auto* src = new OneRecord(redPicture(40, 60));
    TBandReport rep;
    auto* band = rep.Bands().SetHasDetail(true);
    auto* fitted = new TBRGrDBImage(band);
    fitted->setObjectName(QStringLiteral("GrFoto"));
    // With no data set, the design text shows the object name in parentheses.
    EXPECT_EQ(fitted->DesignText(), QStringLiteral("(GrFoto)"));
    auto* image = new TBRDBImage(band);
    image->SetDataSet(src);
    image->SetDataField(QStringLiteral("foto"));
    // The field is set as "foto" but the design text shows "(FOTO)", the name as the source
    // declares it.
    EXPECT_EQ(image->DesignText(), QStringLiteral("(FOTO)"));
    fitted->SetDataSet(src);

    // The band's height pre-calculation takes the picture's height.
    image->Prepare();
    double height = 0;
    // After Prepare, the expanded height reported for the band is the picture's own height of 60,
    // not the control's height.
    image->GetExpandedHeight(height);
    EXPECT_EQ(height, 60);
    image->Unprepare();

    // src was created with new so the test can delete it while the controls still exist. Both
    // controls are expected to drop the link to it afterwards.
    delete src;
    EXPECT_EQ(image->DataSet(), nullptr);
    EXPECT_EQ(fitted->DataSet(), nullptr);
}

TEST(Pictures, JpegBlobsDecodeThroughLibjpeg)
{
    QImage original(64, 32, QImage::Format_RGB32);
    original.fill(QColor(0, 160, 0));
    // brLoadPicture is given raw JPEG bytes, the form a blob field would hold.
    const QImage decoded = brLoadPicture(encoded(original, "JPG"));
    ASSERT_EQ(decoded.size(), QSize(64, 32));
    const QColor c = decoded.pixelColor(32, 16);
    // JPEG is lossy, so the green channel may drift by a few levels; red plus blue must stay small
    // for the colour to still read as green.
    EXPECT_NEAR(c.green(), 160, 6);
    EXPECT_LT(c.red() + c.blue(), 20);

    // Damaged data fails to load instead of ending the program.
    QByteArray damaged = QByteArray::fromHex("FFD8FFE0") + QByteArray(200, '\x55');
    EXPECT_TRUE(brLoadPicture(damaged).isNull());
    EXPECT_TRUE(brLoadPicture(QByteArray("not a picture")).isNull());
}
