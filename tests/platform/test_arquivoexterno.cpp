// Files from outside: only regular files are read, a pipe never holds the
// reader, a device is never read, and limits count the bytes read.

#include "arquivoexterno.h"
#include "jpeg.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Writes the bytes whole and fails the test on a short write.
void grava(const QString& caminho, const QByteArray& bytes)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Returns an empty path when the link cannot be made; callers assert on that.
QString linkPara(const testsupport::ScratchDir& dir, const char* alvo, const QString& nome)
{
    const QString caminho = dir.file(nome);
    // The path is encoded for the file system before the symlink call.
    if (::symlink(alvo, QFile::encodeName(caminho).constData()) != 0)
        return QString();
    return caminho;
}

} // namespace

TEST(ArquivoExterno, RegularFilesAreReadWholeUpToTheLimit)
{
    testsupport::ScratchDir dir;
    const QString a = dir.file(QStringLiteral("dez.bin"));
    grava(a, QByteArray("0123456789"));
    QByteArray dados;
    // The limit 10 equals the file size, so reading exactly up to the limit is accepted.
    arquivoexterno::Resultado r = arquivoexterno::le(a, 10, &dados);
    EXPECT_TRUE(r.ok()) << r.motivo.toStdString();
    EXPECT_EQ(dados, QByteArray("0123456789"));
    // one byte over the limit: refused, nothing handed back
    r = arquivoexterno::le(a, 9, &dados);
    EXPECT_EQ(r.falha, arquivoexterno::Falha::GrandeDemais);
    EXPECT_TRUE(dados.isEmpty());
    // an empty file is a file
    const QString vazio = dir.file(QStringLiteral("vazio.bin"));
    grava(vazio, QByteArray());
    EXPECT_TRUE(arquivoexterno::le(vazio, 10, &dados).ok());
    EXPECT_TRUE(dados.isEmpty());
    // a link to a regular file is followed
    const QString link = linkPara(dir, QFile::encodeName(a).constData(), QStringLiteral("link.bin"));
    ASSERT_FALSE(link.isEmpty());
    EXPECT_TRUE(arquivoexterno::le(link, 10, &dados).ok());
    EXPECT_EQ(dados, QByteArray("0123456789"));
    // missing
    r = arquivoexterno::le(dir.file(QStringLiteral("nada.bin")), 10, &dados);
    // A missing file is reported as an open failure, and the result carries a reason text.
    EXPECT_EQ(r.falha, arquivoexterno::Falha::Abertura);
    EXPECT_FALSE(r.motivo.isEmpty());
}

TEST(ArquivoExterno, TheLimitCountsTheBytesReadNotTheSizeGiven)
{
    // Files of /proc are regular files of size 0 that hold text.
    const QString maps = QStringLiteral("/proc/self/maps");
    QFile probe(maps);
    // Skips unless /proc/self/maps opens and reports size 0, since the test relies on exactly
    // that.
    if (!probe.open(QIODevice::ReadOnly) || probe.size() != 0)
        GTEST_SKIP() << "no /proc here";
    probe.close();
    QByteArray dados;
    const arquivoexterno::Resultado r = arquivoexterno::le(maps, 10, &dados);
    // The declared size is 0, yet the 10-byte limit is still exceeded; the bytes actually read are
    // what is counted.
    EXPECT_EQ(r.falha, arquivoexterno::Falha::GrandeDemais);
    EXPECT_TRUE(dados.isEmpty());
    // With a 1 MiB limit the same file reads in full, and it holds more than 10 bytes.
    EXPECT_TRUE(arquivoexterno::le(maps, 1 << 20, &dados).ok());
    EXPECT_GT(dados.size(), 10);
}

