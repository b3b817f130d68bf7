// The product search: incremental look-ups by description or code, the
// whole-code choice, the digit filter, the hand-over in Parametro, the photo
// and the rows of new products.

#include "cadastroteste.h"
#include "datagrid.h"
#include "fotoproduto.h"
#include "pesqproduto.h"

#include <QFont>
#include <QImage>
#include <QLabel>
#include <QTest>

namespace {

// Fixture that adds four products to the database set up by CadastroTeste, inserted in the order
// 120, 12, 130, 7. Only code 12 gets a photo: a 4x4 red PNG saved in the fixture's directory. The
// helpers read the current code, type into EdPesquisa, press Return and find a grid column by its
// field name.
struct PesqProduto : CadastroTeste {
    // Path of the PNG written in SetUp; it is stored in the FOTO column of product 12 only, and
    // the other rows get a null FOTO.
    QString foto;
    void SetUp() override
    {
        CadastroTeste::SetUp();
        // A real image is saved so the photo widget has something to load when the cursor reaches
        // product 12.
        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(Qt::red);
        foto = dir.file("foto.png");
        img.save(foto, "PNG");
        // table order: 120 before 12, so that a prefix would find 120 first
        for (const auto& [codigo, descricao, novo, f] :
             {std::tuple{"120", "PORCA SEXTAVADA", "NAO", QString()}, std::tuple{"12", "PARAFUSO", "SIM", foto},
              std::tuple{"130", "ARRUELA", "NAO", QString()}, std::tuple{"7", "CABO USB", "SIM", QString()}})
            execSql(Conexao(),
                    "INSERT INTO PRODUTO (CODIGO, COD_PROD, DESCRICAO, NOVO, PRECO, FOTO) VALUES (:C, 1, :D, :N, 10, :F)",
                    {{"C", codigo}, {"D", descricao}, {"N", novo}, {"F", f.isEmpty() ? QVariant() : QVariant(f)}});
    }
    // Reads CODIGO from the form's current record, so it follows every cursor move made by typing,
    // locate or navigation.
    static QString atual(TFrmPesqProduto& f) { return f.dados()->field(QStringLiteral("CODIGO")).asString(); }
    static void digita(TFrmPesqProduto& f, const char* texto)
    {
        // keyClicks sends one key event per character, so the edit's filtering and incremental
        // search run once per letter. For example, "a1" arrives as 'a' and then '1'.
        QTest::keyClicks(edit(&f, "EdPesquisa"), QString::fromLatin1(texto));
    }
    static void enter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }
    // Maps a field name to the grid's column index by asking fieldAt for each column. Returns -1
    // when no column shows that field.
    static int coluna(TFrmPesqProduto& f, const char* campo)
    {
        auto* g = comp<DataGrid>(&f, "DgProduto");
        for (int i = 0; i < g->gridModel()->columnCount(); ++i)
            if (g->fieldAt(i) == QLatin1String(campo))
                return i;
        return -1;
    }
};

} // namespace

// The default search column is DESCRICAO. Typed letters are shown upper case, and "PAR" moves the
// cursor to PARAFUSO (code 12), the product with the photo.
TEST_F(PesqProduto, DescriptionIsLookedUpWhileTyping)
{
    TFrmPesqProduto f(nullptr);
    mostra(&f);
    EXPECT_EQ(f.colunaPesquisa(), "DESCRICAO");
    EXPECT_EQ(comp<QLabel>(&f, "Label1")->text(), "Descrição");
    digita(f, "par");
    EXPECT_EQ(texto(&f, "EdPesquisa"), "PAR");
    EXPECT_EQ(atual(f), "12");
    EXPECT_TRUE(f.foto()->temImagem());
    digita(f, "X"); // nothing begins with it: the cursor stays
    EXPECT_EQ(atual(f), "12");
    // Return in the edit accepts the dialog and hands the current record's code over in Parametro.
    enter(edit(&f, "EdPesquisa"));
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(Parametro, "12");
}

TEST_F(PesqProduto, CodeColumnTakesDigitsAndChoosesTheWholeCode)
{
    TFrmPesqProduto f(nullptr);
    mostra(&f);
    auto* grade = comp<DataGrid>(&f, "DgProduto");
    // Clicking a title makes that field the search column, renames Label1 and reopens the list
    // ordered by it.
    grade->clickTitle(coluna(f, "CODIGO"));
    EXPECT_EQ(f.colunaPesquisa(), "CODIGO");
    EXPECT_EQ(comp<QLabel>(&f, "Label1")->text(), "CODIGO");
    EXPECT_EQ(f.dados()->commandText(), "select * from PRODUTO order by CODIGO");

    // 'a' is dropped and '1' kept. Adding '3' gives "13", which only 130 begins with, since 120
    // and 12 begin with "12".
    digita(f, "a1");
    EXPECT_EQ(texto(&f, "EdPesquisa"), "1"); // the letter was refused
    digita(f, "3");
    EXPECT_EQ(atual(f), "130");

    // Enter takes the code whole: "13" is not "130"
    enter(edit(&f, "EdPesquisa"));
    // The not-registered message appears once, and the dialog stays open with no result set.
    ASSERT_EQ(dlg::shownMessages().size(), 1);
    EXPECT_EQ(dlg::lastMessage().text, "Produto não está cadastrado");
    EXPECT_EQ(dlg::lastMessage().caption, "Mensagem de Erro");
    EXPECT_EQ(dlg::lastMessage().flags, 16);
    EXPECT_EQ(f.result(), 0);
    EXPECT_TRUE(f.isVisible());

    edit(&f, "EdPesquisa")->clear();
    digita(f, "12");
    enter(edit(&f, "EdPesquisa"));
    EXPECT_EQ(Parametro, "12");
}

