/*
 * Runs the closing of a service order on screen: an order is picked by number or through the
 * search form, its client and lines are loaded, lines (products and one labour line) are stored
 * one at a time through FechamentoOS, and a discount is typed as a percentage or an amount and
 * kept in desconto_. Salvar and Imprimir then either save the discount and leave the order open,
 * or move to the payment step, whose Ok closes the order. entraEstado decides which widgets are
 * usable in each Estado, and eventFilter sends the Enter, Esc, F2 and F3 keys of every child
 * widget to the handler of that field. ordem_ holds the loaded order and is read again by
 * recarrega after each write, while cdsOrdemDet_ feeds its lines to the grid. The globals
 * Parametro, NumOrdem and TipoImpressao carry values to and from the forms opened by AbreForm and
 * the print.
 */
#include "fechaos.h"

#include "campovalor.h"

#include "bmsxpbutton.h"
#include "caixaregras.h"
#include "database.h"
#include "datagrid.h"
#include "databinder.h"
#include "dataset.h"
#include "formatos.h"
#include "digitacao.h"
#include "formregistry.h"
#include "gravalog.h"
#include "impressaofechamento.h"
#include "itensordem.h"
#include "rotinas.h"
#include "usuarios.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Caption of the field-level warnings. kAtencaoOrdem is used for order-level warnings and for
// every DbError shown by executa.
const QString kAtencao = QStringLiteral("Atenção ! ! ! ");
const QString kAtencaoOrdem = QStringLiteral("Atenção !!! ");
const QString kConfirmacao = QStringLiteral("Mensagem de Confirmação");
// Display format of the money columns in the grid.
const QString kDinheiro = QStringLiteral("###,##0.00");

// Whether the current user counts as manager. It is handed to desconto_.confere and
// desconto_.liquida, whose SemAutorizacao verdict depends on it.
bool gerente()
{
    return UsuarioGerente();
}

// Creates a label on the buddy's parent, so the buddy must already be parented. setBuddy makes the
// label's mnemonic move focus to that edit.
QLabel* rotulo(const QString& texto, QWidget* buddy)
{
    auto* l = new QLabel(texto, buddy->parentWidget());
    l->setBuddy(buddy);
    return l;
}

} // namespace

TFrmFechaOS::TFrmFechaOS(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmFechaOS"));
    setWindowTitle(QStringLiteral("Fechamento Ordem de Serviço"));

    // The dataset is built before montaTela, which hands it to the grid. Its :PORD parameter is
    // bound in consultaOrdem and recarrega before each open.
    cdsOrdemDet_ = new DataSet(Conexao(), QStringLiteral("select * from ORDEMDET where CODORDEM = :PORD"), this);
    cdsOrdemDet_->setObjectName(QStringLiteral("CdsOrdemDet"));
    cdsOrdemDet_->setReadOnly(true);

    montaTela();

    // the payment forms, sorted
    executa([this] { cbForma_->addItems(CaixaRegras::formasPagamento()); });
    // No form is preselected. If the user confirms Ok without choosing one, BtnOkClick sends an
    // empty forma.
    cbForma_->setCurrentIndex(-1);

    // Only the widgets that exist at this point are filtered, so Enter, Esc, F2 and F3 from any of
    // them reach eventFilter. A widget created later would bypass the key routing.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    // limpaCliente finds its edits in w_, which montaTela has just filled.
    limpaCliente();
    entraEstado(Estado::Entrada);
}

TFrmFechaOS::~TFrmFechaOS()
{
    // QObject deletes children in the order they were added, and the dataset was created first.
    // Deleting the grid here keeps it from outliving its dataset.
    delete dgProduto_; // the grid goes before the dataset it shows
}

// ---------------------------------------------------------------- screen

QLineEdit* TFrmFechaOS::novoEdit(const QString& nome, bool somenteLeitura)
{
    // Every edit is registered in w_ under its object name. This is how mostraCliente and
    // limpaCliente reach the client edits that are not kept as members.
    auto* e = new QLineEdit(this);
    e->setObjectName(nome);
    e->setReadOnly(somenteLeitura);
    w_.insert(nome, e);
    return e;
}

QPushButton* TFrmFechaOS::novoBotao(const QString& nome, const QString& texto)
{
    // These buttons are never default, so Enter typed in an edit clicks none of them. Enter is
    // handled per field by eventFilter instead.
    auto* b = new TBmsXPButton(texto, this);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    b->setDefault(false);
    w_.insert(nome, b);
    return b;
}

