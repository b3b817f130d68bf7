// Composes a long job of dense text and boxes and reports how many pages per
// second the composer turns out.  Not a test: run it by hand,
//   build/tests/textprint/bench_textprint [pages]
// It places the job through TTextPrint, then times the print run into a file
// (the whole path a printer file takes: composition, conversions, writing)
// and the composer alone into memory.

#include "composer.h"
#include "dialogs.h"
#include "textprint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

struct Null : textprint::ComposerSink {
    qint64 bytes = 0;
    void send(const QByteArray& b) override { bytes += b.size(); }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    dlg::setScripted(true);
    const int pages = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;

    QTemporaryDir dir;
    TTextPrint tp;
    tp.TestarPorta = false;
    tp.PortaComunicacao = dir.filePath("bench.prn");
    tp.TamanhoQteColunas = 136;

    QElapsedTimer t;
    t.start();
    tp.Abrir();
    const TFonte fonts[] = {{}, Fonte::Negrito, Fonte::Comp17, Fonte::Expandido | Fonte::Sublinhado, Fonte::Comp12};
    for (int p = 1; p <= pages; ++p) {
        tp.Box(1, 1, 66, 136, true);
        tp.LinhaH(3, 1, 136, 3, true);
        tp.ImpC(2, 68, QStringLiteral("ORDEM DE SERVIÇO Nº %1").arg(p, 8, 10, QLatin1Char('0')), Fonte::Expandido);
        for (int l = 4; l <= 64; ++l) {
            tp.ImpF(l, 3, QStringLiteral("Item %1 - Descrição do serviço executado na máquina").arg(l), fonts[l % 5]);
            tp.ImpDir(l, 100, 12, QStringLiteral("%1,%2").arg(l * 37).arg(l % 100, 2, 10, QLatin1Char('0')));
            tp.ImpF(l, 104, QStringLiteral("Técnico: João"), fonts[(l + 2) % 5]);
            tp.ImpBox(l, 102, "i");
        }
        if (p < pages)
            tp.NovaPagina();
    }
    const double placeMs = t.elapsed();
    const int records = TTextPrint::Registros().count();

    // The composer alone, into memory.
    const textprint::PageComposer composer(TTextPrint::TabelaEscape(), tp.Acentuacao, tp.Impressora, "\r\n");
    Null sink;
    t.restart();
    for (int p = 1; p <= pages; ++p)
        composer.composePage(TTextPrint::Registros(), p, sink);
    const double composeMs = std::max<qint64>(1, t.elapsed());

    // The print run into the port file.
    t.restart();
    tp.Fechar();
    const double runMs = std::max<qint64>(1, t.elapsed());
    const qint64 fileBytes = QFileInfo(tp.PortaComunicacao).size();

    std::printf("pages %d, records %d\n", pages, records);
    std::printf("placing:           %8.0f ms  (%9.0f records/s)\n", placeMs, records / (placeMs / 1000.0));
    std::printf("composing:         %8.0f ms  (%9.0f pages/s, %lld bytes)\n", composeMs,
                pages / (composeMs / 1000.0), static_cast<long long>(sink.bytes));
    std::printf("print run to file: %8.0f ms  (%9.0f pages/s, %lld bytes)\n", runMs, pages / (runMs / 1000.0),
                static_cast<long long>(fileBytes));
    return 0;
}
