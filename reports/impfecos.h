#pragma once
// The printed closing of one service order: the shop, the order and its
// client, the item lines and the totals (order value, discount, amount
// received).  Headed "Orçamento" when printed as a budget of an open order.
// The closing form sets its queries and labels and previews it.

#include <QObject>

class DataSet;
class QWidget;
class TBandReport;
class TBRLabel;
struct PedidoImpressaoFechamento;

class TFrmImpFecOs : public QObject {
    Q_OBJECT
public:
    explicit TFrmImpFecOs(QObject* owner = nullptr);

    TBandReport* QkpOrdem;
    DataSet* QrOrdem;
    DataSet* QrOrdemDet;
    DataSet* QrConfigura;
    TBRLabel* Emissao;
    TBRLabel* Titulo;
    TBRLabel* Desc;
    TBRLabel* Total;
    TBRLabel* Geral;

    // The total being printed (cents): the sum of the printed lines while
    // the details run, the amount received once the summary prints.
    qint64 TotalGeral() const { return totalGeral_; }

private:
    qint64 totalGeral_ = 0;
};

// The closing form's hand-over: sets up TFrmImpFecOs for the order and
// previews it (Parametro gets the discount text; TipoImpressao is read).
void ImprimeFechamentoOS(QWidget* dono, const PedidoImpressaoFechamento& pedido);
