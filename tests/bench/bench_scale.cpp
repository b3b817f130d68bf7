// Speed of the searches, forms and reports on a large database (run by hand,
// not by ctest):
//
//   db/create-db.sh /tmp/big/DADOS.FDB && db/seed.sh /tmp/big/DADOS.FDB large
//   build/tests/bench/bench_scale /tmp/big/DADOS.FDB
//
// Each search is driven through its real form, as a user types: one key at a
// time into the focused edit, the grid painted after each key.  It prints the
// milliseconds of each keystroke (prefixes of 1 to 6 characters), the plan of
// every statement the server ran for them, the time to open each form and to
// run each business report for one month.
#include "bancada.h"
#include "cadcaixa.h"
#include "campodata.h"
#include "cliente.h"
#include "conacesso.h"
#include "database.h"
#include "datagrid.h"
#include "dataset.h"
#include "dialogs.h"
#include "fechaos.h"
#include "controlesordem.h"
#include "fpagto.h"
#include "gerrelos.h"
#include "ordem.h"
#include "pesqcli.h"
#include "pesqmovcaixa.h"
#include "pesqordem.h"
#include "pesqproduto.h"
#include "pesqtecnico.h"
#include "pesqusuario.h"
#include "produto.h"
#include "regmovcaixa.h"
#include "relatorio.h"
#include "bandrpt.h"
#include "brprinter.h"
#include "rotinas.h"
#include "tecnico.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMap>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <functional>

// bench_relcaixa.cpp
void medeRelatorioCaixa(const QDate& inicial, const QDate& final, int& paginas,
                        const std::function<void(const QString&, double)>& mostra,
                        const std::function<void()>& inicio);

// bench_caixalog.cpp
void medeCaixaLog(const QString& banco, const QString& pastaFonte, const QString& partes = {});

// bench_ordens.cpp
void medeOrdens();

// bench_listas.cpp
void medeListas();

using namespace bancada;

namespace {

// Turns elapsed nanoseconds into fractional milliseconds, so 12,345,678 ns gives 12.345678 ms. The
// callers then print it 8 wide with one decimal, as "12.3".
double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Sets a form's period pickers.
void defineMes(QWidget* f, const QDate& ini, const QDate& fim)
{
    // Finds the period pickers by object name rather than through a typed member. That lets the
    // audit log viewer and the cash movement search share it, as long as each has CampoData
    // children named DtaIni and DtaFim.
    f->findChild<CampoData*>(QStringLiteral("DtaIni"))->setDate(ini);
    f->findChild<CampoData*>(QStringLiteral("DtaFim"))->setDate(fim);
}

// Times one search of a period, with the plans of its statements.
template <typename F>
void cronometra(const QString& nome, F pesquisa)
{
    // Plan collection starts before the timer, and the plans are printed only after the time line.
    // Only this search's statements are listed, and printing them stays out of the measured time.
    inicioColeta();
    QElapsedTimer t;
    t.start();
    pesquisa();
    // The time is read only after processa(), so the work it handles after the search counts in
    // the figure.
    processa();
    // arg(nome, -40) left-aligns the name in 40 columns, and the time takes 8 columns with one
    // decimal, so the rows line up in a table.
    out() << QStringLiteral("  %1 %2 ms\n").arg(nome, -40).arg(ms(t), 8, 'f', 1);
    mostraPlanos();
}

// Times making and showing a form. The time line is printed before close(), so closing and
// destroying the form are not measured. The inner block destroys the form before its plans are
// printed.
template <typename F>
void abertura(const QString& nome, F cria)
{
    inicioColeta();
    QElapsedTimer t;
    t.start();
    {
        // cria must return an owning pointer with get(), such as std::unique_ptr. The form is
        // freed when the block ends.
        auto form = cria();
        mostra(form.get());
        out() << QStringLiteral("  %1 %2 ms\n").arg(nome, -40).arg(ms(t), 8, 'f', 1);
        form->close();
    }
    mostraPlanos();
}

// Looks up a radio button by object name among all the form's descendants, since findChild
// searches recursively by default.
QRadioButton* radio(QWidget* f, const QString& nome)
{
    return f->findChild<QRadioButton*>(nome);
}

} // namespace

