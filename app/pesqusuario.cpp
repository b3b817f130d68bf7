/*
 * Builds the modal user search over a read-only query of every user's name and type, ordered by
 * name. Typing in the yellow field moves the grid's cursor with locate. Enter in the field, Enter
 * or activation in the grid, and Ok all go through escolhe, which copies the name under the cursor
 * to Retorno and accepts. Every way out ends in done, which closes the query, so a caller reads
 * Retorno only after the modal run.
 */
#include "pesqusuario.h"

#include "datagrid.h"
#include "dataset.h"
#include "digitacao.h"
#include "rotinas.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmPesqUsuario::TFrmPesqUsuario(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmPesqUsuario"));
    setWindowTitle(QStringLiteral("Pesquisa Usuários"));
    setModal(true);
    resize(253, 384);

    cds_ = new DataSet(Conexao(), QStringLiteral("Select Usuario, Tipo From usuario order by usuario"), this);
    cds_->setObjectName(QStringLiteral("CdsPesqUsuario"));
    cds_->setReadOnly(true);

    DBGrid1 = new DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSet(cds_, {{QStringLiteral("USUARIO"), QStringLiteral("Usuário"), {}, 130},
                               {QStringLiteral("TIPO"), QStringLiteral("Tipo"), {}, 80}});
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // black text; the selected row on money green
    DBGrid1->setStyleSheet(QStringLiteral("QTableView { color: black; selection-background-color: #C0DCC0; "
                                          "selection-color: black; }"));

    EdUsuario = new QLineEdit(this);
    EdUsuario->setObjectName(QStringLiteral("EdUsuario"));
    EdUsuario->setMaxLength(20);
    MaiusculasAoDigitar(EdUsuario);
    QPalette p = EdUsuario->palette();
    p.setColor(QPalette::Base, Qt::yellow);
    EdUsuario->setPalette(p);

    auto* ok = new QPushButton(QStringLiteral("&Ok"), this);
    ok->setObjectName(QStringLiteral("BtnOk"));
    // Neither button is auto-default, so Enter is not taken by a dialog button and is left to the
    // field's and the grid's own Enter handlers.
    ok->setAutoDefault(false);
    auto* sair = new QPushButton(QStringLiteral("&Sair"), this);
    sair->setObjectName(QStringLiteral("BtnSair"));
    sair->setAutoDefault(false);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(DBGrid1, 1);
    lay->addWidget(EdUsuario);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(ok);
    botoes->addWidget(sair);
    lay->addLayout(botoes);

    connect(EdUsuario, &QLineEdit::textChanged, this, [this](const QString& texto) {
        // An empty field leaves the cursor where it is. The isOpen test covers text changes that
        // arrive after done has closed the query.
        if (!texto.isEmpty() && cds_->isOpen())
            cds_->locate(QStringLiteral("USUARIO"), texto, LocateOptions{true, true, true});
    });
    AoTeclarEnter(EdUsuario, [this] { escolhe(); });
    connect(DBGrid1, &DataGrid::enterPressed, this, &TFrmPesqUsuario::escolhe);
    connect(DBGrid1, &DataGrid::rowActivated, this, &TFrmPesqUsuario::escolhe);
    connect(ok, &QPushButton::clicked, this, &TFrmPesqUsuario::escolhe);
    connect(sair, &QPushButton::clicked, this, &TFrmPesqUsuario::BtnSairClick);

    // The query is opened last, so the grid columns and the locate handler are in place before the
    // rows arrive.
    cds_->open();
}

void TFrmPesqUsuario::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    EdUsuario->setFocus();
}

void TFrmPesqUsuario::escolhe()
{
    // always the name, whichever column the grid's cursor stands on
    Retorno = cds_->isOpen() && !cds_->isEmpty() ? cds_->field(QStringLiteral("USUARIO")).asString() : QString();
    // An empty or closed query gives an empty Retorno, yet the dialog is still accepted, so
    // callers must test Retorno and not only the dialog's result.
    accept();
}

void TFrmPesqUsuario::BtnSairClick()
{
    Retorno.clear();
    reject();
}

void TFrmPesqUsuario::done(int r)
{
    if (r != QDialog::Accepted)
        Retorno.clear(); // Sair, Esc or the window's close
    // The query is closed on every result, acceptance included, since escolhe has already copied
    // the name it needed.
    cds_->close();
    QDialog::done(r);
}
