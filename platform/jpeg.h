#pragma once
// JPEG pictures through libjpeg: encoding an image at a given quality and
// decoding bytes or files back into an image.  Nothing here throws; a
// failure comes back as an empty result with the reason in `erro`.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace jpeg {

// Limits of a picture read from outside: a larger one is refused before
// anything is decoded.  A side in pixels, the pixels of a picture, the
// memory a decoder may take, the size of a picture file.
constexpr qint64 kMaxLado = 30000;
constexpr qint64 kMaxPixels = 80'000'000;
constexpr qint64 kMaxBytesImagem = qint64(256) << 20;
constexpr qint64 kMaxBytesArquivo = qint64(256) << 20;

// Whether a picture of `largura` by `altura` pixels is within the sides and
// pixels that decode() accepts.
constexpr bool cabeNosLimites(qint64 largura, qint64 altura)
{
    return largura <= kMaxLado && altura <= kMaxLado && largura * altura <= kMaxPixels;
}

// True when `dados` start with the JPEG start-of-image marker.
bool hasSignature(const QByteArray& dados);

// `imagem` as a baseline JPEG at `qualidade` (1 to 100).  Grey images are
// written with one component, everything else as RGB; the image's dots per
// metre become the file's density in dots per inch.
QByteArray encode(const QImage& imagem, int qualidade, QString* erro = nullptr);

// The picture held by `dados`; a null image when they are not a JPEG that
// can be read.  Grey pictures come back as Format_Grayscale8, the others as
// Format_RGB888.
QImage decode(const QByteArray& dados, QString* erro = nullptr);

// The picture's size as its header declares it, read without decoding the
// picture; an invalid size (and `erro`) when the header cannot be read.
QSize headerSize(const QByteArray& dados, QString* erro = nullptr);

// Writes `imagem` to `arquivo` as a JPEG: the file appears whole or not at
// all (an earlier file of that name stays untouched on failure).
bool save(const QImage& imagem, const QString& arquivo, int qualidade, QString* erro = nullptr);

// Reads and decodes a JPEG file.
QImage load(const QString& arquivo, QString* erro = nullptr);

// The bytes of a picture file, refused (false, with `erro`) when the file
// cannot be read or is larger than kMaxBytesArquivo.
bool readFile(const QString& arquivo, QByteArray* dados, QString* erro = nullptr);

// Any picture (JPEG through decode above, the other formats through Qt's
// readers, under the same limits); a null image when it cannot be read.
QImage decodePicture(const QByteArray& dados, QString* erro = nullptr);
QImage loadPicture(const QString& arquivo, QString* erro = nullptr);
// The same picture made no larger than `caber` (aspect kept, never
// enlarged): a JPEG is decoded at a reduced scale where it can be, so a
// huge picture never takes its full size in memory.
QImage loadPictureFitting(const QString& arquivo, const QSize& caber, QString* erro = nullptr);

} // namespace jpeg
