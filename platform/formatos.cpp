/*
 * Turns numbers and dates into text through picture masks, and reads typed numbers and dates back.
 * A number becomes a Digits value (from a double through 15 significant digits, or exactly from a
 * scaled integer). formatDigits picks a mask section for it, rounds it to that section's layout
 * and writes it through applySection; with no mask it goes to generalText. Dates and times are
 * written by formatInto, which walks the mask in runs of one letter and may step into the
 * FormatSettings formats a letter names. The readers accept only dd/mm/yy(yy) dates and numbers
 * written with the settings' separators.
 */
#include "formatos.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace formatos {

// Built once, on the first call. Only the month and day names are set; every other field keeps its
// default. The day lists start with Sunday at index 0, matching the dayOfWeek() % 7 that
// formatInto uses.
const FormatSettings& ptBR()
{
    static const FormatSettings settings = [] {
        FormatSettings fs;
        fs.shortMonthNames = {QStringLiteral("jan"), QStringLiteral("fev"), QStringLiteral("mar"),
                              QStringLiteral("abr"), QStringLiteral("mai"), QStringLiteral("jun"),
                              QStringLiteral("jul"), QStringLiteral("ago"), QStringLiteral("set"),
                              QStringLiteral("out"), QStringLiteral("nov"), QStringLiteral("dez")};
        fs.longMonthNames = {QStringLiteral("janeiro"),  QStringLiteral("fevereiro"), QStringLiteral("março"),
                             QStringLiteral("abril"),    QStringLiteral("maio"),      QStringLiteral("junho"),
                             QStringLiteral("julho"),    QStringLiteral("agosto"),    QStringLiteral("setembro"),
                             QStringLiteral("outubro"),  QStringLiteral("novembro"),  QStringLiteral("dezembro")};
        fs.shortDayNames = {QStringLiteral("dom"), QStringLiteral("seg"), QStringLiteral("ter"),
                            QStringLiteral("qua"), QStringLiteral("qui"), QStringLiteral("sex"),
                            QStringLiteral("sáb")};
        fs.longDayNames = {QStringLiteral("domingo"),      QStringLiteral("segunda-feira"),
                           QStringLiteral("terça-feira"),  QStringLiteral("quarta-feira"),
                           QStringLiteral("quinta-feira"), QStringLiteral("sexta-feira"),
                           QStringLiteral("sábado")};
        return fs;
    }();
    return settings;
}

namespace {

// ---------------------------------------------------------------------------
// Decimal digits of a number: value = (negative ? -1 : 1) * 0.d1d2d3... * 10^exponent.
// `digits` has no leading or trailing zeros; an empty string is zero.
struct Digits {
    bool negative = false;
    std::string digits;
    int exponent = 0;

