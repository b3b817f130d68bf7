#include "consultaordem.h"
#include "controlesordem.h"
#include "datagrid.h"
#include "dataset.h"
#include "ordemteste.h"
#include "pesqordem.h"

#include <QBrush>
#include <QSet>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {
struct PesqOrdem : OrdemTeste {
    void SetUp() override
    {
        OrdemTeste::SetUp();
        sql("insert into CLIENTE (CLIENTE, NOMECLI) values (6, 'ANTONIO')");
        for (int n : {5, 12, 120, 31})
            ordem(n, QString("CH%1").arg(n), {}, "NAO", n == 31 ? 6 : 5);
        sql("update ORDEM set SSN = 'abc-1', MODELO = 'LG 32', CODADCIONAL = 'X9' where ORDEM = 12");
    }
    static QStringList ordens(TFrmPesqOrdem& p)
    {
        QStringList l;
        DataSet* d = p.dados();
        for (int r = 0; r < d->recordCount(); ++r)
            l << d->rawValueAt(r, d->fieldIndex("ORDEM")).toString();
        return l;
    }
    static void digita(TFrmPesqOrdem& p, int escolha, const char* texto)
    {
        p.findChild<GrupoOpcoes*>("RgPesquisa")->setItemIndex(escolha);
        QTest::keyClicks(p.findChild<QLineEdit*>("EdPesquisa"), texto);
    }
};
} // namespace

