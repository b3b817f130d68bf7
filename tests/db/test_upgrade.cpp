// Databases of earlier releases, and a database holding only the program's
// own tables and columns, brought to this release's schema by db/upgrade.sh;
// the version check of the start-up; every search form on an upgraded
// database.
#include "conacesso.h"
#include "campodata.h"
#include "consultaordem.h"
#include "controlesordem.h"
#include "database.h"
#include "datagrid.h"
#include "dataset.h"
#include "dialogs.h"
#include "pesqcli.h"
#include "pesqmovcaixa.h"
#include "pesqordem.h"
#include "pesqproduto.h"
#include "pesqtecnico.h"
#include "pesqusuario.h"
#include "rotinas.h"
#include "testsupport.h"
#include "versaobanco.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Outcome of one child process: the exit code, or -1 when the process crashed or timed out,
// together with its standard output and error merged into one text.
struct Execucao {
    int codigo = -1;
    QString saida;
};

// Runs a program with `entrada` as its standard input and returns its code and text. It waits up
// to 120 s for the program to finish. On a timeout it kills the process, gives it 5 s to go, and
// returns -1 with "timed out", so any check that the code is 0 fails.
Execucao roda(const QString& programa, const QStringList& args, const QByteArray& entrada = {})
{
    QProcess p;
    // The error messages from isql-fb or the upgrade script land in `saida`, which the tests
    // search and print when a check fails.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, args);
    p.waitForStarted(10000);
    p.write(entrada);
    // Closing stdin gives the child an end of input. Without it, isql-fb would keep waiting for
    // more statements until the 120 s limit.
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(5000);
        return {-1, QStringLiteral("timed out")};
    }
    // The exit code counts only on a normal exit, so a crash also reads as -1. The whole merged
    // output is decoded as UTF-8.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

// A new database file made from a schema script, as the release that shipped
// it did, and then `depois` (the years of use: rows, and the changes a shop
// made to its tables).
QString criaDeEsquema(const testsupport::ScratchDir& dir, const QString& nome, const QString& esquema,
                      const QByteArray& depois = {})
{
    // The new database file goes inside the scratch directory under the given name.
    const QString banco = dir.file(nome);
    QFile f(esquema);
    // An unreadable schema script gives an empty path, and isql-fb is never run.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The script is built as dialect 3, then CREATE DATABASE with 8 KB pages and UTF8 as the
    // default character set, then the schema text, then `depois`. CREATE DATABASE also connects
    // isql-fb to the new file, so every later statement works on it. The final COMMIT keeps the
    // rows and changes made in `depois`.
    const QByteArray sql = "SET SQL DIALECT 3;\nCREATE DATABASE '" + banco.toUtf8()
        + "' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;\n" + f.readAll() + depois + "\nCOMMIT;\n";
    // -q quiets the banner, -ch UTF8 sets the client character set, and -bail stops at the first
    // failing statement. With -bail a broken fixture shows up as a nonzero code instead of a
    // half-built database.
    const Execucao e = roda(QStringLiteral("isql-fb"), {"-q", "-ch", "UTF8", "-bail"}, sql);
    // A bad build is reported together with the isql output, but the path is still returned, and
    // the caller's later checks show the effect.
    EXPECT_EQ(e.codigo, 0) << e.saida.toStdString();
    return banco;
}

// Runs upgrade.sh from `pastaDb` on one database file. By default that is the db folder of the
// sources; one test passes a copy that holds an extra step.
Execucao atualiza(const QString& banco, const QString& pastaDb = testsupport::sourcePath(QStringLiteral("db")))
{
    return roda(pastaDb + QStringLiteral("/upgrade.sh"), {banco});
}

