/*
 * Wraps the SANE library inside the helper process. A process-wide count under a mutex pairs
 * sane_init with sane_exit across users. A Dispositivo owns one SANE handle and reads and sets
 * options by name through Impl, which looks each name up among the option descriptors. le() starts
 * each frame, reads it in blocks while checking size limits and reporting progress, converts it to
 * a QImage and merges three colour passes. cancela() and termina() share an atomic flag with le().
 */
#include "leitorsane.h"

#include "jpeg.h"

#include <QLocale>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <sane/sane.h>
#include <sane/saneopts.h>
#include <vector>

namespace scanner::sane {

namespace {
void defineErro(QString* erro, const QString& texto)
{
    if (erro)
        *erro = texto;
}
} // namespace

namespace {

std::mutex& trava()
{
    // trava and usos are function-local statics, so every caller shares one lock and one count of
    // started users.
    static std::mutex m;
    return m;
}
int& usos()
{
    static int n = 0;
    return n;
}

QString textoStatus(SANE_Status st)
{
    // Statuses listed here get their own Portuguese text; the rest take the library's text from
    // sane_strstatus.
    switch (st) {
    case SANE_STATUS_CANCELLED: return QStringLiteral("Digitalização cancelada");
    case SANE_STATUS_DEVICE_BUSY: return QStringLiteral("O scanner está ocupado");
    case SANE_STATUS_INVAL: return QStringLiteral("Parâmetro inválido para o scanner");
    case SANE_STATUS_JAMMED: return QStringLiteral("Papel preso no alimentador do scanner");
    case SANE_STATUS_NO_DOCS: return QStringLiteral("Não há documentos no alimentador do scanner");
    case SANE_STATUS_COVER_OPEN: return QStringLiteral("A tampa do scanner está aberta");
    case SANE_STATUS_IO_ERROR: return QStringLiteral("Erro de comunicação com o scanner");
    case SANE_STATUS_NO_MEM: return QStringLiteral("Memória insuficiente para digitalizar");
    case SANE_STATUS_ACCESS_DENIED: return QStringLiteral("Acesso ao scanner negado");
    case SANE_STATUS_UNSUPPORTED: return QStringLiteral("Operação não suportada pelo scanner");
    default: break;
    }
    // codes of later library versions
    if (int(st) == 12)
        return QStringLiteral("A lâmpada do scanner está aquecendo; tente novamente");
    if (int(st) == 13)
        return QStringLiteral("O scanner está travado para transporte");
    return QString::fromUtf8(sane_strstatus(st));
}

Leitura falha(SANE_Status st)
{
    Leitura r;
    r.codigo = int(st);
    r.mensagem = textoStatus(st);
    // A cancel and an empty feeder get results of their own so callers can end a batch quietly;
    // every other status is Erro.
    r.resultado = st == SANE_STATUS_CANCELLED ? Resultado::Cancelado
        : st == SANE_STATUS_NO_DOCS           ? Resultado::SemDocumentos
                                              : Resultado::Erro;
    return r;
}

Leitura falha(const QString& mensagem)
{
    Leitura r;
    r.codigo = int(SANE_STATUS_UNSUPPORTED);
    r.mensagem = mensagem;
    return r;
}

// A page the program could not show again once stored (the limits of its
// JPEG decoder) is refused before it is read: read whole, it could also take
// more memory than there is.
// `aoMenos`: the device does not tell its lines; `linhas` were read so far.
Leitura paginaGrandeDemais(qint64 largura, qint64 linhas, bool aoMenos = false)
{
    // Numbers use Brazilian grouping, so 12000 shows as "12.000"; %5 puts "ao menos " before the
    // size when the line count is only a lower bound.
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    return falha(QStringLiteral("A página digitalizada teria %5%1 x %2 pixels, mais do que o programa consegue "
                                "mostrar (no máximo %3 pixels ao todo e %4 de lado).\nDigitalize com uma "
                                "resolução menor.")
                     .arg(br.toString(largura), br.toString(linhas), br.toString(jpeg::kMaxPixels),
                          br.toString(jpeg::kMaxLado), aoMenos ? QStringLiteral("ao menos ") : QString()));
}

// One plane of grey values from the device's lines (1, 8 or 16 bits).
QImage planoCinza(const SANE_Parameters& p, const QByteArray& dados, int linhas)
{
    QImage img(p.pixels_per_line, linhas, QImage::Format_Grayscale8);
    for (int y = 0; y < linhas; ++y) {
        const auto* org = reinterpret_cast<const uchar*>(dados.constData()) + qsizetype(y) * p.bytes_per_line;
        uchar* dst = img.scanLine(y);
        for (int x = 0; x < p.pixels_per_line; ++x) {
            // Depth 1 packs eight pixels per byte, leftmost in the top bit: x = 10 reads byte 1
            // with mask 0x80 >> 2 = 0x20.
            switch (p.depth) {
            case 1: dst[x] = (org[x / 8] & (0x80 >> (x % 8))) ? 0 : 255; break; // a set bit is black
            case 8: dst[x] = org[x]; break;
            default: {
                // Keeps the high byte of each 16-bit sample, read in the machine's byte order, as
                // SANE delivers it.
                quint16 v;
                std::memcpy(&v, org + x * 2, 2);
                dst[x] = uchar(v >> 8);
            }
            }
        }
    }
    return img;
}

QImage planoCor(const SANE_Parameters& p, const QByteArray& dados, int linhas)
{
    QImage img(p.pixels_per_line, linhas, QImage::Format_RGB888);
    for (int y = 0; y < linhas; ++y) {
        const auto* org = reinterpret_cast<const uchar*>(dados.constData()) + qsizetype(y) * p.bytes_per_line;
        uchar* dst = img.scanLine(y);
        if (p.depth == 8) {
            // 8-bit RGB rows already hold red, green and blue bytes per pixel, the layout
            // Format_RGB888 uses, so each row is copied whole.
            std::memcpy(dst, org, size_t(p.pixels_per_line) * 3);
            continue;
        }
        for (int i = 0; i < p.pixels_per_line * 3; ++i) {
            quint16 v;
            std::memcpy(&v, org + i * 2, 2);
            dst[i] = uchar(v >> 8);
        }
    }
    return img;
}

} // namespace

bool iniciaBiblioteca(QString* erro)
{
    std::lock_guard<std::mutex> g(trava());
    // sane_init runs only for the first user; a failure leaves the count unchanged, so the next
    // call tries again.
    if (usos() == 0) {
        SANE_Int versao = 0;
        const SANE_Status st = sane_init(&versao, nullptr);
        if (st != SANE_STATUS_GOOD) {
            defineErro(erro, textoStatus(st));
            return false;
        }
    }
    ++usos();
    return true;
}

void encerraBiblioteca()
{
    std::lock_guard<std::mutex> g(trava());
    // With no user left the call does nothing, so extra calls cannot drive the count negative;
    // sane_exit runs when the last user ends.
    if (usos() == 0)
        return;
    if (--usos() == 0)
        sane_exit();
}

QList<InfoDispositivo> listaDispositivos()
{
    const SANE_Device** lista = nullptr;
    QList<InfoDispositivo> r;
    // SANE_FALSE for local_only also includes network scanners; a failure or a null list gives an
    // empty result, and the list ends with a null entry.
    if (sane_get_devices(&lista, SANE_FALSE) != SANE_STATUS_GOOD || !lista)
        return r;
    for (int i = 0; lista[i]; ++i) {
        const SANE_Device* d = lista[i];
        r.append({QString::fromUtf8(d->name), QString::fromUtf8(d->vendor), QString::fromUtf8(d->model),
                  QString::fromUtf8(d->type)});
    }
    return r;
}

struct Dispositivo::Impl {
    SANE_Handle h = nullptr;
    // Read by le() before each frame and after a failed read; set by cancela() and cleared by
    // termina().
    std::atomic<bool> cancelado{false};

