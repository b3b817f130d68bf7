// Several workstations at once, as separate processes (os_server_driver):
// through the local Firebird server on a database of the test's own, and on
// the embedded engine (a file in use; an ordinary user's start-up).
//
// The server group needs root (to start the server and to give the database
// to the server's user); without it, or without the server package, it is
// skipped with the reason.  A server the group started is stopped at the end.

#include "backup.h"
#include "caixaregras.h"
#include "codigorede.h"
#include "conacesso.h"
#include "database.h"
#include "datagrid.h"
#include "dataset.h"
#include "dbxautoinc.h"
#include "dialogs.h"
#include "fbservices.h"
#include "formregistry.h"
#include "formsordens.h"
#include "leituraemblocos.h"
#include "ordem.h"
#include "pesqcli.h"
#include "pesqordem.h"
#include "restore.h"
#include "rotinas.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <algorithm>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/file.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "servidor.h"

namespace {

TEST_F(Servidor, OrdersIncludedAtOnceOnFourTerminalsGetDistinctNumbersNoneLost)
{
    const int porTerminal = 25;
    QList<QStringList> cmds;
    for (int t = 1; t <= 4; ++t)
        cmds << QStringList{QString::number(t), QStringLiteral("ordens"), QString::number(porTerminal)};
    const QList<Saida> r = roda(cmds);
    QSet<int> numeros;
    int impressos = 0;
    for (const Saida& s : r)
        for (const QString& l : s.linhas) {
            numeros.insert(l.toInt());
            ++impressos;
        }
    EXPECT_EQ(impressos, 4 * porTerminal);
    EXPECT_EQ(numeros.size(), 4 * porTerminal); // no number handed out twice
    // every number handed out is a stored order, and nothing else is
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM ORDEM")), 4 * porTerminal);
    Query q(conn_, QStringLiteral("SELECT ORDEM FROM ORDEM"));
    q.exec();
    QSet<int> gravados;
    for (int i = 0; i < q.rowCount(); ++i)
        gravados.insert(q.row(i).at(0).toInt());
    EXPECT_EQ(gravados, numeros);
}

TEST_F(Servidor, ClientAndReceiptCodesFromTheirGeneratorsOnThreeTerminals)
{
    for (const QString& gerador : {QStringLiteral("CLIENTE_CONT"), QStringLiteral("RECIBO_CONT")}) {
        const int antes = conta(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(gerador));
        QList<QStringList> cmds;
        for (int t = 1; t <= 3; ++t)
            cmds << QStringList{QString::number(t), QStringLiteral("gerador"), gerador, QStringLiteral("30")};
        QSet<int> codigos;
        for (const Saida& s : roda(cmds))
            for (const QString& l : s.linhas)
                codigos.insert(l.toInt());
        // 90 different codes, exactly the next 90 of the generator
        EXPECT_EQ(codigos.size(), 90) << gerador.toStdString();
        EXPECT_EQ(*std::min_element(codigos.begin(), codigos.end()), antes + 1);
        EXPECT_EQ(*std::max_element(codigos.begin(), codigos.end()), antes + 90);
    }
}

TEST_F(Servidor, TechnicianCodesReservedAndReleasedOnTwoTerminals)
{
    // terminal 9 holds a reservation it has not used yet
    const int reservado = CodigoRede(conn_, 9, 3);
    EXPECT_EQ(reservado, 1);
    const int porTerminal = 15;
    const QList<Saida> r = roda({{QStringLiteral("1"), QStringLiteral("tecnicos"), QString::number(porTerminal)},
                                 {QStringLiteral("2"), QStringLiteral("tecnicos"), QString::number(porTerminal)}});
    QSet<int> codigos;
    for (const Saida& s : r) {
        EXPECT_EQ(s.linhas.size(), porTerminal);
        for (const QString& l : s.linhas)
            codigos.insert(l.toInt());
    }
    EXPECT_EQ(codigos.size(), 2 * porTerminal);
    EXPECT_FALSE(codigos.contains(reservado));
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TECNICO")), 2 * porTerminal);
    EXPECT_EQ(conta(QStringLiteral("SELECT ULT_CODIGO FROM CONTROLE_COD WHERE TABELA = 3")), 2 * porTerminal + 1);
    // both terminals released theirs; terminal 9 keeps its own
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM COD_RES_TERMINAL")), 1);
    EXPECT_EQ(CodigoRede(conn_, 9, 3), reservado);
}

TEST_F(Servidor, ClosingOneOrderOnTwoTerminalsWritesOneReceiptAndDifferentOrdersEachOnce)
{
    for (int ordem = 1; ordem <= 25; ++ordem) {
        execSql(conn_, QStringLiteral("INSERT INTO ORDEM (ORDEM, DATAENTRADA, CONCLUIDO, VALORTOT) "
                                      "VALUES (:O, CURRENT_DATE, 'NAO', 0)"),
                {{QStringLiteral("O"), ordem}});
        execSql(conn_, QStringLiteral("INSERT INTO ORDEMDET (CODORDEM, CODPRODUTO, DESCPRODUTO, VALORUNI, "
                                      "VALORTOTAL, QUANTIDADE) VALUES (:O, '99999999', 'Mão de Obra', 80, 80, 1)"),
                {{QStringLiteral("O"), ordem}});
    }
    // orders 21-25, each closed on two terminals at the same moment
    const QStringList mesmas{QStringLiteral("21"), QStringLiteral("22"), QStringLiteral("23"), QStringLiteral("24"),
                             QStringLiteral("25")};
    QList<Saida> r = roda({QStringList{QStringLiteral("1"), QStringLiteral("fecha")} + mesmas,
                           QStringList{QStringLiteral("2"), QStringLiteral("fecha")} + mesmas});
    QStringList resultados;
    for (const Saida& s : r)
        resultados << s.linhas;
    for (const QString& o : mesmas) {
        EXPECT_EQ(resultados.count(o + QStringLiteral(" gravado")), 1) << o.toStdString();
        EXPECT_EQ(resultados.count(o + QStringLiteral(" fechada")), 1) << o.toStdString();
        EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM MOV_CAIXA WHERE HISTORICO = :H"),
                        {{QStringLiteral("H"), QStringLiteral("REF. ORDEM DE SERVIÇO Nº ") + o}}),
                  1)
            << o.toStdString();
    }

    // orders 1-10 on terminal 1 and 11-20 on terminal 2, together
    QStringList a{QStringLiteral("1"), QStringLiteral("fecha")};
    QStringList b{QStringLiteral("2"), QStringLiteral("fecha")};
    for (int o = 1; o <= 10; ++o) {
        a << QString::number(o);
        b << QString::number(o + 10);
    }
    r = roda({a, b});
    for (const Saida& s : r) {
        EXPECT_EQ(s.linhas.size(), 10);
        for (const QString& l : s.linhas)
            EXPECT_TRUE(l.endsWith(QLatin1String(" gravado"))) << l.toStdString();
    }
    for (int o = 1; o <= 20; ++o)
        EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM MOV_CAIXA WHERE HISTORICO = :H AND VALOR = 80 "
                                       "AND TERMINAL = :T"),
                        {{QStringLiteral("H"), QStringLiteral("REF. ORDEM DE SERVIÇO Nº %1").arg(o)},
                         {QStringLiteral("T"), o <= 10 ? 1 : 2}}),
                  1)
            << o;
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM MOV_CAIXA")), 25);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM ORDEM WHERE CONCLUIDO = 'SIM'")), 25);
    // the day rows count every movement the two terminals wrote
    EXPECT_EQ(conta(QStringLiteral("SELECT SUM(QTD) FROM MOV_CAIXA_DIA")), 25);
}

