#pragma once
// Rules of the program's users (table USUARIO): the two user types, which
// passwords can be stored, the manager that must always remain, and the
// password change with its checks.

#include <QString>
#include <optional>

class Connection;
class DataSet;
class Transaction;

inline const QString kTipoGerente = QStringLiteral("GERENTE");
inline const QString kTipoUsuario = QStringLiteral("USUARIO");

// The type a user works as: a manager only when USUARIO.TIPO says
// "GERENTE"; any other value, empty or unknown, gives a plain user's rights.
QString TipoEfetivo(const QString& tipo);
// The logged user (TipoUsuario) has a manager's rights.
bool UsuarioGerente();
// Typed passwords have at most this many characters (enciphered they fill
// 2 + 2 * 8 of the 20 characters of SENHA).
inline constexpr int kTamanhoSenha = 8;

// A password that can be stored: not empty, at most kTamanhoSenha
// characters, and every character kept by the cipher (the login compares the
// deciphered text with what is typed, so a character the cipher cannot keep
// would lock the user out).
bool SenhaAceita(const QString& senha);

// True when `usuario` (the exact name) is a manager and no other user is.
// Inside `tr` the managers' rows stay locked until `tr` ends, so that two
// terminals cannot take away the last two managers at the same time.
// Throws DbError.
bool UltimoGerente(Connection& conn, const QString& usuario, Transaction* tr = nullptr);

// The password change: choose the user, check the current password, store
// the new one.
class TrocaSenha {
public:
    enum class Escolha { Escolhido, NaoCadastrado, NaoAutorizado };
    enum class Confirmacao { Alterada, EmBranco, NaoConfere, SenhaRecusada, NaoCadastrado, SemConferencia };

    explicit TrocaSenha(Connection& conn);
    ~TrocaSenha();

    // (Re)reads the users.  Throws DbError.
    void abre();
    void fecha();
    DataSet* dados() const { return usuarios_; }

    // Chooses the user named exactly `nome`.  A plain user (`tipoLogado`
    // other than "GERENTE") may choose only himself (`logado`); a manager
    // anyone.
    Escolha escolhe(const QString& nome, const QString& logado, const QString& tipoLogado);
    const QString& escolhido() const { return escolhido_; }
    // The typed current password is the chosen user's.  An unreadable
    // stored password and an empty typed one never match.
    bool confere(const QString& senhaAtual);
    bool conferida() const { return conferida_; }
    // Stores `nova` enciphered for the chosen user, after the current
    // password was checked.  Throws DbError when the database refuses it
    // (nothing is changed then).
    Confirmacao confirma(const QString& nova, const QString& confirmacao);
    // Forgets the chosen user.
    void limpa();

private:
    Connection& conn_;
    DataSet* usuarios_ = nullptr;
    QString escolhido_;
    std::optional<QString> senhaAtual_;
    bool conferida_ = false;
};
