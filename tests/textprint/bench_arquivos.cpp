// Times the saved files that once froze a preview, in CPU seconds (user +
// system, from getrusage):
//   - one text-print record of 8 Mi letters, and 999,999 one-letter records
//     piled on one cell of page 1: loading, drawing the page into the
//     preview's recording, three paints of it and the printer file;
//   - a text-print page filled edge to edge (999 lines of 999 letters), and
//     the same with three letters in every cell: opening it in the preview
//     (loading, drawing, the first paint) and each zoom step after;
//   - saved reports whose page holds 100,000 dashed rectangles, small
//     (boxes of a form) or large (each over a tenth of the page): opening
//     it (loading, the first paint at 75 % and its thumbnail) and each
//     zoom after.
// Each paint covers a screen of 1280 by 900 pixels, as the preview does.
// Not a test: run it by hand,
//   build/tests/textprint/bench_arquivos

#include "brcanvas.h"
#include "brpagestore.h"
#include "brpreview.h"
#include "dfmprevi.h"
#include "dialogs.h"
#include "pagerenderer.h"
#include "textprint.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

// CPU time of the process so far, in seconds.
double cpu()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Largest resident size so far, in MB.
long peakMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

class Cpu {
public:
    double lap()
    {
        const double now = cpu(), d = now - last_;
        last_ = now;
        return d;
    }

private:
    double last_ = cpu();
};

const QSize kScreen(1280, 900);

QByteArray cabecalho(int registros, int linhas = 66, int colunas = 80)
{
    return "<< TextPrint 3.0 - ordemservico >>\r\n<< ESTE  ARQUIVO N\xC3O DEVE SER EDITADO >>\r\n"
           + QByteArray::number(registros).rightJustified(6, '0') + "\r\nBench\r\n"
           + QByteArray::number(linhas).rightJustified(6, '0') + "\r\n"
           + QByteArray::number(colunas).rightJustified(6, '0') + "\r\n6\r\nF10\r\n\r\n";
}

void mede(const char* nome, const QString& arquivo, const QString& prn)
{
    TTextPrint tp;
    tp.TestarPorta = false;
    tp.OnErro = [](TTextPrint*, const QString& m) { std::printf("  erro: %s\n", qPrintable(m)); };
    tp.Abrir();
    Cpu t;
    const bool ok = tp.LeArquivoTPF(arquivo);
    const double leitura = t.lap();
    if (!ok) {
        std::printf("%s: refused in %.3f s\n", nome, leitura);
        tp.Abortar();
        return;
    }
    textprint::PageLook look;
    look.colunas = tp.TamanhoQteColunas;
    look.linhas = tp.TamanhoQteLinhas;
    const textprint::PageDrawing drawing(TTextPrint::Registros(), 1, look);
    const int letras = drawing.letters();
    const double desenho = t.lap();
    const QSize tamanho = textprint::pageImageSize(look.colunas, look.linhas, false);
    for (double zoom : {0.2, 1.0, 4.0}) {
        QImage img((QSizeF(tamanho) * zoom).toSize().boundedTo(kScreen), QImage::Format_RGB32);
        QPainter q(&img);
        q.scale(zoom, zoom);
        drawing.play(q, q.transform().inverted().mapRect(QRectF(img.rect())));
    }
    const double pinturas = t.lap();
    tp.GravaArquivoPRN(prn);
    const double impressao = t.lap();
    std::printf("%s: load %.3f s, page %.3f s (%d letters, recording %lld bytes), 3 paints %.3f s, printer file %.3f s (%lld bytes)\n",
                nome, leitura, desenho, letras, drawing.bytes(), pinturas, impressao, QFile(prn).size());
    tp.Abortar();
}

// Opens a saved print in the preview and steps its zoom as a user would.
void previa(const char* nome, const QString& arquivo)
{
    TTextPrint tp;
    tp.TestarPorta = false;
    tp.OnErro = [](TTextPrint*, const QString& m) { std::printf("  erro: %s\n", qPrintable(m)); };
    tp.Abrir();
    Cpu t;
    if (!tp.LeArquivoTPF(arquivo)) {
        std::printf("%s: refused\n", nome);
        tp.Abortar();
        return;
    }
    QImage tela(kScreen, QImage::Format_RGB32);
    double abertura = 0;
    {
        TDFMPrevi f(&tp);
        f.setZoomInicial(0); // the whole page
        f.show();
        f.VISOR->render(&tela, QPoint(), QRegion(QRect(QPoint(), kScreen)));
        abertura = t.lap();
        std::printf("%s: open %.3f s (recording %lld bytes)", nome, abertura, f.pageImage().bytes());
        for (int z : {40, 100, 220, 400, 20}) {
            f.setZoom(z);
            f.VISOR->render(&tela, QPoint(), QRegion(QRect(QPoint(), kScreen)));
            std::printf(", zoom %d%% %.3f s", z, t.lap());
        }
        std::printf(" (peak %ld MB)\n", peakMb());
    }
    tp.Abortar();
}

