/*
 * Drives the scanner helper from the program's side. Biblioteca and Dispositivo each own an
 * Auxiliar, send it text commands and turn its data lines and final fields into the types of
 * protocolo.h. A Dispositivo also keeps a cancel flag of its own: cancela() sets it, le() checks
 * it before and after each page, and only termina() clears it, so one cancel ends the whole batch.
 */
#include "dispositivo.h"

#include "auxiliar.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace scanner {

namespace {

void defineErro(QString* erro, const QString& texto)
{
    if (erro)
        *erro = texto;
}

const QString kDigitalizacaoCancelada = QStringLiteral("Digitalização cancelada");

// The Leitura returned by every cancelled read, whether or not the helper was asked: result
// Cancelado, kCodigoCancelado and the standard text.
Leitura leituraCancelada()
{
    Leitura l;
    l.resultado = Resultado::Cancelado;
    l.codigo = kCodigoCancelado;
    l.mensagem = kDigitalizacaoCancelada;
    return l;
}

} // namespace

// ---------------------------------------------------------------- library

Biblioteca::Biblioteca() : auxiliar_(std::make_unique<Auxiliar>()) {}
Biblioteca::~Biblioteca() = default;

std::unique_ptr<Biblioteca> Biblioteca::inicia(QString* erro)
{
    std::unique_ptr<Biblioteca> b(new Biblioteca);
    const Resposta r = b->auxiliar_->inicia();
    if (!r.ok) {
        defineErro(erro, r.mensagem);
        return nullptr;
    }
    return b;
}

QList<InfoDispositivo> Biblioteca::listaDispositivos(QString* erro)
{
    QList<InfoDispositivo> lista;
    if (!auxiliar_->vivo()) {
        // ended by a driver that hung or crashed before: a fresh start
        const Resposta r = auxiliar_->inicia();
        if (!r.ok) {
            defineErro(erro, r.mensagem);
            return lista;
        }
    }
    const Resposta r = auxiliar_->comando({QStringLiteral("LISTA")});
    if (!r.ok) {
        defineErro(erro, r.mensagem);
        return lista;
    }
    // Only lines tagged DISPOSITIVO count; fields 1 to 4 fill the InfoDispositivo in order, and a
    // missing field gives an empty string through value().
    for (const QStringList& c : r.dados)
        if (c.value(0) == QLatin1String("DISPOSITIVO"))
            lista.append({c.value(1), c.value(2), c.value(3), c.value(4)});
    return lista;
}

// ---------------------------------------------------------------- device

Dispositivo::Dispositivo() : auxiliar_(std::make_unique<Auxiliar>()) {}

Dispositivo::~Dispositivo() = default;

std::unique_ptr<Dispositivo> Dispositivo::abre(const QString& nome, QString* erro)
{
    std::unique_ptr<Dispositivo> d(new Dispositivo);
    // ABRE is sent only when the start succeeded; either failure leaves r not ok, and its message
    // goes to erro.
    Resposta r = d->auxiliar_->inicia();
    if (r.ok)
        r = d->auxiliar_->comando({QStringLiteral("ABRE"), nome});
    if (!r.ok) {
        defineErro(erro, r.mensagem);
        return nullptr;
    }
    return d;
}

qint64 Dispositivo::pid() const
{
    return auxiliar_->pid();
}

Opcoes Dispositivo::opcoes() const
{
    Opcoes o;
    // A failed answer gives default Opcoes. Otherwise the first field of each data line names what
    // the rest holds, and unknown tags are skipped; resolutions go through toInt, so a non-number
    // becomes 0.
    const Resposta r = auxiliar_->comando({QStringLiteral("OPCOES")});
    if (!r.ok)
        return o;
    for (const QStringList& c : r.dados) {
        const QString& tipo = c.value(0);
        const QStringList valores = c.mid(1);
        if (tipo == QLatin1String("MODOS"))
            o.modos = valores;
        else if (tipo == QLatin1String("MODO"))
            o.modo = valores.value(0);
        else if (tipo == QLatin1String("RESOLUCOES"))
            for (const QString& v : valores)
                o.resolucoes << v.toInt();
        else if (tipo == QLatin1String("RESOLUCAO"))
            o.resolucao = valores.value(0).toInt();
        else if (tipo == QLatin1String("ORIGENS"))
            o.origens = valores;
        else if (tipo == QLatin1String("ORIGEM"))
            o.origem = valores.value(0);
    }
    return o;
}

