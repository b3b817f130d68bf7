/*
 * The dialog takes a payer, an amount, a description, a date and a note, checks them with
 * ConfereRecibo, stores them with GravaReciboAvulso under a code from the RECIBO_CONT generator,
 * and then previews or prints the receipt. A receipt that was stored but did not print becomes
 * pending. marcaPendente locks its fields, and the next Visualizar or Imprimir runs that same code
 * again instead of storing a new one. When its job is still in a spooler queue, trabalho_ holds
 * it. The JobWatcher signals reach trabalhoTerminou, which starts a fresh receipt once that job
 * completes. novoRecibo clears the fields and takes the next code, and showEvent calls it on the
 * first show only.
 */
#include "reciboavulso.h"

#include "campodata.h"
#include "campovalor.h"

#include "controlesordem.h"
#include "database.h"
#include "dialogs.h"
#include "dbxautoinc.h"
#include "formatos.h"
#include "digitacao.h"
#include "extenso.h"
#include "gravalog.h"
#include "imprecavulso.h"
#include "rotinas.h"
#include "spoolwatch.h"
#include "textocoluna.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

namespace {
const QString kAtencao = QStringLiteral("Atenção !!! ");
} // namespace

// The checks run in field order (name, amount, description), and only the first failure comes
// back, with the field to focus. For example, a blank name with a bad amount reports only Cliente.
// `recibo` is written only when every check passes and it is non-null, so a caller may pass null
// just to validate.
FalhaRecibo ConfereRecibo(const QString& cliente, const QString& valor, const QString& historico,
                          ReciboAvulso* recibo)
{
    // the texts as they are stored: composed, on one line, without the
    // blanks around them
    const QString nome = TextoDigitado(cliente, true).trimmed();
    const QString referente = TextoDigitado(historico, true).trimmed();
    if (nome.isEmpty())
        return {FalhaRecibo::Cliente, QStringLiteral("Falta Nome Cliente !!!")};
    if (valor.trimmed().isEmpty())
        return {FalhaRecibo::Valor, QStringLiteral("Falta Valor !!!")};
    // An empty optional means the text could not be read under the VALOR money rule; the value
    // otherwise is the amount in cents, as ReciboAvulso::valor holds it.
    const std::optional<qint64> centavos = LeValor(valor, RegraDinheiro(QStringLiteral("VALOR")));
    // the amount must be one the receipt can write in words
    if (!centavos || !ExtensoNaFaixa(*centavos))
        return {FalhaRecibo::Valor, QStringLiteral("Valor Inválido !!!")};
    if (referente.isEmpty())
        return {FalhaRecibo::Historico, QStringLiteral("Falta Descrição !!!")};
    if (recibo) {
        recibo->cliente = nome;
        recibo->valor = *centavos;
        recibo->historico = referente;
    }
    return {};
}

// The insert and the audit row share `tr`, and commit comes last, so a DbError from either one
// leaves nothing stored. The text columns are cut to 40, 100, 20 and 300 characters, and an empty
// note goes in as NULL. DATA is the typed day while HORA is taken from `agora`, so a back-dated
// receipt still keeps the time it was issued.
void GravaReciboAvulso(const ReciboAvulso& r, const QDateTime& agora, const QString& usuario,
                       const QString& operacao)
{
    Transaction tr(Conexao());
    execSql(Conexao(),
            QStringLiteral("insert into RECIBO (CODIGO, CLIENTE, VALOR, HISTORICO, DATA, HORA, USUARIO, OBSERVACAO) "
                           "values (:CODIGO, :CLIENTE, :VALOR, :HISTORICO, :DATA, :HORA, :USUARIO, :OBSERVACAO)"),
            {{QStringLiteral("CODIGO"), r.codigo},
             {QStringLiteral("CLIENTE"), CortaCaracteres(r.cliente, 40)},
             {QStringLiteral("VALOR"), QVariant::fromValue(Decimal::fromCents(r.valor))},
             {QStringLiteral("HISTORICO"), CortaCaracteres(r.historico, 100)},
             {QStringLiteral("DATA"), r.data},
             {QStringLiteral("HORA"), agora.time()},
             {QStringLiteral("USUARIO"), CortaCaracteres(usuario, 20)},
             {QStringLiteral("OBSERVACAO"),
              r.observacao.isEmpty() ? QVariant() : QVariant(CortaCaracteres(r.observacao, 300))}},
            &tr);
    // The audit row is keyed by the receipt code as text, inside the same transaction, so it is
    // stored only with the receipt.
    GravaLog(operacao, QStringLiteral("VRecibo"), QString::number(r.codigo), &tr);
    tr.commit();
}

// ---------------------------------------------------------------- form

