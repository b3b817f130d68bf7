#pragma once
// The printed free receipt: an A4 page carrying the receipt twice, the
// first and the second copy, with a cut mark between them.

#include <QObject>

class DataSet;
class TBandReport;
class TBRLabel;
class TBRPDFFilter;

class TFrmImpRecAvulso : public QObject {
    Q_OBJECT
public:
    // The receipt with code `codigo`.
    TFrmImpRecAvulso(QObject* owner, int codigo);

    TBandReport* BandReport1;
    DataSet* QrConfigura;
    DataSet* spdsRecibo;
    TBRPDFFilter* PDFFilter;
    // The amount in words and the town-and-date line of each copy.
    TBRLabel* Valor1;
    TBRLabel* Valor2;
    TBRLabel* Data1;
    TBRLabel* Data2;
};

// The date line of a receipt: the town followed by ", 10 de março de 2026".
QString DataRecibo(const QString& cidade, const QDate& data);
