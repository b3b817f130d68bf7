// Items of the services panel and the item removal dialog: lines are stored
// at once and ORDEM.VALORTOT is the exact sum of the order's lines after
// every change.

#include "altexcsai.h"
#include "datagrid.h"
#include "dataset.h"
#include "fechaos.h"
#include "formscadastros.h"
#include "formregistry.h"
#include "formsordens.h"
#include "itensordem.h"
#include "ordem.h"
#include "ordemteste.h"
#include "pesqproduto.h"
#include "regrasfechamento.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <map>
#include <optional>

namespace {

struct Itens : OrdemTeste {
    void SetUp() override
    {
        OrdemTeste::SetUp();
        RegistraFormsOrdens();
        RegistraForm("TFrmPesquisa", [](QWidget* o) { return new QDialog(o); });
        RegistraForm("TFrmCliente", [](QWidget* o) { return new QDialog(o); });
        tipo(3);
        produto("12", "PARAFUSO", 250);
        produto("120", "PORCA", 110);
        produto("7", QString(50, QLatin1Char('D')), 0);
    }
    static void produto(const QString& codigo, const QString& descricao, qint64 preco)
    {
        sql("insert into PRODUTO (CODIGO, COD_PROD, DESCRICAO, PRECO) values (:C, 1, :D, :P)",
            {{"C", codigo}, {"D", descricao}, {"P", QVariant::fromValue(Decimal::fromCents(preco))}});
    }
    static void linha(int ordem, const QString& produto, qint64 total)
    {
        sql("insert into ORDEMDET (CODORDEM, CODPRODUTO, DESCPRODUTO, QUANTIDADE, VALORUNI, VALORTOTAL) "
            "values (:O, :P, 'ITEM', 1, :T, :T)",
            {{"O", ordem}, {"P", produto}, {"T", QVariant::fromValue(Decimal::fromCents(total))}});
    }
    static qint64 totalOrdem(int ordem)
    {
        const QVariant v = valor("select VALORTOT from ORDEM where ORDEM = :O", {{"O", ordem}});
        return v.isNull() ? -1 : v.value<Decimal>().cents();
    }
    static qint64 somaLinhas(int ordem) { return SomaItensOrdem(Conexao(), ordem); }
    // Types `texto` into the edit `nome` of `f` as a user does, over what it
    // held, and presses Enter.
    static void digitaEnter(QWidget* f, const char* nome, const QString& texto)
    {
        QLineEdit* e = ed(f, nome);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), texto);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    // Order n with one line of 7,50 (product 12) and that total.
    static void ordemDeUmaLinha(int n)
    {
        ordem(n);
        linha(n, "12", 750);
        sql("update ORDEM set VALORTOT = 7.50 where ORDEM = :O", {{"O", n}});
    }
    // The messages shown, but for the deletion's question and the line
    // already on the order.
    static QStringList avisos()
    {
        QStringList textos;
        for (const auto& m : dlg::shownMessages())
            if (m.text != "Deseja Realmente Excluir o Registro"
                && !m.text.startsWith("Item já Cadastrado na Ordem de Serviço"))
                textos << m.text;
        return textos;
    }
    static inline int tagAposSalvar = -1; // the order form's, after its Salvar
    struct CasoDeLinha {
        const char* nome;
        std::function<void(int)> faz; // on order n
    };
    // The ways a user changes an order's lines: in the order form (opened on
    // order n, in alteration) a new line and a line removed, and in the
    // removal dialog; `entretanto(n)` runs once the form is open, before
    // the change.
    static std::vector<CasoDeLinha> mudancasDeLinhas(std::function<void(int)> entretanto)
    {
        auto naOrdem = [entretanto](std::function<void(TFrmOrdem&)> faz) {
            return [entretanto, faz](int n) {
                TFrmOrdem f;
                mostra(&f);
                ASSERT_EQ(f.ordemAtual(), n);
                ui<QPushButton>(&f, "BtnAlterar")->click();
                ASSERT_EQ(f.Tag(), 2);
                entretanto(n);
                faz(f);
                ui<QPushButton>(&f, "BtnCancelar")->click();
            };
        };
        return {
            {"order form, a new line", naOrdem([](TFrmOrdem& f) {
                 digitaEnter(&f, "edCodPro", "120");
                 digitaEnter(&f, "edQtd", "2");
                 digitaEnter(&f, "edValUni", "1,10");
             })},
            {"order form, a line removed", naOrdem([](TFrmOrdem& f) {
                 dlg::queueAnswer(dlg::IDYES);
                 digitaEnter(&f, "edCodPro", "12");
             })},
            {"order form, the order saved", naOrdem([](TFrmOrdem& f) {
                 digitaEnter(&f, "edObserva02", "TROCAR TELA");
                 ui<QPushButton>(&f, "BtnSalvar")->click();
                 tagAposSalvar = f.Tag();
             })},
            {"removal dialog",
             [entretanto](int n) {
                 NumOrdem = n;
                 {
                     TFrmAltExcSai f(nullptr);
                     mostra(&f);
                     entretanto(n);
                     dlg::queueAnswer(dlg::IDYES);
                     ui<QPushButton>(&f, "BtnExcluir")->click();
                     EXPECT_TRUE(f.close());
                 }
                 NumOrdem = 0;
             }},
        };
    }
    static int linhas(int ordem)
    {
        return valor("select count(*) from ORDEMDET where CODORDEM = :O", {{"O", ordem}}).toInt();
    }
    static QLineEdit* ed(QWidget* f, const char* nome) { return ui<QLineEdit>(f, nome); }
    static void enter(QWidget* f, const char* nome, const QString& texto)
    {
        QLineEdit* e = ed(f, nome);
        e->setFocus();
        e->setText(texto);
        QTest::keyClick(e, Qt::Key_Return);
    }
    static void enter(QWidget* f, const char* nome)
    {
        QLineEdit* e = ed(f, nome);
        e->setFocus();
        QTest::keyClick(e, Qt::Key_Return);
    }
    static void mostra(QWidget* f)
    {
        f->show();
        QApplication::setActiveWindow(f);
        QApplication::processEvents();
    }
    static qint64 totalForm(TFrmOrdem& f)
    {
        return f.findChild<DataSet*>("CdsOrdem")->field("VALORTOT").asCents();
    }
};

} // namespace

