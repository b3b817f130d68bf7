/*
 * TFrmOrdem is the service-order dialog. Its order tab has the client header, one of four data
 * panels picked by the configuration's TIPO, the solution and notes memos, navigation and action
 * buttons and a status bar; history and attachments tabs follow. Datasets over ORDEM, ORDEM_ANEXO,
 * ORDEMDET, HISTORICO, RETORNO and ORDEM_DOC all take the order number as parameter, and
 * aposMudarOrdem reopens the dependent ones whenever the current order changes. Controls are
 * registered under their object names and bound to columns through name tables. Database errors
 * raised inside handlers run through executa, which shows them as a message.
 */
#include "ordem.h"

#include "campovalor.h"

#include "bmsxpbutton.h"
#include "controlesordem.h"
#include "databinder.h"
#include "database.h"
#include "datagrid.h"
#include "dataset.h"
#include "digitacao.h"
#include "dorviktwain.h"
#include "gravalog.h"
#include "impressaoordem.h"
#include "textprint.h"
#include "regrasordem.h"
#include "rotinas.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedLayout>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Choices of the three STATUS combos (panels 1, 2 and 4).
const QStringList kStatus = {QStringLiteral("Execução"), QStringLiteral("Garantia"), QStringLiteral("Orçamento"),
                             QStringLiteral("Retorno")};
// The two values CONCLUIDO takes; the item routines treat an order as concluded when it holds
// "SIM".
const QStringList kConcluido = {QStringLiteral("NAO"), QStringLiteral("SIM")};
// Fixed choices of the vehicle panel's fuel type and fuel level combos.
const QStringList kTipoComb = {QStringLiteral("Alcool"),   QStringLiteral("Bio-Diesel"),  QStringLiteral("Diesel"),
                               QStringLiteral("Elétrico"), QStringLiteral("Flex"),        QStringLiteral("Gás Natural"),
                               QStringLiteral("Gasolina"), QStringLiteral("Tetra-Fuel")};
const QStringList kQtdComb = {QStringLiteral("1/2"), QStringLiteral("1/4"), QStringLiteral("3/4"), QStringLiteral("Cheio"),
                              QStringLiteral("Vazio")};

// Check-list of the vehicle panel: column and caption.
struct ItemChecklist {
    // ORDEM_ANEXO column bound to the check box; it also forms the box's object name, "chk"
    // followed by the column.
    const char* campo;
    const char* texto;
};
// The three groups of the vehicle check-list, laid out side by side in plAcessorio_.
const ItemChecklist kFerramentas[] = {{"FER001", "Macaco"}, {"FER002", "Chave de Roda"}, {"FER003", "Triangulo"},
                                      {"FER004", "Mão Força"}, {"FER005", "Lanterna"}};
const ItemChecklist kAcessorios[] = {{"ACE001", "Tapetes"}, {"ACE002", "Som CD/DVD"}, {"ACE003", "Exintor"},
                                     {"ACE004", "Estepe"}, {"ACE005", "Alarme"}};
const ItemChecklist kLataria[] = {{"LAT001", "Arranhado"}, {"LAT002", "Amassado"}, {"LAT003", "Mossas"}};

// Bound controls of each panel: control, column, upper case, mask.
struct Ligacao {
    // Object name of the control the row binds, which must match a name given in montaPainel01-04;
    // a name not found binds nothing.
    const char* controle;
    // ORDEM column bound to the control; it is also stored as the control's "campo" property for
    // limitaTamanhos.
    const char* campo;
    bool maiusculas;
    // Display mask, empty for none.
    const char* mascara;
};
// Mask of the budget value edits of panels 2 and 4.
const char* const kDinheiro = "###,##0.00";

// Panel 1 (appliances): every control bound to a column of the ORDEM row.
const Ligacao kPainel01[] = {
    {"CBTecnico", "TECNICO", false, ""},       {"CBAparelho", "APARELHO", false, ""},
    {"EdMarca", "MARCA", true, ""},            {"EdModelo", "MODELO", true, ""},
    {"EdSerie", "SERIE", true, ""},            {"EdSSN", "SSN", true, ""},
    {"EdNS", "NS", true, ""},                  {"edCodAdcional", "CODADCIONAL", true, ""},
    {"EdAutoriza", "AUTORIZADOR", true, ""},   {"EdEntrada", "DATAENTRADA", false, ""},
    {"CbStatus", "STATUS", false, ""},         {"EdColmeia", "COLMEIA", false, ""},
    {"EdSolucao", "DATASOLUCAO", false, ""},   {"EdDtaVenda", "DATAVENDA", false, ""},
    {"EdNotaFiscal", "NNFISCAL", false, ""},   {"EdEmitente", "EMITENTENF", true, ""},
    {"CBConcluido", "CONCLUIDO", false, ""},   {"EdProblema", "PROBLEMA", false, ""},
};
// Panel 2 (vehicles) reuses the appliance columns for other data: the plate is kept in SSN, the
// chassis in SERIE and the colour in NS. The interior defects and the check-list are bound
// separately to ORDEM_ANEXO.
const Ligacao kPainel02[] = {
    {"EdVeiAutorizador", "AUTORIZADOR", true, ""}, {"EdVeiDataEntrada", "DATAENTRADA", false, ""},
    {"EdPlacaVeiculo", "SSN", true, ""},           {"EdChassi", "SERIE", true, ""},
    {"EdCorVeiculo", "NS", true, ""},              {"EdVeiMarca", "MARCA", true, ""},
    {"EdVeiModelo", "MODELO", true, ""},           {"cbVeiAparelho", "APARELHO", false, ""},
    {"edAnoVeiculo", "ANO_VEICULO", false, ""},    {"edKm", "KM", false, ""},
    {"CbTipoComb", "TIP_COMB", false, ""},         {"CbVeiComb", "COMBUSTIVEL", false, ""},
    {"EdVeiDataSolucao", "DATASOLUCAO", false, ""}, {"CbVeiConcluido", "CONCLUIDO", false, ""},
    {"CbVeiStatus", "STATUS", false, ""},          {"EdVeiProblema", "PROBLEMA", false, ""},
    {"EdValorOrca", "VALOR_ORCA", false, kDinheiro},
};
// Panel 3 binds only the four service description lines; its items are bound through bindItens_ to
// ORDEMDET.
const Ligacao kPainel03[] = {
    {"edObserva02", "OBSERVA02", false, ""}, {"edObserva03", "OBSERVA03", false, ""},
    {"edObserva04", "OBSERVA04", false, ""}, {"edObserva05", "OBSERVA05", false, ""},
};
// Panel 4 binds the same columns as panel 1, except SSN, plus VALOR_ORCA. COLMEIA is shown there
// under the caption "Localização".
const Ligacao kPainel04[] = {
    {"cbTecnico04", "TECNICO", false, ""},      {"cbAparelho04", "APARELHO", false, ""},
    {"edMarca04", "MARCA", true, ""},           {"edModelo04", "MODELO", true, ""},
    {"edSerie04", "SERIE", true, ""},           {"DBEdit7", "NS", true, ""},
    {"edOriginal04", "CODADCIONAL", true, ""},  {"edAutoriza04", "AUTORIZADOR", true, ""},
    {"edEntrada04", "DATAENTRADA", false, ""},  {"cdStatus04", "STATUS", false, ""},
    {"edColmeia04", "COLMEIA", false, ""},      {"edSolucao04", "DATASOLUCAO", false, ""},
    {"DBEdit14", "DATAVENDA", false, ""},       {"edNf04", "NNFISCAL", false, ""},
    {"edEmitenf04", "EMITENTENF", true, ""},    {"cbConcluido04", "CONCLUIDO", false, ""},
    {"edproblema04", "PROBLEMA", false, ""},    {"edValor04", "VALOR_ORCA", false, kDinheiro},
};

// Adds "caption" above a control in a grid cell.
void rotulado(QGridLayout* g, int linha, int coluna, const QString& texto, QWidget* w, int colunas = 1)
{
    // The label takes the control's parent, so `w` must already have one. The buddy link moves
    // focus to `w` when the label's mnemonic is used, and `colunas` lets the cell span several
    // grid columns.
    auto* caixa = new QVBoxLayout;
    caixa->setSpacing(1);
    auto* l = new QLabel(texto, w->parentWidget());
    l->setBuddy(w);
    caixa->addWidget(l);
    caixa->addWidget(w);
    g->addLayout(caixa, linha, coluna, 1, colunas);
}

} // namespace

