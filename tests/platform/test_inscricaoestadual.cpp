#include "inscricaoestadual.h"
#include "inscricoesteste.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {
// A valid number with its last digit changed fails the check digit.
QString trocaUltimo(const QString& s)
{
    QString t = s;
    const int d = t.back().digitValue();
    t.back() = QChar('0' + (d + 1) % 10);
    return t;
}
} // namespace

TEST(InscricaoEstadual, ValidAndWrongCheckDigitPerState)
{
    struct Caso { const char* uf; const char* valida; };
    const Caso casos[] = {
        {"AC", "01.004.823/001-12"}, {"AL", "240000048"},      {"AM", "04.145.871-0"},
        {"AP", "030123459"},         {"BA", "123456-63"},      {"BA", "612345-57"},
        {"BA", "1234567-48"},        {"BA", "1623456-51"},     {"BA", "1000003-06"},
        {"CE", "06000001-5"},        {"DF", "07300001001-09"}, {"ES", "082120218"},
        {"GO", "10.987.654-7"},      {"MA", "120000385"},      {"MG", "062.307.904/0081"},
        {"MS", "283121378"},         {"MT", "0013000001-9"},   {"PA", "15-999999-5"},
        {"PB", "06000001-5"},        {"PE", "0321418-40"},     {"PE", "123456797"},
        {"PI", "193011565"},         {"PR", "123.45678-50"},   {"RJ", "99.999.99-3"},
        {"RN", "20.040.040-1"},      {"RN", "20.0.040.040-0"}, {"RO", "11000000123455"},
        {"RO", "0000000062521-3"},   {"RR", "24006628-1"},     {"RS", "224/3658792"},
        {"SC", "251.040.852"},       {"SE", "27123456-3"},     {"SP", "110.042.490.114"},
        {"TO", "29.01.022783-6"},    {"TO", "290227836"},
    };
    QStringList cobertos;
    for (const Caso& c : casos) {
        const QString ie = QString::fromUtf8(c.valida);
        EXPECT_EQ(ConsisteInscricaoEstadual(ie, c.uf), IE_VALIDA) << c.uf << " " << c.valida;
        EXPECT_EQ(ConsisteInscricaoEstadual(trocaUltimo(ie), c.uf), IE_INVALIDA) << c.uf << " " << c.valida;
        cobertos << c.uf;
    }
    cobertos.removeDuplicates();
    cobertos.sort();
    EXPECT_EQ(cobertos, UnidadesFederativas());
    EXPECT_EQ(UnidadesFederativas().size(), 27);
}

TEST(InscricaoEstadual, ShapeAndPrefixRules)
{
    struct Caso { const char* uf; const char* ie; int esperado; };
    const Caso casos[] = {
        {"SP", "110042490114", IE_VALIDA},     // without separators
        {"sp", " 110.042.490.114 ", IE_VALIDA}, // state in lower case, blanks around
        {"SP", "P-01100424.3/002", IE_VALIDA}, // rural producer: one check digit, the ninth
        {"SP", "P-01100424.4/002", IE_INVALIDA},
        {"SP", "p011004243002", IE_VALIDA},
        {"SP", "P-01100424.3/02", IE_INVALIDA}, // twelve digits after P
        {"SP", "11004249011", IE_INVALIDA},    // one digit short
        {"SP", "1100424901145", IE_INVALIDA},  // one digit too many
        {"SP", "110.042.49A.114", IE_INVALIDA}, // a letter
        {"BA", "12345678901", IE_INVALIDA},
        {"AC", "0200482300112", IE_INVALIDA},  // must start with 01
        {"AL", "250000048", IE_INVALIDA},      // must start with 24
        {"GO", "129876547", IE_INVALIDA},      // 12 is no Goiás prefix
        {"TO", "29040227836", IE_INVALIDA},    // 04 is no Tocantins type
        {"RR", "25006628-1", IE_INVALIDA},
        {"ES", "ISENTO", IE_VALIDA},
        {"MG", "isento", IE_VALIDA},
        {"XX", "110042490114", IE_PARAMETROS_INVALIDOS},
        {"", "110042490114", IE_PARAMETROS_INVALIDOS},
        {"SP", "", IE_PARAMETROS_INVALIDOS},
        {"SP", "./-", IE_PARAMETROS_INVALIDOS},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ConsisteInscricaoEstadual(QString::fromUtf8(c.ie), c.uf), c.esperado) << c.uf << " " << c.ie;
}