TEST_F(Itens, ItemsOfANewOrderAndItsTotalAfterEachStep)
{
    TFrmOrdem f;
    mostra(&f);
    EXPECT_FALSE(ui<QWidget>(&f, "edCodPro")->isEnabled()); // only while an order is edited
    ui<QPushButton>(&f, "BtnIncluir")->click();
    ASSERT_EQ(f.Tag(), 1);
    const int n = f.ordemAtual();
    EXPECT_TRUE(ui<QWidget>(&f, "edCodPro")->isEnabled());
    EXPECT_TRUE(ui<QWidget>(&f, "btAnexar03")->isEnabled());

    // a product: its line is proposed at quantity 1 and its price
    enter(&f, "edCodPro", "12");
    EXPECT_TRUE(dlg::shownMessages().isEmpty());
    EXPECT_EQ(ed(&f, "edDescricao")->text(), "PARAFUSO");
    EXPECT_EQ(ed(&f, "edQtd")->text(), "1");
    EXPECT_EQ(ed(&f, "edValUni")->text(), "2,50");
    EXPECT_EQ(QApplication::focusWidget(), ed(&f, "edQtd"));
    enter(&f, "edQtd", ""); // blank is one
    EXPECT_EQ(ed(&f, "edQtd")->text(), "01");
    EXPECT_EQ(QApplication::focusWidget(), ed(&f, "edValUni"));
    enter(&f, "edQtd", "3");
    EXPECT_EQ(ed(&f, "edValTotal")->text(), "7,50");
    enter(&f, "edValUni");
    EXPECT_EQ(linhas(n), 1);
    EXPECT_EQ(somaLinhas(n), 750);
    EXPECT_EQ(totalForm(f), 750);
    EXPECT_EQ(f.textoPainel(1), "Valor Total R$ 7,50");
    EXPECT_EQ(ed(&f, "edCodPro")->text(), "");
    EXPECT_EQ(QApplication::focusWidget(), ed(&f, "edCodPro"));

    // the whole code only: "1" is no product
    enter(&f, "edCodPro", "1");
    ASSERT_EQ(dlg::shownMessages().size(), 1);
    EXPECT_EQ(dlg::lastMessage().text, "Produto não Localizado");
    EXPECT_EQ(dlg::lastMessage().caption, "Atenção");
    EXPECT_EQ(dlg::lastMessage().flags, 48);
    EXPECT_EQ(QApplication::focusWidget(), ed(&f, "edCodPro"));

    // a typed unit price wins over the product's
    enter(&f, "edCodPro", "120");
    enter(&f, "edQtd", "2");
    enter(&f, "edValUni", "1,25");
    EXPECT_EQ(somaLinhas(n), 1000);
    EXPECT_EQ(totalForm(f), 1000);

    // a long description is cut to the line's column; a zero price is refused
    enter(&f, "edCodPro", "7");
    EXPECT_EQ(ed(&f, "edDescricao")->text(), QString(40, QLatin1Char('D')));
    dlg::resetScript();
    enter(&f, "edValUni");
    ASSERT_EQ(dlg::shownMessages().size(), 1);
    EXPECT_EQ(dlg::lastMessage().text, "Há campos em branco !!!");
    EXPECT_EQ(QApplication::focusWidget(), ed(&f, "edCodPro"));
    EXPECT_EQ(linhas(n), 2);
    // typed prices that are no amount of the column: refused with the field's
    // message, nothing stored, the text selected so that retyping replaces it
    QLineEdit* uni = ed(&f, "edValUni");
    QTest::mouseClick(uni, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), uni);
    QTest::keyClick(uni, Qt::Key_A, Qt::ControlModifier);
    for (const char* teclas : {"10.50", "10.5", "1.23,4", "0,001"}) {
        SCOPED_TRACE(teclas);
        dlg::resetScript();
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(teclas));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(dlg::lastMessage().text, QStringLiteral("'%1' não é um valor válido para o campo VALORUNI").arg(teclas));
        EXPECT_EQ(QApplication::focusWidget(), uni);
        EXPECT_EQ(uni->selectedText(), QString::fromLatin1(teclas));
        EXPECT_EQ(linhas(n), 2);
    }
    QTest::keyClicks(QApplication::focusWidget(), "5");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(somaLinhas(n), 1500);
    EXPECT_EQ(valor("select DESCPRODUTO from ORDEMDET where CODORDEM = :O and CODPRODUTO = '7'", {{"O", n}}).toString(),
              QString(40, QLatin1Char('D')));

    // a product already on the order: No starts a fresh line
    dlg::resetScript();
    dlg::queueAnswer(dlg::IDNO);
    enter(&f, "edCodPro", "12");
    EXPECT_EQ(dlg::lastMessage().text, "Item já Cadastrado na Ordem de Serviço, Deseja Excluir Item?");
    EXPECT_EQ(dlg::lastMessage().caption, "Confirme Exclusão");
    EXPECT_EQ(dlg::lastMessage().flags, 36 | dlg::MB_DEFBUTTON2); // Enter answers "Não"
    EXPECT_EQ(ed(&f, "edCodPro")->text(), "");
    EXPECT_EQ(ed(&f, "edQtd")->text(), "01");
    EXPECT_EQ(linhas(n), 3);
    // ... and Yes removes it
    dlg::queueAnswer(dlg::IDYES);
    enter(&f, "edCodPro", "12");
    EXPECT_EQ(linhas(n), 2);
    EXPECT_EQ(somaLinhas(n), 750);
    EXPECT_EQ(totalForm(f), 750);
    EXPECT_EQ(f.textoPainel(1), "Valor Total R$ 7,50");

    // an empty code ends the items
    enter(&f, "edCodPro", "");
    EXPECT_EQ(QApplication::focusWidget(), ui<QWidget>(&f, "BtnSalvar"));

    ed(&f, "EdCliente")->setText("5");
    dlg::queueAnswer(dlg::IDNO);
    QTest::keyClick(ed(&f, "EdCliente"), Qt::Key_Return);
    ui<QPushButton>(&f, "BtnSalvar")->click();
    ASSERT_EQ(f.Tag(), 0);
    EXPECT_EQ(totalOrdem(n), 750);
    EXPECT_EQ(linhas(n), 2);
    EXPECT_FALSE(ui<QWidget>(&f, "edCodPro")->isEnabled());
}

