/*
 * Builds two client reports and the options form for the second. TFrmRelCliente lists every client
 * by name, reading rows in blocks, and Visualiza runs it once with error reporting. TFrmRelCliOS
 * lists one client's orders in a period. Its query is rebuilt and reopened on each print, and the
 * client's name arrives through the shared Retorno string, which the page header copies into
 * nome_. TFrmGerRelCliOs lets the user pick a client through the search form, which is expected to
 * leave the code in the shared CodCliente; it then resolves the name, fills Retorno and runs
 * TFrmRelCliOS.
 */
#include "relcliente.h"

#include "bandrpt.h"
#include "brctrls.h"
#include "dataset.h"
#include "digitacao.h"
#include "formregistry.h"
#include "leituraemblocos.h"
#include "rotinas.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

using namespace relatorio;

namespace {

const QString kConfiguracao = QStringLiteral("select * from CONFIGURACAO");

// Makes a read-only dataset owned by `dono`, so it is deleted with its form. An empty `sql` is for
// queries whose text is set just before they open, as QrOrdem's is.
DataSet* consulta(QObject* dono, const QString& nome, const QString& sql = QString())
{
    auto* d = new DataSet(Conexao(), sql, dono);
    d->setObjectName(nome);
    d->setReadOnly(true);
    return d;
}

} // namespace

// ---------------------------------------------------------------- all clients

TFrmRelCliente::TFrmRelCliente(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("FrmRelCliente"));
    QkpCliente = NovoRelatorio(this, QStringLiteral("QkpCliente"), QStringLiteral("Relatório Geral Clientes"));
    QkpCliente->PrintIfEmpty = true;
    QrConfigura = consulta(this, QStringLiteral("QrConfigura"), kConfiguracao);
    // every client by name, read a block at a time: the list is as long as
    // the registry, and the window answers while its pages are made
    QrCliente = std::make_unique<LeituraEmBlocos>(Conexao(), QStringLiteral("CLIENTE"), QStringLiteral("NOMECLI"),
                                                  QStringLiteral("CLIENTE"), QStringLiteral("IX_CLIENTE_NOMECLI"));
    QkpCliente->SetDataSet(QrCliente.get());

    TBRBand* cabecalho = QkpCliente->Bands().SetHasPageHeader(true);
    // CabecalhoEmpresa returns the height taken by the company block; everything below is placed
    // from that offset.
    const double y = CabecalhoEmpresa(cabecalho, QrConfigura);
    TBRLabel* titulo = Rotulo(cabecalho, QStringLiteral("Relatório Geral Clientes"), 0, y + 1, 195.9, TAlignment::taCenter);
    titulo->SetFont(Fonte(11, true));
    titulo->SetBounds(0, y + 1, 195.9, 6);
    Linha(cabecalho, y + 7.5);
    // The column titles at y + 9 sit between the rules at y + 7.5 and y + 13.5. For example, with
    // y = 20 the band is 35 high, the rules are at 27.5 and 33.5, and the titles are at 29.
    cabecalho->Size().SetHeight(y + 15);
    Linha(cabecalho, y + 13.5);
    TBRBand* detalhe = QkpCliente->Bands().SetHasDetail(true);
    detalhe->Size().SetHeight(5);
    Colunas(cabecalho, y + 9, detalhe, QrCliente.get(),
            {{"Código", "CLIENTE", 0, 14, ""},
             {"Cliente", "NOMECLI", 15, 85, "", true},
             {"Telefone", "TELEFONE01CLI", 101, 28, ""},
             {"Ultimo Serviço", "ULTIMACOMPRA", 130, 30, ""},
             {"Última Ordem", "ULTORDEM", 161, 30, ""}});
    SemDetalheVazio(detalhe, QrCliente.get());

    // Both datasets are closed and reopened on every print, so each run reads the current
    // configuration and client list.
    QkpCliente->BeforePrint = [this](TCustomBandReport*, bool&) {
        QrConfigura->close();
        QrConfigura->open();
        QrCliente->close();
        QrCliente->open();
    };
    // the rows are let go as soon as the pages are made
    QkpCliente->AfterPreview = [this](TCustomBandReport*) { QrCliente->close(); };
}

TFrmRelCliente::~TFrmRelCliente()
{
    delete QkpCliente; // before the rows it reads
}

