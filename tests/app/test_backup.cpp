// Backup and restore forms: the backup file's name, the server's output and
// the summary, the messages, and a restore over the database the program has
// open.

#include "backup.h"
#include "database.h"
#include "dialogs.h"
#include "fbservices.h"
#include "formregistry.h"
#include "formsapp.h"
#include "gravalog.h"
#include "menuteste.h"
#include "restore.h"
#include "rotinas.h"
#include "testsupport.h"
#include "versaobanco.h"

#include "bmsxpbutton.h"
#include "bmsxptopbar.h"
#include "xpcores.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// Answers the next file dialog, which must be `nome`, with `arquivo`.
void escolhe(const char* nome, const QString& arquivo)
{
    // The next modal must be a QFileDialog with the given object name. The name tells apart the
    // form's dialogs for picking a backup and for picking a database.
    dlg::queueModal([nome, arquivo](QDialog* d) {
        auto* box = qobject_cast<QFileDialog*>(d);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->objectName(), nome);
        box->selectFile(arquivo);
        // Called through QDialog because QFileDialog declares its accept override protected; the
        // virtual call still reaches the override and applies the selected file.
        static_cast<QDialog*>(box)->accept();
    });
}

void cancela()
{
    // Rejects whichever dialog comes next, as a user cancelling it would.
    dlg::queueModal([](QDialog* d) { d->reject(); });
}

// Tries a QTextEdit of that name first, then a QPlainTextEdit, since the forms' text boxes may be
// either.
QStringList linhas(QDialog& f, const char* caixa)
{
    if (auto* t = f.findChild<QTextEdit*>(caixa))
        return t->toPlainText().split('\n');
    return f.findChild<QPlainTextEdit*>(caixa)->toPlainText().split('\n');
}

// Colour of the summary line that reads `texto`.
QColor corDaLinha(QDialog& f, const QString& texto)
{
    // Only the first fragment of a matching block is read, so a line whose colour changes midway
    // reports the colour it starts with.
    const QTextDocument* doc = f.findChild<QTextEdit*>("RichEdit1")->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        if (b.text() == texto)
            return b.begin().fragment().charFormat().foreground().color();
    // Returns an invalid QColor when no line matches, which compares unequal to any expected
    // colour.
    return QColor();
}

// Each test gets a scratch folder whose name holds a space and a database file whose name holds an
// apostrophe. Every path handed to the server must carry both as they are.
struct Backups : ::testing::Test {
    testsupport::ScratchDir dir;
    QString pasta;
    QString banco;

    void SetUp() override
    {
        pasta = dir.file("dados da loja");
        QDir().mkpath(pasta);
        banco = testsupport::freshDatabase(dir, "dados da loja/DADOS'1.FDB");
        Conexao().open(banco);
        dlg::setScripted(true);
        dlg::resetScript();
        // A fixed clock makes names and times predictable: 7 March 2025 at 14:05 gives
        // Backup_202503071405.gbk and summary times of 14:05:00.
        FixaRelogio(QDateTime(QDate(2025, 3, 7), QTime(14, 5)));
    }
    void TearDown() override
    {
        // The fixed time is reset with a null QDateTime before the connection closes.
        FixaRelogio(QDateTime());
        Conexao().close();
    }
    static void insereTecnico(int codigo)
    {
        // TECNICO rows serve as a marker: their count after a restore tells which state of the
        // database is in place.
        execSql(Conexao(), "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (:C, 'T')", {{"C", codigo}});
    }
    static int tecnicos() { return queryValue(Conexao(), "SELECT COUNT(*) FROM TECNICO").toInt(); }
};

} // namespace

TEST(NomeBackup, FolderOfTheDatabaseAndTheMinute)
{
    // The name is the database's folder, then Backup_ and the date and time to the minute. For
    // example, 2025-03-07 14:05 becomes 202503071405.
    const QString esperado = "/dados/Backup_202503071405.gbk";
    EXPECT_EQ(NomeArquivoBackup("/dados/DADOS.FDB", QDateTime(QDate(2025, 3, 7), QTime(14, 5))), esperado);
    // two backups within one minute get one name
    EXPECT_EQ(NomeArquivoBackup("/dados/DADOS.FDB", QDateTime(QDate(2025, 3, 7), QTime(14, 5, 59))), esperado);
    // Month, day and hour are zero-padded: 9:00 on 31 December gives 202512310900.
    EXPECT_EQ(NomeArquivoBackup("/dados/DADOS.FDB", QDateTime(QDate(2025, 12, 31), QTime(9, 0))),
              "/dados/Backup_202512310900.gbk");
}

