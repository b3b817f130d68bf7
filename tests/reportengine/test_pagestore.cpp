// The page store: the splay-tree page coder, the stream that spills into a
// temporary file, the saved-report file and its checks on loading.

#include "brpagestore.h"
#include "brglobals.h"
#include "relatoriosdanificados.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTreeWidget>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {
// A recorded page with some text on it.
TBRRecordedPage makePage(int n, int lines = 30)
{
    // The text depends on both n and i, so every page has different bytes and a page returned for
    // the wrong number fails the byte comparison.
    TBRRecordingCanvas canvas(QSize(794, 1123), 96);
    canvas.setPen(Qt::black, 1, Qt::SolidLine);
    canvas.rectangle(10, 10, 780, 1110);
    for (int i = 0; i < lines; ++i)
        canvas.textOut(40, 40 + i * 20, TBRTextAlign::Left, QStringLiteral("Página %1 linha %2").arg(n).arg(i));
    return canvas.page();
}

// Gives an empty array when the file cannot be opened, so a missing file shows up as a failed
// comparison instead of a throw.
QByteArray readAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    // An ASSERT here only returns from this helper; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Reads a little-endian unsigned 32-bit value at a byte offset, with no bounds check; callers pass
// offsets inside the data.
quint32 u32(const QByteArray& b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }

// Records pages 1 to `pages` with a 250000-byte limit, which keeps them in memory, saves them and
// returns the saved file's bytes.
QByteArray storeFile(const testsupport::ScratchDir& dir, int pages, bool compressed, const QString& name)
{
    TBRPageList list;
    list.Compression = compressed;
    list.Start(250000);
    for (int i = 1; i <= pages; ++i)
        list.AddPage(makePage(i));
    list.Finish();
    const QString file = dir.file(name);
    list.SaveToFile(file);
    return readAll(file);
}
} // namespace

TEST(PageCoder, FreshTreeCodesBytesAtDepthEightAnd255AtNine)
{
    QByteArray out;
    TBRCompress coder(&out);
    // From a fresh tree bytes 0 to 254 take eight bits and 255 takes nine, so a lone 255 codes
    // into two bytes.
    for (int b = 0; b <= 254; ++b)
        ASSERT_EQ(coder.Depth(quint8(b)), 8) << b;
    EXPECT_EQ(coder.Depth(255), 9);
}

TEST(PageCoder, FirstBitGoesToBitZeroOfTheFirstByte)
{
    // Paths from the root of a fresh tree, first step in bit 0:
    // 1 = LLLLLLRL, 128 = RLLLLLLR, 254 = RRRRRRRR, 255 = nine lefts.
    struct Case {
        quint8 byte;
        QByteArray coded;
    } cases[] = {{1, QByteArray(1, char(0x40))},
                 {128, QByteArray(1, char(0x81))},
                 {254, QByteArray(1, char(0xFF))},
                 {255, QByteArray(2, '\0')}};
    // Each byte is coded alone from a fresh tree, so the output is its root path with L as 0 and R
    // as 1, padded to whole bytes: LLLLLLRL sets only bit 6, giving 0x40.
    for (const Case& c : cases)
        EXPECT_EQ(TBRCompress::CompressBytes(QByteArray(1, char(c.byte))), c.coded) << int(c.byte);
}

TEST(PageCoder, ShortInputsCodeAsTracedByHand)
{
    // Worked out from the coder's rules on paper (the first three step by
    // step, the others with a small model of the same rules):
    // "AA": 'A' (65, leaf 321) is LRLLLLRL from the root of a fresh tree =
    //   0x42; the splay after it lifts leaf 321 to RRRL, the second 'A'
    //   gives bits 1110 and the flushed byte 0x07.
    // "AB": 'B' (leaf 322) is then RRRRR = 0x1F.
    // FF FF: nine lefts (0x00 and one bit), then LRRRR in bits 1-5 = 0x3C.
    const struct {
        QByteArray plain, coded;
    } cases[] = {
        {QByteArray("AA"), QByteArray::fromHex("4207")},
        {QByteArray("AB"), QByteArray::fromHex("421f")},
        {QByteArray::fromHex("ffff"), QByteArray::fromHex("003c")},
        {QByteArray::fromHex("000000"), QByteArray::fromHex("800f")},
        {QByteArray("abc"), QByteArray::fromHex("463d01")},
        {QByteArray("aaaa"), QByteArray::fromHex("4645")},
        {QByteArray::fromHex("01020304"), QByteArray::fromHex("407f51")},
        {QByteArray("ORDE"), QByteArray::fromHex("0a67f402")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TBRCompress::CompressBytes(c.plain).toHex(), c.coded.toHex()) << c.plain.toHex().constData();
        // Expanding needs the count of plain bytes to return, because the last coded byte carries
        // padding bits.
        const auto back = TBRCompress::ExpandBytes(c.coded, c.plain.size());
        ASSERT_TRUE(back.has_value()) << c.plain.toHex().constData();
        EXPECT_EQ(back->toHex(), c.plain.toHex());
    }
}

