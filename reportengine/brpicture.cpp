/*
 * Turns blob bytes into images and draws them on a report canvas. Bytes starting with the JPEG
 * signature go to brDecodeJpeg, which turns grey output into RGB888. All other bytes go to the
 * general picture decoder.
 */
#include "brpicture.h"

#include "brcanvas.h"

#include "jpeg.h"

bool brIsJpeg(const QByteArray& bytes)
{
    return bytes.size() >= 3 && quint8(bytes[0]) == 0xFF && quint8(bytes[1]) == 0xD8 && quint8(bytes[2]) == 0xFF;
}

QImage brDecodeJpeg(const QByteArray& bytes)
{
    if (!brIsJpeg(bytes))
        return {};
    const QImage image = jpeg::decode(bytes);
    return image.format() == QImage::Format_Grayscale8 ? image.convertToFormat(QImage::Format_RGB888) : image;
}

QImage brLoadPicture(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    if (brIsJpeg(bytes))
        return brDecodeJpeg(bytes);
    return jpeg::decodePicture(bytes);
}

void brDrawPicture(TBRCanvas* canvas, int l, int t, int r, int b, const QImage& image)
{
    if (!canvas || image.isNull() || r <= l || b <= t)
        return;
    const int w = r - l, h = b - t;
    // A picture is reduced only past twice the rectangle. A 700-pixel-wide image in a 300-pixel
    // rectangle is scaled to 300, while a 500-pixel one is drawn as is.
    if (image.width() > 2 * w || image.height() > 2 * h)
        canvas->drawImage(l, t, r, b,
                          image.scaled(qMin(image.width(), w), qMin(image.height(), h), Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation));
    else
        canvas->drawImage(l, t, r, b, image);
}
