/*
 * Implements TTextPrint on one JobState shared by the whole process. Abrir resets that state from
 * the properties and selects the escape table. Each placement method checks that the job is open
 * and the position is valid, then adds one formatted record to the sorted buffer. Fechar closes
 * the open page and hands the buffer to the preview or to printRun, and Abortar discards it. The
 * free functions in textprint return references into the same state, so other parts of the program
 * read and change it directly.
 */
#include "textprint.h"

#include "codepage.h"
#include "composer.h"
#include "formatos.h"
#include "dfmprevi.h"
#include "dfmprogr.h"
#include "dfmsetup.h"
#include "dialogs.h"
#include "jobstate.h"
#include "output.h"
#include "rawprint.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <cmath>

using namespace textprint;

namespace {

// The one job of the process.
struct JobState {
    // True from a successful Abrir until Fechar or Abortar. Every placement method refuses to add
    // records while it is false.
    bool aberto = false;
    // Set by Abortar. Only Abrir or clearAborted reset it; Fechar does not. While it is set,
    // Fechar skips the print run.
    bool abortado = false;
    // Makes closeOpenPage raise OnBeforeNewPage only once for the last page, even if it is called
    // more than once.
    bool paginaAberta = false;
    bool previewAtivo = false;
    int pagina = 1;
    // The range 1 to 9999 means "all pages"; Setup shows that range as its first choice.
    int pagIni = 1;
    int pagFim = 9999;
    int copias = 1;
    RecordBuffer buffer;
    // The table for the default settings, used until Abrir calls selecionaModelo.
    EscapeTable esc = selectModel(ModelSettings {});
    bool cancelar = false; // set by the progress form
};

JobState& job()
{
    // A function-local static, built on the first call and shared by every TTextPrint object.
    static JobState j;
    return j;
}

QString caption() { return QGuiApplication::applicationDisplayName(); }

void positionMessage(const QString& text) { dlg::messageBox(text, caption(), dlg::MB_OK); }

int roundEven(double v) { return int(std::nearbyint(v)); }

} // namespace

namespace textprint {
RecordBuffer& mutableBuffer() { return job().buffer; }
int& currentPage() { return job().pagina; }
int& firstPrintPage() { return job().pagIni; }
int& lastPrintPage() { return job().pagFim; }
int& printCopies() { return job().copias; }
bool& cancelFlag() { return job().cancelar; }
bool& previewShowing() { return job().previewAtivo; }
} // namespace textprint

void TTextPrint::clearAborted() { job().abortado = false; }

TTextPrint::TTextPrint(QObject* owner) : QObject(owner) {}

TTextPrint::~TTextPrint() = default;

QString TTextPrint::About() const { return QStringLiteral("TextPrint 3.0h"); }

void TTextPrint::Erro(const QString& mensagem)
{
    if (OnErro)
        OnErro(this, mensagem);
    else
        dlg::messageBox(mensagem, caption(), dlg::MB_OK);
}

void TTextPrint::selecionaModelo()
{
    ModelSettings s;
    s.modelo = Impressora;
    s.linhas = TamanhoQteLinhas;
    s.lpp = TamanhoQteLPP;
    s.tamanho = FonteTamanhoPadrao;
    s.estilo = FonteEstiloPadrao;
    s.custom = &ImpressoraPersonalizada;
    job().esc = selectModel(s);
}

// ------------------------------------------------------------ job state

bool TTextPrint::JobAberto() { return job().aberto; }
bool TTextPrint::JobAbortado() { return job().abortado; }
bool TTextPrint::PreviewAtivo() { return job().previewAtivo; }
int TTextPrint::PaginaAtual() { return job().pagina; }
int TTextPrint::UltimaPagina() { return job().buffer.lastPage(); }
int TTextPrint::PrimeiraPaginaImpressao() { return job().pagIni; }
int TTextPrint::UltimaPaginaImpressao() { return job().pagFim; }
int TTextPrint::CopiasImpressao() { return job().copias; }
const RecordBuffer& TTextPrint::Registros() { return job().buffer; }
const EscapeTable& TTextPrint::TabelaEscape() { return job().esc; }