TEST_F(PesqOrdem, OpensOnTheNewestOrdersAndSearchesAsTyped)
{
    TFrmPesqOrdem p;
    p.show();
    EXPECT_EQ(p.windowTitle(), "Pesquisa Ordem de Serviço");
    EXPECT_EQ(ordens(p), (QStringList{"120", "31", "12", "5"}));
    EXPECT_EQ(p.findChild<GrupoOpcoes*>("RgPesquisa")->itemIndex(), 1);
    EXPECT_EQ(p.findChild<QLabel*>("Pesquisa")->text(), "Nome Cliente");

    const struct {
        int escolha;
        const char* texto;
        const char* rotulo;
        int tamanho;
        QStringList achadas;
    } casos[] = {
        {0, "12", "Ordem", 8, {"12", "120"}},
        {1, "ant", "Nome Cliente", 40, {"31"}},
        {2, "ABC", "SSN", 20, {"12"}},
        {3, "lg", "Modelo", 20, {"12"}},
        {4, "X", "Original", 14, {"12"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.escolha);
        digita(p, c.escolha, c.texto);
        EXPECT_EQ(p.findChild<QLabel*>("Pesquisa")->text(), c.rotulo);
        EXPECT_EQ(p.findChild<QLineEdit*>("EdPesquisa")->maxLength(), c.tamanho);
        EXPECT_EQ(p.findChild<QLineEdit*>("EdPesquisa")->text(), QString::fromLatin1(c.texto).toUpper());
        QStringList achadas = ordens(p);
        achadas.sort();
        EXPECT_EQ(achadas, c.achadas);
    }
    // a text that finds nothing, then an empty text, leave the list alone
    digita(p, 1, "ZZ");
    EXPECT_TRUE(ordens(p).isEmpty());
    p.findChild<QLineEdit*>("EdPesquisa")->clear();
    EXPECT_TRUE(ordens(p).isEmpty());
}

TEST_F(PesqOrdem, EnterHandsTheOrderBackAndSairDoesNot)
{
    Parametro = "antes";
    {
        TFrmPesqOrdem p;
        p.show();
        p.findChild<QPushButton*>("BtnSair")->click();
        EXPECT_EQ(Parametro, "antes");
    }
    TFrmPesqOrdem p;
    p.show();
    digita(p, 0, "3");
    QTest::keyClick(p.findChild<QLineEdit*>("EdPesquisa"), Qt::Key_Return);
    EXPECT_EQ(Parametro, "31");
    EXPECT_EQ(p.result(), QDialog::Accepted);
    TFrmPesqOrdem q;
    q.show();
    q.dados()->moveTo(3);
    emit q.findChild<DataGrid*>("DgOrdem")->enterPressed();
    EXPECT_EQ(Parametro, "12");
}

TEST_F(PesqOrdem, TitleClickSortsByThatColumnAndTheNextSearchKeepsIt)
{
    TFrmPesqOrdem p;
    p.show();
    auto* grade = p.findChild<DataGrid*>("DgOrdem");
    grade->clickTitle(1); // client name
    EXPECT_EQ(p.consulta().ordenacao(), "NOMECLI");
    EXPECT_EQ(ordens(p).first(), "31"); // ANTONIO before MARIA
    EXPECT_EQ(ordens(p).size(), 4);
    digita(p, 0, "1");
    EXPECT_TRUE(p.dados()->commandText().endsWith("order by NOMECLI"));
    EXPECT_EQ(p.dados()->recordCount(), 2);
}

TEST_F(PesqOrdem, VehicleShopsSearchPlateAndChassis)
{
    tipo(2);
    TFrmPesqOrdem p;
    p.show();
    auto* rg = p.findChild<GrupoOpcoes*>("RgPesquisa");
    EXPECT_EQ(rg->item(2)->text(), "Placa Veículo");
    EXPECT_EQ(rg->item(4)->text(), "Chassi Veículo");
    auto* modelo = p.findChild<DataGrid*>("DgOrdem")->gridModel();
    EXPECT_EQ(modelo->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Placa Veículo");
    EXPECT_EQ(modelo->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), "Chassi Veículo");
    digita(p, 4, "ch12");
    EXPECT_EQ(p.findChild<QLabel*>("Pesquisa")->text(), "Chassi");
    EXPECT_EQ(ordens(p), (QStringList{"12", "120"}));
    EXPECT_EQ(modelo->data(modelo->index(0, 5), Qt::DisplayRole).toString(), "CH12");
}

TEST_F(PesqOrdem, OrdersWithoutOriginalCodeStandOutWhenAsked)
{
    for (const char* destaca : {"NAO", "SIM"}) {
        sql(QString("update CONFIGURACAO set DESTKORIGINAL = '%1'").arg(destaca));
        TFrmPesqOrdem p;
        auto* modelo = p.findChild<DataGrid*>("DgOrdem")->gridModel();
        for (int r = 0; r < p.dados()->recordCount(); ++r) {
            const bool semCodigo = p.dados()->rawValueAt(r, p.dados()->fieldIndex("CODADCIONAL")).isNull();
            const QColor cor = modelo->data(modelo->index(r, 0), Qt::ForegroundRole).value<QBrush>().color();
            EXPECT_EQ(cor, semCodigo && qstrcmp(destaca, "SIM") == 0 ? QColor(Qt::red) : QColor(Qt::black)) << destaca << r;
        }
    }
}

TEST_F(PesqOrdem, EveryPlanFindsTheSameOrdersInTheSameOrder)
{
    // the count of the probe only chooses how the server finds the rows
    const struct {
        int escolha;
        const char* texto;
        QStringList achadas; // by client code, then as stored
    } casos[] = {
        {0, "12", {"12", "120"}}, {0, "3", {"31"}}, {2, "AB", {"12"}}, {3, "lg", {"12"}}, {4, "x9", {"12"}},
        {0, "9", {}},
    };
    ConsultaOrdem q(1);
    for (const auto& c : casos) {
        const ComandoSql sonda = q.sonda(c.escolha, c.texto);
        ASSERT_FALSE(sonda.sql.isEmpty()) << c.texto;
        EXPECT_EQ(queryValue(Conexao(), sonda.sql, sonda.params).toInt(), c.achadas.size()) << c.texto;
        const ComandoSql inicio = q.sondaInicio(c.escolha, c.texto);
        EXPECT_EQ(queryValue(Conexao(), inicio.sql, inicio.params).toInt(), c.achadas.size()) << c.texto;
        for (const auto& [achados, noInicio] : {std::pair{-1, -1}, std::pair{0, -1},
                                                std::pair{ConsultaOrdem::LimiteSonda, 0},
                                                std::pair{ConsultaOrdem::LimiteSonda, ConsultaOrdem::PaginaInicio}}) {
            const ComandoSql cmd = q.busca(c.escolha, c.texto, achados, noInicio);
            DataSet ds(Conexao(), cmd.sql);
            for (auto it = cmd.params.begin(); it != cmd.params.end(); ++it)
                ds.setParam(it.key(), it.value());
            ds.open();
            QStringList l;
            for (ds.first(); !ds.eof(); ds.next())
                l << ds.field("ORDEM").asString();
            EXPECT_EQ(l, c.achadas) << c.texto << " / " << achados;
        }
    }
}

TEST_F(PesqOrdem, ALongListHasNoLimitAndComesAsItIsScrolled)
{
    for (int n = 1000; n < 1000 + 2 * kLinhasPorPagina + 17; ++n)
        ordem(n, {}, {}, "NAO", 6);
    TFrmPesqOrdem p;
    p.show();
    digita(p, 1, "ANT"); // orders of ANTONIO: 31 and the new ones
    DataSet* d = p.dados();
    EXPECT_EQ(d->recordCount(), kLinhasPorPagina); // the first rows only
    auto* grade = p.findChild<DataGrid*>("DgOrdem");
    grade->setFocus();
    for (int i = 0; i < 2 * kLinhasPorPagina + 20; ++i)
        QTest::keyClick(grade, Qt::Key_Down);
    EXPECT_EQ(d->recordCount(), 2 * kLinhasPorPagina + 18); // every match, reached by scrolling
    QSet<int> vistas;
    for (int r = 0; r < d->recordCount(); ++r)
        vistas << d->rawValueAt(r, d->fieldIndex("ORDEM")).toInt();
    EXPECT_EQ(vistas.size(), 2 * kLinhasPorPagina + 18);
    EXPECT_TRUE(vistas.contains(31));
    EXPECT_EQ(d->recNo(), d->recordCount()); // the cursor followed down to the last row
    QTest::keyClick(grade, Qt::Key_Return);
    EXPECT_EQ(Parametro, d->field("ORDEM").asString());
}
