/*
 * Builds the SQL of the client search and the modal dialog that runs it. For each typed change,
 * LeituraPesquisaCliente runs up to three counting probes through SondasDaBusca::escolhe to pick a
 * LeituraBusca. SqlPesquisaCliente turns that choice into a PLAN clause over the searched index
 * and the sort index. Every sort name passes through ordemValida first, so only the grid's own
 * columns reach an ORDER BY or an index name. The dialog lets a radio group pick the search kind,
 * reopens its dataset on each change, re-sorts the whole list on title clicks, and returns the
 * chosen client in CodCliente.
 */
#include "pesqcli.h"

#include "datagrid.h"
#include "dataset.h"
#include "digitacao.h"
#include "ordemsql.h"
#include "rotinas.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The text ends in "where ", so each statement appends its prefix condition straight after it.
const QString kCampos = QStringLiteral(
    "Select Cliente.CLIENTE, Cliente.NOMECLI, Cliente.ENDERECOCLI, Cliente.TELEFONE01CLI, Cliente.CNPJCPFCLI "
    "from CLIENTE where ");

// A name that is not allowed falls back to CLIENTE. An allowed name is upper-cased so that index
// names built from it, such as IX_CLIENTE_NOMECLI, match.
QString ordemValida(const QString& ordem)
{
    return sqlIdentifierAllowed(ordem, ColunasPesquisaCliente()) ? ordem.toUpper() : QStringLiteral("CLIENTE");
}


} // namespace

const QStringList& ColunasPesquisaCliente()
{
    // The list is built once and is in the same order as the grid's columns.
    static const QStringList c = {QStringLiteral("CLIENTE"), QStringLiteral("NOMECLI"), QStringLiteral("ENDERECOCLI"),
                                  QStringLiteral("TELEFONE01CLI"), QStringLiteral("CNPJCPFCLI")};
    return c;
}

namespace {
// The searched column of each kind and its upper-case index.
bool colunaBuscada(int tipo, QString& coluna, QString& indice)
{
    // PesqGeral and any other value return false, so callers give an empty statement or
    // LeituraBusca::Servidor.
    switch (tipo) {
    case PesqCodigo: coluna = QStringLiteral("CLIENTE"); break;
    case PesqNome: coluna = QStringLiteral("NOMECLI"); break;
    case PesqCpfCnpj: coluna = QStringLiteral("CNPJCPFCLI"); break;
    default: return false;
    }
    // For example, PesqNome gives the column NOMECLI and the index IX_CLIENTE_NOMECLI_UP.
    indice = QStringLiteral("IX_CLIENTE_%1_UP").arg(coluna);
    return true;
}

// The index giving the clients in the order of a grid column (and by their
// code within each value, `porCodigo`), ascending or descending.
QString indiceOrdem(const QString& ordem, bool porCodigo, bool descendente = false)
{
    // Examples: CLIENTE ascending gives PK_CLIENTE, and CLIENTE descending gives
    // IX_CLIENTE_CLIENTE_DESC. NOMECLI without porCodigo gives IX_CLIENTE_NOMECLI, and NOMECLI
    // with porCodigo, descending, gives IX_CLI_NOMECLI_COD_DESC.
    const QString sufixo = descendente ? QStringLiteral("_DESC") : QString();
    if (ordem == QLatin1String("CLIENTE"))
        return descendente ? QStringLiteral("IX_CLIENTE_CLIENTE_DESC") : QStringLiteral("PK_CLIENTE");
    return (porCodigo ? QStringLiteral("IX_CLI_%1_COD").arg(ordem) : QStringLiteral("IX_CLIENTE_") + ordem) + sufixo;
}

// The ORDER BY items of that order.
QString itensOrdem(const QString& ordem, bool porCodigo, bool descendente)
{
    const QString sentido = descendente ? QStringLiteral(" DESC") : QString();
    // Example: NOMECLI with porCodigo, descending, gives "NOMECLI DESC, CLIENTE DESC". CLIENTE is
    // never followed by itself.
    return porCodigo && ordem != QLatin1String("CLIENTE") ? ordem + sentido + QStringLiteral(", CLIENTE") + sentido
                                                          : ordem + sentido;
}

// The code is sorted as a number, searched as text; no index gives the
// upper-case values from the last one.
bool mesmaColuna(int tipo, const QString& ordem, bool descendente)
{
    QString coluna, indice;
    // True only for a name search sorted ascending by NOMECLI or a CPF/CNPJ search sorted
    // ascending by CNPJCPFCLI. A code search or a descending list is never the same column.
    return colunaBuscada(tipo, coluna, indice) && tipo != PesqCodigo && !descendente && coluna == ordemValida(ordem);
}
} // namespace

