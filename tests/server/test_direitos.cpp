// The shop's Firebird user, whose password every workstation holds, on the
// real server: on a database of each route (made by scripts/server-db.sh,
// an embedded file taken over, restored by scripts/server-restore.sh,
// upgraded by db/upgrade.sh) the database and its objects are SYSDBA's and
// the user has the same rights, those the program needs; with them it works
// a whole day and can change nothing but rows; the daily backup runs and
// restores; its password is changed on the server.

#include "backup.h"
#include "conacesso.h"
#include "credenciais.h"
#include "datagrid.h"
#include "dataset.h"
#include "dialogs.h"
#include "fbservices.h"
#include "formregistry.h"
#include "formsrelatorios.h"
#include "pesqcli.h"
#include "pesqordem.h"
#include "relatorio.h"
#include "rotinas.h"
#include "servidor.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QLineEdit>
#include <QTest>

#include <sys/time.h>

namespace {

struct Resultado {
    int codigo = -1;
    QString saida;
};

// A program run to its end (bounded), its output and error merged.
Resultado executa(const QString& programa, const QStringList& args, const QProcessEnvironment& env,
                  const QByteArray& entrada = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, args);
    p.waitForStarted(10000);
    p.write(entrada);
    p.closeWriteChannel();
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    Resultado r;
    r.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.saida = QString::fromUtf8(p.readAll());
    return r;
}

// root's plain environment, as on the server's console: no credentials
QProcessEnvironment console()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"ISC_USER", "ISC_PASSWORD", "FIREBIRD_LOCK"})
        env.remove(QLatin1String(v));
    return env;
}

QString script(const char* nome) { return testsupport::sourcePath(QString::fromLatin1(nome)); }

// A folder for a database, as an administrator makes one for the server.
void pastaDoServidor(const QString& pasta)
{
    ASSERT_TRUE(QDir().mkpath(pasta));
    ASSERT_EQ(::chown(QFile::encodeName(pasta).constData(), 0, ::getgrnam("firebird")->gr_gid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(pasta).constData(), 02770), 0);
}

class Direitos : public Servidor {
protected:
    void SetUp() override
    {
        Servidor::SetUp();
        if (IsSkipped())
            return;
        usuario_ = QStringLiteral("OSLOJA%1").arg(::getpid());
        loja_.reset(new UsuarioDaLoja{usuario_});
    }
    void TearDown() override
    {
        qputenv("ISC_USER", "SYSDBA");
        qputenv("ISC_PASSWORD", senha_.toUtf8());
        Servidor::TearDown();
        loja_.reset();
    }

    Resultado serverDb(const QString& banco, const QStringList& opcoes = {})
    {
        const Resultado r = executa(script("scripts/server-db.sh"),
                                    opcoes + QStringList{QStringLiteral("--user"), usuario_, banco}, console());
        EXPECT_EQ(r.codigo, 0) << r.saida.toStdString();
        EXPECT_FALSE(r.saida.contains(senha_));
        return r;
    }
    QString senhaLoja() const { return loja_->senha(); }

    // isql on database file `banco` through the server, as `usuario`
    Resultado isql(const QString& banco, const QString& usuario, const QString& senha, const QByteArray& sql)
    {
        return executa(QStringLiteral("isql-fb"),
                       {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-user"), usuario,
                        QStringLiteral("-password"), senha, QStringLiteral("localhost:") + banco},
                       console(), sql);
    }
    QString comoAdministrador(const QString& banco, const QByteArray& sql)
    {
        const Resultado r = isql(banco, QStringLiteral("SYSDBA"), senha_, "SET HEADING OFF;\n" + sql);
        EXPECT_EQ(r.codigo, 0) << r.saida.toStdString();
        return r.saida;
    }

