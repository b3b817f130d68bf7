#pragma once
// Printouts of a service order on the text printer.
//
// The shop chooses in its configuration row the printer model (IMPPADRAO)
// and one of four page layouts (FORMULARIO):
//   1  appliance order, two copies on one sheet;
//   2  vehicle order with the two car sketches and the accessory check-list;
//   3  service request letter with the cost table of the order's items,
//      over as many pages as the items need;
//   4  layout 1 with the budget value, the storage location and three
//      order-number tags above the cut line.
// ImprimeOrdem reads the order, its client, its check-list row and its items
// and places the chosen layout on the given TTextPrint (the order form's
// TextPrint1), which shows it in its preview.
//
// The blank order forms reuse a few pieces of the same page (the shop's
// lines of the second copy, the cut line, the message lines); they are
// published here as well.

#include "tptypes.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <vector>

class Query;
class TTextPrint;

// One row of a printout's data: values by column name.  A missing row, or a
// column that is not there, reads as null.
class DadosLinha {
public:
    DadosLinha() = default;
    // Row `i` of a select.
    DadosLinha(const Query& q, int i);

    bool vazia() const { return valores_.isEmpty(); }
    QVariant valor(const QString& coluna) const;
    bool nulo(const QString& coluna) const { return !valor(coluna).isValid(); }
    // The column as the printouts show it: dates dd/mm/yyyy, integers in
    // plain decimal, exact numbers without trailing zeros ("2", "2,5"),
    // texts as stored; null gives an empty text.
    QString texto(const QString& coluna) const;
    // Integer value (0 for null or a non-number).
    qint64 inteiro(const QString& coluna) const;
    // A NUMERIC(15,2) column in cents (0 for null).
    qint64 centavos(const QString& coluna) const;

private:
    QHash<QString, QVariant> valores_;
};

// The configuration row, read afresh ("select * from CONFIGURACAO"); empty
// when the table has no row.  Throws DbError.
DadosLinha LeConfiguracao();

// Switches `tp` to the printer model named by IMPPADRAO: "Epson", "HP",
// "Grafico", "Personalizado" or "Rima", compared exactly (case matters).
// Any other name leaves the model as it was; returns whether it matched.
bool EscolheModeloImpressora(TTextPrint& tp, const QString& impPadrao);

// Sets `tp` up as the order form's TextPrint1 is designed: Epson on LPT1
// with the port test, 66 x 80 at 6 lines per inch and 10 cpi, accents
// printed as plain letters, title "Ordem de Serviço", the preview on
// (caption "Visualizador Relatórios", zoom to fit) with all its buttons.
void ConfiguraTextPrintOrdem(TTextPrint& tp);

// ---- pieces of the order page shared with the blank forms
namespace folhaordem {
// The 80-character cut line between the two copies of a sheet.
QString LinhaCorte();
void ImprimeLinhaCorte(TTextPrint& tp, int linha);
// The shop's four lines at the head of the second copy, from line b:
// company and trade names, address, district, first telephone, "2ª Via",
// city / state and second telephone.
void ImprimeEmpresaSegundaVia(TTextPrint& tp, int b, const DadosLinha& config);
// MENSAGEM01-MENSAGEM04 centred on column 40 on the four given lines (the
// first two at 10 cpi, the last two at 12 cpi).
void ImprimeMensagens(TTextPrint& tp, const DadosLinha& config, int l1, int l2, int l3, int l4);
} // namespace folhaordem

// Everything one printout of an order reads.
struct DadosOrdem {
    DadosLinha ordem;         // the ORDEM row
    DadosLinha cliente;       // its client (empty when the client is not found)
    DadosLinha configuracao;  // the configuration row
    DadosLinha anexo;         // its ORDEM_ANEXO check-list row (may be empty)
    std::vector<DadosLinha> itens; // its ORDEMDET rows, in the item list's order
};

// Reads order `ordem` and what goes with it; `ordem` empty when the order
// does not exist.  Throws DbError.
DadosOrdem LeDadosOrdem(int ordem, const DadosLinha& configuracao);

// The four layouts on one print job each.  Every layout opens the job on
// `tp`, places its elements and closes it (Fechar shows the preview or
// prints, as `tp` is set).  When another job is still open, the component
// reports it and the layout places nothing.
class TImpressaoOrdem {
public:
    TImpressaoOrdem(TTextPrint& tp, DadosOrdem dados);

    void ImprimeModelo1();
    void ImprimeModelo2();
    void ImprimeModelo3();
    void ImprimeModelo4();

private:
    // the common frame around each layout
    bool abreJob();
    void fechaJob();
    // shared blocks
    void cabecalhoPrimeiraVia();
    void linhaClienteNome(int linha);
    void linhaClienteEndereco(int linha);
    void linhaClienteDocumento(int linha);
    void blocoCliente(int linha);
    void cabecalhoSegundaVia(int b);
    void emissao(int linhaEmitido, int linhaHora);
    void rotuloValor(int linha, int colRotulo, const QString& rotulo, int colValor, const QString& valor,
                     bool rotuloFixo = false);
    // layouts 1 and 4 (one page, the second with the budget)
    void modeloAparelho(bool orcamento);
    // layout 2
    void esbocosVeiculo();
    void blocoVeiculo(int v);
    void checklist(int k);
    // layout 3
    void CabecalhoModelo3();
    void ItensModelo3();
    void RodapeModelo3();

    TTextPrint& tp_;
    DadosOrdem d_;
    QString numero_; // the order number, 8 digits
    QString hora_;   // emission time
    // layout 3: page number, line of the next item row, running total
    int pagina_ = 1;
    int linhaItem_ = 34;
    qint64 totalCentavos_ = 0;
};

// The order form's print: reads the configuration row, picks the printer
// model (IMPPADRAO) and prints order `ordem` in the layout of FORMULARIO.
// A FORMULARIO other than 1-4, or an order that does not exist, prints
// nothing; returns whether a layout was printed.  Everything is read before
// the job opens, so a failing read (DbError, thrown) leaves no job open.
bool ImprimeOrdem(int ordem, TTextPrint& tp);
