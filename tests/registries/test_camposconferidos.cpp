// Every field with a check of its own, on every form that has one, typed key
// by key as a clerk does: a text the check refuses is never stored, whether
// the clerk went on from the field after the message, saved straight from
// it, or typed it right and then changed the field it depends on.  Each
// refusal shows its message, stores nothing and leaves the focus in the
// field with its text selected.

#include "cadastroteste.h"
#include "cliente.h"
#include "config.h"

#include <QTabWidget>
#include <QTest>
#include <functional>
#include <memory>

namespace {

// A form with checked fields: how to open it ready to save, its save
// button, and what it has stored.
struct FormaConferida {
    const char* nome;
    std::function<QDialog*()> abre; // shown, active, in entering or altering with every other field filled
    const char* salvar;
    const char* guardado; // a select of what the form stores
};

QString guardado(const char* sql)
{
    Query q(Conexao(), QString::fromLatin1(sql));
    q.exec();
    QStringList out;
    for (int i = 0; i < q.rowCount(); ++i)
        for (const QVariant& v : q.row(i))
            out << v.toString();
    return out.join(QLatin1Char('|'));
}

void ativa(QDialog* f)
{
    f->show();
    QApplication::setActiveWindow(f);
    f->activateWindow();
    QApplication::processEvents();
}

QDialog* abreCliente()
{
    auto* f = new TFrmCliente(nullptr);
    ativa(f);
    clica(f, "BtnIncluir");
    escreve(f, "EdNomCli", "MARIA DA SILVA");
    escreve(f, "EdEndereco", "RUA A, 10");
    escreve(f, "EdCidade", "SANTOS");
    comp<QComboBox>(f, "CbPessoa")->setCurrentText("FISICA");
    escreve(f, "EdCPF", "111.444.777-35");
    escreve(f, "EdTel3", "(13)9999-0000");
    return f;
}

QDialog* abreConfig()
{
    auto* f = new TFrmConfig(nullptr);
    ativa(f);
    clica(f, "BtnAlterar");
    escreve(f, "EdEmpresa", "OFICINA DO ZE");
    escreve(f, "EdEndereco", "RUA A, 1");
    escreve(f, "EdTel01", "(11)2345-6789");
    escreve(f, "EdCnpjCpf", "11.222.333/0001-81");
    escreve(f, "EdInsEst", "110.042.490.114");
    return f;
}

const FormaConferida kCliente{"cliente", abreCliente, "BtnSalvar", "SELECT CLIENTE, CNPJCPFCLI FROM CLIENTE"};
const FormaConferida kConfig{"config", abreConfig, "BtnGravar",
                             "SELECT NOMEMP, CNPJCPFEMP, INSESTEMP, UFEMP, PESSOA, CAST(PERCENTUAL01 AS VARCHAR(20)), "
                             "CAST(PERCENTUAL04 AS VARCHAR(20)) FROM CONFIGURACAO"};

struct CampoConferido {
    const FormaConferida* forma;
    const char* campo;
    const char* invalido;  // typed key by key
    const char* mensagem;  // its refusal
    const char* valido;    // "": the field depends on no other
    const char* depende;   // the field it depends on
    const char* escolha;   // typed in that list
    const char* mensagemDependente;
};

const CampoConferido kCampos[] = {
    {&kCliente, "EdCPF", "11144477736", "CPF Está Inválido ! ! ! !", "52998224725", "CbPessoa", "J",
     "CNPJ Está Inválido ! ! ! !"},
    {&kCliente, "EdInscricao", "110042490115", "Inscrição Inválida para SP", "110042490114", "DBCBEstado", "RJ",
     "Inscrição Inválida para RJ"},
    {&kCliente, "EdCEP", "1234567", "CEP Inválido ! ! !", "", "", "", ""},
    {&kCliente, "EdNascimento", "31122075", "Data de Nascimento não pode ser posterior a hoje", "", "", "", ""},
    {&kCliente, "EdNascimento", "01011899", "Data de Nascimento não pode ser anterior a 01/01/1900", "", "", "", ""},
    {&kCliente, "EdNascimento", "31022000", "'31/02/2000' não é um valor válido para o campo DATANASCIMENTO", "", "", "", ""},
    {&kConfig, "EdCnpjCpf", "11222333000180", "CNPJ Está Inválido ! ! ! !", "11222333000181", "CbPessoa", "F",
     "CPF Está Inválido ! ! ! !"},
    {&kConfig, "EdInsEst", "0623079040082", "Inscrição Inválida para SP", "110042490114", "DBCBEstado", "MG",
     "Inscrição Inválida para MG"},
    {&kConfig, "EdPercentual01", "-100", "O percentual de um nível de preço deve ser maior que -100", "", "", "", ""},
    {&kConfig, "EdPercentual04", "-250", "O percentual de um nível de preço deve ser maior que -100", "", "", "", ""},
};

// The field given the focus as by a click, its text replaced by `teclas`
// typed key by key.
QLineEdit* digita(QDialog* f, const char* nome, const char* teclas)
{
    QLineEdit* campo = edit(f, nome);
    for (QWidget* w = campo; w; w = w->parentWidget()) // its page of the form in front
        if (auto* abas = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
            abas->setCurrentWidget(w);
    campo->setFocus(Qt::MouseFocusReason);
    campo->selectAll();
    QTest::keyClicks(campo, QString::fromUtf8(teclas));
    return campo;
}

// The refusal as the clerk sees it.
void confereRecusa(QLineEdit* campo, const char* mensagem, int mensagens)
{
    EXPECT_EQ(dlg::shownMessages().size(), mensagens);
    EXPECT_EQ(dlg::lastMessage().text, QString::fromUtf8(mensagem));
    EXPECT_EQ(QApplication::focusWidget(), campo);
    EXPECT_FALSE(campo->text().isEmpty());
    EXPECT_EQ(campo->selectedText(), campo->text()) << "the text selected, to be typed again";
}

void salva(QDialog* f, const char* botaoSalvar)
{
    QTest::mouseClick(botao(f, botaoSalvar), Qt::LeftButton);
}

} // namespace

TEST_F(CadastroTeste, CheckedFieldsAreCheckedAgainWhenSaving)
{
    for (const CampoConferido& c : kCampos) {
        const FormaConferida& forma = *c.forma;
        SCOPED_TRACE(std::string(forma.nome) + " " + c.campo + " " + c.invalido);
        const QString antes = guardado(forma.guardado);

        {
            // typed wrong, then Tab: the message, back to the field; then
            // saved anyway: the message again, nothing stored
            dlg::resetScript();
            std::unique_ptr<QDialog> f(forma.abre());
            QLineEdit* campo = digita(f.get(), c.campo, c.invalido);
            QTest::keyClick(campo, Qt::Key_Tab);
            int mostradas = 0;
            if (QApplication::focusWidget() == campo) { // the next control was a field: checked on the way
                confereRecusa(campo, c.mensagem, 1);
                mostradas = 1;
            } else {
                // a button checks for itself; the field it depends on may be
                // corrected first
                QWidget* foco = QApplication::focusWidget();
                EXPECT_TRUE(qobject_cast<QPushButton*>(foco) || (*c.depende && foco->objectName() == c.depende))
                    << (foco ? foco->objectName().toStdString() : "");
                EXPECT_TRUE(dlg::shownMessages().isEmpty());
            }
            salva(f.get(), forma.salvar);
            confereRecusa(campo, c.mensagem, mostradas + 1);
            EXPECT_EQ(guardado(forma.guardado), antes);
        }
        {
            // typed wrong and saved straight from the field
            dlg::resetScript();
            std::unique_ptr<QDialog> f(forma.abre());
            QLineEdit* campo = digita(f.get(), c.campo, c.invalido);
            salva(f.get(), forma.salvar);
            confereRecusa(campo, c.mensagem, 1);
            EXPECT_EQ(guardado(forma.guardado), antes);
        }
        if (*c.valido) {
            // typed right, then the field it depends on changed
            dlg::resetScript();
            std::unique_ptr<QDialog> f(forma.abre());
            QLineEdit* campo = digita(f.get(), c.campo, c.valido);
            QTest::keyClick(campo, Qt::Key_Tab);
            EXPECT_TRUE(dlg::shownMessages().isEmpty());
            auto* lista = comp<QComboBox>(f.get(), c.depende);
            lista->setFocus(Qt::MouseFocusReason);
            const QString antesLista = lista->currentText();
            QTest::keyClicks(lista, QString::fromLatin1(c.escolha));
            ASSERT_NE(lista->currentText(), antesLista);
            ASSERT_TRUE(lista->currentText().startsWith(QString::fromLatin1(c.escolha)));
            salva(f.get(), forma.salvar);
            confereRecusa(campo, c.mensagemDependente, 1);
            EXPECT_EQ(guardado(forma.guardado), antes);
        }
    }
}

// A registration typed without its separators and saved straight from its
// field is stored in its state's shape, as when the field is left.
TEST_F(CadastroTeste, RegistrationSavedStraightFromItsFieldIsStoredInItsShape)
{
    {
        std::unique_ptr<QDialog> f(abreConfig());
        digita(f.get(), "EdInsEst", "110042490114");
        salva(f.get(), "BtnGravar");
        EXPECT_TRUE(dlg::shownMessages().isEmpty()) << mensagens().join(" | ").toStdString();
        EXPECT_EQ(guardado("SELECT INSESTEMP FROM CONFIGURACAO"), "110.042.490.114");
    }
    {
        std::unique_ptr<QDialog> f(abreCliente());
        digita(f.get(), "EdInscricao", "0623079040081");
        comp<QComboBox>(f.get(), "DBCBEstado")->setCurrentText("MG");
        digita(f.get(), "EdInscricao", "0623079040081");
        salva(f.get(), "BtnSalvar");
        EXPECT_TRUE(dlg::shownMessages().isEmpty()) << mensagens().join(" | ").toStdString();
        EXPECT_EQ(guardado("SELECT INSESTADUAL, ESTADO FROM CLIENTE"), "062.307.904/0081|MG");
    }
}

// A price level below the cash price: a negative percentage is taken and
// stored as typed.
TEST_F(CadastroTeste, PriceLevelTakesASign)
{
    std::unique_ptr<QDialog> f(abreConfig());
    digita(f.get(), "EdPercentual03", "-10");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    digita(f.get(), "EdPercentual04", "-99,5");
    salva(f.get(), "BtnGravar");
    EXPECT_TRUE(dlg::shownMessages().isEmpty()) << mensagens().join(" | ").toStdString();
    EXPECT_EQ(guardado("SELECT CAST(PERCENTUAL03 AS VARCHAR(20)), CAST(PERCENTUAL04 AS VARCHAR(20)) FROM CONFIGURACAO"), "-10.00|-99.50");
}
