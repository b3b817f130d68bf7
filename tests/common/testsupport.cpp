/*
 * Helpers the tests share: scratch folders and database copies, file contents, crafted JPEGs and
 * unreadable files, a small mounted file system, keyboard and scroll-bar driving, grid row counts,
 * and a second connection holding a write transaction open. Set-up failures mostly throw
 * std::runtime_error, while gravaArquivo fails the running test through gtest assertions instead.
 * DiscoPequeno and OutraEstacaoGravando own an outside resource, a mount or a thread, and release
 * it in their destructors, so a test keeps them alive for as long as it needs the full disk or the
 * held locks.
 */
#include "testsupport.h"

#include "database.h"
#include "datagrid.h"

#include "jpeg.h"

#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QtEndian>
#include <QDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <stdexcept>
#include <gtest/gtest.h>

namespace testsupport {

ScratchDir::ScratchDir() : dir_(std::make_unique<QTemporaryDir>())
{
    // Throwing here stops a test before any helper builds paths inside a folder that does not
    // exist.
    if (!dir_->isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

QString freshDatabase(const ScratchDir& dir, const QString& name)
{
    const QString target = dir.file(name);
    // QFile::copy does not overwrite an existing file, so an earlier file of the same name is
    // removed first; otherwise the copy would fail and throw.
    QFile::remove(target);
    if (!QFile::copy(QStringLiteral(OS_TEMPLATE_DB), target))
        throw std::runtime_error("cannot copy the template database " OS_TEMPLATE_DB);
    // The copy gets read-write for owner and group and nothing for others, whatever mode the
    // template file had.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    return target;
}

QByteArray conteudo(const QString& caminho)
{
    QFile f(caminho);
    // A missing or unreadable file yields the marker text instead of an empty array, so a
    // comparison with expected bytes fails visibly; an existing empty file still gives empty
    // bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<não existe>");
}

void gravaArquivo(const QString& caminho, const QByteArray& bytes)
{
    QFile f(caminho);
    // ASSERT_* only returns from this void helper, so the calling test keeps running after a
    // failure, with the failure recorded.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << caminho.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size()) << caminho.toStdString();
}

QString sourcePath(const QString& relative)
{
    return QStringLiteral(OS_SOURCE_DIR) + QLatin1Char('/') + relative;
}

QByteArray jpegDeclarando(int largura, int altura)
{
    QImage pequena(16, 16, QImage::Format_RGB888);
    pequena.fill(Qt::blue);
    // A real 16 by 16 image is encoded first so every marker is whatever the encoder writes; only
    // the declared size is patched afterwards.
    QByteArray bytes = jpeg::encode(pequena, 80);
    // In the baseline frame header the marker's two bytes are followed by two of length and one of
    // precision, then height and width as big-endian 16-bit values, hence offsets 5 and 7.
    const qsizetype sof = bytes.indexOf(QByteArray("\xFF\xC0", 2)); // baseline frame header
    // Without a baseline frame header nothing is patched and an empty array is returned.
    if (sof < 0)
        return {};
    // Sizes are cast to quint16 and wrap above 65535: 70000 becomes 4464.
    qToBigEndian<quint16>(quint16(altura), bytes.data() + sof + 5);
    qToBigEndian<quint16>(quint16(largura), bytes.data() + sof + 7);
    return bytes;
}

QStringList arquivosNaoRegulares(const ScratchDir& dir, const QString& nome)
{
    QStringList out;
    const QString zero = dir.file(QStringLiteral("zero-") + nome);
    // Each special file is listed only when its creation succeeds, so the list can hold two, one
    // or no paths; an existing file of the same name makes symlink or mkfifo fail and leaves it
    // out.
    if (::symlink("/dev/zero", QFile::encodeName(zero).constData()) == 0)
        out << zero;
    const QString fila = dir.file(QStringLiteral("fila-") + nome);
    if (::mkfifo(QFile::encodeName(fila).constData(), 0600) == 0)
        out << fila;
    return out;
}

DiscoPequeno::DiscoPequeno(const QString& pasta, int kb) : pasta_(pasta)
{
    QDir().mkpath(pasta_);
    // For kb = 512 the mount option is size=512k.
    const QByteArray opcoes = "size=" + QByteArray::number(kb) + "k";
    // Mounting needs privilege; on failure the folder stays an ordinary directory, montado_ stays
    // false and motivo_ keeps the error text.
    if (::mount("tmpfs", QFile::encodeName(pasta_).constData(), "tmpfs", 0, opcoes.constData()) == 0)
        montado_ = true;
    else
        motivo_ = QStringLiteral("cannot mount a small file system here (%1)").arg(QString::fromLocal8Bit(strerror(errno)));
}

DiscoPequeno::~DiscoPequeno()
{
    // MNT_DETACH unmounts lazily, so a file still open inside does not block it; the tmpfs
    // contents vanish with it.
    if (montado_)
        ::umount2(QFile::encodeName(pasta_).constData(), MNT_DETACH);
}

void DiscoPequeno::enche()
{
    // The filler is a hidden file name, which arquivos() drops from its listing.
    const QByteArray nome = QFile::encodeName(pasta_ + QStringLiteral("/.enche"));
    const int fd = ::open(nome.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // When the file cannot be opened, for example on a read-only mount, nothing is written.
    if (fd < 0)
        return;
    const QByteArray bloco(64 * 1024, 'x');
    // Writes 64 KiB blocks until one comes up short, then halves the block and repeats, 65536,
    // 32768, down to 1 byte, so no free byte is left.
    for (qsizetype n = bloco.size(); n > 0; n /= 2) {
        while (::write(fd, bloco.constData(), size_t(n)) == ssize_t(n)) {
        }
    }
    ::close(fd);
}

// The result of unlink is ignored: emptying a disk that was never filled does nothing.
void DiscoPequeno::esvazia() { ::unlink(QFile::encodeName(pasta_ + QStringLiteral("/.enche")).constData()); }

bool DiscoPequeno::somenteLeitura(bool sim)
{
    const unsigned long flags = MS_REMOUNT | (sim ? MS_RDONLY : 0);
    // Remounts the existing tmpfs with only the read-only flag changed, keeping its files; false
    // when the remount is refused, such as when nothing is mounted there.
    return ::mount("tmpfs", QFile::encodeName(pasta_).constData(), "tmpfs", flags, nullptr) == 0;
}

QStringList DiscoPequeno::arquivos() const
{
    // Sorted by name, so a test can compare the list with a fixed expectation.
    QStringList l = QDir(pasta_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                           QDir::Name);
    l.removeAll(QStringLiteral(".enche"));
    return l;
}

void digitaTeclaATecla(QLineEdit* edit, const QString& teclas, bool apaga, const std::function<void()>& confere)
{
    // Focus is given first, so the field behaves as one the user has entered.
    edit->setFocus();
    for (const QChar tecla : teclas) {
        // One keyClicks per character lets confere check after every key: three checks for "abc",
        // plus one more when apaga is set.
        QTest::keyClicks(edit, QString(tecla));
        confere();
    }
    if (apaga) {
        QTest::keyClick(edit, Qt::Key_Backspace);
        confere();
    }
}

void arrasta(QScrollBar* barra, int posicao)
{
    // With the slider held down, setSliderPosition emits sliderMoved as a mouse drag does, and
    // releasing it ends the drag, instead of a bare value change.
    barra->setSliderDown(true);
    barra->setSliderPosition(posicao);
    barra->setSliderDown(false);
}

int rowsInView(const DataGrid& grid)
{
    // rowAt gives -1 where no row is, so the top is clamped to row 0.
    const int top = std::max(0, grid.rowAt(0));
    const int bottom = grid.rowAt(grid.viewport()->height() - 1);
    // When the viewport's last pixel line lies below the last row, rowAt gives -1 and the row
    // count stands in: 3 rows in a tall grid at the top give 3 - 0 = 3; a partly shown bottom row
    // counts whole.
    return (bottom >= 0 ? bottom + 1 : grid.model() ? grid.model()->rowCount() : 0) - top;
}

QString foreignDatabase(const ScratchDir& dir, const QString& name)
{
    const QString target = dir.file(name);
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    // -bail stops isql at the first failing statement, so the exit code below reports it.
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-bail")});
    if (!isql.waitForStarted(10000))
        throw std::runtime_error("isql-fb does not start");
    isql.write("CREATE DATABASE '" + target.toUtf8()
               + "' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\n"
                 "CREATE TABLE NOTAS (CODIGO INTEGER NOT NULL PRIMARY KEY, TEXTO VARCHAR(40));\n"
                 "INSERT INTO NOTAS VALUES (1, 'de outro programa');\nCOMMIT;\n");
    // Closing standard input lets isql reach the end of its script and exit.
    isql.closeWriteChannel();
    // The merged output carries isql's error messages into the thrown text.
    if (!isql.waitForFinished(60000) || isql.exitCode() != 0)
        throw std::runtime_error("cannot create " + target.toStdString() + ": " + isql.readAll().toStdString());
    return target;
}

OutraEstacaoGravando::OutraEstacaoGravando(const QString& banco,
                                           std::function<void(Connection&, Transaction&)> grava, int ms)
{
    // The thread captures this and writes estado_ and gravou_; the destructor joins it before
    // those members go.
    estacao_ = std::thread([this, banco, grava = std::move(grava), ms] {
        try {
            Connection outra;
            outra.open(banco);
            Transaction tr(outra);
            grava(outra, tr);
            // Set after the statements ran but before the commit, so the constructor returns while
            // the transaction still holds its locks.
            estado_ = 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            tr.commit();
            gravou_ = true;
        } catch (const std::exception&) {
            // Any std::exception from opening, the statements or the commit ends here with gravou_
            // still false.
            estado_ = -1;
        }
    });
    // Polls every 5 ms until the thread reports either the statements ran or a failure; after a
    // failure termina() returns false.
    while (estado_ == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

OutraEstacaoGravando::OutraEstacaoGravando(const QString& banco, const QStringList& comandos, int ms)
    : OutraEstacaoGravando(
          banco,
          [comandos](Connection& outra, Transaction& tr) {
              // The statements run in order inside the one shared transaction.
              for (const QString& c : comandos)
                  execSql(outra, c, {}, &tr);
          },
          ms)
{
}

OutraEstacaoGravando::~OutraEstacaoGravando()
{
    // Joining here keeps the thread from outliving the members it writes.
    termina();
}

bool OutraEstacaoGravando::termina()
{
    // joinable() avoids a second join when termina() already ran; later calls just return the
    // stored result.
    if (estacao_.joinable())
        estacao_.join();
    // Read after the join, so the thread's write is visible here.
    return gravou_;
}

} // namespace testsupport
