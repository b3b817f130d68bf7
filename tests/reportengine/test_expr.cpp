// The expression language of reports: operators and precedence, fields and
// variables, every built-in function, errors, aggregates, and expressions
// in a report run.

#include "bandrpt.h"
#include "brctrls.h"
#include "brexpr.h"
#include "brglobals.h"
#include "formatos.h"
#include "recordsource.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// "I:7", "F:2,5", "S:abc", "B:True" or "E:message".
QString describe(const TBREvResult& r)
{
    // Each of the five result kinds maps to a one-letter prefix and its value. Floats go through
    // formatos::FloatToStr, so 2.5 appears as "F:2,5", as the table expects. Errors carry their
    // message in strResult, the same member that strings use.
    switch (r.kind) {
    case TBREvResult::Integer: return QStringLiteral("I:") + QString::number(r.intResult);
    case TBREvResult::Float: return QStringLiteral("F:") + formatos::FloatToStr(r.dblResult);
    case TBREvResult::String: return QStringLiteral("S:") + r.strResult;
    case TBREvResult::Boolean: return r.booResult ? QStringLiteral("B:True") : QStringLiteral("B:False");
    case TBREvResult::Error: return QStringLiteral("E:") + r.strResult;
    }
    // This is reached only when kind holds none of the five listed values; the result is then an
    // empty string, which matches no expected text in the tests.
    return {};
}

// One current record in CLIENTE, one in ITENS, and a few report variables.
struct Fixture {
    // The columns are fixed to exercise every field kind. GRANDE holds 5000000000, which is past
    // 32 bits, and the table reads it back as a float. FOTO is a blob, which the evaluator reports
    // as an unknown type. VAZIO stays null and reads as an empty string.
    MemoryRecordSource cliente{{{"NOME", FieldKind::String, 20},
                                {"QTDE", FieldKind::Integer, 0},
                                {"VALOR", FieldKind::Currency, 0},
                                {"PESO", FieldKind::Float, 0},
                                {"ATIVO", FieldKind::Boolean, 0},
                                {"DATA", FieldKind::Date, 0},
                                {"OBS", FieldKind::Memo, 0},
                                {"FOTO", FieldKind::Blob, 0},
                                {"NOTA", FieldKind::Integer, 0},
                                {"GRANDE", FieldKind::Integer, 0},
                                {"VAZIO", FieldKind::String, 10}}};
    // A second dataset holds a NOME column of its own, so the qualified ITENS.NOME and the
    // unqualified NOME give different values.
    MemoryRecordSource itens{{{"NOME", FieldKind::String, 20}}};
    // Variable values are expression text, evaluated where the variable is referenced. DOBRO thus
    // yields VALOR * 2 = 25. LOOP refers to itself, and IDA and VOLTA refer to each other, so both
    // give "Recursive calls not allowed".
    TBREvEnvironment vars;
    TBRDataSetList datasets;

    Fixture()
    {
        // Values are listed in column order. The last entry is an invalid QVariant, which leaves
        // VAZIO null for the row.
        cliente.appendRow({QStringLiteral("Ana"), qint64(3), 12.5, 0.25, true, QDate(2024, 3, 5),
                           QStringLiteral("linha longa"), QByteArray("\x89PNG"), qint64(7), qint64(5000000000LL),
                           QVariant()});
        // Field references read the current record, so each source must be positioned on its row
        // before any evaluation.
        cliente.first();
        itens.appendRow({QStringLiteral("Parafuso")});
        itens.first();
        // These names are what qualified references such as CLIENTE.NOME match, in any case. The
        // table expects an unqualified NOME to give Ana, the CLIENTE value.
        datasets = {{QStringLiteral("CLIENTE"), &cliente}, {QStringLiteral("ITENS"), &itens}};
        // The variable is stored in lower case but referenced as "Desconto" in the table, so
        // lookup ignores case. Its text "10" evaluates as an integer, giving I:11 for "Desconto +
        // 1".
        vars.SetVariable(QStringLiteral("desconto"), QStringLiteral("10"));
        vars.SetVariable(QStringLiteral("DOBRO"), QStringLiteral("VALOR * 2"));
        vars.SetVariable(QStringLiteral("LOOP"), QStringLiteral("LOOP + 1"));
        vars.SetVariable(QStringLiteral("IDA"), QStringLiteral("VOLTA"));
        vars.SetVariable(QStringLiteral("VOLTA"), QStringLiteral("IDA"));
    }

    // A new evaluator is prepared for every expression against the fixture's datasets and
    // variables. Parse and run-time problems come back from Value() as Error results rather than
    // exceptions, which is why the table can list them as "E:" texts.
    QString eval(const QString& expression)
    {
        TBREvaluator ev;
        ev.Prepare(expression, datasets, &vars);
        return describe(ev.Value());
    }
};