TEST_F(Servidor, TwoTerminalsWithTheirOwnRegistersOnTheSameDay)
{
    execSql(conn_, QStringLiteral("INSERT INTO CAIXA (CAIXA, TERMINAL, STATUS) VALUES (2, 2, 'F')"));
    roda({{QStringLiteral("1"), QStringLiteral("caixa"), QStringLiteral("12"), QStringLiteral("1050")},
          {QStringLiteral("2"), QStringLiteral("caixa"), QStringLiteral("7"), QStringLiteral("2599")}});
    const auto soma = [this](int terminal) {
        return queryValue(conn_,
                          QStringLiteral("SELECT CAST(SUM(VALOR) * 100 AS BIGINT) FROM MOV_CAIXA "
                                         "WHERE TERMINAL = :T AND CAIXA = :T AND DATA_MOV = CURRENT_DATE"),
                          {{QStringLiteral("T"), terminal}})
            .toLongLong();
    };
    EXPECT_EQ(soma(1), 12 * 1050);
    EXPECT_EQ(soma(2), 7 * 2599);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM MOV_CAIXA WHERE TERMINAL = 1")), 12);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM MOV_CAIXA WHERE TERMINAL = 2")), 7);
    // each register's day row holds its own count and total
    EXPECT_EQ(conta(QStringLiteral("SELECT QTD FROM MOV_CAIXA_DIA WHERE TERMINAL = 1 AND DATA_MOV = CURRENT_DATE")), 12);
    EXPECT_EQ(conta(QStringLiteral("SELECT QTD FROM MOV_CAIXA_DIA WHERE TERMINAL = 2 AND DATA_MOV = CURRENT_DATE")), 7);
    EXPECT_EQ(conta(QStringLiteral("SELECT CAST(RECEBIDO * 100 AS BIGINT) FROM MOV_CAIXA_DIA WHERE TERMINAL = 2 "
                                   "AND DATA_MOV = CURRENT_DATE")),
              7 * 2599);
    // both opened today and closed
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CAIXA WHERE STATUS = 'F' AND DATA_INICIAL = CURRENT_DATE "
                                   "AND DATA_FINAL = CURRENT_DATE")),
              2);
}

TEST_F(Servidor, BackupAndRestoreThroughTheServersServiceManager)
{
    execSql(conn_, QStringLiteral("INSERT INTO ORDEM (ORDEM, DATAENTRADA, CONCLUIDO, VALORTOT) "
                                  "VALUES (777, CURRENT_DATE, 'NAO', 12.34)"));
    const QString copia = pasta_->path() + QStringLiteral("/copia.gbk");
    const QString restaurado = pasta_->path() + QStringLiteral("/RESTAURADO.FDB");
    roda({{QStringLiteral("1"), QStringLiteral("backup"), copia}});
    // the server wrote the file, as its own user
    QFileInfo fi(copia);
    ASSERT_TRUE(fi.exists());
    EXPECT_EQ(fi.ownerId(), ::getpwnam("firebird")->pw_uid);
    roda({{QStringLiteral("1"), QStringLiteral("restore"), copia, QStringLiteral("localhost:") + restaurado}});
    Connection r;
    r.open(QStringLiteral("localhost:") + restaurado);
    EXPECT_EQ(queryValue(r, QStringLiteral("SELECT CAST(VALORTOT * 100 AS INTEGER) FROM ORDEM WHERE ORDEM = 777"))
                  .toInt(),
              1234);
}

