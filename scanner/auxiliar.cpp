/*
 * Drives a scanner-access helper program over a line protocol on its standard input and output.
 * inicia starts it and waits for its first answer; comando writes one line and waits through
 * espera for an OK or ERRO line, passing any other lines on as data. espera runs a local event
 * loop that ends at the first of: an answer, the helper's exit, a silence longer than tempoLimite,
 * or the grace period after cancela. A helper that must go is detached from processo_ and handed
 * to abandona, which kills it at once or after the grace period and leaves it to a Coletor owned
 * by the application.
 */
#include "auxiliar.h"
#include "processofilho.h"

#include "protocolo.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace scanner {

const QString kSemResposta = QStringLiteral("O scanner não respondeu");
const QString kAuxiliarTerminou = QStringLiteral("O programa de acesso ao scanner terminou inesperadamente");

namespace {

int& limite()
{
    // Read once, on first use: OS_SCANNER_TEMPO_LIMITE in seconds, e.g. "30" gives 30000 ms;
    // unset, non-numeric or non-positive gives 120000.
    static int ms = [] {
        bool ok = false;
        const int s = qEnvironmentVariableIntValue("OS_SCANNER_TEMPO_LIMITE", &ok);
        return ok && s > 0 ? s * 1000 : 120 * 1000;
    }();
    return ms;
}

int& graca()
{
    static int ms = 2000;
    return ms;
}

Resposta falha(int codigo, const QString& mensagem)
{
    Resposta r;
    r.codigo = codigo;
    r.mensagem = mensagem;
    return r;
}

// The answer of a command that the user cancelled.
Resposta cancelada()
{
    Resposta r = falha(kCodigoCancelado, QStringLiteral("Digitalização cancelada"));
    r.cancelado = true;
    return r;
}

// Keeps the helpers that are ending; when the program ends, those still
// running are killed.
class Coletor : public QObject {
public:
    using QObject::QObject;
    // Runs when the application object is destroyed; each helper still held is disconnected,
    // killed and waited for up to one second.
    ~Coletor() override
    {
        for (QProcess* p : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
            p->disconnect();
            p->kill();
            p->waitForFinished(1000);
        }
    }
    static Coletor* instancia()
    {
        // The QPointer turns null once the collector is destroyed with the application, and no
        // collector is made without an application object, so callers must handle null.
        static QPointer<Coletor> c;
        if (!c && QCoreApplication::instance())
            c = new Coletor(QCoreApplication::instance());
        return c;
    }
};

// Leaves an ending helper to itself: it is killed when it has not ended in
// time, and its process object goes when it ends (or with the program).
void abandona(QProcess* p, bool agora)
{
    if (!p)
        return;
    // Disconnecting first keeps the slots of a finished wait from firing on this process.
    p->disconnect();
    Coletor* coletor = Coletor::instancia();
    if (p->state() == QProcess::NotRunning || !coletor) {
        delete p; // kills what still runs
        return;
    }
    if (agora)
        p->kill();
    p->setParent(coletor);
    // Deleted once it ends; the grace kill uses p as its context, so the timer is dropped if p
    // goes first.
    QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
    if (!agora)
        QTimer::singleShot(graca(), p, [p] { p->kill(); });
}

} // namespace

QString caminhoAuxiliar()
{
    const QString env = qEnvironmentVariable("OS_SCANHELPER");
    if (!env.isEmpty())
        return env;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("os_scanhelper"));
}

int tempoLimite() { return limite(); }
// Values below one are raised to 1 ms.
void defineTempoLimite(int ms) { limite() = qMax(1, ms); }
int tempoCancelamento() { return graca(); }
void defineTempoCancelamento(int ms) { graca() = qMax(1, ms); }

Auxiliar::Auxiliar() = default;

Auxiliar::~Auxiliar()
{
    encerra();
}

bool Auxiliar::vivo() const
{
    return processo_ && processo_->state() == QProcess::Running;
}

qint64 Auxiliar::pid() const
{
    return vivo() ? processo_->processId() : 0;
}

// Any previous helper is sent away first. The helper's first line is its answer to starting, and a
// start that does not end in OK kills the helper at once.
Resposta Auxiliar::inicia(bool entrada)
{
    encerra();
    pendente_.clear();
    cancelando_ = false;
    const QString caminho = caminhoAuxiliar();
    auto* p = new QProcess;
    SemArquivosHerdados(*p);
    p->setProgram(caminho);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start();
    // A failure to start within ten seconds is reported with kCodigoNaoSuportado and the helper's
    // path.
    if (!p->waitForStarted(10000)) {
        delete p;
        return falha(kCodigoNaoSuportado,
                     QStringLiteral("O programa de acesso ao scanner não foi encontrado: %1").arg(caminho));
    }
    processo_ = p;
    Resposta r = espera(entrada, {});
    if (!r.ok)
        mata();
    return r;
}

void Auxiliar::envia(const QStringList& campos)
{
    if (vivo())
        processo_->write(protocolo::linha(campos));
}

Resposta Auxiliar::comando(const QStringList& campos, bool entrada,
                           const std::function<void(const QStringList&)>& aoDado)
{
    if (!vivo())
        return falha(kCodigoFalhaComunicacao, kAuxiliarTerminou);
    // A cancel left over from an earlier command must not cancel this one.
    cancelando_ = false;
    envia(campos);
    return espera(entrada, aoDado);
}

