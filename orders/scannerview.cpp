/*
 * Builds the document viewer dialog and decides, once per closing, whether a freshly scanned
 * picture is kept. Both closing paths, closeEvent and done, run FormClose, and the fechado_ flag
 * lets it act only the first time.
 */
#include "scannerview.h"

#include "documentosordem.h"
#include "rotinas.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

TFrmScannerView::TFrmScannerView(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmScannerView"));
    setWindowTitle(QStringLiteral("Visualizar Documento"));
    auto* l = new QVBoxLayout(this);
    imgDoc_ = new QLabel(this);
    imgDoc_->setObjectName(QStringLiteral("ImgDoc"));
    imgDoc_->setScaledContents(true); // stretched over the window
    imgDoc_->setMinimumSize(1, 1);
    // Ignored policies keep the pixmap's own size from forcing the window larger; the picture is
    // scaled to whatever room the layout gives.
    imgDoc_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    l->addWidget(imgDoc_, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    auto* sair = new QPushButton(QStringLiteral("Sair"), this);
    sair->setObjectName(QStringLiteral("BtnSair"));
    // Not auto-default, so the button does not become the dialog's default when it takes focus.
    sair->setAutoDefault(false);
    botoes->addWidget(sair);
    l->addLayout(botoes);
    connect(sair, &QPushButton::clicked, this, &QDialog::close);
    resize(640, 720);
}

void TFrmScannerView::mostra(const QImage& imagem)
{
    imagem_ = imagem;
    imgDoc_->setPixmap(QPixmap::fromImage(imagem));
}

void TFrmScannerView::FormClose()
{
    if (fechado_)
        return;
    fechado_ = true;
    // a scan still waiting to be stored: keep it or throw it away
    if (!arquivo_.isEmpty() && ArqImagem == arquivo_) {
        if (Mensagem(QStringLiteral("Deseja Salvar Arquivo"), QStringLiteral("Confirme Salvamento"), 36, this) != 6)
            DescartaImagemPendente();
    }
    // Every viewer given a scanned file clears Retorno on closing, whether or not the question was
    // asked.
    if (!arquivo_.isEmpty())
        Retorno.clear();
}

void TFrmScannerView::closeEvent(QCloseEvent* e)
{
    FormClose();
    QDialog::closeEvent(e);
}

void TFrmScannerView::done(int r)
{
    // Esc and the end of a modal showing close the viewer too
    FormClose();
    QDialog::done(r);
}