void TFrmRelCliente::Visualiza(QWidget* owner)
{
    try {
        TFrmRelCliente rel(owner);
        Executa(*rel.QkpCliente, Saida::Visualizar);
    } catch (const std::exception& e) {
        const auto* db = dynamic_cast<const DbError*>(&e);
        Mensagem(db ? db->message() : QString::fromStdString(e.what()), kAtencaoRelatorio, 16, owner);
    }
    // the report, its pages and its rows are gone: the many small blocks
    // they were made of go back to the system instead of staying with the
    // process
    DevolveMemoria();
}

// ---------------------------------------------------------------- orders of a client

TFrmRelCliOS::TFrmRelCliOS(QObject* owner, const Periodo& periodo, int cliente)
    : QObject(owner), periodo_(periodo), cliente_(cliente)
{
    setObjectName(QStringLiteral("FrmRelCliOS"));
    QkpCliOS = NovoRelatorio(this, QStringLiteral("QkpCliOS"), QStringLiteral("Relatório de Ordens Por Clientes"));
    QkpCliOS->PrintIfEmpty = true;
    QrConfigura = consulta(this, QStringLiteral("QrConfigura"), kConfiguracao);
    // No SQL yet: the text and parameters depend on the period and client and are set in the
    // report's BeforePrint.
    QrOrdem = consulta(this, QStringLiteral("QrOrdem"));
    QkpCliOS->SetDataSet(QrOrdem);

    TBRBand* cabecalho = QkpCliOS->Bands().SetHasPageHeader(true);
    const double y = CabecalhoEmpresa(cabecalho, QrConfigura);
    // TituloPeriodo writes the two period labels into Inicial and Final, which BeforePrint fills
    // later.
    TituloPeriodo(cabecalho, QStringLiteral("Relatório de Ordens Por Clientes"), y, 195.9, &Inicial, &Final);
    Rotulo(cabecalho, QStringLiteral("Cliente :"), 62, y + 8);
    CodCliente = Rotulo(cabecalho, QString(), 76, y + 8, 119.9);
    CodCliente->setObjectName(QStringLiteral("CodCliente"));
    CodCliente->SetFont(Fonte(8, true));
    Linha(cabecalho, y + 12.5);
    cabecalho->Size().SetHeight(y + 20);
    Linha(cabecalho, y + 18.5);
    TBRBand* detalhe = QkpCliOS->Bands().SetHasDetail(true);
    detalhe->Size().SetHeight(5);
    Colunas(cabecalho, y + 14, detalhe, QrOrdem,
            {{"Ordem", "ORDEM", 0, 14, "#000000"},
             {"Entrada", "DATAENTRADA", 15, 17, ""},
             {"Concluído", "CONCLUIDO", 33, 15, ""},
             {"Saída", "DATASOLUCAO", 49, 17, ""},
             {"Aparelho", "APARELHO", 67, 34, "", true},
             {"Técnico", "TECNICO", 102, 28, "", true},
             {"Problema", "PROBLEMA", 131, 64.9, "", true}});
    SemDetalheVazio(detalhe, QrOrdem);

    // The client's name is handed over in Retorno and shown on every page.
    cabecalho->BeforePrint = [this](TBRCustomBand*, bool&) {
        // Only the first header takes the name out of Retorno and clears it. Later pages reuse
        // nome_, so the shared string is not left holding this report's value.
        if (!Retorno.isEmpty()) {
            nome_ = Retorno;
            Retorno.clear();
        }
        CodCliente->SetCaption(nome_);
    };

    QkpCliOS->BeforePrint = [this](TCustomBandReport*, bool&) {
        Inicial->SetCaption(periodo_.textoInicial);
        Final->SetCaption(periodo_.textoFinal);
        QrConfigura->close();
        QrConfigura->open();
        QrOrdem->close();
        // Parameters are cleared before the new text is set, so none from an earlier run carry
        // over.
        QrOrdem->clearParams();
        QrOrdem->setCommandText(QStringLiteral(
            "Select Ordem.Ordem, Ordem.DataEntrada, ordem.concluido, ordem.datasolucao, ordem.aparelho, ordem.tecnico, "
            "ordem.cliente, Ordem.Problema, Cliente.NomeCli, Cliente.Cliente as codigo from ORDEM, CLIENTE Where "
            "ordem.DataEntrada >= :dataini and Ordem.DataEntrada <= :datafin and ordem.Cliente = Cliente.Cliente and "
            "ordem.Cliente = :Cliente order by Ordem.Ordem"));
        // Both ends are inclusive (>= and <=), so orders entered on the first and last day of the
        // period are listed.
        QrOrdem->setParam(QStringLiteral("dataini"), periodo_.inicial);
        QrOrdem->setParam(QStringLiteral("datafin"), periodo_.final);
        QrOrdem->setParam(QStringLiteral("Cliente"), cliente_);
        QrOrdem->open();
    };
}

