#include "inscricaoestadual.h"

#include <QHash>
#include <QStringList>
#include <functional>
#include <vector>

namespace {

using Digitos = std::vector<int>;

// Sum of digits [inicio, inicio+n) with the weights 2, 3, ... maxPeso, 2, 3 ...
// taken from the right (the usual "modulus 11" weighting).
int somaCiclica(const Digitos& d, int inicio, int n, int maxPeso)
{
    int soma = 0;
    int peso = 2;
    for (int i = inicio + n - 1; i >= inicio; --i) {
        soma += d[size_t(i)] * peso;
        peso = peso == maxPeso ? 2 : peso + 1;
    }
    return soma;
}

int somaPesos(const Digitos& d, int inicio, std::initializer_list<int> pesos)
{
    int soma = 0;
    int i = inicio;
    for (int p : pesos)
        soma += d[size_t(i++)] * p;
    return soma;
}

// Remainder 0 or 1 gives 0, else 11 - remainder (same as "11 - remainder,
// 10 and 11 becoming 0").
int dvModulo11(int soma)
{
    const int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
}

// 11 - remainder, 10 and 11 losing ten (RO and the old PE numbers).
int dvModulo11MenosDez(int soma)
{
    const int d = 11 - soma % 11;
    return d >= 10 ? d - 10 : d;
}

bool prefixo(const QString& ie, std::initializer_list<const char*> aceitos)
{
    for (const char* p : aceitos)
        if (ie.startsWith(QLatin1String(p)))
            return true;
    return false;
}

// Nine digits, weights 9..2 over the first eight, check digit by dvModulo11.
bool noveDigitosPadrao(const Digitos& d)
{
    return d.size() == 9 && dvModulo11(somaCiclica(d, 0, 8, 9)) == d[8];
}

// Two check digits at the end, both by dvModulo11 with cyclic weights.
bool doisDigitosFinais(const Digitos& d, int maxPeso)
{
    const int n = int(d.size()) - 2;
    return dvModulo11(somaCiclica(d, 0, n, maxPeso)) == d[size_t(n)]
        && dvModulo11(somaCiclica(d, 0, n + 1, maxPeso)) == d[size_t(n) + 1];
}

bool ac(const QString& s, const Digitos& d)
{
    return d.size() == 13 && s.startsWith(QLatin1String("01")) && doisDigitosFinais(d, 9);
}

bool al(const QString& s, const Digitos& d)
{
    if (d.size() != 9 || !s.startsWith(QLatin1String("24")))
        return false;
    int dv = somaCiclica(d, 0, 8, 9) * 10 % 11;
    if (dv == 10)
        dv = 0;
    return dv == d[8];
}

bool ap(const QString& s, const Digitos& d)
{
    if (d.size() != 9 || !s.startsWith(QLatin1String("03")))
        return false;
    const int numero = s.left(8).toInt();
    int p = 0;
    int dvOnze = 0;
    if (numero <= 3017000) {
        p = 5;
        dvOnze = 0;
    } else if (numero <= 3019022) {
        p = 9;
        dvOnze = 1;
    }
    int dv = 11 - (p + somaCiclica(d, 0, 8, 9)) % 11;
    if (dv == 10)
        dv = 0;
    else if (dv == 11)
        dv = dvOnze;
    return dv == d[8];
}

bool am(const QString&, const Digitos& d)
{
    if (d.size() != 9)
        return false;
    const int soma = somaCiclica(d, 0, 8, 9);
    const int dv = soma < 11 ? 11 - soma : dvModulo11(soma);
    return dv == d[8];
}

// Bahia: 8 or 9 digits; the last check digit is computed first and enters the
// other one.  Modulus 10 or 11 by the first (8 digits) or second (9 digits)
// digit.
bool ba(const QString&, const Digitos& d)
{
    if (d.size() != 8 && d.size() != 9)
        return false;
    const int base = int(d.size()) - 2;
    const int chave = d.size() == 8 ? d[0] : d[1];
    const bool modulo10 = !(chave == 6 || chave == 7 || chave == 9);
    auto dv = [modulo10](int soma) {
        if (modulo10) {
            const int r = soma % 10;
            return r == 0 ? 0 : 10 - r;
        }
        return dvModulo11(soma);
    };
    const int segundo = dv(somaCiclica(d, 0, base, 9));
    if (segundo != d[size_t(base) + 1])
        return false;
    Digitos comSegundo(d.begin(), d.begin() + base);
    comSegundo.push_back(segundo);
    const int primeiro = dv(somaCiclica(comSegundo, 0, base + 1, 9));
    return primeiro == d[size_t(base)];
}

// Distrito Federal: thirteen digits, always beginning with 07.
bool df(const QString& s, const Digitos& d)
{
    return d.size() == 13 && s.startsWith(QLatin1String("07")) && doisDigitosFinais(d, 9);
}

// Goiás: nine digits beginning with 10, 11 or 15 (the numbers issued for
// years) or 20 to 29 (the newer series).
bool go(const QString& s, const Digitos& d)
{
    if (d.size() != 9)
        return false;
    const int ab = s.left(2).toInt();
    if (!(ab == 10 || ab == 11 || ab == 15 || (ab >= 20 && ab <= 29)))
        return false;
    // remainder 0 gives 0; remainder 1 gives 1 for the bases 10103105 to
    // 10119997 and 0 for the others; else 11 - remainder
    const int resto = somaCiclica(d, 0, 8, 9) % 11;
    const int base = s.left(8).toInt();
    int dv = 11 - resto;
    if (resto == 0)
        dv = 0;
    else if (resto == 1)
        dv = base >= 10103105 && base <= 10119997 ? 1 : 0;
    return dv == d[8];
}

bool ma(const QString& s, const Digitos& d)
{
    return s.startsWith(QLatin1String("12")) && noveDigitosPadrao(d);
}

// Mato Grosso: eleven digits (ten and the check digit), whose leading "00"
// is usually left out when typed, so nine digits are read with it.
bool mt(const QString&, const Digitos& d)
{
    if (d.size() != 9 && d.size() != 11)
        return false;
    Digitos n(11 - d.size(), 0);
    n.insert(n.end(), d.begin(), d.end());
    return dvModulo11(somaCiclica(n, 0, 10, 9)) == n[10];
}

bool ms(const QString& s, const Digitos& d)
{
    return prefixo(s, {"28", "50"}) && noveDigitosPadrao(d);
}

// Minas Gerais: 13 digits.  The first check digit sums the digits of the
// products by 1, 2, 1, 2 ... of the number with a 0 after the county code;
// the second is modulus 11 with weights up to 11.
bool mg(const QString&, const Digitos& d)
{
    if (d.size() != 13)
        return false;
    Digitos n(d.begin(), d.begin() + 3);
    n.push_back(0);
    n.insert(n.end(), d.begin() + 3, d.begin() + 11);
    int soma = 0;
    for (size_t i = 0; i < n.size(); ++i) {
        const int produto = n[i] * (i % 2 == 0 ? 1 : 2);
        soma += produto / 10 + produto % 10;
    }
    const int primeiro = (10 - soma % 10) % 10;
    if (primeiro != d[11])
        return false;
    return dvModulo11(somaCiclica(d, 0, 12, 11)) == d[12];
}

bool pa(const QString& s, const Digitos& d)
{
    return s.startsWith(QLatin1String("15")) && noveDigitosPadrao(d);
}

bool pb(const QString&, const Digitos& d)
{
    return noveDigitosPadrao(d);
}

bool pr(const QString&, const Digitos& d)
{
    return d.size() == 10 && doisDigitosFinais(d, 7);
}

// Pernambuco: nine digits with two check digits.  The former fourteen-digit
// numbers were all replaced by nine-digit ones and are no longer issued.
bool pe(const QString&, const Digitos& d)
{
    return d.size() == 9 && doisDigitosFinais(d, 9);
}

bool pi(const QString&, const Digitos& d)
{
    return noveDigitosPadrao(d);
}

bool rj(const QString&, const Digitos& d)
{
    return d.size() == 8 && dvModulo11(somaCiclica(d, 0, 7, 7)) == d[7];
}

// Rio Grande do Norte: nine or ten digits starting with 20.
bool rn(const QString& s, const Digitos& d)
{
    if ((d.size() != 9 && d.size() != 10) || !s.startsWith(QLatin1String("20")))
        return false;
    const int n = int(d.size()) - 1;
    int dv = somaCiclica(d, 0, n, 10) * 10 % 11;
    if (dv == 10)
        dv = 0;
    return dv == d[size_t(n)];
}

bool rs(const QString&, const Digitos& d)
{
    return d.size() == 10 && dvModulo11(somaCiclica(d, 0, 9, 9)) == d[9];
}

// Rondônia: fourteen digits.  The former nine-digit numbers (county code,
// five digits, check digit) were rewritten in 2000 as thirteen digits with
// leading zeros plus the same check digit, so only the long form is issued.
bool ro(const QString&, const Digitos& d)
{
    return d.size() == 14 && dvModulo11MenosDez(somaCiclica(d, 0, 13, 9)) == d[13];
}

bool rr(const QString& s, const Digitos& d)
{
    if (d.size() != 9 || !s.startsWith(QLatin1String("24")))
        return false;
    return somaPesos(d, 0, {1, 2, 3, 4, 5, 6, 7, 8}) % 9 == d[8];
}

bool sc(const QString&, const Digitos& d)
{
    return noveDigitosPadrao(d);
}

bool se(const QString&, const Digitos& d)
{
    return noveDigitosPadrao(d);
}

// São Paulo: twelve digits with check digits at positions 9 and 12, or a
// rural producer "P" + twelve digits with its check digit at position 9.
bool sp(const QString& s, const Digitos& d)
{
    if (d.size() != 12)
        return false;
    const int primeiro = somaPesos(d, 0, {1, 3, 4, 5, 6, 7, 8, 10}) % 11 % 10;
    if (primeiro != d[8])
        return false;
    if (s.startsWith(QLatin1Char('P')))
        return true;
    return somaCiclica(d, 0, 11, 10) % 11 % 10 == d[11];
}

// Tocantins: nine digits, or the former eleven whose third and fourth digits
// (01, 02, 03 or 99) stay out of the sum.
bool to(const QString&, const Digitos& d)
{
    if (d.size() == 9)
        return noveDigitosPadrao(d);
    if (d.size() != 11)
        return false;
    const int tipo = d[2] * 10 + d[3];
    if (!(tipo == 1 || tipo == 2 || tipo == 3 || tipo == 99))
        return false;
    Digitos n{d[0], d[1]};
    n.insert(n.end(), d.begin() + 4, d.end());
    return noveDigitosPadrao(n);
}

bool es(const QString&, const Digitos& d)
{
    return noveDigitosPadrao(d);
}

bool ce(const QString& s, const Digitos& d)
{
    return s.startsWith(QLatin1String("06")) && noveDigitosPadrao(d);
}

using Regra = bool (*)(const QString&, const Digitos&);

const QHash<QString, Regra>& regras()
{
    static const QHash<QString, Regra> r = {
        {"AC", ac}, {"AL", al}, {"AM", am}, {"AP", ap}, {"BA", ba}, {"CE", ce}, {"DF", df},
        {"ES", es}, {"GO", go}, {"MA", ma}, {"MG", mg}, {"MS", ms}, {"MT", mt}, {"PA", pa},
        {"PB", pb}, {"PE", pe}, {"PI", pi}, {"PR", pr}, {"RJ", rj}, {"RN", rn}, {"RO", ro},
        {"RR", rr}, {"RS", rs}, {"SC", sc}, {"SE", se}, {"SP", sp}, {"TO", to},
    };
    return r;
}

} // namespace

