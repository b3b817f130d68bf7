#pragma once
// Client search: find a client by code, name or CPF/CNPJ, or list them all,
// and hand the chosen client's code back in CodCliente (left as it was when
// the window is closed without a choice).  Retorno may bring the beginning
// of a name to search for at once.

#include "leiturabusca.h"

#include <QDialog>
#include <QGroupBox>

class Connection;
class DataGrid;
class DataSet;
class QButtonGroup;
class QLabel;
class QLineEdit;

// Search kinds of the radio group.
enum TipoPesquisaCliente : int { PesqCodigo = 0, PesqNome = 1, PesqCpfCnpj = 2, PesqGeral = 3 };

// The select run while the user types, for kinds 0 to 2 ("" for any other):
// `texto` goes in the parameter PCON as prefixSearch() gives it.  `ordem` must be
// one of the grid's columns, else CLIENTE is used.  `leitura` is how the
// server reads the rows (see leiturabusca.h; LeituraPesquisaCliente()
// chooses it); sorted by the searched column itself, the list is in the
// order of its upper-case value.
// With `porCodigo` the clients that share a value of `ordem` are sorted by
// their code (see ColunasClientePorCodigo()), here and below; with
// `descendente`, from the last one (as the whole list after a title click).
QString SqlPesquisaCliente(int tipo, const QString& ordem, const QString& texto,
                           LeituraBusca leitura = LeituraBusca::Servidor, bool porCodigo = false,
                           bool descendente = false);
// The counting statements of the rule for the client search, and the way it
// chooses with them on `conn` (with `sondas`, the form's last counts are not
// run again where they answer; see SondasDaBusca).
ComandoSql SondaPesquisaCliente(int tipo, const QString& texto);
ComandoSql SondaAmostraPesquisaCliente(int tipo, const QString& texto);
ComandoSql SondaInicioPesquisaCliente(int tipo, const QString& ordem, const QString& texto, bool porCodigo = false,
                                      bool descendente = false);
LeituraBusca LeituraPesquisaCliente(Connection& conn, int tipo, const QString& ordem, const QString& texto,
                                    bool porCodigo = false, bool descendente = false, SondasDaBusca* sondas = nullptr);
// All clients ordered by `ordem` (a grid column; else CLIENTE), plus
// `descendente` ("" or "DESC"); with `porCodigo`, then by the code in the
// same direction.
QString SqlListaClientes(const QString& ordem, const QString& descendente = {}, bool porCodigo = false);
// The sort columns of the grid whose clients of one value are sorted by
// their code, through one index each way over both (the database's upgrade
// gives them; a database without them sorts by the column alone): rows that
// share a value then come from the list's end in exactly the reverse order.
QStringList ColunasClientePorCodigo(Connection& conn);
// About how many clients there are, told by the first and last client codes
// (codes given one after another), for the whole list in a text's order;
// "" on a database without the descending index on the code.
QString TamanhoListaClientes(Connection& conn);
// The grid's columns: the only names an ORDER BY may take.
const QStringList& ColunasPesquisaCliente();

// A group of radio buttons with one current item (-1 for none); choosing an
// item, by the user or by setItemIndex(), emits clicado().
class GrupoRadio : public QGroupBox {
    Q_OBJECT
public:
    GrupoRadio(const QString& nome, const QString& titulo, const QStringList& itens, int colunas, QWidget* parent);
    int itemIndex() const;
    void setItemIndex(int i);
    void clica(int i); // as a click of the user

signals:
    void clicado(int index);

private:
    QButtonGroup* grupo_;
};

class TFrmPesquisa : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPesquisa(QWidget* owner);

    DataSet* dados() const { return cds_; }
    const QString& ordem() const { return ordem_; }
    // The direction of the list on screen, which a typed search keeps.
    bool descendente() const { return descendo_; }

    void escolhe(); // CodCliente := the current row's client; close

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void FormShow();
    void RGPesqCliClick(int tipo);
    void RgCpfCnpjClick(int i);
    void EdtPesqChange(const QString& texto);
    void DgPesCliTitleClick(const QString& campo);
    void reabre(const QString& sql);
    void listaTodos(const QString& descendente); // every client in the sort order

    DataSet* cds_ = nullptr;
    DataGrid* DgPesCli = nullptr;
    GrupoRadio* RGPesqCli = nullptr;
    GrupoRadio* RgCpfCnpj = nullptr;
    QLineEdit* EdtPesq = nullptr;
    QLabel* Label1 = nullptr;
    QString ordem_ = QStringLiteral("CLIENTE");
    SondasDaBusca sondas_; // the last search's counts
    QString desc_;         // the direction of the next click on the sort column's title
    bool descendo_ = false; // the list on screen is descending
    QStringList porCodigo_; // the sort columns whose clients of one value go by code
};
