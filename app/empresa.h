#pragma once
// The companies form: the company list of the settings file, each company
// with its code, name and database path.  Nothing of it is stored in a
// database.

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

class TFrmEmpresa : public QDialog {
    Q_OBJECT
public:
    explicit TFrmEmpresa(QWidget* owner);

    // 0 none, 1 including, 2 altering, 3 deleting.
    int Tag() const { return tag_; }

    void BtnIncluirClick();
    void BtnAlterarClick();
    void BtnExcluirClick();
    void BtnSalvarClick();
    void BtnCancelarClick();
    void BtnCaminhoClick();

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void montaTela();
    void listaEmpresas();
    void modoNavegacao();
    void modoEdicao();
    void habilitaEntradas(bool on);
    void limpaEntradas();
    void EdCodigoEnter();
    void excluiEmpresa();
    void concluido();
    void recusa(const QString& texto, QWidget* campo);

    int tag_ = 0;
    QLineEdit* EdCodigo = nullptr;
    QLineEdit* EdNome = nullptr;
    QLineEdit* EdCaminho = nullptr;
    QToolButton* BtnCaminho = nullptr;
    QPlainTextEdit* MemEmpresa = nullptr;
    QPushButton* BtnIncluir = nullptr;
    QPushButton* BtnPesquisar = nullptr;
    QPushButton* BtnSalvar = nullptr;
    QPushButton* BtnAlterar = nullptr;
    QPushButton* BtnExcluir = nullptr;
    QPushButton* BtnCancelar = nullptr;
    QPushButton* BtnSair = nullptr;
};
