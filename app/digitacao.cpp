#include "digitacao.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QValidator>

#include <algorithm>

namespace {

// Keeps the text of a masked edit in its shape while the user types, pastes
// or deletes: the digits are laid out again after every change (typed
// separators and blanks count for nothing), the caret stays after the same
// digit, and a change that would leave more digits than the shape holds is
// refused whole.  (The line edit runs its validator on a text the program
// sets as well; such a text is not the user's typing and stays as it is.)
// Without a shape (Nenhuma) the edit's own validator, if it had one, and its
// former length limit apply.
class ValidadorDigitacao : public QValidator {
public:
    ValidadorDigitacao(QLineEdit* edit, std::function<Digitacao()> tipo)
        : QValidator(edit), edit_(edit), tipo_(std::move(tipo)), anterior_(edit->validator()), limite_(edit->maxLength())
    {
    }

    State validate(QString& input, int& pos) const override
    {
        const Digitacao tipo = tipo_();
        if (tipo == Digitacao::Nenhuma) {
            if (input.size() > limite_)
                input.truncate(limite_);
            pos = std::min(pos, int(input.size()));
            return anterior_ ? anterior_->validate(input, pos) : Acceptable;
        }
        // a text the program set (a stored value) is shown as it is
        if (edit_ && !edit_->isModified())
            return Acceptable;
        const QString digitos = SoDigitos(input);
        if (digitos.size() > MaximoDigitos(tipo))
            return Invalid;
        const qsizetype antes = SoDigitos(input.left(pos)).size();
        input = FormataDigitacao(tipo, digitos);
        // the caret after the same digit it followed
        int p = 0;
        for (qsizetype vistos = 0; p < input.size() && vistos < antes; ++p)
            if (input[p].isDigit())
                ++vistos;
        pos = p;
        return Acceptable;
    }

private:
    QPointer<QLineEdit> edit_;
    std::function<Digitacao()> tipo_;
    QPointer<const QValidator> anterior_;
    int limite_;
};

// Enter (or the keypad's Enter) in the filtered widget runs an action.
class FiltroEnter : public QObject {
public:
    FiltroEnter(QObject* parent, std::function<void(QWidget*)> acao) : QObject(parent), acao_(std::move(acao)) {}

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (ev->type() != QEvent::KeyPress)
            return false;
        auto* ke = static_cast<QKeyEvent*>(ev);
        if (ke->key() != Qt::Key_Return && ke->key() != Qt::Key_Enter)
            return false;
        auto* w = qobject_cast<QWidget*>(obj);
        if (!w)
            return false;
        acao_(w);
        return true;
    }

private:
    std::function<void(QWidget*)> acao_;
};

void proximoCampo(QWidget* w)
{
    if (QWidget* n = ProximoNaCadeia(w))
        n->setFocus(Qt::TabFocusReason);
}

class Maiusculas : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

} // namespace

QWidget* ProximoNaCadeia(QWidget* w)
{
    for (QWidget* n = w->nextInFocusChain(); n && n != w; n = n->nextInFocusChain()) {
        if (n->isEnabled() && n->isVisibleTo(w->window()) && (n->focusPolicy() & Qt::TabFocus)
            && n->window() == w->window())
            return n;
    }
    return nullptr;
}

std::function<Digitacao()> DigitacaoPorPessoa(QComboBox* pessoa)
{
    return [pessoa = QPointer<QComboBox>(pessoa)] {
        if (!pessoa)
            return Digitacao::Nenhuma;
        if (pessoa->currentText() == QLatin1String("FISICA"))
            return Digitacao::CPF;
        if (pessoa->currentText() == QLatin1String("JURIDICA"))
            return Digitacao::CNPJ;
        return Digitacao::Nenhuma;
    };
}

void MaiusculasAoDigitar(QLineEdit* edit)
{
    edit->setValidator(new Maiusculas(edit));
}

void InstalaDigitacao(QLineEdit* edit, std::function<Digitacao()> tipo)
{
    edit->setValidator(new ValidadorDigitacao(edit, std::move(tipo)));
    // a pasted text with its separators may be longer than its shape: the
    // shape, not the length, limits what is kept
    edit->setMaxLength(32767);
}

void EnterProximoCampo(QWidget* w)
{
    w->installEventFilter(new FiltroEnter(w, proximoCampo));
}

void AoTeclarEnter(QWidget* w, std::function<void()> acao)
{
    w->installEventFilter(new FiltroEnter(w, [acao = std::move(acao)](QWidget*) { acao(); }));
}

bool EhTeclaEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool EhTeclaEnter(const QEvent* ev)
{
    return ev->type() == QEvent::KeyPress && EhTeclaEnter(static_cast<const QKeyEvent*>(ev)->key());
}
