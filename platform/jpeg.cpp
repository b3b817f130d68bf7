#include "jpeg.h"

#include "arquivoexterno.h"
#include "gravacaosegura.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <jpeglib.h>
#include <jerror.h>

namespace jpeg {
namespace {

// libjpeg reports fatal errors through error_exit, which must not return:
// it jumps back to the caller's setjmp with the library's message kept.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf salto;
    char mensagem[JMSG_LENGTH_MAX];
    bool dadosAcabaram = false; // the coded data ended before the picture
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

// Warnings stay quiet too; the two that say the coded data ran out (the end
// of the bytes, or a marker in the middle of the data) end the decoding:
// libjpeg would go on making up rows of nothing for every row the header
// promises.
void emitMessage(j_common_ptr cinfo, int nivel)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (nivel < 0) {
        if (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER)
            err->dadosAcabaram = true;
        ++cinfo->err->num_warnings;
    }
}

// A progressive picture walks all its blocks once per scan: one of many
// tiny scans takes long however few bytes it has.  Real pictures have a few
// to some tens of scans.
constexpr int kMaxVarreduras = 500;
constexpr qint64 kMaxBlocosVarridos = 32'000'000; // blocks of 8 by 8, all scans together

void progresso(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor) {
        const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        const int varredura = d->input_scan_number;
        const qint64 blocos = (qint64(d->image_width) + 7) / 8 * ((qint64(d->image_height) + 7) / 8);
        if (varredura > kMaxVarreduras || varredura * blocos > kMaxBlocosVarridos) {
            auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
            std::snprintf(err->mensagem, sizeof err->mensagem, "imagem com varreduras demais (%d)", varredura);
            std::longjmp(err->salto, 1);
        }
    }
}

