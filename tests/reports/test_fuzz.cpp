// Damaged templates of the discharge term: archives that unpack beyond the
// limits (zip bombs) and a mutation run over small valid templates, each
// filled in a child process with a memory cap and a time limit.

#include "documentoodt.h"
#include "fuzzing.h"
#include "testsupport.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

const QMap<QString, QString> kValores = {{QStringLiteral("CLIENTE"), QStringLiteral("Maria & Filhos <Ltda>")},
                                         {QStringLiteral("ORDEM"), QStringLiteral("00000123")}};

// One stored entry "mimetype", one deflated `nome` of `dados`, repeated
// `vezes` times in the central directory (all naming the same bytes).
QByteArray arquivoRepetido(const QString& nome, const QByteArray& dados, int vezes)
{
    const QByteArray zip = GravaZip({{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text"},
                                     {nome, dados}});
    const qsizetype fim = zip.size() - 22;
    const qsizetype inicio = qFromLittleEndian<quint32>(zip.constData() + fim + 16);
    const QByteArray diretorio = zip.mid(inicio, fim - inicio);
    const qsizetype segunda = 46 + 8; // "mimetype" takes 46 + 8 bytes
    QByteArray novo = diretorio;
    for (int i = 1; i < vezes; ++i)
        novo += diretorio.mid(segunda);
    QByteArray saida = zip.left(inicio) + novo + zip.mid(fim);
    const qsizetype novoFim = saida.size() - 22;
    qToLittleEndian<quint16>(quint16(vezes + 1), saida.data() + novoFim + 8);
    qToLittleEndian<quint16>(quint16(vezes + 1), saida.data() + novoFim + 10);
    qToLittleEndian<quint32>(quint32(novo.size()), saida.data() + novoFim + 12);
    return saida;
}

QByteArray comTamanhoDeclarado(QByteArray zip, quint32 tamanho)
{
    // every size field of the deflated entry: local header and directory
    const qsizetype fim = zip.size() - 22;
    const qsizetype inicio = qFromLittleEndian<quint32>(zip.constData() + fim + 16);
    const qsizetype segunda = inicio + 46 + 8;
    const qsizetype local = qFromLittleEndian<quint32>(zip.constData() + segunda + 42);
    qToLittleEndian<quint32>(tamanho, zip.data() + segunda + 24);
    qToLittleEndian<quint32>(tamanho, zip.data() + local + 22);
    return zip;
}

// `vezes` directory entries "content.xml", all naming one deflated range of
// `vazios` empty blocks followed by the letter "x": a little unpacked, much
// walked.
QByteArray arquivoDeBlocosVazios(int vezes, int vazios)
{
    QByteArray dados;
    for (int i = 0; i < vazios; ++i)
        dados += QByteArray("\x00\x00\x00\xFF\xFF", 5); // stored, not last, no bytes
    dados += QByteArray("\x01\x01\x00\xFE\xFFx", 6);   // stored, last, one byte
    const QByteArray nome = "content.xml";
    const quint32 crc = 0x8CDC1683u;                       // CRC-32 of "x"
    auto le16 = [](QByteArray& b, quint16 v) { b += char(v & 0xFF); b += char(v >> 8); };
    auto le32 = [&le16](QByteArray& b, quint32 v) { le16(b, quint16(v & 0xFFFF)); le16(b, quint16(v >> 16)); };
    QByteArray zip;
    le32(zip, 0x04034b50); le16(zip, 20); le16(zip, 0); le16(zip, 8); le16(zip, 0); le16(zip, 0);
    le32(zip, crc); le32(zip, quint32(dados.size())); le32(zip, 1); le16(zip, quint16(nome.size())); le16(zip, 0);
    zip += nome + dados;
    QByteArray diretorio;
    for (int i = 0; i < vezes; ++i) {
        le32(diretorio, 0x02014b50); le16(diretorio, 20); le16(diretorio, 20); le16(diretorio, 0); le16(diretorio, 8);
        le16(diretorio, 0); le16(diretorio, 0); le32(diretorio, crc); le32(diretorio, quint32(dados.size()));
        le32(diretorio, 1); le16(diretorio, quint16(nome.size())); le16(diretorio, 0); le16(diretorio, 0);
        le16(diretorio, 0); le16(diretorio, 0); le32(diretorio, 0); le32(diretorio, 0);
        diretorio += nome;
    }
    const quint32 inicio = quint32(zip.size());
    zip += diretorio;
    le32(zip, 0x06054b50); le16(zip, 0); le16(zip, 0); le16(zip, quint16(vezes)); le16(zip, quint16(vezes));
    le32(zip, quint32(diretorio.size())); le32(zip, inicio); le16(zip, 0);
    return zip;
}

int preenche(const QString& modelo, const QString& saida)
{
    QString erro;
    if (!PreencheDocumento(modelo, saida, kValores, &erro))
        return erro.startsWith(QStringLiteral("Modelo do documento inválido")) ? fuzzing::ExitRefused
                                                                               : fuzzing::ExitWrong;
    // what was written reads back
    QFile f(saida);
    if (!f.open(QIODevice::ReadOnly) || !LeZip(f.readAll()).has_value())
        return fuzzing::ExitWrong;
    return fuzzing::ExitLoaded;
}

// `arquivo` holds a content.xml: packed into a sound template and filled,
// so that mutations reach the placeholders rather than the archive.  The
// text is walked a few times at most, and what was written is what the
// replacement gives.
int preencheConteudo(const QString& arquivo, const QString& pasta)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return fuzzing::ExitWrong;
    const QByteArray xml = f.readAll();
    qint64 passos = 0;
    const QByteArray direto = SubstituiMarcadores(xml, kValores, &passos);
    if (passos > 4 * xml.size() + 16)
        return fuzzing::ExitWrong;
    const QString modelo = pasta + QStringLiteral("/modelo.odt");
    QFile m(modelo);
    if (!m.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fuzzing::ExitWrong;
    m.write(GravaZip({{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text"},
                      {QStringLiteral("content.xml"), xml}}));
    m.close();
    const QString saida = pasta + QStringLiteral("/saida.odt");
    QString erro;
    if (!PreencheDocumento(modelo, saida, kValores, &erro))
        return fuzzing::ExitWrong; // a sound archive always fills
    QFile s(saida);
    if (!s.open(QIODevice::ReadOnly))
        return fuzzing::ExitWrong;
    const auto entradas = LeZip(s.readAll());
    if (!entradas || entradas->size() != 2 || entradas->at(1).dados != direto)
        return fuzzing::ExitWrong;
    return fuzzing::ExitLoaded;
}

} // namespace

TEST(DamagedTemplate, ArchivesUnpackingBeyondTheLimitsAreRefused)
{
    testsupport::ScratchDir dir;
    const QByteArray zeros(kMaxBytesEntradaZip / 2, '\0');
    const QByteArray simples = DocumentoSimples({QStringLiteral("Cliente <@CLIENTE@>")}, QStringLiteral("Termo"));
    const struct {
        const char* caso;
        QByteArray zip;
    } casos[] = {
        {"an entry claiming 4 GiB", comTamanhoDeclarado(simples, 0xFFFFFFFFu)},
        {"an entry claiming 2 GiB", comTamanhoDeclarado(simples, 0x80000000u)},
        {"an entry of 80 MiB of zeros", GravaZip({{QStringLiteral("content.xml"), QByteArray(80 << 20, '\0')}})},
        {"one 32 MiB entry named five times", arquivoRepetido(QStringLiteral("content.xml"), zeros, 5)},
        {"200 entries naming one range of 1 MB that unpacks to one byte", arquivoDeBlocosVazios(200, 200'000)},
    };
    for (const auto& c : casos) {
        EXPECT_LT(c.zip.size(), 1 << 20) << c.caso; // small archives, large contents
        const QString modelo = dir.file(QStringLiteral("Doc001.odt"));
        QFile f(modelo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.zip);
        f.close();
        const fuzzing::Outcome o = fuzzing::runIsolated(
            [&] {
                QString erro;
                if (PreencheDocumento(modelo, dir.file(QStringLiteral("saida.odt")), kValores, &erro))
                    return int(fuzzing::ExitLoaded);
                return erro == QStringLiteral("Modelo do documento inválido (conteúdo do ZIP grande demais): ")
                            + modelo
                    ? int(fuzzing::ExitRefused)
                    : int(fuzzing::ExitWrong);
            },
            1000, qint64(256) << 20);
        EXPECT_EQ(o.exitCode, int(fuzzing::ExitRefused)) << c.caso << ": " << o.describe();
        EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("saida.odt")))) << c.caso;
    }
    // Two entries of half the limit each still fill.
    const QString modelo = dir.file(QStringLiteral("Doc002.odt"));
    QFile f(modelo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(arquivoRepetido(QStringLiteral("content.xml"), zeros, 2));
    f.close();
    QString erro;
    EXPECT_TRUE(PreencheDocumento(modelo, dir.file(QStringLiteral("saida.odt")), kValores, &erro))
        << erro.toStdString();
}

TEST(DamagedTemplate, Fuzz)
{
    testsupport::ScratchDir dir;
    const QByteArray simples = DocumentoSimples(
        {QStringLiteral("Eu, <@CLIENTE@>, recebi o aparelho da ordem <@ORDEM@>."), QStringLiteral("<@DATA@>")},
        QStringLiteral("Termo de Quitação"));
    // stored entries only, with a styles.xml holding a placeholder broken up by markup
    QList<EntradaZip> entradas = *LeZip(simples);
    entradas << EntradaZip{QStringLiteral("styles.xml"),
                           "<office:document-styles><text:p>&lt;@<text:span>ORD</text:span>EM@&gt;</text:p>"
                           "</office:document-styles>"};
    const QByteArray comEstilos = GravaZip(entradas);
    const QString saida = dir.file(QStringLiteral("00000123.odt"));
    fuzzing::campaign(QStringLiteral("template"), {simples, comEstilos}, dir.file(QStringLiteral("Doc001.odt")), 1500,
                      [&saida](const QString& modelo) { return preenche(modelo, saida); });
}

TEST(DamagedTemplate, FuzzPlaceholders)
{
    testsupport::ScratchDir dir;
    const QByteArray termo =
        "<office:document-content><office:body><office:text>"
        "<text:p>Eu, &lt;@CLIENTE@&gt;, recebi o aparelho da ordem &lt;@<text:span t=\"a\">ORD</text:span>EM@&gt;."
        "</text:p><text:p>&lt;@DATA@&gt; &lt;@ &lt;@<b>&lt;@<i>CLI</i>ENTE@&gt;</text:p></office:text></office:body>"
        "</office:document-content>";
    const QByteArray aberturas = QByteArray("&lt;@<").repeated(400) + ">" + QByteArray("&lt;@<a ").repeated(300)
                                 + "&lt;@ORDEM@&gt;" + QByteArray("<p &lt;@<&lt;@<b>").repeated(200);
    fuzzing::campaign(QStringLiteral("template placeholders"), {termo, aberturas}, dir.file(QStringLiteral("content.xml")),
                      800, [&dir](const QString& arquivo) { return preencheConteudo(arquivo, dir.path()); });
}
