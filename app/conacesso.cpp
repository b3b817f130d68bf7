#include "conacesso.h"

#include "datagrid.h"
#include "dataset.h"
#include "gravalog.h"
#include "rotinas.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString& colunaPesquisa()
{
    static QString c;
    return c;
}

const QString kSelecaoPeriodo =
    QStringLiteral("Select * from LOG_USUARIO where DATA >= :DtaIni and DATA <= :DtaFim order by HORA,DATA");

// Column names as the search condition writes them.
struct Condicao {
    const char* campo;
    const char* coluna;
    const char* indice; // of UPPER(column)
};
const Condicao kCondicoes[] = {
    {"OPCAO", "Opcao", "IX_LOG_USUARIO_OPCAO_UP"},
    {"TABELA", "Tabela", "IX_LOG_USUARIO_TABELA_UP"},
    {"COD_CAD_TABELA", "Cod_Cad_tabela", "IX_LOG_USUARIO_COD_CAD_UP"},
    {"TERMINAL", "Terminal", "IX_LOG_USUARIO_TERMINAL_UP"},
    {"USUARIO", "Usuario", "IX_LOG_USUARIO_USUARIO_UP"},
};

const Condicao* condicao(const QString& coluna)
{
    for (const Condicao& c : kCondicoes)
        if (coluna.compare(QLatin1String(c.campo), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

} // namespace

QString ColunaPesquisaLog()
{
    return colunaPesquisa();
}

void DefineColunaPesquisaLog(const QString& coluna)
{
    colunaPesquisa() = coluna;
}

QString SqlPesquisaLog(const QString& coluna, const QString& texto, const QString& plano)
{
    const Condicao* c = condicao(coluna);
    if (!c)
        return {};
    return QStringLiteral("Select LOG_USUARIO.Codigo, LOG_USUARIO.Opcao, LOG_USUARIO.Tabela, "
                          "LOG_USUARIO.Cod_Cad_tabela, LOG_USUARIO.Terminal, LOG_USUARIO.Data, "
                          "LOG_USUARIO.Hora, LOG_USUARIO.Usuario ")
        + QStringLiteral("from LOG_USUARIO Where ")
        + prefixSearch(QStringLiteral("LOG_USUARIO.") + QLatin1String(c->coluna), QStringLiteral("PCON"), texto).condition
        + QStringLiteral(" and ")
        + QStringLiteral("LOG_USUARIO.Data >= :DtaI and LOG_USUARIO.Data <= :DtaF ")
        + (plano.isEmpty() ? QString() : plano + QLatin1Char(' ')) + QStringLiteral(" order by ")
        + QLatin1String(c->campo);
}

QString SqlSondaLog(const QString& coluna, const QString& texto)
{
    const Condicao* c = condicao(coluna);
    if (!c)
        return {};
    const PrefixSearch busca = prefixSearch(QStringLiteral("LOG_USUARIO.") + QLatin1String(c->coluna),
                                            QStringLiteral("PCON"), texto);
    if (busca.condition.contains(QStringLiteral(" LIKE ")))
        return {};
    return QStringLiteral("Select count(*) from (Select FIRST %1 LOG_USUARIO.Codigo from LOG_USUARIO Where %2 "
                          "order by UPPER(LOG_USUARIO.%3))")
        .arg(LimiteSondaLog)
        .arg(busca.condition, QLatin1String(c->coluna));
}

QString PlanoPesquisaLog(const QString& coluna, int achados, int dias)
{
    const Condicao* c = condicao(coluna);
    if (!c || achados < 0)
        return {};
    // few rows begin with the text in the whole log: found through the
    // column's index; many, over a short period: the period's rows
    if (achados < LimiteSondaLog)
        return QStringLiteral("PLAN SORT (LOG_USUARIO INDEX (%1))").arg(QLatin1String(c->indice));
    if (dias <= DiasPeriodoCurto)
        return QStringLiteral("PLAN SORT (LOG_USUARIO INDEX (IX_LOG_USUARIO_DATA))");
    return {};
}

TFrmConAcesso::TFrmConAcesso(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmConAcesso"));
    setWindowTitle(QStringLiteral("Consulta Acessos"));
    setFixedSize(728, 452);

    spdsLOG = new DataSet(Conexao(), QStringLiteral("Select * from LOG_USUARIO"), this);
    spdsLOG->setObjectName(QStringLiteral("spdsLOG"));
    spdsLOG->setReadOnly(true);
    spdsLOG->setPageSize(kLinhasPorPagina);

    dgConsulta = new DataGrid(this);
    dgConsulta->setObjectName(QStringLiteral("dgConsulta"));
    dgConsulta->setDataSet(spdsLOG, {
                                        {QStringLiteral("CODIGO"), QStringLiteral("Código"), QStringLiteral("000000000"), 80},
                                        {QStringLiteral("OPCAO"), QStringLiteral("Operação"), {}, 80},
                                        {QStringLiteral("TABELA"), QStringLiteral("Cadastro"), {}, 100},
                                        {QStringLiteral("COD_CAD_TABELA"), QStringLiteral("Código Cadastro"), {}, 110},
                                        {QStringLiteral("TERMINAL"), QStringLiteral("Terminal"), {}, 60},
                                        {QStringLiteral("DATA"), QStringLiteral("Data"), {}, 80},
                                        {QStringLiteral("HORA"), QStringLiteral("Hora"), {}, 70},
                                        {QStringLiteral("USUARIO"), QStringLiteral("Usuário"), {}, 120},
                                    });
    // zebra rows: cream on odd records, menu colour on even ones; the
    // selected row in money green, all in black
    dgConsulta->gridModel()->setRowStyle([](int row, int role) -> QVariant {
        if (role == Qt::BackgroundRole)
            return (row + 1) % 2 == 1 ? CorBGR(0xF0FBFF) : QColor(0xF0, 0xF0, 0xF0);
        if (role == Qt::ForegroundRole)
            return QColor(Qt::black);
        return {};
    });
    QPalette pal = dgConsulta->palette();
    pal.setColor(QPalette::Highlight, CorBGR(0xC0DCC0));
    pal.setColor(QPalette::HighlightedText, Qt::black);
    dgConsulta->setPalette(pal);
    connect(dgConsulta, &DataGrid::titleClicked, this, [this](const QString& campo, int) { tituloClicado(campo); });

    auto* periodo = new QGroupBox(QStringLiteral("Período"), this);
    periodo->setObjectName(QStringLiteral("GbPeriodo"));
    DtaIni = new QDateEdit(periodo);
    DtaIni->setObjectName(QStringLiteral("DtaIni"));
    DtaFim = new QDateEdit(periodo);
    DtaFim->setObjectName(QStringLiteral("DtaFim"));
    for (QDateEdit* d : {DtaIni, DtaFim}) {
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
    }
    btPesquisa = new QToolButton(periodo);
    btPesquisa->setObjectName(QStringLiteral("btPesquisa"));
    btPesquisa->setAutoRaise(true);
    btPesquisa->setText(QStringLiteral("Pesquisar"));
    btPesquisa->setToolTip(QStringLiteral("Pesquisar o período"));
    connect(btPesquisa, &QToolButton::clicked, this, &TFrmConAcesso::btPesquisaClick);
    auto* lp = new QHBoxLayout(periodo);
    lp->addWidget(DtaIni);
    lp->addWidget(new QLabel(QStringLiteral("a"), periodo));
    lp->addWidget(DtaFim);
    lp->addWidget(btPesquisa);

    Pesquisa = new QLabel(QStringLiteral("&Pesquisa"), this);
    Pesquisa->setObjectName(QStringLiteral("Pesquisa"));
    EdPesquisa = new QLineEdit(this);
    EdPesquisa->setObjectName(QStringLiteral("EdPesquisa"));
    Pesquisa->setBuddy(EdPesquisa);
    connect(EdPesquisa, &QLineEdit::textChanged, this, &TFrmConAcesso::EdPesquisaChange);

    auto* pesquisa = new QVBoxLayout;
    pesquisa->addWidget(Pesquisa);
    pesquisa->addWidget(EdPesquisa);
    auto* baixo = new QHBoxLayout;
    baixo->addWidget(periodo);
    baixo->addLayout(pesquisa, 1);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(dgConsulta, 1);
    raiz->addLayout(baixo);

    if (!ColunaPesquisaLog().isEmpty())
        Pesquisa->setText(ColunaPesquisaLog());
}

TFrmConAcesso::~TFrmConAcesso() = default;

void TFrmConAcesso::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (spdsLOG->isOpen())
        return;
    if (parentWidget() == nullptr || !parentWidget()->isVisible()) {
        if (QScreen* s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
    spdsLOG->open();
    const QDate hoje = AgoraSistema().date();
    DtaIni->setDate(QDate(hoje.year(), hoje.month(), 1));
    DtaFim->setDate(hoje);
}

void TFrmConAcesso::abrePeriodo()
{
    spdsLOG->close();
    spdsLOG->setCommandText(kSelecaoPeriodo);
    spdsLOG->clearParams();
    spdsLOG->setParam(QStringLiteral("DtaIni"), DtaIni->date());
    spdsLOG->setParam(QStringLiteral("DtaFim"), DtaFim->date());
    spdsLOG->open();
}

void TFrmConAcesso::btPesquisaClick()
{
    if (DtaFim->date() < DtaIni->date()) {
        Mensagem(QStringLiteral("Data Inicial > Data Final ! ! ! !"), QStringLiteral("Atenção"), 48, this);
        FocaRecusado(DtaIni);
        return;
    }
    abrePeriodo();
}

void TFrmConAcesso::tituloClicado(const QString& campo)
{
    // only a column of this grid can become the search (and sort) column
    if (campo.isEmpty() || spdsLOG->fieldIndex(campo) < 0)
        return;
    DefineColunaPesquisaLog(campo);
    abrePeriodo();
    Pesquisa->setText(campo);
}

void TFrmConAcesso::EdPesquisaChange(const QString& texto)
{
    if (texto.isEmpty())
        return;
    // nothing to search by until a searchable column title is clicked
    const QString coluna = ColunaPesquisaLog();
    if (SqlPesquisaLog(coluna, texto).isEmpty())
        return;
    // how many rows of the whole log begin with the text chooses how the
    // server finds those of the period
    int achados = -1;
    const QString sonda = SqlSondaLog(coluna, texto);
    if (!sonda.isEmpty()) {
        try {
            achados = int(queryValue(Conexao(), sonda, {{QStringLiteral("PCON"), texto}}).toLongLong());
        } catch (const DbError&) {
            achados = -1;
        }
    }
    const QString sql =
        SqlPesquisaLog(coluna, texto, PlanoPesquisaLog(coluna, achados, int(DtaIni->date().daysTo(DtaFim->date())) + 1));
    spdsLOG->close();
    spdsLOG->setCommandText(sql);
    spdsLOG->clearParams();
    spdsLOG->setParam(QStringLiteral("PCON"), prefixSearch(QString(), QString(), texto).value);
    spdsLOG->setParam(QStringLiteral("DtaI"), DtaIni->date());
    spdsLOG->setParam(QStringLiteral("DtaF"), DtaFim->date());
    spdsLOG->open();
}

void TFrmConAcesso::closeEvent(QCloseEvent* e)
{
    spdsLOG->close();
    QDialog::closeEvent(e);
}
