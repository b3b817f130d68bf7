// A scanner helper that misbehaves, for the tests of the program's side.
// It offers one device, "falso:0", with no options; how it scans is chosen
// by $OS_SCANHELPER_FALSO:
//   dorme    the scan never ends, and nothing more is read (cancel, end)
//   morre    the helper crashes in the scan
//   emperra  the scan reports a paper jam, then the helper hangs for good
//   mudo     the helper never answers, not even when it starts
//   lista-dorme, lista-morre   it hangs or crashes while listing the devices
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

void responde(const char* linha)
{
    std::fputs(linha, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

[[noreturn]] void paraSempre()
{
    for (;;)
        pause();
}

} // namespace

int main()
{
    const char* e = std::getenv("OS_SCANHELPER_FALSO");
    const std::string modo = e ? e : "";
    if (modo == "mudo")
        paraSempre();
    responde("OK");
    std::string linha;
    while (std::getline(std::cin, linha)) {
        const std::string cmd = linha.substr(0, linha.find('\t'));
        if (cmd == "LISTA") {
            if (modo == "lista-morre")
                std::abort();
            if (modo == "lista-dorme")
                paraSempre();
            responde("DISPOSITIVO\tfalso:0\tNinguem\tfalso\tvirtual device");
            responde("OK");
        } else if (cmd == "ABRE" || cmd == "OPCOES" || cmd == "DEFINE") {
            responde("OK");
        } else if (cmd == "OPCAO") {
            responde("OK\t");
        } else if (cmd == "ALIMENTADOR") {
            responde("OK\t0");
        } else if (cmd == "DIGITALIZA") {
            if (modo == "morre")
                std::abort();
            if (modo == "emperra")
                responde("ERRO\t6\tPapel preso no alimentador do scanner");
            paraSempre();
        } else if (cmd == "SAI") {
            return 0;
        }
    }
    return 0;
}
