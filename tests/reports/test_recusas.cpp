// Refusals across the program: after the message the focus stays in the
// refused field with its whole text selected, so that what the clerk types
// next replaces it.  (The amount fields are walked in test_camposvalor.cpp.)

#include "altsenha.h"
#include "config.h"
#include "criptografa.h"
#include "formregistry.h"
#include "formsordens.h"
#include "ordem.h"
#include "relatorioteste.h"
#include "termo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <memory>

namespace {

// Fixture for the refusal cases: on top of RelatorioTeste it registers the order forms, makes
// TFrmPesquisa and TFrmCliente open as plain empty dialogs, and stores the rows the cases type
// against.
struct Recusas : RelatorioTeste {
    void SetUp() override
    {
        RelatorioTeste::SetUp();
        RegistraFormsOrdens();
        RegistraForm("TFrmPesquisa", [](QWidget* o) { return new QDialog(o); });
        RegistraForm("TFrmCliente", [](QWidget* o) { return new QDialog(o); });
        // Customer 5 is what the order case types into EdCliente, and user ANA with password ana,
        // stored through Criptografa, is what the password case gets past before its confirmation
        // is refused.
        sql("UPDATE CONFIGURACAO SET TEL01EMP = '(11)2345-6789', CNPJCPFEMP = '11.222.333/0001-81', "
            "INSESTEMP = '110.042.490.114', FORMULARIO = 1, TIPO = 1");
        sql("insert into CLIENTE (CLIENTE, NOMECLI) values (5, 'MARIA SILVA')");
        sql("insert into USUARIO (USUARIO, SENHA, TIPO) values ('ANA', :S, 'USUARIO')", {{"S", Criptografa("C", "ana")}});
        sql("alter sequence ORDEM_CONT restart with 100");
    }
    void TearDown() override
    {
        // Registers the order forms again after SetUp registered plain dialogs under TFrmPesquisa
        // and TFrmCliente.
        RegistraFormsOrdens();
        RelatorioTeste::TearDown();
    }
    static QLineEdit* ed(QWidget* f, const char* nome)
    {
        // Looks the field up by object name; when it is absent the failure names it and null is
        // returned.
        auto* e = f->findChild<QLineEdit*>(QString::fromLatin1(nome));
        EXPECT_NE(e, nullptr) << nome;
        return e;
    }
    static void digita(QWidget* f, const char* nome, const QString& teclas)
    {
        QLineEdit* e = ed(f, nome);
        // Walks up from the field and switches every enclosing tab widget to the page holding it,
        // since a field on a hidden page cannot take the focus that the next assertion checks.
        for (QWidget* p = e->parentWidget(); p; p = p->parentWidget())
            if (auto* abas = qobject_cast<QTabWidget*>(p))
                for (int i = 0; i < abas->count(); ++i)
                    if (abas->widget(i)->isAncestorOf(e))
                        abas->setCurrentIndex(i);
        e->setFocus(Qt::TabFocusReason);
        // An ASSERT here leaves only this helper, so the case goes on with the failure recorded.
        ASSERT_EQ(QApplication::focusWidget(), e) << nome;
        // Selecting first makes the typed keys replace what the field held instead of adding to
        // it.
        e->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), teclas);
    }
    // Return goes to the named field itself, whether or not it has focus.
    static void enter(QWidget* f, const char* nome) { QTest::keyClick(ed(f, nome), Qt::Key_Return); }
};

// One refusal: the form's name for the trace, the field that must end with focus, the text it must
// still hold, the one message expected, and the steps that bring a new form to that refusal.
struct CasoRecusa {
    const char* form;
    const char* campo;
    const char* digitado;  // the text refused
    const char* mensagem;
    // makes the form, brings it to the refusal
    std::function<std::unique_ptr<QWidget>(Recusas&)> recusa;
};

} // namespace

