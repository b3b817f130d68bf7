/*
 * Checks the JPEG module end to end. Colour and grey pictures round-trip with their size, pixel
 * format, resolution and flat colours kept. Lower quality gives fewer bytes. Input that is not a
 * JPEG is refused with a message. A failed save leaves the earlier file as it was.
 */
#include "jpeg.h"
#include "testsupport.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Four flat quarters of 32 by 24 pixels: red top left, green top right, blue bottom left, near
// white bottom right.
QImage quadros(QImage::Format formato)
{
    // four flat quarters: lossy coding keeps flat areas close to their colour
    QImage img(64, 48, QImage::Format_RGB888);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixelColor(x, y, x < 32 ? (y < 24 ? QColor(255, 0, 0) : QColor(0, 0, 255))
                                           : (y < 24 ? QColor(0, 160, 0) : QColor(250, 250, 250)));
    img.setDotsPerMeterX(11811); // 300 dpi
    img.setDotsPerMeterY(11811);
    // Converting at the end lets the grey case send the same picture through the grey path.
    return img.convertToFormat(formato);
}

bool perto(QColor a, QColor b, int tolerancia)
{
    return qAbs(a.red() - b.red()) <= tolerancia && qAbs(a.green() - b.green()) <= tolerancia
        && qAbs(a.blue() - b.blue()) <= tolerancia;
}

TEST(Jpeg, ColourAndGreyRoundTrip)
{
    for (const QImage::Format formato : {QImage::Format_RGB32, QImage::Format_Grayscale8}) {
        SCOPED_TRACE(int(formato));
        const QImage original = quadros(formato);
        QString erro;
        const QByteArray bytes = jpeg::encode(original, 90, &erro);
        ASSERT_FALSE(bytes.isEmpty()) << erro.toStdString();
        EXPECT_TRUE(jpeg::hasSignature(bytes));
        const QImage lida = jpeg::decode(bytes, &erro);
        ASSERT_FALSE(lida.isNull()) << erro.toStdString();
        EXPECT_EQ(lida.size(), original.size());
        EXPECT_EQ(lida.format(),
                  formato == QImage::Format_Grayscale8 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        // 11811 dots per metre times 0.0254 is 299.99, which rounds to 300, so the resolution
        // survives the round trip.
        EXPECT_EQ(qRound(lida.dotsPerMeterX() * 0.0254), 300);
        // Each sample point lies well inside its quarter, away from the edges where lossy coding
        // mixes colours.
        for (const QPoint p : {QPoint(8, 8), QPoint(50, 8), QPoint(8, 40), QPoint(50, 40)})
            EXPECT_TRUE(perto(lida.pixelColor(p), original.pixelColor(p), 12)) << p.x() << "," << p.y();
    }
}

TEST(Jpeg, LowerQualityGivesFewerBytes)
{
    QImage ruido(200, 200, QImage::Format_RGB888);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            ruido.setPixel(x, y, qRgb((x * 7 + y * 13) % 256, (x * y) % 256, (x ^ y) % 256));
    // On this busy picture, quality 10 must give under half the bytes of quality 90 and still
    // decode.
    EXPECT_LT(jpeg::encode(ruido, 10).size(), jpeg::encode(ruido, 90).size() / 2);
    EXPECT_FALSE(jpeg::decode(jpeg::encode(ruido, 10)).isNull());
}

TEST(Jpeg, WhatIsNoJpegIsRefused)
{
    QByteArray valido = jpeg::encode(quadros(QImage::Format_RGB32), 80);
    const QByteArray casos[] = {
        QByteArray(),
        QByteArray("GIF89a pretending"),
        QByteArray("\xFF\xD8\xFF\xE0jpeg", 8),  // a signature and nothing behind it
        valido.left(20),                         // cut inside the header
    };
    for (const QByteArray& dados : casos) {
        QString erro;
        EXPECT_TRUE(jpeg::decode(dados, &erro).isNull());
        EXPECT_FALSE(erro.isEmpty());
    }
}

TEST(Jpeg, SaveWritesWholeFileOrNothing)
{
    testsupport::ScratchDir dir;
    const QString arquivo = dir.file("foto.jpg");
    QString erro;
    ASSERT_TRUE(jpeg::save(quadros(QImage::Format_RGB32), arquivo, 50, &erro)) << erro.toStdString();
    const QImage lida = jpeg::load(arquivo, &erro);
    EXPECT_EQ(lida.size(), QSize(64, 48));

    // A save into a missing directory fails with a message and leaves no file. A null image is
    // refused too, and the earlier foto.jpg still loads at full size.
    EXPECT_FALSE(jpeg::save(quadros(QImage::Format_RGB32), dir.file("nao/existe/foto.jpg"), 50, &erro));
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.file("nao/existe/foto.jpg")));
    EXPECT_FALSE(jpeg::save(QImage(), arquivo, 50, &erro));
    EXPECT_EQ(jpeg::load(arquivo).size(), QSize(64, 48)); // the earlier file stays
    EXPECT_TRUE(jpeg::load(dir.file("nenhum.jpg"), &erro).isNull());
}

} // namespace