// ------------------------------------------------------------ the job

bool TTextPrint::Abrir()
{
    JobState& j = job();
    if (PortaComunicacao.isEmpty()) {
        // The current printer's port when it sits on a local port; any other
        // queue is reached through the spooler with the port left empty.
        const QString port = rawprint::printerPort(rawprint::currentPrinter());
        // A local parallel port name is cut to four characters, so "LPT1:" becomes "LPT1".
        PortaComunicacao = port.contains(QLatin1String("LPT")) ? port.left(4) : port;
    }
    // Jobs that go through the spooler skip the port test.
    if (UsaGerenciadorImpr)
        TestarPorta = false;
    if (j.aberto) {
        // The open job, its page and its buffer stay as they are.
        Erro(QStringLiteral("Erro #01 - (ABRIR) Relatório já foi aberto..."));
        return false;
    }
    j.pagina = NumeroPaginaInicial;
    j.pagIni = PaginaInicial;
    j.pagFim = PaginaFinal;
    j.copias = NumerodeCopias;
    j.aberto = true;
    j.abortado = false;
    j.previewAtivo = false;
    j.buffer.clear();
    selecionaModelo();
    // Marks page one as open, so that Fechar raises OnBeforeNewPage for it as well.
    j.paginaAberta = true;
    if (OnNewPage)
        OnNewPage(this, j.pagina);
    return true;
}

int TTextPrint::NovaPagina()
{
    JobState& j = job();
    if (!j.aberto) {
        Erro(QStringLiteral("Erro #04 - (NOVA PAGINA) Relatório não foi aberto..."));
        return -1;
    }
    if (OnBeforeNewPage)
        OnBeforeNewPage(this, j.pagina);
    // OnBeforeNewPage sees the old page number and OnNewPage the new one. No upper limit is
    // checked here: placements on a page above 9999 are refused later by placementAllowed.
    ++j.pagina;
    j.paginaAberta = true;
    if (OnNewPage)
        OnNewPage(this, j.pagina);
    return j.pagina;
}

void TTextPrint::closeOpenPage()
{
    JobState& j = job();
    if (j.aberto && j.paginaAberta) {
        j.paginaAberta = false;
        if (OnBeforeNewPage)
            OnBeforeNewPage(this, j.pagina);
    }
}

bool TTextPrint::Fechar()
{
    JobState& j = job();
    bool result;
    // Fechar after Abortar succeeds quietly and only resets the flags below.
    if (j.abortado) {
        result = true;
    } else if (j.aberto) {
        closeOpenPage();
        if (OpcoesPreview.Preview)
            MostraPreview();
        else
            printRun(QString());
        // The buffer is kept when the preview or print run ended in an abort.
        if (!j.abortado)
            j.buffer.clear();
        result = true;
    } else {
        Erro(QStringLiteral("Erro #02 - (FECHAR) Relatório não foi aberto..."));
        result = false;
    }
    j.aberto = false;
    j.paginaAberta = false;
    j.previewAtivo = false;
    return result;
}

bool TTextPrint::Abortar()
{
    JobState& j = job();
    // The result tells whether a job was open. The abort flag and OnCancel happen in both cases.
    bool result = j.aberto;
    if (j.aberto)
        j.buffer.clear();
    else
        Erro(QStringLiteral("Erro #08 - (ABORTAR) Relatório não foi aberto..."));
    j.aberto = false;
    j.paginaAberta = false;
    j.abortado = true;
    if (OnCancel)
        OnCancel(this);
    return result;
}

