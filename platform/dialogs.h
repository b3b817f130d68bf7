#pragma once
// Message boxes and modal forms, in one place so that tests can script them.
//
// Flags follow the classic message-box values the program's texts were
// written for: 16 stop icon + OK, 48 exclamation + OK, 64 information + OK,
// 32 question, 4 Yes/No, 1 OK/Cancel, 5 Retry/Cancel; 256 makes the second
// button (No, Cancel) the one Enter presses, instead of the first.  Answers:
// 1 OK, 2 Cancel, 4 Retry, 6 Yes, 7 No.

#include <QList>
#include <QString>
#include <functional>

class QWidget;
class QDialog;

namespace dlg {

enum Flags : int {
    MB_OK = 0,
    MB_OKCANCEL = 1,
    MB_YESNO = 4,
    MB_RETRYCANCEL = 5,
    MB_ICONSTOP = 16,
    MB_ICONQUESTION = 32,
    MB_ICONWARNING = 48,
    MB_ICONINFORMATION = 64,
    MB_DEFBUTTON2 = 256,
};
enum Answer : int { IDOK = 1, IDCANCEL = 2, IDRETRY = 4, IDYES = 6, IDNO = 7 };

// The answer of the button Enter presses in a box of `flags`.
int enterAnswer(int flags);
// A scripted answer: the user pressed Enter (the box's default button).
constexpr int PRESS_ENTER = -1;

struct ShownMessage {
    QString text;
    QString caption;
    int flags = 0;
    int answer = 0;
};

// Shows a message box and returns the answer.  The answer is also kept as
// the last answer (lastAnswer()), which the program's forms read as
// `Resposta`.
int messageBox(const QString& text, const QString& caption, int flags, QWidget* parent = nullptr);
int lastAnswer();

// Shows a form modally and returns its result (QDialog::Accepted/Rejected).
int execModal(QDialog* form);

// Shows the progress window of work that the caller goes on doing (letting
// window messages through now and then) and returns at once.  The window is
// modal itself, over the window the user is in: every form is modal, and
// Qt gives no input to a window opened beside a modal one, so this is what
// lets its cancel button be clicked or pressed; it also keeps the user from
// starting the same work again meanwhile.  Hiding or deleting it gives the
// input back to the form below.
void showProgress(QDialog* form);

// ---- scripting, for tests ----
// Once scripting is on, no real box or modal loop is entered: message boxes
// take the next queued answer (OK, or No for a question, when the queue is
// empty) and modal forms are handed to the next queued action, which drives
// the form while it is "open"; a form without an action is rejected.
void setScripted(bool on);
bool scripted();
// `meanwhile`, when given, runs while the box that takes this answer waits
// (what another workstation does before the user answers).
void queueAnswer(int answer, std::function<void()> meanwhile = {});
void queueModal(std::function<void(QDialog*)> action);
const QList<ShownMessage>& shownMessages();
ShownMessage lastMessage();
int pendingAnswers();
int pendingModals();
void resetScript();

} // namespace dlg
