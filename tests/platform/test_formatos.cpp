/*
 * These tests pin the formatos text conversions to exact strings. Numbers are written through
 * masks with a comma for decimals and a dot for thousands, dates come out with Portuguese names,
 * and typed text is read back into numbers and dates. Each test walks a table of cases and streams
 * the mask or text that failed. FormatDecimal is checked against FormatFloat on values a double
 * can hold, then alone on values a double cannot hold. Two-digit years are resolved against a
 * given "today", so the expected dates do not change with the clock.
 */
#include "formatos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace formatos;

namespace {

// One mask applied to a double, and the exact text it must give.
struct FloatCase {
    const char* mask;
    double value;
    const char* expected;
};

// A fixed-point value as an unscaled integer and its scale: 123450 at scale 2 is 1234,50.
struct DecimalCase {
    const char* mask;
    qint64 unscaled;
    int scale;
    const char* expected;
};

// Reads the literals as UTF-8, which accented masks and results such as "débito" and "sábado"
// need.
QString u8(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

TEST(FormatFloat, Masks)
{
    // As doubles, 2.675 and 1.005 lie just under the half, yet they must give 2,68 and 1,01. In
    // the sections, a value that the first mask would show as zero takes the third section: 0.001
    // under "0.00" is 0,00, so it prints "zero". Without a third section, -0.001 prints "0,00"
    // with no sign, and an empty second section falls back to the first one with a leading minus.
    const FloatCase cases[] = {
        // money, thousands grouping, rounding halves away from zero
        {"###,##0.00", 1234.5, "1.234,50"},
        {"###,##0.00", 1234567.891, "1.234.567,89"},
        {"###,##0.00", -1234.5, "-1.234,50"},
        {"###,##0.00", 0, "0,00"},
        {"###,##0.00", 0.125, "0,13"},
        {"##0.00", 2.675, "2,68"},
        {"##0.00", 1.005, "1,01"},
        {"##0.00", -2.675, "-2,68"},
        {"##0.00", 999.995, "1000,00"},
        {"0.00", -0.001, "0,00"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", 0.49, "0"},
        {"R$ ###,##0.#0", 1234.5, "R$ 1.234,50"},
        {"R$ ###,##0.#0", 0, "R$ 0,00"},
        {"R$ ###,##0.#0", -7.1, "-R$ 7,10"},
        {"#,##0", 1234567, "1.234.567"},
        {"#,##0", 999, "999"},
        {"#,##0", -1000, "-1.000"},
        {"0,000", 5, "0.005"},
        // zero-filled numbers; digits beyond the mask are all kept
        {"#00000000", 42, "00000042"},
        {"0000000", 1234, "0001234"},
        {"0000", 7, "0007"},
        {"000000", 123, "000123"},
        {"0000", 123456, "123456"},
        {"0000000", -42, "-0000042"},
        // optional digits
        {"#", 0, ""},
        {"#", 12.6, "13"},
        {"#.##", 1, "1"},
        {"#.##", 0.5, ",5"},
        {"#.##", 1.25, "1,25"},
        {"0.##", 1.2, "1,2"},
        {"0.#0", 1, "1,00"},
        // sections: positive;negative;zero
        {"0.00;(0.00);'zero'", 5, "5,00"},
        {"0.00;(0.00);'zero'", -5, "(5,00)"},
        {"0.00;(0.00);'zero'", 0, "zero"},
        {"0.00;(0.00);'zero'", 0.001, "zero"},
        {"0.00;(0.00);'zero'", -0.001, "zero"},
        {"0.00;(0.00)", -0.001, "0,00"},
        {"0.00;;", -5, "-5,00"},
        {"0.00;;", 0, "0,00"},
        {"#,##0.00;'débito '#,##0.00", -1234.5, "débito 1.234,50"},
        // literals
        {"0' kg'", 5, "5 kg"},
        {"\"Total: \"0.00", 3, "Total: 3,00"},
        {"(00) 0000-0000", 1134567890, "(11) 3456-7890"},
        {"'a;b' 0", 1, "a;b 1"},
        // exponents
        {"0.00E+00", 1234.5, "1,23E+03"},
        {"0.00E+00", -1234.5, "-1,23E+03"},
        {"0.00E+00", 0.000123, "1,23E-04"},
        {"0.00E-00", 1234.5, "1,23E03"},
        {"0.00e-0", 0.05, "5,00e-2"},
        {"##0.0E+0", 12345, "123,5E+2"},
        {"0.00E+00", 0, "0,00E+00"},
        {"0E+0000", 5, "5E+0000"},
        // general format fallbacks
        {"", 1.5, "1,5"},
        {"0.00", 1e18, "1E18"},
    };
    // The streamed mask and value name the row that failed, because the table itself carries no
    // labels.
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(u8(c.mask), c.value), u8(c.expected)) << c.mask << " of " << c.value;

    // NaN and infinities ignore the mask and are written as fixed words.
    EXPECT_EQ(FormatFloat("0.00", std::nan("")), "NAN");
    EXPECT_EQ(FormatFloat("0.00", -std::numeric_limits<double>::infinity()), "-INF");
}

// Runs every mask over every value, so the two formatters must agree on rounding, sections,
// exponents and zero-fill.
TEST(FormatDecimal, AgreesWithFormatFloatOnExactValues)
{
    const char* masks[] = {"###,##0.00", "R$ ###,##0.#0", "0.00;(0.00);'zero'", "#.##", "0", "0.000E+00",
                           "#00000000"};
    // Several pairs land on a rounding half: 125 at scale 3 is 0,125, which must become 0,13 under
    // "###,##0.00", as it does from the double.
    const std::pair<qint64, int> values[] = {{0, 2},      {123450, 2}, {-123450, 2}, {125, 3},  {2675, 3},
                                             {-2675, 3},  {99999, 2},  {5, 3},       {-1, 3},   {42, 0},
                                             {12345, 4},  {7, 0},      {-100000, 1}, {999995, 3}};
    for (const char* mask : masks) {
        for (const auto& [unscaled, scale] : values) {
            // 2675 at scale 3 becomes 2675 / 10^3 = 2.675, the same value the FormatFloat table
            // uses.
            const double asDouble = double(unscaled) / std::pow(10.0, scale);
            EXPECT_EQ(FormatDecimal(mask, unscaled, scale), FormatFloat(mask, asDouble))
                << mask << " of " << unscaled << "e-" << scale;
        }
    }
}

TEST(FormatDecimal, ExactBeyondDoublePrecision)
{
    // 123456789012345678 has 18 digits, more than a double keeps, so every digit must come from
    // the integer. A scale of -2 multiplies, so 15 gives 1500. An empty mask drops trailing zeros,
    // so 1500 at scale 2 gives "15".
    const DecimalCase cases[] = {
        {"0.00", 123456789012345678, 2, "1234567890123456,78"},
        {"#,##0", std::numeric_limits<qint64>::min(), 0, "-9.223.372.036.854.775.808"},
        {"0.00", 12345, 4, "1,23"},
        {"0.00", -5, 3, "-0,01"},
        {"0", 15, -2, "1500"},
        {"", 1500, 2, "15"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDecimal(c.mask, c.unscaled, c.scale), u8(c.expected)) << c.mask << " of " << c.unscaled;

    // FormatMoney takes an amount in cents with two decimals: 123456 gives 1.234,56.
    EXPECT_EQ(FormatMoney(123456), "1.234,56");
    EXPECT_EQ(FormatMoney(-5), "-0,05");
    EXPECT_EQ(FormatMoney(0), "0,00");
    EXPECT_EQ(FormatMoney(99999999999999), "999.999.999.999,99");
}

TEST(FloatToStr, GeneralFormat)
{
    // Fifteen significant digits are kept, so 0.1+0.2 prints 0,3 and 1/3 is cut after fifteen
    // threes. The exponent form starts at 1e15 and below 0.0001.
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {1.5, "1,5"},
        {-1.5, "-1,5"},
        {100, "100"},
        {0.1 + 0.2, "0,3"},
        {1.0 / 3, "0,333333333333333"},
        {2.0 / 3, "0,666666666666667"},
        {1234567.89, "1234567,89"},
        {1e14, "100000000000000"},
        {1e15, "1E15"},
        {1.5e20, "1,5E20"},
        {-1.5e20, "-1,5E20"},
        {123456789012345678.0, "1,23456789012346E17"},
        {0.0001, "0,0001"},
        {0.00001, "1E-5"},
        {1.25e-7, "1,25E-7"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {std::nan(""), "NAN"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(FloatToStr(value), expected) << value;
}

TEST(FormatDateTime, Tokens)
{
    // a Tuesday
    const QDateTime dt(QDate(2024, 3, 5), QTime(14, 7, 9, 45));
    // After an hour token, "mm" means minutes, as in "hh:mm"; elsewhere it means the month. "z"
    // gives 45 milliseconds and "zzz" pads them to 045.
    const std::pair<const char*, const char*> cases[] = {
        {"c", "05/03/2024 14:07:09"},
        {"t", "14:07"},
        {"tt", "14:07:09"},
        {"dd/mm/yyyy hh:nn:ss", "05/03/2024 14:07:09"},
        {"d/m/yy", "5/3/24"},
        {"YYYY-MM-DD", "2024-03-05"},
        {"mmmm", "março"},
        {"mmm", "mar"},
        {"ddd", "ter"},
        {"dddd", "terça-feira"},
        {"ddddd", "05/03/2024"},
        {"dddddd", "terça-feira, 5 de março de 2024"},
        {"hh:mm", "14:07"},
        {"hh:mm dd/mm", "14:07 05/03"},
        {"h:n:s", "14:7:9"},
        {"z zzz", "45 045"},
        {"h:nn am/pm", "2:07 pm"},
        {"h:nn AM/PM", "2:07 PM"},
        {"hh a/p", "02 p"},
        {"h ampm", "2 PM"},
        {"'Hoje é' dddd", "Hoje é terça-feira"},
        {"\"dd\" dd", "dd 05"},
        {"dd.mm.yyyy", "05.03.2024"},
    };
    for (const auto& [mask, expected] : cases)
        EXPECT_EQ(FormatDateTime(u8(mask), dt), u8(expected)) << mask;

    // "c" leaves out the time when it is exactly midnight.
    EXPECT_EQ(FormatDateTime("c", QDateTime(QDate(2024, 12, 31), QTime(0, 0))), "31/12/2024");
    // On the 12-hour clock, 0:30 is shown as 12:30 am, not 0:30.
    EXPECT_EQ(FormatDateTime("h:nn am/pm", QDateTime(QDate(2024, 1, 1), QTime(0, 30))), "12:30 am");
    EXPECT_EQ(FormatDateTime("dddd", QDateTime(QDate(2024, 3, 9), QTime(0, 0))), u8("sábado"));
    EXPECT_EQ(FormatDateTime("dddd", QDateTime(QDate(2024, 3, 10), QTime(0, 0))), "domingo");
    // An invalid date-time formats to empty text under any mask.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", QDateTime()), "");

    EXPECT_EQ(FormatDate("dd/mm/yyyy", QDate(2024, 1, 2)), "02/01/2024");
    EXPECT_EQ(FormatDate("dd/mm/yyyy", QDate()), "");
    EXPECT_EQ(FormatTime("hh:nn", QTime(9, 5)), "09:05");
    EXPECT_EQ(TimeToStr(QTime(9, 5, 3)), "09:05:03");
    EXPECT_EQ(DateTimeToStr(dt), "05/03/2024 14:07:09");
}

TEST(ParseDecimal, ValidAndInvalidText)
{
    // The scale fixes how many decimals the result holds, so "1234" at scale 2 is 123400. The last
    // row is exactly qint64's largest value at scale 2.
    const std::tuple<const char*, int, qint64> valid[] = {
        {"1.234,56", 2, 123456}, {"1234,56", 2, 123456},   {"1234", 2, 123400},       {"-3,5", 2, -350},
        {"0,12", 2, 12},         {"-0,12", 2, -12},        {" 12,30 ", 2, 1230},      {"+7", 2, 700},
        {",5", 2, 50},           {"12,", 2, 1200},         {"1.000.000", 2, 100000000}, {"1.234", 2, 123400},
        {"123.456,7", 2, 12345670}, {"-1.000,01", 2, -100001}, {"0,001", 3, 1},      {"1,234", 3, 1234},
        {"2", 0, 2},             {"1.000", 0, 1000},       {"-0,00", 2, 0},
        {"92233720368547758,07", 2, std::numeric_limits<qint64>::max()},
    };
    for (const auto& [text, scale, expected] : valid) {
        const auto v = ParseDecimal(text, scale);
        ASSERT_TRUE(v.has_value()) << text;
        EXPECT_EQ(*v, expected) << text;
    }

    // thousands separators only between groups of three before the decimal
    // separator; more decimals than the scale are refused, not rounded
    const std::pair<const char*, int> invalid[] = {
        {"", 2},       {"   ", 2},     {"abc", 2},     {"12a", 2},      {"1,2,3", 2},   {"1,234.5", 2},
        {"-", 2},      {",", 2},       {".", 2},       {"1 234", 2},    {"--1", 2},     {"R$ 10", 2},
        {"10.50", 2},  {"10.5", 2},    {"1.23,4", 2},  {"1234.56", 2},  {"1.2345", 2},  {"1234.567", 2},
        {".123", 2},   {"1..234", 2},  {"1.", 2},      {"1.234.", 2},   {"1.234.56", 2}, {"1,2.345", 2},
        {"0,001", 2},  {"0,125", 2},   {"1,500", 2},   {"2,5", 0},      {"1,2345", 3},
        {"92233720368547758,08", 2},   {"99999999999999999999", 2},
    };
    // A dot followed by three digits is a thousands separator, so "1.234" reads as 1234 but
    // "10.50" is refused. Values one past qint64's limit, or far beyond it, are refused rather
    // than wrapped.
    for (const auto& [text, scale] : invalid)
        EXPECT_FALSE(ParseDecimal(text, scale).has_value()) << text << " scale " << scale;
}

TEST(StrToFloat, ValidAndInvalidText)
{
    EXPECT_EQ(StrToFloat("1,5"), 1.5);
    EXPECT_EQ(StrToFloat(" -2 "), -2.0);
    EXPECT_EQ(StrToFloat("1E3"), 1000.0);
    EXPECT_EQ(StrToFloat("1,5e-2"), 0.015);
    // Only the comma is a decimal point, and no thousands dots are accepted, so both "1.5" and
    // "1.000,5" fail.
    for (const char* text : {"", "1.5", "1,2,3", "abc", "1E", ",", "1.000,5"})
        EXPECT_FALSE(StrToFloat(text).has_value()) << text;
}

TEST(StrToDate, DayMonthFourDigitYear)
{
    EXPECT_EQ(StrToDate("05/03/2024"), QDate(2024, 3, 5));
    EXPECT_EQ(StrToDate("5/3/2024"), QDate(2024, 3, 5));
    EXPECT_EQ(StrToDate(" 29/02/2024 "), QDate(2024, 2, 29));
    // Text around the date, dashes, out-of-range parts and years of one, three or five digits all
    // yield an invalid date, never a rolled-over one.
    for (const char* text : {"31/02/2024", "29/02/2023", "32/01/2024", "05/13/2024", "", "  /  /    ",
                             "05-03-2024", "05/03/2024 10:00", "05/03/202", "05/03/2", "05/03/20245"})
        EXPECT_FALSE(StrToDate(text).isValid()) << text;

    EXPECT_EQ(DateToStr(QDate(2024, 3, 5)), "05/03/2024");
    EXPECT_EQ(DateToStr(QDate(987, 1, 9)), "09/01/0987");
    EXPECT_EQ(DateToStr(QDate()), "");
    EXPECT_EQ(StrToDate(DateToStr(QDate(2031, 12, 31))), QDate(2031, 12, 31));
}

TEST(StrToDate, TwoDigitYearsTakeTheNearestCentury)
{
    // from 50 years before today's year to 49 after: on 12/12/2026 the
    // window is 1976 .. 2075; on 01/01/2051 it is 2001 .. 2100
    const struct {
        const char* texto;
        QDate hoje;
        // Each case carries its own "today", which fixes the century window.
        QDate esperado;
    } casos[] = {
        {"01/09/26", QDate(2026, 12, 12), QDate(2026, 9, 1)},
        {"1/9/26", QDate(2026, 12, 12), QDate(2026, 9, 1)},
        {"31/12/75", QDate(2026, 12, 12), QDate(2075, 12, 31)},
        {"01/01/76", QDate(2026, 12, 12), QDate(1976, 1, 1)},
        {"15/06/99", QDate(2026, 12, 12), QDate(1999, 6, 15)},
        {"15/06/00", QDate(2026, 12, 12), QDate(2000, 6, 15)},
        {"29/02/28", QDate(2026, 12, 12), QDate(2028, 2, 29)},
        {"10/10/00", QDate(2051, 1, 1), QDate(2100, 10, 10)},
        {"10/10/01", QDate(2051, 1, 1), QDate(2001, 10, 10)},
        {"10/10/50", QDate(2051, 1, 1), QDate(2050, 10, 10)},
    };
    // The window runs from 50 years before today's year to 49 after. For 2026, "75" is 2075 and
    // "76" is 1976; for 2051, "00" is 2100.
    for (const auto& c : casos)
        EXPECT_EQ(StrToDate(c.texto, c.hoje), c.esperado) << c.texto;

    // impossible dates stay refused
    for (const char* texto : {"31/02/26", "29/02/27", "32/01/26", "01/13/26", "00/01/26"})
        EXPECT_FALSE(StrToDate(texto, QDate(2026, 12, 12)).isValid()) << texto;
}

TEST(StrToDate, BirthDateTwoDigitYearsAreInThePast)
{
    // the latest year with those digits that leaves the date on or before today
    const struct {
        const char* texto;
        QDate hoje;
        QDate esperado;
    } casos[] = {
        {"31/12/75", QDate(2026, 12, 12), QDate(1975, 12, 31)},
        {"01/01/26", QDate(2026, 12, 12), QDate(2026, 1, 1)},
        {"12/12/26", QDate(2026, 12, 12), QDate(2026, 12, 12)},
        {"13/12/26", QDate(2026, 12, 12), QDate(1926, 12, 13)},
        {"31/12/27", QDate(2026, 12, 12), QDate(1927, 12, 31)},
        {"15/06/00", QDate(2026, 12, 12), QDate(2000, 6, 15)},
        {"29/02/28", QDate(2026, 12, 12), QDate(1928, 2, 29)},
        {"31/12/1975", QDate(2026, 12, 12), QDate(1975, 12, 31)}, // four digits as typed
        {"01/01/2090", QDate(2026, 12, 12), QDate(2090, 1, 1)},
    };
    // "13/12/26" on 12/12/2026 would be tomorrow, so it steps back a century to 1926. "12/12/26"
    // is today and stays in 2026.
    for (const auto& c : casos)
        EXPECT_EQ(StrToDatePassada(c.texto, c.hoje), c.esperado) << c.texto;
    // An impossible date stays refused instead of being moved into another century.
    EXPECT_FALSE(StrToDatePassada("31/02/75", QDate(2026, 12, 12)).isValid());
    EXPECT_FALSE(StrToDatePassada("abc", QDate(2026, 12, 12)).isValid());
}
