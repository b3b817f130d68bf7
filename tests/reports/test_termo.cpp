// The discharge term: OpenDocument archives, placeholders, and the term
// form choosing its order, checking its fields and filling the template.

#include "documentoodt.h"
#include "formregistry.h"
#include "formsrelatorios.h"
#include "relatorioteste.h"
#include "termo.h"

#include <QDir>
#include <QFile>
#include <cups/cups.h>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QXmlStreamReader>

namespace {

// Returns the bytes of one entry of an archive on disk: the file is read whole, unpacked by LeZip
// and searched by entry name. An unreadable file, a damaged archive and a missing entry all give
// an empty array. Callers comparing against expected text therefore fail on a plain mismatch, but
// cannot tell those cases from an entry that really is empty.
QByteArray conteudo(const QString& arquivo, const QString& entrada = QStringLiteral("content.xml"))
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const auto entradas = LeZip(f.readAll());
    if (!entradas)
        return {};
    for (const EntradaZip& e : *entradas)
        if (e.nome == entrada)
            return e.dados;
    return {};
}

// The four entries cover a stored mime type, a large repetitive text, an empty binary entry and a
// nested path. Together they check order, content and compression in one round trip.
TEST(DocumentoOdt, ZipRoundTripWithTheMimeTypeFirstAndStored)
{
    QByteArray grande;
    for (int i = 0; i < 2000; ++i)
        grande += "linha " + QByteArray::number(i) + " com acentuação\n";
    const QList<EntradaZip> entradas = {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text"},
                                        {QStringLiteral("content.xml"), grande},
                                        {QStringLiteral("Pictures/vazio.png"), QByteArray()},
                                        {QStringLiteral("META-INF/manifest.xml"), "<manifest/>"}};
    const QByteArray zip = GravaZip(entradas);
    // A ZIP local header has 30 fixed bytes, so the first name starts at offset 30. Its 39-byte
    // value follows at 38 (30 + 8), which holds only if the mimetype entry is written first,
    // uncompressed and with no extra field.
    EXPECT_EQ(zip.mid(30, 8), "mimetype");
    EXPECT_EQ(zip.mid(38, 39), "application/vnd.oasis.opendocument.text");
    // The 2000 near-identical lines must shrink to under half their size, which only happens if
    // content.xml is deflated rather than stored like the mime type.
    EXPECT_LT(zip.size(), grande.size() / 2); // deflated
    const auto lidas = LeZip(zip);
    ASSERT_TRUE(lidas.has_value());
    ASSERT_EQ(lidas->size(), 4);
    // Names and data must come back in the order written, the empty PNG entry included.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lidas->at(i).nome, entradas[i].nome);
        EXPECT_EQ(lidas->at(i).dados, entradas[i].dados);
    }
    // another reader agrees
    if (!QStandardPaths::findExecutable("unzip").isEmpty()) {
        testsupport::ScratchDir dir;
        QFile f(dir.file("a.zip"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(zip);
        f.close();
        QProcess p;
        p.start("unzip", {"-t", f.fileName()});
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    }
    // damage is noticed, never read as data
    QByteArray estragado = zip;
    // Offset 40 falls inside the mime type's stored bytes (38 to 76). A single changed byte must
    // make LeZip refuse the archive and fill the error text, not return altered data.
    estragado[40] = 'X'; // inside the stored mime type
    QString erro;
    EXPECT_FALSE(LeZip(estragado, &erro).has_value());
    EXPECT_FALSE(erro.isEmpty());
    // Input that is no archive at all also gives no value.
    EXPECT_FALSE(LeZip("texto qualquer").has_value());
}

// Placeholders are the escaped form &lt;@NAME@&gt; as they appear inside the document's XML.
// Values are XML-escaped before insertion, so "&" and "<" in a client name keep the document well
// formed.
TEST(DocumentoOdt, Placeholders)
{
    const QMap<QString, QString> v = {{"CLIENTE", "ANA & FILHOS <LTDA>"},
                                      {"ORDEM", "123"},
                                      {"KIT", ""},
                                      // pasted controls, a lone surrogate, an emoji
                                      {"SERIE", QString::fromUtf16(u"A\u000bB\u000cC\u0001D\tE")},
                                      {"NF", QString(QChar(0xD800)) + QString::fromUtf16(u"X\U0001F600")}};
    // The cases cover a repeated placeholder, escaping, and a name split by markup, where the tags
    // are kept after the value so the element nesting survives. They also cover an empty value and
    // disallowed characters: the controls U+000B, U+000C and U+0001 and a lone surrogate become
    // blanks, while tab and the emoji's four UTF-8 bytes are kept. Unknown names and unclosed
    // openings are left exactly as they were.
    const struct {
        const char* xml;
        const char* esperado;
    } casos[] = {
        {"<p>&lt;@ORDEM@&gt;</p>", "<p>123</p>"},
        {"<p>&lt;@ORDEM@&gt; e &lt;@ORDEM@&gt;</p>", "<p>123 e 123</p>"},
        {"<p>&lt;@CLIENTE@&gt;</p>", "<p>ANA &amp; FILHOS &lt;LTDA&gt;</p>"},
        {"<p>&lt;@<span>ORD</span>EM@&gt;</p>", "<p>123<span></span></p>"},
        {"<p>&lt;@KIT@&gt;.</p>", "<p>.</p>"},
        // characters XML does not allow are written as blanks; the rest kept
        {"<p>&lt;@SERIE@&gt;</p>", "<p>A B C D\tE</p>"},
        {"<p>&lt;@NF@&gt;</p>", "<p> X\xf0\x9f\x98\x80</p>"},
        {"<p>&lt;@OUTRO@&gt; &lt;@ &lt;@ORDEM</p>", "<p>&lt;@OUTRO@&gt; &lt;@ &lt;@ORDEM</p>"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(SubstituiMarcadores(c.xml, v), QByteArray(c.esperado));
    }
}

// Each case is built from many openings that never form a placeholder. The output must equal the
// input, and the step counter filled by SubstituiMarcadores must stay within four times the input
// length, so the work stays linear.
TEST(DocumentoOdt, OpeningsThatAreNoPlaceholderCostTheirLettersOnly)
{
    // Openings "&lt;@" followed by markup that never closes, or by tags
    // that hold a "<": none is a placeholder, the text comes back as it
    // was, and it is walked a few times at most, not once per opening.
    const QMap<QString, QString> v = {{"ORDEM", "123"}};
    const QByteArray placeholder = "&lt;@<span>ORD</span>EM@&gt;";
    const struct {
        const char* caso;
        QByteArray xml;
    } casos[] = {
        {"4 KB of openings, each before a tag that closes at the end", QByteArray("&lt;@<").repeated(680) + ">"},
        {"1 MB of openings before tags without an end", QByteArray("&lt;@<a ").repeated(130'000)},
        {"1 MB of openings before tags holding openings", QByteArray("<p &lt;@<&lt;@<b>").repeated(60'000) + ">"},
        {"openings inside one long tag", "<p " + QByteArray("&lt;@ab").repeated(100'000) + ">"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        qint64 passos = 0;
        EXPECT_EQ(SubstituiMarcadores(c.xml, v, &passos), c.xml);
        EXPECT_LE(passos, 4 * c.xml.size());
        // a placeholder after them is still found
        qint64 passosCom = 0;
        // "123<span></span>" is 16 characters, so right(16) compares the whole replaced
        // placeholder at the end. The openings before it must not stop the search from reaching
        // it.
        EXPECT_EQ(SubstituiMarcadores(c.xml + placeholder, v, &passosCom).right(16),
                  QByteArray("123<span></span>").right(16));
        EXPECT_LE(passosCom, 4 * (c.xml.size() + placeholder.size()));
    }
}

// The fixture gives each test a template path and an output folder in the scratch directory, and a
// client 5 with order 123. The TFrmPesqOrdem search becomes a bare dialog, so what it picks is set
// by dlg::queueModal.
struct Termo : RelatorioTeste {
    QString modelo;
    QList<QPair<QString, relatorio::Saida>> saidas;
    bool saidaFalha = false;

    void SetUp() override
    {
        RelatorioTeste::SetUp();
        // The template file does not exist yet. Later tests check whether the form writes it,
        // which shows whether a run got as far as preparing the document.
        modelo = dir.file("Docs/Doc001.odt");
        DefineModeloTermo(modelo);
        CaminhoDoc = dir.file("termos");
        // Replaces the real printing and viewing: each call records the file and the mode. When
        // saidaFalha is set it reports a failure with an error text, letting a test drive the
        // form's failure message.
        DefineSaidaDocumento([this](const QString& arquivo, relatorio::Saida s, QString* erro) {
            saidas << qMakePair(arquivo, s);
            if (saidaFalha && erro)
                *erro = "impressora desligada";
            return !saidaFalha;
        });
        sql("insert into CLIENTE (CLIENTE, NOMECLI, CNPJCPFCLI) values (5, 'JOSÉ & CIA', '123.456.789-09')");
        sql("insert into ORDEM (ORDEM, CLIENTE, APARELHO, MARCA, MODELO, SSN, NNFISCAL) "
            "values (123, 5, 'TELEVISOR', 'SAMSUNG', 'UN40', 'SSN55', 4321)");
        RegistraForm("TFrmPesqOrdem", [](QWidget* o) { return new QDialog(o); });
    }
    void TearDown() override
    {
        // Clears every global the fixture set, so the template path, output hook and document
        // folder do not leak into later tests.
        DefineModeloTermo({});
        DefineSaidaDocumento({});
        CaminhoDoc.clear();
        RegistraFormsRelatorios();
        RelatorioTeste::TearDown();
    }
    static void preenche(TFrmTermo& f)
    {
        f.edProcesso->setText("PROC-1");
        f.edKit->setText("KIT A");
        f.edSerie->setText("SER99");
        f.edNfiscal->setText("NF777");
    }
    // Counts the user-log rows written when an order is picked in the term's search.
    static int logs() { return valor("select count(*) from LOG_USUARIO where OPCAO = 'PSQTER' and TABELA = 'Ordem'").toInt(); }
};

TEST_F(Termo, ChoosingTheOrderFromTheSearch)
{
    TFrmTermo f;
    EXPECT_EQ(f.windowTitle(), "Impressão Termo de Quitação");
    // The queued script plays the search dialog picking order 123 through Parametro. The form must
    // pad it to eight digits, consume Parametro, set Operacao and log the padded number.
    dlg::queueModal([](QDialog*) { Parametro = "123"; });
    f.SbCliente->click();
    EXPECT_EQ(f.edOrdem->text(), "00000123");
    EXPECT_TRUE(Parametro.isEmpty());
    EXPECT_EQ(Operacao, "PSQTER");
    EXPECT_EQ(logs(), 1);
    EXPECT_EQ(valor("select COD_CAD_TABELA from LOG_USUARIO").toString(), "00000123");

    // closing the search without a choice changes nothing
    f.SbCliente->click();
    EXPECT_EQ(f.edOrdem->text(), "00000123");
    EXPECT_EQ(logs(), 1);

    // a number typed and confirmed with Enter
    f.show();
    // A typed number confirmed with Enter is padded even when the order is not found. A found
    // order logs again and moves focus to the first field to fill.
    f.edOrdem->setText("99");
    QTest::keyClick(f.edOrdem, Qt::Key_Return);
    EXPECT_EQ(textosMensagens(), QStringList{"Ordem não Localizada"});
    EXPECT_EQ(dlg::lastMessage().caption, "Atenção ! ! ! ");
    EXPECT_EQ(dlg::lastMessage().flags, 48);
    EXPECT_EQ(f.edOrdem->text(), "00000099");
    f.edOrdem->setText("123");
    QTest::keyClick(f.edOrdem, Qt::Key_Return);
    EXPECT_EQ(logs(), 2);
    EXPECT_EQ(f.focusWidget(), f.edProcesso);
}

TEST_F(Termo, ChecksBeforeTheDocument)
{
    TFrmTermo f;
    f.show();
    // Every case fills all four fields and then empties at most one. Each message is therefore the
    // first check to fail in the form's order: order number, order exists, process, kit, serial,
    // invoice. The emptied field then receives focus.
    const struct {
        const char* ordem;
        const char* vazio; // the field left empty
        const char* mensagem;
    } casos[] = {
        {"", "", "Necessário Nº de ordem seja preenchido"},
        {"00000099", "", "Ordem não Localizada"},
        {"00000123", "edProcesso", "Necessário que Processo seja preenchido"},
        {"00000123", "edKit", "Necessário que KIT seja preenchido"},
        {"00000123", "edSerie", "Necessário Nº de Série seja preenchido"},
        {"00000123", "edNfiscal", "Necessário Nº Nota Fiscal Samsung seja preenchido"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        dlg::resetScript();
        preenche(f);
        f.edOrdem->setText(c.ordem);
        if (*c.vazio)
            ctl<QLineEdit>(&f, c.vazio)->clear();
        f.SbVisualiza->click();
        EXPECT_EQ(textosMensagens(), QStringList{QString::fromUtf8(c.mensagem)});
        EXPECT_EQ(dlg::lastMessage().flags, 48);
        if (*c.vazio) {
            EXPECT_EQ(f.focusWidget()->objectName(), QString::fromLatin1(c.vazio));
        }
    }
    EXPECT_TRUE(saidas.isEmpty());
    // The template was never written, so every check ran before the document was prepared.
    EXPECT_FALSE(QFile::exists(modelo)); // nothing was prepared
}

TEST_F(Termo, TheTemplateIsFilledSavedUnderTheOrderAndPrinted)
{
    TFrmTermo f;
    f.show();
    f.edOrdem->setText("123");
    QTest::keyClick(f.edOrdem, Qt::Key_Return);
    preenche(f);
    f.SbImprime->click();
    ASSERT_TRUE(textosMensagens().isEmpty()) << textosMensagens().join('\n').toStdString();
    // the shipped template was written where the program looks for it
    EXPECT_TRUE(QFile::exists(modelo));
    // The output is named after the eight-digit order number inside CaminhoDoc, so printing the
    // same order again reuses that name.
    const QString arquivo = dir.file("termos/00000123.odt");
    ASSERT_EQ(saidas.size(), 1);
    EXPECT_EQ(saidas[0].first, arquivo);
    EXPECT_EQ(saidas[0].second, relatorio::Saida::Imprimir);
    const QString xml = QString::fromUtf8(conteudo(arquivo));
    EXPECT_FALSE(xml.contains("&lt;@"));
    EXPECT_TRUE(xml.contains("Eu, JOSÉ &amp; CIA, inscrito(a) no CPF/CNPJ sob o nº 123.456.789-09"));
    EXPECT_TRUE(xml.contains("aparelho TELEVISOR, marca SAMSUNG, modelo UN40, SSN SSN55"));
    EXPECT_TRUE(xml.contains("ordem de serviço nº 123 e da nota fiscal nº 4321."));
    EXPECT_TRUE(xml.contains("Processo: PROC-1   Kit: KIT A   Nº de Série: SER99   Nota Fiscal do fabricante: NF777."));
    EXPECT_TRUE(xml.contains(">05 de março de 2024<"));
    // The client's name occurs twice in the template and both occurrences are replaced.
    EXPECT_EQ(xml.count("JOSÉ &amp; CIA"), 2); // every occurrence
    // Reading the whole content with an XML parser shows the escaped values left the document well
    // formed.
    QXmlStreamReader leitor(xml);
    while (!leitor.atEnd())
        leitor.readNext();
    EXPECT_FALSE(leitor.hasError()) << leitor.errorString().toStdString();

    // printing again overwrites the same file; viewing opens it
    sql("update CLIENTE set NOMECLI = 'JOSE SILVA' where CLIENTE = 5");
    f.SbVisualiza->click();
    ASSERT_EQ(saidas.size(), 2);
    EXPECT_EQ(saidas[1].first, arquivo);
    EXPECT_EQ(saidas[1].second, relatorio::Saida::Visualizar);
    EXPECT_TRUE(QString::fromUtf8(conteudo(arquivo)).contains("Eu, JOSE SILVA,"));
    EXPECT_EQ(QDir(dir.file("termos")).entryList(QDir::Files), QStringList{"00000123.odt"});
}

TEST_F(Termo, ACustomTemplateAndFailures)
{
    // a template of the shop's own, placeholders in the header too
    QList<EntradaZip> e = {{"mimetype", "application/vnd.oasis.opendocument.text"},
                           {"content.xml", "<x>Termo &lt;@ORDEM@&gt; &lt;@NFSAMSUNG@&gt;</x>"},
                           {"styles.xml", "<s>Ordem &lt;@ORDEM@&gt;</s>"},
                           {"Pictures/logo.png", QByteArray("\x89PNG\r\n", 6)}};
    QDir().mkpath(dir.file("Docs"));
    QFile f(modelo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(GravaZip(e));
    f.close();
    TFrmTermo t;
    t.edOrdem->setText("00000123");
    preenche(t);
    t.SbImprime->click();
    const QString arquivo = dir.file("termos/00000123.odt");
    EXPECT_EQ(conteudo(arquivo), "<x>Termo 123 NF777</x>");
    EXPECT_EQ(conteudo(arquivo, "styles.xml"), "<s>Ordem 123</s>");
    EXPECT_EQ(conteudo(arquivo, "Pictures/logo.png"), QByteArray("\x89PNG\r\n", 6));

    // the output fails: the message says so
    saidaFalha = true;
    t.SbImprime->click();
    EXPECT_EQ(textosMensagens(), QStringList{"impressora desligada"});
    EXPECT_EQ(dlg::lastMessage().flags, 16);

    // a template that is not a document: nothing is written or printed
    dlg::resetScript();
    // The template is overwritten with plain text and the old output removed. The missing file
    // afterwards then proves nothing was written in this run.
    saidas.clear();
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("não é um documento");
    f.close();
    QFile::remove(arquivo);
    t.SbImprime->click();
    ASSERT_EQ(dlg::shownMessages().size(), 1);
    EXPECT_TRUE(dlg::lastMessage().text.startsWith("Modelo do documento inválido"));
    EXPECT_FALSE(QFile::exists(arquivo));
    EXPECT_TRUE(saidas.isEmpty());
}

TEST_F(Termo, PrintWithoutAPrinterSaysSoAndPreparesNothing)
{
    // No printer: no stand-in file for printed runs, and a spooler that is
    // not there.
    relatorio::DefineObservador({});
    // Points CUPS at a socket that does not exist, so no printer can be listed. Passing nullptr
    // afterwards, before any assertion, restores the default server even if a check below fails.
    cupsSetServer(QFile::encodeName(dir.file("no-cupsd.sock")).constData());
    TFrmTermo f;
    f.show();
    f.edOrdem->setText("00000123");
    preenche(f);
    f.SbImprime->click();
    cupsSetServer(nullptr);
    EXPECT_EQ(textosMensagens(), QStringList{"Nenhuma impressora instalada !!!"});
    EXPECT_EQ(dlg::lastMessage().flags, 16);
    EXPECT_TRUE(saidas.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.file("termos/00000123.odt")));
}

// The term through the real office suite: filled by the form, converted to
// PDF by the suite's command line (headless, a profile of its own), and
// read back; a document the suite cannot load gives the suite's text.
TEST_F(Termo, OfficeSuiteConvertsTheFilledTerm)
{
    // Skipped where no office suite program is found, so the test needs the suite only where it is
    // installed.
    if (ProgramaSuiteEscritorio().isEmpty())
        GTEST_SKIP() << "the office suite (soffice) is not installed";
    TFrmTermo f;
    f.show();
    f.edOrdem->setText("00000123");
    preenche(f);
    f.SbVisualiza->click();
    ASSERT_TRUE(textosMensagens().isEmpty()) << textosMensagens().join('\n').toStdString();
    const QString arquivo = dir.file("termos/00000123.odt");
    ASSERT_TRUE(QFile::exists(arquivo));

    const QString saida = dir.file("pdf");
    QDir().mkpath(saida);
    const struct {
        QString documento;
        bool ok;
    } casos[] = {{arquivo, true}, {dir.file("termos/nao-existe.odt"), false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.documento.toStdString());
        QString erro;
        EXPECT_EQ(ExecutaSuiteEscritorio({"--convert-to", "pdf", "--outdir", saida, c.documento}, &erro), c.ok)
            << erro.toStdString();
        EXPECT_EQ(erro.isEmpty(), c.ok) << erro.toStdString();
    }
    // The suite names its PDF after the input's base name inside the output folder.
    const QString pdf = saida + "/00000123.pdf";
    ASSERT_GE(pdfPageCount(pdf), 1);
    QString t;
    for (int p = 1; p <= pdfPageCount(pdf); ++p)
        t += pdfPageText(pdf, p);
    t = t.simplified();
    EXPECT_FALSE(t.contains("<@"));
    for (const char* valor : {"JOSÉ & CIA", "123.456.789-09", "TELEVISOR", "SAMSUNG", "UN40", "SSN55",
                              "ordem de serviço nº 123", "nota fiscal nº 4321", "Processo: PROC-1", "Kit: KIT A",
                              "Nº de Série: SER99", "fabricante: NF777", "05 de março de 2024"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(valor))) << valor;
    // Both occurrences of the name survive conversion, as in the filled XML.
    EXPECT_EQ(t.count("JOSÉ & CIA"), 2);
}

} // namespace

// An office suite that does not end in time is ended whole: its script
// started the real program, which must not go on running (and writing in
// folders already removed) after the time-out.
TEST(SuiteEscritorio, ATimeOutEndsTheSuiteAndWhatItStarted)
{
    testsupport::ScratchDir dir;
    const QString pid = dir.file("filho.pid");
    QFile script(dir.file("soffice"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nsleep 60 &\necho $! > '" + pid.toUtf8() + "'\nwait\n");
    script.close();
    ASSERT_TRUE(script.setPermissions(script.permissions() | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", dir.path().toUtf8() + ":" + path);
    QString erro;
    const bool ok = ExecutaSuiteEscritorio({QStringLiteral("--version")}, &erro, 1500);
    // PATH is restored straight after the call, before any assertion can end the test early.
    qputenv("PATH", path);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(erro.contains("não terminou")) << erro.toStdString();
    QFile f(pid);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray filho = f.readAll().trimmed();
    ASSERT_FALSE(filho.isEmpty());
    // gone, or a zombie waiting to be reaped: not running
    bool vivo = false;
    // Polls /proc for up to 50 × 20 ms = 1 s. A missing stat file means the child is gone, and a
    // state letter Z after the closing parenthesis of the command name means a zombie. Either
    // counts as not running.
    for (int i = 0; i < 50; ++i) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(filho)));
        vivo = stat.open(QIODevice::ReadOnly) && !stat.readAll().contains(") Z ");
        if (!vivo)
            break;
        QThread::msleep(20);
    }
    EXPECT_FALSE(vivo) << "the suite's own program still runs: pid " << filho.toStdString();
}