// ---------------------------------------------------------------- options

TFrmGerRelCliOs::TFrmGerRelCliOs(QWidget* owner)
    : TFrmOpcoesPeriodo(owner, QStringLiteral("Relatório de Ordens por Cliente"), QStringLiteral("Período (Entrada)"))
{
    setObjectName(QStringLiteral("FrmGerRelCliOs"));
    // A client chosen elsewhere earlier is not this report's choice.
    CodCliente = 0;

    auto* grupo = new QGroupBox(QStringLiteral("Cliente"), this);
    grupo->setObjectName(QStringLiteral("GbCliente"));
    auto* linha = new QHBoxLayout(grupo);
    EdCliente = new QLineEdit(grupo);
    EdCliente->setObjectName(QStringLiteral("EdCliente"));
    // Limits the typed search text to 60 characters.
    EdCliente->setMaxLength(60);
    SbCliente = new QToolButton(grupo);
    SbCliente->setObjectName(QStringLiteral("SbCliente"));
    SbCliente->setText(QStringLiteral("..."));
    linha->addWidget(EdCliente);
    linha->addWidget(SbCliente);
    corpo()->addWidget(grupo);
    // Enter starts a search seeded with the typed text, while the button starts one with nothing.
    AoTeclarEnter(EdCliente, [this] { EdClienteKeyPress(); });
    connect(SbCliente, &QToolButton::clicked, this, &TFrmGerRelCliOs::SbClienteClick);

    // The whole client table, used only to turn the chosen code into a name, both here and when
    // the report is issued.
    TbCliente = new DataSet(Conexao(), QStringLiteral("select * from CLIENTE"), this);
    TbCliente->setObjectName(QStringLiteral("TbCliente"));
    TbCliente->setReadOnly(true);
    // If the table fails to open, the error is shown and the form is still built.
    try {
        TbCliente->open();
    } catch (const DbError& e) {
        Mensagem(e.message(), kAtencaoRelatorio, 16, this);
    }
}

// Resetting the shared code here and in done() keeps this form's choice from reaching the next
// form that reads it.
TFrmGerRelCliOs::~TFrmGerRelCliOs()
{
    CodCliente = 0;
}

void TFrmGerRelCliOs::done(int r)
{
    CodCliente = 0;
    TFrmOpcoesPeriodo::done(r);
}

void TFrmGerRelCliOs::EdClienteKeyPress()
{
    // The search form reads the typed name from Retorno as its starting text.
    Retorno = EdCliente->text();
    pesquisaCliente();
}

void TFrmGerRelCliOs::SbClienteClick()
{
    Retorno.clear();
    pesquisaCliente();
}

void TFrmGerRelCliOs::pesquisaCliente()
{
    // Retorno is cleared right after the search, so the typed text does not stay in the shared
    // string.
    AbreForm(QStringLiteral("TFrmPesquisa"), this);
    Retorno.clear();
    // A code still 0 after the search means nothing was picked, and EdCliente keeps what was
    // typed.
    if (CodCliente == 0)
        return;
    try {
        // Refreshed first, so a client added while the search form was open can still be located.
        TbCliente->refresh();
        if (TbCliente->locate(QStringLiteral("CLIENTE"), CodCliente))
            EdCliente->setText(TbCliente->field(QStringLiteral("NOMECLI")).asString());
    } catch (const DbError& e) {
        Mensagem(e.message(), kAtencaoRelatorio, 16, this);
    }
}

bool TFrmGerRelCliOs::confereOpcoes()
{
    // The period fields alone are not enough: without a chosen client the report is refused, a
    // message is shown and focus goes back to EdCliente.
    if (CodCliente == 0) {
        Mensagem(QStringLiteral("Campo Código Cliente está Vazio!!!"), kAtencaoRelatorio, 48, this);
        FocaRecusado(EdCliente);
        return false;
    }
    return true;
}

void TFrmGerRelCliOs::emiteRelatorio(const Periodo& periodo, relatorio::Saida saida)
{
    // If the code is no longer found, Retorno stays empty and the header prints no name.
    TbCliente->refresh();
    Retorno = TbCliente->locate(QStringLiteral("CLIENTE"), CodCliente)
                  ? TbCliente->field(QStringLiteral("NOMECLI")).asString()
                  : QString();
    TFrmRelCliOS rel(this, periodo, CodCliente);
    Executa(*rel.QkpCliOS, saida);
    // The report has already taken the name during printing; clearing afterwards covers a run that
    // printed no page header.
    Retorno.clear();
}