TEST_F(Itens, StoredOrderKeepsItsTotalEqualToItsLines)
{
    ordem(50);
    linha(50, "12", 750);
    sql("update ORDEM set VALORTOT = 99999 where ORDEM = 50");
    TFrmOrdem f;
    mostra(&f);
    ASSERT_EQ(f.ordemAtual(), 50);
    ui<QPushButton>(&f, "BtnAlterar")->click();
    ASSERT_EQ(f.Tag(), 2);
    EXPECT_EQ(ed(&f, "edCodPro")->text(), "12");

    enter(&f, "edCodPro", "120");
    enter(&f, "edValUni");
    EXPECT_EQ(totalOrdem(50), 860); // written at once, before the order's own save

    // removing every line leaves the total at 0
    dlg::queueAnswer(dlg::IDYES);
    enter(&f, "edCodPro", "12");
    dlg::queueAnswer(dlg::IDYES);
    enter(&f, "edCodPro", "120");
    EXPECT_EQ(linhas(50), 0);
    EXPECT_EQ(totalOrdem(50), 0);
    EXPECT_EQ(f.textoPainel(1), "Valor Total R$ 0,00");

    // cancelling the order keeps what the lines did
    ui<QPushButton>(&f, "BtnCancelar")->click();
    EXPECT_EQ(totalOrdem(50), 0);
    EXPECT_EQ(linhas(50), 0);
}

