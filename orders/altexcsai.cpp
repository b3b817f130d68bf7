/*
 * Implements the dialog that lists an order's item lines and deletes them one at a time. The
 * constructor builds two datasets on the shared connection, one for the order row and one for its
 * lines, and binds the grid and the fields to the lines dataset. It then opens both datasets with
 * the number taken from NumOrdem. Each deletion asks for confirmation, then writes the removal and
 * the recomputed total inside a single transaction. fechado_ makes the closing rewrite of the
 * total run once, either in done or, when the dialog is destroyed without being closed, in the
 * destructor.
 */
#include "altexcsai.h"

#include "databinder.h"
#include "database.h"
#include "datagrid.h"
#include "dataset.h"
#include "itensordem.h"
#include "rotinas.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Used as the window title of every error message in this file.
const QString kAtencao = QStringLiteral("Atenção ! ! ! ");
}

TFrmAltExcSai::TFrmAltExcSai(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmAltExcSai"));
    setWindowTitle(QStringLiteral("Exclusão de Produtos de Documento"));
    setModal(true);

    Connection& conn = Conexao();
    TbOrdem = new DataSet(conn, QStringLiteral("Select * from ORDEM where ORDEM = :pord"), this);
    TbOrdem->setObjectName(QStringLiteral("TbOrdem"));
    tbOrdemDet = new DataSet(conn, QStringLiteral("Select * from ORDEMDET where CODORDEM = :PORD"), this);
    tbOrdemDet->setObjectName(QStringLiteral("tbOrdemDet"));
    // The confirmation's answer decides whether remove() goes ahead; BtnExcluirClick treats a
    // false from remove() as a refusal and writes nothing.
    tbOrdemDet->beforeDelete = [this] {
        return ConfirmaExclusao(QStringLiteral("Deseja Realmente Excluir o Registro"), QStringLiteral("Confirme Exclusão"),
                                36, this);
    };
    // Every field that edit creates is bound to tbOrdemDet through this binder.
    binder_ = new DataBinder(tbOrdemDet, this);

    auto* lay = new QVBoxLayout(this);
    DgProduto = new DataGrid(this);
    DgProduto->setObjectName(QStringLiteral("DgProduto"));
    DgProduto->setDataSet(tbOrdemDet,
                          {{QStringLiteral("CODPRODUTO"), QStringLiteral("Código"), {}, 80},
                           {QStringLiteral("DESCPRODUTO"), QStringLiteral("Descrição"), {}, 280},
                           {QStringLiteral("VALORUNI"), QStringLiteral("Unitário"), QStringLiteral("##0.00"), 80},
                           {QStringLiteral("QUANTIDADE"), QStringLiteral("Qtd"), QStringLiteral("0000.##"), 50},
                           {QStringLiteral("VALORTOTAL"), QStringLiteral("Total"), QStringLiteral("##0.00"), 80}});
    PintaGrid(DgProduto);
    lay->addWidget(DgProduto, 1);

    auto* campos = new QFormLayout;
    // Creates a line edit, adds it as a labelled form row and binds it to the named column; an
    // empty mask {} is passed for text columns.
    const auto edit = [this, campos](const QString& nome, const QString& rotulo, const QString& campo,
                                     const QString& mascara) {
        auto* e = new QLineEdit(this);
        e->setObjectName(nome);
        campos->addRow(rotulo, e);
        binder_->bind(e, campo, BindOptions{mascara});
        return e;
    };
    // the lines are shown, never edited here
    edit(QStringLiteral("EdCodProduto"), QStringLiteral("Código"), QStringLiteral("CODPRODUTO"), {})->setEnabled(false);
    edit(QStringLiteral("EdDescricao"), QStringLiteral("Descrição"), QStringLiteral("DESCPRODUTO"), {})->setEnabled(false);
    // a fraction the closing form stored shows with its decimals
    edit(QStringLiteral("EdQuantidade"), QStringLiteral("Quantidade"), QStringLiteral("QUANTIDADE"),
         QStringLiteral("0000.##"))
        ->setEnabled(false);
    edit(QStringLiteral("EdVenda"), QStringLiteral("Valor de Venda R$"), QStringLiteral("VALORUNI"),
         QStringLiteral("##0.00"))
        ->setEnabled(false);
    // This one is read-only rather than disabled, so its total can still be selected and copied
    // but not edited.
    edit(QStringLiteral("EdTotal"), QStringLiteral("ValorTotal R$"), QStringLiteral("VALORTOTAL"),
         QStringLiteral("##0.00"))
        ->setReadOnly(true);
    lay->addLayout(campos);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    auto* excluir = new QPushButton(QStringLiteral("&Excluir Produto"), this);
    excluir->setObjectName(QStringLiteral("BtnExcluir"));
    // With autoDefault off, pressing Enter in the dialog does not fire the delete or exit button.
    excluir->setAutoDefault(false);
    auto* sair = new QPushButton(QStringLiteral("&Sair"), this);
    sair->setObjectName(QStringLiteral("BtnSair"));
    sair->setAutoDefault(false);
    botoes->addWidget(excluir);
    botoes->addWidget(sair);
    lay->addLayout(botoes);
    connect(excluir, &QPushButton::clicked, this, &TFrmAltExcSai::BtnExcluirClick);
    connect(sair, &QPushButton::clicked, this, &TFrmAltExcSai::BtnSairClick);
    resize(640, 420);

    // Copied once, so every later query and total rewrite uses this number even if NumOrdem
    // changes afterwards.
    numero_ = NumOrdem;
    // If opening fails, the error is shown and the dialog is still built with unopened datasets;
    // BtnExcluirClick checks isOpen for that case.
    try {
        abre();
    } catch (const DbError& e) {
        Mensagem(e.message(), kAtencao, 16, this);
    }
}