TEST_F(PesqProduto, ExactCodeChosenEvenWhenALongerOneComesFirst)
{
    TFrmPesqProduto f(nullptr);
    mostra(&f);
    comp<DataGrid>(&f, "DgProduto")->clickTitle(coluna(f, "CODIGO"));
    // Reordering by hand puts 120 ahead of 12, so a prefix match alone would hand back the wrong
    // code.
    f.dados()->setCommandText("select * from PRODUTO order by CODIGO desc"); // 7, 130, 120, 12
    f.dados()->open();
    digita(f, "12");
    EXPECT_EQ(atual(f), "120"); // typing moves to the first code beginning with it
    enter(edit(&f, "EdPesquisa"));
    EXPECT_EQ(Parametro, "12");
}

// With the cursor on record 1, a search on PRECO leaves it there. Enter then finds nothing and
// sets no Parametro.
TEST_F(PesqProduto, OtherColumnsAreNotSearched)
{
    TFrmPesqProduto f(nullptr);
    mostra(&f);
    f.dados()->first();
    comp<DataGrid>(&f, "DgProduto")->clickTitle(coluna(f, "PRECO"));
    EXPECT_EQ(f.colunaPesquisa(), "PRECO");
    digita(f, "P");
    EXPECT_EQ(f.dados()->recNo(), 1);
    enter(edit(&f, "EdPesquisa"));
    EXPECT_EQ(dlg::lastMessage().text, "Produto não está cadastrado");
    EXPECT_TRUE(Parametro.isEmpty());
}

// Each form lives in its own block, so the first is destroyed before the second is built.
TEST_F(PesqProduto, GridEnterDoubleClickAndSair)
{
    {
        TFrmPesqProduto f(nullptr);
        mostra(&f);
        f.dados()->locate(QStringLiteral("CODIGO"), QStringLiteral("7"));
        auto* grade = comp<DataGrid>(&f, "DgProduto");
        grade->setFocus();
        enter(grade);
        EXPECT_EQ(Parametro, "7");
    }
    {
        // Both globals are preset so the test can show that BtnSair clears them and closes the
        // dataset.
        Parametro = "99";
        TipoImpressao = "Orçamento";
        TFrmPesqProduto f(nullptr);
        mostra(&f);
        clica(&f, "BtnSair");
        EXPECT_TRUE(Parametro.isEmpty());
        EXPECT_TRUE(TipoImpressao.isEmpty());
        EXPECT_FALSE(f.dados()->isOpen());
    }
}

// Rows whose NOVO is "SIM" must come out blue and bold in column 1, and the rest black and not
// bold. moveTo takes r + 1 because model rows count from 0 and records from 1.
TEST_F(PesqProduto, NewProductsInBoldBlue)
{
    TFrmPesqProduto f(nullptr);
    DataSetModel* m = comp<DataGrid>(&f, "DgProduto")->gridModel();
    for (int r = 0; r < m->rowCount(); ++r) {
        f.dados()->moveTo(r + 1);
        const bool novo = f.dados()->field(QStringLiteral("NOVO")).asString() == "SIM";
        const QModelIndex i = m->index(r, 1);
        EXPECT_EQ(m->data(i, Qt::ForegroundRole).value<QColor>(), novo ? QColor(Qt::blue) : QColor(Qt::black));
        EXPECT_EQ(m->data(i, Qt::FontRole).value<QFont>().bold(), novo);
    }
}

TEST_F(PesqProduto, EachSearchSortedByItsColumnSeeksThatColumnInOrder)
{
    const struct {
        const char* lista;
        const char* coluna;
        const char* texto;
        const char* plano;
        QStringList codigos;
    } casos[] = {
        // sorted by the searched column: its upper-case index, in order
        {"select * from PRODUTO order by CODIGO", "CODIGO", "1", "PLAN (PRODUTO ORDER IX_PRODUTO_CODIGO_UP)",
         {"12", "120", "130"}},
        {"select * from PRODUTO order by DESCRICAO", "DESCRICAO", "P", "PLAN (PRODUTO ORDER IX_PRODUTO_DESCRICAO_UP)",
         {"12", "120"}},
        {"select * from PRODUTO order by DESCRICAO", "DESCRICAO", "P%A", "PLAN (PRODUTO ORDER IX_PRODUTO_DESCRICAO_UP)",
         {"12", "120"}},
        // as opened (no order), the seek alone
        {"select * from PRODUTO", "DESCRICAO", "PA", "PLAN (PRODUTO INDEX (IX_PRODUTO_DESCRICAO_UP))", {"12"}},
    };
    for (const auto& c : casos) {
        // The query text is built from the list's SQL, the column and the typed text, and PCON
        // gets the value prefixSearch derives from that text. "P%A" yields the same two products
        // as "P".
        Query q(Conexao(), SqlPesqProdutoPrefixo(c.lista, c.coluna, c.texto));
        q.bind("PCON", prefixSearch({}, {}, c.texto).value);
        // The captured plan shows whether the rows come through the column's upper-case index in
        // order or by a plain index seek.
        q.setCapturePlan(true);
        q.exec();
        EXPECT_EQ(q.plan(), c.plano) << c.texto;
        QStringList codigos;
        for (int i = 0; i < q.rowCount(); ++i)
            codigos << q.value("CODIGO", i).toString();
        EXPECT_EQ(codigos, c.codigos) << c.texto;
    }
}

