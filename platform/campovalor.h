#pragma once
// The one edit of amounts and quantities typed at the counter (order items,
// the closing, the cash book, products, percentages, receipts ...).  Every
// key reaches the text: nothing that may belong to a number is swallowed
// and nothing typed is cut; the keypad's decimal key types the decimal
// comma (whatever the keyboard sends for it).  The text is read by the
// decimal reader (formatos::ParseDecimal) under the rule of its column: a
// text with misgrouped thousands, more decimals than the column holds, a
// fraction in a whole quantity, a sign where none is allowed or a value
// beyond the column's range is refused as a whole, never rounded or cut to
// fit.

#include <QString>
#include <optional>

class QLineEdit;

struct RegraValor {
    QString campo;       // the column, named in the refusal message
    int casas = 2;       // decimals the column holds (0: a whole number)
    int inteiros = 13;   // whole digits the column holds
    bool negativo = false; // may the value be below zero
};

// An amount of a NUMERIC(15,2) column (13 whole digits and 2 decimals).
RegraValor RegraDinheiro(const QString& campo);
// A number of a NUMERIC(15, casas) column.
RegraValor RegraNumerico(const QString& campo, int casas);
// A whole quantity kept in a NUMERIC(15,2) column (typed without decimals).
RegraValor RegraQuantidadeInteira(const QString& campo);
// A whole number of an INTEGER column (at most nine digits).
RegraValor RegraInteiro(const QString& campo);

// The typed text read under `regra`: its value with `regra.casas` decimals,
// or nullopt when the text is empty or refused.
std::optional<qint64> LeValor(const QString& texto, const RegraValor& regra);
// A stored value (with `regra.casas` decimals) that fits the column.
bool ValorNaFaixa(qint64 valor, const RegraValor& regra);

// Makes `edit` an amount edit under `regra`: any earlier validator and
// length limit go, the text is right-aligned, and the rule stays with the
// edit (RegraDoCampo) for whoever reads it, the data binder included.
void InstalaCampoValor(QLineEdit* edit, const RegraValor& regra);
// The rule an edit was installed with (nullopt for any other edit).
std::optional<RegraValor> RegraDoCampo(const QLineEdit* edit);

// Reading an amount edit: Vazio for a blank text, Recusado for a text its
// rule refuses (the value is then 0), else Lido with the value.
struct LeituraValor {
    enum Estado { Vazio, Lido, Recusado } estado = Vazio;
    qint64 valor = 0;
    QString texto; // the text as typed, for the refusal message
    bool lido() const { return estado == Lido; }
    bool recusado() const { return estado == Recusado; }
};
LeituraValor LeCampoValor(const QLineEdit* edit);
LeituraValor LeTextoValor(const QString& texto, const RegraValor& regra);
