/*
 * Technician search dialog. It lists CodTecnico and NomTecnico renamed as CODIGO and TECNICO, and
 * moves the current row as text is typed. It writes the current CODIGO into the shared Parametro
 * when Enter, a double click or Ok chooses. A click on a column title reorders the list by that
 * column through SqlPesqTecnico. Sair clears Parametro, and done() closes the data set whichever
 * way the dialog ends.
 */
#include "pesqtecnico.h"

#include "datagrid.h"
#include "dataset.h"
#include "digitacao.h"
#include "rotinas.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The aliases are the names the grid columns, the ORDER BY whitelist and escolhe all refer to.
const QString kSelect = QStringLiteral("Select CodTecnico as Codigo, NomTecnico as Tecnico from Tecnico");
const QStringList kColunas = {QStringLiteral("CODIGO"), QStringLiteral("TECNICO")};

} // namespace

QString SqlPesqTecnico(const QString& ordem)
{
    // "TECNICO" gives "... from Tecnico Order by TECNICO"; an empty or unlisted name gives the
    // bare select.
    if (ordem.isEmpty() || !sqlIdentifierAllowed(ordem, kColunas))
        return kSelect;
    return kSelect + QStringLiteral(" Order by ") + ordem.toUpper();
}

TFrmPesqTecnico::TFrmPesqTecnico(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmPesqTecnico"));
    setWindowTitle(QStringLiteral("Pesquisa Técnico"));
    setModal(true);

    auto* rotulo = new QLabel(QStringLiteral("Técnico"), this);
    rotulo->setObjectName(QStringLiteral("Label1"));
    EdPesquisa = new QLineEdit(this);
    EdPesquisa->setObjectName(QStringLiteral("EdPesquisa"));
    MaiusculasAoDigitar(EdPesquisa);

    cds_ = new DataSet(Conexao(), kSelect, this);
    cds_->setObjectName(QStringLiteral("CdsPesqTecnico"));
    cds_->setReadOnly(true);
    DgTecnico = new DataGrid(this);
    DgTecnico->setObjectName(QStringLiteral("DgTecnico"));
    DgTecnico->setDataSet(cds_, {{QStringLiteral("CODIGO"), QStringLiteral("Código"), {}, 70},
                                 {QStringLiteral("TECNICO"), QStringLiteral("Técnico"), {}, 220}});
    DgTecnico->setStyleSheet(QStringLiteral("QTableView { color: black; selection-background-color: #C0DCC0; "
                                            "selection-color: black; }"));

    auto* ok = new QPushButton(QStringLiteral("&Ok"), this);
    ok->setObjectName(QStringLiteral("BtnOk"));
    ok->setAutoDefault(false);
    auto* sair = new QPushButton(QStringLiteral("&Sair"), this);
    sair->setObjectName(QStringLiteral("BtnSair"));
    sair->setAutoDefault(false);

    auto* lay = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    topo->addWidget(rotulo);
    topo->addWidget(EdPesquisa, 1);
    lay->addLayout(topo);
    lay->addWidget(DgTecnico, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(ok);
    botoes->addWidget(sair);
    lay->addLayout(botoes);
    resize(380, 360);

    // Each keystroke only moves the current row; the rows themselves never change, and an empty
    // text leaves the row where it is.
    connect(EdPesquisa, &QLineEdit::textChanged, this, [this](const QString& texto) {
        if (!texto.isEmpty() && cds_->isOpen())
            cds_->locate(QStringLiteral("TECNICO"), texto, LocateOptions{true, true, true});
    });
    // Enter in the edit chooses at once, whatever row is current.
    AoTeclarEnter(EdPesquisa, [this] { escolhe(); });
    connect(DgTecnico, &DataGrid::enterPressed, this, &TFrmPesqTecnico::escolhe);
    connect(DgTecnico, &DataGrid::rowActivated, this, &TFrmPesqTecnico::escolhe);
    connect(DgTecnico, &DataGrid::titleClicked, this, [this](const QString& campo, int) { ordena(campo); });
    connect(ok, &QPushButton::clicked, this, &TFrmPesqTecnico::escolhe);
    connect(sair, &QPushButton::clicked, this, &TFrmPesqTecnico::BtnSairClick);

    cds_->open();
}

void TFrmPesqTecnico::ordena(const QString& campo)
{
    // only the grid's own columns ever reach the ORDER BY
    if (!sqlIdentifierAllowed(campo, kColunas))
        return;
    // ordem_ keeps the name as clicked, not upper-cased.
    ordem_ = campo;
    cds_->setCommandText(SqlPesqTecnico(campo));
    cds_->open();
}

void TFrmPesqTecnico::escolhe()
{
    // An empty or closed set hands back empty text and still accepts.
    Parametro = cds_->isOpen() && !cds_->isEmpty() ? cds_->field(QStringLiteral("CODIGO")).asString() : QString();
    accept();
}

void TFrmPesqTecnico::BtnSairClick()
{
    Parametro.clear();
    reject();
}

void TFrmPesqTecnico::done(int r)
{
    cds_->close();
    QDialog::done(r);
}
