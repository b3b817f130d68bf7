// Saved prints: text-print files (.TPF), printer files (.PRN) and plain
// text (.TXT).

#include "codepage.h"
#include "textprinttest.h"

#include <QPainter>
#include <QPicture>

namespace {

// Converts each line to the ANSI code page and ends it with CR LF, the form the saved files use.
// For example, {"a", "b"} gives "a\r\nb\r\n", and an empty list gives an empty array.
QByteArray crlf(const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines)
        out += codepage::toAnsi(l) + "\r\n";
    return out;
}

// An ASSERT failure here returns only from this helper, so the calling test goes on. The file is
// closed when `f` goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class SavedPrints : public TextPrintTest {
protected:
    // Sets up a 10-line, 40-column job at 12 cpi with bold and underlined as the default style. It
    // places text and a box on page 1, then expanded text on page 2. The tests below count six
    // records from it.
    void placeJob()
    {
        tp.TitulodoRelatorio = QStringLiteral("Ordem nº 7");
        tp.TamanhoQteLinhas = 10;
        tp.TamanhoQteColunas = 40;
        tp.FonteTamanhoPadrao = TSize::S12cpp;
        tp.FonteEstiloPadrao = TEstilo::Snegrito | TEstilo::Ssublinhado;
        ASSERT_TRUE(tp.Abrir());
        tp.ImpF(1, 1, QStringLiteral("Ação"));
        tp.Box(2, 1, 4, 6, true);
        tp.NovaPagina();
        tp.ImpF(3, 5, "fim", Fonte::Expandido);
    }
    // `signature` and `noEdit` are the first two lines of every .TPF written. A file with another
    // signature is refused on load, as the broken-file test shows.
    const QString signature = QStringLiteral("<< TextPrint 3.0 - ordemservico >>");
    const QString noEdit = QStringLiteral("<< ESTE  ARQUIVO NÃO DEVE SER EDITADO >>");
};

TEST_F(SavedPrints, TextPrintFileLayout)
{
    placeJob();
    const QString file = dir.file("job.TPF");
    ASSERT_TRUE(tp.GravaArquivoTPF(file));
    // Header order: signature, no-edit line, six-digit record count (6), title, six-digit lines
    // (10), six-digit columns (40), lines-per-inch code, default pitch F12, and the style line
    // "NS" for bold and underlined. The records follow.
    const QStringList expected = {signature, noEdit, "000006", QStringLiteral("Ordem nº 7"), "000010", "000040",
                                  "6", "F12", "NS"};
    EXPECT_EQ(readFile(file), crlf(expected + records()));
    EXPECT_EQ(records().size(), 6);
}

TEST_F(SavedPrints, SaveAndLoadGiveBackTheJob)
{
    placeJob();
    const QStringList saved = records();
    const QString file = dir.file("job.TPF");
    ASSERT_TRUE(tp.GravaArquivoTPF(file));
    ASSERT_TRUE(tp.Abortar());

    // A second print object with its own error hook. The text placed before loading shows that
    // loading replaces the buffer rather than adding to it.
    TTextPrint other;
    other.OnErro = [this](TTextPrint*, const QString& m) { errors << m; };
    ASSERT_TRUE(other.Abrir());
    other.ImpF(1, 1, "to be replaced");
    ASSERT_TRUE(other.LeArquivoTPF(file));
    EXPECT_EQ(records(), saved);
    EXPECT_EQ(other.TitulodoRelatorio, QStringLiteral("Ordem nº 7"));
    EXPECT_EQ(other.TamanhoQteLinhas, 10);
    EXPECT_EQ(other.TamanhoQteColunas, 40);
    EXPECT_EQ(other.TamanhoQteLPP, TLinha::Seis);
    EXPECT_EQ(other.FonteTamanhoPadrao, TSize::S12cpp);
    EXPECT_EQ(other.FonteEstiloPadrao, TEstilo::Snegrito | TEstilo::Ssublinhado);
    // TabelaEscape is static; after the load its default pitch is 12, taken from the file's F12.
    EXPECT_EQ(TTextPrint::TabelaEscape().defaultPitch, 12); // the table follows the loaded settings
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    other.Abortar();
}

