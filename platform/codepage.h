#pragma once
// Single-byte code pages of the printers and files the program exchanges
// text with: the Windows page (CP1252) used by saved files, and the OEM page
// that text-mode printers expect (CP850 on a Brazilian system, changeable).
// Conversion tables are built once per page through iconv.  Texts are
// converted character by character as a reader sees them: a decomposed
// accent is composed first ("e" + U+0301 gives the byte of "é"), and every
// character gives exactly one byte, also one that takes two UTF-16 units or
// is joined from several (an emoji).  A character the page cannot hold
// becomes the nearest one it has (the letter without its accent), else '?';
// an invisible format character it cannot hold (a zero-width space) is
// left out.

#include <QByteArray>
#include <QString>

namespace codepage {

// Name of the OEM page as iconv knows it; "CP850" unless changed, or unless
// the environment variable OS_OEM_CODEPAGE names another one at start-up.
QByteArray oemCodePage();
// Changes the OEM page; returns false (and keeps the old one) when iconv
// does not know the name.
bool setOemCodePage(const QByteArray& name);

QByteArray windowsCodePage(); // "CP1252"

QByteArray toOem(const QString& text);
QString fromOem(const QByteArray& bytes);
QByteArray toAnsi(const QString& text);
QString fromAnsi(const QByteArray& bytes);

// Any single-byte page iconv knows ("CP437", "ISO-8859-1" ...).
QByteArray encode(const QByteArray& page, const QString& text);
QString decode(const QByteArray& page, const QByteArray& bytes);
bool isKnown(const QByteArray& page);

// A control character: C0, DEL or C1.
inline bool isControl(char16_t u) { return u < 0x20 || (u >= 0x7F && u <= 0x9F); }

// The text as a page of fixed-width cells holds it, one UTF-16 unit for each
// character: accents composed, a character outside the basic plane or
// joined from several as '?' (or as its first letter when the rest are
// accents), control characters (C0, DEL, C1, line and paragraph
// separators) as blanks, and invisible format characters (zero-width
// space, direction and byte-order marks) left out, so that no byte of a
// typed text can become a printer command and every character takes one
// column.
QString cells(const QString& text);

} // namespace codepage
