/*
 * IniFile keeps the whole file as a list of lines and answers look-ups through an index, built
 * lazily, that maps case-folded section and key names to line numbers. Each change edits the lines
 * and saves the whole text through gravacao::grava, restoring the lines when saving throws. Inside
 * emLote the save is deferred to the batch's end. load decides once whether the file is UTF-8 or
 * the ANSI code page, and save writes it back in the same encoding when it can.
 */
#include "inifile.h"

#include "arquivoexterno.h"
#include "codepage.h"
#include "gravacaosegura.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {
// "[ Geral ]" gives "Geral"; an unbracketed line gives an empty string, and so does "[]".
QString sectionName(const QString& line)
{
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        return t.mid(1, t.size() - 2).trimmed();
    return QString();
}
bool isSection(const QString& line)
{
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'));
}
// Blank lines, lines starting with ';' or '#', lines without '=' and lines starting with '=' have
// no key; " Nome = x" gives "Nome".
QString keyOf(const QString& line)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return QString();
    const int eq = t.indexOf(QLatin1Char('='));
    return eq <= 0 ? QString() : t.left(eq).trimmed();
}
} // namespace

IniFile::IniFile(const QString& path) : path_(path)
{
    load();
}

bool IniFile::exists() const
{
    return QFileInfo::exists(path_);
}

void IniFile::load()
{
    lines_.clear();
    indice_.reset();
    // A missing file leaves no lines, so reads return their defaults and the first write creates
    // the file.
    if (!QFile::exists(path_))
        return;
    QByteArray bytes;
    const arquivoexterno::Resultado r = arquivoexterno::le(path_, kMaxBytesIni, &bytes);
    if (!r.ok())
        throw IniError(QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(path_, r.motivo));
    // Files written by the older Windows program are in its code page
    // (Windows-1252); anything that is not valid UTF-8 is read as such and
    // written back the same way.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString content = utf8(bytes);
    // hasError is checked only after the whole buffer has been decoded, so one invalid sequence
    // anywhere switches the entire file to the code page.
    ansi_ = utf8.hasError();
    if (ansi_)
        content = codepage::fromAnsi(bytes);
    content.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines_ = content.split(QLatin1Char('\n'));
    // Trailing empty lines are dropped because text() ends every line with CRLF: "a\r\n" splits
    // into "a" and "", keeps only "a", and is written back as "a\r\n" without growing a blank
    // line.
    while (!lines_.isEmpty() && lines_.last().isEmpty())
        lines_.removeLast();
}

QString IniFile::text() const
{
    QString out;
    for (const QString& l : lines_)
        out += l + QLatin1String("\r\n");
    return out;
}

void IniFile::save() const
{
    const QFileInfo info(path_);
    if (!QDir().mkpath(info.absolutePath()))
        throw IniError(QStringLiteral("Não foi possível criar a pasta %1").arg(info.absolutePath()));
    const QString t = text();
    QByteArray bytes;
    if (ansi_) {
        bytes = codepage::toAnsi(t);
        // Round trip: a character the code page cannot hold decodes back differently, so the whole
        // file goes out as UTF-8 and is read as UTF-8 on the next load.
        if (codepage::fromAnsi(bytes) != t)
            bytes = t.toUtf8(); // a character the old code page cannot hold
    } else {
        bytes = t.toUtf8();
    }
    QString causa;
    if (!gravacao::grava(path_, bytes, &causa))
        throw IniError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path_, causa));
}

const IniFile::Indice& IniFile::indice() const
{
    if (indice_)
        return *indice_;
    // One pass over the lines: the first block of each section, and in it
    // the first line of each key, as a search from the top would find them.
    auto i = std::make_shared<Indice>();
    Secao* atual = nullptr;
    for (int n = 0; n < lines_.size(); ++n) {
        const QString& l = lines_[n];
        if (isSection(l)) {
            const QString nome = sectionName(l).toCaseFolded();
            // A repeated section header sets atual to null, so the lines of that later block are
            // skipped until a section not yet seen; keys() likewise reads only the first block.
            atual = i->contains(nome) ? nullptr : &(*i)[nome];
            if (atual)
                atual->linha = n;
            continue;
        }
        if (!atual)
            continue;
        const QString k = keyOf(l);
        if (!k.isEmpty())
            atual->chaves.insert(k.toCaseFolded(), n); // insert keeps the first
    }
    indice_ = i;
    // Counts only rebuilds; while the index stays cached, look-ups do not add to passes_.
    ++passes_;
    return *indice_;
}