const QStringList& UnidadesFederativas()
{
    static const QStringList ufs = [] {
        QStringList l = regras().keys();
        l.sort();
        return l;
    }();
    return ufs;
}

int ConsisteInscricaoEstadual(const QString& ie, const QString& uf)
{
    const auto regra = regras().constFind(uf.trimmed().toUpper());
    if (regra == regras().constEnd())
        return IE_PARAMETROS_INVALIDOS;
    QString s;
    for (const QChar c : ie) {
        if (c != QLatin1Char('.') && c != QLatin1Char('/') && c != QLatin1Char('-') && !c.isSpace())
            s += c;
    }
    if (s.isEmpty())
        return IE_PARAMETROS_INVALIDOS;
    if (s.compare(QLatin1String("ISENTO"), Qt::CaseInsensitive) == 0)
        return IE_VALIDA;

    // São Paulo's rural producers carry a leading "P"; everything else is digits.
    QString numeros = s;
    if (regra.key() == QLatin1String("SP") && (s.startsWith(QLatin1Char('P')) || s.startsWith(QLatin1Char('p')))) {
        numeros = s.mid(1);
        s = QLatin1Char('P') + numeros;
    }
    Digitos d;
    d.reserve(size_t(numeros.size()));
    for (const QChar c : numeros) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return IE_INVALIDA;
        d.push_back(c.unicode() - '0');
    }
    return (*regra)(s, d) ? IE_VALIDA : IE_INVALIDA;
}