struct Case {
    const char* expression;
    // The expected text uses the same prefix format that describe() produces.
    const char* expected;
};

// clang-format off
const Case kCases[] = {
    // operators and precedence
    {"1+2*3", "I:7"},
    {"(1+2)*3", "I:9"},
    {"10-2-3", "I:5"},
    {"10-2+3", "I:11"},
    {"8/2*2", "F:8"},
    {"8/2/2", "F:2"},
    {"2/4", "F:0,5"},
    {"5/0", "E:Cannot divide by 0"},
    {"5/0.0", "E:Cannot divide by 0"},
    {"'ab'+1", "S:ab1"},
    {"1+1.5", "F:2,5"},
    {"3 or 4", "I:7"},
    {"6 AND 3", "I:2"},
    {"TRUE and FALSE", "B:False"},
    {"FALSE Or TRUE", "B:True"},
    {"1 + 2 or 4", "I:7"},
    {"1.5 or 2", "E:Operator OR is not compatible with numeric expressions"},
    {"'a' and 'b'", "E:Operator AND is not compatible with string expressions"},
    {"10 - 2 * -3", "I:16"},
    {"2--3", "I:5"},
    {"2 * -3 * 4", "I:-24"},
    {"TRUE and not(FALSE)", "B:True"},
    {"QTDE or -1", "I:-1"},
    {"1E-3", "F:0,001"},
    {"-(2+3)*2", "I:-10"},
    {"+4", "I:4"},
    {"1 - 2E-3", "F:0,998"},
    {"1.5E2 + 1", "F:151"},
    {"1 < 2", "B:True"},
    {"2 <= 2", "B:True"},
    {"3 > 4", "B:False"},
    {"3 >= 4", "B:False"},
    {"1 = 1.0", "B:True"},
    {"1 <> 2", "B:True"},
    {"1 + 1 = 2", "B:True"},
    {"'abc' < 'abd'", "B:True"},
    {"'B' < 'a'", "B:True"},
    {"10 < '9'", "B:True"},
    {"TRUE = TRUE", "B:True"},
    {"TRUE < FALSE", "E:Operator < is not compatible with boolean expressions"},
    {"TRUE + 1", "S:True1"},
    {"TRUE + FALSE", "E:Cannot add boolean expressions"},
    {"TRUE - FALSE", "E:Cannot subtract boolean expressions"},
    {"TRUE * FALSE", "E:Cannot multiply boolean expressions"},
    {"TRUE / FALSE", "E:Cannot divide boolean expressions"},
    {"'a' - 'b'", "E:Cannot subtract string expressions"},
    {"'a' * 'b'", "E:Cannot multiply string expressions"},
    {"'a' / 'b'", "E:Cannot divide string expressions"},
    {"not (1 = 2)", "B:True"},
    {"NOT TRUE or TRUE", "B:True"},
    {"not 1", "E:Invalid use of NOT"},
    {"0.1 + 0.2 = 0.3", "B:True"},
    {"2147483647 + 1", "F:2147483648"},
    {"TYPEOF(65536 * 65536)", "S:FLOAT"},
    {"'O''Brien'", "S:O''Brien"}, // no escapes: the text between the outer quotes
    {"'a''' + 'b'", "S:a''b"},
    {"'a,b'", "S:a,b"},
    {"", "S: "},
    // fields and variables
    {"NOME", "S:Ana"},
    {"[NOME]", "S:Ana"},
    {"ITENS.NOME", "S:Parafuso"},
    {"itens.nome + '/' + cliente.nome", "S:Parafuso/Ana"},
    {"QTDE * 2", "I:6"},
    {"VALOR", "F:12,5"},
    {"PESO", "F:0,25"},
    {"ATIVO", "B:True"},
    {"DATA", "S:05/03/2024"},
    {"OBS", "S:linha longa"},
    {"VAZIO + '|'", "S:|"},
    {"GRANDE", "F:5000000000"},
    {"FOTO", "E:Field FOTO is of unknown type"},
    {"NOTA + 1", "I:8"},
    {"CLIENTE.NADA", "E:Unknown function : CLIENTE.NADA"},
    {"Desconto + 1", "I:11"},
    {"DOBRO", "F:25"},
    {"LOOP", "E:Recursive calls not allowed"},
    {"IDA", "E:Recursive calls not allowed"},
    // errors while parsing
    {"'abc", "E:Missing '"},
    {"'", "E:Missing '"},
    {"(1+2", "E:Missing )"},
    {"[NOME", "E:Missing ]"},
    {"COPY('abc', 1", "E:Missing )"},
    {"1.2.3", "E:'1.2.3' is not a valid floating point value"},
    {"12a", "E:Illegal character in numeric contant \"12a\""},
    {"1 +", "E:Missing operand"},
    {"2 * (3 +)", "E:Missing operand"},
    {"#", "E:Error in expression : #"},
    {"1 + 2)", "E:Illegal character in numeric contant \"2)\""},
    {"FOO(1)", "E:Unknown function : FOO"},
    {"FOO", "E:Unknown function : FOO"},
    // the function library
    {"IF(1 < 2, 'sim', 'não')", "S:sim"},
    {"IF(QTDE > 5, 1, 2.5)", "F:2,5"},
    {"IF(1, 2, 3)", "E:Wrong arguments for IF"},
    {"IF(TRUE, 1)", "E:Wrong arguments for IF"},
    {"STR(12)", "S:12"},
    {"STR(2.5)", "S:2,5"},
    {"STR(TRUE)", "S:True"},
    {"STR('a')", "E:Conversion error"},
    {"UPPER('ação')", "S:AÇÃO"},
    {"upper(NOME)", "S:ANA"},
    {"UPPER(1)", "E:Wrong arguments for UPPER"},
    {"UPPER('a', 'b')", "E:Missing argument for UPPER"},
    {"UPPER(1/0)", "E:Cannot divide by 0"},
    {"LOWER('ABC')", "S:abc"},
    {"PRETTY('jOÃO')", "S:João"},
    {"TIME(1)", "E:Too many arguments"},
    {"DATE(1)", "E:Too many arguments"},
    {"COPY('abcdef', 2, 3)", "S:bcd"},
    {"COPY('abcdef', 0, 2)", "S:ab"},
    {"COPY('a,b', 1, 2)", "S:a,"},
    {"COPY('abc', 5, 2)", "S:"},
    {"COPY('abc', 2, -1)", "S:"},
    {"COPY('abc', 1.5, 1)", "E:Wrong arguments for COPY"},
    {"SUM(QTDE)", "I:0"},
    {"SUM(QTDE, 1)", "E:Wrong arguments for SUM"},
    {"COUNT", "I:0"},
    {"COUNT(1)", "E:COUNT - Too many arguments"},
    {"MAX(1, 2)", "E:Wrong arguments for MAX"},
    {"MIN(QTDE)", "I:0"},
    {"AVERAGE(QTDE)", "F:0"},
    {"TRUE", "B:True"},
    {"FALSE()", "B:False"},
    {"TRUE(1)", "E:Too many arguments"},
    {"INT(7.9)", "I:7"},
    {"INT(-7.9)", "I:-7"},
    {"INT(5)", "I:5"},
    {"INT(2.3 * 100)", "I:230"},
    {"INT('a')", "E:Wrong arguments for INT"},
    {"INT(1E20)", "E:Integer overflow"},
    {"FRAC(7.25)", "F:0,25"},
    {"FRAC(-7.25)", "F:-0,25"},
    {"FRAC(3)", "F:0"},
    {"SQRT(16)", "F:4"},
    {"SQRT(-1)", "E:Invalid argument to SQRT function"},
    {"SQRT('x')", "E:Invalid argument to SQRT function"},
    {"DIV(7, 2)", "I:3"},
    {"DIV(-7, 2)", "I:-3"},
    {"DIV(7.6, 2)", "I:4"},
    {"DIV(1, 0)", "E:Division by Zero"},
    {"DIV('a', 1)", "E:Wrong arguments for DIV"},
    {"TYPEOF(1.5)", "S:FLOAT"},
    {"TYPEOF(1)", "S:INTEGER"},
    {"TYPEOF('a')", "S:STRING"},
    {"TYPEOF(TRUE)", "S:BOOLEAN"},
    {"TYPEOF(1/0)", "S:ERROR"},
    {"TYPEOF(1, 2)", "E:Wrong arguments for TypeOf"},
    {"FORMATNUMERIC('#,##0.00', 1234.5)", "S:1.234,50"},
    {"FORMATNUMERIC('0.00', 2.675)", "S:2,68"},
    {"FORMATNUMERIC('R$ ###,##0.#0', VALOR * 3)", "S:R$ 37,50"},
    {"FORMATNUMERIC('000', 7)", "S:007"},
    {"FORMATNUMERIC(7, 7)", "E:Wrong arguments for FORMATNUMERIC"},
    {"COS(0)", "F:1"},
    {"SIN(0)", "F:0"},
    {"TAN(0)", "F:0"},
    {"COTAN(0)", "E:Invalid argument to COTAN function"},
    {"SECANT(0)", "F:1"},
    {"COSECANT(0)", "E:Invalid argument to COSECANT function"},
    {"ARCCOS(1)", "F:0"},
    {"ARCCOS(2)", "E:Invalid argument to ARCCOS function"},
    {"COS('x')", "E:Wrong arguments for COS"},
    {"HYPOT(3.0, 4.0)", "F:5"},
    {"HYPOT(3, 4)", "E:Wrong arguments for HYPOT"}, // floats only, unlike the other numeric functions
    {"HYPOT(3.0, 4)", "E:Wrong arguments for HYPOT"},
    {"HYPOT(3, 4.0)", "E:Wrong arguments for HYPOT"},
    {"HYPOT(1/0, 4.0)", "E:Cannot divide by 0"},
    {"HYPOT(3.0 * 1, 2 / 1)", "F:3,60555127546399"},
    {"DEGTORAD(180)", "F:3,14159265358979"},
    {"RADTODEG(DEGTORAD(90))", "F:90"},
    {"RADTOGRAD(DEGTORAD(90))", "F:100"},
    {"RADTOCYCLE(DEGTORAD(180))", "F:0,5"},
    {"DEGTOGRAD(90)", "F:100"},
    {"DEGTOCYCLE(90)", "F:0,25"},
    {"GRADTORAD(200)", "F:3,14159265358979"},
    {"GRADTODEG(100)", "F:90"},
    {"GRADTOCYCLE(100)", "F:0,25"},
    {"CYCLETORAD(0.5)", "F:3,14159265358979"},
    {"CYCLETODEG(0.25)", "F:90"},
    {"CYCLETOGRAD(0.25)", "F:100"},
    {"COSH(0)", "F:1"},
    {"SINH(0)", "F:0"},
    {"TANH(0)", "F:0"},
    {"COTH(0)", "E:Invalid argument to COTH function"},
    {"SECH(0)", "F:1"},
    {"CSCH(0)", "E:Invalid argument to CSCH function"},
    {"ARCCOT(1)", "F:0,785398163397448"},
    {"ARCSEC(1)", "F:0"},
    {"ARCCSC(1)", "F:1,5707963267949"},
    {"ARCCOSH(1)", "F:0"},
    {"ARCSINH(0)", "F:0"},
    {"ARCTANH(0)", "F:0"},
    {"ARCCOTH(1)", "E:Invalid argument to ARCCOTH function"},
    {"ARCSECH(1)", "F:0"},
    {"ARCCSCH(1)", "F:0,881373587019543"},
    {"POWER(2, 10)", "F:1024"},
    {"POWER(-8, 1/3)", "E:Invalid argument to POWER function"},
    {"RIGHTSTR('abcdef', 2)", "S:ef"},
    {"LEFTSTR('abcdef', 2)", "S:ab"},
    {"LEFTSTR('ab', 5)", "S:ab"},
    {"LEFTSTR(1, 2)", "E:Wrong arguments for LEFTSTR"},
    {"RIGHTSTR('ab', -1)", "S:"},
};
// clang-format on
} // namespace

