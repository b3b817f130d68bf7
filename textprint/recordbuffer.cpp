/*
 * Builds, reads and stores the fixed-width placement records of a print job. formatRecord writes
 * the numeric fields as zero-padded digits, so comparing strings without regard to case also
 * orders records by number. RecordBuffer keeps its list sorted under that same comparison. add
 * inserts at the sorted position, and assign sorts a whole list at once. pageRange and
 * countInRange then find a page's records by binary search on the four-digit page prefix.
 */
#include "recordbuffer.h"

#include "printermodel.h"

#include <algorithm>

namespace textprint {
namespace {

bool lessRecord(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; }

// Reads `n` decimal digits of `s` starting at `from`. A non-digit sets *ok to false and returns 0.
// *ok is never set back to true, so the caller starts it at true, and one failure in a series of
// calls stays visible. The caller must make sure that `from + n` lies within `s`.
int digits(QStringView s, int from, int n, bool* ok)
{
    int v = 0;
    for (int i = from; i < from + n; ++i) {
        const char16_t c = s[i].unicode();
        if (c < '0' || c > '9') {
            *ok = false;
            return 0;
        }
        v = v * 10 + (c - '0');
    }
    return v;
}

// Pads the page to four digits, so that 7 gives "0007" and the prefix comparison in pageRange
// agrees with numeric order for pages 0 to 9999.
QString pageKey(int page) { return QStringLiteral("%1").arg(page, 4, 10, QLatin1Char('0')); }

} // namespace

QString formatRecord(int page, int line, int column, int font, QChar type, const QString& text)
{
    QString s;
    s.reserve(14 + text.size());
    // Writes exactly `width` digits, with the lowest digit last. put(7, 3) gives "007". Digits
    // above the width are dropped, so put(12345, 4) gives "2345".
    auto put = [&s](int v, int width) {
        char buf[8];
        for (int i = width - 1; i >= 0; --i) {
            buf[i] = char('0' + v % 10);
            v /= 10;
        }
        s.append(QLatin1String(buf, width));
    };
    put(page, 4);
    put(line, 3);
    put(column, 3);
    put(font, 3);
    s.append(type);
    s.append(text);
    return s;
}

bool parseRecord(const QString& s, Record* r)
{
    // Fourteen characters is the shortest record: 13 digits plus the type, with an empty text.
    if (s.size() < 14)
        return false;
    bool ok = true;
    r->page = digits(s, 0, 4, &ok);
    r->line = digits(s, 4, 3, &ok);
    r->column = digits(s, 7, 3, &ok);
    r->font = digits(s, 10, 3, &ok);
    if (!ok || r->font > 255)
        return false;
    // The type is upper-cased before the check, so 't' is accepted and stored as 'T'.
    r->type = s.at(13).toUpper();
    if (r->type != QLatin1Char('T') && r->type != QLatin1Char('B') && r->type != QLatin1Char('C'))
        return false;
    r->text = s.mid(14);
    if (r->type == QLatin1Char('C') && !parseCodes(r->text))
        return false;
    return true;
}

void RecordBuffer::add(const QString& record)
{
    // Placements mostly arrive in order: try the end first.
    if (list_.isEmpty() || !lessRecord(record, list_.constLast())) {
        list_.append(record);
        return;
    }
    // upper_bound puts the record after any records that compare equal, so duplicates keep their
    // arrival order.
    const auto it = std::upper_bound(list_.begin(), list_.end(), record, lessRecord);
    list_.insert(it, record);
}

void RecordBuffer::assign(QStringList records)
{
    // A stable sort keeps the given order among records that compare equal, which matches what add
    // does.
    std::stable_sort(records.begin(), records.end(), lessRecord);
    list_ = std::move(records);
}

int RecordBuffer::lastPage() const
{
    if (list_.isEmpty())
        return 0;
    bool ok = true;
    // The list is sorted by the page prefix first, so the last record carries the highest page.
    const int p = digits(list_.constLast(), 0, 4, &ok);
    return ok ? p : 0;
}

std::pair<int, int> RecordBuffer::pageRange(int page) const
{
    const QString key = pageKey(page);
    auto prefixLess = [](const QString& rec, const QString& k) {
        return QStringView(rec).left(4).compare(k, Qt::CaseInsensitive) < 0;
    };
    auto keyLess = [](const QString& k, const QString& rec) {
        return QStringView(k).compare(QStringView(rec).left(4), Qt::CaseInsensitive) < 0;
    };
    // first is the first record whose prefix is not below the key, and last is the first whose
    // prefix is above it. A page with no records gives an empty range, for example {5, 5}.
    const auto first = std::lower_bound(list_.begin(), list_.end(), key, prefixLess);
    const auto last = std::upper_bound(first, list_.end(), key, keyLess);
    return {int(first - list_.begin()), int(last - list_.begin())};
}

int RecordBuffer::countInRange(int first, int last) const
{
    if (first > last)
        return 0;
    // Counts from the start of page `first` to the end of page `last`. Pages that have no records
    // still count correctly, because their boundaries fall on the neighbouring records.
    return pageRange(last).second - pageRange(first).first;
}

} // namespace textprint
