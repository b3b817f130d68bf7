/*
 * Checks typed periods and runs the period reports. ConferePeriodo reads both typed dates against
 * the system's current date and turns the check's outcome into one of the kTextosRelatorio
 * messages, or an empty text. TFrmOpcoesPeriodo lays out the two date edits, a body layout for a
 * subclass's own options and the exit buttons. Both buttons go through executa, which first stores
 * the options, then reads the period, runs the subclass checks and finally runs the report.
 */
#include "relatorio.h"
#include "opcoesperiodo.h"

#include "database.h"
#include "formatos.h"
#include "campodata.h"
#include "digitacao.h"
#include "gravalog.h"
#include "rotinas.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

const QString kAtencaoRelatorio = QStringLiteral("Atenção ! ! ! ");

// The messages of the options forms.
const TextosPeriodo kTextosRelatorio{kAtencaoRelatorio, 48, QStringLiteral("A Data Inicial está Inválida!!!"),
                                     QStringLiteral("A Data Final está Inválida!!!"),
                                     QStringLiteral("A Data Final está menor que a Data Inicial!!!")};

QString ConferePeriodo(const QString& inicial, const QString& final, Periodo* periodo)
{
    // Both dates are read against the same current date.
    const QDate hoje = AgoraSistema().date();
    const formatos::DataDigitada di = formatos::LeDataDigitada(inicial, hoje);
    const formatos::DataDigitada df = formatos::LeDataDigitada(final, hoje);
    switch (ConfereDatasPeriodo(di, df)) {
    case FalhaPeriodo::Inicial: return kTextosRelatorio.inicialInvalida;
    case FalhaPeriodo::Final: return kTextosRelatorio.finalInvalida;
    case FalhaPeriodo::Invertido: return kTextosRelatorio.invertido;
    case FalhaPeriodo::Nenhuma: break;
    }
    // `periodo` may be null when only the message is wanted; the typed texts are kept trimmed.
    if (periodo)
        *periodo = {di.data, df.data, inicial.trimmed(), final.trimmed()};
    return {};
}

TFrmOpcoesPeriodo::TFrmOpcoesPeriodo(QWidget* owner, const QString& titulo, const QString& tituloPeriodo)
    : QDialog(owner)
{
    setWindowTitle(titulo);
    auto* raiz = new QVBoxLayout(this);

    GbPeriodo = new QGroupBox(tituloPeriodo, this);
    GbPeriodo->setObjectName(QStringLiteral("GbPeriodo"));
    auto* linha = new QHBoxLayout(GbPeriodo);
    EdInicial = new CampoData(GbPeriodo);
    EdInicial->setObjectName(QStringLiteral("EdInicial"));
    EdFinal = new CampoData(GbPeriodo);
    EdFinal->setObjectName(QStringLiteral("EdFinal"));
    const QDate hoje = AgoraSistema().date();
    for (auto [edit, rotulo] : {std::pair{EdInicial, QStringLiteral("&Início")}, std::pair{EdFinal, QStringLiteral("&Final")}}) {
        // Each edit starts on the current date.
        edit->setDate(hoje);
        EnterProximoCampo(edit);
        auto* l = new QLabel(rotulo, GbPeriodo);
        l->setBuddy(edit);
        linha->addWidget(l);
        linha->addWidget(edit);
    }
    raiz->addWidget(GbPeriodo);

    corpo_ = new QVBoxLayout;
    raiz->addLayout(corpo_);

    const relatorio::BotoesSaida saida = relatorio::CriaBotoesSaida(this, raiz);
    SbVisualiza = saida.SbVisualiza;
    SbImprime = saida.SbImprime;
    connect(SbVisualiza, &QToolButton::clicked, this, &TFrmOpcoesPeriodo::SbVisualizaClick);
    connect(SbImprime, &QToolButton::clicked, this, &TFrmOpcoesPeriodo::SbImprimeClick);
}

void TFrmOpcoesPeriodo::executa(relatorio::Saida saida)
{
    // Options are stored before the dates, so they are taken even when the period is rejected.
    guardaOpcoes();
    const auto datas = LePeriodo(EdInicial, EdFinal, kTextosRelatorio, this);
    if (!datas)
        return;
    const Periodo periodo{datas->first, datas->second, EdInicial->text().trimmed(), EdFinal->text().trimmed()};
    // Subclass checks run only once the period is valid.
    if (!confereOpcoes())
        return;
    try {
        emiteRelatorio(periodo, saida);
    } catch (const DbError& e) {
        Mensagem(e.message(), kAtencaoRelatorio, 16, this);
    } catch (const std::exception& e) {
        Mensagem(QString::fromStdString(e.what()), kAtencaoRelatorio, 16, this);
    }
    // the report, its pages and its rows are gone: their memory goes back
    // to the system
    relatorio::DevolveMemoria();
}
