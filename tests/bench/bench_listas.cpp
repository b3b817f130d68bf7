// Long lists: a page deep in a list and Ctrl+End on the order search
// (1,000,000 orders), the client search (200,000 clients) and the product
// search (50,000 products), through the real forms and grids.
#include "bancada.h"
#include "campodata.h"
#include "database.h"
#include "datagrid.h"
#include "dataset.h"
#include "pesqcli.h"
#include "pesqmovcaixa.h"
#include "pesqordem.h"
#include "pesqproduto.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>

using namespace bancada;

namespace {

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// One measurement of `fn` with the grid painted after it.
template <typename F>
void mede(Medidas& m, QWidget* grade, F fn)
{
    processa();
    const double c0 = cpuMs();
    QElapsedTimer t;
    t.start();
    fn();
    grade->repaint();
    processa();
    m.acrescenta(ms(t), cpuMs() - c0);
}

// Pages of 50 rows read at each depth (30 pages from there on), the rows
// before read once, as a user scrolling down reads them.
void paginas(const QString& nome, DataSet* ds, DataGrid* grade, const QList<int>& profundidades)
{
    ds->open();
    processa();
    {
        Medidas m;
        for (int i = 0; i < 30; ++i)
            mede(m, grade, [&] { ds->open(); });
        m.mostra(nome + QStringLiteral(", the first page (the list opened)"));
    }
    for (int depth : profundidades) {
        const qint64 lidas = Query::rowsFetched();
        QElapsedTimer t;
        t.start();
        while (ds->recordCount() < depth - 1 && ds->canFetchMore())
            ds->fetchMore();
        const double caminho = ms(t);
        if (ds->recordCount() < depth - 1) {
            out() << "  " << nome << ": the list ends before row " << depth << "\n";
            return;
        }
        Medidas m;
        const qint64 antes = Query::rowsFetched();
        for (int i = 0; i < 30 && ds->canFetchMore(); ++i)
            mede(m, grade, [&] { ds->fetchMore(); });
        const qint64 porPagina = m.quantas() ? (Query::rowsFetched() - antes) / m.quantas() : 0;
        m.mostra(QStringLiteral("%1, a page at row %L2").arg(nome).arg(depth));
        out() << QStringLiteral("      (%L1 rows each, no statement run; reaching that row read %L2 rows once, %3 s)\n")
                     .arg(porPagina)
                     .arg(antes - lidas)
                     .arg(caminho / 1000.0, 0, 'f', 1);
    }
    out().flush();
}

// Ctrl+End typed on the focused grid of a list just opened, 30 times (fewer
// when opening the list itself is slow); then PageUp from the end (the pages
// read backwards).
void ctrlEnd(const QString& nome, DataSet* ds, DataGrid* grade)
{
    Medidas fim, acima;
    QString ultimo;
    int vezes = 30;
    for (int i = 0; i < vezes; ++i) {
        QElapsedTimer abre;
        abre.start();
        ds->open();
        processa();
        if (i == 0 && abre.elapsed() > 500) {
            vezes = 5;
            out() << QStringLiteral("  %1: opening the list takes %2 ms\n").arg(nome).arg(abre.elapsed());
        }
        grade->setFocus();
        const qint64 antes = Query::rowsFetched();
        mede(fim, grade, [&] { QTest::keyClick(grade, Qt::Key_End, Qt::ControlModifier); });
        if (i == 0) {
            ultimo = QStringLiteral("row %L1 (estimated size %L2), %L3 rows read")
                         .arg(ds->recNo())
                         .arg(ds->recordCount())
                         .arg(Query::rowsFetched() - antes);
        }
    }
    for (int i = 0; i < 30; ++i)
        mede(acima, grade, [&] { QTest::keyClick(grade, Qt::Key_PageUp); });
    fim.mostra(nome + QStringLiteral(", Ctrl+End"));
    out() << "      (" << ultimo << ")\n";
    acima.mostra(nome + QStringLiteral(", PageUp from the end"));
    // then the scroll bar dragged and let go at 30 places between the ends,
    // each the grid painted with the rows there
    Medidas arrasto;
    QScrollBar* barra = grade->verticalScrollBar();
    int vazias = 0;
    const qint64 antes = Query::rowsFetched();
    for (int i = 0; i < 30; ++i) {
        const int lugar = int(qint64(barra->maximum()) * (1 + (i * 17) % 29) / 30);
        mede(arrasto, grade, [&] {
            barra->setSliderDown(true);
            barra->setSliderPosition(lugar);
            barra->setSliderDown(false);
            for (int k = 0; k < 1000 && grade->readingRows(); ++k)
                processa();
        });
        for (int r = std::max(0, grade->rowAt(0)); r <= grade->rowAt(grade->viewport()->height() - 1); ++r)
            vazias += ds->rowLoaded(r) ? 0 : 1;
    }
    arrasto.mostra(nome + QStringLiteral(", the scroll bar dragged between the ends"));
    out() << QStringLiteral("      (%L1 rows read a drag; %L2 rows in view not read; size then %L3%4)\n")
                 .arg((Query::rowsFetched() - antes) / 30)
                 .arg(vazias)
                 .arg(ds->recordCount())
                 .arg(ds->sizeExact() ? QString() : QStringLiteral(", estimated"));
    out().flush();
}

// The whole list as opened (Ctrl+End, and pages at each depth), then Ctrl+End
// in each sort order of the titles.
void medeLista(const QString& nome, const QString& plural, DataSet* ds, DataGrid* grade, const QList<int>& profundidades)
{
    inicioColeta();
    ctrlEnd(QStringLiteral("%1 (every %2)").arg(plural, nome), ds, grade);
    mostraPlanos();
    paginas(QStringLiteral("%1 (every %2)").arg(plural, nome), ds, grade, profundidades);
    for (int coluna = 1; coluna < grade->gridModel()->columnCount(); ++coluna) {
        grade->clickTitle(coluna);
        processa();
        inicioColeta();
        ctrlEnd(QStringLiteral("%1 by %2").arg(plural, grade->fieldAt(coluna)), ds, grade);
        mostraPlanos();
    }
    ds->close();
}

} // namespace