void TFrmFechaOS::montaTela()
{
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(6, 6, 6, 2);

    // order and client
    auto* topo = new QGridLayout;
    // Order numbers have up to 8 digits; the validator refuses anything else while the user types.
    edOrdem_ = novoEdit(QStringLiteral("EdOrdem"));
    edOrdem_->setMaxLength(8);
    edOrdem_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,8}")), edOrdem_));
    sbOrdem_ = new QToolButton(this);
    sbOrdem_->setObjectName(QStringLiteral("SbOrdem"));
    sbOrdem_->setText(QStringLiteral("..."));
    sbOrdem_->setToolTip(QStringLiteral("Consulta Ordem (F2)"));
    w_.insert(sbOrdem_->objectName(), sbOrdem_);
    edCliente_ = novoEdit(QStringLiteral("EdCliente"), true);
    auto* edNomCli = novoEdit(QStringLiteral("EdNomCli"), true);
    auto* edEndereco = novoEdit(QStringLiteral("EdEndereco"), true);
    auto* edBairro = novoEdit(QStringLiteral("EdBairro"), true);
    auto* edTel1 = novoEdit(QStringLiteral("EdTel1"), true);
    auto* edTel2 = novoEdit(QStringLiteral("EdTel2"), true);
    auto* ordem = new QHBoxLayout;
    ordem->addWidget(edOrdem_);
    ordem->addWidget(sbOrdem_);
    topo->addWidget(rotulo(QStringLiteral("Ordem"), edOrdem_), 0, 0);
    topo->addLayout(ordem, 1, 0);
    topo->addWidget(rotulo(QStringLiteral("Cliente"), edCliente_), 0, 1);
    topo->addWidget(edCliente_, 1, 1);
    topo->addWidget(rotulo(QStringLiteral("Nome"), edNomCli), 0, 2, 1, 2);
    topo->addWidget(edNomCli, 1, 2, 1, 2);
    topo->addWidget(rotulo(QStringLiteral("Endereço"), edEndereco), 2, 0, 1, 2);
    topo->addWidget(edEndereco, 3, 0, 1, 2);
    topo->addWidget(rotulo(QStringLiteral("Bairro"), edBairro), 2, 2);
    topo->addWidget(edBairro, 3, 2);
    auto* fones = new QHBoxLayout;
    fones->addWidget(edTel1);
    fones->addWidget(edTel2);
    topo->addWidget(rotulo(QStringLiteral("Telefones"), edTel1), 2, 3);
    topo->addLayout(fones, 3, 3);
    topo->setColumnStretch(2, 1);
    topo->setColumnStretch(3, 1);
    raiz->addLayout(topo);

    // the line being typed
    auto* linha = new QGridLayout;
    edProduto_ = novoEdit(QStringLiteral("EdProduto"));
    edProduto_->setMaxLength(8);
    MaiusculasAoDigitar(edProduto_); // codes are stored in upper case
    sbProduto_ = new QToolButton(this);
    sbProduto_->setObjectName(QStringLiteral("SbProduto"));
    sbProduto_->setText(QStringLiteral("..."));
    sbProduto_->setToolTip(QStringLiteral("Consulta Produtos (F3)"));
    w_.insert(sbProduto_->objectName(), sbProduto_);
    edDescricao_ = novoEdit(QStringLiteral("EdDescricao"), true);
    edQuantidade_ = novoEdit(QStringLiteral("EdQuantidade"));
    // The value fields follow the money rule of their database column. LeCampoValor later reads
    // them back and reports blank, read or refused.
    InstalaCampoValor(edQuantidade_, RegraDinheiro(QStringLiteral("QUANTIDADE")));
    edValorUni_ = novoEdit(QStringLiteral("EdValorUni"));
    InstalaCampoValor(edValorUni_, RegraDinheiro(QStringLiteral("VALORUNI")));
    edValorTot_ = novoEdit(QStringLiteral("EdValorTot"), true);
    auto* produto = new QHBoxLayout;
    produto->addWidget(edProduto_);
    produto->addWidget(sbProduto_);
    linha->addWidget(rotulo(QStringLiteral("Produto"), edProduto_), 0, 0);
    linha->addLayout(produto, 1, 0);
    linha->addWidget(rotulo(QStringLiteral("Descrição"), edDescricao_), 0, 1);
    linha->addWidget(edDescricao_, 1, 1);
    linha->addWidget(rotulo(QStringLiteral("Quantidade"), edQuantidade_), 0, 2);
    linha->addWidget(edQuantidade_, 1, 2);
    linha->addWidget(rotulo(QStringLiteral("Valor Unitário"), edValorUni_), 0, 3);
    linha->addWidget(edValorUni_, 1, 3);
    linha->addWidget(rotulo(QStringLiteral("Total"), edValorTot_), 0, 4);
    linha->addWidget(edValorTot_, 1, 4);
    linha->setColumnStretch(1, 1);
    raiz->addLayout(linha);

    dgProduto_ = new DataGrid(this);
    dgProduto_->setObjectName(QStringLiteral("DgProduto"));
    w_.insert(dgProduto_->objectName(), dgProduto_);
    // Each column is given as field, caption, display format and width.
    dgProduto_->setDataSet(cdsOrdemDet_, {{QStringLiteral("CODPRODUTO"), QStringLiteral("Código"), {}, 80},
                                          {QStringLiteral("DESCPRODUTO"), QStringLiteral("Descrição"), {}, 280},
                                          {QStringLiteral("VALORUNI"), QStringLiteral("Valor Unitário"), kDinheiro, 100},
                                          {QStringLiteral("QUANTIDADE"), QStringLiteral("Quantd"), QStringLiteral("0.##"), 60},
                                          {QStringLiteral("VALORTOTAL"), QStringLiteral("Total"), kDinheiro, 100}});
    PintaGrid(dgProduto_);
    raiz->addWidget(dgProduto_, 1);

    // amounts and discount
    auto* valores = new QGridLayout;
    edMaoObra_ = novoEdit(QStringLiteral("EdMaoObra"), true);
    edTotProd_ = novoEdit(QStringLiteral("EdTotProd"), true);
    edDescPer_ = novoEdit(QStringLiteral("EdDescPer"));
    InstalaCampoValor(edDescPer_, RegraDinheiro(QStringLiteral("DESCPER")));
    edDescValor_ = novoEdit(QStringLiteral("EdDescValor"));
    InstalaCampoValor(edDescValor_, RegraDinheiro(QStringLiteral("VALORDESC")));
    edValorTotal_ = novoEdit(QStringLiteral("EdValorTotal"), true);
    const QList<QPair<QString, QLineEdit*>> campos = {{QStringLiteral("Serviço R$"), edMaoObra_},
                                                      {QStringLiteral("Total Produtos R$"), edTotProd_},
                                                      {QStringLiteral("Desc %"), edDescPer_},
                                                      {QStringLiteral("Desc Valor"), edDescValor_},
                                                      {QStringLiteral("Valor Total R$"), edValorTotal_}};
    // Labels go in row 0 and edits in row 1, one column per pair.
    for (int i = 0; i < campos.size(); ++i) {
        campos[i].second->setAlignment(Qt::AlignRight);
        valores->addWidget(rotulo(campos[i].first, campos[i].second), 0, i);
        valores->addWidget(campos[i].second, 1, i);
    }
    raiz->addLayout(valores);

    // payment form, shown once the closing is confirmed
    plForma_ = new QGroupBox(QStringLiteral("Forma de Pagamento"), this);
    plForma_->setObjectName(QStringLiteral("plForma"));
    cbForma_ = new QComboBox(plForma_);
    cbForma_->setObjectName(QStringLiteral("cbForma"));
    cbForma_->setEditable(false);
    w_.insert(cbForma_->objectName(), cbForma_);
    btnOk_ = new TBmsXPButton(QStringLiteral("Ok"), plForma_);
    btnOk_->setObjectName(QStringLiteral("BtnOk"));
    btnOk_->setAutoDefault(false);
    w_.insert(btnOk_->objectName(), btnOk_);
    auto* forma = new QHBoxLayout(plForma_);
    forma->addWidget(cbForma_, 1);
    forma->addWidget(btnOk_);
    plForma_->hide();
    raiz->addWidget(plForma_);

    auto* botoes = new QHBoxLayout;
    btnSalvar_ = novoBotao(QStringLiteral("BtnSalvar"), QStringLiteral("&Salvar"));
    btnCancelar_ = novoBotao(QStringLiteral("BtnCancelar"), QStringLiteral("&Cancelar"));
    // budget and closing prints, when the reports are installed
    btnImprimir_ = novoBotao(QStringLiteral("BtnImprimir"), QStringLiteral("&Imprimir"));
    btnExcAltPro_ = novoBotao(QStringLiteral("BtnExcAltPro"), QStringLiteral("&Exluir Produto"));
    btnSair_ = novoBotao(QStringLiteral("BtnSair"), QStringLiteral("&Sair"));
    // Sair stands alone at the right, after the stretch.
    for (QPushButton* b : {btnSalvar_, btnCancelar_, btnImprimir_, btnExcAltPro_})
        botoes->addWidget(b);
    botoes->addStretch(1);
    botoes->addWidget(btnSair_);
    raiz->addLayout(botoes);

    sbBarra_ = new QStatusBar(this);
    sbBarra_->setObjectName(QStringLiteral("SbBarra"));
    sbBarra_->setSizeGripEnabled(false);
    // The single status panel written by status().
    painel0_ = new QLabel(sbBarra_);
    painel0_->setObjectName(QStringLiteral("SbBarraPainel0"));
    painel0_->setAlignment(Qt::AlignCenter);
    QFont negrito = painel0_->font();
    negrito.setBold(true);
    painel0_->setFont(negrito);
    sbBarra_->addWidget(painel0_, 1);
    raiz->addWidget(sbBarra_);
    resize(820, 560);

    connect(sbOrdem_, &QToolButton::clicked, this, &TFrmFechaOS::SbOrdemClick);
    connect(sbProduto_, &QToolButton::clicked, this, &TFrmFechaOS::SbProdutoClick);
    connect(btnSalvar_, &QPushButton::clicked, this, &TFrmFechaOS::BtnSalvarClick);
    connect(btnCancelar_, &QPushButton::clicked, this, &TFrmFechaOS::BtnCancelarClick);
    connect(btnImprimir_, &QPushButton::clicked, this, &TFrmFechaOS::BtnImprimirClick);
    connect(btnExcAltPro_, &QPushButton::clicked, this, &TFrmFechaOS::BtnExcAltProClick);
    connect(btnSair_, &QPushButton::clicked, this, &TFrmFechaOS::BtnSairClick);
    connect(btnOk_, &QPushButton::clicked, this, &TFrmFechaOS::BtnOkClick);
    // textEdited fires only on user typing. Because of that, the text that mostraDesconto writes
    // into the other discount edit never feeds back into descontoDigitado.
    connect(edDescPer_, &QLineEdit::textEdited, this, [this] { descontoDigitado(edDescPer_); });
    connect(edDescValor_, &QLineEdit::textEdited, this, [this] { descontoDigitado(edDescValor_); });
    // textChanged also fires on setText, so the line total is recomputed when mostraProduto or
    // novaMaoDeObra fill the fields.
    connect(edQuantidade_, &QLineEdit::textChanged, this, &TFrmFechaOS::atualizaTotalLinha);
    connect(edValorUni_, &QLineEdit::textChanged, this, &TFrmFechaOS::atualizaTotalLinha);
}