// One fixture serves the whole table, so no row changes state that a later row depends on. The
// expression is printed with any mismatch.
TEST(Expressions, TableOfResults)
{
    Fixture f;
    for (const Case& c : kCases)
        EXPECT_EQ(f.eval(QString::fromUtf8(c.expression)), QString::fromUtf8(c.expected)) << c.expression;
}

// Concatenation truncates to 255 characters.
TEST(Expressions, AConcatenationKeepsTheFirst255Characters)
{
    Fixture f;
    const QString a(200, QLatin1Char('a')), b(100, QLatin1Char('b'));
    // 200 a's plus 100 b's is 300 characters. It is cut to 255, so only 55 b's remain.
    EXPECT_EQ(f.eval("'" + a + "'+'" + b + "'"), "S:" + a + QString(55, QLatin1Char('b')));
    // Exactly 255 characters pass unchanged, so the limit is inclusive.
    EXPECT_EQ(f.eval("'" + a + "'+'" + QString(55, QLatin1Char('b')) + "'"), "S:" + a + QString(55, QLatin1Char('b')));
    // A number added to a string is appended as its text, here "12".
    EXPECT_EQ(f.eval("'" + a + "'+12"), "S:" + a + "12");
}

// Every alphabetic word in the table's expressions is collected in upper case. Field names are
// collected too, which is harmless because only membership of each library name is checked.
TEST(Expressions, EveryFunctionOfTheLibraryIsInTheTable)
{
    QSet<QString> used;
    static const QRegularExpression word(QStringLiteral("[A-Za-z]+"));
    for (const Case& c : kCases)
        for (auto it = word.globalMatch(QString::fromUtf8(c.expression)); it.hasNext();)
            used << it.next().captured(0).toUpper();
    // TIME and DATE change with the clock, so their values are checked in
    // TimeAndDateAreTodaysTexts instead of the table.
    used << QStringLiteral("TIME") << QStringLiteral("DATE"); // their values: below
    const auto& entries = functionLibrary().Entries();
    // The library must hold exactly 59 entries. Adding a function means updating this count and
    // giving it a table row.
    EXPECT_EQ(entries.size(), 59);
    for (const TBRLibraryEntry& e : entries) {
        EXPECT_TRUE(used.contains(e.Name)) << qPrintable(e.Name);
        // IndexOf must ignore case: the lower-case name has to find the same entry as the stored
        // name.
        EXPECT_EQ(functionLibrary().IndexOf(e.Name.toLower()), functionLibrary().IndexOf(e.Name)) << qPrintable(e.Name);
        EXPECT_FALSE(e.Syntax().isEmpty()) << qPrintable(e.Name);
        EXPECT_FALSE(e.Help().isEmpty()) << qPrintable(e.Name);
        EXPECT_GE(e.Category(), 1);
        EXPECT_LE(e.Category(), 7);
    }
    const TBRLibraryEntry& iff = entries[functionLibrary().IndexOf(QStringLiteral("if"))];
    EXPECT_EQ(iff.Description,
              QStringLiteral("IF(<Exp>, <X>, <Y>)|Returns <X> or <Y> depending on the boolean expression <Exp>"));
    // The argument signature is compared as a literal string, so any change to IF's arguments must
    // update it.
    EXPECT_EQ(iff.Arguments, QStringLiteral("5BVV"));
    // the separators as each function has it, and the builder's two parts
    const struct {
        const char* nome;
        const char* descricao;
        const char* sintaxe;
        const char* ajuda;
    } descricoes[] = {
        {"MIN", "MIN( <V>) | Returns the lowest <X>", "MIN( <V>)", "Returns the lowest <X>"},
        {"DIV", "DIV(<X>, <Y>) | Integer division of <X> by <Y>", "DIV(<X>, <Y>)", "Integer division of <X> by <Y>"},
        {"SIN", "SIN(<X>)Returns the sine of the given angle", "SIN(<X>)", "Returns the sine of the given angle"},
        {"COTAN", "COTAN(<X>)Returns the cotangent of the given angle", "COTAN(<X>)",
         "Returns the cotangent of the given angle"},
        {"COSECANT", "COSECANT(<X>)Returns the cosecant of the given angle", "COSECANT(<X>)",
         "Returns the cosecant of the given angle"},
        {"HYPOT", "HYPOT(<X>, <Y>)Returns the hypoteneuse of the given lengths", "HYPOT(<X>, <Y>)",
         "Returns the hypoteneuse of the given lengths"},
        {"COUNT", "COUNT|Increments for each iteration", "COUNT", "Increments for each iteration"},
    };
    // Each sampled entry is looked up by name, and its raw description and both derived parts are
    // compared.
    for (const auto& d : descricoes) {
        const TBRLibraryEntry& e = entries[functionLibrary().IndexOf(QLatin1String(d.nome))];
        EXPECT_EQ(e.Description, QLatin1String(d.descricao));
        EXPECT_EQ(e.Syntax(), QLatin1String(d.sintaxe));
        EXPECT_EQ(e.Help(), QLatin1String(d.ajuda));
    }
    // brFunctionCategories() maps a category number to its display name; IF's category is
    // "Logical".
    EXPECT_EQ(brFunctionCategories().value(iff.Category()), QStringLiteral("Logical"));
}

