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

    // Ends the program.  A running event loop is left at once; before the
    // loop runs (the login at start-up) the mark makes main() return instead
    // of entering it, and the main window closes itself.
    static void Encerra();
    static bool Encerrado();
    static void LimpaEncerramento(); // tests

    // SIGTERM, SIGINT and SIGHUP end the program again once the database
    // client library has installed its own handlers (at the first attach).
    static void InstalaSinais();
};
