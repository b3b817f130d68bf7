/*
 * Restores a Firebird backup into a database file the user picks, and refuses when the open
 * connection belongs to a database served by a Firebird server. BtnRestaurarClick calls
 * EfetuaRestauracao, which picks the backup and the target file in two dialogs. It then hands both
 * to ServicoBanco::restauraBackup with the program's connection and a version check. The outcome
 * is left in erro_, avisoConexao_, avisoVersao_ and reaberta_, which BtnRestaurarClick reads
 * afterwards to choose its messages, so they are reset at the start of every restore.
 */
#include "restore.h"

#include "cursorespera.h"
#include "database.h"
#include "dialogs.h"
#include "fbservices.h"
#include "rotinas.h"
#include "versaobanco.h"

#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
const QString kCaption = QStringLiteral("Ordem de Serviço");
// Added to the success message and written to the summary when the restore closed the connection
// in use and opened it again.
const QString kReaberta =
    QStringLiteral("O banco de dados em uso foi fechado para a restauração e reaberto em seguida.");
} // namespace

TFrmRestore::TFrmRestore(QWidget* owner)
    : FormServicoBanco(owner, QStringLiteral("FrmRestore"), QStringLiteral("Restaurar Backup"))
{
    BtnRestaurar = botao("BtnRestaurar", QStringLiteral("Efeutar Restauração Backup"));
    connect(BtnRestaurar, &QPushButton::clicked, this, &TFrmRestore::BtnRestaurarClick);
}

void TFrmRestore::BtnRestaurarClick()
{
    // Kept disabled for the whole restore, dialogs included, so a second click cannot start
    // another restore on top of this one.
    BtnRestaurar->setEnabled(false);
    const bool ok = EfetuaRestauracao();
    if (ok) {
        QString texto = QStringLiteral("Restauração Realizada com Sucesso");
        if (reaberta_)
            texto += QStringLiteral("\n\n") + kReaberta;
        Mensagem(texto, kCaption, dlg::MB_ICONINFORMATION, this);
    } else {
        QString texto = QStringLiteral("Falha na Restauração do Backup");
        // erro_ stays empty when a dialog was cancelled, so a cancel shows only the bare failure
        // line.
        if (!erro_.isEmpty())
            texto += QStringLiteral("\n\n") + erro_;
        Mensagem(texto, kCaption, dlg::MB_ICONSTOP, this);
    }
    // Shown after the success or failure box and apart from it. A restore whose database could not
    // be reopened returns false and also reports this text.
    if (!avisoConexao_.isEmpty())
        Mensagem(avisoConexao_, kCaption, dlg::MB_ICONSTOP, this);
    if (!avisoVersao_.isEmpty())
        Mensagem(avisoVersao_, QStringLiteral("Atenção"), dlg::MB_ICONWARNING, this);
    BtnRestaurar->setEnabled(true);
}