TEST(PageCoder, ExpandsWhatItCompressed)
{
    QByteArray random(5000, '\0');
    // A fixed seed keeps the random data the same on every run.
    QRandomGenerator gen(7);
    for (char& c : random)
        c = char(gen.bounded(256));
    const QByteArray page = makePage(3).bytes();
    // The empty input checks that a zero-length round trip also succeeds.
    for (const QByteArray& data : {QByteArray(), QByteArray(4000, '\0'), random, page}) {
        const QByteArray coded = TBRCompress::CompressBytes(data);
        auto back = TBRCompress::ExpandBytes(coded, data.size());
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, data);
    }
    // 4000 zeros must code into under 600 bytes, and the recorded page must come out shorter than
    // its raw bytes.
    EXPECT_LT(TBRCompress::CompressBytes(QByteArray(4000, '\0')).size(), 600);
    EXPECT_LT(TBRCompress::CompressBytes(page).size(), page.size());
    // Asking for more bytes than the bits hold fails.
    const QByteArray coded = TBRCompress::CompressBytes(page);
    // Half the coded bits with the full size requested must give no value, not a short or padded
    // result.
    EXPECT_FALSE(TBRCompress::ExpandBytes(coded.left(coded.size() / 2), page.size()).has_value());
}

// The pages of the saved report kept in tests/reportengine/dados: recorded
// again here, command by command.
TBRRecordedPage referencePage(int n)
{
    // Repeats the saved pages' drawing commands in the same order with the same values; any change
    // in a value or in the order changes the bytes compared below.
    TBRRecordingCanvas c(QSize(794, 1123), 96);
    TBRFontInfo f;
    f.family = QStringLiteral("Arial");
    f.pointSize = 10;
    c.setFont(f);
    c.setPen(Qt::black, 1, Qt::SolidLine);
    c.setBrush(QColor(230, 230, 230), true);
    c.fillRect(38, 38, 756, 76);
    c.rectangle(38, 38, 756, 1085);
    c.line(38, 76, 756, 76);
    c.textOut(397, 45, TBRTextAlign::Center, QStringLiteral("Relação de Ordens - página %1").arg(n));
    for (int i = 0; i < 12; ++i) {
        c.textOut(45, 90 + 18 * i, TBRTextAlign::Left, QStringLiteral("%1  Cliente nº %2").arg(10000123 + i).arg(i));
        c.textOut(750, 90 + 18 * i, TBRTextAlign::Right, QStringLiteral("R$ %1,50").arg(100 * n + i));
    }
    QImage img(2, 2, QImage::Format_ARGB32);
    img.setPixel(0, 0, qRgba(255, 0, 0, 255));
    img.setPixel(1, 0, qRgba(0, 255, 0, 255));
    img.setPixel(0, 1, qRgba(0, 0, 255, 255));
    // One fully transparent pixel, so the stored image must keep its alpha to match.
    img.setPixel(1, 1, qRgba(0, 0, 0, 0));
    c.drawImage(600, 1000, 640, 1040, img);
    return c.page();
}

TEST(PageStore, ReportsSavedIn2026StillLoadAndSaveToTheSameBytes)
{
    // Saved by this program in December 2026, coded and raw: a change to
    // the coder, the file layout or the recorded commands shows here.
    testsupport::ScratchDir dir;
    for (const char* name : {"relatorio-2026-compactado.BRP", "relatorio-2026.BRP"}) {
        SCOPED_TRACE(name);
        const QString file = testsupport::sourcePath(QStringLiteral("tests/reportengine/dados/") + name);
        const QByteArray saved = readAll(file);
        ASSERT_FALSE(saved.isEmpty());
        TBRPageList list;
        list.LoadFromFile(file);
        ASSERT_EQ(list.PageCount(), 2);
        // The file's compression flag must match the name: only the "compactado" file is coded.
        EXPECT_EQ(list.Compression, QByteArray(name).contains("compactado"));
        EXPECT_EQ(list.CreationTime().date(), QDate(2026, 12, 12));
        // Page 2 is read before page 1 to check that pages are found by number rather than in
        // sequence.
        for (int n : {2, 1}) {
            const auto page = list.GetPage(n);
            ASSERT_TRUE(page.has_value());
            EXPECT_EQ(page->bytes(), referencePage(n).bytes()) << n;
            EXPECT_TRUE(page->containsText(QStringLiteral("Relação de Ordens - página %1").arg(n), true));
        }
        list.SaveToFile(dir.file(QStringLiteral("de-novo.BRP")));
        // Saving the loaded list must give the stored bytes again, creation time included.
        EXPECT_EQ(readAll(dir.file(QStringLiteral("de-novo.BRP"))), saved);
    }
}

