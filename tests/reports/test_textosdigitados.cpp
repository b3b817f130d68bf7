// Every text field of the forms against the database column it is stored
// in: what the user types or pastes is stored as he sees it, never more
// characters than the column takes (counted as the column counts them, an
// emoji being one character), composed, on one line in a one-line field,
// without the blanks around it; a stored value is never cut by saving.
// The columns' lengths are read from the database's own metadata.

#include "aparelho.h"
#include "cliente.h"
#include "config.h"
#include "fpagto.h"
#include "ordem.h"
#include "produto.h"
#include "reciboavulso.h"
#include "regmovcaixa.h"
#include "relatorioteste.h"
#include "tecnico.h"
#include "usuario.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// Characters of a text column, from the database's metadata.
int tamanhoColuna(const QString& tabela, const QString& coluna)
{
    return queryValue(Conexao(),
                      "select f.RDB$CHARACTER_LENGTH from RDB$RELATION_FIELDS r join RDB$FIELDS f "
                      "on f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE "
                      "where r.RDB$RELATION_NAME = :T and r.RDB$FIELD_NAME = :C",
                      {{"T", tabela}, {"C", coluna}})
        .toInt();
}

// `n` upper-case letters, A to Z over and over.
QString letras(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar('A' + i % 26);
    return s;
}

const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units

QWidget* controle(QWidget* form, const char* nome)
{
    auto* w = form->findChild<QWidget*>(QString::fromLatin1(nome));
    if (!w)
        ADD_FAILURE() << "no control " << nome;
    return w;
}

// The user clicks into the control (its page shown first) and selects its
// whole text.
QWidget* entraNoCampo(QWidget* form, QWidget* campo)
{
    for (QTabWidget* abas : form->findChildren<QTabWidget*>())
        for (int i = 0; i < abas->count(); ++i)
            if (abas->widget(i)->isAncestorOf(campo))
                abas->setCurrentIndex(i);
    QApplication::setActiveWindow(form);
    campo->setFocus(Qt::MouseFocusReason);
    QWidget* foco = QApplication::focusWidget();
    EXPECT_TRUE(foco == campo || campo->isAncestorOf(foco)) << campo->objectName().toStdString();
    QTest::keyClick(foco, Qt::Key_A, Qt::ControlModifier);
    return foco;
}

// Typing on the keyboard: a letter other than ASCII comes as a key with its
// text (a character outside the Basic Multilingual Plane as one key of two
// UTF-16 units, as a keyboard or an emoji picker sends it).
void digita(QWidget* foco, const QString& texto)
{
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i].unicode() < 128) {
            QTest::keyClicks(foco, QString(texto[i]));
            continue;
        }
        const qsizetype n = texto[i].isHighSurrogate() && i + 1 < texto.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, foco, Qt::Key_unknown, texto.mid(i, n), Qt::NoModifier);
        i += n - 1;
    }
}

void cola(QWidget* foco, const QString& texto)
{
    QGuiApplication::clipboard()->setText(texto);
    QTest::keyClick(foco, Qt::Key_V, Qt::ControlModifier);
}

// A form and its row: written straight into the tables, shown in the form
// being altered (or entered), saved through the form's own button.
struct Formulario {
    std::function<void()> linha;                // the row the form works on
    std::function<QWidget*()> abre;             // the form shown, entering or altering
    std::function<void(QWidget*)> salva;
    QString onde;                               // the stored row (of the field's table)
    bool alteraLinha = true;                    // false: a new row is entered (nothing stored is shown)
};

struct Campo {
    const char* formulario;
    const char* controle;
    const char* tabela;
    const char* coluna;
    int limite = 0;       // the form's own, smaller, limit (0: the column's)
    // the form's refusal of a stored value longer than its own limit (it
    // stays in the table as it is)
    const char* recusaGuardado = nullptr;
};

struct TextosDigitados : RelatorioTeste, ::testing::WithParamInterface<std::string> {
    std::map<QString, Formulario> formularios;