    // The objects of `banco` that someone other than SYSDBA owns (the
    // database itself as "RDB$DATABASE"), "NAME OWNER" each.
    QStringList donosQueNaoSaoOAdministrador(const QString& banco)
    {
        const QString s = comoAdministrador(
            banco, "SELECT TRIM(RDB$RELATION_NAME) || ' ' || TRIM(RDB$OWNER_NAME) FROM RDB$RELATIONS "
                   "WHERE RDB$OWNER_NAME <> 'SYSDBA' AND (COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                   "OR RDB$RELATION_NAME = 'RDB$DATABASE');\n"
                   "SELECT TRIM(RDB$GENERATOR_NAME) || ' ' || TRIM(RDB$OWNER_NAME) FROM RDB$GENERATORS "
                   "WHERE RDB$OWNER_NAME <> 'SYSDBA' AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0;\n"
                   "SELECT TRIM(RDB$EXCEPTION_NAME) || ' ' || TRIM(RDB$OWNER_NAME) FROM RDB$EXCEPTIONS "
                   "WHERE RDB$OWNER_NAME <> 'SYSDBA' AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0;\n");
        QStringList l;
        for (const QString& x : s.split(QLatin1Char('\n')))
            if (!x.trimmed().isEmpty())
                l << x.trimmed();
        return l;
    }
    // The shop's user's rights in `banco`, "OBJECT PRIVILEGE[ WITH GRANT]"
    // each, sorted.
    QStringList direitos(const QString& banco)
    {
        const QString s = comoAdministrador(
            banco, "SELECT TRIM(RDB$RELATION_NAME) || ' ' || TRIM(RDB$PRIVILEGE) || "
                   "IIF(RDB$GRANT_OPTION = 1, ' WITH GRANT', '') FROM RDB$USER_PRIVILEGES WHERE RDB$USER = '"
                + usuario_.toUtf8() + "';\n");
        QStringList l;
        for (const QString& x : s.split(QLatin1Char('\n')))
            if (!x.trimmed().isEmpty())
                l << x.trimmed();
        l.sort();
        return l;
    }
    // A workstation process (os_server_driver) as the shop's user: its
    // credentials in the environment, or (`doArquivo`) the environment of a
    // user's session, the program reading them from Servidor.ini.
    Saida estacao(const QString& banco, const QStringList& comando, bool doArquivo = false)
    {
        QProcessEnvironment env = console();
        if (!doArquivo) {
            env.insert(QStringLiteral("ISC_USER"), usuario_);
            env.insert(QStringLiteral("ISC_PASSWORD"), senhaLoja());
        }
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const QList<Saida> r =
            rodaJuntos({QStringList{QStringLiteral("localhost:") + banco, QStringLiteral("1")} + comando}, env,
                       pasta_->path());
        EXPECT_EQ(r.at(0).codigo, 0) << comando.join(' ').toStdString() << ": " << r.at(0).erro.toStdString();
        return r.at(0);
    }
    // A workstation's settings folder: Banco.ini on `banco` and Servidor.ini
    // with `senha`, as scripts/workstation-credentials.sh writes it.
    QString configuraEstacao(const QString& nome, const QString& banco, const QString& senha)
    {
        const QString d = pasta_->path() + QStringLiteral("/estacao-") + nome;
        QDir().mkpath(d);
        QFile ini(d + QStringLiteral("/Banco.ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write(QStringLiteral("[TARNELO]\r\nCAMINHO=localhost:%1\r\nEMP=N\r\nTERMINAL=02\r\nDOC=%2\r\n")
                      .arg(banco, d)
                      .toUtf8());
        ini.close();
        QProcessEnvironment env = console();
        env.insert(QStringLiteral("ORDEMSERVICO_INI"), d + QStringLiteral("/Banco.ini"));
        const Resultado r = executa(script("scripts/workstation-credentials.sh"), {usuario_}, env, senha.toUtf8() + '\n');
        EXPECT_EQ(r.codigo, 0) << r.saida.toStdString();
        return d + QStringLiteral("/Banco.ini");
    }

    // The program's day as the shop's user on `banco`: orders, items and
    // their closing, codes, the cash book, a start-up with the login, the
    // searches, the audit log and a report.
    void diaInteiro(const QString& banco)
    {
        SCOPED_TRACE(banco.toStdString());
        EXPECT_EQ(estacao(banco, {QStringLiteral("ordens"), QStringLiteral("3")}).linhas.size(), 3);
        EXPECT_EQ(estacao(banco, {QStringLiteral("tecnicos"), QStringLiteral("2")}).linhas.size(), 2);
        EXPECT_EQ(estacao(banco, {QStringLiteral("gerador"), QStringLiteral("CLIENTE_CONT"), QStringLiteral("2")})
                      .linhas.size(),
                  2);
        EXPECT_EQ(estacao(banco, {QStringLiteral("caixa"), QStringLiteral("2"), QStringLiteral("1500")}).linhas,
                  QStringList{QStringLiteral("2 3000")});
        // a start-up of the program with the workstation's Servidor.ini
        const QString ini = configuraEstacao(QFileInfo(QFileInfo(banco).path()).fileName(), banco, senhaLoja());
        const Saida inicio = estacao(banco, {QStringLiteral("estacao"), ini}, true);
        EXPECT_TRUE(inicio.linhas.value(0).startsWith(QStringLiteral("ok "))) << inicio.linhas.join('\n').toStdString();

        // this process as that workstation: the connection through
        // Servidor.ini only (no credentials in the environment)
        qunsetenv("ISC_USER");
        qunsetenv("ISC_PASSWORD");
        ASSERT_TRUE(CarregaCredenciaisServidor(ini));
        AbreBanco(Conexao(), QStringLiteral("localhost:") + banco);
        EXPECT_EQ(queryValue(Conexao(), QStringLiteral("SELECT TRIM(CURRENT_USER) FROM RDB$DATABASE")).toString(),
                  usuario_);
        Terminal = QStringLiteral("1");
        Usuario = QStringLiteral("ANA");
        TipoUsuario = QStringLiteral("GERENTE");
        // an order with its item, closed: its receipt in the cash book
        const int ordem = queryValue(Conexao(), QStringLiteral("SELECT MAX(ORDEM) FROM ORDEM")).toInt();
        execSql(Conexao(), QStringLiteral("INSERT INTO CLIENTE (CLIENTE, NOMECLI) VALUES (1, 'CLAUDIA REIS')"));
        execSql(Conexao(), QStringLiteral("UPDATE ORDEM SET CLIENTE = 1 WHERE ORDEM = :O"), {{QStringLiteral("O"), ordem}});
        execSql(Conexao(), QStringLiteral("INSERT INTO ORDEMDET (CODORDEM, CODPRODUTO, DESCPRODUTO, VALORUNI, "
                                          "VALORTOTAL, QUANTIDADE) VALUES (:O, '99999999', 'Mão de Obra', 80, 80, 1)"),
                {{QStringLiteral("O"), ordem}});
        EXPECT_EQ(estacao(banco, {QStringLiteral("fecha"), QString::number(ordem)}).linhas,
                  QStringList{QStringLiteral("%1 gravado").arg(ordem)});
        EXPECT_EQ(queryValue(Conexao(), QStringLiteral("SELECT COUNT(*) FROM MOV_CAIXA WHERE HISTORICO = :H"),
                             {{QStringLiteral("H"), QStringLiteral("REF. ORDEM DE SERVIÇO Nº %1").arg(ordem)}})
                      .toInt(),
                  1);
        dlg::setScripted(true);
        dlg::resetScript();
        {
            // the client search, typed
            TFrmPesquisa f(nullptr);
            f.show();
            auto* ed = f.findChild<QLineEdit*>(QStringLiteral("EdtPesq"));
            ed->setFocus();
            QTest::keyClicks(ed, QStringLiteral("CLA"));
            auto* g = f.findChild<DataGrid*>(QStringLiteral("DgPesCli"));
            ASSERT_TRUE(g);
            EXPECT_EQ(g->dataSet()->recordCount(), 1);
        }
        {
            TFrmPesqOrdem f;
            f.show();
            EXPECT_GT(f.findChild<DataGrid*>(QStringLiteral("DgOrdem"))->dataSet()->recordCount(), 0);
        }
        {
            // the audit log: the start-up's login and order were written
            TFrmConAcesso f(nullptr);
            f.show();
            f.findChild<QAbstractButton*>(QStringLiteral("btPesquisa"))->click();
            EXPECT_GT(f.findChild<DataGrid*>(QStringLiteral("dgConsulta"))->dataSet()->recordCount(), 0);
        }
        {
            // the client list report, previewed
            int relatorios = 0;
            relatorio::DefineObservador(
                {[this](TCustomBandReport&) { return pasta_->path() + QStringLiteral("/relatorio.pdf"); },
                 [&relatorios](TCustomBandReport&, relatorio::Saida) { ++relatorios; }});
            RegistraFormsRelatorios();
            AbreForm(QStringLiteral("TFrmRelCliente"), nullptr);
            relatorio::DefineObservador({});
            EXPECT_EQ(relatorios, 1);
        }
        EXPECT_TRUE(dlg::shownMessages().isEmpty()) << dlg::lastMessage().text.toStdString();
        dlg::setScripted(false);
        Conexao().close();
        CarregaCredenciaisServidor(pasta_->path() + QStringLiteral("/nenhum/Banco.ini"));
        qputenv("ISC_USER", "SYSDBA");
        qputenv("ISC_PASSWORD", senha_.toUtf8());
    }

    // The daily backup job's command for `banco`, as installed.
    QString comandoDoBackupDiario(const QString& banco)
    {
        QString nome = QStringLiteral("ordemservico-backup-") + banco.mid(1);
        nome.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("-"));
        QFile cron(QStringLiteral("/etc/cron.d/") + nome);
        QFile unidade(QStringLiteral("/etc/systemd/system/") + nome + QStringLiteral(".service"));
        QString texto;
        if (cron.open(QIODevice::ReadOnly))
            texto = QString::fromUtf8(cron.readAll());
        else if (unidade.open(QIODevice::ReadOnly))
            texto = QString::fromUtf8(unidade.readAll());
        for (const QString& l : texto.split(QLatin1Char('\n'))) {
            const int i = l.indexOf(QStringLiteral("/usr/local/sbin/ordemservico-backup "));
            if (i >= 0 && !l.startsWith(QLatin1Char('#')))
                return l.mid(i);
        }
        return {};
    }

    QString usuario_;
    std::unique_ptr<UsuarioDaLoja> loja_;
};

