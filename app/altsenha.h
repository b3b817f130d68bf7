#pragma once
// The password change: the user is chosen (by name or by the user search,
// F2), the current password checked, then the new one typed twice and
// stored enciphered.  A plain user may change only his own password; a
// manager anyone's.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TrocaSenha;

class TFrmAltSenha : public QDialog {
    Q_OBJECT
public:
    // Throws DbError when the users cannot be read.
    explicit TFrmAltSenha(QWidget* owner);
    ~TFrmAltSenha() override;

    TrocaSenha& regras() const { return *regras_; }

    void SbUsuarioClick();
    void BtnConfirmarClick();
    void BtnCancelarClick();

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private:
    void montaTela();
    void escolheUsuario();
    void confereSenhaAtual();
    void confereConfirmacao(bool saindo);
    void reinicia();
    void foca(QWidget* w);
    // After a refusal: the focus back with the text selected, so that
    // retyping replaces it.
    void focaRecusado(QWidget* w);
    void marca(QLineEdit* ed, bool erro);
    void aviso(const QString& texto);

    TrocaSenha* regras_ = nullptr;
    QString retornoEntrada_; // Retorno as it was when the form opened
    bool movendoFoco_ = false;

    QLineEdit* EdUsuario = nullptr;
    QLineEdit* EdSenAtu = nullptr;
    QLineEdit* EdSenNov = nullptr;
    QLineEdit* EdConSen = nullptr;
    QToolButton* SbUsuario = nullptr;
    QPushButton* BtnConfirmar = nullptr;
    QPushButton* BtnCancelar = nullptr;
    QPushButton* BtnSair = nullptr;
    QLabel* painel_ = nullptr;
};
