/*
 * Fills OpenDocument text templates and builds simple text documents, reading and writing the ZIP
 * container itself. LeZip checks the whole central directory against size limits before it unpacks
 * anything; it then inflates raw deflate data with zlib and checks each entry's CRC. GravaZip
 * writes the entries back, storing "mimetype" and deflating the others. PreencheDocumento reads
 * the template through arquivoexterno, unpacks it, replaces the placeholders in content.xml and
 * styles.xml through SubstituiMarcadores, and writes the result through gravacao::grava.
 * DocumentoSimples builds a title and paragraphs into a minimal document with the same writer.
 */
#include "documentoodt.h"

#include "arquivoexterno.h"
#include "gravacaosegura.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <zlib.h>

namespace {

// ZIP stores numbers little-endian. These readers do no bounds checks, so the caller keeps p + 1
// (p + 3 for le32) inside the array.
quint16 le16(const QByteArray& b, qsizetype p)
{
    return quint16(quint8(b[p])) | quint16(quint8(b[p + 1])) << 8;
}
quint32 le32(const QByteArray& b, qsizetype p)
{
    return quint32(le16(b, p)) | quint32(le16(b, p + 2)) << 16;
}
// Appends the low byte first, which is the ZIP byte order.
void put16(QByteArray& b, quint16 v)
{
    b.append(char(v & 0xff));
    b.append(char(v >> 8));
}
void put32(QByteArray& b, quint32 v)
{
    put16(b, quint16(v & 0xffff));
    put16(b, quint16(v >> 16));
}

// The CRC-32 that ZIP records, starting from zlib's initial value.
quint32 crc(const QByteArray& d)
{
    return quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(d.constData()), uInt(d.size())));
}

// Negative window bits select raw deflate with no zlib header, which is how ZIP entries are
// stored. The output buffer is exactly the declared size, so larger data runs out of room and
// fails. Success needs the stream to end in this one call having produced exactly tamanho bytes.
std::optional<QByteArray> inflaBruto(QByteArrayView comprimido, qsizetype tamanho)
{
    QByteArray saida(tamanho, Qt::Uninitialized);
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(comprimido.constData()));
    z.avail_in = uInt(comprimido.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = uInt(saida.size());
    const int r = inflate(&z, Z_FINISH);
    const bool ok = r == Z_STREAM_END && qsizetype(z.total_out) == tamanho;
    inflateEnd(&z);
    if (!ok)
        return std::nullopt;
    return saida;
}