// The server stopped and started again under a working program: the order
// being typed stays on the form through the outage and is stored once when
// the server is back; a connection that stayed idle meanwhile goes on as if
// nothing happened; the generators and the code reservation continue.
TEST_F(Servidor, AServerRestartKeepsTheTypedOrderAndEveryWorkstationGoesOnWithoutRestarting)
{
    execSql(conn_, QStringLiteral("UPDATE CONFIGURACAO SET TIPO = 1"));
    execSql(conn_, QStringLiteral("INSERT INTO CLIENTE (CLIENTE, NOMECLI) VALUES (5, 'MARIA SILVA')"));
    const int clienteAntes = conta(QStringLiteral("SELECT GEN_ID(CLIENTE_CONT, 0) FROM RDB$DATABASE"));
    Connection ociosa; // another workstation, idle through the outage
    ociosa.open(banco_);
    EXPECT_EQ(queryValue(ociosa, QStringLiteral("SELECT COUNT(*) FROM ORDEM")).toInt(), 0);

    Conexao().open(banco_);
    Terminal = QStringLiteral("1");
    Usuario = QStringLiteral("ANA");
    TipoUsuario = QStringLiteral("GERENTE");
    dlg::setScripted(true);
    dlg::resetScript();
    RegistraFormsOrdens();
    RegistraForm(QStringLiteral("TFrmPesquisa"), [](QWidget* o) { return new QDialog(o); });
    RegistraForm(QStringLiteral("TFrmCliente"), [](QWidget* o) { return new QDialog(o); });
    TFrmOrdem f;
    f.show();
    const auto clica = [&f](const char* nome) {
        auto* b = f.findChild<QAbstractButton*>(QString::fromLatin1(nome));
        ASSERT_TRUE(b && b->isEnabled()) << nome;
        b->click();
    };
    const auto inclui = [&](const QString& problema) {
        clica("BtnIncluir");
        auto* cli = f.findChild<QLineEdit*>(QStringLiteral("EdCliente"));
        cli->setFocus();
        QTest::keyClicks(cli, QStringLiteral("5"));
        dlg::queueAnswer(dlg::IDNO); // the client is not altered
        QTest::keyClick(cli, Qt::Key_Return);
        auto* ed = f.findChild<QLineEdit*>(QStringLiteral("EdProblema"));
        ed->setFocus();
        QTest::keyClicks(ed, problema);
    };
    const auto gravadas = [this](const char* problema) {
        return conta(QStringLiteral("SELECT COUNT(*) FROM ORDEM WHERE PROBLEMA = :P"),
                     {{QStringLiteral("P"), QString::fromLatin1(problema)}});
    };
    const QString perdida = QStringLiteral("A conexão com o servidor de banco de dados foi perdida");

    // before
    inclui(QStringLiteral("ANTES"));
    clica("BtnSalvar");
    EXPECT_EQ(f.Tag(), 0);
    EXPECT_EQ(gravadas("ANTES"), 1);

    // during: the typed order is kept, nothing is stored, the message is
    // the program's own
    inclui(QStringLiteral("DURANTE"));
    ASSERT_TRUE(paraOuIniciaServidor("stop", false)) << "the server did not stop";
    dlg::resetScript();
    clica("BtnSalvar");
    ASSERT_EQ(dlg::shownMessages().size(), 1);
    EXPECT_TRUE(dlg::lastMessage().text.startsWith(perdida)) << dlg::lastMessage().text.toStdString();
    EXPECT_EQ(f.Tag(), 1);
    EXPECT_EQ(f.findChild<QLineEdit*>(QStringLiteral("EdProblema"))->text(), QStringLiteral("DURANTE"));
    dlg::resetScript();
    clica("BtnSalvar"); // still away
    ASSERT_EQ(dlg::shownMessages().size(), 1);
    EXPECT_TRUE(dlg::lastMessage().text.startsWith(perdida)) << dlg::lastMessage().text.toStdString();
    EXPECT_EQ(f.Tag(), 1);

    // after: Salvar stores what was typed, once
    ASSERT_TRUE(paraOuIniciaServidor("start", true)) << "the server did not start again";
    dlg::resetScript();
    clica("BtnSalvar");
    EXPECT_TRUE(dlg::shownMessages().isEmpty()) << dlg::lastMessage().text.toStdString();
    EXPECT_EQ(f.Tag(), 0);
    conn_.close();
    conn_.open(banco_);
    EXPECT_EQ(gravadas("DURANTE"), 1);
    inclui(QStringLiteral("DEPOIS"));
    clica("BtnSalvar");
    EXPECT_EQ(f.Tag(), 0);
    EXPECT_EQ(gravadas("DEPOIS"), 1);
    // three orders, three numbers in a row, each with its one audit row
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(DISTINCT ORDEM) FROM ORDEM")), 3);
    EXPECT_EQ(conta(QStringLiteral("SELECT MAX(ORDEM) - MIN(ORDEM) FROM ORDEM")), 2);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM LOG_USUARIO WHERE TABELA = 'Ordem' AND OPCAO = 'INC'")), 3);

    // the idle workstation: its next statements just work
    EXPECT_EQ(queryValue(ociosa, QStringLiteral("SELECT COUNT(*) FROM ORDEM")).toInt(), 3);
    // generators and the code reservation go on from where they were
    EXPECT_EQ(TDBXAutoInc::GeraCodigo(QStringLiteral("CLIENTE_CONT"), ociosa), clienteAntes + 1);
    EXPECT_EQ(TDBXAutoInc::GeraCodigo(QStringLiteral("CLIENTE_CONT"), Conexao()), clienteAntes + 2);
    EXPECT_EQ(CodigoRede(ociosa, 7, 3), 1);
    EXPECT_EQ(CodigoRede(Conexao(), 8, 3), 2);
    f.close();
    dlg::setScripted(false);
    Conexao().close();
}