// Everything the schema defines, one line per object, in a fixed order:
// columns with their types (type, sub-type, length in characters or bytes,
// precision, scale, character set, required), keys, indexes with their
// columns or expressions, generators, triggers and procedures.  A column that a database
// made now has wider than an upgraded one shows up here, so that a widening
// cannot be left without its upgrade step.
QStringList esquema(const QString& banco)
{
    // Opens a connection of its own to the given database; it ends when the function returns.
    Connection c;
    c.open(banco);
    QStringList l;
    // Appends the first column of every row of a query, with runs of whitespace collapsed. Padding
    // of the system tables' CHAR columns then does not make two equal lines differ.
    const auto junta = [&](const QString& sql) {
        Query q(c, sql);
        q.exec();
        for (int i = 0; i < q.rowCount(); ++i)
            l << q.row(i).at(0).toString().simplified();
    };
    // Lists the user columns only, since the system flag must be 0. The length in characters is
    // preferred to the length in bytes, so a UTF8 column reads the same in both databases. Each
    // line looks like "TABLE.COLUMN type T/S length L precision P scale S charset C", with " NOT
    // NULL" appended when the column is required.
    junta(QStringLiteral(
        "SELECT TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME) || ' type ' || F.RDB$FIELD_TYPE || '/'"
        " || COALESCE(F.RDB$FIELD_SUB_TYPE, 0) || ' length ' || COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH)"
        " || ' precision ' || COALESCE(F.RDB$FIELD_PRECISION, 0) || ' scale ' || COALESCE(F.RDB$FIELD_SCALE, 0)"
        " || ' charset ' || COALESCE(F.RDB$CHARACTER_SET_ID, 0) || IIF(RF.RDB$NULL_FLAG = 1, ' NOT NULL', '')"
        " FROM RDB$RELATION_FIELDS RF"
        " JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE COALESCE(RF.RDB$SYSTEM_FLAG, 0) = 0"
        " ORDER BY 1"));
    // Only primary keys and unique constraints are listed, each with its table. Foreign keys and
    // checks are not compared.
    junta(QStringLiteral("SELECT TRIM(RDB$CONSTRAINT_NAME) || ' ' || TRIM(RDB$CONSTRAINT_TYPE) || ' '"
                         " || TRIM(RDB$RELATION_NAME) FROM RDB$RELATION_CONSTRAINTS"
                         " WHERE RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE') ORDER BY 1"));
    // For each index: its table, unique flag, index type (ascending or descending), expression
    // source, and its segment columns. Indexes whose names start with RDB$ are skipped; those are
    // names the database generated for constraints, and they can differ between two databases with
    // the same objects.
    junta(QStringLiteral(
        "SELECT TRIM(I.RDB$INDEX_NAME) || ' ' || TRIM(I.RDB$RELATION_NAME) || ' ' || COALESCE(I.RDB$UNIQUE_FLAG, 0)"
        " || ' ' || COALESCE(I.RDB$INDEX_TYPE, 0) || ' ' || COALESCE(I.RDB$EXPRESSION_SOURCE, '') || ' '"
        " || COALESCE((SELECT LIST(TRIM(S.RDB$FIELD_NAME)) FROM RDB$INDEX_SEGMENTS S"
        " WHERE S.RDB$INDEX_NAME = I.RDB$INDEX_NAME), '')"
        " FROM RDB$INDICES I WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 AND I.RDB$INDEX_NAME NOT STARTING WITH 'RDB$'"
        " ORDER BY 1"));
    // Each user generator by name only. Its current value is not part of the comparison.
    junta(QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"
                         " ORDER BY 1"));
    // Each trigger with its table and its type number. Its body is not compared.
    junta(QStringLiteral("SELECT TRIM(RDB$TRIGGER_NAME) || ' ' || TRIM(RDB$RELATION_NAME) || ' ' || RDB$TRIGGER_TYPE"
                         " FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
    // the upgrade's own procedures are gone once it ends
    junta(QStringLiteral("SELECT 'procedure ' || TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES"
                         " WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
    // Sorting makes the result independent of the order of the queries and of their rows. Repeated
    // lines stay in the list, and `diferenca` reports them.
    l.sort();
    return l;
}

// What one schema has and the other lacks ("" when they are the same).
std::string diferenca(const QStringList& tem, const QStringList& esperado)
{
    // Each line of `tem` missing from `esperado` becomes "+ line", and each line of `esperado`
    // missing from `tem` becomes "- line". Example: tem {A, B} and esperado {B, C} give "+ A\n-
    // C".
    QStringList d;
    for (const QString& l : tem)
        if (!esperado.contains(l))
            d << QStringLiteral("+ ") + l;
    for (const QString& l : esperado)
        if (!tem.contains(l))
            d << QStringLiteral("- ") + l;
    // contains() ignores how often a line occurs. tem {A, A, B} against esperado {A, B, B} gives
    // no +/- line yet the lists differ, so that case gets its own line instead of "".
    if (d.isEmpty() && tem != esperado)
        d << QStringLiteral("the same lines, some repeated");
    // Returned as a std::string, so EXPECT_EQ against "" prints every differing line when it
    // fails.
    return d.join(QLatin1Char('\n')).toStdString();
}

// Fixture shared by the upgrade tests. Each test gets a fresh scratch directory `dir`, and
// anterior() and soTabelas() give the paths of the two fixture schema scripts.
struct Atualizacao : ::testing::Test {
    testsupport::ScratchDir dir;
    QString anterior() { return testsupport::sourcePath(QStringLiteral("tests/db/fixtures/schema-previous-release.sql")); }
    QString soTabelas() { return testsupport::sourcePath(QStringLiteral("tests/db/fixtures/schema-part-only.sql")); }
    // the schema of a database made now
    QStringList atual()
    {
        // Static, so the fresh database is built and read once, on the first call in the test
        // process. Every later test compares against that same list, even though it has a scratch
        // directory of its own.
        static const QStringList e = esquema(testsupport::freshDatabase(dir, QStringLiteral("atual.fdb")));
        return e;
    }
};

// The highest four-digit prefix among db/upgrades/NNNN-*.sql must equal the version the program
// expects, and a newly made database must already carry that version.
TEST_F(Atualizacao, TheBuildExpectsTheHighestStepOfDbUpgrades)
{
    int maior = 0;
    // The glob needs four digits and a dash. The prefix becomes the step number: "0012-x.sql"
    // gives 12, and `maior` keeps the largest.
    for (const QString& f : QDir(testsupport::sourcePath(QStringLiteral("db/upgrades")))
                                .entryList({QStringLiteral("[0-9][0-9][0-9][0-9]-*.sql")}, QDir::Files))
        maior = std::max(maior, f.left(4).toInt());
    // At least one step must be found. A wrong folder would leave `maior` at 0, and the next check
    // could then pass against an expected version of 0.
    EXPECT_GE(maior, 1);
    EXPECT_EQ(VersaoEsperadaBanco(), maior);
    // a database made now is at that version
    Connection c;
    c.open(testsupport::freshDatabase(dir));
    EXPECT_EQ(LeVersaoBanco(c), maior);
    // For a database at the expected version the check returns an empty string: no warning, no
    // refusal.
    EXPECT_EQ(VerificaVersaoBanco(c), QString());
}

// Both fixtures start at version 0 and the upgrade brings them to the schema of a newly made
// database. Its output names the first step, an index it adds, and the final version. A second run
// reports nothing to do and leaves the schema and the version as they are.
TEST_F(Atualizacao, PreviousReleaseAndBareDatabasesReachTheCurrentSchemaAndASecondRunChangesNothing)
{
    for (const QString& fixture : {anterior(), soTabelas()}) {
        // Each failure is labelled with the fixture that produced it.
        SCOPED_TRACE(fixture.toStdString());
        const QString banco = criaDeEsquema(dir, QFileInfo(fixture).baseName() + QStringLiteral(".fdb"), fixture);
        {
            // The block closes this connection before upgrade.sh works on the same file.
            Connection c;
            c.open(banco);
            EXPECT_EQ(LeVersaoBanco(c), 0); // made before versions
        }
        Execucao e = atualiza(banco);
        // ASSERT stops here, since every later check assumes the upgrade succeeded.
        ASSERT_EQ(e.codigo, 0) << e.saida.toStdString();
        EXPECT_TRUE(e.saida.contains(QStringLiteral("upgrade: step 0001-"))) << e.saida.toStdString();
        EXPECT_TRUE(e.saida.contains(QStringLiteral("+ index IX_ORDEM_ORDEM_UP on ORDEM"))) << e.saida.toStdString();
        // The message carries the expected version: for N it reads "is now at schema version N".
        EXPECT_TRUE(e.saida.contains(QStringLiteral("is now at schema version %1").arg(VersaoEsperadaBanco())));
        EXPECT_EQ(diferenca(esquema(banco), atual()), "");

        // The second run over an already upgraded database must be a no-op.
        e = atualiza(banco);
        ASSERT_EQ(e.codigo, 0) << e.saida.toStdString();
        EXPECT_TRUE(e.saida.contains(QStringLiteral("nothing to do"))) << e.saida.toStdString();
        EXPECT_EQ(diferenca(esquema(banco), atual()), "");
        Connection c;
        c.open(banco);
        EXPECT_EQ(LeVersaoBanco(c), VersaoEsperadaBanco());
    }
}

// A newly made database is marked as version 0, so every step runs again over objects that already
// exist. Each step must accept its work being done already and leave the database as a newly made
// one.
TEST_F(Atualizacao, TheStepsOverACurrentSchemaLeaveItAsItIs)
{
    const QString banco = testsupport::freshDatabase(dir, QStringLiteral("zerada.fdb"));
    {
        Connection c;
        c.open(banco);
        // No WHERE clause, so every row of VERSAO_BANCO is set to 0.
        execSql(c, QStringLiteral("UPDATE VERSAO_BANCO SET VERSAO = 0"));
    }
    const Execucao e = atualiza(banco);
    ASSERT_EQ(e.codigo, 0) << e.saida.toStdString();
    // every step runs again over what the database has, and the database
    // ends as it was
    const int passos = int(QDir(testsupport::sourcePath(QStringLiteral("db/upgrades")))
                               .entryList({QStringLiteral("[0-9][0-9][0-9][0-9]-*.sql")}, QDir::Files)
                               .size());
    EXPECT_EQ(e.saida.count(QStringLiteral("upgrade: step ")), passos) << e.saida.toStdString();
    EXPECT_TRUE(e.saida.contains(QStringLiteral("upgrade: step 0001-"))) << e.saida.toStdString();
    EXPECT_EQ(diferenca(esquema(banco), atual()), "");
}

// Rows stored in the bare schema survive the upgrade. After it, the database gives the log keys,
// the phone and log code columns are wider, and the per-day cash rows are built from the existing
// movements and kept in step with later ones.
TEST_F(Atualizacao, ABareDatabaseKeepsItsRowsAndItsKeysAreGivenByTheDatabaseAfterwards)
{
    const QString banco = criaDeEsquema(dir, QStringLiteral("tabelas.fdb"), soTabelas());
    {
        Connection c;
        c.open(banco);
        // the program sends these keys as 1
        for (const char* opcao : {"INC", "ALT", "EXC"})
            execSql(c, QStringLiteral("INSERT INTO LOG_USUARIO (CODIGO, OPCAO, TABELA, DATA) VALUES (1, :O, 'Ordem', "
                                      "CURRENT_DATE)"),
                    {{QStringLiteral("O"), QString::fromLatin1(opcao)}});
        // The stored phone, "(11)3333-4444", is 13 characters long.
        execSql(c, QStringLiteral("INSERT INTO CLIENTE (CLIENTE, NOMECLI, TELEFONE01CLI) VALUES (7, 'ANA', "
                                  "'(11)3333-4444')"));
        // cash movements: two on the 2nd, one on the 3rd
        for (const char* m : {"'2026-03-02', '08:00', 'R', 10", "'2026-03-02', '09:00', 'P', 4",
                              "'2026-03-03', '08:00', 'R', 7"})
            execSql(c, QStringLiteral("INSERT INTO MOV_CAIXA (DATA_MOV, HORA, TIPO, VALOR, CAIXA, TERMINAL) "
                                      "VALUES (%1, 1, 1)")
                           .arg(QLatin1String(m)));
    }
    // The upgrade runs over the rows just stored.
    const Execucao e = atualiza(banco);
    ASSERT_EQ(e.codigo, 0) << e.saida.toStdString();
    // The upgrade prints each column it adds or changes, with the new type.
    EXPECT_TRUE(e.saida.contains(QStringLiteral("+ column CLIENTE.TELEFONE01CLI VARCHAR(14)"))) << e.saida.toStdString();
    EXPECT_TRUE(e.saida.contains(QStringLiteral("+ column LOG_USUARIO.COD_CAD_TABELA VARCHAR(40)")))
        << e.saida.toStdString();
    Connection c;
    c.open(banco);
    // All three log rows went in with key 1. After the upgrade they have three distinct keys, and
    // the ORDER BY inside the LIST below shows that all three operations were kept.
    EXPECT_EQ(queryValue(c, QStringLiteral("SELECT COUNT(DISTINCT CODIGO) FROM LOG_USUARIO")).toInt(), 3);
    EXPECT_EQ(queryValue(c, QStringLiteral("SELECT LIST(OPCAO) FROM (SELECT OPCAO FROM LOG_USUARIO ORDER BY OPCAO)"))
                  .toString(),
              QStringLiteral("ALT,EXC,INC"));
    // a new row sent with 1 gets the next key
    execSql(c, QStringLiteral("INSERT INTO LOG_USUARIO (CODIGO, OPCAO) VALUES (1, 'PESQ')"));
    // The three earlier rows hold keys up to 3, so a row sent with 1 is given 4.
    EXPECT_EQ(queryValue(c, QStringLiteral("SELECT CODIGO FROM LOG_USUARIO WHERE OPCAO = 'PESQ'")).toInt(), 4);
    // the key of a user's row is his name, of up to 20 characters
    execSql(c, QStringLiteral("INSERT INTO LOG_USUARIO (CODIGO, OPCAO, TABELA, COD_CAD_TABELA) VALUES (1, 'INC', "
                              "'Usuario', :N)"),
            {{QStringLiteral("N"), QStringLiteral("ABCDEFGHIJKLMNOPQRST")}});
    // A 20-character user name must be stored whole in COD_CAD_TABELA, not cut short.
    EXPECT_EQ(queryValue(c, QStringLiteral("SELECT COD_CAD_TABELA FROM LOG_USUARIO WHERE TABELA = 'Usuario'")).toString(),
              QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    // the stored telephone is kept; a mobile number fits now
    EXPECT_EQ(queryValue(c, QStringLiteral("SELECT TELEFONE01CLI FROM CLIENTE")).toString(), QStringLiteral("(11)3333-4444"));
    // "(11)98888-7777" has 14 characters. execSql returns the rows changed, so 1 means the single
    // client took the value.
    EXPECT_EQ(execSql(c, QStringLiteral("UPDATE CLIENTE SET TELEFONE02CLI = '(11)98888-7777'")), 1);
    // the day rows hold the movements stored before, counted, and keep
    // their totals and counts as movements come and go
    const auto dias = [&c] {
        return queryValue(c, QStringLiteral("SELECT LIST(D) FROM (SELECT EXTRACT(DAY FROM DATA_MOV) || ':' || "
                                            "CAST(RECEBIDO AS INTEGER) || '/' || CAST(PAGO AS INTEGER) || '/' || QTD "
                                            "AS D FROM MOV_CAIXA_DIA ORDER BY DATA_MOV)"))
            .toString();
    };
    // On the 2nd, R 10 and P 4 give 10/4/2. On the 3rd, R 7 gives 7/0/1.
    EXPECT_EQ(dias(), QStringLiteral("2:10/4/2,3:7/0/1"));
    // An R 5 on the 2nd raises that day to 15/4/3.
    execSql(c, QStringLiteral("INSERT INTO MOV_CAIXA (DATA_MOV, HORA, TIPO, VALOR, CAIXA, TERMINAL) "
                              "VALUES ('2026-03-02', '10:00', 'R', 5, 1, 1)"));
    // Deleting the only movement of the 3rd leaves its day row in place at 0/0/0, not removed.
    execSql(c, QStringLiteral("DELETE FROM MOV_CAIXA WHERE DATA_MOV = '2026-03-03'"));
    EXPECT_EQ(dias(), QStringLiteral("2:15/4/3,3:0/0/0"));
}

// A step that fails halfway is rolled back as a whole, the script exits nonzero, and the recorded
// version does not move.
TEST_F(Atualizacao, AStepThatFailsIsUndoneWholeAndTheVersionStays)
{
    // a copy of db/ with one more step whose second statement fails
    const QString db = dir.file(QStringLiteral("db"));
    // mkpath creates both db and db/upgrades inside the scratch directory.
    ASSERT_TRUE(QDir().mkpath(db + QStringLiteral("/upgrades")));
    // upgrade.sh runs from the copy, so the files it sits beside are copied with it.
    for (const QString& f : {QStringLiteral("upgrade.sh"), QStringLiteral("lib.sh"), QStringLiteral("schema.sql")})
        ASSERT_TRUE(QFile::copy(testsupport::sourcePath(QStringLiteral("db/") + f), db + QLatin1Char('/') + f));
    // Every real step is copied too, so the copy has the same steps plus the extra one.
    for (const QString& f : QDir(testsupport::sourcePath(QStringLiteral("db/upgrades"))).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(testsupport::sourcePath(QStringLiteral("db/upgrades/") + f),
                                db + QStringLiteral("/upgrades/") + f));
    // Prefix 9000 puts this step after every real one. Its first statement would succeed on
    // CLIENTE; its second names a table that does not exist.
    QFile passo(db + QStringLiteral("/upgrades/9000-half.sql"));
    ASSERT_TRUE(passo.open(QIODevice::WriteOnly));
    passo.write("CREATE INDEX IX_TESTE_METADE ON CLIENTE (BAIRROCLI);\nCREATE INDEX IX_TESTE_FALHA ON NAO_EXISTE (A);\n");
    passo.close();

    // A newly made database is already at the expected version, so only step 9000 runs.
    const QString banco = testsupport::freshDatabase(dir);
    const Execucao e = atualiza(banco, db);
    EXPECT_NE(e.codigo, 0) << e.saida.toStdString();
    EXPECT_TRUE(e.saida.contains(QStringLiteral("step 9000-half.sql failed and was undone"))) << e.saida.toStdString();
    Connection c;
    c.open(banco);
    // The version is still the expected one, not 9000.
    EXPECT_EQ(LeVersaoBanco(c), VersaoEsperadaBanco());
    // The index from the step's first statement is absent, so the statement that did succeed was
    // undone along with the failing one.
    EXPECT_EQ(queryValue(c, QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_TESTE_METADE'"))
                  .toInt(),
              0);
}

// A database of the release that searched a copy of the log (version 12:
// LOG_PESQUISA, LOG_PESQUISA_MARCA and LOG_PESQUISA_FALTA, the (column,
// date) indexes on the copy), and one whose upgrade was stopped after the
// copy was dropped, before the log's indexes were made: both end with the
// schema of a database made now, every row of the log kept and found
// through the log's own indexes.
TEST_F(Atualizacao, TheLogsCopyIsDroppedAndItsIndexesMadeOnTheLogAgainEvenAfterAStoppedRun)
{
    // The state of a run stopped after the copy was dropped: the five (column, date) indexes are
    // dropped from LOG_USUARIO.
    const QByteArray semIndices = "DROP INDEX IX_LOG_USUARIO_USUARIO_DATA;\nDROP INDEX IX_LOG_OPCAO_DATA;\n"
                                  "DROP INDEX IX_LOG_TABELA_DATA;\nDROP INDEX IX_LOG_COD_CAD_DATA;\n"
                                  "DROP INDEX IX_LOG_TERMINAL_DATA;\nCOMMIT;\n";
    // The previous release's state. The same five indexes are dropped first, so their names are
    // free, then re-created on the LOG_PESQUISA copy. Log rows with CODIGO below 3 are copied into
    // it, and one row is added to LOG_PESQUISA_MARCA.
    const QByteArray comCopia = semIndices
        + "CREATE TABLE LOG_PESQUISA (CODIGO INTEGER NOT NULL, OPCAO VARCHAR(15), TABELA VARCHAR(20), "
          "COD_CAD_TABELA VARCHAR(40), TERMINAL INTEGER, DATA DATE, HORA TIME, USUARIO VARCHAR(20), "
          "CONSTRAINT PK_LOG_PESQUISA PRIMARY KEY (CODIGO));\n"
          "CREATE INDEX IX_LOG_PESQUISA_DATA ON LOG_PESQUISA (DATA);\n"
          "CREATE INDEX IX_LOG_USUARIO_USUARIO_DATA ON LOG_PESQUISA (USUARIO, DATA);\n"
          "CREATE INDEX IX_LOG_OPCAO_DATA ON LOG_PESQUISA (OPCAO, DATA);\n"
          "CREATE INDEX IX_LOG_TABELA_DATA ON LOG_PESQUISA (TABELA, DATA);\n"
          "CREATE INDEX IX_LOG_COD_CAD_DATA ON LOG_PESQUISA (COD_CAD_TABELA, DATA);\n"
          "CREATE INDEX IX_LOG_TERMINAL_DATA ON LOG_PESQUISA (TERMINAL, DATA);\n"
          "CREATE TABLE LOG_PESQUISA_MARCA (VISTO INTEGER NOT NULL, PEND_TRANS BIGINT, PEND_CODIGO INTEGER);\n"
          "CREATE TABLE LOG_PESQUISA_FALTA (CODIGO INTEGER NOT NULL, "
          "CONSTRAINT PK_LOG_PESQUISA_FALTA PRIMARY KEY (CODIGO));\nCOMMIT;\n"
          "INSERT INTO LOG_PESQUISA SELECT CODIGO, OPCAO, TABELA, COD_CAD_TABELA, TERMINAL, DATA, HORA, USUARIO "
          "FROM LOG_USUARIO WHERE CODIGO < 3;\nINSERT INTO LOG_PESQUISA_MARCA (VISTO) VALUES (2);\n";
    // Each case pairs a label with the SQL that puts a new database into that state.
    const struct {
        const char* nome;
        QByteArray estado;
    } casos[] = {{"the previous release", comCopia}, {"a run stopped after the copy was dropped", semIndices}};
    int n = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Each case gets its own file: copia1.fdb, then copia2.fdb.
        const QString banco = testsupport::freshDatabase(dir, QStringLiteral("copia%1.fdb").arg(++n));
        {
            Connection c;
            c.open(banco);
            // All three rows are sent with key 1. The check further down expects them as 1, 2 and
            // 3, in the order they were inserted.
            for (const char* usuario : {"ANA", "BIA", "CAIO"})
                execSql(c, QStringLiteral("INSERT INTO LOG_USUARIO (CODIGO, OPCAO, TABELA, COD_CAD_TABELA, DATA, USUARIO) "
                                          "VALUES (1, 'INC', 'Ordem', '42', DATE '2026-03-02', :U)"),
                        {{QStringLiteral("U"), QString::fromLatin1(usuario)}});
        }
        // After the state script the database claims version 12, so the upgrade runs only the
        // steps above 12.
        const QByteArray sql = caso.estado + "UPDATE VERSAO_BANCO SET VERSAO = 12;\nCOMMIT;\n";
        // Here the database file is the last argument, so isql-fb connects to the existing file
        // rather than creating one.
        const Execucao prep = roda(QStringLiteral("isql-fb"), {"-q", "-ch", "UTF8", "-bail", banco}, sql);
        ASSERT_EQ(prep.codigo, 0) << prep.saida.toStdString();
        const Execucao e = atualiza(banco);
        ASSERT_EQ(e.codigo, 0) << e.saida.toStdString();
        // The upgrade must report making this log index on LOG_USUARIO, whichever case it started
        // from.
        EXPECT_TRUE(e.saida.contains(QStringLiteral("+ index IX_LOG_OPCAO_DATA on LOG_USUARIO"))) << e.saida.toStdString();
        EXPECT_EQ(diferenca(esquema(banco), atual()), "");
        Connection c;
        c.open(banco);
        EXPECT_EQ(LeVersaoBanco(c), VersaoEsperadaBanco());
        // A STARTING WITH search on COD_CAD_TABELA: all three rows carry '42', so all three match.
        Query q(c, QStringLiteral("SELECT LIST(CODIGO || USUARIO) FROM (SELECT CODIGO, USUARIO FROM LOG_USUARIO "
                                  "WHERE COD_CAD_TABELA STARTING WITH '4' ORDER BY CODIGO)"));
        q.setCapturePlan(true);
        q.exec();
        EXPECT_EQ(q.row(0).at(0).toString(), QStringLiteral("1ANA,2BIA,3CAIO"));
        // The captured plan must name the re-created index. The rows are then found through the
        // log's own index, not by reading the whole table.
        EXPECT_TRUE(q.plan().contains(QStringLiteral("IX_LOG_COD_CAD_DATA"))) << q.plan().toStdString();
    }
}

// Databases that years of use (and the first program: no keys given by the
// database, no unique constraints, shorter columns) filled with real rows:
// the upgrade ends with every row kept, or stops before changing anything
// with a message naming the table and the rows to fix, and once they are
// fixed, a second run ends it.
TEST_F(Atualizacao, OldDatabasesWithDirtyRowsAreUpgradedWithTheirRowsOrStopNamingTheRowsToFix)
{
    // One check: a query that returns one value, and that value as text.
    struct Consulta {
        const char* sql;
        const char* valor;
    };
    // Each case builds a database from a fixture plus `sujeira` and runs the upgrade. `parada`
    // chooses what follows: the upgrade ends (-1), stops at a version (0 or more), or changes
    // nothing (-2). A case that stops may carry a correction, after which the upgrade runs again
    // and the end checks apply. Worked cases: log keys NULL, NULL, 5 end as 5, 6, 7 with the
    // generator at 7. Return codes -2, -2, -7 end as -7, -2, 1. Text codes '9', '10', '10', 'X1'
    // give the repeated '10' the key 11.
    const struct Caso {
        const char* nome;
        bool anterior;               // the previous release's schema, else the bare one
        const char* sujeira;         // run on the database before the upgrade
        const char* saida;           // what the upgrade prints (%1: the database), if anything to see
        int parada;                  // the version it stops at (-1: it ends; -2: it touches nothing)
        std::vector<Consulta> parado; // the database after the stop
        const char* conserto;        // what the shop fixes before running it again
        std::vector<Consulta> fim;   // the database at the end
        bool esquemaAtual;           // then the same schema as a database made now
    } casos[] = {
        {"two registers on one terminal, twice", false,
         "INSERT INTO CAIXA (CAIXA, TERMINAL, STATUS) VALUES (1, 1, 'F');\n"
         "INSERT INTO CAIXA (CAIXA, TERMINAL, STATUS) VALUES (2, 1, 'A');\n"
         "INSERT INTO CAIXA (CAIXA, TERMINAL, STATUS) VALUES (3, 2, 'A');\n"
         "INSERT INTO CAIXA (CAIXA, TERMINAL, STATUS) VALUES (5, 3, 'A');\n"
         "INSERT INTO CAIXA (CAIXA, TERMINAL, STATUS) VALUES (4, 3, 'F');\n",
         "upgrade: CAIXA: registers that share a terminal (a terminal has one register): terminal 1: registers "
         "1, 2; terminal 3: registers 4, 5. Give each of them but one another terminal (\"Cadastro de Caixas\"), "
         "then run db/upgrade.sh again.\n",
         10,
         {{"SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'UQ_CAIXA_TERMINAL'", "0"},
          {"SELECT LIST(C) FROM (SELECT CAIXA || ':' || TERMINAL AS C FROM CAIXA ORDER BY CAIXA)", "1:1,2:1,3:2,4:3,5:3"}},
         "UPDATE CAIXA SET TERMINAL = 9 WHERE CAIXA = 2;\nUPDATE CAIXA SET TERMINAL = 8 WHERE CAIXA = 4",
         {{"SELECT LIST(C) FROM (SELECT CAIXA || ':' || TERMINAL AS C FROM CAIXA ORDER BY CAIXA)", "1:1,2:9,3:2,4:8,5:3"}},
         true},
        {"cash movements without a register", false,
         "DROP TABLE MOV_CAIXA;\nCOMMIT;\n"
         "CREATE TABLE MOV_CAIXA (DATA_MOV DATE, HORA TIME, CAIXA INTEGER, TERMINAL INTEGER, USUARIO VARCHAR(20),"
         " TIPO VARCHAR(1), VALOR NUMERIC(15,2), HISTORICO VARCHAR(40), FORMA VARCHAR(20));\nCOMMIT;\n"
         "INSERT INTO MOV_CAIXA (DATA_MOV, HORA, CAIXA, TERMINAL, TIPO, VALOR) VALUES ('2026-03-02', '08:00', 1, 1, 'R', 10);\n"
         "INSERT INTO MOV_CAIXA (DATA_MOV, HORA, CAIXA, TERMINAL, TIPO, VALOR) VALUES ('2026-03-02', '09:00', NULL, 1, 'P', 4);\n",
         "upgrade: MOV_CAIXA: 1 movement(s) without a date, a register or a terminal: 2026-03-02 09:00 register ? "
         "terminal 1 P 4.00. Fill them in, then run db/upgrade.sh again.\n",
         1,
         {{"SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'MOV_CAIXA_DIA'", "0"}},
         "UPDATE MOV_CAIXA SET CAIXA = 1 WHERE CAIXA IS NULL",
         {{"SELECT LIST(EXTRACT(DAY FROM DATA_MOV) || ':' || CAST(RECEBIDO AS INTEGER) || '/' || CAST(PAGO AS INTEGER)"
           " || '/' || QTD) FROM MOV_CAIXA_DIA", "2:10/4/2"}},
         false},
        {"log rows without a key in a column that allows none", false,
         "ALTER TABLE LOG_USUARIO ALTER CODIGO DROP NOT NULL;\nCOMMIT;\n"
         "INSERT INTO LOG_USUARIO (CODIGO, OPCAO) VALUES (NULL, 'INC');\n"
         "INSERT INTO LOG_USUARIO (CODIGO, OPCAO) VALUES (NULL, 'ALT');\n"
         "INSERT INTO LOG_USUARIO (CODIGO, OPCAO) VALUES (5, 'EXC');\n",
         nullptr, -1, {}, nullptr,
         {{"SELECT LIST(CODIGO) FROM (SELECT CODIGO FROM LOG_USUARIO ORDER BY CODIGO)", "5,6,7"},
          {"SELECT CODIGO FROM LOG_USUARIO WHERE OPCAO = 'EXC'", "5"},
          {"SELECT GEN_ID(LOG_USUARIO_CONT, 0) FROM RDB$DATABASE", "7"}},
         true},
        {"generators behind the codes in use", false,
         "INSERT INTO CLIENTE (CLIENTE, NOMECLI) VALUES (7, 'ANA');\n"
         "INSERT INTO ORDEM (ORDEM, CLIENTE) VALUES (12, 7);\n"
         "INSERT INTO APARELHO (CODIGO, DESCRICAO) VALUES (3, 'TV');\n"
         "INSERT INTO RECIBO (CODIGO, CODCLI) VALUES (40, 7);\n",
         nullptr, -1, {}, nullptr,
         {{"SELECT GEN_ID(CLIENTE_CONT, 0) || '/' || GEN_ID(ORDEM_CONT, 0) || '/' || GEN_ID(APARELHO_CONT, 0) || '/'"
           " || GEN_ID(RECIBO_CONT, 0) FROM RDB$DATABASE", "7/12/3/40"}},
         true},
        {"negative return codes, one repeated", false,
         "INSERT INTO RETORNO (CODIGO, ORDEM) VALUES (-2, 10);\n"
         "INSERT INTO RETORNO (CODIGO, ORDEM) VALUES (-2, 11);\n"
         "INSERT INTO RETORNO (CODIGO, ORDEM) VALUES (-7, 12);\n",
         nullptr, -1, {}, nullptr,
         {{"SELECT LIST(CODIGO) FROM (SELECT CODIGO FROM RETORNO ORDER BY CODIGO)", "-7,-2,1"},
          {"SELECT GEN_ID(RETORNO_CONT, 0) FROM RDB$DATABASE", "1"}},
         true},
        {"log codes kept as text, one repeated", false,
         "DROP TABLE LOG_USUARIO;\nCOMMIT;\n"
         "CREATE TABLE LOG_USUARIO (CODIGO VARCHAR(10) NOT NULL, OPCAO VARCHAR(15), TABELA VARCHAR(20),"
         " COD_CAD_TABELA VARCHAR(15), TERMINAL INTEGER, DATA DATE, HORA TIME, USUARIO VARCHAR(20));\nCOMMIT;\n"
         "INSERT INTO LOG_USUARIO (CODIGO, OPCAO) VALUES ('9', 'INC');\n"
         "INSERT INTO LOG_USUARIO (CODIGO, OPCAO) VALUES ('10', 'ALT');\n"
         "INSERT INTO LOG_USUARIO (CODIGO, OPCAO) VALUES ('10', 'EXC');\n"
         "INSERT INTO LOG_USUARIO (CODIGO, OPCAO) VALUES ('X1', 'PESQ');\n",
         nullptr, -1, {}, nullptr,
         {{"SELECT LIST(CODIGO) FROM (SELECT CODIGO FROM LOG_USUARIO ORDER BY CODIGO)", "10,11,9,X1"},
          {"SELECT GEN_ID(LOG_USUARIO_CONT, 0) FROM RDB$DATABASE", "11"}},
         false},
        {"tables the database never had", false, "DROP TABLE RETORNO;\nDROP TABLE ORDEM_DOC;\n",
         "upgrade: tables the database lacked, created empty\n  + table ORDEM_DOC\n  + table RETORNO\n", -1, {}, nullptr,
         {{"SELECT COUNT(*) FROM RETORNO", "0"}}, true},
        {"client names wider than the first program's", true,
         "ALTER TABLE CLIENTE ALTER NOMECLI TYPE VARCHAR(80);\nCOMMIT;\n"
         "INSERT INTO CLIENTE (CLIENTE, NOMECLI) VALUES (1, 'MARIA APARECIDA DOS SANTOS OLIVEIRA PEREIRA DA CONCEICAO FERREIRA');\n"
         "INSERT INTO ORDEM (ORDEM, CLIENTE) VALUES (1, 1);\n",
         nullptr, -1, {}, nullptr,
         {{"SELECT NOMECLI_BUSCA FROM ORDEM", "MARIA APARECIDA DOS SANTOS OLIVEIRA PEREIRA DA CONCEICAO FERREIRA"}},
         false},
        {"a database of another program", false, "DROP TABLE ORDEM;\n",
         "upgrade: %1 has no table ORDEM: it is not a database of this program; nothing was changed\n", -2,
         {{"SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VERSAO_BANCO'", "0"}}, nullptr, {}, false},
    };
    // Opens a connection and compares each query's value, as text, with the expected one. The
    // failing SQL is printed next to a mismatch.
    const auto confere = [](const QString& banco, const std::vector<Consulta>& consultas) {
        Connection c;
        c.open(banco);
        for (const Consulta& q : consultas)
            EXPECT_EQ(queryValue(c, QString::fromUtf8(q.sql)).toString(), QString::fromUtf8(q.valor)) << q.sql;
    };
    int n = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Files are suja1.fdb, suja2.fdb and so on. The schema comes from the previous release's
        // fixture or the bare one, and `sujeira` runs before the final COMMIT.
        const QString banco = criaDeEsquema(dir, QStringLiteral("suja%1.fdb").arg(++n), caso.anterior ? anterior() : soTabelas(),
                                            caso.sujeira);
        Execucao e = atualiza(banco);
        // The expected message gets the database path in place of %1, since the script names the
        // file it was given.
        if (caso.saida) {
            EXPECT_TRUE(e.saida.contains(QString::fromUtf8(caso.saida).replace(QStringLiteral("%1"), banco)))
                << e.saida.toStdString();
        }
        // Both a stop at a version and a refusal must exit nonzero.
        if (caso.parada != -1) {
            EXPECT_NE(e.codigo, 0) << e.saida.toStdString();
            // Only a stop at a version names it and leaves VERSAO_BANCO in the file. For -2 the
            // database is checked to have no such table.
            if (caso.parada >= 0) {
                EXPECT_TRUE(e.saida.contains(QStringLiteral("failed and was undone; %1 stays at version %2")
                                                 .arg(banco)
                                                 .arg(caso.parada)))
                    << e.saida.toStdString();
                Connection c;
                c.open(banco);
                EXPECT_EQ(LeVersaoBanco(c), caso.parada);
            }
            // The database after the stop: for the register case, the unique constraint is absent
            // and the registers still share terminals.
            confere(banco, caso.parado);
            // A case with no correction, such as the other program's database, ends after these
            // checks.
            if (!caso.conserto)
                continue;
            {
                Connection c;
                c.open(banco);
                // The correction is split on ";\n" and each statement runs on its own. The last
                // statement has no trailing ";\n", so it is still one whole statement.
                for (const QString& sql : QString::fromUtf8(caso.conserto).split(QStringLiteral(";\n")))
                    execSql(c, sql);
            }
            // The second run must end, and falls through to the same end checks as a case that
            // ended on its first run.
            e = atualiza(banco);
        }
        EXPECT_EQ(e.codigo, 0) << e.saida.toStdString();
        EXPECT_TRUE(e.saida.contains(QStringLiteral("is now at schema version %1").arg(VersaoEsperadaBanco())))
            << e.saida.toStdString();
        // After a failed end there is no upgraded database, and the value checks would only repeat
        // that failure.
        if (e.codigo != 0)
            continue;
        confere(banco, caso.fim);
        // Cases whose `sujeira` reshaped tables beyond what a newly made database has keep
        // esquemaAtual false and skip the comparison.
        if (caso.esquemaAtual) {
            EXPECT_EQ(diferenca(esquema(banco), atual()), "");
        }
    }
}

TEST(VersaoBanco, AnOlderDatabaseIsUsedAfterAWarningNamingTheCommandANewerOneIsRefused)
{
    // Equal versions give no warning.
    EXPECT_EQ(AvisoVersaoBanco(3, 3, QStringLiteral("/srv/os/DADOS.FDB")), QString());
    // An older database gives a warning in Portuguese. It names the database and both versions,
    // and it holds the upgrade command indented by four spaces, with the same path the program was
    // given.
    const QString aviso = AvisoVersaoBanco(0, 3, QStringLiteral("servidor:/srv/os/DADOS.FDB"));
    EXPECT_TRUE(aviso.startsWith(QStringLiteral(
        "O banco de dados servidor:/srv/os/DADOS.FDB está na versão 0 da estrutura; este programa usa a versão 3.")))
        << aviso.toStdString();
    EXPECT_TRUE(aviso.contains(QStringLiteral("    db/upgrade.sh servidor:/srv/os/DADOS.FDB\n"))) << aviso.toStdString();
    // A newer database must throw VersaoBancoRecusada, not return a warning. Reaching FAIL means
    // the call returned.
    try {
        AvisoVersaoBanco(4, 3, QStringLiteral("/srv/os/DADOS.FDB"));
        FAIL() << "a newer database was accepted";
    } catch (const VersaoBancoRecusada& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral(
            "O banco de dados /srv/os/DADOS.FDB está na versão 4 da estrutura, mais nova que a versão 3")))
            << e.message().toStdString();
    }
}

// The version is read from the connected database: one above the expected version is refused, and
// 0 gives the warning.
TEST(VersaoBanco, TheDatabasesOwnVersionIsRead)
{
    testsupport::ScratchDir dir;
    Connection c;
    c.open(testsupport::freshDatabase(dir));
    // The value is bound as a parameter, so the test follows whatever version the program expects.
    execSql(c, QStringLiteral("UPDATE VERSAO_BANCO SET VERSAO = :V"), {{QStringLiteral("V"), VersaoEsperadaBanco() + 1}});
    EXPECT_THROW(VerificaVersaoBanco(c), VersaoBancoRecusada);
    execSql(c, QStringLiteral("UPDATE VERSAO_BANCO SET VERSAO = 0"));
    // The warning names the command with the connection's own database path.
    EXPECT_TRUE(VerificaVersaoBanco(c).contains(QStringLiteral("db/upgrade.sh ") + c.database()));
}

// ------------------------------------------------ the indexes the code names

// The index names written in the program's sources, in their string
// literals: whole names, and the patterns of the names the code composes
// ("IX_CLIENTE_%1_UP", "IX_ORDEM_" followed by a column) as expressions;
// with the names of the code's own lists of indexes.
struct NomesNoCodigo {
    // Whole index names found in the sources.
    QSet<QString> nomes;
    // Anchored expressions for the names the code composes from parts.
    QList<QRegularExpression> padroes;
};

// Walks the .cpp and .h files under the listed source folders. It reads each double-quoted literal
// and collects every IX_, PK_ or UQ_ name written inside it, then adds the names from the code's
// own index lists.
NomesNoCodigo nomesNoCodigo()
{
    NomesNoCodigo n;
    // A double-quoted literal on one line, with backslash escapes; group 1 is its contents.
    // Example: "PLAN (ORDEM INDEX (IX_ORDEM_CLIENTE))" gives its inner text.
    static const QRegularExpression literal(QStringLiteral(R"x("((?:[^"\\\n]|\\.)*)")x"));
    // Example: inside "...INDEX (IX_CLIENTE_%1_UP)" this finds "IX_CLIENTE_%1_UP". A literal
    // holding only "IX_ORDEM_" yields that prefix, trailing underscore included.
    static const QRegularExpression nome(QStringLiteral(R"x(\b(?:IX|PK|UQ)_[A-Z0-9_%]*)x"));
    // Qt's placeholders %1 to %9, the parts the code fills in with arg().
    static const QRegularExpression marca(QStringLiteral("%[0-9]"));
    for (const char* pasta : {"app", "orders", "registries", "reports", "reportengine", "platform", "controls"}) {
        QDirIterator it(testsupport::sourcePath(QString::fromLatin1(pasta)), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString texto = QString::fromUtf8(f.readAll());
            // Every literal of the file, then every index name inside it.
            for (auto l = literal.globalMatch(texto); l.hasNext();) {
                const QString dentro = l.next().captured(1);
                for (auto m = nome.globalMatch(dentro); m.hasNext();) {
                    // A name with a placeholder becomes an anchored pattern: "IX_CLIENTE_%1_UP"
                    // gives IX_CLIENTE_[A-Z0-9_]+_UP(?:_DESC)?, which matches
                    // IX_CLIENTE_NOMECLI_UP. A name ending in "_" becomes a prefix pattern:
                    // "IX_ORDEM_" matches IX_ORDEM_SSN_ORDEM. Any other name is kept whole.
                    const QString t = m.next().captured(0);
                    // a composed name may have its descending twin, the
                    // same name and "_DESC"
                    if (t.contains(QLatin1Char('%')))
                        n.padroes << QRegularExpression(QRegularExpression::anchoredPattern(
                            QString(t).replace(marca, QStringLiteral("[A-Z0-9_]+")) + QStringLiteral("(?:_DESC)?")));
                    else if (t.endsWith(QLatin1Char('_')))
                        n.padroes << QRegularExpression(QRegularExpression::anchoredPattern(t + QStringLiteral("[A-Z0-9_]+")));
                    else
                        n.nomes.insert(t);
                }
            }
        }
    }
    // These lists come from the code at run time, so names it composes without a literal are still
    // counted.
    for (const QString& i : IndicesPesquisaLog())
        n.nomes.insert(i);
    for (const QString& i : ConsultaOrdem::indicesNomeNaOrdem())
        n.nomes.insert(i);
    for (const QString& c : ConsultaOrdem::colunasPorNumero())
        for (const QString& i : ConsultaOrdem::indicesPorNumero(c))
            n.nomes.insert(i);
    // Both sets feed the test below, which checks them against its table in both directions.
    return n;
}

// An index as the database has it: "TABLE (COLUMNS)", "TABLE DESC (COLUMNS)"
// or "TABLE (EXPRESSION)"; "" when the database lacks it.
QString indiceNoBanco(Connection& c, const QString& nome)
{
    // Reads the index's table, its type (1 is descending), its expression source, and its columns
    // joined with ", " in segment order.
    Query q(c, QStringLiteral(
                   "SELECT TRIM(I.RDB$RELATION_NAME), COALESCE(I.RDB$INDEX_TYPE, 0), I.RDB$EXPRESSION_SOURCE,"
                   " (SELECT LIST(C, ', ') FROM (SELECT TRIM(S.RDB$FIELD_NAME) AS C FROM RDB$INDEX_SEGMENTS S"
                   "  WHERE S.RDB$INDEX_NAME = I.RDB$INDEX_NAME ORDER BY S.RDB$FIELD_POSITION))"
                   " FROM RDB$INDICES I WHERE I.RDB$INDEX_NAME = :N"));
    q.bind(QStringLiteral("N"), nome);
    q.exec();
    // An index the database lacks gives "", which is the expected value for an index that must not
    // exist.
    if (q.rowCount() == 0)
        return {};
    const QVariantList r = q.row(0);
    // Normalises both stored forms of an expression. "COMPUTED BY (UPPER(CLIENTE))" drops its
    // 12-character prefix to "(UPPER(CLIENTE))", and the outer parentheses then go, leaving
    // "UPPER(CLIENTE)".
    QString expressao = r.at(2).toString().simplified();
    if (expressao.startsWith(QLatin1String("COMPUTED BY ")))
        expressao = expressao.mid(12);
    if (expressao.startsWith(QLatin1Char('(')) && expressao.endsWith(QLatin1Char(')')))
        expressao = expressao.mid(1, expressao.size() - 2);
    // Example results: "CLIENTE DESC (NOMECLI, CLIENTE)" for a descending two-column index, and
    // "ORDEM (UPPER(SSN))" for an expression index. An expression takes the place of the column
    // list.
    return r.at(0).toString() + (r.at(1).toInt() == 1 ? QStringLiteral(" DESC") : QString()) + QStringLiteral(" (")
        + (expressao.isEmpty() ? r.at(3).toString() : expressao) + QLatin1Char(')');
}

// Every index the code names exists, in a database made now and in one
// upgraded from each earlier schema, over the columns its plans read (the
// order an ORDER walk gives, the values an INDEX lookup seeks): a renamed
// or redefined index fails here, not in a search at run time.
TEST_F(Atualizacao, EveryIndexTheCodeNamesExistsOverTheColumnsItsPlansRead)
{
    // what each plan expects of its index, worked out from the statements
    const QMap<QString, QString> esperado = {
        {"PK_CLIENTE", "CLIENTE (CLIENTE)"},
        {"PK_ORDEM", "ORDEM (ORDEM)"},
        {"IX_CLIENTE_CLIENTE_DESC", "CLIENTE DESC (CLIENTE)"},
        {"IX_CLIENTE_NOMECLI", "CLIENTE (NOMECLI)"},
        {"IX_CLIENTE_NOMECLI_DESC", "CLIENTE DESC (NOMECLI)"},
        {"IX_CLIENTE_CLIENTE_UP", "CLIENTE (UPPER(CLIENTE))"},
        {"IX_CLIENTE_NOMECLI_UP", "CLIENTE (UPPER(NOMECLI))"},
        {"IX_CLIENTE_CNPJCPFCLI_UP", "CLIENTE (UPPER(CNPJCPFCLI))"},
        {"IX_CLI_NOMECLI_COD", "CLIENTE (NOMECLI, CLIENTE)"},
        {"IX_CLI_NOMECLI_COD_DESC", "CLIENTE DESC (NOMECLI, CLIENTE)"},
        {"IX_CLI_ENDERECOCLI_COD", "CLIENTE (ENDERECOCLI, CLIENTE)"},
        {"IX_CLI_ENDERECOCLI_COD_DESC", "CLIENTE DESC (ENDERECOCLI, CLIENTE)"},
        {"IX_CLI_TELEFONE01CLI_COD", "CLIENTE (TELEFONE01CLI, CLIENTE)"},
        {"IX_CLI_TELEFONE01CLI_COD_DESC", "CLIENTE DESC (TELEFONE01CLI, CLIENTE)"},
        {"IX_CLI_CNPJCPFCLI_COD", "CLIENTE (CNPJCPFCLI, CLIENTE)"},
        {"IX_CLI_CNPJCPFCLI_COD_DESC", "CLIENTE DESC (CNPJCPFCLI, CLIENTE)"},
        {"IX_PRODUTO_DESCRICAO_UP", "PRODUTO (UPPER(DESCRICAO))"},
        {"IX_PRODUTO_CODIGO_UP", "PRODUTO (UPPER(CODIGO))"},
        {"IX_ORDEM_CLIENTE", "ORDEM (CLIENTE)"},
        {"IX_ORDEM_ORDEM_DESC", "ORDEM DESC (ORDEM)"},
        {"IX_ORDEM_DATAENTRADA", "ORDEM (DATAENTRADA)"},
        {"IX_ORDEM_DATASOLUCAO", "ORDEM (DATASOLUCAO)"},
        {"IX_ORDEM_ORDEM_UP", "ORDEM (UPPER(ORDEM))"},
        {"IX_ORDEM_SSN_UP", "ORDEM (UPPER(SSN))"},
        {"IX_ORDEM_MODELO_UP", "ORDEM (UPPER(MODELO))"},
        {"IX_ORDEM_CODADCIONAL_UP", "ORDEM (UPPER(CODADCIONAL))"},
        {"IX_ORDEM_SERIE_UP", "ORDEM (UPPER(SERIE))"},
        {"IX_ORDEM_NOMECLI_UP", "ORDEM (UPPER(NOMECLI_BUSCA))"},
        // read only where it exists: a database not yet upgraded has it
        // in place of the one over the name and the number
        {"IX_ORDEM_NOMECLI", ""},
        {"IX_ORDEM_NOMECLI_ORDEM", "ORDEM (NOMECLI_BUSCA, ORDEM)"},
        {"IX_ORDEM_NOMECLI_ORDEM_DESC", "ORDEM DESC (NOMECLI_BUSCA, ORDEM)"},
        {"IX_ORDEM_SSN_ORDEM", "ORDEM (SSN, ORDEM)"},
        {"IX_ORDEM_SSN_ORDEM_DESC", "ORDEM DESC (SSN, ORDEM)"},
        {"IX_ORDEM_MODELO_ORDEM", "ORDEM (MODELO, ORDEM)"},
        {"IX_ORDEM_MODELO_ORDEM_DESC", "ORDEM DESC (MODELO, ORDEM)"},
        {"IX_ORDEM_CONCLUIDO_ORDEM", "ORDEM (CONCLUIDO, ORDEM)"},
        {"IX_ORDEM_CONCLUIDO_ORDEM_DESC", "ORDEM DESC (CONCLUIDO, ORDEM)"},
        {"IX_ORDEM_CODADCIONAL_ORDEM", "ORDEM (CODADCIONAL, ORDEM)"},
        {"IX_ORDEM_CODADCIONAL_ORDEM_DESC", "ORDEM DESC (CODADCIONAL, ORDEM)"},
        {"IX_ORDEM_SERIE_ORDEM", "ORDEM (SERIE, ORDEM)"},
        {"IX_ORDEM_SERIE_ORDEM_DESC", "ORDEM DESC (SERIE, ORDEM)"},
        {"IX_LOG_USUARIO_DATA", "LOG_USUARIO (DATA)"},
        {"IX_LOG_OPCAO_DATA", "LOG_USUARIO (OPCAO, DATA)"},
        {"IX_LOG_TABELA_DATA", "LOG_USUARIO (TABELA, DATA)"},
        {"IX_LOG_COD_CAD_DATA", "LOG_USUARIO (COD_CAD_TABELA, DATA)"},
        {"IX_LOG_TERMINAL_DATA", "LOG_USUARIO (TERMINAL, DATA)"},
        {"IX_LOG_USUARIO_USUARIO_DATA", "LOG_USUARIO (USUARIO, DATA)"},
        {"IX_LOG_HORA_DATA_COD", "LOG_USUARIO (HORA, DATA, CODIGO)"},
        {"IX_LOG_HORA_DATA_COD_DESC", "LOG_USUARIO DESC (HORA, DATA, CODIGO)"},
    };
    // Every name and pattern written in the sources.
    const NomesNoCodigo codigo = nomesNoCodigo();
    // At least 20 names means the folders were found and read. An empty scan would let every loop
    // below pass without checking anything.
    EXPECT_GE(codigo.nomes.size(), 20); // the sources were read
    // A name written in the code with no entry in the table fails here.
    for (const QString& n : codigo.nomes)
        EXPECT_TRUE(esperado.contains(n)) << n.toStdString() << " is named by the code: add what its plans expect";
    // A composed pattern that matches no key means the code builds a name the table does not hold.
    for (const QRegularExpression& p : codigo.padroes) {
        bool algum = false;
        for (const QString& n : esperado.keys())
            algum = algum || p.match(n).hasMatch();
        EXPECT_TRUE(algum) << p.pattern().toStdString() << " is composed by the code and names no index here";
    }
    // and nothing here the code no longer names
    for (const QString& n : esperado.keys()) {
        // Each key must be named by a whole literal or by a pattern. A key the code no longer uses
        // is reported, including IX_ORDEM_NOMECLI with its "" expectation.
        bool nomeado = codigo.nomes.contains(n);
        for (const QRegularExpression& p : codigo.padroes)
            nomeado = nomeado || p.match(n).hasMatch();
        EXPECT_TRUE(nomeado) << n.toStdString() << " is no longer named by the code";
    }

    // A newly made database first, then one upgraded from each fixture.
    QStringList bancos{testsupport::freshDatabase(dir, QStringLiteral("nova.fdb"))};
    for (const QString& fixture : {anterior(), soTabelas()}) {
        const QString banco = criaDeEsquema(dir, QStringLiteral("indices-") + QFileInfo(fixture).baseName()
                                                      + QStringLiteral(".fdb"), fixture);
        const Execucao e = atualiza(banco);
        ASSERT_EQ(e.codigo, 0) << e.saida.toStdString();
        bancos << banco;
    }
    for (const QString& banco : bancos) {
        SCOPED_TRACE(banco.toStdString());
        Connection c;
        c.open(banco);
        // Every key is checked in all three databases. IX_ORDEM_NOMECLI expects "", so it must be
        // absent from each of them.
        for (auto i = esperado.cbegin(); i != esperado.cend(); ++i)
            EXPECT_EQ(indiceNoBanco(c, i.key()).toStdString(), i.value().toStdString()) << i.key().toStdString();
    }
}

// ------------------------------------------------ searches after an upgrade

int linhas(QWidget& form)
{
    // Processes pending events, so a search started by the typed text has run. Returns the row
    // count of the first DataGrid's model, or -1 when the form has no grid or the grid no model.
    QApplication::processEvents();
    auto* grade = form.findChild<DataGrid*>();
    return grade && grade->model() ? grade->model()->rowCount() : -1;
}

void digita(QWidget& form, const QString& edit, const QString& texto)
{
    // Finds the line edit by object name. A failed ASSERT returns only from this helper, and the
    // caller goes on.
    auto* e = form.findChild<QLineEdit*>(edit);
    ASSERT_NE(e, nullptr) << edit.toStdString();
    // Focus, select all and Delete clear the earlier text through key events. The new text is then
    // typed one key at a time, so the form reacts as to a user typing.
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, texto);
}

// Every search form, typed into, finds the rows of an upgraded database.
void pesquisaEmTodosOsFormularios(const QString& banco)
{
    // Opens the program's shared connection on the upgraded database and sets the terminal, user
    // and user type globals before any form is made.
    Conexao().open(banco);
    Terminal = QStringLiteral("1");
    Usuario = QStringLiteral("TESTE");
    TipoUsuario = QStringLiteral("GERENTE");
    // Stores one row for each form to find: clients 123 and 124, order 4567 of client 123, a
    // product, a technician, a user, a log row for that order, and a cash movement dated today.
    for (const char* sql : {
             "INSERT INTO CLIENTE (CLIENTE, NOMECLI, CNPJCPFCLI, PESSOA) VALUES (123, 'MARIA DA SILVA', "
             "'529.982.247-25', 'FISICA')",
             "INSERT INTO CLIENTE (CLIENTE, NOMECLI, CNPJCPFCLI, PESSOA) VALUES (124, 'JOSE SOUZA', "
             "'11.222.333/0001-81', 'JURIDICA')",
             "INSERT INTO ORDEM (ORDEM, CLIENTE, DATAENTRADA, CONCLUIDO, SSN, MODELO, CODADCIONAL, SERIE, VALORTOT) "
             "VALUES (4567, 123, CURRENT_DATE, 'NAO', 'S12345', 'PRO-12', 'C789', 'ABC1234', 0)",
             "INSERT INTO PRODUTO (CODIGO, COD_PROD, DESCRICAO, UNIDADE) VALUES ('00001234', 1234, 'CAPACITOR 10UF', "
             "'UN')",
             "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (1, 'MARCOS')",
             "INSERT INTO USUARIO (USUARIO, SENHA, TIPO) VALUES ('CARLOS', 'x', 'USUARIO')",
             "INSERT INTO LOG_USUARIO (CODIGO, OPCAO, TABELA, COD_CAD_TABELA, TERMINAL, DATA, HORA, USUARIO) "
             "VALUES (1, 'INC', 'Ordem', '4567', 1, CURRENT_DATE, CURRENT_TIME, 'CARLOS')",
             "INSERT INTO MOV_CAIXA (DATA_MOV, HORA, CAIXA, TERMINAL, USUARIO, TIPO, VALOR, HISTORICO, FORMA) "
             "VALUES (CURRENT_DATE, CURRENT_TIME, 1, 1, 'CARLOS', 'E', 10, 'TROCO', 'DINHEIRO')",
         })
        execSql(Conexao(), QString::fromUtf8(sql));
    // Dialogs run scripted and start with an empty script. Any message a form shows is collected
    // instead of blocking, and reported at the end.
    dlg::setScripted(true);
    dlg::resetScript();

    {
        // The client search: by code "123", by name "mar", and by document under each document
        // choice. "529" is the start of MARIA's CPF and "11" the start of JOSE's CNPJ, so each
        // search finds one row.
        TFrmPesquisa f(nullptr);
        f.show();
        const struct {
            const char* opcao;
            const char* documento;
            const char* texto;
        } casos[] = {{"RGPesqCli0", nullptr, "123"},
                     {"RGPesqCli1", nullptr, "mar"},
                     {"RGPesqCli2", "RgCpfCnpj0", "529"},
                     {"RGPesqCli2", "RgCpfCnpj1", "11"}};
        for (const auto& c : casos) {
            f.findChild<QRadioButton*>(QString::fromLatin1(c.opcao))->click();
            if (c.documento)
                f.findChild<QRadioButton*>(QString::fromLatin1(c.documento))->click();
            digita(f, QStringLiteral("EdtPesq"), QString::fromLatin1(c.texto));
            EXPECT_EQ(linhas(f), 1) << "clients " << c.opcao << " " << c.texto;
        }
    }
    {
        TFrmPesqProduto f(nullptr);
        f.show();
        digita(f, QStringLiteral("EdPesquisa"), QStringLiteral("capa"));
        EXPECT_EQ(linhas(f), 1) << "products by description";
        // Clicking the first title switches the search to the product code, and "0000" is the
        // start of '00001234'.
        f.findChild<DataGrid*>(QStringLiteral("DgProduto"))->clickTitle(0);
        digita(f, QStringLiteral("EdPesquisa"), QStringLiteral("0000"));
        EXPECT_EQ(linhas(f), 1) << "products by code";
    }
    {
        // The order search. On an upgraded database it reads the client name copied onto the
        // order.
        TFrmPesqOrdem f;
        f.show();
        // the client's name copied onto the orders already stored
        EXPECT_TRUE(f.consulta().nomeNaOrdem());
        const char* textos[] = {"45", "mar", "s12", "pro", "c7"};
        for (int i = 0; i < 5; ++i) {
            // Each choice in turn. The texts "45", "mar", "s12", "pro" and "c7" each match a value
            // of order 4567, lowercase included, so each choice must find exactly that one record.
            f.findChild<GrupoOpcoes*>(QStringLiteral("RgPesquisa"))->setItemIndex(i);
            digita(f, QStringLiteral("EdPesquisa"), QString::fromLatin1(textos[i]));
            EXPECT_EQ(f.dados()->recordCount(), 1) << "orders, choice " << i << " " << textos[i];
        }
    }
    {
        // The technician search: "marc" matches MARCOS.
        TFrmPesqTecnico f(nullptr);
        f.show();
        digita(f, QStringLiteral("EdPesquisa"), QStringLiteral("marc"));
        EXPECT_EQ(linhas(f), 1) << "technicians";
    }
    {
        // The user search: "car" matches CARLOS.
        TFrmPesqUsuario f(nullptr);
        f.show();
        digita(f, QStringLiteral("EdUsuario"), QStringLiteral("car"));
        EXPECT_EQ(linhas(f), 1) << "users";
    }
    {
        // The access log: the period from yesterday to today holds the one log row inserted with
        // CURRENT_DATE.
        TFrmConAcesso f(nullptr);
        f.show();
        f.findChild<CampoData*>(QStringLiteral("DtaIni"))->setDate(QDate::currentDate().addDays(-1));
        f.findChild<CampoData*>(QStringLiteral("DtaFim"))->setDate(QDate::currentDate());
        f.findChild<QAbstractButton*>(QStringLiteral("btPesquisa"))->click();
        EXPECT_EQ(linhas(f), 1) << "audit log, the period";
        auto* grade = f.findChild<DataGrid*>(QStringLiteral("dgConsulta"));
        // columns: 1 operation, 2 table, 3 record code, 7 user
        const std::pair<int, const char*> buscas[] = {{1, "IN"}, {2, "ord"}, {3, "456"}, {7, "carl"}};
        // Clicking a title picks the column to search; each text is the start of that column's
        // value in the one row.
        for (const auto& [coluna, texto] : buscas) {
            grade->clickTitle(coluna);
            digita(f, QStringLiteral("EdPesquisa"), QString::fromLatin1(texto));
            EXPECT_EQ(linhas(f), 1) << "audit log by column " << coluna << " " << texto;
        }
    }
    {
        // The cash movements: the same period holds today's one movement.
        TFrmPesqMovCaixa f;
        f.show();
        f.findChild<CampoData*>(QStringLiteral("DtaIni"))->setDate(QDate::currentDate().addDays(-1));
        f.findChild<CampoData*>(QStringLiteral("DtaFim"))->setDate(QDate::currentDate());
        f.findChild<QAbstractButton*>(QStringLiteral("btPesquisa"))->click();
        EXPECT_EQ(linhas(f), 1) << "cash movements";
    }
    // Any message a form showed during these searches counts as a failure.
    for (const auto& m : dlg::shownMessages())
        ADD_FAILURE() << "message shown: " << m.text.toStdString();
    // Scripting is turned off and the shared connection closed, so the next fixture's run opens it
    // on its own database.
    dlg::setScripted(false);
    Conexao().close();
}

// Every search form is exercised on each fixture after its upgrade, through the helper above.
TEST_F(Atualizacao, EverySearchFormFindsItsRowsOnAnUpgradedPreviousReleaseOrBareDatabase)
{
    for (const QString& fixture : {anterior(), soTabelas()}) {
        SCOPED_TRACE(fixture.toStdString());
        const QString banco = criaDeEsquema(dir, QFileInfo(fixture).baseName() + QStringLiteral(".fdb"), fixture);
        const Execucao e = atualiza(banco);
        ASSERT_EQ(e.codigo, 0) << e.saida.toStdString();
        pesquisaEmTodosOsFormularios(banco);
    }
}

} // namespace
