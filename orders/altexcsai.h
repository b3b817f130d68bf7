#pragma once
// Removal of item lines from an order that is not concluded yet, opened by
// the order closing with the order's number in NumOrdem.  The dialog only
// shows and removes lines; after each removal, and again when it closes, the
// order's VALORTOT is written as the exact sum of the lines left.

#include <QDialog>

class DataBinder;
class DataGrid;
class DataSet;
class QLineEdit;
class QPushButton;

class TFrmAltExcSai : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAltExcSai(QWidget* owner);
    ~TFrmAltExcSai() override;

    DataSet* ordem() const { return TbOrdem; }
    DataSet* itens() const { return tbOrdemDet; }

    void BtnExcluirClick();
    void BtnSairClick();

protected:
    void done(int r) override;

private:
    void abre();
    bool reescreveTotal(); // false after a failure, already shown

    int numero_ = 0;
    bool fechado_ = false;
    DataSet* TbOrdem = nullptr;
    DataSet* tbOrdemDet = nullptr;
    DataBinder* binder_ = nullptr;
    DataGrid* DgProduto = nullptr;
};
