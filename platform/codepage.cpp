#include "codepage.h"

#include <QHash>
#include <QMutex>
#include <QTextBoundaryFinder>
#include <array>
#include <iconv.h>
#include <memory>

namespace codepage {
namespace {

// Byte <-> UTF-16 tables of one single-byte page.
struct Table {
    std::array<char16_t, 256> toUnicode {};
    std::array<unsigned char, 65536> fromUnicode {}; // 0 = not in the page (except U+0000)
};

std::unique_ptr<Table> buildTable(const QByteArray& page)
{
    iconv_t cd = iconv_open("UTF-16LE", page.constData());
    if (cd == iconv_t(-1))
        return nullptr;
    auto t = std::make_unique<Table>();
    for (int b = 0; b < 256; ++b) {
        char in = char(b);
        char out[8];
        char* pin = &in;
        char* pout = out;
        size_t inLeft = 1;
        size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const size_t r = iconv(cd, &pin, &inLeft, &pout, &outLeft);
        char16_t u;
        if (r == size_t(-1) || sizeof out - outLeft != 2) {
            // Bytes the page leaves undefined map to the C1 control of the
            // same value, as the Windows conversion does.
            u = char16_t(b);
        } else {
            u = char16_t(uchar(out[0]) | (uchar(out[1]) << 8));
        }
        t->toUnicode[b] = u;
    }
    iconv_close(cd);
    // Fill the reverse table from the top so that the lowest byte wins for
    // characters a page holds twice.
    for (int b = 255; b >= 0; --b)
        t->fromUnicode[t->toUnicode[b]] = uchar(b);
    return t;
}

struct Registry {
    QMutex mutex;
    QHash<QByteArray, std::shared_ptr<Table>> tables;
    QByteArray oem;
};

Registry& registry()
{
    static Registry r;
    return r;
}

std::shared_ptr<Table> table(const QByteArray& page)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    auto it = r.tables.find(page);
    if (it != r.tables.end())
        return it.value();
    std::shared_ptr<Table> t = buildTable(page);
    r.tables.insert(page, t); // a null entry remembers an unknown page
    return t;
}

unsigned char byteOf(const Table* t, char16_t u) { return t ? t->fromUnicode[u] : (u < 0x80 ? uchar(u) : 0); }

// The nearest character a page has for one it lacks, one byte for one
// character (the text's columns stay where they were): a letter without its
// accent ("ã" on a page without it prints "a"), typographic quotes, dashes
// and blanks as their plain forms; '?' when there is none.
unsigned char nearestByte(const Table* t, char16_t u)
{
    const QChar c(u);
    if (c.decompositionTag() == QChar::Canonical) {
        const QString d = c.decomposition();
        if (!d.isEmpty() && d[0].unicode() != u) {
            if (const unsigned char b = byteOf(t, d[0].unicode()))
                return b;
            return nearestByte(t, d[0].unicode());
        }
    }
    switch (u) {
    case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032:
        return '\'';
    case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033:
        return '"';
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212:
        return '-';
    case 0x2026:
        return '.';
    case 0x2002: case 0x2003: case 0x2004: case 0x2005: case 0x2006: case 0x2007: case 0x2008:
    case 0x2009: case 0x200A: case 0x202F:
        return ' ';
    default:
        return '?';
    }
}

// A character that shows nothing and takes no room (a zero-width space, a
// direction mark, a byte-order mark): left out rather than printed as '?'.
// The soft hyphen stays: the pages have it.
bool invisible(QChar c) { return c.category() == QChar::Other_Format && c.unicode() != 0x00AD; }

// Walks a text character by character as a reader sees them, after
// composing decomposed accents ("e" + U+0301 is "é"): `f(first, size)` gets
// the first UTF-16 unit of each character and how many units it takes.  A
// character outside the basic plane (an emoji, a rare ideograph), an accent
// that composes with no letter, a joined emoji sequence or a flag is one
// character; control characters always stand alone, so a line break stays
// a line break.
template <typename F>
void forEachCharacter(const QString& text, F f)
{
    const QString s = text.normalized(QString::NormalizationForm_C);
    const qsizetype n = s.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    // A flag is a pair of regional indicator letters; the boundary finder
    // splits a pair that follows a joined emoji, so pairs are made here.
    auto indicador = [&s](qsizetype at, qsizetype size) {
        return size == 2 && s.at(at).isHighSurrogate() &&
               QChar::surrogateToUcs4(s.at(at), s.at(at + 1)) >= 0x1F1E6 &&
               QChar::surrogateToUcs4(s.at(at), s.at(at + 1)) <= 0x1F1FF;
    };
    bool indicadorAberto = false;
    qsizetype i = 0;
    while (i < n) {
        qsizetype end = finder.toNextBoundary();
        if (end <= i || end > n)
            end = n;
        if (indicador(i, end - i)) {
            indicadorAberto = !indicadorAberto;
            if (!indicadorAberto) { // the second letter of a flag
                i = end;
                continue;
            }
        } else {
            indicadorAberto = false;
        }
        for (qsizetype k = i; k < end; ++k) {
            // A control character never joins its neighbours.
            if (isControl(s.at(k).unicode())) {
                if (k > i)
                    f(s.at(i), k - i);
                f(s.at(k), 1);
                i = k + 1;
            }
        }
        if (i < end)
            f(s.at(i), end - i);
        i = end;
        finder.setPosition(i);
    }
}

QByteArray encodeWith(const Table* t, const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    forEachCharacter(text, [&](QChar first, qsizetype) {
        const char16_t u = first.unicode();
        // One byte for each character: its own, else the nearest the page
        // has for its first unit (accents it cannot hold are left out);
        // '?' for one outside the basic plane.
        if (first.isSurrogate()) {
            out += '?';
            return;
        }
        unsigned char b = byteOf(t, u);
        if (b == 0 && u != 0) {
            if (invisible(first))
                return;
            b = nearestByte(t, u);
        }
        out += char(b);
    });
    return out;
}

QString decodeWith(const Table* t, const QByteArray& bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* o = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes[i]);
        o[i] = t ? QChar(t->toUnicode[b]) : QChar(b < 0x80 ? char16_t(b) : char16_t('?'));
    }
    return out;
}

} // namespace

