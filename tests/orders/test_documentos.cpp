// Documents of an order: scanning from the scanner library's test driver,
// attaching picture files, the list, showing, extracting and deleting.

#include "auxiliar.h"
#include "dataset.h"
#include "documentosordem.h"
#include "formregistry.h"
#include "formsordens.h"
#include "imagem.h"
#include "ordem.h"
#include "ordemteste.h"
#include "scannerteste.h"
#include "scannerview.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// Looks the button up by object name and fails when it is missing or disabled, because
// QAbstractButton::click() does nothing on a disabled button and the test would go on as if it had
// been pressed. A failed ASSERT here returns only from this helper, not from the calling test.
void clica(QWidget* form, const char* nome)
{
    auto* b = ui<QAbstractButton>(form, nome);
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->isEnabled()) << nome << " is disabled";
    b->click();
}

// Viewers of scanned pictures still open over the form.
QList<TFrmScannerView*> visualizadores(QWidget* f)
{
    // Only visible viewers count: a closed viewer can stay a child of the form until it is
    // deleted, so its presence alone proves nothing.
    QList<TFrmScannerView*> r;
    for (TFrmScannerView* v : f->findChildren<TFrmScannerView*>())
        if (v->isVisible())
            r << v;
    return r;
}

QStringList digitalizadosPendentes()
{
    // Scanned pictures waiting for a save are named "OS <order>.jpeg", with a space. Shown or
    // extracted documents use "OS<order><n>.jpg", without one, so this pattern never matches them.
    return QDir(PastaTemporariaDocumentos()).entryList({"OS *.jpeg"}, QDir::Files);
}

struct Documentos : OrdemTeste {
    // Each test starts with the scanner library's test driver and the order forms registered. The
    // search and client forms open as bare QDialog so the order form can open them without
    // blocking.
    void SetUp() override
    {
        OrdemTeste::SetUp();
        scannerteste::comScannerDeTeste();
        RegistraFormsOrdens();
        RegistraForm("TFrmPesquisa", [](QWidget* o) { return new QDialog(o); });
        RegistraForm("TFrmCliente", [](QWidget* o) { return new QDialog(o); });
        // CaminhoDoc is where extracted documents are written. It points into the scratch folder,
        // and TearDown clears it before the base fixture is torn down.
        CaminhoDoc = dir.file("Documentos");
    }
    void TearDown() override
    {
        CaminhoDoc.clear();
        OrdemTeste::TearDown();
    }

    // A new order with client and problem, ready to be saved.
    static void novaOrdem(QWidget* f)
    {
        clica(f, "BtnIncluir");
        auto* e = ui<QLineEdit>(f, "EdCliente");
        // Typing client 5 and pressing Return makes the form ask whether to alter the client. The
        // queued IDNO answers that question, and it stays the only message most tests expect to
        // see.
        e->setText("5");
        dlg::queueAnswer(dlg::IDNO); // do not alter the client
        QTest::keyClick(e, Qt::Key_Return);
        // Panel 4 has its own problem field, which is why tipoAtual is kept: this helper is static
        // and cannot ask the form which panel it shows.
        ui<QLineEdit>(f, tipoAtual == 4 ? "edproblema04" : "EdProblema")->setText("NAO LIGA");
    }
    static inline int tipoAtual = 1;
    static void painel(int t)
    {
        // Records the panel for novaOrdem before passing it on to tipo.
        tipoAtual = t;
        tipo(t);
    }

    // Scanner button: choose test:0, then the scanner's dialog does `acao`
    // ("BtnDigitalizar" or "BtnCancelar").
    static void digitaliza(QWidget* f, const char* botao = "BtnScanner", const char* acao = "BtnDigitalizar")
    {
        // Two scripted dialogs, consumed in the order they open. The first chooses the test
        // scanner in the selection dialog, the second presses `acao` in the scanner's own dialog.
        dlg::queueModal([](QDialog* d) { d->findChild<QPushButton*>("BtnSelecionar")->click(); });
        dlg::queueModal([acao](QDialog* d) { d->findChild<QPushButton*>(acao)->click(); });
        clica(f, botao);
    }

    // A document written straight into the table.
    static void documento(int ordem, int nrdoc, const QByteArray& bytes)
    {
        // The date, time and user are fixed so that the grid's formatted columns can be checked
        // against known text later.
        sql("insert into ORDEM_DOC (ORDEM, NRDOC, DATA, HORA, USUARIO, DOC) values (:O, :N, :D, :H, 'BETO', :B)",
            {{"O", ordem}, {"N", nrdoc}, {"D", QDate(2026, 2, 3)}, {"H", QTime(9, 8, 7)}, {"B", bytes}});
    }
    static QByteArray figura(int lado)
    {
        // A square of one colour whose side tells the documents apart once they are shown: sides
        // of 10, 20 and 30 come back as the viewer widths.
        QImage img(lado, lado, QImage::Format_RGB888);
        img.fill(Qt::blue);
        return jpeg::encode(img, 90);
    }
    static int documentos(int ordem)
    {
        // Counts stored rows only, so a picture that is waiting in a file is not included.
        return valor("select count(*) from ORDEM_DOC where ORDEM = :O", {{"O", ordem}}).toInt();
    }
};

