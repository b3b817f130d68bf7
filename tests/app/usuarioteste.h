/*
 * UsuariosBase is a gtest fixture. In SetUp it writes a settings file into a scratch directory,
 * points ORDEMSERVICO_INI at it, runs BancoIni::Inicializa, opens the global connection on
 * Caminho, seeds TESTE, and sets the globals as a logged-in manager. TearDown unsets the variable,
 * closes the connection and clears those globals, so each test starts over. The static helpers
 * insert users, read columns, count users and audit rows, and log in, all through Conexao().
 */
#pragma once
// Shared set-up of the user and password tests: a fresh database named by a
// single-company settings file, scripted dialogs, and a login run through
// the real login form.

#include "bancoini.h"
#include "criptografa.h"
#include "database.h"
#include "dialogs.h"
#include "login.h"
#include "rotinas.h"
#include "testsupport.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

struct UsuariosBase : ::testing::Test {
    testsupport::ScratchDir dir;

    void SetUp() override
    {
        const QString banco = testsupport::freshDatabase(dir);
        QFile f(dir.file("Banco.ini"));
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("[TARNELO]\r\nCAMINHO=%1\r\nEMP=N\r\nSENHA=velbrasko\r\nTERMINAL=01\r\nDOC=/tmp\r\n")
                    .arg(banco)
                    .toUtf8());
        f.close();
        // The variable is set before Inicializa, and Conexao() opens Caminho only after Inicializa
        // has run.
        qputenv("ORDEMSERVICO_INI", dir.file("Banco.ini").toUtf8());
        BancoIni ini;
        ini.Inicializa();
        Conexao().open(Caminho);
        SemeiaPrimeiroGerente(Conexao()); // TESTE, manager
        dlg::setScripted(true);
        dlg::resetScript();
        // These globals persist across tests in one process, so each test starts as TESTE, a
        // manager, with no pending return and no failed attempts.
        Usuario = QStringLiteral("TESTE");
        TipoUsuario = QStringLiteral("GERENTE");
        Retorno.clear();
        Tentativas = 0;
    }
    void TearDown() override
    {
        qunsetenv("ORDEMSERVICO_INI");
        Conexao().close();
        Usuario.clear();
        TipoUsuario.clear();
        Retorno.clear();
    }

    static void criaUsuario(const char* nome, const char* senha, const char* tipo)
    {
        // Passwords are enciphered with key "C", the same one the tests decipher and log in with,
        // so these rows match the ones the form saves.
        execSql(Conexao(), "INSERT INTO USUARIO (USUARIO, SENHA, TIPO) VALUES (:U, :S, :T)",
                {{"U", nome}, {"S", Criptografa("C", senha)}, {"T", tipo}});
    }
    static QVariant coluna(const char* usuario, const char* campo)
    {
        // The column name is put into the SQL text with arg, because a column name cannot be a
        // bound parameter. Only the user value is bound.
        return queryValue(Conexao(), QStringLiteral("SELECT %1 FROM USUARIO WHERE USUARIO = :U").arg(campo),
                          {{"U", usuario}});
    }
    static int usuarios(const char* nome)
    {
        return queryValue(Conexao(), "SELECT COUNT(*) FROM USUARIO WHERE USUARIO = :U", {{"U", nome}}).toInt();
    }
    static int logs(const char* opcao, const char* codigo)
    {
        // Only audit rows for the table 'Usuario' with this operation and user are counted. The
        // tests expect 0 or 1.
        return queryValue(Conexao(),
                          "SELECT COUNT(*) FROM LOG_USUARIO WHERE OPCAO = :O AND TABELA = 'Usuario' "
                          "AND COD_CAD_TABELA = :C",
                          {{"O", opcao}, {"C", codigo}})
            .toInt();
    }

    // Logs in through the login form (a user switch, so that no failure ends
    // the program); the user type it left, empty when refused.
    static QString entra(const QString& nome, const QString& senha)
    {
        // TipoLogin and Tentativas are cleared so that the result reflects only this attempt.
        TipoLogin.clear();
        Tentativas = 0;
        // Retorno and Usuario are restored afterwards, so a login as another user leaves the
        // fixture's TESTE session in place for the later steps.
        const QString retornoAntes = Retorno;
        const QString usuarioAntes = Usuario;
        dlg::queueModal([&](QDialog* d) {
            QApplication::setActiveWindow(d);
            auto* u = d->findChild<QLineEdit*>("EdUsuario");
            auto* s = d->findChild<QLineEdit*>("EdSenha");
            u->setText(nome);
            // Each field is filled and then confirmed with Return, as a user would do, so the
            // password is submitted after the name.
            QTest::keyClick(u, Qt::Key_Return);
            s->setText(senha);
            QTest::keyClick(s, Qt::Key_Return);
        });
        ExecutaFormLogin(nullptr, 1);
        const QString tipo = TipoLogin;
        Retorno = retornoAntes;
        Usuario = usuarioAntes;
        return tipo;
    }
};