    int indice(const QString& nome) const
    {
        SANE_Int n = 0;
        // By the SANE standard, option 0 holds the number of options, so names are searched from
        // 1; -1 means not found or the count could not be read.
        if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &n, nullptr) != SANE_STATUS_GOOD)
            return -1;
        const QByteArray alvo = nome.toUtf8();
        for (int i = 1; i < n; ++i) {
            const SANE_Option_Descriptor* o = sane_get_option_descriptor(h, i);
            if (o && o->name && alvo == o->name)
                return i;
        }
        return -1;
    }
    const SANE_Option_Descriptor* descritor(const QString& nome, int* i = nullptr) const
    {
        const int k = indice(nome);
        if (i)
            *i = k;
        const SANE_Option_Descriptor* o = k > 0 ? sane_get_option_descriptor(h, k) : nullptr;
        return o && SANE_OPTION_IS_ACTIVE(o->cap) ? o : nullptr;
    }
    QStringList lista(const QString& nome) const
    {
        const SANE_Option_Descriptor* o = descritor(nome);
        QStringList r;
        // Only settable string options with a fixed list of choices give entries; any other option
        // gives an empty list, which opcoes() reads as not offered.
        if (o && o->type == SANE_TYPE_STRING && o->constraint_type == SANE_CONSTRAINT_STRING_LIST
            && SANE_OPTION_IS_SETTABLE(o->cap))
            for (int i = 0; o->constraint.string_list[i]; ++i)
                r << QString::fromUtf8(o->constraint.string_list[i]);
        return r;
    }
};

