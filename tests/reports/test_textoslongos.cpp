// Every business report made with the band report engine shows the values
// of its fields whole when they fill the whole field: each text field holds
// as many characters as its column in the database (upper-case words, as the
// program stores them), and every word of it must be in the report's PDF.

#include "impfecos.h"
#include "impressaofechamento.h"
#include "imprecavulso.h"
#include "relatorioteste.h"
#include "relcaixa.h"
#include "relcliente.h"
#include "relordem.h"

#include <QRegularExpression>

namespace {

// Upper-case words of four letters and a blank, `tamanho` characters in
// all, every word its own ("KABO KBBO ..."): `marca` starts each word, so
// that the words of different fields differ.
QString longo(QChar marca, int tamanho)
{
    // Builds four-letter words from the mark, the counter's letter and the counter's letter of
    // 26s, then 'O', joined by blanks until the length is reached; the word for k is mark, 'A' + k
    // % 26, 'A' + k / 26 % 26, 'O'. For marca 'K' and tamanho 8: k = 0 gives "KAAO" (4 chars), k =
    // 1 gives "KAAO KBAO" (9), left(8) cuts it to "KAAO KBA". So the last word may be a fragment,
    // and when the cut lands after a blank, trimmed() drops it: tamanho 5 gives "KAAO", 4
    // characters.
    QString s;
    for (int k = 0; s.size() < tamanho; ++k) {
        QString palavra = QString(marca) + QChar('A' + k % 26) + QChar('A' + (k / 26) % 26) + QLatin1Char('O');
        if (!s.isEmpty())
            s += QLatin1Char(' ');
        s += palavra;
    }
    return s.left(tamanho).trimmed();
}

// Fills every column with a value as long as the column and records each one in valores. Tests
// read valores by position (6 is NOMECLI, 10 is STATUS), so the order of the guarda calls below is
// part of the fixture.
struct TextosLongos : RelatorioTeste {
    // field -> value, for the checks
    QList<QPair<QString, QString>> valores;

    // Returns its argument, so a value can be recorded and bound in the same expression. The
    // bindings are braced lists, which C++ evaluates left to right, so valores follows the textual
    // order.
    QString guarda(const QString& campo, const QString& valor)
    {
        valores.append({campo, valor});
        return valor;
    }

    void SetUp() override
    {
        RelatorioTeste::SetUp();
        // The company heading fields that every report with a heading is checked for (see
        // empresa()).
        sql("UPDATE CONFIGURACAO SET NOMEMP = :A, NOMEFAN = :B, ENDEMP = :C, BAIRROEMP = :D, CIDADEEMP = :E, "
            "UFEMP = 'SP', TEL01EMP = :F",
            {{"A", guarda("NOMEMP", longo('N', 40))},
             {"B", guarda("NOMEFAN", longo('F', 40))},
             {"C", guarda("ENDEMP", longo('E', 80))},
             {"D", guarda("BAIRROEMP", longo('B', 20))},
             {"E", guarda("CIDADEEMP", longo('C', 20))},
             {"F", guarda("TEL01EMP", "(019)98765-4321")}});
        // The ULTIMACOMPRA date and the ULTORDEM number are what ClientList looks for, as
        // 29/02/2024 and 87654321.
        sql("insert into CLIENTE (CLIENTE, NOMECLI, ENDERECOCLI, BAIRROCLI, TELEFONE01CLI, ULTIMACOMPRA, ULTORDEM) "
            "values (12345678, :N, :E, :B, :T, '2024-02-29', 87654321)",
            {{"N", guarda("NOMECLI", longo('M', 60))},
             {"E", guarda("ENDERECOCLI", longo('R', 80))},
             {"B", guarda("BAIRROCLI", longo('J', 20))},
             {"T", guarda("TELEFONE01CLI", "(19)9876-5432")}});
        // VALORTOT and the item amounts below use the widest value the tests format,
        // 9999999999999.99.
        sql("insert into ORDEM (ORDEM, CLIENTE, DATAENTRADA, DATASOLUCAO, CONCLUIDO, STATUS, APARELHO, TECNICO, "
            "PROBLEMA, VALORTOT) values (98765432, 12345678, '2024-03-01', '2024-03-04', 'NAO', :S, :A, :T, :P, "
            "9999999999999.99)",
            {{"S", guarda("STATUS", longo('S', 10))},
             {"A", guarda("APARELHO", longo('A', 25))},
             {"T", guarda("TECNICO", longo('T', 20))},
             {"P", guarda("PROBLEMA", longo('P', 200))}});
        sql("insert into ORDEMDET (CODORDEM, CODPRODUTO, DESCPRODUTO, QUANTIDADE, VALORUNI, VALORTOTAL) "
            "values (98765432, :C, :D, 9999, 9999999999999.99, 9999999999999.99)",
            {{"C", guarda("CODPRODUTO", longo('K', 8).remove(' '))}, {"D", guarda("DESCPRODUTO", longo('D', 40))}});
        // a short row after each long one: the long row pushes it down
        sql("insert into CLIENTE (CLIENTE, NOMECLI, TELEFONE01CLI) values (2, 'ZECA', '(19)1234-5678')");
        // A second order of the same client with the same status: longo always returns the same
        // string for the same arguments, so it matches STATUS without being recorded.
        sql("insert into ORDEM (ORDEM, CLIENTE, DATAENTRADA, CONCLUIDO, STATUS, APARELHO, TECNICO, PROBLEMA) "
            "values (98765433, 12345678, '2024-03-02', 'NAO', :S, 'RADIO', 'ZE', 'CHIA')",
            {{"S", longo('S', 10)}});
        // A second item of the long order, so the FUSIVEL row follows the long DESCPRODUTO row.
        sql("insert into ORDEMDET (CODORDEM, CODPRODUTO, DESCPRODUTO, QUANTIDADE, VALORUNI, VALORTOTAL) "
            "values (98765432, 'Z1', 'FUSIVEL', 1, 1, 1)");
        // Fills the free receipt. Its VALOR, 4294967295.99, is the amount FreeReceipt expects in
        // figures and in words.
        sql("insert into RECIBO (CODIGO, CLIENTE, VALOR, HISTORICO, DATA, HORA, USUARIO, OBSERVACAO) "
            "values (987654, :C, 4294967295.99, :H, '2024-03-05', '14:07:09', 'MARIA', :O)",
            {{"C", guarda("RECIBO.CLIENTE", longo('L', 40))},
             {"H", guarda("HISTORICO", longo('H', 100))},
             {"O", guarda("OBSERVACAO", longo('O', 300))}});
    }

