// Texts typed or pasted into the database reach every output of the
// program: the order printout on each printer model (the bytes of the port
// file), the plain-text and text-print saves and the page of the preview,
// the blank order form (printed in the printer's OEM page), and the band
// reports' PDF.  A text pasted from another program may hold control
// characters; it may hold characters that take two UTF-16 units or are
// joined from several, or accents typed apart from their letters; and it
// may be longer than its field on the page.
//
// Each case gives the text stored and, worked out by hand, the text that
// must print exactly the same: every output of the hostile text is compared
// with the same output of that plain text.

#include "dfmprevi.h"
#include "impososbranco.h"
#include "impressaofixture.h"
#include "relatorioteste.h"
#include "relcliente.h"

#include <QImage>
#include <QPainter>
#include <QPushButton>

namespace {

enum class Tipo { Controle, Caractere, Longo };

struct Hostil {
    const char* nome;
    const char* coluna; // the column written: CLIENTE.NOMECLI, ORDEM.PROBLEMA, CONFIGURACAO.NOMEMP, ...
    QString entrada;    // as stored
    QString igual;      // the text that prints the same, by hand
    Tipo tipo;
};

QString letras(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'A' + i % 26);
    return s;
}

QString vezes(const QString& s, int n) { return s.repeated(n); }

const QString kEmoji = QString::fromUtf16(u"\U0001F600");
const QString kFamilia = QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one joined emoji
const QString kBandeira = QString::fromUtf16(u"\U0001F1E7\U0001F1F7");                      // a flag: two letters

const std::vector<Hostil>& casos()
{
    static const std::vector<Hostil> c = {
        // ESC "@" resets an Epson printer, a form feed ejects the sheet, CR LF
        // move the head: each a blank, so the columns stay.
        {"escape_e_salto", "CLIENTE.NOMECLI", QStringLiteral("ANA\x1b@ SILVA\x0c\r\nX\x7f"),
         QStringLiteral("ANA @ SILVA   X "), Tipo::Controle},
        // C1 controls (0x9B is the 8-bit escape of some printers)
        {"controles_c1", "CLIENTE.NOMECLI", QStringLiteral("ANA") + QChar(0x81) + QChar(0x8D) + QChar(0x90) +
                                                 QChar(0x9D) + QChar(0x9B) + QChar(0x85) + QStringLiteral("SILVA"),
         QStringLiteral("ANA      SILVA"), Tipo::Controle},
        {"controles_no_defeito", "ORDEM.PROBLEMA", QStringLiteral("NAO\x1b" "ELIGA\x0c") + QChar(0x9D) + QChar(0x2028),
         QStringLiteral("NAO ELIGA   "), Tipo::Controle},
        // one character, one column: an emoji, a joined emoji and a flag each
        // a '?', an ideograph in one cell
        {"emoji_e_ideograma", "CLIENTE.NOMECLI",
         QStringLiteral("ANA ") + kEmoji + QStringLiteral(" ") + kFamilia + kBandeira + QStringLiteral(" ") +
             QChar(0x738B) + QStringLiteral(" SILVA"),
         QStringLiteral("ANA ? ?? ") + QChar(0x738B) + QStringLiteral(" SILVA"), Tipo::Caractere},
        // invisible characters pasted with a name take no column
        {"invisiveis", "CLIENTE.NOMECLI", QStringLiteral("ANA\u200B SILVA\u200E\u2060"),
         QStringLiteral("ANA SILVA"), Tipo::Caractere},
        // accents typed apart from their letters print as the accented letters
        {"acentos_decompostos", "CLIENTE.NOMECLI", QStringLiteral("JOSE\u0301 CONCEIC\u0327A\u0303O"),
         QStringLiteral("JOSÉ CONCEIÇÃO"), Tipo::Caractere},
        // the company name is centred on its cells
        {"nome_centrado", "CONFIGURACAO.NOMEMP", QStringLiteral("OFICINA ") + kEmoji + QStringLiteral(" BOA VISTA"),
         QStringLiteral("OFICINA ? BOA VISTA"), Tipo::Caractere},
        {"endereco_alinhado", "CONFIGURACAO.ENDEMP", QStringLiteral("RUA SA\u0303O JOA\u0303O ") + kEmoji,
         QStringLiteral("RUA SÃO JOÃO ?"), Tipo::Caractere},
        // the client's name stops before the telephone (column 52): 41 cells
        // from column 11
        {"nome_longo", "CLIENTE.NOMECLI", letras(60), letras(41), Tipo::Longo},
        {"nome_longo_de_emojis", "CLIENTE.NOMECLI", vezes(kEmoji, 50), vezes(QStringLiteral("?"), 41), Tipo::Longo},
        // the defect has its line to itself: 70 cells, to column 80
        {"defeito_longo", "ORDEM.PROBLEMA", letras(200), letras(70), Tipo::Longo},
        {"defeito_longo_de_emojis", "ORDEM.PROBLEMA", QStringLiteral("X") + vezes(kEmoji, 150),
         QStringLiteral("X") + vezes(QStringLiteral("?"), 69), Tipo::Longo},
        {"endereco_longo", "CLIENTE.ENDERECOCLI", letras(80), letras(41), Tipo::Longo},
        // a value of the right half stops at the right edge: 20 cells from
        // column 61
        {"modelo_longo", "ORDEM.MODELO", letras(25), letras(20), Tipo::Longo},
        // the company's address in the second copy's heading ends at column
        // 39, before the district at column 41
        {"endereco_empresa_longo", "CONFIGURACAO.ENDEMP", letras(80), letras(39), Tipo::Longo},
        // a message line centred on column 40 from column 1 to the right edge
        {"mensagem_longa", "CONFIGURACAO.MENSAGEM01", letras(100), letras(80), Tipo::Longo},
    };
    return c;
}