TFrmAltExcSai::~TFrmAltExcSai()
{
    // Reached only when done never ran; fechado_ keeps the total from being rewritten twice.
    if (!fechado_) {
        fechado_ = true;
        reescreveTotal(); // released without being closed
    }
    delete DgProduto; // the grid goes before the dataset it shows
    DgProduto = nullptr;
}

void TFrmAltExcSai::abre()
{
    TbOrdem->setParam(QStringLiteral("pord"), numero_);
    TbOrdem->open();
    tbOrdemDet->setParam(QStringLiteral("PORD"), numero_);
    tbOrdemDet->open();
}

void TFrmAltExcSai::BtnExcluirClick()
{
    // With nothing open or no lines left, there is nothing to delete.
    if (!tbOrdemDet->isOpen() || tbOrdemDet->isEmpty())
        return;
    if (!tbOrdemDet->remove())
        return; // answered No: nothing removed
    try {
        // the line and the order's new total are written together
        RepeteSeConflito([&] {
            // commit is reached only after both the line removal and the new total have been
            // written; a throw from either one skips it.
            Transaction tr(Conexao());
            tbOrdemDet->applyUpdates(tr);
            AtualizaTotalOrdem(Conexao(), numero_, &tr);
            tr.commit();
        });
        // Rereads the order row so that it holds the total just written.
        TbOrdem->refresh();
    } catch (const DbError& e) {
        // Discards the pending removal held in the dataset after a failed write.
        tbOrdemDet->cancelUpdates();
        Mensagem(e.message(), kAtencao, 16, this);
    }
}

bool TFrmAltExcSai::reescreveTotal()
{
    try {
        AtualizaTotalOrdem(Conexao(), numero_);
        return true;
    } catch (const OrdemConcluida&) {
        // Listed before DbError so that a concluded order is handled here and not reported as an
        // error.
        return true; // concluded meanwhile: the closing wrote its total
    } catch (const DbError& e) {
        Mensagem(e.message(), kAtencao, 16, this);
        return false;
    }
}

void TFrmAltExcSai::BtnSairClick()
{
    // For a QDialog, close() leads to reject() and so to done, where the total is rewritten and
    // the datasets are closed.
    close();
}

void TFrmAltExcSai::done(int r)
{
    // Shared with the destructor, so whichever runs first does the closing work and the other
    // skips it.
    if (!fechado_) {
        fechado_ = true;
        // whatever happened, the order leaves with the sum of its lines
        reescreveTotal();
        // Closed only after reescreveTotal, which works through Conexao() rather than through
        // these datasets.
        tbOrdemDet->close();
        TbOrdem->close();
    }
    QDialog::done(r);
}