// A list open on a workstation while the server restarts: the rows read stay
// on screen, and once the server is back the list reads on, from the row it
// was on, to its true end (as of the moment it is read again), whether the
// user read it while the server was away, or only after its return, or had
// read both of its ends before.  A read that fails while the server is away
// is shown by the grid itself (no exception crosses Qt's event handling).
TEST_F(Servidor, AListOpenAcrossAServerRestartReadsOnOnceTheServerIsBack)
{
    const int n = 3000;
    execSql(conn_, QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                                  "INSERT INTO CLIENTE (CLIENTE, NOMECLI) VALUES (:I, 'CLIENTE ' || :I); "
                                  "INSERT INTO ORDEM (ORDEM, CLIENTE, PROBLEMA) VALUES (:I, :I, 'NAO LIGA'); "
                                  "INSERT INTO LOG_USUARIO (CODIGO, OPCAO, TABELA, COD_CAD_TABELA, TERMINAL, DATA, HORA, "
                                  "USUARIO) VALUES (1, 'INC', 'Ordem', :I, 1, CURRENT_DATE, '10:00', 'ANA'); "
                                  "I = I + 1; END END")
                       .arg(n));
    Conexao().open(banco_);
    Terminal = QStringLiteral("1");
    Usuario = QStringLiteral("ANA");
    TipoUsuario = QStringLiteral("GERENTE");
    dlg::setScripted(true);
    const QString perdida = QStringLiteral("A conexão com o servidor de banco de dados foi perdida");
    struct Lista {
        const char* nome;
        std::function<std::unique_ptr<QDialog>()> abre;
        const char* grade;
        const char* campo;
        int primeiro; // the values of the list's first and last rows
        int ultimo;
        bool leDoMeio; // rows far from both ends are read from a value there
    };
    const Lista listas[] = {
        {"clients whose names start with C, by code",
         [] {
             auto f = std::make_unique<TFrmPesquisa>(nullptr);
             f->show();
             auto* ed = f->findChild<QLineEdit*>(QStringLiteral("EdtPesq"));
             ed->setFocus();
             QTest::keyClicks(ed, QStringLiteral("C"));
             return std::unique_ptr<QDialog>(std::move(f));
         },
         "DgPesCli", "CLIENTE", 1, n, false},
        {"the orders as the search opens, the newest first",
         [] {
             auto f = std::make_unique<TFrmPesqOrdem>();
             f->show();
             return std::unique_ptr<QDialog>(std::move(f));
         },
         "DgOrdem", "ORDEM", n, 1, true},
        {"the audit log of this month, at one time of day: by key",
         [] {
             auto f = std::make_unique<TFrmConAcesso>(nullptr);
             f->show();
             f->findChild<QAbstractButton*>(QStringLiteral("btPesquisa"))->click();
             return std::unique_ptr<QDialog>(std::move(f));
         },
         "dgConsulta", "COD_CAD_TABELA", 1, n, true},
    };
    enum Momento { LidaSoDepois, LidaDuranteAQueda, FinsLidosAntes };
    for (const Lista& l : listas) {
        for (Momento m : {LidaSoDepois, LidaDuranteAQueda, FinsLidosAntes}) {
            SCOPED_TRACE(std::string(l.nome) + ", moment " + std::to_string(int(m)));
            dlg::resetScript();
            const std::unique_ptr<QDialog> f = l.abre();
            auto* g = f->findChild<DataGrid*>(QString::fromLatin1(l.grade));
            ASSERT_TRUE(g);
            DataSet* ds = g->dataSet();
            const auto valor = [&](int linha) {
                return ds->rawValueAt(linha, ds->fieldIndex(QString::fromLatin1(l.campo))).toInt();
            };
            ASSERT_GT(ds->recordCount(), 0);
            ASSERT_LT(ds->recordCount(), n); // the first rows only
            g->setFocus();
            if (m == FinsLidosAntes)
                QTest::keyClick(g, Qt::Key_End, Qt::ControlModifier); // and stays on the last row
            ASSERT_TRUE(paraOuIniciaServidor("stop", false)) << "the server did not stop";
            if (m == LidaDuranteAQueda) {
                QTest::keyClick(g, Qt::Key_End, Qt::ControlModifier);
                ASSERT_EQ(dlg::shownMessages().size(), 1);
                EXPECT_TRUE(dlg::lastMessage().text.startsWith(perdida)) << dlg::lastMessage().text.toStdString();
                EXPECT_EQ(valor(0), l.primeiro); // the rows read stay
                dlg::resetScript();
            }
            ASSERT_TRUE(paraOuIniciaServidor("start", true)) << "the server did not start again";
            const int passo = l.ultimo > l.primeiro ? 1 : -1;
            if (m == FinsLidosAntes) {
                // the middle of the list, where no row was read yet
                testsupport::arrasta(g->verticalScrollBar(), g->verticalScrollBar()->maximum() / 2);
                QTest::qWait(1);
                const int topo = g->rowAt(0);
                for (int r = topo; r < topo + testsupport::rowsInView(*g); ++r) {
                    EXPECT_TRUE(ds->rowLoaded(r)) << r;
                    EXPECT_EQ(valor(r), l.primeiro + passo * r) << r;
                }
                // still on the last row, found again from the end (the list
                // was not read whole to find it)
                EXPECT_EQ(valor(ds->recNo() - 1), l.ultimo);
                if (l.leDoMeio) {
                    EXPECT_FALSE(ds->sizeExact());
                }
            }
            // page by page from the row it is on, each row in its place
            for (int k = 0; k < 40; ++k)
                QTest::keyClick(g, Qt::Key_PageDown);
            EXPECT_GT(ds->recNo(), 40);
            EXPECT_EQ(valor(ds->recNo() - 1), l.primeiro + passo * (ds->recNo() - 1));
            QTest::keyClick(g, Qt::Key_End, Qt::ControlModifier);
            EXPECT_TRUE(dlg::shownMessages().isEmpty()) << dlg::lastMessage().text.toStdString();
            EXPECT_EQ(ds->recNo(), n);
            EXPECT_EQ(valor(ds->recNo() - 1), l.ultimo);
            EXPECT_EQ(ds->recordCount(), n);
        }
    }
    dlg::setScripted(false);
    Conexao().close();
}

// A report reading its rows through one cursor while the server restarts:
// the cursor is gone, and the report stops with the lost connection's
// message (whether its own next block or another action found the restart
// first), never ending short as if its rows were all read; made again, it
// reads them all.
TEST_F(Servidor, AReportReadingAcrossAServerRestartStopsWithTheMessageNeverShort)
{
    const int n = 3000;
    execSql(conn_, QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                                  "INSERT INTO ORDEM (ORDEM, PROBLEMA) VALUES (:I, 'NAO LIGA'); I = I + 1; END END")
                       .arg(n));
    Conexao().open(banco_);
    const QString perdida = QStringLiteral("A conexão com o servidor de banco de dados foi perdida");
    for (const bool outraAcao : {true, false}) {
        SCOPED_TRACE(outraAcao ? "another action found the restart" : "the report's next block found it");
        LeituraEmBlocos l(Conexao(), 100);
        l.setCommandText(QStringLiteral("select ORDEM from ORDEM order by ORDEM"));
        l.open();
        int lidas = 0;
        for (; lidas < 50; l.next())
            ++lidas;
        ASSERT_TRUE(paraOuIniciaServidor("stop", false)) << "the server did not stop";
        ASSERT_TRUE(paraOuIniciaServidor("start", true)) << "the server did not start again";
        if (outraAcao)
            EXPECT_EQ(queryValue(Conexao(), QStringLiteral("SELECT COUNT(*) FROM ORDEM")).toInt(), n);
        QString erro;
        try {
            for (; !l.eof(); l.next())
                ++lidas;
        } catch (const DbError& e) {
            erro = e.message();
        }
        EXPECT_TRUE(erro.startsWith(perdida)) << erro.toStdString() << " after " << lidas << " rows";
        EXPECT_LT(lidas, n);
        // made again
        l.open();
        int todas = 0;
        for (; !l.eof(); l.next())
            ++todas;
        EXPECT_EQ(todas, n);
    }
    Conexao().close();
}

