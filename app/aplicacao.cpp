#include "aplicacao.h"

#include "database.h"
#include "dialogs.h"
#include "inifile.h"
#include "selecaoentrada.h"

#include <csignal>

Aplicacao::Aplicacao(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Ordem de Serviço"));
    setApplicationDisplayName(QStringLiteral("Ordem de Serviço"));
    entrada::instalaSelecaoAoEntrar();
}

namespace {
bool& encerrado()
{
    static bool e = false;
    return e;
}
} // namespace

void Aplicacao::Encerra()
{
    encerrado() = true;
    QCoreApplication::quit();
}

bool Aplicacao::Encerrado()
{
    return encerrado();
}

void Aplicacao::LimpaEncerramento()
{
    encerrado() = false;
}

void Aplicacao::MostraExcecao(const QString& mensagem)
{
    dlg::messageBox(mensagem, QStringLiteral("Ordem de Serviço"), dlg::MB_ICONSTOP);
}

bool Aplicacao::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError& e) {
        MostraExcecao(e.message());
    } catch (const IniError& e) {
        MostraExcecao(e.message());
    } catch (const std::exception& e) {
        MostraExcecao(QString::fromUtf8(e.what()));
    } catch (...) {
        MostraExcecao(QStringLiteral("Erro desconhecido"));
    }
    return false;
}

void Aplicacao::InstalaSinais()
{
    // The embedded database engine catches these signals for its own
    // shutdown and leaves the process running; give them back their usual
    // meaning.  Committed work is safe on disk; an open transaction is
    // rolled back by the engine at the next attach.
    for (int sinal : {SIGTERM, SIGINT, SIGHUP})
        std::signal(sinal, SIG_DFL);
}
