#include "fotoproduto.h"

#include "bancoini.h"
#include "formregistry.h"
#include "gravacaosegura.h"
#include "inifile.h"
#include "jpeg.h"
#include "rotinas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QStackedLayout>

QString PastaImagens()
{
    const QString configurada =
        IniFile(CaminhoBancoIni()).readString(QStringLiteral("TARNELO"), QStringLiteral("IMAGENS"), QString()).trimmed();
    if (!configurada.isEmpty())
        return QDir::cleanPath(configurada);
    QString dados = qEnvironmentVariable("XDG_DATA_HOME");
    if (dados.isEmpty())
        dados = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(dados + QStringLiteral("/ordemservico/Imagens"));
}

FotoCopiada CopiaFotoProduto(const QString& origem, const QString& pasta, int tamanhoMaximo)
{
    FotoCopiada r;
    // The picture's bytes as read (a regular file, under the pictures' limit).
    QByteArray bytes;
    QString motivo;
    if (!jpeg::readFile(origem, &bytes, &motivo)) {
        r.erro = QStringLiteral("Não foi possível copiar %1 para %2: %3").arg(origem, pasta, motivo);
        return r;
    }
    // A file of the same name is reused only when it holds the same picture:
    // another picture of that name (cameras number theirs alike) gets a name
    // of its own, and the file already there stays as it is.
    r.caminho = gravacao::nomeParaCopia(pasta, QFileInfo(origem).fileName(), bytes);
    if (tamanhoMaximo > 0 && r.caminho.size() > tamanhoMaximo) {
        r.erro = QStringLiteral("O caminho da imagem tem mais de %1 caracteres:\n%2").arg(tamanhoMaximo).arg(r.caminho);
        return r;
    }
    if (!QDir().mkpath(pasta)) {
        r.erro = QStringLiteral("Não foi possível criar a pasta %1").arg(pasta);
        return r;
    }
    if (QFileInfo::exists(r.caminho)) {
        r.ok = true; // the same picture is already there
        return r;
    }
    if (!gravacao::grava(r.caminho, bytes, &motivo)) {
        r.erro = QStringLiteral("Não foi possível copiar %1 para %2: %3").arg(origem, pasta, motivo);
        return r;
    }
    r.ok = true;
    r.copiou = true;
    return r;
}

void AmpliaFoto(const QString& foto, QWidget* dono)
{
    if (foto.trimmed().isEmpty())
        return;
    // the viewer takes the file in Parametro, which is given back as it was
    const QString antes = Parametro;
    Parametro = foto.trimmed();
    AbreForm(QStringLiteral("TFrmImagem"), dono);
    Parametro = antes;
}

// ---------------------------------------------------------------- panel

PainelFoto::PainelFoto(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Panel1"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setMinimumSize(180, 160);
    pilha_ = new QStackedLayout(this);
    legenda_ = new QLabel(QStringLiteral("Imagem do Produto"), this);
    legenda_->setObjectName(QStringLiteral("Panel1Caption"));
    legenda_->setAlignment(Qt::AlignCenter);
    imagem_ = new QLabel(this);
    imagem_->setObjectName(QStringLiteral("Imagem"));
    imagem_->setAlignment(Qt::AlignCenter);
    imagem_->setMinimumSize(1, 1);
    pilha_->addWidget(legenda_);
    pilha_->addWidget(imagem_);
    pilha_->setCurrentWidget(legenda_);
}

QString PainelFoto::caption() const
{
    return legenda_->text();
}

void PainelFoto::setCaption(const QString& texto)
{
    legenda_->setText(texto);
}

bool PainelFoto::temImagem() const
{
    return !original_.isNull();
}

bool PainelFoto::carrega(const QString& arquivo)
{
    // Kept no larger than the screen: the panel never shows more, and a
    // picture of tens of millions of pixels would otherwise stay in memory
    // at full size.
    const QImage img = jpeg::loadPictureFitting(arquivo, tamanhoMaximo());
    if (img.isNull()) {
        limpa();
        return false;
    }
    original_ = QPixmap::fromImage(img);
    pilha_->setCurrentWidget(imagem_);
    ajusta();
    return true;
}

void PainelFoto::limpa()
{
    original_ = QPixmap();
    imagem_->clear();
    pilha_->setCurrentWidget(legenda_);
}

void PainelFoto::mostra(const QString& foto)
{
    if (foto.trimmed().isEmpty()) {
        setCaption(QStringLiteral("Imagem do Produto"));
        limpa();
        return;
    }
    if (!carrega(foto))
        setCaption(QStringLiteral("Foto não Localizada"));
}

QSize PainelFoto::tamanhoMaximo() const
{
    const QScreen* tela = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!tela)
        return QSize(1920, 1080);
    return (QSizeF(tela->size()) * tela->devicePixelRatio()).toSize().expandedTo(QSize(1, 1));
}

void PainelFoto::ajusta()
{
    if (original_.isNull())
        return;
    imagem_->setPixmap(original_.scaled(imagem_->size().expandedTo(QSize(1, 1)), Qt::KeepAspectRatio,
                                        Qt::SmoothTransformation));
}

void PainelFoto::mousePressEvent(QMouseEvent* e)
{
    QFrame::mousePressEvent(e);
    if (e->button() == Qt::LeftButton && temImagem())
        emit imagemClicada();
}

void PainelFoto::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    ajusta();
}