TEST_F(Documentos, ScannedPictureWaitsForTheOrdersSave)
{
    painel(1);
    TFrmOrdem f;
    f.show();
    // The scanner button is enabled only while an order is being edited, so it starts disabled on
    // a freshly shown form.
    EXPECT_FALSE(ui<QWidget>(&f, "BtnScanner")->isEnabled()); // only while an order is edited
    novaOrdem(&f);
    digitaliza(&f);
    // Zero pending modals proves both scripted dialogs were opened and answered.
    EXPECT_EQ(dlg::pendingModals(), 0);

    // the picture waits as a JPEG file, shown in a viewer that does not block the form
    const QString arquivo = NomeArquivoDigitalizado(101);
    EXPECT_TRUE(arquivo.endsWith("/OS 00000101.jpeg"));
    EXPECT_EQ(ArqImagem, arquivo);
    EXPECT_EQ(Retorno, "SC");
    // The size follows from the scanned area: 80 mm / 25.4 × 150 dpi = 472.4, giving 472, and 100
    // mm / 25.4 × 150 = 590.5, giving 590.
    EXPECT_EQ(jpeg::load(arquivo).size(), QSize(472, 590)); // 80 x 100 mm at the dialog's 150 dpi
    ASSERT_EQ(visualizadores(&f).size(), 1);
    TFrmScannerView* v = visualizadores(&f).first();
    EXPECT_FALSE(v->isModal());
    EXPECT_EQ(v->windowTitle(), "Visualizar Documento");
    EXPECT_EQ(v->imagem().size(), QSize(472, 590));
    // While the picture only waits, nothing is in ORDEM_DOC for order 101 yet.
    EXPECT_EQ(documentos(101), 0);
    EXPECT_TRUE(dlg::shownMessages().size() == 1); // only the client question

    // keeping it
    dlg::queueAnswer(dlg::IDYES);
    // Closing the viewer asks whether to keep the file. IDYES keeps ArqImagem pointing at it,
    // while Retorno is cleared.
    v->close();
    EXPECT_EQ(dlg::lastMessage().text, "Deseja Salvar Arquivo");
    EXPECT_EQ(dlg::lastMessage().caption, "Confirme Salvamento");
    EXPECT_EQ(dlg::lastMessage().flags, 36);
    EXPECT_EQ(ArqImagem, arquivo);
    EXPECT_EQ(Retorno, "");

    // The save stores the waiting picture as document 1 of the new order and returns the form to
    // Tag 0, which is not editing.
    clica(&f, "BtnSalvar");
    EXPECT_EQ(f.Tag(), 0);
    Query q(Conexao(), "select * from ORDEM_DOC where ORDEM = 101");
    q.exec();
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.value("NRDOC").toInt(), 1);
    EXPECT_EQ(q.value("DATA").toDate(), hoje());
    EXPECT_EQ(q.value("HORA").toTime(), QTime(10, 20, 30));
    EXPECT_EQ(q.value("USUARIO").toString(), "ANA");
    const QImage gravada = jpeg::decode(q.value("DOC").toByteArray());
    EXPECT_EQ(gravada.size(), QSize(472, 590));
    // stored: nothing waits any more, the scanned file is gone
    EXPECT_TRUE(ArqImagem.isEmpty());
    EXPECT_FALSE(QFile::exists(arquivo));
    auto* grade = ui<QTableView>(&f, "dgAnexo");
    ASSERT_EQ(grade->model()->rowCount(), 1);
    // The grid shows the document number zero-padded to eight digits, the date and time formatted,
    // and the user.
    EXPECT_EQ(grade->model()->index(0, 0).data().toString(), "00000001");
    EXPECT_EQ(grade->model()->index(0, 1).data().toString(), "10/03/2026");
    EXPECT_EQ(grade->model()->index(0, 2).data().toString(), "10:20:30");
    EXPECT_EQ(grade->model()->index(0, 3).data().toString(), "ANA");
}

