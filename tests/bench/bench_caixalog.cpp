// bench_scale's figures of the cash movement search over long periods, the
// audit log (its writer on this release's schema and on the previous
// release's, and the viewer's searches) and the all-clients report.
#include "bancada.h"
#include "bandrpt.h"
#include "campodata.h"
#include "conacesso.h"
#include "database.h"
#include "datagrid.h"
#include "dataset.h"
#include "gerrelos.h"
#include "gravalog.h"
#include "pesqmovcaixa.h"
#include "relatorio.h"
#include "relcaixa.h"
#include "relcliente.h"
#include "rotinas.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <unistd.h>

using namespace bancada;

namespace {

// Resident memory in MB: the second field of /proc/self/statm counts pages and is multiplied by
// the page size. The result is 0 if the file cannot be opened or has fewer than two fields.
double residenteMb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> campos = f.readAll().split(' ');
    return campos.size() > 1 ? campos[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Sets the period on any form whose date fields are named DtaIni and DtaFim; used on both search
// and report forms.
void periodo(QWidget* f, const QDate& ini, const QDate& fim)
{
    f->findChild<CampoData*>(QStringLiteral("DtaIni"))->setDate(ini);
    f->findChild<CampoData*>(QStringLiteral("DtaFim"))->setDate(fim);
}

// The longest time the event loop went without running a 1-ms timer between
// inicia() and paraMs(): how long the window would have stayed frozen.
struct Vigia {
    QElapsedTimer relogio;
    qint64 ultimo = 0;
    qint64 maior = 0;
    qint64 quando = 0; // the beginning of the longest time
    QTimer timer;
    Vigia()
    {
        timer.setInterval(1);
        // Every timeout calls marca. Since the timer can only fire when the event loop runs, the
        // gap between calls is how long the loop was blocked.
        QObject::connect(&timer, &QTimer::timeout, [this] { marca(); });
    }
    void marca()
    {
        const qint64 agora = relogio.nsecsElapsed();
        // Example: ticks at 1, 2 and 3 ms and then one at 250 ms give maior = 247 ms and quando =
        // 3 ms.
        if (agora - ultimo > maior) {
            maior = agora - ultimo;
            quando = ultimo;
        }
        ultimo = agora;
    }
    void inicia()
    {
        relogio.start();
        // ultimo restarts at 0 so the first gap counts from the start of the clock.
        ultimo = 0;
        maior = 0;
        timer.start();
    }
    double paraMs()
    {
        // A final mark counts a block that ran up to the stop with no tick after it.
        marca();
        timer.stop();
        return double(maior) / 1e6;
    }
};

// A database made from a schema script, as its release made it.
QString criaBanco(const QString& pasta, const QString& nome, const QString& esquema, const QByteArray& mais = {})
{
    const QString banco = pasta + QLatin1Char('/') + nome;
    QFile f(esquema);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The script is fed on stdin. -bail stops at the first failing statement, so the exit code
    // tells whether creation worked.
    p.start(QStringLiteral("isql-fb"),
        { QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"), QStringLiteral("-bail") });
    p.waitForStarted();
    // The script sent is the CREATE DATABASE statement, then the schema file, then the extra
    // statements in mais, then COMMIT.
    p.write("SET SQL DIALECT 3;\nCREATE DATABASE '" + banco.toUtf8()
        + "' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;\n" + f.readAll() + mais + "\nCOMMIT;\n");
    p.closeWriteChannel();
    // Waits up to 120 s for large schema scripts before the exit code is read.
    p.waitForFinished(120000);
    if (p.exitCode() != 0) {
        out() << "  cannot create " << banco << ": " << p.readAll() << "\n";
        return {};
    }
    // Turns forced writes off on the scratch database, as the inserts heading says; the return
    // value is not checked.
    QProcess::execute(QStringLiteral("gfix"),
        { QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-write"), QStringLiteral("async"),
            banco });
    return banco;
}

// Rows per second written by the program's own log writer, each row in its
// own transaction as the program writes it, on the database `banco`.
double insercoesPorSegundo(const QString& banco, int linhas)
{
    // Points the shared connection at the scratch database; medeCaixaLog reopens the main one
    // afterwards.
    Conexao().open(banco);
    const QStringList opcoes { QStringLiteral("INC"), QStringLiteral("ALT"), QStringLiteral("EXC"),
        QStringLiteral("PESQ"), QStringLiteral("IMP") };
    const QStringList tabelas { QStringLiteral("Ordem"), QStringLiteral("Cliente"), QStringLiteral("Movimento"),
        QStringLiteral("Relatorio") };
    const QStringList usuarios { QStringLiteral("TESTE"), QStringLiteral("MARIA"), QStringLiteral("CARLOS") };
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < linhas; ++i) {
        // Users, operations and tables are cycled by the row index so the rows vary. The global
        // Usuario is set back to TESTE after the loop.
        Usuario = usuarios[i % usuarios.size()];
        GravaLog(opcoes[i % opcoes.size()], tabelas[i % tabelas.size()], QString::number((i * 7919) % 1000003));
    }
    const double s = double(t.nsecsElapsed()) / 1e9;
    Usuario = QStringLiteral("TESTE");
    // Throughput is rows divided by elapsed seconds.
    return linhas / s;
}

} // namespace

void medeCaixaLog(const QString& banco, const QString& pastaFonte, const QString& partes)
{
    // An empty observer stops plan reporting, which none of these sections use.
    Query::setPlanObserver({});
    const QDate hoje = QDate::currentDate();
    // An empty partes runs every section. Otherwise the match is a substring test, so
    // "caixa,relatorio" selects two sections.
    const auto mede
        = [&partes](const char* parte) { return partes.isEmpty() || partes.contains(QLatin1String(parte)); };

    if (mede("caixa")) {
        out() << "\ncash movement search, totals of a period (search button to "
                 "totals shown), ms\n";
        {
            TFrmPesqMovCaixa f;
            mostra(&f);
            auto* botao = f.findChild<QAbstractButton*>(QStringLiteral("btPesquisa"));
            const struct {
                const char* nome;
                QDate ini;
            } periodos[] = { { "a month", hoje.addMonths(-1) }, { "a year", hoje.addYears(-1) },
                { "five years", hoje.addYears(-5) } };
            for (const auto& p : periodos) {
                periodo(&f, p.ini, hoje);
                Medidas m;
                Vigia vigia;
                double congelado = 0;
                // Thirty searches per period. Each one restarts the watcher, and the worst freeze
                // over all 30 is kept.
                for (int i = 0; i < 30; ++i) {
                    vigia.inicia();
                    QElapsedTimer t;
                    t.start();
                    const double c0 = cpuMs();
                    botao->click();
                    processa();
                    // Wall and CPU time cover the click and the events it queued until processa
                    // returns.
                    m.acrescenta(double(t.nsecsElapsed()) / 1e6, cpuMs() - c0);
                    congelado = std::max(congelado, vigia.paraMs());
                }
                m.mostra(QStringLiteral("cash search, %1").arg(QLatin1String(p.nome)));
                out() << "    longest time without events " << QString::number(congelado, 'f', 1) << " ms; totals "
                      << f.totais().recebido << " / " << f.totais().pago << " cents\n";
            }
        }
    }

    if (mede("consulta")) {
        out() << "\naudit log viewer, ms per keystroke (sampled texts)\n";
        TFrmConAcesso f(nullptr);
        mostra(&f);
        auto* grade = f.findChild<DataGrid*>(QStringLiteral("dgConsulta"));
        auto* edit = f.findChild<QLineEdit*>(QStringLiteral("EdPesquisa"));
        // The first day of the current month, so "this month" may span fewer days than a full
        // month.
        const QDate inicioMes(hoje.year(), hoje.month(), 1);
        const struct {
            const char* nome;
            QDate ini;
        } periodos[]
            = { { "this month", inicioMes }, { "a year", hoje.addYears(-1) }, { "five years", hoje.addYears(-5) } };
        // columns: 1 operation, 2 table, 3 record code, 4 terminal, 7 user
        const struct {
            int coluna;
            const char* campo;
        } colunas[] = { { 7, "USUARIO" }, { 1, "OPCAO" }, { 2, "TABELA" }, { 3, "COD_CAD_TABELA" }, { 4, "TERMINAL" } };
        for (const auto& c : colunas) {
            // Up to 30 distinct values of the column, spread over the first 200000 log rows by
            // CODIGO, are used as typed texts.
            const QStringList textos = amostras(QStringLiteral("select %1 from LOG_USUARIO where CODIGO >= "
                                                               "1 order by CODIGO rows 200000")
                                                    .arg(QLatin1String(c.campo)),
                30, 200000);
            for (const auto& p : periodos) {
                periodo(&f, p.ini, hoje);
                // the title click lists the whole period by the time of day
                QElapsedTimer t;
                t.start();
                const double c0 = cpuMs();
                // The title click re-sorts and reloads the whole period. It is timed on its own,
                // before the keystrokes.
                grade->clickTitle(c.coluna);
                processa();
                const double clique = double(t.nsecsElapsed()) / 1e6;
                const double cliqueCpu = cpuMs() - c0;
                // Only four keys of each sampled text are typed.
                const Medidas m = digitaTextos(edit, textos, 4);
                m.mostra(QStringLiteral("audit log, %1, by %2 (%3 texts)")
                             .arg(QLatin1String(p.nome), QLatin1String(c.campo))
                             .arg(textos.size()));
                // the end of the last text's list
                grade->setFocus();
                t.restart();
                const double c1 = cpuMs();
                // Focus is moved to the grid first so the Ctrl+End key goes to it and not to the
                // edit.
                QTest::keyClick(grade, Qt::Key_End, Qt::ControlModifier);
                processa();
                const double fim = double(t.nsecsElapsed()) / 1e6;
                const double fimCpu = cpuMs() - c1;
                out() << "    title click " << QString::number(clique, 'f', 1) << " ms (CPU "
                      << QString::number(cliqueCpu, 'f', 1) << "); Ctrl+End on the last text's list "
                      << QString::number(fim, 'f', 1) << " ms (CPU " << QString::number(fimCpu, 'f', 1) << ", "
                      << f.dataSet()->recordCount() << " rows)\n";
            }
        }
    }

    if (mede("relatorio")) {
        out() << "\nlong reports (preview; closed as soon as made)\n";
        // one report run as the menu runs it: pages, time, the longest time
        // the window went without events, and the memory before and after
        const auto umRelatorio = [](const QString& nome, const std::function<void()>& executa) {
            // Pending events are handled before the memory is read, so earlier work is not counted
            // in "before".
            processa();
            const double antes = residenteMb();
            Vigia vigia;
            vigia.inicia();
            QElapsedTimer t;
            t.start();
            const double c0 = cpuMs();
            int paginas = 0;
            double feito = 0, congeladoAteFim = 0;
            // The observer's second callback stores the page count, the elapsed time and the
            // freeze so far at the moment it runs; the printout labels that moment as the preview
            // closing.
            relatorio::DefineObservador({ {}, [&](TCustomBandReport& r, relatorio::Saida) {
                                             paginas = r.PageNumber;
                                             feito = double(t.nsecsElapsed()) / 1e6;
                                             congeladoAteFim = double(vigia.maior) / 1e6;
                                         } });
            executa();
            const double wall = double(t.nsecsElapsed()) / 1e6;
            const double cpu = cpuMs() - c0;
            const double congelado = vigia.paraMs();
            // The observer is cleared because its lambda captures t, vigia and the counters by
            // reference, and these die when this call returns.
            relatorio::DefineObservador({});
            processa();
            const double depois = residenteMb();
            out() << "  " << nome << ": " << paginas << " pages in " << QString::number(wall / 1000, 'f', 1)
                  << " s (CPU " << QString::number(cpu / 1000, 'f', 1) << " s); longest time without events "
                  << QString::number(congelado, 'f', 1) << " ms (" << QString::number(congeladoAteFim, 'f', 1)
                  << " ms until the preview closed at " << QString::number(feito / 1000, 'f', 1)
                  << " s, the longest from " << QString::number(double(vigia.quando) / 1e9, 'f', 2)
                  << " s); resident " << QString::number(antes, 'f', 0) << " MB before, "
                  << QString::number(depois, 'f', 0) << " MB after the preview closed\n";
        };
        umRelatorio(QStringLiteral("all clients"), [] { TFrmRelCliente::Visualiza(nullptr); });
        // The order reports take their period as dd/MM/yyyy text in line edits.
        const QString ini = hoje.addYears(-1).toString(QStringLiteral("dd/MM/yyyy"));
        const QString fim = hoje.toString(QStringLiteral("dd/MM/yyyy"));
        umRelatorio(QStringLiteral("orders of a year"), [&] {
            TFrmGerRelOS f;
            f.EdInicial->setText(ini);
            f.EdFinal->setText(fim);
            f.SbVisualizaClick();
        });
        umRelatorio(QStringLiteral("orders of a year by status"), [&] {
            TFrmGerStaOs f;
            f.EdInicial->setText(ini);
            f.EdFinal->setText(fim);
            f.SbVisualizaClick();
        });
        umRelatorio(QStringLiteral("cash movements of a year"), [&] {
            TFrmGerRelCaixa f;
            periodo(&f, hoje.addYears(-1), hoje);
            f.SbVisualizaClick();
        });
    }

    if (mede("insercoes")) {
        out() << "\naudit log inserts (the program's writer, one transaction each; "
                 "forced writes off on both\n"
                 "scratch databases, so that the figure is the table's and its "
                 "indexes' cost, not the disk's flush)\n";
        // The scratch databases live in a temporary directory that is removed at the end of this
        // block.
        QTemporaryDir pasta;
        // Each run writes half of this, and each schema is run twice, so every schema gets 200000
        // rows in all.
        const int linhas = 200000;
        const QString anterior = criaBanco(pasta.path(), QStringLiteral("anterior.fdb"),
            pastaFonte + QStringLiteral("/tests/db/fixtures/schema-previous-release.sql"));
        const QString atual
            = criaBanco(pasta.path(), QStringLiteral("atual.fdb"), pastaFonte + QStringLiteral("/db/schema.sql"));
        // OS_BENCH_LOG_INDICES: statements run on a third database of this
        // release's schema (other indexes to weigh)
        const QByteArray mais = qgetenv("OS_BENCH_LOG_INDICES");
        // The third database is made only when the variable holds statements; they are appended
        // after this release's schema.
        const QString variante = mais.isEmpty()
            ? QString()
            : criaBanco(pasta.path(), QStringLiteral("variante.fdb"), pastaFonte + QStringLiteral("/db/schema.sql"), mais);
        // An empty path means creation failed, so the comparison is skipped rather than run on one
        // schema.
        if (!anterior.isEmpty() && !atual.isEmpty()) {
            // twice each, alternating, so that neither gets the quieter machine
            for (int volta = 0; volta < 2; ++volta) {
                const double a = insercoesPorSegundo(anterior, linhas / 2);
                const double b = insercoesPorSegundo(atual, linhas / 2);
                out() << "  round " << volta + 1 << ": previous release's schema " << QString::number(a, 'f', 0)
                      << " rows/s, this release's " << QString::number(b, 'f', 0) << " rows/s";
                if (!variante.isEmpty())
                    out() << ", with OS_BENCH_LOG_INDICES " << QString::number(insercoesPorSegundo(variante, linhas / 2), 'f', 0)
                          << " rows/s";
                out() << " (" << linhas / 2 << " rows each)\n";
            }
        }
        // insercoesPorSegundo left the connection on a scratch database, so the main database is
        // reopened for whatever runs next.
        Conexao().open(banco);
    }
}