// The order of construction matters. The datasets and binders exist before montaTela binds
// controls to them, and tipo_ is read before montaTela picks the panel and its bindings.
// FormCreate then opens the last order once the screen is complete.
TFrmOrdem::TFrmOrdem(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmOrdem"));
    setWindowTitle(QStringLiteral("Ordem de Serviço"));

    // Set up as the order print's TextPrint1; BtnImprimir prints through it.
    textPrint1_ = new TTextPrint(this);
    textPrint1_->setObjectName(QStringLiteral("TextPrint1"));
    ConfiguraTextPrintOrdem(*textPrint1_);

    Connection& conn = Conexao();
    // Each dataset is opened with the order number bound to its parameter, by abreOrdem,
    // carregaAnexo and aposMudarOrdem.
    cdsOrdem_ = new DataSet(conn, QStringLiteral("select * from ORDEM where ORDEM = :PORD"), this);
    cdsOrdem_->setObjectName(QStringLiteral("CdsOrdem"));
    cdsOrdemAnexo_ = new DataSet(conn, QStringLiteral("Select * from ORDEM_ANEXO where Ordem = :PORD"), this);
    cdsOrdemAnexo_->setObjectName(QStringLiteral("cdsOrdemAnexo"));
    cdsOrdemDet_ = new DataSet(conn, QStringLiteral("Select * from ORDEMDET where CODORDEM = :pcod"), this);
    cdsOrdemDet_->setObjectName(QStringLiteral("CdsOrdemDet"));
    cdsHistorico_ = new DataSet(conn, QStringLiteral("Select * from HISTORICO where Ordem = :POrd"), this);
    cdsHistorico_->setObjectName(QStringLiteral("cdsHistorico"));
    cdsRetorno_ = new DataSet(conn, QStringLiteral("Select * from RETORNO where ORDEM = :PORD"), this);
    cdsRetorno_->setObjectName(QStringLiteral("cdsRetorno"));
    // the list of documents leaves their pictures in the database
    cdsOrdemDoc_ = new DataSet(
        conn, QStringLiteral("select ORDEM, NRDOC, DATA, HORA, USUARIO from ORDEM_DOC where ORDEM = :POrd order by NRDOC"),
        this);
    cdsOrdemDoc_->setObjectName(QStringLiteral("cdsOrdemDoc"));
    dorvikTwain_ = new TDorvikTwain(this);
    dorvikTwain_->setObjectName(QStringLiteral("DorvikTwain"));
    // The scanner's acquisition events go to the form's handler with the same arguments, including
    // `cancel` by reference, so the handler can stop the acquisition.
    dorvikTwain_->OnTwainAcquire = [this](TDorvikTwain* sender, int index, const QImage& image, bool& cancel) {
        DorvikTwainTwainAcquire(sender, index, image, cancel);
    };
    // One binder per dataset: the order row, its check-list row, its history, its return reason
    // and its item lines.
    bindOrdem_ = new DataBinder(cdsOrdem_, this);
    bindAnexo_ = new DataBinder(cdsOrdemAnexo_, this);
    bindHistorico_ = new DataBinder(cdsHistorico_, this);
    bindRetorno_ = new DataBinder(cdsRetorno_, this);
    bindItens_ = new DataBinder(cdsOrdemDet_, this);

    // Deleting an order asks for confirmation, and ConfirmaExclusao's answer decides whether the
    // deletion goes on.
    cdsOrdem_->beforeDelete = [this] {
        return ConfirmaExclusao(QStringLiteral("Deseja Realmente Excluir o Registro"), QStringLiteral("Confirme Exclusão"),
                                36, this);
    };
    // The documents dataset shares the same callback, so removing an attachment asks the same
    // question.
    cdsOrdemDoc_->beforeDelete = cdsOrdem_->beforeDelete;

    // A missing configuration row or a non-numeric TIPO reads as 0. With 0 no panel shows and no
    // panel table is bound.
    tipo_ = configuracao(QStringLiteral("TIPO")).toInt();
    montaTela();
    FormCreate();
    // The filter is installed on the whole application once the screen is built; the destructor
    // removes it before anything else goes.
    qApp->installEventFilter(this);
}

TFrmOrdem::~TFrmOrdem()
{
    qApp->removeEventFilter(this);
    delete pgOrdem_; // the controls go before the datasets they show
}

// ---------------------------------------------------------------- screen

QLineEdit* TFrmOrdem::novoEdit(QWidget* pai, const QString& nome)
{
    // Kept under its object name, the key that the binding tables and the handlers look controls
    // up by.
    auto* e = new QLineEdit(pai);
    e->setObjectName(nome);
    w_.insert(nome, e);
    return e;
}

QComboBox* TFrmOrdem::novoCombo(QWidget* pai, const QString& nome, const QStringList& itens, bool editavel)
{
    auto* c = new QComboBox(pai);
    c->setObjectName(nome);
    c->setEditable(editavel);
    // Text typed into an editable combo is never added as a new item, so the list stays the one
    // preencheListas loads.
    if (editavel)
        c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(itens);
    // Starts with nothing selected instead of the first item, so an empty column shows empty.
    c->setCurrentIndex(-1);
    w_.insert(nome, c);
    return c;
}

QPushButton* TFrmOrdem::novoBotao(QWidget* pai, const QString& nome, const QString& texto)
{
    auto* b = new TBmsXPButton(texto, pai);
    b->setObjectName(nome);
    // With autoDefault off, Enter inside the dialog never presses a button; Enter stays free to
    // move between data controls.
    b->setAutoDefault(false);
    b->setDefault(false);
    w_.insert(nome, b);
    return b;
}

