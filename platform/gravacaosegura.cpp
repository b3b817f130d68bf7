/*
 * Replaces a file's content so the target holds either its old bytes or the complete new ones:
 * data goes into a hidden temporary in the same folder, is flushed and synced, and then renamed
 * over the target. ArquivoNovo expects abre, then any number of grava calls, then conclui or
 * cancela; the first failure is kept and later turned into a Portuguese message by causa.
 * DispositivoNovo puts the same sequence behind a QIODevice, and grava does it in one call. The
 * causa functions map errno and QFileDevice codes to user-facing messages.
 */
#include "gravacaosegura.h"

#include "arquivoexterno.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gravacao {
namespace {

QString nativo(const QString& caminho) { return QDir::toNativeSeparators(caminho); }

// The causes that read and write share.
QString causaComum(int codigo, const QString& caminho)
{
    // kCancelado and kNaoRegular share this switch with errno values, so they must differ from
    // every errno listed here or the switch will not compile.
    switch (codigo) {
    case kCancelado: return QStringLiteral("gravação cancelada");
    case kNaoRegular: return QStringLiteral("%1 não é um arquivo comum").arg(nativo(caminho));
    case ENOENT:
        return caminho.isEmpty() ? QStringLiteral("o arquivo ou a pasta não existe")
                                 : QStringLiteral("%1 não existe").arg(nativo(caminho));
    case ENOTDIR: return QStringLiteral("%1 é um arquivo, não uma pasta").arg(nativo(caminho));
    case EISDIR: return QStringLiteral("%1 é uma pasta").arg(nativo(caminho));
    case EIO:
        return QStringLiteral("erro de leitura ou gravação no disco (o disco pode estar com defeito ou desligado)");
    case ENAMETOOLONG: return QStringLiteral("o nome do arquivo é longo demais");
    case ELOOP: return QStringLiteral("o caminho tem ligações demais");
    case EMFILE:
    case ENFILE: return QStringLiteral("há arquivos abertos demais");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("o arquivo está em uso");
    case ENXIO:
    case ENODEV: return QStringLiteral("o dispositivo não existe");
    case ENOMEM: return QStringLiteral("não há memória suficiente");
    default: return QStringLiteral("falha do sistema número %1").arg(codigo);
    }
}

} // namespace

// Wording for write failures: disk space, permission and read-only disks are handled here, and
// every other code falls through to the shared messages.
QString causa(int codigo, const QString& caminho)
{
    switch (codigo) {
    case ENOSPC:
    case EDQUOT: return QStringLiteral("não há espaço no disco");
    case EACCES:
    case EPERM:
        return caminho.isEmpty() ? QStringLiteral("sem permissão para gravar")
                                 : QStringLiteral("sem permissão para gravar em %1").arg(nativo(caminho));
    case EROFS: return QStringLiteral("disco somente leitura");
    case EFBIG: return QStringLiteral("o arquivo ficou grande demais para o disco");
    default: return causaComum(codigo, caminho);
    }
}

// Same as causa, but ENOENT and permission codes speak of reading rather than writing.
QString causaLeitura(int codigo, const QString& caminho)
{
    switch (codigo) {
    case ENOENT:
        return caminho.isEmpty() ? QStringLiteral("o arquivo não existe")
                                 : QStringLiteral("%1 não existe").arg(nativo(caminho));
    case EACCES:
    case EPERM:
        return caminho.isEmpty() ? QStringLiteral("sem permissão para ler o arquivo")
                                 : QStringLiteral("sem permissão para ler %1").arg(nativo(caminho));
    default: return causaComum(codigo, caminho);
    }
}

// NoError gives an empty string. ResourceError is reported as a full disk. Position, resize,
// unspecified and fatal errors fall out of the switch into the generic message below.
QString causa(QFileDevice::FileError erro, const QString& caminho)
{
    switch (erro) {
    case QFileDevice::NoError: return QString();
    case QFileDevice::ResourceError: return causa(ENOSPC, caminho); // what a failed write reports for a full disk
    case QFileDevice::PermissionsError: return causa(EACCES, caminho);
    case QFileDevice::ReadError: return QStringLiteral("erro de leitura em %1").arg(nativo(caminho));
    case QFileDevice::WriteError: return QStringLiteral("erro de gravação em %1").arg(nativo(caminho));
    case QFileDevice::OpenError: return QStringLiteral("não foi possível abrir %1").arg(nativo(caminho));
    case QFileDevice::AbortError: return causa(kCancelado);
    case QFileDevice::TimeOutError: return QStringLiteral("o tempo de espera acabou");
    case QFileDevice::RemoveError: return QStringLiteral("não foi possível apagar %1").arg(nativo(caminho));
    case QFileDevice::RenameError: return QStringLiteral("não foi possível renomear %1").arg(nativo(caminho));
    case QFileDevice::CopyError: return QStringLiteral("não foi possível copiar %1").arg(nativo(caminho));
    case QFileDevice::PositionError:
    case QFileDevice::ResizeError:
    case QFileDevice::UnspecifiedError:
    case QFileDevice::FatalError: break;
    }
    return QStringLiteral("falha na gravação de %1").arg(nativo(caminho));
}