QString SqlPesquisaCliente(int tipo, const QString& ordem, const QString& texto, LeituraBusca leitura, bool porCodigo,
                           bool descendente)
{
    QString coluna, indice;
    // The empty string tells EdtPesqChange to leave the dataset as it is.
    if (!colunaBuscada(tipo, coluna, indice))
        return {};
    // ordemValida is applied to both the index and the ORDER BY, so an invalid order uses CLIENTE
    // in both.
    const QString ix = indiceOrdem(ordemValida(ordem), porCodigo, descendente);
    const QString o = itensOrdem(ordemValida(ordem), porCodigo, descendente);
    // The condition refers to the parameter PCON, which the caller must bind with the value
    // prefixSearch gives for the same text.
    const QString sql = kCampos + prefixSearch(QStringLiteral("Cliente.") + coluna, QStringLiteral("PCON"), texto).condition;
    switch (leitura) {
    case LeituraBusca::Navega:
        // the searched index in order from the typed beginning
        return sql + QStringLiteral(" PLAN (CLIENTE ORDER %1) order by UPPER(%2)").arg(indice, coluna);
    case LeituraBusca::Ordena:
        // in the searched column's own order by the upper-case value, as
        // Navega gives them, then by the code (sorted by that value alone,
        // the server would read its index in order instead)
        return sql + QStringLiteral(" PLAN SORT (CLIENTE INDEX (%1)) order by %2")
                         .arg(indice, mesmaColuna(tipo, ordem, descendente)
                                          ? QStringLiteral("UPPER(%1), CLIENTE").arg(coluna)
                                          : o);
    case LeituraBusca::Percorre:
        // Reads the sort index in order and tests the prefix on each row, so the screen order is
        // kept without a sort.
        return sql + QStringLiteral(" PLAN (CLIENTE ORDER %1) order by %2").arg(ix, o);
    case LeituraBusca::Filtra:
        // Walks the sort index in order while the searched index narrows the rows.
        return sql + QStringLiteral(" PLAN (CLIENTE ORDER %1 INDEX (%2)) order by %3").arg(ix, indice, o);
    case LeituraBusca::Servidor: break;
    }
    // Servidor, and any value not handled above, leaves the plan to the server.
    return sql + QStringLiteral(" order by ") + o;
}

ComandoSql SondaPesquisaCliente(int tipo, const QString& texto)
{
    QString coluna, indice;
    if (!colunaBuscada(tipo, coluna, indice))
        return {};
    // the rows of the typed beginning, read in the order of the searched
    // index, so that it stops at the limit
    const PrefixSearch p = prefixSearch(QStringLiteral("CLIENTE.") + coluna, QStringLiteral("PCON"), inicioLiteral(texto));
    // FIRST caps the count at RegraLeitura::LimiteSonda, so the probe stops reading once the limit
    // is reached.
    return {QStringLiteral("Select count(*) from (Select FIRST %1 CLIENTE from CLIENTE where %2 PLAN (CLIENTE ORDER %3) "
                           "order by UPPER(%4))")
                .arg(RegraLeitura::LimiteSonda)
                .arg(p.condition, indice, coluna),
            {{QStringLiteral("PCON"), p.value}}};
}

ComandoSql SondaAmostraPesquisaCliente(int tipo, const QString& texto)
{
    QString coluna, indice;
    if (!colunaBuscada(tipo, coluna, indice))
        return {};
    // the first clients of the typed beginning as they are stored
    const PrefixSearch inicio = prefixSearch(coluna, QStringLiteral("PINI"), inicioLiteral(texto));
    // V is the alias of the searched column in the sample, so the outer filter can test it.
    const PrefixSearch v = prefixSearch(QStringLiteral("V"), QStringLiteral("PCON"), texto);
    return {QStringLiteral("Select count(*) from (Select FIRST %1 %2 as V from CLIENTE where %3 "
                           "PLAN (CLIENTE INDEX (%4))) where %5")
                .arg(RegraLeitura::LimiteAmostra)
                .arg(coluna, inicio.condition, indice, v.condition),
            {{QStringLiteral("PINI"), inicio.value}, {QStringLiteral("PCON"), v.value}}};
}

