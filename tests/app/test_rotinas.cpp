/*
 * Checks the free helper routines with table-driven cases: zero padding, half-to-even rounding in
 * both floating-point and scaled-integer forms, state registration masks, the bulk enabling,
 * disabling and clearing of a form's input widgets, and the reversed-byte colour conversion.
 */
#include "rotinas.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

TEST(Rotinas, StrZero)
{
    struct Caso { QString valor; int tamanho; QString esperado; };
    const Caso casos[] = {
        {"7", 3, "007"}, {"", 3, "000"}, {"1234", 3, "1234"}, {"12", 8, "00000012"}, {"5", 0, "5"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(StrZero(c.valor, c.tamanho), c.esperado) << c.valor.toStdString();
    // The integer overload pads the same way, so 42 with width 8 becomes "00000042".
    EXPECT_EQ(StrZero(42, 8), QStringLiteral("00000042"));
}

TEST(Rotinas, ArredondaHalvesToEven)
{
    struct Caso { double valor; int casas; double esperado; };
    const Caso casos[] = {
        {0.125, 2, 0.12}, {0.375, 2, 0.38}, {2.5, 0, 2.0}, {3.5, 0, 4.0}, {-0.125, 2, -0.12},
        {1.005, 2, 1.0},  // 1.005 is below the half in binary
        {12.3456, 2, 12.35}, {1.23456789, 20, 1.23456789}, {2.5, -1, 2.0},
    };
    for (const Caso& c : casos)
        EXPECT_DOUBLE_EQ(Arredonda(c.valor, c.casas), c.esperado) << c.valor << " " << c.casas;
    // exact variant: 12.345 -> 12.34, 12.355 -> 12.36, 0.005 -> 0.00
    EXPECT_EQ(ArredondaExato(12345, 3, 2), 1234);
    EXPECT_EQ(ArredondaExato(12355, 3, 2), 1236);
    EXPECT_EQ(ArredondaExato(5, 3, 2), 0);
    // The sign is kept and the magnitude rounds the same way, so -12.355 becomes -12.36.
    EXPECT_EQ(ArredondaExato(-12355, 3, 2), -1236);
    // When the target has more places than the source, the value is scaled up: 150 with 0 places
    // becomes 15000 at 2 places.
    EXPECT_EQ(ArredondaExato(150, 0, 2), 15000);
}

TEST(Rotinas, MascaraIE)
{
    struct Caso { QString ie, uf, esperado; };
    const Caso casos[] = {
        {"123456789", "BA", "1234567-89"}, // Bahia's nine-digit shape
        {"12345678", "BA", "123456-78"},
        {"123", "SP", "123..."},
        {"110042490114", "SP", "110.042.490.114"},
        {"0623079040081", "MG", "062.307.904/0081"},
        {"1234567890123", "PE", "12.3.456.7890123-"},
        {"12345678", "XX", "12345678"},   // unknown state: unchanged
        {"ISENTO", "", "ISENTO"},
        {"2240658-7", "RJ", "22.406.58--7"}, // the mask places characters, it does not strip them
    };
    for (const Caso& c : casos)
        EXPECT_EQ(MascaraIE(c.ie, c.uf), c.esperado) << c.ie.toStdString() << " " << c.uf.toStdString();
}

TEST(Rotinas, CamposDoFormulario)
{
    QDialog form;
    auto* primeiro = new QLineEdit(&form); // the form's first component is left alone
    primeiro->setText("fica");
    auto* nome = new QLineEdit(&form);
    nome->setText("JOAO");
    auto* combo = new QComboBox(&form);
    auto* memo = new QPlainTextEdit(&form);
    memo->setPlainText("nota");
    auto* botao = new QPushButton(&form);
    auto* rotulo = new QLabel("x", &form);

    // Only editable input widgets are switched off; the first child, the button and the label keep
    // their state.
    DesabilitaCampos(&form);
    EXPECT_TRUE(primeiro->isEnabled());
    EXPECT_FALSE(nome->isEnabled());
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_FALSE(memo->isEnabled());
    EXPECT_TRUE(botao->isEnabled());
    EXPECT_TRUE(rotulo->isEnabled());
    HabilitaCampos(&form);
    EXPECT_TRUE(nome->isEnabled());
    EXPECT_TRUE(memo->isEnabled());
    // Line edits are emptied, while the first child and the plain-text memo keep their contents.
    LimpaCampos(&form);
    EXPECT_EQ(primeiro->text(), "fica");
    EXPECT_TRUE(nome->text().isEmpty());
    EXPECT_EQ(memo->toPlainText(), "nota"); // memos are not cleared
}

TEST(Rotinas, CorBGR)
{
    EXPECT_EQ(CorBGR(0x0000FF), QColor(255, 0, 0)); // blue byte first: pure red
    EXPECT_EQ(CorBGR(0xF0CAA6), QColor(0xA6, 0xCA, 0xF0));
}
