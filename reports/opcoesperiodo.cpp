#include "relatorio.h"
#include "opcoesperiodo.h"

#include "database.h"
#include "formatos.h"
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

QString ConferePeriodo(const QString& inicial, const QString& final, Periodo* periodo)
{
    const QDate di = formatos::StrToDate(inicial);
    if (!di.isValid())
        return QStringLiteral("A Data Inicial está Inválida!!!");
    const QDate df = formatos::StrToDate(final);
    if (!df.isValid())
        return QStringLiteral("A Data Final está Inválida!!!");
    if (df < di)
        return QStringLiteral("A Data Final está menor que a Data Inicial!!!");
    if (periodo)
        *periodo = {di, df, inicial.trimmed(), final.trimmed()};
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
    EdInicial = new QLineEdit(GbPeriodo);
    EdInicial->setObjectName(QStringLiteral("EdInicial"));
    EdFinal = new QLineEdit(GbPeriodo);
    EdFinal->setObjectName(QStringLiteral("EdFinal"));
    const QString hoje = formatos::DateToStr(AgoraSistema().date());
    for (auto [edit, rotulo] : {std::pair{EdInicial, QStringLiteral("&Início")}, std::pair{EdFinal, QStringLiteral("&Final")}}) {
        edit->setMaxLength(10);
        if (edit->text().isEmpty())
            edit->setText(hoje);
        InstalaDigitacao(edit, Digitacao::Data);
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
    guardaOpcoes();
    Periodo periodo;
    const QString erro = ConferePeriodo(EdInicial->text(), EdFinal->text(), &periodo);
    if (!erro.isEmpty()) {
        Mensagem(erro, kAtencaoRelatorio, 48, this);
        FocaRecusado(erro.startsWith(QLatin1String("A Data Inicial")) ? EdInicial : EdFinal);
        return;
    }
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
