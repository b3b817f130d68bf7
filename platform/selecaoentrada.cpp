#include "selecaoentrada.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>

namespace entrada {
namespace {

// Marks a field that lost the focus only because its window did (a message
// box, another window, a menu): when the focus comes back there it keeps
// its cursor, as the original edit fields did.
const char* const kSaiuComJanela = "entradaSaiuComJanela";

class SelecaoAoEntrar : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        if (e->type() != QEvent::FocusIn && e->type() != QEvent::FocusOut)
            return false;
        auto* edit = qobject_cast<QLineEdit*>(obj);
        if (!edit)
            return false;
        const Qt::FocusReason motivo = static_cast<QFocusEvent*>(e)->reason();
        if (e->type() == QEvent::FocusOut) {
            edit->setProperty(kSaiuComJanela,
                              motivo == Qt::ActiveWindowFocusReason || motivo == Qt::PopupFocusReason);
            return false;
        }
        // Entered by the program (a form opening on this field, a refusal, the
        // next field after Enter): the text is selected.
        const bool entrou = motivo == Qt::OtherFocusReason
            || (motivo == Qt::ActiveWindowFocusReason && !edit->property(kSaiuComJanela).toBool());
        if (entrou && !edit->isReadOnly())
            edit->selectAll();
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
