/*
 * Records report pages one after another in a seekable stream, reads them back, and saves or loads
 * them as a file. TBRStream holds the bytes in memory until they pass a limit, then moves them to
 * a temporary file. When compression is on, TBRCompress codes each page with an adaptive
 * splay-tree bit code. A store is a header (version, page count at offset 8, creation time as days
 * since 1899-12-30, compression flag) followed by records. Each record holds its page number, its
 * end offset, the payload and its own start. The page list's lock is always taken before the
 * stream's.
 */
#include "brpagestore.h"

#include "arquivoexterno.h"
#include "brglobals.h"
#include "gravacaosegura.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTreeWidget>
#include <QtEndian>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {
// Size of the pieces in which SaveToFile copies the stream.
constexpr qint64 kCopyBlock = 10240;

// Little-endian with no bounds check: the array must hold four bytes from that offset.
quint32 u32At(const QByteArray& b, qint64 at) { return qFromLittleEndian<quint32>(b.constData() + at); }

void putU32(QByteArray& b, qint64 at, quint32 v) { qToLittleEndian<quint32>(v, b.data() + at); }

QByteArray u32Bytes(quint32 v)
{
    QByteArray b(4, '\0');
    putU32(b, 0, v);
    return b;
}

// Every load failure goes through here, so each message names the file.
[[noreturn]] void damaged(const QString& fileName, const QString& what)
{
    throw EBRError(QStringLiteral("O arquivo %1 não é um relatório gravado legível: %2").arg(fileName, what));
}
} // namespace

