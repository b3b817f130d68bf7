#pragma once
// The audit-log viewer (F8 on the main window): the LOG_USUARIO rows of a
// period, searched by the beginning of the value of a chosen column.

#include <QDate>
#include <QDialog>
#include <QHash>
#include <QPair>

class DataGrid;
class DataSet;
class CampoData;
class QLabel;
class QLineEdit;
class QToolButton;

// Column searched by the text typed in the viewer: the field of the last
// column title clicked (empty until one is; kept for the whole run).
QString ColunaPesquisaLog();
void DefineColunaPesquisaLog(const QString& coluna);

// The select that searches `coluna` by the beginning of a text (parameters
// PCON, DtaI, DtaF) ordered by that column; empty when the column cannot be
// searched (only OPCAO, TABELA, COD_CAD_TABELA, TERMINAL and USUARIO can).
// `plano` (a PLAN clause) goes before the ORDER BY.
QString SqlPesquisaLog(const QString& coluna, const QString& texto, const QString& plano = {});
// How a search finds the period's rows that begin with the typed text:
// - Periodo: reads the period's rows and sorts those that match (a period
//   of fewer than LimitePeriodoLog rows, a text that begins with a wildcard,
//   a database without the column's index below, or a record code typed
//   with letters searched over two months or less);
// - PorValor: walks the column's values in order and reads the period's
//   rows of each value that matches, so the first screen comes at once
//   however long the log and the period are;
// - PorIndice: walks the column's (column, date) index from the typed
//   beginning, keeping the rows the date index finds in the period (a
//   record code over two months or less, typed without letters: its values
//   beginning so are one stretch of the index, and most values walked by
//   PorValor would have no row in so short a period).
enum class ModoPesquisaLog { Periodo, PorValor, PorIndice };
// `diasPeriodo`: the period's length in days.
ModoPesquisaLog EscolhaPesquisaLog(const QString& coluna, const QString& texto, int linhasPeriodo, bool indices,
                                   int diasPeriodo = 366);
inline constexpr int LimitePeriodoLog = 4000;
// The typed text up to its first wildcard.
QString LiteralPesquisaLog(const QString& texto);
// The statement of a PorValor search of `coluna`, the rows in the
// column's order as SqlPesquisaLog gives them (the rows of one value by
// date, then by key); parameters PCON (as for SqlPesquisaLog), PLIT
// (LiteralPesquisaLog), DtaI, DtaF, and PRIMEIRA and ULTIMA, the row numbers
// returned.  `doFim`: the same rows in exactly the reverse order, the list
// read from its end.  Empty for Periodo or a column that cannot be
// searched.
QString SqlBlocoPesquisaLog(const QString& coluna, const QString& texto, ModoPesquisaLog modo, bool doFim = false);
// The statement of a PorIndice search of `coluna` (parameters PCON, PLIT,
// DtaI and DtaF as for SqlBlocoPesquisaLog): the rows in the column's order,
// the rows of one value by date.  Empty for a column that cannot be so
// searched.
QString SqlIndicePesquisaLog(const QString& coluna, const QString& texto);
// The indexes the PorValor searches need.
QStringList IndicesPesquisaLog();

class TFrmConAcesso : public QDialog {
    Q_OBJECT
public:
    // Throws DbError when the log cannot be read.
    explicit TFrmConAcesso(QWidget* owner);
    ~TFrmConAcesso() override;

    void btPesquisaClick();
    DataSet* dataSet() const { return spdsLOG; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void abrePeriodo();
    void tituloClicado(const QString& campo);
    void EdPesquisaChange(const QString& texto);
    void verificaIndices();
    int linhasDoPeriodo();

    DataSet* spdsLOG = nullptr;
    DataGrid* dgConsulta = nullptr;
    CampoData* DtaIni = nullptr;
    CampoData* DtaFim = nullptr;
    QToolButton* btPesquisa = nullptr;
    QLineEdit* EdPesquisa = nullptr;
    QLabel* Pesquisa = nullptr;
    QHash<QString, bool> indiceBloco_; // by column: its PorValor index exists
    bool indiceData_ = false;
    bool indiceHora_ = false; // the period's order, both ways
    QPair<QDate, QDate> periodoContado_;
    int linhasPeriodo_ = 0;
};