TEST_F(Documentos, AnsweringNoThrowsTheScanAwayAndASecondScanReplacesTheFirst)
{
    painel(4);
    TFrmOrdem f;
    f.show();
    novaOrdem(&f);
    digitaliza(&f, "BtnScanner04");
    ASSERT_EQ(visualizadores(&f).size(), 1);
    // Answering IDNO when the viewer closes throws the scan away: the path is cleared and the file
    // deleted.
    dlg::queueAnswer(dlg::IDNO);
    visualizadores(&f).first()->close();
    EXPECT_TRUE(ArqImagem.isEmpty());
    EXPECT_TRUE(digitalizadosPendentes().isEmpty());

    // two scans before one save: the first viewer goes without a question
    digitaliza(&f, "BtnScanner04");
    digitaliza(&f, "BtnScanner04");
    // Flushes deleteLater requests so the replaced first viewer is really destroyed before the
    // viewers are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(visualizadores(&f).size(), 1);
    // Both scans use the same name, derived from order 101, so the second simply overwrites the
    // first's file.
    EXPECT_EQ(digitalizadosPendentes(), QStringList{"OS 00000101.jpeg"});
    int perguntas = 0;
    // Only the close answered with IDNO above asked the question. The viewer replaced by the
    // second scan went without one.
    for (const auto& m : dlg::shownMessages())
        perguntas += m.text == "Deseja Salvar Arquivo";
    EXPECT_EQ(perguntas, 1);
    clica(&f, "BtnSalvar");
    EXPECT_EQ(documentos(101), 1);
}

TEST_F(Documentos, FailedOrAbandonedScanLeavesNothingWaiting)
{
    const struct {
        const char* caso;
        QByteArray ajustes;
        bool escolhe;     // a scanner is chosen
        const char* acao; // in the scanner's dialog
        QString mensagem;
    } casos[] = {
        {"jammed", "read-status-code SANE_STATUS_JAMMED", true, "BtnDigitalizar",
         "Não foi possível digitalizar o documento: Papel preso no alimentador do scanner"},
        {"cancelled in the scanner's dialog", {}, true, "BtnCancelar", {}},
        {"no scanner chosen", {}, false, nullptr, {}},
    };
    painel(1);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Reconfigures the test driver per case, and resetScript empties queued answers and
        // recorded messages, so lastMessage reflects this case only.
        scannerteste::comScannerDeTeste(c.ajustes);
        dlg::resetScript();
        TFrmOrdem f;
        f.show();
        novaOrdem(&f);
        if (c.escolhe) {
            digitaliza(&f, "BtnScanner", c.acao);
        } else {
            // Without a choice, the selection dialog itself is cancelled and the scanner's dialog
            // never opens, so only one modal is queued.
            dlg::queueModal([](QDialog* d) { d->findChild<QPushButton*>("BtnCancelar")->click(); });
            clica(&f, "BtnScanner");
        }
        EXPECT_EQ(dlg::pendingModals(), 0);
        // When a case expects no message, the last one is still the client question that novaOrdem
        // answered.
        EXPECT_EQ(dlg::lastMessage().text, c.mensagem.isEmpty() ? "Deseja Alterar Cadastro do Cliente ?" : c.mensagem);
        EXPECT_TRUE(ArqImagem.isEmpty());
        EXPECT_EQ(Retorno, "");
        EXPECT_TRUE(visualizadores(&f).isEmpty());
        EXPECT_TRUE(digitalizadosPendentes().isEmpty());
        // Cancelling the order ends editing so the next case starts on a fresh form.
        clica(&f, "BtnCancelar");
    }
}

TEST_F(Documentos, CancelPressedAsThePageArrivesStoresNothing)
{
    // the scanner finishes the page exactly when the user's Cancel reaches
    // it, and its helper answers with the page
    struct Auxiliar {
        // Default member initializers run before the constructor body, so these keep the previous
        // helper path and cancel grace. The destructor restores them even when an ASSERT leaves
        // the test early.
        const QByteArray caminho = qgetenv("OS_SCANHELPER");
        const int graca = scanner::tempoCancelamento();
        Auxiliar()
        {
            qputenv("OS_SCANHELPER", OS_SCANHELPER_FALSO);
            qputenv("OS_SCANHELPER_FALSO", "pagina-no-cancela");
            // A long grace means the late page can only come from the helper's answer, never from
            // the helper being killed.
            scanner::defineTempoCancelamento(120000); // the helper is never killed for being late
        }
        ~Auxiliar()
        {
            qputenv("OS_SCANHELPER", caminho);
            qunsetenv("OS_SCANHELPER_FALSO");
            scanner::defineTempoCancelamento(graca);
        }
    } auxiliar;
    painel(1);
    TFrmOrdem f;
    f.show();
    novaOrdem(&f);
    bool cancelou = false;
    dlg::queueModal([](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("BtnSelecionar"), Qt::LeftButton); });
    // This helper starts the scan, presses Cancel as the page arrives, and reports through
    // `cancelou` whether the cancel really happened.
    dlg::queueModal([&cancelou](QDialog* d) { scannerteste::digitalizaECancelaAoAndar(d, cancelou); });
    clica(&f, "BtnScanner");
    EXPECT_TRUE(cancelou);
    EXPECT_EQ(dlg::pendingModals(), 0);
    // Even though a page came back, a cancelled scan leaves nothing waiting.
    EXPECT_TRUE(ArqImagem.isEmpty());
    EXPECT_EQ(Retorno, "");
    EXPECT_TRUE(visualizadores(&f).isEmpty());
    EXPECT_TRUE(digitalizadosPendentes().isEmpty());

    // the order is saved without a document
    clica(&f, "BtnSalvar");
    EXPECT_EQ(f.Tag(), 0);
    EXPECT_EQ(documentos(101), 0);
}

