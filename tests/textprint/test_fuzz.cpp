// Damaged text-print files: a mutation run over small valid files, each
// read in a child process with a memory cap and a time limit.  A file either
// loads, and then its pages are drawn, exported as plain text and saved
// again into a file that loads back the same, or it is refused with the
// message of a broken file and the job stays as it was.

#include "codepage.h"
#include "fuzzing.h"
#include "pagerenderer.h"
#include "textprinttest.h"

#include <QImage>
#include <QPainter>

namespace {

const QString kInvalid = QStringLiteral("Formato do arquivo é inválido...");

QByteArray crlf(const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines)
        out += codepage::toAnsi(l) + "\r\n";
    return out;
}

// Reads `file` into a job holding one record; see the header comment.
int readTextPrint(const QString& file, const QString& scratch)
{
    TTextPrint tp;
    QStringList errors;
    tp.OnErro = [&errors](TTextPrint*, const QString& m) { errors << m; };
    if (!tp.Abrir())
        return fuzzing::ExitWrong;
    // The job is the process's: closed again for the next input.
    struct Closer {
        TTextPrint* tp;
        ~Closer() { tp->Abortar(); }
    } closer{&tp};
    tp.ImpF(1, 1, QStringLiteral("antes"));
    const QStringList before = TTextPrint::Registros().records();
    if (!tp.LeArquivoTPF(file)) {
        const bool kept = TTextPrint::Registros().records() == before;
        return errors == QStringList{kInvalid} && kept ? fuzzing::ExitRefused : fuzzing::ExitWrong;
    }
    const auto& buffer = TTextPrint::Registros();
    textprint::PageLook look;
    look.colunas = tp.TamanhoQteColunas;
    look.linhas = tp.TamanhoQteLinhas;
    QImage image(200, 280, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < buffer.count();) {
        const int page = buffer.at(i).left(4).toInt();
        const auto [first, end] = buffer.pageRange(page);
        QPainter p(&image);
        const QSize size = textprint::pageImageSize(look.colunas, look.linhas, false);
        p.scale(200.0 / size.width(), 280.0 / size.height());
        textprint::renderPage(p, buffer, page, look);
        i = qMax(end, i + 1);
        Q_UNUSED(first);
    }
    if (!tp.GravaArquivoTXT(scratch + QStringLiteral(".TXT")))
        return fuzzing::ExitWrong;
    // What loaded saves into a file that loads back the same.
    const QStringList records = buffer.records();
    const QString title = tp.TitulodoRelatorio;
    if (!tp.GravaArquivoTPF(scratch + QStringLiteral(".TPF")))
        return fuzzing::ExitWrong;
    errors.clear();
    if (!tp.LeArquivoTPF(scratch + QStringLiteral(".TPF")) || TTextPrint::Registros().records() != records
        || tp.TitulodoRelatorio != title)
        return fuzzing::ExitWrong;
    return fuzzing::ExitLoaded;
}

class DamagedTextPrint : public TextPrintTest {};

} // namespace

TEST_F(DamagedTextPrint, Fuzz)
{
    tp.TitulodoRelatorio = QStringLiteral("Ordem nº 12");
    tp.TamanhoQteLinhas = 12;
    tp.TamanhoQteColunas = 40;
    tp.FonteEstiloPadrao = TEstilo::Snegrito;
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, QStringLiteral("Ação"));
    tp.ImpF(2, 30, QStringLiteral("R$ 1.234,56"), Fonte::Comp17);
    tp.Box(3, 1, 6, 20, true);
    tp.NovaPagina();
    tp.ImpF(11, 5, "fim", Fonte::Expandido);
    const QString saved = dir.file(QStringLiteral("semente.TPF"));
    ASSERT_TRUE(tp.GravaArquivoTPF(saved));
    ASSERT_TRUE(tp.Abortar());
    const QByteArray program = readFile(saved);
    const QByteArray withCodes =
        crlf({QStringLiteral("<< TextPrint 3.0 - ordemservico >>"), QStringLiteral("<< ESTE  ARQUIVO NÃO DEVE SER EDITADO >>"),
              "000003", "T", "000066", "000080", "8", "F17", "NIS", "0001001001016C27 69", "0001001005016Tx",
              "0002066080000B" + QString(QChar(0x2510))});
    fuzzing::campaign(QStringLiteral("text-print"), {program, withCodes}, dir.file(QStringLiteral("entrada.TPF")), 800,
                      [this](const QString& file) { return readTextPrint(file, dir.file(QStringLiteral("saida"))); });
}