// DATE must equal formatos::DateToStr of today. TIME is matched only against the shape hh:mm:ss,
// since its value moves. AppStartDate must equal DATE, and APPNAME must equal the application
// display name.
TEST(Expressions, TimeAndDateAreTodaysTexts)
{
    Fixture f;
    EXPECT_EQ(f.eval(QStringLiteral("DATE")), QStringLiteral("S:") + formatos::DateToStr(QDate::currentDate()));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^S:\\d\\d:\\d\\d:\\d\\d$")).match(f.eval(QStringLiteral("time"))).hasMatch());
    EXPECT_EQ(f.eval(QStringLiteral("AppStartDate")), f.eval(QStringLiteral("DATE")));
    EXPECT_EQ(f.eval(QStringLiteral("APPNAME")), QStringLiteral("S:") + QGuiApplication::applicationDisplayName());
}

// A prepared expression resolves its fields again on each Value() call rather than at Prepare
// time. No variable environment is passed here.
TEST(Expressions, FieldsAreCheckedWhenRead)
{
    Fixture f;
    TBREvaluator ev;
    ev.Prepare(QStringLiteral("UPPER(NOME)"), f.datasets, nullptr);
    EXPECT_EQ(describe(ev.Value()), QStringLiteral("S:ANA"));
    // The columns change under the prepared expression.
    f.cliente.setColumns({{"CODIGO", FieldKind::Integer, 0}, {"NOME", FieldKind::String, 20}});
    f.cliente.clearRows();
    f.cliente.appendRow({qint64(1), QStringLiteral("Bia")});
    f.cliente.first();
    EXPECT_EQ(describe(ev.Value()), QStringLiteral("S:BIA"));
    f.cliente.setColumns({{"CODIGO", FieldKind::Integer, 0}});
    // The missing field is reported only when the value is read, as an Error result.
    EXPECT_EQ(describe(ev.Value()), QStringLiteral("E:Field NOME not found"));
    f.cliente.setActive(false);
    // Preparing against an inactive dataset succeeds. The closed dataset surfaces when Value() is
    // called.
    ev.Prepare(QStringLiteral("CODIGO"), f.datasets, nullptr);
    EXPECT_EQ(describe(ev.Value()), QStringLiteral("E:Dataset CLIENTE is not open"));
}