TEST(PageStream, StaysInMemoryUpToTheLimitThenSpillsIntoATemporaryFile)
{
    QString temp;
    {
        // A limit of 100: exactly 100 bytes stay in memory, and the 101st moves everything into a
        // temporary file.
        TBRStream stream(100);
        stream.Write(QByteArray(100, 'a').constData(), 100);
        EXPECT_TRUE(stream.InMemory());
        EXPECT_TRUE(stream.TempFileName().isEmpty());
        stream.Write("b", 1);
        EXPECT_FALSE(stream.InMemory());
        temp = stream.TempFileName();
        EXPECT_TRUE(QFileInfo(temp).fileName().startsWith(QLatin1String("BRP"))) << temp.toStdString();
        EXPECT_TRUE(QFile::exists(temp));
        EXPECT_EQ(stream.Size(), 101);
        QByteArray back(101, '\0');
        stream.Seek(0);
        // Asking for 200 bytes returns only the 101 that exist.
        EXPECT_EQ(stream.Read(back.data(), 200), 101);
        EXPECT_EQ(back, QByteArray(100, 'a') + "b");
    }
    // The stream's temporary file is deleted when the stream is destroyed at the end of the block.
    EXPECT_FALSE(QFile::exists(temp));
}

TEST(PageStore, OnePageFileIsHeaderRecordAndBackLink)
{
    testsupport::ScratchDir dir;
    const TBRRecordedPage page = makePage(1);
    const QByteArray file = storeFile(dir, 1, false, QStringLiteral("um.BRP"));
    // 128 header bytes, an 8-byte record head (page number, then the offset of the next record),
    // the page bytes, and a 4-byte back link to the record's start.
    ASSERT_EQ(file.size(), 128 + 8 + page.bytes().size() + 4);
    EXPECT_EQ(qFromLittleEndian<quint16>(file.constData()), 3);
    EXPECT_EQ(qFromLittleEndian<quint16>(file.constData() + 2), 40);
    // The header keeps the page count at offset 8 and the compression flag at byte 25, which is 0
    // for raw pages.
    EXPECT_EQ(u32(file, 8), 1u);
    EXPECT_EQ(file[25], 0);
    EXPECT_EQ(u32(file, 128), 1u);
    // For the last page the next-record offset equals the file size.
    EXPECT_EQ(u32(file, 132), quint32(file.size()));
    EXPECT_EQ(file.mid(136, page.bytes().size()), page.bytes());
    EXPECT_EQ(u32(file, file.size() - 4), 128u);
    const double created = qFromLittleEndian<double>(file.constData() + 16);
    // The creation time is stored at offset 16 as a double count of days and must be within an
    // hour of now.
    EXPECT_NEAR(created, brDateTimeToDays(QDateTime::currentDateTime()), 1.0 / 24);
}

TEST(PageStore, PagesComeBackInAnyOrderRawAndCompressedAndAfterSpilling)
{
    for (bool compressed : {false, true}) {
        // Five pages exceed a 1000-byte limit, so that run spills into a temporary file while
        // 250000 keeps them in memory.
        for (qint64 limit : {qint64(250000), qint64(1000)}) {
            TBRPageList list;
            list.Compression = compressed;
            list.Start(limit);
            for (int i = 1; i <= 5; ++i)
                list.AddPage(makePage(i));
            list.Finish();
            EXPECT_EQ(list.Stream()->InMemory(), limit > 1000);
            ASSERT_EQ(list.PageCount(), 5);
            // Page 1 is read twice, the second time after others, so reading a page must not
            // depend on what was read before.
            for (int n : {5, 2, 1, 4, 3, 1}) {
                auto page = list.GetPage(n);
                ASSERT_TRUE(page.has_value()) << n;
                EXPECT_EQ(page->bytes(), makePage(n).bytes()) << n << " compressed " << compressed;
            }
            // Pages are numbered from 1; 0 and one past the count give no value.
            EXPECT_FALSE(list.GetPage(0).has_value());
            EXPECT_FALSE(list.GetPage(6).has_value());
            const QString temp = list.Stream()->TempFileName();
            list.Clear();
            // Clear must delete the temporary file, if the pages spilled into one.
            if (!temp.isEmpty()) {
                EXPECT_FALSE(QFile::exists(temp));
            }
        }
    }
}