// The shop's own Firebird user, made by scripts/server-db.sh: it works in
// its database, reads nothing of another one, and a workstation keeps its
// password in a file of its user alone; the administrator's password is
// written on no workstation.
TEST_F(Servidor, TheShopsUserWorksInItsDatabaseOnlyAndNoWorkstationHoldsTheAdministratorsPassword)
{
    const passwd* nobody = ::getpwnam("nobody");
    const QString runuser = QStandardPaths::findExecutable(QStringLiteral("runuser"), {"/usr/sbin", "/sbin"});
    if (!nobody || runuser.isEmpty())
        GTEST_SKIP() << "no user 'nobody' or no runuser on this machine";
    const UsuarioDaLoja lojista{QStringLiteral("OSTESTE%1").arg(::getpid())};
    const QString usuario = lojista.nome;
    const QString arquivoSenha = lojista.arquivoSenha();

    const QString loja = pasta_->path() + QStringLiteral("/loja/DADOS.FDB");
    const auto script = [&](const QString& banco) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("ISC_USER"));
        env.remove(QStringLiteral("ISC_PASSWORD"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(testsupport::sourcePath(QStringLiteral("scripts/server-db.sh")),
                {QStringLiteral("--user"), usuario, banco});
        p.waitForFinished(120000);
        const QString saida = QString::fromUtf8(p.readAll());
        EXPECT_EQ(p.exitCode(), 0) << saida.toStdString();
        EXPECT_FALSE(saida.contains(senha_));
        return saida;
    };
    struct stat antes {};
    ASSERT_EQ(::stat(QFile::encodeName(pasta_->path()).constData(), &antes), 0);
    const QString saida = script(loja);
    EXPECT_TRUE(saida.contains(QStringLiteral("CAMINHO=localhost:") + loja)) << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("scripts/workstation-credentials.sh ") + usuario)) << saida.toStdString();

    // the shop's password, on the server only, for root only
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(arquivoSenha).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, 0u);
    const QString senhaLoja = lojista.senha();
    ASSERT_FALSE(senhaLoja.isEmpty());

    // the shop's user works in its database: rows, keys from triggers,
    // generators
    qputenv("ISC_USER", usuario.toUtf8());
    qputenv("ISC_PASSWORD", senhaLoja.toUtf8());
    {
        Connection c;
        c.open(QStringLiteral("localhost:") + loja);
        execSql(c, QStringLiteral("INSERT INTO LOG_USUARIO (CODIGO, OPCAO, TABELA) VALUES (1, 'INC', 'Ordem')"));
        EXPECT_EQ(queryValue(c, QStringLiteral("SELECT COUNT(*) FROM LOG_USUARIO")).toInt(), 1);
        EXPECT_EQ(TDBXAutoInc::GeraCodigo(QStringLiteral("ORDEM_CONT"), c), 1);
        // and reads nothing of another database of the server
        Connection outra;
        outra.open(banco_);
        EXPECT_THROW(queryValue(outra, QStringLiteral("SELECT COUNT(*) FROM ORDEM")), DbError);
        EXPECT_THROW(execSql(outra, QStringLiteral("INSERT INTO USUARIO (USUARIO) VALUES ('X')")), DbError);
    }
    // the folder the script did not make stays as it was
    struct stat depois {};
    ASSERT_EQ(::stat(QFile::encodeName(pasta_->path()).constData(), &depois), 0);
    EXPECT_EQ(depois.st_mode, antes.st_mode);
    EXPECT_EQ(depois.st_gid, antes.st_gid);

    // a workstation user keeps the shop's password in a file of its own
    QTemporaryDir casa(QStringLiteral("/tmp/os-estacao-XXXXXX"));
    ASSERT_TRUE(casa.isValid());
    const QString h = casa.path();
    ASSERT_TRUE(QFile::copy(QStringLiteral(OS_SERVER_DRIVER), h + QStringLiteral("/driver")));
    ASSERT_TRUE(QFile::copy(testsupport::sourcePath(QStringLiteral("scripts/workstation-credentials.sh")),
                            h + QStringLiteral("/workstation-credentials.sh")));
    QDir().mkpath(h + QStringLiteral("/.config/ordemservico"));
    QFile ini(h + QStringLiteral("/.config/ordemservico/Banco.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[TARNELO]\r\nCAMINHO=localhost:%1\r\nEMP=N\r\nTERMINAL=01\r\nDOC=%2\r\n")
                  .arg(loja, h)
                  .toUtf8());
    ini.close();
    QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("nobody"), h});
    QProcessEnvironment env = ambienteDoUsuario(h);
    // runuser gives the user's own HOME back: the settings file is named
    env.insert(QStringLiteral("ORDEMSERVICO_INI"), h + QStringLiteral("/.config/ordemservico/Banco.ini"));
    const auto comoUsuario = [&](const QStringList& cmd, const QByteArray& entrada) {
        QProcess u;
        u.setProcessEnvironment(env);
        u.setProcessChannelMode(QProcess::MergedChannels);
        u.start(runuser, QStringList{QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--")} + cmd);
        u.write(entrada);
        u.closeWriteChannel();
        u.waitForFinished(60000);
        return std::make_pair(u.exitCode(), QString::fromUtf8(u.readAll()));
    };
    auto r = comoUsuario({h + QStringLiteral("/workstation-credentials.sh"), usuario}, senhaLoja.toUtf8() + '\n');
    EXPECT_EQ(r.first, 0) << r.second.toStdString();
    const QString credenciais = h + QStringLiteral("/.config/ordemservico/Servidor.ini");
    ASSERT_EQ(::stat(QFile::encodeName(credenciais).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, nobody->pw_uid);
    // the program on the workstation logs in with it and saves an order
    r = comoUsuario({h + QStringLiteral("/driver"), QStringLiteral("-"), QStringLiteral("1"), QStringLiteral("estacao"),
                     h + QStringLiteral("/.config/ordemservico/Banco.ini")},
                    {});
    EXPECT_EQ(r.first, 0) << r.second.toStdString();
    EXPECT_TRUE(r.second.contains(QStringLiteral("ok "))) << r.second.toStdString();
    // a credentials file others may read is not used
    ::chmod(QFile::encodeName(credenciais).constData(), 0644);
    r = comoUsuario({h + QStringLiteral("/driver"), QStringLiteral("-"), QStringLiteral("1"), QStringLiteral("estacao"),
                     h + QStringLiteral("/.config/ordemservico/Banco.ini")},
                    {});
    EXPECT_NE(r.first, 0) << r.second.toStdString();
    EXPECT_TRUE(r.second.contains(QStringLiteral("pode ser lido por outros usuários"))) << r.second.toStdString();
    // nothing on the workstation holds the administrator's password
    QProcess grep;
    grep.start(QStringLiteral("grep"), {QStringLiteral("-rlF"), senha_, h});
    grep.waitForFinished(30000);
    EXPECT_EQ(QString::fromUtf8(grep.readAll()), QString());

    // an existing database of the administrator, taken over: granted
    qputenv("ISC_USER", "SYSDBA");
    qputenv("ISC_PASSWORD", senha_.toUtf8());
    conn_.close();
    script(arquivo_);
    qputenv("ISC_USER", usuario.toUtf8());
    qputenv("ISC_PASSWORD", senhaLoja.toUtf8());
    {
        Connection c;
        c.open(banco_);
        execSql(c, QStringLiteral("INSERT INTO LOG_USUARIO (CODIGO, OPCAO, TABELA) VALUES (1, 'INC', 'Ordem')"));
        EXPECT_EQ(queryValue(c, QStringLiteral("SELECT COUNT(*) FROM LOG_USUARIO")).toInt(), 1);
    }
    ASSERT_EQ(::stat(QFile::encodeName(pasta_->path()).constData(), &depois), 0);
    EXPECT_EQ(depois.st_mode, antes.st_mode);
    qputenv("ISC_USER", "SYSDBA");
    qputenv("ISC_PASSWORD", senha_.toUtf8());
    conn_.open(banco_);
    QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("root"), h});
}

