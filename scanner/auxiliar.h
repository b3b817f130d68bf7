#pragma once
// The program's side of the scanner helper (os_scanhelper): starts the
// process, sends it commands and waits for the answers without holding up
// the windows, and ends it.  A helper that does not answer within the time
// limit is killed and "O scanner não respondeu" reported; one that dies is
// reported too; a cancelled scan that does not stop within the grace period
// is killed.  Nothing here waits on anything it cannot end.

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QProcess;

namespace scanner {

// Where the helper is: $OS_SCANHELPER when set, else os_scanhelper beside
// the program.
QString caminhoAuxiliar();

// Longest wait for a sign of life from the helper (an answer, or a line of
// a scan in progress), in milliseconds; $OS_SCANNER_TEMPO_LIMITE (seconds)
// sets the first value, 120 s without it.
int tempoLimite();
void defineTempoLimite(int ms);
// How long a cancelled scan or an ending helper may take before it is
// killed, in milliseconds (2 s).
int tempoCancelamento();
void defineTempoCancelamento(int ms);

extern const QString kSemResposta;      // "O scanner não respondeu"
extern const QString kAuxiliarTerminou; // the helper died

struct Resposta {
    bool ok = false;
    int codigo = 0;            // the scanner library's status code on failure
    QString mensagem;          // its text
    QStringList campos;        // fields of the final "OK" line
    QList<QStringList> dados;  // the data lines before it
    bool cancelado = false;    // cancelled by cancela() (see there)
};

class Auxiliar {
public:
    Auxiliar();
    ~Auxiliar(); // ends the helper without waiting for it
    Auxiliar(const Auxiliar&) = delete;
    Auxiliar& operator=(const Auxiliar&) = delete;

    // Starts the helper and waits for it to start the scanner library.
    // `entrada`: the user's input is handled meanwhile (else only painting).
    Resposta inicia(bool entrada = false);
    bool vivo() const;
    // Sends a command and waits for its answer; `aoDado` sees each data
    // line as it arrives.
    Resposta comando(const QStringList& campos, bool entrada = false,
                     const std::function<void(const QStringList&)>& aoDado = {});
    // Sends a command that has no answer.
    void envia(const QStringList& campos);
    // Asks the running command to stop; kills the helper when it has not
    // answered within tempoCancelamento().  Once it is called, the running
    // command is cancelled whatever the helper answers: a page (or a list,
    // or an option) that arrives afterwards, or that arrived and was not yet
    // taken by the caller, gives a cancelled Resposta without its data.
    void cancela();
    // Asks the helper to end and leaves it: it is killed when it has not
    // ended within tempoCancelamento(), or when the program ends.
    void encerra();
    // The helper's process id (0 when none runs).
    qint64 pid() const;

private:
    Resposta espera(bool entrada, const std::function<void(const QStringList&)>& aoDado);
    void mata();

    QPointer<QProcess> processo_;
    QByteArray pendente_;
    bool esperando_ = false;
    bool cancelando_ = false;
};

} // namespace scanner