void Auxiliar::cancela()
{
    if (!vivo())
        return;
    // The flag is set only during a wait; otherwise the command line alone reaches the helper.
    envia({QStringLiteral("CANCELA")});
    // the running wait notices it and gives the helper its grace period
    if (esperando_)
        cancelando_ = true;
}

void Auxiliar::encerra()
{
    QProcess* p = processo_;
    // processo_ is cleared first, so vivo and envia stop using the helper as soon as it is told to
    // quit.
    processo_ = nullptr;
    if (!p)
        return;
    // SAI and closing its input ask the helper to leave; it then has the grace period before it is
    // killed.
    if (p->state() == QProcess::Running) {
        p->write(protocolo::linha({QStringLiteral("SAI")}));
        p->closeWriteChannel();
    }
    abandona(p, false);
}

void Auxiliar::mata()
{
    QProcess* p = processo_;
    processo_ = nullptr;
    abandona(p, true);
}

Resposta Auxiliar::espera(bool entrada, const std::function<void(const QStringList&)>& aoDado)
{
    QProcess* p = processo_;
    if (!p)
        return falha(kCodigoFalhaComunicacao, kAuxiliarTerminou);
    enum class Estado { Esperando, Respondeu, Terminou, SemResposta, Cancelou };
    Estado estado = Estado::Esperando;
    Resposta r;
    QEventLoop loop;
    QTimer limite;
    limite.setSingleShot(true);
    QTimer cancelamento;
    cancelamento.setSingleShot(true);
    // acaba records only the first outcome, so a late timer or a late exit cannot overwrite an
    // answer already received.
    const auto acaba = [&](Estado e) {
        if (estado != Estado::Esperando)
            return;
        estado = e;
        loop.quit();
    };
    const auto le = [&] {
        // Reading stops at the answer, so lines written after it stay buffered for the next wait.
        while (estado == Estado::Esperando && p->canReadLine()) {
            const QStringList c = protocolo::campos(p->readLine());
            // Every line restarts the limit, which therefore measures silence rather than the
            // command's length: with 120 s, a scan sending a line every 10 s never times out.
            limite.start(tempoLimite());
            const QString& tipo = c.constFirst();
            if (tipo == QLatin1String("OK")) {
                r.ok = true;
                r.campos = c.mid(1);
                acaba(Estado::Respondeu);
            } else if (tipo == QLatin1String("ERRO")) {
                r.codigo = c.value(1).toInt();
                r.mensagem = c.value(2);
                r.cancelado = r.codigo == kCodigoCancelado;
                acaba(Estado::Respondeu);
            } else {
                r.dados << c;
                if (aoDado)
                    aoDado(c);
            }
        }
    };
    const auto verificaCancelamento = [&] {
        if (cancelando_ && !cancelamento.isActive() && estado == Estado::Esperando)
            cancelamento.start(tempoCancelamento());
    };
    QList<QMetaObject::Connection> ligacoes;
    ligacoes << QObject::connect(p, &QProcess::readyReadStandardOutput, &loop, [&] {
        le();
        verificaCancelamento();
    });
    // Lines still buffered are read before the exit counts, so an answer written just before
    // exiting is kept.
    ligacoes << QObject::connect(p, &QProcess::finished, &loop, [&] {
        le();
        acaba(Estado::Terminou);
    });
    ligacoes << QObject::connect(&limite, &QTimer::timeout, &loop, [&] { acaba(Estado::SemResposta); });
    ligacoes << QObject::connect(&cancelamento, &QTimer::timeout, &loop, [&] { acaba(Estado::Cancelou); });
    // cancela() is noticed within a moment, whatever the helper does
    QTimer vigia;
    ligacoes << QObject::connect(&vigia, &QTimer::timeout, &loop, verificaCancelamento);
    vigia.start(50);

    esperando_ = true;
    limite.start(tempoLimite());
    // Lines that arrived before this wait, and a helper already gone, are handled without entering
    // the loop.
    le();
    verificaCancelamento();
    if (estado == Estado::Esperando && p->state() != QProcess::Running)
        acaba(Estado::Terminou);
    // Without entrada, user input is held back during the wait; with it, the user can act,
    // including pressing cancel.
    if (estado == Estado::Esperando)
        loop.exec(entrada ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    esperando_ = false;
    for (const auto& l : ligacoes)
        QObject::disconnect(l);

    switch (estado) {
    case Estado::Respondeu:
        // Cancel was pressed while this answer was awaited: whatever it
        // says (a page finished in the same moment, say), the command was
        // cancelled and nothing of it is taken.  The helper answered, so
        // it goes on serving.
        if (cancelando_)
            r = cancelada();
        break;
    // An exit or a silence during a cancel is reported as a cancellation; either way the helper is
    // killed.
    case Estado::Terminou:
        r = cancelando_ ? cancelada() : falha(kCodigoFalhaComunicacao, kAuxiliarTerminou);
        mata();
        break;
    case Estado::SemResposta:
        r = cancelando_ ? cancelada() : falha(kCodigoFalhaComunicacao, kSemResposta);
        mata();
        break;
    case Estado::Cancelou:
    case Estado::Esperando: // the program is ending
        r = cancelada();
        mata();
        break;
    }
    // Cleared so the next command starts without a pending cancel.
    cancelando_ = false;
    return r;
}

} // namespace scanner