void TFrmOrdem::montaTela()
{
    // The page control comes first: the shared field routines leave a
    // form's first component alone.
    pgOrdem_ = new QTabWidget(this);
    pgOrdem_->setObjectName(QStringLiteral("pgOrdem"));
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(4, 4, 4, 4);
    raiz->addWidget(pgOrdem_);

    tsOrdem_ = new QWidget;
    tsOrdem_->setObjectName(QStringLiteral("tsOrdem"));
    pgOrdem_->addTab(tsOrdem_, QStringLiteral("Ordem Serviço - F3"));
    auto* ordem = new QVBoxLayout(tsOrdem_);

    // order and client
    auto* topo = new QGridLayout;
    // Read-only: the order number comes from the record and is shown as 8 digits (see the ORDEM
    // binding below).
    auto* edOrdem = novoEdit(tsOrdem_, QStringLiteral("EdOrdem"));
    edOrdem->setReadOnly(true);
    rotulado(topo, 0, 0, QStringLiteral("Ordem"), edOrdem);
    auto* edCliente = novoEdit(tsOrdem_, QStringLiteral("EdCliente"));
    // Client codes are typed as up to 8 digits, the same width aposMudarOrdem pads them to.
    edCliente->setMaxLength(8);
    edCliente->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edCliente));
    rotulado(topo, 0, 1, QStringLiteral("Cliente"), edCliente);
    auto* sbCliente = new QToolButton(tsOrdem_);
    sbCliente->setObjectName(QStringLiteral("SbCliente"));
    sbCliente->setText(QStringLiteral("..."));
    sbCliente->setToolTip(QStringLiteral("Consulta Cliente (F2)"));
    // Without focus, Tab and Enter skip the lookup button; FormCreate also starts it disabled.
    sbCliente->setFocusPolicy(Qt::NoFocus);
    w_.insert(sbCliente->objectName(), sbCliente);
    topo->addWidget(sbCliente, 0, 2, Qt::AlignBottom);
    auto* edNomCli = novoEdit(tsOrdem_, QStringLiteral("EdNomCli"));
    rotulado(topo, 0, 3, QStringLiteral("Nome"), edNomCli, 3);
    auto* edEndereco = novoEdit(tsOrdem_, QStringLiteral("EdEndereco"));
    rotulado(topo, 1, 0, QStringLiteral("Endereço"), edEndereco, 3);
    auto* edBairro = novoEdit(tsOrdem_, QStringLiteral("EdBairro"));
    rotulado(topo, 1, 3, QStringLiteral("Bairro"), edBairro);
    auto* edTel1 = novoEdit(tsOrdem_, QStringLiteral("EdTel1"));
    rotulado(topo, 1, 4, QStringLiteral("Telefone"), edTel1);
    auto* edTel2 = novoEdit(tsOrdem_, QStringLiteral("EdTel2"));
    rotulado(topo, 1, 5, QStringLiteral("Telefone"), edTel2);
    // The client's name, address, district and phones are display only, filled by mostraCliente
    // and cleared by limpaCliente.
    for (QLineEdit* e : {edNomCli, edEndereco, edBairro, edTel1, edTel2}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    topo->setColumnStretch(3, 3);
    ordem->addLayout(topo);

    // the four data panels: exactly one shows (none for an unknown type)
    auto* meio = new QWidget(tsOrdem_);
    // The stacked layout shows one page at a time; all four panels are built whichever one shows.
    auto* pilha = new QStackedLayout(meio);
    paineis_[0] = montaPainel01();
    paineis_[1] = montaPainel02();
    paineis_[2] = montaPainel03();
    paineis_[3] = montaPainel04();
    // Every panel's date edits get the date entry, including those of panels that stay hidden.
    for (QLineEdit* data : std::as_const(datas_))
        InstalaDigitacao(data, Digitacao::Data);
    // The panels are built without a parent and moved into the stack here. Their controls and
    // labels keep the panel as parent.
    for (QWidget* p : paineis_) {
        p->setParent(meio);
        pilha->addWidget(p);
    }
    auto* nenhum = new QWidget(meio);
    pilha->addWidget(nenhum);
    // With tipo_ 3, for example, paineis_[2] shows; a value outside 1-4 shows the blank page.
    pilha->setCurrentWidget(tipo_ >= 1 && tipo_ <= 4 ? paineis_[tipo_ - 1] : nenhum);
    ordem->addWidget(meio, 1);

    // solution and notes
    auto* rodape = new QGridLayout;
    // MemoLimitado is bound below as a QPlainTextEdit; typing stops at 50 characters for the
    // solution and at 80 for the notes.
    auto* memSolucao = new MemoLimitado(tsOrdem_);
    memSolucao->setObjectName(QStringLiteral("MemSolucao"));
    memSolucao->setMaxLength(50);
    memSolucao->setFixedHeight(44);
    w_.insert(memSolucao->objectName(), memSolucao);
    rotulado(rodape, 0, 0, QStringLiteral("Solução"), memSolucao);
    auto* memObs = new MemoLimitado(tsOrdem_);
    memObs->setObjectName(QStringLiteral("MemObs"));
    memObs->setMaxLength(80);
    memObs->setFixedHeight(44);
    w_.insert(memObs->objectName(), memObs);
    rotulado(rodape, 0, 1, QStringLiteral("Observação"), memObs);
    ordem->addLayout(rodape);

    // navigation and buttons
    auto* botoes = new QHBoxLayout;
    const std::pair<const char*, const char*> navegacao[] = {
        {"SbPrimeiro", "|<"}, {"SbAnterior", "<"}, {"SbProximo", ">"}, {"SbUltimo", ">|"}};
    // Navigation buttons take no focus, so keyboard movement between data controls skips them.
    for (const auto& [nome, texto] : navegacao) {
        auto* b = new QToolButton(tsOrdem_);
        b->setObjectName(QString::fromLatin1(nome));
        b->setText(QString::fromLatin1(texto));
        b->setFocusPolicy(Qt::NoFocus);
        w_.insert(b->objectName(), b);
        botoes->addWidget(b);
    }
    botoes->addSpacing(12);
    const std::pair<const char*, const char*> acoes[] = {
        {"BtnIncluir", "&Incluir"},   {"BtnAlterar", "&Alterar"},   {"BtnSalvar", "&Salvar"},
        {"BtnCancelar", "&Cancelar"}, {"BtnExcluir", "&Excluir"},   {"BtnPesquisa", "&Pesquisar"},
        {"BtnImprimir", "I&mprimir"}, {"BtnSair", "&Sair"}};
    // The '&' in each caption gives the button its Alt shortcut.
    for (const auto& [nome, texto] : acoes)
        botoes->addWidget(novoBotao(tsOrdem_, QString::fromLatin1(nome), QString::fromUtf8(texto)));
    ordem->addLayout(botoes);

    sbBarra_ = new QStatusBar(tsOrdem_);
    sbBarra_->setObjectName(QStringLiteral("SbBarra"));
    sbBarra_->setSizeGripEnabled(false);
    // Two halves of the status bar, the left one in bold; painelStatus and textoPainel write and
    // read them.
    painel0_ = new QLabel(sbBarra_);
    painel0_->setObjectName(QStringLiteral("SbBarraPainel0"));
    QFont negrito = painel0_->font();
    negrito.setBold(true);
    painel0_->setFont(negrito);
    painel1_ = new QLabel(sbBarra_);
    painel1_->setObjectName(QStringLiteral("SbBarraPainel1"));
    sbBarra_->addWidget(painel0_, 1);
    sbBarra_->addWidget(painel1_, 1);
    ordem->addWidget(sbBarra_);

    // warranty return reason, shown over the order tab
    plRetorno_ = new QGroupBox(QStringLiteral("Regsitro Retorno"), tsOrdem_);
    plRetorno_->setObjectName(QStringLiteral("plRetorno"));
    auto* ret = new QVBoxLayout(plRetorno_);
    memRetorno_ = new MemoLimitado(plRetorno_);
    memRetorno_->setObjectName(QStringLiteral("MemRetorno"));
    memRetorno_->setMaxLength(300);
    w_.insert(memRetorno_->objectName(), memRetorno_);
    ret->addWidget(memRetorno_);
    // The return box is not in any layout, so it floats over the tab at this fixed size. It fills
    // its background so the controls beneath do not show through, and it stays hidden until shown.
    plRetorno_->resize(420, 130);
    plRetorno_->setAutoFillBackground(true);
    plRetorno_->hide();

    pgOrdem_->addTab(montaHistorico(), QStringLiteral("Histórico - F4"));
    pgOrdem_->addTab(montaAnexos(), QStringLiteral("Anexos - F5"));

    // bindings: the common controls and the panel in use
    bindOrdem_->bind(edOrdem, QStringLiteral("ORDEM"), BindOptions{QStringLiteral("00000000")});
    bindOrdem_->bind(static_cast<QPlainTextEdit*>(memSolucao), QStringLiteral("SOLUCAO"));
    bindOrdem_->bind(static_cast<QPlainTextEdit*>(memObs), QStringLiteral("OBSERVA"));
    // A control name missing from the registered controls yields null, and liga then binds
    // nothing.
    const auto ligaTabela = [this](const Ligacao* t, size_t n) {
        for (size_t i = 0; i < n; ++i)
            liga(w_.value(QString::fromLatin1(t[i].controle)), QString::fromLatin1(t[i].campo), t[i].maiusculas,
                 QString::fromLatin1(t[i].mascara));
    };
    // Only the current panel's table is bound. Controls of the other panels get no binding and no
    // "campo" property, so limitaTamanhos also skips them.
    switch (tipo_) {
    case 1: ligaTabela(kPainel01, std::size(kPainel01)); break;
    case 2:
        ligaTabela(kPainel02, std::size(kPainel02));
        // nome[9] is the final digit of the edit's name, so EdOutros01 binds OUTROS_01 and
        // EdOutros02 binds OUTROS_02 of the ORDEM_ANEXO row.
        for (const char* nome : {"EdOutros01", "EdOutros02"}) {
            auto* e = c<QLineEdit>(QString::fromLatin1(nome));
            const QString campo = QStringLiteral("OUTROS_0") + QLatin1Char(nome[9]);
            bindAnexo_->bind(e, campo, BindOptions{{}, true});
            // The "OUTROS" prefix of this property makes limitaTamanhos size these edits against
            // the check-list dataset instead of ORDEM.
            e->setProperty("campo", campo);
        }
        // Each check box binds the ORDEM_ANEXO column stored in its "campo" property by
        // montaPainel02.
        for (QCheckBox* b : plAcessorio_->findChildren<QCheckBox*>())
            bindAnexo_->bind(b, b->property("campo").toString());
        break;
    case 3: ligaTabela(kPainel03, std::size(kPainel03)); break;
    case 4: ligaTabela(kPainel04, std::size(kPainel04)); break;
    default: break;
    }
    bindRetorno_->bind(static_cast<QPlainTextEdit*>(memRetorno_), QStringLiteral("MOT_RETORNO"));

    // every data control of the order tab moves on with Enter
    for (QWidget* w : tsOrdem_->findChildren<QWidget*>()) {
        // A combo's own inner line edit is left out because the combo itself is listed. The list
        // gathers the controls of all four panels and the return memo, in the order findChildren
        // returns them.
        if ((qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w->parentWidget()))
            || qobject_cast<QComboBox*>(w) || qobject_cast<QPlainTextEdit*>(w))
            proximo_ << w;
    }
    // The attachments tab's order number is not a child of the order tab, so it is appended by
    // hand at the end.
    proximo_ << w_.value(QStringLiteral("edOrdemAx"));

    // handlers
    const auto clique = [this](const char* nome, void (TFrmOrdem::*fn)()) {
        QWidget* b = w_.value(QString::fromLatin1(nome));
        if (auto* pb = qobject_cast<QAbstractButton*>(b))
            connect(pb, &QAbstractButton::clicked, this, [this, fn] { (this->*fn)(); });
    };
    clique("BtnIncluir", &TFrmOrdem::BtnIncluirClick);
    clique("BtnAlterar", &TFrmOrdem::BtnAlterarClick);
    clique("BtnSalvar", &TFrmOrdem::BtnSalvarClick);
    clique("BtnCancelar", &TFrmOrdem::BtnCancelarClick);
    clique("BtnExcluir", &TFrmOrdem::BtnExcluirClick);
    clique("BtnPesquisa", &TFrmOrdem::BtnPesquisaClick);
    clique("SbPrimeiro", &TFrmOrdem::SbPrimeiroClick);
    clique("SbAnterior", &TFrmOrdem::SbAnteriorClick);
    clique("SbProximo", &TFrmOrdem::SbProximoClick);
    clique("SbUltimo", &TFrmOrdem::SbUltimoClick);
    clique("SbCliente", &TFrmOrdem::SbClienteClick);
    clique("btnAcessorio", &TFrmOrdem::btnAcessorioClick);
    clique("btnOk", &TFrmOrdem::btnOkClick);
    clique("BtnImprimir", &TFrmOrdem::BtnImprimirClick);
    clique("btIncHist", &TFrmOrdem::btIncHistClick);
    // Altering a history entry runs the same handler as including one.
    clique("btAltHist", &TFrmOrdem::btIncHistClick);
    clique("btGraHist", &TFrmOrdem::btGraHistClick);
    clique("btCanHist", &TFrmOrdem::btCanHistClick);
    // Both attach buttons, and below both scanner buttons, share one handler each.
    clique("btAnexar03", &TFrmOrdem::btnAnexarClick);
    clique("btnAnexar", &TFrmOrdem::btnAnexarClick);
    clique("BtnScanner", &TFrmOrdem::BtnScannerClick);
    clique("BtnScanner04", &TFrmOrdem::BtnScannerClick);
    clique("btAnexo", &TFrmOrdem::btAnexoClick);
    clique("btnExtrairAx", &TFrmOrdem::btnExtrairAxClick);
    clique("btnExcluirAx", &TFrmOrdem::btnExcluirAxClick);
    clique("btnPesqAx", &TFrmOrdem::btnPesqAxClick);
    connect(c<QPushButton>(QStringLiteral("BtnSair")), &QPushButton::clicked, this, &QDialog::close);
    // The concluded combos of panels 1 and 4 are both watched; each passes itself to
    // concluidoMudou.
    for (const char* nome : {"CBConcluido", "cbConcluido04"}) {
        QComboBox* cb = c<QComboBox>(QString::fromLatin1(nome));
        connect(cb, &QComboBox::currentTextChanged, this, [this, cb] { concluidoMudou(cb); });
    }
    // Any tab change refreshes the history tab's titles from the order tab.
    connect(pgOrdem_, &QTabWidget::currentChanged, this, [this](int aba) {
        mostraTituloHistorico();
        if (aba == 2) // the documents as they are now (another workstation may have added one)
            executa([this] { abreDocumentos(ordemAtual()); });
    });

    resize(820, 640);
}