// Paints a report page as the preview's page widget does, on a screen.
void pintaRelatorio(const TBRRecordedPage& page, int zoom, QImage* tela)
{
    const QSize s = page.size();
    const QRect r(0, 0, s.width() * zoom / 100 + 4, s.height() * zoom / 100 + 4);
    QPainter p(tela);
    brDrawPreviewPage(p, r, page, tela->rect());
}

void relatorio(const char* nome, const QString& arquivo, int largura, int altura)
{
    // An A4 page at 96 dpi: 100,000 dashed rectangles scattered over it,
    // `largura` to 3 `largura` wide and `altura` to 5 `altura` high.
    {
        TBRRecordingCanvas canvas(QSize(794, 1123), 96);
        canvas.setPen(Qt::black, 1, Qt::DashLine);
        canvas.setBrush(Qt::white, false);
        for (int i = 0; i < 100'000; ++i) {
            const int x = 10 + (i * 37) % 380, y = 10 + (i * 53) % 760;
            canvas.rectangle(x, y, x + largura + (i * 7) % (2 * largura), y + altura + (i * 13) % (4 * altura));
        }
        TBRPageList list;
        list.Start(64 << 20);
        list.AddPage(canvas.page());
        list.Finish();
        list.SaveToFile(arquivo);
    }
    Cpu t;
    TBRPageList list;
    list.LoadFromFile(arquivo);
    const std::optional<TBRRecordedPage> page = list.GetPage(1);
    if (!page) {
        std::printf("%s: no page\n", nome);
        return;
    }
    QImage tela(kScreen, QImage::Format_RGB32);
    tela.fill(Qt::gray);
    pintaRelatorio(*page, 75, &tela);
    QImage miniatura(QSize(120, 170), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&miniatura);
        brDrawPreviewPage(p, miniatura.rect(), *page);
    }
    std::printf("%s (%lld bytes): open %.3f s", nome, QFile(arquivo).size(), t.lap());
    for (int z : {100, 200, 400, 1000, 25}) {
        pintaRelatorio(*page, z, &tela);
        std::printf(", zoom %d%% %.3f s", z, t.lap());
    }
    std::printf(" (peak %ld MB)\n", peakMb());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    dlg::setScripted(true);
    QTemporaryDir dir;
    std::printf("CPU seconds (user + system)\n");

    const QString longo = dir.filePath("longo.TPF");
    {
        QFile f(longo);
        f.open(QIODevice::WriteOnly);
        f.write(cabecalho(1) + "0001001001000T" + QByteArray(8 << 20, 'A') + "\r\n");
    }
    mede("one record of 8 Mi letters", longo, dir.filePath("longo.PRN"));

    const QString pilha = dir.filePath("pilha.TPF");
    {
        QFile f(pilha);
        f.open(QIODevice::WriteOnly);
        QByteArray b = cabecalho(999'999);
        for (int i = 0; i < 999'999; ++i)
            b += "0001001001000TX\r\n";
        f.write(b);
    }
    mede("999,999 one-letter records on one cell", pilha, dir.filePath("pilha.PRN"));

    // A page of 999 lines by 999 columns, every cell written once, then
    // three times (three records on every line, each a letter of its own).
    for (int vezes : {1, 3}) {
        const QString cheia = dir.filePath(QStringLiteral("cheia%1.TPF").arg(vezes));
        {
            QFile f(cheia);
            f.open(QIODevice::WriteOnly);
            QByteArray b = cabecalho(999 * vezes, 999, 999);
            b.reserve(b.size() + 999 * vezes * 1020);
            for (int linha = 1; linha <= 999; ++linha)
                for (int k = 0; k < vezes; ++k) {
                    QByteArray texto(999, '\0');
                    for (int c = 0; c < 999; ++c)
                        texto[c] = char('A' + (linha + c + 7 * k) % 26);
                    b += "0001" + QByteArray::number(linha).rightJustified(3, '0') + "001000T" + texto + "\r\n";
                }
            f.write(b);
        }
        previa(vezes == 1 ? "full page 999 x 999" : "full page 999 x 999, three letters a cell", cheia);
    }

    relatorio("100,000 dashed boxes of a form (40-119 x 20-99)", dir.filePath("caixas.brp"), 40, 20);
    relatorio("100,000 large dashed rectangles (100-299 x 50-249)", dir.filePath("grandes.brp"), 100, 50);
    return 0;
}
