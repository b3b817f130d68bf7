/*
 * Drives the configuration form TFrmConfig through its widgets and buttons against a fresh
 * database in each test, then checks the CONFIGURACAO row and the LOG_USUARIO audit rows that
 * result. The fixture opens the connection and puts dialogs in scripted mode, so messages are
 * recorded rather than shown. It also sets the Terminal and Usuario globals. Helpers find child
 * widgets by object name, fill the company fields a save requires, and read single columns or
 * audit counts back. Each test follows the form's sequence (construct, Alterar or Incluir, edit,
 * Gravar or Cancelar) and inspects button states, messages, focus, the current tab and the stored
 * values.
 */
#include "config.h"
#include "database.h"
#include "dialogs.h"
#include "gravalog.h"
#include "rotinas.h"
#include "testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Fixture shared by every test. Each test gets its own scratch directory and database, so rows
// changed by one test never reach another.
struct Config : ::testing::Test {
    // Owns the directory that freshDatabase fills. It lives as long as the fixture, so the
    // database file outlives the connection closed in TearDown.
    testsupport::ScratchDir dir;
    void SetUp() override
    {
        // The connection must be open before any TFrmConfig is built, because the form reads the
        // configuration row as it is constructed.
        Conexao().open(testsupport::freshDatabase(dir));
        // Scripted dialogs are recorded for shownMessages and lastMessage instead of waiting for a
        // user. The reset makes each test start with an empty record.
        dlg::setScripted(true);
        dlg::resetScript();
        // Terminal "01" lets the audit row be written; SaveAndAuditRowCommitTogether shows that
        // "XX" makes the whole save fail.
        Terminal = QStringLiteral("01");
        Usuario = QStringLiteral("TESTE");
    }
    // Closing here lets the next test's SetUp open a different fresh database.
    void TearDown() override { Conexao().close(); }

    // Finds a child by object name. A missing widget is reported as a non-fatal failure naming it,
    // and the null pointer is still returned to the caller.
    template <class T> static T* w(TFrmConfig& f, const char* nome)
    {
        T* c = f.findChild<T*>(nome);
        EXPECT_NE(c, nullptr) << nome;
        return c;
    }
    static QLineEdit* ed(TFrmConfig& f, const char* nome) { return w<QLineEdit>(f, nome); }
    // Selects a combo entry by its visible text. findText gives -1 for text the list lacks, which
    // leaves the combo with no current item.
    static void escolhe(TFrmConfig& f, const char* combo, const char* texto)
    {
        auto* c = w<QComboBox>(f, combo);
        c->setCurrentIndex(c->findText(texto));
    }
    // The company data every save needs.
    static void preencheEmpresa(TFrmConfig& f)
    {
        ed(f, "EdEmpresa")->setText("OFICINA DO ZE");
        ed(f, "EdEndereco")->setText("RUA A, 1");
        ed(f, "EdTel01")->setText("(11)2345-6789");
        // This CNPJ passes the field's check, while the same number ending in 80 is refused (see
        // DocumentChecksWhenLeavingTheFields).
        ed(f, "EdCnpjCpf")->setText("11.222.333/0001-81");
        ed(f, "EdInsEst")->setText("110.042.490.114");
        // EdForm and EdTipo accept only 1 to 4, so 1 keeps both checks quiet.
        ed(f, "EdForm")->setText("1");
        ed(f, "EdTipo")->setText("1");
    }
    static QString coluna(const char* nome)
    {
        // The column name is pasted into the SQL text, and only the row with CODIGO 1 is read. A
        // NULL column reads back as an empty QString.
        return queryValue(Conexao(), QStringLiteral("SELECT %1 FROM CONFIGURACAO WHERE CODIGO = 1").arg(nome)).toString();
    }
    static int logs(const char* opcao)
    {
        // Configuration audit rows carry table 'Configura' and no record code, so this counts only
        // those written for the given operation.
        return queryValue(Conexao(), "SELECT COUNT(*) FROM LOG_USUARIO WHERE OPCAO = :O AND TABELA = 'Configura' "
                                     "AND COD_CAD_TABELA IS NULL",
                          {{"O", opcao}})
            .toInt();
    }
    // True only when every named button is enabled. The && chain stops testing once one is
    // disabled, and an empty list gives true.
    static bool habilitados(TFrmConfig& f, std::initializer_list<const char*> nomes)
    {
        bool all = true;
        for (const char* n : nomes)
            all = all && f.findChild<QPushButton*>(n)->isEnabled();
        return all;
    }
    // True only when every named button is disabled; an empty list gives true.
    static bool desabilitados(TFrmConfig& f, std::initializer_list<const char*> nomes)
    {
        bool none = true;
        for (const char* n : nomes)
            none = none && !f.findChild<QPushButton*>(n)->isEnabled();
        return none;
    }
};

} // namespace

