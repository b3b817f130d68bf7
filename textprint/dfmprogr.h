#pragma once
// Progress form of print runs and file operations: a gauge, the report's
// name, a small animation and a cancel button that asks before it sets the
// run's cancel flag.

#include <QDialog>
#include <QElapsedTimer>
#include <QPixmap>
#include <QVector>

class QLabel;
class QProgressBar;
class QTimer;
class QToolButton;

class TDFMProgr : public QDialog {
    Q_OBJECT
public:
    explicit TDFMProgr(QWidget* parent = nullptr);

    // "Imprimindo", "Gravando" or "Lendo": the caption, and the animation
    // strip that goes with it.
    void setModo(const QString& caption);
    // The flag the cancel button sets (after confirmation).
    void setCancelFlag(bool* flag) { cancelFlag_ = flag; }
    // Background and text colours.
    void setCores(const QColor& form, const QColor& fonte);
    int frame() const { return frame_; }

    QProgressBar* Progresso = nullptr;
    QLabel* NOMEREL = nullptr;
    QLabel* Animacao = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override; // Esc and the close box ask like the button

private:
    void nextFrame();
    void askCancel();
    bool* cancelFlag_ = nullptr;
    int strip_ = 2;
    int frame_ = 0;
    QVector<QPixmap> strips_[3]; // writing, reading, printing
};

namespace textprint {

// A progress form shown for the length of a run.  Window messages are
// processed at most every few tens of milliseconds so that long runs stay
// fast while the cancel button still answers.
class ProgressSession {
public:
    ProgressSession(const QString& caption, const QString& label, int maximum, bool* cancelFlag,
                    const QColor& form = QColor(), const QColor& fonte = QColor());
    ~ProgressSession();
    // One more unit of work done.
    void step();
    // Processes pending window messages when it is time to.
    void pump(bool force = false);
    TDFMProgr* form() const { return form_; }

private:
    TDFMProgr* form_;
    QElapsedTimer clock_;
    int value_ = 0;
    bool first_ = true;
};

} // namespace textprint
