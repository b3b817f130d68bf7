#pragma once
// The page composer: turns the records of one page into the bytes a text
// printer is sent, line by line, with blanks and backspaces for the head
// position and the escape sequences of each text's font code.

#include "printermodel.h"
#include "recordbuffer.h"

#include <QByteArray>

namespace textprint {

// Where composed bytes go, and the hooks the composer calls while it works.
class ComposerSink {
public:
    virtual ~ComposerSink() = default;
    virtual void send(const QByteArray& bytes) = 0;
    // The port test before every line end and every write; false when the
    // job was aborted meanwhile.
    virtual bool portReady() { return true; }
    // Called once per record; true when the user cancelled the run.
    virtual bool cancelled() { return false; }
};

class PageComposer {
public:
    // lineEnd: CR LF for a port or file, LF CR for the spooler.  colunas:
    // the width of the page in columns of the default pitch (0: no limit).
    PageComposer(const EscapeTable& table, TAcento acento, TModelo modelo, QByteArray lineEnd, int colunas = 0);

    // Sent once when the output opens: line spacing, page length, reset and
    // the default style.
    QByteArray jobHeader() const;
    // Sent once when the output closes: the printer's initialisation.
    QByteArray jobTrailer() const { return table_.init; }
    QByteArray lineEnd() const { return lineEnd_; }

    enum class Result { Done, Cancelled, Aborted };
    Result composePage(const RecordBuffer& buffer, int page, ComposerSink& sink) const;

    // The pitch and the sequence of a font code (the sequence is empty, and
    // the pitch the default one, for the default code).
    int pitchOfCode(int code) const;

private:
    QByteArray sequenceOf(int code, int* pitch) const;

    const EscapeTable table_;
    const TAcento acento_;
    const TModelo modelo_;
    const QByteArray lineEnd_;
    const int colunas_;
};

// How many of `n` characters printed at `pitch` from `column` stay on a line
// of `colunas` columns of the default pitch (all of them when colunas is 0).
// A printer wraps what passes the right edge onto a line of its own, which
// would push every later line of the page down.
int charactersOnLine(int n, int column, int pitch, int defaultPitch, int colunas);

} // namespace textprint
