/*
 * Drives the service-order form TFrmOrdem through its widgets as a user would, then checks widget
 * state, the form's Tag and the global Operacao, and the rows left in the database. Each test
 * picks the form's panel type with tipo(), seeds orders with ordem() and raw sql(), and shows a
 * fresh TFrmOrdem. Message boxes and modal dialogs are answered by queuing answers and dialog
 * callbacks before the click that raises them, and the shown messages are inspected afterwards.
 * Workstation conflicts are simulated by SQL run inside those callbacks, or by a
 * testsupport::OutraEstacaoGravando that keeps another transaction open on caminho until termina()
 * returns.
 */
#include "dfmprevi.h"
#include "textprint.h"
#include "controlesordem.h"
#include "dataset.h"
#include "formregistry.h"
#include "formsordens.h"
#include "ordem.h"
#include "ordemteste.h"
#include "pesqordem.h"

#include <optional>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>


namespace {

// ASSERT_* here returns only from this helper, so a missing or disabled button marks the test
// failed but lets it go on; checking isEnabled matters because click() on a disabled button does
// nothing and the test would otherwise pass over a dead control.
void clica(QWidget* form, const char* nome)
{
    auto* b = ui<QAbstractButton>(form, nome);
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->isEnabled()) << nome << " is disabled";
    b->click();
}

// Sends a synthetic tab focus-out so the form's leave-field handlers run without moving the real
// focus elsewhere.
void sai(QWidget* w)
{
    QFocusEvent fe(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &fe);
}

// Gathers the text of every message box shown since the last script reset, in display order, so a
// test can compare the whole sequence at once.
QStringList textos()
{
    QStringList t;
    for (const auto& m : dlg::shownMessages())
        t << m.text;
    return t;
}

// A client search that picks `codigo`, as the registries' search does.
void pesquisaEscolhe(int codigo)
{
    // Queued before the action that opens the search; it sets the global CodCliente, which the
    // form reads once the dialog is accepted.
    dlg::queueModal([codigo](QDialog* d) {
        CodCliente = codigo;
        d->accept();
    });
}

// Fixture for the order form: the base setup runs first, then the order forms are registered.
struct Ordem : OrdemTeste {
    void SetUp() override
    {
        OrdemTeste::SetUp();
        RegistraFormsOrdens();
        // The search and client forms are registered as empty QDialogs, so whatever they do is
        // decided by the modal callbacks each test queues.
        RegistraForm("TFrmPesquisa", [](QWidget* o) { return new QDialog(o); });
        RegistraForm("TFrmCliente", [](QWidget* o) { return new QDialog(o); });
    }
    // Types a client code and confirms it, declining to alter the client.
    static void cliente(QWidget* f, const char* codigo)
    {
        auto* e = ui<QLineEdit>(f, "EdCliente");
        e->setText(QString::fromLatin1(codigo));
        // Return on the code asks whether to alter the client's record; the queued IDNO must
        // already be waiting when that box appears, while IDYES would open the client form, as
        // ClientFormWithoutAChoiceAssignsNobody shows.
        dlg::queueAnswer(dlg::IDNO);
        QTest::keyClick(e, Qt::Key_Return);
    }
    // A new order of client 5 (MARIA SILVA), its problem typed, not saved.
    static void novaOrdemDoCliente5(TFrmOrdem& f)
    {
        clica(&f, "BtnIncluir");
        cliente(&f, "5");
        ASSERT_EQ(ui<QLineEdit>(&f, "EdNomCli")->text(), "MARIA SILVA");
        QLineEdit* problema = ui<QLineEdit>(&f, "EdProblema");
        // Focus is set before typing so the keys pass through the field's own key handling, as a
        // user's would.
        problema->setFocus();
        QTest::keyClicks(problema, "NAO LIGA");
    }
};

} // namespace

TEST_F(Ordem, ModeMachineAcrossTheFourPanels)
{
    // Each panel type shows only its own panel; campo is one of its data controls, used to check
    // that it follows the edit mode, and entrada is empty for the type that has no entry date.
    const struct {
        int tipo;
        const char* painel;
        const char* campo;   // a data control of the panel
        const char* entrada; // its entry date ("" none)
    } casos[] = {
        {1, "plOrdem01", "EdProblema", "EdEntrada"},
        {2, "plOrdem02", "EdVeiProblema", "EdVeiDataEntrada"},
        {3, "plOrdem03", "edObserva02", ""},
        {4, "plOrdem04", "edproblema04", "edEntrada04"},
    };
    const char* paineis[] = {"plOrdem01", "plOrdem02", "plOrdem03", "plOrdem04"};
    // Buttons that are enabled only while browsing and disabled while editing; BtnSalvar,
    // BtnCancelar and SbCliente are listed separately because they do the opposite.
    const char* navegacao[] = {"BtnIncluir", "BtnAlterar", "BtnExcluir", "BtnPesquisa", "BtnSair", "BtnImprimir",
                               "SbPrimeiro", "SbAnterior", "SbProximo", "SbUltimo"};
    // Seeded once, before the loop, so every panel type opens on order 00000001.
    ordem(1);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo);
        tipo(c.tipo);
        TFrmOrdem f;
        f.show();
        for (const char* p : paineis)
            EXPECT_EQ(ui<QWidget>(&f, p)->isVisible(), qstrcmp(p, c.painel) == 0) << p;
        // Browse mode: Tag 0, navigation enabled, saving and the client search disabled, the data
        // control locked and the first status panel empty.
        const auto browse = [&] {
            EXPECT_EQ(f.Tag(), 0);
            for (const char* b : navegacao)
                EXPECT_TRUE(ui<QWidget>(&f, b)->isEnabled()) << b;
            for (const char* b : {"BtnSalvar", "BtnCancelar", "SbCliente"})
                EXPECT_FALSE(ui<QWidget>(&f, b)->isEnabled()) << b;
            EXPECT_FALSE(ui<QWidget>(&f, c.campo)->isEnabled());
            EXPECT_EQ(f.textoPainel(0), "");
        };
        // Editing mode mirrors browsing exactly; tag is 1 while including and 2 while altering,
        // and the status panel shows the F2 hint.
        const auto editing = [&](int tag) {
            EXPECT_EQ(f.Tag(), tag);
            for (const char* b : navegacao)
                EXPECT_FALSE(ui<QWidget>(&f, b)->isEnabled()) << b;
            for (const char* b : {"BtnSalvar", "BtnCancelar", "SbCliente"})
                EXPECT_TRUE(ui<QWidget>(&f, b)->isEnabled()) << b;
            EXPECT_TRUE(ui<QWidget>(&f, c.campo)->isEnabled());
            EXPECT_EQ(f.textoPainel(0), "Consulta Cliente (F2)");
        };
        EXPECT_EQ(ui<QLineEdit>(&f, "EdOrdem")->text(), "00000001");
        EXPECT_EQ(ui<QLineEdit>(&f, "EdNomCli")->text(), "MARIA SILVA");
        browse();

        clica(&f, "BtnIncluir");
        editing(1);
        EXPECT_EQ(Operacao, "INC");
        // Numbers given out at include are never reused, so each pass's cancelled include leaves a
        // gap: pass 1 takes 101, pass 2 gets 102, and type 3 expects 100 + 3 zero-padded to eight
        // digits, "00000103".
        EXPECT_EQ(ui<QLineEdit>(&f, "EdOrdem")->text(), QString("%1").arg(100 + c.tipo, 8, 10, QChar('0')));
        EXPECT_EQ(ui<QLineEdit>(&f, "EdNomCli")->text(), "");
        // The empty string for type 3 skips the entry-date check, since that panel has no such
        // field.
        if (*c.entrada) {
            EXPECT_EQ(ui<QLineEdit>(&f, c.entrada)->text(), "10/03/2026");
        }
        // Cancelling returns to the order that was on screen before including and clears Operacao.
        clica(&f, "BtnCancelar");
        browse();
        EXPECT_EQ(Operacao, "");
        EXPECT_EQ(ui<QLineEdit>(&f, "EdOrdem")->text(), "00000001");

        clica(&f, "BtnAlterar");
        editing(2);
        // The order number stays locked while altering.
        EXPECT_FALSE(ui<QWidget>(&f, "EdOrdem")->isEnabled());
        clica(&f, "BtnSalvar");
        browse();
        // The database is not reset between passes, so ALT log entries pile up: after the pass for
        // type n there are n of them.
        EXPECT_EQ(logs("ALT"), c.tipo);
    }
}