TFrmReciboAvulso::TFrmReciboAvulso(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmReciboAvulso"));
    setWindowTitle(QStringLiteral("Emissão Recibo Avulso"));
    auto* raiz = new QVBoxLayout(this);
    auto* campos = new QFormLayout;

    // The code is read-only and never takes focus; only tomaCodigo writes it.
    edCodigo = new QLineEdit(this);
    edCodigo->setObjectName(QStringLiteral("edCodigo"));
    edCodigo->setReadOnly(true);
    edCodigo->setFocusPolicy(Qt::NoFocus);
    edCliente = new QLineEdit(this);
    edCliente->setObjectName(QStringLiteral("edCliente"));
    // These limits match the cuts GravaReciboAvulso applies to CLIENTE and HISTORICO, so nothing
    // typed here is lost when stored.
    edCliente->setMaxLength(40);
    LimitaTexto(edCliente, {});
    edValor = new QLineEdit(this);
    edValor->setObjectName(QStringLiteral("edValor"));
    InstalaCampoValor(edValor, RegraDinheiro(QStringLiteral("VALOR")));
    edHistorico = new QLineEdit(this);
    edHistorico->setObjectName(QStringLiteral("edHistorico"));
    edHistorico->setMaxLength(100);
    LimitaTexto(edHistorico, {});
    dtDataMov = new CampoData(this);
    dtDataMov->setObjectName(QStringLiteral("dtDataMov"));
    meObservacao = new MemoLimitado(this);
    meObservacao->setObjectName(QStringLiteral("meObservacao"));
    meObservacao->setMaxLength(300);
    campos->addRow(QStringLiteral("Código"), edCodigo);
    campos->addRow(QStringLiteral("Nome Cliente"), edCliente);
    campos->addRow(QStringLiteral("Valor Recebido"), edValor);
    campos->addRow(QStringLiteral("Referente a"), edHistorico);
    campos->addRow(QStringLiteral("Data"), dtDataMov);
    campos->addRow(QStringLiteral("Observação"), meObservacao);
    raiz->addLayout(campos);
    lbPendente = new QLabel(this);
    lbPendente->setObjectName(QStringLiteral("lbPendente"));
    lbPendente->setWordWrap(true);
    lbPendente->setStyleSheet(QStringLiteral("color: #C00000; font-weight: bold"));
    lbPendente->hide();
    raiz->addWidget(lbPendente);
    // Enter moves on to the next field in the three text edits and in the note.
    for (QLineEdit* e : {edCliente, edValor, edHistorico})
        EnterProximoCampo(e);
    EnterProximoCampo(meObservacao);

    auto* botoes = new QHBoxLayout;
    SbVisualiza = new QToolButton(this);
    SbVisualiza->setObjectName(QStringLiteral("SbVisualiza"));
    SbVisualiza->setText(QStringLiteral("&Visualizar"));
    SbImprime = new QToolButton(this);
    SbImprime->setObjectName(QStringLiteral("SbImprime"));
    SbImprime->setText(QStringLiteral("&Imprimir"));
    BtnSair = new QPushButton(QStringLiteral("&Sair"), this);
    BtnSair->setObjectName(QStringLiteral("BtnSair"));
    // The exit button does not become the default button when it takes focus.
    BtnSair->setAutoDefault(false);
    botoes->addWidget(SbVisualiza);
    botoes->addWidget(SbImprime);
    botoes->addStretch();
    botoes->addWidget(BtnSair);
    raiz->addLayout(botoes);
    connect(SbVisualiza, &QToolButton::clicked, this, &TFrmReciboAvulso::SbVisualizaClick);
    connect(SbImprime, &QToolButton::clicked, this, &TFrmReciboAvulso::SbImprimeClick);
    // Sair goes through the overridden reject, so the question about an unprinted stored receipt
    // applies to it as well.
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::reject);
    // The watcher is one shared instance and reports every job it follows, which is why
    // trabalhoTerminou filters by printer and job number.
    rawprint::JobWatcher& fila = rawprint::JobWatcher::instance();
    connect(&fila, &rawprint::JobWatcher::completed, this,
            [this](const QString& fila, int job) { trabalhoTerminou(fila, job, true); });
    connect(&fila, &rawprint::JobWatcher::failed, this,
            [this](const QString& fila, int job, const QString&) { trabalhoTerminou(fila, job, false); });
}

void TFrmReciboAvulso::trabalhoTerminou(const QString& fila, int job, bool impresso)
{
    // Only the job the pending receipt left queued counts. Job 0 means none is held, so a signal
    // carrying 0 never matches.
    if (job <= 0 || job != trabalho_.job || fila != trabalho_.printer)
        return;
    // The job is forgotten on either outcome, so a later Imprimir does not try to withdraw it.
    trabalho_ = {};
    // Printed at last: the receipt is done with.  Failed: the watcher told
    // it, and the receipt stays to be printed again.
    if (impresso && pendente_ != 0)
        novoRecibo();
}