void TFrmOrdem::liga(QWidget* w, const QString& campo, bool maiusculas, const QString& mascara)
{
    // Options taken from the binding table row: the display mask and whether typed text becomes
    // upper case.
    BindOptions o;
    o.mask = mascara;
    o.upperCase = maiusculas;
    // The control's type picks the binding overload; a control of any other type gets none.
    if (auto* e = qobject_cast<QLineEdit*>(w))
        bindOrdem_->bind(e, campo, o);
    else if (auto* cb = qobject_cast<QComboBox*>(w))
        bindOrdem_->bind(cb, campo, o);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        bindOrdem_->bind(m, campo, o);
    // The column name is kept even on a control of a type that got no binding, so limitaTamanhos
    // still sees it.
    if (w)
        w->setProperty("campo", campo);
}

QWidget* TFrmOrdem::montaPainel01()
{
    auto* p = new QWidget;
    p->setObjectName(QStringLiteral("plOrdem01"));
    auto* g = new QGridLayout(p);
    // Each panel creates its controls with the panel as parent and registers them by name. It then
    // adds its date edits to datas_ for the date entry that montaTela installs.
    rotulado(g, 0, 0, QStringLiteral("Técnico"), novoCombo(p, QStringLiteral("CBTecnico"), {}, true), 2);
    rotulado(g, 0, 2, QStringLiteral("Aparelho"), novoCombo(p, QStringLiteral("CBAparelho"), {}, true), 2);
    rotulado(g, 1, 0, QStringLiteral("Marca"), novoEdit(p, QStringLiteral("EdMarca")), 2);
    rotulado(g, 1, 2, QStringLiteral("Modelo"), novoEdit(p, QStringLiteral("EdModelo")), 2);
    rotulado(g, 2, 0, QStringLiteral("Série - S/N"), novoEdit(p, QStringLiteral("EdSerie")));
    rotulado(g, 2, 1, QStringLiteral("SSN"), novoEdit(p, QStringLiteral("EdSSN")));
    rotulado(g, 2, 2, QStringLiteral("N/S"), novoEdit(p, QStringLiteral("EdNS")));
    rotulado(g, 2, 3, QStringLiteral("Código Original"), novoEdit(p, QStringLiteral("edCodAdcional")));
    rotulado(g, 3, 0, QStringLiteral("Autorizado Por:"), novoEdit(p, QStringLiteral("EdAutoriza")));
    rotulado(g, 3, 1, QStringLiteral("Data Entrada"), novoEdit(p, QStringLiteral("EdEntrada")));
    rotulado(g, 3, 2, QStringLiteral("Status"), novoCombo(p, QStringLiteral("CbStatus"), kStatus, false));
    rotulado(g, 3, 3, QStringLiteral("Colmeia"), novoEdit(p, QStringLiteral("EdColmeia")));
    rotulado(g, 4, 0, QStringLiteral("Data Solução"), novoEdit(p, QStringLiteral("EdSolucao")));
    rotulado(g, 4, 1, QStringLiteral("Data Venda"), novoEdit(p, QStringLiteral("EdDtaVenda")));
    rotulado(g, 4, 2, QStringLiteral("Nota Fiscal"), novoEdit(p, QStringLiteral("EdNotaFiscal")));
    rotulado(g, 4, 3, QStringLiteral("Emitente NF"), novoEdit(p, QStringLiteral("EdEmitente")));
    rotulado(g, 5, 0, QStringLiteral("Concluído"), novoCombo(p, QStringLiteral("CBConcluido"), kConcluido, false));
    rotulado(g, 5, 1, QStringLiteral("Problema"), novoEdit(p, QStringLiteral("EdProblema")), 3);
    auto* scanner = novoBotao(p, QStringLiteral("BtnScanner"), QStringLiteral("Scanner"));
    g->addWidget(scanner, 6, 3);
    datas_ << c<QLineEdit>(QStringLiteral("EdEntrada")) << c<QLineEdit>(QStringLiteral("EdSolucao"))
           << c<QLineEdit>(QStringLiteral("EdDtaVenda"));
    return p;
}

