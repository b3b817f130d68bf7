// History notes of an order and warranty returns of a device.

#include "ordem.h"

#include "controlesordem.h"
#include "database.h"
#include "dataset.h"
#include "gravalog.h"
#include "regrasordem.h"
#include "rotinas.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString kAtencao = QStringLiteral("Atenção !!! ");

// Drops the milliseconds so stored times hold whole seconds; 14:05:09.734 becomes 14:05:09.
QTime agora()
{
    const QTime t = AgoraSistema().time();
    return QTime(t.hour(), t.minute(), t.second());
}
} // namespace

// On leaving the serial edit of an order being entered, looks up the latest other order with the
// same serial. If RetornoEmGarantia judges it a return relative to today, the user is warned.
// Unless this order already has a return recorded, the user is then offered to reopen. Accepting
// links OS_ANTERIOR to the earlier order and opens the return panel with a new return record,
// whose reason is typed in memRetorno_.
void TFrmOrdem::EdSerieExit(QLineEdit* edit)
{
    if (!edit)
        return;
    const QString serie = edit->text();
    if (serie.trimmed().isEmpty())
        return;
    // only for an order being entered, never while an existing one is altered
    if (!novaOrdem_ || tag_ == 0)
        return;
    const int numero = ordemAtual();
    executa([&] {
        const auto anterior = UltimaOrdemDaSerie(Conexao(), serie, numero);
        if (!anterior || !RetornoEmGarantia(anterior->solucao, AgoraSistema().date()))
            return;
        Mensagem(QStringLiteral("Aparelho retornou antes de 90 dias !!!\n    Ordem de Serviço Nº ")
                     + StrZero(anterior->ordem, 8),
                 kAtencao, 48, this);
        // cdsRetorno_ is opened for this order's number to check whether a return has already been
        // recorded for it.
        cdsRetorno_->setParam(QStringLiteral("PORD"), numero);
        cdsRetorno_->open();
        if (!cdsRetorno_->isEmpty())
            return; // the return is already recorded: asked once per order
        if (Mensagem(QStringLiteral("Deseja Reabrir a Ordem?"), QStringLiteral("Confirme Reabertura"), 36, this) != 6) {
            // Declining puts focus back on the serial edit and leaves the order as entered.
            edit->setFocus();
            return;
        }
        cdsOrdem_->field(QStringLiteral("OS_ANTERIOR")).setInteger(anterior->ordem);
        plRetorno_->move(163, 201);
        plRetorno_->show();
        plRetorno_->raise();
        cdsRetorno_->append();
        memRetorno_->setEnabled(true);
        memRetorno_->setFocus();
    });
}

// Only Escape and Enter are acted on and consumed; other keys return false so the memo receives
// them. Escape, or Enter with an empty reason, abandons both the return and the new order through
// BtnCancelarClick. A filled reason is stored as a new return row. The order is then switched into
// alteration as a RET operation, with CONCLUIDO reset to NAO.
bool TFrmOrdem::MemRetornoKeyPress(int key)
{
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (key != Qt::Key_Escape && !enter)
        return false;
    const auto abandona = [this] {
        // no reason given: the return and the new order are abandoned
        if (cdsRetorno_->isOpen())
            cdsRetorno_->cancel();
        plRetorno_->hide();
        BtnCancelarClick();
    };
    if (key == Qt::Key_Escape || memRetorno_->toPlainText().trimmed().isEmpty()) {
        abandona();
        return true;
    }
    // Enter outside Insert is consumed but does nothing.
    if (cdsRetorno_->state() != DataSet::Insert)
        return true;
    const int numero = ordemAtual();
    const bool gravou = executa([&] {
        cdsRetorno_->updateRecord();
        cdsRetorno_->field(QStringLiteral("CODIGO")).setInteger(1);
        cdsRetorno_->field(QStringLiteral("ORDEM")).setInteger(numero);
        cdsRetorno_->field(QStringLiteral("USUARIO")).setString(Usuario);
        cdsRetorno_->field(QStringLiteral("HORA")).setTime(agora());
        cdsRetorno_->field(QStringLiteral("DATA")).setDate(AgoraSistema().date());
        cdsRetorno_->field(QStringLiteral("TERMINAL")).setInteger(TerminalNumero());
        cdsRetorno_->post();
        try {
            cdsRetorno_->applyUpdates();
        } catch (const DbError&) {
            // If applying fails, the record is put back into editing so the typed reason is not
            // discarded. The error is rethrown so executa reports it and returns false.
            cdsRetorno_->edit();
            throw;
        }
    });
    if (!gravou)
        return true; // the reason stays on screen to try again
    plRetorno_->hide();
    defineOperacao(QStringLiteral("RET"));
    cdsOrdem_->field(QStringLiteral("CONCLUIDO")).setString(QStringLiteral("NAO"));
    entraAlteracaoRetorno();
    return true;
}

