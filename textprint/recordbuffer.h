#pragma once
// The record buffer of a text print job: one string per placement, kept
// sorted without regard to case, duplicates accepted.
//
//   1-4   page   (4 digits)      11-13 font code (3 digits, "000" for boxes)
//   5-7   line   (3 digits)      14    type: T text, B box letters, C codes
//   8-10  column (3 digits)      15-   text
//
// The sort therefore orders records by page, line, column, font code, type
// and text, which is the order output and preview walk them in.

#include <QString>
#include <QStringList>
#include <utility>

namespace textprint {

constexpr int kMaxPage = 9999;
constexpr int kMaxLineOrColumn = 999;

struct Record {
    int page = 0;
    int line = 0;
    int column = 0;
    int font = 0;
    QChar type;
    QString text;
};

QString formatRecord(int page, int line, int column, int font, QChar type, const QString& text);
// Reads a record; false when it does not follow the layout (digits in
// 1-13, type T, B or C, and for C a valid code list).
bool parseRecord(const QString& s, Record* r);

class RecordBuffer {
public:
    void add(const QString& record);
    // Replaces the contents with `records`, sorted.
    void assign(QStringList records);
    void clear() { list_.clear(); }

    int count() const { return int(list_.size()); }
    bool isEmpty() const { return list_.isEmpty(); }
    const QString& at(int i) const { return list_.at(i); }
    const QStringList& records() const { return list_; }

    // Page number of the last record (0 when empty).
    int lastPage() const;
    // Index range [first, end) of the records of one page.
    std::pair<int, int> pageRange(int page) const;
    // Records whose page lies in [first, last].
    int countInRange(int first, int last) const;

private:
    QStringList list_;
};

} // namespace textprint
