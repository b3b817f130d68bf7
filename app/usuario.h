#pragma once
// The users form (managers only): creates users, changes their type and
// deletes them.  A new user's password is stored enciphered, as the login
// reads it; altering changes only the type.  A save or a deletion is written
// with its audit-log row in one transaction; the last manager can be neither
// deleted nor turned into a plain user.

#include <QDialog>
#include <QVariantList>

class DataBinder;
class DataSet;
class QComboBox;
class QLineEdit;
class QPushButton;

class TFrmUsuario : public QDialog {
    Q_OBJECT
public:
    // Throws DbError when the users cannot be read.
    explicit TFrmUsuario(QWidget* owner);
    ~TFrmUsuario() override;

    // 1 while a user is being included, 2 while one is being altered.
    int Tag() const { return tag_; }
    bool editando() const { return editando_; }
    DataSet* dados() const { return CdsUsuario; }

    void BtnIncluirClick();
    void BtnAlterarClick();
    bool BtnSalvarClick(); // true when the user was written
    void BtnCancelarClick();
    void BtnPesquisarClick();
    void BtnExcluirClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private:
    struct Instantaneo {
        bool inclusao = false;
        int recNo = 0;
        QVariantList valores;
    };
    void montaTela();
    void modoNavegacao();
    void modoEdicao();
    void habilitaCampos(bool on);
    void limpaCampos();
    void mostraSenha();
    bool recusa(QWidget* campo, const QString& mensagem);
    void voltaEdicao(const Instantaneo& antes);

    int tag_ = 0;
    bool editando_ = false;
    DataSet* CdsUsuario = nullptr;
    DataBinder* binder_ = nullptr;
    QLineEdit* EdUsuario = nullptr;
    QLineEdit* EdSenha = nullptr;
    QComboBox* CBUsuario = nullptr;
    QList<QPushButton*> navegacao_;
    QPushButton* BtnAlterar = nullptr;
    QPushButton* BtnIncluir = nullptr;
    QPushButton* BtnExcluir = nullptr;
    QPushButton* BtnCancelar = nullptr;
    QPushButton* BtnPesquisar = nullptr;
    QPushButton* BtnSalvar = nullptr;
    QPushButton* BtnSair = nullptr;
};
