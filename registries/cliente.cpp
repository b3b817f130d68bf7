/*
 * Builds and runs the client registration form on top of FormCadastro. The constructor calls
 * montaTela, which declares the CLIENTE dataset with a generator-fed key, creates the bound edits
 * and lists, installs typing aids and registers the document checks with the binder. The overrides
 * below supply the focus field, the required-field check, the deletion guard and the search.
 * Columns of CONFIGURACAO decide the default state of a new client and whether CPF/CNPJ and state
 * registration are validated. When the form is opened with a nonempty Parametro, it locates that
 * client and writes the saved code back into Parametro.
 */
#include "cliente.h"

#include "aplicacao.h"
#include "dialogs.h"
#include "gravalog.h"
#include "inscricaoestadual.h"
#include "pesqcli.h"
#include "rotinas.h"
#include "validadores.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>

namespace {

const int kTamanhoInscricao = 18; // CLIENTE.INSESTADUAL
const int kTamanhoTelefone = 14;  // CLIENTE.TELEFONE0nCLI: "(99)99999-9999"

PalavrasCadastro palavrasCliente()
{
    PalavrasCadastro p;
    p.tabelaLog = QStringLiteral("Cliente");
    p.duplicado = QStringLiteral("Cliente já Cadastrado");
    p.semDadosExcluir = QStringLiteral("Não há dados a Excluir !!!");
    p.tituloSemDadosExcluir = QStringLiteral("Atenção !!! ");
    p.flagsSemDadosExcluir = 48;
    p.tagAlteracao = 1;
    return p;
}

// A column of the configuration row (null when the table has no row).
QString configuracao(const QString& coluna)
{
    // Queries CONFIGURACAO on every call. A missing row gives a null string, and an invalid value
    // gives an empty string that is not null.
    Query q(Conexao(), QStringLiteral("select * from CONFIGURACAO"));
    q.exec();
    if (q.isEmpty())
        return QString();
    const QVariant v = q.value(coluna);
    return v.isValid() ? v.toString() : QStringLiteral("");
}

// 14 for a CPF, 18 for a CNPJ (and for the column)
int LimiteCpf(const QString& pessoa)
{
    return pessoa == QLatin1String("FISICA") ? 14 : 18;
}

} // namespace

const QStringList& EstadosCliente()
{
    return UnidadesFederativas();
}

TFrmCliente::TFrmCliente(QWidget* owner)
    : FormCadastro(owner, QStringLiteral("FrmCliente"), QStringLiteral("Cadastro de Clientes"), palavrasCliente())
{
    // montaTela runs first because localizaChave relies on the dataset and the key it defines.
    montaTela();
    if (!Parametro.isEmpty())
        localizaChave(Parametro);
}

