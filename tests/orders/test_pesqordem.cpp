#include "consultaordem.h"
#include "controlesordem.h"
#include "datagrid.h"
#include "dataset.h"
#include "ordemteste.h"
#include "pesqcli.h"
#include "pesqordem.h"
#include "pesqproduto.h"

#include <QBrush>
#include <QHash>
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
    // the orders of one name by their number
    EXPECT_TRUE(p.dados()->commandText().endsWith("order by Ordem.NomeCli_Busca, Ordem.Ordem"));
    EXPECT_EQ(p.dados()->recordCount(), 2);
}

TEST_F(PesqOrdem, ADatabaseNotYetUpgradedSortsByTheColumnAloneThroughItsOwnIndex)
{
    // the SSN's indexes as before the orders of a value were sorted by
    // number, and the name's copy without any sort index
    for (const char* ddl :
         {"DROP INDEX IX_ORDEM_SSN_ORDEM", "DROP INDEX IX_ORDEM_SSN_ORDEM_DESC", "CREATE INDEX IX_ORDEM_SSN ON ORDEM (SSN)",
          "CREATE DESCENDING INDEX IX_ORDEM_SSN_DESC ON ORDEM (SSN)", "DROP INDEX IX_ORDEM_NOMECLI_ORDEM",
          "DROP INDEX IX_ORDEM_NOMECLI_ORDEM_DESC"})
        sql(ddl);
    ConsultaOrdem q(1);
    q.leIndices(Conexao());
    EXPECT_FALSE(q.nomeNaOrdem());
    ASSERT_TRUE(q.ordenaPor("SSN"));
    EXPECT_TRUE(q.todas(indexesExist(Conexao(), q.indicesTodas())).sql.endsWith(
        "PLAN JOIN (ORDEM ORDER IX_ORDEM_SSN, CLIENTE INDEX (PK_CLIENTE)) order by Ordem.SSN"));
    ASSERT_TRUE(q.ordenaPor("MODELO"));
    EXPECT_TRUE(q.todas(true).sql.endsWith("order by Ordem.MODELO, Ordem.Ordem"));
    // the form lists them so, and the name from the client table
    TFrmPesqOrdem p;
    p.show();
    auto* grade = p.findChild<DataGrid*>("DgOrdem");
    grade->clickTitle(2); // SSN
    // only 12 has an SSN: the three without one come first, as stored
    EXPECT_EQ(ordens(p), (QStringList{"5", "120", "31", "12"}));
    grade->clickTitle(1); // client name
    EXPECT_TRUE(p.dados()->commandText().contains("order by Cliente.NomeCli")) << p.dados()->commandText().toStdString();
    EXPECT_EQ(ordens(p).first(), "31"); // ANTONIO before MARIA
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
        for (const LeituraBusca achados : {LeituraBusca::Servidor, LeituraBusca::Ordena, LeituraBusca::Filtra,
                                           LeituraBusca::Percorre}) {
            const ComandoSql cmd = q.busca(c.escolha, c.texto, achados);
            DataSet ds(Conexao(), cmd.sql);
            for (auto it = cmd.params.begin(); it != cmd.params.end(); ++it)
                ds.setParam(it.key(), it.value());
            ds.open();
            QStringList l;
            for (ds.first(); !ds.eof(); ds.next())
                l << ds.field("ORDEM").asString();
            EXPECT_EQ(l, c.achadas) << c.texto << " / " << int(achados);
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
    auto* grade = p.findChild<DataGrid*>("DgOrdem");
    // the rows on screen and a little more, not a whole page
    EXPECT_GT(d->recordCount(), testsupport::rowsInView(*grade));
    EXPECT_LT(d->recordCount(), kLinhasPorPagina);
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

namespace {
// Many orders: 1000 to 2199 of MARIA SILVA (model PRO-n, SSN Sn, original
// Kn, open), 3000 to 3599 of ZULMIRA (ZX-n, Zn, Zn, closed); with the
// fixture's 5, 12 (LG 32, abc-1, X9), 120 and 31 (ANTONIO).
struct MuitasOrdens : PesqOrdem {
    void SetUp() override
    {
        PesqOrdem::SetUp();
        sql("insert into CLIENTE (CLIENTE, NOMECLI) values (900, 'ZULMIRA')");
        sql("EXECUTE BLOCK AS DECLARE N INT = 1000; BEGIN WHILE (N < 3600) DO BEGIN "
            "IF (N < 2200) THEN INSERT INTO ORDEM (ORDEM, CLIENTE, MODELO, SSN, CODADCIONAL, CONCLUIDO, PROBLEMA) "
            "VALUES (:N, 5, 'PRO-' || :N, 'S' || :N, 'K' || :N, 'NAO', 'X'); "
            "ELSE IF (N >= 3000) THEN INSERT INTO ORDEM (ORDEM, CLIENTE, MODELO, SSN, CODADCIONAL, CONCLUIDO, PROBLEMA) "
            "VALUES (:N, 900, 'ZX-' || :N, 'Z' || :N, 'Z' || :N, 'SIM', 'X'); "
            "N = N + 1; END END");
    }
};

// The sort orders of the grid's titles: the column, the index that gives
// its order, and that index where the orders carry their client's name.
const struct {
    const char* campo; // "" the order the form opens with
    const char* expressao;
    const char* indice;
    const char* indiceNomeNaOrdem;
} kOrdens[] = {
    {"", "Ordem.Cliente", "IX_ORDEM_CLIENTE", "IX_ORDEM_CLIENTE"},
    {"ORDEM", "Ordem.Ordem", "PK_ORDEM", "PK_ORDEM"},
    {"NOMECLI", "Cliente.NomeCli", "IX_CLIENTE_NOMECLI", "IX_ORDEM_NOMECLI_ORDEM"},
    {"SSN", "Ordem.SSN", "IX_ORDEM_SSN_ORDEM", "IX_ORDEM_SSN_ORDEM"},
    {"MODELO", "Ordem.Modelo", "IX_ORDEM_MODELO_ORDEM", "IX_ORDEM_MODELO_ORDEM"},
    // the flag, and the number within each value
    {"CONCLUIDO", "Ordem.Concluido", "IX_ORDEM_CONCLUIDO_ORDEM", "IX_ORDEM_CONCLUIDO_ORDEM"},
    {"CODADCIONAL", "Ordem.CodAdcional", "IX_ORDEM_CODADCIONAL_ORDEM", "IX_ORDEM_CODADCIONAL_ORDEM"},
};

QList<QVariant> coluna(Query& q, int c)
{
    QList<QVariant> l;
    for (int i = 0; i < q.rowCount(); ++i)
        l << q.row(i).at(c);
    return l;
}
} // namespace

TEST_F(MuitasOrdens, EverySearchKindInEverySortOrderSeeks)
{
    const char* buscados[] = {"ORDEM.ORDEM", "Cliente.NomeCli", "ORDEM.SSN", "ORDEM.MODELO", "Ordem.CodAdcional"};
    // few, many from the first rows on, many spread thin (in the number's order)
    const QStringList textos[] = {{"12", "1", "3"},   {"ANT", "MAR", "ZUL"}, {"ABC", "S", "Z"},
                                  {"LG", "PRO", "ZX"}, {"X9", "K", "Z"}};
    QHash<QString, QHash<int, QVariant>> chaves; // each sort key of every order
    // the client's name read from the client table (a database not yet
    // upgraded) and from its copy on the order
    for (const bool nomeNaOrdem : {false, true})
    for (const auto& o : kOrdens) {
        // in the clients' own order (by code) the name is sought among the
        // clients, in every other order on the orders' copy
        const bool copia = nomeNaOrdem && *o.campo;
        const char* indicesBusca[] = {"IX_ORDEM_ORDEM_UP", copia ? "IX_ORDEM_NOMECLI_UP" : "IX_CLIENTE_NOMECLI_UP",
                                      "IX_ORDEM_SSN_UP", "IX_ORDEM_MODELO_UP", "IX_ORDEM_CODADCIONAL_UP"};
        ConsultaOrdem q(1);
        q.setNomeNaOrdem(nomeNaOrdem);
        q.setPorNumero(ConsultaOrdem::colunasPorNumero());
        if (*o.campo) {
            ASSERT_TRUE(q.ordenaPor(o.campo));
        }
        for (int k = 0; k < 5; ++k) {
            for (const QString& texto : textos[k]) {
                SCOPED_TRACE(QString("%1 / %2 / %3 / %4").arg(nomeNaOrdem).arg(o.campo).arg(k).arg(texto).toStdString());
                const LeituraBusca l = q.leitura(Conexao(), k, texto);
                const ComandoSql c = q.busca(k, texto, l);
                Query b(Conexao(), c.sql);
                b.bind("PCON", c.params.value("PCON"));
                b.setCapturePlan(true);
                b.exec();
                const QString plano = b.plan();
                EXPECT_FALSE(plano.contains("NATURAL")) << plano.toStdString();
                // the client code of a client-name search in the client
                // table is the client's own key
                const QString indiceOrdem = k == 1 && !*o.campo ? "PK_CLIENTE" : nomeNaOrdem ? o.indiceNomeNaOrdem : o.indice;
                const QString busca = indicesBusca[k];
                switch (l) {
                case LeituraBusca::Navega:
                    EXPECT_TRUE(plano.contains("ORDER " + busca)) << plano.toStdString();
                    break;
                case LeituraBusca::Ordena:
                    EXPECT_TRUE(plano.contains("SORT (JOIN (") && plano.contains("INDEX (" + busca + ")"))
                        << plano.toStdString();
                    break;
                case LeituraBusca::Filtra:
                    EXPECT_TRUE(plano.contains("ORDER " + indiceOrdem + " INDEX (" + busca + ")")) << plano.toStdString();
                    break;
                case LeituraBusca::Percorre: {
                    // the sort order's index alone, only where a screen lies
                    // among its first rows
                    EXPECT_TRUE(plano.contains("ORDER " + indiceOrdem + ",")) << plano.toStdString();
                    const ComandoSql inicio = q.sondaInicio(k, texto);
                    EXPECT_GE(queryValue(Conexao(), inicio.sql, inicio.params).toInt(),
                              q.mesmaTabela(k) ? RegraLeitura::MinimoInicio : RegraLeitura::MinimoOutraTabela);
                    break;
                }
                case LeituraBusca::Servidor: ADD_FAILURE() << "a typed beginning must be sought"; break;
                }
                // the rows of the plain statement, in the sort order (by the
                // upper-case value when sorted by the searched column)
                const QString chave = l == LeituraBusca::Navega ? QString("UPPER(%1)").arg(buscados[k]) : o.expressao;
                Query r(Conexao(), QString("select Ordem.Ordem, %1 from ORDEM join CLIENTE on ORDEM.CLIENTE = "
                                           "CLIENTE.CLIENTE where UPPER(%2) LIKE UPPER(:T) || '%' order by 2, 1")
                                       .arg(chave, buscados[k]));
                r.bind("T", texto);
                r.exec();
                EXPECT_GT(r.rowCount(), 0);
                QList<QVariant> achadas = coluna(b, 0);
                std::sort(achadas.begin(), achadas.end(), [](const QVariant& a, const QVariant& c) {
                    return a.toInt() < c.toInt();
                });
                QList<QVariant> esperadas = coluna(r, 0);
                std::sort(esperadas.begin(), esperadas.end(), [](const QVariant& a, const QVariant& c) {
                    return a.toInt() < c.toInt();
                });
                EXPECT_EQ(achadas, esperadas);
                // the sort key, row by row, as the plain statement orders it
                if (!chaves.contains(chave)) {
                    Query t(Conexao(), QString("select Ordem.Ordem, %1 from ORDEM join CLIENTE on ORDEM.CLIENTE = "
                                               "CLIENTE.CLIENTE").arg(chave));
                    t.exec();
                    for (int i = 0; i < t.rowCount(); ++i)
                        chaves[chave].insert(t.row(i).at(0).toInt(), t.row(i).at(1));
                }
                QList<QVariant> vistas;
                for (const QVariant& n : coluna(b, b.columnIndex("ORDEM")))
                    vistas << chaves[chave].value(n.toInt());
                EXPECT_EQ(vistas, coluna(r, 1));
            }
        }
    }
}

TEST_F(MuitasOrdens, EveryOrderAfterATitleClickIsReadInTheSortIndexOrder)
{
    // every order (no search typed) in each clicked title's order: read
    // through that column's index, never sorted whole, same rows and keys
    for (const auto& o : kOrdens) {
        if (!*o.campo)
            continue; // a title was clicked
        for (const bool nomeNaOrdem : {false, true}) {
        SCOPED_TRACE(QString("%1 / %2").arg(o.campo).arg(nomeNaOrdem).toStdString());
        ConsultaOrdem q(1);
        q.setNomeNaOrdem(nomeNaOrdem);
        q.setPorNumero(ConsultaOrdem::colunasPorNumero());
        ASSERT_TRUE(q.ordenaPor(o.campo));
        ASSERT_TRUE(indexesExist(Conexao(), q.indicesTodas()));
        Query b(Conexao(), q.todas(true).sql);
        b.setCapturePlan(true);
        b.exec();
        EXPECT_TRUE(b.plan().contains(QString("ORDER ") + (nomeNaOrdem ? o.indiceNomeNaOrdem : o.indice)))
            << b.plan().toStdString();
        EXPECT_FALSE(b.plan().contains("SORT")) << b.plan().toStdString();
        EXPECT_FALSE(b.plan().contains("NATURAL")) << b.plan().toStdString();
        Query r(Conexao(), QString("select %1 from ORDEM join CLIENTE on ORDEM.CLIENTE = CLIENTE.CLIENTE order by 1")
                               .arg(o.expressao));
        r.exec();
        ASSERT_EQ(b.rowCount(), 1804); // 1200 + 600 + the fixture's 4
        EXPECT_EQ(coluna(b, b.columnIndex(QString(o.expressao).section('.', 1).toUpper())), coluna(r, 0));
        }
    }
    // a database without the index is read without naming it
    EXPECT_FALSE(indexesExist(Conexao(), {"IX_ORDEM_SSN_ORDEM", "IX_QUE_NAO_EXISTE"}));
    ConsultaOrdem q(1);
    ASSERT_TRUE(q.ordenaPor("SSN"));
    EXPECT_FALSE(q.todas(false).sql.contains("PLAN"));
    // the form reads it so after a click on the title
    TFrmPesqOrdem p;
    p.show();
    p.findChild<DataGrid*>("DgOrdem")->clickTitle(1); // client name, on the orders themselves
    EXPECT_TRUE(p.dados()->commandText().contains("PLAN JOIN (ORDEM ORDER IX_ORDEM_NOMECLI_ORDEM, CLIENTE INDEX (PK_CLIENTE))"))
        << p.dados()->commandText().toStdString();
    EXPECT_EQ(ordens(p).first(), "31"); // ANTONIO first
}

TEST_F(MuitasOrdens, TheCountsChooseTheWayAsWorkedOut)
{
    using L = LeituraBusca;
    // the way with the client's name read from the client table, and from
    // its copy on the order
    const struct {
        const char* campo;
        int escolha;
        const char* texto;
        L esperada;
        L nomeNaOrdem;
    } casos[] = {
        {"", 3, "LG", L::Ordena, L::Ordena},         // one order
        {"ORDEM", 3, "PRO", L::Percorre, L::Percorre}, // 196 of the first 200 by number
        {"ORDEM", 3, "ZX", L::Filtra, L::Filtra},    // 600, none among the first 200
        // no ORDEM index gives the client's name order; the copy's does,
        // and its first 200 (ANTONIO's and MARIA's) hold no ZX
        {"NOMECLI", 3, "ZX", L::Ordena, L::Filtra},
        {"MODELO", 3, "ZX", L::Navega, L::Navega},
        {"MODELO", 3, "Z%X", L::Navega, L::Navega},  // "Z" sought, in its own order
        {"", 1, "ZUL", L::Filtra, L::Filtra},        // ZULMIRA's orders after MARIA's 1203 by client code
        // the 300 first by number hold no ZULMIRA; neither do the 200 first
        {"ORDEM", 1, "ZUL", L::Ordena, L::Filtra},
        {"ORDEM", 1, "MAR", L::Percorre, L::Percorre},
        {"ORDEM", 0, "3", L::Filtra, L::Filtra},     // 31 and 3000 to 3599
        {"ORDEM", 0, "12", L::Ordena, L::Ordena},    // 12, 120, 1200 to 1299
        {"NOMECLI", 1, "ZUL", L::Navega, L::Navega},
        // one match: a pattern is counted whole, and its few orders
        // sought and sorted
        {"ORDEM", 3, "ZX%3599", L::Ordena, L::Ordena},
        {"ORDEM", 3, "ZX%3", L::Filtra, L::Filtra}, // all 600, none among the first 200
        {"MODELO", 3, "ZX%3599", L::Ordena, L::Ordena}, // in its own order too
        {"", 3, "%X", L::Servidor, L::Servidor},     // nothing to seek
    };
    for (const bool nomeNaOrdem : {false, true}) {
        for (const auto& c : casos) {
            ConsultaOrdem q(1);
            q.setNomeNaOrdem(nomeNaOrdem);
            q.setPorNumero(ConsultaOrdem::colunasPorNumero());
            if (*c.campo) {
                ASSERT_TRUE(q.ordenaPor(c.campo));
            }
            EXPECT_EQ(q.leitura(Conexao(), c.escolha, c.texto), nomeNaOrdem ? c.nomeNaOrdem : c.esperada)
                << c.campo << " " << c.texto << " " << nomeNaOrdem;
        }
    }
}

TEST_F(MuitasOrdens, TheFormReadsEachSearchTheWayTheRuleChooses)
{
    TFrmPesqOrdem p;
    p.show();
    auto* grade = p.findChild<DataGrid*>("DgOrdem");
    grade->clickTitle(3); // Modelo
    digita(p, 3, "zx-31");
    // sorted by the searched model itself: its index, in order
    EXPECT_TRUE(p.dados()->commandText().contains("PLAN JOIN (ORDEM ORDER IX_ORDEM_MODELO_UP, CLIENTE INDEX (PK_CLIENTE)) "
                                                  "order by UPPER(ORDEM.MODELO)"));
    EXPECT_EQ(ordens(p).mid(0, 3), (QStringList{"3100", "3101", "3102"}));
    grade->clickTitle(0); // Ordem
    digita(p, 3, "zx");
    // 600 models ZX, none among the first 1000 orders by number
    EXPECT_TRUE(p.dados()->commandText().contains("PLAN JOIN (ORDEM ORDER PK_ORDEM INDEX (IX_ORDEM_MODELO_UP), "));
    EXPECT_EQ(ordens(p).first(), "3000");
}

// Typing on, the form keeps the last keystroke's counts where they answer:
// after every key, title click, erased key and change of search kind its
// statement is the one fresh counts choose.
TEST_F(MuitasOrdens, TypingOnReadsEachSearchAsFreshCountsWould)
{
    // 300 more ZX models, 5000 to 5299 of AAAA: the last orders by number,
    // the first by client name
    sql("insert into CLIENTE (CLIENTE, NOMECLI) values (901, 'AAAA')");
    sql("EXECUTE BLOCK AS DECLARE N INT = 5000; BEGIN WHILE (N < 5300) DO BEGIN "
        "INSERT INTO ORDEM (ORDEM, CLIENTE, MODELO, SSN, CODADCIONAL, CONCLUIDO, PROBLEMA) "
        "VALUES (:N, 901, 'ZX-' || :N, 'A' || :N, 'A' || :N, 'NAO', 'X'); N = N + 1; END END");
    TFrmPesqOrdem p;
    p.show();
    auto* grade = p.findChild<DataGrid*>("DgOrdem");
    auto* rg = p.findChild<GrupoOpcoes*>("RgPesquisa");
    auto* edit = p.findChild<QLineEdit*>("EdPesquisa");
    const testsupport::PassoBusca passos[] = {
        {-1, 3, "PRO%1"},   // many "PRO", some among the first rows
        {0, -1, "2"},       // sorted by number: "PRO%12"
        {-1, -1, "", true}, // "PRO%1" again
        {4, -1, "0"},       // by status: "PRO%10"
        {-1, 3, "ZX%5"},    // a kind chosen again clears the text
        {2, -1, "9"},       // by SSN: "ZX%59"
        {-1, 3, "Z"},       // by SSN, none among the first rows
        {0, -1, "X"},       // by number: "ZX", none among the first rows either
        {1, -1, "-"},       // by client name: AAAA's first, "ZX-" all of them
        {-1, 1, "ZU"},      // the client's name
        {0, -1, "L"},
        {-1, 0, "3"},       // the number
        {2, -1, "0"},
        // past a beginning whose count falls below the limit, kept while
        // typing on: 1,000 models "PRO-1", 100 "PRO-10"
        {0, 3, "PRO-105"},  // by number
        {1, 3, "PRO%555"},  // by client name: the pattern, 1,200 "PRO%", fewer "PRO%55"
        {2, 0, "120"},      // by SSN, the number: 1,000 and more "1", 102 "12"
        {3, 3, "PRO%55"},   // by the model itself: the pattern counted, then sought and sorted
    };
    for (const auto& passo : passos) {
        if (passo.titulo >= 0)
            grade->clickTitle(passo.titulo);
        if (passo.tipo >= 0)
            rg->setItemIndex(passo.tipo);
        testsupport::digitaTeclaATecla(edit, passo.teclas, passo.apaga, [&] {
            const QString texto = edit->text();
            const int escolha = rg->itemIndex();
            const ConsultaOrdem& c = p.consulta();
            EXPECT_EQ(p.dados()->commandText(), c.busca(escolha, texto, c.leitura(Conexao(), escolha, texto)).sql)
                << texto.toStdString() << " sorted by " << c.ordenacao().toStdString();
        });
    }
}

TEST_F(MuitasOrdens, AnOrderCarriesItsClientsNameThroughRenamesAndChanges)
{
    // stored with a client, moved to another, the client renamed: the copy
    // follows each, and the form finds the orders by the name as it is now
    sql("insert into ORDEM (ORDEM, CLIENTE, PROBLEMA) values (4000, 6, 'X')");
    EXPECT_EQ(queryValue(Conexao(), "select NOMECLI_BUSCA from ORDEM where ORDEM = 4000").toString(), "ANTONIO");
    sql("update ORDEM set CLIENTE = 900 where ORDEM = 4000");
    EXPECT_EQ(queryValue(Conexao(), "select NOMECLI_BUSCA from ORDEM where ORDEM = 4000").toString(), "ZULMIRA");
    sql("update CLIENTE set NOMECLI = 'Zenaide Prado' where CLIENTE = 900");
    EXPECT_EQ(queryValue(Conexao(), "select count(*) from ORDEM where CLIENTE = 900 and NOMECLI_BUSCA = 'Zenaide Prado'")
                  .toInt(),
              601);
    TFrmPesqOrdem p;
    p.show();
    ASSERT_TRUE(p.consulta().nomeNaOrdem());
    p.findChild<DataGrid*>("DgOrdem")->clickTitle(0); // by number
    digita(p, 1, "zenaide p");
    EXPECT_EQ(ordens(p).mid(0, 2), (QStringList{"3000", "3001"}));
    p.dados()->fetchAll();
    EXPECT_EQ(p.dados()->recordCount(), 601);
    EXPECT_EQ(ordens(p).last(), "4000");
    EXPECT_EQ(p.dados()->rawValueAt(600, p.dados()->fieldIndex("NOMECLI")).toString(), "Zenaide Prado");
    QTest::keyClicks(p.findChild<QLineEdit*>("EdPesquisa"), QString(QChar(' ')) + "X");
    EXPECT_EQ(p.dados()->recordCount(), 0);
}

TEST_F(MuitasOrdens, EveryOrderClientAndProductInATextsOrderSpanTheirSizeAtTheEnd)
{
    // clients 2, 3, 4 and 7 to 400 besides the fixture's 1, 5, 6 and 900:
    // 401 clients coded 1 to 900; and 333 products more than the fixture's
    sql("EXECUTE BLOCK AS DECLARE N INT = 2; BEGIN WHILE (N <= 400) DO BEGIN "
        "IF (N NOT IN (5, 6)) THEN INSERT INTO CLIENTE (CLIENTE, NOMECLI) VALUES (:N, 'CLIENTE ' || :N); "
        "N = N + 1; END END");
    const int produtos = queryValue(Conexao(), "select count(*) from PRODUTO").toInt() + 333;
    sql("EXECUTE BLOCK AS DECLARE N INT = 1; BEGIN WHILE (N <= 333) DO BEGIN "
        "INSERT INTO PRODUTO (CODIGO, COD_PROD, DESCRICAO) VALUES ('Q' || :N, :N, 'PECA ' || :N); "
        "N = N + 1; END END");
    TFrmPesqOrdem ordens;
    TFrmPesquisa clientes(nullptr);
    TFrmPesqProduto pecas(nullptr);
    const struct {
        const char* lista;
        QDialog* form;
        const char* grade;
        const char* dados;
        int titulo;     // the text column clicked
        int tamanho;    // the numbers' span: last - first + 1
        int linhas;     // the rows there are
        const char* ultima;   // the last order and the one before, when an order list
        const char* penultima;
    } casos[] = {
        // abc-1 (small letters after the capitals), then Z3599
        {"orders by SSN", &ordens, "DgOrdem", "CdsOrdem", 2, 3599 - 5 + 1, 1804, "12", "3599"},
        {"clients by name", &clientes, "DgPesCli", "CdsPesqCli", 1, 900 - 1 + 1, 401, nullptr, nullptr},
        // the products are counted
        {"products by description", &pecas, "DgProduto", "CdsProduto", 1, produtos, produtos, nullptr, nullptr},
        // the flag's two values sorted by the number within each: the last
        // of the 600 closed orders (3000 to 3599) ends the list from the
        // start, and read from the end it comes first (it came 3000, 3001,
        // ... from the end before, and scrolling past the open orders read
        // every order at once)
        {"orders by status", &ordens, "DgOrdem", "CdsOrdem", 4, 3599 - 5 + 1, 1804, "3599", "3598"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.lista);
        c.form->show();
        auto* grade = c.form->findChild<DataGrid*>(c.grade);
        auto* ds = c.form->findChild<DataSet*>(c.dados);
        ASSERT_TRUE(grade && ds);
        grade->clickTitle(c.titulo);
        grade->setFocus();
        QTest::keyClick(grade, Qt::Key_End, Qt::ControlModifier);
        // the text's values do not tell the size, the numbers' span does
        EXPECT_EQ(ds->recordCount(), c.tamanho);
        EXPECT_FALSE(ds->sizeExact());
        if (c.ultima) {
            EXPECT_EQ(ds->field("ORDEM").asString(), c.ultima);
            const int n = ds->recordCount();
            EXPECT_EQ(ds->rawValueAt(n - 2, ds->fieldIndex("ORDEM")).toString(), c.penultima);
            // the rows just past the 1204 open orders, read from the start,
            // are not among those read from the end: the two ends have not
            // met, and nothing more was read
            ds->loadRows(1204, 1250);
            EXPECT_FALSE(ds->sizeExact());
            EXPECT_EQ(ds->recordCount(), c.tamanho);
        }
        // walked up from the end, every row once, and the size exact
        QSet<QString> vistos;
        int passos = 0;
        for (; !ds->bof(); ds->prior(), ++passos)
            vistos.insert(ds->field(ds == ordens.dados() ? "ORDEM" : ds == pecas.dados() ? "CODIGO" : "CLIENTE").asString());
        EXPECT_EQ(passos, c.linhas);
        EXPECT_EQ(vistos.size(), c.linhas);
        EXPECT_TRUE(ds->sizeExact());
        EXPECT_EQ(ds->recordCount(), c.linhas);
        c.form->hide();
    }
}
