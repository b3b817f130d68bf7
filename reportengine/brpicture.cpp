#include "brpicture.h"

#include "brcanvas.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>

namespace {
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg's default handler ends the process; a damaged picture must only
// fail to load.
void jpegErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void jpegSilent(j_common_ptr, int) {}
} // namespace

bool brIsJpeg(const QByteArray& bytes)
{
    return bytes.size() >= 3 && quint8(bytes[0]) == 0xFF && quint8(bytes[1]) == 0xD8 && quint8(bytes[2]) == 0xFF;
}

QImage brDecodeJpeg(const QByteArray& bytes)
{
    if (!brIsJpeg(bytes))
        return {};
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegSilent;
    // Everything the jump may skip lives outside this frame's registers.
    QImage* volatile result = new QImage;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        delete result;
        return {};
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()), (unsigned long)bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const int w = int(cinfo.output_width), h = int(cinfo.output_height);
    *result = QImage(w, h, QImage::Format_RGB888);
    if (result->isNull()) {
        jpeg_destroy_decompress(&cinfo);
        delete result;
        return {};
    }
    // The row buffer belongs to libjpeg, which frees it even after an error.
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                JDIMENSION(w * cinfo.output_components), 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = int(cinfo.output_scanline);
        jpeg_read_scanlines(&cinfo, row, 1);
        uchar* out = result->scanLine(y);
        const uchar* in = row[0];
        if (cmyk) {
            // Adobe writes CMYK inverted: the stored values are 255 - ink.
            for (int x = 0; x < w; ++x) {
                const int k = in[4 * x + 3];
                out[3 * x] = uchar(in[4 * x] * k / 255);
                out[3 * x + 1] = uchar(in[4 * x + 1] * k / 255);
                out[3 * x + 2] = uchar(in[4 * x + 2] * k / 255);
            }
        } else {
            memcpy(out, in, size_t(w) * 3);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    QImage image = std::move(*result);
    delete result;
    return image;
}

QImage brLoadPicture(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    if (brIsJpeg(bytes))
        return brDecodeJpeg(bytes);
    return QImage::fromData(bytes);
}

void brDrawPicture(TBRCanvas* canvas, int l, int t, int r, int b, const QImage& image)
{
    if (!canvas || image.isNull() || r <= l || b <= t)
        return;
    const int w = r - l, h = b - t;
    if (image.width() > 2 * w || image.height() > 2 * h)
        canvas->drawImage(l, t, r, b,
                          image.scaled(qMin(image.width(), w), qMin(image.height(), h), Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation));
    else
        canvas->drawImage(l, t, r, b, image);
}