// The program's Backup and Restore forms on a database of the server: the
// backup is the server's own (no file is made from the workstation), and the
// form says that no backup was recorded yet and how to install the daily
// one; a restore is refused with where it is done, the database untouched.
TEST_F(Servidor, TheFormsBackupTellsOfTheServersBackupsAndARestoreOfAServedDatabaseIsRefused)
{
    execSql(conn_, QStringLiteral("INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (1, 'JOAO')"));
    Conexao().open(banco_);
    dlg::setScripted(true);
    dlg::resetScript();
    {
        TFrmBackup f(nullptr);
        f.BtnTipo02Click();
        ASSERT_EQ(dlg::shownMessages().size(), 1);
        EXPECT_EQ(dlg::lastMessage().text,
                  QStringLiteral("O backup deste banco de dados é feito pelo servidor, todos os dias, na pasta backup "
                                 "ao lado do banco de dados.\n"
                                 "O servidor ainda não registrou nenhum backup deste banco de dados.\n"
                                 "Instale o backup diário no servidor, como root, na pasta do programa:\n"
                                 "   scripts/server-db.sh %1\n"
                                 "Veja docs/servidor.md, seção \"Daily backup\".")
                      .arg(arquivo_));
        EXPECT_TRUE(f.arquivoBackup().isEmpty());
        EXPECT_TRUE(f.erro().isEmpty());
    }
    EXPECT_EQ(QDir(pasta_->path()).entryList({QStringLiteral("*.gbk")}, QDir::Files), QStringList());
    dlg::resetScript();
    {
        TFrmRestore f(nullptr);
        f.BtnRestaurarClick();
        EXPECT_TRUE(dlg::lastMessage().text.startsWith(QStringLiteral("Falha na Restauração do Backup\n\nO banco de dados "
                                                                       "em uso (%1) é de um servidor Firebird")
                                                           .arg(banco_)))
            << dlg::lastMessage().text.toStdString();
        EXPECT_EQ(dlg::shownMessages().size(), 1);
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(arquivo_).constData(), &st), 0);
    EXPECT_EQ(st.st_gid, ::getgrnam("firebird")->gr_gid);
    EXPECT_EQ(queryValue(Conexao(), QStringLiteral("SELECT COUNT(*) FROM TECNICO")).toInt(), 1);
    dlg::setScripted(false);
    Conexao().close();
}

// The program's own service routines on the plain file of a database the
// server holds: the engine inside the program cannot open it.
TEST_F(Servidor, EmbeddedBackupOfAServedDatabaseSaysWhereBackupsAreMade)
{
    const QString copia = pasta_->path() + QStringLiteral("/embutido.gbk");
    try {
        ServicoBanco().backup(arquivo_, copia);
        FAIL() << "an embedded backup read a file the server holds";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isDatabaseInUse());
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("O banco de dados %1 está aberto em outro programa deste computador").arg(arquivo_)))
            << e.message().toStdString();
    }
}

TEST_F(Servidor, WrongPasswordIsRefusedInPortuguese)
{
    qputenv("ISC_PASSWORD", "senha-errada");
    Connection c;
    try {
        c.open(banco_);
        FAIL() << "opened with a wrong password";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isLoginRejected());
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("O servidor de banco de dados recusou o usuário ou a senha.")))
            << e.message().toStdString();
    }
    qputenv("ISC_PASSWORD", senha_.toUtf8());
}