TEST_F(Ordem, IncludeSaveAlterDeleteCycle)
{
    tipo(1);
    // A small file used as the order's document: on save the form stores its bytes in ORDEM_DOC
    // and empties ArqImagem, both checked below.
    QFile doc(dir.file("OS scan.jpeg"));
    doc.open(QIODevice::WriteOnly);
    doc.write("\xFF\xD8 imagem \xFF\xD9");
    doc.close();

    TFrmOrdem f;
    f.show();
    // No order is stored yet, so the form opens with nothing shown.
    EXPECT_EQ(ui<QLineEdit>(&f, "EdOrdem")->text(), "");
    clica(&f, "BtnIncluir");
    cliente(&f, "5");
    EXPECT_EQ(ui<QLineEdit>(&f, "EdNomCli")->text(), "MARIA SILVA");
    EXPECT_EQ(ui<QLineEdit>(&f, "EdNomCli")->toolTip(), "123.456.789-09");
    EXPECT_EQ(ui<QLineEdit>(&f, "EdCliente")->text(), "00000005");
    ui<QLineEdit>(&f, "EdProblema")->setText("NAO LIGA");
    ui<QLineEdit>(&f, "EdSerie")->setText("ABC123");
    ui<QComboBox>(&f, "CBAparelho")->setCurrentIndex(1);
    ui<QComboBox>(&f, "CBTecnico")->setCurrentIndex(1);
    ui<QComboBox>(&f, "CbStatus")->setCurrentIndex(2);
    ui<QLineEdit>(&f, "EdColmeia")->setText("12");
    // Only digits are typed; the field inserts the date separators itself.
    QTest::keyClicks(ui<QLineEdit>(&f, "EdDtaVenda"), "01022026");
    EXPECT_EQ(ui<QLineEdit>(&f, "EdDtaVenda")->text(), "01/02/2026");
    ui<QPlainTextEdit>(&f, "MemObs")->setPlainText("DEIXOU CONTROLE");
    ArqImagem = doc.fileName();
    clica(&f, "BtnSalvar");
    // Besides the client question answered inside cliente(), saving showed no message.
    EXPECT_EQ(textos(), QStringList{"Deseja Alterar Cadastro do Cliente ?"});
    EXPECT_EQ(f.Tag(), 0);
    EXPECT_TRUE(ArqImagem.isEmpty());

    Query q(Conexao(), "select * from ORDEM where ORDEM = 101");
    q.exec();
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.value("CLIENTE").toInt(), 5);
    EXPECT_EQ(q.value("PROBLEMA").toString(), "NAO LIGA");
    EXPECT_EQ(q.value("APARELHO").toString(), "MAQUINA DE LAVAR ROUPA AU"); // cut to the column
    EXPECT_EQ(q.value("TECNICO").toString(), "PEDRO");
    EXPECT_EQ(q.value("STATUS").toString(), "Orçamento");
    EXPECT_EQ(q.value("COLMEIA").toInt(), 12);
    EXPECT_EQ(q.value("DATAVENDA").toDate(), QDate(2026, 2, 1));
    // Entry date is filled with today's date without being typed.
    EXPECT_EQ(q.value("DATAENTRADA").toDate(), hoje());
    EXPECT_EQ(q.value("CONCLUIDO").toString(), "NAO");
    EXPECT_EQ(q.value("OBSERVA").toString(), "DEIXOU CONTROLE");
    // An ORDEM_ANEXO row is created for the new order even though no check-list item was set.
    EXPECT_EQ(valor("select count(*) from ORDEM_ANEXO where ORDEM = 101").toInt(), 1);
    // Including stamps the client with this order as its last one and today as its last purchase.
    EXPECT_EQ(valor("select ULTORDEM from CLIENTE where CLIENTE = 5").toInt(), 101);
    EXPECT_EQ(valor("select ULTIMACOMPRA from CLIENTE where CLIENTE = 5").toDate(), hoje());
    EXPECT_EQ(valor("select DOC from ORDEM_DOC where ORDEM = 101 and NRDOC = 1").toByteArray(),
              QByteArray("\xFF\xD8 imagem \xFF\xD9"));
    Query log(Conexao(), "select * from LOG_USUARIO where TABELA = 'Ordem'");
    log.exec();
    ASSERT_EQ(log.rowCount(), 1);
    EXPECT_EQ(log.value("OPCAO").toString(), "INC");
    EXPECT_EQ(log.value("COD_CAD_TABELA").toString(), "00000101");
    EXPECT_EQ(log.value("USUARIO").toString(), "ANA");
    EXPECT_EQ(log.value("TERMINAL").toInt(), 2);
    // the saved order is on screen
    EXPECT_EQ(ui<QLineEdit>(&f, "EdOrdem")->text(), "00000101");
    EXPECT_EQ(ui<QLineEdit>(&f, "EdNomCli")->text(), "MARIA SILVA");

    // alteration: the client's last-order stamp is not touched
    sql("update CLIENTE set ULTORDEM = 50 where CLIENTE = 5");
    // ULTORDEM is moved to 50 first so the check below can tell that altering leaves the stamp
    // alone instead of writing 101 again.
    clica(&f, "BtnAlterar");
    EXPECT_EQ(Operacao, "ALT");
    ui<QLineEdit>(&f, "EdModelo")->setText("XR-20");
    clica(&f, "BtnSalvar");
    EXPECT_EQ(valor("select MODELO from ORDEM where ORDEM = 101").toString(), "XR-20");
    EXPECT_EQ(valor("select ULTORDEM from CLIENTE where CLIENTE = 5").toInt(), 50);
    EXPECT_EQ(logs("ALT"), 1);

    // deletion, confirmed
    dlg::queueAnswer(dlg::IDYES);
    // The IDYES queued above answers the confirmation this click raises.
    clica(&f, "BtnExcluir");
    EXPECT_EQ(dlg::lastMessage().text, "Deseja Realmente Excluir o Registro");
    EXPECT_TRUE(dlg::lastMessage().flags & dlg::MB_DEFBUTTON2); // Enter answers "Não"
    EXPECT_EQ(dlg::lastMessage().caption, "Confirme Exclusão");
    // Deleting the order also removes its ORDEM_ANEXO row, while the EXC log entry keeps the
    // deleted number.
    EXPECT_EQ(valor("select count(*) from ORDEM").toInt(), 0);
    EXPECT_EQ(valor("select count(*) from ORDEM_ANEXO").toInt(), 0);
    EXPECT_EQ(valor("select COD_CAD_TABELA from LOG_USUARIO where OPCAO = 'EXC'").toString(), "00000101");
    // With no order left the form goes back to empty.
    EXPECT_EQ(ui<QLineEdit>(&f, "EdOrdem")->text(), "");
    EXPECT_EQ(Operacao, "");
}

