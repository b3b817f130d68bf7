/*
 * Holds the rules for the program's users: TipoEfetivo normalises a stored type, SenhaAceita
 * limits passwords to what the cipher keeps, and UltimoGerente counts the managers. TrocaSenha
 * holds a USUARIO dataset together with the chosen name, that user's deciphered password and a
 * flag saying whether it was checked. Calls run abre, escolhe, confere, confirma; escolhe and
 * fecha both reset the state through limpa. confirma stages the new enciphered password in the
 * dataset, then re-reads the stored password under lock and applies the change only if that
 * password is unchanged.
 */
#include "usuarios.h"

#include "criptografa.h"
#include "database.h"
#include "dataset.h"
#include "rotinas.h"

// Only trailing blanks are removed and the comparison is case-sensitive: "GERENTE   " gives
// kTipoGerente, while "gerente" or an empty type gives kTipoUsuario.
QString TipoEfetivo(const QString& tipo)
{
    // a type read from a fixed-width column comes padded with blanks
    QStringView t(tipo);
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return t == kTipoGerente ? kTipoGerente : kTipoUsuario;
}

bool UsuarioGerente()
{
    return TipoEfetivo(TipoUsuario) == kTipoGerente;
}

bool SenhaAceita(const QString& senha)
{
    // An empty password, or one longer than kTamanhoSenha (8), is refused before any character is
    // looked at.
    if (senha.isEmpty() || senha.size() > kTamanhoSenha)
        return false;
    for (const QChar c : senha) {
        // code 0 cannot be typed, and the cipher keeps codes 1..255 only
        const unsigned char codigo = CodigoCp1252(c);
        // A character passes only when its code is nonzero and that code leads back to the same
        // character.
        if (codigo == 0 || CaractereCp1252(codigo) != c)
            return false;
    }
    return true;
}

bool UltimoGerente(Connection& conn, const QString& usuario, Transaction* tr)
{
    // single-table select so that the rows can be locked inside `tr`
    Query q(conn, tr ? QStringLiteral("SELECT USUARIO FROM USUARIO WHERE TIPO = :T WITH LOCK")
                     : QStringLiteral("SELECT USUARIO FROM USUARIO WHERE TIPO = :T"),
            tr);
    q.bind(QStringLiteral("T"), kTipoGerente);
    q.exec();
    bool ehGerente = false;
    int outros = 0;
    // Names are matched exactly. A user who is not among the managers gives false even when no
    // manager exists.
    for (int i = 0; i < q.rowCount(); ++i) {
        if (q.value(QStringLiteral("USUARIO"), i).toString() == usuario)
            ehGerente = true;
        else
            ++outros;
    }
    // Example: managers X and Y with usuario X give ehGerente true and outros 1, so the result is
    // false.
    return ehGerente && outros == 0;
}

// ---------------------------------------------------------------- TrocaSenha

TrocaSenha::TrocaSenha(Connection& conn) : conn_(conn) {}

TrocaSenha::~TrocaSenha()
{
    delete usuarios_;
}

void TrocaSenha::abre()
{
    // The dataset is created on the first abre and kept until destruction; later calls only reopen
    // it, which reads the table again.
    if (!usuarios_) {
        usuarios_ = new DataSet(conn_, QStringLiteral("select * from USUARIO"));
        usuarios_->setObjectName(QStringLiteral("TbUsuario"));
    }
    usuarios_->open();
}

void TrocaSenha::fecha()
{
    if (usuarios_)
        usuarios_->close();
    limpa();
}

void TrocaSenha::limpa()
{
    escolhido_.clear();
    senhaAtual_.reset();
    conferida_ = false;
}

TrocaSenha::Escolha TrocaSenha::escolhe(const QString& nome, const QString& logado, const QString& tipoLogado)
{
    // The state is cleared first, so any refusal leaves no user chosen and no check pending.
    limpa();
    if (!usuarios_ || !usuarios_->isOpen() || nome.isEmpty()
        || !usuarios_->locate(QStringLiteral("USUARIO"), nome))
        return Escolha::NaoCadastrado;
    // Authorisation is tested only after the name is found, so a plain user typing an unknown name
    // gets NaoCadastrado.
    if (TipoEfetivo(tipoLogado) != kTipoGerente && nome != logado)
        return Escolha::NaoAutorizado;
    escolhido_ = usuarios_->field(QStringLiteral("USUARIO")).asString();
    // An unreadable stored password leaves senhaAtual_ empty, so confere never succeeds for that
    // user.
    senhaAtual_ = Decifra(usuarios_->field(QStringLiteral("SENHA")).asString());
    return Escolha::Escolhido;
}

bool TrocaSenha::confere(const QString& senhaAtual)
{
    // A failed check also clears an earlier success.
    conferida_ = !escolhido_.isEmpty() && senhaAtual_ && !senhaAtual.isEmpty() && senhaAtual == *senhaAtual_;
    return conferida_;
}

TrocaSenha::Confirmacao TrocaSenha::confirma(const QString& nova, const QString& confirmacao)
{
    // The typed texts are judged before the check flag, so blank, mismatched and refused passwords
    // are reported first.
    if (nova.isEmpty() || confirmacao.isEmpty())
        return Confirmacao::EmBranco;
    if (nova != confirmacao)
        return Confirmacao::NaoConfere;
    if (!SenhaAceita(nova))
        return Confirmacao::SenhaRecusada;
    if (!conferida_)
        return Confirmacao::SemConferencia;
    if (!usuarios_ || !usuarios_->isOpen() || !usuarios_->locate(QStringLiteral("USUARIO"), escolhido_))
        return Confirmacao::NaoCadastrado;
    // The new value is only staged here. applyUpdates writes it inside the transaction, and
    // cancelUpdates discards it when a DbError escapes.
    usuarios_->edit();
    usuarios_->field(QStringLiteral("SENHA")).setString(Criptografa(QStringLiteral("C"), nova));
    usuarios_->post();
    try {
        // made again when another workstation changed the user's row at
        // the same moment (it is then read again below)
        RepeteSeConflito([&] {
            Transaction tr(conn_);
            // the password checked must still be the stored one: one changed
            // meanwhile (a manager gave another at another workstation) is not
            // replaced by whoever knew the old one
            Query q(conn_, QStringLiteral("select SENHA from USUARIO where USUARIO = :U with lock"), &tr);
            q.bind(QStringLiteral("U"), escolhido_);
            q.exec();
            if (q.isEmpty())
                throw DbError(QStringLiteral("O usuário %1 não está mais cadastrado.").arg(escolhido_));
            const std::optional<QString> guardada = Decifra(q.value(QStringLiteral("SENHA")).toString());
            if (!guardada || !senhaAtual_ || *guardada != *senhaAtual_) {
                // The freshly read password replaces the remembered one and the check is cleared,
                // so the user must type the current password again.
                conferida_ = false;
                senhaAtual_ = guardada;
                throw DbError(QStringLiteral("A senha deste usuário foi alterada em outra estação enquanto esta era "
                                             "trocada: informe a senha atual outra vez."));
            }
            usuarios_->applyUpdates(tr);
            tr.commit();
        });
    } catch (const DbError&) {
        usuarios_->cancelUpdates();
        throw;
    }
    // the new password is now the current one
    senhaAtual_ = nova;
    // conferida_ stays true, so another confirma for the same user is compared against nova in the
    // locked re-read.
    return Confirmacao::Alterada;
}