TEST_F(Itens, RefusedLineStaysToBeCorrected)
{
    ordem(50);
    TFrmOrdem f;
    mostra(&f);
    ui<QPushButton>(&f, "BtnAlterar")->click();
    enter(&f, "edCodPro", "12");
    enter(&f, "edQtd", "2");
    linha(50, "12", 100); // another workstation put the same product on the order
    enter(&f, "edValUni");
    ASSERT_EQ(dlg::shownMessages().size(), 1);
    EXPECT_EQ(dlg::lastMessage().text, "Produto já Cadastrado");
    auto* det = f.findChild<DataSet*>("CdsOrdemDet");
    EXPECT_EQ(det->state(), DataSet::Insert);
    EXPECT_EQ(det->field("CODPRODUTO").asString(), "12");
    EXPECT_EQ(det->field("QUANTIDADE").asCents(), 200);
    EXPECT_EQ(somaLinhas(50), 100);
    ui<QPushButton>(&f, "BtnCancelar")->click();
}

TEST_F(Itens, CancelledNewOrderTakesItsLinesAndPicturesAlong)
{
    QFile foto(dir.file("nota.jpg"));
    gravaJpeg(foto.fileName());
    TFrmOrdem f;
    mostra(&f);
    ui<QPushButton>(&f, "BtnIncluir")->click();
    const int n = f.ordemAtual();
    enter(&f, "edCodPro", "12");
    enter(&f, "edValUni");
    dlg::queueModal([&](QDialog* d) {
        auto* box = qobject_cast<QFileDialog*>(d);
        ASSERT_NE(box, nullptr);
        box->selectFile(foto.fileName());
        d->done(QDialog::Accepted);
    });
    ui<QPushButton>(&f, "btAnexar03")->click();
    EXPECT_EQ(valor("select count(*) from ORDEM_DOC where ORDEM = :O and NRDOC = 1", {{"O", n}}).toInt(), 1);
    EXPECT_EQ(valor("select COD_CAD_TABELA from LOG_USUARIO where OPCAO = 'INC' and TABELA = 'Anexo'").toString(),
              QString("%1").arg(n, 8, 10, QChar('0')) + "1");
    EXPECT_TRUE(ArqImagem.isEmpty());
    EXPECT_EQ(linhas(n), 1);

    ui<QPushButton>(&f, "BtnCancelar")->click();
    EXPECT_EQ(linhas(n), 0);
    EXPECT_EQ(valor("select count(*) from ORDEM_DOC where ORDEM = :O", {{"O", n}}).toInt(), 0);
}