// ---------------------------------------------------------------- ArquivoNovo

ArquivoNovo::ArquivoNovo(const QString& destino)
{
    // A link is followed: what it points to is replaced, the link stays.
    const QFileInfo info(destino);
    destino_ = info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
}

ArquivoNovo::~ArquivoNovo()
{
    // Without a successful conclui the temporary is closed and deleted, so the target is left as
    // it was.
    if (!concluido_)
        removeTemporario();
}

// Only the first failure is recorded, so a later error (an errno left by cleanup, for instance)
// cannot hide the real cause. It returns false so callers can write `return falha(...)`.
bool ArquivoNovo::falha(int codigo, const QString& onde)
{
    if (codigo_ == 0) {
        codigo_ = codigo;
        ondeFalhou_ = onde;
    }
    return false;
}

QString ArquivoNovo::causa() const { return codigo_ == 0 ? QString() : gravacao::causa(codigo_, ondeFalhou_); }

bool ArquivoNovo::abre()
{
    const QFileInfo alvo(destino_);
    const QString pasta = alvo.absolutePath();
    struct stat antigo {};
    const QByteArray nomeAlvo = QFile::encodeName(destino_);
    // stat follows links. `existe` is false for any stat failure, not only a missing file.
    const bool existe = ::stat(nomeAlvo.constData(), &antigo) == 0;
    if (existe && S_ISDIR(antigo.st_mode))
        return falha(EISDIR, destino_);
    if (existe && !S_ISREG(antigo.st_mode))
        return falha(kNaoRegular, destino_); // a device or a pipe is never replaced by a file
    struct stat dir {};
    if (::stat(QFile::encodeName(pasta).constData(), &dir) != 0 || !S_ISDIR(dir.st_mode)) {
        // The nearest part of the path that exists: a file in the way of a
        // folder is named as such, otherwise the missing folder.
        QString parte = pasta;
        // Walks up until a part exists or the root is reached, since a root's absolutePath is
        // itself. For pasta /a/b/c where /a is a file, the error is ENOTDIR naming /a; if /a is a
        // folder, it is ENOENT naming /a/b/c.
        while (!QFileInfo::exists(parte) && QFileInfo(parte).absolutePath() != parte)
            parte = QFileInfo(parte).absolutePath();
        return QFileInfo(parte).isDir() ? falha(ENOENT, pasta) : falha(ENOTDIR, parte);
    }
    // Names look like "<pasta>/.<nome>.<8 hex digits>.tmp". O_EXCL never opens an existing file,
    // so an EEXIST collision just draws a new name, and any other error stops at once.
    for (int tentativa = 0; tentativa < 100 && fd_ < 0; ++tentativa) {
        temporario_ = QStringLiteral("%1/.%2.%3.tmp")
                          .arg(pasta, alvo.fileName())
                          .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        // An interrupted open is retried with the same name.
        do {
            fd_ = ::open(QFile::encodeName(temporario_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0 && errno != EEXIST) {
            const int e = errno;
            temporario_.clear();
            return falha(e, pasta);
        }
    }
    // All 100 names collided.
    if (fd_ < 0) {
        temporario_.clear();
        return falha(EEXIST, pasta);
    }
    // Without this, the new file would get 0666 minus the umask. Both results are ignored, so an
    // unchangeable owner or mode does not stop the write.
    if (existe) {
        // The new file keeps the old one's owner, group and permissions
        // (as far as this user may give them).
        [[maybe_unused]] const int dono = ::fchown(fd_, antigo.st_uid, antigo.st_gid);
        ::fchmod(fd_, antigo.st_mode & 07777);
    }
    return true;
}

// Loops over partial writes. A write of zero bytes is reported as ENOSPC. The buffer is emptied on
// failure too.
bool ArquivoNovo::descarrega()
{
    const char* p = pendente_.constData();
    qint64 falta = pendente_.size();
    while (falta > 0) {
        const ssize_t n = ::write(fd_, p, size_t(falta));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            pendente_.clear();
            return falha(n < 0 ? errno : ENOSPC, destino_);
        }
        p += n;
        falta -= n;
    }
    pendente_.clear();
    return true;
}

// Small writes gather in a 256 KiB buffer. With 200 KiB pending and 100 KiB arriving, the 200 KiB
// is flushed first and the 100 KiB is buffered. A single block of 256 KiB or more is written
// straight from the caller's memory without a copy. The buffer is reset afterwards so no reference
// to that memory is kept.
bool ArquivoNovo::grava(const char* dados, qint64 tamanho)
{
    if (codigo_ != 0)
        return false;
    if (fd_ < 0)
        return falha(EBADF, destino_);
    constexpr qint64 kBloco = 256 * 1024;
    if (pendente_.size() + tamanho < kBloco) {
        pendente_.append(dados, qsizetype(tamanho));
        return true;
    }
    if (!descarrega())
        return false;
    if (tamanho < kBloco) {
        pendente_.append(dados, qsizetype(tamanho));
        return true;
    }
    pendente_ = QByteArray::fromRawData(dados, qsizetype(tamanho));
    const bool ok = descarrega();
    pendente_ = QByteArray();
    return ok;
}

// The order is flush, fsync, close, rename, folder sync. A failure before the rename removes the
// temporary and leaves the target untouched.
bool ArquivoNovo::conclui()
{
    if (codigo_ != 0 || fd_ < 0) {
        if (fd_ < 0 && codigo_ == 0)
            falha(EBADF, destino_);
        removeTemporario();
        return false;
    }
    // If descarrega already failed, its code was recorded first, so this errno is ignored.
    if (!descarrega() || ::fsync(fd_) != 0) {
        falha(errno, destino_);
        removeTemporario();
        return false;
    }
    // fd_ is cleared before close so that removeTemporario never closes the descriptor a second
    // time, even when close fails.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        falha(errno, destino_);
        removeTemporario();
        return false;
    }
    if (::rename(QFile::encodeName(temporario_).constData(), QFile::encodeName(destino_).constData()) != 0) {
        // A failed rename is reported against the folder, since it is the folder entry that cannot
        // change.
        falha(errno, QFileInfo(destino_).absolutePath());
        removeTemporario();
        return false;
    }
    // Clearing temporario_ leaves the destructor nothing to remove. A failed folder sync still
    // returns true, because the rename has already happened.
    concluido_ = true;
    temporario_.clear();
    // The rename itself reaches the disk with the folder's sync.
    const int pasta = ::open(QFile::encodeName(QFileInfo(destino_).absolutePath()).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (pasta >= 0) {
        ::fsync(pasta);
        ::close(pasta);
    }
    return true;
}

// Unless an earlier failure was recorded, causa reports a cancellation, and any later conclui
// returns false.
void ArquivoNovo::cancela()
{
    falha(kCancelado, destino_);
    removeTemporario();
}

void ArquivoNovo::removeTemporario()
{
    pendente_.clear();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporario_.isEmpty()) {
        ::unlink(QFile::encodeName(temporario_).constData());
        temporario_.clear();
    }
}

