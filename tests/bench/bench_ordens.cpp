// bench_scale: every search kind of the order search in every sort order,
// the client search in every sort order, the product search and typed
// wildcards, each over many keystrokes of texts sampled from the database.
#include "bancada.h"
#include "controlesordem.h"
#include "database.h"
#include "datagrid.h"
#include "pesqcli.h"
#include "pesqordem.h"
#include "pesqproduto.h"
#include "rotinas.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

using namespace bancada;

namespace {

// Texts spread over a table: every k-th row's value (a full read, once).
QStringList amostrasDe(const QString& coluna, const QString& tabela, const QString& chave, int n, qint64 linhas)
{
    const qint64 passo = std::max<qint64>(1, linhas / n);
    return amostras(QStringLiteral("select %1 from %2 where mod(%3, %4) = 7 order by %3")
                        .arg(coluna, tabela, chave)
                        .arg(passo),
                    n, n);
}

// The texts with a wildcard after their first three characters ("MAR%ZU").
QStringList comCuringa(const QStringList& textos)
{
    QStringList r;
    for (const QString& t : textos)
        if (t.size() >= 6)
            r << t.left(3) + QLatin1Char('%') + t.mid(4, 2);
    return r;
}

// A text with a wildcard that matches nothing after a beginning of many
// rows: the keys from the wildcard on, each measured (the beginning typed
// first, unmeasured), over a few rounds.
Medidas digitaPadrao(QLineEdit* edit, const QString& texto, int rodadas = 3)
{
    const qsizetype curinga = texto.indexOf(QLatin1Char('%'));
    Medidas m;
    edit->setFocus();
    for (int r = 0; r < rodadas; ++r) {
        edit->clear();
        processa();
        QTest::keyClicks(edit, texto.left(curinga));
        processa();
        for (qsizetype i = curinga; i < texto.size(); ++i) {
            QElapsedTimer t;
            const double c0 = cpuMs();
            t.start();
            QTest::keyClicks(edit, texto.mid(i, 1));
            processa();
            m.acrescenta(double(t.nsecsElapsed()) / 1e6, cpuMs() - c0);
        }
    }
    return m;
}

// The client list on screen runs descending.
bool emDescendente(const TFrmPesquisa& f)
{
    return f.descendente();
}

const QString nenhumNome = QStringLiteral("MAR%QQ");  // about 53,000 orders begin "MAR"
const QString nenhumModelo = QStringLiteral("KX-%QQ"); // about 50,000 orders' models begin "KX-"

} // namespace

