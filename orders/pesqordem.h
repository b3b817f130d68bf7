#pragma once
// The order search: finds an order by number, client name, second serial
// (plate), model or original code (chassis) as the user types, and hands the
// chosen order number back in Parametro.

#include "consultaordem.h"

#include <QDialog>

class DataSet;
class DataGrid;
class GrupoOpcoes;
class QLabel;
class QLineEdit;
class QPushButton;

class TFrmPesqOrdem : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPesqOrdem(QWidget* owner = nullptr);
    ~TFrmPesqOrdem() override;

    void RgPesquisaClick();
    void EdPesquisaChange();
    void DgOrdemTitleClick(const QString& campo);
    // Enter in the grid or the search edit, or a double click: takes the
    // current row's order number and closes.
    void Escolhe();

    DataSet* dados() const { return cdsOrdem_; }
    const ConsultaOrdem& consulta() const { return consulta_; }

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void FormShow();
    void abre(const ComandoSql& c);
    QVariant estiloLinha(int linha, int papel) const;

    ConsultaOrdem consulta_;
    SondasDaBusca sondas_; // the last search's counts
    bool destacaOriginal_ = false;
    DataSet* cdsOrdem_ = nullptr;
    DataGrid* dgOrdem_ = nullptr;
    GrupoOpcoes* rgPesquisa_ = nullptr;
    QLineEdit* edPesquisa_ = nullptr;
    QLabel* pesquisa_ = nullptr;
    QPushButton* btnSair_ = nullptr;
};
