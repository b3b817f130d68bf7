#pragma once
// The application object: an exception that reaches the event loop is shown
// in a message box with its text and the application's title, and the
// program goes on.

#include <QApplication>

class Aplicacao : public QApplication {
public:
    Aplicacao(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    // Shows an exception the way the event loop does.
    static void MostraExcecao(const QString& mensagem);
};
