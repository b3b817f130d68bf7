// The order's cycle: include, alter, save, cancel, delete, search and the
// moves between orders.

#include "ordem.h"

#include "controlesordem.h"
#include "databinder.h"
#include "database.h"
#include "dataset.h"
#include "dialogs.h"
#include "documentosordem.h"
#include "formregistry.h"
#include "gravalog.h"
#include "impressaoordem.h"
#include "itensordem.h"
#include "jpeg.h"
#include "regrasordem.h"
#include "rotinas.h"
#include "usuarios.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {
const QString kAtencao = QStringLiteral("Atenção !!! ");
const QString kAtencaoSalvar = QStringLiteral("Atenção ! ! ! ");

// Time of the system clock with the milliseconds dropped, so a stored HORA holds whole seconds
// (14:05:33.870 becomes 14:05:33).
QTime agora()
{
    const QTime t = AgoraSistema().time();
    return QTime(t.hour(), t.minute(), t.second());
}

// Date part of the same clock that agora() reads, used for entry dates, return dates and the
// client's last-purchase stamp.
QDate hoje()
{
    return AgoraSistema().date();
}

} // namespace

// Works only from browsing (Tag 0). Everything runs inside executa, so a failure while reserving
// the number or opening the data sets is shown rather than escaping.
void TFrmOrdem::BtnIncluirClick()
{
    if (tag_ != 0)
        return;
    executa([this] {
        // The number is taken from the generator now, so that no other
        // workstation is offered it while this order is typed.
        const int numero = ReservaNumeroOrdem(Conexao());
        defineOperacao(QStringLiteral("INC"));
        LimpaCampos();
        carregaAnexo(numero);
        abreDocumentos(numero);
        // Both records are appended and given the same number, so the order and its check-list row
        // share one key when they are written.
        cdsOrdem_->append();
        cdsOrdemAnexo_->append();
        cdsOrdem_->field(QStringLiteral("ORDEM")).setInteger(numero);
        cdsOrdemAnexo_->field(QStringLiteral("ORDEM")).setInteger(numero);
        // The history is opened under the reserved number so that a note can be written before the
        // order exists; if the order is cancelled, apagaOrfaos removes those rows.
        cdsHistorico_->setParam(QStringLiteral("POrd"), numero);
        cdsHistorico_->open();
        // Tag 1 together with novaOrdem_ tells the save to skip the check for an order concluded
        // elsewhere and to stamp the client, and tells the cancel to delete orphan rows.
        tag_ = 1;
        novaOrdem_ = true;
        ModoEdicao();
        if (tipo_ == 3)
            abreItens(numero);
        HabilitaCampos();
        // The defaults for a new order are set after the fields are enabled: entered today and not
        // concluded.
        cdsOrdem_->field(QStringLiteral("DATAENTRADA")).setDate(hoje());
        cdsOrdem_->field(QStringLiteral("CONCLUIDO")).setString(QStringLiteral("NAO"));
        c<QToolButton>(QStringLiteral("SbCliente"))->setEnabled(true);
        painelStatus(0, QStringLiteral("Consulta Cliente (F2)"));
        c<QLineEdit>(QStringLiteral("edOrdemAx"))->setText(StrZero(numero, 8));

        // With ALTDESCPRZ set to SIM, the client search opens at once. CodCliente and Retorno are
        // cleared first, so a value left by an earlier search is never taken. The client is stored
        // only when the search returned a code and mostraCliente accepted it.
        if (configuracao(QStringLiteral("ALTDESCPRZ")) == QLatin1String("SIM")) {
            Retorno.clear();
            CodCliente = 0;
            limpaCliente();
            AbreForm(QStringLiteral("TFrmPesquisa"), this);
            if (CodCliente != 0 && mostraCliente(CodCliente)) {
                cdsOrdem_->field(QStringLiteral("CLIENTE")).setInteger(CodCliente);
                c<QLineEdit>(QStringLiteral("EdCliente"))->setText(StrZero(CodCliente, 8));
            }
        }
        c<QLineEdit>(QStringLiteral("EdCliente"))->setFocus();
    });
}