TEST_F(Documentos, WithoutAScannerTheUserIsTold)
{
    // no scanner attached; the program that reaches the scanners missing,
    // or hanging or crashing while it lists them
    const struct {
        const char* caso;
        const char* auxiliar; // nullptr: the project's own
        const char* mensagem;
        const char* modo = ""; // of the misbehaving helper
    } casos[] = {
        {"hangs while listing", OS_SCANHELPER_FALSO,
         "Não foi possível digitalizar o documento: O scanner não respondeu", "lista-dorme"},
        {"crashes while listing", OS_SCANHELPER_FALSO,
         "Não foi possível digitalizar o documento: O programa de acesso ao scanner terminou inesperadamente",
         "lista-morre"},
        {"no scanner", nullptr,
         "Nenhum scanner foi encontrado.\nVerifique se o scanner está ligado e conectado a este computador."},
        {"no helper", "/nonexistent/os_scanhelper",
         "Não foi possível digitalizar o documento: O programa de acesso ao scanner não foi encontrado: "
         "/nonexistent/os_scanhelper"},
    };
    // With no scanner attached, each case swaps only the helper program and its misbehaviour mode.
    scannerteste::semScanner();
    const QByteArray auxiliar = qgetenv("OS_SCANHELPER");
    const int limite = scanner::tempoLimite();
    painel(1);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // A null helper in a case means the path that was set before the loop.
        qputenv("OS_SCANHELPER", c.auxiliar ? QByteArray(c.auxiliar) : auxiliar);
        qputenv("OS_SCANHELPER_FALSO", c.modo);
        // A non-empty mode marks a misbehaving helper, and the listing limit drops to 500 so a
        // hang fails quickly. The other cases keep the saved limit.
        scanner::defineTempoLimite(*c.modo ? 500 : limite); // a hang is not waited for long
        TFrmOrdem f;
        f.show();
        novaOrdem(&f);
        // This modal fails if any dialog opens. One pending modal afterwards proves it was never
        // used, and resetScript drops it before the next case.
        dlg::queueModal([](QDialog*) { ADD_FAILURE() << "no dialog expected"; });
        clica(&f, "BtnScanner");
        EXPECT_EQ(dlg::lastMessage().text, c.mensagem);
        EXPECT_EQ(dlg::lastMessage().caption, "Atenção !!! ");
        EXPECT_EQ(dlg::pendingModals(), 1);
        dlg::resetScript();
        EXPECT_EQ(Retorno, "");
        EXPECT_TRUE(ArqImagem.isEmpty());
        // A scanner failure does not end editing: Tag stays 1 and the order can still be saved or
        // cancelled.
        EXPECT_EQ(f.Tag(), 1); // the order is still being typed
        clica(&f, "BtnCancelar");
    }
    // Restores the helper path, mode and limit changed by the loop.
    qputenv("OS_SCANHELPER", auxiliar);
    qunsetenv("OS_SCANHELPER_FALSO");
    scanner::defineTempoLimite(limite);
}

TEST_F(Documentos, CancellingTheOrderDropsTheWaitingScan)
{
    painel(1);
    TFrmOrdem f;
    f.show();
    novaOrdem(&f);
    digitaliza(&f);
    ASSERT_FALSE(ArqImagem.isEmpty());
    const int mensagens = int(dlg::shownMessages().size());
    // Cancelling the order closes the waiting viewer silently and deletes its file, so the message
    // count does not grow.
    clica(&f, "BtnCancelar");
    EXPECT_EQ(dlg::shownMessages().size(), mensagens); // the viewer closes without a question
    EXPECT_TRUE(visualizadores(&f).isEmpty());
    EXPECT_TRUE(ArqImagem.isEmpty());
    EXPECT_EQ(Retorno, "");
    EXPECT_TRUE(digitalizadosPendentes().isEmpty());

    // and a later order saves without it
    novaOrdem(&f);
    // The next order's save finds nothing waiting, so no document is stored at all.
    clica(&f, "BtnSalvar");
    EXPECT_EQ(valor("select count(*) from ORDEM_DOC").toInt(), 0);
}