    void SetUp() override
    {
        RelatorioTeste::SetUp();
        // one row in each registry, the one its form shows
        for (const char* tabela : {"CLIENTE", "TECNICO", "APARELHO", "FORMA_PAGTO", "PRODUTO", "ORDEM", "HISTORICO"})
            sql(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
        sql("insert into CLIENTE (CLIENTE, NOMECLI, ENDERECOCLI, BAIRROCLI, CIDADECLI, ESTADO, PESSOA, CNPJCPFCLI, "
            "TELEFONE01CLI) values (5, 'MARIA SILVA', 'RUA A, 10', 'CENTRO', 'CAMPINAS', 'SP', 'FISICA', "
            "'123.456.789-09', '(11)1111-1111')");
        sql("insert into TECNICO (CODTECNICO, NOMTECNICO) values (1, 'JOAO')");
        sql("insert into APARELHO (CODIGO, DESCRICAO) values (1, 'TELEVISOR')");
        sql("insert into FORMA_PAGTO (CODIGO, DESCRICAO) values (1, 'DINHEIRO')");
        sql("insert into PRODUTO (CODIGO, COD_PROD, DESCRICAO, UNIDADE, VALCUSTO, PRECO) "
            "values ('P1', 1, 'PARAFUSO', 'UN', 1, 2)");
        sql("update CONFIGURACAO set TIPO = 1, FORMULARIO = 1, ENDEMP = 'RUA A, 1', TEL01EMP = '(11)2345-6789', "
            "PESSOA = 'JURIDICA', CNPJCPFEMP = '11.222.333/0001-81', INSESTEMP = '110.042.490.114'");
        sql("insert into ORDEM (ORDEM, CLIENTE, PROBLEMA, DATAENTRADA, CONCLUIDO) "
            "values (3, 5, 'NAO LIGA', '2024-01-02', 'NAO')");
        sql("insert into ORDEM_ANEXO (ORDEM) values (3)");
        sql("insert into ORDEM (ORDEM, CLIENTE, SERIE, DATASOLUCAO, CONCLUIDO, PROBLEMA, DATAENTRADA) "
            "values (2, 5, 'NEW', :S, 'SIM', 'NAO LIGA', '2024-01-02')",
            {{"S", hoje().addDays(-10)}});
        sql("insert into HISTORICO (COD_HIST, ORDEM, CLIENTE, STATUS, HISTORICO_ORD) values (1, 3, 5, 'ABERTA', 'X')");

        const auto registro = [](std::function<QWidget*()> cria) {
            return [cria] {
                QWidget* f = cria();
                f->show();
                QApplication::setActiveWindow(f);
                clica(f, "BtnAlterar");
                return f;
            };
        };
        const auto botao = [](const char* nome) { return [nome](QWidget* f) { clica(f, nome); }; };
        formularios["cliente"] = {{}, registro([] {
                                      Parametro = QStringLiteral("5"); // the client the form opens on
                                      return new TFrmCliente(nullptr);
                                  }), botao("BtnSalvar"),
                                  "CLIENTE = 5"};
        formularios["produto"] = {{}, registro([] { return new TFrmProduto(nullptr); }), botao("BtnSalvar"),
                                  "CODIGO = 'P1'"};
        formularios["tecnico"] = {{}, registro([] { return new TFrmTecnico(nullptr); }), botao("BtnSalvar"),
                                  "CODTECNICO = 1"};
        formularios["pagto"] = {{}, registro([] { return new TFrmFormaPagto(nullptr); }), botao("BtnSalvar"),
                                "CODIGO = 1"};
        formularios["aparelho"] = {{}, registro([] { return new TFrmAparelho(nullptr); }), botao("BtnSalvar"),
                                   "CODIGO = 1"};
        formularios["config"] = {{},
                                 [] {
                                     auto* f = new TFrmConfig(nullptr);
                                     f->show();
                                     f->BtnAlterarClick();
                                     return f;
                                 },
                                 [](QWidget* f) { static_cast<TFrmConfig*>(f)->BtnGravarClick(); },
                                 "CODIGO = 1"};
        // the order form of each panel: appliances, vehicles (with the
        // check-list row), the service letter
        const auto ordemDoTipo = [registro](int tipo) {
            return Formulario{[tipo] { sql(QStringLiteral("update CONFIGURACAO set TIPO = %1").arg(tipo)); },
                              registro([] { return new TFrmOrdem(nullptr); }),
                              [](QWidget* f) { clica(f, "BtnSalvar"); }, "ORDEM = 3"};
        };
        formularios["ordem"] = ordemDoTipo(1);
        formularios["ordem2"] = ordemDoTipo(2);
        formularios["ordem3"] = ordemDoTipo(3);
        formularios["usuario"] = {[] { sql("delete from USUARIO"); },
                                  [] {
                                      auto* f = new TFrmUsuario(nullptr);
                                      f->show();
                                      QApplication::setActiveWindow(f);
                                      f->BtnIncluirClick();
                                      f->findChild<QLineEdit*>("EdSenha")->setText("abc");
                                      f->findChild<QComboBox*>("CBUsuario")->setCurrentIndex(0);
                                      return f;
                                  },
                                  [](QWidget* f) { static_cast<TFrmUsuario*>(f)->BtnSalvarClick(); }, "1 = 1", false};
        // the reason of a warranty return: a new order of a serial whose
        // order was solved ten days ago, the return confirmed; Enter stores it
        formularios["retorno"] = {[] { sql("delete from RETORNO"); },
                                  [] {
                                      auto* f = new TFrmOrdem(nullptr);
                                      f->show();
                                      QApplication::setActiveWindow(f);
                                      clica(f, "BtnIncluir");
                                      auto* serie = f->findChild<QLineEdit*>("EdSerie");
                                      serie->setText("NEW");
                                      dlg::queueAnswer(dlg::IDOK);
                                      dlg::queueAnswer(dlg::IDYES);
                                      QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
                                      QApplication::sendEvent(serie, &saida);
                                      dlg::resetScript(); // the notice and the question, answered
                                      return f;
                                  },
                                  [](QWidget* f) {
                                      QTest::keyClick(f->findChild<QPlainTextEdit*>("MemRetorno"), Qt::Key_Return);
                                  },
                                  "1 = 1", false};
        formularios["historico"] = {{},
                                    [] {
                                        auto* f = new TFrmOrdem(nullptr);
                                        f->show();
                                        QApplication::setActiveWindow(f);
                                        clica(f, "btAltHist");
                                        return f;
                                    },
                                    botao("btGraHist"), "ORDEM = 3"};
        formularios["caixa"] = {[] {
                                    sql("delete from MOV_CAIXA");
                                    sql("update CAIXA set DATA_INICIAL = :D, DATA_FINAL = null where TERMINAL = 1",
                                        {{"D", hoje()}});
                                },
                                [] {
                                    auto* f = new TFrmRegMovCaixa(nullptr);
                                    f->show();
                                    QApplication::setActiveWindow(f);
                                    clica(f, "BtnIncluir");
                                    f->findChild<QLineEdit*>("edValor")->setText("10,00");
                                    return f;
                                },
                                botao("BtnSalvar"), "1 = 1", false};
        formularios["recibo"] = {[] { sql("delete from RECIBO"); },
                                 [] {
                                     auto* f = new TFrmReciboAvulso(nullptr);
                                     f->show();
                                     QApplication::setActiveWindow(f);
                                     f->edCliente->setText("ANA");
                                     f->edValor->setText("10,00");
                                     f->edHistorico->setText("CONSERTO");
                                     return f;
                                 },
                                 [](QWidget* f) { static_cast<TFrmReciboAvulso*>(f)->SbImprime->click(); },
                                 "1 = 1", false};
    }

    static void clica(QWidget* f, const char* nome)
    {
        auto* b = f->findChild<QAbstractButton*>(QString::fromLatin1(nome));
        ASSERT_NE(b, nullptr) << nome;
        b->click();
    }
};

// What the user does in the field, and what must be stored: `n` is the
// number of characters the field takes, `memo` tells a field of several
// lines.
struct Entrada {
    const char* caso;
    std::function<void(QWidget* foco, int n)> faz;
    std::function<QString(int n, bool memo)> guardado;
};

// Every text field of the forms, by form.
const Campo kCampos[] = {
    {"cliente", "EdNomCli", "CLIENTE", "NOMECLI"},
    {"cliente", "EdEndereco", "CLIENTE", "ENDERECOCLI"},
    {"cliente", "EdBairro", "CLIENTE", "BAIRROCLI"},
    {"cliente", "EdCidade", "CLIENTE", "CIDADECLI"},
    {"cliente", "EdFantasia", "CLIENTE", "NOMFANTASIA"},
    {"cliente", "EdContato", "CLIENTE", "NOMCOMPRADOR"},
    {"produto", "EdDescricao", "PRODUTO", "DESCRICAO"},
    {"produto", "EdUnidade", "PRODUTO", "UNIDADE"},
    {"tecnico", "EdTecnico", "TECNICO", "NOMTECNICO"},
    {"pagto", "edDescricao", "FORMA_PAGTO", "DESCRICAO"},
    // a device type is also the order's device: no longer than that column
    {"aparelho", "edDescricao", "APARELHO", "DESCRICAO", 25,
     "A Descrição do Aparelho pode ter no máximo 25 caracteres"},
    {"config", "EdDescricao01", "CONFIGURACAO", "DESCPERC01"},
    {"config", "EdEmpresa", "CONFIGURACAO", "NOMEMP"},
    {"config", "EdFantasia", "CONFIGURACAO", "NOMEFAN"},
    {"config", "EdEndereco", "CONFIGURACAO", "ENDEMP"},
    {"config", "EdBairro", "CONFIGURACAO", "BAIRROEMP"},
    {"config", "EdCidade", "CONFIGURACAO", "CIDADEEMP"},
    {"config", "EdMem01", "CONFIGURACAO", "MENSAGEM01"},
    {"ordem", "CBTecnico", "ORDEM", "TECNICO"},
    {"ordem", "CBAparelho", "ORDEM", "APARELHO"},
    {"ordem", "EdMarca", "ORDEM", "MARCA"},
    {"ordem", "EdModelo", "ORDEM", "MODELO"},
    {"ordem", "EdSerie", "ORDEM", "SERIE"},
    {"ordem", "EdSSN", "ORDEM", "SSN"},
    {"ordem", "EdNS", "ORDEM", "NS"},
    {"ordem", "edCodAdcional", "ORDEM", "CODADCIONAL"},
    {"ordem", "EdAutoriza", "ORDEM", "AUTORIZADOR"},
    {"ordem", "EdEmitente", "ORDEM", "EMITENTENF"},
    {"ordem", "EdProblema", "ORDEM", "PROBLEMA"},
    // solution and notes are typed shorter than their columns
    {"ordem", "MemSolucao", "ORDEM", "SOLUCAO", 50},
    {"ordem", "MemObs", "ORDEM", "OBSERVA", 80},
    {"ordem2", "EdPlacaVeiculo", "ORDEM", "SSN"},
    {"ordem2", "EdVeiProblema", "ORDEM", "PROBLEMA"},
    {"ordem2", "EdOutros01", "ORDEM_ANEXO", "OUTROS_01"},
    {"ordem3", "edObserva02", "ORDEM", "OBSERVA02"},
    {"usuario", "EdUsuario", "USUARIO", "USUARIO"},
    {"retorno", "MemRetorno", "RETORNO", "MOT_RETORNO"},
    {"historico", "dbStatus", "HISTORICO", "STATUS"},
    {"historico", "MemHistorico", "HISTORICO", "HISTORICO_ORD"},
    {"caixa", "edHistorico", "MOV_CAIXA", "HISTORICO"},
    {"recibo", "edCliente", "RECIBO", "CLIENTE"},
    {"recibo", "edHistorico", "RECIBO", "HISTORICO"},
    {"recibo", "meObservacao", "RECIBO", "OBSERVACAO"},
};

} // namespace

