/*
 * Implements the shared behaviour of the registry forms. The protected constructor builds a title
 * label and two form-layout columns. The concrete form then calls defineDados, the
 * criaEdit/criaLista/criaGrade/criaNavegacao helpers and defineChave, and finally concluiMontagem,
 * which adds the buttons, opens the dataset and enters browsing; defineDados must come before the
 * helpers because they use cds_ and binder_. The buttons switch between the two modes through
 * aplicaModo. Salvar snapshots the typed row and writes it inside RepeteSeConflito in one
 * transaction, rebuilding the row with voltaEdicao when a write fails; chaveProposta_ carries a
 * sequential key proposed at Incluir into that save.
 */
#include "formcadastro.h"

#include "bmsxpbutton.h"
#include "codigorede.h"
#include "dialogs.h"
#include "digitacao.h"
#include "dbxautoinc.h"
#include "gravalog.h"
#include "rotinas.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

EstadoControles estadoControles(ModoCadastro modo)
{
    const bool nav = modo == ModoCadastro::Navegacao;
    // Fields in declaration order: browsing enables the five action buttons and the grid, while
    // entering or altering enables only Salvar and Cancelar.
    return EstadoControles{nav, nav, nav, nav, nav, !nav, !nav, nav};
}

// ---------------------------------------------------------------- form

FormCadastro::FormCadastro(QWidget* owner, const QString& nome, const QString& caption,
                           const PalavrasCadastro& palavras)
    : QDialog(owner), palavras_(palavras)
{
    setObjectName(nome);
    setWindowTitle(caption);
    setModal(true);

    // The title bar is the form's first component, which the field routines
    // leave alone.
    auto* topo = new QLabel(caption, this);
    topo->setObjectName(QStringLiteral("PnTitulo"));
    topo->setMinimumHeight(32);
    topo->setStyleSheet(QStringLiteral("QLabel { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                       "stop:0 #3A5A8C, stop:1 #A8C0E0); color: white; font-weight: bold; "
                                       "padding-left: 8px; }"));

    principal_ = new QVBoxLayout(this);
    principal_->addWidget(topo);
    colunas_ = new QHBoxLayout;
    for (QFormLayout*& area : area_) {
        area = new QFormLayout;
        area->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Stretch 1 on both areas makes the two data columns share the width equally.
        colunas_->addLayout(area, 1);
    }
    principal_->addLayout(colunas_);
}

FormCadastro::~FormCadastro() = default;

void FormCadastro::defineDados(const QString& nomeCds, const QString& select, const QString& campoChave)
{
    // The dataset and binder are children of the form, so they go with it.
    cds_ = new DataSet(Conexao(), select, this);
    cds_->setObjectName(nomeCds);
    // The key column is upper-cased once here and used by locate, field lookups and the MAX query
    // of proximoSequencial.
    campoChave_ = campoChave.toUpper();
    binder_ = new DataBinder(cds_, this);
    // The registry's question is asked from the dataset's own delete hook, so every remove() on
    // cds_ goes through confirmacaoExclusao and ConfirmaExclusao.
    cds_->beforeDelete = [this] {
        const Pergunta p = confirmacaoExclusao();
        return ConfirmaExclusao(p.texto, p.titulo, p.flags, this);
    };
}

void FormCadastro::defineOrigemChave(OrigemChave origem, const QString& gerador, int tabelaRede)
{
    origem_ = origem;
    gerador_ = gerador;
    tabelaRede_ = tabelaRede;
}

QLineEdit* FormCadastro::criaEdit(const QString& nome, const QString& rotulo, const QString& campo,
                                  const BindOptions& opt, int maxLen, int coluna)
{
    auto* ed = new QLineEdit(this);
    ed->setObjectName(nome);
    if (maxLen > 0)
        ed->setMaxLength(maxLen);
    auto* lb = new QLabel(rotulo, this);
    lb->setBuddy(ed);
    // Any non-zero coluna puts the row in the second area.
    area_[coluna ? 1 : 0]->addRow(lb, ed);
    binder_->bind(ed, campo, opt);
    AoTeclarEnter(ed, [this, ed] { enterNoCampo(ed); });
    return ed;
}

