#pragma once
// The scanner access library (SANE) inside the scanner helper: the
// library's start and end, the list of devices, and one opened device with
// its options and the reading of a picture.

#include "protocolo.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>

namespace scanner::sane {

// Starts the library (counted: every successful call needs one encerra()).
bool iniciaBiblioteca(QString* erro = nullptr);
void encerraBiblioteca();
// Devices attached now; may take seconds (every backend is asked).
QList<InfoDispositivo> listaDispositivos();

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

    // Scans one picture (all of its frames).  Blocks until it is read.
    // `progresso` gets the lines read and the lines expected (-1 when the
    // device does not know).  A failed read leaves the device to termina().
    Leitura le(const std::function<void(int linhas, int total)>& progresso = {});
    // Asks a running le() to stop; safe from any thread.
    void cancela();
    // Ends the current batch of pages (and a failed read).
    void termina();

private:
    Dispositivo() = default;
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace scanner::sane
