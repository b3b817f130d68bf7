// Every amount and quantity field of the program, typed key by key as a
// clerk does: what is stored, or the refusal (the form's message, nothing
// stored, the focus back in the field with its text selected).  A field
// added later joins the table `campos` below.

#include "altsenha.h"
#include "config.h"
#include "criptografa.h"
#include "fechaos.h"
#include "formregistry.h"
#include "formsordens.h"
#include "ordem.h"
#include "produto.h"
#include "reciboavulso.h"
#include "regmovcaixa.h"
#include "relatorioteste.h"
#include "termo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>
#include <optional>

namespace {

// The same inputs in every field.  "[.]" and "[,]" stand for the keypad's
// decimal key (sent as a period or a comma, as keyboards do): it types the
// decimal comma.  "colar:" pastes the rest with Ctrl+V; "" erases the field.
const char* const kEntradas[] = {"10.50", "10,50", "1.234,56", "1.234", "12,345",
                                 "0,001", "1,5",   "99999999999999,99", "-5,00", "abc",
                                 "1234,56", "1234.56", "0,005", "-5", "5-", "1e3", "12,3,4",
                                 "9.999.999.999.999,99", "10.000.000.000.000,00",
                                 "123456789012345678901234567890", "R$ 10,00", " 10,00 ",
                                 "10[.]50", "1[.]234", "10[,]5", "999.999.999.999,999",
                                 "colar: 1.234,56 ", "colar:R$ 10,00", "", " "};
constexpr int kNumEntradas = int(std::size(kEntradas));
constexpr qint64 R = std::numeric_limits<qint64>::min(); // refused
constexpr qint64 V = R + 1; // blank: what the field does with no value (Campo::vazio)

// What each kind of field makes of the inputs, worked out by hand: a dot
// only between groups of three before the comma; no more decimals than the
// column holds; no fraction in a whole quantity; 13 whole digits in a
// NUMERIC(15,2) column (12 with three decimals); no sign but where a value
// below zero means something (a margin: a price below the cost).
enum class Tipo { Dinheiro, Inteiro, Milesimos, DinheiroComSinal };
constexpr qint64 kMaior = 999999999999999; // 9.999.999.999.999,99 / 999.999.999.999,999
const qint64 kEsperado[][kNumEntradas] = {
    // 10.50  10,50   1.234,56  1.234    12,345  0,001  1,5   99..,99  -5,00  abc
    //   1234,56  1234.56  0,005  -5  5-  1e3  12,3,4  9.999..,99  10.000..,00  123..890  R$  " 10,00 "
    //   10[.]50  1[.]234  10[,]5  999..,999  pasted " 1.234,56 "  pasted "R$ 10,00"  ""  " "
    {R, 1050, 123456, 123400, R, R, 150, R, R, R,
     123456, R, R, R, R, R, R, kMaior, R, R, R, 1000,
     1050, R, 1050, R, 123456, R, V, V},                         // Dinheiro (cents)
    {R, R, R, 1234, R, R, R, R, R, R,
     R, R, R, R, R, R, R, R, R, R, R, R,
     R, R, R, R, R, R, V, V},                                    // Inteiro
    {R, 10500, 1234560, 1234000, 12345, 1, 1500, R, R, R,
     1234560, R, 5, R, R, R, R, R, R, R, R, 10000,
     10500, 1234, 10500, kMaior, 1234560, R, V, V},              // Milesimos (thousandths)
    {R, 1050, 123456, 123400, R, R, 150, R, -500, R,
     123456, R, R, -500, R, R, R, kMaior, R, R, R, 1000,
     1050, R, 1050, R, 123456, R, V, V},                         // DinheiroComSinal (cents)
};

// What the field shows once the keys are typed: the keypad's decimal key
// gives the decimal comma; "colar:" pastes the rest with Ctrl+V.
QString mostrado(const QString& entrada)
{
    QString t = entrada;
    if (t.startsWith(QLatin1String("colar:")))
        return t.mid(6);
    return t.replace(QLatin1String("[.]"), QLatin1String(",")).replace(QLatin1String("[,]"), QLatin1String(","));
}

// A blank value: what is stored (nothing, when neither is given), or the
// form's message.
struct Vazio {
    std::optional<qint64> gravado;
    const char* mensagem = nullptr;
};

struct Resultado {
    std::optional<qint64> gravado; // the stored value, at the field's scale
    QString campoTexto;            // the field's text after the refusal
    bool focoNoCampo = false;      // focus in the field, its whole text selected
};

struct Campo {
    const char* form;
    const char* campo;
    Tipo tipo;
    const char* mensagem;  // refusal, %1 the typed text
    Vazio vazio;
    std::function<Resultado(const QString& entrada, int i)> digita;
    // inputs this field refuses for its own rule, with its own message
    QStringList entradasProprias = {};
    const char* mensagemPropria = nullptr;
};

struct CamposValor : RelatorioTeste {
    void SetUp() override
    {
        RelatorioTeste::SetUp();
        RegistraFormsOrdens();
        RegistraForm("TFrmPesquisa", [](QWidget* o) { return new QDialog(o); });
        RegistraForm("TFrmCliente", [](QWidget* o) { return new QDialog(o); });
        RegistraForm("TFrmPesqProduto", [](QWidget* o) { return new QDialog(o); });
        RegistraForm("TFrmAltExcSai", [](QWidget* o) { return new QDialog(o); });
        sql("UPDATE CONFIGURACAO SET TEL01EMP = '(11)2345-6789', CNPJCPFEMP = '11.222.333/0001-81', "
            "INSESTEMP = '110.042.490.114', FORMULARIO = 1, TIPO = 1, PERCENTUAL01 = 3, PERCENTUAL02 = 3, "
            "PERCENTUAL03 = 3, PERCENTUAL04 = 3");
        sql("insert into CLIENTE (CLIENTE, NOMECLI) values (5, 'MARIA SILVA')");
        sql("insert into USUARIO (USUARIO, SENHA, TIPO) values ('ANA', :S, 'USUARIO')", {{"S", Criptografa("C", "ana")}});
        sql("insert into TECNICO (CODTECNICO, NOMTECNICO) values (1, 'JOAO')");
        sql("insert into APARELHO (CODIGO, DESCRICAO) values (1, 'TELEVISOR')");
        sql("alter sequence ORDEM_CONT restart with 100");
        // the order closed below: its labour proposed at 10.000,00
        sql("insert into ORDEM (ORDEM, CLIENTE, CONCLUIDO, PROBLEMA, DATAENTRADA, VALOR_ORCA) "
            "values (7, 5, 'NAO', 'NAO LIGA', :D, 10000)",
            {{"D", hoje()}});
        for (int i = 0; i < kNumEntradas; ++i) {
            produto(QStringLiteral("Q%1").arg(i), 100);  // priced 1,00
            produto(QStringLiteral("Z%1").arg(i), 0);    // priced at the closing
        }
        // terminal 1's register open today
        sql("UPDATE CAIXA SET DATA_INICIAL = :D, DATA_FINAL = NULL WHERE TERMINAL = 1", {{"D", hoje()}});
        TipoUsuario = QStringLiteral("GERENTE");
    }
    void TearDown() override
    {
        RegistraFormsOrdens();
        RelatorioTeste::TearDown();
    }
    static void produto(const QString& codigo, qint64 preco)
    {
        sql("insert into PRODUTO (CODIGO, COD_PROD, DESCRICAO, PRECO, QUANTIDADE) values (:C, 1, 'PECA', :P, 1000000)",
            {{"C", codigo}, {"P", QVariant::fromValue(Decimal::fromCents(preco))}});
    }
    static std::optional<qint64> lido(const QString& s, int casas, const QVariantMap& p = {})
    {
        const QVariant v = queryValue(Conexao(), s, p);
        if (!v.isValid() || v.isNull())
            return std::nullopt;
        if (v.userType() == qMetaTypeId<Decimal>())
            return v.value<Decimal>().rescaled(casas);
        return v.toLongLong();
    }

