// Items of the services panel: a product is looked up by its whole code, its
// quantity and unit price confirmed, and the line stored at once together
// with the order's new total (the exact sum of its lines).  Entering the code
// of a product already on the order offers to remove it.

#include "ordem.h"

#include "campovalor.h"
#include "database.h"
#include "databinder.h"
#include "dataset.h"
#include "formatos.h"
#include "itensordem.h"
#include "regrasordem.h"
#include "rotinas.h"

#include <QLineEdit>
#include <QPushButton>

namespace {
const QString kAtencao = QStringLiteral("Atenção");

bool emEdicao(const DataSet* ds)
{
    return ds->state() == DataSet::Insert || ds->state() == DataSet::Edit;
}
} // namespace

// Shows the current line's CODPRODUTO in the code edit. The edit is emptied when the item dataset
// is closed or has no lines.
void TFrmOrdem::aposMudarItem()
{
    // the code edit follows the line shown
    auto* edCodPro = c<QLineEdit>(QStringLiteral("edCodPro"));
    if (!edCodPro)
        return;
    const bool linha = cdsOrdemDet_->isOpen() && !cdsOrdemDet_->isEmpty();
    edCodPro->setText(linha ? cdsOrdemDet_->field(QStringLiteral("CODPRODUTO")).asString() : QString());
}

// Also called after a deletion, to re-read the order's lines.
void TFrmOrdem::abreItens(int numero)
{
    cdsOrdemDet_->setParam(QStringLiteral("pcod"), numero);
    cdsOrdemDet_->open();
}

// Cancels only an unposted line; a posted line or a closed dataset is left alone.
void TFrmOrdem::cancelaItemPendente()
{
    if (cdsOrdemDet_->isOpen() && emEdicao(cdsOrdemDet_))
        cdsOrdemDet_->cancel();
}

// Any half-typed line is dropped before the new one is appended, so at most one line is being
// edited at a time.
void TFrmOrdem::novoItem()
{
    cancelaItemPendente();
    cdsOrdemDet_->append();
    c<QLineEdit>(QStringLiteral("edCodPro"))->clear();
}

// The sum, in cents, is written to VALORTOT only while the order itself is in Insert or Edit, but
// the status panel always shows it.
void TFrmOrdem::totalMudou(qint64 soma)
{
    if (emEdicao(cdsOrdem_))
        cdsOrdem_->field(QStringLiteral("VALORTOT")).setCents(soma);
    painelStatus(1, QStringLiteral("Valor Total R$ ") + formatos::FormatMoney(soma));
}

// Posts the line, then in one transaction retried by RepeteSeConflito applies it and recomputes
// the order's total, returning that sum in cents. On a DbError the cached change is undone and the
// line is rebuilt for typing. A new line is appended again; an existing one is re-edited at its
// old position. The values captured before the post are then restored, and the error is rethrown
// to the caller.
qint64 TFrmOrdem::gravaItem(int numero)
{
    const bool inclusao = cdsOrdemDet_->state() == DataSet::Insert;
    const int linha = cdsOrdemDet_->recNo();
    QVariantList valores;
    // Raw values are captured before the post because cancelUpdates on failure discards what was
    // posted.
    for (int i = 0; i < cdsOrdemDet_->fieldCount(); ++i)
        valores << cdsOrdemDet_->rawValue(i);
    cdsOrdemDet_->post();
    try {
        // the line and the order's total are written together
        return RepeteSeConflito([&] {
            Transaction tr(Conexao());
            cdsOrdemDet_->applyUpdates(tr);
            const qint64 soma = AtualizaTotalOrdem(Conexao(), numero, &tr);
            // lines the order's total cannot hold: nothing is written
            if (!TotalNaColuna(soma))
                throw TotalOrdemGrandeDemais();
            tr.commit();
            return soma;
        });
    } catch (const DbError&) {
        // nothing was written: the line goes back to being typed
        cdsOrdemDet_->cancelUpdates();
        if (inclusao) {
            cdsOrdemDet_->append();
        } else {
            cdsOrdemDet_->moveTo(linha);
            cdsOrdemDet_->edit();
        }
        for (int i = 0; i < valores.size(); ++i)
            if (cdsOrdemDet_->rawValue(i) != valores[i])
                cdsOrdemDet_->setValue(i, valores[i]);
        throw;
    }
}