void TFrmOrdem::BtnAlterarClick()
{
    if (tag_ != 0)
        return;
    if (c<QLineEdit>(QStringLiteral("EdOrdem"))->text().isEmpty()) {
        Mensagem(QStringLiteral("Não há Ordem de Serviço para Alterar !!!"), kAtencao, 48, this);
        return;
    }
    // The order is read again before editing. If it no longer exists (ordemAtual gives 0), the
    // form moves to the last order and stays in browsing.
    executa([this] {
        // read the order again: another workstation may have changed it
        const int numero = ordemAtual();
        abreOrdem(numero);
        if (ordemAtual() == 0) {
            Mensagem(QStringLiteral("Não há Ordem de Serviço para Alterar !!!"), kAtencao, 48, this);
            abreOrdem(UltimaOrdem(Conexao()));
            return;
        }
        defineOperacao(QStringLiteral("ALT"));
        // In the services panel, the product code of the current item is put in edCodPro.
        if (tipo_ == 3 && !cdsOrdemDet_->isEmpty())
            c<QLineEdit>(QStringLiteral("edCodPro"))->setText(cdsOrdemDet_->field(QStringLiteral("CODPRODUTO")).asString());
        // An order without a check-list row gets one now, so the save always has both records to
        // post.
        if (cdsOrdemAnexo_->isEmpty()) {
            cdsOrdemAnexo_->append();
            cdsOrdemAnexo_->field(QStringLiteral("ORDEM")).setInteger(numero);
        } else {
            cdsOrdemAnexo_->edit();
        }
        cdsOrdem_->edit();
        // This undoes both edits and the operation. Because tag_ is still 0 at this point, the
        // form simply stays in browsing.
        const auto desiste = [this] {
            cdsOrdem_->cancel();
            cdsOrdemAnexo_->cancel();
            defineOperacao(QString());
        };
        // A concluded order can be reopened only on panel type 4. On the other panels it is
        // refused, and any answer other than 6 to the question leaves it as it was.
        if (cdsOrdem_->field(QStringLiteral("CONCLUIDO")).asString() == QLatin1String("SIM")) {
            if (tipo_ != 4) {
                Mensagem(QStringLiteral("Ordem já Fechada !!!"), kAtencao, 48, this);
                desiste();
                return;
            }
            if (Mensagem(QStringLiteral("Deseja Reabrir Ordem?"), QStringLiteral("Confirme Abertura"), 36, this) != 6) {
                desiste();
                return;
            }
            // the reopening is recorded at once as a return of the order
            try {
                // The return row is applied here, before the order itself is saved. A later cancel
                // of the alteration therefore leaves the reopening recorded. If writing it fails,
                // its pending change and the edits are dropped and the error goes on to executa,
                // which shows it.
                cdsRetorno_->setParam(QStringLiteral("PORD"), numero);
                cdsRetorno_->open();
                cdsRetorno_->append();
                cdsRetorno_->field(QStringLiteral("CODIGO")).setInteger(1);
                cdsRetorno_->field(QStringLiteral("ORDEM")).setInteger(numero);
                cdsRetorno_->field(QStringLiteral("USUARIO")).setString(Usuario);
                cdsRetorno_->field(QStringLiteral("HORA")).setTime(agora());
                cdsRetorno_->field(QStringLiteral("DATA")).setDate(hoje());
                cdsRetorno_->field(QStringLiteral("TERMINAL")).setInteger(TerminalNumero());
                cdsRetorno_->post();
                cdsRetorno_->applyUpdates();
            } catch (const DbError&) {
                cdsRetorno_->cancelUpdates();
                desiste();
                throw;
            }
            // RET makes the save overwrite the conclusion written elsewhere, and the audit row
            // carries RET instead of ALT.
            defineOperacao(QStringLiteral("RET"));
            cdsOrdem_->field(QStringLiteral("CONCLUIDO")).setString(QStringLiteral("NAO"));
        }
        tag_ = 2;
        HabilitaCampos();
        // Only a manager may change the budget value. The order number itself is frozen during an
        // alteration.
        if (!UsuarioGerente())
            w_.value(QStringLiteral("EdValorOrca"))->setEnabled(false);
        ModoEdicao();
        w_.value(QStringLiteral("EdOrdem"))->setEnabled(false);
        c<QToolButton>(QStringLiteral("SbCliente"))->setEnabled(true);
        painelStatus(0, QStringLiteral("Consulta Cliente (F2)"));
        c<QLineEdit>(QStringLiteral("EdCliente"))->setFocus();
    });
}