void TFrmReciboAvulso::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // showEvent runs on every show. The flag makes the default date and the first code happen
    // once, so hiding and showing again keeps what was typed.
    if (mostrado_)
        return;
    mostrado_ = true;
    dtDataMov->setDate(AgoraSistema().date());
    novoRecibo();
}

// A code of 0 unlocks the form; any other code locks every typing field, the date included, so the
// screen cannot drift from the receipt already stored under that code.
void TFrmReciboAvulso::marcaPendente(int codigo)
{
    pendente_ = codigo;
    const bool travado = codigo != 0;
    for (QLineEdit* e : {edCliente, edValor, edHistorico})
        e->setReadOnly(travado);
    meObservacao->setReadOnly(travado);
    dtDataMov->setReadOnly(travado);
    lbPendente->setText(travado ? QStringLiteral("O recibo Nº %1 está gravado e não foi impresso: use Imprimir "
                                                 "(ou Visualizar) para imprimi-lo novamente.")
                                      .arg(StrZero(codigo, 6))
                                : QString());
    lbPendente->setVisible(travado);
}

void TFrmReciboAvulso::reject()
{
    // The question is asked only while a stored receipt is unprinted, and any answer but Yes keeps
    // the dialog open.
    if (pendente_ != 0
        && Mensagem(QStringLiteral("O recibo Nº %1 está gravado e não foi impresso.\n"
                                   "Deseja sair sem imprimi-lo?")
                        .arg(StrZero(pendente_, 6)),
                    kAtencao, dlg::MB_YESNO | dlg::MB_ICONQUESTION, this)
            != dlg::IDYES)
        return;
    QDialog::reject();
}

// A receipt typed and not yet issued.
bool TFrmReciboAvulso::temDigitacao() const
{
    // A pending receipt is stored already, so false here lets Esc fall through to QDialog, whose
    // reject is the override that asks about the unprinted receipt instead.
    if (pendente_ != 0)
        return false;
    for (const QLineEdit* e : {edCliente, edValor, edHistorico})
        if (!e->text().trimmed().isEmpty())
            return true;
    return !meObservacao->toPlainText().trimmed().isEmpty();
}

