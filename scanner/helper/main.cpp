// The scanner helper: the one process that loads the scanner library.  The
// program starts it, sends it commands on its standard input and reads the
// answers on its standard output (see protocolo.h).  A driver that hangs or
// crashes takes only this process with it; the program ends it when it does
// not answer in time.
//
// The main thread reads the commands; a worker runs them, so that a scan
// can be cancelled while it reads.

#include "leitorsane.h"
#include "protocolo.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <string>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

using namespace scanner;

namespace {

std::mutex saida;
// Where the answers go: a copy of the standard output made at the start,
// which the drivers know nothing of (they may print on the standard output).
int canalRespostas = STDOUT_FILENO;

void escreve(const QStringList& campos)
{
    const QByteArray t = protocolo::linha(campos);
    std::lock_guard<std::mutex> g(saida);
    const char* p = t.constData();
    qsizetype falta = t.size();
    while (falta > 0) {
        const ssize_t n = ::write(canalRespostas, p, size_t(falta));
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            _exit(0); // the program is gone
        }
        p += n;
        falta -= n;
    }
}

void ok(const QStringList& campos = {})
{
    escreve(QStringList{QStringLiteral("OK")} + campos);
}

void erro(int codigo, const QString& mensagem)
{
    escreve({QStringLiteral("ERRO"), QString::number(codigo), mensagem});
}

std::mutex trava;
std::condition_variable mudou;
std::deque<QStringList> fila;
bool ocupado = false;
bool fim = false;       // the worker stops after the queue
bool encerrado = false; // the worker closed the device and the library

std::mutex travaDispositivo;
std::unique_ptr<sane::Dispositivo> dispositivo;

const QString kNenhumAberto = QStringLiteral("Nenhum scanner foi aberto");

void executa(const QStringList& c)
{
    const QString& cmd = c.value(0);
    if (cmd == QLatin1String("LISTA")) {
        for (const InfoDispositivo& i : sane::listaDispositivos())
            escreve({QStringLiteral("DISPOSITIVO"), i.nome, i.fabricante, i.modelo, i.tipo});
        ok();
        return;
    }
    if (cmd == QLatin1String("ABRE")) {
        {
            std::lock_guard<std::mutex> g(travaDispositivo);
            dispositivo.reset();
        }
        QString e;
        auto d = sane::Dispositivo::abre(c.value(1), &e);
        if (!d) {
            erro(kCodigoNaoSuportado, e);
            return;
        }
        std::lock_guard<std::mutex> g(travaDispositivo);
        dispositivo = std::move(d);
        ok();
        return;
    }
    sane::Dispositivo* d = dispositivo.get();
    if (cmd == QLatin1String("TERMINA")) {
        if (d)
            d->termina();
        return;
    }
    if (!d) {
        erro(kCodigoNaoSuportado, kNenhumAberto);
        return;
    }
    if (cmd == QLatin1String("OPCOES")) {
        const Opcoes o = d->opcoes();
        QStringList resolucoes;
        for (int r : o.resolucoes)
            resolucoes << QString::number(r);
        escreve(QStringList{QStringLiteral("MODOS")} + o.modos);
        escreve({QStringLiteral("MODO"), o.modo});
        escreve(QStringList{QStringLiteral("RESOLUCOES")} + resolucoes);
        escreve({QStringLiteral("RESOLUCAO"), QString::number(o.resolucao)});
        escreve(QStringList{QStringLiteral("ORIGENS")} + o.origens);
        escreve({QStringLiteral("ORIGEM"), o.origem});
        ok();
    } else if (cmd == QLatin1String("OPCAO")) {
        ok({protocolo::codificaValor(d->opcao(c.value(1)))});
    } else if (cmd == QLatin1String("DEFINE")) {
        QString e;
        if (d->defineOpcao(c.value(1), protocolo::decodificaValor(c.value(2)), &e))
            ok();
        else
            erro(kCodigoNaoSuportado, e);
    } else if (cmd == QLatin1String("ALIMENTADOR")) {
        ok({d->alimentador() ? QStringLiteral("1") : QStringLiteral("0")});
    } else if (cmd == QLatin1String("DIGITALIZA")) {
        const Leitura r = d->le([](int linhas, int total) {
            escreve({QStringLiteral("PROGRESSO"), QString::number(linhas), QString::number(total)});
        });
        if (r.resultado != Resultado::Ok) {
            // the answer first: ending a failed read is where drivers hang
            erro(r.codigo, r.mensagem);
            d->termina();
            return;
        }
        QString e;
        if (!protocolo::gravaImagem(r.imagem, c.value(1), &e)) {
            erro(kCodigoFalhaComunicacao, QStringLiteral("Não foi possível gravar a imagem digitalizada: ") + e);
            return;
        }
        ok();
    } else {
        erro(kCodigoNaoSuportado, QStringLiteral("Comando desconhecido: ") + cmd);
    }
}

void trabalha()
{
    for (;;) {
        QStringList c;
        {
            std::unique_lock<std::mutex> g(trava);
            mudou.wait(g, [] { return !fila.empty() || fim; });
            if (fila.empty())
                break;
            c = fila.front();
            fila.pop_front();
            ocupado = true;
        }
        executa(c);
        std::lock_guard<std::mutex> g(trava);
        ocupado = false;
        mudou.notify_all();
    }
    {
        std::lock_guard<std::mutex> g(travaDispositivo);
        dispositivo.reset();
    }
    sane::encerraBiblioteca();
    std::lock_guard<std::mutex> g(trava);
    encerrado = true;
    mudou.notify_all();
}

// The program is done: the worker ends what it has (ending a batch, say),
// then closes the device and the library; a worker stuck in the driver is
// left behind.
[[noreturn]] void sai()
{
    {
        std::unique_lock<std::mutex> g(trava);
        fim = true;
        mudou.notify_all();
        mudou.wait_for(g, std::chrono::milliseconds(1500), [] { return encerrado; });
    }
    std::fflush(stderr);
    _exit(0);
}

} // namespace

int main()
{
    // ends with the program even when a driver keeps it from reading
    const pid_t pai = getppid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != pai)
        return 0;
    std::signal(SIGPIPE, SIG_IGN);
    // the answers keep the standard output to themselves: what a driver
    // prints there goes to the standard error
    const int copia = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (copia >= 0 && dup2(STDERR_FILENO, STDOUT_FILENO) >= 0)
        canalRespostas = copia;
    QString e;
    if (!sane::iniciaBiblioteca(&e)) {
        erro(kCodigoNaoSuportado, e);
        return 1;
    }
    ok();
    std::thread worker(trabalha);
    worker.detach();
    std::string linha;
    while (std::getline(std::cin, linha)) {
        const QStringList c = protocolo::campos(QByteArray::fromStdString(linha));
        const QString& cmd = c.value(0);
        if (cmd == QLatin1String("SAI"))
            break;
        if (cmd == QLatin1String("CANCELA")) {
            std::lock_guard<std::mutex> g(travaDispositivo);
            if (dispositivo)
                dispositivo->cancela();
            continue;
        }
        std::lock_guard<std::mutex> g(trava);
        fila.push_back(c);
        mudou.notify_all();
    }
    sai();
}