double brDateTimeToDays(const QDateTime& t)
{
    const QDate epoch(1899, 12, 30);
    return double(epoch.daysTo(t.date())) + t.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime brDaysToDateTime(double days)
{
    // Flooring keeps the fraction non-negative before the epoch. For example, -0.25 gives whole -1
    // and fraction 0.75, which is 1899-12-29 18:00.
    const qint64 whole = qint64(std::floor(days));
    const int msecs = int(std::llround((days - double(whole)) * 86400000.0));
    return QDateTime(QDate(1899, 12, 30).addDays(whole), QTime(0, 0)).addMSecs(msecs);
}

// ================================================================ TBRStream

TBRStream::TBRStream(qint64 memoryLimit) : limit_(memoryLimit) {}

// A stream opened on a file starts in file mode with no memory limit, and it is not marked
// temporary.
TBRStream::TBRStream(std::unique_ptr<QFile> file) : file_(std::move(file)), inMemory_(false), limit_(0) {}

std::unique_ptr<TBRStream> TBRStream::CreateFromFile(const QString& fileName)
{
    // Only a regular file: a pipe would hold the opening, a device has no
    // size to check the records against.
    auto file = std::make_unique<QFile>();
    const arquivoexterno::Resultado r = arquivoexterno::abre(fileName, *file);
    if (!r.ok())
        throw EBRError(QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(fileName, r.motivo));
    return std::unique_ptr<TBRStream>(new TBRStream(std::move(file)));
}

TBRStream::~TBRStream()
{
    // Only a spill file made by this stream is deleted; a report file opened by CreateFromFile
    // stays on disk.
    if (file_ && temporary_) {
        file_->close();
        file_->remove();
    }
}

// Empty while the bytes are still in memory, and for a stream opened on an existing file.
QString TBRStream::TempFileName() const
{
    QMutexLocker guard(&lock_);
    return temporary_ && file_ ? file_->fileName() : QString();
}

qint64 TBRStream::Read(char* data, qint64 count)
{
    QMutexLocker guard(&lock_);
    if (count <= 0)
        return 0;
    if (inMemory_) {
        // Reading at or past the end copies nothing and returns 0. After a Seek, position_ may lie
        // beyond the array.
        const qint64 n = qBound<qint64>(0, memory_.size() - position_, count);
        if (n > 0)
            std::memcpy(data, memory_.constData() + position_, size_t(n));
        position_ += n;
        return n;
    }
    const qint64 n = file_->read(data, count);
    // A read error is reported as 0 bytes, the same as end of file.
    return n < 0 ? 0 : n;
}

void TBRStream::Write(const char* data, qint64 count)
{
    QMutexLocker guard(&lock_);
    if (count <= 0)
        return;
    if (inMemory_) {
        // A write past the end grows the array to cover it. Once the size exceeds limit_, every
        // byte moves to a temporary file, and later writes go there.
        const qint64 end = position_ + count;
        if (end > memory_.size())
            memory_.resize(end);
        std::memcpy(memory_.data() + position_, data, size_t(count));
        position_ = end;
        if (memory_.size() > limit_)
            spill();
        return;
    }
    // Flushed at once: a buffered write that failed later would go unseen.
    if (!file_->isWritable() || file_->write(data, count) != count || !file_->flush())
        throw EBRError(QStringLiteral("Não foi possível gravar as páginas do relatório em %1: %2")
                           .arg(file_->fileName(), gravacao::causa(file_->error(), file_->fileName())));
}

// Copies the whole buffer to a new temporary file and seeks it to position_, so reading and
// writing continue where they were. The stream switches to file mode only after the copy has
// succeeded. On failure the partial file is removed and the memory kept.
void TBRStream::spill()
{
    const QString folder = QDir::tempPath();
    if (folder.isEmpty())
        throw EBRError(QStringLiteral("Não foi possível criar o arquivo temporário das páginas do relatório: "
                                      "não há pasta para arquivos temporários"));
    auto temp = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/BRPXXXXXX.tmp"));
    temp->setAutoRemove(false); // removed by this stream, also when it was reopened
    if (!temp->open())
    {
        // errno is taken before QFileInfo runs, since that could overwrite it. A missing folder,
        // or a path that is not a folder, gets its own code instead.
        const int e = errno;
        const QFileInfo pasta(folder);
        const int codigo = !pasta.exists() ? ENOENT : !pasta.isDir() ? ENOTDIR : e;
        throw EBRError(QStringLiteral("Não foi possível criar o arquivo temporário das páginas do relatório em %1: %2")
                           .arg(folder, gravacao::causa(codigo, folder)));
    }
    const bool written = temp->write(memory_) == memory_.size() && temp->flush();
    if (!written || !temp->seek(position_)) {
        const QString error = gravacao::causa(temp->error(), temp->fileName());
        temp->close();
        temp->remove();
        throw EBRError(QStringLiteral("Não foi possível gravar as páginas do relatório em %1: %2")
                           .arg(temp->fileName(), error));
    }
    file_ = std::move(temp);
    temporary_ = true;
    inMemory_ = false;
    // From here on, Size and Position come from the file.
    memory_ = QByteArray();
}

bool TBRStream::Seek(qint64 position)
{
    QMutexLocker guard(&lock_);
    if (position < 0)
        return false;
    // Seeking past the end is allowed in memory; the next Write grows the array up to it.
    if (inMemory_) {
        position_ = position;
        return true;
    }
    return file_->seek(position);
}

qint64 TBRStream::Position() const
{
    QMutexLocker guard(&lock_);
    return inMemory_ ? position_ : file_->pos();
}

qint64 TBRStream::Size() const
{
    QMutexLocker guard(&lock_);
    return inMemory_ ? memory_.size() : file_->size();
}

// ================================================================ TBRCompress

namespace {
// Bits fill each output byte starting from the least significant one.
constexpr quint8 kMask[8] = {1, 2, 4, 8, 16, 32, 64, 128};
}

// bitPos_ 0 means the next bit goes into the lowest position of an empty buffer.
TBRCompress::TBRCompress(QByteArray* out) : compress_(true), out_(out)
{
    init();
    bitPos_ = 0;
}

// bitPos_ 7 makes the first Expand load a fresh byte from offset.
TBRCompress::TBRCompress(const QByteArray& in, int offset) : compress_(false), in_(&in), inPos_(offset)
{
    init();
    bitPos_ = 7;
}

// Appends the last, partly filled byte, whose unused high bits stay 0. The coded output is
// complete only after destruction.
TBRCompress::~TBRCompress()
{
    if (compress_ && bitPos_ != 0)
        out_->append(char(buffer_));
}

// Builds a complete binary tree in heap order: node i has children 2i+1 and 2i+2 and parent
// (i-1)/2. Nodes 0..255 are internal, leaves 256..511 stand for bytes 0..255, and 512 is an extra
// leaf. Parents are always internal, so they fit in quint8. At the start, byte 0 (node 256) is 8
// edges deep and byte 255 (node 511) is 9 deep.
void TBRCompress::init()
{
    up_[0] = 0;
    for (int i = 1; i <= 512; ++i)
        up_[i] = quint8((i - 1) / 2);
    for (int i = 0; i <= 255; ++i) {
        left_[i] = quint16(2 * i + 1);
        right_[i] = quint16(2 * i + 2);
    }
    buffer_ = 0;
}

// Semi-splays from the leaf of b toward the root. While the node a has a grandparent d, a trades
// places with its parent's sibling x, rises one level, and the walk continues from d. Bytes coded
// often thus get shorter codes. Encoder and decoder call this after every byte, which keeps their
// trees identical.
void TBRCompress::splay(int b)
{
    int a = b + 256;
    int c;
    do {
        c = up_[a];
        // When c is 0, a is a child of the root (up_[0] is 0), so there is nothing to swap and the
        // loop ends.
        if (c != 0) {
            const int d = up_[c];
            int x = left_[d];
            if (c == x) {
                x = right_[d];
                right_[d] = quint16(a);
            } else {
                left_[d] = quint16(a);
            }
            if (a == left_[c])
                left_[c] = quint16(x);
            else
                right_[c] = quint16(x);
            up_[a] = quint8(d);
            up_[x] = quint8(c);
            a = d;
        } else {
            a = c;
        }
    } while (a != 0);
}

void TBRCompress::emitBit(bool one)
{
    if (one)
        buffer_ |= kMask[bitPos_];
    if (bitPos_ == 7) {
        out_->append(char(buffer_));
        bitPos_ = 0;
        buffer_ = 0;
    } else {
        ++bitPos_;
    }
}

void TBRCompress::Compress(quint8 b)
{
    // A path from a leaf passes each of the 256 internal nodes at most once, so it has at most 256
    // edges.
    bool bits[520];
    int n = 0;
    int a = b + 256;
    do {
        const int c = up_[a];
        // A right child gives 1 and a left child 0. Bits are collected from the leaf upward and
        // emitted from the root down, which is the order the decoder descends in.
        bits[n++] = right_[c] == a;
        a = c;
    } while (a != 0);
    while (n > 0)
        emitBit(bits[--n]);
    splay(b);
}

// Descends from the root one input bit at a time until a leaf (node 256 or above) is reached.
// Returns false when the input runs out in the middle of a code.
bool TBRCompress::Expand(quint8& b)
{
    int a = 0;
    while (a < 256) {
        if (bitPos_ == 7) {
            if (inPos_ >= in_->size())
                return false;
            buffer_ = quint8(in_->at(inPos_++));
            bitPos_ = 0;
        } else {
            ++bitPos_;
        }
        a = (buffer_ & kMask[bitPos_]) ? right_[a] : left_[a];
    }
    if (a > 511)
        return false; // the one leaf that stands for no byte
    splay(a - 256);
    b = quint8(a - 256);
    return true;
}

// Counts the edges from the byte's leaf to the root, which is the length in bits of its current
// code.
int TBRCompress::Depth(quint8 b) const
{
    int depth = 0;
    for (int a = b + 256; a != 0; a = up_[a])
        ++depth;
    return depth;
}

QByteArray TBRCompress::CompressBytes(const QByteArray& data)
{
    QByteArray out;
    out.reserve(data.size() / 2 + 16);
    {
        // The coder lives in its own scope so that its destructor appends the last partial byte
        // before out is returned.
        TBRCompress coder(&out);
        for (char c : data)
            coder.Compress(quint8(c));
    }
    return out;
}

// The coded bytes do not record their length, so the caller supplies the original byte count. Any
// failure gives nullopt, never a partial result.
std::optional<QByteArray> TBRCompress::ExpandBytes(const QByteArray& coded, qint64 length)
{
    // Every byte takes at least one bit.
    if (length < 0 || length > TBRPageList::kMaxPageBytes || length > qint64(coded.size()) * 8)
        return std::nullopt;
    QByteArray out(int(length), Qt::Uninitialized);
    TBRCompress coder(coded, 0);
    for (qint64 i = 0; i < length; ++i) {
        quint8 b;
        if (!coder.Expand(b))
            return std::nullopt;
        out[int(i)] = char(b);
    }
    return out;
}

// ================================================================ TBROutline

void TBROutline::FillTree(QTreeWidget* tree) const
{
    if (!tree)
        return;
    // Each entry's Level, clamped to 0..31, gives its depth, and last[] holds the most recent item
    // at every level.
    constexpr int kLevels = 32;
    tree->setUpdatesEnabled(false);
    tree->clear();
    QTreeWidgetItem* last[kLevels] = {};
    int previous = -1;
    for (const TBROutlineEntry& e : entries_) {
        const int level = qBound(0, e.Level, kLevels - 1);
        QTreeWidgetItem* parent = nullptr;
        // At the same or a shallower level, the item becomes a sibling of the last item at that
        // level. At a deeper level, it becomes a child of the last item one level up, or goes to
        // the top when there is none. Levels 0,1,1,0,1 give A, then B and C under A, then D at the
        // top and E under D.
        if (previous < 0 || level <= previous)
            parent = last[level] ? last[level]->parent() : (level > 0 ? last[level - 1] : nullptr);
        else
            parent = level > 0 ? last[level - 1] : nullptr;
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, e.Text);
        item->setData(0, Qt::UserRole, e.Id);
        last[level] = item;
        // Clearing the deeper levels stops a later entry from attaching under an item of an
        // earlier branch.
        for (int deeper = level + 1; deeper < kLevels; ++deeper)
            last[deeper] = nullptr;
        previous = level;
    }
    tree->setUpdatesEnabled(true);
}