void FormCadastro::enterNoCampo(QWidget* campo)
{
    // Enter goes on to the next field; after the last one to Salvar (never
    // to Cancelar or a button of the form's own, where a second Enter would
    // do something else than saving what was typed)
    QWidget* proximo = ProximoNaCadeia(campo);
    const bool ehCampo = qobject_cast<QLineEdit*>(proximo) || qobject_cast<QComboBox*>(proximo)
        || qobject_cast<QPlainTextEdit*>(proximo) || qobject_cast<QAbstractSpinBox*>(proximo);
    // BtnSalvar is null until concluiMontagem, and when Salvar is disabled the focus simply goes
    // to the next widget in the chain, whatever it is.
    if (proximo && !ehCampo && BtnSalvar && BtnSalvar->isEnabled())
        proximo = BtnSalvar;
    if (proximo)
        proximo->setFocus(Qt::TabFocusReason);
}

QComboBox* FormCadastro::criaLista(const QString& nome, const QString& rotulo, const QString& campo,
                                   const QStringList& itens, int coluna)
{
    auto* cb = new QComboBox(this);
    cb->setObjectName(nome);
    cb->addItems(itens);
    // Starts with no item chosen, so an empty field does not show the first state or option as if
    // it were stored.
    cb->setCurrentIndex(-1);
    auto* lb = new QLabel(rotulo, this);
    lb->setBuddy(cb);
    area_[coluna ? 1 : 0]->addRow(lb, cb);
    binder_->bind(cb, campo);
    AoTeclarEnter(cb, [this, cb] { enterNoCampo(cb); });
    return cb;
}

DataGrid* FormCadastro::criaGrade(const QString& nome, const QList<GridColumn>& colunas)
{
    grade_ = new DataGrid(this);
    grade_->setObjectName(nome);
    grade_->setDataSet(cds_, colunas);
    grade_->setMinimumHeight(160);
    principal_->addWidget(grade_, 1);
    return grade_;
}

void FormCadastro::criaNavegacao()
{
    struct Nav {
        const char* nome;
        const char* caption;
        void (DataSet::*acao)();
    };
    static const Nav navs[] = {{"SbPrimeiro", "|<", &DataSet::first},
                               {"SbAnterior", "<", &DataSet::prior},
                               {"SbProximo", ">", &DataSet::next},
                               {"SbUltimo", ">|", &DataSet::last}};
    for (const Nav& n : navs) {
        auto* b = new QPushButton(QString::fromUtf8(n.caption), this);
        b->setObjectName(QString::fromLatin1(n.nome));
        b->setAutoDefault(false);
        b->setMaximumWidth(36);
        const auto acao = n.acao;
        // The member pointer is copied into the lambda; the isOpen test covers clicks before
        // concluiMontagem opens the dataset or after done closed it.
        connect(b, &QPushButton::clicked, this, [this, acao] {
            if (cds_->isOpen())
                (cds_->*acao)();
        });
        // Only collected here; concluiMontagem lays them out, so criaNavegacao must run before it.
        navegacao_ << b;
    }
}

QPushButton* FormCadastro::criaBotao(const QString& nome, const QString& caption, std::function<void()> acao)
{
    auto* b = new TBmsXPButton(caption, this);
    b->setObjectName(nome);
    // Neither auto-default nor default, so Enter in the dialog never presses a button by itself;
    // enterNoCampo decides where Enter goes.
    b->setAutoDefault(false);
    b->setDefault(false);
    connect(b, &QPushButton::clicked, this, [acao] { acao(); });
    // botoes_ is created at the start of concluiMontagem, so buttons can be made only from there.
    botoes_->addWidget(b);
    return b;
}

void FormCadastro::concluiMontagem()
{
    botoes_ = new QHBoxLayout;
    for (QPushButton* b : std::as_const(navegacao_))
        botoes_->addWidget(b);
    // The gap separates navigation from the action buttons only when a form has navigation
    // buttons.
    if (!navegacao_.isEmpty())
        botoes_->addSpacing(12);
    BtnIncluir = criaBotao(QStringLiteral("BtnIncluir"), QStringLiteral("&Incluir"), [this] { BtnIncluirClick(); });
    BtnAlterar = criaBotao(QStringLiteral("BtnAlterar"), QStringLiteral("&Alterar"), [this] { BtnAlterarClick(); });
    BtnExcluir = criaBotao(QStringLiteral("BtnExcluir"), QStringLiteral("&Excluir"), [this] { BtnExcluirClick(); });
    BtnCancelar = criaBotao(QStringLiteral("BtnCancelar"), QStringLiteral("&Cancelar"), [this] { BtnCancelarClick(); });
    BtnPesquisa = criaBotao(QStringLiteral("BtnPesquisa"), QStringLiteral("&Pesquisar"), [this] { BtnPesquisaClick(); });
    BtnSalvar = criaBotao(QStringLiteral("BtnSalvar"), QStringLiteral("&Salvar"), [this] { BtnSalvarClick(); });
    BtnSair = criaBotao(QStringLiteral("BtnSair"), QStringLiteral("&Sair"), [this] { BtnSairClick(); });
    principal_->addLayout(botoes_);
    EscComoSair(this, BtnSair);

    // a form that shows one row at a time reads one row per step, by key;
    // the lists (a grid) show their whole, small table
    if (!grade_)
        cds_->setKeyedBrowse(campoChave_);
    cds_->open();
    ModoNavegacao();
    // All buttons exist now, so aplicaModo can set every one of them.
    DesabilitaCampos();
}

