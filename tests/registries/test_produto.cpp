// The product form against a real database: pricing on leaving the price
// edits, saves, refusals, the typed code and its change, deletions, the
// close guard, the stock quantity, the search hand-over and the photo copy.

#include "cadastroteste.h"
#include "fotoproduto.h"
#include "jpeg.h"
#include "formregistry.h"
#include "produto.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QTest>

namespace {

// Sends a synthetic focus-out straight to the widget, so the form's leaving-a-field handlers run
// synchronously before this returns; real keyboard focus does not move, so
// QApplication::focusWidget stays where it was.
void sai(QWidget* w)
{
    // Tab as the reason makes the event look like the user tabbing out of the field.
    QFocusEvent fe(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &fe);
}

// The next file dialog chooses `arquivo`.
void escolheArquivo(const QString& arquivo)
{
    // The callback is queued before the button that opens the dialog is clicked, so it is waiting
    // when the dialog appears.
    dlg::queueModal([arquivo](QDialog* d) {
        auto* box = qobject_cast<QFileDialog*>(d);
        // An ASSERT inside the lambda returns only from the callback, not from the test, so a
        // dialog of another kind is reported as a failure.
        ASSERT_NE(box, nullptr);
        box->selectFile(arquivo);
        d->done(QDialog::Accepted);
    });
}

// Fixture for the product form. Each test starts from the base fixture's database and scratch dir,
// with the data location and the configuration file pointed into that dir.
struct Produto : CadastroTeste {
    void SetUp() override
    {
        CadastroTeste::SetUp();
        // Set after the base SetUp has run. The picture folder follows from this variable, as
        // PhotoIsCopiedIntoThePicturesFolder checks.
        qputenv("XDG_DATA_HOME", dir.file("dados").toUtf8());
        // Points at a file in the scratch dir that SetUp does not write.
        qputenv("ORDEMSERVICO_INI", dir.file("sem-configuracao.ini").toUtf8());
    }
    void TearDown() override
    {
        // Unset before the base TearDown so the variables do not leak into later tests in the same
        // process.
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("ORDEMSERVICO_INI");
        CadastroTeste::TearDown();
    }
    // Writes a row directly with SQL, bypassing the form, with COD_PROD fixed at 1. An empty foto
    // becomes a null QVariant, so the FOTO column is stored as NULL rather than as an empty
    // string.
    static void produto(const QString& codigo, const QString& descricao, const QString& foto = {})
    {
        execSql(Conexao(), "INSERT INTO PRODUTO (CODIGO, COD_PROD, DESCRICAO, FOTO) VALUES (:C, 1, :D, :F)",
                {{"C", codigo}, {"D", descricao}, {"F", foto.isEmpty() ? QVariant() : QVariant(foto)}});
    }
    // The column name is spliced into the SQL text with arg because a column name cannot be bound
    // as a parameter. Only the code value is bound.
    static QVariant coluna(const QString& codigo, const QString& campo)
    {
        return queryValue(Conexao(), QStringLiteral("SELECT %1 FROM PRODUTO WHERE CODIGO = :C").arg(campo),
                          {{"C", codigo}});
    }
    // The user clicks into a field and types there.
    static void digitaNoCampo(QWidget* f, const char* campo, const char* teclas)
    {
        // A real mouse click, unlike setFocus, moves focus the way a user does. That focus change
        // lets the field being left run its handlers.
        QTest::mouseClick(edit(f, campo), Qt::LeftButton);
        // Without this check, a click that failed to focus the field would send the keys to
        // whatever widget held focus.
        ASSERT_EQ(QApplication::focusWidget(), edit(f, campo));
        QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(teclas));
    }
    // Returns -1 for NULL so a level left empty can be told apart from a stored zero. For example,
    // VALOR2 with percentage 0 reads -1 in the first test.
    static qint64 cents(const QString& codigo, const QString& campo)
    {
        const QVariant v = coluna(codigo, campo);
        return v.isNull() ? -1 : v.value<Decimal>().cents();
    }
    // Writes a 4x4 PNG filled with the named colour, creating parent folders as needed. EXPECT
    // rather than ASSERT reports a failed save but still returns the path.
    QString imagem(const char* cor, const QString& nome) const
    {
        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(QColor(QString::fromLatin1(cor)));
        const QString caminho = dir.file(nome);
        QDir().mkpath(QFileInfo(caminho).path());
        EXPECT_TRUE(img.save(caminho, "PNG"));
        return caminho;
    }
};

} // namespace

