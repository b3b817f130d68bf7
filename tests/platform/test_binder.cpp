/*
 * Tests that a DataBinder ties Qt editors to fields of an open DataSet and that a DataGrid shows
 * and moves with the same DataSet. Each editor shows the current record as its mask formats it,
 * refreshes when the cursor moves, and hands its text back to the field when the record is posted.
 * A post that a field refuses throws DbError and leaves the record in edit. The fixture gives
 * every test a fresh database with two orders and one attachment row.
 */
#include "databinder.h"
#include "datagrid.h"
#include "dataset.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {
struct Ligacao : ::testing::Test {
    testsupport::ScratchDir dir;
    Connection conn;
    void SetUp() override
    {
        conn.open(testsupport::freshDatabase(dir));
        // Order 1 holds 10.5 and order 2 holds 1234.56, so the masked texts differ between the
        // first record ("10,50") and the second ("1.234,56").
        execSql(conn, "INSERT INTO ORDEM (ORDEM, CLIENTE, DATAENTRADA, VALORTOT, PROBLEMA) VALUES (1, 5, '2026-01-02', 10.5, 'NAO LIGA')");
        execSql(conn, "INSERT INTO ORDEM (ORDEM, CLIENTE, DATAENTRADA, VALORTOT, PROBLEMA) VALUES (2, 6, '2026-01-03', 1234.56, 'TELA')");
        // Only FER001 gets the letter X; FER002 stays unset, so one box starts checked and the
        // other unchecked.
        execSql(conn, "INSERT INTO ORDEM_ANEXO (ORDEM, FER001) VALUES (1, 'X')");
    }
};
} // namespace

TEST_F(Ligacao, ControlsShowAndWriteBack)
{
    DataSet ds(conn, "select * from ORDEM order by ORDEM");
    ds.open();
    QLineEdit ordem, data, valor, problema;
    QPlainTextEdit memo;
    DataBinder b(&ds);
    // The zero mask pads to eight digits: order 1 shows as "00000001".
    b.bind(&ordem, "ORDEM", {.mask = "00000000"});
    b.bind(&data, "DATAENTRADA");
    // The mask groups thousands with a dot and uses a comma for decimals: 1234.56 becomes
    // "1.234,56".
    b.bind(&valor, "VALORTOT", {.mask = "###,##0.00"});
    b.bind(&problema, "PROBLEMA", {.upperCase = true});
    b.bind(&memo, "OBSERVA");
    EXPECT_EQ(ordem.text(), "00000001");
    EXPECT_EQ(data.text(), "02/01/2026");
    EXPECT_EQ(valor.text(), "10,50");
    // Moving the cursor refreshes every bound editor to record 2.
    ds.next();
    EXPECT_EQ(valor.text(), "1.234,56");

    ds.edit();
    valor.setText("2.000,05");
    data.setText("31/12/2025");
    memo.setPlainText("linha 1\nlinha 2");
    // The post parses the edited texts back into fields: "2.000,05" becomes 200005 cents and
    // "31/12/2025" becomes that day.
    ds.post();
    EXPECT_EQ(ds.field("VALORTOT").asCents(), 200005);
    EXPECT_EQ(ds.field("DATAENTRADA").asDate(), QDate(2025, 12, 31));
    // Posted changes reach the database only through applyUpdates; the query then checks that the
    // memo's line break was stored.
    ds.applyUpdates();
    EXPECT_EQ(queryValue(conn, "SELECT OBSERVA FROM ORDEM WHERE ORDEM = 2").toString(), "linha 1\nlinha 2");

    // a wrong date refuses the post and keeps the record in edit
    ds.edit();
    data.setText("31/02/2026");
    EXPECT_THROW(ds.post(), DbError);
    EXPECT_EQ(ds.state(), DataSet::Edit);
    ds.cancel();
    // Cancel puts the stored date back into the editor.
    EXPECT_EQ(data.text(), "31/12/2025");

    // a text set by the program longer than its column (SOLUCAO, 80
    // characters) is refused at the post, naming the field, and never sent
    // to the database; 79 letters and an emoji are 80 characters
    QLineEdit solucao;
    b.bind(&solucao, "SOLUCAO");
    ds.edit();
    solucao.setText(QString(81, QLatin1Char('X')));
    try {
        ds.post();
        ADD_FAILURE() << "posted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), "O campo SOLUCAO aceita no máximo 80 caracteres");
    }
    // The binder remembers which editor held the refused text.
    EXPECT_EQ(b.recusado(), &solucao);
    EXPECT_EQ(ds.state(), DataSet::Edit);
    const QString texto = QString(79, QLatin1Char('X')) + QString::fromUtf8("\xF0\x9F\x98\x80");
    solucao.setText(texto);
    ds.post();
    ds.applyUpdates();
    EXPECT_EQ(queryValue(conn, "SELECT SOLUCAO FROM ORDEM WHERE ORDEM = 2").toString(), texto);
}

TEST_F(Ligacao, CheckBoxesUseTheirLetters)
{
    DataSet ds(conn, "select * from ORDEM_ANEXO");
    ds.open();
    QCheckBox macaco, chave;
    DataBinder b(&ds);
    b.bind(&macaco, "FER001");
    b.bind(&chave, "FER002");
    EXPECT_TRUE(macaco.isChecked());
    EXPECT_FALSE(chave.isChecked());
    ds.edit();
    chave.setChecked(true);
    macaco.setChecked(false);
    ds.post();
    // An unchecked box writes "N" and a checked one writes "X".
    EXPECT_EQ(ds.field("FER001").asString(), "N");
    EXPECT_EQ(ds.field("FER002").asString(), "X");
}

TEST_F(Ligacao, GridFollowsTheCursor)
{
    DataSet ds(conn, "select * from ORDEM order by ORDEM");
    ds.open();
    DataGrid grid;
    grid.setDataSet(&ds, {{"ORDEM", "Ordem", "00000000"}, {"VALORTOT", "Total", "###,##0.00"}, {"TIPO", "Tipo"}});
    EXPECT_EQ(grid.model()->rowCount(), 2);
    EXPECT_EQ(grid.model()->index(1, 1).data().toString(), "1.234,56");
    EXPECT_EQ(grid.model()->index(0, 0).data().toString(), "00000001");
    // ORDEM has no TIPO column, so this cell is empty.
    EXPECT_EQ(grid.model()->index(0, 2).data().toString(), ""); // a field the dataset lacks shows nothing
    ds.last();
    EXPECT_EQ(grid.currentIndex().row(), 1);
    grid.selectRow(0);
    // Selecting grid row 0 moves the dataset to record 1, because recNo counts from 1.
    EXPECT_EQ(ds.recNo(), 1);
    QString clicado;
    QObject::connect(&grid, &DataGrid::titleClicked, [&](const QString& f, int) { clicado = f; });
    // Clicking the second title reports that column's field name.
    grid.clickTitle(1);
    EXPECT_EQ(clicado, "VALORTOT");
}