TEST_F(Config, ShowsTheRowAndSavesAnAlteration)
{
    // The fresh database already holds one configuration row, so the form opens in browse mode:
    // Alterar is offered, Incluir is not, and the fields are locked.
    TFrmConfig f(nullptr);
    EXPECT_EQ(f.windowTitle(), "Configurações");
    EXPECT_TRUE(habilitados(f, {"BtnAlterar", "BtnSair"}));
    EXPECT_TRUE(desabilitados(f, {"BtnIncluir", "BtnGravar", "BtnCancelar"}));
    EXPECT_EQ(w<QComboBox>(f, "CbEstado")->currentText(), "SP");
    EXPECT_EQ(w<QComboBox>(f, "CbImp")->currentText(), "Epson");
    EXPECT_EQ(w<GrupoSimNao>(f, "RgCpf")->itemIndex(), 0);
    EXPECT_EQ(w<GrupoSimNao>(f, "RgCusto")->itemIndex(), 1);
    EXPECT_EQ(ed(f, "EdEmpresa")->text(), "MINHA EMPRESA");
    EXPECT_FALSE(ed(f, "EdEmpresa")->isEnabled());
    EXPECT_FALSE(w<QComboBox>(f, "CbImp")->isEnabled());

    // Alterar sets the global Operacao to "ALT" and the form's Tag to 2, enables the fields and
    // swaps the button set.
    f.BtnAlterarClick();
    EXPECT_EQ(Operacao, "ALT");
    EXPECT_EQ(f.Tag(), 2);
    EXPECT_TRUE(habilitados(f, {"BtnGravar", "BtnCancelar"}));
    EXPECT_TRUE(desabilitados(f, {"BtnIncluir", "BtnAlterar", "BtnSair"}));
    EXPECT_TRUE(w<QComboBox>(f, "CbImp")->isEnabled()); // the printer can be changed too
    preencheEmpresa(f);
    w<GrupoSimNao>(f, "RgCpf")->setItemIndex(1);
    w<GrupoSimNao>(f, "RgCusto")->setItemIndex(0);
    escolhe(f, "CbEstado", "MG");
    // DBCBEstado and CbEstado feed different columns, UFEMP and ESTADO, so each is set to a
    // different state to tell them apart.
    escolhe(f, "DBCBEstado", "RJ");
    ed(f, "EdInsEst")->setText("99.999.99-3"); // a registration of the company's new state
    escolhe(f, "CbImp", "Rima");
    ed(f, "EdTipo")->setText("3");
    ed(f, "EdPercentual02")->setText("15");
    ed(f, "edmem03")->setText("Volte sempre");
    // After Gravar nothing should have been shown; on failure the message text is printed to
    // explain why.
    f.BtnGravarClick();
    EXPECT_TRUE(dlg::shownMessages().isEmpty()) << dlg::lastMessage().text.toStdString();

    EXPECT_EQ(coluna("VALCPF"), "NAO");
    EXPECT_EQ(coluna("ALTDESCPRZ"), "SIM");
    EXPECT_EQ(coluna("ESTADO"), "MG");
    EXPECT_EQ(coluna("UFEMP"), "RJ"); // the company's own state, not the default one
    EXPECT_EQ(coluna("IMPPADRAO"), "Rima");
    EXPECT_EQ(coluna("TIPO"), "3");
    EXPECT_EQ(coluna("NOMEMP"), "OFICINA DO ZE");
    EXPECT_EQ(coluna("MENSAGEM03"), "Volte sempre");
    // PERCENTUAL02 comes back as a Decimal: 15 typed becomes 1500 cents.
    EXPECT_EQ(queryValue(Conexao(), "SELECT PERCENTUAL02 FROM CONFIGURACAO").value<Decimal>().cents(), 1500);
    // A single save writes exactly one ALT audit row.
    EXPECT_EQ(logs("ALT"), 1);
    EXPECT_TRUE(habilitados(f, {"BtnAlterar", "BtnSair"}));
    EXPECT_TRUE(desabilitados(f, {"BtnIncluir", "BtnGravar", "BtnCancelar"}));
    EXPECT_FALSE(ed(f, "EdEmpresa")->isEnabled());
}