// Worked through with configured levels 10 %, 0 % and 5 %. Cost 100,00 at margin 35 gives 135,00.
// Level 1 is 135,00 + 10 % = 148,50, and level 4 is 135,00 + 5 % = 141,75. Then price 150,00 gives
// the margin back as 50,00 and level 1 as 165,00. Margin 20 gives 120,00, saved with 132,00 and
// 126,00.
TEST_F(Produto, PricesFromCostMarginAndTheConfiguredLevels)
{
    execSql(Conexao(), "UPDATE CONFIGURACAO SET PERCENTUAL01 = 10, PERCENTUAL02 = 0, PERCENTUAL04 = 5, "
                       "DESCPERC03 = NULL");
    TFrmProduto f(nullptr);
    mostra(&f);
    EXPECT_EQ(QApplication::focusWidget(), botao(&f, "BtnIncluir"));
    EXPECT_EQ(comp<QLabel>(&f, "Valor1")->text(), "PRAZO 30");
    EXPECT_EQ(comp<QLabel>(&f, "Valor4")->text(), "ESPECIAL");
    EXPECT_TRUE(edit(&f, "EdValor1")->isVisible());
    // DESCPERC03 was set to NULL above, and the third level is then hidden.
    EXPECT_FALSE(edit(&f, "EdValor3")->isVisible()); // no caption: no level

    clica(&f, "BtnIncluir");
    EXPECT_EQ(QApplication::focusWidget(), edit(&f, "EdCodigo"));
    escreve(&f, "EdCodigo", "P1");
    escreve(&f, "EdDescricao", "CABO HDMI");
    escreve(&f, "EdCusto", "100,00");
    escreve(&f, "EdLucro", "35");
    // The price appears only once the cost is left, after both the cost and the margin have been
    // typed.
    sai(edit(&f, "EdCusto"));
    EXPECT_EQ(texto(&f, "EdVista"), "135,00");
    EXPECT_EQ(texto(&f, "EdValor1"), "148,50");
    EXPECT_EQ(texto(&f, "EdValor2"), ""); // percentage 0: left alone
    EXPECT_EQ(texto(&f, "EdValor4"), "141,75");

    escreve(&f, "EdVista", "150,00");
    sai(edit(&f, "EdVista"));
    EXPECT_EQ(texto(&f, "EdLucro"), "50,00");
    EXPECT_EQ(texto(&f, "EdValor1"), "165,00");

    escreve(&f, "EdLucro", "20");
    sai(edit(&f, "EdLucro"));
    EXPECT_EQ(texto(&f, "EdVista"), "120,00");

    // Called directly instead of through clica because the test needs its bool result.
    ASSERT_TRUE(f.BtnSalvarClick());
    EXPECT_EQ(f.modo(), ModoCadastro::Navegacao);
    EXPECT_EQ(coluna("P1", "COD_PROD").toInt(), 1);
    EXPECT_EQ(cents("P1", "PRECO"), 12000);
    EXPECT_EQ(cents("P1", "MARGEMLUCRO"), 2000);
    EXPECT_EQ(cents("P1", "VALOR1"), 13200);
    // The 0 % level was never filled, so the column stays NULL (-1 from cents).
    EXPECT_EQ(cents("P1", "VALOR2"), -1);
    EXPECT_EQ(cents("P1", "VALOR4"), 12600);
    EXPECT_TRUE(log().isEmpty()); // products are not logged

    // with no cost, leaving the margin or the price moves only the levels
    clica(&f, "BtnAlterar");
    // Cost 0 is the case where leaving the margin or the price does not recompute the other. It
    // mirrors the table cases with a zero cost.
    escreve(&f, "EdCusto", "0,00");
    escreve(&f, "EdLucro", "99");
    sai(edit(&f, "EdLucro"));
    escreve(&f, "EdVista", "200,00");
    sai(edit(&f, "EdVista"));
    // The margin stays as typed even though 200,00 was entered as the price. Only level 1 moves,
    // to 200,00 + 10 % = 220,00.
    EXPECT_EQ(texto(&f, "EdLucro"), "99");
    EXPECT_EQ(texto(&f, "EdValor1"), "220,00");
    // Cancelling keeps these edits out of the database.
    clica(&f, "BtnCancelar");
}