// Esc over a receipt being typed asks before dropping it ("Não" by
// default, so a stray Esc loses nothing); Sair is the way out on purpose.
void TFrmReciboAvulso::keyPressEvent(QKeyEvent* e)
{
    // Only a plain Esc with something typed is caught; any other key, or Esc over empty fields,
    // gets QDialog's usual handling.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && temDigitacao()) {
        e->accept();
        if (Mensagem(QStringLiteral("O recibo digitado não foi emitido.\nDeseja sair sem emiti-lo?"), kAtencao,
                     dlg::MB_YESNO | dlg::MB_ICONQUESTION | dlg::MB_DEFBUTTON2, this)
            == dlg::IDYES)
            QDialog::reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFrmReciboAvulso::novoRecibo()
{
    // The form is unlocked and any queued job forgotten before the fields are cleared. The date is
    // left as it was, so the following receipts keep the same day.
    marcaPendente(0);
    trabalho_ = {};
    edCliente->clear();
    edValor->clear();
    edHistorico->clear();
    meObservacao->clear();
    // The operation is written to the audit row by GravaReciboAvulso.
    Operacao = QStringLiteral("REC");
    tomaCodigo();
    edCliente->setFocus();
}

void TFrmReciboAvulso::tomaCodigo()
{
    // The code is zeroed first, so a failed generator call leaves 0, which emite reads as no code
    // yet and tries again. The DbError is shown here and not passed on.
    codigo_ = 0;
    edCodigo->clear();
    try {
        codigo_ = TDBXAutoInc::GeraCodigo(QStringLiteral("RECIBO_CONT"), Conexao());
        edCodigo->setText(StrZero(codigo_, 6));
    } catch (const DbError& e) {
        Mensagem(e.message(), kAtencao, 16, this);
    }
}

bool TFrmReciboAvulso::imprime(int codigo, relatorio::Saida saida)
{
    // No second printing while this one runs (the run lets window messages
    // through while it waits for the printer).
    const QList<QWidget*> botoes = {SbVisualiza, SbImprime, BtnSair};
    for (QWidget* b : botoes)
        b->setEnabled(false);
    QString falha;
    bool impresso = false;
    // The job list is set up before the run and read after it; its jobs are where a job handed to
    // a queue but not yet printed is looked up.
    rawprint::UnprintedJobs naFila;
    try {
        TFrmImpRecAvulso impressao(this, codigo);
        impresso = relatorio::Executa(*impressao.BandReport1, saida);
    } catch (const std::exception& e) {
        // A DbError's own message is preferred to what(), and an empty text is replaced by a
        // general one, so a failure is never reported blank.
        const auto* db = dynamic_cast<const DbError*>(&e);
        falha = db ? db->message() : QString::fromStdString(e.what());
        if (falha.isEmpty())
            falha = QStringLiteral("Falha na impressão do recibo.");
    }
    // The buttons come back on every path, the failing one included, since the exception was
    // caught above.
    for (QWidget* b : botoes)
        b->setEnabled(true);
    // A cancelled print gives impresso false with no failure text, so nothing is shown, but the
    // receipt still becomes pending.
    if (falha.isEmpty() && impresso)
        return true;
    // cancelled by the user, who knows it: only the failure is told
    if (!falha.isEmpty())
        Mensagem(falha, kAtencao, 16, this);
    // Whatever the cause, the stored code stays pending, so the next attempt prints this receipt
    // again rather than storing another one.
    marcaPendente(codigo);
    // a job the queue still holds: the receipt is printed once it completes
    trabalho_ = {};
    // Of the jobs left unprinted, the last one the watcher still follows is kept. With none,
    // trabalho_ stays empty and only a manual reprint finishes the receipt.
    for (const rawprint::JobOutcome& j : naFila.jobs())
        if (rawprint::JobWatcher::instance().watching(j.job))
            trabalho_ = j;
    return false;
}

void TFrmReciboAvulso::emite(relatorio::Saida saida)
{
    if (pendente_ != 0) {
        // The receipt of this payment is stored already: it is only shown
        // or printed again.
        if (saida == relatorio::Saida::Imprimir && !relatorio::ImpressoraDisponivel()) {
            Mensagem(QString::fromLatin1(relatorio::SemImpressora().what()), kAtencao, 16, this);
            return;
        }
        // Its earlier job, still in a queue, must not come out too.
        if (saida == relatorio::Saida::Imprimir && trabalho_.job > 0) {
            // The earlier job is withdrawn before the new print, so one payment does not come out
            // twice.
            rawprint::withdrawJob(trabalho_.printer, trabalho_.job);
            trabalho_ = {};
        }
        // Success moves on to a new receipt; a failure leaves this code pending again.
        if (imprime(pendente_, saida))
            novoRecibo();
        return;
    }
    // A new receipt goes through these steps in order: validate, read the date, make sure of a
    // code, check for a printer, store, then print. Every step that fails returns before anything
    // is stored.
    ReciboAvulso recibo;
    const FalhaRecibo f = ConfereRecibo(edCliente->text(), edValor->text(), edHistorico->text(), &recibo);
    if (!f.ok()) {
        Mensagem(f.mensagem, kAtencao, 16, this);
        // The field named in the failure gets the focus; anything other than Cliente or Valor can
        // only be Historico.
        FocaRecusado(f.campo == FalhaRecibo::Cliente ? edCliente : f.campo == FalhaRecibo::Valor ? edValor : edHistorico);
        return;
    }
    // the day as typed; one that is none is never taken for another
    const std::optional<QDate> dia
        = LeCampoData(dtDataMov, QStringLiteral("Data"), QStringLiteral("DATA"), kAtencao, 16, this);
    if (!dia)
        return;
    if (codigo_ == 0) {
        // the generator failed when the receipt began: try again now
        tomaCodigo();
        if (codigo_ == 0)
            return;
    }
    // The printer is checked before storing, because a stored receipt that cannot print would be
    // left pending at once.
    if (saida == relatorio::Saida::Imprimir && !relatorio::ImpressoraDisponivel()) {
        // not stored: it could not be printed afterwards
        Mensagem(QString::fromLatin1(relatorio::SemImpressora().what()), kAtencao, 16, this);
        return;
    }
    recibo.codigo = codigo_;
    recibo.data = *dia;
    recibo.observacao = TextoDigitado(meObservacao->toPlainText(), false);
    // A key violation takes a fresh code and tries again, but only while tentativa is below 3. For
    // example, violations on tries 1 and 2 each take a new code, and a third one is reported. Any
    // other error, or a generator failure, is reported at once.
    for (int tentativa = 1;; ++tentativa) {
        try {
            GravaReciboAvulso(recibo, AgoraSistema(), Usuario, Operacao);
            break;
        } catch (const DbError& e) {
            // a code already used (a receipt stored elsewhere under it): the
            // receipt takes the next one
            if (e.isKeyViolation() && tentativa < 3) {
                tomaCodigo();
                if (codigo_ != 0) {
                    recibo.codigo = codigo_;
                    continue;
                }
            }
            // nothing was stored: the receipt stays on screen to be issued again
            Mensagem(e.message(), kAtencao, 16, this);
            return;
        }
    }
    // Only a stored receipt reaches printing. If it does not print, imprime has already marked it
    // pending.
    if (imprime(recibo.codigo, saida))
        novoRecibo();
}