ComandoSql SondaInicioPesquisaCliente(int tipo, const QString& ordem, const QString& texto, bool porCodigo,
                                      bool descendente)
{
    QString coluna, indice;
    if (!colunaBuscada(tipo, coluna, indice))
        return {};
    const QString ix = indiceOrdem(ordemValida(ordem), porCodigo, descendente);
    const QString o = itensOrdem(ordemValida(ordem), porCodigo, descendente);
    // Counts how many of the first LimiteInicio rows of the sort order match the text, using the
    // same index and ORDER BY items as Percorre.
    const PrefixSearch p = prefixSearch(QStringLiteral("V"), QStringLiteral("PCON"), texto);
    // the first clients of the sort order, whatever they hold
    return {QStringLiteral("Select count(*) from (Select FIRST %1 %2 as V from CLIENTE PLAN (CLIENTE ORDER %3) "
                           "order by %4) where %5")
                .arg(RegraLeitura::LimiteInicio)
                .arg(coluna, ix, o, p.condition),
            {{QStringLiteral("PCON"), p.value}}};
}

LeituraBusca LeituraPesquisaCliente(Connection& conn, int tipo, const QString& ordem, const QString& texto,
                                    bool porCodigo, bool descendente, SondasDaBusca* sondas)
{
    QString coluna, indice;
    if (!colunaBuscada(tipo, coluna, indice))
        return LeituraBusca::Servidor;
    // With no store given, an empty local store is used, so no earlier counts are reused.
    SondasDaBusca nenhuma;
    // Joins the four inputs besides the text that shape the probes' SQL, so the store can tell one
    // search from another.
    const QString contexto = QStringLiteral("%1|%2|%3|%4").arg(tipo).arg(ordem).arg(porCodigo).arg(descendente);
    return (sondas ? *sondas : nenhuma)
        .escolhe(
            conn, contexto, texto, mesmaColuna(tipo, ordem, descendente), true,
            [&] { return SondaPesquisaCliente(tipo, texto); },
            [&] { return SondaInicioPesquisaCliente(tipo, ordem, texto, porCodigo, descendente); },
            [&] { return SondaAmostraPesquisaCliente(tipo, texto); });
}

QStringList ColunasClientePorCodigo(Connection& conn)
{
    // the code is the clients' key: no two clients share it
    QStringList colunas = ColunasPesquisaCliente();
    colunas.removeAll(QStringLiteral("CLIENTE"));
    // Each column is tried with both of its code-ordered indexes. For example, NOMECLI needs
    // IX_CLI_NOMECLI_COD and IX_CLI_NOMECLI_COD_DESC.
    return columnsWithIndexes(conn, colunas, [](const QString& c) {
        const QString ix = indiceOrdem(c, true);
        return QStringList{ix, ix + QStringLiteral("_DESC")};
    });
}

QString TamanhoListaClientes(Connection& conn)
{
    // Without this index the empty string is returned, and reabre passes it to setSizeHint.
    if (!indexesExist(conn, {QStringLiteral("IX_CLIENTE_CLIENTE_DESC")}))
        return {};
    return numberSpanSql(QStringLiteral("Cliente"), QStringLiteral("Cliente"));
}

QString SqlListaClientes(const QString& ordem, const QString& descendente, bool porCodigo)
{
    const QString o = ordemValida(ordem);
    // Only the exact text "DESC" sorts descending; any other value sorts ascending.
    const QString sentido = descendente == QLatin1String("DESC") ? QStringLiteral(" DESC") : QString();
    QString sql = QStringLiteral("Select * from Cliente order by ") + o + sentido;
    // Example: NOMECLI, "DESC" and porCodigo give "Select * from Cliente order by NOMECLI DESC,
    // CLIENTE DESC".
    if (porCodigo && o != QLatin1String("CLIENTE"))
        sql += QStringLiteral(", CLIENTE") + sentido;
    return sql;
}