TEST_F(Config, PercentagesTypedAreReadExactlyOrRefused)
{
    // the price-level percentages (three characters typed) keep two
    // decimals; a dot is a thousands separator only before a group of three
    // (-1: refused with the field's message).  The field shows what is
    // stored, a whole percent as such and 2,5 as "2,5" (not rounded to a
    // "3" that a 3 typed over would leave at 2,5).
    const struct {
        const char* teclas;
        qint64 centesimos;
        // Written straight into the UPDATE as a numeric literal, for example 2.5.
        const char* antes = "3"; // stored before
        const char* mostrado = "3";
    } casos[] = {
        {"12", 1200}, {"7", 700}, {"2,5", 250}, {",25", 25},
        {"1.5", -1},  {"10.", -1}, {"1.2", -1}, {".25", -1},
        {"3", 300, "2.5", "2,5"}, {"2", 200, "2.25", "2,25"},
    };
    // Each case re-seeds PERCENTUAL01 and builds a new form, so the value shown on entry is the
    // one just stored.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.teclas);
        dlg::resetScript();
        execSql(Conexao(), QStringLiteral("UPDATE CONFIGURACAO SET PERCENTUAL01 = %1").arg(QLatin1String(c.antes)));
        TFrmConfig f(nullptr);
        // Showing the form and making it active is needed for the mouse click and key events below
        // to move focus.
        f.show();
        QApplication::setActiveWindow(&f);
        f.BtnAlterarClick();
        preencheEmpresa(f);
        QLineEdit* campo = ed(f, "EdPercentual01");
        EXPECT_EQ(campo->text(), QString::fromLatin1(c.mostrado));
        // its page shown, the field clicked and its text replaced
        auto* abas = w<QTabWidget>(f, "PgConfig");
        // The field can take a click only while its tab page is current, so the page holding it is
        // selected first.
        for (int i = 0; i < abas->count(); ++i)
            if (abas->widget(i)->isAncestorOf(campo))
                abas->setCurrentIndex(i);
        QTest::mouseClick(campo, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), campo);
        // Ctrl+A selects the whole text, so the typed characters replace the old value instead of
        // adding to it.
        QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.teclas));
        f.BtnGravarClick();
        const qint64 gravado = queryValue(Conexao(), "SELECT PERCENTUAL01 FROM CONFIGURACAO").value<Decimal>().cents();
        // Example: "2,5" is stored as 250 cents. "1.5" is refused because the dot is followed by
        // one digit, not a group of three.
        if (c.centesimos >= 0) {
            EXPECT_TRUE(dlg::shownMessages().isEmpty()) << dlg::lastMessage().text.toStdString();
            EXPECT_EQ(gravado, c.centesimos);
        } else {
            EXPECT_EQ(dlg::lastMessage().text,
                      QStringLiteral("'%1' não é um valor válido para o campo PERCENTUAL01").arg(c.teclas));
            // Refused cases use the default "3" as the stored value, so 300 cents means the failed
            // save left the row untouched.
            EXPECT_EQ(gravado, 300); // nothing stored
            // back in the field, its text selected for retyping
            EXPECT_EQ(QApplication::focusWidget(), campo);
            EXPECT_EQ(campo->selectedText(), QString::fromLatin1(c.teclas));
            // Cancelling ends the edit before this form goes out of scope and the next case builds
            // its own.
            f.BtnCancelarClick();
        }
    }
}

