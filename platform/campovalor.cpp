/*
 * Builds the amount edits and reads their text as scaled integers under a column rule.
 * InstalaCampoValor attaches a RegraNoCampo child to the edit, which both stores the rule and
 * filters the edit's keys; RegraDoCampo and LeCampoValor later find that child again among the
 * edit's children. Reading goes from LeTextoValor through LeValor to formatos::ParseDecimal, and
 * ValorNaFaixa then checks the value against the column's digit count.
 */
#include "campovalor.h"

#include "formatos.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>
#include <QVariant>

namespace {

// The rule kept on the edit.  It also watches the edit's keys: the keypad's
// decimal key types the decimal comma, whatever the keyboard sends for it
// (a period on most layouts), so "1" "," "5" on the keypad is 1,5 and never
// the thousands of "1.5" or "1.500".
class RegraNoCampo : public QObject {
public:
    // Parented to the edit, so the rule and its filter are destroyed together with it.
    RegraNoCampo(QLineEdit* edit, RegraValor r) : QObject(edit), regra(std::move(r))
    {
        setObjectName(QStringLiteral("regraValor"));
        edit->installEventFilter(this);
    }
    RegraValor regra;

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (ev->type() != QEvent::KeyPress && ev->type() != QEvent::KeyRelease)
            return false;
        auto* k = static_cast<QKeyEvent*>(ev);
        // Only keypad period or comma keys are rewritten; every other event passes through
        // untouched.
        if (!(k->modifiers() & Qt::KeypadModifier) || (k->key() != Qt::Key_Period && k->key() != Qt::Key_Comma))
            return false;
        const QString virgula(formatos::ptBR().decimalSeparator);
        // A keypad key that already sends the comma needs no rewriting.
        if (k->text() == virgula)
            return false;
        // the same key, typing the comma (sent on without the keypad mark,
        // so that it reaches the edit as typed)
        QKeyEvent decimal(k->type(), Qt::Key_Comma, k->modifiers() & ~Qt::KeypadModifier, virgula, k->isAutoRepeat(),
                          k->count());
        // The rewritten event goes straight to the edit; returning true drops the original key,
        // whose acceptance is set to match the rewritten one.
        QCoreApplication::sendEvent(obj, &decimal);
        ev->setAccepted(decimal.isAccepted());
        return true;
    }
};

// The only caller keeps n below 18, where a power of ten still fits a qint64.
qint64 potencia10(int n)
{
    qint64 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

} // namespace

RegraValor RegraDinheiro(const QString& campo)
{
    return RegraNumerico(campo, 2);
}

RegraValor RegraNumerico(const QString& campo, int casas)
{
    // The whole digits are what the 15-digit column leaves: four decimals give 11 whole digits.
    return RegraValor{campo, casas, 15 - casas, false};
}

RegraValor RegraQuantidadeInteira(const QString& campo)
{
    return RegraValor{campo, 0, 13, false};
}

RegraValor RegraInteiro(const QString& campo)
{
    return RegraValor{campo, 0, 9, false};
}

bool ValorNaFaixa(qint64 valor, const RegraValor& regra)
{
    if (valor < 0 && !regra.negativo)
        return false;
    const int digitos = regra.inteiros + regra.casas;
    // Eighteen or more digits cannot be bounded through potencia10, so the range check is skipped.
    if (digitos >= 18)
        return true;
    const qint64 limite = potencia10(digitos);
    // The bounds are exclusive: under RegraInteiro the limit is 10^9, so 999999999 passes and
    // 1000000000 is refused; a money value in cents may reach 999999999999999.
    return valor < limite && valor > -limite;
}

std::optional<qint64> LeValor(const QString& texto, const RegraValor& regra)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // "-0" is no amount either where no sign is allowed
    if (!regra.negativo && t.startsWith(QLatin1Char('-')))
        return std::nullopt;
    const std::optional<qint64> v = formatos::ParseDecimal(t, regra.casas);
    if (!v || !ValorNaFaixa(*v, regra))
        return std::nullopt;
    return v;
}

LeituraValor LeTextoValor(const QString& texto, const RegraValor& regra)
{
    LeituraValor l;
    l.texto = texto.trimmed();
    if (l.texto.isEmpty())
        return l;
    const std::optional<qint64> v = LeValor(l.texto, regra);
    // A refused text keeps its trimmed text for the message, with the value set to 0.
    l.estado = v ? LeituraValor::Lido : LeituraValor::Recusado;
    l.valor = v.value_or(0);
    return l;
}

LeituraValor LeCampoValor(const QLineEdit* edit)
{
    const std::optional<RegraValor> r = RegraDoCampo(edit);
    // An edit without an installed rule is read as money with two decimals.
    return LeTextoValor(edit->text(), r ? *r : RegraDinheiro(QString()));
}

void InstalaCampoValor(QLineEdit* edit, const RegraValor& regra)
{
    edit->setValidator(nullptr);
    edit->setMaxLength(32767);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // An edit that already has a filter object keeps it and only gets the new rule, so filters
    // never pile up on one edit.
    for (QObject* o : edit->children())
        if (auto* antiga = dynamic_cast<RegraNoCampo*>(o)) {
            antiga->regra = regra;
            return;
        }
    new RegraNoCampo(edit, regra);
}

std::optional<RegraValor> RegraDoCampo(const QLineEdit* edit)
{
    if (!edit)
        return std::nullopt;
    for (QObject* o : edit->children())
        if (auto* r = dynamic_cast<RegraNoCampo*>(o))
            return r->regra;
    return std::nullopt;
}
