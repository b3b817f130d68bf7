#pragma once
// Texts the user types or pastes into the fields of a record, as the
// database keeps them: a text column counts characters (code points), not
// the UTF-16 units of a QString (an emoji is one character of the column
// and two units of the string), and an accent typed as a letter plus a
// combining mark is stored composed (NFC), as it is searched and printed.

#include <QString>
#include <QStringView>

#include <functional>

class QLineEdit;
class QPlainTextEdit;

// Characters of `texto` as a text column counts them.
qsizetype CaracteresTexto(QStringView texto);

// The first `n` characters of `texto` (a character is never split).
QString CortaCaracteres(const QString& texto, qsizetype n);

// A typed or pasted text as it is stored: composed (NFC), without byte-order
// marks; in a one-line field every line break or tab (a CR LF pair counts as
// one) becomes a blank.
QString TextoDigitado(const QString& texto, bool umaLinha);

// The user types or pastes at most limite() characters into `edit` (0 or
// less: no limit of its own); several limits of one edit all apply.  What
// is typed or pasted comes in as TextoDigitado(..., true): a paste longer
// than the room left is cut to it, a key past the limit is refused.  A text
// the program sets (a stored value shown) is never cut, and the user may
// edit such a text without making it longer.  The edit's own length limit,
// which counts UTF-16 units, is lifted.
void LimitaTexto(QLineEdit* edit, std::function<int()> limite);

// The same for a memo: line breaks stay; a text set by the program (with
// setPlainText) is never cut.
void LimitaTexto(QPlainTextEdit* memo, std::function<int()> limite);