// A prepared expression reads the variable's current text on every Value() call, so changes take
// effect without preparing again.
TEST(Expressions, VariablesFollowTheirChangesAndNeedPreparing)
{
    Fixture f;
    TBREvaluator ev;
    ev.Prepare(QStringLiteral("DESCONTO * 2"), f.datasets, &f.vars);
    EXPECT_EQ(describe(ev.Value()), QStringLiteral("I:20"));
    // Setting "DESCONTO" replaces the "desconto" variable from the fixture. The new text 2.5 makes
    // the result a float: 2.5 * 2 gives F:5.
    f.vars.SetVariable(QStringLiteral("DESCONTO"), QStringLiteral("2.5"));
    EXPECT_EQ(describe(ev.Value()), QStringLiteral("F:5"));
    f.vars.RemoveVariable(QStringLiteral("DESCONTO"));
    // Once the variable is removed, the name falls through to the function lookup and fails as an
    // unknown function.
    EXPECT_EQ(describe(ev.Value()), QStringLiteral("E:Unknown function : DESCONTO"));

    // Unlike parse errors, calling Value() on an evaluator that was never prepared, or that was
    // unprepared, throws EBRError.
    TBREvaluator idle;
    EXPECT_FALSE(idle.Prepared());
    EXPECT_THROW(idle.Value(), EBRError);
    idle.Prepare(QStringLiteral("1"));
    idle.Unprepare();
    EXPECT_THROW(idle.Value(), EBRError);
}

