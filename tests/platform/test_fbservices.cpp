#include "database.h"
#include "fbservices.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::ScratchDir;

namespace {

// A database in a folder whose name has blanks, a quote and an accent.
struct Servicos : ::testing::Test {
    ScratchDir dir;
    QString pasta;
    QString banco;
    Connection conn;
    ServicoBanco servico;

    void SetUp() override
    {
        pasta = dir.file(QStringLiteral("pasta com espaço/d'Ávila"));
        ASSERT_TRUE(QDir().mkpath(pasta));
        banco = testsupport::freshDatabase(dir, QStringLiteral("pasta com espaço/d'Ávila/o banco.fdb"));
        conn.open(banco);
        insereTecnico(1);
    }

    void insereTecnico(int codigo)
    {
        execSql(conn, "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (:C, 'T')", {{"C", codigo}});
    }
    int tecnicos() { return queryValue(conn, "SELECT COUNT(*) FROM TECNICO").toInt(); }
    QStringList arquivos() const { return QDir(pasta).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
};

// Standard input that stays open without data, as a terminal nobody types
// into, for as long as the object lives.
class EntradaParada {
public:
    EntradaParada()
    {
        salvo_ = ::dup(0);
        if (::pipe(tubo_) == 0)
            ::dup2(tubo_[0], 0);
    }
    ~EntradaParada()
    {
        ::dup2(salvo_, 0);
        ::close(salvo_);
        ::close(tubo_[0]);
        ::close(tubo_[1]);
    }

private:
    int salvo_ = -1;
    int tubo_[2] = {-1, -1};
};

} // namespace

TEST_F(Servicos, BackupThenRestoreOverTheOpenDatabase)
{
    const QString gbk = QDir(pasta).filePath("Backup_202503071405.gbk");
    QStringList saida;
    servico.geraBackup(banco, gbk, [&](const QString& l) { saida << l; });
    EXPECT_GT(QFileInfo(gbk).size(), 0);
    EXPECT_TRUE(saida.join('\n').contains("gbak:")) << saida.join('\n').toStdString();
    EXPECT_EQ(saida, servico.linhas());
    EXPECT_EQ(arquivos(), (QStringList{"Backup_202503071405.gbk", "o banco.fdb"}));

    insereTecnico(2);
    ASSERT_EQ(tecnicos(), 2);
    const ServicoBanco::Restauracao r = servico.restauraBackup(gbk, banco, &conn);
    EXPECT_TRUE(r.conexaoFechada);
    EXPECT_TRUE(r.conexaoReaberta);
    ASSERT_TRUE(conn.isOpen());
    EXPECT_EQ(tecnicos(), 1); // the row written after the backup is gone
    EXPECT_EQ(arquivos(), (QStringList{"Backup_202503071405.gbk", "o banco.fdb"}));
}

TEST_F(Servicos, BrokenBackupFileLeavesTheDatabaseAlone)
{
    const QString bom = QDir(pasta).filePath("bom.gbk");
    servico.geraBackup(banco, bom);
    QFile b(bom);
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    const QByteArray inteiro = b.readAll();
    insereTecnico(2);

    struct Caso {
        const char* nome;
        QByteArray conteudo;
        const char* textoServidor;
    };
    const Caso casos[] = {
        {"lixo.gbk", "isto nao e um backup", "expected backup description record"},
        // the server reports no error here: the run just stops before its end
        {"cortado.gbk", inteiro.left(inteiro.size() / 2), "terminou sem concluir"},
    };
    // a truncated file makes the backup tool ask for the next volume: it must
    // not wait for an answer on the program's input
    EntradaParada entrada;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString arquivo = dir.file(QString::fromLatin1(c.nome));
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.conteudo);
        f.close();
        try {
            servico.restauraBackup(arquivo, banco, &conn);
            ADD_FAILURE() << "restore of a broken backup reported success";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.textoServidor))) << e.message().toStdString();
        }
        ASSERT_TRUE(conn.isOpen());
        EXPECT_EQ(tecnicos(), 2);
        EXPECT_EQ(arquivos(), (QStringList{"bom.gbk", "o banco.fdb"}));
    }
}

TEST_F(Servicos, RestoreRefusedWhileAnotherConnectionIsOpen)
{
    const QString gbk = dir.file("b.gbk");
    servico.geraBackup(banco, gbk);
    insereTecnico(2);
    Connection outra;
    outra.open(banco);
    try {
        servico.restauraBackup(gbk, banco, &conn);
        ADD_FAILURE() << "restore over a database in use by another connection";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("em uso")) << e.message().toStdString();
    }
    ASSERT_TRUE(conn.isOpen()); // reopened after the refusal
    EXPECT_EQ(tecnicos(), 2);
    EXPECT_EQ(arquivos(), QStringList{"o banco.fdb"});

    outra.close();
    servico.restauraBackup(gbk, banco, &conn);
    EXPECT_EQ(tecnicos(), 1);
}