void TFrmFechaOS::status(const QString& texto)
{
    painel0_->setText(texto);
}

QString TFrmFechaOS::textoStatus() const
{
    return painel0_->text();
}

// The hint is set again each time the dialog is shown while no order is being worked on.
void TFrmFechaOS::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (estado_ == Estado::Entrada)
        status(QStringLiteral("Consulta Ordem (F2)"));
}

// Runs fn and turns a DbError into a message, returning false. Callers stop on false. Exceptions
// of any other type pass through.
bool TFrmFechaOS::executa(const std::function<void()>& fn)
{
    try {
        fn();
        return true;
    } catch (const DbError& e) {
        Mensagem(e.message(), kAtencaoOrdem, 16, this);
        return false;
    }
}

// The one place that enables widgets for a state. Entrada and Consulta allow only the order field,
// its search button, the grid and Sair. Item allows the product and quantity fields. MaoDeObra
// allows only the unit value. Desconto allows the discount edits and Salvar. Pagamento allows the
// payment panel and Sair.
void TFrmFechaOS::entraEstado(Estado e)
{
    estado_ = e;
    const bool entrada = e == Estado::Entrada || e == Estado::Consulta;
    const bool item = e == Estado::Item;
    const bool desconto = e == Estado::Desconto;
    const bool pagamento = e == Estado::Pagamento;

    edOrdem_->setEnabled(entrada);
    sbOrdem_->setEnabled(entrada);
    dgProduto_->setEnabled(entrada);
    // Sair is unusable while lines or a discount are being typed. In Pagamento it is allowed, and
    // closeEvent then drops the unconfirmed closing.
    btnSair_->setEnabled(entrada || pagamento);

    edProduto_->setEnabled(item);
    sbProduto_->setEnabled(item);
    edQuantidade_->setEnabled(item);
    // Only the labour line starts with an editable unit value. mostraProduto enables it afterwards
    // for a product whose price is zero.
    edValorUni_->setEnabled(e == Estado::MaoDeObra);
    btnExcAltPro_->setEnabled(item || desconto);
    btnCancelar_->setEnabled(e != Estado::Entrada);
    // Printing also needs the closing reports to be installed.
    btnImprimir_->setEnabled((item || desconto || e == Estado::Consulta) && ImpressaoFechamentoInstalada());

    edDescPer_->setEnabled(desconto);
    edDescValor_->setEnabled(desconto);
    btnSalvar_->setEnabled(desconto);

    plForma_->setVisible(pagamento);
    cbForma_->setEnabled(pagamento);
    btnOk_->setEnabled(pagamento);

    // Pagamento keeps whatever text the panel already shows.
    if (entrada)
        status(QStringLiteral("Consulta Ordem (F2)"));
    else if (!pagamento)
        status(QStringLiteral("Consulta Produtos (F3)"));
}

// ---------------------------------------------------------------- order

void TFrmFechaOS::EdOrdemKeyPress()
{
    // Enter in the order field looks only for orders still open.
    const QString numero = edOrdem_->text().trimmed();
    if (!numero.isEmpty())
        consultaOrdem(numero, Busca::Aberta);
}

void TFrmFechaOS::SbOrdemClick()
{
    // The button looks only for open orders. F2, through FormKeyDown, uses Busca::Qualquer, so a
    // concluded order can still be called up to view.
    pesquisaOrdem(Busca::Aberta);
}