// A level set below the cash price ("ATACADO" at -10 %): 135,00 - 13,50.
TEST_F(Produto, ALevelBelowTheCashPrice)
{
    // Negative percentages put a level below the cash price. 135,00 - 10 % = 121,50.
    execSql(Conexao(), "UPDATE CONFIGURACAO SET PERCENTUAL03 = -10, PERCENTUAL04 = -0.5");
    TFrmProduto f(nullptr);
    mostra(&f);
    clica(&f, "BtnIncluir");
    escreve(&f, "EdCodigo", "P9");
    escreve(&f, "EdDescricao", "FONTE");
    escreve(&f, "EdCusto", "100,00");
    escreve(&f, "EdLucro", "35");
    sai(edit(&f, "EdCusto"));
    EXPECT_EQ(texto(&f, "EdVista"), "135,00");
    EXPECT_EQ(texto(&f, "EdValor3"), "121,50");
    EXPECT_EQ(texto(&f, "EdValor4"), "134,32"); // 135,00 - 0,675 = 134,325: the half cent to the even cent
    // On failure, the last dialog text is printed to explain why the save was refused.
    ASSERT_TRUE(f.BtnSalvarClick()) << dlg::lastMessage().text.toStdString();
    EXPECT_EQ(cents("P9", "VALOR3"), 12150);
    EXPECT_EQ(cents("P9", "VALOR4"), 13432);
}