bool TTextPrint::Setup()
{
    JobState& j = job();
    if (!j.aberto) {
        Erro(QStringLiteral("Erro #05 - (SETUP) Relatório não foi aberto..."));
        return false;
    }
    TDFMsetup form;
    form.setWindowTitle(CaptionSetup);
    form.setCores(CorForm, CorFonte);
    form.MODELOS->addItem(ImpressoraPersonalizada.NomeImpressora);
    form.setModelo(Impressora);
    form.setPorta(PortaComunicacao);
    // The default range shows as "all pages"; any other range fills in the two page fields.
    if (j.pagIni == 1 && j.pagFim == 9999) {
        form.setSelPag(0);
    } else {
        form.setSelPag(1);
        form.PAGINI->setText(QString::number(j.pagIni));
        form.PAGFIM->setText(QString::number(j.pagFim));
    }
    form.PREVIEW->setChecked(OpcoesPreview.Preview);
    form.COPIAS->setValue(j.copias);
    form.CANCELAR->setVisible(!j.previewAtivo);

    if (dlg::execModal(&form) != QDialog::Accepted) {
        // From the preview (whose set-up has no Cancel button) Esc only
        // closes the set-up: the job and its preview stay.
        if (!j.previewAtivo)
            Abortar();
        return false;
    }
    // The printer chosen: a spooler queue takes every text job of this run
    // of the program; the port entry sends them to their ports again.  The
    // port itself is kept: a queue's device address is not a port.
    rawprint::chooseQueue(form.fila());
    if (!form.fila().isEmpty())
        rawprint::setCurrentPrinter(form.fila()); // the graphic model draws on it too
    Impressora = form.modelo();
    if (form.selPag() == 0) {
        j.pagIni = 1;
        j.pagFim = 9999;
    } else {
        // toInt returns 0 for text that is not a number, so an empty or invalid first page becomes
        // 1.
        j.pagIni = qMax(1, form.PAGINI->text().toInt());
        // A last page left empty prints to the end of the job.
        const int fim = form.PAGFIM->text().toInt();
        j.pagFim = fim >= 1 ? fim : 9999;
    }
    OpcoesPreview.Preview = form.PREVIEW->isChecked();
    j.copias = form.COPIAS->value();
    // The model, number of lines or font may have changed, so the escape table is built again.
    selecionaModelo();
    return true;
}

// ------------------------------------------------------------ placements

QString textprint::campo(const QString& texto, int largura)
{
    // Cuts in cells, not UTF-16 units. A negative width gives an empty text.
    return codepage::cells(texto).left(qMax(0, largura));
}

bool TTextPrint::placementAllowed(int linha, int coluna)
{
    // Only the upper limits are checked here; callers check that positions are at least 1. The
    // page must fit in four digits, because formatRecord would write page 10000 as "0000".
    if (linha > kMaxLineOrColumn || coluna > kMaxLineOrColumn) {
        positionMessage(QStringLiteral("TEXTPRINT: Posição de Impressão inválida, Linha/Coluna devem ser <= 999"));
        return false;
    }
    const int page = job().pagina;
    if (page < 1 || page > kMaxPage) {
        positionMessage(QStringLiteral("TEXTPRINT: Página de Impressão inválida (%1), "
                                       "a página deve estar entre 1 e 9999")
                            .arg(page));
        return false;
    }
    return true;
}

bool TTextPrint::ImpF(int linha, int coluna, const QString& texto, TFonte fonte)
{
    // The position is checked before the open job, so a bad position gets the position message
    // even when no job is open.
    if (linha < 1 || coluna < 1) {
        positionMessage(QStringLiteral("TEXTPRINT: Posição de Impressão inválida, Linha/Coluna devem ser > 0"));
        return false;
    }
    JobState& j = job();
    if (!j.aberto) {
        Erro(QStringLiteral("Erro #06 - (IMP/IMPF) Relatório não foi aberto..."));
        return false;
    }
    if (!placementAllowed(linha, coluna))
        return false;
    // One cell per character and no control character: a text pasted from
    // another program may hold an escape or a form feed, and the printer
    // must never take a typed text for a command.
    const QString celulas = codepage::cells(texto);
    // A text with no printable cell adds nothing, yet still counts as success.
    if (celulas.isEmpty())
        return true;
    // An empty font set takes the default font of the current escape table.
    if (fonte == TFonte())
        fonte = j.esc.defaultFont;
    j.buffer.add(formatRecord(j.pagina, linha, coluna, fontCode(fonte), QLatin1Char('T'), celulas));
    return true;
}

