#include "selecaoentrada.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>

namespace entrada {
namespace {

class SelecaoAoEntrar : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        if (e->type() == QEvent::FocusIn && static_cast<QFocusEvent*>(e)->reason() == Qt::OtherFocusReason) {
            if (auto* edit = qobject_cast<QLineEdit*>(obj); edit && !edit->isReadOnly())
                edit->selectAll();
        }
        return false;
    }
};

} // namespace

void instalaSelecaoAoEntrar()
{
    static QObject* instalado = nullptr;
    auto* app = QCoreApplication::instance();
    if (!app || (instalado && instalado->parent() == app))
        return;
    instalado = new SelecaoAoEntrar(app);
    app->installEventFilter(instalado);
}

} // namespace entrada