std::unique_ptr<Dispositivo> Dispositivo::abre(const QString& nome, QString* erro)
{
    SANE_Handle h = nullptr;
    const SANE_Status st = sane_open(nome.toUtf8().constData(), &h);
    if (st != SANE_STATUS_GOOD || !h) {
        defineErro(erro, textoStatus(st));
        return nullptr;
    }
    std::unique_ptr<Dispositivo> d(new Dispositivo);
    d->d = std::make_unique<Impl>();
    d->d->h = h;
    return d;
}

Dispositivo::~Dispositivo()
{
    if (d && d->h) {
        sane_cancel(d->h);
        sane_close(d->h);
    }
}

QVariant Dispositivo::opcao(const QString& nome) const
{
    int i = -1;
    const SANE_Option_Descriptor* o = d->descritor(nome, &i);
    if (!o || o->size <= 0)
        return {};
    // One byte more than the option's size, zeroed, so a string value always ends with a nul.
    std::vector<char> buf(size_t(o->size) + 1, 0);
    if (sane_control_option(d->h, i, SANE_ACTION_GET_VALUE, buf.data(), nullptr) != SANE_STATUS_GOOD)
        return {};
    SANE_Word w = 0;
    // Scalar types use only the first word, which for an array option is its first element; a size
    // smaller than a word copies only those bytes.
    std::memcpy(&w, buf.data(), qMin<size_t>(sizeof w, size_t(o->size)));
    switch (o->type) {
    case SANE_TYPE_BOOL: return bool(w);
    case SANE_TYPE_INT: return int(w);
    case SANE_TYPE_FIXED: return SANE_UNFIX(w);
    case SANE_TYPE_STRING: return QString::fromUtf8(buf.data());
    default: return {};
    }
}

bool Dispositivo::defineOpcao(const QString& nome, const QVariant& valor, QString* erro)
{
    int i = -1;
    const SANE_Option_Descriptor* o = d->descritor(nome, &i);
    if (!o || !SANE_OPTION_IS_SETTABLE(o->cap)) {
        defineErro(erro, QStringLiteral("O scanner não tem a opção %1").arg(nome));
        return false;
    }
    // At least one word long, so a scalar fits even when the descriptor reports a smaller size,
    // plus a zero byte that ends a string.
    std::vector<char> buf(size_t(qMax<SANE_Int>(o->size, SANE_Int(sizeof(SANE_Word)))) + 1, 0);
    SANE_Word w = 0;
    switch (o->type) {
    case SANE_TYPE_BOOL: w = valor.toBool() ? SANE_TRUE : SANE_FALSE; break;
    // Whole-number options take the rounded value: 299.6 becomes 300.
    case SANE_TYPE_INT: w = SANE_Word(qRound(valor.toDouble())); break;
    case SANE_TYPE_FIXED: w = SANE_FIX(valor.toDouble()); break;
    case SANE_TYPE_STRING: {
        const QByteArray t = valor.toString().toUtf8();
        // A longer text is cut to the buffer minus one byte, so the zero at its end stays.
        std::memcpy(buf.data(), t.constData(), qMin<size_t>(size_t(t.size()), buf.size() - 1));
        break;
    }
    default:
        defineErro(erro, QStringLiteral("Tipo de opção não suportado: %1").arg(nome));
        return false;
    }
    if (o->type != SANE_TYPE_STRING)
        std::memcpy(buf.data(), &w, sizeof w);
    // Only the returned status is checked; any adjustment the device makes to the value is not
    // read back here.
    const SANE_Status st = sane_control_option(d->h, i, SANE_ACTION_SET_VALUE, buf.data(), nullptr);
    if (st != SANE_STATUS_GOOD) {
        defineErro(erro, textoStatus(st));
        return false;
    }
    return true;
}