void PrintTo(const Hostil& h, std::ostream* os) { *os << h.nome; }

// The first line where two outputs differ, for the message.
::testing::AssertionResult mesmasLinhas(const QByteArray& obtido, const QByteArray& esperado)
{
    if (obtido == esperado)
        return ::testing::AssertionSuccess();
    const QList<QByteArray> o = obtido.split('\n'), e = esperado.split('\n');
    for (qsizetype i = 0; i < qMax(o.size(), e.size()); ++i) {
        const QByteArray a = o.value(i), b = e.value(i);
        if (a != b)
            return ::testing::AssertionFailure() << "line " << i + 1 << "\n  got:      " << a.toHex(' ').constData()
                                                 << "\n  expected: " << b.toHex(' ').constData();
    }
    return ::testing::AssertionFailure() << "differ";
}

// What one print of the order gives, taken from its preview.
struct Saidas {
    QByteArray porta; // the bytes sent to the port (printed from the preview)
    QByteArray txt;   // the preview's plain-text save
    QByteArray tpf;   // the preview's text-print save
    QImage pagina;    // the preview's first page
};

class TextosHostis : public RelatorioTeste, public ::testing::WithParamInterface<Hostil> {
protected:
    void SetUp() override
    {
        RelatorioTeste::SetUp();
        fixture::configura(1);
        fixture::insereCliente();
        fixture::insereOrdem();
        fixture::insereAnexo();
        ConfiguraTextPrintOrdem(tp);
        tp.PortaComunicacao = dir.file(QStringLiteral("lpt1.prn"));
        tp.OnErro = [this](TTextPrint*, const QString& m) { erros << m; };
    }
    void TearDown() override
    {
        if (TTextPrint::JobAberto()) {
            TTextPrint t;
            t.OnErro = [](TTextPrint*, const QString&) {};
            t.Abortar();
        }
        RelatorioTeste::TearDown();
    }

    void grava(const QString& texto)
    {
        const QString coluna = QString::fromLatin1(GetParam().coluna);
        const QString tabela = coluna.section(QLatin1Char('.'), 0, 0), campo = coluna.section(QLatin1Char('.'), 1);
        ASSERT_EQ(sql(QStringLiteral("UPDATE %1 SET %2 = :V").arg(tabela, campo), {{"V", texto}}), 1);
        ASSERT_EQ(valor(QStringLiteral("SELECT %2 FROM %1").arg(tabela, campo)).toString(), texto);
    }

