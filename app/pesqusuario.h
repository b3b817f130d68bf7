#pragma once
// User search: lists the users by name, moves to the first whose name begins
// with what is typed (any case), and hands the chosen user's name back in
// Retorno (empty when left with Sair).

#include <QDialog>

class DataGrid;
class DataSet;
class QLineEdit;

class TFrmPesqUsuario : public QDialog {
    Q_OBJECT
public:
    // Throws DbError when the users cannot be read.
    explicit TFrmPesqUsuario(QWidget* owner);

    DataSet* dados() const { return cds_; }

    void escolhe(); // Retorno := the current user's name; close
    void BtnSairClick();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    DataSet* cds_ = nullptr;
    DataGrid* DBGrid1 = nullptr;
    QLineEdit* EdUsuario = nullptr;
};