// ---------------------------------------------------------------- GrupoRadio

GrupoRadio::GrupoRadio(const QString& nome, const QString& titulo, const QStringList& itens, int colunas,
                       QWidget* parent)
    : QGroupBox(titulo, parent), grupo_(new QButtonGroup(this))
{
    setObjectName(nome);
    auto* lay = new QGridLayout(this);
    // Each button's id is its position in itens, so itemIndex() and the ids of TipoPesquisaCliente
    // agree. Button i goes to row i / colunas, column i % colunas.
    for (int i = 0; i < itens.size(); ++i) {
        auto* r = new QRadioButton(itens[i], this);
        r->setObjectName(nome + QString::number(i));
        grupo_->addButton(r, i);
        lay->addWidget(r, i / colunas, i % colunas);
    }
    // idClicked comes from user clicks and click(), not from setChecked(), which is why
    // setItemIndex emits clicado itself.
    connect(grupo_, &QButtonGroup::idClicked, this, &GrupoRadio::clicado);
}

int GrupoRadio::itemIndex() const
{
    return grupo_->checkedId();
}

void GrupoRadio::setItemIndex(int i)
{
    // An exclusive group will not uncheck its checked button, so exclusivity is turned off around
    // the uncheck. Nothing is emitted, and itemIndex() then gives -1.
    if (i < 0) {
        if (QAbstractButton* b = grupo_->checkedButton()) {
            grupo_->setExclusive(false);
            b->setChecked(false);
            grupo_->setExclusive(true);
        }
        return;
    }
    // An index with no button is ignored. A valid one emits clicado even when it was already
    // checked, so its handler runs again.
    if (QAbstractButton* b = grupo_->button(i)) {
        b->setChecked(true);
        emit clicado(i);
    }
}

void GrupoRadio::clica(int i)
{
    // click() goes through idClicked, so clicado is emitted once, as for a user's click.
    if (QAbstractButton* b = grupo_->button(i))
        b->click();
}

// ---------------------------------------------------------------- TFrmPesquisa