// The first entry with the id wins, and either out-pointer may be null.
bool TBROutline::Find(int id, QRect* rect, int* page) const
{
    for (const TBROutlineEntry& e : entries_)
        if (e.Id == id) {
            if (rect)
                *rect = e.Rect;
            if (page)
                *page = e.Page;
            return true;
        }
    return false;
}

// ================================================================ TBRPageList

TBRPageList::TBRPageList() = default;
TBRPageList::~TBRPageList() = default;

// Every byte is zero except the version at 0, a fixed 16-bit value at 2, the page count at 8, the
// creation days at 16 and the compression flag at 25.
QByteArray TBRPageList::header(int pageCount, double created, bool compressed) const
{
    QByteArray h(kHeaderSize, '\0');
    qToLittleEndian<quint16>(kFormatVersion, h.data());
    qToLittleEndian<quint16>(40, h.data() + 2);
    qToLittleEndian<qint32>(pageCount, h.data() + 8);
    qToLittleEndian<double>(created, h.data() + 16);
    h[25] = compressed ? 1 : 0;
    return h;
}

// Assigning the stream destroys the previous one, which deletes its temporary file if it had one.
// Every other field returns to the empty, writable state.
void TBRPageList::reset(std::unique_ptr<TBRStream> stream)
{
    QMutexLocker guard(&lock_);
    stream_ = std::move(stream);
    records_.clear();
    pageCount_ = 0;
    headerSize_ = kHeaderSize;
    created_ = 0;
    compressed_ = false;
    end_ = 0;
    readOnly_ = false;
    outline_.Clear();
}

