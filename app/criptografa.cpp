/*
 * Implements the reversible hexadecimal cipher. Cifra takes each character's Windows-1252 code,
 * adds the running offset modulo 255, XORs it with the next byte of kChave and uses the result as
 * the next offset. Decifra walks the pairs in the same order and undoes each step. Criptografa
 * chooses between the two and takes the first offset from the function set by
 * DefineGeradorSemente, or from the global random generator when none is set.
 */
#include "criptografa.h"

#include <QRandomGenerator>

namespace {

const char kChave[] =
    "QZ7MKV2TXA9PLN4WRB6DHS1JCG8YFE3UOQ5NZT0LKW7XVM2BRP9DJH4SCG6FYA1EUN8OQT3ZKX5WML7VBR0PD HJ2SGC9F";
// The count leaves out the terminating null of the literal.
constexpr int kTamChave = int(sizeof(kChave)) - 1;
static_assert(kTamChave == 94);

// Windows-1252 0x80..0x9F; 0 marks the five unassigned codes, which map to
// the control characters of the same number.
const char16_t kAlto[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

std::function<int()>& gerador()
{
    // Stays empty until DefineGeradorSemente sets it; while it is empty, Criptografa draws from
    // QRandomGenerator.
    static std::function<int()> g;
    return g;
}

int hexDigito(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

QString hex2(int v)
{
    return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0'));
}

} // namespace

unsigned char CodigoCp1252(QChar c)
{
    const char16_t u = c.unicode();
    // ASCII and the block 0xA0..0xFF have the same code in Unicode, so only 0x80..0x9F need the
    // table.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return static_cast<unsigned char>(u);
    for (int i = 0; i < 32; ++i) {
        // A zero entry matches the control character of the same number, so U+0081 gives code
        // 0x81.
        if (kAlto[i] == u || (kAlto[i] == 0 && u == 0x80 + i))
            return static_cast<unsigned char>(0x80 + i);
    }
    return '?';
}

QChar CaractereCp1252(unsigned char codigo)
{
    if (codigo >= 0x80 && codigo < 0xA0 && kAlto[codigo - 0x80] != 0)
        return QChar(kAlto[codigo - 0x80]);
    return QChar(codigo);
}

void DefineGeradorSemente(std::function<int()> g)
{
    gerador() = std::move(g);
}

QString Cifra(const QString& texto, int semente)
{
    // Only the low byte of the seed counts, so seeds 256 and 0 give the same output.
    int offset = semente & 0xFF;
    QString out = hex2(offset);
    int pos = 0;
    for (const QChar c : texto) {
        // Example: 'A' (65) with offset 200 gives (65+200)%255 = 10 before the XOR. Because the
        // modulus is 255, a sum of 255 or 510 wraps to 0.
        int v = (CodigoCp1252(c) + offset) % 255;
        v ^= static_cast<unsigned char>(kChave[pos]);
        pos = (pos + 1) % kTamChave;
        out += hex2(v);
        // The enciphered byte becomes the next offset, so changing one character changes every
        // pair after it.
        offset = v;
    }
    return out;
}

std::optional<QString> Decifra(const QString& valor)
{
    // An empty or odd-length value has no complete pairs. A value holding only the offset pair
    // deciphers to an empty text.
    if (valor.isEmpty() || valor.size() % 2 != 0)
        return std::nullopt;
    std::vector<int> pares;
    for (int i = 0; i < valor.size(); i += 2) {
        const int a = hexDigito(valor[i]);
        const int b = hexDigito(valor[i + 1]);
        if (a < 0 || b < 0)
            return std::nullopt;
        pares.push_back(a * 16 + b);
    }
    int offset = pares[0];
    int pos = 0;
    QString out;
    for (size_t i = 1; i < pares.size(); ++i) {
        const int v = pares[i];
        int t = v ^ static_cast<unsigned char>(kChave[pos]);
        pos = (pos + 1) % kTamChave;
        // Undoes the modular add. With offset 200 and t = 10, t is not above the offset, so it
        // becomes 10+255-200 = 65, the 'A' of the enciphering example.
        t = t > offset ? t - offset : t + 255 - offset;
        // code 255 after an offset of 255 enciphers to 0 and comes back as 0
        if (t == 0)
            t = 255;
        out += CaractereCp1252(static_cast<unsigned char>(t));
        // The stored byte, not the deciphered code, is the next offset, matching Cifra.
        offset = v;
    }
    return out;
}

QString Criptografa(const QString& Modo, const QString& Texto)
{
    if (Texto.isEmpty())
        return {};
    if (Modo == QLatin1String("C")) {
        // The random draw covers 0..255, the whole range Cifra uses.
        const int semente = gerador() ? gerador()() : int(QRandomGenerator::global()->bounded(256));
        return Cifra(Texto, semente);
    }
    if (Modo == QLatin1String("D"))
        return Decifra(Texto).value_or(QString());
    return {};
}
