#pragma once
// The scanners as the acquisition component sees them: the scanner library
// (started, asked for its devices) and one opened device with its options
// and the reading of a picture.  The library itself runs in the scanner
// helper process (see auxiliar.h and protocolo.h): a driver that hangs or
// crashes cannot take the program with it.  Every call waits here, on the
// calling thread, with the windows still painting.

#include "protocolo.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace scanner {

class Auxiliar;

// The scanner library, started in a helper of its own that lists devices.
class Biblioteca {
public:
    // Starts it; null (and `erro`) when it cannot be started.
    static std::unique_ptr<Biblioteca> inicia(QString* erro = nullptr);
    ~Biblioteca();
    Biblioteca(const Biblioteca&) = delete;
    Biblioteca& operator=(const Biblioteca&) = delete;

    // Devices attached now; may take seconds (every driver is asked).
    QList<InfoDispositivo> listaDispositivos(QString* erro = nullptr);

private:
    Biblioteca();
    std::unique_ptr<Auxiliar> auxiliar_;
};

class Dispositivo {
public:
    // Opens device `nome` in a helper of its own; null (and `erro`) when it
    // cannot be opened.
    static std::unique_ptr<Dispositivo> abre(const QString& nome, QString* erro = nullptr);
    // Ends the helper without waiting for it.
    ~Dispositivo();
    Dispositivo(const Dispositivo&) = delete;
    Dispositivo& operator=(const Dispositivo&) = delete;

    Opcoes opcoes() const;
    // Sets a named option (text, whole number or fractional value).
    bool defineOpcao(const QString& nome, const QVariant& valor, QString* erro = nullptr);
    QVariant opcao(const QString& nome) const;
    // Whether the current paper source is a document feeder (several pages).
    bool alimentador() const;

    // Scans one picture (all of its frames) and returns when it is read,
    // failed, was cancelled, or the scanner stopped answering.  The user's
    // input is handled meanwhile (the dialog's cancel button); `progresso`
    // gets the lines read and the lines expected (-1 when the device does
    // not know).
    Leitura le(const std::function<void(int linhas, int total)>& progresso = {});
    // Asks a running le() to stop; a helper that does not stop in time is
    // killed.  The cancel holds until termina(): a page that arrives after
    // it (or whose answer was not yet taken) is dropped, and a further le()
    // reads nothing; both give Resultado::Cancelado.
    void cancela();
    // Whether cancela() was called since the batch began.
    bool cancelado() const { return cancelado_; }
    // Ends the current batch of pages (and its cancel).
    void termina();
    // The helper's process id (0 when it no longer runs).
    qint64 pid() const;

private:
    Dispositivo();
    std::unique_ptr<Auxiliar> auxiliar_;
    bool cancelado_ = false;
};

} // namespace scanner