QWidget* TFrmOrdem::montaPainel02()
{
    auto* p = new QWidget;
    p->setObjectName(QStringLiteral("plOrdem02"));
    auto* g = new QGridLayout(p);
    rotulado(g, 0, 0, QStringLiteral("Autorizado Por:"), novoEdit(p, QStringLiteral("EdVeiAutorizador")));
    rotulado(g, 0, 1, QStringLiteral("Data Entrada"), novoEdit(p, QStringLiteral("EdVeiDataEntrada")));
    rotulado(g, 0, 2, QStringLiteral("Placa Veículo"), novoEdit(p, QStringLiteral("EdPlacaVeiculo")));
    rotulado(g, 0, 3, QStringLiteral("Chassi Veículo"), novoEdit(p, QStringLiteral("EdChassi")));
    rotulado(g, 1, 0, QStringLiteral("Cor Veículo"), novoEdit(p, QStringLiteral("EdCorVeiculo")));
    rotulado(g, 1, 1, QStringLiteral("Marca"), novoEdit(p, QStringLiteral("EdVeiMarca")));
    rotulado(g, 1, 2, QStringLiteral("Modelo"), novoEdit(p, QStringLiteral("EdVeiModelo")));
    rotulado(g, 1, 3, QStringLiteral("Tipo Veículo"), novoCombo(p, QStringLiteral("cbVeiAparelho"), {}, true));
    rotulado(g, 2, 0, QStringLiteral("Ano"), novoEdit(p, QStringLiteral("edAnoVeiculo")));
    rotulado(g, 2, 1, QStringLiteral("Km"), novoEdit(p, QStringLiteral("edKm")));
    rotulado(g, 2, 2, QStringLiteral("Combustível"), novoCombo(p, QStringLiteral("CbTipoComb"), kTipoComb, false));
    rotulado(g, 2, 3, QStringLiteral("Qtd Combustível"), novoCombo(p, QStringLiteral("CbVeiComb"), kQtdComb, false));
    rotulado(g, 3, 0, QStringLiteral("Data Solução"), novoEdit(p, QStringLiteral("EdVeiDataSolucao")));
    rotulado(g, 3, 1, QStringLiteral("Concluído"), novoCombo(p, QStringLiteral("CbVeiConcluido"), kConcluido, false));
    rotulado(g, 3, 2, QStringLiteral("Status"), novoCombo(p, QStringLiteral("CbVeiStatus"), kStatus, false));
    rotulado(g, 3, 3, QStringLiteral("Orçamento Valor R$"), novoEdit(p, QStringLiteral("EdValorOrca")));
    rotulado(g, 4, 0, QStringLiteral("Problema a ser Resolvido"), novoEdit(p, QStringLiteral("EdVeiProblema")), 4);
    // The two interior defect lines, bound to the ORDEM_ANEXO row for panel 2 only.
    auto* interior = new QGroupBox(QStringLiteral("Defeitos Interior Veículo"), p);
    auto* li = new QVBoxLayout(interior);
    li->addWidget(novoEdit(interior, QStringLiteral("EdOutros01")));
    li->addWidget(novoEdit(interior, QStringLiteral("EdOutros02")));
    g->addWidget(interior, 5, 0, 1, 3);
    auto* lb = new QVBoxLayout;
    lb->addWidget(novoBotao(p, QStringLiteral("btnAcessorio"), QStringLiteral("Acessórios e etc")));
    lb->addWidget(novoBotao(p, QStringLiteral("btnAnexar"), QStringLiteral("Anexar")));
    g->addLayout(lb, 5, 3);
    datas_ << c<QLineEdit>(QStringLiteral("EdVeiDataEntrada")) << c<QLineEdit>(QStringLiteral("EdVeiDataSolucao"));

    // check-list, shown over the panel while an order is edited
    plAcessorio_ = new QGroupBox(p);
    plAcessorio_->setObjectName(QStringLiteral("plAcessorio"));
    plAcessorio_->setAutoFillBackground(true);
    auto* la = new QGridLayout(plAcessorio_);
    // Check box FER001, for example, is named chkFER001 and has "FER001" as its "campo" property,
    // which montaTela binds.
    const auto grupo = [this](const QString& titulo, const ItemChecklist* itens, size_t n) {
        auto* gb = new QGroupBox(titulo, plAcessorio_);
        auto* l = new QVBoxLayout(gb);
        for (size_t i = 0; i < n; ++i) {
            auto* b = new QCheckBox(QString::fromUtf8(itens[i].texto), gb);
            const QString campo = QString::fromLatin1(itens[i].campo);
            b->setObjectName(QStringLiteral("chk") + campo);
            b->setProperty("campo", campo);
            w_.insert(b->objectName(), b);
            l->addWidget(b);
        }
        return gb;
    };
    la->addWidget(grupo(QStringLiteral("Ferramentas"), kFerramentas, std::size(kFerramentas)), 0, 0);
    la->addWidget(grupo(QStringLiteral("Acessórios"), kAcessorios, std::size(kAcessorios)), 0, 1);
    la->addWidget(grupo(QStringLiteral("Lataria"), kLataria, std::size(kLataria)), 0, 2);
    // Ok closes the check-list through btnOkClick.
    la->addWidget(novoBotao(plAcessorio_, QStringLiteral("btnOk"), QStringLiteral("Ok")), 1, 2);
    plAcessorio_->adjustSize();
    plAcessorio_->hide();
    return p;
}

