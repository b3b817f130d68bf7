// Damaged pictures and settings files: a picture claiming an absurd size,
// a cut one, and a mutation run over small valid files, each read in a child
// process with a memory cap and a time limit.

#include "fuzzing.h"
#include "inifile.h"
#include "jpeg.h"
#include "testsupport.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <gtest/gtest.h>

namespace {

// Each pixel comes from its own coordinates, so neighbouring blocks differ and the encoder has
// real detail to code. The modulo keeps every channel within 0..255; for example x = 60 gives red
// 300 % 256 = 44.
QImage amostra(int w = 48, int h = 32)
{
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 5) % 256, (y * 7) % 256, (x * y) % 256));
    return img;
}

// Encodes through Qt's own writer instead of jpeg::encode, which is how these tests get
// progressive JPEGs, PNGs and BMPs; the bytes go to memory, not to a file.
QByteArray escrito(const QImage& img, const char* formato, bool progressivo = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter w(&buffer, formato);
    w.setProgressiveScanWrite(progressivo);
    w.write(img);
    return bytes;
}

// The same JPEG with its frame header (SOF0 or SOF2) claiming w by h.
QByteArray comTamanho(QByteArray jpg, int w, int h)
{
    // The search starts past the two-byte start-of-image marker and needs i + 8 in range. Only the
    // first frame header found is changed. After the marker, two length bytes and the precision
    // byte, the height is in i+5..i+6 and the width in i+7..i+8, high byte first. 40000 becomes
    // 156 and 64, since 156 * 256 + 64 = 40000.
    for (int i = 2; i + 9 < jpg.size(); ++i) {
        if (quint8(jpg[i]) == 0xFF && (quint8(jpg[i + 1]) == 0xC0 || quint8(jpg[i + 1]) == 0xC2)) {
            jpg[i + 5] = char(h >> 8);
            jpg[i + 6] = char(h & 0xFF);
            jpg[i + 7] = char(w >> 8);
            jpg[i + 8] = char(w & 0xFF);
            return jpg;
        }
    }
    // The test is marked failed, but the unchanged bytes are still returned, so the caller's run
    // goes on.
    ADD_FAILURE() << "no frame header";
    return jpg;
}