void TBRPageList::Start(qint64 memoryLimit) { reset(std::make_unique<TBRStream>(memoryLimit)); }

void TBRPageList::Clear() { reset(nullptr); }

void TBRPageList::AddPage(const TBRRecordedPage& page)
{
    QMutexLocker guard(&lock_);
    // A store used without Start gets an in-memory stream that spills after 250000 bytes.
    if (!stream_)
        Start(250000);
    QMutexLocker streamGuard(&stream_->Lock());
    // The first page writes the header with count 1 and fixes the compression mode from
    // Compression. Later changes to Compression do not affect this store until it is reset.
    if (pageCount_ == 0) {
        created_ = brDateTimeToDays(QDateTime::currentDateTime());
        compressed_ = Compression;
        const QByteArray h = header(1, created_, compressed_);
        stream_->Seek(0);
        stream_->Write(h.constData(), h.size());
        headerSize_ = kHeaderSize;
        end_ = kHeaderSize;
    }
    if (page.bytes().size() > kMaxPageBytes)
        throw EBRError(QStringLiteral("Page %1 is too large for the page store").arg(pageCount_ + 1));
    const qint64 start = end_;
    // The payload is the page bytes or, when compressed, the original length followed by the coded
    // bytes. Example: an uncompressed 100-byte page starting at 128 ends at 128 + 8 + 100 + 4 =
    // 240, and its record holds 240 and 128.
    QByteArray record = u32Bytes(quint32(pageCount_ + 1)) + u32Bytes(0);
    if (compressed_) {
        record += u32Bytes(quint32(page.bytes().size()));
        record += TBRCompress::CompressBytes(page.bytes());
    } else {
        record += page.bytes();
    }
    if (record.size() - 8 > kMaxRecordBytes)
        throw EBRError(QStringLiteral("Page %1 is too large for the page store").arg(pageCount_ + 1));
    // Offsets are stored in 32 bits, so no record may end past 0xFFFFFFFF.
    const qint64 end = start + record.size() + 4;
    if (end > qint64(0xFFFFFFFFu))
        throw EBRError(QStringLiteral("The page store is full"));
    putU32(record, 4, quint32(end));
    record += u32Bytes(quint32(start));
    // GetPage and SaveToFile move the stream position, so each record is written at end_
    // explicitly.
    stream_->Seek(start);
    stream_->Write(record.constData(), record.size());
    // Only a record written whole counts.
    end_ = end;
    records_.append(start);
    ++pageCount_;
}

