#pragma once
// The progress window of a report run or of printing stored pages: a
// percentage with a bar and a Cancel button that cancels the run, or ends
// the wait for the spooler once the pages were handed over.  It
// follows the report printer's progress signal (queued, so it takes effect
// whenever the running loop lets events through) and shows every fifth
// percent.

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;
class TBRPrinter;

class TBRProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TBRProgressForm(TBRPrinter* printer, QWidget* parent = nullptr);

    TBRPrinter* Printer() const { return printer_; }
    // The progress shown now (the last multiple of 5 received).
    int ShownProgress() const;

    // Shows the window for a run when there is a screen to show it on;
    // null when the program has no windows.
    static TBRProgressForm* ShowFor(TBRPrinter* printer);

public slots:
    void ProgressUpdate(int progress);

protected:
    // Esc and the close box cancel the run, as the button does; the run
    // closes the window when it stops.
    void reject() override;

private slots:
    void CancelButtonClick();

private:
    QPointer<TBRPrinter> printer_;
    QLabel* info_;
    QProgressBar* gauge_;
    QPushButton* cancel_;
};
