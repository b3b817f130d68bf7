#include "conacesso.h"
#include "campodata.h"
#include "formsapp.h"
#include "principal.h"
#include "database.h"
#include "datagrid.h"
#include "dataset.h"
#include "dialogs.h"
#include "gravalog.h"
#include "rotinas.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

struct ConAcesso : ::testing::Test {
    testsupport::ScratchDir dir;
    void SetUp() override
    {
        Conexao().open(testsupport::freshDatabase(dir));
        dlg::setScripted(true);
        dlg::resetScript();
        DefineColunaPesquisaLog(QString());
        // rows: (user, terminal, date, time, operation, table, key)
        struct Linha { const char* usuario; const char* terminal; QDate data; QTime hora; const char* opcao; const char* tabela; const char* chave; };
        const Linha linhas[] = {
            {"TESTE", "01", QDate(2026, 3, 2), QTime(15, 0), "INC", "Cliente", "00000001"},
            {"teodoro", "10", QDate(2026, 3, 3), QTime(9, 0), "ALT", "Cliente", "00000001"},
            {"ANA", "02", QDate(2026, 3, 4), QTime(8, 0), "PESQ", "Usuario", "ABCDEFGHIJKLMNOPQRST"},
            {"TEREZA", "01", QDate(2026, 3, 5), QTime(7, 0), "EXC", "Ordem", "00000042"},
            {"TEO", "03", QDate(2026, 2, 27), QTime(6, 0), "INC", "Ordem", "00000040"}, // before the period
        };
        for (const Linha& l : linhas) {
            Usuario = l.usuario;
            Terminal = l.terminal;
            FixaRelogio(QDateTime(l.data, l.hora));
            GravaLog(l.opcao, l.tabela, l.chave);
        }
        FixaRelogio(QDateTime(QDate(2026, 3, 20), QTime(12, 0)));
    }
    void TearDown() override
    {
        FixaRelogio({});
        Conexao().close();
    }
    // `n` rows over the first 20 days of the period, the user name an
    // expression of the row number :I
    static void linhasNoPeriodo(int n, const char* usuario)
    {
        execSql(Conexao(), QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                                          "INSERT INTO LOG_USUARIO (CODIGO, OPCAO, TABELA, COD_CAD_TABELA, TERMINAL, "
                                          "DATA, HORA, USUARIO) VALUES (1, 'PESQ', 'Cliente', :I, 5, "
                                          "DATEADD(MOD(:I, 20) DAY TO DATE '2026-03-01'), '11:00', %2); "
                                          "I = I + 1; END END")
                               .arg(n)
                               .arg(QLatin1String(usuario)));
    }
    // A row's values as text, joined by '|'.
    static QString juntos(const QVariantList& linha)
    {
        QStringList campos;
        for (const QVariant& v : linha)
            campos << v.toString();
        return campos.join('|');
    }
    // The rows a search walked by value finds over 27/02 to 10/04, from its
    // start or, with `doFim`, from its end.
    static QStringList porValor(const char* coluna, const char* texto, bool doFim)
    {
        Query q(Conexao(), SqlBlocoPesquisaLog(coluna, texto, ModoPesquisaLog::PorValor, doFim));
        q.bind("PLIT", LiteralPesquisaLog(texto));
        q.bind("PCON", prefixSearch({}, {}, texto).value);
        q.bind("DtaI", QDate(2026, 2, 27));
        q.bind("DtaF", QDate(2026, 4, 10));
        q.bind("PRIMEIRA", 1);
        q.bind("ULTIMA", INT_MAX);
        q.exec();
        QStringList out;
        for (const QVariantList& r : q.rows())
            out << juntos(r);
        return out;
    }
    static QStringList coluna(DataSet* ds, const char* campo)
    {
        QStringList out;
        for (ds->first(); !ds->eof(); ds->next())
            out << ds->field(campo).asString();
        return out;
    }
};

} // namespace

TEST_F(ConAcesso, EachColumnsSearchReadsThePeriodByDateOrWalksItsOwnIndexAndFindsTheRowsOfMarch)
{
    // the rows of 2026-03 (SetUp) that begin with the text, in any case,
    // by the column's own value, worked out by hand
    struct Caso { const char* coluna; const char* texto; QStringList valores; const char* indice; };
    const Caso casos[] = {
        {"USUARIO", "te", {"TEREZA", "TESTE", "teodoro"}, "IX_LOG_USUARIO_USUARIO_DATA"},
        {"USUARIO", "t%o", {"teodoro"}, "IX_LOG_USUARIO_USUARIO_DATA"}, // a typed % as LIKE has it
        {"OPCAO", "e", {"EXC"}, "IX_LOG_OPCAO_DATA"},
        {"TABELA", "c", {"Cliente", "Cliente"}, "IX_LOG_TABELA_DATA"},
        {"COD_CAD_TABELA", "0000004", {"00000042"}, "IX_LOG_COD_CAD_DATA"},
        {"TERMINAL", "1", {"1", "1", "10"}, "IX_LOG_TERMINAL_DATA"},
    };
    using M = ModoPesquisaLog;
    for (const Caso& c : casos) {
        for (M modo : {M::Periodo, M::PorValor, M::PorIndice}) {
            SCOPED_TRACE(std::string(c.coluna) + " " + c.texto + " way " + std::to_string(int(modo)));
            if (modo == M::PorIndice && EscolhaPesquisaLog(c.coluna, c.texto, 90000, true, 1) != M::PorIndice)
                continue;
            const bool bloco = modo == M::PorValor;
            Query q(Conexao(), bloco                  ? SqlBlocoPesquisaLog(c.coluna, c.texto, modo)
                                   : modo == M::PorIndice ? SqlIndicePesquisaLog(c.coluna, c.texto)
                                                          : SqlPesquisaLog(c.coluna, c.texto,
                                                                           "PLAN SORT (LOG_USUARIO INDEX (IX_LOG_USUARIO_DATA))"));
            q.setCapturePlan(true);
            if (modo != M::Periodo)
                q.bind("PLIT", LiteralPesquisaLog(c.texto));
            if (bloco) {
                q.bind("PRIMEIRA", 1);
                q.bind("ULTIMA", 100);
            }
            q.bind("PCON", prefixSearch({}, {}, c.texto).value);
            q.bind("DtaI", QDate(2026, 3, 1));
            q.bind("DtaF", QDate(2026, 3, 31));
            q.exec();
            // the period read through the date index, the column's values
            // walked through its own, or its own walked from the typed
            // beginning with the period's rows told by the date index
            EXPECT_TRUE(q.plan().contains(bloco ? c.indice : "IX_LOG_USUARIO_DATA")) << q.plan().toStdString();
            if (modo == M::PorIndice)
                EXPECT_TRUE(q.plan().contains(QStringLiteral("ORDER ") + c.indice)) << q.plan().toStdString();
            QStringList valores;
            for (int i = 0; i < q.rowCount(); ++i)
                valores << q.value(c.coluna, i).toString();
            EXPECT_EQ(valores, c.valores);
        }
    }
    // only the searchable columns (the name is never put into a statement)
    for (const char* nenhuma : {"", "CODIGO", "DATA", "HORA", "USUARIO; DELETE FROM USUARIO", "NOME"}) {
        EXPECT_EQ(SqlPesquisaLog(nenhuma, "te"), "") << nenhuma;
        EXPECT_EQ(SqlBlocoPesquisaLog(nenhuma, "te", M::PorValor), "") << nenhuma;
        EXPECT_EQ(SqlIndicePesquisaLog(nenhuma, "te"), "") << nenhuma;
    }
}