TEST_F(Itens, RemovalDialogRewritesTheTotal)
{
    ordem(60);
    linha(60, "12", 750);
    linha(60, "120", 250);
    linha(60, CodigoMaoDeObra, 5000);
    sql("update ORDEM set VALORTOT = 123.45 where ORDEM = 60");
    NumOrdem = 60;
    bool aberto = false;
    dlg::queueModal([&](QDialog* d) {
        auto* f = qobject_cast<TFrmAltExcSai*>(d);
        ASSERT_NE(f, nullptr);
        aberto = true;
        EXPECT_EQ(f->windowTitle(), "Exclusão de Produtos de Documento");
        ASSERT_EQ(f->itens()->recordCount(), 3);

        // No: nothing changes, not even the total
        dlg::queueAnswer(dlg::IDNO);
        ui<QPushButton>(f, "BtnExcluir")->click();
        EXPECT_EQ(dlg::lastMessage().text, "Deseja Realmente Excluir o Registro");
        EXPECT_TRUE(dlg::lastMessage().flags & dlg::MB_DEFBUTTON2); // Enter answers "Não"
        EXPECT_EQ(dlg::lastMessage().caption, "Confirme Exclusão");
        EXPECT_EQ(linhas(60), 3);
        EXPECT_EQ(totalOrdem(60), 12345);

        // Yes: the line goes and the total follows at once
        f->itens()->locate("CODPRODUTO", CodigoMaoDeObra);
        dlg::queueAnswer(dlg::IDYES);
        ui<QPushButton>(f, "BtnExcluir")->click();
        EXPECT_EQ(linhas(60), 2);
        EXPECT_EQ(totalOrdem(60), 1000);
        for (int i = 0; i < 2; ++i) {
            dlg::queueAnswer(dlg::IDYES);
            ui<QPushButton>(f, "BtnExcluir")->click();
        }
        EXPECT_EQ(linhas(60), 0);
        EXPECT_EQ(totalOrdem(60), 0);
        ui<QPushButton>(f, "BtnExcluir")->click(); // nothing left: nothing asked
        EXPECT_EQ(dlg::pendingAnswers(), 0);
        ui<QPushButton>(f, "BtnSair")->click();
    });
    EXPECT_EQ(AbreForm("TFrmAltExcSai", nullptr), QDialog::Rejected);
    EXPECT_TRUE(aberto);
}

TEST_F(Itens, ClosingTheRemovalDialogWritesTheSumOfTheLines)
{
    ordem(61);
    linha(61, "12", 750);
    linha(61, "120", 333);
    sql("update ORDEM set VALORTOT = 0.01 where ORDEM = 61");
    NumOrdem = 61;
    {
        TFrmAltExcSai f(nullptr);
        mostra(&f);
        EXPECT_FALSE(ui<QWidget>(&f, "EdVenda")->isEnabled());
        EXPECT_EQ(totalOrdem(61), 1);
        EXPECT_TRUE(f.close());
    }
    EXPECT_EQ(totalOrdem(61), 1083);
    NumOrdem = 0;
}

TEST_F(Itens, TheClosingFormOpensTheProductSearchAndTheRemovalDialog)
{
    RegistraFormsCadastros();
    ordem(7);
    linha(7, CodigoMaoDeObra, 1500);
    linha(7, "120", 110);
    sql("update ORDEM set VALORTOT = 16.10 where ORDEM = 7");
    TFrmFechaOS f;
    mostra(&f);
    enter(&f, "EdOrdem", "7");
    ASSERT_TRUE(ed(&f, "EdProduto")->isEnabled());

    // the product search hands back the code chosen in it
    dlg::queueModal([](QDialog* d) {
        auto* busca = qobject_cast<TFrmPesqProduto*>(d);
        ASSERT_NE(busca, nullptr);
        QTest::keyClicks(busca->findChild<QLineEdit*>("EdPesquisa"), "para");
        QTest::keyClick(busca->findChild<QLineEdit*>("EdPesquisa"), Qt::Key_Return);
    });
    ui<QAbstractButton>(&f, "SbProduto")->click();
    EXPECT_EQ(ed(&f, "EdProduto")->text(), "12");
    EXPECT_EQ(ed(&f, "EdDescricao")->text(), "PARAFUSO");
    EXPECT_TRUE(Parametro.isEmpty());

    // the removal dialog gets the order and leaves its total equal to its lines
    dlg::queueModal([](QDialog* d) {
        auto* remocao = qobject_cast<TFrmAltExcSai*>(d);
        ASSERT_NE(remocao, nullptr);
        ASSERT_EQ(remocao->itens()->recordCount(), 2);
        ASSERT_TRUE(remocao->itens()->locate("CODPRODUTO", "120"));
        dlg::queueAnswer(dlg::IDYES);
        ui<QPushButton>(remocao, "BtnExcluir")->click();
        ui<QPushButton>(remocao, "BtnSair")->click();
    });
    ui<QPushButton>(&f, "BtnExcAltPro")->click();
    EXPECT_EQ(dlg::pendingModals(), 0);
    EXPECT_EQ(linhas(7), 1);
    EXPECT_EQ(totalOrdem(7), 1500);
    EXPECT_EQ(NumOrdem, 0);
}

