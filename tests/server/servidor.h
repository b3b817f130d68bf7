#pragma once
// What the tests against the machine's Firebird server share: the server
// started and stopped, its administrator's password, the workstation
// processes (os_server_driver) run together, and the fixture Servidor with a
// database of the test's own on the server.

#include "database.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

inline const QString kInit = QStringLiteral("/etc/init.d/firebird3.0");
inline const QString kSenhaArquivo = QStringLiteral("/etc/firebird/3.0/SYSDBA.password");
inline constexpr int kEsperaMs = 90000; // longest a driver may run

inline bool servidorResponde()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(3050);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

// The plain environment of a workstation user's own session (no
// FIREBIRD_LOCK), keeping only the sanitizers' settings of this run.
inline QProcessEnvironment ambienteDoUsuario(const QString& casa)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    env.insert(QStringLiteral("HOME"), casa);
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QProcessEnvironment deste = QProcessEnvironment::systemEnvironment();
    for (const char* nome : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (deste.contains(QLatin1String(nome)))
            env.insert(QLatin1String(nome), deste.value(QLatin1String(nome)));
    return env;
}

inline QString senhaDoServidor()
{
    QFile f(kSenhaArquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString senha;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("ISC_PASSWORD="))
            senha = QString::fromUtf8(l.mid(13)).trimmed().remove(QLatin1Char('"'));
    return senha;
}

// The init script, run without this process's engine lock folder (a folder
// of root alone): the server started by it would inherit it and fail.
inline void servidorInit(const QString& acao)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("FIREBIRD_LOCK"));
    p.setProcessEnvironment(env);
    p.start(kInit, {acao});
    p.waitForFinished(60000);
}

// The server stopped ("stop": the port closed and the server's processes
// gone, since a server still shutting down would refuse the next start) or
// started ("start": listening); false when it did not get there.
inline bool paraOuIniciaServidor(const char* acao, bool responde)
{
    const auto processos = [] {
        return QProcess::execute(QStringLiteral("pidof"), {QStringLiteral("fbguard"), QStringLiteral("firebird")}) == 0;
    };
    servidorInit(QString::fromLatin1(acao));
    for (int i = 0; i < 400 && (servidorResponde() != responde || (!responde && processos())); ++i)
        QThread::msleep(50);
    return servidorResponde() == responde && (responde || !processos());
}

struct Saida {
    int codigo = -1;
    QStringList linhas;
    QString erro;
};

// Runs the drivers given by their arguments together: all are started, then
// released at once through a start file; each is waited for (bounded).
inline QList<Saida> rodaJuntos(const QList<QStringList>& argumentos, const QProcessEnvironment& env,
                        const QString& pasta)
{
    const QString sinal = pasta + QStringLiteral("/go");
    QFile::remove(sinal);
    QList<QProcess*> ps;
    for (const QStringList& a : argumentos) {
        auto* p = new QProcess;
        p->setProcessEnvironment(env);
        QStringList args = a;
        args.insert(2, QStringLiteral("--go"));
        args.insert(3, sinal);
        p->start(QStringLiteral(OS_SERVER_DRIVER), args);
        ps << p;
    }
    for (QProcess* p : ps)
        p->waitForStarted(10000);
    QFile go(sinal);
    go.open(QIODevice::WriteOnly);
    go.close();
    QList<Saida> out;
    for (QProcess* p : ps) {
        Saida s;
        if (!p->waitForFinished(kEsperaMs)) {
            p->kill();
            p->waitForFinished(5000);
            s.erro = QStringLiteral("timed out");
        } else {
            s.codigo = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
        }
        s.linhas = QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        s.erro += QString::fromUtf8(p->readAllStandardError());
        out << s;
        delete p;
    }
    return out;
}

// ------------------------------------------------------------ the server

class Servidor : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        motivo_.clear();
        if (::geteuid() != 0) {
            motivo_ = "needs root to start the Firebird server and hand it a database";
            return;
        }
        if (!QFile::exists(kInit) || !::getgrnam("firebird")) {
            motivo_ = "the Firebird server (firebird3.0-server) is not installed";
            return;
        }
        // one run at a time on this machine: another run (another build's
        // suite) might stop the server it started while this one uses it
        trava_ = ::open("/tmp/ordemservico-testes-servidor.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        bool travado = false;
        for (int i = 0; trava_ >= 0 && i < 2400 && !travado; ++i) {
            travado = ::flock(trava_, LOCK_EX | LOCK_NB) == 0;
            if (!travado)
                QThread::msleep(100);
        }
        if (!travado) {
            motivo_ = "another run of these tests kept the server for more than 4 minutes";
            return;
        }
        senha_ = senhaDoServidor();
        if (senha_.isEmpty()) {
            motivo_ = "no SYSDBA password in /etc/firebird/3.0/SYSDBA.password";
            return;
        }
        if (!servidorResponde()) {
            servidorInit(QStringLiteral("start"));
            iniciadoAqui_ = true;
            for (int i = 0; i < 100 && !servidorResponde(); ++i)
                QThread::msleep(50);
            if (!servidorResponde()) {
                motivo_ = "the Firebird server did not start";
                return;
            }
        }
    }
    static void TearDownTestSuite()
    {
        if (iniciadoAqui_)
            servidorInit(QStringLiteral("stop"));
        iniciadoAqui_ = false;
        if (trava_ >= 0)
            ::close(trava_); // releases the lock
        trava_ = -1;
        if (!usuarioAntes_.isEmpty())
            qputenv("ISC_USER", usuarioAntes_);
        else
            qunsetenv("ISC_USER");
        if (!senhaAntes_.isEmpty())
            qputenv("ISC_PASSWORD", senhaAntes_);
        else
            qunsetenv("ISC_PASSWORD");
    }

