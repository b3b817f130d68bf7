/*
 * Writes amounts of money in upper-case Portuguese words. NumeroExtenso works through magnitude
 * bands (units, tens, hundreds, thousands, millions, billions). Each band spells its leading part
 * and recurses on the remainder, keeping every piece's blanks as they come. Extenso splits cents
 * into reais and centavos and adds the currency words, singular or plural. ExtensoValor first
 * turns a double into whole cents through its decimal text, then hands them to Extenso, whose
 * range check both share.
 */
#include "extenso.h"

#include "formatos.h"

#include <cmath>

namespace {

// Indexed directly by values 0..19; index 0 is empty so that a zero remainder adds nothing.
const char* const kUnidades[] = {"",       "UM",       "DOIS",      "TRÊS",      "QUATRO",
                                 "CINCO",  "SEIS",     "SETE",      "OITO",      "NOVE",
                                 "DEZ",    "ONZE",     "DOZE",      "TREZE",     "QUATORZE",
                                 "QUINZE", "DEZESSEIS", "DEZESSETE", "DEZOITO",  "DEZENOVE"};
const char* const kDezenas[] = {"",         "DEZ",      "VINTE",   "TRINTA",  "QUARENTA",
                                "CINQÜENTA", "SESSENTA", "SETENTA", "OITENTA", "NOVENTA"};
const char* const kCentenas[] = {"",           "CEM",        "DUZENTOS",  "TREZENTOS",  "QUATROCENTOS",
                                 "QUINHENTOS", "SEISCENTOS", "SETECENTOS", "OITOCENTOS", "NOVECENTOS"};

QString u8(const char* s) { return QString::fromUtf8(s); }

// Plain number text as the range message shows it ("0,01", "5000000000").
QString textoNumero(qint64 centavos)
{
    return formatos::FormatDecimal(QStringLiteral("0.##"), centavos, 2);
}

} // namespace

ErroFaixaExtenso::ErroFaixaExtenso(const QString& mensagem)
    : std::range_error(mensagem.toStdString()), mensagem_(mensagem)
{
}

QString NumeroExtenso(quint32 n)
{
    if (n == 0)
        return {};
    if (n <= 19)
        return u8(kUnidades[n]);
    if (n <= 99) {
        if (n % 10 == 0)
            return u8(kDezenas[n / 10]) + QLatin1Char(' ');
        return u8(kDezenas[n / 10]) + QStringLiteral(" E ") + NumeroExtenso(n % 10);
    }
    if (n <= 999) {
        if (n == 100)
            return u8(kCentenas[1]) + QLatin1Char(' ');
        // Only 101..199 reach here, 100 being handled above: 150 gives " CENTO E " followed by
        // "CINQÜENTA ".
        if (n < 200)
            return QStringLiteral(" CENTO E ") + NumeroExtenso(n % 100);
        if (n % 100 == 0)
            return u8(kCentenas[n / 100]) + QLatin1Char(' ');
        return u8(kCentenas[n / 100]) + QStringLiteral(" E ") + NumeroExtenso(n % 100);
    }
    // Thousands split on 1000: 2500 gives NumeroExtenso(2) + " MIL " + NumeroExtenso(500), that is
    // "DOIS MIL QUINHENTOS ".
    if (n <= 999999)
        return NumeroExtenso(n / 1000) + QStringLiteral(" MIL ") + NumeroExtenso(n % 1000);
    // Up to 1999999 the leading part is always 1, hence the singular word; the same holds for
    // BILHÃO below.
    if (n <= 1999999)
        return NumeroExtenso(n / 1000000) + QStringLiteral(" MILHÃO ") + NumeroExtenso(n % 1000000);
    if (n <= 999999999)
        return NumeroExtenso(n / 1000000) + QStringLiteral(" MILHÕES ") + NumeroExtenso(n % 1000000);
    if (n <= 1999999999)
        return NumeroExtenso(n / 1000000000) + QStringLiteral(" BILHÃO ") + NumeroExtenso(n % 1000000000);
    // Only 2000000000..4294967295, the top of quint32, reach here.
    return NumeroExtenso(n / 1000000000) + QStringLiteral(" BILHÕES ") + NumeroExtenso(n % 1000000000);
}

QString Extenso(qint64 centavos)
{
    if (!ExtensoNaFaixa(centavos))
        throw ErroFaixaExtenso(QStringLiteral("%1 Valor fora da faixa %2..%3")
                                   .arg(textoNumero(centavos), textoNumero(kMinimoExtenso),
                                        textoNumero(kMaximoExtenso)));
    // The range check leaves centavos between 1 and 429496729599, so reais is at most 4294967295
    // and both casts are exact.
    const quint32 reais = quint32(centavos / 100);
    const quint32 cents = quint32(centavos % 100);
    QString r = NumeroExtenso(reais);
    if (reais == 1)
        r += QStringLiteral(" REAL ");
    else if (reais != 0)
        r += QStringLiteral(" REAIS ");
    // 150 cents reads "UM REAL  E CINQÜENTA  CENTAVOS "; 50 cents skips the reais words and the
    // joining " E ".
    if (cents != 0) {
        if (reais != 0)
            r += QStringLiteral(" E ");
        r += NumeroExtenso(cents);
        r += cents == 1 ? QStringLiteral(" CENTAVO ") : QStringLiteral(" CENTAVOS ");
    }
    return r;
}

QString ExtensoValor(double valor)
{
    // The 1e13 bound keeps inteiros * 100 within qint64; amounts below it but beyond the words
    // range are still refused by Extenso.
    if (!std::isfinite(valor) || std::abs(valor) > 1e13)
        throw ErroFaixaExtenso(QStringLiteral("%1 Valor fora da faixa %2..%3")
                                   .arg(formatos::FloatToStr(valor), textoNumero(kMinimoExtenso),
                                        textoNumero(kMaximoExtenso)));
    // The decimal text of the number (binary noise cut at the sixth decimal)
    // rounded to cents, halves to the even cent.
    const QString texto = QString::number(valor, 'f', 6);
    const qsizetype ponto = texto.indexOf(QLatin1Char('.'));
    const bool negativo = texto.startsWith(QLatin1Char('-'));
    const QString inteiros = texto.left(ponto).remove(QLatin1Char('-'));
    const QString decimais = texto.mid(ponto + 1);
    // 1.999 gives the text "1.999000": 1 * 100 + 99 = 199 cents, with "9000" left over.
    qint64 centavos = inteiros.toLongLong() * 100 + decimais.left(2).toLongLong();
    const int resto = decimais.mid(2).toInt(); // 4 digits
    // The four remaining digits decide the rounding: 9000 lifts 199 to 200; 0.125 gives 12 cents
    // and exactly 5000, and 12 is even, so it stays 12.
    if (resto > 5000 || (resto == 5000 && centavos % 2 != 0))
        ++centavos;
    // The sign is put back, so a negative amount, or one that rounds to zero, fails Extenso's
    // range check.
    return Extenso(negativo ? -centavos : centavos);
}
