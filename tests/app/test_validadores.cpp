#include "digitacao.h"
#include "validadores.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

TEST(Validadores, CPF)
{
    struct Caso { const char* cpf; bool valido; };
    const Caso casos[] = {
        {"111.444.777-35", true}, {"11144477735", true},   {"111.444.777-36", false},
        {"111.444.777-05", false}, {"529.982.247-25", true}, {"000.000.001-91", true}, // remainder 0/1 gives 0
        {"111.444.77735", false}, {"111,444,777-35", false}, {"111.444.777-3", false}, {"1114447773", false},
        {"111.4a4.777-35", false}, {"", false},             {"abc", false},          {"111.444.777-355", false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ValidaCPF(QString::fromUtf8(c.cpf)), c.valido) << c.cpf;
}

TEST(Validadores, CNPJ)
{
    struct Caso { const char* cnpj; bool valido; };
    const Caso casos[] = {
        {"11.222.333/0001-81", true}, {"11222333000181", true},     {"11.222.333/0001-80", false},
        {"11.222.333/0001-91", false}, {"11.222.333.0001-81", false}, {"11.222.333/0001-8", false},
        {"1122233300018", false},     {"11.222.333/0001-8x", false}, {"", false},
        {"111.444.777-35", false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ValidaCNPJ(QString::fromUtf8(c.cnpj)), c.valido) << c.cnpj;
}

TEST(Validadores, CEPAndDigits)
{
    EXPECT_EQ(FormataCEP("12345678"), "12.345-678");
    EXPECT_EQ(FormataCEP("12.345-678"), "12.345-678");
    EXPECT_EQ(FormataCEP(" 12 345 678 "), "12.345-678");
    EXPECT_EQ(FormataCEP("1234567"), "");
    EXPECT_EQ(FormataCEP("123456789"), "");
    EXPECT_EQ(FormataCEP("CEP"), "");
    EXPECT_EQ(SoDigitos("(11)2345-6789 ramal 2"), "1123456789" "2");
}

TEST(Validadores, TypingAidsInsertSeparators)
{
    struct Caso { Digitacao tipo; const char* teclas; const char* resultado; };
    const Caso casos[] = {
        {Digitacao::Telefone, "1123456789", "(11)2345-6789"},
        {Digitacao::CPF, "11144477735", "111.444.777-35"},
        {Digitacao::CNPJ, "11222333000181", "11.222.333/0001-81"},
        {Digitacao::CEP, "12345678", "12.345-678"},
        {Digitacao::Data, "31122025", "31/12/2025"},
    };
    for (const Caso& c : casos) {
        QLineEdit e;
        InstalaDigitacao(&e, c.tipo);
        QTest::keyClicks(&e, c.teclas);
        EXPECT_EQ(e.text(), QString::fromUtf8(c.resultado)) << c.teclas;
    }
    // Backspace never inserts a separator
    QLineEdit e;
    InstalaDigitacao(&e, Digitacao::CEP);
    QTest::keyClicks(&e, "123");
    EXPECT_EQ(e.text(), "12.3");
    QTest::keyClick(&e, Qt::Key_Backspace);
    QTest::keyClick(&e, Qt::Key_Backspace);
    EXPECT_EQ(e.text(), "12");
    QTest::keyClick(&e, Qt::Key_Backspace);
    EXPECT_EQ(e.text(), "1");
}
