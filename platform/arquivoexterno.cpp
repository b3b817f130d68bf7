#include "arquivoexterno.h"

#include "gravacaosegura.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace arquivoexterno {
namespace {

Resultado falhou(Falha f, const QString& motivo)
{
    Resultado r;
    r.falha = f;
    r.motivo = motivo;
    return r;
}

Resultado naoRegular(mode_t modo)
{
    return falhou(Falha::NaoRegular,
                  S_ISDIR(modo) ? QStringLiteral("é uma pasta") : QStringLiteral("não é um arquivo comum"));
}

Resultado grandeDemais(qint64 limite, qint64 tamanho)
{
    Resultado r = falhou(Falha::GrandeDemais, QStringLiteral("arquivo grande demais (mais de %1 bytes)").arg(limite));
    r.tamanho = tamanho;
    return r;
}

QString textoErro(int numero)
{
    return gravacao::causaLeitura(numero);
}

// A descriptor of the regular file `caminho`, blocking again, or -1 with
// the reason in `r`.
int abreRegular(const QString& caminho, Resultado* r)
{
    const QByteArray nome = QFile::encodeName(caminho);
    // A device is not even opened (opening some has effects of its own);
    // what is opened is checked again below, in case it was swapped.
    struct stat antes {};
    if (::stat(nome.constData(), &antes) == 0 && !S_ISREG(antes.st_mode)) {
        *r = naoRegular(antes.st_mode);
        return -1;
    }
    int fd;
    do {
        // O_NONBLOCK: a pipe without a writer must not hold the opening;
        // O_NOCTTY: a terminal never becomes ours.
        fd = ::open(nome.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *r = falhou(Falha::Abertura, textoErro(errno));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        *r = falhou(Falha::Abertura, textoErro(errno));
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        *r = naoRegular(st.st_mode);
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    r->tamanho = qint64(st.st_size);
    return fd;
}

} // namespace

Resultado le(const QString& caminho, qint64 limite, QByteArray* dados)
{
    dados->clear();
    Resultado r;
    const int fd = abreRegular(caminho, &r);
    if (fd < 0)
        return r;
    // A regular file that says it is larger is refused unread; one that
    // says less is still counted as it is read.
    if (r.tamanho > limite) {
        ::close(fd);
        return grandeDemais(limite, r.tamanho);
    }
    QByteArray lidos;
    lidos.reserve(qsizetype(qBound<qint64>(0, r.tamanho, limite) + 1));
    qint64 total = 0;
    constexpr qint64 kBloco = 1 << 16;
    for (;;) {
        const qint64 falta = limite + 1 - total;
        if (falta <= 0)
            break;
        const qint64 pedido = qMin(falta, kBloco);
        if (total + pedido > lidos.capacity())
            lidos.reserve(qsizetype(qMin(limite + 1, qMax<qint64>(2 * lidos.capacity(), total + pedido))));
        lidos.resize(qsizetype(total + pedido));
        const ssize_t n = ::read(fd, lidos.data() + total, size_t(pedido));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            return falhou(Falha::Leitura, textoErro(e));
        }
        if (n == 0)
            break;
        total += n;
    }
    ::close(fd);
    lidos.resize(qsizetype(total));
    if (total > limite)
        return grandeDemais(limite, qMax(r.tamanho, total));
    *dados = std::move(lidos);
    return r;
}

Resultado abre(const QString& caminho, QFile& f)
{
    Resultado r;
    const int fd = abreRegular(caminho, &r);
    if (fd < 0)
        return r;
    f.setFileName(caminho);
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return falhou(Falha::Abertura, f.errorString());
    }
    return r;
}

} // namespace arquivoexterno