// ---------------------------------------------------------------- modes

void FormCadastro::aplicaModo(ModoCadastro m)
{
    modo_ = m;
    const EstadoControles e = estadoControles(m);
    BtnIncluir->setEnabled(e.incluir);
    BtnAlterar->setEnabled(e.alterar);
    BtnExcluir->setEnabled(e.excluir);
    BtnPesquisa->setEnabled(e.pesquisa);
    BtnSair->setEnabled(e.sair);
    for (QPushButton* b : std::as_const(navegacao_))
        b->setEnabled(e.incluir);
    BtnSalvar->setEnabled(e.salvar);
    BtnCancelar->setEnabled(e.cancelar);
    if (grade_)
        grade_->setEnabled(e.grade);
    // Called after every button has its state, so the hook sees the final layout.
    modoAplicado(m);
}

void FormCadastro::ModoEdicao() { aplicaModo(ModoCadastro::Edicao); }
void FormCadastro::ModoNavegacao() { aplicaModo(ModoCadastro::Navegacao); }
void FormCadastro::HabilitaCampos() { ::HabilitaCampos(this); }
void FormCadastro::DesabilitaCampos() { ::DesabilitaCampos(this); }
void FormCadastro::LimpaCampos() { ::LimpaCampos(this); }

void FormCadastro::focaCampo(QWidget* w)
{
    if (w && w->isEnabled())
        w->setFocus(Qt::OtherFocusReason);
}

bool FormCadastro::recusa(QWidget* campo, const QString& mensagem)
{
    Mensagem(mensagem, kTituloSalvar, 16, this);
    // Always returns false, so verificaCampos can end with return recusa(...).
    if (campo && campo->isEnabled())
        FocaRecusado(campo);
    return false;
}

void FormCadastro::mostraErro(const DbError& e, const QString& titulo)
{
    Mensagem(e.message(), titulo, 16, this);
}

bool FormCadastro::localizaChave(const QString& chave)
{
    // A blank key or a closed dataset answers false without a query; the key is trimmed both for
    // the test and for locate.
    if (!cds_->isOpen() || chave.trimmed().isEmpty())
        return false;
    return cds_->locate(campoChave_, chave.trimmed());
}

int FormCadastro::proximoSequencial(Transaction* tr)
{
    // table and column come from the form's own definition, never from input
    const QString sql = QStringLiteral("SELECT COALESCE(MAX(%1), 0) + 1 FROM %2").arg(campoChave_, cds_->tableName());
    return int(queryValue(Conexao(), sql, {}, tr).toLongLong());
}

// ---------------------------------------------------------------- buttons

void FormCadastro::BtnIncluirClick()
{
    // Every button action checks the mode first, so its shortcut does nothing in the other mode.
    if (modo_ != ModoCadastro::Navegacao)
        return;
    Operacao = QStringLiteral("INC");
    tag_ = 0;
    LimpaCampos();
    // Cleared before append, so a proposal left from an earlier row is never compared with this
    // one.
    chaveProposta_.reset();
    try {
        cds_->append();
        Field chave = cds_->field(campoChave_);
        switch (origem_) {
        // Digitada leaves the key for the user to type.
        case OrigemChave::Digitada: break;
        case OrigemChave::Gerador: chave.setInteger(TDBXAutoInc::GeraCodigo(gerador_, Conexao())); break;
        case OrigemChave::Sequencial:
            // The proposal is remembered so the save can tell whether the user kept it or typed
            // another key.
            chaveProposta_ = proximoSequencial(nullptr);
            chave.setInteger(*chaveProposta_);
            break;
        case OrigemChave::Reserva: chave.setInteger(CodigoRede(tabelaRede_)); break;
        }
        novoRegistro();
    } catch (const DbError& e) {
        // Any DbError from the generator, the reserved code, the sequence query or novoRegistro
        // drops the appended row, and the form stays in browsing.
        cds_->cancel();
        mostraErro(e, kTituloSalvar);
        return;
    }
    ModoEdicao();
    HabilitaCampos();
    entrouEdicao(true);
    // Focus comes last because focaCampo skips widgets that HabilitaCampos has not enabled yet.
    focaCampo(campoFoco(true));
}

