/*
 * Technician registry form built on FormCadastro. The constructor binds the TECNICO query keyed on
 * CODTECNICO, takes each new code from this terminal's reservation for kTabelaTecnico, and creates
 * two upper-case edits. The base form then calls the overrides to pick the focus field, check the
 * fields, word the delete question and run the lookup dialog.
 */
#include "tecnico.h"

#include "dialogs.h"
#include "pesqtecnico.h"
#include "rotinas.h"

#include <QLineEdit>

namespace {
// Texts and settings the base form uses for its log entries and its duplicate and empty-selection
// messages; tagAlteracao is passed through exactly as given.
PalavrasCadastro palavrasTecnico()
{
    PalavrasCadastro p;
    p.tabelaLog = QStringLiteral("Tecnico");
    p.duplicado = QStringLiteral("Técnico já cadastrado");
    p.semDadosExcluir = QStringLiteral("Não há dados a Excluir...");
    p.semDadosAlterar = QStringLiteral("Não há dados Selecionados para Alterar");
    p.tagAlteracao = 2;
    return p;
}
} // namespace

TFrmTecnico::TFrmTecnico(QWidget* owner)
    : FormCadastro(owner, QStringLiteral("FrmTecnico"), QStringLiteral("Cadastro Técnicos"), palavrasTecnico())
{
    defineDados(QStringLiteral("CdsTecnico"), QStringLiteral("select * from TECNICO"), QStringLiteral("CODTECNICO"));
    defineOrigemChave(OrigemChave::Reserva, {}, kTabelaTecnico);
    BindOptions maiusculas;
    maiusculas.upperCase = true;
    EdCodigo = criaEdit(QStringLiteral("EdCodigo"), QStringLiteral("Código"), QStringLiteral("CODTECNICO"), maiusculas, 8);
    EdTecnico = criaEdit(QStringLiteral("EdTecnico"), QStringLiteral("Técnico"), QStringLiteral("NOMTECNICO"), maiusculas, 20);
    defineChave(EdCodigo);
    criaNavegacao();
    concluiMontagem();
    resize(520, 180);
}

QWidget* TFrmTecnico::campoFoco(bool)
{
    return EdTecnico;
}

// Blank or whitespace-only text counts as empty; the code field is checked before the name, so
// only the first empty one is reported through recusa.
bool TFrmTecnico::verificaCampos()
{
    if (EdCodigo->text().trimmed().isEmpty())
        return recusa(EdCodigo, QStringLiteral("Campo Código está vazio"));
    if (EdTecnico->text().trimmed().isEmpty())
        return recusa(EdTecnico, QStringLiteral("Campo Nome Técnico está vazio"));
    return true;
}

Pergunta TFrmTecnico::confirmacaoExclusao()
{
    return {QStringLiteral("Deseja excluir o Técnico ") + cds_->field(QStringLiteral("NOMTECNICO")).asString()
                + QStringLiteral(" ?"),
            QStringLiteral("Atenção ! ! !"), 52};
}

// The lookup dialog hands back its choice through the shared Parametro. Clearing it first makes a
// cancelled search return an empty key, and clearing it again afterwards keeps the value from
// reaching the next lookup.
QString TFrmTecnico::pesquisa()
{
    Parametro.clear();
    {
        // The dialog lives only inside this block, so it is destroyed before Parametro is read.
        TFrmPesqTecnico busca(this);
        dlg::execModal(&busca);
    }
    const QString chave = Parametro;
    Parametro.clear();
    return chave;
}