QWidget* TFrmOrdem::montaPainel03()
{
    auto* p = new QWidget;
    p->setObjectName(QStringLiteral("plOrdem03"));
    auto* l = new QVBoxLayout(p);
    auto* servicos = new QGroupBox(QStringLiteral("Discriminação dos Serviços"), p);
    auto* ls = new QVBoxLayout(servicos);
    for (const char* nome : {"edObserva02", "edObserva03", "edObserva04", "edObserva05"})
        ls->addWidget(novoEdit(servicos, QString::fromLatin1(nome)));
    l->addWidget(servicos);

    // items of the order: the list, and the entry of one item below it
    auto* dg = new DataGrid(p);
    dg->setObjectName(QStringLiteral("dgProduto"));
    // Item list columns: column name, caption, display mask and width.
    dg->setDataSet(cdsOrdemDet_, {{QStringLiteral("CODPRODUTO"), QStringLiteral("Código"), {}, 80},
                                  {QStringLiteral("DESCPRODUTO"), QStringLiteral("Descrição"), {}, 300},
                                  {QStringLiteral("QUANTIDADE"), QStringLiteral("Qtd"), QStringLiteral("##0.00"), 60},
                                  {QStringLiteral("VALORUNI"), QStringLiteral("Unitário"), QStringLiteral("##0.00"), 80},
                                  {QStringLiteral("VALORTOTAL"), QStringLiteral("Total"), QStringLiteral("##0.00"), 80}});
    PintaGrid(dg);
    w_.insert(dg->objectName(), dg);
    l->addWidget(dg, 1);
    auto* itens = new QWidget(p);
    itens->setObjectName(QStringLiteral("plItens"));
    w_.insert(itens->objectName(), itens);
    auto* li = new QGridLayout(itens);
    li->setContentsMargins(0, 0, 0, 0);
    const std::pair<const char*, const char*> campos[] = {{"edCodPro", "Código"},
                                                          {"edDescricao", "Descrição"},
                                                          {"edQtd", "Qtd"},
                                                          {"edValUni", "Unitário"},
                                                          {"edValTotal", "Total"}};
    int coluna = 0;
    for (const auto& [nome, texto] : campos) {
        // The description column stretches three times as much as the other entry columns.
        const bool descricao = qstrcmp(nome, "edDescricao") == 0;
        rotulado(li, 0, coluna, QString::fromUtf8(texto), novoEdit(itens, QString::fromLatin1(nome)));
        li->setColumnStretch(coluna, descricao ? 3 : 1);
        ++coluna;
    }
    li->addWidget(novoBotao(itens, QStringLiteral("btAnexar03"), QStringLiteral("Anexar")), 0, coluna, Qt::AlignBottom);
    auto* edCodPro = c<QLineEdit>(QStringLiteral("edCodPro"));
    // Product codes are up to 8 characters and turn upper case as they are typed.
    edCodPro->setMaxLength(8);
    MaiusculasAoDigitar(edCodPro);
    auto* edQtd = c<QLineEdit>(QStringLiteral("edQtd"));
    // Quantity and unit price go through the amount entry, with the rules of their ORDEMDET
    // columns.
    InstalaCampoValor(edQtd, RegraQuantidadeInteira(QStringLiteral("QUANTIDADE")));
    auto* edValUni = c<QLineEdit>(QStringLiteral("edValUni"));
    InstalaCampoValor(edValUni, RegraDinheiro(QStringLiteral("VALORUNI")));
    // Description and line total are display only; the user types the code, quantity and unit
    // price.
    c<QLineEdit>(QStringLiteral("edDescricao"))->setReadOnly(true);
    c<QLineEdit>(QStringLiteral("edValTotal"))->setReadOnly(true);
    bindItens_->bind(c<QLineEdit>(QStringLiteral("edDescricao")), QStringLiteral("DESCPRODUTO"));
    // whole quantities are typed here; a line given a fraction by the closing
    // form shows it, and is not confirmed with it rounded
    bindItens_->bind(edQtd, QStringLiteral("QUANTIDADE"), BindOptions{QStringLiteral("#0.##")});
    bindItens_->bind(edValUni, QStringLiteral("VALORUNI"), BindOptions{QStringLiteral("##0.00")});
    bindItens_->bind(c<QLineEdit>(QStringLiteral("edValTotal")), QStringLiteral("VALORTOTAL"),
                     BindOptions{QStringLiteral("##0.00")});
    // aposMudarItem runs both when the current item changes and when item data changes, so the
    // entry row follows the list.
    connect(cdsOrdemDet_, &DataSet::afterScroll, this, &TFrmOrdem::aposMudarItem);
    connect(cdsOrdemDet_, &DataSet::dataChanged, this, &TFrmOrdem::aposMudarItem);
    // Item entry starts disabled; ModoEdicao enables it for panel 3 and ModoNavegacao disables it
    // again.
    itens->setEnabled(false);
    l->addWidget(itens);
    return p;
}

QWidget* TFrmOrdem::montaPainel04()
{
    auto* p = new QWidget;
    p->setObjectName(QStringLiteral("plOrdem04"));
    auto* g = new QGridLayout(p);
    rotulado(g, 0, 0, QStringLiteral("Técnico"), novoCombo(p, QStringLiteral("cbTecnico04"), {}, true), 2);
    rotulado(g, 0, 2, QStringLiteral("Aparelho"), novoCombo(p, QStringLiteral("cbAparelho04"), {}, true), 2);
    rotulado(g, 1, 0, QStringLiteral("Marca"), novoEdit(p, QStringLiteral("edMarca04")), 2);
    rotulado(g, 1, 2, QStringLiteral("Modelo"), novoEdit(p, QStringLiteral("edModelo04")), 2);
    rotulado(g, 2, 0, QStringLiteral("Número de Série "), novoEdit(p, QStringLiteral("edSerie04")));
    rotulado(g, 2, 1, QStringLiteral("N/S"), novoEdit(p, QStringLiteral("DBEdit7")));
    rotulado(g, 2, 2, QStringLiteral("Código Original"), novoEdit(p, QStringLiteral("edOriginal04")));
    rotulado(g, 2, 3, QStringLiteral("Valor Orçamento"), novoEdit(p, QStringLiteral("edValor04")));
    rotulado(g, 3, 0, QStringLiteral("Autorizado Por:"), novoEdit(p, QStringLiteral("edAutoriza04")));
    rotulado(g, 3, 1, QStringLiteral("Data Entrada"), novoEdit(p, QStringLiteral("edEntrada04")));
    rotulado(g, 3, 2, QStringLiteral("Status"), novoCombo(p, QStringLiteral("cdStatus04"), kStatus, false));
    rotulado(g, 3, 3, QStringLiteral("Localização"), novoEdit(p, QStringLiteral("edColmeia04")));
    rotulado(g, 4, 0, QStringLiteral("Data Solução"), novoEdit(p, QStringLiteral("edSolucao04")));
    rotulado(g, 4, 1, QStringLiteral("Data Venda"), novoEdit(p, QStringLiteral("DBEdit14")));
    rotulado(g, 4, 2, QStringLiteral("Nota Fiscal"), novoEdit(p, QStringLiteral("edNf04")));
    rotulado(g, 4, 3, QStringLiteral("Emitente NF"), novoEdit(p, QStringLiteral("edEmitenf04")));
    rotulado(g, 5, 0, QStringLiteral("Concluído"), novoCombo(p, QStringLiteral("cbConcluido04"), kConcluido, false));
    rotulado(g, 5, 1, QStringLiteral("Problema"), novoEdit(p, QStringLiteral("edproblema04")), 3);
    // Panel 4 has its own scanner button, enabled and disabled together with panel 1's.
    g->addWidget(novoBotao(p, QStringLiteral("BtnScanner04"), QStringLiteral("Scanner")), 6, 3);
    datas_ << c<QLineEdit>(QStringLiteral("edEntrada04")) << c<QLineEdit>(QStringLiteral("edSolucao04"))
           << c<QLineEdit>(QStringLiteral("DBEdit14"));
    return p;
}