// n is 1-based. The record must carry n and a length that fits both the limit and the stream, and
// compressed payloads must expand. Any mismatch gives nullopt.
std::optional<TBRRecordedPage> TBRPageList::GetPage(int n) const
{
    QMutexLocker guard(&lock_);
    if (!stream_ || n < 1 || n > records_.size())
        return std::nullopt;
    QMutexLocker streamGuard(&stream_->Lock());
    const qint64 start = records_[n - 1];
    QByteArray head(8, '\0');
    if (!stream_->Seek(start) || stream_->Read(head.data(), 8) != 8 || u32At(head, 0) != quint32(n))
        return std::nullopt;
    // End offset minus start minus the 8-byte head and the 4-byte trailer, as in 240 - 128 - 12 =
    // 100.
    const qint64 length = qint64(u32At(head, 4)) - start - 12;
    if (length < 0 || length > kMaxRecordBytes || start + 12 + length > stream_->Size())
        return std::nullopt;
    QByteArray payload(int(length), Qt::Uninitialized);
    if (stream_->Read(payload.data(), length) != length)
        return std::nullopt;
    if (!compressed_)
        return TBRRecordedPage(payload);
    if (payload.size() < 4)
        return std::nullopt;
    auto bytes = TBRCompress::ExpandBytes(payload.mid(4), u32At(payload, 0));
    if (!bytes)
        return std::nullopt;
    return TBRRecordedPage(*bytes);
}

// Overwrites the 1 written with the first page with the real count, then returns the position to
// end_ so appending can continue. A loaded file keeps its own count.
void TBRPageList::Finish()
{
    QMutexLocker guard(&lock_);
    if (!stream_ || pageCount_ == 0 || readOnly_)
        return;
    QMutexLocker streamGuard(&stream_->Lock());
    stream_->Seek(8);
    const QByteArray count = u32Bytes(quint32(pageCount_));
    stream_->Write(count.constData(), 4);
    stream_->Seek(end_);
}