void TFrmFechaOS::pesquisaOrdem(Busca busca)
{
    // The search form returns its choice in the global Parametro. The global is cleared before and
    // after, so a stale value is never taken, and an empty result means the search was cancelled.
    Parametro.clear();
    AbreForm(QStringLiteral("TFrmPesqOrdem"), this);
    const QString numero = Parametro.trimmed();
    Parametro.clear();
    if (numero.isEmpty())
        return;
    edOrdem_->setText(numero);
    consultaOrdem(numero, busca);
}

// Loads the order, binds its lines to the grid and chooses the next step. A concluded order goes
// to Consulta, an order without a labour line asks for one first, and any other order goes to
// typing lines.
void TFrmFechaOS::consultaOrdem(const QString& numero, Busca busca)
{
    std::optional<OrdemFechamento> o;
    bool ok = false;
    // Text that is not a number, or a number of 0 or less, never reaches the database. It ends in
    // the "not registered" message, while "00000123" loads order 123.
    const int n = numero.toInt(&ok);
    if (!executa([&] {
            if (ok && n > 0)
                o = FechamentoOS::carrega(n);
        }))
        return;
    // A refused order leaves nothing of a previous order behind: ordem_, the discount, the grid,
    // the totals and the client are all cleared.
    if (!o || (busca == Busca::Aberta && o->concluida)) {
        Mensagem(!o ? QStringLiteral("Ordem não está Cadastrada !!!") : QStringLiteral("Ordem já Fechada / Concluída !!!"),
                 kAtencaoOrdem, 48, this);
        ordem_.reset();
        desconto_.inicia(0);
        cdsOrdemDet_->close();
        limpaValores();
        limpaCliente();
        entraEstado(Estado::Entrada);
        FocaRecusado(edOrdem_);
        return;
    }
    ordem_ = std::move(o);
    // inicia starts the discount afresh from the new order's sum of lines.
    desconto_.inicia(ordem_->somaItens());
    executa([this] {
        cdsOrdemDet_->close();
        cdsOrdemDet_->setParam(QStringLiteral("PORD"), ordem_->ordem);
        cdsOrdemDet_->open();
    });
    mostraCliente();
    if (ordem_->concluida) {
        // called up to be seen (and printed) again: nothing can change
        mostraValores();
        for (QLineEdit* e : {edProduto_, edDescricao_, edQuantidade_, edValorUni_, edValorTot_})
            e->clear();
        entraEstado(Estado::Consulta);
        return;
    }
    // The labour line is priced before any product. The order's valorOrca is offered as its value.
    if (!ordem_->maoDeObra()) {
        novaMaoDeObra(ordem_->valorOrca);
        limpaValores();
        return;
    }
    mostraValores();
    NovoItem();
    edProduto_->setFocus();
}

// Reads the current order again after a write and reopens its lines. If the order is no longer
// found, the previous ordem_ is kept.
void TFrmFechaOS::recarrega()
{
    if (!ordem_)
        return;
    const int n = ordem_->ordem;
    executa([this, n] {
        std::optional<OrdemFechamento> o = FechamentoOS::carrega(n);
        if (o)
            ordem_ = std::move(o);
        cdsOrdemDet_->close();
        cdsOrdemDet_->setParam(QStringLiteral("PORD"), n);
        cdsOrdemDet_->open();
    });
    // Uses defineTotal, where loading an order and Cancelar use inicia. It runs even when the
    // reload failed, using the ordem_ still held.
    desconto_.defineTotal(ordem_->somaItens());
}

void TFrmFechaOS::limpaValores()
{
    for (QLineEdit* e : {edMaoObra_, edTotProd_, edDescPer_, edDescValor_, edValorTotal_})
        e->clear();
}

// The products total is the sum of lines minus the labour: a sum of 150,00 with labour of 100,00
// shows 50,00. The discount comes from desconto_ once one has been typed, and from the stored
// order otherwise.
void TFrmFechaOS::mostraValores()
{
    if (!ordem_)
        return;
    const qint64 total = ordem_->somaItens();
    const qint64 maoDeObra = ordem_->totalMaoDeObra();
    edMaoObra_->setText(formatos::FormatMoney(maoDeObra));
    edTotProd_->setText(formatos::FormatMoney(total - maoDeObra));
    if (desconto_.digitado()) {
        edDescPer_->setText(formatos::FormatMoney(desconto_.descPer()));
        edDescValor_->setText(desconto_.textoValor());
        edValorTotal_->setText(desconto_.textoLiquido());
    } else {
        edDescPer_->setText(formatos::FormatMoney(ordem_->descPer));
        edDescValor_->setText(formatos::FormatMoney(ordem_->valorDesc));
        // Net value = sum of lines − stored discount value: 150,00 − 15,00 shows 135,00.
        edValorTotal_->setText(formatos::FormatMoney(total - ordem_->valorDesc));
    }
}

void TFrmFechaOS::mostraCliente()
{
    limpaCliente();
    if (!ordem_)
        return;
    // A client code of 0 or less is shown as blank.
    edCliente_->setText(ordem_->cliente > 0 ? QString::number(ordem_->cliente) : QString());
    std::optional<ClienteOS> c;
    // When the lookup fails or finds nothing, the client fields stay cleared.
    executa([&] { c = FechamentoOS::cliente(ordem_->cliente); });
    if (!c)
        return;
    qobject_cast<QLineEdit*>(w_.value(QStringLiteral("EdNomCli")))->setText(c->nome);
    qobject_cast<QLineEdit*>(w_.value(QStringLiteral("EdEndereco")))->setText(c->endereco);
    qobject_cast<QLineEdit*>(w_.value(QStringLiteral("EdBairro")))->setText(c->bairro);
    qobject_cast<QLineEdit*>(w_.value(QStringLiteral("EdTel1")))->setText(c->telefone1);
    qobject_cast<QLineEdit*>(w_.value(QStringLiteral("EdTel2")))->setText(c->telefone2);
}

void TFrmFechaOS::limpaCliente()
{
    // EdCliente is cleared too, and BtnImprimirClick treats an empty EdCliente as no order
    // selected.
    for (const char* nome : {"EdCliente", "EdNomCli", "EdEndereco", "EdBairro", "EdTel1", "EdTel2"})
        qobject_cast<QLineEdit*>(w_.value(QString::fromLatin1(nome)))->clear();
}

// ---------------------------------------------------------------- lines