void TFrmOrdem::BtnSalvarClick()
{
    if (tag_ == 0)
        return;
    // An item still being typed is dropped, not saved; items that were already stored are kept.
    if (cdsOrdemDet_->state() == DataSet::Insert || cdsOrdemDet_->state() == DataSet::Edit)
        cdsOrdemDet_->cancel();

    // what the controls hold goes into the record (a wrong date stops here)
    try {
        // updateRecord copies the control text into the records. A malformed value throws DbError
        // here, before anything is posted.
        cdsOrdem_->updateRecord();
        cdsOrdemAnexo_->updateRecord();
        // the total is the exact sum of the order's stored lines
        cdsOrdem_->field(QStringLiteral("VALORTOT")).setCents(SomaItensOrdem(Conexao(), ordemAtual()));
    } catch (const DbError& e) {
        Mensagem(e.message(), kAtencaoSalvar, 16, this);
        // the refused field, its text selected to be typed again
        QWidget* recusado = bindOrdem_->recusado() ? bindOrdem_->recusado() : bindAnexo_->recusado();
        if (recusado && recusado->isEnabled())
            FocaRecusado(recusado);
        return;
    }

    auto* edOrdem = c<QLineEdit>(QStringLiteral("EdOrdem"));
    if (edOrdem->text().isEmpty()) {
        Mensagem(QStringLiteral("Código não pode ficar em Branco"), kAtencaoSalvar, 16, this);
        if (edOrdem->isEnabled())
            FocaRecusado(edOrdem);
        return;
    }
    if (c<QLineEdit>(QStringLiteral("EdNomCli"))->text().isEmpty()) {
        Mensagem(QStringLiteral("Campo Nome Obrigatório"), kAtencaoSalvar, 16, this);
        FocaRecusado(c<QLineEdit>(QStringLiteral("EdCliente")));
        return;
    }
    // the services panel has no problem field: its service lines describe the order
    if (tipo_ != 3 && cdsOrdem_->field(QStringLiteral("PROBLEMA")).asString().trimmed().isEmpty()) {
        Mensagem(QStringLiteral("Problema está em Branco"), kAtencaoSalvar, 16, this);
        return;
    }
    try {
        // Any failure to post the order is reported as a duplicate number.
        cdsOrdem_->post();
    } catch (const DbError&) {
        Mensagem(QStringLiteral("Ordem de Serviço já Cadastrada"), kAtencaoSalvar, 16, this);
        return;
    }
    try {
        cdsOrdemAnexo_->post();
    } catch (const DbError&) {
        // The order was already posted, so it is put back into edit. The user can then correct the
        // check-list and save again.
        cdsOrdem_->edit();
        Mensagem(QStringLiteral("Anexo já Cadastrado"), kAtencaoSalvar, 16, this);
        return;
    }

    // The order, its check-list, a waiting scanned document, the client's
    // last-order stamp and the audit row are written together or not at all.
    const int numero = ordemAtual();
    const QString mostrado = edOrdem->text();
    try {
        // another workstation's save of the same order or client at the same
        // moment (a closing, an order of the same client) is waited for and
        // the save made again, with the order's state as it then is
        RepeteSeConflito([&] {
            Transaction tr(Conexao());
            // An order concluded elsewhere since this form read it is not
            // altered: its receipt was written for what it then held.  (A
            // reopening writes over the conclusion on purpose.)
            if (!novaOrdem_ && operacao_ != QLatin1String("RET") && OrdemConcluidaGravada(Conexao(), numero, tr))
                throw OrdemConcluida();
            // The waiting scanned picture is read inside the transaction. A file that cannot be
            // read throws DbError, and the whole save fails with it.
            if (!ArqImagem.isEmpty()) {
                // the scanned picture waiting for this order
                QByteArray bytes;
                if (!jpeg::readFile(ArqImagem, &bytes))
                    throw DbError(QStringLiteral("Não foi possível ler o arquivo %1").arg(ArqImagem));
                GravaDocumento(Conexao(), tr, numero, bytes);
            }
            cdsOrdem_->applyUpdates(tr);
            cdsOrdemAnexo_->applyUpdates(tr);
            const Field cliente = cdsOrdem_->field(QStringLiteral("CLIENTE"));
            // (a client deleted at another workstation meanwhile is not given
            // a new order)
            if (novaOrdem_ && !cliente.isNull()
                && execSql(Conexao(),
                           QStringLiteral("update CLIENTE set ULTIMACOMPRA = :PDATA, ULTORDEM = :PORD where CLIENTE = :PCLI"),
                           {{QStringLiteral("PDATA"), hoje()}, {QStringLiteral("PORD"), numero},
                            {QStringLiteral("PCLI"), cliente.asInteger()}},
                           &tr)
                    == 0)
                throw DbError(QStringLiteral("Cliente não está Cadastrado !!!"));
            // The audit row records the operation under way: INC, ALT or RET.
            GravaLog(operacao_, QStringLiteral("Ordem"), mostrado, &tr);
            tr.commit();
        });
    } catch (const DbError& e) {
        // nothing was written: the form stays as it was, ready to try again
        cdsOrdem_->edit();
        cdsOrdemAnexo_->edit();
        Mensagem(e.message(), kAtencaoSalvar, 16, this);
        return;
    }
    // This runs only after the commit. On a failed save, the scanned file stays waiting for the
    // next attempt.
    DescartaImagemPendente(); // stored: the scanned file is no longer needed

    ModoNavegacao();
    DesabilitaCampos();
    painelStatus(0, QString());
    painelStatus(1, QString());
    c<QToolButton>(QStringLiteral("SbCliente"))->setEnabled(false);
    plAcessorio_->hide();
    tag_ = 0;
    novaOrdem_ = false;
    defineOperacao(QString());
    // The order is read back from the database, so the screen shows what was stored, including the
    // recomputed VALORTOT.
    executa([this, numero] { abreOrdem(numero); });
    FocaAposGravar(this);
}

