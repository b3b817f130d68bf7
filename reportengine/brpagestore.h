#pragma once
// The page store of a preview run and the saved-report file.
//
// The recorded pages of a run are kept one after the other in a TBRStream:
// in memory while it is small, in a temporary file ("BRP...") once it grows
// past the memory limit.  Written to disk unchanged the stream is the
// saved-report file (".BRP").  All numbers are little-endian.
//
//   header, 128 bytes:
//     0  u16 format version (3)        2  u16 40
//     4  u8  reserved                  8  i32 page count
//    16  f64 creation time (days since 30/12/1899, fraction = time of day)
//    25  u8  compression (1: page contents coded by TBRCompress, 0: raw)
//    every other byte is zero
//   then one record per page, in page order:
//     0  u32 page number (from 1)
//     4  u32 offset of the next record (the first byte after this one)
//     8  the recorded page (brcanvas.h); compressed: u32 length of the
//        page, then the coded bits
//   8+n  u32 offset of this record's start
//
// Files of an older writer with a 124-byte header (page count at 8,
// creation time at 12, compression at 21) are read too.  Loading checks the
// whole chain of records before anything is replaced: a damaged, truncated
// or foreign file is refused with EBRError.

#include "brcanvas.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>

class QFile;
class QIODevice;
class QTreeWidget;
class QTreeWidgetItem;

// A seekable byte stream in memory, spilling into a temporary file, or
// reading a saved file.  Every operation holds the stream's lock.
class TBRStream {
public:
    explicit TBRStream(qint64 memoryLimit = 250000);
    // Opens a saved file read-only; throws EBRError when it cannot be opened.
    static std::unique_ptr<TBRStream> CreateFromFile(const QString& fileName);
    ~TBRStream(); // a temporary file is removed

    // Bytes read (0 at the end).
    qint64 Read(char* data, qint64 count);
    // Throws EBRError when the bytes cannot be written.
    void Write(const char* data, qint64 count);
    bool Seek(qint64 position);
    qint64 Position() const;
    qint64 Size() const;

    bool InMemory() const { return inMemory_; }
    qint64 MemoryLimit() const { return limit_; }
    // The temporary file in use, or empty.
    QString TempFileName() const;
    QRecursiveMutex& Lock() const { return lock_; }

private:
    TBRStream(std::unique_ptr<QFile> file);
    void spill();

    mutable QRecursiveMutex lock_;
    QByteArray memory_;
    qint64 position_ = 0;
    std::unique_ptr<QFile> file_;
    bool temporary_ = false;
    bool inMemory_ = true;
    qint64 limit_ = 0;
};

// The adaptive splay-tree byte coder of compressed pages.  One coder codes
// or expands one page; the model starts afresh with every coder.  Bits are
// filled from the least significant end of each byte.
class TBRCompress {
public:
    // Codes into `out` (appending).
    explicit TBRCompress(QByteArray* out);
    // Expands from `in`, starting at `offset`.
    TBRCompress(const QByteArray& in, int offset);
    ~TBRCompress(); // a compressing coder writes its last, partly filled byte

    void Compress(quint8 b);
    // False when the coded bits run out or do not stand for a byte.
    bool Expand(quint8& b);
    // Levels between the root and the leaf of `b` in the current tree.
    int Depth(quint8 b) const;

    static QByteArray CompressBytes(const QByteArray& data);
    // The `length` bytes coded in `coded`, or nothing when they are damaged.
    static std::optional<QByteArray> ExpandBytes(const QByteArray& coded, qint64 length);

private:
    void init();
    void splay(int b);
    void emitBit(bool one);

    quint16 left_[256];
    quint16 right_[256];
    quint8 up_[513];
    int bitPos_ = 0;
    quint8 buffer_ = 0;
    bool compress_;
    QByteArray* out_ = nullptr;
    const QByteArray* in_ = nullptr;
    int inPos_ = 0;
};

struct TBROutlineEntry {
    QString Text;
    int Level = 0;
    QRect Rect;
    int Page = 0;
    int Id = 0;
};

// Outline entries of a report's pages and the tree view that shows them.
class TBROutline {
public:
    void Clear() { entries_.clear(); }
    void Add(const TBROutlineEntry& entry) { entries_.append(entry); }
    const QList<TBROutlineEntry>& Entries() const { return entries_; }
    // Fills the tree: an entry not deeper than the previous one follows the
    // last node of its level, a deeper one goes under the last node one
    // level up.  Each item keeps its entry's identifier (Qt::UserRole).
    void FillTree(QTreeWidget* tree) const;
    // The rectangle and page of the entry with `id`.
    bool Find(int id, QRect* rect, int* page) const;

private:
    QList<TBROutlineEntry> entries_;
};

class TBRPageList {
public:
    static constexpr quint16 kFormatVersion = 3;
    static constexpr int kHeaderSize = 128;
    static constexpr int kOldHeaderSize = 124;
    // The largest recorded page, and the largest page record, raw or coded
    // (limits of reading a file; the store writes nothing larger).
    static constexpr qint64 kMaxPageBytes = qint64(256) << 20;
    static constexpr qint64 kMaxRecordBytes = qint64(512) << 20;

    TBRPageList();
    ~TBRPageList();
    TBRPageList(const TBRPageList&) = delete;
    TBRPageList& operator=(const TBRPageList&) = delete;

    // A new empty store (any previous one is freed).
    void Start(qint64 memoryLimit);
    // Throws EBRError when the store cannot be written.
    void AddPage(const TBRRecordedPage& page);
    // Page n (1-based), or nothing outside the stored range or when the
    // stored bytes are damaged.
    std::optional<TBRRecordedPage> GetPage(int n) const;
    // Frees the store (removing its temporary file); no pages.
    void Clear();
    // Writes the final page count into the header.
    void Finish();
    // Writes the whole store to `fileName`; an empty store gives a file of
    // no pages.  The file appears only when complete; throws EBRError.
    void SaveToFile(const QString& fileName) const;
    // Replaces the store with a saved file after checking all of it; on any
    // fault throws EBRError and leaves the current pages as they were.
    void LoadFromFile(const QString& fileName);

    int PageCount() const { return pageCount_; }
    bool Compression = false;
    // Creation time of the store, from its header (invalid before the first
    // page).
    QDateTime CreationTime() const;
    TBRStream* Stream() const { return stream_.get(); }
    int HeaderSize() const { return headerSize_; }
    TBROutline& Outline() { return outline_; }

private:
    QByteArray header(int pageCount, double created, bool compressed) const;
    void reset(std::unique_ptr<TBRStream> stream);

    mutable QRecursiveMutex lock_;
    std::unique_ptr<TBRStream> stream_;
    QList<qint64> records_; // start of each page's record
    int pageCount_ = 0;
    int headerSize_ = kHeaderSize;
    double created_ = 0;
    bool compressed_ = false; // how the stored pages are kept
    qint64 end_ = 0;          // end of the last whole record
    bool readOnly_ = false;   // a loaded file
    TBROutline outline_;
};

// Days since 30/12/1899 with the time of day as the fraction, and back.
double brDateTimeToDays(const QDateTime& t);
QDateTime brDaysToDateTime(double days);