TEST_F(Config, RequiredFieldsAndOrderPanelType)
{
    struct Caso { const char* campo; const char* valor; const char* mensagem; const char* caption; const char* foco; const char* pagina; };
    const Caso casos[] = {
        {"EdEmpresa", "", "Nome Empresa está em Branco ! ! ! !", "Atenção", "EdEmpresa", "TsEmpresa"},
        {"EdEndereco", "", "Endereço Empresa está em Branco ! ! ! !", "Atenção", "EdEndereco", "TsEmpresa"},
        {"EdCnpjCpf", "", "CNPJ / CPF está em Branco ! ! ! !", "Atenção", "EdCnpjCpf", "TsEmpresa"},
        {"EdInsEst", "", "Inscrição Estadual está em Branco ! ! ! !", "Atenção", "EdInsEst", "TsEmpresa"},
        {"EdTipo", "0", "Tipo deve ser 1, 2, 3 ou 4 ! ! ! !", "Atenção", "EdTipo", "TsConfiguracoes"},
        {"EdTipo", "5", "Tipo deve ser 1, 2, 3 ou 4 ! ! ! !", "Atenção", "EdTipo", "TsConfiguracoes"},
        {"EdTipo", "", "Tipo deve ser 1, 2, 3 ou 4 ! ! ! !", "Atenção", "EdTipo", "TsConfiguracoes"},
        // the order printout's layout
        {"EdForm", "0", "Formulário deve ser 1, 2, 3 ou 4 ! ! ! !", "Atenção", "EdForm", "TsConfiguracoes"},
        {"EdForm", "5", "Formulário deve ser 1, 2, 3 ou 4 ! ! ! !", "Atenção", "EdForm", "TsConfiguracoes"},
        {"EdForm", "9", "Formulário deve ser 1, 2, 3 ou 4 ! ! ! !", "Atenção", "EdForm", "TsConfiguracoes"},
        {"EdForm", "", "Formulário deve ser 1, 2, 3 ou 4 ! ! ! !", "Atenção", "EdForm", "TsConfiguracoes"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo);
        dlg::resetScript();
        TFrmConfig f(nullptr);
        f.show();
        QApplication::setActiveWindow(&f);
        f.BtnAlterarClick();
        preencheEmpresa(f);
        // With both phones filled, only the case's own field can make the save fail.
        ed(f, "EdTel02")->setText("(11)9999-0000");
        // typed as the user does
        QLineEdit* campo = ed(f, c.campo);
        // Focus, select all, Delete, then type, as a user would, so any key filtering on the field
        // applies. The next check confirms the value got through the filter.
        campo->setFocus();
        campo->selectAll();
        QTest::keyClick(campo, Qt::Key_Delete);
        QTest::keyClicks(campo, c.valor);
        EXPECT_EQ(campo->text(), QString::fromUtf8(c.valor));
        f.BtnGravarClick();
        // Exactly one message is expected: validation stops at the first failing field.
        ASSERT_EQ(dlg::shownMessages().size(), 1);
        EXPECT_EQ(dlg::lastMessage().text, QString::fromUtf8(c.mensagem));
        EXPECT_EQ(dlg::lastMessage().caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(dlg::lastMessage().flags, 48);
        // A failed check brings the tab page that holds the offending field to the front and puts
        // focus on that field.
        EXPECT_EQ(f.findChild<QTabWidget*>("PgConfig")->currentWidget()->objectName(), c.pagina);
        EXPECT_TRUE(ed(f, c.foco)->hasFocus());
        EXPECT_TRUE(f.findChild<QPushButton*>("BtnGravar")->isEnabled()); // still editing
        // A refused save writes neither the row nor an audit row.
        EXPECT_EQ(coluna("NOMEMP"), "MINHA EMPRESA");                    // nothing written
        EXPECT_EQ(logs("ALT"), 0);
    }

    // both phones empty
    dlg::resetScript();
    // One form is reused. A failed save keeps it in edit mode, so Gravar can be pressed again
    // below without another Alterar.
    TFrmConfig f(nullptr);
    f.BtnAlterarClick();
    preencheEmpresa(f);
    ed(f, "EdTel01")->clear();
    f.BtnGravarClick();
    EXPECT_EQ(dlg::lastMessage().text, "É Necessário um Telefone de Contato");
    EXPECT_EQ(dlg::lastMessage().caption, "Atenção ! ! ! ");
    // the second phone is enough
    dlg::resetScript();
    ed(f, "EdTel02")->setText("(11)9999-0000");
    f.BtnGravarClick();
    EXPECT_TRUE(dlg::shownMessages().isEmpty());
    EXPECT_EQ(coluna("TEL02EMP"), "(11)9999-0000");
    // The empty first phone is saved as empty, with no error.
    EXPECT_EQ(coluna("TEL01EMP"), "");
}

TEST_F(Config, CreatesTheRowWhenThereIsNone)
{
    // With no configuration row left, the form opens offering Incluir instead of Alterar.
    execSql(Conexao(), "DELETE FROM CONFIGURACAO");
    TFrmConfig f(nullptr);
    EXPECT_TRUE(habilitados(f, {"BtnIncluir", "BtnSair"}));
    EXPECT_TRUE(desabilitados(f, {"BtnAlterar", "BtnGravar", "BtnCancelar"}));
    // Incluir sets Operacao to "INC" and Tag to 1.
    f.BtnIncluirClick();
    EXPECT_EQ(Operacao, "INC");
    EXPECT_EQ(f.Tag(), 1);
    preencheEmpresa(f);
    escolhe(f, "CbEstado", "BA");
    escolhe(f, "DBCBEstado", "BA");
    escolhe(f, "CbPessoa", "JURIDICA");
    ed(f, "EdInsEst")->setText("1000003-06");
    w<GrupoSimNao>(f, "RgCpf")->setItemIndex(0);
    f.BtnGravarClick();
    EXPECT_TRUE(dlg::shownMessages().isEmpty()) << dlg::lastMessage().text.toStdString();
    EXPECT_EQ(queryValue(Conexao(), "SELECT COUNT(*) FROM CONFIGURACAO").toInt(), 1);
    EXPECT_EQ(coluna("ESTADO"), "BA");
    EXPECT_EQ(coluna("VALCPF"), "SIM");
    EXPECT_EQ(coluna("VALINSEST"), "NAO"); // no choice made: "Não"
    EXPECT_EQ(logs("INC"), 1);
    EXPECT_TRUE(habilitados(f, {"BtnAlterar", "BtnSair"}));
    EXPECT_TRUE(desabilitados(f, {"BtnIncluir", "BtnGravar", "BtnCancelar"}));

    // cancelling an insert leaves no row and offers Incluir again
    execSql(Conexao(), "DELETE FROM CONFIGURACAO");
    // A second form is built over an empty table again, to check that Cancel after Incluir returns
    // to the Incluir state.
    TFrmConfig g(nullptr);
    g.BtnIncluirClick();
    g.BtnCancelarClick();
    EXPECT_TRUE(habilitados(g, {"BtnIncluir", "BtnSair"}));
    EXPECT_TRUE(desabilitados(g, {"BtnAlterar", "BtnGravar", "BtnCancelar"}));
}

TEST_F(Config, CancelShowsTheStoredRowAgain)
{
    TFrmConfig f(nullptr);
    f.BtnAlterarClick();
    ed(f, "EdEmpresa")->setText("OUTRA");
    w<GrupoSimNao>(f, "RgCpf")->setItemIndex(1);
    escolhe(f, "CbEstado", "AC");
    // Cancel reloads the stored row, discarding the text, radio and combo changes made during the
    // edit.
    f.BtnCancelarClick();
    EXPECT_EQ(ed(f, "EdEmpresa")->text(), "MINHA EMPRESA");
    EXPECT_EQ(w<GrupoSimNao>(f, "RgCpf")->itemIndex(), 0);
    EXPECT_EQ(w<QComboBox>(f, "CbEstado")->currentText(), "SP");
    EXPECT_FALSE(ed(f, "EdEmpresa")->isEnabled());
    EXPECT_EQ(coluna("NOMEMP"), "MINHA EMPRESA");
}

TEST_F(Config, DocumentChecksWhenLeavingTheFields)
{
    // VALCPF "NAO" does not switch the company's checks off
    execSql(Conexao(), "UPDATE CONFIGURACAO SET VALCPF = 'NAO', VALINSEST = 'NAO'");
    TFrmConfig f(nullptr);
    f.show();
    QApplication::setActiveWindow(&f);
    f.BtnAlterarClick();
    // The tab at index 1 is made current so its fields can take focus.
    f.findChild<QTabWidget*>("PgConfig")->setCurrentIndex(1);
    auto* cnpj = ed(f, "EdCnpjCpf");
    auto* ie = ed(f, "EdInsEst");
    auto* outro = ed(f, "EdEmpresa");
    // Puts focus in the field, sets its text, then moves focus to EdEmpresa so the field's exit
    // check runs. Returns the last message, or an empty string if none was shown.
    auto sai = [&](QLineEdit* e, const QString& texto) {
        dlg::resetScript();
        e->setFocus();
        e->setText(texto);
        outro->setFocus();
        return dlg::shownMessages().isEmpty() ? QString() : dlg::lastMessage().text;
    };

    // A blank person type stops the document check and sends focus to the person-type combo
    // instead.
    escolhe(f, "CbPessoa", "");
    EXPECT_EQ(sai(cnpj, "11.222.333/0001-81"), "Campo Tipo Pessoa está em Branco ! ! ! !");
    EXPECT_TRUE(w<QComboBox>(f, "CbPessoa")->hasFocus());
    escolhe(f, "CbPessoa", "JURIDICA");
    EXPECT_EQ(sai(cnpj, "11.222.333/0001-80"), "CNPJ Está Inválido ! ! ! !");
    EXPECT_EQ(dlg::lastMessage().caption, "Atenção");
    EXPECT_EQ(dlg::lastMessage().flags, 48);
    EXPECT_TRUE(cnpj->hasFocus());
    EXPECT_EQ(sai(cnpj, "11.222.333/0001-81"), "");
    // Eight digits do not have the CNPJ's shape and are refused like a wrong check digit.
    EXPECT_EQ(sai(cnpj, "11222333"), "CNPJ Está Inválido ! ! ! !"); // a text of the wrong shape
    escolhe(f, "CbPessoa", "FISICA");
    EXPECT_EQ(sai(cnpj, "111.444.777-36"), "CPF Está Inválido ! ! ! !");
    EXPECT_EQ(sai(cnpj, "111.444.777-35"), "");
    // An empty document passes the exit check; emptiness is reported only when saving.
    EXPECT_EQ(sai(cnpj, ""), "");

    escolhe(f, "DBCBEstado", "SP");
    EXPECT_EQ(sai(ie, "110042490114"), "");
    // A valid registration is rewritten on exit with the mask of the state chosen in DBCBEstado.
    EXPECT_EQ(ie->text(), "110.042.490.114"); // stored with the state's mask
    EXPECT_EQ(sai(ie, "110.042.490.115"), "Inscrição Inválida para SP");
    EXPECT_EQ(dlg::lastMessage().flags, 16);
    EXPECT_EQ(sai(ie, "ISENTO"), "");
    EXPECT_EQ(ie->text(), "ISENTO");
    escolhe(f, "DBCBEstado", "BA");
    EXPECT_EQ(sai(ie, "123456-63"), "");
    EXPECT_EQ(ie->text(), "123456-63");
    // With no state chosen, the registration check cannot run and reports its parameters as
    // invalid.
    escolhe(f, "DBCBEstado", "");
    EXPECT_EQ(sai(ie, "123456-63"), "Parâmetros Inválidos");
}

TEST_F(Config, TypingAidsFollowThePersonType)
{
    TFrmConfig f(nullptr);
    f.show();
    QApplication::setActiveWindow(&f);
    f.BtnAlterarClick();
    f.findChild<QTabWidget*>("PgConfig")->setCurrentIndex(1);
    auto* pessoa = w<QComboBox>(f, "CbPessoa");
    auto* cnpj = ed(f, "EdCnpjCpf");
    pessoa->setCurrentIndex(pessoa->findText("FISICA"));
    // setCurrentIndex does not emit activated, so it is emitted by hand; the form switches the
    // field's typing aid in response to that signal.
    emit pessoa->activated(pessoa->currentIndex());
    cnpj->clear();
    // Twelve digits are typed, but the CPF layout holds eleven, so the last key is dropped and the
    // text comes out as 14 characters.
    QTest::keyClicks(cnpj, "111444777355"); // 14 characters: the twelfth digit is not taken
    EXPECT_EQ(cnpj->text(), "111.444.777-35");
    pessoa->setCurrentIndex(pessoa->findText("JURIDICA"));
    emit pessoa->activated(pessoa->currentIndex());
    // with or without its punctuation, a CNPJ comes out the same and is valid
    for (const char* digitado : {"11222333000181", "11.222.333/0001-81", "11 222 333/0001-81"}) {
        cnpj->clear();
        cnpj->setFocus();
        QTest::keyClicks(cnpj, digitado);
        EXPECT_EQ(cnpj->text(), "11.222.333/0001-81") << digitado;
        dlg::resetScript();
        // Moving focus away runs the CNPJ check, which must stay silent for every spelling.
        ed(f, "EdEmpresa")->setFocus(); // leaving the field checks it
        EXPECT_TRUE(dlg::shownMessages().isEmpty()) << digitado;
    }
    // ten and eleven digits, with or without punctuation: no digit lost
    struct Telefone { const char* digitado; const char* resultado; };
    const Telefone telefones[] = {
        {"1123456789", "(11)2345-6789"},
        {"(19) 3232-4455", "(19)3232-4455"},
        {"19998765432", "(19)99876-5432"},
        {"(19) 99876-5432", "(19)99876-5432"},
    };
    // Both phone fields follow the same layout rules.
    for (const char* nome : {"EdTel01", "EdTel02"}) {
        for (const Telefone& t : telefones) {
            auto* tel = ed(f, nome);
            tel->clear();
            tel->setFocus();
            QTest::keyClicks(tel, t.digitado);
            EXPECT_EQ(tel->text(), t.resultado) << nome << " " << t.digitado;
        }
    }
    auto* nome = ed(f, "EdEmpresa");
    nome->clear();
    QTest::keyClicks(nome, "ze");
    // Company name text is turned to upper case as it is typed.
    EXPECT_EQ(nome->text(), "ZE");
}

TEST_F(Config, CompanyPhonesAreStoredWhole)
{
    TFrmConfig f(nullptr);
    f.show();
    QApplication::setActiveWindow(&f);
    f.BtnAlterarClick();
    preencheEmpresa(f);
    // One phone is typed with punctuation and one without; both must be stored in the same
    // "(DD)NNNN-NNNN" shape.
    const std::pair<const char*, const char*> digitados[] = {{"EdTel01", "(19) 99876-5432"}, {"EdTel02", "1932324455"}};
    for (const auto& [nome, texto] : digitados) {
        QLineEdit* tel = ed(f, nome);
        tel->setFocus();
        tel->selectAll();
        QTest::keyClick(tel, Qt::Key_Delete);
        QTest::keyClicks(tel, texto);
    }
    dlg::resetScript();
    f.BtnGravarClick();
    EXPECT_TRUE(dlg::shownMessages().isEmpty());
    EXPECT_EQ(coluna("TEL01EMP"), "(19)99876-5432");
    EXPECT_EQ(coluna("TEL02EMP"), "(19)3232-4455");
}

TEST_F(Config, SaveAndAuditRowCommitTogether)
{
    // With this Terminal value the audit insert fails. Because the row update and the audit row
    // are committed together, the row must keep its old name.
    Terminal = QStringLiteral("XX"); // the audit row cannot be written
    TFrmConfig f(nullptr);
    f.BtnAlterarClick();
    preencheEmpresa(f);
    f.BtnGravarClick();
    ASSERT_EQ(dlg::shownMessages().size(), 1);
    EXPECT_TRUE(dlg::lastMessage().text.startsWith("A configuração não foi gravada")) << dlg::lastMessage().text.toStdString();
    EXPECT_EQ(coluna("NOMEMP"), "MINHA EMPRESA");
    // After a failed save the form stays in edit mode with its fields enabled, so the same edit
    // can be saved again.
    EXPECT_TRUE(f.findChild<QPushButton*>("BtnGravar")->isEnabled());
    EXPECT_TRUE(ed(f, "EdEmpresa")->isEnabled());

    // once the log can be written, the same edit saves
    Terminal = QStringLiteral("01");
    ed(f, "EdBairro")->setText("CENTRO");
    f.BtnGravarClick();
    EXPECT_EQ(coluna("NOMEMP"), "OFICINA DO ZE");
    EXPECT_EQ(coluna("BAIRROEMP"), "CENTRO");
    EXPECT_EQ(logs("ALT"), 1);
}

// Another workstation is saving the configuration (its row held until it
// commits) when this one saves: the save waits for it and is made again,
// and each keeps what it changed.
TEST_F(Config, ASaveThatMetAnotherWorkstationsSaveIsMadeAgain)
{
    TFrmConfig f(nullptr);
    f.show();
    // The buttons are clicked through their signals here, so the path a user's click takes is the
    // one tested.
    f.findChild<QPushButton*>("BtnAlterar")->click();
    preencheEmpresa(f);
    QLineEdit* mensagem = ed(f, "edmem03");
    mensagem->setFocus();
    QTest::keyClicks(mensagem, "Volte sempre");
    // Opens another connection to the same database and runs this update in a transaction still
    // open when this form saves.
    testsupport::OutraEstacaoGravando outra(Conexao().param(QStringLiteral("Database")),
                                            {"UPDATE CONFIGURACAO SET MENSAGEM01 = 'Garantia de 90 dias' WHERE CODIGO = 1"});
    f.findChild<QPushButton*>("BtnGravar")->click();
    // termina should report the other transaction finished.
    EXPECT_TRUE(outra.termina());
    EXPECT_TRUE(dlg::shownMessages().isEmpty()) << dlg::lastMessage().text.toStdString();
    // After the save the form is back in browse mode, with Tag 0.
    EXPECT_EQ(f.Tag(), 0);
    EXPECT_EQ(coluna("MENSAGEM03"), "Volte sempre");
    // The form loaded MENSAGEM01 before the other update, yet that update's value remains, so the
    // save did not write back the old loaded value.
    EXPECT_EQ(coluna("MENSAGEM01"), "Garantia de 90 dias");
    EXPECT_EQ(logs("ALT"), 1);
}

// A configuration of an older database holding a state and a printer none
// of the lists has: saving another field leaves them as they are.
TEST_F(Config, AStateOrPrinterNoneOfTheListsHasStaysWhenAnotherFieldIsSaved)
{
    // GB and MATRICIAL X match no entry in the state or printer lists.
    execSql(Conexao(), "UPDATE CONFIGURACAO SET ESTADO = 'GB', IMPPADRAO = 'MATRICIAL X' WHERE CODIGO = 1");
    TFrmConfig f(nullptr);
    f.show();
    // With no matching entry, both combos have no current item.
    EXPECT_EQ(w<QComboBox>(f, "CbEstado")->currentIndex(), -1);
    EXPECT_EQ(w<QComboBox>(f, "CbImp")->currentIndex(), -1);
    f.findChild<QPushButton*>("BtnAlterar")->click();
    preencheEmpresa(f);
    QLineEdit* mensagem = ed(f, "edmem03");
    mensagem->setFocus();
    QTest::keyClicks(mensagem, "Volte sempre");
    f.findChild<QPushButton*>("BtnGravar")->click();
    EXPECT_TRUE(dlg::shownMessages().isEmpty()) << dlg::lastMessage().text.toStdString();
    EXPECT_EQ(coluna("MENSAGEM03"), "Volte sempre");
    // The unmatched values remain after a save that touched another field.
    EXPECT_EQ(coluna("ESTADO"), "GB");
    EXPECT_EQ(coluna("IMPPADRAO"), "MATRICIAL X");
}