// Another workstation closes the order (its receipt written for the total
// then) while this one has it open: no form changes the order's lines or
// total afterwards, nor its header; each says the order is closed.
TEST_F(Itens, AnOrderConcludedElsewhereKeepsItsLinesAndTotalInEveryForm)
{
    const QString fechada = QStringLiteral("Ordem já Fechada / Concluída !!!");
    int n = 70;
    for (const CasoDeLinha& c : mudancasDeLinhas(
             [](int n) { sql("update ORDEM set CONCLUIDO = 'SIM' where ORDEM = :O", {{"O", n}}); })) {
        SCOPED_TRACE(c.nome);
        ordemDeUmaLinha(++n);
        dlg::resetScript();
        c.faz(n);
        EXPECT_EQ(avisos(), QStringList{fechada});
        if (std::string(c.nome) == "order form, the order saved")
            EXPECT_EQ(tagAposSalvar, 2) << "the form stays in alteration";
        EXPECT_EQ(linhas(n), 1);
        EXPECT_EQ(somaLinhas(n), 750);
        EXPECT_EQ(totalOrdem(n), 750);
        EXPECT_TRUE(valor("select OBSERVA02 from ORDEM where ORDEM = :O", {{"O", n}}).toString().isEmpty());
        EXPECT_EQ(valor("select count(*) from LOG_USUARIO where TABELA = 'Ordem' and OPCAO = 'ALT'").toInt(), 0);
    }
}

// Another workstation is saving the order (its row held until it commits)
// while this one changes its lines: each form's change waits for that save
// and is made again, so both are kept and no conflict text is shown.
TEST_F(Itens, ALineChangedWhileAnotherWorkstationSavesTheOrderIsWrittenOnceThatSaveEnds)
{
    std::optional<testsupport::OutraEstacaoGravando> outra;
    const std::vector<CasoDeLinha> casos = mudancasDeLinhas([&](int n) {
        outra.emplace(caminho, QStringList{QStringLiteral("update ORDEM set PROBLEMA = 'OUTRA' where ORDEM = %1").arg(n)});
    });
    // the lines and the total (7,50 and what was done here) afterwards
    const std::map<std::string, std::pair<int, qint64>> depois{{"order form, a new line", {2, 970}},
                                                                {"order form, a line removed", {0, 0}},
                                                                {"order form, the order saved", {1, 750}},
                                                                {"removal dialog", {0, 0}}};
    int n = 90;
    for (const CasoDeLinha& c : casos) {
        SCOPED_TRACE(c.nome);
        ordemDeUmaLinha(++n);
        dlg::resetScript();
        c.faz(n);
        ASSERT_TRUE(outra);
        EXPECT_TRUE(outra->termina());
        outra.reset();
        EXPECT_TRUE(avisos().isEmpty()) << avisos().join('|').toStdString();
        const auto [linhasDepois, total] = depois.at(c.nome);
        EXPECT_EQ(linhas(n), linhasDepois);
        EXPECT_EQ(somaLinhas(n), total);
        EXPECT_EQ(totalOrdem(n), total);
        EXPECT_EQ(valor("select PROBLEMA from ORDEM where ORDEM = :O", {{"O", n}}).toString(), "OUTRA");
        if (std::string(c.nome) == "order form, the order saved") {
            EXPECT_EQ(tagAposSalvar, 0) << "saved";
            EXPECT_EQ(valor("select OBSERVA02 from ORDEM where ORDEM = :O", {{"O", n}}).toString(), "TROCAR TELA");
        }
    }
}