TFrmPesquisa::TFrmPesquisa(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmPesquisa"));
    setWindowTitle(QStringLiteral("Pesquisa"));
    setModal(true);

    // The four kinds sit in one row; their positions are the values of TipoPesquisaCliente.
    RGPesqCli = new GrupoRadio(QStringLiteral("RGPesqCli"), QStringLiteral("Pesquisa Clientes Por :"),
                               {QStringLiteral("  &1 - Código  "), QStringLiteral("  &2 - Nome"),
                                QStringLiteral("  &3 - CPF / CNPJ"), QStringLiteral("  &4 - Geral")},
                               4, this);
    RgCpfCnpj = new GrupoRadio(QStringLiteral("RgCpfCnpj"), QStringLiteral("CPF / CNPJ"),
                               {QStringLiteral("CPF"), QStringLiteral("CNPJ")}, 2, this);
    // Shown only after the CPF / CNPJ kind is chosen.
    RgCpfCnpj->hide();
    Label1 = new QLabel(QStringLiteral("&Pesquisa"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    EdtPesq = new QLineEdit(this);
    EdtPesq->setObjectName(QStringLiteral("EdtPesq"));
    Label1->setBuddy(EdtPesq);
    MaiusculasAoDigitar(EdtPesq);
    // the shape follows the search chosen; the lambda holds the controls
    // themselves, never the form, which may be gone when the edit is last
    // validated (leaving the focus while the form is destroyed)
    InstalaDigitacao(EdtPesq, [grupo = QPointer(RGPesqCli), rotulo = QPointer(Label1)] {
        // The input shape follows the label text that RgCpfCnpjClick sets, and only while the
        // CPF/CNPJ kind is chosen.
        if (!grupo || !rotulo || grupo->itemIndex() != PesqCpfCnpj)
            return Digitacao::Nenhuma;
        if (rotulo->text() == QLatin1String("CPF"))
            return Digitacao::CPF;
        if (rotulo->text() == QLatin1String("CNPJ"))
            return Digitacao::CNPJ;
        return Digitacao::Nenhuma;
    });

    // Read once; a title click then checks the sort column against this list.
    porCodigo_ = ColunasClientePorCodigo(Conexao());
    // Before the first show, the clients are listed newest code first.
    cds_ = new DataSet(Conexao(), QStringLiteral("select * from CLIENTE order by Cliente DESC"), this);
    cds_->setObjectName(QStringLiteral("CdsPesqCli"));
    cds_->setReadOnly(true);
    cds_->setPageSize(kLinhasPorPagina);
    DgPesCli = new DataGrid(this);
    DgPesCli->setObjectName(QStringLiteral("DgPesCli"));
    DgPesCli->setDataSet(cds_, {{QStringLiteral("CLIENTE"), QStringLiteral("Código"), QStringLiteral("00000000"), 70},
                                {QStringLiteral("NOMECLI"), QStringLiteral("Nome"), {}, 230},
                                {QStringLiteral("ENDERECOCLI"), QStringLiteral("Endereço"), {}, 230},
                                {QStringLiteral("TELEFONE01CLI"), QStringLiteral("Telefone"), {}, 115}, // "(99)99999-9999"
                                {QStringLiteral("CNPJCPFCLI"), QStringLiteral("CNPJ / CPF"), {}, 130}});
    DgPesCli->setStyleSheet(QStringLiteral("QTableView { color: black; selection-background-color: #C0DCC0; "
                                           "selection-color: black; }"));

    auto* lay = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    topo->addWidget(RGPesqCli, 3);
    topo->addWidget(RgCpfCnpj, 1);
    lay->addLayout(topo);
    auto* busca = new QHBoxLayout;
    busca->addWidget(Label1);
    busca->addWidget(EdtPesq, 1);
    lay->addLayout(busca);
    lay->addWidget(DgPesCli, 1);
    resize(800, 480);

    connect(RGPesqCli, &GrupoRadio::clicado, this, &TFrmPesquisa::RGPesqCliClick);
    connect(RgCpfCnpj, &GrupoRadio::clicado, this, &TFrmPesquisa::RgCpfCnpjClick);
    connect(EdtPesq, &QLineEdit::textChanged, this, &TFrmPesquisa::EdtPesqChange);
    // Enter in the edit, Enter in the grid and activating a row all choose the current client.
    AoTeclarEnter(EdtPesq, [this] { escolhe(); });
    connect(DgPesCli, &DataGrid::enterPressed, this, &TFrmPesquisa::escolhe);
    connect(DgPesCli, &DataGrid::rowActivated, this, &TFrmPesquisa::escolhe);
    connect(DgPesCli, &DataGrid::titleClicked, this,
            [this](const QString& campo, int) { DgPesCliTitleClick(campo); });

    // the newest clients, a page at a time; FormShow then lists them by the
    // sort column
    cds_->open();
}

void TFrmPesquisa::showEvent(QShowEvent* e)
{
    // FormShow runs on every show, not only the first, so each opening starts from the same state.
    QDialog::showEvent(e);
    FormShow();
}

void TFrmPesquisa::FormShow()
{
    // The order and direction are reset before setItemIndex. The clicado it emits runs
    // RGPesqCliClick, which lists every client by CLIENTE ascending.
    desc_.clear();
    ordem_ = QStringLiteral("CLIENTE");
    EdtPesq->setFocus();
    RGPesqCli->setItemIndex(PesqNome);
    // Setting the text fires EdtPesqChange, which runs the search. locate then moves to the name,
    // and Retorno is cleared so the next show does not repeat the search.
    if (!Retorno.isEmpty()) {
        EdtPesq->setText(Retorno);
        cds_->locate(QStringLiteral("NOMECLI"), Retorno, LocateOptions{true, true, true});
        Retorno.clear();
    }
}

void TFrmPesquisa::listaTodos(const QString& descendente)
{
    // descendo_ records the direction of the list on screen, so a later typed search keeps it.
    reabre(SqlListaClientes(ordem_, descendente, porCodigo_.contains(ordem_)));
    descendo_ = descendente == QLatin1String("DESC");
}

void TFrmPesquisa::reabre(const QString& sql)
{
    // The dataset is closed before its text changes. Parameters are cleared so a PCON left from a
    // typed search is not bound to a statement without it.
    cds_->close();
    cds_->clearParams();
    cds_->setCommandText(sql);
    cds_->setSizeHint(TamanhoListaClientes(cds_->connection()));
    cds_->open();
}

void TFrmPesquisa::RGPesqCliClick(int tipo)
{
    // Code and name enable the edit, clear it and relist everything in the current order. The edit
    // holds at most 6 characters for a code and 40 for a name.
    switch (tipo) {
    case PesqCodigo:
    case PesqNome:
        EdtPesq->setEnabled(true);
        EdtPesq->clear();
        EdtPesq->setFocus();
        Label1->setText(tipo == PesqCodigo ? QStringLiteral("Código Cliente") : QStringLiteral("Nome Cliente"));
        EdtPesq->setMaxLength(tipo == PesqCodigo ? 6 : 40);
        listaTodos({});
        break;
    case PesqCpfCnpj:
        EdtPesq->setEnabled(false);
        EdtPesq->clear();
        // Unchecking emits nothing, so the edit stays disabled until CPF or CNPJ is clicked.
        RgCpfCnpj->setItemIndex(-1);
        RgCpfCnpj->show();
        break;
    case PesqGeral:
        EdtPesq->setEnabled(false);
        EdtPesq->clear();
        RgCpfCnpj->hide();
        // The general kind lists the whole table with no ORDER BY, and descendo_ is set to false
        // to match.
        reabre(QStringLiteral("Select * from Cliente"));
        descendo_ = false;
        break;
    default: break;
    }
}

void TFrmPesquisa::RgCpfCnpjClick(int i)
{
    EdtPesq->setEnabled(true);
    EdtPesq->setFocus();
    // The label text chosen here is what the input lambda reads. CPF takes at most 14 characters
    // and CNPJ 18.
    Label1->setText(i == 0 ? QStringLiteral("CPF") : QStringLiteral("CNPJ"));
    EdtPesq->setMaxLength(i == 0 ? 14 : 18);
}

void TFrmPesquisa::EdtPesqChange(const QString& texto)
{
    if (texto.isEmpty())
        return; // the last result stays on screen
    // a few counts choose how the server finds the clients; see leiturabusca.h
    const int tipo = RGPesqCli->itemIndex();
    const bool porCodigo = porCodigo_.contains(ordem_);
    // The probes run first, reusing sondas_ where they answer, and the reading they choose builds
    // the statement. PesqGeral gives Servidor and then an empty statement.
    const QString sql = SqlPesquisaCliente(
        tipo, ordem_, texto, LeituraPesquisaCliente(Conexao(), tipo, ordem_, texto, porCodigo, descendo_, &sondas_),
        porCodigo, descendo_);
    if (sql.isEmpty())
        return;
    cds_->close();
    cds_->clearParams();
    cds_->setCommandText(sql);
    // Only the value is needed, so the column and parameter names are left empty. The value comes
    // from the same text as the condition inside sql.
    cds_->setParam(QStringLiteral("PCON"), prefixSearch(QString(), QString(), texto).value);
    cds_->open();
}

void TFrmPesquisa::DgPesCliTitleClick(const QString& campo)
{
    // only the grid's own columns ever reach the ORDER BY
    if (!sqlIdentifierAllowed(campo, ColunasPesquisaCliente()))
        return;
    // A new column is listed ascending and desc_ is not touched. Clicking the current column lists
    // it in the direction held in desc_ and then switches desc_, so repeated clicks alternate.
    if (campo.compare(ordem_, Qt::CaseInsensitive) != 0) {
        ordem_ = campo.toUpper();
        listaTodos({});
        return;
    }
    listaTodos(desc_);
    desc_ = desc_.isEmpty() ? QStringLiteral("DESC") : QString();
}

void TFrmPesquisa::escolhe()
{
    // When the dataset is closed or empty, CodCliente becomes 0 while the dialog is still
    // accepted.
    CodCliente = cds_->isOpen() && !cds_->isEmpty() ? int(cds_->field(QStringLiteral("CLIENTE")).asInteger()) : 0;
    accept();
}

void TFrmPesquisa::done(int r)
{
    // The dataset is closed however the dialog ends. The next show reopens it through setItemIndex
    // and reabre.
    cds_->close();
    QDialog::done(r);
}
