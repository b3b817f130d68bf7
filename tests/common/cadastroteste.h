#pragma once
// Shared set-up of the registry form tests: a fresh database on the one
// connection, terminal 01, scripted message boxes, and small helpers to
// drive a form by its components' names.

#include "database.h"
#include "dialogs.h"
#include "gravalog.h"
#include "rotinas.h"
#include "testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

struct CadastroTeste : ::testing::Test {
    testsupport::ScratchDir dir;
    QString path;
    void SetUp() override
    {
        path = testsupport::freshDatabase(dir);
        Conexao().open(path);
        Terminal = QStringLiteral("01");
        Usuario = QStringLiteral("TESTE");
        Parametro.clear();
        Retorno.clear();
        Operacao.clear();
        CodCliente = 0;
        dlg::setScripted(true);
        dlg::resetScript();
        FixaRelogio(QDateTime(QDate(2026, 5, 6), QTime(10, 11, 12)));
    }
    void TearDown() override
    {
        dlg::resetScript();
        FixaRelogio(QDateTime());
        Conexao().close();
    }

    static int conta(const QString& sql, const QVariantMap& p = {})
    {
        return queryValue(Conexao(), sql, p).toInt();
    }
    // Audit rows of `opcao` for `tabela`, as "OPCAO TABELA CODIGO" lines.
    static QStringList log()
    {
        Query q(Conexao(), QStringLiteral("SELECT OPCAO, TABELA, COD_CAD_TABELA FROM LOG_USUARIO ORDER BY CODIGO"));
        q.exec();
        QStringList out;
        for (int i = 0; i < q.rowCount(); ++i)
            out << q.value("OPCAO", i).toString() + " " + q.value("TABELA", i).toString() + " "
                    + q.value("COD_CAD_TABELA", i).toString();
        return out;
    }
    static QStringList mensagens()
    {
        QStringList out;
        for (const dlg::ShownMessage& m : dlg::shownMessages())
            out << m.text;
        return out;
    }
};

template <class T>
T* comp(QWidget* form, const char* nome)
{
    T* w = form->findChild<T*>(QString::fromLatin1(nome));
    if (!w)
        ADD_FAILURE() << "no component " << nome;
    return w;
}

inline QLineEdit* edit(QWidget* form, const char* nome) { return comp<QLineEdit>(form, nome); }
inline QPushButton* botao(QWidget* form, const char* nome) { return comp<QPushButton>(form, nome); }
inline void clica(QWidget* form, const char* nome) { botao(form, nome)->click(); }
inline void escreve(QWidget* form, const char* nome, const QString& texto) { edit(form, nome)->setText(texto); }
inline QString texto(QWidget* form, const char* nome) { return edit(form, nome)->text(); }

// Shows the form as the active window, so that focus can be checked.
inline void mostra(QWidget* form)
{
    form->show();
    QApplication::setActiveWindow(form);
    form->activateWindow();
    QApplication::processEvents();
}
