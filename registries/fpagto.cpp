/*
 * Builds the payment-form register on the generic FormCadastro. The constructor gives the dataset,
 * how keys are produced, the two edits and the grid, then calls concluiMontagem(). The three
 * overrides give FormCadastro the focus field, the validation and the delete question.
 */
#include "fpagto.h"

#include <QLineEdit>

namespace {
PalavrasCadastro palavrasPagto()
{
    PalavrasCadastro p;
    p.tabelaLog = QStringLiteral("Pagto");
    p.duplicado = QStringLiteral("Forma de Pagamento já cadastrado");
    p.semDadosExcluir = QStringLiteral("Não há dados a Excluir...");
    p.semDadosAlterar = QStringLiteral("Não há dados Selecionados para Alterar");
    p.tagAlteracao = 2;
    return p;
}
} // namespace

TFrmFormaPagto::TFrmFormaPagto(QWidget* owner)
    : FormCadastro(owner, QStringLiteral("FrmFormaPagto"), QStringLiteral("Formas de Pagamento"), palavrasPagto())
{
    defineDados(QStringLiteral("CdsPagto"), QStringLiteral("select * from FORMA_PAGTO"), QStringLiteral("CODIGO"));
    defineOrigemChave(OrigemChave::Sequencial);
    BindOptions codigo;
    codigo.mask = QStringLiteral("000");
    BindOptions maiusculas;
    maiusculas.upperCase = true;
    // The code edit takes the "000" mask, so it shows three digits, and it is bound to CODIGO.
    edCodigo = criaEdit(QStringLiteral("edCodigo"), QStringLiteral("Código"), QStringLiteral("CODIGO"), codigo, 6);
    edDescricao = criaEdit(QStringLiteral("edDescricao"), QStringLiteral("Descrição"), QStringLiteral("DESCRICAO"),
                           maiusculas, 20);
    // The code edit is declared as the key after it is created.
    defineChave(edCodigo);
    // "Tipo" shows a field the table does not have: the column stays empty
    criaGrade(QStringLiteral("DgPagto"), {{QStringLiteral("CODIGO"), QStringLiteral("Código"), QStringLiteral("000"), 60},
                                          {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), {}, 200},
                                          {QStringLiteral("TIPO"), QStringLiteral("Tipo"), {}, 60}});
    concluiMontagem();
    resize(520, 360);
}

// The parameter is ignored, so inserting and altering both start on the description.
QWidget* TFrmFormaPagto::campoFoco(bool)
{
    return edDescricao;
}

// Fields are checked in order, so an empty code is reported before an empty description. A text of
// spaces only counts as empty because of trimmed().
bool TFrmFormaPagto::verificaCampos()
{
    if (edCodigo->text().trimmed().isEmpty())
        return recusa(edCodigo, QStringLiteral("Campo Código está vazio"));
    if (edDescricao->text().trimmed().isEmpty())
        return recusa(edDescricao, QStringLiteral("Campo Descrição está vazio"));
    return true;
}

Pergunta TFrmFormaPagto::confirmacaoExclusao()
{
    // The question names the description of the dataset's current row. That row is read when the
    // question is built, so it must be the row about to be deleted.
    return {QStringLiteral("Deseja excluir a Forma de Pagamento ") + cds_->field(QStringLiteral("DESCRICAO")).asString()
                + QStringLiteral(" ?"),
            QStringLiteral("Atenção ! ! !"), 52};
}
