#pragma once
// The two dialogs of the acquisition component: choosing a scanner, and the
// scanner's own dialog where mode, resolution and paper source are chosen
// and the scan is started or cancelled.

#include <QDialog>
#include <QStringList>

class QComboBox;
class QListWidget;
class QProgressBar;
class QPushButton;
class TTwainSource;

class TFrmSelecionaOrigem : public QDialog {
    Q_OBJECT
public:
    TFrmSelecionaOrigem(const QStringList& origens, int padrao, QWidget* parent = nullptr);
    // Shows the list; the chosen row or -1.
    int Executa();

private:
    QListWidget* lista_ = nullptr;
};

class TFrmOrigemScanner : public QDialog {
    Q_OBJECT
public:
    TFrmOrigemScanner(TTwainSource* origem, QWidget* parent = nullptr);
    // Shows the dialog until the scan ends or the user gives up.
    void Executa();

    void BtnDigitalizarClick();
    void BtnCancelarClick();

protected:
    void reject() override;

private:
    TTwainSource* origem_;
    QComboBox* cbModo_ = nullptr;
    QComboBox* cbResolucao_ = nullptr;
    QComboBox* cbOrigem_ = nullptr;
    QProgressBar* pbProgresso_ = nullptr;
    QPushButton* btnDigitalizar_ = nullptr;
    QPushButton* btnCancelar_ = nullptr;
};
