/*
 * Device-type register form built on FormCadastro. The constructor names the data set, takes the
 * key from the APARELHO_CONT generator, builds the code and description edits and the grid, and
 * only then calls concluiMontagem. The overrides pick the focus field, check fields before saving,
 * reload the list after a save and word the delete question.
 */
#include "aparelho.h"

#include <QLineEdit>

namespace {
PalavrasCadastro palavrasAparelho()
{
    PalavrasCadastro p;
    p.tabelaLog = QStringLiteral("Aparelho");
    p.duplicado = QStringLiteral("Aparelho já cadastrado");
    p.semDadosExcluir = QStringLiteral("Não há dados a Excluir...");
    p.semDadosAlterar = QStringLiteral("Não há dados Selecionados para Alterar");
    p.tagAlteracao = 2;
    return p;
}
} // namespace

TFrmAparelho::TFrmAparelho(QWidget* owner)
    : FormCadastro(owner, QStringLiteral("FrmAparelho"), QStringLiteral("Cadastro de Aparelhos"), palavrasAparelho())
{
    defineDados(QStringLiteral("CdsAparelho"), QStringLiteral("select * from APARELHO"), QStringLiteral("CODIGO"));
    defineOrigemChave(OrigemChave::Gerador, QStringLiteral("APARELHO_CONT"));
    BindOptions codigo;
    codigo.mask = QStringLiteral("000000");
    BindOptions maiusculas;
    maiusculas.upperCase = true;
    edCodigo = criaEdit(QStringLiteral("edCodigo"), QStringLiteral("Código"), QStringLiteral("CODIGO"), codigo);
    // The code comes from the generator, so the user never types it; the six-digit mask only
    // formats it.
    edCodigo->setReadOnly(true);
    edDescricao = criaEdit(QStringLiteral("edDescricao"), QStringLiteral("Descrição"), QStringLiteral("DESCRICAO"),
                           maiusculas);
    // typing stops at what an order can hold; a longer description stored
    // before is shown whole and refused on saving, never cut silently
    LimitaTexto(edDescricao, [] { return kTamanhoAparelhoOrdem; });
    defineChave(edCodigo);
    criaGrade(QStringLiteral("DgAparelho"),
              {{QStringLiteral("CODIGO"), QStringLiteral("Código"), QStringLiteral("000000"), 70},
               {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), {}, 240}});
    concluiMontagem();
    resize(480, 360);
}

// Both on insert and on edit the cursor goes to the description, the only field the user can type
// in.
QWidget* TFrmAparelho::campoFoco(bool)
{
    return edDescricao;
}

// The checks run in order and stop at the first refusal, which returns whatever recusa returns;
// only when all three pass is true returned.
bool TFrmAparelho::verificaCampos()
{
    if (edCodigo->text().trimmed().isEmpty())
        return recusa(edCodigo, QStringLiteral("Campo Código está vazio"));
    if (edDescricao->text().trimmed().isEmpty())
        return recusa(edDescricao, QStringLiteral("Campo Descrição está vazio"));
    // counted as it is stored
    if (CaracteresTexto(TextoDigitado(edDescricao->text(), true).trimmed()) > kTamanhoAparelhoOrdem)
        return recusa(edDescricao, QStringLiteral("A Descrição do Aparelho pode ter no máximo %1 caracteres")
                                       .arg(kTamanhoAparelhoOrdem));
    return true;
}

// The key is read from the edit before the data set is closed and reopened, so localizaChave has a
// value to find after the reload.
void TFrmAparelho::depoisDeSalvar()
{
    // the list is read again, staying on the saved device
    const QString chave = edCodigo->text();
    cds_->close();
    cds_->open();
    localizaChave(chave);
}

Pergunta TFrmAparelho::confirmacaoExclusao()
{
    // The question names the description of the data set's current row, the device being deleted.
    return {QStringLiteral("Deseja excluir o aparelho ") + cds_->field(QStringLiteral("DESCRICAO")).asString()
                + QStringLiteral(" ?"),
            QStringLiteral("Atenção ! ! !"), 52};
}