// What the Backup form says of a served database's backups, from what the
// server's backup job recorded.
TEST(BackupServidor, WhereAndWhenTheServerMadeItsLastBackupAndHowToMakeOneNow)
{
    const QString banco = QStringLiteral("servidor:/srv/os/DADOS.FDB");
    const QString inicio = QStringLiteral("O backup deste banco de dados é feito pelo servidor, todos os dias, na pasta "
                                          "backup ao lado do banco de dados.\n");
    const QString fim = QStringLiteral("Veja docs/servidor.md, seção \"Daily backup\".");
    const QString agora = QStringLiteral("Para fazer um backup agora, no servidor, como root:\n"
                                         "   /usr/local/sbin/ordemservico-backup --keep 14 /srv/os/DADOS.FDB\n");
    const QString instale = QStringLiteral("Instale o backup diário no servidor, como root, na pasta do programa");
    // A default BackupServidor stands for a schema without the record table. Setting tabela with
    // no file stands for a table where nothing is recorded yet.
    BackupServidor semTabela;
    BackupServidor semBackup;
    semBackup.tabela = true;
    BackupServidor feito;
    feito.tabela = true;
    feito.arquivo = QStringLiteral("/srv/os/backup/DADOS_202603041230.gbk");
    feito.feitoEm = QDateTime(QDate(2026, 3, 4), QTime(12, 30, 5));
    feito.comando = QStringLiteral("/usr/local/sbin/ordemservico-backup --keep 14 /srv/os/DADOS.FDB");
    // Both copies keep the successful backup and add a failure dated a day after it or a day
    // before it. As the cases show, only the failure newer than the backup is reported.
    BackupServidor falhouDepois = feito;
    falhouDepois.falhouEm = QDateTime(QDate(2026, 3, 5), QTime(12, 30, 1));
    falhouDepois.falha = QStringLiteral("I/O error for file /srv/os/backup/.DADOS.tmp");
    BackupServidor falhouAntes = feito;
    falhouAntes.falhouEm = QDateTime(QDate(2026, 3, 3), QTime(12, 30, 1));
    falhouAntes.falha = QStringLiteral("old failure");
    struct Caso {
        const char* nome;
        BackupServidor b;
        QString texto;
    };
    const Caso casos[] = {
        {"a database of an earlier schema", semTabela,
         inicio + QStringLiteral("O servidor ainda não registrou nenhum backup deste banco de dados.\n") + instale
             + QStringLiteral(" (depois de atualizar o banco de dados com db/upgrade.sh servidor:/srv/os/DADOS.FDB):\n"
                              "   scripts/server-db.sh /srv/os/DADOS.FDB\n")
             + fim},
        {"no backup recorded", semBackup,
         inicio + QStringLiteral("O servidor ainda não registrou nenhum backup deste banco de dados.\n") + instale
             + QStringLiteral(":\n   scripts/server-db.sh /srv/os/DADOS.FDB\n") + fim},
        {"the last backup", feito,
         inicio + QStringLiteral("Último backup: 04/03/2026 às 12:30, no servidor, em\n"
                                 "   /srv/os/backup/DADOS_202603041230.gbk\n")
             + agora + fim},
        {"a failure after it", falhouDepois,
         inicio + QStringLiteral("Último backup: 04/03/2026 às 12:30, no servidor, em\n"
                                 "   /srv/os/backup/DADOS_202603041230.gbk\n"
                                 "A última tentativa, em 05/03/2026 às 12:30, falhou:\n"
                                 "   I/O error for file /srv/os/backup/.DADOS.tmp\n")
             + agora + fim},
        {"a failure before it", falhouAntes,
         inicio + QStringLiteral("Último backup: 04/03/2026 às 12:30, no servidor, em\n"
                                 "   /srv/os/backup/DADOS_202603041230.gbk\n")
             + agora + fim},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(TextoBackupServidor(c.b, banco), c.texto) << c.nome;
}

TEST_F(Backups, BackupType02WritesTheFileAndShowsTheServersLines)
{
    TFrmBackup f(nullptr);
    EXPECT_EQ(f.windowTitle(), "Backup");
    EXPECT_EQ(f.size(), QSize(553, 287));
    // The button must be a TBmsXPButton, not merely a QPushButton.
    EXPECT_NE(qobject_cast<TBmsXPButton*>(f.findChild<QPushButton*>("BtnTipo02")), nullptr);
    auto* barra = f.findChild<TBmsXPTopBar*>("BmsXPTopBar1");
    ASSERT_NE(barra, nullptr);
    EXPECT_EQ(barra->GradientColors().StartColor(), CorTColor(clSkyBlue));
    // The OpBackup dialog picks the database to back up. It is queued before the click that opens
    // it.
    escolhe("OpBackup", banco);
    f.findChild<QPushButton*>("BtnTipo02")->click();

    // The backup is written beside the chosen database, named from the fixed clock.
    const QString gbk = QDir(pasta).filePath("Backup_202503071405.gbk");
    EXPECT_EQ(f.arquivoBackup(), gbk);
    EXPECT_GT(QFileInfo(gbk).size(), 0);
    EXPECT_EQ(dlg::lastMessage().text, "Backup Realizado com Sucesso");
    EXPECT_EQ(dlg::lastMessage().caption, "Ordem de Serviço");
    // Flags 64 come with success messages here, while failures carry 16.
    EXPECT_EQ(dlg::lastMessage().flags, 64);

    // Memo1 holds the server's output between the form's opening and closing lines. The gbak:
    // prefix shows that the server's own lines are included.
    const QStringList memo = linhas(f, "Memo1");
    ASSERT_GT(memo.size(), 3);
    EXPECT_EQ(memo.first(), "***  Inicio Processo Backup ***");
    EXPECT_EQ(memo.last(), "***  Final Processo Backup  ***");
    EXPECT_TRUE(memo.join('\n').contains("gbak:"));
    // The summary gives the folder with a trailing slash and the name on separate lines. Start and
    // finish times are equal because the clock is fixed.
    EXPECT_EQ(linhas(f, "RichEdit1"),
              (QStringList{"Criado em: ", "   " + pasta + "/", "com nome:", "Backup_202503071405.gbk",
                           "Formato do nome do arquivo: Backup_AnoMesDiaHoraMinuto", "Iniciado   às 14:05:00 h",
                           "Finalizado às 14:05:00 h"}));
    // The file name is the one summary line drawn in blue.
    EXPECT_EQ(corDaLinha(f, "Backup_202503071405.gbk"), QColor(Qt::blue));
    EXPECT_TRUE(Conexao().isOpen()); // a backup leaves the program's connection alone
}

TEST_F(Backups, BackupFailures)
{
    TFrmBackup f(nullptr);
    // Type 01 makes no backup; it only points the user to Type 02.
    f.findChild<QPushButton*>("BtnTipo01")->click();
    EXPECT_EQ(dlg::lastMessage().text, "Utilize o Tipo 02");
    EXPECT_EQ(dlg::lastMessage().flags, 64);

    // Cancelling the file dialog gives the bare failure message, with no server text.
    cancela();
    f.BtnTipo02Click();
    EXPECT_EQ(dlg::lastMessage().text, "Falha na Realização do Backup");
    EXPECT_EQ(dlg::lastMessage().caption, "Ordem de Serviço");
    EXPECT_EQ(dlg::lastMessage().flags, 16);

    // a file that is no database: the server's text with the failure
    const QString falso = QDir(pasta).filePath("falso.fdb");
    QFile ff(falso);
    ASSERT_TRUE(ff.open(QIODevice::WriteOnly));
    // 4096 bytes of x, which the server cannot read as a database.
    ff.write(QByteArray(4096, 'x'));
    ff.close();
    escolhe("OpBackup", falso);
    f.BtnTipo02Click();
    EXPECT_FALSE(f.erro().isEmpty());
    // The failure message adds the server's error after a blank line, and erro keeps that same
    // text.
    EXPECT_EQ(dlg::lastMessage().text, "Falha na Realização do Backup\n\n" + f.erro());
    EXPECT_EQ(dlg::lastMessage().flags, 16);
    EXPECT_EQ(corDaLinha(f, "Problemas na realização do backup"), QColor(Qt::red));
    // Neither the backup nor any hidden leftover is in the folder: only the database and the fake
    // file remain.
    EXPECT_FALSE(QFileInfo::exists(QDir(pasta).filePath("Backup_202503071405.gbk")));
    EXPECT_EQ(QDir(pasta).entryList(QDir::Files | QDir::Hidden), (QStringList{"DADOS'1.FDB", "falso.fdb"}));
}

TEST_F(Backups, RestoreOverTheDatabaseInUseFromTheMenu)
{
    const QString gbk = dir.file("Backup_202503071405.gbk");
    // The backup is taken before the marker row exists, so a successful restore removes that row.
    ServicoBanco().geraBackup(banco, gbk);
    Conexao().close();

    RegistraFormsApp();
    TFrmPrincipal::setLogin(nullptr); // the first-run manager, no login form
    JanelaDeTeste j(dir, banco);
    insereTecnico(1); // after the backup
    ASSERT_EQ(tecnicos(), 1);

    // Opens the form behind the menu entry RestaurarBackup1; the callback acts on the open form
    // and checks its summary and output.
    const FormAberto aberto = j.abre("RestaurarBackup1", [&](QDialog* d) {
        EXPECT_EQ(d->size(), QSize(553, 287));
        // Two file dialogs come in order: OpBackup picks the backup, then SaveBanco picks the
        // database to restore over, here the one in use.
        escolhe("OpBackup", gbk);
        escolhe("SaveBanco", banco);
        auto* botao = d->findChild<QPushButton*>("BtnRestaurar");
        ASSERT_NE(botao, nullptr);
        EXPECT_EQ(botao->text(), "Efeutar Restauração Backup");
        botao->click();
        // The restore button is usable again once the restore has ended.
        EXPECT_TRUE(botao->isEnabled());
        // The summary's first four lines give the start time, the restored database's path and the
        // finish time.
        const QStringList resumo = linhas(*d, "RichEdit1");
        EXPECT_EQ(resumo.mid(0, 4), (QStringList{"Restauração iniciada às 14:05:00 h", "nome do arquivo gerado: ", banco,
                                                 "Finalizada às 14:05:00 h"}));
        EXPECT_GT(linhas(*d, "Memo1").size(), 10);
    });
    EXPECT_EQ(aberto.classe, "TFrmRestore");
    EXPECT_EQ(aberto.titulo, "Restaurar Backup");
    EXPECT_EQ(dlg::lastMessage().text,
              "Restauração Realizada com Sucesso\n\n"
              "O banco de dados em uso foi fechado para a restauração e reaberto em seguida.");
    EXPECT_EQ(dlg::lastMessage().flags, 64);
    // The program's connection is open again afterwards, now on the restored data, where the
    // marker row is gone.
    ASSERT_TRUE(Conexao().isOpen());
    EXPECT_EQ(tecnicos(), 0); // the row written after the backup is gone

    // The Backup1 menu entry still opens the backup form after the restore.
    EXPECT_EQ(j.abre("Backup1").classe, "TFrmBackup");
}

TEST_F(Backups, BrokenBackupRefusedWithTheDatabaseIntact)
{
    insereTecnico(1);
    const QString lixo = dir.file("estragado.gbk");
    QFile fl(lixo);
    ASSERT_TRUE(fl.open(QIODevice::WriteOnly));
    fl.write("nada de backup aqui");
    fl.close();

    TFrmRestore f(nullptr);
    escolhe("OpBackup", lixo);
    escolhe("SaveBanco", banco);
    f.BtnRestaurarClick();
    // The server's own error for a file that is not a backup is kept in erro and shown after the
    // form's message.
    EXPECT_TRUE(f.erro().contains("expected backup description record")) << f.erro().toStdString();
    EXPECT_EQ(dlg::lastMessage().text, "Falha na Restauração do Backup\n\n" + f.erro());
    EXPECT_EQ(dlg::lastMessage().caption, "Ordem de Serviço");
    EXPECT_EQ(dlg::lastMessage().flags, 16);
    EXPECT_EQ(corDaLinha(f, "Problemas na restauração do Backup"), QColor(Qt::red));
    EXPECT_TRUE(f.findChild<QPushButton*>("BtnRestaurar")->isEnabled());
    ASSERT_TRUE(Conexao().isOpen());
    // The marker row is still there, so the database in use was not replaced.
    EXPECT_EQ(tecnicos(), 1);
    // No temporary file is left beside the database after the refusal.
    EXPECT_EQ(QDir(pasta).entryList(QDir::Files | QDir::Hidden), QStringList{"DADOS'1.FDB"});

    // either dialog cancelled: a failure without a server text
    cancela();
    f.BtnRestaurarClick();
    EXPECT_EQ(dlg::lastMessage().text, "Falha na Restauração do Backup");
    escolhe("OpBackup", lixo);
    // This attempt picks the backup and then cancels the database dialog.
    cancela();
    f.BtnRestaurarClick();
    EXPECT_EQ(dlg::lastMessage().text, "Falha na Restauração do Backup");
    // Both queued answers were used up by the two attempts.
    EXPECT_EQ(dlg::pendingModals(), 0);
}

// The version rule of the start-up over a restore of the database in use: a
// backup of a newer schema, or of another program's database chosen by
// mistake, is refused and the database stays as it was; an older one takes
// its place, with the start-up's warning.
TEST_F(Backups, ARestoreOverTheDatabaseInUseFollowsTheStartUpsVersionRule)
{
    // This is the schema version the program uses. The cases build a backup one version newer, one
    // of version 0 and one of another program's database.
    const int atual = VersaoEsperadaBanco();
    // Stamps the database in use with the given version, backs it up and restores the stamp, so
    // only the backup carries that version.
    const auto doBanco = [&](int versao) {
        const QString gbk = dir.file(QStringLiteral("versao%1.gbk").arg(versao));
        execSql(Conexao(), "UPDATE VERSAO_BANCO SET VERSAO = :V", {{"V", versao}});
        ServicoBanco().geraBackup(banco, gbk);
        execSql(Conexao(), "UPDATE VERSAO_BANCO SET VERSAO = :V", {{"V", atual}});
        return gbk;
    };
    const struct {
        const char* nome;
        std::function<QString()> backup;
        bool substitui;
        QString recusa; // how the refusal begins
    } casos[] = {
        {"newer", [&] { return doBanco(atual + 1); }, false,
         QStringLiteral("O banco de dados %1 está na versão %2 da estrutura, mais nova que a versão %3")
             .arg(banco)
             .arg(atual + 1)
             .arg(atual)},
        {"another program's",
         [&] {
             const QString gbk = dir.file("outro.gbk");
             ServicoBanco().geraBackup(testsupport::foreignDatabase(dir), gbk);
             return gbk;
         },
         false,
         QStringLiteral("O banco de dados %1 não é um banco de dados deste sistema: faltam as tabelas APARELHO, "
                        "CAIXA, CLIENTE")
             .arg(banco)},
        {"older", [&] { return doBanco(0); }, true, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case starts with no TECNICO rows, makes its backup, then adds one. Zero rows
        // afterwards means the backup replaced the database, and one row means it was kept.
        execSql(Conexao(), "DELETE FROM TECNICO");
        const QString gbk = c.backup();
        insereTecnico(1); // after the backup
        dlg::resetScript();

        TFrmRestore f(nullptr);
        escolhe("OpBackup", gbk);
        escolhe("SaveBanco", banco);
        f.findChild<QPushButton*>("BtnRestaurar")->click();
        ASSERT_TRUE(Conexao().isOpen());
        const QList<dlg::ShownMessage> m = dlg::shownMessages();
        // An older backup is restored and followed by a second message, a warning with flags 48
        // that names the upgrade script for that database.
        if (c.substitui) {
            ASSERT_EQ(m.size(), 2);
            EXPECT_TRUE(m[0].text.startsWith("Restauração Realizada com Sucesso")) << m[0].text.toStdString();
            EXPECT_EQ(m[1].caption, "Atenção");
            EXPECT_EQ(m[1].flags, 48);
            EXPECT_TRUE(m[1].text.startsWith(QStringLiteral("O banco de dados %1 está na versão 0 da estrutura; "
                                                            "este programa usa a versão %2.")
                                                 .arg(banco)
                                                 .arg(atual)))
                << m[1].text.toStdString();
            EXPECT_TRUE(m[1].text.contains("db/upgrade.sh " + banco));
            // The restored database keeps version 0; the restore does not upgrade it.
            EXPECT_EQ(LeVersaoBanco(Conexao()), 0);
            EXPECT_EQ(tecnicos(), 0);
        } else {
            ASSERT_EQ(m.size(), 1);
            // A refusal is one failure message whose server part begins with the version or
            // foreign-database reason.
            EXPECT_TRUE(m[0].text.startsWith("Falha na Restauração do Backup\n\n" + c.recusa)) << m[0].text.toStdString();
            EXPECT_EQ(m[0].flags, 16);
            EXPECT_EQ(corDaLinha(f, "Problemas na restauração do Backup"), QColor(Qt::red));
            // the database in use as it was, and nothing left beside it
            EXPECT_EQ(LeVersaoBanco(Conexao()), atual);
            EXPECT_EQ(tecnicos(), 1);
            // After a refusal, the folder holds only the database as it was.
            EXPECT_EQ(QDir(pasta).entryList(QDir::Files | QDir::Hidden), QStringList{"DADOS'1.FDB"});
        }
    }
}
