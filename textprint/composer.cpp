#include "composer.h"

namespace textprint {

PageComposer::PageComposer(const EscapeTable& table, TAcento acento, TModelo modelo, QByteArray lineEnd, int colunas)
    : table_(table), acento_(acento), modelo_(modelo), lineEnd_(std::move(lineEnd)), colunas_(colunas)
{
}

int charactersOnLine(int n, int column, int pitch, int defaultPitch, int colunas)
{
    if (colunas <= 0)
        return n;
    const int livres = colunas - column + 1;
    if (livres <= 0 || pitch <= 0 || defaultPitch <= 0)
        return 0;
    return int(qMin<qint64>(n, qint64(livres) * pitch / defaultPitch));
}

QByteArray PageComposer::jobHeader() const
{
    return table_.lpp + table_.pageLength + table_.reset + table_.defaultStyle;
}

QByteArray PageComposer::sequenceOf(int code, int* pitch) const
{
    // Parts are taken from the highest value down; the last pitch part seen
    // sets the pitch.
    QByteArray seq;
    *pitch = table_.defaultPitch;
    if (code & 128) { seq += table_.cpi20; *pitch = 20; }
    if (code & 64) { seq += table_.cpi17; *pitch = 17; }
    if (code & 32) { seq += table_.cpi12; *pitch = 12; }
    if (code & 16) { seq += table_.cpi10; *pitch = 10; }
    if (code & 8) { seq += table_.expanded; *pitch = 5; }
    if (code & 4) seq += table_.underline;
    if (code & 2) seq += table_.bold;
    if (code & 1) seq += table_.italic;
    return seq;
}

int PageComposer::pitchOfCode(int code) const
{
    if (code == table_.defaultCode)
        return table_.defaultPitch;
    int pitch;
    sequenceOf(code, &pitch);
    return pitch;
}

// Byte order of one record, as sent:
//
//   [blanks or backspaces to the column] [sequence] text [backspaces]
//   [reset] [default style]
//
// * A record whose font code differs from the job's default code gets its
//   own sequence and is followed by the reset sequence and the default style
//   string, even when that sequence is empty.  Box records always carry font
//   code 000, which is never a default code (a default font set always holds
//   a pitch), so every box record is followed by the reset and the default
//   style.
// * A text printed at a pitch other than the default one does not move the
//   column count: it is followed by one backspace per character, sent right
//   after the text and before the reset, while its own pitch is still in
//   force, so the head steps back by exactly the width it printed.
PageComposer::Result PageComposer::composePage(const RecordBuffer& buffer, int page, ComposerSink& sink) const
{
    const auto [first, end] = buffer.pageRange(page);
    int line = 1;
    int column = 1;
    QByteArray pending;
    Record r;
    for (int i = first; i < end; ++i) {
        if (sink.cancelled())
            return Result::Cancelled;
        if (!parseRecord(buffer.at(i), &r))
            continue;
        // A record starting past the right edge is left out, as the preview
        // leaves it out: the blanks up to it would already wrap the line.
        if (colunas_ > 0 && r.column > colunas_ && r.type != QLatin1Char('C'))
            continue;
        QByteArray text;
        if (r.type == QLatin1Char('C'))
            text = parseCodes(r.text).value_or(QByteArray());
        else {
            text = convertText(r.text, acento_, modelo_);
            if (r.type == QLatin1Char('B'))
                text = convertBoxLetters(text);
        }

        while (line < r.line) {
            if (!sink.portReady())
                return Result::Aborted;
            sink.send(lineEnd_);
            ++line;
            column = 1;
        }
        while (column < r.column) {
            pending += ' ';
            ++column;
        }
        while (column > r.column) {
            pending += '\b';
            --column;
        }

        const bool ownFont = r.font != table_.defaultCode;
        int pitch = table_.defaultPitch;
        QByteArray seq;
        if (ownFont)
            seq = sequenceOf(r.font, &pitch);
        if (r.type != QLatin1Char('C'))
            text.truncate(charactersOnLine(int(text.size()), r.column, pitch, table_.defaultPitch, colunas_));
        if (pitch == table_.defaultPitch) {
            if (r.type != QLatin1Char('C'))
                column += int(text.size());
        } else {
            text += QByteArray(text.size(), '\b');
        }
        if (ownFont) {
            pending += seq;
            pending += text;
            pending += table_.reset;
            pending += table_.defaultStyle;
        } else {
            pending += text;
        }

        if (!sink.portReady())
            return Result::Aborted;
        sink.send(pending);
        pending.clear();
    }
    if (!sink.portReady())
        return Result::Aborted;
    sink.send(table_.formFeed);
    return Result::Done;
}

} // namespace textprint