TEST_F(Documentos, AttachingAPictureFile)
{
    // the vehicle and services panels attach files while an order is edited
    for (const int t : {2, 3}) {
        SCOPED_TRACE(t);
        sql("delete from ORDEM_DOC");
        sql("delete from ORDEM");
        sql("delete from LOG_USUARIO");
        painel(t);
        ordem(50);
        documento(50, 1, figura(8));
        // Only numbers 1 and 3 exist, so the next number is 4, one above the highest, not the
        // count of 2 plus one.
        documento(50, 3, figura(8)); // number 2 was deleted once
        const QString foto = dir.file("nota fiscal.jpg");
        gravaJpeg(foto, QSize(30, 20));
        // The .jpg name proves the refusal is based on the content, not on the extension.
        const QString texto = dir.file("texto.jpg");
        QFile tf(texto);
        ASSERT_TRUE(tf.open(QIODevice::WriteOnly));
        tf.write("isto não é uma imagem");
        tf.close();

        TFrmOrdem f;
        f.show();
        const char* botao = t == 2 ? "btnAnexar" : "btAnexar03";
        EXPECT_FALSE(ui<QWidget>(&f, botao)->isEnabled());
        clica(&f, "BtnAlterar");
        // Scripts the file dialog: checks its filter, selects the file and accepts it.
        const auto escolhe = [](const QString& arquivo) {
            dlg::queueModal([arquivo](QDialog* d) {
                auto* box = qobject_cast<QFileDialog*>(d);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->nameFilters(), QStringList{"Arquivos de Imagem jpg, jpeg (*.jpg *.jpeg)"});
                box->selectFile(arquivo);
                d->done(QDialog::Accepted);
            });
        };

        // a file that is no picture is refused
        escolhe(texto);
        clica(&f, botao);
        EXPECT_EQ(dlg::lastMessage().text, "O arquivo texto.jpg não é uma imagem JPEG válida");
        EXPECT_EQ(documentos(50), 2);

        // a picture is stored at once as the order's next number, with its audit row
        escolhe(foto);
        clica(&f, botao);
        EXPECT_EQ(documentos(50), 3);
        EXPECT_EQ(jpeg::decode(LeDocumento(Conexao(), 50, 4)).size(), QSize(30, 20));
        // The expected key is the order number padded to eight digits, "00000050", followed by the
        // new document number 4.
        EXPECT_EQ(valor("select COD_CAD_TABELA from LOG_USUARIO where OPCAO = 'INC' and TABELA = 'Anexo'").toString(),
                  "000000504");
        EXPECT_EQ(ui<QTableView>(&f, "dgAnexo")->model()->rowCount(), 3);
        EXPECT_TRUE(ArqImagem.isEmpty());
        clica(&f, "BtnCancelar");
        // The attachment was committed when it was made, so cancelling the order's edit does not
        // remove it.
        EXPECT_EQ(documentos(50), 3); // independent of the order's own save
    }
}

TEST_F(Documentos, AttachmentAndItsAuditRowGoTogether)
{
    painel(3);
    ordem(50);
    // A trigger that rejects every audit insert makes the audit row fail. Zero documents
    // afterwards shows that the attachment was rolled back with it.
    sql("create exception E_LOG 'log recusado'");
    sql("create trigger LOG_BI for LOG_USUARIO active before insert as begin exception E_LOG; end");
    const QString foto = dir.file("foto.jpg");
    gravaJpeg(foto);
    TFrmOrdem f;
    f.show();
    clica(&f, "BtnAlterar");
    dlg::queueModal([foto](QDialog* d) {
        static_cast<QFileDialog*>(d)->selectFile(foto);
        d->done(QDialog::Accepted);
    });
    clica(&f, "btAnexar03");
    EXPECT_TRUE(dlg::lastMessage().text.contains("log recusado")) << dlg::lastMessage().text.toStdString();
    EXPECT_EQ(documentos(50), 0);
    clica(&f, "BtnCancelar");
}

// A small JPEG whose header declares `largura` x `altura` pixels: the size
// checks read the header alone.
QByteArray declarando(int largura, int altura)
{
    // A tiny 8×8 picture encoded normally, whose frame header is then patched so its declared size
    // differs from its real pixel data.
    QImage img(8, 8, QImage::Format_Grayscale8);
    img.fill(0);
    QByteArray b = jpeg::encode(img, 90);
    // In the frame header the 16-bit height sits five bytes after the marker and the width seven
    // bytes after it, each high byte first. For example, 8001 is written as 31 then 65 (31 × 256 +
    // 65).
    const qsizetype sof = b.indexOf(QByteArray("\xFF\xC0", 2)); // length, precision, height, width
    b[sof + 5] = char(altura >> 8);
    b[sof + 6] = char(altura & 0xFF);
    b[sof + 7] = char(largura >> 8);
    b[sof + 8] = char(largura & 0xFF);
    return b;
}

