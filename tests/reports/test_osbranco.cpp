// Blank order forms: the page, the copies, the copies field and the menu.

#include "codepage.h"
#include "formregistry.h"
#include "formsrelatorios.h"
#include "impososbranco.h"
#include "impressaofixture.h"
#include "privatecupsd.h"
#include "rawprint.h"

#include "xppanel.h"
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace fixture;

namespace {

// A blank field to fill in by hand. For example, u(8) gives eight underscores.
QString u(int n) { return QString(n, QLatin1Char('_')); }

// Label and underscores, 40 from column 11 and 19 from column 61.
Tabela par(int l, const char* esquerda, const char* direita)
{
    // Four records on line l as {line, column, style, text}. The left label takes columns 1–10,
    // underscores columns 11–50, column 51 stays blank, the right label starts at 52 and its
    // underscores fill 61–79. This gives "Endereço.:" + u(40) + " Bairro..:" + u(19).
    return {{l, 1, N, esquerda}, {l, 11, N, u(40)}, {l, 52, N, direita}, {l, 61, N, u(19)}};
}

Tabela folhaEmBranco()
{
    Tabela t = {
        {1, 32, NEG, "OFICINA BOA VISTA"},
        {2, 31, N, "BOA VISTA CONSERTOS"},
        {2, 74, N, "1ª Via"},
        {4, 1, N, "Data Entrada:"},
        {4, 15, N, "  /  /    "},
        {4, 34, NEGIT, "Ordem:"},
        {4, 40, N, u(8)},
        {4, 58, N, "Data Saida:"},
        {4, 70, N, "  /  /    "},
        {5, 1, kBox, tracos(80)},
        {8, 1, N, "CPF......:"}, {8, 11, N, u(22)}, {8, 34, N, "CEP..:"}, {8, 40, N, u(11)},
        {8, 52, N, "Cidade..:"}, {8, 61, N, u(19)},
        {9, 1, kBox, tracos(80)},
        {17, 1, N, "Obs......:"}, {17, 11, N, u(70)},
        {18, 1, N, "Orcamento:"},
        {19, 11, kBox, tracos(70)},
        {26, 40, kBox, tracos(41)},
        {28, 52, NEGC12, "Assinatura do Cliente"},
        {33, 1, N, ">" + tracos(78) + "<"},
        // the shop's lines of the second copy
        {36, 32, NEG, "OFICINA BOA VISTA"},
        {37, 31, N, "BOA VISTA CONSERTOS"},
        {38, 1, N, QString(20, ' ') + "RUA DAS FLORES, 123"},
        {38, 41, N, "CENTRO"},
        {38, 54, N, "(19)3232-1010"},
        {38, 74, N, "2ª Via"},
        {39, 20, N, QString(12, ' ') + "CAMPINAS"},
        {39, 40, N, "/"},
        {39, 41, N, "SP"},
        {39, 54, N, "(19)3232-2020"},
        {41, 1, N, "Hora Emissao:"},
        {41, 28, NEGIT, "Ordem de Servico:"},
        {41, 45, N, u(8)},
        {41, 58, N, "Data Entrada:"},
        {41, 71, N, "  /  /    "},
        {42, 1, kBox, tracos(80)},
        {45, 1, kBox, tracos(80)},
        {48, 1, N, "Tecnico..:"}, {48, 11, N, u(70)},
        {49, 1, N, "Defeito..:"}, {49, 11, N, u(70)},
        {50, 1, N, "Solucao..:"}, {50, 11, N, u(70)},
        {51, 1, N, "Obs......:"}, {51, 11, N, u(70)},
        {58, 30, N, "Garantia de 90 dias."},
        {59, 28, N, "Obrigado pela preferencia"},
        {61, 32, C12, "Retire em ate 90 dias"},
        {62, 33, C12, "www.boavista.com.br"},
    };
    t = t + par(6, "Cliente..:", "Telefone:") + par(7, "Endereço.:", "Bairro..:") + par(10, "Aparelho.:", "Modelo..:")
        + par(11, "Marca....:", "Serie...:") + par(12, "Tecnico..:", "N/S.....:") + par(13, "Defeito..:", "SSN.....:")
        + par(14, "Solucao..:", "Status..:") + par(15, "Emite NF.:", "No NF...:") + par(16, "Venda....:", "Colmeia.:")
        + par(43, "Cliente..:", "Telefone:") + par(44, "Endereço.:", "Bairro..:") + par(46, "Aparelho.:", "Modelo..:")
        + par(47, "Marca....:", "Serie...:");
    // Box rules across the whole width: five lines of the first copy and four lines of the second.
    for (const int l : {20, 21, 22, 23, 24, 53, 54, 55, 56})
        t.push_back({l, 1, kBox, tracos(80)});
    return t;
}

class OSBranco : public ImpressaoTest {
protected:
    void SetUp() override
    {
        ImpressaoTest::SetUp();
        configura(1);
        form = std::make_unique<TFrmOSbranco>();
        // The printer component is found by its object name. If it is missing, the ASSERT ends the
        // test before any hook is set.
        TextPrint1 = form->findChild<TTextPrint*>(QStringLiteral("TextPrint1"));
        ASSERT_NE(TextPrint1, nullptr);
        // The port is sent to a file in the scratch folder, so the bytes written for the printer
        // can be read back.
        TextPrint1->PortaComunicacao = dir.file(QStringLiteral("lpt1.prn"));
        // Errors are collected rather than shown; the tests expect none.
        TextPrint1->OnErro = [this](TTextPrint*, const QString& m) { erros << m; };
        // Just before the page goes to the printer: the records, the copies
        // and the plain-text export of the job.
        TextPrint1->OnBeforePrint = [this](TTextPrint* t, bool&) {
            ++impressoes;
            // The records and copies come from static accessors, so they are copied here while the
            // job is still open.
            capturados = TTextPrint::Registros().records();
            copias = TTextPrint::CopiasImpressao();
            t->GravaArquivoTXT(dir.file(QStringLiteral("folha.txt")));
        };
    }
    void TearDown() override
    {
        // The form is destroyed before the base fixture is torn down.
        form.reset();
        ImpressaoTest::TearDown();
    }
    void digita(const QString& texto)
    {
        // The field is cleared first, so the new text replaces what an earlier pass typed.
        form->edQTD->clear();
        form->edQTD->setText(texto);
    }