int IniFile::sectionLine(const QString& section) const
{
    const Indice& i = indice();
    const auto it = i.constFind(section.toCaseFolded());
    return it == i.cend() ? -1 : it->linha;
}

int IniFile::keyLine(const QString& section, const QString& key) const
{
    const Indice& i = indice();
    const auto it = i.constFind(section.toCaseFolded());
    if (it == i.cend())
        return -1;
    return it->chaves.value(key.toCaseFolded(), -1);
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    return keyLine(section, key) >= 0;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const int i = keyLine(section, key);
    if (i < 0)
        return defaultValue;
    const QString& l = lines_[i];
    // The value is everything after the first '=', trimmed: "A = b=c" gives "b=c".
    return l.mid(l.indexOf(QLatin1Char('=')) + 1).trimmed();
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList out;
    const int s = sectionLine(section);
    if (s < 0)
        return out;
    for (int i = s + 1; i < lines_.size() && !isSection(lines_[i]); ++i) {
        const QString k = keyOf(lines_[i]);
        if (!k.isEmpty())
            out << k;
    }
    return out;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    // A line break would split the value into separate lines on the next load.
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        throw IniError(QStringLiteral("Valor inválido para a chave %1").arg(key));
    // Inside a batch no copy is taken, because emLote already holds the lines from before the
    // batch.
    const QStringList before = lote_ ? QStringList() : lines_;
    const QString line = key + QLatin1Char('=') + value;
    const int k = keyLine(section, key);
    if (k >= 0) {
        lines_[k] = line; // the same key on the same line: the index holds
    } else {
        int s = sectionLine(section);
        if (s < 0) {
            // A blank line separates the new section from earlier content unless the last line is
            // already blank.
            if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty())
                lines_ << QString();
            lines_ << QLatin1Char('[') + section + QLatin1Char(']');
            s = int(lines_.size()) - 1;
        }
        int end = s + 1;
        int lastKey = s;
        // The key goes after the last key line of the section's first block. With the section at
        // 0, a key at 1, a blank at 2 and the next section at 3, it is inserted at 2, so the blank
        // line stays before the next section.
        while (end < lines_.size() && !isSection(lines_[end])) {
            if (!keyOf(lines_[end]).isEmpty())
                lastKey = end;
            ++end;
        }
        lines_.insert(lastKey + 1, line);
        // The insertion shifts the line numbers of every later line, so the index must be rebuilt.
        indice_.reset();
    }
    gravaOuDesfaz(before);
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    const int k = keyLine(section, key);
    // A missing key changes nothing and writes nothing.
    if (k < 0)
        return;
    const QStringList before = lote_ ? QStringList() : lines_;
    lines_.removeAt(k);
    indice_.reset();
    gravaOuDesfaz(before);
}

void IniFile::gravaOuDesfaz(const QStringList& before)
{
    if (lote_)
        return; // written once at the end of the batch
    try {
        save();
    } catch (...) {
        // Restoring the lines keeps memory matching the untouched file on disk before the error is
        // rethrown.
        lines_ = before;
        indice_.reset();
        throw;
    }
}

void IniFile::emLote(const std::function<void()>& alteracoes)
{
    // A nested call simply runs inside the outer batch, which saves once and undoes everything if
    // it fails.
    if (lote_) {
        alteracoes();
        return;
    }
    const QStringList before = lines_;
    lote_ = true;
    try {
        alteracoes();
        lote_ = false;
        save();
    } catch (...) {
        // lote_ is cleared first so that later single changes write at once again.
        lote_ = false;
        lines_ = before;
        indice_.reset();
        throw;
    }
}
