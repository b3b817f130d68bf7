/*
 * Builds the two acquisition dialogs on top of a source's scanner device. The selection dialog
 * lists scanners and returns the chosen row. The scanner dialog reads the device's modes,
 * resolutions and paper sources into combo boxes. Each combo item shows a translated label and
 * keeps the device's own value as its item data. On scan, those values are written back as device
 * options before the owner's transfer starts. A progress slot filtered by source index drives the
 * bar while the transfer runs.
 */
#include "origemscanner.h"

#include "dialogs.h"
#include "dispositivo.h"
#include "dorviktwain.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Matching ignores case. A name not in the table is shown as the device gives it, so any mode
// still appears in the list.
QString textoModo(const QString& modo)
{
    if (modo.compare(QLatin1String("Color"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Colorido");
    if (modo.compare(QLatin1String("Gray"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Tons de cinza");
    if (modo.compare(QLatin1String("Lineart"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Preto e branco");
    if (modo.compare(QLatin1String("Halftone"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Meio-tom");
    return modo;
}

QString textoOrigem(const QString& origem)
{
    if (origem.compare(QLatin1String("Flatbed"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Mesa");
    // Both the long feeder name and the short one map to the same label.
    if (origem.compare(QLatin1String("Automatic Document Feeder"), Qt::CaseInsensitive) == 0
        || origem.compare(QLatin1String("ADF"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Alimentador automático");
    return origem;
}

QPushButton* botao(QWidget* pai, const char* nome, const QString& texto)
{
    auto* b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    // Not auto-default, so only the button given setDefault answers the Enter key.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// ---------------------------------------------------------------- choosing a scanner

TFrmSelecionaOrigem::TFrmSelecionaOrigem(const QStringList& origens, int padrao, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSelecionaOrigem"));
    setWindowTitle(QStringLiteral("Selecionar Scanner"));
    auto* l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Scanners encontrados:"), this));
    lista_ = new QListWidget(this);
    lista_->setObjectName(QStringLiteral("lbOrigens"));
    lista_->addItems(origens);
    // Clamps the preselected row into the list, so an out-of-range padrao selects the first or
    // last scanner.
    lista_->setCurrentRow(qBound(0, padrao, int(origens.size()) - 1));
    l->addWidget(lista_);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    auto* selecionar = botao(this, "BtnSelecionar", QStringLiteral("&Selecionar"));
    selecionar->setDefault(true);
    auto* cancelar = botao(this, "BtnCancelar", QStringLiteral("&Cancelar"));
    botoes->addWidget(selecionar);
    botoes->addWidget(cancelar);
    l->addLayout(botoes);
    connect(selecionar, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(lista_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    resize(420, 240);
}

int TFrmSelecionaOrigem::Executa()
{
    // Rejecting through Cancel, Esc or the close button gives -1. Otherwise the result is the
    // highlighted row, as an index into origens.
    if (dlg::execModal(this) != QDialog::Accepted)
        return -1;
    return lista_->currentRow();
}

// ---------------------------------------------------------------- the scanner's dialog

TFrmOrigemScanner::TFrmOrigemScanner(TTwainSource* origem, QWidget* parent) : QDialog(parent), origem_(origem)
{
    setObjectName(QStringLiteral("FrmOrigemScanner"));
    setWindowTitle(QStringLiteral("Digitalizar - ") + origem->Descricao());
    const scanner::Opcoes o = origem->Dispositivo()->opcoes();

    auto* l = new QVBoxLayout(this);
    auto* f = new QFormLayout;
    cbModo_ = new QComboBox(this);
    cbModo_->setObjectName(QStringLiteral("cbModo"));
    // The item data keeps the raw device name. findData and defineOpcao then work on the device's
    // own strings, not on the labels.
    for (const QString& m : o.modos)
        cbModo_->addItem(textoModo(m), m);
    cbModo_->setCurrentIndex(cbModo_->findData(o.modo));
    cbResolucao_ = new QComboBox(this);
    cbResolucao_->setObjectName(QStringLiteral("cbResolucao"));
    for (int dpi : o.resolucoes)
        cbResolucao_->addItem(QString::number(dpi), dpi);
    // documents read well from 150 dpi on; the device's own value otherwise
    int inicial = cbResolucao_->findData(150);
    // If 150 is not offered, the device's current value is used. If that is not in the list
    // either, the index stays -1.
    if (inicial < 0)
        inicial = cbResolucao_->findData(o.resolucao);
    cbResolucao_->setCurrentIndex(inicial);
    cbOrigem_ = new QComboBox(this);
    cbOrigem_->setObjectName(QStringLiteral("cbOrigem"));
    for (const QString& s : o.origens)
        cbOrigem_->addItem(textoOrigem(s), s);
    cbOrigem_->setCurrentIndex(cbOrigem_->findData(o.origem));
    if (!o.modos.isEmpty())
        f->addRow(QStringLiteral("Modo"), cbModo_);
    else
        cbModo_->hide();
    if (!o.resolucoes.isEmpty())
        f->addRow(QStringLiteral("Resolução (dpi)"), cbResolucao_);
    else
        cbResolucao_->hide();
    // A single source gives no choice, so the row appears only when there are two or more.
    if (o.origens.size() > 1)
        f->addRow(QStringLiteral("Papel"), cbOrigem_);
    else
        cbOrigem_->hide();
    l->addLayout(f);
    pbProgresso_ = new QProgressBar(this);
    pbProgresso_->setObjectName(QStringLiteral("pbProgresso"));
    pbProgresso_->setRange(0, 100);
    pbProgresso_->setValue(0);
    l->addWidget(pbProgresso_);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    btnDigitalizar_ = botao(this, "BtnDigitalizar", QStringLiteral("&Digitalizar"));
    btnDigitalizar_->setDefault(true);
    btnCancelar_ = botao(this, "BtnCancelar", QStringLiteral("&Cancelar"));
    botoes->addWidget(btnDigitalizar_);
    botoes->addWidget(btnCancelar_);
    l->addLayout(botoes);
    connect(btnDigitalizar_, &QPushButton::clicked, this, &TFrmOrigemScanner::BtnDigitalizarClick);
    connect(btnCancelar_, &QPushButton::clicked, this, &TFrmOrigemScanner::BtnCancelarClick);
    connect(origem->Owner(), &TDorvikTwain::progresso, this, [this](int index, int atual, int total) {
        // The owner sends progress for every source, so events for other sources are dropped.
        if (index != origem_->Index())
            return;
        if (total < 0) {
            pbProgresso_->setRange(0, 0); // height unknown: busy
        } else {
            // Range and value are both shifted by one. For example, total 100 and atual 0 shows 1
            // of 101, and atual 100 fills the bar.
            pbProgresso_->setRange(0, total + 1);
            pbProgresso_->setValue(atual + 1);
        }
    });
    resize(380, 170);
}

void TFrmOrigemScanner::Executa()
{
    dlg::execModal(this);
}

void TFrmOrigemScanner::BtnDigitalizarClick()
{
    TDorvikTwain* dono = origem_->Owner();
    // A click during a running transfer, or on a disabled source, is ignored.
    if (dono->Transferindo() || !origem_->Enabled())
        return;
    scanner::Dispositivo* d = origem_->Dispositivo();
    const struct {
        QComboBox* combo;
        const char* opcao;
    } escolhas[] = {{cbOrigem_, "source"}, {cbModo_, "mode"}, {cbResolucao_, "resolution"}};
    for (const auto& e : escolhas) {
        QString erro;
        if (e.combo->count() > 0 && e.combo->currentIndex() >= 0
            && !d->defineOpcao(QString::fromLatin1(e.opcao), e.combo->currentData(), &erro)) {
            // The first option the device refuses stops the scan. The dialog stays open with its
            // controls still enabled.
            dlg::messageBox(erro, QStringLiteral("Atenção !!! "), 48, this);
            return;
        }
    }
    for (QWidget* w : {static_cast<QWidget*>(cbModo_), static_cast<QWidget*>(cbResolucao_),
                       static_cast<QWidget*>(cbOrigem_), static_cast<QWidget*>(btnDigitalizar_)})
        w->setEnabled(false);
    // The owner's transfer is started, and then the dialog is accepted.
    dono->Transfere(origem_);
    accept();
}

void TFrmOrigemScanner::BtnCancelarClick()
{
    TDorvikTwain* dono = origem_->Owner();
    // While a transfer runs, Cancel only asks it to stop and the dialog stays open. The transfer
    // reports the cancellation itself.
    if (dono->Transferindo()) {
        // the scan stops; the transfer then reports the cancellation
        dono->CancelaTransferencia(origem_);
        return;
    }
    if (dono->OnAcquireCancel)
        dono->OnAcquireCancel(dono, origem_->Index());
    // Outside a transfer, the owner's cancel callback runs first. Then the source is disabled,
    // which makes later Digitalizar clicks return early.
    origem_->SetEnabled(false);
    // The base reject is called directly; calling the overridden reject here would call this
    // method again without end.
    QDialog::reject();
}

void TFrmOrigemScanner::reject()
{
    // Esc or the window's close button: as the cancel button
    BtnCancelarClick();
}
