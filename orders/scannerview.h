#pragma once
// "Visualizar Documento": one document picture over the whole window, with
// the button "Sair" (Esc closes as well).  A viewer opened for a fresh scan
// asks on closing whether the scanned file is to be kept.

#include <QDialog>
#include <QImage>

class QLabel;

class TFrmScannerView : public QDialog {
    Q_OBJECT
public:
    explicit TFrmScannerView(QWidget* owner = nullptr);

    QLabel* ImgDoc() const { return imgDoc_; }
    void mostra(const QImage& imagem);
    const QImage& imagem() const { return imagem_; }

    // The scanned file this viewer shows; closing asks whether to keep it
    // while it is still the picture waiting to be stored.
    void defineArquivoDigitalizado(const QString& arquivo) { arquivo_ = arquivo; }
    const QString& arquivoDigitalizado() const { return arquivo_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void done(int r) override;

private:
    void FormClose();

    QLabel* imgDoc_ = nullptr;
    QImage imagem_;
    QString arquivo_;
    bool fechado_ = false;
};