void TFrmCliente::montaTela()
{
    defineDados(QStringLiteral("CdsCliente"), QStringLiteral("select * from CLIENTE ORDER BY CLIENTE"),
                QStringLiteral("CLIENTE"));
    // Codes come from the CLIENTE_CONT generator, which is why EdCodCli is read-only.
    defineOrigemChave(OrigemChave::Gerador, QStringLiteral("CLIENTE_CONT"));

    BindOptions up;
    up.upperCase = true;
    BindOptions codigo = up;
    codigo.mask = QStringLiteral("00000000");
    const BindOptions livre;

    EdCodCli = criaEdit(QStringLiteral("EdCodCli"), QStringLiteral("Código"), QStringLiteral("CLIENTE"), codigo);
    EdCodCli->setReadOnly(true);
    EdNomCli = criaEdit(QStringLiteral("EdNomCli"), QStringLiteral("Nome do Cliente"), QStringLiteral("NOMECLI"), up, 60);
    EdEndereco = criaEdit(QStringLiteral("EdEndereco"), QStringLiteral("Endereço"), QStringLiteral("ENDERECOCLI"), up, 80);
    EdBairro = criaEdit(QStringLiteral("EdBairro"), QStringLiteral("Bairro"), QStringLiteral("BAIRROCLI"), up, 20);
    EdCidade = criaEdit(QStringLiteral("EdCidade"), QStringLiteral("Cidade"), QStringLiteral("CIDADECLI"), up, 20);
    DBCBEstado = criaLista(QStringLiteral("DBCBEstado"), QStringLiteral("Estado"), QStringLiteral("ESTADO"),
                           EstadosCliente());
    EdCEP = criaEdit(QStringLiteral("EdCEP"), QStringLiteral("C.E.P."), QStringLiteral("CEPCLI"), livre, 10);
    CbPessoa = criaLista(QStringLiteral("CbPessoa"), QStringLiteral("Tipo Pessoa"), QStringLiteral("PESSOA"),
                         {QStringLiteral("FISICA"), QStringLiteral("JURIDICA")});
    EdCPF = criaEdit(QStringLiteral("EdCPF"), QStringLiteral("CNPJ / CPF"), QStringLiteral("CNPJCPFCLI"));
    EdInscricao = criaEdit(QStringLiteral("EdInscricao"), QStringLiteral("Inscrição Estadual"),
                           QStringLiteral("INSESTADUAL"), up, kTamanhoInscricao);
    EdTel1 = criaEdit(QStringLiteral("EdTel1"), QStringLiteral("Telefone"), QStringLiteral("TELEFONE01CLI"), livre, kTamanhoTelefone, 1);
    EdTel2 = criaEdit(QStringLiteral("EdTel2"), QStringLiteral("Telefone / Fax"), QStringLiteral("TELEFONE02CLI"), livre, kTamanhoTelefone, 1);
    EdTel3 = criaEdit(QStringLiteral("EdTel3"), QStringLiteral("Celular"), QStringLiteral("TELEFONE03CLI"), livre, kTamanhoTelefone, 1);
    EdFantasia = criaEdit(QStringLiteral("EdFantasia"), QStringLiteral("Nome Fantasia"), QStringLiteral("NOMFANTASIA"), up, 40, 1);
    EdContato = criaEdit(QStringLiteral("EdContato"), QStringLiteral("Nome Contato"), QStringLiteral("NOMCOMPRADOR"), up, 40, 1);
    BindOptions nascimento;
    nascimento.dataPassada = true; // "31/12/75" was born in 1975
    EdNascimento = criaEdit(QStringLiteral("EdNascimento"), QStringLiteral("Data de Nascimento"),
                            QStringLiteral("DATANASCIMENTO"), nascimento, 10, 1);
    EdUltima = criaEdit(QStringLiteral("EdUltima"), QStringLiteral("Último Serviço"), QStringLiteral("ULTIMACOMPRA"),
                        livre, 0, 1);
    // EdUltima only displays ULTIMACOMPRA and is never typed into on this form.
    EdUltima->setReadOnly(true);
    defineChave(EdCodCli);

    // typing aids
    for (QLineEdit* tel : {EdTel1, EdTel2, EdTel3})
        InstalaDigitacao(tel, Digitacao::Telefone);
    InstalaDigitacao(EdCEP, Digitacao::CEP);
    InstalaDigitacao(EdNascimento, Digitacao::Data);
    // the limit holds the person type's list alone, never the form: an edit
    // is validated once more when it loses the focus, also while the form is
    // being destroyed
    LimitaTexto(EdCPF, [pessoa = QPointer<QComboBox>(CbPessoa)] {
        // Once the list is gone, the limit falls back to 18, the CNPJ width.
        return pessoa ? LimiteCpf(pessoa->currentText()) : 18;
    });
    InstalaDigitacao(EdCPF, DigitacaoPorPessoa(CbPessoa));

    // the documents' checks: when their field is left and again at Salvar
    binder()->confere(EdCEP, [this](const QString& t) { return ConfereCEP(t); });
    // ConfereCPF reads CbPessoa and ConfereInscricao reads DBCBEstado, which are the widgets
    // passed along with each check.
    binder()->confere(EdCPF, [this](const QString& t) { return ConfereCPF(t); }, {CbPessoa});
    binder()->confere(EdInscricao, [this](const QString& t) { return ConfereInscricao(t); }, {DBCBEstado});
    // Today is taken from AgoraSistema each time the check runs.
    binder()->confere(EdNascimento, [](const QString& t) { return ConfereNascimento(t, AgoraSistema().date()); });

    concluiMontagem();
    resize(820, 420);
}

void TFrmCliente::entrouEdicao(bool inclusao)
{
    // Only a new client gets defaults; an alteration leaves the loaded row as it is.
    if (!inclusao)
        return;
    EdUltima->setEnabled(false);
    const QString uf = configuracao(QStringLiteral("ESTADO"));
    // A null string means CONFIGURACAO has no row, and ESTADO then keeps whatever the dataset gave
    // it.
    if (!uf.isNull())
        cds_->field(QStringLiteral("ESTADO")).setString(uf);
}

QWidget* TFrmCliente::campoFoco(bool)
{
    return EdNomCli;
}

bool TFrmCliente::verificaCampos()
{
    // Whitespace alone counts as empty. The checks run in screen order and the first failure
    // returns, so only one message appears and recusa points at that field.
    const auto vazio = [](QLineEdit* e) { return e->text().trimmed().isEmpty(); };
    if (vazio(EdCodCli))
        return recusa(EdCodCli, QStringLiteral("Código não pode ficar em Branco"));
    if (vazio(EdNomCli))
        return recusa(EdNomCli, QStringLiteral("Campo Nome Obrigatório"));
    if (vazio(EdEndereco))
        return recusa(EdEndereco, QStringLiteral("Campo Endereço Obrigatório"));
    if (vazio(EdCidade))
        return recusa(EdCidade, QStringLiteral("Campo Cidade Obrigatório"));
    if (CbPessoa->currentText().isEmpty())
        return recusa(CbPessoa, QStringLiteral("Campo Tipo Pessoa Obrigatório"));
    if (vazio(EdCPF))
        return recusa(EdCPF, QStringLiteral("Campo CNPJ/CPF Obrigatório"));
    // Any one of the three phones is enough.
    if (vazio(EdTel1) && vazio(EdTel2) && vazio(EdTel3))
        return recusa(EdTel1, QStringLiteral("É Necessário um Telefone de Contato"));
    return true;
}

