/*
 * Makes a database backup, either locally or by reporting on the server's own backups. When the
 * open connection's database is served (ServicoBanco::bancoServido), nothing is backed up:
 * LeBackupServidor reads the table BACKUP_SERVIDOR, TextoBackupServidor turns that record into
 * text, and the text is shown. Otherwise the user picks a database file, and
 * ServicoBanco::geraBackup writes the file named by NomeArquivoBackup, streaming its output lines
 * to Memo1 while the summary records start and end. erro_, arquivo_ and textoServidor_ are reset
 * at each run, and BtnTipo02Click picks its message from them.
 */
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
#include <QRegularExpression>

namespace {
const QString kCaption = QStringLiteral("Ordem de Serviço");
} // namespace

// The time part has twelve digits and no seconds, so two runs in the same minute give the same
// name. For example, "/x/DADOS.FDB" gives "/x/Backup_<twelve digits>.gbk". A relative path is made
// absolute through QFileInfo.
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
    // A non-empty textoServidor_ means the served route ran; it is shown as information even
    // though EfetuaBackup returned false. Only then are success and failure told apart.
    const bool feito = EfetuaBackup();
    if (!textoServidor_.isEmpty()) {
        Mensagem(textoServidor_, kCaption, dlg::MB_ICONINFORMATION, this);
        return;
    }
    if (feito) {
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
    textoServidor_.clear();
    // The served check runs only on an open connection; with the connection closed, the file
    // dialog opens.
    if (Conexao().isOpen() && ServicoBanco::bancoServido(Conexao().database())) {
        InformaBackupServidor();
        return false;
    }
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
        // Each line the service reports is appended to Memo1 as it arrives.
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

// The database in use belongs to a Firebird server: the server makes its
// backups itself, every day, as its administrator (the shop's user, whose
// password the workstations hold, may not); the form tells what the server
// recorded of them.
void TFrmBackup::InformaBackupServidor()
{
    limpaResumo();
    Memo1->clear();
    try {
        textoServidor_ = TextoBackupServidor(LeBackupServidor(Conexao()), Conexao().database());
    } catch (const DbError& e) {
        textoServidor_ = QStringLiteral("O backup de um banco de dados servido é feito pelo servidor, mas não foi "
                                        "possível ler o registro do último backup:\n")
            + e.message();
    }
    for (const QString& l : textoServidor_.split(QLatin1Char('\n')))
        resumo(l, l.startsWith(QLatin1String("   ")) ? QColor(Qt::blue) : QColor(Qt::black));
}

BackupServidor LeBackupServidor(Connection& conn)
{
    BackupServidor b;
    // The table's presence is checked first, so a database without BACKUP_SERVIDOR returns tabela
    // false and an otherwise empty record instead of a failed query.
    b.tabela = queryValue(conn, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS "
                                               "WHERE RDB$RELATION_NAME = 'BACKUP_SERVIDOR'"))
                   .toInt()
        > 0;
    if (!b.tabela)
        return b;
    Query q(conn, QStringLiteral("SELECT ARQUIVO, FEITO_EM, FALHOU_EM, FALHA, COMANDO FROM BACKUP_SERVIDOR "
                                 "WHERE ID = 1"));
    q.exec();
    // Only row ID 1 is read. With no such row, tabela stays true while the other fields stay empty
    // and both dates invalid.
    if (q.rowCount() == 0)
        return b;
    const QVariantList r = q.row(0);
    b.arquivo = r.at(0).toString();
    b.feitoEm = r.at(1).toDateTime();
    b.falhouEm = r.at(2).toDateTime();
    b.falha = r.at(3).toString();
    b.comando = r.at(4).toString();
    return b;
}

QString TextoBackupServidor(const BackupServidor& b, const QString& banco)
{
    // This strips a host prefix of at least two characters with no slash, backslash or colon.
    // "servidor:/dados/X.FDB" gives "/dados/X.FDB", while "C:\dados\X.FDB" stays whole because its
    // prefix has one letter.
    static const QRegularExpression remoto(QStringLiteral("^[^/\\\\:]{2,}:(.+)$"));
    const QString caminho = remoto.match(banco).hasMatch() ? remoto.match(banco).captured(1) : banco;
    const auto quando = [](const QDateTime& d) {
        return d.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" às ") + d.toString(QStringLiteral("hh:mm"));
    };
    QString t = QStringLiteral("O backup deste banco de dados é feito pelo servidor, todos os dias, "
                               "na pasta backup ao lado do banco de dados.\n");
    if (b.feitoEm.isValid())
        t += QStringLiteral("Último backup: %1, no servidor, em\n   %2\n").arg(quando(b.feitoEm), b.arquivo);
    else
        t += QStringLiteral("O servidor ainda não registrou nenhum backup deste banco de dados.\n");
    // A failure is reported only when no success is recorded or the failure came after it.
    if (b.falhouEm.isValid() && (!b.feitoEm.isValid() || b.falhouEm > b.feitoEm))
        t += QStringLiteral("A última tentativa, em %1, falhou:\n   %2\n").arg(quando(b.falhouEm), b.falha);
    // The recorded command is given when present; otherwise the text gives the install instruction
    // with the bare path, plus the upgrade step when the table is missing.
    if (!b.comando.isEmpty()) {
        t += QStringLiteral("Para fazer um backup agora, no servidor, como root:\n   %1\n").arg(b.comando);
    } else {
        t += QStringLiteral("Instale o backup diário no servidor, como root, na pasta do programa");
        if (!b.tabela)
            t += QStringLiteral(" (depois de atualizar o banco de dados com db/upgrade.sh %1)").arg(banco);
        t += QStringLiteral(":\n   scripts/server-db.sh %1\n").arg(caminho);
    }
    t += QStringLiteral("Veja docs/servidor.md, seção \"Daily backup\".");
    return t;
}
