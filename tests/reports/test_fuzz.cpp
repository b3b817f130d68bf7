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
