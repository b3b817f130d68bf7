#pragma once
// Product photos: a copy of the chosen picture is kept in the folder
// "Imagens" and the product stores the copy's full path (PRODUTO.FOTO).
//
// The folder is the key IMAGENS of the settings file when it is given, else
// ${XDG_DATA_HOME:-~/.local/share}/ordemservico/Imagens (the program's own
// folder is not writable).  Also the panel that shows a product's photo.

#include <QFrame>
#include <QPixmap>
#include <QString>

class QLabel;
class QStackedLayout;

QString PastaImagens();

struct FotoCopiada {
    bool ok = false;
    QString caminho;  // the copy's path (an existing file with the same bytes is reused)
    bool copiou = false;
    QString erro;     // why it was refused
};

// Copies `origem` into `pasta` (created when missing) under its own name,
// unless a file of that name already holds the same bytes; a different file
// of that name is left alone and the copy is named "name-2.ext",
// "name-3.ext", ...  A path longer than `tamanhoMaximo` characters, which
// the product could not store, is refused before anything is copied.
FotoCopiada CopiaFotoProduto(const QString& origem, const QString& pasta, int tamanhoMaximo);

// Opens the enlarged picture viewer ("TFrmImagem") on `foto`; nothing for
// an empty path.
void AmpliaFoto(const QString& foto, QWidget* dono);

// The photo panel ("Panel1") with its image ("Imagem").  Without a picture
// it shows its caption.
class PainelFoto : public QFrame {
    Q_OBJECT
public:
    explicit PainelFoto(QWidget* parent = nullptr);

    QString caption() const;
    void setCaption(const QString& texto);
    QLabel* imagem() const { return imagem_; }
    bool temImagem() const;

    // Loads the picture; false (and the image emptied) when it cannot.
    bool carrega(const QString& arquivo);
    void limpa();
    // The photo of a product: an empty `foto` shows "Imagem do Produto", a
    // picture that cannot be loaded "Foto não Localizada".
    void mostra(const QString& foto);
    // The largest picture the panel keeps: its screen's size in pixels.
    QSize tamanhoMaximo() const;
    // The size of the picture kept (the label shows it scaled to the panel).
    QSize tamanhoGuardado() const { return original_.size(); }

signals:
    // A click on the picture shown (never on the caption).
    void imagemClicada();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void ajusta();

    QStackedLayout* pilha_ = nullptr;
    QLabel* legenda_ = nullptr;
    QLabel* imagem_ = nullptr;
    QPixmap original_;
};