    // The order printed on `modelo` from its preview, as the order form does.
    Saidas imprime(const char* modelo)
    {
        Saidas s;
        sql("UPDATE CONFIGURACAO SET IMPPADRAO = :M", {{"M", QString::fromLatin1(modelo)}});
        QFile::remove(tp.PortaComunicacao);
        const QString txt = dir.file(QStringLiteral("pagina.txt")), tpf = dir.file(QStringLiteral("pagina.tpf"));
        QFile::remove(txt);
        QFile::remove(tpf);
        dlg::queueModal([&](QDialog* d) {
            auto* previa = qobject_cast<TDFMPrevi*>(d);
            ASSERT_NE(previa, nullptr);
            EXPECT_TRUE(tp.GravaArquivoTXT(txt));
            EXPECT_TRUE(tp.GravaArquivoTPF(tpf));
            s.pagina = QImage(previa->imageSize(), QImage::Format_RGB32);
            s.pagina.fill(Qt::white);
            QPainter p(&s.pagina);
            previa->pageImage().play(p);
            p.end();
            previa->findChild<QPushButton*>(QStringLiteral("IMPRIMIR"))->click();
        });
        EXPECT_TRUE(ImprimeOrdem(123, tp));
        EXPECT_EQ(dlg::pendingModals(), 0);
        s.porta = le(tp.PortaComunicacao);
        s.txt = le(txt);
        s.tpf = le(tpf);
        EXPECT_FALSE(s.porta.isEmpty());
        EXPECT_FALSE(s.txt.isEmpty());
        return s;
    }

    // The blank order form, printed from its form: the company's texts in
    // the OEM page.
    QByteArray folhaEmBranco()
    {
        TFrmOSbranco form;
        const QString porta = dir.file(QStringLiteral("folha.prn"));
        QFile::remove(porta);
        form.TextPrint1->PortaComunicacao = porta;
        form.TextPrint1->OnErro = [this](TTextPrint*, const QString& m) { erros << m; };
        form.btImprimir->click();
        return le(porta);
    }

    static QByteArray le(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TTextPrint tp;
    QStringList erros;
};

const char* const kModelos[] = {"Epson", "Rima", "HP", "Personalizado"};

// One table: every output of the order print on every text model, and the
// band report's PDF, for each hostile text.
TEST_P(TextosHostis, PrintExactlyAsTheirPlainText)
{
    const Hostil& h = GetParam();
    for (const char* modelo : kModelos) {
        SCOPED_TRACE(modelo);
        grava(h.igual);
        const Saidas esperado = imprime(modelo);
        grava(h.entrada);
        const Saidas obtido = imprime(modelo);
        EXPECT_TRUE(mesmasLinhas(obtido.porta, esperado.porta)) << "port file";
        EXPECT_TRUE(mesmasLinhas(obtido.txt, esperado.txt)) << "plain-text save";
        // the text-print save keeps the job's records: a long text whole
        if (h.tipo != Tipo::Longo)
            EXPECT_TRUE(mesmasLinhas(obtido.tpf, esperado.tpf)) << "text-print save";
        EXPECT_TRUE(obtido.pagina == esperado.pagina) << "preview page";
        // no line of the saved page is wider than the page
        for (const QByteArray& l : obtido.txt.split('\n'))
            EXPECT_LE(l.size(), 81) << l.constData();
    }
    if (QByteArray(h.coluna).startsWith("CONFIGURACAO.")) {
        grava(h.igual);
        const QByteArray esperado = folhaEmBranco();
        grava(h.entrada);
        const QByteArray obtido = folhaEmBranco();
        EXPECT_FALSE(obtido.isEmpty());
        EXPECT_TRUE(mesmasLinhas(obtido, esperado)) << "blank order form";
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();

    // The client list, a band report with the company's heading, exported
    // to PDF: the same characters, one for each, and a blank for a control
    // character (line breaks and long texts are the band report's own
    // business: it wraps them).
    if (h.tipo != Tipo::Longo && !h.entrada.contains(QLatin1Char('\n'))) {
        grava(h.igual);
        TFrmRelCliente::Visualiza(nullptr);
        grava(h.entrada);
        TFrmRelCliente::Visualiza(nullptr);
        ASSERT_EQ(execucoes.size(), 2);
        const QString igual = linhas(0).join(QLatin1Char('\n')), hostil = linhas(1).join(QLatin1Char('\n'));
        EXPECT_EQ(hostil.toStdString(), igual.toStdString());
        EXPECT_EQ(qpdfCheck(execucoes.at(1).pdf).exitCode, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Saidas, TextosHostis, ::testing::ValuesIn(casos()),
                         [](const auto& info) { return std::string(info.param.nome); });

} // namespace