// deflateBound sizes the buffer so that one Z_FINISH call finishes the stream; the result is then
// cut to the bytes actually written.
QByteArray deflaBruto(const QByteArray& dados)
{
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray saida(qsizetype(deflateBound(&z, uLong(dados.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
    z.avail_in = uInt(dados.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = uInt(saida.size());
    deflate(&z, Z_FINISH);
    saida.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return saida;
}

// The value as XML text: the markup characters escaped, and the characters
// XML does not allow in a document (controls other than tab and line ends,
// a surrogate without its pair, U+FFFE and U+FFFF), pasted into a field,
// written as blanks, so that the filled document still opens.
QByteArray escapaXml(const QString& s)
{
    QString limpo = s;
    for (qsizetype i = 0; i < limpo.size(); ++i) {
        const char16_t c = limpo.at(i).unicode();
        bool permitido = c >= 0x20 || c == 0x09 || c == 0x0A || c == 0x0D;
        if (c == 0xFFFE || c == 0xFFFF)
            permitido = false;
        // A valid pair is kept by stepping over its low half. A lone half of either kind becomes a
        // blank.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < limpo.size() && QChar::isLowSurrogate(limpo.at(i + 1).unicode())) {
                ++i;
                continue;
            }
            permitido = false;
        } else if (QChar::isLowSurrogate(c)) {
            permitido = false;
        }
        if (!permitido)
            limpo[i] = QLatin1Char(' ');
    }
    // toHtmlEscaped escapes &, <, > and double quotes after the disallowed characters are blanked.
    return limpo.toHtmlEscaped().toUtf8();
}

// Returns false so that a caller can set the message and fail in one return statement.
bool falha(QString* erro, const QString& texto)
{
    if (erro)
        *erro = texto;
    return false;
}

} // namespace

// Returns the entries in directory order, or nullopt with the reason in erro.
std::optional<QList<EntradaZip>> LeZip(const QByteArray& a, QString* erro)
{
    auto invalido = [erro](const QString& t) -> std::optional<QList<EntradaZip>> {
        if (erro)
            *erro = t;
        return std::nullopt;
    };
    // the end record, searched from the end (a comment may follow it)
    qsizetype fim = -1;
    // The end record is at least 22 bytes long and may be followed by a comment of up to 65535
    // bytes, so the search stops there. An input shorter than 22 bytes finds nothing.
    for (qsizetype p = a.size() - 22; p >= 0 && p >= a.size() - 22 - 65535; --p) {
        if (le32(a, p) == 0x06054b50) {
            fim = p;
            break;
        }
    }
    if (fim < 0)
        return invalido(QStringLiteral("não é um arquivo ZIP"));
    // The entry count is at offset 10 of the end record, and the directory's start at offset 16.
    const int total = le16(a, fim + 10);
    // The directory first: every entry's place and declared size are
    // checked before anything is unpacked, so that a small archive claiming
    // gigabytes (or naming the same data many times) is refused, not
    // unpacked.
    struct Item {
        QString nome;
        int metodo;
        quint32 crc;
        qsizetype inicio, comprimido, tamanho;
    };
    QList<Item> itens;
    // Unpacking walks both what comes out and what goes in: entries that
    // name the same bytes count them once each.
    qint64 descomprimidos = 0, comprimidos = 0;
    qsizetype p = le32(a, fim + 16);
    for (int i = 0; i < total; ++i) {
        // Every directory header has 46 fixed bytes before its name, extra field and comment.
        if (p + 46 > a.size() || le32(a, p) != 0x02014b50)
            return invalido(QStringLiteral("diretório do ZIP danificado"));
        const int flags = le16(a, p + 8);
        Item it;
        it.metodo = le16(a, p + 10);
        it.crc = le32(a, p + 16);
        it.comprimido = le32(a, p + 20);
        it.tamanho = le32(a, p + 24);
        const int lenNome = le16(a, p + 28), lenExtra = le16(a, p + 30), lenComent = le16(a, p + 32);
        const qsizetype local = le32(a, p + 42);
        const QByteArray nome = a.mid(p + 46, lenNome);
        p += 46 + lenNome + lenExtra + lenComent;
        // Flag bit 0 marks an encrypted entry.
        if (flags & 1)
            return invalido(QStringLiteral("arquivo ZIP cifrado"));
        if (local + 30 > a.size() || le32(a, local) != 0x04034b50)
            return invalido(QStringLiteral("entrada do ZIP danificada"));
        // The data starts after the local header's own 30 bytes, name and extra field, whose
        // lengths can differ from the directory's. A header at 0 with an 8-byte name and no extra
        // field puts the data at 38.
        it.inicio = local + 30 + le16(a, local + 26) + le16(a, local + 28);
        if (it.inicio + it.comprimido > a.size())
            return invalido(QStringLiteral("entrada do ZIP incompleta"));
        // Flag bit 11 (0x800) marks a UTF-8 name; other names are read as Latin-1.
        it.nome = (flags & 0x800) ? QString::fromUtf8(nome) : QString::fromLatin1(nome);
        if (it.metodo != 0 && it.metodo != 8)
            return invalido(QStringLiteral("compressão de ZIP não suportada"));
        // A stored entry's output is its compressed size. Both sums grow per entry, so entries
        // pointing at the same bytes are counted once each.
        descomprimidos += it.metodo == 0 ? it.comprimido : it.tamanho;
        comprimidos += it.comprimido;
        if ((it.metodo == 8 && it.tamanho > kMaxBytesEntradaZip) || descomprimidos > kMaxBytesConteudoZip
            || comprimidos > kMaxBytesConteudoZip)
            return invalido(QStringLiteral("conteúdo do ZIP grande demais"));
        itens << it;
    }
    QList<EntradaZip> entradas;
    for (const Item& it : itens) {
        EntradaZip e;
        e.nome = it.nome;
        // A view into the archive; the bytes are copied only into e.dados.
        const QByteArrayView bruto(a.constData() + it.inicio, it.comprimido);
        if (it.metodo == 0) {
            e.dados = bruto.toByteArray();
        } else {
            const std::optional<QByteArray> d = inflaBruto(bruto, it.tamanho);
            if (!d)
                return invalido(QStringLiteral("entrada do ZIP danificada: ") + e.nome);
            e.dados = *d;
        }
        if (crc(e.dados) != it.crc)
            return invalido(QStringLiteral("entrada do ZIP danificada: ") + e.nome);
        entradas << e;
    }
    return entradas;
}

QByteArray GravaZip(const QList<EntradaZip>& entradas)
{
    QByteArray saida, diretorio;
    // a fixed time stamp: 1 Jan 2000, 00:00
    const quint16 hora = 0, data = quint16(((2000 - 1980) << 9) | (1 << 5) | 1);
    for (const EntradaZip& e : entradas) {
        const QByteArray nome = e.nome.toUtf8();
        // The "mimetype" entry is stored uncompressed (method 0); every other entry is deflated
        // (method 8).
        const bool guardado = e.nome == QLatin1String("mimetype");
        const QByteArray dados = guardado ? e.dados : deflaBruto(e.dados);
        // The CRC is of the uncompressed data, and both the packed and the unpacked sizes are
        // written.
        const quint32 c = crc(e.dados);
        const quint32 local = quint32(saida.size());
        put32(saida, 0x04034b50);
        put16(saida, 20);
        // Flag 0x800 declares UTF-8 names, matching toUtf8 above.
        put16(saida, 0x800);
        put16(saida, guardado ? 0 : 8);
        put16(saida, hora);
        put16(saida, data);
        put32(saida, c);
        put32(saida, quint32(dados.size()));
        put32(saida, quint32(e.dados.size()));
        put16(saida, quint16(nome.size()));
        put16(saida, 0);
        saida += nome;
        saida += dados;

        put32(diretorio, 0x02014b50);
        put16(diretorio, 20);
        put16(diretorio, 20);
        put16(diretorio, 0x800);
        put16(diretorio, guardado ? 0 : 8);
        put16(diretorio, hora);
        put16(diretorio, data);
        put32(diretorio, c);
        put32(diretorio, quint32(dados.size()));
        put32(diretorio, quint32(e.dados.size()));
        put16(diretorio, quint16(nome.size()));
        // Extra field and comment lengths, disk number, internal and external attributes, then the
        // local header's offset.
        put16(diretorio, 0);
        put16(diretorio, 0);
        put16(diretorio, 0);
        put16(diretorio, 0);
        put32(diretorio, 0);
        put32(diretorio, local);
        diretorio += nome;
    }
    // Offsets and sizes go in 32-bit fields and the entry count in 16-bit fields.
    const quint32 inicioDiretorio = quint32(saida.size());
    saida += diretorio;
    put32(saida, 0x06054b50);
    put16(saida, 0);
    put16(saida, 0);
    put16(saida, quint16(entradas.size()));
    put16(saida, quint16(entradas.size()));
    put32(saida, quint32(diretorio.size()));
    put32(saida, inicioDiretorio);
    put16(saida, 0);
    return saida;
}

// Placeholders appear in the XML escaped as "&lt;@" name "@&gt;". The name is made of letters,
// digits and underscores and is looked up in upper case, so the keys of valores must be upper
// case. Tags an editor put between the letters are set aside and written after the value. An
// opening that is not a known placeholder is copied, and the scan goes on just after it.
QByteArray SubstituiMarcadores(const QByteArray& xml, const QMap<QString, QString>& valores, qint64* passos)
{
    static const QByteArray abre = "&lt;@";
    static const QByteArrayView fecha = "@&gt;";
    QByteArray saida;
    saida.reserve(xml.size());
    // Markup between a name's letters is a tag "<...>" holding no other
    // "<".  Where the next "<" or ">" lies is kept between searches, so the
    // text is walked once however many openings it holds: an opening that
    // is not a placeholder costs only the letters up to where it fails.
    qint64 vistos = 0; // bytes looked at, for the tests
    qsizetype sinalDe = -1, sinal = -1; // the first '<' or '>' at or after sinalDe
    auto proximoSinal = [&](qsizetype de) {
        // The cached result holds for any start between sinalDe and sinal. When no sign was found,
        // every later start also gets -1 without a new walk.
        if (sinalDe < 0 || de < sinalDe || (sinal >= 0 && de > sinal)) {
            sinal = -1;
            for (qsizetype i = de; i < xml.size(); ++i) {
                ++vistos;
                if (xml.at(i) == '<' || xml.at(i) == '>') {
                    sinal = i;
                    break;
                }
            }
            sinalDe = de;
        }
        return sinal;
    };
    qsizetype p = 0;
    while (p < xml.size()) {
        const qsizetype inicio = xml.indexOf(abre, p);
        if (inicio < 0) {
            saida += QByteArrayView(xml).sliced(p);
            break;
        }
        saida += QByteArrayView(xml).sliced(p, inicio - p);
        // the name up to "@&gt;", markup between its letters set aside
        qsizetype q = inicio + abre.size();
        QByteArray nome;
        QList<std::pair<qsizetype, qsizetype>> marcacao; // tags set aside: start, length
        bool achou = false;
        while (q < xml.size()) {
            ++vistos;
            if (xml.at(q) == '<') {
                // A '<' counts as a tag only if the next sign is '>'; otherwise this is not a
                // placeholder.
                const qsizetype f = proximoSinal(q + 1);
                if (f < 0 || xml.at(f) != '>')
                    break;
                marcacao.append({q, f - q + 1});
                q = f + 1;
                continue;
            }
            // Checked before the letter test, because '@' and '&' would end the name as a failure.
            if (QByteArrayView(xml).sliced(q).startsWith(fecha)) {
                achou = true;
                q += fecha.size();
                break;
            }
            const char c = xml.at(q);
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
                break;
            nome += c;
            ++q;
        }
        // For example, "&lt;@no<b>me</b>@&gt;" gives the name "nome" and the key "NOME"; the value
        // is written followed by "<b></b>", which keeps the markup balanced.
        const QString chave = QString::fromLatin1(nome).toUpper();
        if (achou && valores.contains(chave)) {
            saida += escapaXml(valores.value(chave));
            for (const auto& [de, tamanho] : marcacao)
                saida += QByteArrayView(xml).sliced(de, tamanho);
            p = q;
        } else {
            saida += abre;
            // The scan goes on right after this opening, so another opening inside the failed text
            // can still match.
            p = inicio + abre.size();
        }
    }
    if (passos)
        *passos = vistos + xml.size(); // the searches for openings walk the text once
    return saida;
}

bool PreencheDocumento(const QString& modelo, const QString& saida, const QMap<QString, QString>& valores,
                       QString* erro)
{
    // Only a regular file is read: a pipe or a device named as the template
    // is refused unread, and the limit counts the bytes read.
    QByteArray bytes;
    // A template larger than kMaxBytesModelo or not a regular file gives its own message; any
    // other read failure is reported as not found.
    const arquivoexterno::Resultado lido = arquivoexterno::le(modelo, kMaxBytesModelo, &bytes);
    if (lido.falha == arquivoexterno::Falha::GrandeDemais)
        return falha(erro, QStringLiteral("Modelo do documento inválido (arquivo grande demais): %1")
                               .arg(QDir::toNativeSeparators(modelo)));
    if (lido.falha == arquivoexterno::Falha::NaoRegular)
        return falha(erro, QStringLiteral("Modelo do documento inválido (%1): %2")
                               .arg(lido.motivo, QDir::toNativeSeparators(modelo)));
    if (!lido.ok())
        return falha(erro, QStringLiteral("Modelo do documento não encontrado: %1").arg(QDir::toNativeSeparators(modelo)));
    QString motivo;
    std::optional<QList<EntradaZip>> entradas = LeZip(bytes, &motivo);
    // The packed archive is released once the entries hold their own copies of the data.
    bytes = QByteArray();
    if (!entradas)
        return falha(erro, QStringLiteral("Modelo do documento inválido (%1): %2")
                               .arg(motivo, QDir::toNativeSeparators(modelo)));
    bool temConteudo = false;
    for (EntradaZip& e : *entradas) {
        // Only these two parts get placeholders filled. A template without content.xml is refused,
        // even when styles.xml was filled.
        if (e.nome == QLatin1String("content.xml") || e.nome == QLatin1String("styles.xml")) {
            temConteudo = temConteudo || e.nome == QLatin1String("content.xml");
            e.dados = SubstituiMarcadores(e.dados, valores);
        }
    }
    if (!temConteudo)
        return falha(erro, QStringLiteral("Modelo do documento inválido (sem content.xml): %1")
                               .arg(QDir::toNativeSeparators(modelo)));
    // The result of mkpath is not checked; a folder that cannot be made shows up as a failure of
    // gravacao::grava.
    QDir().mkpath(QFileInfo(saida).absolutePath());
    QString causa;
    if (!gravacao::grava(saida, GravaZip(*entradas), &causa))
        return falha(erro, QStringLiteral("Não foi possível gravar o documento: %1: %2")
                               .arg(QDir::toNativeSeparators(saida), causa));
    return true;
}

// The title uses the paragraph style "Titulo" (centred, bold, 16 pt) and each paragraph uses
// "Corpo" (justified, 12 pt); all text goes through escapaXml.
QByteArray DocumentoSimples(const QStringList& paragrafos, const QString& titulo)
{
    QByteArray corpo;
    corpo += "<text:p text:style-name=\"Titulo\">" + escapaXml(titulo) + "</text:p>\n";
    for (const QString& p : paragrafos)
        corpo += "<text:p text:style-name=\"Corpo\">" + escapaXml(p) + "</text:p>\n";
    const QByteArray content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\">\n"
        "<office:automatic-styles>\n"
        "<style:style style:name=\"Titulo\" style:family=\"paragraph\">"
        "<style:paragraph-properties fo:text-align=\"center\" fo:margin-bottom=\"0.8cm\"/>"
        "<style:text-properties fo:font-size=\"16pt\" fo:font-weight=\"bold\"/></style:style>\n"
        "<style:style style:name=\"Corpo\" style:family=\"paragraph\">"
        "<style:paragraph-properties fo:text-align=\"justify\" fo:margin-bottom=\"0.4cm\"/>"
        "<style:text-properties fo:font-size=\"12pt\"/></style:style>\n"
        "</office:automatic-styles>\n"
        "<office:body><office:text>\n"
        + corpo + "</office:text></office:body></office:document-content>\n";
    const QByteArray manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
        "manifest:version=\"1.2\">\n"
        " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>\n"
        " <manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
        "</manifest:manifest>\n";
    // "mimetype" comes first and is stored uncompressed by GravaZip; the manifest lists the
    // document root and content.xml.
    return GravaZip({{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text"},
                     {QStringLiteral("content.xml"), content},
                     {QStringLiteral("META-INF/manifest.xml"), manifest}});
}