// Unbuffered sends each QIODevice write straight to writeData, so ArquivoNovo's own buffer is the
// only one.
bool DispositivoNovo::abre()
{
    if (arquivo_.abre() && open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return true;
    setErrorString(arquivo_.causa());
    return false;
}

// Every write either takes all the bytes or fails with -1; partial counts are never returned.
qint64 DispositivoNovo::writeData(const char* dados, qint64 tamanho)
{
    if (arquivo_.grava(dados, tamanho))
        return tamanho;
    setErrorString(arquivo_.causa());
    return -1;
}

bool DispositivoNovo::conclui()
{
    // The QIODevice is closed before the file is finished, whether or not conclui succeeds.
    close();
    if (arquivo_.conclui())
        return true;
    setErrorString(arquivo_.causa());
    return false;
}

// The calls short-circuit at the first failure, and the destructor removes any temporary. `erro`
// may be null.
bool grava(const QString& destino, const QByteArray& dados, QString* erro)
{
    ArquivoNovo f(destino);
    if (f.abre() && f.grava(dados) && f.conclui())
        return true;
    if (erro)
        *erro = f.causa();
    return false;
}

// Tries nome, then base-2.ext, base-3.ext and so on ("nota.pdf" gives "nota-2.pdf"; "a.tar.gz"
// gives "a.tar-2.gz"). It returns the first free path, or an existing regular file whose bytes
// equal `conteudo`, so copying the same content again reuses that file. A dangling link counts as
// taken.
QString nomeParaCopia(const QString& pasta, const QString& nome, const QByteArray& conteudo)
{
    const QDir dir(pasta);
    const QFileInfo n(nome);
    const QString base = n.completeBaseName();
    const QString ext = n.suffix().isEmpty() ? QString() : QLatin1Char('.') + n.suffix();
    for (int i = 1;; ++i) {
        const QString candidato = i == 1 ? nome : QStringLiteral("%1-%2%3").arg(base).arg(i).arg(ext);
        const QString caminho = dir.filePath(candidato);
        const QFileInfo info(caminho);
        if (!info.exists() && !info.isSymLink())
            return caminho;
        QByteArray lidos;
        if (info.isFile() && info.size() == conteudo.size()
            && arquivoexterno::le(caminho, conteudo.size(), &lidos).ok() && lidos == conteudo)
            return caminho;
    }
}

} // namespace gravacao