// tag_ is set to 2 before HabilitaCampos and ModoEdicao run. The order number edit is then locked
// and focus goes to the colmeia edit of the panel chosen by tipo_, which is edColmeia04 when tipo_
// is 4.
void TFrmOrdem::entraAlteracaoRetorno()
{
    tag_ = 2;
    HabilitaCampos();
    ModoEdicao();
    w_.value(QStringLiteral("EdOrdem"))->setEnabled(false);
    QWidget* colmeia = w_.value(tipo_ == 4 ? QStringLiteral("edColmeia04") : QStringLiteral("EdColmeia"));
    // The colmeia control may be absent, so focus is set only if it was found.
    if (colmeia)
        colmeia->setFocus();
}

namespace {
const QString kHistoricoDeOutraEstacao = QStringLiteral(
    "O histórico desta ordem foi gravado em outra estação enquanto este era digitado.\n"
    "Copie o texto digitado, cancele e abra o histórico outra vez para alterá-lo.");
} // namespace

// Opens the order's single history note; with no current order (number 0) it does nothing. An
// existing note is edited as ALT, and its text is kept in historicoLido_ for the conflict check on
// saving. Otherwise a new note is appended as INC with COD_HIST 1 and the order number. The
// include and alter buttons are then disabled while the editing controls are enabled.
void TFrmOrdem::btIncHistClick()
{
    const int numero = ordemAtual();
    if (numero == 0)
        return;
    executa([&] {
        cdsHistorico_->setParam(QStringLiteral("POrd"), numero);
        cdsHistorico_->open();
        if (!cdsHistorico_->isEmpty()) {
            cdsHistorico_->edit();
            operacaoHist_ = QStringLiteral("ALT");
            historicoLido_ = cdsHistorico_->field(QStringLiteral("HISTORICO_ORD")).asString();
        } else {
            cdsHistorico_->append();
            cdsHistorico_->field(QStringLiteral("COD_HIST")).setInteger(1);
            cdsHistorico_->field(QStringLiteral("ORDEM")).setInteger(numero);
            operacaoHist_ = QStringLiteral("INC");
        }
        c<QLabel>(QStringLiteral("lbOrdem"))->setText(StrZero(numero, 8));
        c<QLabel>(QStringLiteral("lbCliente"))->setText(c<QLineEdit>(QStringLiteral("EdNomCli"))->text());
        w_.value(QStringLiteral("btIncHist"))->setEnabled(false);
        w_.value(QStringLiteral("btAltHist"))->setEnabled(false);
        for (const char* nome : {"btCanHist", "btGraHist", "gbHistorico", "dbStatus", "MemHistorico"})
            w_.value(QString::fromLatin1(nome))->setEnabled(true);
        w_.value(QStringLiteral("MemHistorico"))->setFocus();
    });
}

