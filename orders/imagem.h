#pragma once
// "Imagem Ampliada": a picture (a product's photo) in a window of its own,
// stretched over it ("Zoom (F3)") or at its real size ("Tamanho Real (F2)").
// The caller loads the picture before showing the form.

#include <QDialog>
#include <QImage>

class QLabel;
class QScrollArea;

class TFrmImagem : public QDialog {
    Q_OBJECT
public:
    explicit TFrmImagem(QWidget* owner = nullptr);

    // Loads a picture file of any common format; false when it cannot.
    bool carrega(const QString& arquivo);
    void mostra(const QImage& imagem);
    QLabel* Imagem() const { return imagem_; }
    bool esticada() const;

    void BtnTamanhoClick(); // real size
    void BtnZoomClick();    // stretched

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void estica(bool on);

    QScrollArea* area_ = nullptr;
    QLabel* imagem_ = nullptr;
};