TEST_F(Recusas, RefusedTextIsSelectedAndTypingReplacesIt)
{
    const CasoRecusa casos[] = {
        {"Trocar Senha", "EdConSen", "outra", "Nova Senha não confere com a Confirmação ",
         [](Recusas&) {
             auto f = std::make_unique<TFrmAltSenha>(nullptr);
             f->show();
             QApplication::setActiveWindow(f.get());
             Recusas::digita(f.get(), "EdUsuario", "ANA");
             Recusas::enter(f.get(), "EdUsuario");
             Recusas::digita(f.get(), "EdSenAtu", "ana");
             Recusas::enter(f.get(), "EdSenAtu");
             Recusas::digita(f.get(), "EdSenNov", "nova");
             Recusas::enter(f.get(), "EdSenNov");
             Recusas::digita(f.get(), "EdConSen", "outra");
             Recusas::enter(f.get(), "EdConSen");
             return std::unique_ptr<QWidget>(std::move(f));
         }},
        {"Configuração", "EdForm", "5", "Formulário deve ser 1, 2, 3 ou 4 ! ! ! !",
         [](Recusas&) {
             auto f = std::make_unique<TFrmConfig>(nullptr);
             f->show();
             QApplication::setActiveWindow(f.get());
             f->BtnAlterarClick();
             Recusas::digita(f.get(), "EdForm", "5");
             f->BtnGravarClick();
             return std::unique_ptr<QWidget>(std::move(f));
         }},
        {"Ordem de Serviço", "EdEntrada", "31/04/26", "'31/04/26' não é um valor válido para o campo DATAENTRADA",
         [](Recusas&) {
             auto f = std::make_unique<TFrmOrdem>();
             f->show();
             QApplication::setActiveWindow(f.get());
             f->findChild<QAbstractButton*>("BtnIncluir")->click();
             Recusas::digita(f.get(), "EdCliente", "5");
             // The next question answered by the script gets IDNO; Enter on EdCliente comes right
             // after.
             dlg::queueAnswer(dlg::IDNO);
             Recusas::enter(f.get(), "EdCliente");
             Recusas::digita(f.get(), "EdProblema", "NAO LIGA");
             // The digits are typed without separators and the field is expected to show them as
             // 31/04/26; April has no 31st, so saving is refused with that text quoted.
             Recusas::digita(f.get(), "EdEntrada", "310426");
             f->findChild<QAbstractButton*>("BtnSalvar")->click();
             return std::unique_ptr<QWidget>(std::move(f));
         }},
        {"Impressão do Termo", "edOrdem", "12345678", "Ordem não Localizada",
         [](Recusas&) {
             auto f = std::make_unique<TFrmTermo>();
             f->show();
             QApplication::setActiveWindow(f.get());
             Recusas::digita(f.get(), "edOrdem", "12345678");
             Recusas::enter(f.get(), "edOrdem");
             return std::unique_ptr<QWidget>(std::move(f));
         }},
    };
    for (const CasoRecusa& c : casos) {
        SCOPED_TRACE(c.form);
        dlg::resetScript();
        std::unique_ptr<QWidget> f = c.recusa(*this);
        QStringList mensagens;
        // Messages shown with flags 36 are left out, so only the refusal text is compared.
        for (const dlg::ShownMessage& m : dlg::shownMessages())
            if (m.flags != 36)
                mensagens << m.text;
        EXPECT_EQ(mensagens, QStringList{QString::fromUtf8(c.mensagem)});
        QLineEdit* campo = ed(f.get(), c.campo);
        EXPECT_EQ(QApplication::focusWidget(), campo);
        EXPECT_EQ(campo->text(), QString::fromUtf8(c.digitado));
        // A selection equal to the whole text shows the field came back fully selected, and the
        // single key typed next must replace it, leaving just 1.
        EXPECT_EQ(campo->selectedText(), campo->text());
        // the clerk types again: the refused text is replaced
        QTest::keyClicks(QApplication::focusWidget(), "1");
        EXPECT_EQ(campo->text(), "1");
    }
}