TEST_F(Documentos, APictureTooLargeToBeShownAgainIsNeverStored)
{
    painel(3);
    ordem(50);
    // the decoder takes at most 80.000.000 pixels and 30.000 on a side
    const struct {
        // Worked against the limits: 8000 × 10000 is exactly 80,000,000 and is stored, so the
        // limit is inclusive. 10000 × 8001 is 80,010,000, just over it. 30001 × 10 is only 300,010
        // pixels but is over on its side, and so is 10 × 30001.
        int largura, altura;
        const char* excesso; // nullptr: stored
    } casos[] = {
        {8000, 10000, nullptr},
        {10000, 8001, "tem 10.000 x 8.001 pixels"},
        {30001, 10, "tem 30.001 x 10 pixels"},
        {10, 30001, "tem 10 x 30.001 pixels"},
    };
    const QString limite =
        ", mais do que o programa consegue mostrar depois (no máximo 80.000.000 pixels ao todo e 30.000 de lado)";
    int guardados = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.excesso ? c.excesso : "stored");
        QString erro;
        try {
            Transaction tr(Conexao());
            // GravaDocumento throws DbError for an oversized declared size, so the commit and the
            // count are skipped. guardados counts only the cases that committed.
            GravaDocumento(Conexao(), tr, 50, declarando(c.largura, c.altura));
            tr.commit();
            ++guardados;
        } catch (const DbError& e) {
            erro = e.message();
        }
        EXPECT_EQ(erro, c.excesso ? "O documento " + QString(c.excesso) + limite + " e não foi gravado" : QString());
        EXPECT_EQ(documentos(50), guardados);
    }

    // attaching such a file: refused with its size and the remedy
    const QString grande = dir.file("grande.jpg");
    QFile g(grande);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(declarando(10000, 8001));
    g.close();
    TFrmOrdem f;
    f.show();
    clica(&f, "BtnAlterar");
    dlg::queueModal([grande](QDialog* d) {
        static_cast<QFileDialog*>(d)->selectFile(grande);
        d->done(QDialog::Accepted);
    });
    clica(&f, "btAnexar03");
    EXPECT_EQ(dlg::lastMessage().text, "O arquivo grande.jpg tem 10.000 x 8.001 pixels" + limite
                                           + ".\nReduza a imagem (ou digitalize-a com uma resolução menor) antes de "
                                             "anexá-la.");
    // Still only the one stored case from the loop: the oversized file was refused before any
    // write.
    EXPECT_EQ(documentos(50), 1);

    // a scanned picture of that kind never waits for the order's save
    bool cancela = false;
    QImage larga(30001, 1, QImage::Format_Grayscale8);
    larga.fill(0);
    // Calls the form's acquisition handler directly with a 30001-pixel-wide scan. It refuses the
    // picture and sets `cancela` instead of writing a file or opening a viewer.
    f.DorvikTwainTwainAcquire(nullptr, 0, larga, cancela);
    EXPECT_EQ(dlg::lastMessage().text,
              "A imagem digitalizada tem 30.001 x 1 pixels" + limite + ".\nDigitalize novamente com uma resolução menor.");
    EXPECT_TRUE(cancela);
    EXPECT_TRUE(ArqImagem.isEmpty());
    EXPECT_TRUE(digitalizadosPendentes().isEmpty());
    EXPECT_TRUE(visualizadores(&f).isEmpty());
    clica(&f, "BtnCancelar");
}

