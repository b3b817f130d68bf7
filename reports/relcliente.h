#pragma once
// The client reports: the list of all clients, and the orders of one client
// over a period of entry dates with its options form.

#include "opcoesperiodo.h"

#include "leituraemblocos.h"

#include <QObject>
#include <memory>

class DataSet;
class QLineEdit;
class QToolButton;
class TBandReport;
class TBRLabel;

// "Relatório Geral Clientes": every client by name.
class TFrmRelCliente : public QObject {
    Q_OBJECT
public:
    explicit TFrmRelCliente(QObject* owner = nullptr);
    ~TFrmRelCliente() override;
    TBandReport* QkpCliente;
    std::unique_ptr<LeituraEmBlocos> QrCliente;
    DataSet* QrConfigura;

    // The menu's way: the report is previewed at once and the form released.
    static void Visualiza(QWidget* owner);
};

// "Relatório de Ordens Por Clientes": the orders of client `cliente` whose
// entry date falls in the period.  The client's name comes in `Retorno`.
class TFrmRelCliOS : public QObject {
    Q_OBJECT
public:
    TFrmRelCliOS(QObject* owner, const Periodo& periodo, int cliente);
    TBandReport* QkpCliOS;
    DataSet* QrOrdem;
    DataSet* QrConfigura;
    TBRLabel* Inicial;
    TBRLabel* Final;
    TBRLabel* CodCliente; // shows the client's name

private:
    Periodo periodo_;
    int cliente_;
    QString nome_;
};

class TFrmGerRelCliOs : public TFrmOpcoesPeriodo {
    Q_OBJECT
public:
    explicit TFrmGerRelCliOs(QWidget* owner = nullptr);
    ~TFrmGerRelCliOs() override;

    QLineEdit* EdCliente;
    QToolButton* SbCliente;
    DataSet* TbCliente;

    // Enter in EdCliente: the client search starts on the typed name.
    void EdClienteKeyPress();
    void SbClienteClick();
    void done(int r) override;

protected:
    bool confereOpcoes() override;
    void emiteRelatorio(const Periodo& periodo, relatorio::Saida saida) override;

private:
    void pesquisaCliente();
};
