/*
 * A progress dialog with an animated icon, a label, a progress bar and a cancel button, plus
 * ProgressSession, which holds such a dialog for the length of one long operation. The caption
 * picks the animation: "Gravando", "Lendo", or printing for any other caption. A 500 ms timer
 * steps through its six frames. Cancelling asks for confirmation and then only sets the caller's
 * flag, which the caller must check. step counts one unit, and pump refreshes at most every 40 ms
 * while running the event loop, so that the button and the timer still respond.
 */
#include "dfmprogr.h"

#include "dialogs.h"

#include <QApplication>
#include <QBitmap>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Six frames of 35 x 34 drawn on magenta, the transparent colour.
QVector<QPixmap> makeStrip(int kind)
{
    QVector<QPixmap> frames;
    for (int f = 0; f < 6; ++f) {
        QPixmap pm(35, 34);
        pm.fill(Qt::magenta);
        QPainter p(&pm);
        p.setPen(Qt::black);
        // kind 2 is printing, kind 0 writing and kind 1 reading, matching the strip_ values chosen
        // in setModo.
        if (kind == 2) {
            // printing: a sheet coming out of the printer
            p.fillRect(4, 16, 27, 12, QColor(0x80, 0x80, 0x80));
            p.drawRect(4, 16, 26, 11);
            // The sheet grows from 4 to 14 pixels over the six frames; at f = 5 it starts at y =
            // 2.
            const int h = 4 + f * 2;
            p.fillRect(9, 16 - h, 17, h, Qt::white);
            p.drawRect(9, 16 - h, 16, h);
        } else {
            // writing / reading: a page and a disk with a moving arrow
            p.fillRect(2, 4, 12, 16, Qt::white);
            p.drawRect(2, 4, 11, 15);
            p.fillRect(22, 14, 11, 12, QColor(0x30, 0x30, 0xA0));
            // While writing, the dot moves right (x 8 to 23); while reading, it moves left (x 26
            // to 11).
            const int x = kind == 0 ? 8 + f * 3 : 26 - f * 3;
            p.setBrush(Qt::darkGreen);
            p.drawEllipse(QPoint(x, 27), 2, 2);
        }
        // The painter is ended before the mask is made from the pixmap it was drawing on.
        p.end();
        pm.setMask(pm.createMaskFromColor(Qt::magenta));
        frames << pm;
    }
    return frames;
}

} // namespace

TDFMProgr::TDFMProgr(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DFMProgr"));
    setWindowTitle(QStringLiteral("Imprimindo"));
    for (int k = 0; k < 3; ++k)
        strips_[k] = makeStrip(k);

    Animacao = new QLabel(this);
    Animacao->setObjectName(QStringLiteral("Animacao"));
    Animacao->setFixedSize(35, 34);
    NOMEREL = new QLabel(this);
    NOMEREL->setObjectName(QStringLiteral("NOMEREL"));
    Progresso = new QProgressBar(this);
    Progresso->setObjectName(QStringLiteral("Progresso"));
    // A 0..0 range shows a busy bar until ProgressSession sets the real maximum.
    Progresso->setRange(0, 0);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("&Cancelar"));
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TDFMProgr::nextFrame);
    connect(SpeedButton1, &QToolButton::clicked, this, &TDFMProgr::askCancel);

    auto* top = new QHBoxLayout;
    top->addWidget(Animacao);
    top->addWidget(NOMEREL, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Progresso, 1);
    bottom->addWidget(SpeedButton1);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addLayout(bottom);
    setMinimumWidth(360);
}

void TDFMProgr::setCores(const QColor& form, const QColor& fonte)
{
    QPalette pal = palette();
    if (form.isValid())
        pal.setColor(QPalette::Window, form);
    if (fonte.isValid())
        pal.setColor(QPalette::WindowText, fonte);
    setPalette(pal);
}

void TDFMProgr::setModo(const QString& caption)
{
    setWindowTitle(caption);
    if (caption == QLatin1String("Gravando"))
        strip_ = 0;
    else if (caption == QLatin1String("Lendo"))
        strip_ = 1;
    else
        strip_ = 2;
    // frame_ is kept across mode changes, so the new strip goes on from the same frame.
    Animacao->setPixmap(strips_[strip_].at(frame_));
}

void TDFMProgr::nextFrame()
{
    // Frames wrap from 5 back to 0.
    frame_ = (frame_ + 1) % 6;
    Animacao->setPixmap(strips_[strip_].at(frame_));
}

void TDFMProgr::showEvent(QShowEvent* e)
{
    frame_ = 0;
    Animacao->setPixmap(strips_[strip_].at(frame_));
    Timer1->start();
    QDialog::showEvent(e);
}

void TDFMProgr::askCancel()
{
    const int r = dlg::messageBox(QStringLiteral("Deseja realmente Cancelar ?"), windowTitle(),
                                  dlg::MB_YESNO | dlg::MB_ICONQUESTION, this);
    // The flag is set only on Yes and only when one was given; the dialog stays open until its
    // owner ends it.
    if (r == dlg::IDYES && cancelFlag_)
        *cancelFlag_ = true;
}

// Escape or closing the window asks the cancel question instead of closing the dialog.
void TDFMProgr::reject() { askCancel(); }

namespace textprint {

ProgressSession::ProgressSession(const QString& caption, const QString& label, int maximum, bool* cancelFlag,
                                 const QColor& form, const QColor& fonte)
    : form_(new TDFMProgr)
{
    form_->setCores(form, fonte);
    // Off, so that the delete in the destructor is the only one.
    form_->setAttribute(Qt::WA_DeleteOnClose, false);
    form_->setModo(caption);
    form_->NOMEREL->setText(label);
    // A negative maximum becomes 0, and a 0..0 range keeps the busy bar.
    form_->Progresso->setRange(0, qMax(0, maximum));
    form_->Progresso->setValue(0);
    form_->setCancelFlag(cancelFlag);
    dlg::showProgress(form_);
    clock_.start();
}

ProgressSession::~ProgressSession()
{
    // The final count is shown before the form is hidden.
    form_->Progresso->setValue(qMin(value_, form_->Progresso->maximum()));
    form_->hide();
    delete form_;
}

void ProgressSession::step()
{
    ++value_;
    pump();
}

void ProgressSession::pump(bool force)
{
    // The first call always refreshes; later ones only after 40 ms, unless forced. For example,
    // 1000 steps made within 200 ms give about 5 refreshes.
    if (!force && !first_ && clock_.elapsed() < 40)
        return;
    first_ = false;
    clock_.restart();
    form_->Progresso->setValue(qMin(value_, form_->Progresso->maximum()));
    QApplication::processEvents();
}

} // namespace textprint
