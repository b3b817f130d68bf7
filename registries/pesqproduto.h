#pragma once
// Product search: lists the products, moves to the first one whose
// description (or code, after a click on that column's title) begins with
// what is typed, shows the product's photo, and hands the chosen product's
// code back in Parametro ("Sair" leaves Parametro empty).  New products
// (NOVO = "SIM") are listed in bold blue.
//
// Enter in the search edit chooses the row shown; while the search column is
// the code, the typed code must exist whole ("12" never chooses "120").

#include <QDialog>

class DataGrid;
class DataSet;
class PainelFoto;
class QLabel;
class QLineEdit;

// The search's select, ordered by `campo` when it is one of the grid's
// columns ("" for none).
QString SqlPesqProduto(const QString& campo = {});
// How many products there are, for the whole list in a text's order (the
// codes are texts typed by the shop, so the products are counted: 50,000
// in about 10 ms).
QString TamanhoListaProdutos();
// The list `lista` (a statement of SqlPesqProduto()) narrowed to the products
// whose `coluna` (CODIGO or DESCRICAO, else "") begins with `texto`,
// case-insensitive (parameter PCON, as prefixSearch() gives it), in the
// list's order.
QString SqlPesqProdutoPrefixo(const QString& lista, const QString& coluna, const QString& texto);

class TFrmPesqProduto : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPesqProduto(QWidget* owner);

    DataSet* dados() const { return cds_; }
    // The column the typed text is looked for in ("DESCRICAO" at first).
    const QString& colunaPesquisa() const { return coluna_; }
    PainelFoto* foto() const { return Panel1; }

    void EdPesquisaChange(const QString& texto);
    void EdPesquisaEnter();
    void DgProdutoEnter();
    void DgProdutoTitleClick(const QString& campo);
    void BtnSairClick();

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;
    void reject() override;
    void done(int r) override;

private:
    void escolhe(); // Parametro := code of the current row; close
    void mostraFoto();
    void naoCadastrado();

    DataSet* cds_ = nullptr;
    DataGrid* DgProduto = nullptr;
    QLineEdit* EdPesquisa = nullptr;
    QLabel* Label1 = nullptr;
    PainelFoto* Panel1 = nullptr;
    QString coluna_;
    QString lista_;          // the whole list's statement
    bool filtrada_ = false;  // the list shows the products of a typed prefix
    QString pcon_;           // and this is its parameter
    bool saindo_ = false;
};