protected:
    void SetUp() override
    {
        if (!motivo_.empty())
            GTEST_SKIP() << motivo_;
        pasta_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/os-servidor-XXXXXX"));
        ASSERT_TRUE(pasta_->isValid());
        const gid_t grupo = ::getgrnam("firebird")->gr_gid;
        const QString p = pasta_->path();
        ASSERT_EQ(::chown(QFile::encodeName(p).constData(), 0, grupo), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 02770), 0);
        arquivo_ = p + QStringLiteral("/DADOS.FDB");
        ASSERT_TRUE(QFile::copy(QStringLiteral(OS_TEMPLATE_DB), arquivo_));
        ASSERT_EQ(::chown(QFile::encodeName(arquivo_).constData(), 0, grupo), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(arquivo_).constData(), 0660), 0);
        banco_ = QStringLiteral("localhost:") + arquivo_;
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
        env_.insert(QStringLiteral("ISC_PASSWORD"), senha_);
        // this process reaches the served database as a workstation does
        if (usuarioAntes_.isEmpty())
            usuarioAntes_ = qgetenv("ISC_USER");
        if (senhaAntes_.isEmpty())
            senhaAntes_ = qgetenv("ISC_PASSWORD");
        qputenv("ISC_USER", "SYSDBA");
        qputenv("ISC_PASSWORD", senha_.toUtf8());
        conn_.open(banco_);
    }
    void TearDown() override
    {
        conn_.close();
        if (pasta_)
            removeBackupsDiarios(pasta_->path());
    }

    // The daily backup jobs scripts/server-db.sh installed for databases
    // under `pasta` (named after the database's path), removed.
    static void removeBackupsDiarios(const QString& pasta)
    {
        QString prefixo = QStringLiteral("ordemservico-backup-") + pasta.mid(1);
        prefixo.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("-"));
        const bool systemd = QFileInfo(QStringLiteral("/run/systemd/system")).isDir();
        for (const QString& d : {QStringLiteral("/etc/cron.d"), QStringLiteral("/etc/systemd/system")})
            for (const QString& f : QDir(d).entryList({prefixo + QLatin1Char('*')}, QDir::Files)) {
                if (systemd && f.endsWith(QLatin1String(".timer")))
                    QProcess::execute(QStringLiteral("systemctl"), {QStringLiteral("disable"), QStringLiteral("--now"), f});
                QFile::remove(d + QLatin1Char('/') + f);
            }
    }

    QList<Saida> roda(const QList<QStringList>& comandos)
    {
        QList<QStringList> args;
        for (const QStringList& c : comandos)
            args << (QStringList{banco_} + c);
        const QList<Saida> r = rodaJuntos(args, env_, pasta_->path());
        for (const Saida& s : r)
            EXPECT_EQ(s.codigo, 0) << s.erro.toStdString();
        return r;
    }
    int conta(const QString& sql, const QVariantMap& p = {}) { return queryValue(conn_, sql, p).toInt(); }

    // A shop's user that scripts/server-db.sh makes, removed from the server
    // with its password file when the test ends.
    struct UsuarioDaLoja {
        QString nome;
        QString arquivoSenha() const
        {
            return QStringLiteral("/etc/firebird/3.0/ordemservico-%1.password").arg(nome);
        }
        // the password the script kept for it (empty when there is none)
        QString senha() const
        {
            QFile f(arquivoSenha());
            if (!f.open(QIODevice::ReadOnly))
                return {};
            for (const QByteArray& l : f.readAll().split('\n'))
                if (l.startsWith("ISC_PASSWORD="))
                    return QString::fromUtf8(l.mid(13));
            return {};
        }
        ~UsuarioDaLoja()
        {
            QProcess::execute(QStringLiteral("fbsvcmgr"),
                              {QStringLiteral("localhost:service_mgr"), QStringLiteral("user"), QStringLiteral("SYSDBA"),
                               QStringLiteral("password"), senha_, QStringLiteral("action_delete_user"),
                               QStringLiteral("sec_username"), nome});
            QFile::remove(arquivoSenha());
        }
    };

    static inline std::string motivo_;
    static inline QString senha_;
    static inline bool iniciadoAqui_ = false;
    static inline int trava_ = -1;
    static inline QByteArray usuarioAntes_;
    static inline QByteArray senhaAntes_;
    std::unique_ptr<QTemporaryDir> pasta_;
    QString arquivo_;
    QString banco_;
    QProcessEnvironment env_;
    Connection conn_;
};
