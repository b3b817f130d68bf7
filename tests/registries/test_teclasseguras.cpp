// Keys a clerk presses without looking, on every form that enters rows:
// Enter after a save never reaches a deletion, every deletion question
// answers "Não" to Enter, and Esc never drops a row being typed.

#include "cadastroteste.h"
#include "cadcaixa.h"
#include "cliente.h"
#include "config.h"
#include "fpagto.h"
#include "regmovcaixa.h"
#include "tecnico.h"

#include <QTest>
#include <functional>
#include <memory>

namespace {

void ativa(QDialog* f)
{
    f->show();
    QApplication::setActiveWindow(f);
    f->activateWindow();
    QApplication::processEvents();
}

// The register of terminal 1 open today (the pinned clock's day), and the
// user a manager, who may delete movements.
void caixaAbertoHoje()
{
    execSql(Conexao(), "UPDATE CAIXA SET DATA_INICIAL = :D, DATA_FINAL = NULL WHERE TERMINAL = 1",
            {{"D", QDate(2026, 5, 6)}});
    TipoUsuario = QStringLiteral("GERENTE");
}

struct FormaDeRegistros {
    const char* nome;
    std::function<QDialog*()> cria;
    // Incluir pressed, every field typed but the last, the focus on the last
    std::function<void(QDialog*)> digitaQuaseTudo;
    const char* ultimo;      // the last field
    const char* textoUltimo; // typed in it
    const char* linhas;      // select count(*) of the form's rows
    // a row of its own, written before the form opens
    const char* linhaExistente;
};

void digitaEm(QDialog* f, const char* nome, const char* texto)
{
    QLineEdit* e = edit(f, nome);
    e->setFocus(Qt::TabFocusReason);
    e->selectAll();
    QTest::keyClicks(e, QString::fromUtf8(texto));
}

const FormaDeRegistros kFormas[] = {
    {"cliente", [] { return new TFrmCliente(nullptr); },
     [](QDialog* f) {
         clica(f, "BtnIncluir");
         digitaEm(f, "EdNomCli", "MARIA");
         digitaEm(f, "EdEndereco", "RUA A");
         digitaEm(f, "EdCidade", "SANTOS");
         comp<QComboBox>(f, "CbPessoa")->setCurrentText("FISICA");
         digitaEm(f, "EdCPF", "52998224725");
         digitaEm(f, "EdTel1", "1332324455");
     },
     "EdNascimento", "01021980", "SELECT COUNT(*) FROM CLIENTE",
     "INSERT INTO CLIENTE (CLIENTE, NOMECLI, PESSOA, CNPJCPFCLI) VALUES (90, 'ANA', 'FISICA', '111.444.777-35')"},
    {"tecnico", [] { return new TFrmTecnico(nullptr); }, [](QDialog* f) { clica(f, "BtnIncluir"); }, "EdTecnico",
     "JOSE", "SELECT COUNT(*) FROM TECNICO", "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (90, 'PEDRO')"},
    {"caixa", [] { return new TFrmCadCaixa(nullptr); }, [](QDialog* f) { clica(f, "BtnIncluir"); }, "EdTerminal", "7",
     "SELECT COUNT(*) FROM CAIXA", "INSERT INTO CAIXA (CAIXA, TERMINAL, STATUS) VALUES (90, 90, 'F')"},
    {"pagto", [] { return new TFrmFormaPagto(nullptr); }, [](QDialog* f) { clica(f, "BtnIncluir"); }, "edDescricao",
     "PIX", "SELECT COUNT(*) FROM FORMA_PAGTO", "INSERT INTO FORMA_PAGTO (CODIGO, DESCRICAO) VALUES (90, 'CHEQUE')"},
    {"movimento", [] { caixaAbertoHoje(); return new TFrmRegMovCaixa(nullptr); },
     [](QDialog* f) {
         clica(f, "BtnIncluir");
         digitaEm(f, "edValor", "12,50");
         digitaEm(f, "edHistorico", "VENDA BALCAO");
         auto* forma = comp<QComboBox>(f, "cbForma");
         forma->setFocus(Qt::TabFocusReason);
     },
     "", "", "SELECT COUNT(*) FROM MOV_CAIXA",
     "INSERT INTO MOV_CAIXA (DATA_MOV, HORA, CAIXA, TERMINAL, USUARIO, TIPO, VALOR, HISTORICO, FORMA) "
     "VALUES ('2026-05-06', '08:00:00', 1, 1, 'ANA', 'R', 10, 'TROCO', 'DINHEIRO')"},
};

} // namespace