void TFrmOrdem::BtnCancelarClick()
{
    // These are captured before the records are cancelled and novaOrdem_ is cleared, because the
    // orphan deletion below needs both values.
    const int numero = ordemAtual();
    const bool nova = novaOrdem_;
    DesabilitaCampos();
    c<QToolButton>(QStringLiteral("SbCliente"))->setEnabled(false);
    w_.value(QStringLiteral("btAnexar03"))->setEnabled(false);
    ModoNavegacao();
    painelStatus(0, QString());
    painelStatus(1, QString());
    limpaCliente();
    if (cdsRetorno_->isOpen())
        cdsRetorno_->cancel();
    if (cdsOrdemAnexo_->isOpen())
        cdsOrdemAnexo_->cancel();
    plRetorno_->hide();
    plAcessorio_->hide();
    if (cdsOrdem_->isOpen())
        cdsOrdem_->cancel();
    // Only changes to the items that were not yet applied are dropped; items that were already
    // stored stay.
    if (cdsOrdemDet_->isOpen())
        cdsOrdemDet_->cancelUpdates();
    tag_ = 0;
    novaOrdem_ = false;
    defineOperacao(QString());
    descartaDigitalizacao();
    executa([this, numero, nova] {
        // Only an order that was never saved can leave orphan rows. After that, the form shows the
        // last order whatever happened.
        if (nova)
            apagaOrfaos(numero);
        abreOrdem(UltimaOrdem(Conexao()));
    });
}