    static void mostra(QWidget* f)
    {
        f->show();
        QApplication::setActiveWindow(f);
        f->activateWindow();
        QApplication::processEvents();
    }
    template <class T = QLineEdit>
    static T* ui(QWidget* f, const char* nome)
    {
        T* w = f->findChild<T*>(QString::fromLatin1(nome));
        EXPECT_NE(w, nullptr) << nome;
        return w;
    }
    // The clerk moves into the field (Tab selects its text) and types.
    static void digita(QWidget* f, const char* nome, const QString& teclas)
    {
        QLineEdit* e = ui(f, nome);
        ASSERT_TRUE(e->isEnabled()) << nome;
        // its page, when the field is on a tab
        for (QWidget* p = e->parentWidget(); p; p = p->parentWidget())
            if (auto* abas = qobject_cast<QTabWidget*>(p))
                for (int i = 0; i < abas->count(); ++i)
                    if (abas->widget(i)->isAncestorOf(e))
                        abas->setCurrentIndex(i);
        e->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), e) << nome;
        e->selectAll();
        if (teclas.isEmpty()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace); // erased
            return;
        }
        if (teclas.startsWith(QLatin1String("colar:"))) {
            QApplication::clipboard()->setText(teclas.mid(6));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
            return;
        }
        // "[.]" and "[,]": the keypad's decimal key
        QString resto = teclas;
        while (!resto.isEmpty()) {
            const qsizetype k = resto.indexOf(QLatin1Char('['));
            if (k < 0 || resto.mid(k, 3).size() < 3 || resto.at(k + 2) != QLatin1Char(']')) {
                QTest::keyClicks(QApplication::focusWidget(), resto);
                break;
            }
            QTest::keyClicks(QApplication::focusWidget(), resto.left(k));
            const Qt::Key tecla = resto.at(k + 1) == QLatin1Char('.') ? Qt::Key_Period : Qt::Key_Comma;
            QTest::keyClick(QApplication::focusWidget(), tecla, Qt::KeypadModifier);
            resto = resto.mid(k + 3);
        }
    }
    static void enter(QWidget* f, const char* nome) { QTest::keyClick(ui(f, nome), Qt::Key_Return); }
    static void clica(QWidget* f, const char* nome) { ui<QAbstractButton>(f, nome)->click(); }
    static Resultado resultado(QWidget* f, const char* nome, std::optional<qint64> gravado)
    {
        QLineEdit* e = ui(f, nome);
        Resultado r;
        r.gravado = gravado;
        r.campoTexto = e->text();
        r.focoNoCampo = QApplication::focusWidget() == e && !e->text().isEmpty() && e->selectedText() == e->text();
        return r;
    }

    // ---- the closing: a line priced 1,00, or priced here, and the discount
    static void abreFechamento(TFrmFechaOS& f)
    {
        mostra(&f);
        digita(&f, "EdOrdem", "7");
        enter(&f, "EdOrdem");
        if (f.estado() == TFrmFechaOS::Estado::MaoDeObra)
            enter(&f, "EdValorUni"); // the labour at what is proposed
        ASSERT_EQ(f.estado(), TFrmFechaOS::Estado::Item);
    }
    static Resultado fechaQuantidade(const QString& entrada, int i)
    {
        TFrmFechaOS f;
        abreFechamento(f);
        const QString codigo = QStringLiteral("Q%1").arg(i);
        digita(&f, "EdProduto", codigo);
        enter(&f, "EdProduto");
        digita(&f, "EdQuantidade", entrada);
        enter(&f, "EdQuantidade");
        return resultado(&f, "EdQuantidade",
                         lido("select QUANTIDADE from ORDEMDET where CODORDEM = 7 and CODPRODUTO = :P", 2,
                              {{"P", codigo}}));
    }
    static Resultado fechaValorUnitario(const QString& entrada, int i)
    {
        TFrmFechaOS f;
        abreFechamento(f);
        const QString codigo = QStringLiteral("Z%1").arg(i);
        digita(&f, "EdProduto", codigo);
        enter(&f, "EdProduto");
        digita(&f, "EdQuantidade", "1");
        enter(&f, "EdQuantidade"); // a product without a price is priced here
        digita(&f, "EdValorUni", entrada);
        enter(&f, "EdValorUni");
        return resultado(&f, "EdValorUni",
                         lido("select VALORUNI from ORDEMDET where CODORDEM = 7 and CODPRODUTO = :P", 2,
                              {{"P", codigo}}));
    }
    static Resultado fechaDesconto(const char* campo, const char* coluna, const QString& entrada)
    {
        // the order holds its labour alone, of 1.000.000,00: the column's
        // largest percent of it is more than 64 bits of cents
        sql("delete from ORDEMDET where CODORDEM = 7 and CODPRODUTO <> '99999999'");
        sql("update ORDEMDET set VALORUNI = 1000000, VALORTOTAL = 1000000 where CODORDEM = 7");
        sql("update ORDEM set VALORTOT = 1000000 where ORDEM = 7");
        sql("update ORDEM set DESCPER = NULL, VALORDESC = NULL where ORDEM = 7");
        TFrmFechaOS f;
        abreFechamento(f);
        enter(&f, "EdProduto"); // no product: the discount
        EXPECT_EQ(f.estado(), TFrmFechaOS::Estado::Desconto);
        digita(&f, campo, entrada);
        enter(&f, campo);
        const int mensagens = dlg::shownMessages().size();
        Resultado r = resultado(&f, campo, std::nullopt);
        if (mensagens == 0) {
            clica(&f, "BtnSalvar"); // No to closing: the order keeps its discount
            r.gravado = lido(QStringLiteral("select %1 from ORDEM where ORDEM = 7").arg(coluna), 2);
        }
        return r;
    }

    // ---- the order form: a new order of the panel `tipo`
    static void novaOrdem(TFrmOrdem& f, int tipo)
    {
        mostra(&f);
        clica(&f, "BtnIncluir");
        ASSERT_EQ(f.Tag(), 1);
        if (tipo == 3)
            return;
        digita(&f, "EdCliente", "5");
        dlg::queueAnswer(dlg::IDNO);
        enter(&f, "EdCliente");
        digita(&f, tipo == 2 ? "EdVeiProblema" : "edproblema04", "BARULHO");
    }
    static Resultado ordemItem(const char* campo, const char* coluna, int casas, const QString& entrada, int i)
    {
        sql("update CONFIGURACAO set TIPO = 3");
        TFrmOrdem f;
        novaOrdem(f, 3);
        const int n = f.ordemAtual();
        const QString codigo = QStringLiteral("Q%1").arg(i);
        digita(&f, "edCodPro", codigo);
        enter(&f, "edCodPro");
        if (QLatin1String(campo) == QLatin1String("edQtd")) {
            digita(&f, "edQtd", entrada);
            enter(&f, "edQtd");
            if (dlg::shownMessages().isEmpty())
                enter(&f, "edValUni");
        } else {
            enter(&f, "edQtd");
            digita(&f, "edValUni", entrada);
            enter(&f, "edValUni");
        }
        return resultado(&f, campo,
                         lido(QStringLiteral("select %1 from ORDEMDET where CODORDEM = :O and CODPRODUTO = :P").arg(coluna),
                              casas, {{"O", n}, {"P", codigo}}));
    }
    static Resultado ordemCampo(int tipo, const char* campo, const char* coluna, int casas, const QString& entrada)
    {
        sql(QStringLiteral("update CONFIGURACAO set TIPO = %1").arg(tipo));
        TFrmOrdem f;
        novaOrdem(f, tipo);
        const int n = f.ordemAtual();
        digita(&f, campo, entrada);
        clica(&f, "BtnSalvar");
        return resultado(&f, campo,
                         lido(QStringLiteral("select %1 from ORDEM where ORDEM = :O").arg(coluna), casas, {{"O", n}}));
    }

    // ---- registries, receipt, cash book, configuration
    static Resultado recibo(const QString& entrada)
    {
        TFrmReciboAvulso f;
        mostra(&f);
        const int codigo = f.codigo();
        digita(&f, "edCliente", "ANA");
        digita(&f, "edValor", entrada);
        digita(&f, "edHistorico", "CONSERTO");
        f.SbImprime->click();
        return resultado(&f, "edValor", lido("select VALOR from RECIBO where CODIGO = :C", 2, {{"C", codigo}}));
    }
    static Resultado caixa(const QString& entrada, int i)
    {
        FixaRelogio(QDateTime(hoje(), QTime(15, i))); // one movement a minute
        TFrmRegMovCaixa f;
        mostra(&f);
        clica(&f, "BtnIncluir");
        const QString historico = QStringLiteral("H%1").arg(i);
        digita(&f, "edValor", entrada);
        digita(&f, "edHistorico", historico);
        clica(&f, "BtnSalvar");
        return resultado(&f, "edValor",
                         lido("select VALOR from MOV_CAIXA where HISTORICO = :H", 2, {{"H", historico}}));
    }
    static Resultado produtoCampo(const char* campo, const char* coluna, int casas, const QString& entrada, int i)
    {
        TFrmProduto f(nullptr);
        mostra(&f);
        clica(&f, "BtnIncluir");
        const QString codigo = QStringLiteral("%1%2").arg(QString::fromLatin1(campo).mid(2, 5).toUpper()).arg(i);
        digita(&f, "EdCodigo", codigo);
        digita(&f, "EdDescricao", "PECA");
        if (QLatin1String(campo) == QLatin1String("EdQuantidade"))
            clica(&f, "BtnQuantidade"); // the stock, typed on request
        digita(&f, campo, entrada);
        clica(&f, "BtnSalvar");
        return resultado(&f, campo,
                         lido(QStringLiteral("select %1 from PRODUTO where CODIGO = :C").arg(coluna), casas,
                              {{"C", codigo}}));
    }
    static Resultado configuracao(const char* campo, const char* coluna, const QString& entrada)
    {
        sql(QStringLiteral("update CONFIGURACAO set %1 = 3, TIPO = 1").arg(coluna));
        TFrmConfig f(nullptr);
        mostra(&f);
        f.BtnAlterarClick();
        digita(&f, campo, entrada);
        f.BtnGravarClick();
        Resultado r = resultado(&f, campo, lido(QStringLiteral("select %1 from CONFIGURACAO").arg(coluna), 2));
        if (r.gravado == 300 && !dlg::shownMessages().isEmpty())
            r.gravado.reset(); // refused: the 3 % it had
        return r;
    }
};

