// The modal-form layer sizes a form before its window exists.

#include "dialogs.h"

#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
// A form with an owner and no size of its own, as most forms are; it notes
// its size when its window is created.
struct Formulario : QDialog {
    QSize aoCriar;
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::WinIdChange && aoCriar.isEmpty())
            aoCriar = size();
        return QDialog::event(e);
    }
    explicit Formulario(QWidget* dono) : QDialog(dono)
    {
        auto* l = new QVBoxLayout(this);
        auto* t = new QLabel(QStringLiteral("Caixa Ainda Não Foi Fechado, Deseja Fechar Caixa ? "), this);
        t->setMinimumSize(400, 200);
        l->addWidget(t);
    }
};
} // namespace

TEST(ModalForms, TakeTheirSizeBeforeTheirWindowIsCreated)
{
    dlg::setScripted(true);
    dlg::resetScript();
    QWidget dono;
    Formulario f(&dono);
    EXPECT_EQ(f.size(), QSize(100, 30)); // the first size of an owned window
    QSize criada;
    dlg::queueModal([&](QDialog* d) { criada = d->size(); d->accept(); });
    EXPECT_EQ(dlg::execModal(&f), QDialog::Accepted);
    EXPECT_EQ(f.aoCriar, f.sizeHint());
    EXPECT_EQ(criada, f.sizeHint());
    EXPECT_GE(criada.width(), 400);
    EXPECT_GE(criada.height(), 200);

    // a form that set its own size keeps it
    Formulario g(&dono);
    g.resize(640, 480);
    dlg::queueModal([&](QDialog* d) { criada = d->size(); d->accept(); });
    dlg::execModal(&g);
    EXPECT_EQ(g.aoCriar, QSize(640, 480));
    EXPECT_EQ(criada, QSize(640, 480));
    dlg::resetScript();
    dlg::setScripted(false);
}
