#pragma once
// Files that come from outside (chosen by the user, or named in a file):
// only regular files are read.  A device, a pipe or a socket is refused
// without being read, and the opening itself never waits (a pipe without a
// writer would hold `open` forever); a link is followed and what it points
// to must be a regular file.  A size limit counts the bytes actually read,
// never only the size the file system reports (0 for a device, and a file
// may grow while it is read).

#include <QByteArray>
#include <QString>

class QFile;

namespace arquivoexterno {

enum class Falha {
    Nenhuma,
    Abertura,     // missing, no permission, ...
    NaoRegular,   // a device, a pipe, a socket, a folder
    GrandeDemais, // more than the limit
    Leitura,      // a read error
};

struct Resultado {
    Falha falha = Falha::Nenhuma;
    QString motivo; // why, in Portuguese, for a message; empty when it worked
    qint64 tamanho = 0; // the size the file system gave for a regular file
    bool ok() const { return falha == Falha::Nenhuma; }
};

// Reads the whole regular file `caminho` into `dados`; a file holding more
// than `limite` bytes is refused (at most limite + 1 bytes are ever read).
Resultado le(const QString& caminho, qint64 limite, QByteArray* dados);

// Opens the regular file `caminho` for reading into `f` (positioned at its
// start), for readers that go through a file piece by piece.  `f` must not
// be open; on failure it stays closed.
Resultado abre(const QString& caminho, QFile& f);

} // namespace arquivoexterno
