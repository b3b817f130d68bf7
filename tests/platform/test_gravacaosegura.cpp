// The one way files are written: the new content beside the target, put in
// its place only when whole; the old file untouched by a failure, a cancel
// or a writer that never finished; names for copies that never reuse a
// different file.

#include "gravacaosegura.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList arquivos(const testsupport::ScratchDir& dir)
{
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
}

} // namespace

TEST(GravacaoSegura, TheOldFileStaysUntilTheNewOneIsWhole)
{
    testsupport::ScratchDir dir;
    const QString alvo = dir.file(QStringLiteral("a.txt"));
    testsupport::gravaArquivo(alvo, "antigo");
    ASSERT_EQ(::chmod(QFile::encodeName(alvo).constData(), 0640), 0);
    {
        gravacao::ArquivoNovo f(alvo);
        ASSERT_TRUE(f.abre());
        ASSERT_TRUE(f.grava(QByteArray(300000, 'n'))); // past the writer's own buffer
        ASSERT_TRUE(f.grava("fim"));
        // under way: the old file as it was, the new one beside it
        EXPECT_EQ(testsupport::conteudo(alvo), QByteArray("antigo"));
        EXPECT_EQ(arquivos(dir).size(), 2);
        EXPECT_TRUE(f.temporario().startsWith(dir.file(QStringLiteral(".a.txt."))));
        ASSERT_TRUE(f.conclui());
    }
    EXPECT_EQ(testsupport::conteudo(alvo), QByteArray(300000, 'n') + "fim");
    EXPECT_EQ(arquivos(dir), QStringList{QStringLiteral("a.txt")});
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(alvo).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u); // the old file's permissions kept

    // a cancel, and a writer dropped before it finished: nothing changes
    for (const bool cancela : {true, false}) {
        gravacao::ArquivoNovo f(alvo);
        ASSERT_TRUE(f.abre());
        f.grava("outro");
        if (cancela) {
            f.cancela();
            EXPECT_EQ(f.causa(), QStringLiteral("gravação cancelada"));
            EXPECT_FALSE(f.conclui());
        }
    }
    EXPECT_EQ(testsupport::conteudo(alvo).size(), 300003);
    EXPECT_EQ(arquivos(dir), QStringList{QStringLiteral("a.txt")});
}

TEST(GravacaoSegura, WhatIsNeverReplacedAndWhy)
{
    testsupport::ScratchDir dir;
    testsupport::gravaArquivo(dir.file(QStringLiteral("arquivo")), "x");
    QDir().mkpath(dir.file(QStringLiteral("pasta")));
    const QString fila = dir.file(QStringLiteral("fila"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fila).constData(), 0600), 0);
    const struct {
        QString alvo, causa;
    } casos[] = {
        {dir.file(QStringLiteral("sem/pasta/a.txt")), dir.file(QStringLiteral("sem/pasta")) + " não existe"},
        {dir.file(QStringLiteral("arquivo/a.txt")), dir.file(QStringLiteral("arquivo")) + " é um arquivo, não uma pasta"},
        {dir.file(QStringLiteral("pasta")), dir.file(QStringLiteral("pasta")) + " é uma pasta"},
        {fila, fila + " não é um arquivo comum"},
    };
    for (const auto& c : casos) {
        QString causa;
        EXPECT_FALSE(gravacao::grava(c.alvo, "novo", &causa)) << c.alvo.toStdString();
        EXPECT_EQ(causa, c.causa);
    }
    EXPECT_EQ(testsupport::conteudo(dir.file(QStringLiteral("arquivo"))), QByteArray("x"));
    EXPECT_EQ(arquivos(dir), (QStringList{QStringLiteral("arquivo"), QStringLiteral("fila"), QStringLiteral("pasta")}));
}

// A link is followed: the file it points to gets the new content, the link
// stays a link.
TEST(GravacaoSegura, ALinkKeepsPointingAtTheNewContent)
{
    testsupport::ScratchDir dir;
    QDir().mkpath(dir.file(QStringLiteral("real")));
    const QString real = dir.file(QStringLiteral("real/config.ini"));
    testsupport::gravaArquivo(real, "antigo");
    const QString ligacao = dir.file(QStringLiteral("config.ini"));
    ASSERT_TRUE(QFile::link(real, ligacao));
    ASSERT_TRUE(gravacao::grava(ligacao, "novo"));
    EXPECT_TRUE(QFileInfo(ligacao).isSymLink());
    EXPECT_EQ(testsupport::conteudo(real), QByteArray("novo"));
}

TEST(GravacaoSegura, ACopyNeverTakesTheNameOfADifferentFile)
{
    testsupport::ScratchDir dir;
    const QString pasta = dir.path();
    testsupport::gravaArquivo(dir.file(QStringLiteral("IMG_0001.JPG")), "foto A");
    testsupport::gravaArquivo(dir.file(QStringLiteral("IMG_0001-2.JPG")), "foto B");
    const struct {
        QString nome;
        QByteArray conteudo;
        QString esperado;
    } casos[] = {
        {"IMG_0001.JPG", "foto A", "IMG_0001.JPG"},   // the same picture: reused
        {"IMG_0001.JPG", "foto B", "IMG_0001-2.JPG"}, // the same as the second copy
        {"IMG_0001.JPG", "foto C", "IMG_0001-3.JPG"}, // another picture: a name of its own
        {"nova.png", "foto D", "nova.png"},
        {"sem-extensao", "x", "sem-extensao"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(gravacao::nomeParaCopia(pasta, c.nome, c.conteudo), QDir(pasta).filePath(c.esperado))
            << c.nome.toStdString() << " " << c.conteudo.constData();
}