// A line the closing form stored with a fraction (1,5 x 2,50) is shown as
// it is, and Enter over it does not store it rounded: the order form takes
// whole quantities, so it says so and the line stays until one is typed.
TEST_F(Itens, ALineWithAFractionIsShownWholeAndNeverRewrittenRounded)
{
    ordem(80);
    sql("insert into ORDEMDET (CODORDEM, CODPRODUTO, DESCPRODUTO, QUANTIDADE, VALORUNI, VALORTOTAL) "
        "values (80, '12', 'PARAFUSO', 1.5, 2.50, 3.75)");
    sql("update ORDEM set VALORTOT = 3.75 where ORDEM = 80");
    TFrmOrdem f;
    mostra(&f);
    ASSERT_EQ(f.ordemAtual(), 80);
    ui<QPushButton>(&f, "BtnAlterar")->click();
    ASSERT_EQ(ed(&f, "edCodPro")->text(), "12");
    EXPECT_EQ(ed(&f, "edQtd")->text(), "1,5");
    EXPECT_EQ(ed(&f, "edValTotal")->text(), "3,75");
    auto linha = [] {
        return valor("select cast(QUANTIDADE * 100 as integer) || '/' || cast(VALORTOTAL * 100 as integer) "
                     "from ORDEMDET where CODORDEM = 80")
            .toString();
    };
    for (const char* campo : {"edQtd", "edValUni"}) {
        SCOPED_TRACE(campo);
        dlg::resetScript();
        QLineEdit* e = ed(&f, campo);
        e->setFocus();
        QTest::keyClick(e, Qt::Key_Return);
        ASSERT_EQ(dlg::shownMessages().size(), 1);
        EXPECT_EQ(dlg::lastMessage().text, "'1,5' não é um valor válido para o campo QUANTIDADE");
        EXPECT_EQ(linha(), "150/375");
        EXPECT_EQ(totalOrdem(80), 375);
    }
    // a whole quantity typed is stored, with its total
    dlg::resetScript();
    QLineEdit* qtd = ed(&f, "edQtd");
    qtd->setFocus();
    qtd->selectAll();
    QTest::keyClicks(qtd, "2");
    QTest::keyClick(qtd, Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(dlg::shownMessages().isEmpty());
    EXPECT_EQ(linha(), "200/500");
    EXPECT_EQ(totalOrdem(80), 500);
    ui<QPushButton>(&f, "BtnCancelar")->click();
}

// The removal dialog shows a line's quantity as it is stored: a fraction the
// closing form stored with its decimals, a whole one with the dialog's four
// places.
TEST_F(Itens, TheRemovalDialogShowsAFractionOfAQuantityAsStored)
{
    ordem(81);
    sql("insert into ORDEMDET (CODORDEM, CODPRODUTO, DESCPRODUTO, QUANTIDADE, VALORUNI, VALORTOTAL) "
        "values (81, '12', 'PARAFUSO', 1.5, 2.50, 3.75)");
    sql("insert into ORDEMDET (CODORDEM, CODPRODUTO, DESCPRODUTO, QUANTIDADE, VALORUNI, VALORTOTAL) "
        "values (81, '120', 'PORCA', 2, 1.10, 2.20)");
    NumOrdem = 81;
    TFrmAltExcSai f(nullptr);
    mostra(&f);
    auto* grade = ui<DataGrid>(&f, "DgProduto");
    ASSERT_NE(grade, nullptr);
    ASSERT_EQ(grade->model()->rowCount(), 2);
    const int qtd = 3; // Código, Descrição, Unitário, Qtd
    ASSERT_EQ(grade->model()->headerData(qtd, Qt::Horizontal).toString(), "Qtd");
    EXPECT_EQ(grade->model()->index(0, qtd).data().toString(), "0001,5");
    EXPECT_EQ(grade->model()->index(1, qtd).data().toString(), "0002");
    EXPECT_EQ(ed(&f, "EdQuantidade")->text(), "0001,5"); // the first line is the current one
    NumOrdem = 0;
}