    bool isZero() const { return digits.empty(); }
};

// Removing leading zeros lowers the exponent by their count, so the value stays the same: "0012"
// with exponent 4 (0.0012 × 10^4) becomes "12" with exponent 2, still 12. A value with no digits
// left is made a plain zero (exponent 0, not negative), so a rounded -0 never carries a sign.
void normalise(Digits& d)
{
    size_t lead = d.digits.find_first_not_of('0');
    if (lead == std::string::npos) {
        d.digits.clear();
    } else if (lead > 0) {
        d.digits.erase(0, lead);
        d.exponent -= int(lead);
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty()) {
        d.exponent = 0;
        d.negative = false;
    }
}

// Keeps the first `keep` digits, rounding half away from zero on the next one.
void roundToLength(Digits& d, long keep)
{
    if (keep >= long(d.digits.size()))
        return;
    if (keep < 0) {
        d.digits.clear();
        normalise(d);
        return;
    }
    const bool up = d.digits[size_t(keep)] >= '5';
    d.digits.resize(size_t(keep));
    if (up) {
        long i = keep - 1;
        while (i >= 0 && d.digits[size_t(i)] == '9') {
            d.digits[size_t(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[size_t(i)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    normalise(d);
}

// The exponent counts the integer digits, so adding the decimals gives the digits to keep. For
// 0.004 ("4", exponent -2) at 2 decimals, keep is 0 and the '4' rounds down to zero. For 0.006,
// keep is 0, the value rounds up, and the result is 0.01.
void roundToDecimals(Digits& d, int decimals)
{
    roundToLength(d, long(d.exponent) + decimals);
}

void roundToSignificant(Digits& d, int precision)
{
    roundToLength(d, precision);
}

// Binary doubles are read through 15 significant decimal digits (the precision
// of a NUMERIC(15,2) amount and of FloatToStr), which removes the binary noise
// of values such as 2.675 or 1.005 before the mask rounds them.
constexpr int kDoubleDigits = 15;

// "%.*e" with precision 14 prints 15 significant digits. Example: 1234.5 prints as
// "1.23450000000000e+03". The digits are the part before and after the point, and the exponent is
// 3 + 1 = 4, because Digits puts the point before the first digit. normalise then leaves "12345"
// with exponent 4. signbit is also set for -0.0, which is why zero is handled first.
Digits fromDouble(double value)
{
    Digits d;
    d.negative = std::signbit(value);
    if (value == 0.0) {
        d.negative = false;
        return d;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", kDoubleDigits - 1, std::fabs(value));
    // "d.dddddddddddddde+XX"
    const std::string s(buf);
    const size_t e = s.find('e');
    d.digits = s.substr(0, 1) + s.substr(2, e - 2);
    d.exponent = std::stoi(s.substr(e + 1)) + 1;
    normalise(d);
    return d;
}

// The magnitude is taken in unsigned arithmetic, so the lowest qint64 does not overflow on
// negation. Examples: 12345 at scale 2 gives "12345" with exponent 3 (123.45); 5 at scale 3 gives
// "5" with exponent -2 (0.005).
Digits fromDecimal(qint64 unscaled, int scale)
{
    Digits d;
    d.negative = unscaled < 0;
    const quint64 magnitude = d.negative ? quint64(0) - quint64(unscaled) : quint64(unscaled);
    d.digits = std::to_string(magnitude);
    d.exponent = int(d.digits.size()) - scale;
    normalise(d);
    return d;
}

// The digit at decimal position `pos` (0 = units, 1 = tens, -1 = tenths ...).
char digitAt(const Digits& d, int pos)
{
    const long index = long(d.exponent) - 1 - pos;
    if (index < 0 || index >= long(d.digits.size()))
        return '0';
    return d.digits[size_t(index)];
}

// General format: up to 15 significant digits as given, exponent form for
// very large or very small numbers ("1,5E20", "1E-5").
QString generalText(const Digits& d, const FormatSettings& fs)
{
    if (d.isZero())
        return QStringLiteral("0");
    QString out;
    if (d.negative)
        out += QLatin1Char('-');
    const QString digits = QString::fromLatin1(d.digits.c_str());
    if (d.exponent > kDoubleDigits || d.exponent < -3) {
        out += digits.at(0);
        if (digits.size() > 1)
            out += fs.decimalSeparator + digits.mid(1);
        out += QLatin1Char('E') + QString::number(d.exponent - 1);
        return out;
    }
    if (d.exponent <= 0) {
        out += QLatin1Char('0') + QString(fs.decimalSeparator) + QString(-d.exponent, QLatin1Char('0')) + digits;
    } else if (d.exponent >= digits.size()) {
        out += digits + QString(d.exponent - digits.size(), QLatin1Char('0'));
    } else {
        out += digits.left(d.exponent) + fs.decimalSeparator + digits.mid(d.exponent);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Picture masks.

QStringList splitSections(const QString& mask)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    while (sections.size() > 3)
        sections.removeLast();
    return sections;
}

// An 'E' or 'e' counts as an exponent only when a sign follows it; any other 'E' is copied as
// text.
bool isExponentAt(const QString& s, qsizetype i)
{
    return (s[i] == QLatin1Char('E') || s[i] == QLatin1Char('e')) && i + 1 < s.size() &&
           (s[i + 1] == QLatin1Char('+') || s[i + 1] == QLatin1Char('-'));
}

struct Layout {
    int intPlaces = 0;   // digit places before the decimal point
    int decPlaces = 0;   // digit places after it
    int forcedInt = 0;   // integer digits always shown (from the first '0' on)
    int forcedDec = 0;   // decimals always shown (up to the last '0')
    bool thousands = false;
    bool scientific = false;
};

// Quoted text is skipped, and an unclosed quote skips the rest of the section. forcedInt counts
// the places from the first integer '0' to the point: "#,##0" has 4 places with the first '0' at
// index 3, so forcedInt is 1. forcedDec is the place of the last decimal '0': "0.0#" gives 1. The
// sign and the zeros after an 'E' are skipped, so they do not count as digit places.
Layout scanSection(const QString& s)
{
    Layout l;
    bool afterPoint = false;
    int firstIntZero = -1;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = s.indexOf(c, i + 1);
            i = close < 0 ? s.size() : close;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint) {
                ++l.decPlaces;
                if (c == QLatin1Char('0'))
                    l.forcedDec = l.decPlaces;
            } else {
                if (c == QLatin1Char('0') && firstIntZero < 0)
                    firstIntZero = l.intPlaces;
                ++l.intPlaces;
            }
        } else if (c == QLatin1Char('.')) {
            afterPoint = true;
        } else if (c == QLatin1Char(',')) {
            if (!afterPoint)
                l.thousands = true;
        } else if (isExponentAt(s, i)) {
            l.scientific = true;
            i += 1;
            while (i + 1 < s.size() && s[i + 1] == QLatin1Char('0'))
                ++i;
        }
    }
    if (firstIntZero >= 0)
        l.forcedInt = l.intPlaces - firstIntZero;
    return l;
}

// Writes the rounded number `d` through section `s` laid out as `l`.
QString applySection(const QString& s, const Layout& l, const Digits& d, const FormatSettings& fs)
{
    // Position of the units digit inside d, and the shown digit counts.
    int exponent = 0; // the exponent written after "E+" in scientific form
    // In scientific form the digits are shifted so the mask's integer places take the leading
    // digits. Example: "0.00E+00" with 1234.5 is rounded to "123" with exponent 4. The written
    // exponent is 4 - 1 = 3, and digitAt(0 + 3) reads the '1'. The result is "1.23E+03".
    int unitsShift = 0;
    if (l.scientific && !d.isZero())
        exponent = d.exponent - l.intPlaces;
    if (l.scientific)
        unitsShift = exponent; // digitAt(pos + unitsShift) gives the scaled digit
    const int significantInt = l.scientific ? (d.isZero() ? 0 : l.intPlaces) : std::max(0, d.exponent);
    const int shownInt = std::max(significantInt, l.forcedInt);
    int shownDec = l.forcedDec;
    // Optional '#' decimals are shown only up to the last nonzero digit. "0.##" writes 1.5 as
    // "1.5" and 1 as "1", with no separator, because shownDec is 0.
    for (int j = l.decPlaces; j > shownDec; --j) {
        if (digitAt(d, -j + unitsShift) != '0') {
            shownDec = j;
            break;
        }
    }

    QString out;
    bool intWritten = false;
    bool pointSeen = false;
    int intIndex = 0;
    int decIndex = 0;
    auto writeIntDigit = [&](int pos) {
        out += QLatin1Char(digitAt(d, pos + unitsShift));
        if (l.thousands && !l.scientific && pos > 0 && pos % 3 == 0)
            out += fs.thousandSeparator;
    };
    auto writeLeadingDigits = [&](int fromPos) {
        // every shown integer digit at fromPos or above
        for (int pos = shownInt - 1; pos >= fromPos; --pos)
            writeIntDigit(pos);
        intWritten = true;
    };

    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = s.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? s.size() : close;
            out += s.mid(i + 1, end - i - 1);
            i = end;
        } else if ((c == QLatin1Char('0') || c == QLatin1Char('#')) && !pointSeen) {
            const int pos = l.intPlaces - 1 - intIndex;
            if (!intWritten)
                writeLeadingDigits(pos);
            else if (pos < shownInt)
                writeIntDigit(pos);
            ++intIndex;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            ++decIndex;
            if (decIndex <= shownDec)
                out += QLatin1Char(digitAt(d, -decIndex + unitsShift));
        } else if (c == QLatin1Char('.')) {
            // Only the first '.' counts. Writing the leading digits here covers masks whose
            // integer part has no digit places.
            if (!pointSeen) {
                pointSeen = true;
                if (!intWritten)
                    writeLeadingDigits(0);
                if (shownDec > 0)
                    out += fs.decimalSeparator;
            }
        } else if (c == QLatin1Char(',')) {
            // grouping marker, not shown
        } else if (isExponentAt(s, i)) {
            out += c;
            const bool alwaysSign = s[i + 1] == QLatin1Char('+');
            i += 1;
            int zeros = 0;
            while (i + 1 < s.size() && s[i + 1] == QLatin1Char('0')) {
                ++zeros;
                ++i;
            }
            // "E+" always writes a sign and "E-" writes one only for a negative exponent. The
            // zeros after the sign set the minimum width, at most 4.
            if (exponent < 0)
                out += QLatin1Char('-');
            else if (alwaysSign)
                out += QLatin1Char('+');
            out += QString::number(std::abs(exponent)).rightJustified(std::min(zeros, 4), QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

// The third section is used for zero only when it is present and not empty, and the second for a
// negative value only under the same rule. Otherwise the first section is used, and an empty first
// section falls back to the general form.
QString formatDigits(const QString& mask, Digits value, const FormatSettings& fs)
{
    const QStringList sections = splitSections(mask);
    auto usable = [&](int i) { return i < sections.size() && !sections[i].isEmpty(); };
    const bool hasZeroSection = usable(2);

    int index = 0;
    if (value.isZero() && hasZeroSection)
        index = 2;
    else if (value.negative && usable(1))
        index = 1;
    if (sections[index].isEmpty())
        return generalText(value, fs);

    Layout layout = scanSection(sections[index]);
    if (layout.scientific)
        roundToSignificant(value, std::max(1, layout.intPlaces + layout.decPlaces));
    else
        roundToDecimals(value, layout.decPlaces);

    // Example: -0.004 with "0.00;(0.00)" first picks the second section. It rounds to zero, and
    // normalise drops the sign, so the first section writes "0.00". A minus sign is added only
    // when the first section serves a negative value; the other sections carry their own text.
    if (value.isZero() && index != 2) {
        // A number that rounds to zero is shown as zero, without a sign.
        index = hasZeroSection ? 2 : 0;
        if (sections[index].isEmpty())
            return generalText(value, fs);
        layout = scanSection(sections[index]);
    }
    QString out = applySection(sections[index], layout, value, fs);
    if (value.negative && index == 0)
        out.prepend(QLatin1Char('-'));
    return out;
}

} // namespace

// NaN and infinities get fixed words. Every other value is written in the general form through 15
// significant digits.
QString FloatToStr(double value, const FormatSettings& fs)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    return generalText(fromDouble(value), fs);
}

// An empty mask, a value that is not finite, and any magnitude of at least 1e18 all fall back to
// the general form.
QString FormatFloat(const QString& mask, double value, const FormatSettings& fs)
{
    if (mask.isEmpty() || !std::isfinite(value) || std::fabs(value) >= 1e18)
        return FloatToStr(value, fs);
    return formatDigits(mask, fromDouble(value), fs);
}

// The digits come exactly from the scaled integer, with no 15-digit pass, so every stored decimal
// takes part in the rounding.
QString FormatDecimal(const QString& mask, qint64 unscaled, int scale, const FormatSettings& fs)
{
    const Digits d = fromDecimal(unscaled, scale);
    if (mask.isEmpty())
        return generalText(d, fs);
    return formatDigits(mask, d, fs);
}

// The value is read at scale 2: 123456 cents is 1234.56, written with thousands grouping, at least
// one integer digit and always two decimals.
QString FormatMoney(qint64 cents)
{
    return FormatDecimal(QStringLiteral("###,##0.00"), cents, 2);
}

// ---------------------------------------------------------------------------
// Dates and times.

namespace {

// mid() stops at the string's end, so a shorter remainder compares unequal.
bool startsWithCI(const QString& s, qsizetype i, QLatin1StringView what)
{
    return QStringView(s).mid(i, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// Length of the am/pm marker at i ("am/pm", "a/p", "ampm"), or 0.
qsizetype ampmLength(const QString& s, qsizetype i)
{
    if (startsWithCI(s, i, QLatin1StringView("am/pm")))
        return 5;
    if (startsWithCI(s, i, QLatin1StringView("ampm")))
        return 4;
    if (startsWithCI(s, i, QLatin1StringView("a/p")))
        return 3;
    return 0;
}

// An 'h' is read as a 12-hour clock only when an am/pm marker appears later in the mask; a marker
// before it does not count. Quoted text is skipped, and an unclosed quote ends the search with
// false.
bool twelveHourFrom(const QString& s, qsizetype from)
{
    for (qsizetype i = from; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = s.indexOf(c, i + 1);
            if (close < 0)
                return false;
            i = close;
        } else if (ampmLength(s, i) > 0) {
            return true;
        }
    }
    return false;
}

QString twoDigits(int v)
{
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

// An index outside the list is written as a 1-based number, so an empty month list writes March as
// "3".
QString nameAt(const QStringList& names, int index)
{
    return index >= 0 && index < names.size() ? names[index] : QString::number(index + 1);
}

// Each letter is taken in a run of the same letter, in either case, and count holds the run's
// length. depth stops nesting at two levels, so a settings format that names "c" or "t" again
// cannot recurse without end. lastToken holds the last date or time letter, which lets 'm' tell
// minutes from months. An unclosed quote copies the rest of the mask.
void formatInto(QString& out, const QString& mask, const QDate& date, const QTime& time, const FormatSettings& fs,
                int depth)
{
    if (depth > 2)
        return;
    QChar lastToken;
    for (qsizetype i = 0; i < mask.size();) {
        const QChar c = mask[i];
        const QChar lc = c.toLower();
        qsizetype count = 1;
        while (i + count < mask.size() && mask[i + count].toLower() == lc)
            ++count;
        const char t = lc.toLatin1();

        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = mask.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? mask.size() : close;
            out += mask.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (t == 'a') {
            const qsizetype len = ampmLength(mask, i);
            if (len > 0) {
                const bool pm = time.hour() >= 12;
                // "am/pm" and "a/p" copy their letters from the mask itself, so "AM/PM" writes
                // "AM" or "PM" and "a/p" writes "a" or "p". Only "ampm" uses the settings'
                // strings.
                if (len == 5)
                    out += pm ? mask.mid(i + 3, 2) : mask.mid(i, 2);
                else if (len == 3)
                    out += pm ? mask.mid(i + 2, 1) : mask.mid(i, 1);
                else
                    out += pm ? fs.timePMString : fs.timeAMString;
                i += len;
                lastToken = QLatin1Char('a');
                continue;
            }
            out += c;
            ++i;
            continue;
        }

        switch (t) {
        case 'c':
            count = 1;
            formatInto(out, fs.shortDateFormat, date, time, fs, depth + 1);
            // The time is added only when it is not exactly midnight, so a plain date under "c"
            // shows no time.
            if (time.hour() || time.minute() || time.second() || time.msec()) {
                out += QLatin1Char(' ');
                formatInto(out, fs.longTimeFormat, date, time, fs, depth + 1);
            }
            break;
        case 'd':
            // QDate counts Monday as 1 and Sunday as 7, and % 7 turns Sunday into index 0. Runs
            // longer than six use the long date format.
            switch (std::min<qsizetype>(count, 6)) {
            case 1: out += QString::number(date.day()); break;
            case 2: out += twoDigits(date.day()); break;
            case 3: out += nameAt(fs.shortDayNames, date.dayOfWeek() % 7); break;
            case 4: out += nameAt(fs.longDayNames, date.dayOfWeek() % 7); break;
            case 5: formatInto(out, fs.shortDateFormat, date, time, fs, depth + 1); break;
            default: formatInto(out, fs.longDateFormat, date, time, fs, depth + 1); break;
            }
            break;
        case 'm':
            // "hh:mm" writes minutes because ':' leaves lastToken at 'h', while "dd/mm" writes the
            // month. Three or more m's are always a month name, even after an 'h'.
            if (count <= 2 && lastToken == QLatin1Char('h')) {
                out += count == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            } else if (count == 1) {
                out += QString::number(date.month());
            } else if (count == 2) {
                out += twoDigits(date.month());
            } else if (count == 3) {
                out += nameAt(fs.shortMonthNames, date.month() - 1);
            } else {
                out += nameAt(fs.longMonthNames, date.month() - 1);
            }
            break;
        case 'y':
            // One or two y's write the year's last two digits; longer runs write the year padded
            // to four digits.
            if (count <= 2)
                out += twoDigits(date.year() % 100);
            else
                out += QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
            break;
        case 'h': {
            int hour = time.hour();
            if (twelveHourFrom(mask, i + count)) {
                // On the 12-hour clock, hour 0 becomes 12 and 13 becomes 1.
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += count == 1 ? QString::number(hour) : twoDigits(hour);
            break;
        }
        case 'n':
            out += count == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            break;
        case 's':
            out += count == 1 ? QString::number(time.second()) : twoDigits(time.second());
            break;
        case 'z':
            out += count == 1 ? QString::number(time.msec())
                              : QString::number(time.msec()).rightJustified(3, QLatin1Char('0'));
            break;
        case 't':
            formatInto(out, count == 1 ? fs.shortTimeFormat : fs.longTimeFormat, date, time, fs, depth + 1);
            break;
        // The count is reset to 1, so each '/' or ':' in a run writes one separator.
        case '/':
            count = 1;
            out += fs.dateSeparator;
            break;
        case ':':
            count = 1;
            out += fs.timeSeparator;
            break;
        default:
            count = 1;
            out += c;
            break;
        }
        // t is 0 for a character outside Latin-1. Without this check, strchr would find the
        // string's terminator and count that character as a token.
        if (t != 0 && std::strchr("cdmyhnszt", t))
            lastToken = QChar(QLatin1Char(t));
        i += count;
    }
}

} // namespace

QString FormatDateTime(const QString& mask, const QDateTime& value, const FormatSettings& fs)
{
    // An invalid value gives an empty string, and an empty mask means "c".
    if (!value.isValid())
        return {};
    QString out;
    formatInto(out, mask.isEmpty() ? QStringLiteral("c") : mask, value.date(), value.time(), fs, 0);
    return out;
}

QString FormatDate(const QString& mask, const QDate& value, const FormatSettings& fs)
{
    if (!value.isValid())
        return {};
    QString out;
    // With the time at midnight, "c" writes only the date.
    formatInto(out, mask.isEmpty() ? QStringLiteral("c") : mask, value, QTime(0, 0), fs, 0);
    return out;
}

QString FormatTime(const QString& mask, const QTime& value, const FormatSettings& fs)
{
    // An invalid time gives an empty string, and an empty mask means "tt", the long time format.
    if (!value.isValid())
        return {};
    QString out;
    // a bare time lies on the day count's origin, 30/12/1899
    formatInto(out, mask.isEmpty() ? QStringLiteral("tt") : mask, QDate(1899, 12, 30), value, fs, 0);
    return out;
}

QString DateToStr(const QDate& d)
{
    // "ddddd" writes the date through the short date format of the default settings.
    return FormatDate(QStringLiteral("ddddd"), d);
}

QString TimeToStr(const QTime& t)
{
    return FormatTime(QStringLiteral("tt"), t);
}

QString DateTimeToStr(const QDateTime& dt)
{
    return FormatDateTime(QStringLiteral("c"), dt);
}

QDate StrToDate(const QString& text)
{
    return StrToDate(text, QDate::currentDate());
}

QDate StrToDate(const QString& text, const QDate& hoje)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4}|\\d{2})$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    // A two-digit year falls into the hundred years that start 50 years before the current year.
    // With the current year at 2040, the window starts in 1990: "95" becomes 1995, and "05"
    // becomes 1905, which is below 1990, so 2005. A day or month out of range gives an invalid
    // QDate.
    int ano = m.captured(3).toInt();
    if (m.capturedLength(3) == 2) {
        // century window: from 50 years before the current year on
        const int inicio = hoje.year() - 50;
        ano += inicio / 100 * 100;
        if (ano < inicio)
            ano += 100;
    }
    return QDate(ano, m.captured(2).toInt(), m.captured(1).toInt());
}

QDate StrToDatePassada(const QString& text, const QDate& hoje)
{
    // Only a two-digit year takes the past reading; four-digit years go to StrToDate unchanged.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{2})$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return StrToDate(text, hoje);
    const int dia = m.captured(1).toInt();
    const int mes = m.captured(2).toInt();
    // The year is first placed in the current century, one century back when it lies beyond the
    // current year. If the date then falls after today, or does not exist, it moves back one more
    // century. A date that exists in neither century stays invalid.
    int ano = hoje.year() / 100 * 100 + m.captured(3).toInt();
    if (ano > hoje.year())
        ano -= 100;
    QDate d(ano, mes, dia);
    // later this year (or a day this year lacks, 29/02): a century before
    if (!d.isValid() || d > hoje)
        d = QDate(ano - 100, mes, dia);
    return d;
}

DataDigitada LeDataDigitada(const QString& text, const QDate& hoje, bool passada)
{
    DataDigitada r;
    // Text made only of spaces and '/' (an empty date field) returns r with its initial values and
    // no date is read.
    for (const QChar c : text)
        if (!c.isSpace() && c != QLatin1Char('/'))
            r.vazia = false;
    if (r.vazia)
        return r;
    const QString t = text.trimmed();
    r.data = passada ? StrToDatePassada(t, hoje) : StrToDate(t, hoje);
    return r;
}

// ---------------------------------------------------------------------------
// Reading numbers.

std::optional<qint64> ParseDecimal(const QString& text, int scale, const FormatSettings& fs)
{
    // The result is the value times 10^scale. Example, with '.' as the thousands separator and ','
    // as the decimal one: "1.234,5" at scale 2 gives 123450. Scales above 18 are refused.
    if (scale < 0 || scale > 18)
        return std::nullopt;
    const QString s = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    const auto isDigit = [&](qsizetype k) { return k < s.size() && s[k].unicode() >= '0' && s[k].unicode() <= '9'; };

    // whole part: plain digits, or thousands in groups of three after a
    // first group of one to three digits ("1.234.567")
    std::string intDigits;
    qsizetype group = 0;
    bool grouped = false;
    for (; i < s.size(); ++i) {
        if (isDigit(i)) {
            intDigits += char(s[i].unicode());
            ++group;
        } else if (s[i] == fs.thousandSeparator) {
            // The first group may hold one to three digits and every later group exactly three, so
            // "12.34", "1234.567" and a leading separator are all refused.
            if (group == 0 || (grouped ? group != 3 : group > 3))
                return std::nullopt;
            grouped = true;
            group = 0;
        } else {
            break;
        }
    }
    if (grouped && group != 3)
        return std::nullopt;

    std::string decDigits;
    if (i < s.size() && s[i] == fs.decimalSeparator) {
        for (++i; isDigit(i); ++i)
            decDigits += char(s[i].unicode());
    }
    // A sign alone or a separator alone is refused, while ",5" and "5," are accepted.
    if (i != s.size() || (intDigits.empty() && decDigits.empty()))
        return std::nullopt;
    // more decimals than the value holds would be lost: refused
    if (decDigits.size() > size_t(scale))
        return std::nullopt;

    decDigits.resize(size_t(scale), '0');
    const std::string all = intDigits + decDigits;
    quint64 magnitude = 0;
    constexpr quint64 limit = quint64(std::numeric_limits<qint64>::max());
    for (char ch : all) {
        const quint64 digit = quint64(ch - '0');
        // The check keeps magnitude × 10 + digit at or below the qint64 maximum. So the lowest
        // qint64 itself is refused, and "-0" gives 0.
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    return negative ? -qint64(magnitude) : qint64(magnitude);
}

std::optional<double> StrToFloat(const QString& text, const FormatSettings& fs)
{
    const QString s = text.trimmed();
    qsizetype i = 0;
    auto digitsFrom = [&](qsizetype& k) {
        const qsizetype start = k;
        while (k < s.size() && s[k].unicode() >= '0' && s[k].unicode() <= '9')
            ++k;
        return k - start;
    };
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        ++i;
    qsizetype mantissa = digitsFrom(i);
    if (i < s.size() && s[i] == fs.decimalSeparator) {
        ++i;
        mantissa += digitsFrom(i);
    }
    if (mantissa == 0)
        return std::nullopt;
    if (i < s.size() && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        ++i;
        if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
            ++i;
        if (digitsFrom(i) == 0)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    QString plain = s;
    plain.replace(fs.decimalSeparator, QLatin1Char('.'));
    bool ok = false;
    const double v = plain.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace formatos
