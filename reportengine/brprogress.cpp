/*
 * Builds the progress window of a report run: a label, a 0 to 100 bar and a Cancel button stacked
 * vertically. The constructor wires the button to the printer's Cancel, follows the printer's
 * progress signal through a queued connection, and registers itself with the printer as its
 * progress form. ShowFor creates and shows one only when a widget application is running.
 */
#include "brprogress.h"

#include "brprinter.h"
#include "dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TBRProgressForm::TBRProgressForm(TBRPrinter* printer, QWidget* parent) : QDialog(parent), printer_(printer)
{
    setObjectName(QStringLiteral("BRProgressForm"));
    setWindowTitle(QStringLiteral("Printing progress"));
    info_ = new QLabel(this);
    info_->setObjectName(QStringLiteral("Info"));
    gauge_ = new QProgressBar(this);
    gauge_->setObjectName(QStringLiteral("Gauge"));
    gauge_->setRange(0, 100);
    gauge_->setValue(0);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("CancelButton"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info_);
    layout->addWidget(gauge_);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
    resize(300, 110);
    connect(cancel_, &QPushButton::clicked, this, &TBRProgressForm::CancelButtonClick);
    // Without a printer the bar never moves and Cancel does nothing.
    if (printer) {
        connect(printer, &TBRPrinter::progressChanged, this, &TBRProgressForm::ProgressUpdate, Qt::QueuedConnection);
        printer->SetProgressForm(this);
    }
}

int TBRProgressForm::ShownProgress() const { return gauge_->value(); }

void TBRProgressForm::ProgressUpdate(int progress)
{
    // Only multiples of five reach the window, so 37 is ignored and the bar keeps 35. The bar
    // value is clamped to 0..100, but the text shows the number as received.
    if (progress % 5 != 0)
        return;
    gauge_->setValue(qBound(0, progress, 100));
    info_->setText(QString::number(progress) + QStringLiteral("% ") + QStringLiteral(" Completed"));
}

void TBRProgressForm::CancelButtonClick()
{
    if (printer_)
        printer_->Cancel();
}

void TBRProgressForm::reject() { CancelButtonClick(); }

TBRProgressForm* TBRProgressForm::ShowFor(TBRPrinter* printer)
{
    // A plain QCoreApplication has no windows, so no form is made.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    auto* form = new TBRProgressForm(printer);
    // Closing the window does not delete it, so the returned pointer stays valid after it is
    // closed.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    dlg::showProgress(form);
    return form;
}
