/*
 * Shows the wait cursor through QGuiApplication's override stack, and restores it in the
 * destructor only when mostra() pushed it, so pushes and pops stay paired.
 */
#include "cursorespera.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

CursorEspera::CursorEspera(Quando quando)
{
    if (quando == Ja)
        mostra();
}

CursorEspera::~CursorEspera()
{
    if (mostrado_)
        QGuiApplication::restoreOverrideCursor();
}

void CursorEspera::mostra()
{
    if (!mostrado_ && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        mostrado_ = true;
    }
}