void TFrmFechaOS::NovoItem()
{
    edProduto_->clear();
    edDescricao_->clear();
    edValorUni_->clear();
    edValorTot_->clear();
    // Each new line starts with quantity 1.
    edQuantidade_->setText(QStringLiteral("1"));
    entraEstado(Estado::Item);
}

// Fills the line with the labour code and description and moves to MaoDeObra, where only the unit
// value can be typed. std::nullopt leaves the value blank.
void TFrmFechaOS::novaMaoDeObra(std::optional<qint64> valorUni)
{
    NovoItem();
    edProduto_->setText(CodigoMaoDeObra);
    edDescricao_->setText(DescricaoMaoDeObra);
    edValorUni_->setText(valorUni ? TextoSimples(*valorUni) : QString());
    // Comes after NovoItem's switch to Item, so this state is the one that stays.
    entraEstado(Estado::MaoDeObra);
    edValorUni_->setFocus();
}

void TFrmFechaOS::mostraProduto(const ProdutoOS& p)
{
    edProduto_->setText(p.codigo);
    edDescricao_->setText(p.descricao);
    edValorUni_->setText(TextoSimples(p.preco));
    // a product without a price is priced here
    edValorUni_->setEnabled(p.preco == 0);
    edQuantidade_->setFocus();
}

// Example: quantity 2 and unit value 12,50 show 25,00. The total stays blank while either field is
// blank or unreadable.
void TFrmFechaOS::atualizaTotalLinha()
{
    const LeituraValor q = LeCampoValor(edQuantidade_);
    const LeituraValor v = LeCampoValor(edValorUni_);
    // a total no line can hold is not shown (the line is refused at Enter)
    const qint64 total = q.lido() && v.lido() ? ItemOS::totalDe(v.valor, q.valor) : 0;
    edValorTot_->setText(q.lido() && v.lido() && TotalNaColuna(total) ? formatos::FormatMoney(total) : QString());
}

// Enter on an empty product code ends the typing of lines and opens the discount step.
void TFrmFechaOS::EdProdutoKeyPress()
{
    if (estado_ != Estado::Item)
        return;
    const QString codigo = edProduto_->text().trimmed();
    if (codigo.isEmpty()) {
        abreDesconto();
        return;
    }
    std::optional<ProdutoOS> p;
    if (!executa([&] { p = FechamentoOS::produto(codigo); }))
        return;
    if (!p) {
        Mensagem(QStringLiteral("Produto não Cadastrado"), kAtencao, 16, this);
        FocaRecusado(edProduto_);
        return;
    }
    mostraProduto(*p);
}

// Same Parametro exchange with the search form as pesquisaOrdem. It works only while a line is
// being typed.
void TFrmFechaOS::SbProdutoClick()
{
    if (estado_ != Estado::Item)
        return;
    Parametro.clear();
    AbreForm(QStringLiteral("TFrmPesqProduto"), this);
    const QString codigo = Parametro.trimmed();
    Parametro.clear();
    if (codigo.isEmpty())
        return;
    std::optional<ProdutoOS> p;
    if (!executa([&] { p = FechamentoOS::produto(codigo); }))
        return;
    if (!p) {
        Mensagem(QStringLiteral("Produto não está cadastrado"), QStringLiteral("Mensagem de Erro"), 16, this);
        return;
    }
    mostraProduto(*p);
}

// The product is looked up again from the code field, since the code may have been typed without
// Enter. When no product is found, gravaLinha gives the message.
void TFrmFechaOS::EdQuantidadeKeyPress()
{
    if (estado_ != Estado::Item)
        return;
    const QString codigo = edProduto_->text().trimmed();
    std::optional<ProdutoOS> p;
    if (!executa([&] { p = FechamentoOS::produto(codigo); }))
        return;
    if (p && p->preco == 0) {
        // the price of a product without one is typed in EdValorUni
        const LeituraValor v = LeCampoValor(edValorUni_);
        // A priceless product needs a nonzero value in an enabled EdValorUni. If the field is
        // still disabled, mostraProduto enables it before focus is sent there.
        if (!edValorUni_->isEnabled() || !v.lido() || v.valor == 0) {
            if (!edValorUni_->isEnabled())
                mostraProduto(*p);
            FocaRecusado(edValorUni_);
            return;
        }
    }
    // a product with its price: saved without a stock check
    gravaLinha(FechamentoOS::Origem::Quantidade);
}

// Enter on the unit value stores the line, both for a product line and for the labour line.
void TFrmFechaOS::EdValorUniKeyPress()
{
    if (estado_ != Estado::Item && estado_ != Estado::MaoDeObra)
        return;
    // A blank value becomes 0,00, so gravaLinha reads zero instead of refusing the field.
    if (edValorUni_->text().trimmed().isEmpty())
        edValorUni_->setText(QStringLiteral("0,00"));
    gravaLinha(FechamentoOS::Origem::ValorUnitario);
}