TEST_F(SavedPrints, EmptyStyleLineLoadsAsNoStyle)
{
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, "x");
    const QString file = dir.file("plain.TPF");
    ASSERT_TRUE(tp.GravaArquivoTPF(file));
    // A job with no default style saves an empty style line, so a blank line sits between "F10"
    // and the first record.
    EXPECT_TRUE(readFile(file).contains("\r\nF10\r\n\r\n0001"));
    // Changed before the load so the test can see the load reset the style to none and the line
    // spacing to six.
    tp.FonteEstiloPadrao = TEstilo::Sitalico;
    tp.TamanhoQteLPP = TLinha::Oito;
    ASSERT_TRUE(tp.LeArquivoTPF(file));
    EXPECT_EQ(tp.FonteEstiloPadrao, TStyle());
    EXPECT_EQ(tp.TamanhoQteLPP, TLinha::Seis);
}

TEST_F(SavedPrints, BrokenFilesAreRejectedAndTheBufferKept)
{
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, "kept");
    // A valid header for one record, ending with the empty style line; the record-level cases
    // append one bad record to it.
    const QStringList head = {signature, noEdit, "000001", "T", "000066", "000080", "6", "F10", ""};
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"wrong signature", crlf({"<< TextPrint 2.0 >>", noEdit, "000000", "T", "000066", "000080", "6", "F10", ""})},
        {"empty file", QByteArray()},
        {"short header", crlf({signature, noEdit, "000001"})},
        {"count not a number", crlf({signature, noEdit, "abc", "T", "000066", "000080", "6", "F10", "", "0001001001016Tx"})},
        {"lines not a number", crlf({signature, noEdit, "000001", "T", "66x", "000080", "6", "F10", "", "0001001001016Tx"})},
        {"zero columns", crlf({signature, noEdit, "000001", "T", "000066", "000000", "6", "F10", "", "0001001001016Tx"})},
        {"short record", crlf(head + QStringList{"0001001001"})},
        {"letters in the position", crlf(head + QStringList{"0001A01001016Tx"})},
        {"unknown type", crlf(head + QStringList{"0001001001016Xx"})},
        {"font code over 255", crlf(head + QStringList{"0001001001300Tx"})},
        {"bad code list", crlf(head + QStringList{"0001001001016C27 999"})},
        {"line zero", crlf(head + QStringList{"0001000001016Tx"})},
        {"carriage return in the title", crlf({signature, noEdit, "000001", "T\r1", "000066", "000080", "6", "F10", "", "0001001001016Tx"})},
    };
    // Every case overwrites the same file, and each must fail with the same message.
    for (const auto& c : cases) {
        errors.clear();
        const QString file = dir.file("broken.TPF");
        writeFile(file, c.content);
        EXPECT_FALSE(tp.LeArquivoTPF(file)) << c.name;
        EXPECT_EQ(errors, QStringList{"Formato do arquivo é inválido..."}) << c.name;
        // A failed load keeps the buffer's "kept" record, and the header's title "T" is not
        // applied.
        EXPECT_EQ(records(), QStringList{"0001001001016Tkept"}) << c.name;
        EXPECT_EQ(tp.TitulodoRelatorio, QString()) << c.name;
    }
}

TEST_F(SavedPrints, CountMismatchIsReportedButLoaded)
{
    ASSERT_TRUE(tp.Abrir());
    const QString file = dir.file("count.TPF");
    // The header says 3 but only two records come before the blank line. The blank line ends the
    // records, so the line after it is not loaded.
    writeFile(file, crlf({signature, noEdit, "000003", "T", "000066", "000080", "6", "F10", "", "0001001001016Tb",
                          "0001001001016Ta", "", "0002001001016Tignored after the blank line"}));
    // The mismatch is reported through the error hook, yet the load returns true.
    ASSERT_TRUE(tp.LeArquivoTPF(file));
    EXPECT_EQ(errors, QStringList{"TextPrint: Erro no controle, relatório pode causar erro"});
    EXPECT_EQ(records(), (QStringList{"0001001001016Ta", "0001001001016Tb"})); // sorted on load
}

TEST_F(SavedPrints, MissingFileIsReported)
{
    ASSERT_TRUE(tp.Abrir());
    const QString file = dir.file("none.TPF");
    EXPECT_FALSE(tp.LeArquivoTPF(file));
    // The reason names the file's own absence; on save, the next check shows the reason names the
    // missing folder instead.
    EXPECT_EQ(errors, QStringList{"Erro na abertura do arquivo...\n\nArquivo: " + file + "\nMotivo: o arquivo não existe"});
    errors.clear();
    EXPECT_FALSE(tp.GravaArquivoTPF(dir.file("no/folder/x.TPF")));
    EXPECT_EQ(errors, QStringList{"Erro na abertura do arquivo...\n\nArquivo: " + dir.file("no/folder/x.TPF")
                                  + "\nMotivo: " + dir.file("no/folder") + " não existe"});
}

