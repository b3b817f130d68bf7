#pragma once
// The forms the main window can open, by class name.  Each subsystem
// registers its forms at start-up; a menu item whose form is not registered
// stays hidden.

#include <QString>
#include <functional>

class QDialog;
class QWidget;

using FabricaForm = std::function<QDialog*(QWidget* owner)>;

void RegistraForm(const QString& classe, FabricaForm fabrica);
bool FormDisponivel(const QString& classe);
// Creates the form with `owner`, shows it modally and releases it; returns
// the modal result, or -1 when the form is not available.
int AbreForm(const QString& classe, QWidget* owner);
