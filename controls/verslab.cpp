/*
 * Reads a version record stored as a JSON object in a Qt resource and shows one of its values as
 * the label's text, optionally after a prefix. The resource is either the program's own or one in
 * a resource file registered only for the time of the reading. Every setter calls atualiza, which
 * reads the resource again through leValor, sets the text, copies it to infoString_ and, without
 * word wrap, fits the label. leValor returns a bracketed message for each failure.
 */
#include "verslab.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QResource>
#include <atomic>

namespace {

struct Entrada {
    const char* chave;
    const char* prefixo;
};

// setVersionResource picks row r by the TVersionResources value r, giving the key and the default
// prefix; the Flags row is read from FileFlags instead of its key.
const Entrada kEntradas[] = {
    {"CompanyName", "Company Name:"},
    {"FileDescription", "File Description:"},
    {"FileVersion", "File Version:"},
    {"InternalName", "Internal Name:"},
    {"LegalCopyright", "Legal Copyright:"},
    {"OriginalFilename", "Original Filename:"},
    {"ProductName", "Product Name:"},
    {"ProductVersion", "Product Version:"},
    {"Comments", "Comments:"},
    {"Flags", "Flags:"},
};

const QString kSemDados = QStringLiteral("< No Data Available >");
const QString kErroLeitura = QStringLiteral("< Error retrieving version info >");

// The bytes of a version resource: of the running program, or of a resource
// file registered for the time of the reading. Empty `dados` with `ok` true:
// there is no version resource.
struct Leitura {
    // ok false means the resource exists but could not be opened or was empty.
    bool ok = true;
    QByteArray dados;
};

Leitura leRecurso(const QString& arquivo)
{
    Leitura l;
    auto le = [&l](const QString& caminho) {
        QFile f(caminho);
        // A missing path leaves ok true and dados empty, which leValor reports as no data.
        if (!f.exists())
            return;
        if (!f.open(QIODevice::ReadOnly)) {
            l.ok = false;
            return;
        }
        l.dados = f.readAll();
        if (l.dados.isEmpty())
            l.ok = false;
    };
    if (arquivo.isEmpty()) {
        le(QStringLiteral(":/") + QLatin1String(kRecursoVersao));
        return l;
    }
    // Each reading gets its own root (/verslab1, /verslab2, …) from an atomic counter, so two
    // registrations never share a mount point.
    static std::atomic<int> contador{0};
    const QString raiz = QStringLiteral("/verslab%1").arg(++contador);
    const QString caminho = QFileInfo(arquivo).absoluteFilePath();
    if (!QResource::registerResource(caminho, raiz))
        return l; // not a resource file, or none at all
    le(QLatin1Char(':') + raiz + QLatin1Char('/') + QLatin1String(kRecursoVersao));
    // Unregistered right after the read; the bytes are already held in dados.
    QResource::unregisterResource(caminho, raiz);
    return l;
}

} // namespace

TVersionLabel::TVersionLabel(QWidget* parent) : QLabel(parent)
{
    // Word wrap is turned off before the first atualiza, so the label is fitted to its first text.
    setWordWrap(false);
    setVersionResource(vrFileVersion);
}

void TVersionLabel::setVersionResource(TVersionResources r)
{
    recurso_ = r;
    // Choosing a resource replaces any custom key and prefix with the row's.
    chave_ = QString::fromLatin1(kEntradas[r].chave);
    prefixo_ = QString::fromLatin1(kEntradas[r].prefixo);
    atualiza();
}

void TVersionLabel::setVersionResourceKey(const QString& k)
{
    chave_ = k;
    atualiza();
}

void TVersionLabel::setInfoPrefix(const QString& p)
{
    prefixo_ = p;
    atualiza();
}

void TVersionLabel::setShowInfoPrefix(bool s)
{
    mostraPrefixo_ = s;
    atualiza();
}

void TVersionLabel::setLangCharset(const QString& l)
{
    langCharset_ = l;
    atualiza();
}

void TVersionLabel::setFilename(const QString& f)
{
    arquivo_ = f;
    atualiza();
}

QString TVersionLabel::leValor()
{
    const Leitura l = leRecurso(arquivo_);
    if (!l.ok)
        return kErroLeitura;
    if (l.dados.isEmpty())
        return kSemDados;
    QJsonParseError erro;
    const QJsonDocument doc = QJsonDocument::fromJson(l.dados, &erro);
    if (erro.error != QJsonParseError::NoError || !doc.isObject())
        return kErroLeitura;
    const QJsonObject info = doc.object();

    // Only Flags changes how the value is read; the other resources only pick the key and prefix.
    if (recurso_ == vrFlags) {
        const QJsonValue v = info.value(QLatin1String("FileFlags"));
        if (!v.isDouble())
            return QStringLiteral("< Error retrieving fixed version info >");
        const int flags = v.toInt();
        static const char* const nomes[] = {", Debug Build", ", Pre-Release Build", ", Patched Build",
                                            ", Private Build", ", InfoInferred", ", Special Build"};
        QString s;
        for (int i = 0; i < 6; ++i)
            if (flags & (1 << i))
                s += QLatin1String(nomes[i]);
        // Example: FileFlags 3 gives ", Debug Build, Pre-Release Build", and mid(2) drops the
        // leading ", "; 0 gives an empty text.
        return s.mid(2);
    }

    // "-1" asks for the first Translation pair; the result is stored in langCharset_, so later
    // readings reuse that pair without looking again.
    if (langCharset_ == QLatin1String("-1")) {
        const QJsonArray traducoes = info.value(QLatin1String("Translation")).toArray();
        const QJsonArray primeira = traducoes.isEmpty() ? QJsonArray() : traducoes.first().toArray();
        if (primeira.size() < 2)
            return QStringLiteral("< Error retrieving translation info >");
        // Each number is kept to 16 bits and written as four upper-case hex digits: [10, 255]
        // gives "000A00FF".
        langCharset_ = QStringLiteral("%1%2")
                           .arg(primeira.at(0).toInt() & 0xFFFF, 4, 16, QLatin1Char('0'))
                           .arg(primeira.at(1).toInt() & 0xFFFF, 4, 16, QLatin1Char('0'))
                           .toUpper();
    }
    const QJsonValue tabela = info.value(QLatin1String("StringFileInfo")).toObject().value(langCharset_);
    const QJsonValue valor = tabela.toObject().value(chave_);
    // A missing table or key and a non-string value all yield the same message.
    if (!tabela.isObject() || !valor.isString())
        return QStringLiteral("< Error retrieving string version info >");
    if (valor.toString().isEmpty())
        return QStringLiteral("< No Version Info >");
    return valor.toString();
}

void TVersionLabel::atualiza()
{
    const QString valor = leValor();
    const QString texto = mostraPrefixo_ ? prefixo_ + QLatin1Char(' ') + valor : valor;
    setText(texto);
    // infoString_ holds the text as the label stores it.
    infoString_ = text();
    if (!wordWrap())
        adjustSize();
}