    std::unique_ptr<TFrmOSbranco> form;
    TTextPrint* TextPrint1 = nullptr;
    int impressoes = 0;
    int copias = 0;
};

TEST_F(OSBranco, FormAndItsPrinter)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Impressão de Ordens em Branco"));
    EXPECT_EQ(form->size(), QSize(282, 171));
    auto* painel = form->findChild<TxpPanel*>("xpPanel1");
    ASSERT_NE(painel, nullptr);
    EXPECT_FALSE(painel->TitleShow());
    EXPECT_EQ(painel->geometry(), QRect(0, 0, 282, 171));
    EXPECT_EQ(form->Label1->parentWidget(), painel);
    EXPECT_EQ(form->Label1->text(), QStringLiteral("Informe Quantidades de Cópias"));
    EXPECT_EQ(form->btImprimir->text(), QStringLiteral("Imprimir"));
    EXPECT_TRUE(form->edQTD->text().isEmpty());
    // With preview off, a click prints straight to the port, which is why no preview is counted.
    EXPECT_FALSE(TextPrint1->OpcoesPreview.Preview);
    EXPECT_EQ(TextPrint1->Acentuacao, TAcento::Transliterate);
    EXPECT_EQ(TextPrint1->CaptionSetup, QStringLiteral("Ordem de Serviço"));
    EXPECT_TRUE(TextPrint1->TitulodoRelatorio.isEmpty());
    EXPECT_EQ(TextPrint1->OpcoesPreview.CaptionPreview, QStringLiteral("TextPrint Preview"));
    EXPECT_EQ(TextPrint1->OpcoesPreview.PreviewZoom, 100);
    EXPECT_EQ(TextPrint1->Impressora, TModelo::Epson);
}