TEST_F(Documentos, ShowingEveryDocumentExtractingAndDeleting)
{
    painel(1);
    ordem(50);
    documento(50, 1, figura(10));
    documento(50, 2, figura(20));
    documento(50, 3, figura(30));
    TFrmOrdem f;
    f.show();
    auto* grade = ui<QTableView>(&f, "dgAnexo");
    ASSERT_EQ(grade->model()->rowCount(), 3);
    // Row 1 counts from zero, so it holds document 2.
    EXPECT_EQ(grade->model()->index(1, 0).data().toString(), "00000002");
    EXPECT_EQ(grade->model()->index(1, 1).data().toString(), "03/02/2026");
    EXPECT_EQ(grade->model()->index(1, 2).data().toString(), "09:08:07");
    EXPECT_EQ(grade->model()->index(1, 3).data().toString(), "BETO");

    // the history tab's button shows the three, one after the other, each
    // from a file that is gone once its viewer is closed
    QList<int> lados;
    QStringList arquivos;
    for (int i = 0; i < 3; ++i)
        dlg::queueModal([&](QDialog* d) {
            auto* v = qobject_cast<TFrmScannerView*>(d);
            ASSERT_NE(v, nullptr);
            lados << v->imagem().width();
            const QString arquivo = QDir(PastaTemporariaDocumentos()).filePath(QString("OS00000050%1.jpg").arg(lados.size()));
            EXPECT_TRUE(QFile::exists(arquivo)) << arquivo.toStdString();
            arquivos << arquivo;
            d->findChild<QPushButton*>("BtnSair")->click();
        });
    clica(&f, "btAnexo");
    // Widths 10, 20 and 30 show each document was shown once and in number order.
    EXPECT_EQ(lados, (QList<int>{10, 20, 30}));
    for (const QString& a : arquivos)
        EXPECT_FALSE(QFile::exists(a));
    EXPECT_TRUE(dlg::shownMessages().isEmpty()); // no question for a stored document

    // extracting the current one: a file that stays, and where it is
    auto* cds = f.findChild<DataSet*>("cdsOrdemDoc");
    // moveTo counts from 1 here: 2 selects document 2, as the width of 20 and the name ending in
    // "2" confirm.
    cds->moveTo(2);
    dlg::queueModal([](QDialog* d) { EXPECT_EQ(static_cast<TFrmScannerView*>(d)->imagem().width(), 20); });
    clica(&f, "btnExtrairAx");
    // The extracted name is "OS", the eight-digit order and the document number.
    const QString extraido = QDir(CaminhoDoc).filePath("OS000000502.jpg");
    EXPECT_EQ(dlg::lastMessage().text, "Arquivo foi extraído em: " + QDir::toNativeSeparators(extraido));
    EXPECT_EQ(dlg::lastMessage().caption, "Informação !!! ");
    QFile f2(extraido);
    ASSERT_TRUE(f2.open(QIODevice::ReadOnly));
    EXPECT_EQ(f2.readAll(), figura(20));
    f2.close();

    // extracting onto a full disk (a small file system of the test's own):
    // the file of that name stays as it was, and the cause is said
    {
        // The full-disk part runs only where the small file system could be mounted, and
        // CaminhoDoc is put back afterwards.
        testsupport::DiscoPequeno disco(dir.file("disco"));
        if (disco.montado()) {
            const QString antes = CaminhoDoc;
            CaminhoDoc = disco.pasta();
            const QString alvo = QDir(disco.pasta()).filePath("OS000000502.jpg");
            QFile velho(alvo);
            ASSERT_TRUE(velho.open(QIODevice::WriteOnly));
            velho.write("extraído antes");
            velho.close();
            disco.enche();
            cds->moveTo(2);
            clica(&f, "btnExtrairAx");
            EXPECT_EQ(dlg::lastMessage().text, "Não foi possível gravar o arquivo " + QDir::toNativeSeparators(alvo)
                                                   + ": não há espaço no disco");
            ASSERT_TRUE(velho.open(QIODevice::ReadOnly));
            EXPECT_EQ(velho.readAll(), QByteArray("extraído antes"));
            // Only the old file remains on the disk, so the failed write left no partial or
            // temporary file beside it.
            EXPECT_EQ(disco.arquivos(), QStringList{"OS000000502.jpg"});
            CaminhoDoc = antes;
        }
    }

    // deleting: refused, then confirmed
    cds->moveTo(2);
    dlg::queueAnswer(dlg::IDNO);
    clica(&f, "btnExcluirAx");
    EXPECT_EQ(dlg::lastMessage().text, "Deseja Realmente Excluir o Registro");
    // The default button is the second one, so pressing Enter on this question does not delete.
    EXPECT_TRUE(dlg::lastMessage().flags & dlg::MB_DEFBUTTON2); // Enter answers "Não"
    EXPECT_EQ(dlg::lastMessage().caption, "Confirme Exclusão");
    EXPECT_EQ(documentos(50), 3);
    cds->moveTo(2);
    dlg::queueAnswer(dlg::IDYES);
    clica(&f, "btnExcluirAx");
    // Deleting leaves a gap: numbers 1 and 3 remain and are not renumbered.
    EXPECT_EQ(valor("select list(NRDOC) from ORDEM_DOC where ORDEM = 50").toString(), "1,3");
    EXPECT_EQ(valor("select COD_CAD_TABELA from LOG_USUARIO where OPCAO = 'EXC' and TABELA = 'Anexo'").toString(),
              "00000050");
    EXPECT_EQ(grade->model()->rowCount(), 2);
}

TEST_F(Documentos, ADocumentThatIsNoPictureIsReportedAndTheOthersShown)
{
    painel(1);
    ordem(50);
    documento(50, 1, "lixo");
    documento(50, 2, figura(20));
    TFrmOrdem f;
    f.show();
    int mostrados = 0;
    // Counts the viewers opened. Only the valid document should reach one.
    dlg::queueModal([&](QDialog*) { ++mostrados; });
    clica(&f, "btAnexo");
    EXPECT_EQ(mostrados, 1);
    ASSERT_EQ(dlg::shownMessages().size(), 1);
    EXPECT_EQ(dlg::shownMessages()[0].text, "O documento 00000001 da Ordem 00000050 não é uma imagem JPEG válida");
    // The damaged document leaves no temporary file for order 50.
    EXPECT_TRUE(QDir(PastaTemporariaDocumentos()).entryList({"OS00000050*"}).isEmpty());

    // extracting the damaged one writes nothing into the documents folder
    dlg::resetScript();
    auto* cds = f.findChild<DataSet*>("cdsOrdemDoc");
    cds->moveTo(1);
    clica(&f, "btnExtrairAx");
    ASSERT_EQ(dlg::shownMessages().size(), 1);
    EXPECT_EQ(dlg::shownMessages()[0].text, "O documento 00000001 da Ordem 00000050 não é uma imagem JPEG válida");
    // Extracting the damaged document gives the same message and writes no file into CaminhoDoc.
    EXPECT_FALSE(QFile::exists(QDir(CaminhoDoc).filePath("OS000000501.jpg")));
}