TEST(PageStore, SavedFileLoadsBackAndSavesToTheSameBytes)
{
    testsupport::ScratchDir dir;
    for (bool compressed : {false, true}) {
        // Both passes save to the same name; storeFile overwrites it and returns the fresh bytes.
        const QByteArray saved = storeFile(dir, 4, compressed, QStringLiteral("a.BRP"));
        TBRPageList list;
        list.LoadFromFile(dir.file(QStringLiteral("a.BRP")));
        EXPECT_EQ(list.PageCount(), 4);
        EXPECT_EQ(list.Compression, compressed);
        for (int n = 1; n <= 4; ++n)
            EXPECT_EQ(list.GetPage(n)->bytes(), makePage(n).bytes());
        list.SaveToFile(dir.file(QStringLiteral("b.BRP")));
        EXPECT_EQ(readAll(dir.file(QStringLiteral("b.BRP"))), saved);
        if (compressed) {
            // The coded file must be smaller than the raw file of the same four pages.
            EXPECT_LT(saved.size(), storeFile(dir, 4, false, QStringLiteral("c.BRP")).size());
        }
    }
}

TEST(PageStore, FileWithTheOlderHeaderLoadsWithTheSamePages)
{
    testsupport::ScratchDir dir;
    for (bool compressed : {false, true}) {
        const QByteArray file = storeFile(dir, 3, compressed, QStringLiteral("novo.BRP"));
        writeAll(dir.file(QStringLiteral("velho.BRP")), danificados::withOldHeader(file));
        TBRPageList list;
        list.LoadFromFile(dir.file(QStringLiteral("velho.BRP")));
        // The file rewritten by withOldHeader loads with a header size of 124 instead of 128 and
        // gives the same pages.
        EXPECT_EQ(list.HeaderSize(), 124);
        ASSERT_EQ(list.PageCount(), 3);
        for (int n : {3, 1, 2})
            EXPECT_EQ(list.GetPage(n)->bytes(), makePage(n).bytes());
    }
}

TEST(PageStore, EmptyStoreSavesAFileOfNoPages)
{
    testsupport::ScratchDir dir;
    TBRPageList list;
    // Start with no pages and no Finish: the saved file is the 128-byte header alone and loads
    // back with no pages.
    list.Start(1000);
    list.SaveToFile(dir.file(QStringLiteral("vazio.BRP")));
    EXPECT_EQ(readAll(dir.file(QStringLiteral("vazio.BRP"))).size(), 128);
    TBRPageList back;
    back.LoadFromFile(dir.file(QStringLiteral("vazio.BRP")));
    EXPECT_EQ(back.PageCount(), 0);
}

TEST(PageStore, DamagedFilesAreRefusedAndTheShownPagesStay)
{
    testsupport::ScratchDir dir;
    const QByteArray raw = storeFile(dir, 3, false, QStringLiteral("raw.BRP"));
    const QByteArray coded = storeFile(dir, 3, true, QStringLiteral("coded.BRP"));
    // Page 1's next-record field holds the offset of page 2's record, the target of the page-2
    // damage cases.
    const int second = int(u32(raw, 132)); // start of page 2
    auto patched = [](QByteArray b, int at, quint32 v) {
        qToLittleEndian<quint32>(v, b.data() + at);
        return b;
    };
    QByteArray badCommand = raw;
    badCommand[136 + 16] = char(99); // the first command of page 1
    QByteArray badCoded = coded;
    // Overwrites 20 bytes inside page 1's coded data, just after its 8-byte record head.
    for (int i = 140; i < 160; ++i)
        badCoded[i] = char(0xFF);
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"header only, cut", raw.left(100)},
        {"cut in page 2", raw.left(second + 40)},
        {"last byte missing", raw.left(raw.size() - 1)},
        {"bytes after the last page", raw + "xyz"},
        {"unknown version", patched(raw, 0, 9)},
        {"more pages than stored", patched(raw, 8, 4)},
        {"fewer pages than stored", patched(raw, 8, 2)},
        {"negative page count", patched(raw, 8, 0xFFFFFFFF)},
        {"wrong page number", patched(raw, second, 7)},
        {"broken back link", patched(raw, second - 4, 5)},
        {"next record past the end", patched(raw, 132, quint32(raw.size() + 10))},
        {"unknown compression", [&] { QByteArray b = raw; b[25] = 2; return b; }()},
        {"damaged drawing command", badCommand},
        {"damaged coded bits", badCoded},
        {"not a saved report", QByteArray(4000, 'x')},
    };
    // The list holds page 42 before each load; every failed load must throw EBRError and leave
    // that page in place unchanged.
    TBRPageList shown;
    shown.Start(250000);
    shown.AddPage(makePage(42));
    shown.Finish();
    for (const Case& c : cases) {
        const QString file = dir.file(QStringLiteral("ruim.BRP"));
        writeAll(file, c.bytes);
        EXPECT_THROW(shown.LoadFromFile(file), EBRError) << c.what;
        ASSERT_EQ(shown.PageCount(), 1) << c.what;
        EXPECT_EQ(shown.GetPage(1)->bytes(), makePage(42).bytes()) << c.what;
    }
    // A missing file is refused the same way.
    EXPECT_THROW(shown.LoadFromFile(dir.file(QStringLiteral("nao-existe.BRP"))), EBRError);
}