// Builds an ItemOS from the line fields, checks it and stores it through FechamentoOS::gravaItem.
// Then it reloads the order and starts a new line. It returns whether the line was stored, and
// every refusal puts focus on the field at fault.
bool TFrmFechaOS::gravaLinha(FechamentoOS::Origem origem)
{
    if (!ordem_)
        return false;
    ItemOS item;
    item.codigo = edProduto_->text().trimmed();
    std::optional<ProdutoOS> p;
    // maoDeObra() is decided from the code just set. The labour line skips the product lookup.
    if (!item.maoDeObra()) {
        if (!executa([&] { p = FechamentoOS::produto(item.codigo); }))
            return false;
        if (!p) {
            Mensagem(QStringLiteral("Produto não Cadastrado"), kAtencao, 16, this);
            FocaRecusado(edProduto_);
            return false;
        }
        item.descricao = p->descricao;
    } else {
        item.descricao = DescricaoMaoDeObra;
    }
    const LeituraValor quantidade = LeCampoValor(edQuantidade_);
    // recusado means text that is not a valid amount. A blank field and a quantity of 0 or less
    // get the separate "blank" message below.
    if (quantidade.recusado()) {
        Mensagem(TextoValorInvalido(quantidade.texto, QStringLiteral("QUANTIDADE")), kAtencao, 16, this);
        FocaRecusado(edQuantidade_);
        return false;
    }
    if (!quantidade.lido() || quantidade.valor <= 0) {
        Mensagem(QStringLiteral("Quantidade está em branco !!!"), kAtencao, 16, this);
        FocaRecusado(edQuantidade_);
        return false;
    }
    // the labour and products without a price take the value typed,
    // every other product its price
    if (item.maoDeObra() || p->preco == 0) {
        const LeituraValor valor = LeCampoValor(edValorUni_);
        if (!valor.lido()) {
            Mensagem(TextoValorInvalido(valor.texto, QStringLiteral("VALORUNI")), kAtencao, 16, this);
            FocaRecusado(edValorUni_->isEnabled() ? edValorUni_ : edQuantidade_);
            return false;
        }
        item.valorUni = valor.valor;
    } else {
        item.valorUni = p->preco;
    }
    item.quantidade = quantidade.valor;
    // a line total the column cannot hold, once rounded to the cent, is no line
    item.valorTotal = ItemOS::totalDe(item.valorUni, item.quantidade);
    if (!TotalNaColuna(item.valorTotal)) {
        Mensagem(QStringLiteral("Valor Total do item é grande demais"), kAtencao, 16, this);
        FocaRecusado(edQuantidade_);
        return false;
    }
    edValorTot_->setText(formatos::FormatMoney(item.valorTotal));

    // The result from gravaItem chooses the outcome. Every refusal keeps the typed line on screen
    // so it can be corrected.
    FechamentoOS::Resultado r = FechamentoOS::Resultado::Gravado;
    if (!executa([&] { r = FechamentoOS::gravaItem(ordem_->ordem, item, origem); }))
        return false;
    switch (r) {
    case FechamentoOS::Resultado::Gravado:
        break;
    case FechamentoOS::Resultado::EstoqueInsuficiente:
        Mensagem(QStringLiteral("Quantidade em Estoque está Insuficiente !!!"), kAtencao, 16, this);
        FocaRecusado(edQuantidade_);
        return false;
    case FechamentoOS::Resultado::Duplicado:
        Mensagem(QStringLiteral("Produto já Cadastrado"), kAtencao, 16, this);
        FocaRecusado(edProduto_);
        return false;
    case FechamentoOS::Resultado::TotalGrandeDemais:
        Mensagem(QStringLiteral("Valor Total da Ordem é grande demais"), kAtencao, 16, this);
        FocaRecusado(edValorUni_->isEnabled() ? edValorUni_ : edQuantidade_);
        return false;
    default:
        // concluded at another workstation meanwhile
        Mensagem(QStringLiteral("Ordem já Fechada / Concluída !!!"), kAtencaoOrdem, 48, this);
        // The order is shown again read-only, as in Consulta.
        recarrega();
        mostraValores();
        entraEstado(Estado::Consulta);
        return false;
    }
    recarrega();
    mostraValores();
    NovoItem();
    edProduto_->setFocus();
    return true;
}

// ---------------------------------------------------------------- discount

void TFrmFechaOS::abreDesconto()
{
    if (desconto_.digitado()) {
        edDescPer_->setText(desconto_.textoPercentual());
        edDescValor_->setText(TextoSimples(desconto_.valor()));
    } else if (ordem_) {
        edDescPer_->setText(TextoSimples(ordem_->descPer));
        edDescValor_->setText(TextoSimples(ordem_->valorDesc));
    }
    motorDesconto_ = nullptr;
    entraEstado(Estado::Desconto);
    edDescPer_->setFocus();
}

// Esc goes back to typing lines. Whatever was typed stays in desconto_.
void TFrmFechaOS::fechaDesconto()
{
    entraEstado(Estado::Item);
    edProduto_->setFocus();
}

// Each user edit makes its field the driver and passes the text to desconto_. The other field and
// the net value are refreshed only when the text is accepted and not blank and the order total is
// not zero.
void TFrmFechaOS::descontoDigitado(QLineEdit* edit)
{
    motorDesconto_ = edit;
    const QString texto = edit->text().trimmed();
    if (edit == edDescPer_) {
        if (!desconto_.digitaPercentual(texto) || texto.isEmpty() || desconto_.total() == 0)
            return;
    } else {
        if (!desconto_.digitaValor(texto) || texto.isEmpty() || desconto_.total() == 0)
            return;
    }
    mostraDesconto(edit);
}

// The driving edit keeps the user's text as typed. With nullptr both fields are rewritten from
// desconto_.
void TFrmFechaOS::mostraDesconto(QLineEdit* motor)
{
    if (motor != edDescPer_)
        edDescPer_->setText(desconto_.textoPercentual());
    if (motor != edDescValor_)
        edDescValor_->setText(desconto_.textoValor());
    edValorTotal_->setText(desconto_.textoLiquido());
}

// Returns true when the verdict refuses the discount. In that case the discount is reset to zero,
// both edits are cleared, the net value is rewritten and focus goes to the value field.
bool TFrmFechaOS::recusaDesconto(DescontoOS::Veredito v)
{
    if (v == DescontoOS::Veredito::Aceito)
        return false;
    Mensagem(v == DescontoOS::Veredito::SemAutorizacao
                 ? QStringLiteral("Desconto Superior a 10% somente com autorização do Gerente !!!")
                 : QStringLiteral("Desconto Superior ao Valor Total da Ordem !!!"),
             QStringLiteral("Atenção"), 48, this);
    desconto_.zera();
    edDescPer_->clear();
    edDescValor_->clear();
    edValorTotal_->setText(desconto_.textoLiquido());
    motorDesconto_ = nullptr;
    FocaRecusado(edDescValor_);
    return true;
}

bool TFrmFechaOS::recusaNumeroDesconto()
{
    // what the driving edit holds is what is given: a text that is no
    // amount stops here, before anything is settled or saved
    if (!motorDesconto_)
        return false;
    const LeituraValor leitura = LeCampoValor(motorDesconto_);
    if (!leitura.recusado())
        return false;
    const QString texto = leitura.texto;
    const QString campo = motorDesconto_ == edDescPer_ ? QStringLiteral("DESCPER") : QStringLiteral("VALORDESC");
    Mensagem(TextoValorInvalido(texto, campo), kAtencao, 16, this);
    FocaRecusado(motorDesconto_);
    return true;
}

// Enter on a field that is not the driver, or on a blank field, only moves focus on. Enter on the
// driver applies the text again, checks that it is a number, checks the limit for the current
// user, shows the result and then moves on.
void TFrmFechaOS::EdDescKeyPress(QLineEdit* edit, int key)
{
    if (estado_ != Estado::Desconto)
        return;
    if (key == Qt::Key_Escape) {
        fechaDesconto();
        return;
    }
    if (!EhTeclaEnter(key))
        return;
    // Esc was handled above, so only Enter gets this far.
    if (edit != motorDesconto_ || edit->text().trimmed().isEmpty()) {
        ProximoCampo(edit);
        return;
    }
    descontoDigitado(edit);
    if (recusaNumeroDesconto())
        return;
    if (recusaDesconto(desconto_.confere(gerente())))
        return;
    mostraDesconto(edit);
    ProximoCampo(edit);
}