QByteArray lido(const QString& arquivo)
{
    QFile f(arquivo);
    // A file that cannot be opened yields an empty array, which is then decoded as input.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(DamagedPicture, AbsurdSizeIsRefusedBeforeDecoding)
{
    const QByteArray base = jpeg::encode(amostra(), 80);
    const QByteArray progressivo = escrito(amostra(), "JPG", true);
    // The undamaged progressive picture must decode, so any refusal below comes from the claimed
    // size.
    ASSERT_FALSE(jpeg::decode(progressivo).isNull());
    const struct {
        const char* caso;
        QByteArray dados;
        const char* tamanho;
    } casos[] = {
        {"65500 by 65500", comTamanho(base, 65500, 65500), "65500x65500"},
        {"40000 by 10", comTamanho(base, 40000, 10), "40000x10"},
        {"10000 by 9000", comTamanho(base, 10000, 9000), "10000x9000"},
        {"progressive 30000 by 30000", comTamanho(progressivo, 30000, 30000), "30000x30000"},
    };
    for (const auto& c : casos) {
        // Both decoders must return null before the message is weighed; a load by either one ends
        // as ExitLoaded.
        const fuzzing::Outcome o = fuzzing::runIsolated([&] {
            QString erro;
            if (!jpeg::decode(c.dados, &erro).isNull() || !jpeg::decodePicture(c.dados).isNull())
                return int(fuzzing::ExitLoaded);
            // The message must name the claimed size as width x height; a refusal for any other
            // reason counts as wrong.
            return erro == QStringLiteral("imagem grande demais (%1)").arg(QLatin1String(c.tamanho))
                ? int(fuzzing::ExitRefused)
                : int(fuzzing::ExitWrong);
        });
        EXPECT_EQ(o.exitCode, int(fuzzing::ExitRefused)) << c.caso << ": " << o.describe();
    }
}

TEST(DamagedPicture, ProgressivePictureOfTooManyScansIsRefused)
{
    // A real progressive picture with its last scan repeated 600 times.
    const QByteArray p = escrito(amostra(), "JPG", true);
    // Keeps the offset of the last start-of-scan marker; if none is found it stays -1 and the
    // assert stops the test.
    qsizetype ultima = -1;
    for (qsizetype i = 2; i + 1 < p.size(); ++i)
        if (quint8(p[i]) == 0xFF && quint8(p[i + 1]) == 0xDA)
            ultima = i;
    ASSERT_GT(ultima, 0);
    // The two-byte end-of-image marker is taken off, 600 copies of the last scan are appended, and
    // the marker is put back, so the copies sit where scans are expected.
    QByteArray muitas = p.left(p.size() - 2);
    for (int k = 0; k < 600; ++k)
        muitas += p.mid(ultima, p.size() - 2 - ultima);
    muitas += p.right(2);
    // At 4000 by 4000 the luma alone is 500 by 500 blocks, 250000 a scan; 128 scans walk 32
    // million blocks.
    const struct {
        QByteArray dados;
        const char* erro;
    } casos[] = {
        {muitas, "imagem com varreduras demais (501)"},
        // 250000 blocks a scan: refused once 32 million blocks are walked
        {comTamanho(muitas, 4000, 4000), "imagem com varreduras demais (129)"},
    };
    for (const auto& c : casos) {
        const fuzzing::Outcome o = fuzzing::runIsolated([&] {
            QString erro;
            if (!jpeg::decode(c.dados, &erro).isNull())
                return int(fuzzing::ExitLoaded);
            return erro == QLatin1String(c.erro) ? int(fuzzing::ExitRefused) : int(fuzzing::ExitWrong);
        });
        EXPECT_EQ(o.exitCode, int(fuzzing::ExitRefused)) << c.erro << ": " << o.describe();
    }
}

TEST(DamagedPicture, CutPictureKeepsWhatItHasAndStopsWhereItsDataEnds)
{
    // A picture cut in half: the top stays, the rows after the cut are grey.
    const QImage original = amostra(64, 64);
    const QByteArray inteiro = jpeg::encode(original, 95);
    // Half the bytes cuts the coded data, yet decode must still return a full-size image.
    const QImage metade = jpeg::decode(inteiro.left(inteiro.size() / 2));
    ASSERT_FALSE(metade.isNull());
    ASSERT_EQ(metade.size(), original.size());
    // Pixel (3, 2) lies in the first row of blocks, which is decoded before the cut.
    EXPECT_LT(qAbs(qRed(metade.pixel(3, 2)) - qRed(original.pixel(3, 2))), 16);
    EXPECT_EQ(metade.pixel(60, 63), qRgb(0x80, 0x80, 0x80));

    // A few hundred bytes that claim 70 million pixels: decoded up to where
    // the bytes end, well within the time and memory limits.
    const QByteArray pequeno = comTamanho(jpeg::encode(amostra(), 80), 10000, 7000);
    const fuzzing::Outcome o = fuzzing::runIsolated([&] {
        const QImage img = jpeg::decode(pequeno);
        // Counts as loaded only if the whole claimed size comes back with a grey far corner, so
        // rows past the data were filled, not decoded.
        return img.size() == QSize(10000, 7000) && img.pixel(9999, 6999) == qRgb(0x80, 0x80, 0x80)
            ? int(fuzzing::ExitLoaded)
            : int(fuzzing::ExitWrong);
    });
    EXPECT_EQ(o.exitCode, int(fuzzing::ExitLoaded)) << o.describe();
}

TEST(DamagedPicture, PictureFileOverTheLimitIsRefusedUnread)
{
    testsupport::ScratchDir dir;
    const QString arquivo = dir.file(QStringLiteral("grande.jpg"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(jpeg::encode(amostra(), 80));
    // Resizing makes the file one byte over the limit without writing those bytes; where that
    // fails, the test is skipped.
    if (!f.resize(jpeg::kMaxBytesArquivo + 1)) {
        GTEST_SKIP() << "no sparse file here: " << f.errorString().toStdString();
    }
    f.close();
    QString erro;
    // Both loaders must refuse, and loadPicture's message names the file's byte count.
    EXPECT_TRUE(jpeg::loadPicture(arquivo, &erro).isNull());
    EXPECT_EQ(erro, QStringLiteral("arquivo grande demais para uma imagem (%1 bytes)").arg(jpeg::kMaxBytesArquivo + 1));
    EXPECT_TRUE(jpeg::load(arquivo).isNull());
}

TEST(DamagedPicture, Fuzz)
{
    testsupport::ScratchDir dir;
    const QImage img = amostra();
    // The PNG and BMP seeds give loadPicture input that is not JPEG; the JPEG seeds cover
    // baseline, grey and progressive coding.
    const QList<QByteArray> sementes = {jpeg::encode(img, 80),
                                        jpeg::encode(img.convertToFormat(QImage::Format_Grayscale8), 80),
                                        escrito(img, "JPG", true), escrito(img, "PNG"), escrito(img, "BMP")};
    fuzzing::campaign(QStringLiteral("picture"), sementes, dir.file(QStringLiteral("entrada")), 2000,
                      [](const QString& arquivo) {
                          QString erro;
                          const QImage a = jpeg::loadPicture(arquivo, &erro);
                          if (a.isNull() && erro.isEmpty())
                              return int(fuzzing::ExitWrong); // a refusal says why
                          // The raw decoder also runs on the same bytes, but its result is
                          // ignored; only loadPicture's outcome sets the exit code.
                          jpeg::decode(lido(arquivo));
                          return a.isNull() ? int(fuzzing::ExitRefused) : int(fuzzing::ExitLoaded);
                      });
}

TEST(DamagedSettingsFile, Fuzz)
{
    testsupport::ScratchDir dir;
    const QByteArray semente = "[TARNELO]\r\nCAMINHO=/dados/DADOS.FDB\r\nEMP=S\r\nSENHA=x\r\nTERMINAL=01\r\n"
                               "DOC=/dados/Docs\r\nEMPRESA001=Oficina Central\r\nCAMINHO001=servidor:/dados/A.FDB\r\n"
                               "; comentário\r\n\r\n[OUTRA]\r\nCHAVE=valor\r\n";
    // The second seed is the first 40 bytes: 11 of section header and 26 of the CAMINHO line leave
    // "EMP" cut before its '='.
    fuzzing::campaign(QStringLiteral("settings"), {semente, semente.left(40)}, dir.file(QStringLiteral("Banco.ini")),
                      400, [](const QString& arquivo) {
                          try {
                              // Every key is read and EMP is written; a fresh IniFile then must
                              // read N back from disk.
                              IniFile ini(arquivo);
                              for (const QString& k : ini.keys(QStringLiteral("TARNELO")))
                                  ini.readString(QStringLiteral("TARNELO"), k, QString());
                              ini.readString(QStringLiteral("TARNELO"), QStringLiteral("CAMINHO"), QString());
                              ini.writeString(QStringLiteral("TARNELO"), QStringLiteral("EMP"), QStringLiteral("N"));
                              IniFile relido(arquivo);
                              return relido.readString(QStringLiteral("TARNELO"), QStringLiteral("EMP"), QString())
                                      == QLatin1String("N")
                                  ? int(fuzzing::ExitLoaded)
                                  : int(fuzzing::ExitWrong);
                          } catch (const IniError&) {
                              return int(fuzzing::ExitRefused);
                          }
                      });
}