// Runs in this order: pick the platform, open the database, set the session globals, install the
// plan observer, then either one narrowed run chosen by argument or environment, or the whole
// sequence of searches, lists, form openings and reports.
int main(int argc, char** argv)
{
    // The offscreen platform is set only when none is chosen, so a caller can still pick a visible
    // one to watch the forms.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QApplication removes the Qt options it recognises from argc and argv, so a "-platform"
    // option is never taken as the database path.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DATABASE (a database filled by db/seed.sh)\n", argv[0]);
        return 2;
    }
    dlg::setScripted(true); // no box waits for an answer
    Conexao().open(QString::fromLocal8Bit(argv[1]));
    Terminal = QStringLiteral("1");
    Usuario = QStringLiteral("TESTE");
    TipoUsuario = QStringLiteral("GERENTE");
    // The observer is installed before any query runs, so the statements of the first forms are
    // seen too. It is removed near the end, before the connection closes.
    Query::setPlanObserver(observaPlano);
    // This is a prefix match: "caixalog=caixa,consulta" gives partes "caixa,consulta", and a bare
    // "caixalog" gives nothing after the "=". The run returns before the row counts are printed.
    if (argc > 2 && QByteArray(argv[2]).startsWith("caixalog")) {
        // only the cash search, the audit log and the client list; after a
        // "=", the parts: caixa,consulta,relatorio,insercoes
        const QString partes = QString::fromLocal8Bit(argv[2]).section(QLatin1Char('='), 1);
        medeCaixaLog(QString::fromLocal8Bit(argv[1]), QStringLiteral(OS_SOURCE_DIR), partes);
        return 0;
    }

    const qint64 clientes = queryValue(Conexao(), QStringLiteral("select count(*) from CLIENTE")).toLongLong();
    const qint64 ordens = queryValue(Conexao(), QStringLiteral("select count(*) from ORDEM")).toLongLong();
    out() << "Database " << argv[1] << ": " << clientes << " clients, " << ordens << " orders\n";
    // "One month" is the whole previous calendar month. On the 15th of any month, mesAnterior is
    // the 1st of the month before, and inicioMes.addDays(-1) is that month's last day.
    const QDate hoje = QDate::currentDate();
    const QDate inicioMes(hoje.year(), hoje.month(), 1);
    const QDate mesAnterior = inicioMes.addMonths(-1);

    // Only the variable's presence is checked, so even an empty value selects this run.
    if (qEnvironmentVariableIsSet("BENCH_SO_ORDENS")) { // the order, client and product searches alone
        medeOrdens();
        return 0;
    }

    // Unlike "caixalog", this must be the exact argument.
    if (argc > 2 && QByteArray(argv[2]) == "listas") { // the long lists alone
        medeListas();
        return 0;
    }

    out() << "\nms per keystroke (prefixes of 1 to 6 characters)\n";
    {
        // One search form serves every client mode. The radio buttons switch what the one edit
        // searches, and each text has six characters to give prefixes of 1 to 6; in "MARIA " the
        // space is the sixth.
        TFrmPesquisa f(nullptr);
        mostra(&f);
        radio(&f, QStringLiteral("RGPesqCli0"))->click();
        digita(QStringLiteral("clients by code"), f.findChild<QLineEdit*>(QStringLiteral("EdtPesq")), QStringLiteral("123456"));
        radio(&f, QStringLiteral("RGPesqCli1"))->click();
        digita(QStringLiteral("clients by name"), f.findChild<QLineEdit*>(QStringLiteral("EdtPesq")), QStringLiteral("MARIA "));
        digita(QStringLiteral("clients by name (rare)"), f.findChild<QLineEdit*>(QStringLiteral("EdtPesq")), QStringLiteral("ZULMIR"));
        digita(QStringLiteral("clients by name (none)"), f.findChild<QLineEdit*>(QStringLiteral("EdtPesq")), QStringLiteral("QXQXQX"));
        // The CPF and CNPJ modes need the document option chosen first and then the kind of
        // number.
        radio(&f, QStringLiteral("RGPesqCli2"))->click();
        radio(&f, QStringLiteral("RgCpfCnpj0"))->click();
        digita(QStringLiteral("clients by CPF"), f.findChild<QLineEdit*>(QStringLiteral("EdtPesq")), QStringLiteral("529982"));
        radio(&f, QStringLiteral("RgCpfCnpj1"))->click();
        digita(QStringLiteral("clients by CNPJ"), f.findChild<QLineEdit*>(QStringLiteral("EdtPesq")), QStringLiteral("112223"));
    }
    {
        TFrmPesqProduto f(nullptr);
        mostra(&f);
        auto* edit = f.findChild<QLineEdit*>(QStringLiteral("EdPesquisa"));
        digita(QStringLiteral("products by description"), edit, QStringLiteral("CAPACI"));
        auto* grade = f.findChild<DataGrid*>(QStringLiteral("DgProduto"));
        // Clicking the first column's title makes the same edit search by code for the next text.
        grade->clickTitle(0); // CODIGO
        digita(QStringLiteral("products by code"), edit, QStringLiteral("123456"));
    }
    {
        TFrmPesqOrdem f;
        mostra(&f);
        auto* rg = f.findChild<GrupoOpcoes*>(QStringLiteral("RgPesquisa"));
        auto* edit = f.findChild<QLineEdit*>(QStringLiteral("EdPesquisa"));
        // escolha is the item index set on RgPesquisa before typing. Each text again has six
        // characters.
        const struct {
            int escolha;
            const char* nome;
            const char* texto;
        } kinds[] = {
            {0, "orders by number", "123456"},      {1, "orders by client name", "MARIA "},
            {1, "orders by client name (rare)", "ZULMIR"}, {1, "orders by client name (none)", "QXQXQX"},
            {2, "orders by SSN", "S12345"},         {3, "orders by model", "PRO-12"},
            {4, "orders by original code", "123456"},
        };
        for (const auto& k : kinds) {
            rg->setItemIndex(k.escolha);
            digita(QString::fromLatin1(k.nome), edit, QString::fromLatin1(k.texto));
        }
    }
    {
        TFrmPesqTecnico f(nullptr);
        mostra(&f);
        digita(QStringLiteral("technicians by name"), f.findChild<QLineEdit*>(QStringLiteral("EdPesquisa")),
               QStringLiteral("MARIA "));
    }
    {
        TFrmPesqUsuario f(nullptr);
        mostra(&f);
        digita(QStringLiteral("users by name"), f.findChild<QLineEdit*>(QStringLiteral("EdUsuario")),
               QStringLiteral("CARLOS"));
    }
    {
        TFrmConAcesso f(nullptr);
        mostra(&f);
        // The period is set before the button search, so the first timed query covers exactly the
        // previous month.
        defineMes(&f, mesAnterior, inicioMes.addDays(-1));
        cronometra(QStringLiteral("audit log, one month"), [&f] { f.btPesquisaClick(); });
        auto* grade = f.findChild<DataGrid*>(QStringLiteral("dgConsulta"));
        // columns: 1 operation, 2 table, 3 record code, 4 terminal, 7 user
        struct Periodo { const char* nome; QDate ini, fim; std::vector<std::pair<int, const char*>> buscas; };
        const Periodo periodos[] = {
            {"the month", mesAnterior, inicioMes.addDays(-1),
             {{7, "CARLOS"}, {7, "ZULMIR"}, {1, "PESQ"}, {2, "ORDEM"}, {2, "ordem"}, {3, "123456"}, {3, "999999"},
              {4, "1"}}},
            {"this month", inicioMes, hoje, {{7, "CARLOS"}, {3, "123456"}}},
            {"a day", hoje.addDays(-3), hoje.addDays(-3), {{7, "CARLOS"}, {3, "123456"}}},
            {"a week", hoje.addDays(-9), hoje.addDays(-3), {{7, "CARLOS"}, {3, "123456"}}},
            {"45 days", hoje.addDays(-45), hoje, {{7, "CARLOS"}, {3, "123456"}}},
            {"a year", hoje.addYears(-1), hoje, {{7, "CARLOS"}, {3, "123456"}}},
            {"five years", hoje.addYears(-5), hoje, {{7, "CARLOS"}, {2, "ORDEM"}, {3, "123456"}}},
        };
        for (const Periodo& p : periodos) {
            defineMes(&f, p.ini, p.fim);
            for (const auto& [coluna, texto] : p.buscas) {
                // The column switch is handled before typing starts, so its own work stays out of
                // the keystroke times.
                grade->clickTitle(coluna);
                processa();
                digita(QStringLiteral("audit log, %1, by %2").arg(QLatin1String(p.nome), grade->fieldAt(coluna)),
                       f.findChild<QLineEdit*>(QStringLiteral("EdPesquisa")), QString::fromLatin1(texto));
            }
        }
    }
    {
        TFrmPesqMovCaixa f;
        mostra(&f);
        defineMes(&f, mesAnterior, inicioMes.addDays(-1));
        // The button is found by name and clicked, so the form's own click handling runs.
        cronometra(QStringLiteral("cash movements, one month"),
                   [&f] { f.findChild<QAbstractButton*>(QStringLiteral("btPesquisa"))->click(); });
    }

    // These also run alone through BENCH_SO_ORDENS and "listas"; here they follow the searches in
    // the full sequence.
    medeOrdens();

    medeListas();

    out() << "\nms to open each form\n";
    abertura(QStringLiteral("client form"), [] { return std::make_unique<TFrmCliente>(nullptr); });
    abertura(QStringLiteral("product form"), [] { return std::make_unique<TFrmProduto>(nullptr); });
    abertura(QStringLiteral("technician form"), [] { return std::make_unique<TFrmTecnico>(nullptr); });
    abertura(QStringLiteral("cash register form"), [] { return std::make_unique<TFrmCadCaixa>(nullptr); });
    abertura(QStringLiteral("payment form form"), [] { return std::make_unique<TFrmFormaPagto>(nullptr); });
    abertura(QStringLiteral("client search"), [] { return std::make_unique<TFrmPesquisa>(nullptr); });
    abertura(QStringLiteral("product search"), [] { return std::make_unique<TFrmPesqProduto>(nullptr); });
    abertura(QStringLiteral("technician search"), [] { return std::make_unique<TFrmPesqTecnico>(nullptr); });
    abertura(QStringLiteral("user search"), [] { return std::make_unique<TFrmPesqUsuario>(nullptr); });
    abertura(QStringLiteral("order search"), [] { return std::make_unique<TFrmPesqOrdem>(); });
    abertura(QStringLiteral("audit log viewer"), [] { return std::make_unique<TFrmConAcesso>(nullptr); });
    abertura(QStringLiteral("cash movement search"), [] { return std::make_unique<TFrmPesqMovCaixa>(); });
    abertura(QStringLiteral("order form"), [] { return std::make_unique<TFrmOrdem>(); });
    abertura(QStringLiteral("closing form"), [] { return std::make_unique<TFrmFechaOS>(); });
    abertura(QStringLiteral("cash book"), [] { return std::make_unique<TFrmRegMovCaixa>(); });

    out() << "\nms to run each business report for one month (" << mesAnterior.toString(QStringLiteral("MM/yyyy"))
        << ", previewed pages)\n";
    QTemporaryDir pasta;
    int paginas = 0;
    // The first callback gives each report the same PDF path inside the temporary folder. The
    // second stores the report's page count in paginas, or 0 when it has no printer, which the
    // report lambdas print after the run.
    relatorio::DefineObservador({[&](TCustomBandReport&) { return pasta.filePath(QStringLiteral("r.pdf")); },
                                 [&](TCustomBandReport& rep, relatorio::Saida) {
                                     paginas = rep.ReportPrinter() ? rep.ReportPrinter()->PageCount() : 0;
                                 }});
    const QString ini = mesAnterior.toString(QStringLiteral("dd/MM/yyyy"));
    const QString fim = inicioMes.addDays(-1).toString(QStringLiteral("dd/MM/yyyy"));
    // Fills the period as dd/MM/yyyy text and sets paginas to 0 first, so a report that never
    // reaches the observer prints 0 pages rather than the previous report's count.
    const auto relatorio = [&](const QString& nome, TFrmOpcoesPeriodo& f) {
        f.EdInicial->setText(ini);
        f.EdFinal->setText(fim);
        paginas = 0;
        inicioColeta();
        QElapsedTimer t;
        t.start();
        f.SbVisualizaClick();
        out() << QStringLiteral("  %1 %2 ms  (%3 pages)\n").arg(nome, -40).arg(ms(t), 8, 'f', 1).arg(paginas);
        mostraPlanos();
    };
    {
        TFrmGerRelOS f;
        relatorio(QStringLiteral("orders of the month"), f);
    }
    {
        TFrmGerStaOs f;
        relatorio(QStringLiteral("orders of the month by status"), f);
    }
    // The cash report is built in its own unit. paginas is passed by reference and set to 0 there,
    // the third callback starts plan collection just before its timer, and the second prints the
    // time with the pages and plans.
    medeRelatorioCaixa(mesAnterior, inicioMes.addDays(-1), paginas, [&](const QString& nome, double m) {
        out() << QStringLiteral("  %1 %2 ms  (%3 pages)\n").arg(nome, -40).arg(m, 8, 'f', 1).arg(paginas);
        mostraPlanos();
    }, [] { inicioColeta(); });
    // The report observer is cleared before the cash log run, which does not use it, while pasta
    // still exists.
    relatorio::DefineObservador({});
    // Called with no parts, as the full run.
    medeCaixaLog(QString::fromLocal8Bit(argv[1]), QStringLiteral(OS_SOURCE_DIR));
    // The plan observer is removed before the connection closes, so no later statement reaches it.
    Query::setPlanObserver({});
    Conexao().close();
    return 0;
}
