#pragma once
// TTextPrint: character-cell printing on dot-matrix, ink-jet and laser
// printers in text mode.
//
// A job is opened with Abrir(), texts, numbers and box pieces are placed at
// (line, column) positions of numbered pages, and Fechar() hands the page
// buffer to the print run or to the preview.  Nothing is sent while the job
// is open: each placement becomes one record of a sorted buffer.
//
// The job is held once per process, not per component: only one job can be
// open at a time in the whole program, whichever component opened it.
//
// Errors are reported as message texts ("Erro #01" ... "Erro #08") to OnErro
// when it is assigned, else in a message box; no operation throws.

#include "pagerenderer.h"
#include "printermodel.h"
#include "recordbuffer.h"
#include "tptypes.h"

#include <QFile>
#include <QObject>
#include <QPageLayout>
#include <functional>

class TTextPrint;

namespace gravacao {
class ArquivoNovo;
}

namespace textprint {
// The file name the preview's save proposes for a job titled `title`: a
// plain name, never a path (a title, also one read from a saved print, may
// hold separators and "..").
QString proposedSaveName(const QString& title);
// A text cut to a field of `largura` columns: its first `largura`
// characters as the page prints them, one column each (never half of a
// character that takes two UTF-16 units).
QString campo(const QString& texto, int largura);
} // namespace textprint

// Look and buttons of the preview.
struct TPreviewOptions {
    bool PaginaZebrada = false;
    bool Remalina = false;
    bool Preview = false;
    QString CaptionPreview = QStringLiteral("TextPrint Preview");
    int PreviewZoom = 100;
    QColor CorPapelPreview = textprint::clWhite();
    QColor CorLetraPreview = textprint::clBlack();
    TStatBut BotaoSetup = TStatBut::Ativo;
    TStatBut BotaoImprimir = TStatBut::Ativo;
    TStatBut BotaoGravar = TStatBut::Ativo;
    TStatBut BotaoLer = TStatBut::Ativo;

    void AssignTo(TPreviewOptions& dest) const { dest = *this; }
};

class TTextPrint : public QObject {
    Q_OBJECT
public:
    explicit TTextPrint(QObject* owner = nullptr);
    ~TTextPrint() override;

    // ---- properties, with their defaults ----
    TCustom ImpressoraPersonalizada;
    TPreviewOptions OpcoesPreview;
    TAutor Autor = TAutor::Padrao;
    TAcento Acentuacao = TAcento::Transliterate;
    QString CaptionSetup = QStringLiteral("TextPrint Setup");
    QString TitulodoRelatorio;
    bool UsaGerenciadorImpr = false;
    QColor CorForm = textprint::clBtnFace();
    QColor CorFonte = textprint::clBlack();
    TModelo Impressora = TModelo::Epson;
    QString PortaComunicacao = QStringLiteral("LPT1");
    bool TestarPorta = true;
    int TamanhoQteLinhas = 66;
    int TamanhoQteColunas = 80;
    TLinha TamanhoQteLPP = TLinha::Seis;
    int NumeroPaginaInicial = 1;
    int PaginaInicial = 1;
    int PaginaFinal = 9999;
    int NumerodeCopias = 1;
    TSize FonteTamanhoPadrao = TSize::S10cpp;
    TStyle FonteEstiloPadrao;
    QPageLayout::Orientation Orientacao = QPageLayout::Portrait;

    // The component's version text; setting it does nothing.
    QString About() const;
    void setAbout(const QString&) {}

    // ---- events ----
    std::function<void(TTextPrint* sender, const QString& mensagem)> OnErro;
    std::function<void(TTextPrint* sender, int pagina)> OnNewPage;
    std::function<void(TTextPrint* sender, int pagina)> OnBeforeNewPage;
    std::function<void(TTextPrint* sender, bool& continuar)> OnBeforePrint;
    std::function<void(TTextPrint* sender)> OnAfterPrint;
    std::function<void(TTextPrint* sender)> OnCancel;
    std::function<void(TTextPrint* sender)> OnPreview;
    std::function<void(TTextPrint* sender, QString& arquivoLocal)> OnSave;
    std::function<void(TTextPrint* sender, QString& arquivoLocal)> OnLoad;

    // ---- the job ----
    bool Abrir();
    int NovaPagina();
    bool Fechar();
    bool Abortar();
    bool Setup();

    bool ImpF(int linha, int coluna, const QString& texto, TFonte fonte = {});
    bool ImpC(int linha, int coluna, const QString& texto, TFonte fonte = {});
    bool ImpD(int linha, int coluna, const QString& texto, TFonte fonte = {});
    bool ImpDir(int linha, int coluna, int tamanho, const QString& texto, TFonte fonte = {});
    bool ImpVal(int linha, int coluna, const QString& mascara, double valor, TFonte fonte = {});
    bool ImpBox(int linha, int coluna, const QString& texto);
    bool Box(int linha1, int coluna1, int linha2, int coluna2, bool dupla);
    bool LinhaH(int linha, int coluna1, int coluna2, int tipo, bool dupla);
    bool LinhaV(int coluna, int linha1, int linha2, int tipo, bool dupla);

    // ---- print run and saved prints (the preview's buttons) ----
    // Prints the buffer to the printer (empty name) or into a file.
    void Imprimir(const QString& arquivo = QString());
    bool GravaArquivoTPF(const QString& arquivo);
    bool GravaArquivoTXT(const QString& arquivo);
    bool GravaArquivoPRN(const QString& arquivo);
    bool LeArquivoTPF(const QString& arquivo);
    // The preview on the current job (Fechar shows it when
    // OpcoesPreview.Preview is set).
    void MostraPreview();

    // Port test: true when the printer on `porta` is ready; leaves a status
    // message in MensagemPorta().
    bool TestaPorta(const QString& porta);
    QString MensagemPorta() const { return mensagemPorta_; }

    // ---- job state, shared by every component ----
    static bool JobAberto();
    static bool JobAbortado();
    static bool PreviewAtivo();
    static int PaginaAtual();
    static int UltimaPagina(); // page of the last buffered record
    static int PrimeiraPaginaImpressao();
    static int UltimaPaginaImpressao();
    static int CopiasImpressao();
    static const textprint::RecordBuffer& Registros();
    static const textprint::EscapeTable& TabelaEscape();

    // Error reporting as the job's operations do it.
    void Erro(const QString& mensagem);

private:
    void selecionaModelo();
    bool placementAllowed(int linha, int coluna);
    bool placeBox(int linha, int coluna, const QString& letras);
    int fontWidth(TFonte fonte) const;
    bool portTestLoop();
    void closeOpenPage();
    // Closes the open page and asks OnSave for the file name ("" cancels).
    QString nomeParaGravar(const QString& arquivo);
    // Starts the new content of a saved file, reporting a failure through Erro.
    bool abreArquivo(gravacao::ArquivoNovo& f);
    // Puts the saved file in place of the old one, or drops it after a
    // failure or a cancel (the old file stays), reporting why through Erro.
    bool terminaGravacao(gravacao::ArquivoNovo& f, bool ok, bool cancelado);
    bool printRun(const QString& arquivo);
    textprint::PageLook pageLook() const;
    static void clearAborted();

    QString mensagemPorta_;
};