// Lengths and prefixes that the states issue.  Every refused number below
// carries check digits computed by the state's rule, so only its length or
// prefix makes it invalid.
TEST(InscricaoEstadual, OnlyIssuedLengthsAndPrefixes)
{
    struct Caso { const char* uf; const char* ie; int esperado; };
    const Caso casos[] = {
        {"MT", "0013256945-0", IE_VALIDA},         // eleven digits
        {"MT", "12345678900", IE_VALIDA},
        {"MT", "13.256.945-0", IE_VALIDA},         // nine: the leading 00 left out
        {"MT", "0132569450", IE_INVALIDA},         // ten
        {"MT", "000132569450", IE_INVALIDA},       // twelve
        {"MT", "2569450", IE_INVALIDA},            // seven
        {"CE", "06.123456-7", IE_VALIDA},
        {"CE", "07000001-8", IE_INVALIDA},         // CE begins with 06
        {"PA", "15-123456-6", IE_VALIDA},
        {"PA", "75-999999-6", IE_INVALIDA},        // PA begins with 15
        {"GO", "11.123.456-5", IE_VALIDA},
        {"GO", "15.123.456-6", IE_VALIDA},
        {"GO", "20.123.456-4", IE_VALIDA},
        {"GO", "16.987.654-3", IE_INVALIDA},
        {"GO", "12.987.654-7", IE_INVALIDA},
        {"DF", "07.300001.001-09", IE_VALIDA},
        {"DF", "08.300001.001-72", IE_INVALIDA},   // DF begins with 07
        {"RO", "0000000062521-3", IE_VALIDA},
        {"RO", "101.62521-3", IE_INVALIDA},        // the nine-digit form replaced in 2000
        {"RO", "62521-3", IE_INVALIDA},
        {"PE", "0321418-40", IE_VALIDA},
        {"PE", "18.1.001.0000004-9", IE_INVALIDA}, // the former fourteen-digit form
        {"PE", "03214184", IE_INVALIDA},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ConsisteInscricaoEstadual(QString::fromUtf8(c.ie), c.uf), c.esperado) << c.uf << " " << c.ie;
}

// Every state: the digits typed, the shape shown (and stored), and that
// shape read back as a valid registration of the state.
TEST(InscricaoEstadual, ShapeShownReadsBackValid)
{
    QStringList cobertos;
    for (const InscricaoDoEstado& c : kInscricoesPorEstado) {
        const QString digitado = QString::fromLatin1(c.digitada);
        ASSERT_EQ(ConsisteInscricaoEstadual(digitado, c.uf), IE_VALIDA) << c.uf << " " << c.digitada;
        const QString mostrado = MascaraInscricaoEstadual(digitado, c.uf);
        EXPECT_EQ(mostrado, QString::fromLatin1(c.mostrada)) << c.uf;
        EXPECT_EQ(ConsisteInscricaoEstadual(mostrado, c.uf), IE_VALIDA) << c.uf << " " << c.mostrada;
        cobertos << c.uf;
    }
    cobertos.removeDuplicates();
    EXPECT_EQ(cobertos.size(), 27);
}

// Goiás: the bases 10103105 to 10119997 whose remainder is 1 take the
// check digit 1; the other bases take 0.
TEST(InscricaoEstadual, GoiasRemainderOne)
{
    EXPECT_EQ(ConsisteInscricaoEstadual("101031051", "GO"), IE_VALIDA);
    EXPECT_EQ(ConsisteInscricaoEstadual("101031050", "GO"), IE_INVALIDA);
    // 10000001: 1*9 + 1*2 = 11, remainder 0 -> 0
    EXPECT_EQ(ConsisteInscricaoEstadual("100000010", "GO"), IE_VALIDA);
    // 10000010: 1*9 + 1*3 = 12, remainder 1, outside the range -> 0
    EXPECT_EQ(ConsisteInscricaoEstadual("100000100", "GO"), IE_VALIDA);
    EXPECT_EQ(ConsisteInscricaoEstadual("100000101", "GO"), IE_INVALIDA);
}
