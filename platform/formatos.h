#pragma once
// Number and date formatting with the classic picture masks the program's
// screens and printouts use ("###,##0.00", "R$ ###,##0.#0", "0000000",
// "dd/mm/yyyy hh:nn:ss", "c", "t" ...), with Brazilian separators.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace formatos {

struct FormatSettings {
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString longDateFormat = QStringLiteral("dddd, d' de 'mmmm' de 'yyyy");
    QString shortTimeFormat = QStringLiteral("hh:nn");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    QString timeAMString = QStringLiteral("AM");
    QString timePMString = QStringLiteral("PM");
    QStringList shortMonthNames; // jan .. dez
    QStringList longMonthNames;  // janeiro .. dezembro
    QStringList shortDayNames;   // dom .. sáb (Sunday first)
    QStringList longDayNames;    // domingo .. sábado
};

// The Brazilian settings used everywhere in the program.
const FormatSettings& ptBR();

// FormatFloat: masks with up to three sections "positive;negative;zero",
// digit places '0' and '#', '.' decimal point, ',' thousands, "E+"/"E-"
// exponents, quoted literals; halves round away from zero.
QString FormatFloat(const QString& mask, double value, const FormatSettings& fs = ptBR());
// The same for an exact decimal number unscaled * 10^-scale (money in cents
// is FormatDecimal(mask, cents, 2)); never goes through binary floating point.
QString FormatDecimal(const QString& mask, qint64 unscaled, int scale, const FormatSettings& fs = ptBR());

// FloatToStr: general format, 15 significant digits.
QString FloatToStr(double value, const FormatSettings& fs = ptBR());

// FormatDateTime: "c", "t", "tt", "ddddd", "d/dd/ddd/dddd", "m/mm/mmm/mmmm",
// "yy/yyyy", "h/hh", "n/nn", "s/ss", "z/zzz", "am/pm", "/", ":", quoted text.
QString FormatDateTime(const QString& mask, const QDateTime& value, const FormatSettings& fs = ptBR());
QString FormatDate(const QString& mask, const QDate& value, const FormatSettings& fs = ptBR());
QString FormatTime(const QString& mask, const QTime& value, const FormatSettings& fs = ptBR());

// Money on forms: "###,##0.00" of an amount in cents.
QString FormatMoney(qint64 cents);

// Reads a typed decimal number ("1.234,56", "1234,5", "-3", "0,12") into an
// exact value with `scale` decimals.  Thousands separators are optional but,
// when present, stand only between groups of three digits before the decimal
// separator ("1.234.567,89"; "10.50", "1.23,4" are not numbers).  More
// decimals than `scale` are refused, never rounded away.  Nothing, or
// anything that is not such a number, gives nullopt.
std::optional<qint64> ParseDecimal(const QString& text, int scale = 2, const FormatSettings& fs = ptBR());

// StrToFloat: "[+|-]digits[,digits][E[+|-]digits]" with the decimal separator
// of `fs` and no thousands separators; anything else gives nullopt.
std::optional<double> StrToFloat(const QString& text, const FormatSettings& fs = ptBR());

// dd/mm/yyyy <-> QDate; an unparsable or impossible date gives an invalid QDate.
// A two-digit year ("01/09/26") is taken in the century window around
// `hoje`: the year with those last digits that is nearest, from 50 years
// before to 49 years after.
QString DateToStr(const QDate& d);
QDate StrToDate(const QString& text);
QDate StrToDate(const QString& text, const QDate& hoje);
// A date that cannot be after `hoje` (a birth date): a two-digit year is the
// latest year with those last digits that leaves the date on or before
// `hoje` ("31/12/75" is 1975 in 2026, "01/01/26" is 2026, "31/12/26" on
// 12/12/2026 is 1926).  Four-digit years are taken as typed.
QDate StrToDatePassada(const QString& text, const QDate& hoje);
// A date as typed in a date field: blanks and separators alone are no date
// at all (vazia); anything else is read by StrToDate (StrToDatePassada for a
// date never after `hoje`), and `data` is invalid when the text is no date.
struct DataDigitada {
    bool vazia = true;
    QDate data;
    bool valida() const { return !vazia && data.isValid(); }
};
DataDigitada LeDataDigitada(const QString& text, const QDate& hoje, bool passada = false);
// Long time "hh:nn:ss"; date and time as FormatDateTime "c".
QString TimeToStr(const QTime& t);
QString DateTimeToStr(const QDateTime& dt);

} // namespace formatos