// An order of an older program holds a status none of the list's items
// has: saving another field of the order leaves it as it is.
TEST_F(Ordem, AStatusNoneOfTheListsHasStaysWhenAnotherFieldIsSaved)
{
    tipo(1);
    ordem(3);
    // A status that CbStatus does not list, so the combo shows no selection (index -1).
    sql("update ORDEM set STATUS = 'Peça' where ORDEM = 3");
    TFrmOrdem f;
    f.show();
    ASSERT_EQ(ui<QLineEdit>(&f, "EdOrdem")->text(), "00000003");
    EXPECT_EQ(ui<QComboBox>(&f, "CbStatus")->currentIndex(), -1);
    clica(&f, "BtnAlterar");
    QLineEdit* modelo = ui<QLineEdit>(&f, "EdModelo");
    modelo->setFocus();
    modelo->selectAll();
    // Lower-case typing is stored upper-case, as the check of MODELO shows.
    QTest::keyClicks(modelo, "xr-20");
    // Clears earlier messages so the diagnostic on the Tag check prints only what the save showed.
    dlg::resetScript();
    clica(&f, "BtnSalvar");
    EXPECT_EQ(f.Tag(), 0) << textos().join('|').toStdString();
    EXPECT_EQ(valor("select MODELO from ORDEM where ORDEM = 3").toString(), "XR-20");
    // The empty combo selection must not overwrite the stored status on save.
    EXPECT_EQ(valor("select STATUS from ORDEM where ORDEM = 3").toString(), "Peça");
}

TEST_F(Ordem, RefusedSaveKeepsEditingAndWritesNothing)
{
    tipo(1);
    // Any update of CLIENTE now raises E_RECUSA, so the save fails at the point where it stamps
    // the client.
    sql("create exception E_RECUSA 'cliente bloqueado'");
    sql("create trigger CLIENTE_BU for CLIENTE active before update as begin exception E_RECUSA; end");
    QFile doc(dir.file("OS pendente.jpeg"));
    doc.open(QIODevice::WriteOnly);
    doc.write("jpeg");
    doc.close();

    TFrmOrdem f;
    f.show();
    clica(&f, "BtnIncluir");
    cliente(&f, "5");
    ui<QLineEdit>(&f, "EdProblema")->setText("NAO LIGA");
    ArqImagem = doc.fileName();
    clica(&f, "BtnSalvar");
    // the database's own message; the order is still being included
    EXPECT_TRUE(dlg::lastMessage().text.contains("cliente bloqueado")) << dlg::lastMessage().text.toStdString();
    // After the refusal the form stays in include mode with everything typed still in place.
    EXPECT_EQ(f.Tag(), 1);
    EXPECT_EQ(Operacao, "INC");
    EXPECT_TRUE(ui<QWidget>(&f, "BtnSalvar")->isEnabled());
    EXPECT_TRUE(ui<QWidget>(&f, "EdProblema")->isEnabled());
    EXPECT_EQ(ui<QLineEdit>(&f, "EdProblema")->text(), "NAO LIGA");
    // The reserved number and the pending document are both kept, so a retry saves the same order
    // with its attachment.
    EXPECT_EQ(ui<QLineEdit>(&f, "EdOrdem")->text(), "00000101");
    EXPECT_EQ(ArqImagem, doc.fileName());
    // None of the rows written before the failing client update survive.
    for (const char* t : {"ORDEM", "ORDEM_ANEXO", "ORDEM_DOC", "LOG_USUARIO"})
        EXPECT_EQ(valor(QString("select count(*) from %1").arg(t)).toInt(), 0) << t;

    // once the cause is gone the same order saves, with what was typed since
    sql("drop trigger CLIENTE_BU");
    // A field changed after the refusal proves the retry saves what is on screen now, not what was
    // first submitted.
    ui<QLineEdit>(&f, "EdModelo")->setText("M2");
    clica(&f, "BtnSalvar");
    EXPECT_EQ(f.Tag(), 0);
    EXPECT_EQ(valor("select MODELO from ORDEM where ORDEM = 101").toString(), "M2");
    EXPECT_EQ(valor("select PROBLEMA from ORDEM where ORDEM = 101").toString(), "NAO LIGA");
    EXPECT_EQ(valor("select count(*) from ORDEM_DOC where ORDEM = 101").toInt(), 1);
    EXPECT_EQ(logs("INC"), 1);
}

TEST_F(Ordem, SaveChecksInOrder)
{
    tipo(1);
    TFrmOrdem f;
    f.show();
    clica(&f, "BtnIncluir");
    // an unknown code leaves no client; the save asks for one before the problem
    ui<QLineEdit>(&f, "EdCliente")->setText("999");
    QTest::keyClick(ui<QLineEdit>(&f, "EdCliente"), Qt::Key_Return);
    EXPECT_EQ(dlg::lastMessage().text, "Cliente não está Cadastrado !!!");
    EXPECT_EQ(dlg::lastMessage().caption, "Atenção !!! ");
    // Focus returns to the client code so it can be typed again.
    EXPECT_EQ(f.focusWidget(), ui<QWidget>(&f, "EdCliente"));
    clica(&f, "BtnSalvar");
    // The missing client is reported before the empty problem, which is only reported once a
    // client is set.
    EXPECT_EQ(dlg::lastMessage().text, "Campo Nome Obrigatório");
    EXPECT_EQ(dlg::lastMessage().caption, "Atenção ! ! ! ");
    EXPECT_EQ(dlg::lastMessage().flags, 16);
    cliente(&f, "5");
    clica(&f, "BtnSalvar");
    EXPECT_EQ(dlg::lastMessage().text, "Problema está em Branco");
    // An impossible date is the last check reached; the message quotes it, the form keeps editing
    // and nothing is stored.
    ui<QLineEdit>(&f, "EdEntrada")->setText("31/02/2026");
    ui<QLineEdit>(&f, "EdProblema")->setText("RUIDO");
    clica(&f, "BtnSalvar");
    EXPECT_TRUE(dlg::lastMessage().text.contains("31/02/2026"));
    EXPECT_EQ(f.Tag(), 1);
    EXPECT_EQ(valor("select count(*) from ORDEM").toInt(), 0);
}

TEST_F(Ordem, TwoTerminalsIncludingAtOnceGetDifferentNumbers)
{
    tipo(1);
    TFrmOrdem a, b;
    a.show();
    b.show();
    // Numbers are reserved when Include is clicked, before any save, so the second form gets 102
    // while the first has not saved.
    clica(&a, "BtnIncluir");
    clica(&b, "BtnIncluir");
    EXPECT_EQ(ui<QLineEdit>(&a, "EdOrdem")->text(), "00000101");
    EXPECT_EQ(ui<QLineEdit>(&b, "EdOrdem")->text(), "00000102");
    // Saving in reverse order shows each order keeps its reserved number rather than getting one
    // at save time.
    for (TFrmOrdem* f : {&b, &a}) {
        cliente(f, "5");
        ui<QLineEdit>(f, "EdProblema")->setText("NAO LIGA");
        clica(f, "BtnSalvar");
        EXPECT_EQ(f->Tag(), 0);
    }
    EXPECT_EQ(valor("select list(ORDEM) from (select ORDEM from ORDEM order by ORDEM)").toString(), "101,102");
    EXPECT_EQ(logs("INC"), 2);
    // an abandoned number is a gap, never handed out again
    clica(&a, "BtnIncluir");
    clica(&a, "BtnCancelar");
    clica(&a, "BtnIncluir");
    EXPECT_EQ(ui<QLineEdit>(&a, "EdOrdem")->text(), "00000104");
}

