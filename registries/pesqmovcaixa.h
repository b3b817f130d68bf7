#pragma once
// "Pesquisa Movimento Diário Caixa": the cash movements of a period (of every
// terminal) with the period's receipts, payments and balance.  Choosing a
// cell (double click or Enter) hands its text back in Parametro.

#include "caixaregras.h"

#include <QColor>
#include <QDialog>
#include <QPair>

class DataGrid;
class DataSet;
class CampoData;
class QLabel;
class QPushButton;

class TFrmPesqMovCaixa : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPesqMovCaixa(QWidget* owner = nullptr);

    DataSet* movimentos() const { return CdsMovCaixa; }
    const TotaisMovimento& totais() const { return totais_; }
    // Text shown in a cell of the grid (the type as "+" or "-").
    QString textoCelula(int row, int col) const;
    // Background and font colour of a grid row.
    QPair<QColor, QColor> coresLinha(int row, bool selecionada) const;

private:
    void criaComponentes();
    void FormCreate();
    void btPesquisaClick();
    void Escolhe();
    void Totaliza();

    DataSet* CdsMovCaixa = nullptr;
    TotaisMovimento totais_;
    QPair<QDate, QDate> periodo_; // of the rows shown
    DataGrid* dgMovimento = nullptr;
    CampoData* DtaIni = nullptr;
    CampoData* DtaFim = nullptr;
    QPushButton* btPesquisa = nullptr;
    QPushButton* BtnSair = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
};