// ---------------------------------------------------------------------------
// Shapes shown on screen.

namespace {

// The shapes of each state's numbers now issued ("*" a digit, any other
// character written as it stands); the first is the state's usual mask.
const QHash<QString, QStringList>& formatos()
{
    static const QHash<QString, QStringList> f = {
        {"AC", {"**.***.***/***-**"}},
        {"AL", {"*********"}},
        {"AP", {"*********"}},
        {"AM", {"**.***.***-*"}},
        {"BA", {"******-**", "*******-**"}},
        {"CE", {"********-*"}},
        {"DF", {"***********-**"}},
        {"ES", {"*********"}},
        {"GO", {"**.***.***-*"}},
        {"MA", {"*********"}},
        {"MT", {"**********-*", "**.***.***-*"}},
        {"MS", {"*********"}},
        {"MG", {"***.***.***/****"}},
        {"PA", {"**-******-*"}},
        {"PB", {"********-*"}},
        {"PR", {"********-**"}},
        {"PE", {"**.*.***.*******-*", "*******-**"}},
        {"PI", {"*********"}},
        {"RJ", {"**.***.**-*"}},
        {"RN", {"**.***.***-*", "**.*.***.***-*"}},
        {"RS", {"***/*******"}},
        {"RO", {"***.*****-*", "*************-*"}},
        {"RR", {"********-*"}},
        {"SC", {"***.***.***"}},
        {"SP", {"***.***.***.***"}},
        {"SE", {"**.***.***-*"}},
        {"TO", {"***********", "*********"}},
    };
    return f;
}

QString aplica(const QString& mascara, const QString& texto)
{
    QString out;
    qsizetype p = 0;
    for (const QChar m : mascara) {
        if (m == QLatin1Char('*')) {
            if (p < texto.size())
                out += texto[p];
            ++p;
        } else {
            out += m;
        }
    }
    return out;
}

} // namespace

QString MascaraInscricaoEstadual(const QString& ie, const QString& uf)
{
    const QString estado = uf.trimmed().toUpper();
    const auto it = formatos().constFind(estado);
    if (it == formatos().constEnd())
        return ie;
    // São Paulo's rural producer: P-01100424.3/002
    if (estado == QLatin1String("SP") && ie.size() == 13 && ie.startsWith(QLatin1Char('P')))
        return aplica(QStringLiteral("P-********.*/***"), ie.mid(1));
    // the shape whose digits are as many as the number's
    for (const QString& m : *it)
        if (m.count(QLatin1Char('*')) == ie.size())
            return aplica(m, ie);
    // any other length: the usual mask, four more characters unseparated
    return aplica(it->first() + QStringLiteral("****"), ie).trimmed();
}