Opcoes Dispositivo::opcoes() const
{
    Opcoes r;
    r.modos = d->lista(QStringLiteral(SANE_NAME_SCAN_MODE));
    // The current mode and source are read only when the device offers a list of them.
    if (!r.modos.isEmpty())
        r.modo = opcao(QStringLiteral(SANE_NAME_SCAN_MODE)).toString();
    r.origens = d->lista(QStringLiteral(SANE_NAME_SCAN_SOURCE));
    if (!r.origens.isEmpty())
        r.origem = opcao(QStringLiteral(SANE_NAME_SCAN_SOURCE)).toString();
    const SANE_Option_Descriptor* o = d->descritor(QStringLiteral(SANE_NAME_SCAN_RESOLUTION));
    if (o && SANE_OPTION_IS_SETTABLE(o->cap) && (o->type == SANE_TYPE_INT || o->type == SANE_TYPE_FIXED)) {
        const auto valor = [o](SANE_Word w) { return o->type == SANE_TYPE_FIXED ? qRound(SANE_UNFIX(w)) : int(w); };
        r.resolucao = qRound(opcao(QStringLiteral(SANE_NAME_SCAN_RESOLUTION)).toDouble());
        if (o->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
            for (int i = 1; i <= o->constraint.word_list[0]; ++i)
                r.resolucoes << valor(o->constraint.word_list[i]);
        } else if (o->constraint_type == SANE_CONSTRAINT_RANGE) {
            const int minimo = valor(o->constraint.range->min);
            const int maximo = valor(o->constraint.range->max);
            // A range gives the standard resolutions inside it plus the current one, kept sorted:
            // range 50 to 600 with 400 current gives 75, 100, 150, 200, 300, 400, 600.
            for (int dpi : {75, 100, 150, 200, 300, 600, 1200})
                if (dpi >= minimo && dpi <= maximo)
                    r.resolucoes << dpi;
            if (r.resolucao > 0 && !r.resolucoes.contains(r.resolucao)) {
                r.resolucoes << r.resolucao;
                std::sort(r.resolucoes.begin(), r.resolucoes.end());
            }
        }
    }
    return r;
}

bool Dispositivo::alimentador() const
{
    const QString origem = opcao(QStringLiteral(SANE_NAME_SCAN_SOURCE)).toString();
    // Case-insensitive substring test on the current source name: "ADF Duplex" counts as a feeder,
    // "Flatbed" does not, and a missing source option gives false.
    for (const char* t : {"ADF", "Feeder", "Automatic", "Duplex"})
        if (origem.contains(QLatin1String(t), Qt::CaseInsensitive))
            return true;
    return false;
}

