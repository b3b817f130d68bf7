/*
 * Maps the key values of one type onto doubles and back, so that points between two bounds can be
 * computed and turned into keys again. entre picks the mapping from two non-null bounds of the
 * same meta type, using samples only for text. posicao turns a value into a number and valor does
 * the reverse with the same settings. Text is read after the prefix the two bounds share, as a
 * fraction in [0, 1) whose digits are characters counted from menor_; digit 0 means the string
 * ends.
 */
#include "escalachave.h"

#include "database.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace {

bool nulo(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

} // namespace

std::optional<EscalaChave> EscalaChave::entre(const QVariant& a, const QVariant& b, const QVariantList& amostras)
{
    if (nulo(a) || nulo(b) || a.metaType() != b.metaType())
        return std::nullopt;
    EscalaChave e;
    const int id = a.metaType().id();
    // A Decimal uses the larger of the two scales, so both bounds are measured in the same units.
    if (a.metaType() == QMetaType::fromType<Decimal>()) {
        e.tipo_ = Tipo::Decimal;
        e.escala_ = std::max(a.value<Decimal>().scale, b.value<Decimal>().scale);
        return e;
    }
    // Meta types not listed, unsigned integers included, give no mapping.
    switch (id) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        e.tipo_ = Tipo::Inteiro;
        return e;
    case QMetaType::Double:
    case QMetaType::Float:
        e.tipo_ = Tipo::Real;
        return e;
    case QMetaType::QDate:
        e.tipo_ = Tipo::Data;
        return e;
    case QMetaType::QDateTime:
        e.tipo_ = Tipo::DataHora;
        return e;
    case QMetaType::QTime:
        e.tipo_ = Tipo::Hora;
        return e;
    case QMetaType::QString: {
        e.tipo_ = Tipo::Texto;
        const QList<uint> x = a.toString().toUcs4();
        const QList<uint> y = b.toString().toUcs4();
        qsizetype comum = 0;
        while (comum < x.size() && comum < y.size() && x[comum] == y[comum])
            ++comum;
        e.prefixo_ = QString::fromUcs4(reinterpret_cast<const char32_t*>(x.constData()), comum);
        // the characters seen after it: every value between the two begins
        // with the same, and its next characters mostly lie among those
        char32_t menor = 0x10FFFF;
        char32_t maior = 0;
        const auto ve = [&](const QList<uint>& l) {
            for (qsizetype i = comum; i < l.size(); ++i) {
                menor = std::min<char32_t>(menor, l[i]);
                maior = std::max<char32_t>(maior, l[i]);
            }
        };
        ve(x);
        ve(y);
        for (const QVariant& v : amostras)
            if (v.metaType().id() == QMetaType::QString && v.toString().startsWith(e.prefixo_))
                ve(v.toString().toUcs4());
        // When no character follows the prefix anywhere, a space is used so the base is still
        // valid.
        if (maior < menor)
            menor = maior = U' ';
        e.menor_ = menor;
        // The +2 reserves digit 0 for "string ends here" and covers the characters from menor_ to
        // maior. For "ab" and "ad" the prefix is "a", 'b' to 'd' gives base 4, and there are 52 /
        // log2(4) = 26 digits.
        e.base_ = int(maior - menor) + 2;
        // as many characters as a double's 52 bits hold
        e.digitos_ = std::max(1, int(52.0 / std::log2(double(e.base_))));
        return e;
    }
    default:
        return std::nullopt;
    }
}

double EscalaChave::posicao(const QVariant& v) const
{
    if (nulo(v))
        return 0;
    switch (tipo_) {
    case Tipo::Inteiro:
        return double(v.toLongLong());
    case Tipo::Decimal: {
        const Decimal d = v.value<Decimal>();
        // Brings the value to the common scale: Decimal{15, 1} with escala_ 2 gives 150.
        return double(d.unscaled) * std::pow(10.0, escala_ - d.scale);
    }
    case Tipo::Real:
        return v.toDouble();
    case Tipo::Data:
        return double(v.toDate().toJulianDay());
    case Tipo::DataHora:
        return double(v.toDateTime().toMSecsSinceEpoch());
    case Tipo::Hora:
        return double(v.toTime().msecsSinceStartOfDay());
    case Tipo::Texto: {
        const QList<uint> t = v.toString().toUcs4();
        const qsizetype inicio = prefixo_.toUcs4().size();
        double p = 0;
        double peso = 1;
        for (int i = 0; i < digitos_; ++i) {
            peso /= base_;
            const qsizetype k = inicio + i;
            if (k >= t.size())
                break;
            // Characters outside the range seen are clamped to the first or last digit. With the
            // example above, "ac" has 'c' giving digit 2 at weight 1/4, so its position is 0.5.
            const int digito = std::clamp(int(qint64(t[k]) - qint64(menor_)) + 1, 1, base_ - 1);
            p += digito * peso;
        }
        return p;
    }
    }
    return 0;
}

QVariant EscalaChave::valor(double p, int tamanhoMaximo) const
{
    if (!std::isfinite(p))
        return {};
    switch (tipo_) {
    case Tipo::Inteiro:
        return QVariant(qint64(std::llround(p)));
    case Tipo::Decimal:
        return QVariant::fromValue(Decimal{qint64(std::llround(p)), escala_});
    case Tipo::Real:
        return p;
    case Tipo::Data:
        return QDate::fromJulianDay(qint64(std::llround(p)));
    case Tipo::DataHora:
        return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(p)));
    case Tipo::Hora:
        // A time position is clamped to the milliseconds of one day.
        return QTime::fromMSecsSinceStartOfDay(int(std::clamp<double>(std::llround(p), 0, 86399999)));
    case Tipo::Texto: {
        QList<char32_t> t;
        for (char32_t c : prefixo_.toUcs4())
            t << c;
        double resto = std::clamp(p, 0.0, 1.0);
        for (int i = 0; i < digitos_; ++i) {
            resto *= base_;
            // Decodes digits as posicao encodes them: 0.5 times 4 gives digit 2, which is 'b' + 1
            // = 'c', leaving 0. The next digit is 0, so the result is "ac".
            const int digito = std::min(int(resto), base_ - 1);
            resto -= digito;
            if (digito == 0)
                break;
            char32_t c = menor_ + char32_t(digito - 1);
            // Code points in the surrogate range are replaced so the string holds no lone
            // surrogate.
            if (c >= 0xD800 && c <= 0xDFFF)
                c = 0xD7FF;
            t << c;
        }
        // tamanhoMaximo counts characters, prefix included; zero or less means no limit.
        if (tamanhoMaximo > 0 && t.size() > tamanhoMaximo)
            t.resize(tamanhoMaximo);
        return QString::fromUcs4(t.constData(), t.size());
    }
    }
    return {};
}
