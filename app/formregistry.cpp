/*
 * Maps class names to factories that build dialogs, so forms open by name and each one is
 * destroyed after its modal run.
 */
#include "formregistry.h"

#include "dialogs.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

namespace {
QHash<QString, FabricaForm>& fabricas()
{
    static QHash<QString, FabricaForm> f;
    return f;
}
} // namespace

void RegistraForm(const QString& classe, FabricaForm fabrica)
{
    fabricas().insert(classe, std::move(fabrica));
}

bool FormDisponivel(const QString& classe)
{
    return fabricas().contains(classe);
}

int AbreForm(const QString& classe, QWidget* owner)
{
    const auto it = fabricas().constFind(classe);
    if (it == fabricas().constEnd())
        return -1;
    // QPointer turns null if the dialog deletes itself while running, so the delete below is
    // harmless then.
    QPointer<QDialog> form = (*it)(owner);
    if (!form)
        return -1;
    const int r = dlg::execModal(form);
    delete form.data(); // no form lives between uses
    return r;
}