void setupErrors(ErrorManager& err)
{
    jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.output_message = outputMessage;
    err.pub.emit_message = emitMessage;
    err.mensagem[0] = '\0';
    err.dadosAcabaram = false;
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
    jpeg_progress_mgr progresso;
    const QByteArray* dados = nullptr;
    QSize caber; // when valid: decoded at the smallest scale still as large as this fit
    bool soCabecalho = false; // only the size the header declares, into `declarado`
    QSize declarado;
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
    // libjpeg's own buffers (the whole picture's coefficients, for a
    // progressive one) stay within this; beyond it the picture is refused.
    d.cinfo.mem->max_memory_to_use = long(kMaxBytesImagem);
    d.progresso = {};
    d.progresso.progress_monitor = progresso;
    d.cinfo.progress = &d.progresso;
    jpeg_mem_src(&d.cinfo, reinterpret_cast<const unsigned char*>(d.dados->constData()),
                 static_cast<unsigned long>(d.dados->size()));
    jpeg_read_header(&d.cinfo, TRUE);
    // The size the header claims is checked before anything is allocated.
    const qint64 larguraDeclarada = d.cinfo.image_width, alturaDeclarada = d.cinfo.image_height;
    if (d.soCabecalho) {
        d.declarado = QSize(int(larguraDeclarada), int(alturaDeclarada));
        return true;
    }
    if (!cabeNosLimites(larguraDeclarada, alturaDeclarada)) {
        std::snprintf(d.err.mensagem, sizeof d.err.mensagem, "imagem grande demais (%lldx%lld)",
                      static_cast<long long>(larguraDeclarada), static_cast<long long>(alturaDeclarada));
        return false;
    }
    if (d.caber.isValid() && !d.caber.isEmpty()) {
        // libjpeg scales by 1/2, 1/4 or 1/8 while decoding: the largest of
        // those whose result still covers the fit.
        const double f = qMin(double(d.caber.width()) / double(larguraDeclarada),
                              double(d.caber.height()) / double(alturaDeclarada));
        unsigned int denom = 1;
        while (denom < 8 && f * (denom * 2) <= 1.0)
            denom *= 2;
        d.cinfo.scale_num = 1;
        d.cinfo.scale_denom = denom;
    }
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
    // A picture of one scan is decoded row by row from the data; one of
    // several scans was read whole by jpeg_start_decompress.
    const bool linhaALinha = !jpeg_has_multiple_scans(&d.cinfo);
    bool cortada = false;
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        const int y = int(d.cinfo.output_scanline);
        unsigned char* destino = d.imagem.scanLine(y);
        if (linhaALinha && d.err.dadosAcabaram) {
            // A cut or damaged picture: what was decoded stays, the rows
            // after it are grey, as libjpeg would have made them.
            for (int resto = y; resto < altura; ++resto)
                std::memset(d.imagem.scanLine(resto), 0x80, size_t(d.imagem.bytesPerLine()));
            cortada = true;
            break;
        }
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
    if (!cortada)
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

namespace {
// Runs `d` and lets libjpeg's state go; false, with the reason in `erro`,
// when it failed.
bool decodifica(Decoder& d, QString* erro)
{
    const bool ok = runDecoder(d);
    if (d.criado)
        jpeg_destroy_decompress(&d.cinfo);
    if (!ok)
        setError(erro, QString::fromLocal8Bit(d.err.mensagem));
    return ok;
}

// A JPEG's picture, decoded at the smallest scale still covering `caber`
// when that is valid.
QImage decodeJpeg(const QByteArray& dados, const QSize& caber, QString* erro)
{
    Decoder d;
    d.dados = &dados;
    d.caber = caber;
    return decodifica(d, erro) ? std::move(d.imagem) : QImage();
}
} // namespace

QImage decode(const QByteArray& dados, QString* erro)
{
    if (!hasSignature(dados)) {
        setError(erro, QStringLiteral("não é uma imagem JPEG"));
        return {};
    }
    return decodeJpeg(dados, QSize(), erro);
}

QSize headerSize(const QByteArray& dados, QString* erro)
{
    if (!hasSignature(dados)) {
        setError(erro, QStringLiteral("não é uma imagem JPEG"));
        return {};
    }
    Decoder d;
    d.dados = &dados;
    d.soCabecalho = true;
    return decodifica(d, erro) ? d.declarado : QSize();
}

bool save(const QImage& imagem, const QString& arquivo, int qualidade, QString* erro)
{
    const QByteArray bytes = encode(imagem, qualidade, erro);
    if (bytes.isEmpty())
        return false;
    QString causa;
    if (!gravacao::grava(arquivo, bytes, &causa)) {
        setError(erro, causa);
        return false;
    }
    return true;
}

bool readFile(const QString& arquivo, QByteArray* dados, QString* erro)
{
    const arquivoexterno::Resultado r = arquivoexterno::le(arquivo, kMaxBytesArquivo, dados);
    if (r.falha == arquivoexterno::Falha::GrandeDemais) {
        setError(erro, QStringLiteral("arquivo grande demais para uma imagem (%1 bytes)").arg(r.tamanho));
        return false;
    }
    if (!r.ok()) {
        setError(erro, r.motivo);
        return false;
    }
    return true;
}

QImage load(const QString& arquivo, QString* erro)
{
    QByteArray dados;
    if (!readFile(arquivo, &dados, erro))
        return {};
    return decode(dados, erro);
}

QImage decodePicture(const QByteArray& dados, QString* erro)
{
    if (dados.isEmpty()) {
        setError(erro, QStringLiteral("arquivo vazio"));
        return {};
    }
    if (hasSignature(dados))
        return decode(dados, erro);
    QBuffer buffer;
    buffer.setData(dados);
    buffer.open(QIODevice::ReadOnly);
    QImageReader leitor(&buffer);
    leitor.setDecideFormatFromContent(true);
    leitor.setAllocationLimit(int(kMaxBytesImagem >> 20));
    const QSize tamanho = leitor.size();
    if (tamanho.isValid()
        && (tamanho.width() > kMaxLado || tamanho.height() > kMaxLado
            || qint64(tamanho.width()) * tamanho.height() > kMaxPixels)) {
        setError(erro, QStringLiteral("imagem grande demais (%1x%2)").arg(tamanho.width()).arg(tamanho.height()));
        return {};
    }
    const QImage imagem = leitor.read();
    if (imagem.isNull())
        setError(erro, leitor.errorString());
    return imagem;
}

QImage loadPicture(const QString& arquivo, QString* erro)
{
    QByteArray dados;
    if (!readFile(arquivo, &dados, erro))
        return {};
    return decodePicture(dados, erro);
}

QImage loadPictureFitting(const QString& arquivo, const QSize& caber, QString* erro)
{
    QByteArray dados;
    if (!readFile(arquivo, &dados, erro))
        return {};
    if (!caber.isValid() || caber.isEmpty())
        return decodePicture(dados, erro);
    const QImage imagem = hasSignature(dados) ? decodeJpeg(dados, caber, erro) : decodePicture(dados, erro);
    if (imagem.isNull() || (imagem.width() <= caber.width() && imagem.height() <= caber.height()))
        return imagem;
    return imagem.scaled(caber, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace jpeg
