// Values of a sort column placed on a line and back: the value lying at a
// point between two others, worked out by hand.
#include "database.h"
#include "escalachave.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

// The value a fraction `f` of the way from `a` to `b`.
QVariant entreOs(const EscalaChave& e, const QVariant& a, const QVariant& b, double f, int tamanho = 0)
{
    const double pa = e.posicao(a);
    return e.valor(pa + f * (e.posicao(b) - pa), tamanho);
}

} // namespace

TEST(EscalaChave, NumbersDatesAndTextsBetweenTwoValues)
{
    {
        const auto e = EscalaChave::entre(qint64(1), qint64(101));
        ASSERT_TRUE(e);
        EXPECT_EQ(entreOs(*e, qint64(1), qint64(101), 0.5).toLongLong(), 51);
        // a descending list: from the larger to the smaller
        EXPECT_EQ(entreOs(*e, qint64(101), qint64(1), 0.25).toLongLong(), 76);
    }
    {
        const auto e = EscalaChave::entre(QVariant::fromValue(Decimal{100, 2}), QVariant::fromValue(Decimal{3, 0}));
        ASSERT_TRUE(e);
        // 1,00 to 3 at two decimals: 100 to 300 cents, the middle 2,00
        const Decimal d = entreOs(*e, QVariant::fromValue(Decimal{100, 2}), QVariant::fromValue(Decimal{3, 0}), 0.5)
                              .value<Decimal>();
        EXPECT_EQ(d.unscaled, 200);
        EXPECT_EQ(d.scale, 2);
    }
    {
        const auto e = EscalaChave::entre(QDate(2026, 1, 1), QDate(2026, 12, 31));
        ASSERT_TRUE(e);
        // 364 days apart: a quarter of the way is 91 days on
        EXPECT_EQ(entreOs(*e, QDate(2026, 1, 1), QDate(2026, 12, 31), 0.25).toDate(), QDate(2026, 4, 2));
    }
    {
        // "ANA" to "ZE": letters A..Z are the digits 1..26 of base 27 (0
        // ends the text); "M" is 13/27, and halfway lies 13.5/27: "M" and
        // then "M" again for every digit after it
        const auto e = EscalaChave::entre(QString("ANA"), QString("ZE"));
        ASSERT_TRUE(e);
        EXPECT_DOUBLE_EQ(e->posicao(QString("M")), 13.0 / 27);
        EXPECT_EQ(e->valor(13.0 / 27).toString(), "M");
        EXPECT_EQ(e->valor(0.5, 4).toString(), "MMMM");
        // between two texts that share a beginning, after it
        const auto f = EscalaChave::entre(QString("PEDRO A"), QString("PEDRO C"));
        ASSERT_TRUE(f);
        EXPECT_EQ(entreOs(*f, QString("PEDRO A"), QString("PEDRO C"), 0.5).toString(), "PEDRO B");
        // digits only: base 11
        const auto g = EscalaChave::entre(QString("T001"), QString("T250"), {QString("T099")});
        ASSERT_TRUE(g);
        EXPECT_EQ(entreOs(*g, QString("T100"), QString("T300"), 0.5, 4).toString(), "T200");
    }
    // nulls and values of other kinds cannot be placed
    EXPECT_FALSE(EscalaChave::entre(QVariant(), qint64(3)));
    EXPECT_FALSE(EscalaChave::entre(QByteArray("a"), QByteArray("b")));
    EXPECT_FALSE(EscalaChave::entre(qint64(1), QString("2")));
}