bool Dispositivo::defineOpcao(const QString& nome, const QVariant& valor, QString* erro)
{
    const Resposta r = auxiliar_->comando({QStringLiteral("DEFINE"), nome, protocolo::codificaValor(valor)});
    if (!r.ok)
        defineErro(erro, r.mensagem);
    return r.ok;
}

QVariant Dispositivo::opcao(const QString& nome) const
{
    const Resposta r = auxiliar_->comando({QStringLiteral("OPCAO"), nome});
    // A failure gives a null QVariant; otherwise the first field of the final OK line, decoded.
    return r.ok ? protocolo::decodificaValor(r.campos.value(0)) : QVariant();
}

bool Dispositivo::alimentador() const
{
    const Resposta r = auxiliar_->comando({QStringLiteral("ALIMENTADOR")});
    // Only the field "1" means a feeder, and a failed answer gives false, so Transfere then stops
    // after one page.
    return r.ok && r.campos.value(0) == QLatin1String("1");
}

Leitura Dispositivo::le(const std::function<void(int, int)>& progresso)
{
    // cancelled between pages: the batch is over, the helper is not asked
    if (cancelado_)
        return leituraCancelada();
    Leitura l;
    // The helper writes the page to a file in a fresh temporary folder, which is removed when
    // pasta goes out of scope at any return.
    QTemporaryDir pasta;
    if (!pasta.isValid()) {
        l.codigo = kCodigoFalhaComunicacao;
        l.mensagem = QStringLiteral("Não foi possível criar a pasta temporária da digitalização");
        return l;
    }
    const QString arquivo = QDir(pasta.path()).filePath(QStringLiteral("pagina"));
    // entrada is true so the cancel button works while the page is read. Each PROGRESSO line
    // passes the lines read and expected to progresso; other data lines are ignored.
    const Resposta r = auxiliar_->comando({QStringLiteral("DIGITALIZA"), arquivo}, true,
                                          [&progresso](const QStringList& c) {
                                              if (progresso && c.value(0) == QLatin1String("PROGRESSO"))
                                                  progresso(c.value(1).toInt(), c.value(2).toInt());
                                          });
    // Cancel was pressed while the page came: it is not taken (a picture
    // the helper wrote goes with the temporary folder)
    if (cancelado_)
        return leituraCancelada();
    if (!r.ok) {
        l.codigo = r.codigo;
        // A cancel that came with no text gets the standard one. A code that resultadoDoCodigo
        // maps to Ok still counts as an error, since the answer was not ok.
        l.mensagem = r.cancelado && r.mensagem.isEmpty() ? kDigitalizacaoCancelada : r.mensagem;
        l.resultado = r.cancelado ? Resultado::Cancelado : resultadoDoCodigo(r.codigo);
        if (l.resultado == Resultado::Ok)
            l.resultado = Resultado::Erro;
        return l;
    }
    l.imagem = protocolo::leImagem(arquivo);
    QFile::remove(arquivo);
    if (l.imagem.isNull()) {
        l.codigo = kCodigoFalhaComunicacao;
        l.mensagem = QStringLiteral("A imagem digitalizada não pôde ser lida");
        return l;
    }
    l.resultado = Resultado::Ok;
    l.codigo = kCodigoOk;
    return l;
}

void Dispositivo::cancela()
{
    // The flag is set before the helper is asked, so the check after comando() in le() sees the
    // cancel even when a page was delivered.
    cancelado_ = true;
    auxiliar_->cancela();
}

void Dispositivo::termina()
{
    // Clears the cancel for the next batch and sends TERMINA without waiting for an answer.
    cancelado_ = false;
    auxiliar_->envia({QStringLiteral("TERMINA")});
}

} // namespace scanner