    // The words of `valor` that the text of the last run lacks.
    QStringList faltam(const QString& valor) const
    {
        // Compares whole words, so a word cut short or run into its neighbour in the report's text
        // counts as missing. An empty value lacks nothing.
        const QStringList palavras = texto().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        QStringList fora;
        for (const QString& p : valor.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (!palavras.contains(p))
                fora << p;
        return fora;
    }

    // Words of the last run printed over one another: "a / b" for each pair.
    QStringList sobrepostas() const
    {
        // A word's page, its box as pdftotext reports it (top-left xMin,yMin to bottom-right
        // xMax,yMax) and its text.
        struct Palavra {
            int pagina;
            QRectF caixa;
            QString texto;
        };
        QList<Palavra> palavras;
        const QString pdf = execucoes.last().pdf;
        // Matches the <word> elements of pdftotext's -bbox XHTML output.
        static const QRegularExpression re(QStringLiteral(
            "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
        // Runs pdftotext once per page, with -f and -l set to that page, so that each box can be
        // tagged with its page.
        for (int p = 1; p <= pdfPageCount(pdf); ++p) {
            const QString xml = runTool(QStringLiteral("pdftotext"),
                                        {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(p),
                                         QStringLiteral("-l"), QString::number(p), pdf, QStringLiteral("-")});
            for (auto it = re.globalMatch(xml); it.hasNext();) {
                const auto m = it.next();
                const QRectF r(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                               QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
                // a point of slack on every side: neighbouring lines may touch
                palavras.append({p, r.adjusted(1, 1, -1, -1), m.captured(5)});
            }
        }
        // Without words the overlap check would pass with nothing to compare.
        EXPECT_FALSE(palavras.isEmpty());
        QStringList fora;
        // Compares every pair of words on the same page, one time each (j > i). Each pair that
        // overlaps is reported by its two texts.
        for (int i = 0; i < palavras.size(); ++i)
            for (int j = i + 1; j < palavras.size(); ++j)
                if (palavras[i].pagina == palavras[j].pagina && palavras[i].caixa.intersects(palavras[j].caixa))
                    fora << palavras[i].texto + QStringLiteral(" / ") + palavras[j].texto;
        return fora;
    }

    // Fails the test and lists every overlapping pair of words.
    void semSobreposicao() const
    {
        const QStringList o = sobrepostas();
        EXPECT_TRUE(o.isEmpty()) << "printed over one another: " << o.join(QStringLiteral(", ")).toStdString();
    }

    // Every field named is whole in the last run.
    void inteiros(const QStringList& campos) const
    {
        // A field may be recorded more than once; every entry with that name is checked. achou
        // catches a name that was never recorded, which would otherwise pass silently.
        for (const QString& campo : campos) {
            bool achou = false;
            for (const auto& [nome, valor] : valores) {
                if (nome != campo)
                    continue;
                achou = true;
                const QStringList f = faltam(valor);
                EXPECT_TRUE(f.isEmpty()) << campo.toStdString() << " lacks " << f.join(' ').toStdString();
            }
            EXPECT_TRUE(achou) << campo.toStdString();
        }
    }

    // The whole of March 2024, as dates and as the dd/MM/yyyy strings the report shows.
    static Periodo marco()
    {
        return {QDate(2024, 3, 1), QDate(2024, 3, 31), QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024")};
    }
    // The company heading fields that SetUp records.
    static const QStringList& empresa()
    {
        static const QStringList c{"NOMEMP", "NOMEFAN", "ENDEMP", "BAIRROEMP", "CIDADEEMP", "TEL01EMP"};
        return c;
    }
};

} // namespace

TEST_F(TextosLongos, ClientList)
{
    // The client list runs once, in preview; execucoes holds each run with its PDF.
    TFrmRelCliente::Visualiza(nullptr);
    ASSERT_EQ(execucoes.size(), 1);
    semSobreposicao();
    inteiros(empresa());
    inteiros({"NOMECLI", "TELEFONE01CLI"});
    // The client code and ULTORDEM are checked as plain digits; ULTIMACOMPRA, stored as
    // 2024-02-29, is checked as 29/02/2024.
    EXPECT_TRUE(texto().contains("12345678"));
    EXPECT_TRUE(texto().contains("87654321"));
    EXPECT_TRUE(texto().contains("29/02/2024"));
    // The short client that follows the long row.
    EXPECT_TRUE(texto().contains("ZECA"));
}

TEST_F(TextosLongos, OrdersOfAClient)
{
    // Retorno is set before the report is built, the way the options form would leave it.
    Retorno = valores.at(6).second; // the client's name, as the options form hands it over
    ASSERT_EQ(valores.at(6).first, "NOMECLI");
    TFrmRelCliOS rel(nullptr, marco(), 12345678);
    relatorio::Executa(*rel.QkpCliOS, relatorio::Saida::Visualizar);
    ASSERT_EQ(execucoes.size(), 1);
    semSobreposicao();
    inteiros(empresa());
    inteiros({"NOMECLI", "APARELHO", "TECNICO", "PROBLEMA"});
    EXPECT_TRUE(texto().contains("98765432"));
    EXPECT_TRUE(texto().contains("01/03/2024"));
    EXPECT_TRUE(texto().contains("04/03/2024"));
    EXPECT_TRUE(texto().contains("CHIA"));
}

TEST_F(TextosLongos, GeneralOrderReport)
{
    TFrmRelGerOS rel(nullptr, {QStringLiteral("TODOS"), marco()});
    relatorio::Executa(*rel.QkpRelatorio, relatorio::Saida::Visualizar);
    ASSERT_EQ(execucoes.size(), 1);
    semSobreposicao();
    inteiros(empresa());
    inteiros({"NOMECLI", "APARELHO", "TECNICO"});
    EXPECT_TRUE(texto().contains("98765432"));
    // RADIO belongs to the second, short order, printed after the long one.
    EXPECT_TRUE(texto().contains("RADIO"));
}

TEST_F(TextosLongos, OrdersByStatus)
{
    // The long status selects both orders, since the second order holds the same string.
    TFrmRelStaOS rel(nullptr, {valores.at(10).second, marco()});
    ASSERT_EQ(valores.at(10).first, "STATUS");
    relatorio::Executa(*rel.QkpRelatorio, relatorio::Saida::Visualizar);
    ASSERT_EQ(execucoes.size(), 1);
    semSobreposicao();
    inteiros(empresa());
    inteiros({"NOMECLI", "APARELHO", "STATUS"});
    EXPECT_TRUE(texto().contains("98765432"));
    EXPECT_TRUE(texto().contains("RADIO"));
}

TEST_F(TextosLongos, ClosingPrint)
{
    // The third value shows up as R$ 1.234,56, and 9.999.999.999.999,99 − 1.234,56 gives the R$
    // 9.999.999.998.765,43 checked below.
    ImprimeFechamentoOS(nullptr, {98765432, hoje(), 123456});
    ASSERT_EQ(execucoes.size(), 1);
    semSobreposicao();
    inteiros({"NOMEMP", "NOMEFAN", "ENDEMP", "BAIRROEMP", "CIDADEEMP", "TEL01EMP"});
    inteiros({"NOMECLI", "ENDERECOCLI", "BAIRROCLI", "TELEFONE01CLI", "CODPRODUTO", "DESCPRODUTO", "TECNICO"});
    const QString t = texto();
    EXPECT_TRUE(t.contains("98765432"));
    EXPECT_TRUE(t.contains("12345678"));
    // the widest amounts the columns hold
    EXPECT_EQ(t.count("9999999999999,99"), 2);
    EXPECT_TRUE(t.contains("9999"));
    EXPECT_TRUE(t.contains("R$ 9.999.999.999.999,99"));
    EXPECT_TRUE(t.contains("R$ 1.234,56"));
    EXPECT_TRUE(t.contains("R$ 9.999.999.998.765,43"));
    EXPECT_TRUE(t.contains("FUSIVEL"));
}

TEST_F(TextosLongos, FreeReceipt)
{
    TFrmImpRecAvulso rec(nullptr, 987654);
    relatorio::Executa(*rec.BandReport1, relatorio::Saida::Visualizar);
    ASSERT_EQ(execucoes.size(), 1);
    semSobreposicao();
    inteiros({"NOMEMP", "NOMEFAN", "ENDEMP", "BAIRROEMP", "CIDADEEMP", "TEL01EMP"});
    inteiros({"RECIBO.CLIENTE", "HISTORICO", "OBSERVACAO"});
    // The receipt code and its amount must each appear exactly twice.
    EXPECT_EQ(texto().count("987654"), 2); // both copies
    EXPECT_EQ(texto().count("4.294.967.295,99"), 2);
    // the largest amount written in words, whole in both copies
    const QString palavras = QStringLiteral("QUATRO BILHÕES DUZENTOS E NOVENTA E QUATRO MILHÕES NOVECENTOS E SESSENTA E "
                                            "SETE MIL DUZENTOS E NOVENTA E CINCO REAIS E NOVENTA E NOVE CENTAVOS )");
    // The amount in words, checked word by word, including the closing parenthesis that ends it.
    EXPECT_EQ(faltam(palavras), QStringList());
    EXPECT_EQ(texto().count("CENTAVOS"), 2);
}

// Adds the cash movements for this test only. guarda appends them after the SetUp values, so
// valores.last() is MOV_CAIXA.FORMA.
TEST_F(TextosLongos, CashReport)
{
    // a form name, a user and a history as long as their columns, and the
    // largest amount: in its row and in the form's net total
    sql("insert into MOV_CAIXA (DATA_MOV, HORA, CAIXA, TERMINAL, USUARIO, TIPO, VALOR, HISTORICO, FORMA) "
        "values ('2024-03-05', '09:00', 1, 1, :U, 'R', 9999999999999.99, :H, :F)",
        {{"U", guarda("MOV_CAIXA.USUARIO", longo('U', 20))},
         {"H", guarda("MOV_CAIXA.HISTORICO", longo('H', 40))},
         {"F", guarda("MOV_CAIXA.FORMA", longo('W', 20))}});
    // A payment ('P') of 1 in DINHEIRO: it shows as -R$ 1,00, and the cash total is
    // 9999999999999.99 − 1 = 9.999.999.999.998,99.
    sql("insert into MOV_CAIXA (DATA_MOV, HORA, CAIXA, TERMINAL, USUARIO, TIPO, VALOR, HISTORICO, FORMA) "
        "values ('2024-03-05', '10:00', 1, 1, 'ANA', 'P', 1, 'TROCO', 'DINHEIRO')");
    TFrmRelMovCaixa rel(nullptr, QDate(2024, 3, 1), QDate(2024, 3, 31), QStringLiteral("TODOS"));
    relatorio::Executa(*rel.BRepCaixa, relatorio::Saida::Visualizar);
    ASSERT_EQ(execucoes.size(), 1);
    semSobreposicao();
    inteiros(empresa());
    inteiros({"MOV_CAIXA.USUARIO", "MOV_CAIXA.HISTORICO", "MOV_CAIXA.FORMA"});
    const QString t = texto();
    EXPECT_TRUE(t.contains("9999999999999,99"));
    // The net total of a form is printed as "<form> = R$ <amount>".
    EXPECT_TRUE(t.contains(valores.last().second + " = R$ 9.999.999.999.999,99")) << t.toStdString();
    EXPECT_TRUE(t.contains("DINHEIRO = -R$ 1,00")) << t.toStdString();
    EXPECT_TRUE(t.contains(QRegularExpression(QStringLiteral("Total em Caixa\\s+R\\$ 9\\.999\\.999\\.999\\.998,99"))));
    // the form's name whole in its row too, not only in its total
    const QString linhas = t.left(t.indexOf("Total em Caixa"));
    for (const QString& palavra : valores.last().second.split(' '))
        EXPECT_TRUE(linhas.contains(palavra)) << palavra.toStdString();
}