void FormCadastro::BtnAlterarClick()
{
    if (modo_ != ModoCadastro::Navegacao)
        return;
    // Alterar with a blank key or an empty dataset shows its message only when the registry
    // defines one.
    if (edChave_->text().trimmed().isEmpty() || cds_->isEmpty()) {
        if (!palavras_.semDadosAlterar.isEmpty())
            Mensagem(palavras_.semDadosAlterar, QStringLiteral("Atenção ! ! !"), 16, this);
        return;
    }
    Operacao = QStringLiteral("ALT");
    tag_ = palavras_.tagAlteracao;
    HabilitaCampos();
    // Disabled after HabilitaCampos enabled every field, so the key cannot change while altering.
    edChave_->setEnabled(false);
    ModoEdicao();
    cds_->edit();
    entrouEdicao(false);
    focaCampo(campoFoco(false));
}

bool FormCadastro::BtnSalvarClick()
{
    // Both the form's mode and the dataset's state must be editing; otherwise nothing happens and
    // the result is false.
    if (modo_ != ModoCadastro::Edicao || (cds_->state() != DataSet::Insert && cds_->state() != DataSet::Edit))
        return false;
    // The required fields come first, in the registry's order, and then the binder's own field
    // checks run again.
    if (!verificaCampos() || !binder_->confereTodos())
        return false;
    // Read before post() moves the dataset out of Insert.
    const bool inclusao = cds_->state() == DataSet::Insert;
    try {
        cds_->updateRecord(); // what the user typed, into the row
    } catch (const DbError& e) {
        mostraErro(e, kTituloSalvar);
        // a typed value that is not one of its field: back to it for retyping
        if (QWidget* campo = binder_->recusado(); campo && campo->isEnabled())
            FocaRecusado(campo);
        return false;
    }
    // Taken after updateRecord, so the values are what the user typed; voltaEdicao rebuilds the
    // row from them after a failed attempt.
    Instantaneo antes;
    antes.estado = cds_->state();
    antes.recNo = cds_->recNo();
    for (int i = 0; i < cds_->fieldCount(); ++i)
        antes.valores << cds_->rawValue(i);
    // The proposal as it was before any attempt, since an attempt may replace chaveProposta_ with
    // a newer number.
    const std::optional<qint64> propostaAntes = chaveProposta_;

    try {
        // A save that met another workstation's change of the same rows is
        // made again, whole, from the row as typed; so is a new row whose
        // code, proposed here, another workstation's row took at the same
        // moment (it gets the next one).
        const bool codigoProposto = inclusao && origem_ == OrigemChave::Sequencial && chaveProposta_
                                    && cds_->field(campoChave_).asInteger() == *chaveProposta_;
        bool outraVez = false;
        const auto codigoTomado = [&](const DbError& e) { return codigoProposto && e.isKeyViolation(); };
        const bool gravado = RepeteSeConflito([&] {
            if (outraVez && voltaEdicao(antes))
                chaveProposta_ = propostaAntes;
            outraVez = true;
            Transaction tr(Conexao());
            if (inclusao && origem_ == OrigemChave::Sequencial && chaveProposta_) {
                // the proposed code is taken again here, so that a row another
                // terminal saved in the meantime is not collided with
                Field chave = cds_->field(campoChave_);
                if (chave.asInteger() == *chaveProposta_) {
                    chaveProposta_ = proximoSequencial(&tr);
                    chave.setInteger(*chaveProposta_);
                }
            }
            if (!antesDeGravar(tr))
                return false; // the transaction rolls back; the row stays being edited
            cds_->post();
            cds_->applyUpdates(tr);
            if (origem_ == OrigemChave::Reserva)
                LiberaCodigoRede(tabelaRede_, &tr);
            depoisDeAplicar(tr);
            if (!palavras_.tabelaLog.isEmpty())
                GravaLog(Operacao, palavras_.tabelaLog, edChave_->text(), &tr);
            tr.commit();
            return true;
        }, codigoTomado);
        if (!gravado)
            return false;
    } catch (const DbError& e) {
        // voltaEdicao returns false when the failure came before post; the row is then still being
        // edited and the proposal is left as it is.
        if (voltaEdicao(antes))
            chaveProposta_ = propostaAntes; // the row holds the key it had before
        Mensagem(e.isKeyViolation() ? palavras_.duplicado : e.message(), kTituloSalvar, 16, this);
        gravacaoRecusada();
        return false;
    }
    // After a commit the proposal is dropped, and depoisDeSalvar runs last, with the fields
    // already disabled and the focus moved.
    chaveProposta_.reset();
    ModoNavegacao();
    DesabilitaCampos();
    FocaAposGravar(this);
    depoisDeSalvar();
    return true;
}

