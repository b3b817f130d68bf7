// The progress windows of the text prints and of the reports answer the
// user while the form the print started from is modal, as every form of
// the program is, and let that form have the input back once they close.

// The mouse takes the window system's way, where a modal window blocks the
// others, not a call straight into the button; so do the keys, sent to the
// window that has the focus.
#define QTEST_QPA_MOUSE_HANDLING

#include "brprinter.h"
#include "brprogress.h"
#include "dfmprogr.h"
#include "dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The progress window of a run, opened as the run opens it.
struct Progresso {
    virtual ~Progresso() = default;
    virtual QWidget* janela() const = 0;
    virtual QAbstractButton* cancelar() const = 0;
    virtual bool cancelado() const = 0;
};

// A text print, a .TPF save or load.
struct ProgressoTexto : Progresso {
    bool cancel = false;
    textprint::ProgressSession sessao{QStringLiteral("Imprimindo"), QStringLiteral("ORDEM DE SERVICO"), 10, &cancel};
    QWidget* janela() const override { return sessao.form(); }
    QAbstractButton* cancelar() const override { return sessao.form()->SpeedButton1; }
    bool cancelado() const override { return cancel; }
};

// A report printed, its stored pages printed, an export.
struct ProgressoRelatorio : Progresso {
    TBRPrinter impressora;
    std::unique_ptr<TBRProgressForm> form{TBRProgressForm::ShowFor(&impressora)};
    QWidget* janela() const override { return form.get(); }
    QAbstractButton* cancelar() const override
    {
        return form->findChild<QPushButton*>(QStringLiteral("CancelButton"));
    }
    bool cancelado() const override { return impressora.Cancelled(); }
};

// The form a print starts from: modal, with a button of its own.
struct Chamador {
    QDialog form;
    QPushButton* imprimir = new QPushButton(QStringLiteral("&Imprimir"), &form);
    int cliques = 0;
    Chamador()
    {
        (new QVBoxLayout(&form))->addWidget(imprimir);
        QObject::connect(imprimir, &QPushButton::clicked, [this] { ++cliques; });
        form.setWindowModality(Qt::ApplicationModal);
        form.show();
        form.activateWindow();
        imprimir->setFocus();
    }
};

enum class Gesto { Clique, Espaco, Esc };

struct Caso {
    const char* nome;
    std::function<std::unique_ptr<Progresso>()> abre;
    Gesto gesto;
};

} // namespace

TEST(JanelaProgresso, CancelReachedByMouseAndKeyboardWhileTheCallerIsModal)
{
    dlg::setScripted(true);
    dlg::resetScript();
    auto texto = [] { return std::unique_ptr<Progresso>(new ProgressoTexto); };
    auto relatorio = [] { return std::unique_ptr<Progresso>(new ProgressoRelatorio); };
    const Caso casos[] = {
        {"texto, clique em Cancelar", texto, Gesto::Clique},
        {"texto, espaço no controle em foco", texto, Gesto::Espaco},
        {"texto, Esc", texto, Gesto::Esc},
        {"relatório, clique em Cancel", relatorio, Gesto::Clique},
        {"relatório, espaço no controle em foco", relatorio, Gesto::Espaco},
        {"relatório, Esc", relatorio, Gesto::Esc},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Chamador chamador;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&chamador.form));
        {
            std::unique_ptr<Progresso> p = c.abre();
            ASSERT_NE(p->janela(), nullptr);
            QCoreApplication::processEvents();
            // over the calling form, not behind it
            ASSERT_NE(p->janela()->windowHandle(), nullptr);
            EXPECT_EQ(p->janela()->windowHandle()->transientParent(), chamador.form.windowHandle());
            // the text print asks first: "Deseja realmente Cancelar ?"
            dlg::queueAnswer(dlg::IDYES);
            switch (c.gesto) {
            case Gesto::Clique:
                QTest::mouseClick(p->cancelar(), Qt::LeftButton);
                break;
            case Gesto::Espaco:
                ASSERT_NE(QGuiApplication::focusWindow(), nullptr);
                QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Space);
                break;
            case Gesto::Esc:
                ASSERT_NE(QGuiApplication::focusWindow(), nullptr);
                QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
                break;
            }
            QCoreApplication::processEvents();
            EXPECT_TRUE(p->cancelado());
            EXPECT_EQ(chamador.cliques, 0);
            EXPECT_TRUE(chamador.form.isVisible());
        }
        dlg::resetScript();
        // The run is over: the calling form takes the mouse again.
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::activeModalWidget(), &chamador.form);
        QTest::mouseClick(chamador.imprimir, Qt::LeftButton);
        EXPECT_EQ(chamador.cliques, 1);
    }
    dlg::setScripted(false);
}