QDateTime TBRPageList::CreationTime() const
{
    QMutexLocker guard(&lock_);
    // Invalid until a page is added or a file is loaded.
    return pageCount_ > 0 || readOnly_ ? brDaysToDateTime(created_) : QDateTime();
}

void TBRPageList::SaveToFile(const QString& fileName) const
{
    QMutexLocker guard(&lock_);
    gravacao::ArquivoNovo out(fileName);
    auto falhou = [&] {
        throw EBRError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(fileName, out.causa()));
    };
    if (!out.abre())
        falhou();
    bool ok = true;
    // An empty store saves a header alone, with count 0 and creation time 0.
    if (!stream_ || (pageCount_ == 0 && !readOnly_)) {
        ok = out.grava(header(0, 0, Compression));
    } else {
        QMutexLocker streamGuard(&stream_->Lock());
        // The position is restored both after the copy and when a read fails.
        const qint64 back = stream_->Position();
        stream_->Seek(0);
        QByteArray block(int(kCopyBlock), Qt::Uninitialized);
        qint64 copied = 0;
        // Copies [0, end_) in kCopyBlock pieces; anything past end_ is never saved.
        while (ok && copied < end_) {
            const qint64 n = stream_->Read(block.data(), qMin<qint64>(kCopyBlock, end_ - copied));
            if (n <= 0) {
                stream_->Seek(back);
                out.cancela();
                throw EBRError(QStringLiteral("Não foi possível gravar o arquivo %1: as páginas do relatório "
                                              "não puderam ser lidas")
                                   .arg(fileName));
            }
            // The header always carries the count of the pages copied.
            if (copied == 0 && n >= 12)
                putU32(block, 8, quint32(pageCount_));
            // Because the count is patched only in the copy, a store saved before Finish still
            // gets the right count, while the stream itself is left unchanged.
            ok = out.grava(block.constData(), n);
            copied += n;
        }
        stream_->Seek(back);
    }
    if (!ok || !out.conclui())
        falhou();
}