struct CasoRecusa {
    const char* form;
    const char* campo;
    const char* digitado;  // the text refused
    const char* mensagem;
    // makes the form, brings it to the refusal
    std::function<std::unique_ptr<QWidget>(CamposValor&)> recusa;
};

} // namespace

TEST_F(CamposValor, EveryAmountAndQuantityFieldStoresWhatWasTypedOrRefusesIt)
{
    const Campo campos[] = {
        {"Fechamento", "EdQuantidade", Tipo::Dinheiro, "'%1' não é um valor válido para o campo QUANTIDADE",
         {{}, "Quantidade está em branco !!!"}, [](const QString& e, int i) { return fechaQuantidade(e, i); },
         // a line of the column's largest amount beside the labour: more than the order's total holds
         {"9.999.999.999.999,99"}, "Valor Total da Ordem é grande demais"},
        {"Fechamento", "EdValorUni", Tipo::Dinheiro, "'%1' não é um valor válido para o campo VALORUNI",
         {0} /* a blank price is 0,00 */, [](const QString& e, int i) { return fechaValorUnitario(e, i); },
         {"9.999.999.999.999,99"}, "Valor Total da Ordem é grande demais"},
        {"Fechamento", "EdDescPer", Tipo::Dinheiro, "'%1' não é um valor válido para o campo DESCPER",
         {0}, [](const QString& e, int) { return fechaDesconto("EdDescPer", "DESCPER", e); },
         // 1.234,56 % and 1.234 % of the order are more than the order, and
         // the column's largest percent of 1.000.000,00 more than 64 bits of cents
         {"1.234,56", "1.234", "1234,56", "9.999.999.999.999,99", "colar: 1.234,56 "},
         "Desconto Superior ao Valor Total da Ordem !!!"},
        {"Fechamento", "EdDescValor", Tipo::Dinheiro, "'%1' não é um valor válido para o campo VALORDESC",
         {0}, [](const QString& e, int) { return fechaDesconto("EdDescValor", "VALORDESC", e); },
         // more than the order's 1.000.000,00
         {"9.999.999.999.999,99"}, "Desconto Superior ao Valor Total da Ordem !!!"},
        {"Ordem (serviços)", "edQtd", Tipo::Inteiro, "'%1' não é um valor válido para o campo QUANTIDADE",
         {1} /* a blank quantity is one */,
         [](const QString& e, int i) { return ordemItem("edQtd", "QUANTIDADE", 0, e, i); }},
        {"Ordem (serviços)", "edValUni", Tipo::Dinheiro, "'%1' não é um valor válido para o campo VALORUNI",
         {{}, "Há campos em branco !!!"},
         [](const QString& e, int i) { return ordemItem("edValUni", "VALORUNI", 2, e, i); }},
        {"Ordem (veículos)", "EdValorOrca", Tipo::Dinheiro, "'%1' não é um valor válido para o campo VALOR_ORCA",
         {}, [](const QString& e, int) { return ordemCampo(2, "EdValorOrca", "VALOR_ORCA", 2, e); }},
        {"Ordem (veículos)", "edKm", Tipo::Inteiro, "'%1' não é um valor válido para o campo KM",
         {}, [](const QString& e, int) { return ordemCampo(2, "edKm", "KM", 0, e); }},
        {"Ordem (aparelhos 4)", "edValor04", Tipo::Dinheiro, "'%1' não é um valor válido para o campo VALOR_ORCA",
         {}, [](const QString& e, int) { return ordemCampo(4, "edValor04", "VALOR_ORCA", 2, e); }},
        {"Recibo Avulso", "edValor", Tipo::Dinheiro, "Valor Inválido !!!",
         {{}, "Falta Valor !!!"}, [](const QString& e, int) { return recibo(e); },
         // beyond what the receipt writes in words (4.294.967.295,99)
         {"9.999.999.999.999,99"}, "Valor Inválido !!!"},
        {"Movimento Caixa", "edValor", Tipo::Dinheiro, "Campo Valor está inválido",
         {{}, "Campo Valor está vazio"}, [](const QString& e, int i) { return caixa(e, i); }},
        {"Produto", "EdCusto", Tipo::Dinheiro, "'%1' não é um valor válido para o campo VALCUSTO",
         {}, [](const QString& e, int i) { return produtoCampo("EdCusto", "VALCUSTO", 2, e, i); }},
        {"Produto", "EdLucro", Tipo::DinheiroComSinal, "'%1' não é um valor válido para o campo MARGEMLUCRO",
         {}, [](const QString& e, int i) { return produtoCampo("EdLucro", "MARGEMLUCRO", 2, e, i); }},
        {"Produto", "EdVista", Tipo::Dinheiro, "'%1' não é um valor válido para o campo PRECO",
         {}, [](const QString& e, int i) { return produtoCampo("EdVista", "PRECO", 2, e, i); }},
        {"Produto", "EdPromocao", Tipo::Dinheiro, "'%1' não é um valor válido para o campo PRCPROMOCIONAL",
         {}, [](const QString& e, int i) { return produtoCampo("EdPromocao", "PRCPROMOCIONAL", 2, e, i); }},
        {"Produto", "EdMinimo", Tipo::Milesimos, "'%1' não é um valor válido para o campo ESTMINIMO",
         {}, [](const QString& e, int i) { return produtoCampo("EdMinimo", "ESTMINIMO", 3, e, i); }},
        {"Produto", "EdQuantidade", Tipo::Milesimos, "'%1' não é um valor válido para o campo QUANTIDADE",
         {}, [](const QString& e, int i) { return produtoCampo("EdQuantidade", "QUANTIDADE", 3, e, i); }},
        {"Configuração", "EdPercentual01", Tipo::DinheiroComSinal, "'%1' não é um valor válido para o campo PERCENTUAL01",
         {}, [](const QString& e, int) { return configuracao("EdPercentual01", "PERCENTUAL01", e); }},
        {"Configuração", "EdPercentual02", Tipo::DinheiroComSinal, "'%1' não é um valor válido para o campo PERCENTUAL02",
         {}, [](const QString& e, int) { return configuracao("EdPercentual02", "PERCENTUAL02", e); }},
        {"Configuração", "EdPercentual03", Tipo::DinheiroComSinal, "'%1' não é um valor válido para o campo PERCENTUAL03",
         {}, [](const QString& e, int) { return configuracao("EdPercentual03", "PERCENTUAL03", e); }},
        {"Configuração", "EdPercentual04", Tipo::DinheiroComSinal, "'%1' não é um valor válido para o campo PERCENTUAL04",
         {}, [](const QString& e, int) { return configuracao("EdPercentual04", "PERCENTUAL04", e); }},
    };
    for (const Campo& c : campos) {
        for (int i = 0; i < kNumEntradas; ++i) {
            const QString entrada = QString::fromLatin1(kEntradas[i]);
            SCOPED_TRACE(QStringLiteral("%1 / %2 / \"%3\"").arg(QString::fromUtf8(c.form), c.campo, entrada).toStdString());
            dlg::resetScript();
            const QString texto = mostrado(entrada);
            const bool propria = c.entradasProprias.contains(entrada);
            const qint64 esperado = propria ? R : kEsperado[int(c.tipo)][i];
            const Resultado r = c.digita(entrada, i);
            QStringList mensagens;
            for (const dlg::ShownMessage& m : dlg::shownMessages())
                if (m.flags != 36) // the questions on the way
                    mensagens << m.text;
            if (esperado == V) {
                // blank: the field's own rule
                EXPECT_EQ(r.gravado, c.vazio.gravado);
                EXPECT_EQ(mensagens,
                          c.vazio.mensagem ? QStringList{QString::fromUtf8(c.vazio.mensagem)} : QStringList{});
            } else if (esperado == R) {
                EXPECT_FALSE(r.gravado.has_value()) << "stored " << *r.gravado;
                const QString mensagem = QString::fromUtf8(propria ? c.mensagemPropria : c.mensagem);
                // the message quotes the text read, without the blanks around it
                EXPECT_EQ(mensagens, QStringList{mensagem.contains(QLatin1String("%1")) ? mensagem.arg(texto.trimmed())
                                                                                     : mensagem});
                if (!propria) {
                    // typed again at once: the text is selected, the focus kept
                    EXPECT_EQ(r.campoTexto, texto);
                    EXPECT_TRUE(r.focoNoCampo);
                }
            } else {
                EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join(" | ").toStdString();
                EXPECT_EQ(r.gravado.value_or(R), esperado);
            }
        }
    }
}