TEST_F(Documentos, EnlargedPictureBetweenRealSizeAndZoom)
{
    const QString foto = dir.file("produto.jpg");
    gravaJpeg(foto, QSize(900, 700));
    // The path of the picture to enlarge is handed to TFrmImagem through Parametro.
    Parametro = foto;
    dlg::queueModal([](QDialog* d) {
        auto* f = qobject_cast<TFrmImagem*>(d);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), "Imagem Ampliada");
        EXPECT_EQ(f->Imagem()->pixmap().size(), QSize(900, 700));
        // The picture opens stretched to the window. F2 and BtnTamanho switch to real size, and
        // BtnZoom switches back.
        EXPECT_TRUE(f->esticada());
        QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        QApplication::sendEvent(f, &f2);
        EXPECT_FALSE(f->esticada());
        EXPECT_EQ(f->Imagem()->size(), QSize(900, 700));
        d->findChild<QPushButton*>("BtnZoom")->click();
        EXPECT_TRUE(f->esticada());
        d->findChild<QPushButton*>("BtnTamanho")->click();
        EXPECT_FALSE(f->esticada());
    });
    AbreForm("TFrmImagem", nullptr);
    EXPECT_EQ(dlg::pendingModals(), 0);
}

} // namespace

namespace {

TEST_F(Documentos, SearchFromTheAttachmentsTab)
{
    painel(1);
    ordem(50);
    ordem(60);
    documento(50, 1, figura(10));
    RegistraForm("TFrmPesqOrdem", [](QWidget* o) {
        // The search form's factory puts order 50 into Parametro as the search result before
        // returning its dialog.
        Parametro = "50";
        return new QDialog(o);
    });
    TFrmOrdem f;
    f.show();
    // The form starts on order 60, which has no documents.
    EXPECT_EQ(ui<QTableView>(&f, "dgAnexo")->model()->rowCount(), 0); // order 60 has none
    clica(&f, "btnPesqAx");
    EXPECT_EQ(ui<QLineEdit>(&f, "edOrdemAx")->text(), "00000050");
    EXPECT_EQ(ui<QTableView>(&f, "dgAnexo")->model()->rowCount(), 1);
    EXPECT_EQ(logs("PESQ"), 1);
    // After the search, the shared Parametro and Operacao are left empty.
    EXPECT_TRUE(Parametro.isEmpty());
    EXPECT_TRUE(Operacao.isEmpty());
}

} // namespace

TEST(DocumentoAnexado, APipeOrALinkToADeviceIsRefusedUnread)
{
    testsupport::ScratchDir dir;
    // Builds files under that name that are not regular files, such as a pipe or a link to a
    // device. Each must give an empty result and a read error.
    const QStringList arquivos = testsupport::arquivosNaoRegulares(dir, "foto.jpg");
    ASSERT_FALSE(arquivos.isEmpty());
    for (const QString& a : arquivos) {
        QString erro;
        EXPECT_TRUE(LeArquivoImagem(a, &erro).isEmpty());
        EXPECT_EQ(erro, "Não foi possível ler o arquivo " + QDir::toNativeSeparators(a));
    }
}

// Two workstations storing a document of the same order at the same moment:
// the second takes the number after the first's, and both are kept.
TEST_F(Documentos, TwoWorkstationsStoringADocumentAtOnceGetTwoNumbers)
{
    ordem(60);
    const QByteArray foto = jpeg::encode(QImage(QSize(30, 20), QImage::Format_RGB32), 80);
    int primeiro = 0;
    // the other workstation numbers its document and keeps its transaction
    // open a moment
    testsupport::OutraEstacaoGravando estacao(
        caminho, [&](Connection& outra, Transaction& tr) { primeiro = GravaDocumento(outra, tr, 60, foto); });
    int segundo = 0;
    {
        Transaction tr(Conexao());
        // This call runs while that transaction is still open and must get 2 rather than also
        // taking 1.
        EXPECT_NO_THROW(segundo = GravaDocumento(Conexao(), tr, 60, foto));
        tr.commit();
    }
    // termina waits for the other workstation to finish and reports whether it did.
    EXPECT_TRUE(estacao.termina());
    EXPECT_EQ(primeiro, 1);
    EXPECT_EQ(segundo, 2);
    EXPECT_EQ(valor("select count(*) from ORDEM_DOC where ORDEM = 60").toInt(), 2);
}