TEST(PageStore, PipesAndDevicesAreRefusedUnread)
{
    testsupport::ScratchDir dir;
    const QStringList files = testsupport::arquivosNaoRegulares(dir, QStringLiteral("a.BRP"));
    ASSERT_FALSE(files.isEmpty());
    TBRPageList shown;
    shown.Start(250000);
    shown.AddPage(makePage(42));
    shown.Finish();
    for (const QString& file : files) {
        try {
            shown.LoadFromFile(file);
            ADD_FAILURE() << file.toStdString() << " loaded";
        } catch (const EBRError& e) {
            // The exact message names the file, so the test checks the whole text.
            EXPECT_EQ(e.message(), QStringLiteral("Não foi possível abrir o arquivo %1: não é um arquivo comum").arg(file));
        }
        EXPECT_EQ(shown.PageCount(), 1);
    }
}

TEST(PageStore, WriteFailuresAreReported)
{
    testsupport::ScratchDir dir;
    TBRPageList list;
    list.Start(1000);
    list.AddPage(makePage(1));
    list.Finish();
    list.SaveToFile(dir.file(QStringLiteral("um.BRP")));
    // A path inside a missing folder and a path that is a folder both throw.
    EXPECT_THROW(list.SaveToFile(dir.file(QStringLiteral("sem/pasta/x.BRP"))), EBRError);
    EXPECT_THROW(list.SaveToFile(dir.path()), EBRError);

    // No temporary file can be made (the folder for them is a file): adding
    // the page that passes the limit fails.
    const QByteArray tmp = qgetenv("TMPDIR");
    // TMPDIR points at a regular file, so no temporary file can be made. With a 100-byte limit the
    // first page already passes it, AddPage throws and the count stays 0.
    qputenv("TMPDIR", dir.file(QStringLiteral("um.BRP")).toLocal8Bit());
    TBRPageList spilling;
    spilling.Start(100);
    EXPECT_THROW(spilling.AddPage(makePage(1)), EBRError);
    EXPECT_EQ(spilling.PageCount(), 0);
    // qgetenv gives a null array when the variable was unset, so it is unset again instead of
    // being set to empty.
    if (tmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmp);
}

TEST(Outline, DeeperEntriesGoUnderTheLastNodeOneLevelUp)
{
    TBROutline outline;
    // E0 is top level with E1 and E2 under it, E3 goes under E2 (the last node one level up), E4
    // is top level and E5 goes under E4.
    const int levels[] = {0, 1, 1, 2, 0, 1};
    for (int i = 0; i < 6; ++i)
        outline.Add({QStringLiteral("E%1").arg(i), levels[i], QRect(i, i, 10, 10), i + 1, 100 + i});
    QTreeWidget tree;
    outline.FillTree(&tree);
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    QTreeWidgetItem* e0 = tree.topLevelItem(0);
    ASSERT_EQ(e0->childCount(), 2);
    EXPECT_EQ(e0->child(1)->text(0), QStringLiteral("E2"));
    ASSERT_EQ(e0->child(1)->childCount(), 1);
    EXPECT_EQ(e0->child(1)->child(0)->text(0), QStringLiteral("E3"));
    EXPECT_EQ(tree.topLevelItem(1)->child(0)->text(0), QStringLiteral("E5"));
    QRect rect;
    int page = 0;
    // Find looks entries up by their last value (100 + i); 103 is E3, with page 4 and rectangle
    // (3, 3, 10, 10), and 7 matches none.
    ASSERT_TRUE(outline.Find(103, &rect, &page));
    EXPECT_EQ(page, 4);
    EXPECT_EQ(rect, QRect(3, 3, 10, 10));
    EXPECT_FALSE(outline.Find(7, &rect, &page));
}