bool FormCadastro::voltaEdicao(const Instantaneo& antes)
{
    // False tells the callers that nothing was rebuilt, so they leave chaveProposta_ alone.
    if (cds_->state() == DataSet::Insert || cds_->state() == DataSet::Edit)
        return false; // refused before the post: the row is still being edited
    // The posted row was not written: put the table back as it was and the
    // row back into insert or edit with what the user typed.
    cds_->cancelUpdates();
    if (antes.estado == DataSet::Insert) {
        cds_->append();
    } else {
        cds_->moveTo(antes.recNo);
        cds_->edit();
    }
    // Only differing values are written back, and the loop stops at the shorter of the field count
    // and the snapshot.
    for (int i = 0; i < cds_->fieldCount() && i < antes.valores.size(); ++i)
        if (cds_->rawValue(i) != antes.valores[i])
            cds_->setValue(i, antes.valores[i]);
    return true;
}

void FormCadastro::BtnCancelarClick()
{
    DesabilitaCampos();
    ModoNavegacao();
    cds_->cancel();
    // Cancelar has no mode test and also drops any sequential key proposed by Incluir.
    chaveProposta_.reset();
}

void FormCadastro::BtnExcluirClick()
{
    if (modo_ != ModoCadastro::Navegacao)
        return;
    const QString chave = edChave_->text().trimmed();
    if (chave.isEmpty()) {
        Mensagem(palavras_.semDadosExcluir, palavras_.tituloSemDadosExcluir, palavras_.flagsSemDadosExcluir, this);
        return;
    }
    // The row is found by its exact key, trimmed; when none matches, Excluir stops silently.
    if (!localizaChave(chave))
        return;
    // The untrimmed text goes to the log, while antesDeExcluir gets it trimmed.
    const QString chaveExcluida = edChave_->text();
    if (!cds_->remove())
        return; // answered No: nothing deleted, written or logged
    try {
        RepeteSeConflito([&] {
            Transaction tr(Conexao());
            antesDeExcluir(tr, chaveExcluida.trimmed());
            cds_->applyUpdates(tr);
            Operacao = QStringLiteral("EXC");
            if (!palavras_.tabelaLog.isEmpty())
                GravaLog(Operacao, palavras_.tabelaLog, chaveExcluida, &tr);
            tr.commit();
        });
    } catch (const DbError& e) {
        // A failed delete puts the pending change back, moves to the row again and shows the
        // database's message.
        cds_->cancelUpdates();
        localizaChave(chaveExcluida);
        mostraErro(e, kTituloSalvar);
    }
}

void FormCadastro::BtnPesquisaClick()
{
    if (modo_ != ModoCadastro::Navegacao || !temPesquisa())
        return;
    try {
        const QString chave = pesquisa();
        // A search that returns "" leaves the current row, but the PESQ log row is still written
        // with the key shown.
        if (!chave.isEmpty())
            localizaChave(chave);
        Operacao = QStringLiteral("PESQ");
        if (!palavras_.tabelaLog.isEmpty())
            GravaLog(Operacao, palavras_.tabelaLog, edChave_->text());
    } catch (const DbError& e) {
        mostraErro(e, kTituloSalvar);
    }
}

void FormCadastro::BtnSairClick()
{
    // close() reaches done() through the dialog's reject, so the dataset is cancelled and closed
    // there.
    close();
}

void FormCadastro::done(int r)
{
    // cds_ is null when defineDados never ran; any pending insert or edit is cancelled before the
    // close.
    if (cds_ && cds_->isOpen()) {
        cds_->cancel();
        cds_->close();
    }
    QDialog::done(r);
}
