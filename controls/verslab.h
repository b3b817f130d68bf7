#pragma once
// A label that shows one entry of a program's version resource (the file
// version of the running program, for example), optionally preceded by a
// prefix.
//
// A version resource here is a Qt resource. The running program carries its
// own under ":/versao/versao.json" (see PastaRecursoVersao); another file is
// read as a binary resource file (.rcc, registered while it is read) that
// holds "versao/versao.json". The JSON object has:
//   "FileFlags": integer, the fixed information's flags (1 debug build,
//       2 pre-release, 4 patched, 8 private build, 16 information inferred,
//       32 special build);
//   "Translation": array of [language, code page] pairs;
//   "StringFileInfo": object whose keys are language + code page as eight
//       hexadecimal digits ("041604E4"), each an object of named strings
//       ("FileVersion", "CompanyName", ...).

#include <QLabel>

// Path of the version resource inside a resource tree.
inline constexpr const char* kRecursoVersao = "versao/versao.json";

class TVersionLabel : public QLabel {
    Q_OBJECT
public:
    enum TVersionResources {
        vrCompanyName,
        vrFileDescription,
        vrFileVersion,
        vrInternalName,
        vrLegalCopyright,
        vrOriginalFilename,
        vrProductName,
        vrProductVersion,
        vrComments,
        vrFlags
    };
    Q_ENUM(TVersionResources)

    explicit TVersionLabel(QWidget* parent = nullptr);

    // Chooses the entry; sets VersionResourceKey and InfoPrefix to the
    // entry's own.
    TVersionResources VersionResource() const { return recurso_; }
    void setVersionResource(TVersionResources r);
    const QString& VersionResourceKey() const { return chave_; }
    void setVersionResourceKey(const QString& k);
    const QString& InfoPrefix() const { return prefixo_; }
    void setInfoPrefix(const QString& p);
    bool ShowInfoPrefix() const { return mostraPrefixo_; }
    void setShowInfoPrefix(bool s);
    // "-1": the file's first translation entry (then kept here).
    const QString& LangCharset() const { return langCharset_; }
    void setLangCharset(const QString& l);
    // Empty: the running program.
    const QString& Filename() const { return arquivo_; }
    void setFilename(const QString& f);
    // The text last shown.
    const QString& InfoString() const { return infoString_; }

    // Reads the resource again and shows the text.
    void atualiza();

private:
    QString leValor();

    TVersionResources recurso_ = vrFileVersion;
    QString chave_;
    QString prefixo_;
    bool mostraPrefixo_ = true;
    QString langCharset_ = QStringLiteral("-1");
    QString arquivo_;
    QString infoString_;
};