int TTextPrint::fontWidth(TFonte fonte) const
{
    const auto& f = job().esc.factors;
    // Turns the width factor of the first flag found into an integer scaled by 10000, so a factor
    // of 0.6 gives 6000. With no flag the width is 10000, which is one column per character.
    if (fonte & Fonte::Expandido) return roundEven(f[0] * 10000);
    if (fonte & Fonte::Normal) return roundEven(f[1] * 10000);
    if (fonte & Fonte::Comp12) return roundEven(f[2] * 10000);
    if (fonte & Fonte::Comp17) return roundEven(f[3] * 10000);
    if (fonte & Fonte::Comp20) return roundEven(f[4] * 10000);
    return 10000;
}

// The aligned placements measure a text in the cells it takes, the same
// cells ImpF places.
bool TTextPrint::ImpC(int linha, int coluna, const QString& original, TFonte fonte)
{
    const QString texto = codepage::cells(original);
    const double n = texto.size();
    const double w = fontWidth(fonte);
    // Centres the text on `coluna`. For 10 cells at width 10000, (50000 - 4900) / 10000 = 4.51,
    // which rounds to 5, so column 20 becomes 15. For one cell, 0.5 rounds to 0.
    const int shift = n < 2 ? roundEven((n * w / 2) / 10000) : roundEven((n * w / 2 - 4900) / 10000);
    return ImpF(linha, qMax(1, coluna - shift), texto, fonte);
}

bool TTextPrint::ImpD(int linha, int coluna, const QString& original, TFonte fonte)
{
    const QString texto = codepage::cells(original);
    const double n = texto.size();
    const double w = fontWidth(fonte);
    // Ends the text near `coluna`. For 10 cells at width 10000, (100000 - 4900) / 10000 = 9.51,
    // which rounds to 10, so column 20 becomes 10. The start is never moved below column 1.
    const int shift = n < 2 ? roundEven((n * w) / 10000) : roundEven((n * w - 4900) / 10000);
    return ImpF(linha, qMax(1, coluna - shift), texto, fonte);
}

bool TTextPrint::ImpDir(int linha, int coluna, int tamanho, const QString& original, TFonte fonte)
{
    const QString texto = codepage::cells(original);
    // Pads on the left to `tamanho` cells; a longer text is kept whole. The shift below uses
    // `tamanho`. With tamanho 8 at width 10000, 7.51 rounds to 8, so column 30 becomes 22.
    const QString padded = texto.size() < tamanho ? texto.rightJustified(tamanho, QLatin1Char(' ')) : texto;
    const double w = fontWidth(fonte);
    const int shift = padded.size() < 2 ? roundEven((tamanho * w) / 10000) : roundEven((tamanho * w - 4900) / 10000);
    return ImpF(linha, qMax(1, coluna - shift), padded, fonte);
}

bool TTextPrint::ImpVal(int linha, int coluna, const QString& mascara, double valor, TFonte fonte)
{
    // Gives the index of the first ';'. For "#,##0.00;..." that is 8. When there is no ';' (index
    // -1 gives -1) or it comes first (0), the whole mask length is used instead.
    int width = int(mascara.indexOf(QLatin1Char(';')) + 1) - 1;
    if (width < 1)
        width = int(mascara.size());
    const QString text = formatos::FormatFloat(mascara, valor);
    // Right-aligns the formatted value in that width; a longer value is not cut.
    return ImpF(linha, coluna, text.rightJustified(width, QLatin1Char(' ')), fonte);
}