TEST_F(SavedPrints, EventsMayChangeOrDropTheName)
{
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, "x");
    // Collects the page numbers passed to OnBeforeNewPage, to count how often the open page is
    // closed.
    QList<int> before;
    tp.OnBeforeNewPage = [&](TTextPrint*, int p) { before << p; };
    const QString renamed = dir.file("renamed.TPF");
    // OnSave may change the name; the file is then written under the new name only.
    tp.OnSave = [&](TTextPrint*, QString& name) { name = renamed; };
    ASSERT_TRUE(tp.GravaArquivoTPF(dir.file("asked.TPF")));
    EXPECT_TRUE(QFile::exists(renamed));
    EXPECT_FALSE(QFile::exists(dir.file("asked.TPF")));
    // Saving the .TPF closes the open page once; the later .TXT save does not fire the event
    // again.
    EXPECT_EQ(before, QList<int>{1}); // the open page was closed once
    ASSERT_TRUE(tp.GravaArquivoTXT(dir.file("a.TXT")));
    EXPECT_EQ(before, QList<int>{1});

    // Clearing the name in OnSave or OnLoad cancels the call: it returns false, writes nothing and
    // reports no error.
    tp.OnSave = [](TTextPrint*, QString& name) { name.clear(); };
    EXPECT_FALSE(tp.GravaArquivoTXT(dir.file("dropped.TXT")));
    EXPECT_FALSE(QFile::exists(dir.file("dropped.TXT")));
    tp.OnLoad = [](TTextPrint*, QString& name) { name.clear(); };
    EXPECT_FALSE(tp.LeArquivoTPF(renamed));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(SavedPrints, PlainTextPadsEveryPage)
{
    tp.TamanhoQteLinhas = 5;
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 3, QStringLiteral("ção"));
    tp.ImpF(1, 1, "abcdef");
    tp.ImpF(3, 2, "x");
    tp.LinhaH(4, 1, 4, 1, false);
    tp.NovaPagina();
    tp.ImpF(1, 1, "p2");
    tp.NovaPagina(); // page 3 stays empty
    tp.NovaPagina();
    tp.ImpF(2, 4, "p4");
    const QString file = dir.file("job.TXT");
    ASSERT_TRUE(tp.GravaArquivoTXT(file));
    QByteArray expected;
    // page 1: "abcdef" then "ção" at column 3 cuts it to "ab"
    expected += "ab" + B({0x87, 0xC6}) + "o\r\n";
    expected += "\r\n";
    expected += " x\r\n";
    expected += B({0xDA, 0xC4, 0xC4, 0xBF}) + "\r\n";
    expected += "\r\n";
    // page 2
    expected += "p2\r\n\r\n\r\n\r\n\r\n";
    // page 3, skipped
    expected += "\r\n\r\n\r\n\r\n\r\n";
    // page 4
    expected += "\r\n   p4\r\n";
    EXPECT_EQ(readFile(file), expected);
}

TEST_F(SavedPrints, PlainTextSecondPageStartsAfterAFullPage)
{
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(2, 1, "one");
    tp.NovaPagina();
    tp.ImpF(1, 1, "two");
    const QString file = dir.file("two.TXT");
    ASSERT_TRUE(tp.GravaArquivoTXT(file));
    const QList<QByteArray> lines = readFile(file).split('\n');
    ASSERT_GE(lines.size(), 67);
    EXPECT_EQ(lines.at(1), "one\r");
    EXPECT_EQ(lines.at(66), "two\r"); // line 67 of the file
}

TEST_F(SavedPrints, PlainTextLeavesOutRecordsBelowThePageLength)
{
    // Lines 7 and 9 do not exist on a page of 5 lines: page 2 still starts
    // at line 6 of the file, page 3 at line 11.
    tp.TamanhoQteLinhas = 5;
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, "um");
    tp.ImpF(5, 1, "cinco");
    tp.ImpF(7, 1, "sete");
    tp.NovaPagina();
    tp.ImpF(9, 2, "nove");
    tp.NovaPagina();
    tp.ImpF(2, 1, "p3");
    const QString file = dir.file("abaixo.TXT");
    ASSERT_TRUE(tp.GravaArquivoTXT(file));
    EXPECT_EQ(readFile(file), QByteArray("um\r\n\r\n\r\n\r\ncinco\r\n"
                                         "\r\n\r\n\r\n\r\n\r\n"
                                         "\r\np3\r\n"));
}