TEST_F(Direitos, EveryRouteEndsWithSysdbaTheOwnerAndTheSameRightsAndTheShopsUserWorksADayOnEach)
{
    const QString p = pasta_->path();
    // made by the script
    const QString criado = p + QStringLiteral("/criado/DADOS.FDB");
    serverDb(criado);
    // an embedded file the program made, taken over
    const QString embutido = p + QStringLiteral("/embutido/DADOS.FDB");
    Resultado r = executa(script("db/create-db.sh"), {embutido}, console());
    ASSERT_EQ(r.codigo, 0) << r.saida.toStdString();
    serverDb(embutido);
    // restored from the made one's daily backup
    const QString restaurado = p + QStringLiteral("/restaurado/DADOS.FDB");
    pastaDoServidor(p + QStringLiteral("/restaurado"));
    const QStringList backups =
        QDir(p + QStringLiteral("/criado/backup")).entryList({QStringLiteral("DADOS_*.gbk")}, QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    r = executa(script("scripts/server-restore.sh"),
                {QStringLiteral("--user"), usuario_, p + QStringLiteral("/criado/backup/") + backups.at(0), restaurado},
                console());
    ASSERT_EQ(r.codigo, 0) << r.saida.toStdString();
    // a database of the release before, served with the rights that
    // release gave (every table and generator in full), upgraded by the
    // command the program prints, run as printed as root on the server
    const QString atualizado = p + QStringLiteral("/atualizado/DADOS.FDB");
    pastaDoServidor(p + QStringLiteral("/atualizado"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(OS_TEMPLATE_DB), atualizado));
    ::chown(QFile::encodeName(atualizado).constData(), 0, ::getgrnam("firebird")->gr_gid);
    ::chmod(QFile::encodeName(atualizado).constData(), 0660);
    comoAdministrador(atualizado,
                      "SET AUTODDL OFF;\nDROP TABLE BACKUP_SERVIDOR;\nUPDATE VERSAO_BANCO SET VERSAO = 12;\n"
                      "SET TERM ^ ;\nEXECUTE BLOCK AS DECLARE N VARCHAR(63); BEGIN\n"
                      "FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                      "INTO :N DO EXECUTE STATEMENT 'GRANT SELECT, INSERT, UPDATE, DELETE ON ' || N || ' TO USER "
                          + usuario_.toUtf8()
                          + "';\nFOR SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) "
                            "= 0 INTO :N DO EXECUTE STATEMENT 'GRANT USAGE ON SEQUENCE ' || N || ' TO USER "
                          + usuario_.toUtf8() + "'; END^\nSET TERM ; ^\nCOMMIT;\n");
    r = executa(script("db/upgrade.sh"), {QStringLiteral("localhost:") + atualizado}, console());
    ASSERT_EQ(r.codigo, 0) << r.saida.toStdString();
    EXPECT_TRUE(r.saida.contains(QStringLiteral("is now at schema version"))) << r.saida.toStdString();
    EXPECT_FALSE(r.saida.contains(QStringLiteral("could not be given"))) << r.saida.toStdString();

    // the rights, worked out from the rule: every table in full but the
    // schema version and the server's backup record (read only) and the
    // audit log (read and added to); every generator's use; nothing to pass on
    const QStringList esperados = [&] {
        QStringList l;
        Query t(conn_, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                      "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
        t.exec();
        for (int i = 0; i < t.rowCount(); ++i) {
            const QString n = t.row(i).at(0).toString();
            QStringList privs{QStringLiteral("D"), QStringLiteral("I"), QStringLiteral("S"), QStringLiteral("U")};
            if (n == QLatin1String("VERSAO_BANCO") || n == QLatin1String("BACKUP_SERVIDOR"))
                privs = {QStringLiteral("S")};
            else if (n == QLatin1String("LOG_USUARIO"))
                privs = {QStringLiteral("I"), QStringLiteral("S")};
            for (const QString& x : privs)
                l << n + QLatin1Char(' ') + x;
        }
        Query g(conn_, QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS "
                                      "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
        g.exec();
        for (int i = 0; i < g.rowCount(); ++i)
            l << g.row(i).at(0).toString() + QStringLiteral(" G");
        l.sort();
        return l;
    }();
    ASSERT_GT(esperados.size(), 60);
    for (const QString& banco : {criado, embutido, restaurado, atualizado}) {
        SCOPED_TRACE(banco.toStdString());
        EXPECT_EQ(donosQueNaoSaoOAdministrador(banco), QStringList());
        EXPECT_EQ(direitos(banco), esperados);
    }
    for (const QString& banco : {criado, embutido, restaurado, atualizado})
        diaInteiro(banco);
}

// With the password every workstation holds: no object is dropped, altered
// or created, the database is neither dropped nor replaced nor restored
// over, no backup is made through the service manager, the version and the
// backup record are not written and the audit log is only added to; the
// database stays, with every row.
TEST_F(Direitos, WithTheWorkstationsPasswordOnlyRowsChangeAndTheDatabaseStays)
{
    const QString banco = pasta_->path() + QStringLiteral("/loja/DADOS.FDB");
    serverDb(banco);
    const QString senha = senhaLoja();
    ASSERT_TRUE(isql(banco, usuario_, senha,
                     "INSERT INTO LOG_USUARIO (OPCAO, TABELA) VALUES ('INC', 'Ordem');\n"
                     "INSERT INTO ORDEM (ORDEM, PROBLEMA) VALUES (1, 'NAO LIGA');\nCOMMIT;\n")
                    .codigo
                == 0);
    const QString antes = comoAdministrador(banco, "SELECT COUNT(*) FROM RDB$RELATIONS;\n"
                                                   "SELECT COUNT(*) FROM ORDEM;\nSELECT COUNT(*) FROM LOG_USUARIO;\n"
                                                   "SELECT MAX(VERSAO) FROM VERSAO_BANCO;\n"
                                                   "SELECT ARQUIVO FROM BACKUP_SERVIDOR;\n");
    const char* recusados[] = {
        "DROP TABLE VERSAO_BANCO;",
        "DROP TABLE ORDEM;",
        "ALTER TABLE ORDEM ADD X INTEGER;",
        "CREATE TABLE X (A INTEGER);",
        "CREATE INDEX IX_X ON ORDEM (PROBLEMA);",
        "CREATE GENERATOR X_CONT;",
        "SET GENERATOR ORDEM_CONT TO 0;",
        "ALTER TRIGGER LOG_USUARIO_BI INACTIVE;",
        "CREATE PROCEDURE X AS BEGIN END;",
        "GRANT SELECT ON ORDEM TO PUBLIC;",
        "UPDATE VERSAO_BANCO SET VERSAO = 0;",
        "UPDATE BACKUP_SERVIDOR SET ARQUIVO = 'x';",
        "DELETE FROM LOG_USUARIO;",
        "UPDATE LOG_USUARIO SET OPCAO = 'ALT';",
        "DROP DATABASE;",
    };
    for (const char* sql : recusados) {
        const Resultado r = isql(banco, usuario_, senha, QByteArray(sql) + "\nCOMMIT;\n");
        EXPECT_NE(r.codigo, 0) << sql << "\n" << r.saida.toStdString();
    }
    // the service manager: no backup, no restore over it, no new database
    const QString gbk = QDir(pasta_->path() + QStringLiteral("/loja/backup"))
                            .entryInfoList({QStringLiteral("DADOS_*.gbk")}, QDir::Files)
                            .value(0)
                            .absoluteFilePath();
    ASSERT_FALSE(gbk.isEmpty());
    const QStringList comoLoja{QStringLiteral("-user"), usuario_, QStringLiteral("-password"), senha};
    const QString svc = QStringLiteral("localhost:service_mgr");
    for (const QStringList& a :
         {QStringList{QStringLiteral("-b"), QStringLiteral("-se"), svc, banco, pasta_->path() + QStringLiteral("/x.gbk")},
          QStringList{QStringLiteral("-rep"), QStringLiteral("-se"), svc, gbk, banco},
          QStringList{QStringLiteral("-c"), QStringLiteral("-se"), svc, gbk, pasta_->path() + QStringLiteral("/N.FDB")},
          QStringList{QStringLiteral("-rep"), gbk, QStringLiteral("localhost:") + banco}}) {
        const Resultado r = executa(QStringLiteral("gbak"), a + comoLoja, console());
        EXPECT_NE(r.codigo, 0) << a.join(' ').toStdString() << "\n" << r.saida.toStdString();
    }
    // and through the program's own service routine
    qputenv("ISC_USER", usuario_.toUtf8());
    qputenv("ISC_PASSWORD", senha.toUtf8());
    EXPECT_THROW(ServicoBanco().restore(gbk, QStringLiteral("localhost:") + banco, true), DbError);
    EXPECT_THROW(ServicoBanco().backup(QStringLiteral("localhost:") + banco, pasta_->path() + QStringLiteral("/y.gbk")),
                 DbError);
    {
        // a refusal reaches the user in Portuguese first
        Connection c;
        c.open(QStringLiteral("localhost:") + banco);
        try {
            execSql(c, QStringLiteral("DELETE FROM LOG_USUARIO"));
            ADD_FAILURE() << "the audit log was deleted";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().startsWith(
                QStringLiteral("O usuário do servidor de banco de dados não tem permissão para esta operação")))
                << e.message().toStdString();
        }
    }
    qputenv("ISC_USER", "SYSDBA");
    qputenv("ISC_PASSWORD", senha_.toUtf8());
    EXPECT_FALSE(QFileInfo::exists(pasta_->path() + QStringLiteral("/x.gbk")));
    EXPECT_FALSE(QFileInfo::exists(pasta_->path() + QStringLiteral("/y.gbk")));
    EXPECT_FALSE(QFileInfo::exists(pasta_->path() + QStringLiteral("/N.FDB")));
    ASSERT_TRUE(QFileInfo::exists(banco));
    EXPECT_EQ(comoAdministrador(banco, "SELECT COUNT(*) FROM RDB$RELATIONS;\n"
                                       "SELECT COUNT(*) FROM ORDEM;\nSELECT COUNT(*) FROM LOG_USUARIO;\n"
                                       "SELECT MAX(VERSAO) FROM VERSAO_BANCO;\n"
                                       "SELECT ARQUIVO FROM BACKUP_SERVIDOR;\n"),
              antes);
    EXPECT_TRUE(antes.contains(gbk)) << antes.toStdString();
}

// The daily backup: its job's command, run as the timer or cron runs it,
// makes the server's file (the server's user's), records it for the
// workstations' Backup form, removes the backups older than the days kept,
// and its file restores over the database on the server.
TEST_F(Direitos, TheDailyBackupRunsTellsTheWorkstationsAndItsFileRestores)
{
    const QString banco = pasta_->path() + QStringLiteral("/loja/DADOS.FDB");
    serverDb(banco, {QStringLiteral("--keep"), QStringLiteral("3")});
    const QString comando = comandoDoBackupDiario(banco);
    ASSERT_EQ(comando, QStringLiteral("/usr/local/sbin/ordemservico-backup --keep 3 ") + banco);
    const QString pasta = pasta_->path() + QStringLiteral("/loja/backup");
    // two earlier backups: one of 5 days ago, one of 2
    const auto antigo = [&](const char* nome, int dias) {
        const QString f = pasta + QLatin1Char('/') + QLatin1String(nome);
        QFile a(f);
        a.open(QIODevice::WriteOnly);
        a.write("x");
        a.close();
        const QDateTime quando = QDateTime::currentDateTime().addDays(-dias);
        timeval t[2] = {{time_t(quando.toSecsSinceEpoch()), 0}, {time_t(quando.toSecsSinceEpoch()), 0}};
        ::utimes(QFile::encodeName(f).constData(), t);
        return f;
    };
    const QString cincoDias = antigo("DADOS_201901010000.gbk", 5);
    const QString doisDias = antigo("DADOS_201901020000.gbk", 2);
    const QString outroBanco = antigo("OUTRO_201901010000.gbk", 5);
    for (const QString& f : QDir(pasta).entryList({QStringLiteral("DADOS_2026*.gbk"), QStringLiteral("DADOS_2027*.gbk")}))
        QFile::remove(pasta + QLatin1Char('/') + f); // the first backup, made by the script
    comoAdministrador(banco, "INSERT INTO ORDEM (ORDEM, PROBLEMA) VALUES (1, 'ANTES DO BACKUP');\nCOMMIT;\n");

    const QStringList partes = comando.split(QLatin1Char(' '));
    const Resultado r = executa(partes.at(0), partes.mid(1), console());
    ASSERT_EQ(r.codigo, 0) << r.saida.toStdString();
    const QFileInfoList feitos =
        QDir(pasta).entryInfoList({QStringLiteral("DADOS_20[2-9]*.gbk")}, QDir::Files, QDir::Name);
    ASSERT_EQ(feitos.size(), 1);
    const QFileInfo gbk = feitos.at(0);
    EXPECT_EQ(gbk.ownerId(), ::getpwnam("firebird")->pw_uid);
    EXPECT_EQ(gbk.groupId(), ::getgrnam("firebird")->gr_gid);
    EXPECT_EQ(gbk.permissions() & (QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
    EXPECT_FALSE(QFileInfo::exists(cincoDias));
    EXPECT_TRUE(QFileInfo::exists(doisDias));
    EXPECT_TRUE(QFileInfo::exists(outroBanco)); // another database's
    EXPECT_TRUE(QDir(pasta).entryList({QStringLiteral(".*tmp")}, QDir::Files | QDir::Hidden).isEmpty());

    // the Backup form of a workstation (as the shop's user) tells of it
    qputenv("ISC_USER", usuario_.toUtf8());
    qputenv("ISC_PASSWORD", senhaLoja().toUtf8());
    Conexao().open(QStringLiteral("localhost:") + banco);
    const QDateTime feito =
        queryValue(Conexao(), QStringLiteral("SELECT FEITO_EM FROM BACKUP_SERVIDOR WHERE ID = 1")).toDateTime();
    EXPECT_LE(qAbs(feito.secsTo(QDateTime::currentDateTime())), 120);
    dlg::setScripted(true);
    dlg::resetScript();
    {
        TFrmBackup f(nullptr);
        f.BtnTipo02Click();
        EXPECT_EQ(dlg::lastMessage().text,
                  QStringLiteral("O backup deste banco de dados é feito pelo servidor, todos os dias, na pasta backup "
                                 "ao lado do banco de dados.\n"
                                 "Último backup: %1 às %2, no servidor, em\n   %3\n"
                                 "Para fazer um backup agora, no servidor, como root:\n   %4\n"
                                 "Veja docs/servidor.md, seção \"Daily backup\".")
                      .arg(feito.toString(QStringLiteral("dd/MM/yyyy")), feito.toString(QStringLiteral("hh:mm")),
                           gbk.absoluteFilePath(), comando));
        EXPECT_EQ(dlg::lastMessage().flags & 0xF0, dlg::MB_ICONINFORMATION);
    }
    dlg::setScripted(false);
    // a run that fails is recorded too, the last backup kept
    ASSERT_TRUE(QDir().rename(pasta, pasta + QStringLiteral(".fora")));
    const Resultado falha = executa(partes.at(0), partes.mid(1), console());
    ASSERT_TRUE(QDir().rename(pasta + QStringLiteral(".fora"), pasta));
    EXPECT_NE(falha.codigo, 0) << falha.saida.toStdString();
    const BackupServidor registro = LeBackupServidor(Conexao());
    EXPECT_EQ(registro.arquivo, gbk.absoluteFilePath());
    EXPECT_EQ(registro.feitoEm, feito);
    EXPECT_GE(registro.falhouEm, feito);
    EXPECT_EQ(registro.falha, QStringLiteral("no folder %1 (scripts/server-db.sh makes it)").arg(pasta));

    // restored over the database: a workstation still on it stops it, with
    // nothing changed; with every workstation closed it is put in place
    execSql(Conexao(), QStringLiteral("INSERT INTO ORDEM (ORDEM, PROBLEMA) VALUES (2, 'DEPOIS DO BACKUP')"));
    Resultado rest = executa(script("scripts/server-restore.sh"),
                             {QStringLiteral("--user"), usuario_, gbk.absoluteFilePath(), banco}, console());
    EXPECT_NE(rest.codigo, 0) << rest.saida.toStdString();
    EXPECT_TRUE(rest.saida.contains(QStringLiteral("still open on a workstation"))) << rest.saida.toStdString();
    EXPECT_EQ(queryValue(Conexao(), QStringLiteral("SELECT COUNT(*) FROM ORDEM")).toInt(), 2);
    Conexao().close();
    rest = executa(script("scripts/server-restore.sh"), {QStringLiteral("--user"), usuario_, gbk.absoluteFilePath(), banco},
                   console());
    ASSERT_EQ(rest.codigo, 0) << rest.saida.toStdString();
    Conexao().open(QStringLiteral("localhost:") + banco);
    EXPECT_EQ(queryValue(Conexao(), QStringLiteral("SELECT LIST(PROBLEMA) FROM ORDEM")).toString(),
              QStringLiteral("ANTES DO BACKUP"));
    execSql(Conexao(), QStringLiteral("INSERT INTO ORDEM (ORDEM, PROBLEMA) VALUES (3, 'DEPOIS DA RESTAURACAO')"));
    Conexao().close();
    qputenv("ISC_USER", "SYSDBA");
    qputenv("ISC_PASSWORD", senha_.toUtf8());
    EXPECT_EQ(donosQueNaoSaoOAdministrador(banco), QStringList());
    EXPECT_EQ(QDir(pasta_->path() + QStringLiteral("/loja")).entryList({QStringLiteral("DADOS.FDB.before-restore-*")}).size(),
              1);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(banco).constData(), &st), 0);
    EXPECT_EQ(st.st_gid, ::getgrnam("firebird")->gr_gid);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
}

// The shop's password changed on the server: a workstation with the old one
// is refused in Portuguese; given the new one it works again.
TEST_F(Direitos, TheShopsPasswordChangedOnTheServerAndGivenToAWorkstation)
{
    const QString banco = pasta_->path() + QStringLiteral("/loja/DADOS.FDB");
    serverDb(banco, {QStringLiteral("--no-daily-backup")});
    const QString velha = senhaLoja();
    const QString ini = configuraEstacao(QStringLiteral("a"), banco, velha);
    const Resultado r = executa(script("scripts/server-password.sh"), {usuario_}, console());
    ASSERT_EQ(r.codigo, 0) << r.saida.toStdString();
    const QString nova = senhaLoja();
    EXPECT_NE(nova, velha);
    EXPECT_FALSE(r.saida.contains(nova));
    EXPECT_TRUE(r.saida.contains(QStringLiteral("scripts/workstation-credentials.sh ") + usuario_)) << r.saida.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(loja_->arquivoSenha()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    QProcessEnvironment env = console();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QList<Saida> s = rodaJuntos({{QStringLiteral("-"), QStringLiteral("1"), QStringLiteral("estacao"), ini}}, env,
                                pasta_->path());
    EXPECT_NE(s.at(0).codigo, 0);
    EXPECT_TRUE((s.at(0).erro + s.at(0).linhas.join('\n'))
                    .contains(QStringLiteral("O servidor de banco de dados recusou o usuário ou a senha.")))
        << s.at(0).erro.toStdString() << s.at(0).linhas.join('\n').toStdString();
    configuraEstacao(QStringLiteral("a"), banco, nova);
    s = rodaJuntos({{QStringLiteral("-"), QStringLiteral("1"), QStringLiteral("estacao"), ini}}, env, pasta_->path());
    EXPECT_EQ(s.at(0).codigo, 0) << s.at(0).erro.toStdString();
    EXPECT_TRUE(s.at(0).linhas.value(0).startsWith(QStringLiteral("ok "))) << s.at(0).linhas.join('\n').toStdString();
    EXPECT_TRUE(comandoDoBackupDiario(banco).isEmpty());
}

// A database an earlier release made owned by the shop's user (its tables
// and generators that user's, kept so by a restore): no route gives that
// user rights there, each says why; served with another shop's user, the
// workstations' new password cannot drop it.
TEST_F(Direitos, ADatabaseTheShopsUserOwnsIsRefusedAndServedWithAnotherUser)
{
    const QString banco = pasta_->path() + QStringLiteral("/antiga/DADOS.FDB");
    pastaDoServidor(pasta_->path() + QStringLiteral("/antiga"));
    QProcessEnvironment env = console();
    env.insert(QStringLiteral("ISC_USER"), usuario_);
    Resultado r = executa(script("db/create-db.sh"), {banco}, env);
    ASSERT_EQ(r.codigo, 0) << r.saida.toStdString();
    r = executa(script("scripts/server-db.sh"), {QStringLiteral("--user"), usuario_, QStringLiteral("--no-daily-backup"), banco},
                console());
    EXPECT_NE(r.codigo, 0);
    EXPECT_TRUE(r.saida.contains(QStringLiteral("grant: the user %1 owns database, ").arg(usuario_))) << r.saida.toStdString();
    // its own rights as the owner only (all of them, with grant), none given
    for (const QString& d : direitos(banco))
        EXPECT_TRUE(d.endsWith(QLatin1String(" WITH GRANT"))) << d.toStdString();

    const UsuarioDaLoja outro{QStringLiteral("OSNOVA%1").arg(::getpid())};
    r = executa(script("scripts/server-db.sh"), {QStringLiteral("--user"), outro.nome, QStringLiteral("--no-daily-backup"), banco},
                console());
    ASSERT_EQ(r.codigo, 0) << r.saida.toStdString();
    EXPECT_NE(isql(banco, outro.nome, outro.senha(), "DROP TABLE VERSAO_BANCO;\nCOMMIT;\n").codigo, 0);
    EXPECT_NE(isql(banco, outro.nome, outro.senha(), "DROP DATABASE;\n").codigo, 0);
    EXPECT_EQ(isql(banco, outro.nome, outro.senha(), "INSERT INTO ORDEM (ORDEM) VALUES (1);\nCOMMIT;\n").codigo, 0);
    ASSERT_TRUE(QFileInfo::exists(banco));
    // the upgrade names the owner
    r = executa(script("db/upgrade.sh"), {QStringLiteral("localhost:") + banco}, console());
    EXPECT_EQ(r.codigo, 0) << r.saida.toStdString();
    EXPECT_TRUE(r.saida.contains(QStringLiteral("belong to the user %1, not to SYSDBA").arg(usuario_))) << r.saida.toStdString();
}

} // namespace