// Every delete is guarded by "not exists in ORDEM", so nothing is removed once an order with that
// number has been saved. All four deletes share one transaction and are repeated on conflict.
void TFrmOrdem::apagaOrfaos(int numero)
{
    // Rows written under the number of an order that was never saved (a
    // warranty return, a history note, its items and attached pictures) go
    // with it.
    RepeteSeConflito([&] {
        Transaction tr(Conexao());
        const QVariantMap p{{QStringLiteral("PORD"), numero}};
        const QString semOrdem = QStringLiteral(" and not exists (select 1 from ORDEM where ORDEM.ORDEM = :PORD)");
        execSql(Conexao(), QStringLiteral("delete from RETORNO where ORDEM = :PORD") + semOrdem, p, &tr);
        execSql(Conexao(), QStringLiteral("delete from HISTORICO where ORDEM = :PORD") + semOrdem, p, &tr);
        execSql(Conexao(), QStringLiteral("delete from ORDEMDET where CODORDEM = :PORD") + semOrdem, p, &tr);
        execSql(Conexao(), QStringLiteral("delete from ORDEM_DOC where ORDEM = :PORD") + semOrdem, p, &tr);
        tr.commit();
    });
}

void TFrmOrdem::BtnExcluirClick()
{
    if (tag_ != 0)
        return;
    // Deletion needs a manager and an order on screen.
    if (!UsuarioGerente()) {
        Mensagem(QStringLiteral("Exclusão não Autorizada!!!"), kAtencao, 48, this);
        return;
    }
    if (c<QLineEdit>(QStringLiteral("EdOrdem"))->text().isEmpty()) {
        Mensagem(QStringLiteral("Não há dados a Excluir !!!"), kAtencao, 48, this);
        return;
    }
    const int numero = ordemAtual();
    executa([this, numero] {
        abreOrdem(numero);
        if (ordemAtual() == 0) {
            abreOrdem(UltimaOrdem(Conexao()));
            return;
        }
        // An order that has any return row, or whose CONCLUIDO is anything other than NAO, cannot
        // be deleted.
        cdsRetorno_->setParam(QStringLiteral("PORD"), numero);
        cdsRetorno_->open();
        if (!cdsRetorno_->isEmpty()
            || cdsOrdem_->field(QStringLiteral("CONCLUIDO")).asString() != QLatin1String("NAO")) {
            Mensagem(QStringLiteral("Ordem não pode ser Excluída !!!"), kAtencao, 16, this);
            return;
        }
        if (!cdsOrdem_->remove())
            return; // the confirmation was refused
        defineOperacao(QStringLiteral("EXC"));
        try {
            if (!cdsOrdemAnexo_->isEmpty())
                cdsOrdemAnexo_->remove();
            // the order, its check-list and the audit row go together; made
            // again when another workstation's change of the order met it
            RepeteSeConflito([&] {
                Transaction tr(Conexao());
                // closed or returned elsewhere while the question was up: the
                // order stays (its row locked until this ends)
                if (OrdemConcluidaGravada(Conexao(), numero, tr)
                    || queryValue(Conexao(), QStringLiteral("select count(*) from RETORNO where ORDEM = :PORD"),
                                  {{QStringLiteral("PORD"), numero}}, &tr)
                               .toInt()
                           > 0)
                    throw DbError(QStringLiteral("Ordem não pode ser Excluída !!!"));
                cdsOrdem_->applyUpdates(tr);
                cdsOrdemAnexo_->applyUpdates(tr);
                GravaLog(operacao_, QStringLiteral("Ordem"), StrZero(numero, 8), &tr);
                tr.commit();
            });
        } catch (const DbError&) {
            // On failure, the order is read again so the screen matches the database, and the
            // error goes on to executa.
            defineOperacao(QString());
            abreOrdem(numero);
            throw;
        }
        defineOperacao(QString());
        // After a deletion the form moves to the next order, or to the previous one when the
        // deleted order was the last. The value is 0 when no order is left.
        int vizinha = OrdemSeguinte(Conexao(), numero);
        if (vizinha == 0)
            vizinha = OrdemAnterior(Conexao(), numero);
        abreOrdem(vizinha);
    });
}