TEST_P(TextosDigitados, EveryTextFieldStoresWhatTheUserSeesWithinItsColumn)
{
    const QString e = QStringLiteral("E\u0301"); // E and a combining acute accent, as some keyboards send it
    const Entrada entradas[] = {
        {"one character more than the field takes, the last typed",
         [](QWidget* f, int n) {
             cola(f, letras(n - 1));
             digita(f, letras(n + 1).right(2));
         },
         [](int n, bool) { return letras(n); }},
        {"an emoji as the last character, and a key more",
         [](QWidget* f, int n) {
             cola(f, letras(n - 1));
             digita(f, kEmoji + "Z");
         },
         [](int n, bool) { return letras(n - 1) + kEmoji; }},
        {"an accent typed as a combining mark, as the last character",
         [e](QWidget* f, int n) {
             cola(f, letras(n - 1));
             digita(f, e);
         },
         [](int n, bool) { return letras(n - 1) + QStringLiteral("É"); }},
        {"a text with line breaks and a tab pasted",
         [](QWidget* f, int) { cola(f, "AB\r\nCD\tE\nF"); },
         [](int n, bool memo) {
             return memo ? QStringLiteral("AB\nCD\tE\nF").left(n) : QStringLiteral("AB CD E F").left(n).trimmed();
         }},
        {"blanks typed around the text",
         [](QWidget* f, int) { digita(f, "  X  "); },
         [](int n, bool memo) { return memo ? QStringLiteral("  X  ") : QStringLiteral("X"); }},
        // (the byte-order mark a text copied from a file may begin with: an
        // invisible character the database compares unlike it stores it)
        {"a text pasted with a byte-order mark before it and inside it",
         [](QWidget* f, int) { cola(f, QString(QChar(0xFEFF)) + "AB" + QChar(0xFEFF) + "C"); },
         [](int n, bool) { return QStringLiteral("ABC").left(n); }},
    };

    for (const Campo& c : kCampos) {
        if (GetParam() != c.formulario)
            continue;
        const Formulario& form = formularios.at(QString::fromLatin1(c.formulario));
        const int coluna = tamanhoColuna(c.tabela, c.coluna);
        ASSERT_GT(coluna, 0) << c.tabela << "." << c.coluna;
        const int n = c.limite > 0 ? c.limite : coluna;
        const QString tabela = QString::fromLatin1(c.tabela);
        const QString nome = QString::fromLatin1(c.coluna);
        const QString ler = QStringLiteral("select %1 from %2 where %3").arg(nome, tabela, form.onde);
        for (const Entrada& en : entradas) {
            SCOPED_TRACE(std::string(c.formulario) + " " + c.controle + ": " + en.caso);
            dlg::resetScript();
            if (form.linha)
                form.linha();
            std::unique_ptr<QWidget> f(form.abre());
            QWidget* campo = controle(f.get(), c.controle);
            ASSERT_NE(campo, nullptr);
            const bool memo = qobject_cast<QPlainTextEdit*>(campo) != nullptr;
            en.faz(entraNoCampo(f.get(), campo), n);
            form.salva(f.get());
            EXPECT_TRUE(dlg::shownMessages().isEmpty()) << dlg::lastMessage().text.toStdString();
            EXPECT_EQ(queryValue(Conexao(), ler).toString().toStdString(), en.guardado(n, memo).toStdString());
        }
        if (!form.alteraLinha)
            continue;
        // a stored value of the whole column, an emoji at its end, stays
        // whole when the row is saved
        SCOPED_TRACE(std::string(c.formulario) + " " + c.controle + ": a stored value of the column's length");
        dlg::resetScript();
        const QString guardado = letras(coluna - 1) + kEmoji;
        sql(QStringLiteral("update %1 set %2 = :V where %3").arg(tabela, nome, form.onde), {{"V", guardado}});
        std::unique_ptr<QWidget> f(form.abre());
        form.salva(f.get());
        if (c.recusaGuardado)
            EXPECT_EQ(dlg::lastMessage().text.toStdString(), c.recusaGuardado);
        else
            EXPECT_TRUE(dlg::shownMessages().isEmpty()) << dlg::lastMessage().text.toStdString();
        EXPECT_EQ(queryValue(Conexao(), ler).toString().toStdString(), guardado.toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(Formularios, TextosDigitados,
                         ::testing::Values("cliente", "produto", "tecnico", "pagto", "aparelho", "config", "ordem",
                                           "ordem2", "ordem3", "usuario", "retorno", "historico", "caixa",
                                           "recibo"),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });
