/*
 * Checks the cipher behind Criptografa, Cifra and Decifra with fixed-seed vectors, a round trip of
 * every 8-bit code under every seed, the random offset, the key repeating on long text, and bad
 * input. Criptografa takes the mode "C" to encipher or "D" to decipher and returns an empty string
 * when it cannot; Decifra returns an empty optional instead. The output is two hex digits for the
 * offset, then two per character.
 */
#include "criptografa.h"

#include <gtest/gtest.h>

namespace {
struct Criptografia : ::testing::Test {
    // Drops the fixed seed so later tests, such as the random-offset one, get varying offsets
    // again.
    void TearDown() override { DefineGeradorSemente(nullptr); }
};
} // namespace

TEST_F(Criptografia, VectorsWithFixedSeeds)
{
    struct Caso { int semente; QString texto; QString cifrado; };
    // Each byte is (code + previous byte) mod 255, XOR the key character, and the seed is the
    // first previous byte. For seed 255 and "A": (65 + 255) mod 255 = 65, and 65 XOR 'Q' (81) =
    // 16, which gives "ff" then "10".
    const Caso casos[] = {
        {0, "1", "0060"},
        {255, "A", "ff10"},
        {16, "AB", "100018"},
        {200, "Senha123", "c84de86085ad8888ef"},
        {7, QStringLiteral("ção€"), "07bff95e93"}, // 8-bit Windows-1252 codes
    };
    for (const Caso& c : casos) {
        DefineGeradorSemente([&c] { return c.semente; });
        EXPECT_EQ(Criptografa("C", c.texto), c.cifrado) << c.semente;
        EXPECT_EQ(Criptografa("D", c.cifrado), c.texto) << c.semente;
        EXPECT_EQ(Criptografa("D", c.cifrado.toUpper()), c.texto) << "upper-case hex";
    }
}

TEST_F(Criptografia, EveryCodeRoundTripsWithEverySeed)
{
    for (int codigo = 1; codigo <= 255; ++codigo) {
        const QString texto = QString(CaractereCp1252(static_cast<unsigned char>(codigo))) + QStringLiteral("a");
        for (int semente = 0; semente <= 255; ++semente) {
            const QString c = Cifra(texto, semente);
            ASSERT_EQ(Decifra(c).value_or("?"), texto) << "code " << codigo << " seed " << semente;
        }
    }
    // after an offset of 255, code 255 enciphers to 0 and still comes back
    EXPECT_EQ(Decifra(Cifra(QString(QChar(0xFF)), 255)), QString(QChar(0xFF)));
}

TEST_F(Criptografia, RandomOffsetAndKeyWrap)
{
    const QString a = Criptografa("C", "SEGREDO1");
    QString b;
    // Two random offsets can coincide, so it retries up to 20 times before requiring a difference.
    for (int i = 0; i < 20 && (b.isEmpty() || b == a); ++i)
        b = Criptografa("C", "SEGREDO1");
    EXPECT_NE(a, b);
    EXPECT_EQ(Criptografa("D", a), "SEGREDO1");
    EXPECT_EQ(Criptografa("D", b), "SEGREDO1");
    EXPECT_EQ(Criptografa("C", "x").size(), 4);

    // the 95th character uses the key's first character ('Q') again
    const QString longo = Cifra(QString(95, QLatin1Char('x')), 0);
    ASSERT_EQ(longo.size(), 2 + 2 * 95);
    const int anterior = longo.mid(longo.size() - 4, 2).toInt(nullptr, 16);
    EXPECT_EQ(longo.right(2).toInt(nullptr, 16), (('x' + anterior) % 255) ^ 'Q');
    EXPECT_EQ(Decifra(longo), QString(95, QLatin1Char('x')));
}

TEST_F(Criptografia, BadModesAndValues)
{
    // The mode is matched exactly, so a lower-case "c" is refused.
    EXPECT_EQ(Criptografa("c", "abc"), "");
    EXPECT_EQ(Criptografa("X", "abc"), "");
    EXPECT_EQ(Criptografa("C", ""), "");
    EXPECT_EQ(Criptografa("D", "3f"), "");       // only the offset: empty text
    EXPECT_EQ(Decifra("3f"), QString());
    // Non-hex digits, an odd digit count and an embedded space all fail to decipher.
    for (const char* ruim : {"zz10", "0", "123", "12 4", "g0"}) {
        EXPECT_FALSE(Decifra(ruim).has_value()) << ruim;
        EXPECT_EQ(Criptografa("D", ruim), "") << ruim;
    }
}