// ---------------------------------------------------------------- closing

void TFrmFechaOS::BtnSalvarClick()
{
    // Works only in the discount step with an order loaded.
    if (!ordem_ || estado_ != Estado::Desconto)
        return;
    // A code still in the product field is stored as a line instead. The user must press Salvar
    // again to go on.
    if (!edProduto_->text().trimmed().isEmpty()) {
        gravaLinha(FechamentoOS::Origem::ValorUnitario);
        return;
    }
    if (recusaNumeroDesconto())
        return;
    std::optional<int> caixa;
    // The terminal's cash register is looked up. Without one the user is asked whether to
    // continue; any reply other than 6 stops the save.
    if (!executa([&] { caixa = FechamentoOS::caixaDoTerminal(TerminalNumero()); }))
        return;
    if (!caixa) {
        Mensagem(QStringLiteral("Terminal não possui Caixa"), kAtencao, 16, this);
        if (Mensagem(QStringLiteral("Continuar sem Caixa ?"), kConfirmacao, 36, this) != 6)
            return;
    }
    // Settles the discount against the stored values before anything is written. A refusal stops
    // the save.
    if (recusaDesconto(desconto_.liquida(ordem_->descPer, ordem_->valorDesc, gerente())))
        return;
    mostraDesconto(nullptr);

    if (!ordem_->concluida
        && Mensagem(QStringLiteral("Deseja Fechar Ordem de Serviço ?"), kConfirmacao, 36, this) == 6) {
        // nothing is written until the payment form is confirmed
        cbForma_->setCurrentIndex(-1);
        entraEstado(Estado::Pagamento);
        cbForma_->setFocus();
        return;
    }
    // the order stays open with its discount saved
    FechamentoOS::Resultado r = FechamentoOS::Resultado::Gravado;
    // The order stays open. Only the discount percentage and value are written.
    if (!executa([&] { r = FechamentoOS::gravaDesconto(ordem_->ordem, desconto_.descPer(), desconto_.valor()); }))
        return;
    // The total shrank in the meantime. The order is reloaded and the discount refused, with the
    // edits cleared.
    if (r == FechamentoOS::Resultado::MaiorQueTotal) {
        recarrega();
        recusaDesconto(DescontoOS::Veredito::MaiorQueTotal);
        return;
    }
    if (r == FechamentoOS::Resultado::OrdemFechada)
        Mensagem(QStringLiteral("Ordem já Fechada / Concluída !!!"), kAtencaoOrdem, 48, this);
    recarrega();
    edProduto_->clear();
    entraEstado(Estado::Entrada);
    edOrdem_->setFocus();
}

// Prints the order. An open order first has its discount settled and saved; the user can ask for a
// budget print, and otherwise may close the order afterwards.
void TFrmFechaOS::BtnImprimirClick()
{
    // An empty client code counts as no order selected, since limpaCliente runs on every reset.
    if (!ordem_ || edCliente_->text().isEmpty()) {
        Mensagem(QStringLiteral("Não há Ordem Selecionada !!!"), QStringLiteral("Mensagem de Erro"), 16, this);
        return;
    }
    if (estado_ != Estado::Item && estado_ != Estado::Desconto && estado_ != Estado::Consulta)
        return;
    const bool aberta = !ordem_->concluida;
    // TipoImpressao is set to "Orçamento" only when a budget is asked for. Every exit path below
    // clears it.
    TipoImpressao.clear();
    if (aberta && Mensagem(QStringLiteral("Imprimir um Orçamento ? "), QStringLiteral("Forma de Impressão"), 36, this) == 6)
        TipoImpressao = QStringLiteral("Orçamento");

    if (aberta) {
        // the discount is settled and saved (the order stays open); the
        // line being typed is dropped
        if (recusaNumeroDesconto() || recusaDesconto(desconto_.liquida(ordem_->descPer, ordem_->valorDesc, gerente()))) {
            TipoImpressao.clear();
            return;
        }
        mostraDesconto(nullptr);
        FechamentoOS::Resultado r = FechamentoOS::Resultado::Gravado;
        if (!executa([&] { r = FechamentoOS::gravaDesconto(ordem_->ordem, desconto_.descPer(), desconto_.valor()); })) {
            TipoImpressao.clear();
            return;
        }
        recarrega();
        if (r == FechamentoOS::Resultado::MaiorQueTotal) {
            TipoImpressao.clear();
            recusaDesconto(DescontoOS::Veredito::MaiorQueTotal);
            return;
        }
        if (r == FechamentoOS::Resultado::OrdemFechada) {
            TipoImpressao.clear();
            Mensagem(QStringLiteral("Ordem já Fechada / Concluída !!!"), kAtencaoOrdem, 48, this);
            mostraValores();
            entraEstado(Estado::Consulta);
            return;
        }
    }

    // A concluded order is printed as stored; an open one after its discount was saved and
    // reloaded above.
    PedidoImpressaoFechamento pedido;
    pedido.ordem = ordem_->ordem;
    pedido.emissao = AgoraSistema().date();
    pedido.valorDesc = ordem_->valorDesc;
    ImprimeFechamento(this, pedido);

    // Closing is offered only after a print that is not a budget.
    if (aberta && TipoImpressao.isEmpty()
        && Mensagem(QStringLiteral("Deseja Fechar Ordem de Serviço ?"), kConfirmacao, 36, this) == 6) {
        // written at Ok, as a closing from Salvar
        cbForma_->setCurrentIndex(-1);
        entraEstado(Estado::Pagamento);
        cbForma_->setFocus();
    } else if (aberta) {
        mostraValores();
        NovoItem();
        edProduto_->setFocus();
    }
    TipoImpressao.clear();
}