// brResultText turns a result into plain text, with no prefix. For an Error result it throws
// EBRError instead, adding "Error in expression : " before the message.
TEST(Expressions, ResultTextRaisesOnErrors)
{
    EXPECT_EQ(brResultText(TBREvResult::ofFloat(2.5)), QStringLiteral("2,5"));
    EXPECT_EQ(brResultText(TBREvResult::ofBool(false)), QStringLiteral("False"));
    try {
        brResultText(TBREvResult::ofError(QStringLiteral("Missing )")));
        FAIL() << "no exception";
    } catch (const EBRError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Error in expression : Missing )"));
    }
}

// Nesting and chain length are limited. 5000 parentheses, 3000 added terms or 3000 unary minuses
// give "Expression too complex" rather than exhausting the stack. A 100-term sum still evaluates
// to I:100.
TEST(Expressions, HugeOrDeepExpressionsAreErrorsNotCrashes)
{
    Fixture f;
    const QString deep = QString(5000, QLatin1Char('(')) + QLatin1Char('1') + QString(5000, QLatin1Char(')'));
    EXPECT_EQ(f.eval(deep), QStringLiteral("E:Expression too complex"));
    QStringList ones(3000, QStringLiteral("1"));
    EXPECT_EQ(f.eval(ones.join(QLatin1Char('+'))), QStringLiteral("E:Expression too complex"));
    EXPECT_EQ(f.eval(QString(3000, QLatin1Char('-')) + QLatin1Char('1')), QStringLiteral("E:Expression too complex"));
    EXPECT_EQ(f.eval(ones.mid(0, 100).join(QLatin1Char('+'))), QStringLiteral("I:100"));
}

namespace {
// Each case describes a one-column source: the column X has the given kind and holds one row per
// listed value.
struct AggregateCase {
    const char* expression;
    FieldKind kind;
    QVariantList values;
    const char* expected;
};
} // namespace

