// A scanner helper that misbehaves, for the tests of the program's side.
// It offers one device, "falso:0", with no options; how it scans is chosen
// by $OS_SCANHELPER_FALSO:
//   dorme    the scan never ends, and nothing more is read (cancel, end)
//   morre    the helper crashes in the scan
//   emperra  the scan reports a paper jam, then the helper hangs for good
//   mudo     the helper never answers, not even when it starts
//   lista-dorme, lista-morre   it hangs or crashes while listing the devices
//   pagina-no-cancela  the page is finished exactly when the program cancels:
//            one line of progress, then nothing until CANCELA arrives, then
//            the page and its "OK" (as a scanner that was done in the same
//            moment the user pressed Cancel)
//   pagina-junta  the page is written, and its last line of progress and its
//            "OK" go out together, so that they are read at once
//   alimentador   a feeder of three pages that takes no notice of CANCELA;
//            then "no documents"
// A page is 3 x 2 grey samples, all of them the page's number (1, 2, 3).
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

// Writes page `numero` into the picture file named by the DIGITALIZA line.
bool gravaPagina(const std::string& linha, int numero)
{
    const std::string::size_type tab = linha.find('\t');
    if (tab == std::string::npos)
        return false;
    std::FILE* f = std::fopen(linha.substr(tab + 1).c_str(), "wb");
    if (!f)
        return false;
    std::fputs("OSIMG gray 3 2 0 0\n", f);
    for (int i = 0; i < 6; ++i)
        std::fputc(numero, f);
    return std::fclose(f) == 0;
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
    int paginas = 0; // pages the feeder gave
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
            responde(modo == "alimentador" ? "OK\t1" : "OK\t0");
        } else if (cmd == "DIGITALIZA") {
            if (modo == "morre")
                std::abort();
            if (modo == "pagina-no-cancela") {
                responde("PROGRESSO\t1\t2");
                std::string outra;
                while (std::getline(std::cin, outra) && outra != "CANCELA") {
                }
                if (!std::cin || !gravaPagina(linha, 1))
                    return 1;
                responde("PROGRESSO\t2\t2\nOK");
                continue;
            }
            if (modo == "pagina-junta") {
                if (!gravaPagina(linha, 1))
                    return 1;
                responde("PROGRESSO\t1\t1\nOK");
                continue;
            }
            if (modo == "alimentador") {
                if (paginas == 3) {
                    responde("ERRO\t7\tNão há mais documentos no alimentador");
                } else if (gravaPagina(linha, ++paginas)) {
                    responde("OK");
                } else {
                    return 1;
                }
                continue;
            }
            if (modo == "emperra")
                responde("ERRO\t6\tPapel preso no alimentador do scanner");
            paraSempre();
        } else if (cmd == "SAI") {
            return 0;
        }
    }
    return 0;
}