// Performs no checks of its own, so every caller must validate first. Box pieces always carry font
// code 0.
bool TTextPrint::placeBox(int linha, int coluna, const QString& letras)
{
    JobState& j = job();
    j.buffer.add(formatRecord(j.pagina, linha, coluna, 0, QLatin1Char('B'), letras));
    return true;
}

bool TTextPrint::ImpBox(int linha, int coluna, const QString& texto)
{
    // Unlike ImpF, this checks for an open job before checking the position.
    if (!job().aberto) {
        Erro(QStringLiteral("Erro #07 - (BOX/LINHA) Relatório não foi aberto..."));
        return false;
    }
    if (linha < 1 || coluna < 1) {
        positionMessage(QStringLiteral("TEXTPRINT: Posição de Impressão inválida, Linha/Coluna devem ser > 0"));
        return false;
    }
    if (!placementAllowed(linha, coluna))
        return false;
    if (texto.isEmpty())
        return true;
    return placeBox(linha, coluna, codepage::cells(texto));
}

namespace {
struct Letters {
    QChar h, v, tl, tr, br, bl, tj, bj, lj, rj;
};
// Box records hold these letters rather than drawn characters; `h` fills the horizontal runs and
// `v` the vertical sides.
Letters letters(bool dupla)
{
    if (dupla)
        return {u'=', u'I', u'A', u'B', u'C', u'D', u'T', u'V', u'[', u']'};
    return {u'-', u'i', u'a', u'b', u'c', u'd', u't', u'v', u'<', u'>'};
}
} // namespace

bool TTextPrint::Box(int linha1, int coluna1, int linha2, int coluna2, bool dupla)
{
    // Requires line1 < line2 and column1 < column2, with both starts at least 1.
    if (!(linha1 < linha2 && linha1 >= 1 && linha2 >= 1 && coluna2 > coluna1) || coluna1 < 1) {
        positionMessage(QStringLiteral("TEXTPRINT: Parâmetros inválidos para BOX..."));
        return false;
    }
    if (!job().aberto) {
        Erro(QStringLiteral("Erro #07 - (BOX/LINHA) Relatório não foi aberto..."));
        return false;
    }
    // Only the bottom-right corner is checked against the limits, as it holds the largest line and
    // column.
    if (!placementAllowed(linha2, coluna2))
        return false;
    const Letters L = letters(dupla);
    // For columns 5 to 10, m = 4, so the top and bottom rows are a corner, four `h` letters and a
    // corner: six letters over columns 5 to 10.
    const int m = coluna2 - coluna1 - 1;
    const QString mid = m > 0 ? QString(m, L.h) : QString();
    placeBox(linha1, coluna1, L.tl + mid + L.tr);
    placeBox(linha2, coluna1, L.bl + mid + L.br);
    // Side letters go only on the lines strictly between the top and bottom rows.
    for (int l = linha1 + 1; l < linha2; ++l) {
        placeBox(l, coluna1, QString(L.v));
        placeBox(l, coluna2, QString(L.v));
    }
    return true;
}

bool TTextPrint::LinhaH(int linha, int coluna1, int coluna2, int tipo, bool dupla)
{
    if (!job().aberto) {
        Erro(QStringLiteral("Erro #07 - (BOX/LINHA) Relatório não foi aberto..."));
        return false;
    }
    if (linha < 1 || coluna1 < 1) {
        positionMessage(QStringLiteral("TEXTPRINT: Posição de Impressão inválida, Linha/Coluna devem ser > 0"));
        return false;
    }
    if (!placementAllowed(linha, coluna1))
        return false;
    const Letters L = letters(dupla);
    QChar a, b;
    // `tipo` picks the two end letters. Any other value places nothing and still returns true.
    switch (tipo) {
    case 0: a = L.h; b = L.h; break;
    case 1: a = L.tl; b = L.tr; break;
    case 2: a = L.bl; b = L.br; break;
    case 3: a = L.lj; b = L.rj; break;
    default: return true;
    }
    // When coluna2 is at most coluna1 + 1, only the two end letters are placed.
    const int m = coluna2 - coluna1 - 1;
    return placeBox(linha, coluna1, a + (m > 0 ? QString(m, L.h) : QString()) + b);
}

