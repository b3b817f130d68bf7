#pragma once
// A small INI file: sections in brackets, "KEY=value" lines.  Section and
// key names are matched case-insensitively and written as given; the order of
// lines, and any line that is not a key, are kept.  Every change is written
// at once, through a temporary file renamed over the old one; a failure to
// write throws IniError and leaves the old file as it was.  A file that is
// not valid UTF-8 is read as Windows-1252 (the older Windows program's) and
// written back in that code page while every character fits it.

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

// The largest settings file that is read: thousands of companies take
// well under a megabyte.
constexpr qint64 kMaxBytesIni = qint64(16) << 20;

class IniError : public std::runtime_error {
public:
    explicit IniError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

class IniFile {
public:
    explicit IniFile(const QString& path);

    const QString& path() const { return path_; }
    bool exists() const;

    QString readString(const QString& section, const QString& key, const QString& defaultValue) const;
    bool hasKey(const QString& section, const QString& key) const;
    void writeString(const QString& section, const QString& key, const QString& value);
    void deleteKey(const QString& section, const QString& key);
    QStringList keys(const QString& section) const;
    // Runs `alteracoes` (writes and deletions through this object) and
    // writes the file once, at the end; when that fails, or `alteracoes`
    // throws, every change is undone.
    void emLote(const std::function<void()>& alteracoes);

    // The file's text as it would be written.
    QString text() const;
    // How many times the lines were walked to find sections and keys: once
    // after loading and once after each change, however many look-ups.
    int indexPasses() const { return passes_; }

private:
    void load();
    void save() const;
    int sectionLine(const QString& section) const;
    int keyLine(const QString& section, const QString& key) const;
    void gravaOuDesfaz(const QStringList& before);

    // Where each section and key is, made on the first look-up after a
    // change: a look-up costs the same however long the file is.
    struct Secao {
        int linha = -1;
        QHash<QString, int> chaves; // case-folded key -> line
    };
    using Indice = QHash<QString, Secao>; // case-folded section name
    const Indice& indice() const;
    mutable std::shared_ptr<const Indice> indice_;
    mutable int passes_ = 0;

    QString path_;
    QStringList lines_;
    bool ansi_ = false; // read and written as Windows-1252
    bool lote_ = false; // inside emLote: nothing written yet
};