bool TFrmRestore::EfetuaRestauracao()
{
    // Every result field is cleared first because the click handler reads them after the call;
    // stale values from an earlier restore would otherwise be shown again.
    erro_.clear();
    avisoConexao_.clear();
    avisoVersao_.clear();
    reaberta_ = false;
    // Checked only while a connection is open; with no open connection any file may be the target.
    if (Conexao().isOpen() && ServicoBanco::bancoServido(Conexao().database())) {
        // the server's files are the server's: a restore here could not
        // give them back to it, nor close the other workstations
        erro_ = QStringLiteral("O banco de dados em uso (%1) é de um servidor Firebird: a restauração é feita "
                               "no próprio servidor, pelo administrador, com o programa fechado em todas as "
                               "estações (veja o README, seção \"Several workstations\").")
                    .arg(Conexao().database());
        return false;
    }

    // Starts in the program's data folder and accepts only one existing backup file.
    QFileDialog OpBackup(this, QStringLiteral("Selecione Local para Restaurar banco de dados"), PastaDados());
    OpBackup.setObjectName(QStringLiteral("OpBackup"));
    OpBackup.setOption(QFileDialog::DontUseNativeDialog);
    OpBackup.setAcceptMode(QFileDialog::AcceptOpen);
    OpBackup.setFileMode(QFileDialog::ExistingFile);
    OpBackup.setNameFilter(QStringLiteral("Backup Firebird (*.gbk *.GBK)"));
    if (dlg::execModal(&OpBackup) != QDialog::Accepted || OpBackup.selectedFiles().isEmpty())
        return false;
    const QString arquivo = OpBackup.selectedFiles().constFirst();

    // The summary is cleared only once a backup was picked, so cancelling the first dialog keeps
    // the previous summary.
    limpaResumo();
    // The target dialog opens in the backup's folder; the default suffix turns a typed name
    // without extension into a .fdb file.
    QFileDialog SaveBanco(this, QStringLiteral("Banco de Dados a Restaurar"), OpBackup.directory().absolutePath());
    SaveBanco.setObjectName(QStringLiteral("SaveBanco"));
    SaveBanco.setOption(QFileDialog::DontUseNativeDialog);
    // the database is replaced only by a complete restore: no extra question
    SaveBanco.setOption(QFileDialog::DontConfirmOverwrite);
    SaveBanco.setAcceptMode(QFileDialog::AcceptSave);
    SaveBanco.setFileMode(QFileDialog::AnyFile);
    SaveBanco.setDefaultSuffix(QStringLiteral("fdb"));
    SaveBanco.setNameFilter(QStringLiteral("Banco Firebird (*.fdb *.gdb *.FDB *.GDB)"));
    if (dlg::execModal(&SaveBanco) != QDialog::Accepted || SaveBanco.selectedFiles().isEmpty())
        return false;
    const QString banco = SaveBanco.selectedFiles().constFirst();

    CursorEspera espera;
    resumo(QStringLiteral("Restauração iniciada às %1 h").arg(hora()), Qt::darkGreen, 12);
    Memo1->clear();
    // Declared outside the try so its fields can still be read after the server call returns.
    ServicoBanco::Restauracao r;
    try {
        ServicoBanco servico;
        // the rule of the start-up and of the company choice: a database
        // newer than this program, or another program's, does not take the
        // place of the one in use; an older one does, with the warning that
        // names the upgrade command
        r = servico.restauraBackup(
            arquivo, banco, &Conexao(), [this](const QString& linha) { saida(linha); },
            [&banco](Connection& restaurado) {
                return VerificaVersaoBanco(restaurado, banco);
            });
    } catch (const DbError& e) {
        // Any DbError from the service ends the restore: its text is kept for the failure box and
        // written in red in the summary.
        erro_ = e.message();
        resumo(QStringLiteral("Problemas na restauração do Backup"), Qt::red, 12);
        resumo(erro_, Qt::red);
        return false;
    }
    resumo(QStringLiteral("nome do arquivo gerado: "), Qt::black, 12);
    resumo(banco, Qt::blue, 12);
    resumo(QStringLiteral("Finalizada às %1 h").arg(hora()), Qt::darkGreen, 12);
    // The version warning is kept even when a failed reopen below turns the result into false.
    avisoVersao_ = r.aviso;
    // When the service reports that it closed the program's connection, success depends on whether
    // it also reopened it.
    if (r.conexaoFechada) {
        reaberta_ = r.conexaoReaberta;
        if (r.conexaoReaberta) {
            resumo(kReaberta, Qt::black);
        } else {
            // not a success until the database is open again
            avisoConexao_ = QStringLiteral("O banco de dados restaurado não pôde ser reaberto:\n") + r.erroReabertura
                + QStringLiteral("\nFeche e abra o sistema novamente.");
            resumo(avisoConexao_, Qt::red);
            return false;
        }
    }
    return true;
}
