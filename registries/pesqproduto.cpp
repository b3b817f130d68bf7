/*
 * Product search dialog and the SQL it runs. The list opens on the plain select from PRODUTO. A
 * click on a column title rebuilds the statement through SqlPesqProduto. Each change of the search
 * text rebuilds it again through SqlPesqProdutoPrefixo, starting from the whole list's statement
 * saved in lista_ and binding the PCON parameter. filtrada_ and pcon_ record whether the open
 * statement is a narrowed one, so a text that matches nothing can restore the previous rows.
 * Choosing writes the current CODIGO into the shared Parametro and accepts; leaving clears
 * Parametro and TipoImpressao, and done() closes the data set before the dialog ends.
 */
#include "pesqproduto.h"

#include "datagrid.h"
#include "dataset.h"
#include "digitacao.h"
#include "fotoproduto.h"
#include "leiturabusca.h"
#include "rotinas.h"

#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kSelect = QStringLiteral("select * from PRODUTO");
const QString kCodigo = QStringLiteral("CODIGO");
const QString kDescricao = QStringLiteral("DESCRICAO");
// Only these names may be appended to an ORDER BY, because the column name is concatenated
// straight into the SQL text; any other name leaves the statement unordered.
const QStringList kColunas = {kCodigo, kDescricao, QStringLiteral("UNIDADE"), QStringLiteral("PRECO"),
                              QStringLiteral("QUANTIDADE")};

} // namespace

// Example: "PRECO" gives "select * from PRODUTO order by PRECO, CODIGO", "DESCRICAO" gives "select
// * from PRODUTO order by DESCRICAO", and "" or an unknown name gives the bare select.
QString SqlPesqProduto(const QString& campo)
{
    if (campo.isEmpty() || !sqlIdentifierAllowed(campo, kColunas))
        return kSelect;
    // a unit, a price or a quantity many products share: the products of
    // each value by their code, so that the list read from its end comes in
    // exactly the reverse order, and is read from anywhere in it
    const QString c = campo.toUpper();
    if (c != kCodigo && c != kDescricao)
        return kSelect + QStringLiteral(" order by ") + c + QStringLiteral(", ") + kCodigo;
    return kSelect + QStringLiteral(" order by ") + c;
}

QString TamanhoListaProdutos()
{
    return QStringLiteral("select count(*) from PRODUTO");
}

QString SqlPesqProdutoPrefixo(const QString& lista, const QString& coluna, const QString& texto)
{
    // Only CODIGO and DESCRICAO can be searched; any other column yields an empty statement.
    if (!sqlIdentifierAllowed(coluna, {kCodigo, kDescricao}))
        return {};
    // the list's own statement, its ORDER BY kept, with the condition added
    QString sql = lista.isEmpty() ? kSelect : lista;
    QString ordem;
    // Found case-insensitively. Everything from " order by " on is kept in ordem and cut off, so
    // the WHERE goes in front of it: "select * from PRODUTO order by DESCRICAO" becomes "select *
    // from PRODUTO where <condition> order by DESCRICAO".
    const int at = sql.indexOf(QStringLiteral(" order by "), 0, Qt::CaseInsensitive);
    if (at >= 0) {
        ordem = sql.mid(at);
        sql.truncate(at);
    }
    const QString c = coluna.toUpper();
    // Only the condition text of prefixSearch is used here; it refers to the parameter named PCON,
    // whose value EdPesquisaChange takes and binds.
    sql += QStringLiteral(" where ") + prefixSearch(c, QStringLiteral("PCON"), texto).condition;
    // sorted by the searched column itself: its upper-case index read in
    // order from the typed beginning (the sort is then by the upper-case
    // value); any other order sorts the few rows the seek found
    if (temInicio(texto) && ordem.trimmed().compare(QStringLiteral("order by ") + c, Qt::CaseInsensitive) == 0)
        return sql + QStringLiteral(" PLAN (PRODUTO ORDER IX_PRODUTO_%1_UP) order by UPPER(%1)").arg(c);
    // Otherwise the list keeps its own order, or has none when its statement had no ORDER BY.
    return sql + ordem;
}