void TFrmOrdem::BtnPesquisaClick()
{
    if (tag_ != 0)
        return;
    // Parametro carries the chosen number back from TFrmPesqOrdem. It is cleared before and after
    // the search, so a stale choice is never reused.
    Parametro.clear();
    AbreForm(QStringLiteral("TFrmPesqOrdem"), this);
    const QString escolhida = Parametro;
    Parametro.clear();
    if (escolhida.isEmpty())
        return;
    executa([this, escolhida] {
        bool ok = false;
        // A choice that is not a number, or that names an order which does not exist, is ignored
        // and the screen is left unchanged.
        const int numero = escolhida.trimmed().toInt(&ok);
        if (!ok || queryValue(Conexao(), QStringLiteral("select count(*) from ORDEM where ORDEM = :PORD"),
                              {{QStringLiteral("PORD"), numero}})
                           .toInt()
                == 0)
            return;
        abreOrdem(numero);
        // The search is logged only when the order found shows a client name.
        if (!c<QLineEdit>(QStringLiteral("EdNomCli"))->text().isEmpty()) {
            defineOperacao(QStringLiteral("PESQ"));
            GravaLog(operacao_, QStringLiteral("Ordem"), c<QLineEdit>(QStringLiteral("EdOrdem"))->text());
            defineOperacao(QString());
        }
    });
}

// Navigation goes by key, and a result of 0 means there is no such order, so the screen stays as
// it is. For example, SbProximo on the last order finds 0 and does nothing.
void TFrmOrdem::SbPrimeiroClick()
{
    executa([this] {
        if (const int n = PrimeiraOrdem(Conexao()))
            abreOrdem(n);
    });
}

void TFrmOrdem::SbAnteriorClick()
{
    executa([this] {
        if (const int n = OrdemAnterior(Conexao(), ordemAtual()))
            abreOrdem(n);
    });
}

void TFrmOrdem::SbProximoClick()
{
    executa([this] {
        if (const int n = OrdemSeguinte(Conexao(), ordemAtual()))
            abreOrdem(n);
    });
}

void TFrmOrdem::SbUltimoClick()
{
    executa([this] {
        if (const int n = UltimaOrdem(Conexao()))
            abreOrdem(n);
    });
}

// The accessories panel is hidden first, then shown again at a fixed spot only on panel type 2
// while an operation is under way.
void TFrmOrdem::btnAcessorioClick()
{
    plAcessorio_->hide();
    if (tipo_ == 2 && !operacao_.isEmpty()) {
        plAcessorio_->move(120, 20);
        plAcessorio_->show();
        plAcessorio_->raise();
    }
}

void TFrmOrdem::btnOkClick()
{
    plAcessorio_->hide();
}

// ---------------------------------------------------------------- printing

void TFrmOrdem::BtnImprimirClick()
{
    // Printing needs both a number shown and a positive current order.
    const QString texto = c<QLineEdit>(QStringLiteral("EdOrdem"))->text().trimmed();
    const int numero = ordemAtual();
    if (texto.isEmpty() || numero <= 0) {
        Mensagem(QStringLiteral("Não há Ordem de Serviço para Imprimir !!!"), kAtencao, 48, this);
        return;
    }
    // IMP is set only for the audit row and is cleared afterwards. The log is written before
    // printing in the same try block, so a failed log write stops the printing as well.
    defineOperacao(QStringLiteral("IMP"));
    try {
        GravaLog(operacao_, QStringLiteral("Ordem"), texto);
        ImprimeOrdem(numero, *textPrint1_);
    } catch (const DbError& e) {
        Mensagem(e.message(), kAtencaoSalvar, 16, this);
    }
    defineOperacao(QString());
}
