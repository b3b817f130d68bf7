#pragma once
// The discharge term ("termo de quitação") of one service order: an
// OpenDocument text template whose placeholders "<@...@>" are filled with
// the order's, the client's and the typed data, saved under the order
// number in the document folder, then printed or opened for viewing.

#include "relatorio.h"

#include <QDate>
#include <QDialog>
#include <QMap>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// What the term says about the order.
struct DadosTermo {
    int ordem = 0;
    QString cliente, cpf;                 // the client's NOMECLI, CNPJCPFCLI
    QString aparelho, marca, modelo, ssn; // the order's
    QVariant notaFiscal;                  // NNFISCAL (null when none)
    QString processo, kit, serie, notaFabricante; // typed
    QDate data;
};

// The order and its client, or nothing when there is no such order.
std::optional<DadosTermo> CarregaOrdemTermo(int ordem);

// The value of each placeholder (names without "<@" and "@>").
QMap<QString, QString> CamposTermo(const DadosTermo& d);

// The template: "Doc001.odt" in the document folder (`DOC` of the settings
// file, `CaminhoDoc`), unless another file was set (empty: back to that one).
QString ModeloTermo();
void DefineModeloTermo(const QString& arquivo);
// Makes sure the template exists: a missing one is taken from the folder
// "Docs" beside the program (where older versions kept it) or written with
// the default wording.  False, with the real cause in `erro`, when it
// cannot be written.
bool PreparaModeloTermo(const QString& modelo, QString* erro);
// The filled term of order text `ordem` in folder `pasta`.
QString ArquivoTermo(const QString& pasta, const QString& ordem);
// Writes the template the program ships with (its wording can be changed
// in any word processor that keeps the placeholders); false with the cause
// in `erro`.
bool GravaModeloTermoPadrao(const QString& arquivo, QString* erro = nullptr);

// Where a filled document goes: to the printer, or shown for viewing.  The
// default prints through the office suite's command line and shows the
// pages in a window of the program; false, with `erro`, on failure.
// The office suite's command line (soffice), empty when not installed.
QString ProgramaSuiteEscritorio();
// Runs the office suite headless with `argumentos` and a profile of its own
// in a temporary folder, keeping the windows responsive under a wait cursor
// until it ends (at most `limiteMs`).  False, with the suite's failure text
// in `erro`, when it failed.
bool ExecutaSuiteEscritorio(const QStringList& argumentos, QString* erro, int limiteMs = 180000);

// Viewing a document: the office suite makes a PDF of it in `pasta` and
// pdftoppm (poppler-utils) the picture of each page; the pictures' files,
// or none with the cause in `erro`.
QString ProgramaPaginasPdf();
QStringList PaginasDocumento(const QString& arquivo, const QString& pasta, QString* erro);
// The pages of a document in a window of the program.
class TFrmVisualizaDocumento : public QDialog {
public:
    TFrmVisualizaDocumento(const QString& titulo, const QStringList& paginas, QWidget* owner = nullptr);
    QList<QLabel*> Paginas;
    QPushButton* BtnFechar;
};
// Shows the document's pages modally; false with the reason when it cannot
// (never a program left running out of sight).
bool VisualizaDocumento(const QString& arquivo, QString* erro);

using SaidaDocumento = std::function<bool(const QString& arquivo, relatorio::Saida saida, QString* erro)>;
void DefineSaidaDocumento(SaidaDocumento saida); // empty: the default

class TFrmTermo : public QDialog {
    Q_OBJECT
public:
    explicit TFrmTermo(QWidget* owner = nullptr);

    QLineEdit* edOrdem;
    QLineEdit* edProcesso;
    QLineEdit* edKit;
    QLineEdit* edSerie;
    QLineEdit* edNfiscal;
    QToolButton* SbCliente;
    QToolButton* SbImprime;
    QToolButton* SbVisualiza;

    void SbClienteClick();
    void edOrdemKeyPress(); // Enter
    void SbImprimeClick() { emite(relatorio::Saida::Imprimir); }
    void SbVisualizaClick() { emite(relatorio::Saida::Visualizar); }

    // The file of the last term prepared.
    QString ultimoDocumento() const { return ultimo_; }

private:
    // Shows order `numero` (false when it does not exist) and logs it.
    bool escolheOrdem(const QString& numero);
    void emite(relatorio::Saida saida);
    QString ultimo_;
};