TEST_F(Ordem, WarrantyReturnOfANewOrder)
{
    // Types 1 and 4 name their serial and problem fields differently, so the field names are
    // chosen per type.
    for (int t : {1, 4}) {
        SCOPED_TRACE(t);
        tipo(t);
        sql("delete from ORDEM");
        sql("delete from RETORNO");
        // Two concluded orders of the same serial; only the one 90 days old falls within range and
        // is named in the warning, the 200-day one is ignored.
        ordem(7, "SN9", hoje().addDays(-90), "SIM");
        ordem(8, "SN9", hoje().addDays(-200), "SIM");
        TFrmOrdem f;
        f.show();
        dlg::resetScript();
        clica(&f, "BtnIncluir");
        const int numero = ui<QLineEdit>(&f, "EdOrdem")->text().toInt();
        auto* serie = ui<QLineEdit>(&f, t == 1 ? "EdSerie" : "edSerie04");
        serie->setText("SN9");
        // Answers queued in the order the boxes appear: OK for the warning, then Yes to reopening.
        dlg::queueAnswer(dlg::IDOK);
        dlg::queueAnswer(dlg::IDYES);
        sai(serie);
        // Exactly two boxes: the warning and the reopening question.
        ASSERT_EQ(dlg::shownMessages().size(), 2);
        EXPECT_EQ(dlg::shownMessages()[0].text, "Aparelho retornou antes de 90 dias !!!\n    Ordem de Serviço Nº 00000007");
        EXPECT_EQ(dlg::shownMessages()[0].flags, 48);
        EXPECT_EQ(dlg::shownMessages()[1].text, "Deseja Reabrir a Ordem?");
        EXPECT_EQ(dlg::shownMessages()[1].caption, "Confirme Reabertura");
        auto* memo = ui<QPlainTextEdit>(&f, "MemRetorno");
        EXPECT_TRUE(ui<QWidget>(&f, "plRetorno")->isVisible());
        EXPECT_EQ(f.focusWidget(), memo);

        QTest::keyClicks(memo, "VOLTOU A DESLIGAR");
        // Return confirms the reason instead of breaking a line: the panel closes, the form
        // switches to RET with Tag 2, and a RETORNO row is written for the new order's number.
        QTest::keyClick(memo, Qt::Key_Return);
        EXPECT_FALSE(ui<QWidget>(&f, "plRetorno")->isVisible());
        EXPECT_EQ(Operacao, "RET");
        EXPECT_EQ(f.Tag(), 2);
        EXPECT_EQ(f.focusWidget(), ui<QWidget>(&f, t == 1 ? "EdColmeia" : "edColmeia04"));
        Query r(Conexao(), "select * from RETORNO");
        r.exec();
        ASSERT_EQ(r.rowCount(), 1);
        EXPECT_EQ(r.value("ORDEM").toInt(), numero);
        EXPECT_EQ(r.value("MOT_RETORNO").toString(), "VOLTOU A DESLIGAR");
        EXPECT_EQ(r.value("USUARIO").toString(), "ANA");
        EXPECT_EQ(r.value("TERMINAL").toInt(), 2);
        EXPECT_EQ(r.value("DATA").toDate(), hoje());

        // leaving the serial again warns, and asks no more
        dlg::resetScript();
        // The reason was already given, so leaving the serial again repeats only the warning.
        sai(serie);
        EXPECT_EQ(textos(), QStringList{"Aparelho retornou antes de 90 dias !!!\n    Ordem de Serviço Nº 00000007"});

        cliente(&f, "5");
        ui<QLineEdit>(&f, t == 1 ? "EdProblema" : "edproblema04")->setText("DESLIGA SOZINHO");
        clica(&f, "BtnSalvar");
        EXPECT_EQ(f.Tag(), 0);
        // The new order records the earlier order found by serial as OS_ANTERIOR.
        EXPECT_EQ(valor("select OS_ANTERIOR from ORDEM where ORDEM = :N", {{"N", numero}}).toInt(), 7);
        // The RET log entry carries the new order's number, zero-padded to eight digits.
        EXPECT_EQ(valor("select COD_CAD_TABELA from LOG_USUARIO where OPCAO = 'RET'").toString(), StrZero(numero, 8));
        // still a new order: the client's stamp follows it
        EXPECT_EQ(valor("select ULTORDEM from CLIENTE where CLIENTE = 5").toInt(), numero);
        // Clears the log so the next type's single-RET check starts empty.
        sql("delete from LOG_USUARIO");
    }
}

TEST_F(Ordem, WarrantyAskedOnlyWithinNinetyDaysAndOnlyWhileIncluding)
{
    tipo(1);
    // 91 days is past the range, so this serial triggers nothing; 10 days is within it.
    ordem(7, "OLD", hoje().addDays(-91), "SIM");
    ordem(8, "NEW", hoje().addDays(-10), "SIM");
    TFrmOrdem f;
    f.show();
    auto* serie = ui<QLineEdit>(&f, "EdSerie");
    clica(&f, "BtnIncluir");
    serie->setText("OLD");
    sai(serie);
    EXPECT_TRUE(dlg::shownMessages().isEmpty());
    clica(&f, "BtnCancelar");

    // altering an order never asks
    clica(&f, "SbPrimeiro");
    // Order 7 is marked not concluded so altering it is not refused as a closed order and the
    // serial handler is reached.
    sql("update ORDEM set CONCLUIDO = 'NAO' where ORDEM = 7");
    clica(&f, "BtnAlterar");
    serie->setText("NEW");
    // Even a serial with a recent order asks nothing while altering.
    sai(serie);
    EXPECT_TRUE(dlg::shownMessages().isEmpty());
    clica(&f, "BtnCancelar");

    // Esc in the reason abandons the new order and its return
    clica(&f, "BtnIncluir");
    serie->setText("NEW");
    dlg::queueAnswer(dlg::IDOK);
    dlg::queueAnswer(dlg::IDYES);
    sai(serie);
    QTest::keyClicks(ui<QPlainTextEdit>(&f, "MemRetorno"), "X");
    // Esc drops the whole include, not only the reason: the form returns to browsing and no
    // RETORNO row or new order is left.
    QTest::keyClick(ui<QPlainTextEdit>(&f, "MemRetorno"), Qt::Key_Escape);
    EXPECT_EQ(f.Tag(), 0);
    EXPECT_EQ(Operacao, "");
    EXPECT_FALSE(ui<QWidget>(&f, "plRetorno")->isVisible());
    EXPECT_FALSE(ui<QWidget>(&f, "BtnSalvar")->isEnabled());
    EXPECT_FALSE(ui<QWidget>(&f, "EdSerie")->isEnabled());
    EXPECT_EQ(valor("select count(*) from RETORNO").toInt(), 0);
    EXPECT_EQ(valor("select count(*) from ORDEM").toInt(), 2);
}

TEST_F(Ordem, CancelledIncludeTakesItsReturnAndNoteAlong)
{
    tipo(1);
    ordem(8, "NEW", hoje().addDays(-10), "SIM");
    TFrmOrdem f;
    f.show();
    clica(&f, "BtnIncluir");
    ui<QLineEdit>(&f, "EdSerie")->setText("NEW");
    dlg::queueAnswer(dlg::IDOK);
    dlg::queueAnswer(dlg::IDYES);
    sai(ui<QLineEdit>(&f, "EdSerie"));
    QTest::keyClicks(ui<QPlainTextEdit>(&f, "MemRetorno"), "VOLTOU");
    QTest::keyClick(ui<QPlainTextEdit>(&f, "MemRetorno"), Qt::Key_Return);
    // The RETORNO row is written before the order itself is saved, so cancelling must delete it.
    EXPECT_EQ(valor("select count(*) from RETORNO where ORDEM = 101").toInt(), 1);
    clica(&f, "BtnCancelar");
    EXPECT_EQ(valor("select count(*) from RETORNO").toInt(), 0);
    // After cancelling, the form shows the only stored order, 8.
    EXPECT_EQ(ui<QLineEdit>(&f, "EdOrdem")->text(), "00000008");
}

