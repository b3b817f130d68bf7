#pragma once
// What the business reports share: running a report (preview or print),
// the controls they are made of, the shop's heading read from the
// configuration row, and the money format of reports.

#include "brctrls.h"
#include "brglobals.h"

#include <QDate>
#include <QFont>
#include <QString>
#include <functional>
#include <stdexcept>

class DataSet;
class QObject;
class RecordSource;
class TBRCustomBand;
class TBandReport;

class QBoxLayout;
class QToolButton;
class QWidget;

namespace relatorio {

enum class Saida { Visualizar, Imprimir };

// Raised when a report is printed and there is nowhere to print it.
class SemImpressora : public std::runtime_error {
public:
    SemImpressora() : std::runtime_error("Nenhuma impressora instalada !!!") {}
};

// Runs `rep` to the preview or to the printer.  Throws SemImpressora for a
// print without any printer installed, and what the run throws.  False
// when the print was cancelled (its progress window's Cancel): the job was
// dropped and nothing printed.  A Cancel that came while the spooler was
// being waited for only ends that wait: the job was handed over and stays
// in its queue, followed on (rawprint::JobWatcher); it is not printed yet,
// so this gives false too, and nothing is told.  A job the queue has not
// completed when the wait ends throws, with the queue's word.  A preview
// gives true once shown; what is printed from it is the preview's own
// business.
bool Executa(TCustomBandReport& rep, Saida saida);

// Whether a printed report has somewhere to go.
bool ImpressoraDisponivel();

// After a long report has been closed and its objects freed: hands the
// memory the allocator keeps for reuse back to the system.
void DevolveMemoria();

// Watches the runs of Executa (the tests): printed runs go to the PDF file
// `arquivoImpressao` gives instead of a printer, and `depois` sees every
// run when it is over.  Empty functions are skipped.
struct Observador {
    std::function<QString(TCustomBandReport&)> arquivoImpressao;
    std::function<void(TCustomBandReport&, Saida)> depois;
};
void DefineObservador(Observador observador);

// Money on reports: "R$ ###,##0.#0" of an amount in cents.
QString Reais(qint64 centavos);

// The report font of the business reports, `pontos` in size.
QFont Fonte(double pontos = 8, bool negrito = false);

// A portrait band report in millimetres on `papel`, in the report font of
// `pontos`, with the title the preview and the printer's job show.
TBandReport* NovoRelatorio(QObject* dono, const QString& nome, const QString& titulo,
                           TBRPaperSize papel = TBRPaperSize::Letter, double pontos = 8);

// The report's title centred across `largura` mm under the shop's heading
// (which ends at `y`), and below it "Período <inicial> a <final>": the two
// labels the run fills, named "Inicial" and "Final".  Gives the title.
TBRLabel* TituloPeriodo(TBRCustomBand* cabecalho, const QString& titulo, double y, double largura,
                        TBRLabel** inicial, TBRLabel** final);

// A fixed text at (left, top) mm; width 0 sizes the control to its text.
TBRLabel* Rotulo(QObject* banda, const QString& texto, double left, double top, double width = 0,
                 TAlignment alinhamento = TAlignment::taLeftJustify);
// A field of `dados` at (left, top) mm, `width` mm wide, cut to one line.
TBRDBText* Campo(QObject* banda, RecordSource* dados, const QString& campo, double left, double top, double width,
                 const QString& mascara = QString(), TAlignment alinhamento = TAlignment::taLeftJustify);
// A text field of `dados` in a column `width` mm wide: the text wraps at the
// column's width and the band grows to show all of it.
TBRDBText* CampoLinhas(QObject* banda, RecordSource* dados, const QString& campo, double left, double top,
                       double width);
// One column of a listing: its title in the page header, its field in the
// detail band at the same left edge.
struct ColunaRelatorio {
    const char* titulo;
    const char* campo;
    double left, width;
    const char* mascara;
    bool linhas = false; // a text longer than the column: wraps, the row grows
};
// The titles (bold, at `y` of `cabecalho`) and fields of `lista`; the fields
// come back in the list's order.
QList<TBRDBText*> Colunas(TBRCustomBand* cabecalho, double y, TBRCustomBand* detalhe, RecordSource* dados,
                          std::initializer_list<ColunaRelatorio> lista);
// System data (date, page number ...) after `texto`.
TBRSysData* Sistema(QObject* banda, TBRSysDataType tipo, const QString& texto, double left, double top);

// The shop's heading of every banded business report at the top of `banda`
// (height in mm of what it takes is returned): name, fantasy name, address,
// town and telephone from the configuration row, with the issue date and
// the page number on the right.  `comPagina` false leaves both out.
double CabecalhoEmpresa(TBRCustomBand* banda, RecordSource* config, bool comPagina = true);

// The detail band of `dados` prints nothing (and counts nothing) while the
// data has no rows; call after setting the band's own BeforePrint.
void SemDetalheVazio(TBRCustomBand* detalhe, RecordSource* dados);

// A horizontal rule across the band at `top` mm.
void Linha(TBRCustomBand* banda, double top, double width = 195.9);

// The "&Visualizar" / "&Imprimir" buttons of the report option forms, right
// aligned in a row added to `layout`.
struct BotoesSaida {
    QToolButton* SbVisualiza;
    QToolButton* SbImprime;
};
BotoesSaida CriaBotoesSaida(QWidget* form, QBoxLayout* layout);

} // namespace relatorio