QString cells(const QString& text)
{
    QString out;
    out.reserve(text.size());
    forEachCharacter(text, [&](QChar first, qsizetype) {
        const char16_t u = first.unicode();
        if (isControl(u) || u == 0x2028 || u == 0x2029)
            out += QLatin1Char(' ');
        else if (invisible(first))
            return;
        else if (first.isSurrogate())
            out += QLatin1Char('?');
        else
            out += first;
    });
    return out;
}

QByteArray oemCodePage()
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    if (r.oem.isEmpty()) {
        r.oem = qgetenv("OS_OEM_CODEPAGE");
        if (r.oem.isEmpty())
            r.oem = "CP850";
    }
    return r.oem;
}

bool setOemCodePage(const QByteArray& name)
{
    if (!isKnown(name))
        return false;
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.oem = name;
    return true;
}

QByteArray windowsCodePage() { return QByteArrayLiteral("CP1252"); }

bool isKnown(const QByteArray& page) { return !page.isEmpty() && table(page) != nullptr; }

QByteArray encode(const QByteArray& page, const QString& text)
{
    const auto t = table(page);
    return encodeWith(t.get(), text);
}

QString decode(const QByteArray& page, const QByteArray& bytes)
{
    const auto t = table(page);
    return decodeWith(t.get(), bytes);
}

QByteArray toOem(const QString& text) { return encode(oemCodePage(), text); }
QString fromOem(const QByteArray& bytes) { return decode(oemCodePage(), bytes); }
QByteArray toAnsi(const QString& text) { return encode(windowsCodePage(), text); }
QString fromAnsi(const QByteArray& bytes) { return decode(windowsCodePage(), bytes); }

} // namespace codepage