// A line whose total, or an order whose total, the NUMERIC(15,2) columns
// cannot hold (9.999.999.999.999,99 at most) is refused with the form's
// message, nothing of it stored, the field to correct selected.
TEST_F(CamposValor, LineAndOrderTotalsBeyondTheColumnAreRefused)
{
    const auto linhaOrdem = [](TFrmOrdem& f, const char* produto, const char* qtd, const char* unitario) {
        digita(&f, "edCodPro", produto);
        enter(&f, "edCodPro");
        digita(&f, "edQtd", qtd);
        enter(&f, "edQtd");
        digita(&f, "edValUni", unitario);
        enter(&f, "edValUni");
    };
    const auto linhaFechamento = [](TFrmFechaOS& f, const char* produto, const char* qtd, const char* unitario) {
        digita(&f, "EdProduto", produto);
        enter(&f, "EdProduto");
        digita(&f, "EdQuantidade", qtd);
        enter(&f, "EdQuantidade"); // priced here: on to the unit value
        digita(&f, "EdValorUni", unitario);
        enter(&f, "EdValorUni");
    };
    const struct {
        const char* caso;
        bool fechamento;
        const char* qtd;       // of the line refused (products Q*, priced here at the closing)
        const char* unitario;
        bool linhaAntes;       // a line of 9.999.999.999.999,99 first (the order form)
        const char* mensagem;
        const char* foco;
        qint64 totalLinhas;    // the order's lines afterwards, in cents
        const char* totalMostrado = ""; // the closing's line total on screen
    } casos[] = {
        {"10 x 1.000.000.000.000,00", false, "10", "1.000.000.000.000,00", false,
         "Valor Total do item é grande demais", "edQtd", 0},
        {"0,01 on an order of 9.999.999.999.999,99", false, "1", "0,01", true,
         "Valor Total da Ordem é grande demais", "edValUni", 999999999999999},
        // 1,01 x 9.900.990.099.009,90 = 9.999.999.999.999,999 rounds to a cent above
        {"1,01 x 9.900.990.099.009,90", true, "1,01", "9.900.990.099.009,90", false,
         "Valor Total do item é grande demais", "EdQuantidade", 1000000},
        // about 10^28 cents: no total is shown
        {"9.999.999.999.999,99 x 9.999.999.999.999,99", true, "9.999.999.999.999,99", "9.999.999.999.999,99",
         false, "Valor Total do item é grande demais", "EdQuantidade", 1000000},
        // beside the labour of 10.000,00
        {"9.999.999.999.999,99 beside the labour", true, "1", "9.999.999.999.999,99", false,
         "Valor Total da Ordem é grande demais", "EdValorUni", 1000000, "9.999.999.999.999,99"},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        dlg::resetScript();
        const QString produto = QStringLiteral("Z%1").arg(n++);
        std::unique_ptr<QWidget> f;
        int ordem = 7;
        if (c.fechamento) {
            sql("delete from ORDEMDET where CODORDEM = 7");
            auto* fecha = new TFrmFechaOS;
            f.reset(fecha);
            abreFechamento(*fecha); // the labour at 10.000,00
            linhaFechamento(*fecha, qPrintable(produto), c.qtd, c.unitario);
        } else {
            sql("update CONFIGURACAO set TIPO = 3");
            auto* o = new TFrmOrdem;
            f.reset(o);
            novaOrdem(*o, 3);
            ordem = o->ordemAtual();
            if (c.linhaAntes)
                linhaOrdem(*o, "Q0", "1", "9.999.999.999.999,99");
            ASSERT_TRUE(dlg::shownMessages().isEmpty());
            linhaOrdem(*o, qPrintable(produto), c.qtd, c.unitario);
        }
        QStringList mensagens;
        for (const dlg::ShownMessage& m : dlg::shownMessages())
            mensagens << m.text;
        EXPECT_EQ(mensagens, QStringList{QString::fromUtf8(c.mensagem)});
        EXPECT_EQ(lido("select count(*) from ORDEMDET where CODORDEM = :O and CODPRODUTO = :P", 0,
                       {{"O", ordem}, {"P", produto}}),
                  0);
        EXPECT_EQ(lido("select sum(VALORTOTAL) from ORDEMDET where CODORDEM = :O", 2, {{"O", ordem}}).value_or(0),
                  c.totalLinhas);
        if (c.fechamento) {
            EXPECT_EQ(lido("select VALORTOT from ORDEM where ORDEM = 7", 2), c.totalLinhas);
            EXPECT_EQ(ui(f.get(), "EdValorTot")->text(), QString::fromUtf8(c.totalMostrado));
        }
        const Resultado r = resultado(f.get(), c.foco, std::nullopt);
        EXPECT_TRUE(r.focoNoCampo);
    }
}