QWidget* TFrmOrdem::montaHistorico()
{
    auto* t = new QWidget;
    t->setObjectName(QStringLiteral("tsHistorico"));
    auto* l = new QVBoxLayout(t);
    auto* gb = new QGroupBox(QStringLiteral("Cadastro Histórico"), t);
    gb->setObjectName(QStringLiteral("gbHistorico"));
    w_.insert(gb->objectName(), gb);
    auto* g = new QGridLayout(gb);
    auto* lbOrdem = new QLabel(gb);
    lbOrdem->setObjectName(QStringLiteral("lbOrdem"));
    w_.insert(lbOrdem->objectName(), lbOrdem);
    auto* lbCliente = new QLabel(gb);
    lbCliente->setObjectName(QStringLiteral("lbCliente"));
    w_.insert(lbCliente->objectName(), lbCliente);
    g->addWidget(new QLabel(QStringLiteral("Ordem:"), gb), 0, 0);
    g->addWidget(lbOrdem, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Cliente:"), gb), 0, 2);
    g->addWidget(lbCliente, 0, 3);
    g->setColumnStretch(3, 1);
    auto* dbStatus = novoEdit(gb, QStringLiteral("dbStatus"));
    rotulado(g, 1, 0, QStringLiteral("Situação"), dbStatus, 4);
    auto* memHistorico = new MemoLimitado(gb);
    memHistorico->setObjectName(QStringLiteral("MemHistorico"));
    memHistorico->setMaxLength(5000);
    // Tab types a tab character inside the history text instead of leaving the memo.
    memHistorico->setTabChangesFocus(false);
    w_.insert(memHistorico->objectName(), memHistorico);
    g->addWidget(memHistorico, 2, 0, 1, 4);
    // The history box starts disabled, and so do Cancel and Save below, until an entry is included
    // or altered.
    gb->setEnabled(false);
    l->addWidget(gb, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(novoBotao(t, QStringLiteral("btIncHist"), QStringLiteral("&Incluir")));
    botoes->addWidget(novoBotao(t, QStringLiteral("btAltHist"), QStringLiteral("&Alterar")));
    botoes->addWidget(novoBotao(t, QStringLiteral("btCanHist"), QStringLiteral("&Cancelar")));
    botoes->addWidget(novoBotao(t, QStringLiteral("btGraHist"), QStringLiteral("&Salvar")));
    botoes->addWidget(novoBotao(t, QStringLiteral("btAnexo"), QStringLiteral("A&nexo")));
    l->addLayout(botoes);
    c<QPushButton>(QStringLiteral("btCanHist"))->setEnabled(false);
    c<QPushButton>(QStringLiteral("btGraHist"))->setEnabled(false);
    bindHistorico_->bind(dbStatus, QStringLiteral("STATUS"));
    bindHistorico_->bind(static_cast<QPlainTextEdit*>(memHistorico), QStringLiteral("HISTORICO_ORD"));
    return t;
}

QWidget* TFrmOrdem::montaAnexos()
{
    auto* t = new QWidget;
    t->setObjectName(QStringLiteral("tsAnexo"));
    auto* l = new QVBoxLayout(t);
    auto* g = new QGridLayout;
    // The attachment tab's header repeats the order and client, filled by aposMudarOrdem and
    // copiaClienteAnexos; all of its edits are read-only.
    rotulado(g, 0, 0, QStringLiteral("Ordem"), novoEdit(t, QStringLiteral("edOrdemAx")));
    rotulado(g, 0, 1, QStringLiteral("Nome"), novoEdit(t, QStringLiteral("edNomeAx")), 3);
    rotulado(g, 1, 0, QStringLiteral("Endereço"), novoEdit(t, QStringLiteral("edEnderecoAx")), 2);
    rotulado(g, 1, 2, QStringLiteral("Bairro"), novoEdit(t, QStringLiteral("edBairroAx")));
    rotulado(g, 1, 3, QStringLiteral("Telefone"), novoEdit(t, QStringLiteral("edTelAx")));
    rotulado(g, 1, 4, QStringLiteral("Fax"), novoEdit(t, QStringLiteral("edFaxAx")));
    for (const char* nome : {"edOrdemAx", "edNomeAx", "edEnderecoAx", "edBairroAx", "edTelAx", "edFaxAx"})
        c<QLineEdit>(QString::fromLatin1(nome))->setReadOnly(true);
    l->addLayout(g);
    auto* dg = new DataGrid(t);
    dg->setObjectName(QStringLiteral("dgAnexo"));
    // Document list columns, with the number as 8 digits and the date as dd/mm/yyyy.
    dg->setDataSet(cdsOrdemDoc_, {{QStringLiteral("NRDOC"), QStringLiteral("Código"), QStringLiteral("00000000"), 90},
                                  {QStringLiteral("DATA"), QStringLiteral("Data"), QStringLiteral("dd/mm/yyyy"), 90},
                                  {QStringLiteral("HORA"), QStringLiteral("Hora"), {}, 80},
                                  {QStringLiteral("USUARIO"), QStringLiteral("Usuário"), {}, 200}});
    pintaGridAnexo(dg);
    w_.insert(dg->objectName(), dg);
    l->addWidget(dg, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    for (const auto& [nome, texto] : {std::pair{"btnExtrairAx", "E&xtrair"}, std::pair{"btnExcluirAx", "&Excluir"},
                                      std::pair{"btnPesqAx", "&Pesquisa"}})
        botoes->addWidget(novoBotao(t, QString::fromLatin1(nome), QString::fromLatin1(texto)));
    l->addLayout(botoes);
    return t;
}

// Walks every registered control that has a "campo" property. OUTROS columns are looked up in the
// check-list dataset and all others in ORDEM. FormCreate calls this after the order dataset is
// opened, and a column that dataset lacks is skipped.
void TFrmOrdem::limitaTamanhos()
{
    // Text columns: typing stops at the column's size.
    for (auto it = w_.constBegin(); it != w_.constEnd(); ++it) {
        const QString campo = it.value()->property("campo").toString();
        if (campo.isEmpty())
            continue;
        DataSet* ds = campo.startsWith(QLatin1String("OUTROS")) ? cdsOrdemAnexo_ : cdsOrdem_;
        const int i = ds->fieldIndex(campo);
        if (i < 0)
            continue;
        QLineEdit* e = qobject_cast<QLineEdit*>(it.value());
        // A combo is limited through its line edit; a non-editable combo has none and is skipped.
        if (auto* cb = qobject_cast<QComboBox*>(it.value()))
            e = cb->lineEdit();
        if (!e)
            continue;
        switch (ds->fieldKind(i)) {
        case FieldKind::String:
            break; // the binder limits a text to its column
        case FieldKind::Date:
            // Ten characters hold a dd/mm/yyyy date.
            e->setMaxLength(10);
            break;
        case FieldKind::Integer:
            if (campo == QLatin1String("KM")) {
                // a distance is a quantity: read whole by the amount edit
                InstalaCampoValor(e, RegraInteiro(campo));
                break;
            }
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), e));
            // A year takes 4 digits. Other integers take at most 9 digits: 999.999.999 still fits
            // a 32-bit integer, while 10 digits could exceed one.
            e->setMaxLength(campo == QLatin1String("ANO_VEICULO") ? 4 : 9);
            break;
        case FieldKind::Currency:
        case FieldKind::Float:
            // Money and decimal columns get the money entry with their column's rule.
            InstalaCampoValor(e, RegraDinheiro(campo));
            break;
        default:
            break;
        }
    }
}

// ---------------------------------------------------------------- data

QString TFrmOrdem::configuracao(const QString& coluna) const
{
    // The row is read again on every call; with no configuration row any column reads as an empty
    // text.
    Query q(Conexao(), QStringLiteral("select * from CONFIGURACAO"));
    q.exec();
    return q.isEmpty() ? QString() : q.value(coluna).toString();
}

void TFrmOrdem::FormCreate()
{
    // All three steps run inside one executa, so a database error in the first skips the rest and
    // shows its message. The mode setup below runs either way.
    executa([this] {
        abreOrdem(UltimaOrdem(Conexao()));
        limitaTamanhos();
        preencheListas();
    });
    pgOrdem_->setCurrentIndex(0);
    if (tipo_ == 2)
        c<QPushButton>(QStringLiteral("btnAcessorio"))->setEnabled(true);
    DesabilitaCampos();
    ModoNavegacao();
    c<QToolButton>(QStringLiteral("SbCliente"))->setEnabled(false);
    copiaClienteAnexos();
}

void TFrmOrdem::preencheListas()
{
    // Replaces the items of the named combos with the first column of `sql`, skipping empty texts.
    const auto encheLista = [this](const QString& sql, const QString& campo, QStringList nomes) {
        const int i = cdsOrdem_->fieldIndex(campo);
        // An unknown ORDEM column gives a size of 0.
        const int tamanho = i >= 0 ? cdsOrdem_->fieldSize(i) : 0;
        Query q(Conexao(), sql);
        q.exec();
        QStringList itens;
        for (int r = 0; r < q.rowCount(); ++r) {
            // a description longer than the order's column is cut to it
            const QString t = CortaTexto(q.row(r).value(0).toString(), tamanho);
            if (!t.isEmpty())
                itens << t;
        }
        for (const QString& nome : nomes) {
            QComboBox* cb = c<QComboBox>(nome);
            cb->clear();
            cb->addItems(itens);
        }
    };
    const QString tecnicos = QStringLiteral("select NOMTECNICO from TECNICO order by CODTECNICO");
    const QString aparelhos = QStringLiteral("select DESCRICAO from APARELHO order by CODIGO");
    switch (tipo_) {
    case 1:
        encheLista(tecnicos, QStringLiteral("TECNICO"), {QStringLiteral("CBTecnico")});
        encheLista(aparelhos, QStringLiteral("APARELHO"), {QStringLiteral("CBAparelho")});
        break;
    case 2: encheLista(aparelhos, QStringLiteral("APARELHO"), {QStringLiteral("cbVeiAparelho")}); break;
    case 4:
        encheLista(tecnicos, QStringLiteral("TECNICO"), {QStringLiteral("cbTecnico04")});
        encheLista(aparelhos, QStringLiteral("APARELHO"), {QStringLiteral("cbAparelho04")});
        break;
    default: break;
    }
    // Refreshing the binder after the lists are replaced makes the bound combos show the record's
    // value again.
    bindOrdem_->refresh();
}

int TFrmOrdem::ordemAtual() const
{
    // 0 stands for "no order", when the dataset is closed or holds no row; the dependent datasets
    // are then opened for order 0.
    if (!cdsOrdem_->isOpen() || cdsOrdem_->isEmpty())
        return 0;
    return int(cdsOrdem_->field(QStringLiteral("ORDEM")).asInteger());
}

