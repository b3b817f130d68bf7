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

#include <QLineEdit>
#include <QRadioButton>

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
        for (int coluna = 0; coluna < 5; ++coluna) {
            grade->clickTitle(coluna);
            processa();
            for (int k = 0; k < 3; ++k) {
                f.findChild<QRadioButton*>(QStringLiteral("RGPesqCli%1").arg(k))->click();
                if (k == 2)
                    f.findChild<QRadioButton*>(QStringLiteral("RgCpfCnpj0"))->click();
                processa();
                inicioColeta();
                digitaTextos(edit, textosCli[k], k == 2 ? 8 : 6)
                    .mostra(QStringLiteral("clients by %1, sorted by %2").arg(QLatin1String(tiposCli[k]),
                                                                             grade->fieldAt(coluna)));
                if (qEnvironmentVariableIsSet("BENCH_PLANOS"))
                    mostraPlanos();
            }
            f.findChild<QRadioButton*>(QStringLiteral("RGPesqCli1"))->click();
            digitaTextos(edit, comCuringa(porCliente))
                .mostra(QStringLiteral("clients by name \"MAR%ZU\", sorted by %1").arg(grade->fieldAt(coluna)));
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
