// The modal-form layer sizes a form before its window exists.

#include "dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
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

// The real box: Enter presses the button the flags name as default, the one
// a scripted Enter answers with (a deletion question's "Não" above all).
TEST(MessageBoxes, EnterPressesTheDefaultButton)
{
    dlg::setScripted(false);
    struct Caso {
        int flags;
        int resposta;
    };
    const Caso casos[] = {
        {dlg::MB_YESNO | dlg::MB_ICONQUESTION, dlg::IDYES},
        {dlg::MB_YESNO | dlg::MB_ICONQUESTION | dlg::MB_DEFBUTTON2, dlg::IDNO},
        {52 | dlg::MB_DEFBUTTON2, dlg::IDNO},
        {dlg::MB_OKCANCEL, dlg::IDOK},
        {dlg::MB_OKCANCEL | dlg::MB_DEFBUTTON2, dlg::IDCANCEL},
        {dlg::MB_RETRYCANCEL, dlg::IDRETRY},
        {dlg::MB_RETRYCANCEL | dlg::MB_DEFBUTTON2, dlg::IDCANCEL},
        {dlg::MB_ICONSTOP, dlg::IDOK},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(dlg::enterAnswer(c.flags), c.resposta);
        // Enter, once the box is up
        QTimer::singleShot(0, [] {
            QWidget* caixa = QApplication::activeModalWidget();
            ASSERT_NE(caixa, nullptr);
            QTest::keyClick(caixa->focusWidget() ? caixa->focusWidget() : caixa, Qt::Key_Return);
        });
        EXPECT_EQ(dlg::messageBox(QStringLiteral("Deseja excluir o Movimento (TROCO) ?"), QStringLiteral("Atenção"),
                                  c.flags),
                  c.resposta);
    }
}

TEST(MessageBoxes, AScriptedEnterAnswersWithTheDefaultButton)
{
    dlg::setScripted(true);
    dlg::resetScript();
    dlg::queueAnswer(dlg::PRESS_ENTER);
    dlg::queueAnswer(dlg::PRESS_ENTER);
    EXPECT_EQ(dlg::messageBox(QStringLiteral("Deseja Realmente Excluir o Registro"), QString(), 36 | dlg::MB_DEFBUTTON2),
              dlg::IDNO);
    EXPECT_EQ(dlg::messageBox(QStringLiteral("Deseja Abrir Caixa ? "), QString(), 36), dlg::IDYES);
    EXPECT_EQ(dlg::lastMessage().answer, dlg::IDYES);
    dlg::resetScript();
    dlg::setScripted(false);
}