// Refusals elsewhere: the focus stays in the refused field, its whole text
// selected, so that what the clerk types next replaces it.
TEST_F(CamposValor, RefusedTextIsSelectedAndTypingReplacesIt)
{
    const CasoRecusa casos[] = {
        {"Trocar Senha", "EdConSen", "outra", "Nova Senha não confere com a Confirmação ",
         [](CamposValor&) {
             auto f = std::make_unique<TFrmAltSenha>(nullptr);
             f->show();
             QApplication::setActiveWindow(f.get());
             CamposValor::digita(f.get(), "EdUsuario", "ANA");
             CamposValor::enter(f.get(), "EdUsuario");
             CamposValor::digita(f.get(), "EdSenAtu", "ana");
             CamposValor::enter(f.get(), "EdSenAtu");
             CamposValor::digita(f.get(), "EdSenNov", "nova");
             CamposValor::enter(f.get(), "EdSenNov");
             CamposValor::digita(f.get(), "EdConSen", "outra");
             CamposValor::enter(f.get(), "EdConSen");
             return std::unique_ptr<QWidget>(std::move(f));
         }},
        {"Configuração", "EdForm", "5", "Formulário deve ser 1, 2, 3 ou 4 ! ! ! !",
         [](CamposValor&) {
             auto f = std::make_unique<TFrmConfig>(nullptr);
             f->show();
             QApplication::setActiveWindow(f.get());
             f->BtnAlterarClick();
             CamposValor::digita(f.get(), "EdForm", "5");
             f->BtnGravarClick();
             return std::unique_ptr<QWidget>(std::move(f));
         }},
        {"Ordem de Serviço", "EdEntrada", "31/04/26", "'31/04/26' não é um valor válido para o campo DATAENTRADA",
         [](CamposValor&) {
             auto f = std::make_unique<TFrmOrdem>();
             f->show();
             QApplication::setActiveWindow(f.get());
             f->findChild<QAbstractButton*>("BtnIncluir")->click();
             CamposValor::digita(f.get(), "EdCliente", "5");
             dlg::queueAnswer(dlg::IDNO);
             CamposValor::enter(f.get(), "EdCliente");
             CamposValor::digita(f.get(), "EdProblema", "NAO LIGA");
             CamposValor::digita(f.get(), "EdEntrada", "310426");
             f->findChild<QAbstractButton*>("BtnSalvar")->click();
             return std::unique_ptr<QWidget>(std::move(f));
         }},
        {"Impressão do Termo", "edOrdem", "12345678", "Ordem não Localizada",
         [](CamposValor&) {
             auto f = std::make_unique<TFrmTermo>();
             f->show();
             QApplication::setActiveWindow(f.get());
             CamposValor::digita(f.get(), "edOrdem", "12345678");
             CamposValor::enter(f.get(), "edOrdem");
             return std::unique_ptr<QWidget>(std::move(f));
         }},
    };
    for (const CasoRecusa& c : casos) {
        SCOPED_TRACE(c.form);
        dlg::resetScript();
        std::unique_ptr<QWidget> f = c.recusa(*this);
        QStringList mensagens;
        for (const dlg::ShownMessage& m : dlg::shownMessages())
            if (m.flags != 36)
                mensagens << m.text;
        EXPECT_EQ(mensagens, QStringList{QString::fromUtf8(c.mensagem)});
        QLineEdit* campo = ui(f.get(), c.campo);
        EXPECT_EQ(QApplication::focusWidget(), campo);
        EXPECT_EQ(campo->text(), QString::fromUtf8(c.digitado));
        EXPECT_EQ(campo->selectedText(), campo->text());
        // the clerk types again: the refused text is replaced
        QTest::keyClicks(QApplication::focusWidget(), "1");
        EXPECT_EQ(campo->text(), "1");
    }
}
