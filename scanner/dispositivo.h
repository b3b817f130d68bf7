#pragma once
// The scanner access library (SANE) behind the acquisition component: the
// library's start and end, the list of devices, and one opened device with
// its options and the reading of a picture.  Built without the library,
// every call reports that no scanner is available.

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>

namespace scanner {

struct InfoDispositivo {
    QString nome;       // the library's device name ("test:0", "genesys:libusb:001:004")
    QString fabricante; // vendor
    QString modelo;     // model
    QString tipo;       // "flatbed scanner", "virtual device" ...
};

// Starts the library (counted: every successful call needs one encerra()).
bool iniciaBiblioteca(QString* erro = nullptr);
void encerraBiblioteca();
// Devices attached now; may take seconds (every backend is asked).
QList<InfoDispositivo> listaDispositivos();

enum class Resultado { Ok, Cancelado, SemDocumentos, Erro };

struct Leitura {
    Resultado resultado = Resultado::Erro;
    int codigo = 0;      // the library's status code
    QString mensagem;    // its text
    QImage imagem;       // Grayscale8 or RGB888, with the scan's resolution
};

// Options of a device that the acquisition dialog offers.
struct Opcoes {
    QStringList modos;       // "Color", "Gray", "Lineart" ... (empty: no choice)
    QString modo;
    QList<int> resolucoes;   // dots per inch offered (empty: no choice)
    int resolucao = 0;
    QStringList origens;     // "Flatbed", "Automatic Document Feeder" ... (empty: no choice)
    QString origem;
};

class Dispositivo {
public:
    // Opens device `nome`; null (and `erro`) when it cannot be opened.
    static std::unique_ptr<Dispositivo> abre(const QString& nome, QString* erro = nullptr);
    ~Dispositivo();
    Dispositivo(const Dispositivo&) = delete;
    Dispositivo& operator=(const Dispositivo&) = delete;

    Opcoes opcoes() const;
    // Sets a named option (text, whole number or fractional value).
    bool defineOpcao(const QString& nome, const QVariant& valor, QString* erro = nullptr);
    QVariant opcao(const QString& nome) const;
    // Whether the current paper source is a document feeder (several pages).
    bool alimentador() const;

    // Scans one picture (all of its frames).  Blocks until it is read:
    // call it away from the GUI thread.  `progresso` gets the lines read and
    // the lines expected (-1 when the device does not know).
    Leitura le(const std::function<void(int linhas, int total)>& progresso = {});
    // Asks a running le() to stop; safe from any thread.
    void cancela();
    // Ends the current batch of pages.
    void termina();

private:
    Dispositivo() = default;
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace scanner