TEST(ArquivoExterno, PipesDevicesAndFoldersAreRefusedUnread)
{
    testsupport::ScratchDir dir;
    // The helper's non-regular paths all carry a picture name, so the name does not get them read.
    QStringList arquivos = testsupport::arquivosNaoRegulares(dir, QStringLiteral("foto.jpg"));
    ASSERT_FALSE(arquivos.isEmpty());
    const QString pasta = dir.file(QStringLiteral("pasta.jpg"));
    ASSERT_TRUE(QDir().mkpath(pasta));
    // A folder, also named like a picture, is added to the paths to refuse.
    arquivos << pasta;
    for (const QString& caminho : arquivos) {
        QByteArray dados;
        const arquivoexterno::Resultado r = arquivoexterno::le(caminho, 1 << 20, &dados);
        EXPECT_EQ(r.falha, arquivoexterno::Falha::NaoRegular) << caminho.toStdString();
        EXPECT_FALSE(r.motivo.isEmpty());
        EXPECT_TRUE(dados.isEmpty());
        QFile f;
        // abre refuses the same paths and leaves the QFile closed.
        EXPECT_EQ(arquivoexterno::abre(caminho, f).falha, arquivoexterno::Falha::NaoRegular);
        EXPECT_FALSE(f.isOpen());
    }
}

TEST(ArquivoExterno, OpenedForReadingPieceByPiece)
{
    testsupport::ScratchDir dir;
    const QString a = dir.file(QStringLiteral("a.bin"));
    grava(a, QByteArray("abcdef"));
    QFile f;
    const arquivoexterno::Resultado r = arquivoexterno::abre(a, f);
    ASSERT_TRUE(r.ok()) << r.motivo.toStdString();
    // The reported size matches the six bytes written.
    EXPECT_EQ(r.tamanho, 6);
    EXPECT_EQ(f.size(), 6);
    EXPECT_EQ(f.read(3), QByteArray("abc"));
    // The opened file allows seeking, so it can be read in pieces at any offset.
    ASSERT_TRUE(f.seek(4));
    EXPECT_EQ(f.readAll(), QByteArray("ef"));
}

TEST(ArquivoExterno, PictureReadersRefuseALinkToADevice)
{
    testsupport::ScratchDir dir;
    const QStringList arquivos = testsupport::arquivosNaoRegulares(dir, QStringLiteral("foto.jpg"));
    ASSERT_FALSE(arquivos.isEmpty());
    for (const QString& a : arquivos) {
        QByteArray dados;
        QString erro;
        EXPECT_FALSE(jpeg::readFile(a, &dados, &erro));
        // readFile gives this exact reason text for a non-regular file.
        EXPECT_EQ(erro, QStringLiteral("não é um arquivo comum"));
        EXPECT_TRUE(dados.isEmpty());
        erro.clear();
        // Every picture loader refuses too; loadPicture also sets a reason.
        EXPECT_TRUE(jpeg::loadPicture(a, &erro).isNull());
        EXPECT_FALSE(erro.isEmpty());
        EXPECT_TRUE(jpeg::load(a).isNull());
        EXPECT_TRUE(jpeg::loadPictureFitting(a, QSize(100, 100)).isNull());
    }
}

TEST(ArquivoExterno, AHugeDeclaredPictureIsKeptAtTheSizeAsked)
{
    // A few hundred bytes declaring 30000 x 2666 pixels (accepted: under
    // 30000 a side and 80 million pixels).  The data runs out at once; the
    // rest is grey.
    const QByteArray bytes = testsupport::jpegDeclarando(30000, 2666);
    ASSERT_FALSE(bytes.isEmpty());
    // The file is under 1000 bytes, yet it declares the large picture.
    EXPECT_LT(bytes.size(), 1000);
    testsupport::ScratchDir dir;
    const QString arquivo = dir.file(QStringLiteral("enorme.jpg"));
    grava(arquivo, bytes);
    QString erro;
    const QImage img = jpeg::loadPictureFitting(arquivo, QSize(1280, 1024), &erro);
    ASSERT_FALSE(img.isNull()) << erro.toStdString();
    // 30000 x 2666 fitted into 1280 x 1024: width 1280, height 2666 * 1280 / 30000 = 113.7
    EXPECT_EQ(img.width(), 1280);
    EXPECT_LE(img.height(), 114);
    EXPECT_GE(img.height(), 113);
    // a small picture is never enlarged
    const QString normal = dir.file(QStringLiteral("normal.jpg"));
    QImage pequena(16, 16, QImage::Format_RGB888);
    pequena.fill(Qt::red);
    grava(normal, jpeg::encode(pequena, 80));
    // A 16 x 16 picture keeps its size inside a 1280 x 1024 box.
    EXPECT_EQ(jpeg::loadPictureFitting(normal, QSize(1280, 1024)).size(), QSize(16, 16));
}