TEST_F(Ordem, AlteringAConcludedOrder)
{
    const struct {
        int tipo;
        // resposta 0 means no answer is queued, since types 1 and 2 refuse without asking.
        int resposta; // to "Deseja Reabrir Ordem?" (0: not asked)
        const char* mensagem;
        int tag;
        int retornos;
    } casos[] = {
        {1, 0, "Ordem já Fechada !!!", 0, 0},
        {2, 0, "Ordem já Fechada !!!", 0, 0},
        {4, dlg::IDNO, "Deseja Reabrir Ordem?", 0, 0},
        {4, dlg::IDYES, "Deseja Reabrir Ordem?", 2, 1},
    };
    for (const auto& c : casos) {
        // The trace value separates the two type 4 cases, which differ only by the answer.
        SCOPED_TRACE(c.tipo * 10 + c.resposta);
        tipo(c.tipo);
        sql("delete from ORDEM");
        sql("delete from RETORNO");
        ordem(3, "S", hoje(), "SIM");
        TFrmOrdem f;
        f.show();
        dlg::resetScript();
        if (c.resposta)
            dlg::queueAnswer(c.resposta);
        clica(&f, "BtnAlterar");
        EXPECT_EQ(dlg::lastMessage().text, c.mensagem);
        EXPECT_EQ(f.Tag(), c.tag);
        EXPECT_EQ(valor("select count(*) from RETORNO where ORDEM = 3").toInt(), c.retornos);
        // Refused or declined: the form stays browsing and no RETORNO row is written.
        if (c.tag == 0) {
            EXPECT_EQ(Operacao, "");
            EXPECT_TRUE(ui<QWidget>(&f, "BtnIncluir")->isEnabled());
            continue;
        }
        EXPECT_EQ(Operacao, "RET");
        // Reopening sets the concluded choice to NAO, which the save writes and logs as RET.
        EXPECT_EQ(ui<QComboBox>(&f, "cbConcluido04")->currentText(), "NAO");
        clica(&f, "BtnSalvar");
        EXPECT_EQ(valor("select CONCLUIDO from ORDEM where ORDEM = 3").toString(), "NAO");
        EXPECT_EQ(logs("RET"), 1);
    }
}

TEST_F(Ordem, DeletionRefusals)
{
    tipo(1);
    ordem(1);
    // Order 2 is concluded, and the next insert gives order 3 a return; both block deletion.
    ordem(2, "", hoje(), "SIM");
    ordem(3);
    sql("insert into RETORNO (CODIGO, ORDEM) values (1, 3)");
    TFrmOrdem f;
    f.show();
    // A plain user is refused before anything about the order is checked.
    TipoUsuario = "USUARIO";
    clica(&f, "BtnExcluir");
    EXPECT_EQ(dlg::lastMessage().text, "Exclusão não Autorizada!!!");
    TipoUsuario = "GERENTE";
    clica(&f, "BtnExcluir"); // order 3 has a return
    EXPECT_EQ(dlg::lastMessage().text, "Ordem não pode ser Excluída !!!");
    EXPECT_EQ(dlg::lastMessage().flags, 16);
    clica(&f, "SbAnterior"); // order 2 is concluded
    clica(&f, "BtnExcluir");
    EXPECT_EQ(dlg::lastMessage().text, "Ordem não pode ser Excluída !!!");
    clica(&f, "SbAnterior");
    // Declining deletes nothing and logs nothing, and order 1 stays on screen.
    dlg::queueAnswer(dlg::IDNO);
    clica(&f, "BtnExcluir");
    EXPECT_EQ(dlg::lastMessage().text, "Deseja Realmente Excluir o Registro");
    EXPECT_TRUE(dlg::lastMessage().flags & dlg::MB_DEFBUTTON2); // Enter answers "Não"
    EXPECT_EQ(valor("select count(*) from ORDEM").toInt(), 3);
    EXPECT_EQ(valor("select count(*) from LOG_USUARIO").toInt(), 0);
    EXPECT_EQ(ui<QLineEdit>(&f, "EdOrdem")->text(), "00000001");
}

// Closed or returned on another workstation while "Deseja Realmente Excluir
// o Registro" waits for the answer: the order stays, with its receipt's
// reason to exist.
TEST_F(Ordem, AnOrderClosedOrReturnedElsewhereDuringTheQuestionIsNotDeleted)
{
    tipo(1);
    TipoUsuario = "GERENTE";
    const std::pair<const char*, const char*> casos[] = {
        {"closed", "update ORDEM set CONCLUIDO = 'SIM' where ORDEM = 1"},
        {"returned", "insert into RETORNO (CODIGO, ORDEM) values (1, 1)"},
    };
    for (const auto& [nome, outraEstacao] : casos) {
        SCOPED_TRACE(nome);
        sql("delete from RETORNO");
        sql("delete from ORDEM");
        ordem(1);
        TFrmOrdem f;
        f.show();
        ASSERT_EQ(ui<QLineEdit>(&f, "EdOrdem")->text(), "00000001");
        dlg::resetScript();
        // The callback runs when the question is answered, changing the order as another
        // workstation would after the form last read it; the form must check again after the
        // answer.
        dlg::queueAnswer(dlg::IDYES, [sql = QString::fromLatin1(outraEstacao)] { Ordem::sql(sql); });
        clica(&f, "BtnExcluir");
        EXPECT_EQ(dlg::lastMessage().text, "Ordem não pode ser Excluída !!!");
        EXPECT_EQ(valor("select count(*) from ORDEM").toInt(), 1);
        EXPECT_EQ(valor("select count(*) from LOG_USUARIO where OPCAO = 'EXC'").toInt(), 0);
        EXPECT_EQ(ui<QLineEdit>(&f, "EdOrdem")->text(), "00000001");
    }
}

// Another workstation is saving the order's check-list (its row held until
// it commits) when the deletion is confirmed: the deletion waits for that
// save and is made again, instead of showing the server's conflict text.
TEST_F(Ordem, AnOrderBeingSavedElsewhereWhenTheDeletionIsConfirmedIsDeletedOnceThatSaveEnds)
{
    tipo(1);
    TipoUsuario = "GERENTE";
    ordem(1);
    ordem(2);
    // A check-list row for order 2, which the other workstation updates below.
    sql("insert into ORDEM_ANEXO (ORDEM, FER001) values (2, 'S')");
    TFrmOrdem f;
    f.show();
    ASSERT_EQ(ui<QLineEdit>(&f, "EdOrdem")->text(), "00000002");
    // Optional so the other workstation's transaction begins only inside the answer callback,
    // after the question is shown.
    std::optional<testsupport::OutraEstacaoGravando> outra;
    dlg::resetScript();
    // the other save changed the order's check-list only
    dlg::queueAnswer(dlg::IDYES, [&] {
        // Opens another connection whose uncommitted update holds order 2's check-list row while
        // the deletion runs.
        outra.emplace(caminho, QStringList{"update ORDEM_ANEXO set FER001 = 'N' where ORDEM = 2"});
    });
    clica(&f, "BtnExcluir");
    ASSERT_TRUE(outra);
    // termina() returning true means the other save committed before the deletion went through.
    EXPECT_TRUE(outra->termina());
    // Only the confirmation was shown: no conflict message reached the user.
    EXPECT_EQ(textos(), QStringList{"Deseja Realmente Excluir o Registro"});
    EXPECT_EQ(valor("select count(*) from ORDEM where ORDEM = 2").toInt(), 0);
    EXPECT_EQ(valor("select count(*) from ORDEM_ANEXO where ORDEM = 2").toInt(), 0);
    EXPECT_EQ(valor("select COD_CAD_TABELA from LOG_USUARIO where OPCAO = 'EXC'").toString(), "00000002");
    // After deleting order 2 the form shows order 1.
    EXPECT_EQ(ui<QLineEdit>(&f, "EdOrdem")->text(), "00000001");
}