TFrmPesqProduto::TFrmPesqProduto(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmPesqProduto"));
    setWindowTitle(QStringLiteral("Pesquisa de Produtos"));
    setModal(true);

    Label1 = new QLabel(QStringLiteral("Descrição"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    EdPesquisa = new QLineEdit(this);
    EdPesquisa->setObjectName(QStringLiteral("EdPesquisa"));
    MaiusculasAoDigitar(EdPesquisa);

    // Until a title is clicked the statement has no ORDER BY, so a prefix search only narrows the
    // unordered list.
    cds_ = new DataSet(Conexao(), kSelect, this);
    cds_->setObjectName(QStringLiteral("CdsProduto"));
    cds_->setReadOnly(true);
    DgProduto = new DataGrid(this);
    DgProduto->setObjectName(QStringLiteral("DgProduto"));
    DgProduto->setDataSet(cds_, {{kCodigo, QStringLiteral("Código"), {}, 80},
                                 {kDescricao, QStringLiteral("Descrição"), {}, 300},
                                 {QStringLiteral("UNIDADE"), QStringLiteral("UN"), {}, 40},
                                 {QStringLiteral("PRECO"), QStringLiteral("Preço"), QStringLiteral("###,##0.00"), 90},
                                 {QStringLiteral("QUANTIDADE"), QStringLiteral("Quantidade"), QStringLiteral("##0.000"), 90}});
    DgProduto->setStyleSheet(QStringLiteral("QTableView { color: black; selection-background-color: #C0DCC0; "
                                            "selection-color: black; }"));
    // new products in bold blue
    DgProduto->gridModel()->setRowStyle([this](int row, int role) -> QVariant {
        if (role != Qt::ForegroundRole && role != Qt::FontRole)
            return {};
        const int i = cds_->fieldIndex(QStringLiteral("NOVO"));
        const bool novo = i >= 0 && cds_->rawValueAt(row, i).toString() == QLatin1String("SIM");
        if (role == Qt::ForegroundRole)
            return novo ? CorBGR(0xFF0000) : QColor(Qt::black);
        if (!novo)
            return {};
        QFont negrito = DgProduto->font();
        negrito.setBold(true);
        return negrito;
    });

    Panel1 = new PainelFoto(this);
    // A click on an empty or closed list opens nothing.
    connect(Panel1, &PainelFoto::imagemClicada, this, [this] {
        if (cds_->isOpen() && !cds_->isEmpty())
            AmpliaFoto(cds_->field(QStringLiteral("FOTO")).asString(), this);
    });
    auto* sair = new QPushButton(QStringLiteral("&Sair"), this);
    sair->setObjectName(QStringLiteral("BtnSair"));
    sair->setAutoDefault(false);

    auto* lay = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    topo->addWidget(Label1);
    topo->addWidget(EdPesquisa, 1);
    lay->addLayout(topo);
    auto* meio = new QHBoxLayout;
    meio->addWidget(DgProduto, 1);
    meio->addWidget(Panel1);
    lay->addLayout(meio, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(sair);
    lay->addLayout(botoes);
    resize(820, 420);

    // Typing narrows the list at each keystroke. The filter sees Enter and the keys typed in the
    // edit before the edit handles them.
    connect(EdPesquisa, &QLineEdit::textChanged, this, &TFrmPesqProduto::EdPesquisaChange);
    EdPesquisa->installEventFilter(this);
    connect(DgProduto, &DataGrid::enterPressed, this, &TFrmPesqProduto::DgProdutoEnter);
    connect(DgProduto, &DataGrid::rowActivated, this, &TFrmPesqProduto::escolhe);
    connect(DgProduto, &DataGrid::titleClicked, this,
            [this](const QString& campo, int) { DgProdutoTitleClick(campo); });
    connect(sair, &QPushButton::clicked, this, &TFrmPesqProduto::BtnSairClick);
    // Each move of the current row refreshes the photo panel.
    connect(cds_, &DataSet::afterScroll, this, &TFrmPesqProduto::mostraFoto);

    coluna_ = kDescricao;
    cds_->setPageSize(kLinhasPorPagina);
    cds_->open();
}

void TFrmPesqProduto::mostraFoto()
{
    // saindo_ is set by done() before it closes the data set, so any call from then on shows an
    // empty panel instead of reading FOTO.
    if (saindo_ || !cds_->isOpen() || cds_->isEmpty()) {
        Panel1->mostra(QString());
        return;
    }
    Panel1->mostra(cds_->field(QStringLiteral("FOTO")).asString());
}

void TFrmPesqProduto::DgProdutoTitleClick(const QString& campo)
{
    // only the grid's own columns ever reach the ORDER BY
    if (!sqlIdentifierAllowed(campo, kColunas))
        return;
    // The search column follows the clicked title, and the filter is dropped. The new statement
    // lists all products again, with the count query as its size hint.
    coluna_ = campo.toUpper();
    filtrada_ = false;
    cds_->close();
    cds_->clearParams();
    cds_->setCommandText(SqlPesqProduto(coluna_));
    cds_->setSizeHint(TamanhoListaProdutos());
    cds_->open();
    // The label shows the raw column name, e.g. "PRECO", in place of "Descrição".
    Label1->setText(coluna_);
}

void TFrmPesqProduto::EdPesquisaChange(const QString& texto)
{
    if (texto.isEmpty() || !cds_->isOpen())
        return;
    // When the list is ordered by any other column, typing does nothing; Enter then reports the
    // product as not registered.
    if (coluna_ != kDescricao && coluna_ != kCodigo)
        return;
    // the list keeps its order and shows the products that begin with the
    // text, the first of them current: the row a move through the whole
    // list would reach, without reading the whole table
    if (!filtrada_)
        lista_ = cds_->commandText();
    // The open statement and, when narrowed, its PCON value are kept, so that a text with no match
    // can reopen exactly the previous rows.
    const QString anterior = cds_->commandText();
    const QVariant valorAnterior = filtrada_ ? QVariant(pcon_) : QVariant();
    // Only the value of prefixSearch is taken here. The column and parameter are left empty
    // because the condition comes from SqlPesqProdutoPrefixo.
    pcon_ = prefixSearch(QString(), QString(), texto).value;
    cds_->close();
    cds_->clearParams();
    cds_->setCommandText(SqlPesqProdutoPrefixo(lista_, coluna_, texto));
    cds_->setParam(QStringLiteral("PCON"), pcon_);
    cds_->open();
    filtrada_ = true;
    if (!cds_->isEmpty())
        return;
    // nothing begins with the text: the list stays as it was
    cds_->close();
    cds_->clearParams();
    cds_->setCommandText(anterior);
    // Restoring a narrowed statement rebinds its old parameter. Example: after "AB" matched,
    // typing "ABX" with no match reopens the "AB" rows. Restoring the whole list clears the filter
    // state and sets the count query again.
    if (valorAnterior.isValid()) {
        pcon_ = valorAnterior.toString();
        cds_->setParam(QStringLiteral("PCON"), pcon_);
    } else {
        filtrada_ = false;
        cds_->setSizeHint(TamanhoListaProdutos());
    }
    cds_->open();
}

void TFrmPesqProduto::EdPesquisaEnter()
{
    // Enter never chooses while the list is ordered by a column other than CODIGO or DESCRICAO.
    if (coluna_ != kDescricao && coluna_ != kCodigo) {
        naoCadastrado();
        return;
    }
    const QString texto = EdPesquisa->text();
    // An empty text falls through to escolhe, which chooses the current row.
    if (coluna_ == kCodigo && !texto.isEmpty()) {
        // a code is chosen whole: "12" is not "120"
        if (!cds_->isOpen() || !cds_->locate(kCodigo, texto, LocateOptions{true, false})) {
            naoCadastrado();
            return;
        }
    } else if (!texto.isEmpty()) {
        // For a description, Enter reruns the narrowing with the full text so that the first match
        // is current. If nothing matches, the previous rows stay and their current row is chosen.
        EdPesquisaChange(texto);
    }
    escolhe();
}

void TFrmPesqProduto::DgProdutoEnter()
{
    if (!cds_->isOpen() || cds_->isEmpty()) {
        naoCadastrado();
        return;
    }
    // Looking up the current row's own code confirms that it is among the open rows before
    // choosing.
    const QString codigo = cds_->field(kCodigo).asString();
    if (!cds_->locate(kCodigo, codigo)) {
        naoCadastrado();
        return;
    }
    escolhe();
}

void TFrmPesqProduto::naoCadastrado()
{
    Mensagem(QStringLiteral("Produto não está cadastrado"), QStringLiteral("Mensagem de Erro"), 16, this);
}

void TFrmPesqProduto::escolhe()
{
    // Parametro is shared with the caller, which reads it after the dialog returns. An empty or
    // closed set hands back empty text.
    Parametro = cds_->isOpen() && !cds_->isEmpty() ? cds_->field(kCodigo).asString() : QString();
    accept();
}

void TFrmPesqProduto::BtnSairClick()
{
    reject();
}

// Escape and Sair both end up here, so TipoImpressao is cleared as well as Parametro.
void TFrmPesqProduto::reject()
{
    // leaving without a choice hands nothing back
    Parametro.clear();
    TipoImpressao.clear();
    QDialog::reject();
}

bool TFrmPesqProduto::eventFilter(QObject* obj, QEvent* ev)
{
    if (obj == EdPesquisa && ev->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(ev);
        // Enter is consumed here, so neither the edit nor the dialog's default button handles it.
        if (EhTeclaEnter(ke->key())) {
            EdPesquisaEnter();
            return true;
        }
        const QString t = ke->text();
        // while looking for a code, only digits (and Backspace) are typed
        if (coluna_ == kCodigo && !t.isEmpty() && ke->key() != Qt::Key_Backspace) {
            const QChar ch = t.at(0);
            if (ch.isPrint() && !(ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))) {
                QApplication::beep();
                return true;
            }
        }
    }
    return QDialog::eventFilter(obj, ev);
}

void TFrmPesqProduto::done(int r)
{
    // saindo_ must be set before the close so that mostraFoto shows nothing while the data set
    // goes away.
    saindo_ = true;
    cds_->close();
    QDialog::done(r);
}
