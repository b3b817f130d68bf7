// Times the saved text prints that once froze the preview: one record of
// 8 Mi letters, and 999,999 one-letter records piled on one cell of page 1.
// For each: loading, drawing the page into the preview's recording, three
// paints of that recording at different zooms, and the printer file.  Not
// a test: run it by hand,
//   build/tests/textprint/bench_arquivos

#include "dialogs.h"
#include "pagerenderer.h"
#include "textprint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>
#include <cstdio>

namespace {

QByteArray cabecalho(int registros)
{
    return "<< TextPrint 3.0 - ordemservico >>\r\n<< ESTE  ARQUIVO N\xC3O DEVE SER EDITADO >>\r\n"
           + QByteArray::number(registros).rightJustified(6, '0')
           + "\r\nBench\r\n000066\r\n000080\r\n6\r\nF10\r\n\r\n";
}

void mede(const char* nome, const QString& arquivo, const QString& prn)
{
    TTextPrint tp;
    tp.TestarPorta = false;
    tp.OnErro = [](TTextPrint*, const QString& m) { std::printf("  erro: %s\n", qPrintable(m)); };
    tp.Abrir();
    QElapsedTimer t;
    t.start();
    const bool ok = tp.LeArquivoTPF(arquivo);
    const qint64 leitura = t.restart();
    if (!ok) {
        std::printf("%s: refused in %lld ms\n", nome, leitura);
        tp.Abortar();
        return;
    }
    textprint::PageLook look;
    look.colunas = tp.TamanhoQteColunas;
    look.linhas = tp.TamanhoQteLinhas;
    QPicture picture;
    QPainter p(&picture);
    const int letras = textprint::renderPage(p, TTextPrint::Registros(), 1, look);
    p.end();
    const qint64 desenho = t.restart();
    const QSize tamanho = textprint::pageImageSize(look.colunas, look.linhas, false);
    for (double zoom : {0.2, 1.0, 4.0}) {
        QImage img((QSizeF(tamanho) * zoom).toSize(), QImage::Format_RGB32);
        QPainter q(&img);
        q.scale(zoom, zoom);
        q.drawPicture(0, 0, picture);
    }
    const qint64 pinturas = t.restart();
    tp.GravaArquivoPRN(prn);
    const qint64 impressao = t.restart();
    std::printf("%s: load %lld ms, page %lld ms (%d letters, recording %d bytes), 3 paints %lld ms, "
                "printer file %lld ms (%lld bytes)\n",
                nome, leitura, desenho, letras, int(picture.size()), pinturas, impressao,
                QFile(prn).size());
    tp.Abortar();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    dlg::setScripted(true);
    QTemporaryDir dir;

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
    return 0;
}