// Reads and checks the whole file before touching the store, so any problem throws through damaged
// and leaves the current pages as they were. Only then does the file's stream replace the current
// one, read-only.
void TBRPageList::LoadFromFile(const QString& fileName)
{
    std::unique_ptr<TBRStream> in = TBRStream::CreateFromFile(fileName);
    const qint64 size = in->Size();
    // Every size comes from the file: checked against the file's size and
    // the limits before anything is allocated.
    auto readAt = [&](qint64 at, qint64 count) {
        // An empty result marks failure. Every caller asks for at least 4 bytes, so an empty
        // result is never a real read.
        if (at < 0 || count <= 0 || count > kMaxRecordBytes || at > size || count > size - at)
            return QByteArray();
        QByteArray b(count, Qt::Uninitialized);
        if (!in->Seek(at) || in->Read(b.data(), count) != count)
            return QByteArray();
        return b;
    };
    if (size < kOldHeaderSize)
        damaged(fileName, QStringLiteral("o arquivo é curto demais"));
    // Reads kHeaderSize bytes, or the whole file when it is no longer than that, so a 124-byte
    // file yields only the older header.
    const QByteArray head = readAt(0, qMin<qint64>(size, kHeaderSize));
    if (head.size() < kOldHeaderSize)
        damaged(fileName, QStringLiteral("o cabeçalho não pode ser lido"));
    const quint16 version = qFromLittleEndian<quint16>(head.constData());
    if (version < 1 || version > kFormatVersion)
        damaged(fileName, QStringLiteral("versão de formato desconhecida %1").arg(version));
    const qint32 count = qint32(u32At(head, 8));
    // Each record takes at least 12 bytes of head and trailer, so a larger count cannot fit and is
    // rejected before any record is read.
    if (count < 0 || qint64(count) * 12 > size)
        damaged(fileName, QStringLiteral("número de páginas errado %1").arg(count));

    // The header is 128 bytes, or 124 in files of an older writer: the
    // first record must start right after it.
    auto recordFits = [&](qint64 at) {
        // A record fits when it carries page number 1, ends within the file at least 16 bytes on,
        // and its last 4 bytes point back to at.
        const QByteArray r = readAt(at, 8);
        if (r.isEmpty() || u32At(r, 0) != 1)
            return false;
        const qint64 next = u32At(r, 4);
        if (next < at + 16 || next > size)
            return false;
        const QByteArray back = readAt(next - 4, 4);
        return !back.isEmpty() && u32At(back, 0) == quint32(at);
    };
    int headerSize;
    // With no pages, the file must be exactly a header of either size. Otherwise the newer size is
    // tried first.
    if (count == 0) {
        if (size != kHeaderSize && size != kOldHeaderSize)
            damaged(fileName, QStringLiteral("dados inesperados depois do cabeçalho"));
        headerSize = int(size);
    } else if (recordFits(kHeaderSize)) {
        headerSize = kHeaderSize;
    } else if (recordFits(kOldHeaderSize)) {
        headerSize = kOldHeaderSize;
    } else {
        damaged(fileName, QStringLiteral("a página 1 está danificada"));
    }
    const bool old = headerSize == kOldHeaderSize;
    // The older layout keeps the compression flag at 21 and the creation time at 12, instead of 25
    // and 16.
    const quint8 compression = quint8(head.at(old ? 21 : 25));
    if (compression > 1)
        damaged(fileName, QStringLiteral("compressão desconhecida %1").arg(compression));
    const double created = qFromLittleEndian<double>(head.constData() + (old ? 12 : 16));

    QList<qint64> records;
    qint64 at = headerSize;
    // Each record must carry the next page number, end within the file, stay within
    // kMaxRecordBytes, point back to its own start, expand if compressed and form a well-formed
    // page. Its end is where the next record starts.
    for (int page = 1; page <= count; ++page) {
        const QByteArray r = readAt(at, 8);
        const qint64 next = r.isEmpty() ? 0 : qint64(u32At(r, 4));
        if (r.isEmpty() || u32At(r, 0) != quint32(page) || next < at + 16 || next > size)
            damaged(fileName, QStringLiteral("a página %1 está danificada ou falta").arg(page));
        if (next - at - 8 > kMaxRecordBytes)
            damaged(fileName, QStringLiteral("a página %1 é grande demais").arg(page));
        const QByteArray body = readAt(at + 8, next - at - 8);
        if (body.isEmpty() || u32At(body, body.size() - 4) != quint32(at))
            damaged(fileName, QStringLiteral("a página %1 está danificada").arg(page));
        QByteArray bytes = body.left(body.size() - 4);
        if (compression) {
            // Checked here so that an oversized length is reported as too large rather than as
            // impossible to decompress.
            if (u32At(bytes, 0) > quint32(kMaxPageBytes))
                damaged(fileName, QStringLiteral("a página %1 é grande demais").arg(page));
            auto expanded = TBRCompress::ExpandBytes(bytes.mid(4), u32At(bytes, 0));
            if (!expanded)
                damaged(fileName, QStringLiteral("a página %1 não pode ser descompactada").arg(page));
            bytes = *expanded;
        }
        if (!TBRRecordedPage(bytes).isWellFormed())
            damaged(fileName, QStringLiteral("a página %1 está danificada").arg(page));
        records.append(at);
        at = next;
    }
    // The last record must end exactly at the end of the file.
    if (at != size)
        damaged(fileName, QStringLiteral("dados inesperados depois da página %1").arg(count));

    QMutexLocker guard(&lock_);
    stream_ = std::move(in);
    records_ = records;
    pageCount_ = count;
    headerSize_ = headerSize;
    created_ = created;
    compressed_ = compression != 0;
    Compression = compressed_;
    end_ = size;
    // Being read-only makes Finish leave the file's count alone, and lets CreationTime report the
    // file's time even with no pages.
    readOnly_ = true;
    outline_.Clear();
}