// A CR or an LF anywhere in the title refuses the save before any file is created.
TEST_F(SavedPrints, TitleWithALineBreakIsRefusedAndNothingWritten)
{
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, "x");
    for (const QString& title : {QStringLiteral("Ordem\nde Serviço"), QStringLiteral("Ordem\r\n7"),
                                 QStringLiteral("Ordem 7\r")}) {
        errors.clear();
        tp.TitulodoRelatorio = title;
        const QString file = dir.file("titulo.TPF");
        EXPECT_FALSE(tp.GravaArquivoTPF(file));
        EXPECT_EQ(errors, QStringList{"Erro na gravação do Registro de Controle...\n\n"
                                      "O título do relatório não pode ter quebra de linha."});
        EXPECT_FALSE(QFile::exists(file));
    }
    // Other characters of the title load back as saved.
    tp.TitulodoRelatorio = QStringLiteral("Ordem\t7 – \"ç\"");
    ASSERT_TRUE(tp.GravaArquivoTPF(dir.file("ok.TPF")));
    tp.TitulodoRelatorio.clear();
    ASSERT_TRUE(tp.LeArquivoTPF(dir.file("ok.TPF")));
    EXPECT_EQ(tp.TitulodoRelatorio, QStringLiteral("Ordem\t7 – \"ç\""));
}

// Sets a first page of 2 and 3 copies, to show that the printer file ignores both.
TEST_F(SavedPrints, PrinterFileIsThePrintRunIntoAFile)
{
    tp.PaginaInicial = 2;
    tp.NumerodeCopias = 3;
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, "a");
    const QString port = tp.PortaComunicacao;
    const QString file = dir.file("job.PRN");
    ASSERT_TRUE(tp.GravaArquivoPRN(file));
    // all pages, one copy, whatever the job's range and copies
    const QByteArray epsonHead = B({27, 50, 27, 67, 66, 27, 80, 18, 20, 27, 53, 27, 70, 27, 45, 48, 18, 27, 80});
    EXPECT_EQ(readFile(file), epsonHead + "a" + B({12, 27, 64}));
    // The job's port, first page and copy count are unchanged after the save, and no file was
    // created under the port's name.
    EXPECT_EQ(tp.PortaComunicacao, port);
    EXPECT_EQ(TTextPrint::PrimeiraPaginaImpressao(), 2);
    EXPECT_EQ(TTextPrint::CopiasImpressao(), 3);
    EXPECT_FALSE(QFile::exists(port));
}

TEST_F(SavedPrints, PrinterFileRefusedForTheGraphicModel)
{
    // The graphic model is refused before anything is written.
    tp.Impressora = TModelo::Grafico;
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, "a");
    EXPECT_FALSE(tp.GravaArquivoPRN(dir.file("g.PRN")));
    EXPECT_EQ(errors, QStringList{"Desculpe, mas o modo gráfico não esta disponível..."});
    EXPECT_FALSE(QFile::exists(dir.file("g.PRN")));
}

} // namespace

TEST_F(SavedPrints, PipesAndDevicesAreRefusedUnread)
{
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, "kept");
    // Each path from arquivosNaoRegulares must be refused with the same reason, and the buffer's
    // "kept" record must survive.
    const QStringList files = testsupport::arquivosNaoRegulares(dir, "a.TPF");
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        errors.clear();
        EXPECT_FALSE(tp.LeArquivoTPF(file));
        EXPECT_EQ(errors, QStringList{"Erro na abertura do arquivo...\n\nArquivo: " + file
                                      + "\nMotivo: não é um arquivo comum"});
        EXPECT_EQ(records(), QStringList{"0001001001016Tkept"});
    }
}

TEST_F(SavedPrints, MoreRecordsThanTheCountCanSayAreRefused)
{
    // The count is written with six digits: 1,000,000 one-letter records
    // are not a file of this program.  999,999 still load.
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, "kept");
    // Each record line "0001001001016Tx\r\n" is 17 bytes, hence the reservation for up to one
    // million records.
    QByteArray body = crlf({signature, noEdit, "999999", "T", "000066", "000080", "6", "F10", ""});
    body.reserve(body.size() + 17 * 1'000'000);
    for (int i = 0; i < 999'999; ++i)
        body += "0001001001016Tx\r\n";
    const QString file = dir.file("many.TPF");
    writeFile(file, body);
    ASSERT_TRUE(tp.LeArquivoTPF(file));
    EXPECT_EQ(records().size(), 999'999);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // Closing and reopening clears the loaded 999,999 records before "kept" is placed again for
    // the second attempt.
    tp.Abortar();
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, "kept");
    // One more record makes 1,000,000, more than the six-digit count can state, so the whole file
    // is refused and the buffer is kept.
    body += "0001001001016Tx\r\n";
    writeFile(file, body);
    EXPECT_FALSE(tp.LeArquivoTPF(file));
    EXPECT_EQ(errors, QStringList{"Formato do arquivo é inválido..."});
    EXPECT_EQ(records(), QStringList{"0001001001016Tkept"});
}