// ------------------------------------------------------------ embedded

TEST(Embutido, PrivateLockFolderOnlyWhileTheEngineKeepsFilesToOneProcess)
{
    struct Caso {
        const char* conf;
        bool compartilha;
    };
    const Caso casos[] = {
        {"", false},
        {"#ServerMode = Super\n", false},
        {"ServerMode = Super\n", false},
        {"ServerMode=ThreadedDedicated\n", false},
        {"ServerMode = SuperClassic\n", true},
        {"  servermode = Classic   # several processes\n", true},
        {"ServerMode = ThreadedShared\n", true},
        {"ServerMode = SuperClassic\nServerMode = Super\n", false}, // the last one counts
        {"#ServerMode = Classic\nRemoteBindAddress = localhost\n", false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(serverModeSharesFiles(QString::fromLatin1(c.conf)), c.compartilha) << c.conf;
}

TEST(Embutido, ASecondProcessOnAnOpenFileGetsThePortugueseMessage)
{
    testsupport::ScratchDir dir;
    const QString banco = testsupport::freshDatabase(dir);
    QProcess p;
    p.start(QStringLiteral(OS_SERVER_DRIVER), {banco, QStringLiteral("1"), QStringLiteral("segura"), QStringLiteral("30")});
    ASSERT_TRUE(p.waitForReadyRead(20000)) << p.readAllStandardError().toStdString();
    ASSERT_EQ(p.readLine().trimmed(), "aberto");
    Connection c;
    try {
        c.open(banco);
        FAIL() << "a second process opened the embedded file";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isDatabaseInUse());
        EXPECT_EQ(e.message(),
                  QStringLiteral("O banco de dados %1 está aberto em outro programa deste computador.\n"
                                 "Feche o outro programa. Para usar o banco de dados em várias estações de "
                                 "trabalho, instale um servidor Firebird (veja o README, seção "
                                 "\"Several workstations\").")
                      .arg(banco));
    }
    p.kill();
    p.waitForFinished(5000);
    // free again once the other program has gone
    EXPECT_NO_THROW(c.open(banco));
}

// An ordinary user creates the embedded database and works in it after root
// and the server's user have used the engine on this machine.
TEST(UsuarioComum, CreatesTheDatabaseLogsInAndSavesAnOrder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs as root only (it switches to the unprivileged user 'nobody')";
    const passwd* nobody = ::getpwnam("nobody");
    const QString runuser = QStandardPaths::findExecutable(QStringLiteral("runuser"), {"/usr/sbin", "/sbin"});
    if (!nobody || runuser.isEmpty())
        GTEST_SKIP() << "no user 'nobody' or no runuser on this machine";

    // root uses the engine with its stock lock folder (/tmp/firebird), as a
    // root start-up or the server does
    testsupport::ScratchDir raiz;
    const QString deRoot = testsupport::freshDatabase(raiz);
    QProcess isql;
    QProcessEnvironment envRoot = QProcessEnvironment::systemEnvironment();
    envRoot.remove(QStringLiteral("FIREBIRD_LOCK"));
    isql.setProcessEnvironment(envRoot);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), deRoot});
    isql.waitForStarted(10000);
    isql.write("SELECT COUNT(*) FROM RDB$DATABASE;\n");
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(30000));

    // the user's own folder with copies of the program pieces it runs
    QTemporaryDir pasta(QStringLiteral("/tmp/os-usuario-XXXXXX"));
    ASSERT_TRUE(pasta.isValid());
    const QString p = pasta.path();
    QDir().mkpath(p + QStringLiteral("/db/upgrades"));
    QStringList pecas{QStringLiteral("db/create-db.sh"), QStringLiteral("db/lib.sh"), QStringLiteral("db/schema.sql"),
                      QStringLiteral("db/first-rows.sql")};
    for (const QString& f : QDir(testsupport::sourcePath(QStringLiteral("db/upgrades"))).entryList(QDir::Files))
        pecas << QStringLiteral("db/upgrades/") + f;
    for (const QString& f : pecas)
        ASSERT_TRUE(QFile::copy(testsupport::sourcePath(f), p + QLatin1Char('/') + f));
    ASSERT_TRUE(QFile::copy(QStringLiteral(OS_SERVER_DRIVER), p + QStringLiteral("/driver")));
    QFile ini(p + QStringLiteral("/Banco.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[TARNELO]\r\nCAMINHO=%1/DADOS/DADOS.FDB\r\nEMP=N\r\nSENHA=velbrasko\r\nTERMINAL=01\r\n"
                             "DOC=%1\r\n")
                  .arg(p)
                  .toUtf8());
    ini.close();
    QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("nobody"), p});
    QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment env = ambienteDoUsuario(p);
    const auto comoUsuario = [&](const QStringList& cmd, QString* saida) {
        QProcess u;
        u.setProcessEnvironment(env);
        u.start(runuser, QStringList{QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--")} + cmd);
        if (!u.waitForFinished(60000)) {
            u.kill();
            u.waitForFinished(5000);
            *saida = QStringLiteral("timed out");
            return -1;
        }
        *saida = QString::fromUtf8(u.readAllStandardOutput() + u.readAllStandardError());
        return u.exitStatus() == QProcess::NormalExit ? u.exitCode() : -1;
    };
    QString saida;
#ifdef OS_PROGRAMA
    // as run.sh does: the program names the database of its settings file
    // and has db/create-db.sh create it
    ASSERT_TRUE(QFile::copy(QStringLiteral(OS_PROGRAMA), p + QStringLiteral("/ordemservico")));
    QProcess::execute(QStringLiteral("chown"), {QStringLiteral("nobody"), p + QStringLiteral("/ordemservico")});
    env.insert(QStringLiteral("ORDEMSERVICO_INI"), p + QStringLiteral("/Banco.ini"));
    EXPECT_EQ(comoUsuario({p + QStringLiteral("/ordemservico"), QStringLiteral("--ensure-database"),
                           p + QStringLiteral("/db/create-db.sh")},
                          &saida),
              0)
        << saida.toStdString();
#else
    EXPECT_EQ(comoUsuario({p + QStringLiteral("/db/create-db.sh"), p + QStringLiteral("/DADOS/DADOS.FDB")}, &saida), 0)
        << saida.toStdString();
#endif
    EXPECT_TRUE(QFileInfo::exists(p + QStringLiteral("/DADOS/DADOS.FDB"))) << saida.toStdString();
    EXPECT_EQ(comoUsuario({p + QStringLiteral("/driver"), QStringLiteral("-"), QStringLiteral("1"),
                           QStringLiteral("estacao"), p + QStringLiteral("/Banco.ini")},
                          &saida),
              0)
        << saida.toStdString();
    EXPECT_TRUE(saida.startsWith(QStringLiteral("ok "))) << saida.toStdString();
    // the user's own lock folder
    QFileInfo trava(QStringLiteral("/tmp/ordemservico-firebird-%1").arg(nobody->pw_uid));
    EXPECT_TRUE(trava.isDir());
    EXPECT_EQ(trava.ownerId(), nobody->pw_uid);
    QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("root"), p});
}

} // namespace

