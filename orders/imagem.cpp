/*
 * Shows one picture in a label held by a scroll area. The label's scaled-contents flag is the only
 * view state: estica sets it, and esticada reads it back. When it is on, the picture fills the
 * window. When it is off, the picture keeps its pixel size and the area scrolls. The two buttons
 * and the F2 and F3 keys all lead to the same two handlers.
 */
#include "imagem.h"

#include "bmsxpbutton.h"
#include "jpeg.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

TFrmImagem::TFrmImagem(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmImagem"));
    setWindowTitle(QStringLiteral("Imagem Ampliada"));
    auto* l = new QVBoxLayout(this);
    area_ = new QScrollArea(this);
    area_->setAlignment(Qt::AlignCenter);
    imagem_ = new QLabel;
    imagem_->setObjectName(QStringLiteral("Imagem"));
    imagem_->setAlignment(Qt::AlignCenter);
    area_->setWidget(imagem_);
    l->addWidget(area_, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    // With autoDefault off, a focused button does not become the default button, so Enter does not
    // press it.
    const auto botao = [this, botoes](const char* nome, const QString& texto, void (TFrmImagem::*fn)()) {
        auto* b = new TBmsXPButton(texto, this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setAutoDefault(false);
        botoes->addWidget(b);
        connect(b, &QPushButton::clicked, this, fn);
    };
    botao("BtnTamanho", QStringLiteral("Tamanho Real (F2)"), &TFrmImagem::BtnTamanhoClick);
    botao("BtnZoom", QStringLiteral("Zoom (F3)"), &TFrmImagem::BtnZoomClick);
    l->addLayout(botoes);
    // A new window starts in the stretched mode.
    estica(true);
    resize(640, 520);
}

bool TFrmImagem::carrega(const QString& arquivo)
{
    const QImage img = jpeg::loadPicture(arquivo);
    if (img.isNull())
        return false;
    mostra(img);
    return true;
}

void TFrmImagem::mostra(const QImage& imagem)
{
    imagem_->setPixmap(QPixmap::fromImage(imagem));
    // In stretched mode, the resizable area sizes the label. Otherwise the label takes the new
    // picture's size so the area can scroll over it.
    if (!esticada())
        imagem_->adjustSize();
}

bool TFrmImagem::esticada() const
{
    return imagem_->hasScaledContents();
}

void TFrmImagem::estica(bool on)
{
    imagem_->setScaledContents(on);
    // Both flags must change together. Scaled contents without a resizable area would stretch the
    // picture only to the label's old size.
    area_->setWidgetResizable(on);
    if (!on)
        imagem_->adjustSize();
}

void TFrmImagem::BtnTamanhoClick()
{
    estica(false);
}

void TFrmImagem::BtnZoomClick()
{
    estica(true);
}

void TFrmImagem::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F2) {
        BtnTamanhoClick();
        return;
    }
    if (e->key() == Qt::Key_F3) {
        BtnZoomClick();
        return;
    }
    QDialog::keyPressEvent(e);
}
