/*
 * Stores, reads and checks the JPEG documents attached to orders, and names the files they pass
 * through. A picture is refused when its header size exceeds what the jpeg decoder accepts, both
 * when a file is read and again before it is stored. GravaDocumento numbers each order's documents
 * from 1 upwards. Scanned files go to one temporary folder per run, and DescartaImagemPendente
 * deletes only files in that folder.
 */
#include "documentosordem.h"

#include "database.h"
#include "gravalog.h"
#include "jpeg.h"
#include "rotinas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

namespace {

QTemporaryDir& pastaTemporaria()
{
    // Created once on first use; QTemporaryDir removes the folder and its files when it is
    // destroyed at exit.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/ordemservico-XXXXXX"));
    return dir;
}

QString milhares(qint64 n)
{
    // Brazilian grouping, so 12000 becomes "12.000".
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(n);
}

} // namespace

QString ExcessoDocumento(const QSize& tamanho)
{
    // An empty text means no excess: a size the header did not yield is not refused here.
    if (!tamanho.isValid() || jpeg::cabeNosLimites(tamanho.width(), tamanho.height()))
        return {};
    return QStringLiteral("tem %1 x %2 pixels, mais do que o programa consegue mostrar depois "
                          "(no máximo %3 pixels ao todo e %4 de lado)")
        .arg(milhares(tamanho.width()), milhares(tamanho.height()), milhares(jpeg::kMaxPixels),
             milhares(jpeg::kMaxLado));
}

int GravaDocumento(Connection& conn, Transaction& tr, int ordem, const QByteArray& jpeg)
{
    // a picture that could never be shown or extracted again is not stored
    const QString excesso = ExcessoDocumento(jpeg::headerSize(jpeg));
    if (!excesso.isEmpty())
        throw DbError(QStringLiteral("O documento %1 e não foi gravado").arg(excesso));
    // Another workstation storing a document of the same order at the same
    // moment takes the same number: the insert, undone alone, is made again
    // with the number after the one the other took.
    for (int tentativa = 1;; ++tentativa) {
        const QVariant ultimo =
            queryValue(conn, QStringLiteral("select max(NRDOC) from ORDEM_DOC where ORDEM = :POrd"),
                       {{QStringLiteral("POrd"), ordem}}, &tr);
        // No document yet leaves max() null, so the first one is number 1; with 3 stored the next
        // is 4.
        const int nrdoc = (ultimo.isValid() && !ultimo.isNull() ? ultimo.toInt() : 0) + 1;
        const QTime t = AgoraSistema().time();
        Query q(conn,
                QStringLiteral("insert into ORDEM_DOC (ORDEM, NRDOC, DATA, HORA, USUARIO, DOC) "
                               "values (:pOrd, :pNRDOC, :pData, :pHora, :pUsuario, :pDoc)"),
                &tr);
        q.bind(QStringLiteral("pOrd"), ordem);
        q.bind(QStringLiteral("pNRDOC"), nrdoc);
        q.bind(QStringLiteral("pData"), AgoraSistema().date());
        // Milliseconds are dropped, so the stored time is whole seconds.
        q.bind(QStringLiteral("pHora"), QTime(t.hour(), t.minute(), t.second()));
        q.bind(QStringLiteral("pUsuario"), Usuario);
        q.bind(QStringLiteral("pDoc"), jpeg);
        try {
            q.exec();
            return nrdoc;
        } catch (const DbError& e) {
            // Any other error, or a 20th failed attempt, goes to the caller.
            if (!(e.isKeyViolation() || e.isUpdateConflict()) || tentativa >= 20)
                throw;
        }
    }
}

QByteArray LeDocumento(Connection& conn, int ordem, int nrdoc)
{
    return queryValue(conn, QStringLiteral("select DOC from ORDEM_DOC where ORDEM = :POrd and NRDOC = :PDoc"),
                      {{QStringLiteral("POrd"), ordem}, {QStringLiteral("PDoc"), nrdoc}})
        .toByteArray();
}

// Checks run in order (file read, header size, full decode); the first failure sets *erro when
// given and returns an empty array.
QByteArray LeArquivoImagem(const QString& arquivo, QString* erro)
{
    QByteArray bytes;
    if (!jpeg::readFile(arquivo, &bytes)) {
        if (erro)
            *erro = QStringLiteral("Não foi possível ler o arquivo %1").arg(QDir::toNativeSeparators(arquivo));
        return {};
    }
    // the header alone tells a picture too large for the decoder
    const QString excesso = ExcessoDocumento(jpeg::headerSize(bytes));
    if (!excesso.isEmpty()) {
        if (erro)
            *erro = QStringLiteral("O arquivo %1 %2.\nReduza a imagem (ou digitalize-a com uma resolução menor) "
                                   "antes de anexá-la.")
                        .arg(QDir::toNativeSeparators(QFileInfo(arquivo).fileName()), excesso);
        return {};
    }
    // Reached only when the header size fits, so an oversized picture is never decoded.
    if (jpeg::decode(bytes).isNull()) {
        if (erro)
            *erro = QStringLiteral("O arquivo %1 não é uma imagem JPEG válida")
                        .arg(QDir::toNativeSeparators(QFileInfo(arquivo).fileName()));
        return {};
    }
    return bytes;
}

QString PastaTemporariaDocumentos()
{
    QTemporaryDir& dir = pastaTemporaria();
    // If the temporary folder could not be created, the system temp folder is used.
    return dir.isValid() ? dir.path() : QDir::tempPath();
}

QString PastaExtracao()
{
    // A configured CaminhoDoc wins, trimmed and with forward slashes; otherwise Documents, then
    // the home folder.
    if (!CaminhoDoc.trimmed().isEmpty())
        return QDir::fromNativeSeparators(CaminhoDoc.trimmed());
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documentos.isEmpty() ? QDir::homePath() : documentos;
}

QString NomeArquivoDigitalizado(int ordem)
{
    return PastaTemporariaDocumentos() + QStringLiteral("/OS ") + StrZero(ordem, 8) + QStringLiteral(".jpeg");
}

QString NomeArquivoDocumento(const QString& pasta, int ordem, int nrdoc)
{
    // The document number follows the eight-character order part with no separator, then ".jpg".
    return QDir(pasta).filePath(QStringLiteral("OS") + StrZero(ordem, 8) + QString::number(nrdoc) + QStringLiteral(".jpg"));
}

void DescartaImagemPendente()
{
    const QString arquivo = ArqImagem;
    // ArqImagem is cleared before any check, so it is empty afterwards even when no file is
    // removed.
    ArqImagem.clear();
    if (arquivo.isEmpty())
        return;
    const QFileInfo info(arquivo);
    // only our own scanned files: a file the user chose is never touched
    if (info.absolutePath() == QFileInfo(PastaTemporariaDocumentos()).absoluteFilePath())
        QFile::remove(arquivo);
}