// Stamps user, date and time for the alteration or inclusion, copies the order's client, posts the
// note, and writes it in a transaction that RepeteSeConflito retries. Before writing, an
// alteration checks under lock that the stored text still equals what was read. An inclusion locks
// the order row and refuses if any note exists by then. Either conflict throws
// kHistoricoDeOutraEstacao.
void TFrmOrdem::btGraHistClick()
{
    if (cdsHistorico_->state() != DataSet::Insert && cdsHistorico_->state() != DataSet::Edit)
        return;
    const int numero = ordemAtual();
    const bool gravou = executa([&] {
        const QDate hoje = AgoraSistema().date();
        if (operacaoHist_ == QLatin1String("ALT")) {
            cdsHistorico_->field(QStringLiteral("USUARIO_ALT")).setString(Usuario);
            cdsHistorico_->field(QStringLiteral("DATA_ALT")).setDate(hoje);
            cdsHistorico_->field(QStringLiteral("HORA_ALT")).setTime(agora());
        } else {
            cdsHistorico_->field(QStringLiteral("COD_HIST")).setInteger(1);
            cdsHistorico_->field(QStringLiteral("ORDEM")).setInteger(numero);
            cdsHistorico_->field(QStringLiteral("USUARIO_INC")).setString(Usuario);
            cdsHistorico_->field(QStringLiteral("DATA_INC")).setDate(hoje);
            cdsHistorico_->field(QStringLiteral("HORA_INC")).setTime(agora());
        }
        cdsHistorico_->field(QStringLiteral("CLIENTE")).setValue(cdsOrdem_->field(QStringLiteral("CLIENTE")).value());
        // The code is read here for the locked reselect in the alteration branch.
        const int codigo = cdsHistorico_->field(QStringLiteral("COD_HIST")).asInteger();
        cdsHistorico_->post();
        try {
            RepeteSeConflito([&] {
                Transaction tr(Conexao());
                // one note an order: another workstation's note, written
                // since this one was begun, is neither doubled nor overwritten
                if (operacaoHist_ == QLatin1String("ALT")) {
                    Query q(Conexao(),
                            QStringLiteral("select HISTORICO_ORD from HISTORICO where COD_HIST = :PCod with lock"), &tr);
                    q.bind(QStringLiteral("PCod"), codigo);
                    q.exec();
                    // A note that no longer exists counts as a conflict too.
                    if (q.isEmpty() || q.value(QStringLiteral("HISTORICO_ORD")).toString() != historicoLido_)
                        throw DbError(kHistoricoDeOutraEstacao);
                } else {
                    // the order's row taken first: a first note another
                    // workstation is saving at the same instant is waited
                    // for, then counted
                    Query trava(Conexao(), QStringLiteral("select ORDEM from ORDEM where ORDEM = :POrd with lock"),
                                &tr);
                    trava.bind(QStringLiteral("POrd"), numero);
                    trava.exec();
                    if (queryValue(Conexao(), QStringLiteral("select count(*) from HISTORICO where ORDEM = :POrd"),
                                   {{QStringLiteral("POrd"), numero}}, &tr)
                            .toInt()
                        > 0)
                        throw DbError(kHistoricoDeOutraEstacao);
                }
                cdsHistorico_->applyUpdates(tr);
                tr.commit();
            });
        } catch (const DbError&) {
            // On any database error, including the conflict message, the posted note goes back
            // into editing so the typed text stays on screen. The error is rethrown so executa
            // reports it and returns false.
            cdsHistorico_->edit();
            throw;
        }
    });
    // Only a successful save resets the buttons, through btCanHistClick.
    if (gravou)
        btCanHistClick();
}

// Puts the buttons back into browsing, cancels any unposted edit and, if posted changes were never
// applied, as after a failed save, discards them as well. closeEvent also calls this while a note
// is being edited.
void TFrmOrdem::btCanHistClick()
{
    w_.value(QStringLiteral("btIncHist"))->setEnabled(true);
    w_.value(QStringLiteral("btAltHist"))->setEnabled(true);
    for (const char* nome : {"btCanHist", "btGraHist", "gbHistorico"})
        w_.value(QString::fromLatin1(nome))->setEnabled(false);
    if (cdsHistorico_->isOpen()) {
        cdsHistorico_->cancel();
        // what was not written is dropped
        if (cdsHistorico_->hasPendingChanges())
            cdsHistorico_->cancelUpdates();
    }
    w_.value(QStringLiteral("btIncHist"))->setFocus();
}
