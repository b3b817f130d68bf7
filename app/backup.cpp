#include "backup.h"

#include "cursorespera.h"
#include "database.h"
#include "dialogs.h"
#include "fbservices.h"
#include "gravalog.h"
#include "rotinas.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
const QString kCaption = QStringLiteral("Ordem de Serviço");
} // namespace

QString NomeArquivoBackup(const QString& banco, const QDateTime& quando)
{
    return QDir(QFileInfo(banco).absolutePath())
        .filePath(QStringLiteral("Backup_") + quando.toString(QStringLiteral("yyyyMMddhhmm")) + QStringLiteral(".gbk"));
}

TFrmBackup::TFrmBackup(QWidget* owner)
    : FormServicoBanco(owner, QStringLiteral("FrmBackup"), QStringLiteral("Backup"))
{
    connect(botao("BtnTipo01", QStringLiteral("Efeutar Backup Tipo 01")), &QPushButton::clicked, this,
            &TFrmBackup::BtnTipo01Click);
    connect(botao("BtnTipo02", QStringLiteral("Efeutar Backup Tipo 02")), &QPushButton::clicked, this,
            &TFrmBackup::BtnTipo02Click);
}

void TFrmBackup::BtnTipo01Click()
{
    Mensagem(QStringLiteral("Utilize o Tipo 02"), kCaption, dlg::MB_ICONINFORMATION, this);
}

void TFrmBackup::BtnTipo02Click()
{
    if (EfetuaBackup()) {
        Mensagem(QStringLiteral("Backup Realizado com Sucesso"), kCaption, dlg::MB_ICONINFORMATION, this);
        return;
    }
    QString texto = QStringLiteral("Falha na Realização do Backup");
    if (!erro_.isEmpty())
        texto += QStringLiteral("\n\n") + erro_;
    Mensagem(texto, kCaption, dlg::MB_ICONSTOP, this);
}

bool TFrmBackup::EfetuaBackup()
{
    erro_.clear();
    arquivo_.clear();
    if (Conexao().isOpen() && ServicoBanco::bancoServido(Conexao().database()))
        return BackupNoServidor();
    QFileDialog OpBackup(this, QStringLiteral("Selecione Banco de Dados para gerar Backup"), PastaDados());
    OpBackup.setObjectName(QStringLiteral("OpBackup"));
    OpBackup.setOption(QFileDialog::DontUseNativeDialog);
    OpBackup.setAcceptMode(QFileDialog::AcceptOpen);
    OpBackup.setFileMode(QFileDialog::ExistingFile);
    OpBackup.setNameFilter(QStringLiteral("Banco Firebird (*.fdb *.gdb *.FDB *.GDB)"));
    if (dlg::execModal(&OpBackup) != QDialog::Accepted || OpBackup.selectedFiles().isEmpty())
        return false;
    const QString banco = OpBackup.selectedFiles().constFirst();

    limpaResumo();
    CursorEspera espera;
    arquivo_ = NomeArquivoBackup(banco, AgoraSistema());
    try {
        resumo(QStringLiteral("Criado em: "), Qt::black, 0, true);
        resumo(QStringLiteral("   ") + QFileInfo(arquivo_).absolutePath() + QLatin1Char('/'), Qt::black, 0, true);
        resumo(QStringLiteral("com nome:"), Qt::black, 0, true);
        resumo(QFileInfo(arquivo_).fileName(), Qt::blue, 14);
        resumo(QStringLiteral("Formato do nome do arquivo: Backup_AnoMesDiaHoraMinuto"), Qt::black);
        resumo(QStringLiteral("Iniciado   às %1 h").arg(hora()), Qt::darkGreen, 12);

        Memo1->clear();
        saida(QStringLiteral("***  Inicio Processo Backup ***"));
        ServicoBanco servico;
        servico.geraBackup(banco, arquivo_, [this](const QString& linha) { saida(linha); });
        saida(QStringLiteral("***  Final Processo Backup  ***"));

        resumo(QStringLiteral("Finalizado às %1 h").arg(hora()), Qt::darkGreen, 12);
        return true;
    } catch (const DbError& e) {
        erro_ = e.message();
        resumo(QStringLiteral("Problemas na realização do backup"), Qt::red, 12);
        resumo(erro_, Qt::red);
        return false;
    }
}

// The database in use belongs to a Firebird server: its files are the
// server's, out of this workstation's reach, so the server makes the backup
// itself, in its folder "backup" beside the database.
bool TFrmBackup::BackupNoServidor()
{
    const QString banco = Conexao().database();
    limpaResumo();
    CursorEspera espera;
    const QString nome = QFileInfo(NomeArquivoBackup(QStringLiteral("/x"), AgoraSistema())).fileName();
    try {
        resumo(QStringLiteral("Criado no servidor, na pasta backup ao lado do banco de dados:"), Qt::black, 0, true);
        resumo(QStringLiteral("   ") + banco, Qt::black, 0, true);
        resumo(QStringLiteral("com nome:"), Qt::black, 0, true);
        resumo(nome, Qt::blue, 14);
        resumo(QStringLiteral("Formato do nome do arquivo: Backup_AnoMesDiaHoraMinuto"), Qt::black);
        resumo(QStringLiteral("Iniciado   às %1 h").arg(hora()), Qt::darkGreen, 12);
        Memo1->clear();
        saida(QStringLiteral("***  Inicio Processo Backup ***"));
        ServicoBanco servico;
        arquivo_ = servico.backupNoServidor(banco, nome, [this](const QString& linha) { saida(linha); });
        saida(QStringLiteral("***  Final Processo Backup  ***"));
        resumo(arquivo_, Qt::blue);
        resumo(QStringLiteral("Finalizado às %1 h").arg(hora()), Qt::darkGreen, 12);
        return true;
    } catch (const DbError& e) {
        erro_ = e.message() + QStringLiteral("\nO backup de um banco de dados servido é feito pelo servidor: "
                                             "pelo dono do banco de dados ou no próprio servidor "
                                             "(veja o README, seção \"Several workstations\").");
        resumo(QStringLiteral("Problemas na realização do backup"), Qt::red, 12);
        resumo(erro_, Qt::red);
        return false;
    }
}