// Each case builds a fresh form and types with real clicks and keys, so the focus-out handlers run
// as they do for a user.
TEST_F(Produto, TypedCostAndMarginPriceTheWholeAmountOrAreRefused)
{
    // cost + cost x margin / 100, the whole price rounded to the cent with a
    // half cent going to the even cent; amounts that are no number of the
    // column (misplaced thousands separator, too many decimals) are refused
    // by the save with the field's message and nothing is stored
    const struct {
        const char* codigo;
        const char* custo;
        const char* margem;
        const char* vista;     // shown on leaving the cost ("" when refused)
        qint64 preco;          // stored, -1 when refused
        const char* mensagem;  // of the refused save
        // The default of 0 lets the refused cases omit this field.
        qint64 margemGravada = 0; // stored, after tabbing on through the price
    } casos[] = {
        {"A1", "1,01", "50", "1,52", 152, "", 5000},          // 1,515 -> 1,52
        {"A2", "1,03", "50", "1,54", 154, "", 5000},          // 1,545 -> 1,54
        {"A3", "1.001,01", "50", "1501,52", 150152, "", 5000}, // 1.501,515 -> 1.501,52
        {"A4", "2,50", "12,5", "2,81", 281, "", 1250},         // 2,8125 -> 2,81
        {"B1", "10.50", "50", "", -1, "'10.50' não é um valor válido para o campo VALCUSTO"},
        {"B2", "1,015", "50", "", -1, "'1,015' não é um valor válido para o campo VALCUSTO"},
        {"B3", "1,00", "1.0,5", "", -1, "'1.0,5' não é um valor válido para o campo MARGEMLUCRO"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        // Clears messages and queued answers left by the previous case, so mensagens() sees only
        // this one.
        dlg::resetScript();
        TFrmProduto f(nullptr);
        mostra(&f);
        clica(&f, "BtnIncluir");
        const auto digitaEm = [&](const char* campo, const char* teclas) { digitaNoCampo(&f, campo, teclas); };
        digitaEm("EdCodigo", c.codigo);
        digitaEm("EdDescricao", "PECA");
        // The margin is typed before the cost so that both are present when the Tab below leaves
        // the cost field.
        digitaEm("EdLucro", c.margem);
        digitaEm("EdCusto", c.custo);
        // A real Tab moves focus out of the cost, which triggers the pricing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // leaves the cost
        // A non-negative preco marks an accepted case. The refused cases carry -1.
        if (c.preco >= 0) {
            EXPECT_EQ(texto(&f, "EdVista"), c.vista);
            // the user passes through the price without changing it
            QTest::mouseClick(edit(&f, "EdVista"), Qt::LeftButton);
            ASSERT_EQ(QApplication::focusWidget(), edit(&f, "EdVista"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_TRUE(f.BtnSalvarClick());
            EXPECT_TRUE(mensagens().isEmpty()) << mensagens().join(" | ").toStdString();
            EXPECT_EQ(cents(c.codigo, "PRECO"), c.preco);
            EXPECT_EQ(cents(c.codigo, "MARGEMLUCRO"), c.margemGravada); // the typed margin, untouched
        } else {
            // A refused amount fails the save with exactly one message naming the column.
            EXPECT_FALSE(f.BtnSalvarClick());
            EXPECT_EQ(mensagens(), QStringList{QString::fromUtf8(c.mensagem)});
            EXPECT_EQ(conta("SELECT COUNT(*) FROM PRODUTO WHERE CODIGO = :C", {{"C", c.codigo}}), 0);
            // the refused field has the focus, its text selected for retyping
            QLineEdit* campo = edit(&f, QString::fromUtf8(c.mensagem).endsWith("VALCUSTO") ? "EdCusto" : "EdLucro");
            EXPECT_EQ(QApplication::focusWidget(), campo);
            EXPECT_EQ(campo->selectedText(), QString::fromUtf8(campo == edit(&f, "EdCusto") ? c.custo : c.margem));
            // Leaves the insert before the form is destroyed at the end of the loop body.
            clica(&f, "BtnCancelar");
        }
    }
}

TEST_F(Produto, SaveChecksAndTheRefusedDuplicate)
{
    // An existing row with code 12 makes the later insert of 12 a duplicate.
    produto("12", "PARAFUSO");
    TFrmProduto f(nullptr);
    mostra(&f);
    clica(&f, "BtnIncluir");
    // With everything blank, the code is checked before the description.
    EXPECT_FALSE(f.BtnSalvarClick());
    EXPECT_EQ(mensagens(), QStringList{"Código está em Branco"});
    EXPECT_EQ(QApplication::focusWidget(), edit(&f, "EdCodigo"));
    escreve(&f, "EdCodigo", "12");
    EXPECT_FALSE(f.BtnSalvarClick());
    EXPECT_EQ(dlg::lastMessage().text, "Descrição está em Branco");
    EXPECT_EQ(QApplication::focusWidget(), edit(&f, "EdDescricao"));

    // the database refuses the code: the row stays being entered as typed
    escreve(&f, "EdDescricao", "ARRUELA");
    // Cleared so that the size check below counts only the duplicate refusal.
    dlg::resetScript();
    EXPECT_FALSE(f.BtnSalvarClick());
    ASSERT_EQ(dlg::shownMessages().size(), 1);
    EXPECT_EQ(dlg::lastMessage().text, "Produto já Cadastrado");
    EXPECT_EQ(dlg::lastMessage().caption, kTituloSalvar);
    EXPECT_EQ(dlg::lastMessage().flags, 16);
    EXPECT_EQ(f.modo(), ModoCadastro::Edicao);
    // The dataset is still inserting, so correcting the code and saving again inserts the same
    // row.
    EXPECT_EQ(f.dados()->state(), DataSet::Insert);
    EXPECT_EQ(texto(&f, "EdDescricao"), "ARRUELA");
    EXPECT_EQ(QApplication::focusWidget(), edit(&f, "EdCodigo"));
    // The refused insert left the existing row untouched.
    EXPECT_EQ(coluna("12", "DESCRICAO").toString(), "PARAFUSO");

    escreve(&f, "EdCodigo", "13");
    EXPECT_TRUE(f.BtnSalvarClick());
    EXPECT_EQ(coluna("13", "DESCRICAO").toString(), "ARRUELA");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PRODUTO"), 2);
}

TEST_F(Produto, ChangingTheTypedCode)
{
    produto("12", "PARAFUSO");
    produto("120", "PORCA");
    TFrmProduto f(nullptr);
    mostra(&f);
    // Moves the dataset onto product 12. Product 120 exists so the code can be changed onto it
    // later.
    ASSERT_TRUE(f.dados()->locate(QStringLiteral("CODIGO"), QStringLiteral("12")));
    clica(&f, "BtnAlterar");
    EXPECT_EQ(f.Tag(), 1);
    EXPECT_TRUE(edit(&f, "EdCodigo")->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), edit(&f, "EdDescricao"));

    // No: saved under the old code with the other changes
    escreve(&f, "EdCodigo", "15");
    escreve(&f, "EdDescricao", "PARAFUSO M6");
    // The answer is queued before the save so it is there for the code-change question.
    dlg::queueAnswer(dlg::IDNO);
    EXPECT_TRUE(f.BtnSalvarClick());
    EXPECT_EQ(dlg::lastMessage().text, "Deseja Alterar Código do Produto 12 por 15 ?");
    EXPECT_EQ(dlg::lastMessage().flags, 36);
    EXPECT_EQ(coluna("12", "DESCRICAO").toString(), "PARAFUSO M6");
    // With No, the other edits are saved under code 12 and no row 15 appears.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PRODUTO WHERE CODIGO = '15'"), 0);

    // a code another product has is refused, and the product stays altered
    clica(&f, "BtnAlterar");
    escreve(&f, "EdCodigo", "120");
    dlg::queueAnswer(dlg::IDYES);
    // Yes is answered, but 120 already belongs to another product. The save fails and the dataset
    // stays in Edit so the code can be retyped.
    EXPECT_FALSE(f.BtnSalvarClick());
    EXPECT_EQ(dlg::lastMessage().text, "Produto já Cadastrado");
    EXPECT_EQ(f.dados()->state(), DataSet::Edit);

    // Yes: the product takes the new code
    escreve(&f, "EdCodigo", "15");
    dlg::queueAnswer(dlg::IDYES);
    EXPECT_TRUE(f.BtnSalvarClick());
    EXPECT_EQ(coluna("15", "DESCRICAO").toString(), "PARAFUSO M6");
    // Yes moves the row to 15 and leaves nothing under 12, while product 120 is unchanged.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PRODUTO WHERE CODIGO = '12'"), 0);
    EXPECT_EQ(coluna("120", "DESCRICAO").toString(), "PORCA");
}

TEST_F(Produto, DeletionAndTheCloseGuard)
{
    TFrmProduto f(nullptr);
    mostra(&f);
    // The table is empty here, so deletion is refused with a message instead of a question.
    clica(&f, "BtnExcluir");
    ASSERT_EQ(dlg::shownMessages().size(), 1);
    EXPECT_EQ(dlg::lastMessage().text, "Não há Dados para Excluir ! ! ! !");
    EXPECT_EQ(dlg::lastMessage().caption, "Mensagem de Erro");
    EXPECT_EQ(dlg::lastMessage().flags, 16);

    clica(&f, "BtnIncluir");
    // close() returns false while an insert is open, and the window stays shown.
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(dlg::lastMessage().text.startsWith("Termine a Inclusão e Salve Antes de Fechar o Cadastro \n"));
    EXPECT_TRUE(dlg::lastMessage().text.endsWith("Cancele a Operação ! ! !"));
    EXPECT_EQ(dlg::lastMessage().caption, kTituloSalvar);
    EXPECT_EQ(dlg::lastMessage().flags, 48);
    escreve(&f, "EdCodigo", "7");
    escreve(&f, "EdDescricao", "FONTE");
    ASSERT_TRUE(f.BtnSalvarClick());

    clica(&f, "BtnAlterar");
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(dlg::lastMessage().text.startsWith("Termine a Alteração e Salve Antes de Fechar o Cadastro "));
    clica(&f, "BtnCancelar");

    // No is queued first, and the count check after it shows nothing was deleted. Then Yes is
    // queued and the row goes.
    dlg::queueAnswer(dlg::IDNO);
    clica(&f, "BtnExcluir");
    EXPECT_EQ(dlg::lastMessage().text, "Deseja Realmente Excluir o Registro");
    EXPECT_EQ(dlg::lastMessage().caption, "Confirme Exclusão");
    EXPECT_EQ(dlg::lastMessage().flags, 36 | dlg::MB_DEFBUTTON2); // Enter answers "Não"
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PRODUTO"), 1);
    dlg::queueAnswer(dlg::IDYES);
    clica(&f, "BtnExcluir");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PRODUTO"), 0);
    EXPECT_TRUE(log().isEmpty());

    // Close is accepted once no insert or alteration is pending.
    EXPECT_TRUE(f.close());
}

TEST_F(Produto, StockQuantityIsTypedOnlyAfterItsButton)
{
    TFrmProduto f(nullptr);
    mostra(&f);
    // The quantity button is disabled while only browsing.
    EXPECT_FALSE(botao(&f, "BtnQuantidade")->isEnabled());
    clica(&f, "BtnIncluir");
    escreve(&f, "EdCodigo", "9");
    escreve(&f, "EdDescricao", "FUSIVEL");
    EXPECT_TRUE(edit(&f, "EdQuantidade")->isReadOnly());
    clica(&f, "BtnQuantidade");
    EXPECT_FALSE(edit(&f, "EdQuantidade")->isReadOnly());
    EXPECT_EQ(QApplication::focusWidget(), edit(&f, "EdQuantidade"));
    escreve(&f, "EdQuantidade", "12,5");
    ASSERT_TRUE(f.BtnSalvarClick());
    // After the save the field is read-only again, so the next edit needs the button once more.
    EXPECT_TRUE(edit(&f, "EdQuantidade")->isReadOnly());
    // rescaled(3) reads the quantity with three decimals: 12,5 -> 12500.
    EXPECT_EQ(coluna("9", "QUANTIDADE").value<Decimal>().rescaled(3), 12500);
}

TEST_F(Produto, SearchLocatesTheWholeCode)
{
    // Inserted as 120 then 12, while the form browses in code order.
    produto("120", "PORCA");
    produto("12", "PARAFUSO");
    TFrmProduto f(nullptr);
    mostra(&f);
    // The queued callback stands in for the search dialog. It hands back its choice through the
    // shared Parametro and accepts.
    const auto pesquisa = [&](const QString& escolha) {
        dlg::queueModal([escolha](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), "Pesquisa de Produtos");
            Parametro = escolha;
            d->accept();
        });
        clica(&f, "BtnPesquisa");
    };
    f.dados()->last(); // the form browses in code order: "12", then "120"
    EXPECT_EQ(texto(&f, "EdCodigo"), "120");
    pesquisa("12");
    EXPECT_EQ(texto(&f, "EdCodigo"), "12");
    EXPECT_TRUE(dlg::shownMessages().isEmpty());
    // The form empties Parametro after using it.
    EXPECT_TRUE(Parametro.isEmpty());

    // "1" is a prefix of both codes but the code of neither, so nothing is located and the record
    // does not move.
    pesquisa("1");
    EXPECT_EQ(texto(&f, "EdCodigo"), "12");
    ASSERT_EQ(dlg::shownMessages().size(), 1);
    EXPECT_EQ(dlg::lastMessage().text, "Produto não está cadastrado");
    EXPECT_EQ(dlg::lastMessage().caption, "Mensagem de Erro");

    // An empty choice locates nothing and adds no message, so the count stays at 1.
    pesquisa(QString()); // Sair: nothing located, nothing said
    EXPECT_EQ(texto(&f, "EdCodigo"), "12");
    EXPECT_EQ(dlg::shownMessages().size(), 1);
}

