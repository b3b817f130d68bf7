// Damaged text-print files: a mutation run over small valid files, each
// read in a child process with a memory cap and a time limit.  A file either
// loads, and then its pages are drawn, exported as plain text and saved
// again into a file that loads back the same, or it is refused with the
// message of a broken file and the job stays as it was.

#include "codepage.h"
#include "composer.h"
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

// Draws and composes every page of the records `file` holds, one a line
// (lines that are no record are left out), on a page of 40 columns by 12
// lines: the letters drawn stay within what the page shows, the page's
// recording stays small, and the composed bytes grow with the records.
int drawRecords(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return fuzzing::ExitWrong;
    QStringList lines;
    qint64 letters = 0;
    textprint::Record r;
    for (const QByteArray& l : f.readAll().split('\n')) {
        const QString s = codepage::fromAnsi(l.endsWith('\r') ? l.chopped(1) : l);
        if (textprint::parseRecord(s, &r)) {
            lines << s;
            letters += r.text.size();
        }
    }
    textprint::RecordBuffer buffer;
    buffer.assign(lines);
    textprint::PageLook look;
    look.colunas = 40;
    look.linhas = 12;
    const textprint::PageComposer composer(TTextPrint::TabelaEscape(), TAcento::Transliterate, TModelo::Epson,
                                           QByteArrayLiteral("\r\n"));
    struct Counter : textprint::ComposerSink {
        qint64 bytes = 0;
        void send(const QByteArray& b) override { bytes += b.size(); }
    } sink;
    for (int i = 0; i < buffer.count();) {
        const int page = buffer.at(i).left(4).toInt();
        const auto [first, end] = buffer.pageRange(page);
        const textprint::PageDrawing drawing(buffer, page, look);
        const int drawn = drawing.letters();
        if (drawn < 0 || drawn > textprint::maxLettersOnPage(look.colunas, look.linhas))
            return fuzzing::ExitWrong;
        // paper, stripes and letters: a few hundred bytes a letter at most
        if (drawing.bytes() > 4096 + 512 * qint64(drawn))
            return fuzzing::ExitWrong;
        QImage image(textprint::pageImageSize(look.colunas, look.linhas, false), QImage::Format_RGB32);
        QPainter p(&image);
        drawing.play(p);
        p.end();
        if (composer.composePage(buffer, page, sink) != textprint::PageComposer::Result::Done)
            return fuzzing::ExitWrong;
        i = qMax(end, i + 1);
        Q_UNUSED(first);
    }
    // per record: line ends down to its line, blanks or backspaces to its
    // column (backspaces at most as many as the letters before), escape
    // sequences; per letter: itself, a backspace, an accent's spelling
    const qint64 limit = 4096 + qint64(buffer.count()) * 4096 + 8 * letters;
    return sink.bytes <= limit ? fuzzing::ExitLoaded : fuzzing::ExitWrong;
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

TEST_F(DamagedTextPrint, FuzzDrawing)
{
    // Records alone, so that mutations reach the drawing and the composing
    // rather than the file's header: long texts, texts past the page's
    // edge, records piled on one cell, boxes, every font code kind.
    QByteArray piled;
    for (int i = 0; i < 300; ++i)
        piled += "0001005010016T" + QByteArray(1, char('a' + i % 26)) + "\r\n";
    const QByteArray mixed = "0001001001016TAção\r\n0001002030064TR$ 1.234,56\r\n0001003001000Ba==b\r\n"
                             "0001004001000BI  I\r\n0001005001000Bc==d\r\n0001011005008Tfim\r\n"
                             "0001001001016C27 69\r\n0002012040255Tend of page two\r\n";
    const QByteArray longText = "0001001001016T" + QByteArray(20000, 'W') + "\r\n0001012035008T"
                                + QByteArray(3000, 'E') + "\r\n";
    fuzzing::campaign(QStringLiteral("text-print drawing"), {mixed, longText, piled},
                      dir.file(QStringLiteral("registros.txt")), 600, drawRecords);
}