// Acts only when tag_ is nonzero, tipo_ is 3 and the items are open. An empty code moves focus to
// BtnSalvar, and an unknown code is refused. A code already stored for the order, counted in the
// database rather than the grid, offers deletion. Confirming deletes it and refreshes the lines
// and total; declining starts a blank line. A new code starts a line from the product and sends
// focus to the quantity.
void TFrmOrdem::edCodProKeyPress()
{
    if (tag_ == 0 || tipo_ != 3 || !cdsOrdemDet_->isOpen())
        return;
    auto* edCodPro = c<QLineEdit>(QStringLiteral("edCodPro"));
    const QString codigo = edCodPro->text().trimmed();
    const int numero = ordemAtual();
    executa([&] {
        // the whole code: "12" is never "120"
        Query produto(Conexao(), QStringLiteral("Select * from PRODUTO Where CODIGO = :PCod"));
        produto.bind(QStringLiteral("PCod"), codigo);
        produto.exec();
        if (codigo.isEmpty() || produto.isEmpty()) {
            if (codigo.isEmpty()) {
                // an empty code ends the entry of items
                w_.value(QStringLiteral("BtnSalvar"))->setFocus(Qt::OtherFocusReason);
                return;
            }
            Mensagem(QStringLiteral("Produto não Localizado"), kAtencao, 48, this);
            FocaRecusado(edCodPro);
            return;
        }
        const bool naOrdem =
            queryValue(Conexao(),
                       QStringLiteral("Select count(*) from ORDEMDET where CODORDEM = :pOrd and CODPRODUTO = :pPro"),
                       {{QStringLiteral("pOrd"), numero}, {QStringLiteral("pPro"), codigo}})
                .toInt()
            > 0;
        if (naOrdem) {
            if (ConfirmaExclusao(QStringLiteral("Item já Cadastrado na Ordem de Serviço, Deseja Excluir Item?"),
                                 QStringLiteral("Confirme Exclusão"), 36, this)) {
                cancelaItemPendente();
                // ExcluiItemOrdem returns the order's new total. The lines are re-read first, then
                // totalMudou stores and shows that total.
                const qint64 soma = ExcluiItemOrdem(Conexao(), numero, codigo);
                abreItens(numero);
                totalMudou(soma);
            } else {
                novoItem();
                c<QLineEdit>(QStringLiteral("edDescricao"))->clear();
                c<QLineEdit>(QStringLiteral("edQtd"))->setText(QStringLiteral("01"));
                c<QLineEdit>(QStringLiteral("edValUni"))->clear();
                c<QLineEdit>(QStringLiteral("edValTotal"))->clear();
            }
            edCodPro->setFocus(Qt::OtherFocusReason);
            return;
        }
        novoItem();
        const Decimal preco = produto.value(QStringLiteral("PRECO")).value<Decimal>();
        const int tamanho = cdsOrdemDet_->field(QStringLiteral("DESCPRODUTO")).size();
        cdsOrdemDet_->field(QStringLiteral("CODPRODUTO")).setString(codigo);
        cdsOrdemDet_->field(QStringLiteral("CODORDEM")).setInteger(numero);
        // a description longer than the line's column is cut to it
        cdsOrdemDet_->field(QStringLiteral("DESCPRODUTO"))
            .setString(CortaTexto(produto.value(QStringLiteral("DESCRICAO")).toString(), tamanho));
        // Quantity is kept in hundredths, so 100 is one unit, the same scale as quantidade * 100
        // in edQtdKeyPress.
        cdsOrdemDet_->field(QStringLiteral("QUANTIDADE")).setCents(100);
        cdsOrdemDet_->field(QStringLiteral("VALORUNI")).setCents(preco.cents());
        // With a quantity of one, the total equals the unit price; a price of 12.50 stores 1250
        // cents in both fields.
        cdsOrdemDet_->field(QStringLiteral("VALORTOTAL")).setCents(preco.cents());
        edCodPro->setText(codigo);
        c<QLineEdit>(QStringLiteral("edQtd"))->setFocus(Qt::OtherFocusReason);
    });
}

// Reads edQtd as a whole number into quantidade and returns false only when the text is refused.
// The caller stops in that case, and focus stays on the quantity.
bool TFrmOrdem::quantidadeDigitada(qint64& quantidade)
{
    auto* edQtd = c<QLineEdit>(QStringLiteral("edQtd"));
    const LeituraValor leitura = LeCampoValor(edQtd);
    if (leitura.recusado()) {
        // not a whole number: the item is not posted
        Mensagem(TextoValorInvalido(leitura.texto, QStringLiteral("QUANTIDADE")), kAtencao, 16, this);
        FocaRecusado(edQtd);
        return false;
    }
    quantidade = leitura.valor;
    if (quantidade == 0) {
        // a blank or zero quantity is one
        edQtd->setText(QStringLiteral("01"));
        quantidade = 1;
    }
    return true;
}

