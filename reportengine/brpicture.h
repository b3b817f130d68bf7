#pragma once
// Pictures of the report controls: decoding the bytes of a blob field (JPEG
// through libjpeg, the other formats through Qt's readers) and drawing a
// picture into a device rectangle of a report canvas.

#include <QByteArray>
#include <QImage>

class TBRCanvas;

// Whether the bytes start with a JPEG signature.
bool brIsJpeg(const QByteArray& bytes);
// Decodes a JPEG (grey, colour or CMYK) into RGB888; a null image when the
// data is not a readable JPEG or larger than a picture may be.
QImage brDecodeJpeg(const QByteArray& bytes);
// Decodes a picture (JPEG, BMP, PNG, GIF, ICO); a null image when the bytes
// are empty or not a picture.
QImage brLoadPicture(const QByteArray& bytes);

// Draws `image` stretched over (l, t, r, b) in device pixels.  A picture
// much larger than the rectangle is reduced first, so a recorded page keeps
// only the pixels it shows.
void brDrawPicture(TBRCanvas* canvas, int l, int t, int r, int b, const QImage& image);
