#pragma once
// The audit-log viewer (F8 on the main window): the LOG_USUARIO rows of a
// period, searched by the beginning of the value of a chosen column.

#include <QDialog>

class DataGrid;
class DataSet;
class QDateEdit;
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
// `plano` (from PlanoPesquisaLog) goes before the ORDER BY.
QString SqlPesquisaLog(const QString& coluna, const QString& texto, const QString& plano = {});
// Counts, up to LimiteSondaLog, the rows of the whole log whose `coluna`
// begins with `texto` (parameter PCON, the text as typed), read from the
// column's index; empty for a typed wildcard or a column that cannot be
// searched.
QString SqlSondaLog(const QString& coluna, const QString& texto);
// The plan of the search for `achados` counted rows and a period of `dias`
// days: the column's index when few rows match, the date index when many do
// over a period of at most DiasPeriodoCurto days, else the server's choice
// ("").
QString PlanoPesquisaLog(const QString& coluna, int achados, int dias);
inline constexpr int LimiteSondaLog = 2000;
inline constexpr int DiasPeriodoCurto = 62;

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

    DataSet* spdsLOG = nullptr;
    DataGrid* dgConsulta = nullptr;
    QDateEdit* DtaIni = nullptr;
    QDateEdit* DtaFim = nullptr;
    QToolButton* btPesquisa = nullptr;
    QLineEdit* EdPesquisa = nullptr;
    QLabel* Pesquisa = nullptr;
};