// The client chosen for a new order is deleted at another workstation before
// the order is saved: the order is not stored without its client.
TEST_F(Ordem, ANewOrderOfAClientDeletedElsewhereIsNotStored)
{
    tipo(1);
    TFrmOrdem f;
    f.show();
    novaOrdemDoCliente5(f);
    // The client is deleted after being chosen and before the save.
    sql("delete from CLIENTE where CLIENTE = 5");
    dlg::resetScript();
    clica(&f, "BtnSalvar");
    EXPECT_TRUE(textos().contains("Cliente não está Cadastrado !!!")) << textos().join('|').toStdString();
    EXPECT_EQ(f.Tag(), 1) << "the order stays typed";
    EXPECT_EQ(valor("select count(*) from ORDEM").toInt(), 0);
    clica(&f, "BtnCancelar");
}

// Another workstation saves a new order of the same client at the same
// moment (both stamp the client's last order): this one waits for it and is
// saved too, instead of showing the server's conflict text.
TEST_F(Ordem, TwoNewOrdersOfOneClientSavedAtOnceAreBothStored)
{
    tipo(1);
    TFrmOrdem f;
    f.show();
    novaOrdemDoCliente5(f);
    // The other transaction has already inserted order 900 and updated client 5's ULTORDEM,
    // holding that row while this save tries to stamp the same client.
    testsupport::OutraEstacaoGravando estacao(
        caminho, QStringList{"insert into ORDEM (ORDEM, CLIENTE, CONCLUIDO, PROBLEMA) values (900, 5, 'NAO', 'RUIDO')",
                             "update CLIENTE set ULTORDEM = 900 where CLIENTE = 5"});
    dlg::resetScript();
    clica(&f, "BtnSalvar");
    EXPECT_TRUE(estacao.termina());
    // Either no message or only the client question is accepted; what must not appear is the
    // server's conflict text.
    EXPECT_TRUE(textos().isEmpty() || textos() == QStringList{"Deseja Alterar Cadastro do Cliente ?"})
        << textos().join('|').toStdString();
    EXPECT_EQ(f.Tag(), 0);
    EXPECT_EQ(valor("select count(*) from ORDEM where CLIENTE = 5").toInt(), 2);
}

TEST_F(Ordem, BrowsingAndSearchingKeepOneOrderInMemory)
{
    tipo(1);
    for (int n : {3, 7, 12})
        ordem(n);
    TFrmOrdem f;
    f.show();
    auto* edOrdem = ui<QLineEdit>(&f, "EdOrdem");
    EXPECT_EQ(edOrdem->text(), "00000012");
    // Previous on the first order and Next on the last one leave the shown order unchanged.
    const std::pair<const char*, const char*> passos[] = {
        {"SbPrimeiro", "00000003"}, {"SbProximo", "00000007"}, {"SbAnterior", "00000003"},
        {"SbAnterior", "00000003"}, {"SbUltimo", "00000012"},  {"SbProximo", "00000012"},
    };
    for (const auto& [botao, esperado] : passos) {
        clica(&f, botao);
        EXPECT_EQ(edOrdem->text(), esperado) << botao;
    }
    // The dataset holds only the order on screen, whatever browsing did.
    EXPECT_EQ(f.findChild<DataSet*>("CdsOrdem")->recordCount(), 1);

    // Picks order 7 in the search dialog: option 0, code 7, then Return.
    dlg::queueModal([](QDialog* d) {
        auto* p = static_cast<TFrmPesqOrdem*>(d);
        p->findChild<GrupoOpcoes*>("RgPesquisa")->setItemIndex(0);
        QTest::keyClicks(p->findChild<QLineEdit*>("EdPesquisa"), "7");
        QTest::keyClick(p->findChild<QLineEdit*>("EdPesquisa"), Qt::Key_Return);
    });
    clica(&f, "BtnPesquisa");
    EXPECT_EQ(edOrdem->text(), "00000007");
    // A successful search is logged as PESQ with the chosen number and leaves Operacao and
    // Parametro empty.
    EXPECT_EQ(valor("select COD_CAD_TABELA from LOG_USUARIO where OPCAO = 'PESQ'").toString(), "00000007");
    EXPECT_EQ(Operacao, "");
    EXPECT_EQ(Parametro, "");

    // closing the search without a choice leaves the order on screen
    clica(&f, "BtnPesquisa");
    EXPECT_EQ(edOrdem->text(), "00000007");
    // The search closed without a choice writes no further PESQ entry.
    EXPECT_EQ(logs("PESQ"), 1);
}

TEST_F(Ordem, KeysAndTypingAids)
{
    tipo(1);
    ordem(4);
    TFrmOrdem f;
    f.show();
    // F2 does nothing while browsing
    pesquisaEscolhe(1);
    QTest::keyClick(ui<QLineEdit>(&f, "EdOrdem"), Qt::Key_F2);
    EXPECT_EQ(dlg::pendingModals(), 1);
    // Discards the unused modal so it cannot answer a later dialog.
    dlg::resetScript();
    // F4 opens the second tab with the order's client and number in its labels, F5 the third with
    // the client's name and phone, and F3 returns to the first.
    QTest::keyClick(ui<QLineEdit>(&f, "EdOrdem"), Qt::Key_F4);
    EXPECT_EQ(ui<QTabWidget>(&f, "pgOrdem")->currentIndex(), 1);
    EXPECT_EQ(ui<QLabel>(&f, "lbCliente")->text(), "MARIA SILVA");
    EXPECT_EQ(ui<QLabel>(&f, "lbOrdem")->text(), "00000004");
    QTest::keyClick(ui<QLineEdit>(&f, "EdOrdem"), Qt::Key_F5);
    EXPECT_EQ(ui<QTabWidget>(&f, "pgOrdem")->currentIndex(), 2);
    EXPECT_EQ(ui<QLineEdit>(&f, "edNomeAx")->text(), "MARIA SILVA");
    EXPECT_EQ(ui<QLineEdit>(&f, "edTelAx")->text(), "(11)1111-1111");
    QTest::keyClick(ui<QLineEdit>(&f, "edNomeAx"), Qt::Key_F3);
    EXPECT_EQ(ui<QTabWidget>(&f, "pgOrdem")->currentIndex(), 0);

    clica(&f, "BtnIncluir");
    pesquisaEscolhe(5);
    // While including, F2 opens the client search and fills the client chosen there.
    QTest::keyClick(ui<QLineEdit>(&f, "EdCliente"), Qt::Key_F2);
    EXPECT_EQ(ui<QLineEdit>(&f, "EdNomCli")->text(), "MARIA SILVA");
    EXPECT_EQ(ui<QLineEdit>(&f, "EdCliente")->text(), "00000005");
    // a search closed without a choice keeps the client
    CodCliente = 1;
    clica(&f, "SbCliente");
    EXPECT_EQ(ui<QLineEdit>(&f, "EdNomCli")->text(), "MARIA SILVA");

    // dates get their separators while typed; typed ones count for nothing
    auto* entrada = ui<QLineEdit>(&f, "EdEntrada");
    entrada->clear();
    QTest::keyClicks(entrada, "0503");
    EXPECT_EQ(entrada->text(), "05/03");
    // The two backspaces remove 3 and 0, and the separator left at the end goes too: "05/03"
    // becomes "05/0", then "05".
    QTest::keyClick(entrada, Qt::Key_Backspace);
    QTest::keyClick(entrada, Qt::Key_Backspace);
    EXPECT_EQ(entrada->text(), "05");
    QTest::keyClicks(entrada, "032026");
    EXPECT_EQ(entrada->text(), "05/03/2026");
    entrada->clear();
    // Typing the separators yourself gives the same text; they are not doubled.
    QTest::keyClicks(entrada, "05/03/2026");
    EXPECT_EQ(entrada->text(), "05/03/2026");

    // Enter moves on and never breaks a line in the memos
    auto* solucao = ui<QPlainTextEdit>(&f, "MemSolucao");
    solucao->setPlainText("TROCA");
    // Return moves focus on to MemObs and leaves the memo's text unchanged.
    QTest::keyClick(solucao, Qt::Key_Return);
    EXPECT_EQ(solucao->toPlainText(), "TROCA");
    EXPECT_EQ(f.focusWidget(), ui<QWidget>(&f, "MemObs"));
    // In line edits Return also moves to the next field.
    QTest::keyClick(ui<QLineEdit>(&f, "EdMarca"), Qt::Key_Return);
    EXPECT_EQ(f.focusWidget(), ui<QWidget>(&f, "EdModelo"));

    // the concluded choice stamps the solution date, and clears it
    auto* concluido = ui<QComboBox>(&f, "CBConcluido");
    auto* dataSolucao = ui<QLineEdit>(&f, "EdSolucao");
    // Choosing SIM fills the solution date and choosing NAO empties it.
    concluido->setCurrentText("SIM");
    EXPECT_EQ(dataSolucao->text(), "10/03/2026");
    concluido->setCurrentText("NAO");
    EXPECT_EQ(dataSolucao->text(), "");

    // a solution before the entry is warned about and kept
    dataSolucao->setText("01/03/2026");
    // Leaving the field warns about a solution before the entry date but keeps the typed date.
    sai(dataSolucao);
    EXPECT_EQ(dlg::lastMessage().text, "Data de Solução está menor Data de Entrada");
    EXPECT_EQ(dataSolucao->text(), "01/03/2026");
}