// Stores the typed quantity in the current line, putting the line into editing if needed, and
// recomputes VALORTOTAL from VALORUNI with TotalItem. Nothing reaches the database until Enter on
// the unit price. When TotalItem gives no value the old total is kept, and focus moves to the unit
// price regardless, where the total is checked again.
void TFrmOrdem::edQtdKeyPress()
{
    if (tag_ == 0 || tipo_ != 3 || !cdsOrdemDet_->isOpen())
        return;
    qint64 quantidade = 0;
    if (!quantidadeDigitada(quantidade))
        return;
    executa([&] {
        if (cdsOrdemDet_->isEmpty())
            return;
        if (!emEdicao(cdsOrdemDet_))
            cdsOrdemDet_->edit();
        const std::optional<qint64> total =
            TotalItem(quantidade, cdsOrdemDet_->field(QStringLiteral("VALORUNI")).asCents());
        Field qtd = cdsOrdemDet_->field(QStringLiteral("QUANTIDADE"));
        // A quantity of 3 is stored as 300. The field is set only when it is null or differs from
        // that value.
        if (qtd.isNull() || qtd.asCents() != quantidade * 100)
            qtd.setCents(quantidade * 100);
        if (total)
            cdsOrdemDet_->field(QStringLiteral("VALORTOTAL")).setCents(*total);
    });
    c<QLineEdit>(QStringLiteral("edValUni"))->setFocus(Qt::OtherFocusReason);
}

// Escape goes back to the quantity. Enter validates the quantity, product and unit price, computes
// the total, writes all three fields and saves the line with gravaItem. It then shows the new
// order total and starts a blank line with focus on the code.
void TFrmOrdem::edValUniKeyPress(int key)
{
    if (tag_ == 0 || tipo_ != 3 || !cdsOrdemDet_->isOpen())
        return;
    auto* edQtd = c<QLineEdit>(QStringLiteral("edQtd"));
    auto* edCodPro = c<QLineEdit>(QStringLiteral("edCodPro"));
    if (key == Qt::Key_Escape) {
        edQtd->setFocus(Qt::OtherFocusReason);
        return;
    }
    qint64 quantidade = 0;
    if (!quantidadeDigitada(quantidade))
        return;
    const LeituraValor leitura = LeCampoValor(c<QLineEdit>(QStringLiteral("edValUni")));
    const QString textoUnitario = leitura.texto;
    // unitario is empty when the text could not be read as a value. textoUnitario keeps what was
    // typed, for the messages.
    const std::optional<qint64> unitario =
        leitura.lido() ? std::optional<qint64>(leitura.valor) : std::nullopt;
    const QString produto = !cdsOrdemDet_->isEmpty()
        ? cdsOrdemDet_->field(QStringLiteral("CODPRODUTO")).asString().trimmed()
        : QString();
    // A missing product, a blank price or a price of zero is reported as blank fields, and focus
    // goes back to the code. A non-empty but unreadable price gets its own message below.
    if (produto.isEmpty() || textoUnitario.isEmpty() || (unitario && *unitario == 0)) {
        Mensagem(QStringLiteral("Há campos em branco !!!"), kAtencao, 48, this);
        FocaRecusado(edCodPro);
        return;
    }
    if (!unitario) {
        Mensagem(TextoValorInvalido(textoUnitario, QStringLiteral("VALORUNI")), kAtencao, 48, this);
        FocaRecusado(c<QLineEdit>(QStringLiteral("edValUni")));
        return;
    }
    const std::optional<qint64> total = TotalItem(quantidade, *unitario);
    // Without a total from TotalItem the line is not saved, and focus returns to the quantity.
    if (!total) {
        Mensagem(QStringLiteral("Valor Total do item é grande demais"), kAtencao, 48, this);
        FocaRecusado(edQtd);
        return;
    }
    const int numero = ordemAtual();
    qint64 soma = 0;
    try {
        if (!emEdicao(cdsOrdemDet_))
            cdsOrdemDet_->edit();
        cdsOrdemDet_->field(QStringLiteral("QUANTIDADE")).setCents(quantidade * 100);
        cdsOrdemDet_->field(QStringLiteral("VALORUNI")).setCents(*unitario);
        cdsOrdemDet_->field(QStringLiteral("VALORTOTAL")).setCents(*total);
        soma = gravaItem(numero);
    } catch (const TotalOrdemGrandeDemais& e) {
        Mensagem(e.message(), kAtencao, 48, this);
        FocaRecusado(c<QLineEdit>(QStringLiteral("edValUni")));
        return;
    } catch (const DbError& e) {
        Mensagem(e.isKeyViolation() ? QStringLiteral("Produto já Cadastrado") : e.message(), kAtencao, 48, this);
        FocaRecusado(edCodPro);
        return;
    }
    totalMudou(soma);
    // If novoItem fails here, the saved line and the new total remain as they are.
    executa([this] { novoItem(); });
    edCodPro->setFocus(Qt::OtherFocusReason);
}
