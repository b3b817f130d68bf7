#pragma once
// The cash movements over a period: the options form (period, payment
// form) and the report, with a running balance and the net total of each
// payment form.

#include "relatorio.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QObject>
#include <memory>

class DataSet;
class LeituraEmBlocos;
class QComboBox;
class CampoData;
class QToolButton;
class TBandReport;
class TBRLabel;
class TBRPDFFilter;
class TBRShape;

// Net amount of one payment form in a period: receipts less payments.
struct LiquidoForma {
    QString forma;
    qint64 liquido = 0; // cents
};

class TFrmRelMovCaixa : public QObject {
    Q_OBJECT
public:
    TFrmRelMovCaixa(QObject* owner, const QDate& inicial, const QDate& final, const QString& forma);
    ~TFrmRelMovCaixa() override;

    TBandReport* BRepCaixa;
    std::unique_ptr<LeituraEmBlocos> spdsMovtoCaixa;
    DataSet* QrConfigura;
    TBRPDFFilter* PDFFilter;
    TBRLabel* Inicial;
    TBRLabel* Final;
    TBRLabel* Total;
    TBRShape* QkpShape;

    // One centred label per payment form in the summary band, framed; the
    // report makes them as its summary prints, from the movements printed
    // (every form with a receipt or a payment, receipts less payments).
    void MontaTotaisFormas(const QList<LiquidoForma>& totais);
    QList<TBRLabel*> RotulosFormas() const { return rotulos_; }
    // The running balance of the last run, in cents.
    qint64 Saldo() const { return saldo_; }

private:
    QDate inicial_, final_;
    QString forma_;
    qint64 saldo_ = 0;
    QMap<QString, qint64> liquidos_; // by form, cents
    QList<TBRLabel*> rotulos_;
};

class TFrmGerRelCaixa : public QDialog {
    Q_OBJECT
public:
    explicit TFrmGerRelCaixa(QWidget* owner = nullptr);

    CampoData* DtaIni;
    CampoData* DtaFim;
    QComboBox* cbForma;
    DataSet* SpdsForma;
    QToolButton* SbVisualiza;
    QToolButton* SbImprime;

    void SbVisualizaClick() { executa(relatorio::Saida::Visualizar); }
    void SbImprimeClick() { executa(relatorio::Saida::Imprimir); }
    // The payment form of the last report asked for.
    static QString forma();

private:
    void executa(relatorio::Saida saida);
};