TEST_F(OSBranco, EveryRecordOfTheBlankPage)
{
    // An empty copies field prints one page.
    form->btImprimir->click();
    ASSERT_EQ(impressoes, 1);
    EXPECT_TRUE(mesmosRegistros(registros(folhaEmBranco()), capturados));
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

TEST_F(OSBranco, OneAndThreeCopies)
{
    // The page-end byte written to the port, counted once per copy.
    const QByteArray saltoEpson("\x0c");
    for (const int n : {1, 3}) {
        SCOPED_TRACE(n);
        // Removing the port file makes the counts below cover this run alone.
        QFile::remove(TextPrint1->PortaComunicacao);
        digita(QString::number(n));
        form->btImprimir->click();
        EXPECT_EQ(copias, n);
        // The exported page, accents in the printer's page; it runs to the
        // last printed line, 62 (the last line end leaves an empty piece).
        const QString txt = codepage::fromOem(le(dir.file(QStringLiteral("folha.txt"))));
        const QStringList linhas = txt.split(QStringLiteral("\r\n"));
        // 62 printed lines, plus the empty piece after the last "\r\n", give 63.
        ASSERT_EQ(linhas.size(), 63);
        EXPECT_EQ(linhas[0], QString(31, ' ') + "OFICINA BOA VISTA");
        EXPECT_EQ(linhas[6], "Endereço.:" + u(40) + " Bairro..:" + u(19));
        EXPECT_EQ(linhas[32], ">" + tracos(78) + "<");
        // "Hora Emissao:" takes columns 1–13 and is padded to column 28. "Ordem de Servico:" fills
        // 28–44, u(8) fills 45–52, and five spaces reach column 58, where "Data Entrada:" runs to
        // 70. The blank date follows at 71.
        EXPECT_EQ(linhas[40], "Hora Emissao:" + QString(14, ' ') + "Ordem de Servico:" + u(8) + QString(5, ' ')
                                  + "Data Entrada:  /  /    ");
        EXPECT_EQ(linhas[61], QString(32, ' ') + "www.boavista.com.br");
        // Straight to the printer, the page once per copy.
        const QByteArray porta = le(TextPrint1->PortaComunicacao);
        EXPECT_EQ(porta.count(saltoEpson), n);
        EXPECT_EQ(porta.count("Data Entrada:"), 2 * n);
    }
    // There are two clicks and two hook calls even when three copies are printed: the hook fires
    // once per job, not once per copy.
    EXPECT_EQ(impressoes, 2);
    EXPECT_EQ(previews, 0);
}

TEST(CopiasOSBranco, CountsAndLimits)
{
    // CopiasOSBranco returns the count, or nullopt to refuse it. Empty text and zeros give 1, and
    // leading zeros are read ("007" gives 7). 999 is the most accepted; 1000, overflowing digits,
    // letters and a leading space are refused.
    const struct {
        const char* texto;
        std::optional<int> copias;
    } casos[] = {
        {"", 1}, {"0", 1}, {"00", 1}, {"1", 1}, {"007", 7}, {"999", 999},
        {"1000", std::nullopt}, {"99999999999", std::nullopt}, {"1a", std::nullopt}, {" 2", std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(CopiasOSBranco(QString::fromLatin1(c.texto)), c.copias);
    }
}

TEST_F(OSBranco, EmptyOrZeroCopiesPrintOne)
{
    for (const char* texto : {"", "0", "00"}) {
        SCOPED_TRACE(texto);
        digita(texto);
        form->btImprimir->click();
        EXPECT_EQ(copias, 1);
        // A count read as 1 is written back into the field.
        EXPECT_EQ(form->edQTD->text(), "1");
    }
    EXPECT_EQ(impressoes, 3);
}

TEST_F(OSBranco, TooManyCopiesAreRefused)
{
    digita("1000");
    form->btImprimir->click();
    EXPECT_EQ(impressoes, 0);
    // A refused count opens no print job and keeps the typed text for correcting.
    EXPECT_FALSE(TTextPrint::JobAberto());
    ASSERT_EQ(dlg::shownMessages().size(), 1);
    EXPECT_EQ(dlg::lastMessage().text, QStringLiteral("Quantidade de cópias inválida, informe de 1 a 999 !!!"));
    EXPECT_EQ(dlg::lastMessage().flags, 48);
    EXPECT_EQ(form->edQTD->text(), "1000");
}

TEST_F(OSBranco, CopiesFieldTakesDigitsOnly)
{
    form->show();
    // The field's filter drops "x" and "-" and keeps only "2".
    QTest::keyClicks(form->edQTD, "2x-");
    EXPECT_EQ(form->edQTD->text(), "2");
    QTest::keyClick(form->edQTD, Qt::Key_V, Qt::ControlModifier); // no pasting past the filter
    // Typing "3" and then erasing it shows that the field still takes keys, while the paste before
    // it added nothing.
    QTest::keyClick(form->edQTD, Qt::Key_3);
    QTest::keyClick(form->edQTD, Qt::Key_Backspace);
    EXPECT_EQ(form->edQTD->text(), "2");
    EXPECT_EQ(impressoes, 0);
    QTest::keyClick(form->edQTD, Qt::Key_Return); // Enter prints
    EXPECT_EQ(impressoes, 1);
    EXPECT_EQ(copias, 2);
    // Printing leaves the form open for another run.
    EXPECT_TRUE(form->isVisible());
    QTest::keyClick(form->edQTD, Qt::Key_Escape); // Esc closes
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);
}

TEST_F(OSBranco, PrinterModelFromTheConfiguration)
{
    // The model name is read from the configuration when the button is clicked.
    configura(1, "HP");
    form->btImprimir->click();
    EXPECT_EQ(TextPrint1->Impressora, TModelo::HP);
    // A name that is not a model leaves the form's design model.
    TFrmOSbranco outro;
    configura(1, "LaserJet");
    auto* tp2 = outro.findChild<TTextPrint*>(QStringLiteral("TextPrint1"));
    // Its own port file keeps this form's output apart from the first form's.
    tp2->PortaComunicacao = dir.file(QStringLiteral("lpt2.prn"));
    outro.btImprimir->click();
    EXPECT_EQ(tp2->Impressora, TModelo::Epson);
}

TEST_F(OSBranco, RegisteredForTheMenu)
{
    RegistraFormsRelatorios();
    ASSERT_TRUE(FormDisponivel(QStringLiteral("TFrmOSbranco")));
    bool aberto = false;
    // The queued callback receives the dialog that AbreForm shows.
    dlg::queueModal([&](QDialog* d) { aberto = qobject_cast<TFrmOSbranco*>(d) != nullptr; });
    AbreForm(QStringLiteral("TFrmOSbranco"), nullptr);
    EXPECT_TRUE(aberto);
}

// The blank forms through a RAW queue of a private spooler, their port LPT1
// bound to it in the settings file, on a machine without a parallel port.
class OSBrancoFila : public OSBranco {
protected:
    static void SetUpTestSuite() { testsupport::startSuiteServer(); }
    static void TearDownTestSuite() { testsupport::stopSuiteServer(); }
    void SetUp() override
    {
        OSBranco::SetUp();
        // The test is skipped when no spooler is available.
        OS_SKIP_WITHOUT_SPOOLER();
        dev = dir.file(QStringLiteral("dev"));
        QDir().mkpath(dev);
        // The empty device folder is checked after each print: it should stay empty, so nothing
        // was written to a device file.
        rawprint::setDeviceFolder(dev);
        const QString ini = dir.file(QStringLiteral("Banco.ini"));
        // The settings bind LPT1 to the suite server's queue.
        ASSERT_TRUE(testsupport::writeText(
            ini, QStringLiteral("[IMPRESSORAS]\nLPT1=%1\n").arg(QString::fromLatin1(testsupport::kQueue))));
        rawprint::setSettingsFile(ini);
    }
    void TearDown() override
    {
        // Both settings are reset to empty, so later tests do not inherit the binding.
        rawprint::setSettingsFile(QString());
        rawprint::setDeviceFolder(QString());
        OSBranco::TearDown();
    }
    QString dev;
};

TEST_F(OSBrancoFila, BlankFormsThroughTheBoundPortByteExact)
{
    const QString destino = testsupport::server().output;
    for (const int n : {1, 2}) {
        SCOPED_TRACE(n);
        // The same job to a plain file, with the port's line ends.
        QFile::remove(TextPrint1->PortaComunicacao);
        // keyClicks appends to the field; clearing it at the end of each pass makes this pass type
        // n alone.
        QTest::keyClicks(form->edQTD, QString::number(n));
        form->btImprimir->click();
        QByteArray esperado = le(TextPrint1->PortaComunicacao);
        ASSERT_FALSE(esperado.isEmpty());
        // The queue's output is expected to carry "\n\r" wherever the file written to the port had
        // "\r\n".
        esperado.replace("\r\n", "\n\r");

        TextPrint1->PortaComunicacao = QStringLiteral("LPT1"); // as the form is designed
        QFile::remove(destino);
        form->btImprimir->click();
        // Waits up to 10000 ms for the queue to write its output.
        ASSERT_TRUE(testsupport::waitFor([&] { return QFile::exists(destino); }, 10000));
        const QByteArray saida = le(destino);
        // Comparing hex text makes a failure show the differing bytes.
        EXPECT_EQ(saida.toHex(' '), esperado.toHex(' '));
        EXPECT_EQ(saida.count('\x0c'), n);
        EXPECT_TRUE(QDir(dev).isEmpty());
        // The port goes back to the file before the next pass.
        TextPrint1->PortaComunicacao = dir.file(QStringLiteral("lpt1.prn"));
        form->edQTD->clear();
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
}

} // namespace