void medeOrdens()
{
    const int n = 8; // texts per search: up to 6 keys each, over 30 keystrokes
    const qint64 ordens = queryValue(Conexao(), QStringLiteral("select count(*) from ORDEM")).toLongLong();
    const qint64 clientes = queryValue(Conexao(), QStringLiteral("select count(*) from CLIENTE")).toLongLong();
    const QStringList porCliente = amostrasDe(QStringLiteral("NOMECLI"), QStringLiteral("CLIENTE"),
                                              QStringLiteral("CLIENTE"), n, clientes);
    const QStringList textos[] = {
        amostrasDe(QStringLiteral("ORDEM"), QStringLiteral("ORDEM"), QStringLiteral("ORDEM"), n, ordens),
        porCliente,
        amostrasDe(QStringLiteral("SSN"), QStringLiteral("ORDEM"), QStringLiteral("ORDEM"), n, ordens),
        amostrasDe(QStringLiteral("MODELO"), QStringLiteral("ORDEM"), QStringLiteral("ORDEM"), n, ordens),
        amostrasDe(QStringLiteral("CODADCIONAL"), QStringLiteral("ORDEM"), QStringLiteral("ORDEM"), n, ordens),
    };
    const char* tipos[] = {"number", "client name", "SSN", "model", "original code"};

    out() << "\nOrder search: every search kind in every sort order (ms per keystroke, "
          << n << " sampled texts of up to 6 keys)\n";
    {
        TFrmPesqOrdem f;
        mostra(&f);
        auto* rg = f.findChild<GrupoOpcoes*>(QStringLiteral("RgPesquisa"));
        auto* edit = f.findChild<QLineEdit*>(QStringLiteral("EdPesquisa"));
        auto* grade = f.findChild<DataGrid*>(QStringLiteral("DgOrdem"));
        // -1: the sort order the form opens with (the client code)
        for (int coluna = -1; coluna < 6; ++coluna) {
            const QString ordem = coluna < 0 ? QStringLiteral("client code") : grade->fieldAt(coluna);
            if (coluna >= 0) {
                grade->clickTitle(coluna);
                processa();
            }
            for (int k = 0; k < 5; ++k) {
                rg->setItemIndex(k);
                processa();
                inicioColeta();
                digitaTextos(edit, textos[k]).mostra(
                    QStringLiteral("orders by %1, sorted by %2").arg(QLatin1String(tipos[k]), ordem));
                if (qEnvironmentVariableIsSet("BENCH_PLANOS"))
                    mostraPlanos();
            }
            rg->setItemIndex(1);
            digitaTextos(edit, comCuringa(porCliente))
                .mostra(QStringLiteral("orders by client name \"MAR%ZU\", sorted by %1").arg(ordem));
            rg->setItemIndex(3);
            digitaTextos(edit, comCuringa(textos[3]), 8)
                .mostra(QStringLiteral("orders by model \"PRO%12\", sorted by %1").arg(ordem));
            // patterns that match nothing after a beginning of many rows
            // (each key of the pattern: after the beginning's own keys)
            rg->setItemIndex(1);
            digitaPadrao(edit, nenhumNome).mostra(
                QStringLiteral("orders by client name \"%1\" (none), sorted by %2").arg(nenhumNome, ordem));
            rg->setItemIndex(3);
            digitaPadrao(edit, nenhumModelo).mostra(
                QStringLiteral("orders by model \"%1\" (none), sorted by %2").arg(nenhumModelo, ordem));
        }
    }

    out() << "\nClient search: every search kind in every sort order\n";
    {
        const QStringList textosCli[] = {
            amostrasDe(QStringLiteral("CLIENTE"), QStringLiteral("CLIENTE"), QStringLiteral("CLIENTE"), n, clientes),
            porCliente,
            amostrasDe(QStringLiteral("CNPJCPFCLI"), QStringLiteral("CLIENTE"), QStringLiteral("CLIENTE"), n, clientes),
        };
        const char* tiposCli[] = {"code", "name", "CPF/CNPJ"};
        TFrmPesquisa f(nullptr);
        mostra(&f);
        auto* edit = f.findChild<QLineEdit*>(QStringLiteral("EdtPesq"));
        auto* grade = f.findChild<DataGrid*>(QStringLiteral("DgPesCli"));
        // a kind chosen lists the clients ascending: the title is clicked
        // after it, until the list runs the way measured
        const auto ordena = [&](int coluna, bool descendente) {
            for (int i = 0; i < 3 && (f.ordem() != grade->fieldAt(coluna) || emDescendente(f) != descendente); ++i) {
                grade->clickTitle(coluna);
                processa();
            }
        };
        for (int coluna = 0; coluna < 5; ++coluna) {
            for (const bool descendente : {false, true}) {
                const QString ordem = grade->fieldAt(coluna) + (descendente ? QStringLiteral(" desc") : QString());
                for (int k = 0; k < 3; ++k) {
                    f.findChild<QRadioButton*>(QStringLiteral("RGPesqCli%1").arg(k))->click();
                    if (k == 2)
                        f.findChild<QRadioButton*>(QStringLiteral("RgCpfCnpj0"))->click();
                    ordena(coluna, descendente);
                    processa();
                    inicioColeta();
                    digitaTextos(edit, textosCli[k], k == 2 ? 8 : 6)
                        .mostra(QStringLiteral("clients by %1, sorted by %2").arg(QLatin1String(tiposCli[k]), ordem));
                    if (qEnvironmentVariableIsSet("BENCH_PLANOS"))
                        mostraPlanos();
                }
                f.findChild<QRadioButton*>(QStringLiteral("RGPesqCli1"))->click();
                ordena(coluna, descendente);
                digitaTextos(edit, comCuringa(porCliente))
                    .mostra(QStringLiteral("clients by name \"MAR%ZU\", sorted by %1").arg(ordem));
                f.findChild<QRadioButton*>(QStringLiteral("RGPesqCli1"))->click();
                ordena(coluna, descendente);
                digitaPadrao(edit, nenhumNome)
                    .mostra(QStringLiteral("clients by name \"%1\" (none), sorted by %2").arg(nenhumNome, ordem));
            }
        }
    }

    out() << "\nProduct search: by each searchable column, sorted by it\n";
    {
        const qint64 produtos = queryValue(Conexao(), QStringLiteral("select count(*) from PRODUTO")).toLongLong();
        TFrmPesqProduto f(nullptr);
        mostra(&f);
        auto* edit = f.findChild<QLineEdit*>(QStringLiteral("EdPesquisa"));
        auto* grade = f.findChild<DataGrid*>(QStringLiteral("DgProduto"));
        const QStringList descricoes = amostras(
            QStringLiteral("select DESCRICAO from PRODUTO order by CODIGO"), n, int(std::min<qint64>(produtos, 100000)));
        digitaTextos(edit, descricoes).mostra(QStringLiteral("products by description, as opened"));
        for (int coluna : {1, 0}) {
            grade->clickTitle(coluna);
            processa();
            const QString campo = grade->fieldAt(coluna);
            const QStringList t = amostras(QStringLiteral("select %1 from PRODUTO order by CODIGO").arg(campo), n,
                                           int(std::min<qint64>(produtos, 100000)));
            digitaTextos(edit, t).mostra(QStringLiteral("products by %1, sorted by it").arg(campo));
        }
    }
}