// Every case builds its own source named T and prepares the expression. AddToAggregates is called
// once per record while the cursor walks the rows, so aggregate arguments are evaluated against
// each record. Value() then reads the accumulated totals.
TEST(Expressions, AggregatesOverRecords)
{
    // Ten currency values of 0.1 must sum to exactly 1 for the "= 1" case.
    QVariantList tenths;
    for (int i = 0; i < 10; ++i)
        tenths << 0.1;
    // These cases carry the worked numbers. IF(X < 3, INT(X), X) over 1.0, 2.0, 3.5 sums 1 + 2 +
    // 3.5 = 6.5 as a float. MAX over "b", "C", "a" gives "b", because lower case compares above
    // upper case, as 'B' < 'a' shows in the table. MAX(IF(X > 1, X * 1.5, X)) over 1, 3, 2 sees 1,
    // 4.5 and 3, so it gives 4.5. SUM(X) + COUNT over 1 and 2 gives 3 + 2 = 5. Empty sources give
    // zero, and a sum past 2147483647 becomes a float.
    const AggregateCase cases[] = {
        {"SUM(X)", FieldKind::Integer, {1, 2, 3}, "I:6"},
        {"SUM(X)", FieldKind::Currency, {}, "I:0"},
        {"SUM(X) = 1", FieldKind::Currency, tenths, "B:True"},
        {"SUM(IF(X < 3, INT(X), X))", FieldKind::Float, {1.0, 2.0, 3.5}, "F:6,5"},
        {"SUM(X)", FieldKind::Integer, {2147483647, 1}, "F:2147483648"},
        {"SUM(X)", FieldKind::String, {"a"}, "E:Cannot add string expressions"},
        {"SUM(X)", FieldKind::Boolean, {true}, "E:Cannot add boolean expressions"},
        {"SUM(10 / X)", FieldKind::Integer, {1, 0, 2}, "E:Cannot divide by 0"},
        {"AVERAGE(X)", FieldKind::Integer, {1, 2}, "F:1,5"},
        {"AVERAGE(X)", FieldKind::Currency, {0.1, 0.2}, "F:0,15"},
        {"MAX(X)", FieldKind::String, {"b", "C", "a"}, "S:b"},
        {"MIN(X)", FieldKind::Currency, {2.5, 0.75, 3}, "F:0,75"},
        {"MAX(X)", FieldKind::Integer, {}, "I:0"},
        {"MIN(X)", FieldKind::Boolean, {true, false, true}, "B:False"},
        {"MAX(IF(X > 1, X * 1.5, X))", FieldKind::Integer, {1, 3, 2}, "F:4,5"},
        {"COUNT", FieldKind::Integer, {5, 6, 7}, "I:3"},
        {"SUM(X) + COUNT", FieldKind::Integer, {1, 2}, "I:5"},
        {"STR(X)", FieldKind::Integer, {1, 2}, "S:2"},
    };
    for (const AggregateCase& c : cases) {
        MemoryRecordSource src({{"X", c.kind, 0}});
        for (const QVariant& v : c.values)
            src.appendRow({v});
        TBREvaluator ev;
        ev.Prepare(QString::fromLatin1(c.expression), {{QStringLiteral("T"), &src}}, nullptr);
        // The loop ends with the cursor at eof. STR(X) has no aggregate, and its expected result
        // is 2, the last row's value.
        for (src.first(); !src.eof(); src.next())
            ev.AddToAggregates();
        EXPECT_EQ(describe(ev.Value()), QString::fromLatin1(c.expected)) << c.expression;
        // Every case counts as having aggregates except the one that starts with STR, which reads
        // the field directly.
        EXPECT_EQ(ev.HasAggregates(), !QByteArray(c.expression).startsWith("STR")) << c.expression;
    }
}

// The expression mixes SUM, COUNT and MAX. Two records give 1.25 + 2.5 = 3.75, a count of 2 and a
// maximum of 2.5.
TEST(Expressions, ResetRestartsEveryAggregateOfTheExpression)
{
    MemoryRecordSource src({{"X", FieldKind::Currency, 0}});
    for (double v : {1.25, 2.5})
        src.appendRow({v});
    TBREvaluator ev;
    ev.Prepare(QStringLiteral("STR(SUM(X)) + '/' + STR(COUNT) + '/' + STR(MAX(X))"), {{QStringLiteral("T"), &src}},
               nullptr);
    for (src.first(); !src.eof(); src.next())
        ev.AddToAggregates();
    EXPECT_EQ(describe(ev.Value()), QStringLiteral("S:3,75/2/2,5"));
    // Reset sets all three aggregates back to zero together.
    ev.Reset();
    EXPECT_EQ(describe(ev.Value()), QStringLiteral("S:0/0/0"));
    src.first();
    // After the reset, a single record gives 1.25 / 1 / 1.25.
    ev.AddToAggregates();
    EXPECT_EQ(describe(ev.Value()), QStringLiteral("S:1,25/1/1,25"));
}

