#pragma once
// The two listings of service orders over a period of entry dates: the
// general report (filtered by the concluded flag) and the report by status.
// Each report form holds its banded report, builds the report's query just
// before it runs and fills the period labels.

#include "opcoesperiodo.h"

#include <QObject>
#include <memory>

class DataSet;
class LeituraEmBlocos;
class TBandReport;
class TBRCustomBand;
class TBRDBText;
class TBRLabel;

// What the options form hands to its report form.
struct OpcoesRelOrdem {
    QString filtro; // "SIM", "NAO", "TODOS" / the status
    Periodo periodo;
};

class TFrmRelOrdemBase : public QObject {
    Q_OBJECT
public:
    TBandReport* QkpRelatorio;
    std::unique_ptr<LeituraEmBlocos> QrOrdem;
    DataSet* QrConfigura;
    TBRLabel* Titulo;
    TBRLabel* Inicial;
    TBRLabel* Final;

    ~TFrmRelOrdemBase() override;

protected:
    TFrmRelOrdemBase(QObject* owner, const OpcoesRelOrdem& opcoes, const QString& titulo);
    // Column titles and detail fields.
    virtual void montaColunas(TBRCustomBand* cabecalho, TBRCustomBand* detalhe) = 0;
    // The order query with its parameters, for the options.
    virtual void montaConsulta() = 0;
    void monta();

    OpcoesRelOrdem opcoes_;
};

// "Relatório Geral Ordem Serviço".
class TFrmRelGerOS : public TFrmRelOrdemBase {
    Q_OBJECT
public:
    TFrmRelGerOS(QObject* owner, const OpcoesRelOrdem& opcoes);

protected:
    void montaColunas(TBRCustomBand* cabecalho, TBRCustomBand* detalhe) override;
    void montaConsulta() override;
};

// "Relatório Geral Status Ordem Serviço".
class TFrmRelStaOS : public TFrmRelOrdemBase {
    Q_OBJECT
public:
    TFrmRelStaOS(QObject* owner, const OpcoesRelOrdem& opcoes);
    TBRDBText* DataSolucao = nullptr;

protected:
    void montaColunas(TBRCustomBand* cabecalho, TBRCustomBand* detalhe) override;
    void montaConsulta() override;
};