// The last field typed, then Enter four times (and Enter to any question):
// the row is saved once and stays; the focus is never on Excluir.
TEST_F(CadastroTeste, FourEntersAfterTheLastFieldSaveOnceAndNeverDelete)
{
    for (const FormaDeRegistros& forma : kFormas) {
        SCOPED_TRACE(forma.nome);
        dlg::resetScript();
        const int antes = conta(QString::fromLatin1(forma.linhas));
        std::unique_ptr<QDialog> f(forma.cria());
        ativa(f.get());
        forma.digitaQuaseTudo(f.get());
        if (*forma.ultimo)
            digitaEm(f.get(), forma.ultimo, forma.textoUltimo);
        for (int i = 0; i < 4; ++i)
            dlg::queueAnswer(dlg::PRESS_ENTER);
        for (int i = 0; i < 4; ++i) {
            QWidget* foco = QApplication::focusWidget();
            ASSERT_NE(foco, nullptr) << "Enter " << i + 1;
            EXPECT_NE(foco->objectName(), "BtnExcluir") << "Enter " << i + 1;
            QTest::keyClick(foco, Qt::Key_Return);
            if (i == 1) {
                EXPECT_EQ(conta(QString::fromLatin1(forma.linhas)), antes + 1) << "the second Enter saves";
                EXPECT_EQ(QApplication::focusWidget(), botao(f.get(), "BtnIncluir")) << "after the save";
            }
        }
        EXPECT_EQ(conta(QString::fromLatin1(forma.linhas)), antes + 1);
        for (const dlg::ShownMessage& m : dlg::shownMessages())
            EXPECT_FALSE(m.text.contains("xcluir")) << m.text.toStdString();
    }
}

// Excluir, then Enter on the question: "Não", nothing deleted.
TEST_F(CadastroTeste, EnterOnADeletionQuestionAnswersNo)
{
    for (const FormaDeRegistros& forma : kFormas) {
        SCOPED_TRACE(forma.nome);
        dlg::resetScript();
        execSql(Conexao(), QString::fromLatin1(forma.linhaExistente));
        const int antes = conta(QString::fromLatin1(forma.linhas));
        std::unique_ptr<QDialog> f(forma.cria());
        ativa(f.get());
        QPushButton* excluir = botao(f.get(), "BtnExcluir");
        if (auto* ultimo = f->findChild<QPushButton*>("SbUltimo"))
            ultimo->click();
        ASSERT_TRUE(excluir->isEnabled());
        excluir->setFocus(Qt::TabFocusReason);
        dlg::queueAnswer(dlg::PRESS_ENTER);
        QTest::keyClick(excluir, Qt::Key_Return);
        ASSERT_FALSE(dlg::shownMessages().isEmpty());
        const dlg::ShownMessage pergunta = dlg::lastMessage();
        EXPECT_TRUE(pergunta.text.startsWith("Deseja")) << pergunta.text.toStdString();
        EXPECT_TRUE(pergunta.flags & dlg::MB_DEFBUTTON2) << "Não is the default answer";
        EXPECT_EQ(pergunta.answer, dlg::IDNO);
        EXPECT_EQ(conta(QString::fromLatin1(forma.linhas)), antes);
    }
}

// Esc over a row being typed is ignored; the typed text stays and the form
// stays open.  Esc with nothing being typed closes the form, as Sair.
TEST_F(CadastroTeste, EscNeverDropsARowBeingTyped)
{
    struct Forma {
        const char* nome;
        std::function<QDialog*()> cria;
        const char* entra; // the button that starts entering or altering
        const char* campo; // a field typed in
    };
    const Forma formas[] = {
        {"cliente", [] { return new TFrmCliente(nullptr); }, "BtnIncluir", "EdNomCli"},
        {"tecnico", [] { return new TFrmTecnico(nullptr); }, "BtnIncluir", "EdTecnico"},
        {"caixa", [] { return new TFrmCadCaixa(nullptr); }, "BtnIncluir", "EdTerminal"},
        {"pagto", [] { return new TFrmFormaPagto(nullptr); }, "BtnIncluir", "edDescricao"},
        {"movimento", [] { caixaAbertoHoje(); return new TFrmRegMovCaixa(nullptr); }, "BtnIncluir", "edHistorico"},
        {"config", [] { return new TFrmConfig(nullptr); }, "BtnAlterar", "EdDescricao01"},
    };
    for (const Forma& forma : formas) {
        SCOPED_TRACE(forma.nome);
        dlg::resetScript();
        std::unique_ptr<QDialog> f(forma.cria());
        ativa(f.get());
        clica(f.get(), forma.entra);
        digitaEm(f.get(), forma.campo, "7");
        const QString digitado = texto(f.get(), forma.campo);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(f->isVisible()) << "still open";
        EXPECT_EQ(texto(f.get(), forma.campo), digitado);
        EXPECT_TRUE(botao(f.get(), forma.nome == std::string("config") ? "BtnGravar" : "BtnSalvar")->isEnabled());

        clica(f.get(), "BtnCancelar");
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : f.get(), Qt::Key_Escape);
        EXPECT_FALSE(f->isVisible()) << "nothing typed: Esc leaves";
    }
}