TEST_F(Produto, PhotoIsCopiedIntoThePicturesFolder)
{
    const QString pasta = dir.file("dados/ordemservico/Imagens");
    // The folder derives from the XDG_DATA_HOME that SetUp set.
    EXPECT_EQ(PastaImagens(), QDir::cleanPath(pasta));
    const QString azul = imagem("blue", "origem/foto.png");
    const QString vermelha = imagem("red", "outra/foto.png");

    TFrmProduto f(nullptr);
    mostra(&f);
    clica(&f, "BtnIncluir");
    escreve(&f, "EdCodigo", "1");
    escreve(&f, "EdDescricao", "TELA");
    escolheArquivo(azul);
    clica(&f, "BtnImagem");
    // The copy keeps the chosen file's name.
    const QString copia = QDir(pasta).filePath("foto.png");
    EXPECT_TRUE(QFile::exists(copia));
    EXPECT_TRUE(f.foto()->temImagem());
    ASSERT_TRUE(f.BtnSalvarClick());
    EXPECT_EQ(coluna("1", "FOTO").toString(), copia);

    // another picture of the same name (cameras number theirs alike) is
    // stored as a copy of its own; the one already there stays as it was
    clica(&f, "BtnIncluir");
    escreve(&f, "EdCodigo", "2");
    escreve(&f, "EdDescricao", "TAMPA");
    escolheArquivo(vermelha);
    clica(&f, "BtnImagem");
    ASSERT_TRUE(f.BtnSalvarClick());
    // A second file of the same name gets -2 before its extension, so the first copy is not
    // overwritten.
    const QString segunda = QDir(pasta).filePath("foto-2.png");
    EXPECT_EQ(coluna("2", "FOTO").toString(), segunda);
    EXPECT_EQ(QImage(segunda).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(QImage(copia).pixelColor(0, 0), QColor(Qt::blue));

    // the same picture chosen again reuses its copy
    clica(&f, "BtnIncluir");
    escreve(&f, "EdCodigo", "3");
    escreve(&f, "EdDescricao", "BASE");
    escolheArquivo(azul);
    clica(&f, "BtnImagem");
    ASSERT_TRUE(f.BtnSalvarClick());
    EXPECT_EQ(coluna("3", "FOTO").toString(), copia);
    // Still only two files: choosing the blue picture again reused foto.png instead of making a
    // third copy.
    EXPECT_EQ(QDir(pasta).entryList(QDir::Files | QDir::Hidden), (QStringList{"foto-2.png", "foto.png"}));
    // Product 2 becomes the current record for the alteration below.
    f.dados()->locate("CODIGO", QStringLiteral("2"));

    // a path the product cannot hold is refused before anything is copied
    const QString longo = imagem("green", QStringLiteral("longo/") + QString(100, QLatin1Char('x')) + ".png");
    clica(&f, "BtnAlterar");
    dlg::resetScript();
    escolheArquivo(longo);
    clica(&f, "BtnImagem");
    ASSERT_EQ(dlg::shownMessages().size(), 1);
    EXPECT_TRUE(dlg::lastMessage().text.contains("120"));
    // Refused before copying, so the folder keeps only its two files.
    EXPECT_EQ(QDir(pasta).entryList(QDir::Files | QDir::Hidden), (QStringList{"foto-2.png", "foto.png"}));
    ASSERT_TRUE(f.BtnSalvarClick());
    // Saving after the refusal keeps product 2's earlier photo.
    EXPECT_EQ(coluna("2", "FOTO").toString(), segunda);

    // Apagar Imagem forgets the photo; the copy stays in the folder
    clica(&f, "BtnAlterar");
    clica(&f, "BtnApagar");
    EXPECT_FALSE(f.foto()->temImagem());
    ASSERT_TRUE(f.BtnSalvarClick());
    // FOTO becomes NULL, but the copied file is not removed.
    EXPECT_TRUE(coluna("2", "FOTO").isNull());
    EXPECT_TRUE(QFile::exists(copia));
}

TEST_F(Produto, PhotoShownWhileBrowsing)
{
    const QString foto = imagem("blue", "foto.png");
    produto("1", "COM FOTO", foto);
    // Rows cover three cases: a photo whose file exists, one whose file is missing, and none.
    produto("2", "FOTO PERDIDA", dir.file("sumiu.png"));
    produto("3", "SEM FOTO");
    TFrmProduto f(nullptr);
    mostra(&f);
    // a click on the photo opens the enlarged picture with that file
    QStringList abertas;
    // Replaces the enlarged-picture form with a recorder of Parametro at creation, returning a
    // plain dialog.
    RegistraForm("TFrmImagem", [&](QWidget* o) {
        abertas << Parametro;
        return new QDialog(o);
    });
    // A sentinel value, used to check that the form puts Parametro back after opening the picture.
    Parametro = "antes";
    f.dados()->first();
    EXPECT_TRUE(f.foto()->temImagem());
    QTest::mouseClick(f.foto()->imagem(), Qt::LeftButton);
    EXPECT_EQ(abertas, QStringList{foto});
    EXPECT_EQ(Parametro, "antes");
    clica(&f, "SbProximo");
    // A missing file shows no image, and the caption says so. A NULL photo shows the default
    // caption instead.
    EXPECT_FALSE(f.foto()->temImagem());
    EXPECT_EQ(f.foto()->caption(), "Foto não Localizada");
    // Clicking the empty panel opens nothing, so abertas stays at one entry.
    QTest::mouseClick(f.foto(), Qt::LeftButton); // no picture shown: nothing opens
    clica(&f, "SbProximo");
    EXPECT_FALSE(f.foto()->temImagem());
    EXPECT_EQ(f.foto()->caption(), "Imagem do Produto");
    EXPECT_EQ(abertas.size(), 1);
    Parametro.clear();
}

TEST_F(Produto, PriceWorkedOutBeyondTheColumnIsRefused)
{
    // 9.999.999.999.999,99 at 50 % is 14.999.999.999.999,985, to the even
    // cent 14.999.999.999.999,98: more whole digits than NUMERIC(15,2)
    // holds; the save refuses it, nothing stored
    TFrmProduto f(nullptr);
    mostra(&f);
    clica(&f, "BtnIncluir");
    const auto digitaEm = [&](const char* campo, const char* teclas) { digitaNoCampo(&f, campo, teclas); };
    digitaEm("EdCodigo", "GRANDE");
    digitaEm("EdDescricao", "PECA");
    digitaEm("EdLucro", "50");
    digitaEm("EdCusto", "9.999.999.999.999,99");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // leaves the cost
    // The computed price is shown without thousands separators, even though the cost was typed
    // with them.
    EXPECT_EQ(texto(&f, "EdVista"), "14999999999999,98");
    dlg::resetScript();
    EXPECT_FALSE(f.BtnSalvarClick());
    EXPECT_EQ(mensagens(), QStringList{"'14999999999999,98' não é um valor válido para o campo PRECO"});
    EXPECT_EQ(conta("SELECT COUNT(*) FROM PRODUTO WHERE CODIGO = 'GRANDE'"), 0);
    // Focus goes to the price field that holds the refused amount.
    EXPECT_EQ(QApplication::focusWidget(), edit(&f, "EdVista"));
}

TEST(PainelFoto, AHugePictureIsKeptAtMostAsLargeAsTheScreen)
{
    // A few hundred bytes of JPEG whose header declares 30000 x 2666 pixels.
    const QByteArray bytes = testsupport::jpegDeclarando(30000, 2666);
    // An empty result would leave nothing to load, so the test stops.
    ASSERT_FALSE(bytes.isEmpty());
    testsupport::ScratchDir dir;
    const QString arquivo = dir.file("enorme.jpg");
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    PainelFoto painel;
    // A small panel is sized before loading. The stored picture is bounded by tamanhoMaximo rather
    // than by the header's 30000 x 2666.
    painel.resize(200, 180);
    ASSERT_TRUE(painel.carrega(arquivo));
    const QSize maximo = painel.tamanhoMaximo();
    EXPECT_LE(painel.tamanhoGuardado().width(), maximo.width());
    EXPECT_LE(painel.tamanhoGuardado().height(), maximo.height());
    // the picture's shape is kept: 30000 wide for 2666 high
    EXPECT_EQ(painel.tamanhoGuardado().width(), maximo.width());
    EXPECT_NEAR(painel.tamanhoGuardado().height(), maximo.width() * 2666.0 / 30000.0, 1.0);
}