TEST(ConAcessoSql, ThePeriodAndTheTextChooseHowRowsAreFound)
{
    using M = ModoPesquisaLog;
    struct Caso { const char* coluna; const char* texto; int linhas; bool indices; M modo; int dias = 366; };
    const Caso casos[] = {
        {"USUARIO", "te", 4000, true, M::PorValor},
        {"USUARIO", "te", 3999, true, M::Periodo}, // a small period is read and sorted
        {"USUARIO", "t%e", 4000, true, M::PorValor}, // a wildcard after the first letter
        {"USUARIO", "%te", 4000, true, M::Periodo},  // no beginning to seek
        {"USUARIO", "_e", 4000, true, M::Periodo},
        {"USUARIO", "te", 4000, false, M::Periodo},  // a database without the index
        {"COD_CAD_TABELA", "1", 90000, true, M::PorValor}, // every searched column has its index
        // a record code has few rows in the log: over two months or less
        // its values mostly have none in the period; typed without letters
        // its values are one stretch of its index, walked through, else the
        // period is read
        {"COD_CAD_TABELA", "1", 90000, true, M::PorIndice, 61},
        {"COD_CAD_TABELA", "1%2", 90000, true, M::PorIndice, 1},
        {"COD_CAD_TABELA", "10/2-", 90000, true, M::PorIndice, 1},
        {"COD_CAD_TABELA", "ab", 90000, true, M::Periodo, 61},
        {"COD_CAD_TABELA", "1a", 90000, true, M::Periodo, 61},
        {"COD_CAD_TABELA", "1é", 90000, true, M::Periodo, 61},
        {"COD_CAD_TABELA", "1", 3999, true, M::Periodo, 61},
        {"COD_CAD_TABELA", "1", 90000, false, M::Periodo, 61},
        {"COD_CAD_TABELA", "%1", 90000, true, M::Periodo, 61},
        {"COD_CAD_TABELA", "1", 90000, true, M::PorValor, 62},
        {"OPCAO", "I", 90000, true, M::PorValor, 1},
        {"OPCAO", "I", 90000, true, M::PorValor},
        {"TABELA", "O", 90000, true, M::PorValor},
        {"TERMINAL", "1", 90000, true, M::PorValor},
        {"TERMINAL", "1", 90000, false, M::Periodo},
        {"HORA", "1", 4000, true, M::Periodo},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(EscolhaPesquisaLog(c.coluna, c.texto, c.linhas, c.indices, c.dias), c.modo)
            << c.coluna << " " << c.texto << " " << c.linhas;
    EXPECT_EQ(IndicesPesquisaLog(), (QStringList{"IX_LOG_OPCAO_DATA", "IX_LOG_TABELA_DATA", "IX_LOG_COD_CAD_DATA",
                                                 "IX_LOG_TERMINAL_DATA", "IX_LOG_USUARIO_USUARIO_DATA"}));
    EXPECT_EQ(LiteralPesquisaLog("t%e_"), "t");
    EXPECT_EQ(LiteralPesquisaLog("te"), "te");
    EXPECT_EQ(SqlBlocoPesquisaLog("HORA", "1", M::PorValor), "");
    EXPECT_EQ(SqlBlocoPesquisaLog("USUARIO", "1", M::Periodo), "");
}

TEST_F(ConAcesso, EveryWayOfFindingListsTheSameRowsInTheColumnsOrder)
{
    // more rows around a period of three months, 27/02 to 10/04: values
    // that differ in case, in accents, by a space, one that is the
    // beginning of others, the same value twice, and rows just outside
    struct Linha { const char* usuario; int terminal; QDate data; const char* opcao; const char* tabela; const char* chave; };
    const Linha linhas[] = {
        {"TE", 2, QDate(2026, 3, 10), "Inc", "ordem", "1"},
        {"TE X", 11, QDate(2026, 4, 10), "inc", "Ordem", "10"},
        {"TEX", 100, QDate(2026, 2, 27), "INCLUI", "ORDEM", "abc"},
        {"Te", 2, QDate(2026, 4, 1), "PESQ", "Orçamento", "ABC"},
        {"tÉo", 1, QDate(2026, 3, 31), "alt", "Cliente", "00000042"},
        {"TÉO", 12, QDate(2026, 3, 15), "ALT", "cliente", "0000004"},
        {"TESTE", 1, QDate(2026, 2, 26), "INC", "Ordem", "00000042"},
        {"TEX", 1, QDate(2026, 4, 11), "INC", "Ordem", "00000042"},
        {"TEREZA", 21, QDate(2026, 3, 5), "EXC", "Ordem", "00000042"},
        {"teodoro", 1, QDate(2026, 1, 31), "INC", "Ordem", "00000042"},
    };
    for (const Linha& l : linhas) {
        Query q(Conexao(), "INSERT INTO LOG_USUARIO (CODIGO, OPCAO, TABELA, COD_CAD_TABELA, TERMINAL, DATA, HORA, "
                           "USUARIO) VALUES (1, :O, :T, :C, :N, :D, '10:00', :U)");
        q.bind("O", l.opcao);
        q.bind("T", l.tabela);
        q.bind("C", l.chave);
        q.bind("N", l.terminal);
        q.bind("D", l.data);
        q.bind("U", l.usuario);
        q.exec();
    }
    // the rows of the period beginning with the text in any case, ordered
    // by the column's own value (upper-case letters before lower-case ones,
    // accented after both), worked out by hand
    struct Caso { const char* coluna; const char* texto; QStringList valores; };
    const Caso casos[] = {
        {"USUARIO", "te", {"TE", "TE X", "TEO", "TEREZA", "TEREZA", "TESTE", "TEX", "Te", "teodoro"}},
        {"USUARIO", "té", {"TÉO", "tÉo"}},
        {"USUARIO", "t%o", {"TEO", "TÉO", "teodoro", "tÉo"}},
        {"USUARIO", "x", {}},
        {"OPCAO", "inc", {"INC", "INC", "INCLUI", "Inc", "inc"}},
        {"TABELA", "or", {"ORDEM", "Ordem", "Ordem", "Ordem", "Ordem", "Orçamento", "ordem"}},
        {"TERMINAL", "1", {"1", "1", "1", "10", "11", "12", "100"}},
        {"COD_CAD_TABELA", "0000004", {"0000004", "00000040", "00000042", "00000042", "00000042"}},
        {"COD_CAD_TABELA", "ab", {"ABC", "ABCDEFGHIJKLMNOPQRST", "abc"}},
    };
    using M = ModoPesquisaLog;
    for (const Caso& c : casos) {
        QStringList primeiro;
        for (M modo : {M::Periodo, M::PorValor, M::PorIndice}) {
            // the index walk where a short period's search takes it
            if (modo == M::PorIndice && EscolhaPesquisaLog(c.coluna, c.texto, 90000, true, 1) != M::PorIndice)
                continue;
            const QString sql = modo == M::Periodo    ? SqlPesquisaLog(c.coluna, c.texto)
                : modo == M::PorIndice ? SqlIndicePesquisaLog(c.coluna, c.texto)
                                       : SqlBlocoPesquisaLog(c.coluna, c.texto, modo);
            ASSERT_FALSE(sql.isEmpty()) << c.coluna;
            DataSet ds(Conexao(), sql);
            ds.setReadOnly(true);
            ds.setPageSize(2); // pages end inside and between values
            if (modo == M::PorValor)
                ds.setPageParams("PRIMEIRA", "ULTIMA");
            if (modo != M::Periodo)
                ds.setParam("PLIT", LiteralPesquisaLog(c.texto));
            ds.setParam("PCON", prefixSearch({}, {}, c.texto).value);
            ds.setParam("DtaI", QDate(2026, 2, 27));
            ds.setParam("DtaF", QDate(2026, 4, 10));
            ds.open();
            ds.fetchAll();
            QStringList valores, codigos;
            for (ds.first(); !ds.eof(); ds.next()) {
                valores << ds.field(c.coluna).asString();
                codigos << ds.field("CODIGO").asString();
            }
            EXPECT_EQ(valores, c.valores) << c.coluna << " " << c.texto << " way " << int(modo);
            // each row once, and the same rows every way
            std::sort(codigos.begin(), codigos.end());
            EXPECT_EQ(codigos.removeDuplicates(), 0) << c.coluna << " " << c.texto << " way " << int(modo);
            if (modo == M::Periodo)
                primeiro = codigos;
            EXPECT_EQ(codigos, primeiro) << c.coluna << " " << c.texto << " way " << int(modo);
        }
    }
}

TEST_F(ConAcesso, ASearchWalkedByValueReadFromItsEndGivesExactlyItsRowsInTheReverseOrder)
{
    // rows of 27/02 to 10/04 (and two outside): values that are the
    // beginning of others, a trailing blank (the same value as without it),
    // a blank inside, accents and characters of two, three and four bytes,
    // an empty text, and one value over several days, written out of the
    // days' order and twice on one day
    struct Linha { const char* usuario; int terminal; QDate data; const char* opcao; const char* chave; };
    const Linha linhas[] = {
        {"TE", 2, QDate(2026, 3, 15), "INC", "1"},
        {"TE", 1, QDate(2026, 3, 5), "INCLUI", "10"},
        {"TE", 100, QDate(2026, 3, 10), "inc", "1 2"},
        {"TE ", 11, QDate(2026, 3, 10), "ALT", "100"},
        {"TE X", 1, QDate(2026, 3, 10), "Inc", "12"},
        {"TEA", 10, QDate(2026, 4, 10), "INC X", "2"},
        {"TZ", -1, QDate(2026, 2, 27), "INCA", "1"},
        {"Te", 1, QDate(2026, 3, 1), "ínc", "13"},
        {"TÉ", 12, QDate(2026, 3, 2), "INC", "€1"},
        {"T€", 2, QDate(2026, 3, 3), "IN", "1€"},
        {"T\xF0\x9F\x98\x80", 1, QDate(2026, 3, 4), "INC", "1\xF0\x9F\x98\x80"},
        {"tÉo", 1, QDate(2026, 3, 5), "INC", ""},
        {"T", 1, QDate(2026, 3, 6), "INC", "1"},
        {"", 1, QDate(2026, 3, 6), "", "1"},
        {"U", 1, QDate(2026, 3, 6), "JNC", "3"},
        {"TE", 1, QDate(2026, 2, 26), "INC", "1"},  // before the period
        {"TEA", 1, QDate(2026, 4, 11), "INC", "1"}, // after it
    };
    for (const Linha& l : linhas) {
        Query q(Conexao(), "INSERT INTO LOG_USUARIO (CODIGO, OPCAO, TABELA, COD_CAD_TABELA, TERMINAL, DATA, HORA, "
                           "USUARIO) VALUES (1, :O, 'Ordem', :C, :N, :D, '10:00', :U)");
        q.bind("O", QString::fromUtf8(l.opcao));
        q.bind("C", QString::fromUtf8(l.chave));
        q.bind("N", l.terminal);
        q.bind("D", l.data);
        q.bind("U", QString::fromUtf8(l.usuario));
        q.exec();
    }
    // the matches in the order of the column's index (code points, a value
    // before those it begins), then by date and key, worked out by hand;
    // the fixture's own rows in the period are TEO (27/02), TESTE, teodoro,
    // ANA and TEREZA (02 to 05/03)
    struct Caso { const char* coluna; const char* texto; QStringList valores; };
    const Caso casos[] = {
        {"USUARIO", "t", {"T", "TE", "TE", "TE ", "TE", "TE X", "TEA", "TEO", "TEREZA", "TESTE", "TZ", "Te", "TÉ", "T€",
                          "T\xF0\x9F\x98\x80", "teodoro", "tÉo"}},
        {"USUARIO", "te", {"TE", "TE", "TE ", "TE", "TE X", "TEA", "TEO", "TEREZA", "TESTE", "Te", "teodoro"}},
        {"USUARIO", "te ", {"TE X"}},
        {"USUARIO", "t%o", {"TEO", "teodoro", "tÉo"}},
        {"USUARIO", "x", {}},
        {"OPCAO", "in", {"IN", "INC", "INC", "INC", "INC", "INC", "INC", "INC", "INC X", "INCA", "INCLUI", "Inc", "inc"}},
        {"COD_CAD_TABELA", "1", {"1", "1", "1", "1", "1 2", "10", "100", "12", "13", "1€", "1\xF0\x9F\x98\x80"}},
        {"COD_CAD_TABELA", "€", {"€1"}},
        // by the number, matched by its digits (-1 does not begin with 1)
        {"TERMINAL", "1", {"1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "10", "10", "11", "12", "100"}},
    };
    const auto le = [](DataSet& ds) {
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r) {
            QVariantList campos;
            for (int c = 0; c < ds.fieldCount(); ++c)
                campos << ds.rawValueAt(r, c);
            out << juntos(campos);
        }
        return out;
    };
    for (const Caso& c : casos) {
        const QString sql = SqlBlocoPesquisaLog(c.coluna, c.texto, ModoPesquisaLog::PorValor);
        const QString fim = SqlBlocoPesquisaLog(c.coluna, c.texto, ModoPesquisaLog::PorValor, true);
        ASSERT_FALSE(fim.isEmpty());
        const auto abre = [&](DataSet& ds, bool comFim) {
            ds.setReadOnly(true);
            ds.setPageSize(2);
            ds.setPageParams("PRIMEIRA", "ULTIMA");
            if (comFim)
                ds.setReverseCommandText(fim);
            ds.setParam("PLIT", LiteralPesquisaLog(c.texto));
            ds.setParam("PCON", prefixSearch({}, {}, c.texto).value);
            ds.setParam("DtaI", QDate(2026, 2, 27));
            ds.setParam("DtaF", QDate(2026, 4, 10));
            ds.open();
        };
        // from the start
        DataSet inicio(Conexao(), sql);
        abre(inicio, false);
        inicio.fetchAll();
        QStringList valores;
        for (inicio.first(); !inicio.eof(); inicio.next())
            valores << inicio.field(c.coluna).asString();
        EXPECT_EQ(valores, c.valores) << c.coluna << " " << c.texto;
        const QStringList linhasDoInicio = le(inicio);
        // the reversed statement alone: the same rows, last first
        QStringList doFim = porValor(c.coluna, c.texto, true);
        std::reverse(doFim.begin(), doFim.end());
        EXPECT_EQ(doFim, linhasDoInicio) << c.coluna << " " << c.texto;
        // a list whose end is read first, then walked up to its start
        DataSet lista(Conexao(), sql);
        abre(lista, true);
        lista.last();
        QStringList subindo;
        for (; !lista.bof(); lista.prior())
            subindo.prepend(le(lista).value(lista.recNo() - 1));
        EXPECT_EQ(subindo, linhasDoInicio) << c.coluna << " " << c.texto;
    }
}

TEST_F(ConAcesso, ManyValuesWalkedDownGiveTheRowsWalkedUpReversed)
{
    // 600 rows over the period's days, of texts made of a few characters
    // of one to four bytes and the space, many the beginning of others
    const QStringList letras {"A", "B", "a", "É", "€", "\xF0\x9F\x98\x80", " ", "0", "1"};
    quint32 semente = 12345;
    const auto sorteia = [&semente](int n) {
        semente = semente * 1103515245u + 12345u;
        return int((semente >> 16) % quint32(n));
    };
    {
        Transaction tr(Conexao());
        Query q(Conexao(), "INSERT INTO LOG_USUARIO (CODIGO, OPCAO, TABELA, COD_CAD_TABELA, TERMINAL, DATA, HORA, "
                           "USUARIO) VALUES (1, 'INC', 'Ordem', :C, :N, :D, '10:00', :U)", &tr);
        for (int i = 0; i < 600; ++i) {
            QString usuario, chave;
            for (int k = 1 + sorteia(5); k > 0; --k)
                usuario += letras[sorteia(int(letras.size()))];
            for (int k = 1 + sorteia(7); k > 0; --k)
                chave += letras[sorteia(int(letras.size()))];
            q.bind("C", chave);
            q.bind("N", sorteia(30) - 5);
            q.bind("D", QDate(2026, 2, 20).addDays(sorteia(60)));
            q.bind("U", usuario.left(20));
            q.exec();
        }
        tr.commit();
    }
    struct Caso { const char* coluna; const char* texto; };
    const Caso casos[] = {{"USUARIO", "a"}, {"USUARIO", "É"}, {"USUARIO", "a a"}, {"USUARIO", "a%1"},
                          {"COD_CAD_TABELA", "1"}, {"COD_CAD_TABELA", "\xF0\x9F\x98\x80"}, {"COD_CAD_TABELA", "0 1"},
                          {"TERMINAL", "1"}, {"TERMINAL", "-"}};
    for (const Caso& c : casos) {
        const QStringList subindo = porValor(c.coluna, c.texto, false);
        QStringList descendo = porValor(c.coluna, c.texto, true);
        std::reverse(descendo.begin(), descendo.end());
        EXPECT_EQ(descendo, subindo) << c.coluna << " " << c.texto;
        // the same rows as the period's statement finds
        Query q(Conexao(), SqlPesquisaLog(c.coluna, c.texto));
        q.bind("PCON", prefixSearch({}, {}, c.texto).value);
        q.bind("DtaI", QDate(2026, 2, 27));
        q.bind("DtaF", QDate(2026, 4, 10));
        q.exec();
        QStringList doPeriodo;
        for (const QVariantList& r : q.rows())
            doPeriodo << juntos(r);
        QStringList ordenadas = subindo;
        std::sort(ordenadas.begin(), ordenadas.end());
        std::sort(doPeriodo.begin(), doPeriodo.end());
        EXPECT_EQ(ordenadas, doPeriodo) << c.coluna << " " << c.texto;
        EXPECT_FALSE(subindo.isEmpty() && c.coluna != QLatin1String("TERMINAL")) << c.coluna << " " << c.texto;
    }
}

TEST_F(ConAcesso, ShowsTheLogAndSearchesThePeriod)
{
    TFrmConAcesso f(nullptr);
    EXPECT_EQ(f.windowTitle(), "Consulta Acessos");
    f.show();
    DataSet* ds = f.dataSet();
    EXPECT_EQ(ds->recordCount(), 5);
    auto* ini = f.findChild<CampoData*>("DtaIni");
    auto* fim = f.findChild<CampoData*>("DtaFim");
    EXPECT_EQ(ini->date(), QDate(2026, 3, 1));
    EXPECT_EQ(fim->date(), QDate(2026, 3, 20));
    auto* grid = f.findChild<DataGrid*>("dgConsulta");
    EXPECT_EQ(grid->gridModel()->headerData(7, Qt::Horizontal, Qt::DisplayRole).toString(), "Usuário");
    EXPECT_EQ(grid->gridModel()->data(grid->gridModel()->index(0, 0), Qt::DisplayRole).toString(), "000000001");
    // the 20-character key is kept whole
    EXPECT_TRUE(coluna(ds, "COD_CAD_TABELA").contains("ABCDEFGHIJKLMNOPQRST"));

    f.btPesquisaClick(); // the period, ordered by time then date
    EXPECT_EQ(coluna(ds, "USUARIO"), (QStringList{"TEREZA", "ANA", "teodoro", "TESTE"}));

    // an inverted period warns and keeps the list
    ini->setDate(QDate(2026, 3, 4));
    fim->setDate(QDate(2026, 3, 3));
    f.btPesquisaClick();
    EXPECT_EQ(dlg::lastMessage().text, "Data Inicial > Data Final ! ! ! !");
    EXPECT_EQ(dlg::lastMessage().caption, "Atenção");
    EXPECT_EQ(dlg::lastMessage().flags, 48);
    EXPECT_EQ(ds->recordCount(), 4);
}

TEST_F(ConAcesso, TitleChoosesTheSearchColumn)
{
    TFrmConAcesso f(nullptr);
    f.show();
    DataSet* ds = f.dataSet();
    auto* ed = f.findChild<QLineEdit*>("EdPesquisa");
    auto* grid = f.findChild<DataGrid*>("dgConsulta");

    // typing before a column is chosen does nothing
    ed->setText("te");
    EXPECT_EQ(ds->recordCount(), 5);
    EXPECT_TRUE(dlg::shownMessages().isEmpty());

    grid->clickTitle(7); // "Usuário": the whole period, by time then date
    EXPECT_EQ(ColunaPesquisaLog(), "USUARIO");
    EXPECT_EQ(f.findChild<QLabel*>("Pesquisa")->text(), "USUARIO");
    EXPECT_EQ(coluna(ds, "USUARIO"), (QStringList{"TEREZA", "ANA", "teodoro", "TESTE"}));

    ed->clear();
    ed->setText("t");
    ed->setText("te"); // begins with TE in any case, ordered by user name
    EXPECT_EQ(coluna(ds, "USUARIO"), (QStringList{"TEREZA", "TESTE", "teodoro"}));
    ed->clear(); // an empty text leaves the list
    EXPECT_EQ(ds->recordCount(), 3);

    grid->clickTitle(4); // "Terminal": compared as text, 1 finds 10 as well
    ed->setText("1");
    EXPECT_EQ(coluna(ds, "TERMINAL"), (QStringList{"1", "1", "10"}));

    grid->clickTitle(0); // "Código" cannot be searched: typing does nothing
    ed->setText("0");
    EXPECT_EQ(ds->recordCount(), 4);
    EXPECT_TRUE(dlg::shownMessages().isEmpty());
}

TEST_F(ConAcesso, ALongLogIsSearchedValueByValueAndScrolledToTheEnd)
{
    // enough rows in the period for the search to walk the values
    // 120 TECNICO among them
    linhasNoPeriodo(4200, "IIF(:I < 120, 'TECNICO', 'ZILDA')");
    TFrmConAcesso f(nullptr);
    f.show();
    DataSet* ds = f.dataSet();
    auto* grid = f.findChild<DataGrid*>("dgConsulta");
    auto* ed = f.findChild<QLineEdit*>("EdPesquisa");
    grid->clickTitle(7);
    ed->setFocus();
    QTest::keyClicks(ed, "te");
    EXPECT_TRUE(ds->commandText().startsWith("EXECUTE BLOCK"));
    // the rows on screen and a little more (the grid sees the list goes
    // on), not a whole page
    EXPECT_GT(grid->gridModel()->rowCount(), testsupport::rowsInView(*grid));
    EXPECT_LT(grid->gridModel()->rowCount(), kLinhasPorPagina);
    grid->setFocus();
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(grid, Qt::Key_PageDown);
    QStringList esperadas;
    for (int i = 0; i < 120; ++i)
        esperadas << "TECNICO";
    esperadas << "TEREZA" << "TESTE" << "teodoro";
    EXPECT_EQ(grid->gridModel()->rowCount(), 123);
    EXPECT_EQ(coluna(ds, "USUARIO"), esperadas);

    // a wildcard after the first letter
    ed->setFocus();
    ed->selectAll();
    QTest::keyClicks(ed, "t%o");
    ds->fetchAll();
    esperadas = esperadas.mid(0, 120) << "teodoro";
    EXPECT_EQ(coluna(ds, "USUARIO"), esperadas);

    // Ctrl+End reads the end of the search, not the rows before it
    ed->selectAll();
    QTest::keyClicks(ed, "te");
    grid->setFocus();
    const qint64 antes = Query::rowsFetched();
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_LT(Query::rowsFetched() - antes, 100);
    const int n = ds->recordCount();
    ASSERT_GE(n, 3);
    EXPECT_EQ(ds->recNo(), n);
    EXPECT_EQ(ds->rawValueAt(n - 3, ds->fieldIndex("USUARIO")).toString(), "TEREZA");
    EXPECT_EQ(ds->rawValueAt(n - 2, ds->fieldIndex("USUARIO")).toString(), "TESTE");
    EXPECT_EQ(ds->rawValueAt(n - 1, ds->fieldIndex("USUARIO")).toString(), "teodoro");

    // a text longer than any value finds nothing, and says nothing
    ed->setFocus();
    ed->selectAll();
    QTest::keyClicks(ed, QString(40, 'T'));
    EXPECT_EQ(ds->recordCount(), 0);
    EXPECT_TRUE(dlg::shownMessages().isEmpty());
}

TEST_F(ConAcesso, ALongPeriodIsListedAndSearchedThroughItsRowsUnderTheHourglass)
{
    TFrmConAcesso f(nullptr);
    f.show();
    DataSet* ds = f.dataSet();
    auto* grid = f.findChild<DataGrid*>("dgConsulta");
    auto* ed = f.findChild<QLineEdit*>("EdPesquisa");
    // the cursor over the program while each list is read
    QList<bool> espera;
    QObject::connect(ds, &DataSet::stateChanged, [&] {
        if (ds->isOpen())
            espera << (QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor);
    });
    // a short period: no hourglass
    f.btPesquisaClick();
    grid->clickTitle(7);
    ed->setFocus();
    QTest::keyClicks(ed, "%e");
    EXPECT_EQ(espera, (QList<bool>{false, false, false, false}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // a long one: the hourglass while the server reads the period's rows
    // for a text with no beginning ("%", "%e"), not while the period is
    // listed in order through its index (search button, title) nor while
    // the values are walked ("t")
    linhasNoPeriodo(4200, "'TECNICO'");
    f.findChild<CampoData*>("DtaIni")->setDate(QDate(2026, 3, 2));
    espera.clear();
    f.btPesquisaClick();
    grid->clickTitle(7);
    ed->selectAll();
    QTest::keyClicks(ed, "%e");
    ed->selectAll();
    QTest::keyClicks(ed, "t");
    EXPECT_EQ(espera, (QList<bool>{false, false, true, true, false}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ConAcesso, ARecordCodeTypedInDigitsOverAShortLongPeriodWalksItsIndexFromTheTypedBeginning)
{
    // 4,500 rows over the first 20 days of March, record codes 0 to 4499
    linhasNoPeriodo(4500, "'TECNICO'");
    TFrmConAcesso f(nullptr);
    f.show();
    QStringList planos;
    Query::setPlanObserver([&](const QString&, const QString& plano) { planos << plano; });
    f.findChild<CampoData*>("DtaIni")->setDate(QDate(2026, 3, 1));
    f.findChild<CampoData*>("DtaFim")->setDate(QDate(2026, 3, 31));
    f.btPesquisaClick();
    f.findChild<DataGrid*>("dgConsulta")->clickTitle(3);
    auto* ed = f.findChild<QLineEdit*>("EdPesquisa");
    ed->setFocus();
    planos.clear();
    QTest::keyClicks(ed, "12");
    Query::setPlanObserver({});
    EXPECT_TRUE(planos.filter("ORDER IX_LOG_COD_CAD_DATA INDEX (IX_LOG_USUARIO_DATA)").size() >= 1)
        << planos.join('\n').toStdString();
    // 12, 120 to 129 and 1200 to 1299, by the code as text
    DataSet* ds = f.dataSet();
    ds->fetchAll();
    const QStringList codigos = coluna(ds, "COD_CAD_TABELA");
    ASSERT_EQ(codigos.size(), 111);
    EXPECT_EQ(codigos.mid(0, 4), (QStringList{"12", "120", "1200", "1201"}));
    EXPECT_EQ(codigos.last(), "1299"); // after 129, which begins it
    for (int i = 1; i < codigos.size(); ++i)
        EXPECT_LT(codigos[i - 1], codigos[i]);
}

TEST_F(ConAcesso, ARowCommittedByAnotherWorkstationWhileTheViewerIsOpenIsFoundByTheNextSearch)
{
    TFrmConAcesso f(nullptr);
    f.show();
    f.btPesquisaClick();
    f.findChild<DataGrid*>("dgConsulta")->clickTitle(7);
    auto* ed = f.findChild<QLineEdit*>("EdPesquisa");
    ed->setFocus();
    QTest::keyClicks(ed, "zu");
    EXPECT_EQ(f.dataSet()->recordCount(), 0);
    {
        // another workstation saves, its log row in the save's transaction
        Connection outra;
        outra.open(Conexao().database());
        Transaction tr(outra);
        execSql(outra, "INSERT INTO LOG_USUARIO (CODIGO, OPCAO, TABELA, COD_CAD_TABELA, TERMINAL, DATA, HORA, USUARIO) "
                       "VALUES (1, 'INC', 'Ordem', '7', 2, DATE '2026-03-10', '10:00', 'ZULEIDE')", {}, &tr);
        tr.commit();
    }
    ed->selectAll();
    QTest::keyClicks(ed, "zu");
    EXPECT_EQ(coluna(f.dataSet(), "USUARIO"), QStringList{"ZULEIDE"});
}

TEST_F(ConAcesso, APeriodIsTakenForAsLongAsItIsHoweverItsRowsWereWritten)
{
    // 4,200 rows over 1 to 20 April written day after day, and 4,200 over
    // 1 to 20 May written from the 20th back (a workstation's clock): the
    // keys of a period tell its length in April, not in May, where the
    // period is counted
    for (const char* data : {"DATEADD(:I / 210 DAY TO DATE '2026-04-01')", "DATEADD(19 - :I / 210 DAY TO DATE '2026-05-01')"})
        execSql(Conexao(), QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 4200) DO BEGIN "
                                          "INSERT INTO LOG_USUARIO (CODIGO, OPCAO, TABELA, TERMINAL, DATA, HORA, USUARIO) "
                                          "VALUES (1, 'PESQ', 'Cliente', 5, %1, '11:00', 'ZILDA'); I = I + 1; END END")
                               .arg(QLatin1String(data)));
    TFrmConAcesso f(nullptr);
    f.show();
    auto* ini = f.findChild<CampoData*>("DtaIni");
    auto* fim = f.findChild<CampoData*>("DtaFim");
    auto* ed = f.findChild<QLineEdit*>("EdPesquisa");
    f.findChild<DataGrid*>("dgConsulta")->clickTitle(7);
    const struct {
        QDate ini, fim;
        bool porValor; // 4,000 rows or more: the walk by value
        int linhas;
    } casos[] = {
        {QDate(2026, 4, 1), QDate(2026, 4, 20), true, 4200},
        {QDate(2026, 4, 1), QDate(2026, 4, 10), false, 2100},
        {QDate(2026, 5, 1), QDate(2026, 5, 20), true, 4200},
        {QDate(2026, 5, 11), QDate(2026, 5, 20), false, 2100},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ini.toString().toStdString() + " " + c.fim.toString().toStdString());
        ini->setDate(c.ini);
        fim->setDate(c.fim);
        f.btPesquisaClick();
        ed->setFocus();
        ed->selectAll();
        QTest::keyClicks(ed, "zi");
        EXPECT_EQ(f.dataSet()->commandText().startsWith("EXECUTE BLOCK"), c.porValor);
        f.dataSet()->fetchAll();
        EXPECT_EQ(f.dataSet()->recordCount(), c.linhas);
    }
}

TEST_F(ConAcesso, ADatabaseWithoutTheNewIndexesIsSearchedThroughThePeriod)
{
    linhasNoPeriodo(4200, "'ZILDA'");
    execSql(Conexao(), "DROP INDEX IX_LOG_USUARIO_USUARIO_DATA");
    TFrmConAcesso f(nullptr);
    f.show();
    f.findChild<DataGrid*>("dgConsulta")->clickTitle(7);
    auto* ed = f.findChild<QLineEdit*>("EdPesquisa");
    ed->setFocus();
    QTest::keyClicks(ed, "te");
    EXPECT_TRUE(f.dataSet()->commandText().startsWith("Select"));
    EXPECT_EQ(coluna(f.dataSet(), "USUARIO"), (QStringList{"TEREZA", "TESTE", "teodoro"}));
    // the other columns keep their own indexes and walk their values
    f.findChild<DataGrid*>("dgConsulta")->clickTitle(1); // Operação
    ed->setFocus();
    ed->selectAll();
    QTest::keyClicks(ed, "x");
    EXPECT_TRUE(f.dataSet()->commandText().startsWith("EXECUTE BLOCK")) << f.dataSet()->commandText().toStdString();
}

TEST_F(ConAcesso, ATextLongerThanTheColumnFindsNothing)
{
    TFrmConAcesso f(nullptr);
    f.show();
    f.findChild<DataGrid*>("dgConsulta")->clickTitle(7);
    auto* ed = f.findChild<QLineEdit*>("EdPesquisa");
    ed->setFocus();
    QTest::keyClicks(ed, QString(25, 'T'));
    EXPECT_EQ(f.dataSet()->recordCount(), 0);
    EXPECT_TRUE(dlg::shownMessages().isEmpty());
}

TEST_F(ConAcesso, SearchColumnSurvivesReopening)
{
    {
        TFrmConAcesso f(nullptr);
        f.show();
        f.findChild<DataGrid*>("dgConsulta")->clickTitle(1); // "Operação"
    }
    TFrmConAcesso g(nullptr);
    g.show();
    EXPECT_EQ(g.findChild<QLabel*>("Pesquisa")->text(), "OPCAO");
    g.findChild<QLineEdit*>("EdPesquisa")->setText("inc");
    EXPECT_EQ(coluna(g.dataSet(), "OPCAO"), (QStringList{"INC"}));
}

TEST_F(ConAcesso, F8OnTheMainWindowOpensTheViewer)
{
    QFile ini(dir.file("Banco.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write(QStringLiteral("[TARNELO]\r\nCAMINHO=%1\r\nEMP=N\r\nTERMINAL=01\r\n").arg(Conexao().database()).toUtf8());
    ini.close();
    qputenv("ORDEMSERVICO_INI", ini.fileName().toUtf8());
    RegistraFormsApp();
    TFrmPrincipal::setLogin(nullptr); // the first-run manager, without the login form
    TFrmPrincipal w;
    w.FormCreate();
    w.show();
    EXPECT_TRUE(w.item("Configurao1")->isVisible());
    int linhas = -1;
    dlg::queueModal([&linhas](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Consulta Acessos");
        linhas = static_cast<TFrmConAcesso*>(d)->dataSet()->recordCount();
    });
    QShortcutEvent atalho(QKeySequence(Qt::Key_F8), 0);
    QApplication::sendEvent(w.findChild<QShortcut*>("AtalhoF8"), &atalho);
    EXPECT_EQ(linhas, 5);
    qunsetenv("ORDEMSERVICO_INI");
    w.Sair();
}

TEST_F(ConAcesso, RowsOfOneSecondOrOneValueComeByTheirKeyFromEitherEnd)
{
    // 300 rows more on 10/03 at 23:00, operation ALT: keys 6 to 305 after
    // the fixture's five
    execSql(Conexao(), "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 300) DO BEGIN "
                       "INSERT INTO LOG_USUARIO (CODIGO, OPCAO, TABELA, COD_CAD_TABELA, TERMINAL, DATA, HORA, USUARIO) "
                       "VALUES (1, 'ALT', 'Ordem', :I, 5, DATE '2026-03-10', '23:00', 'ZE'); I = I + 1; END END");
    TFrmConAcesso f(nullptr);
    f.show();
    DataSet* ds = f.dataSet();
    auto* grid = f.findChild<DataGrid*>("dgConsulta");
    const auto ultimas = [&] {
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        const int n = ds->recordCount();
        return QList<int>{ds->rawValueAt(n - 2, ds->fieldIndex("CODIGO")).toInt(),
                          ds->rawValueAt(n - 1, ds->fieldIndex("CODIGO")).toInt()};
    };
    const auto subindo = [&] {
        QList<int> codigos;
        for (; !ds->bof(); ds->prior())
            codigos.prepend(int(ds->field("CODIGO").asInteger()));
        return codigos;
    };
    // the period by time, date and key: the 300 last, by key
    f.btPesquisaClick();
    EXPECT_EQ(ultimas(), (QList<int>{304, 305}));
    QList<int> codigos = subindo();
    EXPECT_EQ(codigos.size(), 304);
    EXPECT_EQ(codigos.mid(4), [] { QList<int> l; for (int c = 6; c <= 305; ++c) l << c; return l; }());
    // searched by the operation over a short period: ALT's 301 rows by key
    grid->clickTitle(1);
    auto* ed = f.findChild<QLineEdit*>("EdPesquisa");
    ed->setFocus();
    QTest::keyClicks(ed, "alt");
    EXPECT_FALSE(ds->commandText().startsWith("EXECUTE BLOCK"));
    EXPECT_EQ(ultimas(), (QList<int>{304, 305}));
    codigos = subindo();
    EXPECT_EQ(codigos.size(), 301);
    EXPECT_TRUE(std::is_sorted(codigos.begin(), codigos.end()));
}

TEST_F(ConAcesso, ALongPeriodIsTheWholeRowsListFromEitherEndAndFromAnywhereThroughItsIndexOrSorted)
{
    // 12,000 rows more over the period's first 20 days at 97 times of day
    // (its middle is further than DataSet::SaltoMinimo from both ends): many
    // rows share a time and a date, and come by their key
    execSql(Conexao(), "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 12000) DO BEGIN "
                       "INSERT INTO LOG_USUARIO (CODIGO, OPCAO, TABELA, COD_CAD_TABELA, TERMINAL, DATA, HORA, USUARIO) "
                       "VALUES (1, IIF(MOD(:I, 3) = 0, 'INC', 'ALT'), 'Ordem', :I, MOD(:I, 7), "
                       "DATEADD(MOD(:I * 7, 20) DAY TO DATE '2026-03-01'), "
                       "DATEADD(MOD(:I * 13, 97) MINUTE TO TIME '08:00'), 'U' || MOD(:I, 11)); I = I + 1; END END");
    // the list as the statement that names every column of the row gives it
    QStringList esperadas;
    {
        Query q(Conexao(), "Select * from LOG_USUARIO where DATA >= :DtaIni and DATA <= :DtaFim "
                           "order by HORA,DATA,CODIGO");
        q.bind("DtaIni", QDate(2026, 3, 1));
        q.bind("DtaFim", QDate(2026, 3, 20));
        q.exec();
        for (const QVariantList& r : q.rows())
            esperadas << juntos(r);
    }
    ASSERT_EQ(esperadas.size(), 12004);
    // read in order through the period's index, then, in a database
    // without it, sorted by the server
    for (bool indice : {true, false}) {
        SCOPED_TRACE(indice ? "through the index" : "sorted by the server");
        if (!indice) {
            execSql(Conexao(), "DROP INDEX IX_LOG_HORA_DATA_COD_DESC");
            execSql(Conexao(), "DROP INDEX IX_LOG_HORA_DATA_COD");
        }
        TFrmConAcesso f(nullptr);
        f.show();
        DataSet* ds = f.dataSet();
        auto* grid = f.findChild<DataGrid*>("dgConsulta");
        const auto linha = [&](int r) {
            QVariantList campos;
            for (int c = 0; c < ds->fieldCount(); ++c)
                campos << ds->rawValueAt(r, c);
            return juntos(campos);
        };
        // from the top, every column of every row
        f.btPesquisaClick();
        EXPECT_EQ(ds->commandText().contains("ORDER IX_LOG_HORA_DATA_COD"), indice) << ds->commandText().toStdString();
        ds->fetchAll();
        QStringList lidas;
        for (int r = 0; r < ds->recordCount(); ++r)
            lidas << linha(r);
        EXPECT_EQ(lidas, esperadas);
        // from the end, walking up
        f.btPesquisaClick();
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        lidas.clear();
        for (; !ds->bof(); ds->prior())
            lidas.prepend(linha(ds->recNo() - 1));
        EXPECT_EQ(lidas, esperadas);
        // its end read, then dragged to the middle: the rows shown there are
        // rows of the list in its order, one after the other
        f.btPesquisaClick();
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
        testsupport::arrasta(grid->verticalScrollBar(), grid->verticalScrollBar()->maximum() / 2);
        for (int i = 0; grid->readingRows() && i < 100; ++i)
            QCoreApplication::processEvents();
        const int topo = grid->rowAt(0);
        ASSERT_GT(topo, DataSet::SaltoMinimo);
        ASSERT_TRUE(ds->rowLoaded(topo));
        EXPECT_GT(ds->seekRows(), 0); // read from a value there
        const qsizetype onde = esperadas.indexOf(linha(topo));
        ASSERT_GT(onde, DataSet::SaltoMinimo);
        for (int i = 1; i < testsupport::rowsInView(*grid) && topo + i < ds->recordCount(); ++i)
            EXPECT_EQ(linha(topo + i), esperadas.value(onde + i)) << i;
    }
}
