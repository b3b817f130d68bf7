#include "digitacao.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

namespace {

class FiltroDigitacao : public QObject {
public:
    FiltroDigitacao(QLineEdit* edit, std::function<Digitacao()> tipo) : QObject(edit), edit_(edit), tipo_(std::move(tipo)) {}

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (obj == edit_ && ev->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(ev);
            const QString t = ke->text();
            if (!t.isEmpty() && t[0].isPrint()) {
                const QString sep = SeparadorDigitacao(tipo_(), edit_->text());
                if (!sep.isEmpty()) {
                    edit_->setText(edit_->text() + sep);
                    edit_->setCursorPosition(int(edit_->text().size()));
                }
            }
        }
        return false;
    }

private:
    QLineEdit* edit_;
    std::function<Digitacao()> tipo_;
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
    for (QWidget* n = w->nextInFocusChain(); n && n != w; n = n->nextInFocusChain()) {
        if (n->isEnabled() && n->isVisibleTo(w->window()) && (n->focusPolicy() & Qt::TabFocus)
            && n->window() == w->window()) {
            n->setFocus(Qt::TabFocusReason);
            break;
        }
    }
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

void MaiusculasAoDigitar(QLineEdit* edit)
{
    edit->setValidator(new Maiusculas(edit));
}

void InstalaDigitacao(QLineEdit* edit, std::function<Digitacao()> tipo)
{
    edit->installEventFilter(new FiltroDigitacao(edit, std::move(tipo)));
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