TEST_F(Ordem, ClientFormWithoutAChoiceAssignsNobody)
{
    tipo(1);
    TFrmOrdem f;
    f.show();
    clica(&f, "BtnIncluir");
    QString recebido;
    // IDYES to the client question opens the client form; the modal callback reads the Parametro
    // the form passed, "0" while the order has no client.
    dlg::queueAnswer(dlg::IDYES);
    dlg::queueModal([&recebido](QDialog*) { recebido = Parametro; });
    QTest::keyClick(ui<QLineEdit>(&f, "EdCliente"), Qt::Key_Return);
    EXPECT_EQ(recebido, "0");
    // Closing the client form without saving leaves the order with no client, a null CLIENTE field
    // and Parametro cleared.
    EXPECT_EQ(ui<QLineEdit>(&f, "EdNomCli")->text(), "");
    EXPECT_EQ(ui<QLineEdit>(&f, "EdCliente")->text(), "");
    EXPECT_TRUE(f.findChild<DataSet*>("CdsOrdem")->field("CLIENTE").isNull());
    EXPECT_EQ(Parametro, "");

    // a client saved in the client form becomes the order's client
    dlg::queueAnswer(dlg::IDYES);
    // The dialog callback sets Parametro to 5, as the client form does after saving a client, and
    // the order takes that client.
    dlg::queueModal([](QDialog*) { Parametro = "5"; });
    QTest::keyClick(ui<QLineEdit>(&f, "EdCliente"), Qt::Key_Return);
    EXPECT_EQ(ui<QLineEdit>(&f, "EdNomCli")->text(), "MARIA SILVA");
    EXPECT_EQ(f.findChild<DataSet*>("CdsOrdem")->field("CLIENTE").asInteger(), 5);
}

// Another workstation writes the order's note while this one types it: the
// note is neither doubled (a second "first" note nobody would see) nor
// overwritten; what was typed stays on screen to be copied.
TEST_F(Ordem, AHistoryNoteWrittenElsewhereMeanwhileIsNeitherDoubledNorOverwritten)
{
    tipo(1);
    const QString recusa = "O histórico desta ordem foi gravado em outra estação enquanto este era digitado.\n"
                           "Copie o texto digitado, cancele e abra o histórico outra vez para alterá-lo.";
    // outraEstacao is the SQL the other workstation runs; aoMesmoTempo keeps its transaction open
    // while this save runs instead of committing it first.
    const struct {
        const char* nome;
        const char* botao;
        const char* antes;      // the note stored when the button is pressed (none: "")
        QStringList outraEstacao;
        bool aoMesmoTempo = false; // its save still going on when this one is pressed
    } casos[] = {
        {"a new note", "btIncHist", "",
         {"insert into HISTORICO (COD_HIST, ORDEM, HISTORICO_ORD) values (77, 9, 'DA OUTRA ESTACAO')"}},
        {"an altered note", "btAltHist", "ORIGINAL",
         {"update HISTORICO set HISTORICO_ORD = 'DA OUTRA ESTACAO' where ORDEM = 9"}},
        // both new notes saved in the same instant; the other save holds
        // the order's row, as this program's saves of a note do
        {"a new note saved elsewhere at the same instant", "btIncHist", "",
         {"update ORDEM set ORDEM = ORDEM where ORDEM = 9",
          "insert into HISTORICO (COD_HIST, ORDEM, HISTORICO_ORD) values (77, 9, 'DA OUTRA ESTACAO')"},
         true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        sql("delete from HISTORICO");
        sql("delete from ORDEM");
        ordem(9);
        // An empty antes means the order starts without a note.
        if (*c.antes)
            sql("insert into HISTORICO (COD_HIST, ORDEM, HISTORICO_ORD) values (5, 9, :T)", {{"T", c.antes}});
        TFrmOrdem f;
        f.show();
        clica(&f, c.botao);
        auto* memo = ui<QPlainTextEdit>(&f, "MemHistorico");
        memo->setFocus();
        QTest::keyClicks(memo, "PLACA TROCADA");
        dlg::resetScript();
        if (c.aoMesmoTempo) {
            // The other transaction stays open during the save here and must finish before the
            // checks.
            testsupport::OutraEstacaoGravando outra(caminho, c.outraEstacao);
            clica(&f, "btGraHist");
            EXPECT_TRUE(outra.termina());
        } else {
            for (const QString& comando : c.outraEstacao)
                sql(comando);
            clica(&f, "btGraHist");
        }
        // Exactly one message, the refusal; the stored note is the other workstation's and there
        // is still one per order.
        ASSERT_EQ(dlg::shownMessages().size(), 1);
        EXPECT_EQ(dlg::lastMessage().text, recusa);
        EXPECT_EQ(valor("select count(*) from HISTORICO where ORDEM = 9").toInt(), 1);
        EXPECT_EQ(valor("select HISTORICO_ORD from HISTORICO where ORDEM = 9").toString(), "DA OUTRA ESTACAO");
        // What was typed stays in the memo so it can be copied before cancelling.
        EXPECT_TRUE(memo->toPlainText().contains("PLACA TROCADA"));
        // Cancels so the next pass starts with the note panel closed.
        clica(&f, "btCanHist");
    }
}

TEST_F(Ordem, HistoryNoteIsOneRowPerOrder)
{
    tipo(1);
    ordem(9);
    TFrmOrdem f;
    f.show();
    // The clock is fixed so the inclusion time can be checked exactly.
    FixaRelogio(QDateTime(hoje(), QTime(8, 0, 0)));
    clica(&f, "btIncHist");
    EXPECT_EQ(ui<QLabel>(&f, "lbOrdem")->text(), "00000009");
    EXPECT_TRUE(ui<QWidget>(&f, "MemHistorico")->isEnabled());
    EXPECT_FALSE(ui<QWidget>(&f, "btIncHist")->isEnabled());
    ui<QLineEdit>(&f, "dbStatus")->setText("AGUARDANDO PECA");
    ui<QPlainTextEdit>(&f, "MemHistorico")->setPlainText("Pedida a placa.\nChega terça.");
    clica(&f, "btGraHist");
    EXPECT_FALSE(ui<QWidget>(&f, "gbHistorico")->isEnabled());
    EXPECT_TRUE(ui<QWidget>(&f, "btAltHist")->isEnabled());

    // A day later another user alters the note: the same row keeps its inclusion user and time and
    // gains the alteration user and date.
    FixaRelogio(QDateTime(hoje().addDays(1), QTime(9, 30, 0)));
    Usuario = "BIA";
    clica(&f, "btAltHist");
    EXPECT_EQ(ui<QLineEdit>(&f, "dbStatus")->text(), "AGUARDANDO PECA");
    ui<QLineEdit>(&f, "dbStatus")->setText("PRONTO");
    clica(&f, "btGraHist");

    Query q(Conexao(), "select * from HISTORICO");
    q.exec();
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.value("ORDEM").toInt(), 9);
    EXPECT_EQ(q.value("CLIENTE").toInt(), 5);
    EXPECT_EQ(q.value("STATUS").toString(), "PRONTO");
    EXPECT_EQ(q.value("HISTORICO_ORD").toString(), "Pedida a placa.\nChega terça.");
    EXPECT_EQ(q.value("USUARIO_INC").toString(), "ANA");
    EXPECT_EQ(q.value("HORA_INC").toTime(), QTime(8, 0, 0));
    EXPECT_EQ(q.value("USUARIO_ALT").toString(), "BIA");
    EXPECT_EQ(q.value("DATA_ALT").toDate(), hoje().addDays(1));
    // Saving a history note writes nothing to LOG_USUARIO.
    EXPECT_EQ(valor("select count(*) from LOG_USUARIO").toInt(), 0);

    // cancelling drops what was typed
    clica(&f, "btAltHist");
    // Cancelling restores the stored status and drops the edit.
    ui<QLineEdit>(&f, "dbStatus")->setText("OUTRO");
    clica(&f, "btCanHist");
    EXPECT_EQ(ui<QLineEdit>(&f, "dbStatus")->text(), "PRONTO");
}