bool TTextPrint::LinhaV(int coluna, int linha1, int linha2, int tipo, bool dupla)
{
    if (!job().aberto) {
        Erro(QStringLiteral("Erro #07 - (BOX/LINHA) Relatório não foi aberto..."));
        return false;
    }
    if (coluna < 1 || linha1 < 1 || linha2 < 1) {
        positionMessage(QStringLiteral("TEXTPRINT: Posição de Impressão inválida, Linha/Coluna devem ser > 0"));
        return false;
    }
    // Only the larger of the two lines is checked against the limits.
    if (!placementAllowed(qMax(linha1, linha2), coluna))
        return false;
    const Letters L = letters(dupla);
    // The middle letters are placed before `tipo` is checked, so an unknown `tipo` leaves the
    // middle without ends. When linha2 is at most linha1 there is no middle.
    for (int l = linha1 + 1; l < linha2; ++l)
        placeBox(l, coluna, QString(L.v));
    QChar a, b;
    switch (tipo) {
    case 0: a = L.v; b = L.v; break;
    case 1: a = L.tl; b = L.bl; break;
    case 2: a = L.tr; b = L.br; break;
    case 3: a = L.tj; b = L.bj; break;
    default: return true;
    }
    placeBox(linha1, coluna, QString(a));
    placeBox(linha2, coluna, QString(b));
    return true;
}

// ------------------------------------------------------------ port test

bool TTextPrint::TestaPorta(const QString& porta)
{
    // Preset for ports that cannot be tested. Any name other than LPT1 to LPT4 returns true with
    // this message.
    mensagemPorta_ = QStringLiteral("Não é possível testar impressora em ") + porta;
    const QString up = porta.toUpper();
    if (up != QLatin1String("LPT1") && up != QLatin1String("LPT2") && up != QLatin1String("LPT3")
        && up != QLatin1String("LPT4"))
        return true;
    const int number = rawprint::parallelPortNumber(up);
    int status = -1;
    // Reads the status up to 11 times, waiting 100 ms between reads, and stops early on one of the
    // four known states. After that the last status read decides the message.
    for (int i = 0; i < 11; ++i) {
        status = rawprint::parallelPortStatus(number);
        if (status < 0)
            return true; // no status to be had here: the port is not tested
        if (status == 0x90 || status == 0x38 || status == 0x20 || status == 0x18)
            break;
        rawprint::waitResponsive(100);
    }
    switch (status) {
    case 0x90: mensagemPorta_ = QStringLiteral("Impressora Ok"); break;
    case 0x38: mensagemPorta_ = QStringLiteral("Impressora Sem Papel"); break;
    case 0x20: mensagemPorta_ = QStringLiteral("Impressora Desligada"); break;
    case 0x18: mensagemPorta_ = QStringLiteral("Impressora esta Fora de Linha"); break;
    default: mensagemPorta_ = QStringLiteral("Impressora com Erro desconhecido"); break;
    }
    // Only the "Impressora Ok" state counts as ready.
    return status == 0x90;
}

bool TTextPrint::portTestLoop()
{
    // Asks again after each failed test. Any answer other than Retry aborts the job and returns
    // false.
    while (!TestaPorta(PortaComunicacao)) {
        const int r = dlg::messageBox(mensagemPorta_, QStringLiteral("Confirmação"),
                                      dlg::MB_RETRYCANCEL | dlg::MB_ICONQUESTION);
        if (r != dlg::IDRETRY) {
            Abortar();
            return false;
        }
    }
    return true;
}