void medeListas()
{
    out() << "\nLong lists (ms: median, 90th percentile and maximum of wall and CPU time)\n";
    {
        TFrmPesqOrdem f;
        mostra(&f);
        medeLista(QStringLiteral("order"), QStringLiteral("orders"), f.findChild<DataSet*>(QStringLiteral("CdsOrdem")),
                  f.findChild<DataGrid*>(QStringLiteral("DgOrdem")), {10001, 100001, 500001});
    }
    {
        TFrmPesquisa f(nullptr);
        mostra(&f);
        medeLista(QStringLiteral("client"), QStringLiteral("clients"), f.findChild<DataSet*>(QStringLiteral("CdsPesqCli")),
                  f.findChild<DataGrid*>(QStringLiteral("DgPesCli")), {10001, 100001});
    }
    {
        TFrmPesqProduto f(nullptr);
        mostra(&f);
        medeLista(QStringLiteral("product"), QStringLiteral("products"), f.findChild<DataSet*>(QStringLiteral("CdsProduto")),
                  f.findChild<DataGrid*>(QStringLiteral("DgProduto")), {10001});
    }
    {
        // the cash movements of five years, by date and time
        TFrmPesqMovCaixa f;
        mostra(&f);
        f.findChild<CampoData*>(QStringLiteral("DtaIni"))->setDate(QDate::currentDate().addYears(-5));
        f.findChild<CampoData*>(QStringLiteral("DtaFim"))->setDate(QDate::currentDate());
        f.findChild<QAbstractButton*>(QStringLiteral("btPesquisa"))->click();
        auto* ds = f.findChild<DataSet*>(QStringLiteral("CdsMovCaixa"));
        if (!ds) {
            out() << "  the cash movement search has no CdsMovCaixa\n";
            return;
        }
        inicioColeta();
        ctrlEnd(QStringLiteral("cash movements of five years"), ds, f.findChild<DataGrid*>(QStringLiteral("dgMovimento")));
        mostraPlanos();
        ds->close();
    }
}