TEST_F(Ordem, VehicleCheckListAndBudgetForTheManagerOnly)
{
    tipo(2);
    TFrmOrdem f;
    f.show();
    // With no include or alteration under way, the check-list button does nothing.
    clica(&f, "btnAcessorio");
    EXPECT_FALSE(ui<QWidget>(&f, "plAcessorio")->isVisible()); // nothing under way

    clica(&f, "BtnIncluir");
    cliente(&f, "5");
    ui<QLineEdit>(&f, "EdVeiProblema")->setText("BARULHO NO MOTOR");
    ui<QLineEdit>(&f, "EdPlacaVeiculo")->setText("ABC1D23");
    // Typed with a thousands dot and decimal comma; stored as 125050 cents.
    ui<QLineEdit>(&f, "EdValorOrca")->setText("1.250,50");
    ui<QComboBox>(&f, "CbTipoComb")->setCurrentText("Flex");
    ui<QLineEdit>(&f, "EdOutros01")->setText("BANCO RASGADO");
    clica(&f, "btnAcessorio");
    EXPECT_TRUE(ui<QWidget>(&f, "plAcessorio")->isVisible());
    ui<QCheckBox>(&f, "chkFER001")->setChecked(true);
    ui<QCheckBox>(&f, "chkLAT003")->setChecked(true);
    clica(&f, "btnOk");
    EXPECT_FALSE(ui<QWidget>(&f, "plAcessorio")->isVisible());
    clica(&f, "BtnSalvar");
    EXPECT_EQ(f.Tag(), 0);

    Query a(Conexao(), "select * from ORDEM_ANEXO where ORDEM = 101");
    a.exec();
    ASSERT_EQ(a.rowCount(), 1);
    // Checked boxes are stored as "X" and unchecked ones as "N".
    EXPECT_EQ(a.value("FER001").toString(), "X");
    EXPECT_EQ(a.value("FER002").toString(), "N");
    EXPECT_EQ(a.value("LAT003").toString(), "X");
    EXPECT_EQ(a.value("OUTROS_01").toString(), "BANCO RASGADO");
    EXPECT_EQ(valor("select VALOR_ORCA from ORDEM where ORDEM = 101").value<Decimal>().cents(), 125050);
    EXPECT_EQ(valor("select TIP_COMB from ORDEM where ORDEM = 101").toString(), "Flex");

    // A non-manager may alter the order but not the budget, and the check list shows what was
    // stored.
    TipoUsuario = "USUARIO";
    clica(&f, "BtnAlterar");
    EXPECT_FALSE(ui<QWidget>(&f, "EdValorOrca")->isEnabled());
    EXPECT_TRUE(ui<QWidget>(&f, "EdVeiProblema")->isEnabled());
    EXPECT_TRUE(ui<QCheckBox>(&f, "chkFER001")->isChecked());
    clica(&f, "BtnCancelar");
}

TEST_F(Ordem, ServicesPanelSavesWithoutAProblemField)
{
    tipo(3);
    // A detail row for number 101 exists before including, so the include loads it into
    // CdsOrdemDet.
    sql("insert into ORDEMDET (CODORDEM, CODPRODUTO, DESCPRODUTO, QUANTIDADE, VALORUNI, VALORTOTAL) "
        "values (101, '00000001', 'FORMATACAO', 1, 80, 80)");
    TFrmOrdem f;
    f.show();
    clica(&f, "BtnIncluir");
    EXPECT_TRUE(ui<QWidget>(&f, "edCodPro")->isEnabled());
    EXPECT_EQ(f.findChild<DataSet*>("CdsOrdemDet")->recordCount(), 1);
    cliente(&f, "5");
    ui<QLineEdit>(&f, "edObserva02")->setText("FORMATAR E INSTALAR");
    clica(&f, "BtnSalvar");
    EXPECT_EQ(f.Tag(), 0);
    EXPECT_EQ(valor("select OBSERVA02 from ORDEM where ORDEM = 101").toString(), "FORMATAR E INSTALAR");
    // The order's total is the one detail line's 80, stored as 8000 cents.
    EXPECT_EQ(valor("select VALORTOT from ORDEM where ORDEM = 101").value<Decimal>().cents(), 8000);
}

TEST_F(Ordem, PrintButtonLogsAndPrintsTheOrderOnScreen)
{
    ordem(7);
    // Configures form 1 and the HP printer model, which the print job is then checked to use.
    sql("update CONFIGURACAO set FORMULARIO = 1, IMPPADRAO = 'HP'");
    TFrmOrdem f;
    f.show();
    auto* imprimir = ui<QPushButton>(&f, "BtnImprimir");
    ASSERT_TRUE(imprimir->isEnabled());
    int paginas = -1;
    // Printing ends in a preview dialog; the callback records its page count.
    dlg::queueModal([&](QDialog* d) {
        // the job closes into its preview
        auto* previa = qobject_cast<TDFMPrevi*>(d);
        ASSERT_NE(previa, nullptr);
        paginas = previa->paginas();
    });
    imprimir->click();
    EXPECT_EQ(paginas, 1);
    EXPECT_EQ(f.TextPrint1()->Impressora, TModelo::HP);
    EXPECT_EQ(valor("select COD_CAD_TABELA from LOG_USUARIO where OPCAO = 'IMP' and TABELA = 'Ordem'").toString(),
              "00000007");
    // Printing logs IMP with the shown order's number and leaves Operacao empty.
    EXPECT_TRUE(Operacao.isEmpty());
    // not while editing
    ui<QPushButton>(&f, "BtnIncluir")->click();
    EXPECT_FALSE(imprimir->isEnabled());
}