// The group expression takes the first letter in upper case, so alface, Abacate and ameixa form
// group A, and banana and Batata form group B. Footer group A: 0.1 + 0.2 + 1234.5 = 1234.80 from 3
// rows, the average of quantities 2, 5 and 3 is 3.3, the minimum is 0.10, and the maximum name is
// "ameixa". Group B: 1.05 from 2 rows, an average of 2.5, a minimum of 0.35, and "banana".
TEST(Expressions, ReportRunWithGroupAggregatesVariablesAndTitle)
{
    // Pixels per inch are fixed at 96 for this run and set back to 0 after Preview.
    setScreenPixelsPerInch(96);
    MemoryRecordSource src({{"NOME", FieldKind::String, 20},
                            {"QTDE", FieldKind::Integer, 0},
                            {"VALOR", FieldKind::Currency, 0}});
    const struct {
        const char* nome;
        int qtde;
        double valor;
    } rows[] = {{"alface", 2, 0.1}, {"Abacate", 5, 0.2}, {"ameixa", 3, 1234.5},
                {"banana", 4, 0.7}, {"Batata", 1, 0.35}};
    for (const auto& r : rows)
        src.appendRow({QString::fromLatin1(r.nome), qint64(r.qtde), r.valor});
    src.first();

    TBandReport rep;
    rep.SetUnits(TBRUnit::MM);
    rep.SetDataSet(&src);
    // The title has apostrophes. It is printed through REPORTTITLE as a value, so its quotes are
    // never parsed as expression text.
    rep.ReportTitle = QStringLiteral("Bar d'Ana - O'Y");
    // The lambda makes a 30 by 5 expression control, in millimetres per SetUnits, at the given
    // position. The reset flag sets ResetAfterPrint, and auto size is turned off so the bounds
    // hold.
    auto expr = [](TBRCustomBand* band, const char* text, double left, double top, const char* mask = "",
                   bool reset = false) {
        auto* e = new TBRExpr(band);
        e->SetExpression(QString::fromUtf8(text));
        e->SetMask(QString::fromLatin1(mask));
        e->ResetAfterPrint = reset;
        e->SetAutoSize(false);
        e->SetBounds(left, top, 30, 5);
        return e;
    };
    TBRCustomBand* title = rep.Bands().SetHasTitle(true);
    title->Size().SetHeight(10);
    expr(title, "REPORTTITLE", 0, 0);
    auto* group = new TBRGroup(&rep);
    group->Expression = QStringLiteral("UPPER(COPY(NOME, 1, 1))");
    group->Size().SetHeight(6);
    expr(group, "'Grupo ' + UPPER(COPY(NOME, 1, 1))", 0, 0);
    auto* footer = new TBRBand(&rep, TBRBandType::rbGroupFooter);
    group->SetFooterBand(footer);
    footer->Size().SetHeight(6);
    // Footer controls reset after printing, so group B's totals start at zero rather than adding
    // onto group A's.
    expr(footer, "SUM(VALOR)", 0, 0, "#,##0.00", true);
    expr(footer, "COUNT", 30, 0, "", true);
    expr(footer, "AVERAGE(QTDE)", 60, 0, "0.0", true);
    expr(footer, "MIN(VALOR)", 90, 0, "0.00", true);
    expr(footer, "MAX(NOME)", 120, 0, "", true);
    TBRCustomBand* detail = rep.Bands().SetHasDetail(true);
    detail->Size().SetHeight(5);
    expr(detail, "NOME + ' x' + STR(QTDE)", 0, 0);
    TBRCustomBand* summary = rep.Bands().SetHasSummary(true);
    summary->Size().SetHeight(6);
    // Summary controls do not reset, so they cover all five rows: 1234.8 + 0.7 + 0.35 = 1235.85.
    expr(summary, "SUM(VALOR)", 0, 0, "#,##0.00");
    // The summed currency must compare exactly equal to 1235.85 for "exato" to print.
    expr(summary, "IF(SUM(VALOR) = 1235.85, 'exato', 'inexato')", 30, 0);
    expr(summary, "'Página ' + STR(PAGENUMBER)", 60, 0);
    rep.Preview();
    setScreenPixelsPerInch(0);

    // All of the bands fit on one page. The texts are listed in print order: the title, each group
    // header, its detail rows and its footer, then the summary.
    ASSERT_EQ(rep.ReportPrinter()->PageCount(), 1);
    EXPECT_EQ(rep.ReportPrinter()->GetPage(1)->texts(),
              QStringList({"Bar d'Ana - O'Y",
                           "Grupo A", "alface x2", "Abacate x5", "ameixa x3",
                           "1.234,80", "3", "3,3", "0,10", "ameixa",
                           "Grupo B", "banana x4", "Batata x1",
                           "1,05", "2", "2,5", "0,35", "banana",
                           "1.235,85", "exato", "Página 1"}));
}
