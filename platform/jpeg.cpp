#include "jpeg.h"

#include <QFile>
#include <QSaveFile>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <jpeglib.h>

namespace jpeg {
namespace {

// libjpeg reports fatal errors through error_exit, which must not return:
// it jumps back to the caller's setjmp with the library's message kept.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf salto;
    char mensagem[JMSG_LENGTH_MAX];
};

void errorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->mensagem);
    std::longjmp(err->salto, 1);
}

void outputMessage(j_common_ptr)
{
    // warnings (corrupt data that could still be read) stay quiet
}

void setupErrors(ErrorManager& err)
{
    jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.output_message = outputMessage;
    err.mensagem[0] = '\0';
}

void setError(QString* erro, const QString& texto)
{
    if (erro)
        *erro = texto;
}

// Everything a jump can reach lives here, outside the function that calls
// setjmp, so no local of that function is changed between setjmp and the jump.
struct Decoder {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    const QByteArray* dados = nullptr;
    QImage imagem;
    std::vector<unsigned char> linhaCmyk;
    bool criado = false;
};

bool runDecoder(Decoder& d)
{
    d.cinfo.err = &d.err.pub;
    setupErrors(d.err);
    if (setjmp(d.err.salto))
        return false;
    jpeg_create_decompress(&d.cinfo);
    d.criado = true;
    jpeg_mem_src(&d.cinfo, reinterpret_cast<const unsigned char*>(d.dados->constData()),
                 static_cast<unsigned long>(d.dados->size()));
    jpeg_read_header(&d.cinfo, TRUE);
    const bool cinza = d.cinfo.jpeg_color_space == JCS_GRAYSCALE;
    const bool cmyk = d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK;
    d.cinfo.out_color_space = cinza ? JCS_GRAYSCALE : (cmyk ? JCS_CMYK : JCS_RGB);
    jpeg_start_decompress(&d.cinfo);
    const int largura = int(d.cinfo.output_width);
    const int altura = int(d.cinfo.output_height);
    d.imagem = QImage(largura, altura, cinza ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (d.imagem.isNull()) {
        std::snprintf(d.err.mensagem, sizeof d.err.mensagem, "imagem grande demais (%dx%d)", largura, altura);
        return false;
    }
    d.linhaCmyk.resize(cmyk ? size_t(largura) * 4 : 0);
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        const int y = int(d.cinfo.output_scanline);
        unsigned char* destino = d.imagem.scanLine(y);
        JSAMPROW linha = cmyk ? d.linhaCmyk.data() : destino;
        jpeg_read_scanlines(&d.cinfo, &linha, 1);
        if (cmyk) {
            // CMYK pictures are stored inverted (the Adobe convention)
            for (int x = 0; x < largura; ++x) {
                const unsigned char* p = &d.linhaCmyk[size_t(x) * 4];
                destino[x * 3 + 0] = static_cast<unsigned char>(p[0] * p[3] / 255);
                destino[x * 3 + 1] = static_cast<unsigned char>(p[1] * p[3] / 255);
                destino[x * 3 + 2] = static_cast<unsigned char>(p[2] * p[3] / 255);
            }
        }
    }
    if (d.cinfo.density_unit == 1 || d.cinfo.density_unit == 2) {
        // dots per inch or per centimetre
        const double fator = d.cinfo.density_unit == 1 ? 100.0 / 2.54 : 100.0;
        if (d.cinfo.X_density > 0)
            d.imagem.setDotsPerMeterX(int(d.cinfo.X_density * fator + 0.5));
        if (d.cinfo.Y_density > 0)
            d.imagem.setDotsPerMeterY(int(d.cinfo.Y_density * fator + 0.5));
    }
    jpeg_finish_decompress(&d.cinfo);
    return true;
}

struct Encoder {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    const QImage* imagem = nullptr;
    int qualidade = 75;
    unsigned char* saida = nullptr;
    unsigned long tamanho = 0;
    bool criado = false;
};

bool runEncoder(Encoder& e)
{
    e.cinfo.err = &e.err.pub;
    setupErrors(e.err);
    if (setjmp(e.err.salto))
        return false;
    jpeg_create_compress(&e.cinfo);
    e.criado = true;
    jpeg_mem_dest(&e.cinfo, &e.saida, &e.tamanho);
    const QImage& img = *e.imagem;
    const bool cinza = img.format() == QImage::Format_Grayscale8;
    e.cinfo.image_width = JDIMENSION(img.width());
    e.cinfo.image_height = JDIMENSION(img.height());
    e.cinfo.input_components = cinza ? 1 : 3;
    e.cinfo.in_color_space = cinza ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&e.cinfo);
    jpeg_set_quality(&e.cinfo, e.qualidade, TRUE);
    if (img.dotsPerMeterX() > 0 && img.dotsPerMeterY() > 0) {
        e.cinfo.density_unit = 1; // dots per inch
        e.cinfo.X_density = UINT16(img.dotsPerMeterX() * 0.0254 + 0.5);
        e.cinfo.Y_density = UINT16(img.dotsPerMeterY() * 0.0254 + 0.5);
    }
    jpeg_start_compress(&e.cinfo, TRUE);
    while (e.cinfo.next_scanline < e.cinfo.image_height) {
        JSAMPROW linha = const_cast<unsigned char*>(img.constScanLine(int(e.cinfo.next_scanline)));
        jpeg_write_scanlines(&e.cinfo, &linha, 1);
    }
    jpeg_finish_compress(&e.cinfo);
    return true;
}

} // namespace

bool hasSignature(const QByteArray& dados)
{
    return dados.size() >= 3 && uchar(dados[0]) == 0xFF && uchar(dados[1]) == 0xD8 && uchar(dados[2]) == 0xFF;
}

QByteArray encode(const QImage& imagem, int qualidade, QString* erro)
{
    if (imagem.isNull()) {
        setError(erro, QStringLiteral("imagem vazia"));
        return {};
    }
    const QImage fonte =
        imagem.format() == QImage::Format_Grayscale8 ? imagem : imagem.convertToFormat(QImage::Format_RGB888);
    Encoder e;
    e.imagem = &fonte;
    e.qualidade = qBound(1, qualidade, 100);
    const bool ok = runEncoder(e);
    QByteArray resultado;
    if (ok)
        resultado = QByteArray(reinterpret_cast<const char*>(e.saida), qsizetype(e.tamanho));
    else
        setError(erro, QString::fromLocal8Bit(e.err.mensagem));
    if (e.criado)
        jpeg_destroy_compress(&e.cinfo);
    std::free(e.saida);
    return resultado;
}

QImage decode(const QByteArray& dados, QString* erro)
{
    if (!hasSignature(dados)) {
        setError(erro, QStringLiteral("não é uma imagem JPEG"));
        return {};
    }
    Decoder d;
    d.dados = &dados;
    const bool ok = runDecoder(d);
    if (d.criado)
        jpeg_destroy_decompress(&d.cinfo);
    if (!ok) {
        setError(erro, QString::fromLocal8Bit(d.err.mensagem));
        return {};
    }
    return d.imagem;
}

bool save(const QImage& imagem, const QString& arquivo, int qualidade, QString* erro)
{
    const QByteArray bytes = encode(imagem, qualidade, erro);
    if (bytes.isEmpty())
        return false;
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        setError(erro, f.errorString());
        return false;
    }
    return true;
}

QImage load(const QString& arquivo, QString* erro)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        setError(erro, f.errorString());
        return {};
    }
    return decode(f.readAll(), erro);
}

} // namespace jpeg