Leitura Dispositivo::le(const std::function<void(int, int)>& progresso)
{
    std::vector<SANE_Byte> bloco(64 * 1024);
    QImage planos[3];
    QImage imagem;
    // One pass per frame: a gray or RGB frame is the whole picture, while three-pass scanners send
    // red, green and blue frames until last_frame is set.
    for (;;) {
        // Checked before each frame, so a cancel between colour passes starts no further pass.
        if (d->cancelado.load())
            return falha(SANE_STATUS_CANCELLED);
        SANE_Status st = sane_start(d->h);
        if (st != SANE_STATUS_GOOD)
            return falha(st);
        SANE_Parameters p{};
        st = sane_get_parameters(d->h, &p);
        if (st != SANE_STATUS_GOOD) {
            return falha(st);
        }
        const bool plano = p.format == SANE_FRAME_RED || p.format == SANE_FRAME_GREEN || p.format == SANE_FRAME_BLUE;
        // Gray and single-colour frames accept 1, 8 or 16 bits and RGB accepts 8 or 16; anything
        // else, or a zero line length, is refused before any reading.
        const bool suportado = p.pixels_per_line > 0 && p.bytes_per_line > 0
            && (p.format == SANE_FRAME_GRAY || plano ? (p.depth == 1 || p.depth == 8 || p.depth == 16)
                                                     : (p.format == SANE_FRAME_RGB && (p.depth == 8 || p.depth == 16)));
        if (!suportado) {
            return falha(QStringLiteral("Formato de imagem do scanner não suportado (formato %1, %2 bits)")
                             .arg(int(p.format))
                             .arg(p.depth));
        }
        // Checked before any data is read; an unknown height (lines not positive) counts as 1
        // line, so only the width is judged here.
        if (!jpeg::cabeNosLimites(p.pixels_per_line, qMax<SANE_Int>(p.lines, 1)))
            return paginaGrandeDemais(p.pixels_per_line, p.lines);
        QByteArray dados;
        if (p.lines > 0)
            dados.reserve(qsizetype(p.lines) * p.bytes_per_line);
        int linhasAvisadas = 0;
        for (;;) {
            SANE_Int lidos = 0;
            st = sane_read(d->h, bloco.data(), SANE_Int(bloco.size()), &lidos);
            if (lidos > 0) {
                dados.append(reinterpret_cast<const char*>(bloco.data()), lidos);
                // told once per line completed, however small the device's pieces
                const int completas = int(dados.size() / p.bytes_per_line);
                // a device that does not tell its lines is stopped on the first one too many
                if (!jpeg::cabeNosLimites(p.pixels_per_line, completas))
                    return paginaGrandeDemais(p.pixels_per_line, completas, true);
                // Example: with bytes_per_line 2550, pieces adding up to 10 000 bytes report 3
                // lines, once.
                if (progresso && completas > linhasAvisadas) {
                    linhasAvisadas = completas;
                    progresso(completas, p.lines);
                }
            }
            if (st == SANE_STATUS_EOF)
                break;
            if (st != SANE_STATUS_GOOD) {
                    // Once the flag is set, any failed read is reported as cancelled, whatever
                    // status the driver gave.
                    return falha(d->cancelado.load() ? SANE_STATUS_CANCELLED : st);
            }
        }
        // A partial last line is dropped, and a device that sends more than its stated lines is
        // cut back to them.
        int linhas = int(dados.size() / p.bytes_per_line);
        if (p.lines > 0)
            linhas = qMin(linhas, p.lines);
        if (linhas <= 0) {
            return falha(QStringLiteral("O scanner não enviou nenhuma linha"));
        }
        if (p.format == SANE_FRAME_GRAY)
            imagem = planoCinza(p, dados, linhas);
        else if (p.format == SANE_FRAME_RGB)
            imagem = planoCor(p, dados, linhas);
        else
            planos[p.format == SANE_FRAME_RED ? 0 : p.format == SANE_FRAME_GREEN ? 1 : 2] = planoCinza(p, dados, linhas);
        if (p.last_frame)
            break;
    }
    if (imagem.isNull()) {
        // three passes, one colour each
        if (planos[0].isNull() || planos[1].isNull() || planos[2].isNull())
            return falha(QStringLiteral("O scanner não enviou as três cores da imagem"));
        const int w = planos[0].width();
        const int h = qMin(planos[0].height(), qMin(planos[1].height(), planos[2].height()));
        imagem = QImage(w, h, QImage::Format_RGB888);
        for (int y = 0; y < h; ++y) {
            uchar* dst = imagem.scanLine(y);
            for (int c = 0; c < 3; ++c) {
                const uchar* org = planos[c].constScanLine(y);
                for (int x = 0; x < w; ++x)
                    dst[x * 3 + c] = org[x];
            }
        }
    }
    // The resolution is read from the device after the scan: 300 dpi gives 300 / 0.0254 ≈ 11811
    // dots per metre. Without the option, the picture keeps QImage's default.
    const double dpi = opcao(QStringLiteral(SANE_NAME_SCAN_RESOLUTION)).toDouble();
    if (dpi > 0) {
        imagem.setDotsPerMeterX(qRound(dpi / 0.0254));
        imagem.setDotsPerMeterY(qRound(dpi / 0.0254));
    }
    Leitura r;
    r.resultado = Resultado::Ok;
    r.codigo = int(SANE_STATUS_GOOD);
    r.imagem = imagem;
    return r;
}

void Dispositivo::cancela()
{
    // The flag is set before sane_cancel, so le() sees it when the cancelled read returns and
    // reports Cancelado.
    d->cancelado.store(true);
    sane_cancel(d->h);
}

void Dispositivo::termina()
{
    // Ends the batch first, then clears the flag; otherwise the next le() would return Cancelado
    // before its first frame.
    sane_cancel(d->h);
    d->cancelado.store(false);
}

} // namespace scanner::sane