// A database of an earlier release, served and granted to the shop's user,
// then brought to this release's schema by the administrator: the shop's
// user reads the tables and takes the generators the upgrade added (the
// schema version the program checks at start-up among them).
TEST_F(Servidor, AnUpgradeGrantsTheShopsUserWhatItAdds)
{
    const UsuarioDaLoja lojista{QStringLiteral("OSATUAL%1").arg(::getpid())};
    const QString usuario = lojista.nome;
    const auto roda = [](const QString& programa, const QStringList& args, const QProcessEnvironment& env,
                         const QByteArray& entrada = {}) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(programa, args);
        p.waitForStarted(10000);
        p.write(entrada);
        p.closeWriteChannel();
        p.waitForFinished(180000);
        const QString saida = QString::fromUtf8(p.readAll());
        EXPECT_EQ(p.exitCode(), 0) << programa.toStdString() << "\n" << saida.toStdString();
        return saida;
    };
    // the earlier release's tables, made by the administrator
    const QString antiga = pasta_->path() + QStringLiteral("/ANTIGA.FDB");
    QFile esquema(testsupport::sourcePath(QStringLiteral("tests/db/fixtures/schema-part-only.sql")));
    ASSERT_TRUE(esquema.open(QIODevice::ReadOnly));
    QProcessEnvironment semCredenciais = QProcessEnvironment::systemEnvironment();
    semCredenciais.remove(QStringLiteral("ISC_USER"));
    semCredenciais.remove(QStringLiteral("ISC_PASSWORD"));
    roda(QStringLiteral("isql-fb"), {"-q", "-ch", "UTF8", "-bail"}, semCredenciais,
         "SET SQL DIALECT 3;\nCREATE DATABASE '" + antiga.toUtf8()
             + "' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;\n" + esquema.readAll());
    // served, its tables granted to the shop's user, and a read-only
    // account given the configuration only; then upgraded
    roda(testsupport::sourcePath(QStringLiteral("scripts/server-db.sh")), {QStringLiteral("--user"), usuario, antiga},
         semCredenciais);
    const UsuarioDaLoja leitor{QStringLiteral("OSLEITOR%1").arg(::getpid())};
    roda(QStringLiteral("fbsvcmgr"),
         {QStringLiteral("localhost:service_mgr"), QStringLiteral("user"), QStringLiteral("SYSDBA"),
          QStringLiteral("password"), senha_, QStringLiteral("action_add_user"), QStringLiteral("sec_username"),
          leitor.nome, QStringLiteral("sec_password"), QStringLiteral("leitura1")},
         semCredenciais);
    roda(QStringLiteral("isql-fb"), {"-q", "-user", "SYSDBA", "-password", senha_, "localhost:" + antiga},
         semCredenciais, "GRANT SELECT ON CONFIGURACAO TO USER " + leitor.nome.toUtf8() + ";\nCOMMIT;\n");
    const QString saida =
        roda(testsupport::sourcePath(QStringLiteral("db/upgrade.sh")), {QStringLiteral("localhost:") + antiga}, env_);
    EXPECT_FALSE(saida.contains(QStringLiteral("could not be given"))) << saida.toStdString();

    const QString senhaLoja = lojista.senha();
    ASSERT_FALSE(senhaLoja.isEmpty());
    qputenv("ISC_USER", usuario.toUtf8());
    qputenv("ISC_PASSWORD", senhaLoja.toUtf8());
    Connection c;
    c.open(QStringLiteral("localhost:") + antiga);
    EXPECT_NO_THROW(EXPECT_GT(queryValue(c, QStringLiteral("SELECT MAX(VERSAO) FROM VERSAO_BANCO")).toInt(), 0));
    EXPECT_NO_THROW(EXPECT_EQ(queryValue(c, QStringLiteral("SELECT COUNT(*) FROM MOV_CAIXA_DIA")).toInt(), 0));
    EXPECT_NO_THROW(EXPECT_EQ(TDBXAutoInc::GeraCodigo(QStringLiteral("ORDEM_CONT"), c), 1));
    // a key given by the trigger the upgrade added, from its generator
    EXPECT_NO_THROW(execSql(c, QStringLiteral("INSERT INTO LOG_USUARIO (OPCAO, TABELA) VALUES ('INC', 'Ordem')")));
    c.close();
    qputenv("ISC_USER", "SYSDBA");
    qputenv("ISC_PASSWORD", senha_.toUtf8());
    // a second run gives nothing twice and fails nothing
    roda(testsupport::sourcePath(QStringLiteral("db/upgrade.sh")), {QStringLiteral("localhost:") + antiga}, env_);
    // the read-only account was given nothing
    Connection admin;
    admin.open(QStringLiteral("localhost:") + antiga);
    EXPECT_EQ(queryValue(admin,
                         QStringLiteral("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = :U "
                                        "AND RDB$RELATION_NAME <> 'CONFIGURACAO'"),
                         {{QStringLiteral("U"), leitor.nome}})
                  .toInt(),
              0);
}