void TFrmCliente::depoisDeSalvar()
{
    // Only when the form was opened with a key: Parametro then carries the saved client's code,
    // which for a new client is the generated one.
    if (!Parametro.isEmpty())
        Parametro = EdCodCli->text();
}

Pergunta TFrmCliente::confirmacaoExclusao()
{
    return {QStringLiteral("Deseja Realmente Excluir o Registro"), QStringLiteral("Confirme Exclusão"), 36};
}

// A client with service orders stays: the orders would lose their client
// (no name on them or in the reports, and no saving them again until
// another client is chosen).  The client's row is locked first, so that an
// order being saved for it at another workstation meanwhile is counted.
void TFrmCliente::antesDeExcluir(Transaction& tr, const QString& chave)
{
    // A key that is not numeric becomes 0.
    const QVariant codigo = chave.toInt();
    // The result is discarded; this query only takes the row lock inside tr before the count.
    queryValue(Conexao(), QStringLiteral("select CLIENTE from CLIENTE where CLIENTE = :PCli with lock"),
               {{QStringLiteral("PCli"), codigo}}, &tr);
    // One or more orders refuse the deletion with a DbError carrying the message.
    if (queryValue(Conexao(), QStringLiteral("select count(*) from ORDEM where CLIENTE = :PCli"),
                   {{QStringLiteral("PCli"), codigo}}, &tr)
            .toInt()
        > 0)
        throw DbError(QStringLiteral("Cliente possui Ordens de Serviço e não pode ser Excluído !!!"));
}

QString TFrmCliente::pesquisa()
{
    Retorno.clear();
    CodCliente = 0; // a code left by an earlier search is not a choice
    {
        // The dialog lives in its own scope and is destroyed before CodCliente is read; a zero
        // there means nothing was chosen and gives an empty string.
        TFrmPesquisa busca(this);
        dlg::execModal(&busca);
    }
    return CodCliente != 0 ? QString::number(CodCliente) : QString();
}

void TFrmCliente::EdCPFExit()
{
    // Runs the check registered in montaTela, the same one applied at Salvar.
    binder()->confereSaida(EdCPF);
}

void TFrmCliente::EdCEPExit()
{
    binder()->confereSaida(EdCEP);
}

void TFrmCliente::EdInscricaoExit()
{
    binder()->confereSaida(EdInscricao);
}

Conferencia TFrmCliente::ConfereCPF(const QString& texto)
{
    // Empty text passes here, because verificaCampos demands it separately. VALCPF = "NAO" turns
    // off every CPF/CNPJ check, the duplicate search included.
    if (texto.isEmpty() || configuracao(QStringLiteral("VALCPF")) == QLatin1String("NAO"))
        return Conferencia::Aceita();
    const Conferencia r = ConfereCpfCnpj(texto, CbPessoa->currentText(), CbPessoa);
    if (!r.aceita())
        return r;
    // The number is matched exactly as typed.
    Query q(Conexao(), QStringLiteral("Select Cliente, CnpjCpfCli From Cliente where CnpjCpfCli = :ValCpf"));
    q.bind(QStringLiteral("ValCpf"), texto);
    q.exec();
    for (int i = 0; i < q.rowCount(); ++i) {
        // altering the client that holds the number is no duplicate of itself
        if (Tag() == 0 || q.value(QStringLiteral("CLIENTE"), i).toLongLong() != EdCodCli->text().toLongLong())
            return Conferencia::Recusa(QStringLiteral("CPF/CNPJ Já Cadastrado ! ! ! !"), QStringLiteral("Atenção"), 48);
    }
    return Conferencia::Aceita();
}

Conferencia TFrmCliente::ConfereCEP(const QString& texto)
{
    if (texto.isEmpty())
        return Conferencia::Aceita();
    // FormataCEP returns an empty string for an unusable CEP; otherwise its formatted text is
    // handed back with the acceptance.
    const QString cep = FormataCEP(texto);
    if (cep.isEmpty())
        return Conferencia::Recusa(QStringLiteral("CEP Inválido ! ! !"), QStringLiteral("Ordem de Serviço"), 16);
    return Conferencia::Aceita(cep);
}

Conferencia TFrmCliente::ConfereInscricao(const QString& texto)
{
    if (texto.isEmpty() || configuracao(QStringLiteral("VALINSEST")) == QLatin1String("NAO"))
        return Conferencia::Aceita();
    // the state chosen on the form now, which a new client has not stored yet
    const Conferencia r = ConfereInscricaoEstadual(texto, DBCBEstado->currentText());
    // The validator may reformat the text, so the width is checked on its result: anything past
    // the 18 characters of CLIENTE.INSESTADUAL is refused.
    if (r.aceita() && r.texto.size() > kTamanhoInscricao)
        return Conferencia::Recusa(QStringLiteral("Inscrição Estadual com mais de %1 caracteres").arg(kTamanhoInscricao),
                                   QStringLiteral("Atenção"), 48);
    return r;
}
