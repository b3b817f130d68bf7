#pragma once
// OpenDocument text files (.odt): a ZIP archive whose "content.xml" (and
// "styles.xml", for headers and footers) holds the text.  Enough of ZIP to
// read and write such documents: entries stored or deflated, no encryption,
// no multi-volume archives.  A template's placeholders "<@NAME@>" are
// replaced by values, escaped for XML.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// Limits of a template read from outside: the file, one entry unpacked,
// all entries unpacked.  Larger ones are refused before they are unpacked.
constexpr qint64 kMaxBytesModelo = qint64(64) << 20;
constexpr qint64 kMaxBytesEntradaZip = qint64(64) << 20;
constexpr qint64 kMaxBytesConteudoZip = qint64(128) << 20;

struct EntradaZip {
    QString nome;
    QByteArray dados; // uncompressed
};

// The entries of a ZIP archive in their order, or nothing (with `erro`)
// when the bytes are not a ZIP archive this reader handles, are damaged or
// unpack beyond the limits above.
std::optional<QList<EntradaZip>> LeZip(const QByteArray& arquivo, QString* erro = nullptr);
// A ZIP archive of `entradas` in their order; an entry named "mimetype" is
// stored uncompressed, every other one deflated.
QByteArray GravaZip(const QList<EntradaZip>& entradas);

// Replaces every placeholder "<@NAME@>" of `xml` (written "&lt;@NAME@&gt;"
// in the XML text) by the value of NAME in `valores`.  A placeholder that
// the word processor broke up with markup (spans, bookmarks) is still found;
// the markup is kept after the value.  Unknown names are left as they are.
// The text is walked a bounded number of times whatever it holds; `passos`,
// when given, receives how many bytes were looked at.
QByteArray SubstituiMarcadores(const QByteArray& xml, const QMap<QString, QString>& valores,
                               qint64* passos = nullptr);

// Fills template `modelo` (.odt) into `saida` (written whole, replacing a
// file of that name).  False, with `erro`, when the template cannot be read
// or the output written.
bool PreencheDocumento(const QString& modelo, const QString& saida, const QMap<QString, QString>& valores,
                       QString* erro = nullptr);

// A plain document of paragraphs, as an .odt archive.
QByteArray DocumentoSimples(const QStringList& paragrafos, const QString& titulo);
