#pragma once
// Technician search: lists the technicians, moves to the first whose name
// begins with what is typed, and hands the chosen code back in Parametro.

#include <QDialog>

class DataGrid;
class DataSet;
class QLineEdit;

// The search's select, ordered by `ordem` when it is one of the grid's
// columns ("" for none).
QString SqlPesqTecnico(const QString& ordem = {});

class TFrmPesqTecnico : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPesqTecnico(QWidget* owner);

    DataSet* dados() const { return cds_; }
    const QString& ordem() const { return ordem_; }

    void escolhe(); // Parametro := code of the current row; close
    void BtnSairClick();

protected:
    void done(int r) override;

private:
    void ordena(const QString& campo);

    DataSet* cds_ = nullptr;
    DataGrid* DgTecnico = nullptr;
    QLineEdit* EdPesquisa = nullptr;
    QString ordem_ = QStringLiteral("Tecnico");
};
