/*
 * Wires the shell's forms into the main window at start-up. The login goes in as the main window's
 * login routine. Each other dialog is registered under its class name, so the main window can open
 * it by that text. A name registered here must match exactly the one the main window asks for, or
 * its menu item stays hidden.
 */
#include "formsapp.h"

#include "altsenha.h"
#include "backup.h"
#include "conacesso.h"
#include "config.h"
#include "empresa.h"
#include "formregistry.h"
#include "login.h"
#include "principal.h"
#include "restore.h"
#include "sobre.h"
#include "usuario.h"

void RegistraFormsApp()
{
    TFrmPrincipal::setLogin(ExecutaFormLogin);
    RegistraForm(QStringLiteral("TFrmConfig"), [](QWidget* owner) { return new TFrmConfig(owner); });
    RegistraForm(QStringLiteral("TFrmConAcesso"), [](QWidget* owner) { return new TFrmConAcesso(owner); });
    RegistraForm(QStringLiteral("TFrmUsuario"), [](QWidget* owner) { return new TFrmUsuario(owner); });
    RegistraForm(QStringLiteral("TFrmAltSenha"), [](QWidget* owner) { return new TFrmAltSenha(owner); });
    RegistraForm(QStringLiteral("TFrmEmpresa"), [](QWidget* owner) { return new TFrmEmpresa(owner); });
    RegistraForm(QStringLiteral("TFrmSobre"), [](QWidget* owner) { return new TFrmSobre(owner); });
    RegistraForm(QStringLiteral("TFrmBackup"), [](QWidget* owner) { return new TFrmBackup(owner); });
    RegistraForm(QStringLiteral("TFrmRestore"), [](QWidget* owner) { return new TFrmRestore(owner); });
}
