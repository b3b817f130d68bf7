/*
 * Routes message boxes and modal forms either to real Qt dialogs or, when scripting is on, to
 * queues held in one function-local Script. queueAnswer pushes an answer and its `meanwhile`
 * action together, so the two deques stay the same length and messageBox pops one of each. Every
 * messageBox call, real or scripted, is recorded in `shown` and sets `last`. execModal and
 * showProgress both size a form that has no size yet before its window is created.
 */
#include "dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>
#include <deque>

namespace dlg {
namespace {
struct Script {
    bool on = false;
    std::deque<int> answers;
    // what happens elsewhere while the box of the answer at the same place waits
    std::deque<std::function<void()>> meanwhile;
    std::deque<std::function<void(QDialog*)>> modals;
    QList<ShownMessage> shown;
    int last = 0;
};
Script& script()
{
    static Script s;
    return s;
}

// The answer when no known button was clicked, or when a scripted box finds its queue empty. It is
// No for Yes/No, Cancel for OK/Cancel and Retry/Cancel, and OK otherwise. The low four bits of
// flags choose the buttons.
int defaultAnswer(int flags)
{
    if ((flags & 0x0F) == MB_YESNO)
        return IDNO;
    if ((flags & 0x0F) == MB_OKCANCEL || (flags & 0x0F) == MB_RETRYCANCEL)
        return IDCANCEL;
    return IDOK;
}

} // namespace

int enterAnswer(int flags)
{
    const bool segundo = flags & MB_DEFBUTTON2;
    switch (flags & 0x0F) {
    case MB_YESNO: return segundo ? IDNO : IDYES;
    case MB_OKCANCEL: return segundo ? IDCANCEL : IDOK;
    case MB_RETRYCANCEL: return segundo ? IDCANCEL : IDRETRY;
    default: return IDOK;
    }
}

namespace {

int realMessageBox(const QString& text, const QString& caption, int flags, QWidget* parent)
{
    // Without a parent, the box is centred over the window that is active at the time.
    QMessageBox box(parent ? parent : QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    switch (flags & 0xF0) {
    case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    QAbstractButton* yes = nullptr;
    QAbstractButton* no = nullptr;
    QAbstractButton* ok = nullptr;
    QAbstractButton* cancel = nullptr;
    QAbstractButton* retry = nullptr;
    switch (flags & 0x0F) {
    case MB_YESNO:
        yes = box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
        // addButton with a text creates a QPushButton, which makes the cast valid. Pressing Escape
        // clicks the button set as the escape button.
        box.setDefaultButton(static_cast<QPushButton*>(flags & MB_DEFBUTTON2 ? no : yes));
        box.setEscapeButton(no);
        break;
    case MB_OKCANCEL:
        ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        cancel = box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
        box.setDefaultButton(static_cast<QPushButton*>(flags & MB_DEFBUTTON2 ? cancel : ok));
        box.setEscapeButton(cancel);
        break;
    case MB_RETRYCANCEL:
        retry = box.addButton(QStringLiteral("&Repetir"), QMessageBox::AcceptRole);
        cancel = box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
        box.setDefaultButton(static_cast<QPushButton*>(flags & MB_DEFBUTTON2 ? cancel : retry));
        box.setEscapeButton(cancel);
        break;
    default:
        ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setEscapeButton(ok);
        break;
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // Unused button pointers are null, so each comparison also checks `clicked`; a null click
    // falls through to the default answer.
    if (clicked && clicked == yes) return IDYES;
    if (clicked && clicked == no) return IDNO;
    if (clicked && clicked == cancel) return IDCANCEL;
    if (clicked && clicked == ok) return IDOK;
    if (clicked && clicked == retry) return IDRETRY;
    return defaultAnswer(flags);
}
} // namespace

int messageBox(const QString& text, const QString& caption, int flags, QWidget* parent)
{
    Script& s = script();
    int answer;
    if (s.on) {
        if (!s.answers.empty()) {
            answer = s.answers.front();
            s.answers.pop_front();
            // PRESS_ENTER is resolved against this box's own flags, so the same scripted entry
            // gives Yes, OK or Retry, or the second button when MB_DEFBUTTON2 is set.
            if (answer == PRESS_ENTER)
                answer = enterAnswer(flags);
            // The queued side action runs before the answer is returned, as if it happened while
            // the user looked at the box.
            std::function<void()> acao = std::move(s.meanwhile.front());
            s.meanwhile.pop_front();
            if (acao)
                acao();
        } else {
            answer = defaultAnswer(flags);
        }
    } else {
        answer = realMessageBox(text, caption, flags, parent);
    }
    s.shown.append(ShownMessage{text, caption, flags, answer});
    s.last = answer;
    return answer;
}

int lastAnswer() { return script().last; }

namespace {
// A form that has no size yet would have its window created at the first
// size of an owned window (100 x 30) and only then be sized; a question
// asked while it is being shown leaves it at that size.  It takes the size
// its contents ask for before its window exists.
void dimensiona(QDialog* form)
{
    // A form already resized or with its window created keeps its size.
    if (form->testAttribute(Qt::WA_Resized) || form->testAttribute(Qt::WA_WState_Created))
        return;
    const Qt::WindowStates estado = form->windowState();
    // adjustSize may change the window state, so the state seen before it is put back.
    form->adjustSize();
    if (form->windowState() != estado)
        form->setWindowState(estado);
}
} // namespace

int execModal(QDialog* form)
{
    dimensiona(form);
    Script& s = script();
    if (!s.on)
        return form->exec();
    // An unscripted form is still shown, so its show-time code runs; it is then rejected.
    if (s.modals.empty()) {
        form->show();
        form->reject();
        return form->result();
    }
    auto action = std::move(s.modals.front());
    s.modals.pop_front();
    // The result is preset to Rejected so that an action which never accepts the form yields
    // Rejected.
    form->setResult(QDialog::Rejected);
    form->show(); // runs the form's show-time logic, as a real modal loop would
    action(form);
    if (form->isVisible())
        form->hide();
    return form->result();
}

void showProgress(QDialog* form)
{
    QWidget* sobre = QApplication::activeModalWidget();
    if (!sobre)
        sobre = QApplication::activeWindow();
    if (sobre)
        sobre = sobre->window();
    form->setWindowModality(Qt::ApplicationModal);
    dimensiona(form);
    // Kept above the form it belongs to, without being owned by it: the
    // work's own code deletes it.
    if (sobre && sobre != form && !form->parentWidget()) {
        // winId forces the native window to exist, so windowHandle is not null when the transient
        // parent is set.
        form->winId();
        if (QWindow* janela = form->windowHandle())
            janela->setTransientParent(sobre->windowHandle());
    }
    form->show();
}

void setScripted(bool on) { script().on = on; }
bool scripted() { return script().on; }
void queueAnswer(int answer, std::function<void()> meanwhile)
{
    script().answers.push_back(answer);
    script().meanwhile.push_back(std::move(meanwhile));
}
void queueModal(std::function<void(QDialog*)> action) { script().modals.push_back(std::move(action)); }
const QList<ShownMessage>& shownMessages() { return script().shown; }
ShownMessage lastMessage() { return script().shown.isEmpty() ? ShownMessage{} : script().shown.last(); }
int pendingAnswers() { return int(script().answers.size()); }
int pendingModals() { return int(script().modals.size()); }
// Clears the queues and the record but leaves scripting on or off as it was.
void resetScript()
{
    Script& s = script();
    s.answers.clear();
    s.meanwhile.clear();
    s.modals.clear();
    s.shown.clear();
    s.last = 0;
}

} // namespace dlg