// Writes the closing through FechamentoOS::fecha with the settled discount and the receipt data.
// An order closed elsewhere meanwhile only produces the warning, and both paths then return to
// order entry.
void TFrmFechaOS::BtnOkClick()
{
    if (!ordem_ || estado_ != Estado::Pagamento)
        return;
    Recebimento r;
    r.usuario = Usuario;
    r.quando = AgoraSistema();
    // Without a chosen form, the receipt gets an empty forma.
    r.forma = cbForma_->currentIndex() >= 0 ? cbForma_->currentText() : QString();
    FechamentoOS::Resultado res = FechamentoOS::Resultado::Gravado;
    if (!executa([&] {
            r.terminal = TerminalNumero();
            res = FechamentoOS::fecha(ordem_->ordem, desconto_.descPer(), desconto_.valor(), r);
        }))
        return; // nothing was written: the payment can be confirmed again
    if (res == FechamentoOS::Resultado::MaiorQueTotal) {
        // lines removed elsewhere meanwhile: the discount is given again
        recarrega();
        mostraValores();
        entraEstado(Estado::Desconto);
        recusaDesconto(DescontoOS::Veredito::MaiorQueTotal);
        return;
    }
    if (res == FechamentoOS::Resultado::OrdemFechada)
        Mensagem(QStringLiteral("Ordem já Fechada / Concluída !!!"), kAtencaoOrdem, 48, this);
    recarrega();
    edProduto_->clear();
    entraEstado(Estado::Entrada);
    edOrdem_->setFocus();
}

// Opens the line edit form for the loaded order, which is passed through the global NumOrdem. The
// grid's dataset stays closed while that form runs. FechamentoOS::ressoma then runs for the order,
// and the order is reloaded.
void TFrmFechaOS::BtnExcAltProClick()
{
    if (!ordem_)
        return;
    if (ordem_->concluida) {
        Mensagem(QStringLiteral("Ordem já Concluida"), QStringLiteral("Operação não é possível"), 48, this);
        return;
    }
    NumOrdem = ordem_->ordem;
    cdsOrdemDet_->close();
    AbreForm(QStringLiteral("TFrmAltExcSai"), this);
    NumOrdem = 0;
    FechamentoOS::Resultado r = FechamentoOS::Resultado::Gravado;
    // A failure here is shown but not stopped on; the reload and the checks below still run.
    executa([&] { r = FechamentoOS::ressoma(ordem_->ordem); });
    recarrega();
    if (r == FechamentoOS::Resultado::OrdemFechada) {
        Mensagem(QStringLiteral("Ordem já Fechada / Concluída !!!"), kAtencaoOrdem, 48, this);
        mostraValores();
        entraEstado(Estado::Consulta);
        return;
    }
    if (ordem_->maoDeObra()) {
            mostraValores();
        NovoItem();
        edProduto_->setFocus();
        return;
    }
    // the labour line was removed: a new one is priced
    novaMaoDeObra(std::nullopt);
    mostraValores();
}

// Clears the line and the client and returns to order entry. ordem_ stays loaded, but a discount
// typed and not saved is replaced by a fresh one.
void TFrmFechaOS::BtnCancelarClick()
{
    edProduto_->clear();
    edDescricao_->clear();
    edValorUni_->clear();
    edValorTot_->clear();
    if (ordem_ && desconto_.digitado()) {
        // a discount typed and not saved is dropped
        desconto_.inicia(ordem_->somaItens());
        mostraValores();
    }
    limpaCliente();
    entraEstado(Estado::Entrada);
    edOrdem_->setFocus();
}

void TFrmFechaOS::BtnSairClick()
{
    close();
}

void TFrmFechaOS::closeEvent(QCloseEvent* e)
{
    // leaving drops the line being typed and an unconfirmed closing; what
    // was confirmed is already stored
    if (estado_ == Estado::Pagamento)
        entraEstado(Estado::Entrada);
    QDialog::closeEvent(e);
}

// ---------------------------------------------------------------- keys

void TFrmFechaOS::FormKeyDown(int key)
{
    if (key == Qt::Key_F2 && sbOrdem_->isEnabled())
        pesquisaOrdem(Busca::Qualquer);
    else if (key == Qt::Key_F3 && sbProduto_->isEnabled())
        SbProdutoClick();
}

// Moves focus to the next widget in the focus chain that accepts Tab and is enabled, visible and
// not read-only. Widgets of other windows and children of de are skipped. The walk stops after 500
// steps, or when it comes back to de.
void TFrmFechaOS::ProximoCampo(QWidget* de)
{
    QWidget* w = de;
    for (int passos = 0; passos < 500; ++passos) {
        w = w->nextInFocusChain();
        if (!w || w == de)
            return;
        if (w->window() != this || de->isAncestorOf(w))
            continue;
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(this))
            continue;
        if (auto* e = qobject_cast<QLineEdit*>(w); e && e->isReadOnly())
            continue;
        w->setFocus(Qt::TabFocusReason);
        return;
    }
}

bool TFrmFechaOS::eventFilter(QObject* obj, QEvent* ev)
{
    // FocusIn is not consumed; it only records which discount edit drives.
    if (ev->type() == QEvent::FocusIn && (obj == edDescPer_ || obj == edDescValor_)) {
        // the discount edit entered is the one that drives
        motorDesconto_ = static_cast<QLineEdit*>(obj);
        return false;
    }
    if (ev->type() != QEvent::KeyPress)
        return QDialog::eventFilter(obj, ev);
    const int key = static_cast<QKeyEvent*>(ev)->key();
    // F2 and F3 are consumed from every filtered widget, so no child acts on them itself.
    if (key == Qt::Key_F2 || key == Qt::Key_F3) {
        FormKeyDown(key);
        return true;
    }
    // Only Enter and Esc are taken from the discount edits. Every other key reaches the edit for
    // normal typing.
    if (obj == edDescPer_ || obj == edDescValor_) {
        if (EhTeclaEnter(key) || key == Qt::Key_Escape) {
            EdDescKeyPress(static_cast<QLineEdit*>(obj), key);
            return true;
        }
        return false;
    }
    // Enter in any other widget is left to that widget.
    if (!EhTeclaEnter(key))
        return false;
    if (obj == edOrdem_)
        EdOrdemKeyPress();
    else if (obj == edProduto_)
        EdProdutoKeyPress();
    else if (obj == edQuantidade_)
        EdQuantidadeKeyPress();
    else if (obj == edValorUni_)
        EdValorUniKeyPress();
    else
        return false;
    return true;
}

// Handles keys that reach the dialog itself rather than a filtered child.
void TFrmFechaOS::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F2 || e->key() == Qt::Key_F3) {
        FormKeyDown(e->key());
        e->accept();
        return;
    }
    // Esc does not close the form
    if (e->key() == Qt::Key_Escape) {
        // Accepting Esc here keeps QDialog from rejecting, and so closing, the form.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}