TEST_F(Servicos, RestoreIntoANewFileOfAMissingFolder)
{
    const QString gbk = dir.file("b.gbk");
    servico.geraBackup(banco, gbk);
    const QString novo = dir.file("nova pasta/sub/copia.fdb");
    const ServicoBanco::Restauracao r = servico.restauraBackup(gbk, novo, &conn);
    EXPECT_FALSE(r.conexaoFechada);
    EXPECT_TRUE(conn.isOpen());
    Connection c;
    c.open(novo);
    EXPECT_EQ(queryValue(c, "SELECT COUNT(*) FROM TECNICO").toInt(), 1);
    EXPECT_EQ(QDir(QFileInfo(novo).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{"copia.fdb"});
}

TEST_F(Servicos, BackupFolderCreatedAndFailuresLeaveNoFile)
{
    // the folder is created; a second backup under the same name replaces the first
    const QString gbk = dir.file("backups/novos/Backup_202503071405.gbk");
    const auto conteudo = [&gbk] {
        QFile f(gbk);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    servico.geraBackup(banco, gbk);
    const QByteArray primeiro = conteudo();
    ASSERT_FALSE(primeiro.isEmpty());
    insereTecnico(2);
    servico.geraBackup(banco, gbk);
    const QByteArray segundo = conteudo();
    EXPECT_FALSE(segundo.isEmpty());
    EXPECT_NE(segundo, primeiro);

    // a database that does not exist: the server's text, no file, the older backup kept
    const QString nada = QDir(pasta).filePath("nao existe.fdb");
    EXPECT_THROW(
        {
            try {
                servico.geraBackup(nada, gbk);
            } catch (const DbError& e) {
                EXPECT_FALSE(e.message().isEmpty());
                EXPECT_TRUE(e.message().contains("nao existe.fdb")) << e.message().toStdString();
                throw;
            }
        },
        DbError);
    EXPECT_EQ(QDir(dir.file("backups/novos")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"Backup_202503071405.gbk"});
    EXPECT_EQ(conteudo(), segundo);
}

TEST(ServicoBancoArquivos, SameFileThroughDifferentSpellings)
{
    ScratchDir dir;
    const QString banco = testsupport::freshDatabase(dir);
    EXPECT_TRUE(ServicoBanco::mesmoArquivo(banco, dir.path() + "/./test.fdb"));
    EXPECT_TRUE(ServicoBanco::mesmoArquivo("localhost:" + banco, banco));
    EXPECT_FALSE(ServicoBanco::mesmoArquivo(banco, dir.file("outro.fdb")));
    EXPECT_FALSE(ServicoBanco::mesmoArquivo(QString(), banco));
}

TEST(ServicoBancoArquivos, ServedDatabasesAreThoseNamedThroughAServer)
{
    const struct {
        const char* banco;
        bool servido;
    } casos[] = {
        {"/srv/os/DADOS.FDB", false},          {"DADOS/DADOS.FDB", false},
        {"localhost:/srv/os/DADOS.FDB", true}, {"servidor:/srv/os/DADOS.FDB", true},
        {"192.168.0.10:/srv/DADOS.FDB", true}, {"C:/DADOS/DADOS.FDB", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ServicoBanco::bancoServido(QString::fromLatin1(c.banco)), c.servido) << c.banco;
}

// The copy of a database reads as the database does: a database of a
// group (0660) gives a backup of that group, not one every local user reads.
TEST_F(Servicos, ABackupHasTheDatabasesPermissions)
{
    conn.close();
    ASSERT_EQ(::chmod(QFile::encodeName(banco).constData(), 0660), 0);
    const QString gbk = QDir(pasta).filePath("Backup_202503071405.gbk");
    servico.geraBackup(banco, gbk);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(gbk).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
}

// A restore over a file of another user (as root, over the file a server's
// user owns) leaves the file to that user, with its permissions.
TEST_F(Servicos, ARestoreKeepsTheReplacedFilesOwnerGroupAndPermissions)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs as root only (it gives the database to another user)";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const QString gbk = QDir(pasta).filePath("copia.gbk");
    servico.geraBackup(banco, gbk);
    conn.close();
    const QByteArray b = QFile::encodeName(banco);
    ASSERT_EQ(::chown(b.constData(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::chmod(b.constData(), 0640), 0);
    servico.restauraBackup(gbk, banco, nullptr);
    struct stat st {};
    ASSERT_EQ(::stat(b.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, nobody->pw_uid);
    EXPECT_EQ(st.st_gid, nobody->pw_gid);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    conn.open(banco);
    EXPECT_EQ(tecnicos(), 1);
}

// A backup onto a full disk (a small file system of the test's own, which
// needs the right to mount): the failure said first in the user's words, no
// part of the new copy left, the older copy of the same name as it was.
TEST_F(Servicos, ABackupOnAFullDiskSaysSoAndKeepsTheOlderCopy)
{
    const QString disco = dir.file(QStringLiteral("disco"));
    ASSERT_TRUE(QDir().mkpath(disco));
    if (::mount("tmpfs", QFile::encodeName(disco).constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a small file system here (" << strerror(errno) << ")";
    struct Desmonta {
        QString pasta;
        ~Desmonta() { ::umount(QFile::encodeName(pasta).constData()); }
    } desmonta{disco};
    const QString gbk = disco + QStringLiteral("/Backup.gbk");
    servico.geraBackup(banco, gbk);
    QFile antes(gbk);
    ASSERT_TRUE(antes.open(QIODevice::ReadOnly));
    const QByteArray anterior = antes.readAll();
    antes.close();
    for (int i = 2; i < 3000; ++i)
        insereTecnico(i);
    {
        QFile f(disco + QStringLiteral("/enche"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray bloco(4096, 'x');
        while (f.write(bloco) == bloco.size()) {
        }
    }
    QString erro;
    try {
        servico.geraBackup(banco, gbk);
    } catch (const DbError& e) {
        erro = e.message();
    }
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Não há espaço no disco para gravar o arquivo (disco cheio).\n"
                                               "Nada foi substituído; libere espaço no disco e repita a operação.\n")))
        << erro.toStdString();
    EXPECT_EQ(QDir(disco).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("Backup.gbk"), QStringLiteral("enche")}));
    QFile depois(gbk);
    ASSERT_TRUE(depois.open(QIODevice::ReadOnly));
    EXPECT_EQ(depois.readAll(), anterior);
}
