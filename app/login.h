#pragma once
// The login: user and password, after the choice of a company when the
// settings file offers one.  At start-up (Tag 0) too many failures end the
// program; a user or company switch (Tag 1) never does, and leaving it
// without a valid password keeps the previous user, company and connection.
// The main window reads the result from TipoLogin and Retorno.

#include <QDialog>
#include <optional>

class Connection;
class DataSet;
class QComboBox;
class QLabel;
class QLineEdit;
class QStatusBar;

// Failed attempts of this run (across instances); a found user resets it.
extern int Tentativas;
// The user found by the last name check (the stored name).
extern QString UsuarioLogin;

// Password of the first manager that the login creates in an empty USUARIO.
inline constexpr const char* kUsuarioInicial = "TESTE";
inline constexpr const char* kSenhaInicial = "1";

// Creates "TESTE"/"GERENTE" with the default password when USUARIO has no
// row.  Throws DbError.
void SemeiaPrimeiroGerente(Connection& conn);

class TFrmLogin : public QDialog {
    Q_OBJECT
public:
    // Throws DbError when the user table cannot be read or seeded.
    TFrmLogin(QWidget* owner, int tag);
    ~TFrmLogin() override;

    int Tag() const { return tag_; }
    // The password was accepted.
    bool Aceito() const { return aceito_; }
    // After the modal run: a switch left without a valid password clears
    // TipoLogin and puts the previous company and connection back.
    void Conclui();

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void montaTela();
    void FormShow();
    void layoutEmpresaUnica();
    void centraliza();
    void escolheEmpresa();
    void voltaEmpresa();
    void verificaUsuario(bool porEnter);
    void verificaSenha();
    void aceita();
    void encerra();
    void abreUsuarios();
    void foca(QWidget* w);
    // After a refusal: the focus back with the text selected, so that
    // retyping replaces it.
    void focaRecusado(QWidget* w);
    void marca(QLineEdit* ed, bool erro);
    void restauraConexao(const QString& banco, const QString& caminho);

    int tag_;
    int tagInicial_;
    bool aceito_ = false;
    bool concluido_ = false;
    bool encerrando_ = false;
    bool movendoFoco_ = false;
    std::optional<QString> senhaLogin_;
    QString bancoInicial_;
    QString caminhoInicial_;

    DataSet* CdsUsuario = nullptr;
    QLabel* LbEmpresa = nullptr;
    QLabel* LbUsuario = nullptr;
    QLabel* LbSenha = nullptr;
    QComboBox* cbEmpresa = nullptr;
    QLineEdit* EdUsuario = nullptr;
    QLineEdit* EdSenha = nullptr;
    QStatusBar* SbBarra = nullptr;
    QLabel* painel_ = nullptr;
};

// Runs the login modally with `tag` and releases it (the main window's login).
void ExecutaFormLogin(QWidget* owner, int tag);
