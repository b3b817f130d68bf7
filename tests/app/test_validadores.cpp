#include "digitacao.h"
#include "validadores.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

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
    // typed digit by digit, with the user's own separators or blanks, or
    // pasted either way: the same text
    struct Caso { Digitacao tipo; const char* digitos; const char* pontuado; const char* resultado; };
    const Caso casos[] = {
        {Digitacao::Telefone, "1932324455", "(19) 3232-4455", "(19)3232-4455"},
        {Digitacao::Telefone, "19991234567", "(19) 99123-4567", "(19)99123-4567"},
        {Digitacao::Telefone, "19991234567", "19 9 9123 4567", "(19)99123-4567"},
        {Digitacao::CPF, "11144477735", "111.444.777-35", "111.444.777-35"},
        {Digitacao::CNPJ, "11222333000181", "11.222.333/0001-81", "11.222.333/0001-81"},
        {Digitacao::CEP, "12345678", "12345-678", "12.345-678"},
        {Digitacao::Data, "31122025", "31/12/2025", "31/12/2025"},
        {Digitacao::Data, "011226", "01/12/26", "01/12/26"}, // two-digit year
    };
    for (const Caso& c : casos) {
        for (const char* teclas : {c.digitos, c.pontuado}) {
            QLineEdit e;
            InstalaDigitacao(&e, c.tipo);
            QTest::keyClicks(&e, teclas);
            EXPECT_EQ(e.text(), QString::fromUtf8(c.resultado)) << "typed " << teclas;

            QLineEdit colado;
            InstalaDigitacao(&colado, c.tipo);
            QApplication::clipboard()->setText(QString::fromUtf8(teclas));
            QTest::keyClick(&colado, Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(colado.text(), QString::fromUtf8(c.resultado)) << "pasted " << teclas;
        }
    }
}

TEST(Validadores, TypingAidsRefuseDigitsBeyondTheShape)
{
    QLineEdit e;
    e.setMaxLength(14);
    InstalaDigitacao(&e, Digitacao::Telefone);
    QTest::keyClicks(&e, "(19)99123-45678");
    EXPECT_EQ(e.text(), "(19)99123-4567"); // the twelfth digit is not taken
    // nor a twelfth digit typed in the middle, which would push one out
    e.setCursorPosition(1);
    QTest::keyClick(&e, Qt::Key_5);
    EXPECT_EQ(e.text(), "(19)99123-4567");
    // a pasted text with too many digits is refused whole
    QLineEdit c;
    InstalaDigitacao(&c, Digitacao::CEP);
    QApplication::clipboard()->setText("123456789");
    QTest::keyClick(&c, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(c.text(), "");
}

TEST(Validadores, TypingAidsEditing)
{
    // Backspace takes one digit away with the separator before it
    QLineEdit e;
    InstalaDigitacao(&e, Digitacao::CEP);
    QTest::keyClicks(&e, "123");
    EXPECT_EQ(e.text(), "12.3");
    QTest::keyClick(&e, Qt::Key_Backspace);
    EXPECT_EQ(e.text(), "12");
    QTest::keyClick(&e, Qt::Key_Backspace);
    EXPECT_EQ(e.text(), "1");

    // a mobile number shrinking to ten digits takes the shorter shape
    QLineEdit t;
    InstalaDigitacao(&t, Digitacao::Telefone);
    QTest::keyClicks(&t, "19991234567");
    QTest::keyClick(&t, Qt::Key_Backspace);
    EXPECT_EQ(t.text(), "(19)9912-3456");
    // a digit typed in the middle keeps the caret after it
    t.setCursorPosition(4); // after "(19)"
    QTest::keyClick(&t, Qt::Key_8);
    EXPECT_EQ(t.text(), "(19)89912-3456");
    EXPECT_EQ(t.cursorPosition(), 5);

    // a text the program sets is shown as stored
    QLineEdit s;
    InstalaDigitacao(&s, Digitacao::Telefone);
    s.setText("3232-4455");
    EXPECT_EQ(s.text(), "3232-4455");

    // without a shape the edit's own rules hold
    QLineEdit livre;
    livre.setMaxLength(5);
    InstalaDigitacao(&livre, Digitacao::Nenhuma);
    QTest::keyClicks(&livre, "12.3-456");
    EXPECT_EQ(livre.text(), "12.3-");
}

// The shape of a CPF/CNPJ edit follows its person-type combo box, and asks
// nothing of a form: a form destroyed with the edit focused (the edit is
// validated once more as it loses the focus) is never reached.
TEST(Validadores, TypingAidByPersonTypeOutlivesItsForm)
{
    struct Forma : QDialog {
        std::shared_ptr<bool> viva = std::make_shared<bool>(true);
        QComboBox* pessoa = new QComboBox(this);
        QLineEdit* documento = new QLineEdit(this);
        Forma()
        {
            pessoa->addItems({"FISICA", "JURIDICA"});
            InstalaDigitacao(documento, DigitacaoPorPessoa(pessoa));
        }
        ~Forma() override { *viva = false; }
    };
    auto* f = new Forma;
    std::shared_ptr<bool> viva = f->viva;
    f->show();
    QApplication::setActiveWindow(f);
    f->documento->setFocus();
    QTest::keyClicks(f->documento, "12345678909");
    EXPECT_EQ(f->documento->text(), "123.456.789-09");
    f->pessoa->setCurrentIndex(1);
    f->documento->clear();
    QTest::keyClicks(f->documento, "11222333000181");
    EXPECT_EQ(f->documento->text(), "11.222.333/0001-81");
    // typed, focused, and the form goes away
    delete f;
    EXPECT_FALSE(*viva);

    // the combo box gone first: no shape
    QLineEdit e;
    auto* combo = new QComboBox;
    combo->addItem("FISICA");
    InstalaDigitacao(&e, DigitacaoPorPessoa(combo));
    delete combo;
    QTest::keyClicks(&e, "12345678909");
    EXPECT_EQ(e.text(), "12345678909");
}
