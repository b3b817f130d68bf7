/*
 * Checks TVersionLabel, a label that shows one version-resource entry with an optional prefix. It
 * covers the defaults, the key and prefix each entry selects, and the placeholder and error texts
 * for programs or files that lack data. It also checks how the language/charset of the first
 * translation is recorded and can then be overridden. The .rcc fixtures are found through the
 * build-defined OS_PASTA_RCC directory.
 */
#include "verslab.h"

#include <gtest/gtest.h>

namespace {

QString rcc(const char* nome)
{
    // Builds the fixture path as the OS_PASTA_RCC directory, the given name and ".rcc".
    return QStringLiteral(OS_PASTA_RCC "/") + QLatin1String(nome) + QStringLiteral(".rcc");
}

} // namespace

TEST(VersaoXP, EntriesSetKeyAndPrefix)
{
    TVersionLabel l;
    EXPECT_EQ(l.VersionResource(), TVersionLabel::vrFileVersion);
    EXPECT_EQ(l.LangCharset(), "-1");
    EXPECT_TRUE(l.ShowInfoPrefix());
    EXPECT_FALSE(l.wordWrap());
    struct Caso {
        TVersionLabel::TVersionResources r;
        const char* chave;
        const char* prefixo;
    };
    // Choosing an entry sets both the lookup key and its default prefix in the form "Name:".
    for (const Caso& k : {Caso{TVersionLabel::vrCompanyName, "CompanyName", "Company Name:"},
                          Caso{TVersionLabel::vrFileDescription, "FileDescription", "File Description:"},
                          Caso{TVersionLabel::vrLegalCopyright, "LegalCopyright", "Legal Copyright:"},
                          Caso{TVersionLabel::vrOriginalFilename, "OriginalFilename", "Original Filename:"},
                          Caso{TVersionLabel::vrProductVersion, "ProductVersion", "Product Version:"},
                          Caso{TVersionLabel::vrComments, "Comments", "Comments:"},
                          Caso{TVersionLabel::vrFlags, "Flags", "Flags:"}}) {
        l.setVersionResource(k.r);
        EXPECT_EQ(l.VersionResourceKey(), k.chave);
        EXPECT_EQ(l.InfoPrefix(), k.prefixo);
    }
}

TEST(VersaoXP, ProgramWithoutAVersionResource)
{
    // The test executable itself carries no version data. A file without a version resource and a
    // file that does not exist both give the same "No Data" text, while a file that cannot be
    // parsed gives a retrieval error.
    TVersionLabel l; // this test program carries none
    EXPECT_EQ(l.text(), "File Version: < No Data Available >");
    EXPECT_EQ(l.InfoString(), l.text());
    l.setShowInfoPrefix(false);
    EXPECT_EQ(l.text(), "< No Data Available >");
    l.setFilename(rcc("semversao"));
    EXPECT_EQ(l.text(), "< No Data Available >");
    l.setFilename(QStringLiteral("/nao/existe.rcc"));
    EXPECT_EQ(l.text(), "< No Data Available >");
    l.setFilename(rcc("corrompido"));
    EXPECT_EQ(l.text(), "< Error retrieving version info >");
}

TEST(VersaoXP, ReadsTheFirstTranslationThenKeepsIt)
{
    TVersionLabel l;
    l.setFilename(rcc("comversao"));
    // Reading takes the first translation and records its LangCharset, replacing the "-1" default.
    EXPECT_EQ(l.text(), "File Version: 2.5.1.7");
    EXPECT_EQ(l.LangCharset(), "041604E4");
    // A custom prefix replaces the default and is followed by a space.
    l.setInfoPrefix(QStringLiteral("Versão do Sistema:"));
    EXPECT_EQ(l.text(), "Versão do Sistema: 2.5.1.7");
    // Changing the entry restores that entry's default prefix, discarding the custom one.
    l.setVersionResource(TVersionLabel::vrProductName);
    EXPECT_EQ(l.text(), "Product Name: Ordem de Serviço");
    // A missing string and a failed string lookup produce different placeholders.
    l.setVersionResource(TVersionLabel::vrComments);
    EXPECT_EQ(l.text(), "Comments: < No Version Info >");
    l.setVersionResource(TVersionLabel::vrInternalName);
    EXPECT_EQ(l.text(), "Internal Name: < Error retrieving string version info >");
    // An explicit LangCharset selects another translation table, whose FileVersion carries "-en".
    l.setLangCharset(QStringLiteral("040904B0"));
    l.setVersionResource(TVersionLabel::vrFileVersion);
    EXPECT_EQ(l.text(), "File Version: 2.5.1.7-en");
    // Setting the key directly keeps the current entry's prefix, so the prefix no longer matches
    // the key.
    l.setVersionResourceKey(QStringLiteral("CompanyName"));
    EXPECT_EQ(l.text(), "File Version: < Error retrieving string version info >");
}

TEST(VersaoXP, FlagsAndMissingTables)
{
    TVersionLabel l;
    l.setShowInfoPrefix(false);
    l.setVersionResource(TVersionLabel::vrFlags);
    l.setFilename(rcc("comversao"));
    // Flags come from the fixed version info and are listed by name, separated by commas.
    EXPECT_EQ(l.text(), "Debug Build, Special Build");
    l.setFilename(rcc("semtraducao"));
    // For this file, flags report the fixed-info error, strings report the translation error, and
    // LangCharset stays "-1".
    EXPECT_EQ(l.text(), "< Error retrieving fixed version info >");
    l.setVersionResource(TVersionLabel::vrFileVersion);
    EXPECT_EQ(l.text(), "< Error retrieving translation info >");
    EXPECT_EQ(l.LangCharset(), "-1");
}
