/*
 * Helpers shared by the bench runs drive Qt widgets with simulated keystrokes and time each step
 * in wall and process-CPU milliseconds. They sum samples up as percentiles and collect the
 * statement plans reported through observaPlano. Plan collection is gated by a file-level flag:
 * inicioColeta clears the map and turns collection on, observaPlano records only while it is on,
 * and mostraPlanos prints the map and turns it off. Those three calls must therefore bracket one
 * measured stretch. All output goes through one shared stream on stdout.
 */
#include "bancada.h"

#include "database.h"
#include "rotinas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMap>
#include <QTest>
#include <algorithm>
#include <ctime>

namespace bancada {

namespace {

// Keyed by statement text, so a statement run many times keeps only its last plan and prints once.
QMap<QString, QString> planos;
bool coletando = false;

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Nearest-rank percentile of a sorted copy, with the index rounded from p*(n-1). With 10 samples
// and p=0.9, 0.9*9+0.5=8.6 truncates to index 8, the ninth smallest. Empty input gives 0.
double percentil(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

} // namespace

QTextStream& out()
{
    // A single static stream, so its buffer is shared; callers flush after each block so partial
    // lines show.
    static QTextStream s(stdout);
    return s;
}

void inicioColeta()
{
    planos.clear();
    coletando = true;
}

void mostraPlanos()
{
    coletando = false;
    for (auto it = planos.cbegin(); it != planos.cend(); ++it) {
        QString sql = it.key().simplified();
        // A statement longer than 110 characters is cut to 107 plus "..." so it stays 110 wide.
        if (sql.size() > 110)
            sql = sql.left(107) + QStringLiteral("...");
        out() << "      sql:  " << sql << "\n      plan: " << it.value() << "\n";
    }
    out().flush();
}

void observaPlano(const QString& sql, const QString& plano)
{
    if (coletando && !plano.isEmpty())
        planos.insert(sql, plano);
}

void processa()
{
    QApplication::processEvents();
}

void mostra(QWidget* w)
{
    w->show();
    // The window is made active so that simulated key events reach its focused widget.
    QApplication::setActiveWindow(w);
    w->activateWindow();
    processa();
}

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    // Seconds and nanoseconds are merged into milliseconds of CPU used by every thread of the
    // process.
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

void Medidas::acrescenta(double wallMs, double cpu)
{
    wall_.push_back(wallMs);
    cpu_.push_back(cpu);
}

void Medidas::mostra(const QString& nome) const
{
    const auto linha = [](const std::vector<double>& v) {
        return QStringLiteral("median %1  p90 %2  max %3")
            .arg(percentil(v, 0.5), 6, 'f', 1)
            .arg(percentil(v, 0.9), 6, 'f', 1)
            .arg(v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()), 7, 'f', 1);
    };
    // A negative width left-aligns the name in 44 columns so the figures line up.
    out() << QStringLiteral("  %1 wall %2 | cpu %3  (%4 samples)\n")
                 .arg(nome, -44)
                 .arg(linha(wall_), linha(cpu_))
                 .arg(wall_.size());
    out().flush();
}

Medidas digitaTextos(QLineEdit* edit, const QStringList& textos, int teclas)
{
    Medidas m;
    edit->setFocus();
    for (const QString& texto : textos) {
        edit->clear();
        processa();
        // Each keystroke is timed alone, event processing included; a text shorter than teclas is
        // typed whole.
        for (int i = 0; i < texto.size() && i < teclas; ++i) {
            QElapsedTimer t;
            const double c0 = cpuMs();
            t.start();
            QTest::keyClicks(edit, texto.mid(i, 1));
            processa();
            m.acrescenta(ms(t), cpuMs() - c0);
        }
    }
    return m;
}

void digita(const QString& nome, QLineEdit* edit, const QString& texto)
{
    edit->setFocus();
    edit->clear();
    processa();
    inicioColeta();
    out() << QStringLiteral("  %1 \"%2\":").arg(nome, -44).arg(texto);
    double pior = 0;
    for (int i = 0; i < texto.size() && i < 6; ++i) {
        QElapsedTimer t;
        t.start();
        QTest::keyClicks(edit, texto.mid(i, 1));
        processa();
        const double m = ms(t);
        pior = std::max(pior, m);
        out() << QStringLiteral(" %1").arg(m, 7, 'f', 1);
    }
    out() << QStringLiteral("   (worst %1 ms)\n").arg(pior, 0, 'f', 1);
    // Prints the plans seen during these keystrokes, which started being collected at the
    // inicioColeta call above.
    mostraPlanos();
}

QStringList amostras(const QString& sql, int n, int total)
{
    QStringList r;
    Query q(Conexao(), sql);
    q.exec();
    const int linhas = q.rowCount();
    // Step is min(total, rows)/n, at least 1. With 200000 rows, total 200000 and n 30, the step is
    // 6666 and rows 0, 6666, ... are read. Empty and repeated values are skipped, so fewer than n
    // may come back.
    const int passo = std::max(1, std::min(total, linhas) / std::max(1, n));
    for (int i = 0; i < linhas && r.size() < n; i += passo) {
        const QString v = q.row(i).value(0).toString().trimmed();
        if (!v.isEmpty() && !r.contains(v))
            r << v;
    }
    return r;
}

} // namespace bancada
