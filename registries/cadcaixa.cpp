/*
 * A registry form for cash registers over the CAIXA table, built on FormCadastro. The constructor
 * sets up the dataset, a sequential key, two two-digit edits and a grid, and it must end with
 * concluiMontagem. The base form then calls the overridden hooks: campoFoco picks the first field,
 * verificaCampos checks the edits, antesDeGravar checks duplicates inside the save transaction,
 * and confirmacaoExclusao builds the delete question. Tag() 2, the tagAlteracao given here, marks
 * an alteration.
 */
#include "cadcaixa.h"

#include "rotinas.h"

#include <QLineEdit>

namespace {
// Texts the base form shows or logs; tagAlteracao 2 is the Tag() value that antesDeGravar treats
// as an alteration.
PalavrasCadastro palavrasCaixa()
{
    PalavrasCadastro p;
    p.tabelaLog = QStringLiteral("Caixa");
    p.duplicado = QStringLiteral("Caixa/Terminal já cadastrado");
    p.semDadosExcluir = QStringLiteral("Não há dados a Excluir...");
    p.semDadosAlterar = QStringLiteral("Não há dados Selecionados para Alterar");
    p.tagAlteracao = 2;
    return p;
}
} // namespace

TFrmCadCaixa::TFrmCadCaixa(QWidget* owner)
    : FormCadastro(owner, QStringLiteral("FrmCadCaixa"), QStringLiteral("Cadastro de Caixas"), palavrasCaixa())
{
    defineDados(QStringLiteral("CdsCaixa"), QStringLiteral("select * from CAIXA"), QStringLiteral("CAIXA"));
    defineOrigemChave(OrigemChave::Sequencial);
    BindOptions doisDigitos;
    // The mask "00" takes exactly two digits, for both the register and the terminal.
    doisDigitos.mask = QStringLiteral("00");
    EdCaixa = criaEdit(QStringLiteral("EdCaixa"), QStringLiteral("Caixa"), QStringLiteral("CAIXA"), doisDigitos, 6);
    EdTerminal = criaEdit(QStringLiteral("EdTerminal"), QStringLiteral("Terminal"), QStringLiteral("TERMINAL"),
                          doisDigitos, 6, 1);
    defineChave(EdCaixa);
    criaGrade(QStringLiteral("DgCaixa"), {{QStringLiteral("CAIXA"), QStringLiteral("Caixa"), QStringLiteral("00"), 60},
                                          {QStringLiteral("DATA_INICIAL"), QStringLiteral("Data Inicial"), {}, 100},
                                          {QStringLiteral("HORA_INICIAL"), QStringLiteral("Inicio"), {}, 80},
                                          {QStringLiteral("STATUS"), QStringLiteral("Status"), {}, 60}});
    concluiMontagem();
    resize(560, 360);
}

QWidget* TFrmCadCaixa::campoFoco(bool inclusao)
{
    // On inclusion the focus goes to the key field, Caixa; on alteration it goes to Terminal.
    return inclusao ? EdCaixa : EdTerminal;
}

bool TFrmCadCaixa::verificaCampos()
{
    // A field holding only blanks counts as empty; recusa's result is what the check returns.
    if (EdCaixa->text().trimmed().isEmpty())
        return recusa(EdCaixa, QStringLiteral("Campo Caixa está vazio"));
    if (EdTerminal->text().trimmed().isEmpty())
        return recusa(EdTerminal, QStringLiteral("Campo Terminal está vazio"));
    return true;
}

bool TFrmCadCaixa::antesDeGravar(Transaction& tr)
{
    // The values come from the dataset record being saved, not from the edits' text.
    const qint64 caixa = cds_->field(QStringLiteral("CAIXA")).asInteger();
    const qint64 terminal = cds_->field(QStringLiteral("TERMINAL")).asInteger();
    // On inclusion an existing register number is refused; this query and the terminal query below
    // run inside the save transaction.
    if (Tag() != 2) {
        Query q(Conexao(), QStringLiteral("Select * from CAIXA where CAIXA = :PCAIXA"), &tr);
        q.bind(QStringLiteral("PCAIXA"), caixa);
        q.exec();
        if (!q.isEmpty())
            return recusa(EdCaixa, QStringLiteral("Caixa já Cadastrado"));
    }
    // one register per terminal, on alteration too (another register only)
    Query q(Conexao(), QStringLiteral("Select * from CAIXA where TERMINAL = :PTERMINAL"), &tr);
    q.bind(QStringLiteral("PTERMINAL"), terminal);
    q.exec();
    // Example: altering register 3 to terminal 5, a row for register 3 on terminal 5 is the record
    // itself and passes, while a row for register 4 refuses. On inclusion any row refuses.
    for (int i = 0; i < q.rowCount(); ++i)
        if (Tag() != 2 || q.value(QStringLiteral("CAIXA"), i).toLongLong() != caixa)
            return recusa(EdTerminal, QStringLiteral("Terminal já Cadastrado"));
    return true;
}

Pergunta TFrmCadCaixa::confirmacaoExclusao()
{
    return {QStringLiteral("Deseja excluir o Caixa n° ") + EdCaixa->text() + QStringLiteral(" ?"),
            QStringLiteral("Atenção ! ! !"), 52};
}
