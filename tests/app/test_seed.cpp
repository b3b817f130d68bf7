// db/seed.sh at the small scale: the volumes it promises and documents that
// pass the program's own checks.
#include "criptografa.h"
#include "database.h"
#include "testsupport.h"
#include "validadores.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

qint64 conta(Connection& c, const char* tabela)
{
    return queryValue(c, QStringLiteral("select count(*) from %1").arg(QLatin1String(tabela))).toLongLong();
}

} // namespace

TEST(Seed, SmallScaleRowCountsAndValidDocuments)
{
    testsupport::ScratchDir dir;
    const QString banco = testsupport::freshDatabase(dir);
    QProcess seed;
    seed.setProcessChannelMode(QProcess::MergedChannels);
    seed.start(QStringLiteral("bash"), {testsupport::sourcePath(QStringLiteral("db/seed.sh")), banco,
                                        QStringLiteral("small")});
    ASSERT_TRUE(seed.waitForFinished(240000));
    const QString saida = QString::fromUtf8(seed.readAll());
    ASSERT_EQ(seed.exitCode(), 0) << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("clientes"))) << "progress is shown";

    Connection c;
    c.open(banco);
    // the large volumes divided by 100 (at least 20 technicians)
    EXPECT_EQ(conta(c, "CLIENTE"), 2000);
    EXPECT_EQ(conta(c, "ORDEM"), 10000);
    EXPECT_EQ(conta(c, "PRODUTO"), 500);
    EXPECT_EQ(conta(c, "TECNICO"), 20);
    EXPECT_EQ(conta(c, "MOV_CAIXA"), 10000);
    EXPECT_EQ(conta(c, "LOG_USUARIO"), 20000);
    // the database can be entered: the first manager TESTE, password 1
    EXPECT_EQ(queryValue(c, "select TIPO from USUARIO where USUARIO = 'TESTE'").toString(), QStringLiteral("GERENTE"));
    EXPECT_EQ(Decifra(queryValue(c, "select SENHA from USUARIO where USUARIO = 'TESTE'").toString()),
              std::optional<QString>(QStringLiteral("1")));
    // every order has its first history note; items, returns, check-lists
    // and the daily cash totals are there
    EXPECT_EQ(queryValue(c, "select count(distinct ORDEM) from HISTORICO").toLongLong(), 10000);
    EXPECT_GT(conta(c, "ORDEMDET"), 5000);
    EXPECT_GT(conta(c, "RETORNO"), 100);
    EXPECT_GT(conta(c, "ORDEM_ANEXO"), 5000);
    EXPECT_GT(conta(c, "TOT_MOVTO"), 1000);
    // an order's client exists; generators continue after the seeded keys
    EXPECT_EQ(queryValue(c, "select count(*) from ORDEM o where not exists "
                            "(select 1 from CLIENTE c where c.CLIENTE = o.CLIENTE)").toLongLong(), 0);
    EXPECT_EQ(queryValue(c, "select gen_id(CLIENTE_CONT, 0) from rdb$database").toLongLong(), 2000);
    EXPECT_EQ(queryValue(c, "select gen_id(ORDEM_CONT, 0) from rdb$database").toLongLong(), 10000);

    Query docs(c, QStringLiteral("select PESSOA, CNPJCPFCLI from CLIENTE"));
    docs.exec();
    int cpfs = 0, cnpjs = 0;
    for (int i = 0; i < docs.rowCount(); ++i) {
        const QString doc = docs.row(i).at(1).toString();
        if (docs.row(i).at(0).toString() == QLatin1String("JURIDICA")) {
            ++cnpjs;
            EXPECT_TRUE(ValidaCNPJ(doc)) << doc.toStdString();
            EXPECT_EQ(doc.size(), 18) << doc.toStdString();
        } else {
            ++cpfs;
            EXPECT_TRUE(ValidaCPF(doc)) << doc.toStdString();
            EXPECT_EQ(doc.size(), 14) << doc.toStdString();
        }
    }
    EXPECT_GT(cpfs, 1500);
    EXPECT_GT(cnpjs, 100);

    // an order's status is one the order form offers
    EXPECT_EQ(queryValue(c, "select count(*) from ORDEM where STATUS not in "
                            "('Execução', 'Garantia', 'Orçamento', 'Retorno')").toLongLong(), 0);
    EXPECT_EQ(queryValue(c, "select count(distinct STATUS) from ORDEM").toLongLong(), 4);
    // phones: ten digits "(99)9999-9999", mobiles eleven "(99)99999-9999"
    EXPECT_EQ(queryValue(c, "select count(*) from CLIENTE where char_length(TELEFONE01CLI) <> 13 "
                            "or position('-' in TELEFONE01CLI) <> 9").toLongLong(), 0);
    EXPECT_EQ(queryValue(c, "select count(*) from CLIENTE where char_length(TELEFONE03CLI) <> 14 "
                            "or position('-' in TELEFONE03CLI) <> 10").toLongLong(), 0);

    // names vary enough for prefixes to select a fraction
    const qint64 comA = queryValue(c, "select count(*) from CLIENTE where NOMECLI starting with 'A'").toLongLong();
    EXPECT_GT(comA, 20);
    EXPECT_LT(comA, 600);

    // a second run refuses a database that already holds clients
    QProcess again;
    again.start(QStringLiteral("bash"), {testsupport::sourcePath(QStringLiteral("db/seed.sh")), banco,
                                         QStringLiteral("small")});
    ASSERT_TRUE(again.waitForFinished(60000));
    EXPECT_NE(again.exitCode(), 0);
}