TEST_F(SavedPrints, ARecordLongerThanItsPageDrawsOnlyWhatThePageShows)
{
    // One record of 8 Mi letters on an 80-column page: line 1 shows 80 of
    // them; so do the plain text and the printer file, which keep the text.
    const QByteArray letters(8 << 20, 'A');
    const QString file = dir.file("long.TPF");
    writeFile(file, crlf({signature, noEdit, "000001", "T", "000066", "000080", "6", "F10", ""})
                        + "0001001001000T" + letters + "\r\n");
    ASSERT_TRUE(tp.Abrir());
    ASSERT_TRUE(tp.LeArquivoTPF(file));
    ASSERT_EQ(records().size(), 1);
    textprint::PageLook look;
    look.colunas = tp.TamanhoQteColunas;
    look.linhas = tp.TamanhoQteLinhas;
    QPicture picture;
    QPainter p(&picture);
    // renderPage returns the number of letters drawn; the QPicture only gives the painter a
    // target.
    EXPECT_EQ(textprint::renderPage(p, TTextPrint::Registros(), 1, look), 80);
    p.end();
    // expanded (5 cpi): each letter takes two columns, 40 fit
    textprint::RecordBuffer expanded;
    expanded.add("0001001001008T" + QString(1000, QLatin1Char('B')));
    QPainter q(&picture);
    EXPECT_EQ(textprint::renderPage(q, expanded, 1, look), 40);
    q.end();
    // starting at column 71 of 80: ten letters; off the page: none
    textprint::RecordBuffer placed;
    placed.add("0001002071016T" + QString(1000, QLatin1Char('C')));
    placed.add("0001067001016Tbelow the last line");
    placed.add("0001003081016Tright of the last column");
    QPainter r(&picture);
    EXPECT_EQ(textprint::renderPage(r, placed, 1, look), 10);
    r.end();
}

TEST_F(SavedPrints, RecordsPiledOnOneCellDrawAtMostThreeLetters)
{
    // 200,000 one-letter records on one cell of page 1, then a full page
    // of 4 letters a cell: at most three letters a cell are drawn.
    textprint::RecordBuffer buffer;
    QStringList piled;
    for (int i = 0; i < 200'000; ++i)
        piled << QStringLiteral("0001005010016T%1").arg(QChar(u'a' + i % 26));
    buffer.assign(piled);
    textprint::PageLook look;
    look.colunas = 20;
    look.linhas = 6;
    QPicture picture;
    QPainter p(&picture);
    EXPECT_EQ(textprint::renderPage(p, buffer, 1, look), 3);
    p.end();
    QStringList full;
    // Four records of 20 letters on each of 6 lines: 3 * 20 * 6 = 360 letters are drawn, which
    // maxLettersOnPage(20, 6) must also give.
    for (int line = 1; line <= 6; ++line)
        for (int k = 0; k < 4; ++k)
            full << textprint::formatRecord(1, line, 1, 16, QLatin1Char('T'), QString(20, QLatin1Char('x')));
    buffer.assign(full);
    QPainter q(&picture);
    EXPECT_EQ(textprint::renderPage(q, buffer, 1, look), textprint::maxLettersOnPage(20, 6));
    EXPECT_EQ(textprint::maxLettersOnPage(20, 6), 3 * 20 * 6);
    q.end();
}

TEST(SavedPrintName, TheSaveProposesAPlainFileName)
{
    // Slashes and backslashes become "_" and leading dots are dropped. For example, "../../../x"
    // gives "_.._.._x", ".." gives an empty name, and "Ordem nº 7" is kept whole.
    const struct {
        const char* title;
        const char* name;
    } cases[] = {
        {"Ordem nº 7", "Ordem nº 7"},
        {"../../../x", "_.._.._x"},
        {"/etc/passwd", "_etc_passwd"},
        {"a\\b", "a_b"},
        {"..", ""},
        {".oculto", "oculto"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textprint::proposedSaveName(QString::fromUtf8(c.title)), QString::fromUtf8(c.name)) << c.title;
}