// Most of the 304 products share a unit, price or quantity, so their order depends on CODIGO as a
// second key. The test also checks the end of the list, a backward walk over every row, and an
// exact size.
TEST_F(PesqProduto, ProductsSortedByAValueManyShareComeByTheirCodeFromEitherEnd)
{
    // P001 to P300: units CX, KIT, PC, UN in turn, price 10 the odd ones
    // and 20 the even ones, quantity the number's rest by 3; besides the
    // fixture's four (no unit or quantity, price 10)
    execSql(Conexao(), "EXECUTE BLOCK AS DECLARE N INT = 1; BEGIN WHILE (N <= 300) DO BEGIN "
                       "INSERT INTO PRODUTO (CODIGO, COD_PROD, DESCRICAO, UNIDADE, PRECO, QUANTIDADE) VALUES "
                       "('P' || LPAD(:N, 3, '0'), :N, 'PECA', DECODE(MOD(:N - 1, 4), 0, 'CX', 1, 'KIT', 2, 'PC', 'UN'), "
                       "IIF(MOD(:N, 2) = 1, 10, 20), MOD(:N, 3)); N = N + 1; END END");
    const struct {
        const char* campo;
        const char* indice;
        QStringList fim; // the last two rows, worked out by hand
    } casos[] = {
        {"UNIDADE", "IX_PRODUTO_UNIDADE_CODIGO", {"P296", "P300"}},  // UN: 4, 8, ... 300
        {"PRECO", "IX_PRODUTO_PRECO_CODIGO", {"P298", "P300"}},      // 20: the even ones
        {"QUANTIDADE", "IX_PRODUTO_QTD_CODIGO", {"P296", "P299"}},   // 2: 2, 5, ... 299
    };
    TFrmPesqProduto f(nullptr);
    f.show();
    auto* grade = comp<DataGrid>(&f, "DgProduto");
    DataSet* ds = f.dados();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campo);
        grade->clickTitle(coluna(f, c.campo));
        // each value's products by their code, through the index over both
        Query q(Conexao(), ds->commandText());
        q.setCapturePlan(true);
        q.exec();
        EXPECT_TRUE(q.plan().contains(QString("ORDER ") + c.indice)) << q.plan().toStdString();
        // No SORT in the plan means the database reads the rows straight from the two-column
        // index, in list order.
        EXPECT_FALSE(q.plan().contains("SORT")) << q.plan().toStdString();
        grade->setFocus();
        // Ctrl+End moves to the last row. rawValueAt counts rows from 0, so n - 2 and n - 1 are
        // the last two rows.
        QTest::keyClick(grade, Qt::Key_End, Qt::ControlModifier);
        const int n = ds->recordCount();
        EXPECT_EQ(QStringList({ds->rawValueAt(n - 2, ds->fieldIndex("CODIGO")).toString(),
                               ds->rawValueAt(n - 1, ds->fieldIndex("CODIGO")).toString()}),
                  c.fim);
        // walked up from the end: every product once, in the list's order,
        // and the same last two
        QStringList vistos;
        // The walk runs backwards, so prepending keeps vistos in the list's forward order.
        for (; !ds->bof(); ds->prior())
            vistos.prepend(atual(f));
        EXPECT_EQ(vistos.size(), 304);
        // A set of the same size as the list means no code was read twice.
        EXPECT_EQ(QSet<QString>(vistos.begin(), vistos.end()).size(), 304);
        // Entries 302 and 303 of the 304 are the last two rows, which must match those read after
        // Ctrl+End.
        EXPECT_EQ(vistos.mid(302), c.fim);
        EXPECT_TRUE(ds->sizeExact());
        // The expected order comes from a plain query sorted by the field and then CODIGO. It must
        // equal the order the grid's dataset walked.
        Query esperada(Conexao(), QString("select CODIGO from PRODUTO order by %1, CODIGO").arg(c.campo));
        esperada.exec();
        QStringList ordem;
        for (int i = 0; i < esperada.rowCount(); ++i)
            ordem << esperada.value("CODIGO", i).toString();
        EXPECT_EQ(vistos, ordem);
    }
}