// Every change of the current order goes through aposMudarOrdem, which reloads what depends on it.
void TFrmOrdem::abreOrdem(int numero)
{
    cdsOrdem_->setParam(QStringLiteral("PORD"), numero);
    cdsOrdem_->open();
    aposMudarOrdem();
}

void TFrmOrdem::carregaAnexo(int numero)
{
    cdsOrdemAnexo_->setParam(QStringLiteral("PORD"), numero);
    cdsOrdemAnexo_->open();
}

void TFrmOrdem::aposMudarOrdem()
{
    const int n = ordemAtual();
    carregaAnexo(n);
    auto* edCliente = c<QLineEdit>(QStringLiteral("EdCliente"));
    const Field cli = cdsOrdem_->field(QStringLiteral("CLIENTE"));
    // The client shows only for an existing order with a CLIENTE value; code 42, for example,
    // appears as 00000042. Otherwise the code and the client's fields are cleared.
    if (n != 0 && !cli.isNull()) {
        edCliente->setText(StrZero(cli.asInteger(), 8));
        mostraCliente(int(cli.asInteger()));
    } else {
        edCliente->clear();
        limpaCliente();
    }
    c<QLineEdit>(QStringLiteral("edOrdemAx"))->setText(n ? StrZero(n, 8) : QString());
    // Runs after the client fields are filled or cleared, so the attachments tab copies the
    // current client.
    copiaClienteAnexos();
    abreDocumentos(n);
    // Item lines are loaded only for the services panel, the only one that shows them.
    if (tipo_ == 3)
        abreItens(n);
    // A history entry still being typed is cancelled before the history dataset switches to the
    // new order, so it is not left pending against the wrong order.
    if (cdsHistorico_->state() == DataSet::Insert || cdsHistorico_->state() == DataSet::Edit)
        btCanHistClick();
    cdsHistorico_->setParam(QStringLiteral("POrd"), n);
    cdsHistorico_->open();
}

bool TFrmOrdem::mostraCliente(int codigo)
{
    // Reads the client on every call. The document number goes into the name's tooltip rather than
    // into an edit.
    Query q(Conexao(), QStringLiteral("select NOMECLI, ENDERECOCLI, BAIRROCLI, TELEFONE01CLI, TELEFONE02CLI, CNPJCPFCLI "
                                      "from CLIENTE where CLIENTE = :PCLI"));
    q.bind(QStringLiteral("PCLI"), codigo);
    q.exec();
    // An unknown client clears the fields and returns false; a found one returns true.
    if (q.isEmpty()) {
        limpaCliente();
        return false;
    }
    c<QLineEdit>(QStringLiteral("EdNomCli"))->setText(q.value(QStringLiteral("NOMECLI")).toString());
    c<QLineEdit>(QStringLiteral("EdNomCli"))->setToolTip(q.value(QStringLiteral("CNPJCPFCLI")).toString());
    c<QLineEdit>(QStringLiteral("EdEndereco"))->setText(q.value(QStringLiteral("ENDERECOCLI")).toString());
    c<QLineEdit>(QStringLiteral("EdBairro"))->setText(q.value(QStringLiteral("BAIRROCLI")).toString());
    c<QLineEdit>(QStringLiteral("EdTel1"))->setText(q.value(QStringLiteral("TELEFONE01CLI")).toString());
    c<QLineEdit>(QStringLiteral("EdTel2"))->setText(q.value(QStringLiteral("TELEFONE02CLI")).toString());
    return true;
}

void TFrmOrdem::limpaCliente()
{
    for (const char* nome : {"EdNomCli", "EdEndereco", "EdBairro", "EdTel1", "EdTel2"})
        c<QLineEdit>(QString::fromLatin1(nome))->clear();
    c<QLineEdit>(QStringLiteral("EdNomCli"))->setToolTip(QString());
}

void TFrmOrdem::mostraTituloHistorico()
{
    // the history tab names the order and the client on screen
    c<QLabel>(QStringLiteral("lbOrdem"))->setText(c<QLineEdit>(QStringLiteral("EdOrdem"))->text());
    c<QLabel>(QStringLiteral("lbCliente"))->setText(c<QLineEdit>(QStringLiteral("EdNomCli"))->text());
}

void TFrmOrdem::copiaClienteAnexos()
{
    // The second phone goes into the attachment tab's Fax box.
    const std::pair<const char*, const char*> pares[] = {{"EdNomCli", "edNomeAx"},     {"EdEndereco", "edEnderecoAx"},
                                                         {"EdBairro", "edBairroAx"},   {"EdTel1", "edTelAx"},
                                                         {"EdTel2", "edFaxAx"}};
    for (const auto& [de, para] : pares)
        c<QLineEdit>(QString::fromLatin1(para))->setText(c<QLineEdit>(QString::fromLatin1(de))->text());
}

// ---------------------------------------------------------------- modes

void TFrmOrdem::ModoEdicao()
{
    // Edit mode turns off everything that would leave the record (navigation, including, deleting,
    // searching, printing, closing) and turns on only Save and Cancel.
    for (const char* nome : {"BtnIncluir", "BtnAlterar", "BtnExcluir", "BtnPesquisa", "BtnSair", "BtnImprimir",
                             "SbPrimeiro", "SbAnterior", "SbProximo", "SbUltimo"})
        w_.value(QString::fromLatin1(nome))->setEnabled(false);
    for (const char* nome : {"BtnSalvar", "BtnCancelar"})
        w_.value(QString::fromLatin1(nome))->setEnabled(true);
    // the services panel's items are entered while an order is included or altered
    if (tipo_ == 3) {
        // Items are entered only for the services panel, and only while an order is included or
        // altered.
        w_.value(QStringLiteral("plItens"))->setEnabled(true);
        w_.value(QStringLiteral("btAnexar03"))->setEnabled(true);
    }
    // documents are scanned (appliance panels) or attached (vehicle panel)
    // while an order is included or altered
    w_.value(QStringLiteral("BtnScanner"))->setEnabled(true);
    w_.value(QStringLiteral("BtnScanner04"))->setEnabled(true);
    if (tipo_ == 2)
        w_.value(QStringLiteral("btnAnexar"))->setEnabled(true);
}

void TFrmOrdem::ModoNavegacao()
{
    for (const char* nome : {"BtnIncluir", "BtnAlterar", "BtnExcluir", "BtnPesquisa", "BtnSair", "BtnImprimir",
                             "SbPrimeiro", "SbAnterior", "SbProximo", "SbUltimo"})
        w_.value(QString::fromLatin1(nome))->setEnabled(true);
    // Navigation mode is the reverse of ModoEdicao, and also disables the scanners, both attach
    // buttons and the item entry for every panel.
    for (const char* nome : {"BtnSalvar", "BtnCancelar", "BtnScanner", "BtnScanner04", "btnAnexar", "btAnexar03", "plItens"})
        w_.value(QString::fromLatin1(nome))->setEnabled(false);
}

void TFrmOrdem::HabilitaCampos()
{
    ::HabilitaCampos(this);
}

void TFrmOrdem::DesabilitaCampos()
{
    ::DesabilitaCampos(this);
}

void TFrmOrdem::LimpaCampos()
{
    ::LimpaCampos(this);
}

void TFrmOrdem::defineOperacao(const QString& op)
{
    // The operation is kept both in the form and in the global Operacao that the shared routines
    // read.
    operacao_ = op;
    Operacao = op;
}

void TFrmOrdem::painelStatus(int painel, const QString& texto)
{
    (painel == 0 ? painel0_ : painel1_)->setText(texto);
}

QString TFrmOrdem::textoPainel(int painel) const
{
    return (painel == 0 ? painel0_ : painel1_)->text();
}

bool TFrmOrdem::executa(const std::function<void()>& fn)
{
    // Only DbError is caught and shown, and the call then returns false; any other exception
    // passes through.
    try {
        fn();
        return true;
    } catch (const DbError& e) {
        Mensagem(e.message(), QStringLiteral("Atenção !!! "), 16, this);
        return false;
    }
}
