/*
 * Tests how BancoIni reads and writes its settings file. On first start it writes default
 * settings, rewrites them when the path is empty, and keeps company entries as zero-padded
 * EMPRESA/CAMINHO keys. It also keeps the file's own code page. Inicializa and LeIni fill the
 * globals Caminho, Terminal, MultiEmpresa and CaminhoDoc. Each test works in its own ScratchDir
 * and checks what reached the file either through raw bytes or through a second BancoIni on the
 * same path.
 */
#include "bancoini.h"
#include "rotinas.h"
#include "testsupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
// The open result is not checked, so a file that cannot be opened reads as an empty string.
QString conteudo(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}
// Writes the text as UTF-8, truncating any earlier file, to seed the settings file before BancoIni
// reads it.
void grava(const QString& path, const QString& texto)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(texto.toUtf8());
}
} // namespace

TEST(BancoIni, FirstStartWritesDefaultsInOrder)
{
    testsupport::ScratchDir dir;
    const QString path = dir.file("cfg/Banco.ini");
    // The default folder comes from XDG_DATA_HOME: with data folder D, the database path becomes
    // D/ordemservico/DADOS/DADOS.FDB.
    qputenv("XDG_DATA_HOME", dir.file("data").toUtf8());
    BancoIni ini(path);
    ini.Inicializa();
    const QString d = dir.file("data") + "/ordemservico";
    EXPECT_EQ(conteudo(path), "[TARNELO]\r\nCAMINHO=" + d + "/DADOS/DADOS.FDB\r\nEMP=S\r\nSENHA=velbrasko\r\nTERMINAL=01\r\nDOC=" + d
                                  + "/Docs\r\n");
    EXPECT_EQ(Caminho, d + "/DADOS/DADOS.FDB");
    EXPECT_EQ(Terminal, "01");
    EXPECT_EQ(MultiEmpresa, "S");
    EXPECT_EQ(CaminhoDoc, d + "/Docs");
    qunsetenv("XDG_DATA_HOME");
}

TEST(BancoIni, EmptyPathRewritesDefaultsKeepingCompanies)
{
    testsupport::ScratchDir dir;
    const QString path = dir.file("Banco.ini");
    // Lower-case section and keys with LF endings: the empty caminho makes Inicializa rewrite the
    // defaults (terminal 07 becomes 01), yet EMPRESA001 and CAMINHO001 must survive.
    grava(path, "[tarnelo]\ncaminho=\nterminal=07\nEMPRESA001=LOJA A\nCAMINHO001=/a.fdb\n");
    BancoIni ini(path);
    ini.Inicializa();
    EXPECT_EQ(Terminal, "01");
    EXPECT_FALSE(Caminho.isEmpty());
    BancoIni again(path);
    // The fourth argument picks the field: "E" gives the company name, "C" its database path. Code
    // "1" finds key 001.
    EXPECT_EQ(again.LeEmpresa("1", "", "", "E"), "LOJA A");
    EXPECT_EQ(again.LeEmpresa("1", "", "", "C"), "/a.fdb");
}

TEST(BancoIni, CompaniesAndSuffixes)
{
    testsupport::ScratchDir dir;
    const QString path = dir.file("Banco.ini");
    BancoIni ini(path);
    ini.GravaIni("/x.fdb", "N", "velbrasko", "02", "/docs");
    ini.GravaEmpresa("1", "LOJA A", "/a.fdb");
    ini.GravaEmpresa("2", "LOJA B", "/b.fdb");
    ini.GravaEmpresa("4", "LOJA D", "/d.fdb"); // after a gap: not listed
    ini.GravaEmpresa("7", "SETE", "/7.fdb");
    // A code longer than three digits is written as given, so the key is EMPRESA1234.
    ini.GravaEmpresa("1234", "GRANDE", "/g.fdb");

    BancoIni leitura(path);
    EXPECT_EQ(leitura.LeEmpresa("7", "", "", "E"), "SETE");
    EXPECT_EQ(leitura.LeEmpresa("1234", "", "", "C"), "/g.fdb");
    EXPECT_EQ(leitura.LeEmpresa("9", "", "", "E"), "");
    const QString texto = conteudo(path);
    EXPECT_TRUE(texto.contains("EMPRESA007=SETE\r\nCAMINHO007=/7.fdb"));
    EXPECT_TRUE(texto.contains("EMPRESA1234=GRANDE"));
    // saving a company turns the company choice on
    EXPECT_EQ(leitura.LeEmpresa("", "", "", "X"), "");
    leitura.LeIni("", "", "", "", "");
    EXPECT_EQ(MultiEmpresa, "S");

    // The list walks codes up from 1 and stops at the first missing one. Codes 1 and 2 are listed;
    // 3 is absent, so 4, 7 and 1234 are not.
    const QList<EmpresaIni> lista = leitura.ListaEmpresas();
    ASSERT_EQ(lista.size(), 2);
    EXPECT_EQ(lista[1].nome, "LOJA B");

    // Afterwards a fresh reader lists only company 1 and EMP reads N.
    leitura.GravaEmpresaEmp("2", "N");
    BancoIni depois(path);
    EXPECT_EQ(depois.ListaEmpresas().size(), 1);
    depois.LeIni("", "", "", "", "");
    EXPECT_EQ(MultiEmpresa, "N");
}

TEST(BancoIni, TenThousandCompaniesAreListedInOnePass)
{
    // The list looks up two keys per company: found through one walk of
    // the file's lines, not one walk per look-up.
    testsupport::ScratchDir dir;
    const QString path = dir.file("Banco.ini");
    QString texto = "[TARNELO]\r\nCAMINHO=/x.fdb\r\nEMP=S\r\nSENHA=velbrasko\r\nTERMINAL=01\r\nDOC=/d\r\n";
    for (int i = 1; i <= 10000; ++i)
        texto += QString("EMPRESA%1=LOJA %2\r\nCAMINHO%1=/l%2.fdb\r\n").arg(StrZero(i, 3)).arg(i);
    grava(path, texto);
    BancoIni ini(path);
    ini.Inicializa();
    EXPECT_EQ(Caminho, "/x.fdb");
    const QList<EmpresaIni> lista = ini.ListaEmpresas();
    ASSERT_EQ(lista.size(), 10000);
    EXPECT_EQ(lista[0].nome, "LOJA 1");
    EXPECT_EQ(lista[9999].codigo, 10000);
    EXPECT_EQ(lista[9999].caminho, "/l10000.fdb");
    // indexPasses counts walks over the file's lines, so 20,000 key look-ups must cost exactly one
    // walk.
    EXPECT_EQ(ini.arquivo().indexPasses(), 1);
    // a change is seen by the next look-up
    ini.GravaEmpresa("10001", "NOVA", "/n.fdb");
    EXPECT_EQ(ini.ListaEmpresas().size(), 10001);
    EXPECT_EQ(ini.LeEmpresa("10001", "", "", "E"), "NOVA");
}

TEST(BancoIni, APipeOrADeviceAsTheFileStopsTheStartWithItsName)
{
    testsupport::ScratchDir dir;
    // Each returned path is a pipe or device named Banco.ini. The constructor must throw IniError
    // for each, which shows the file is read on construction.
    const QStringList arquivos = testsupport::arquivosNaoRegulares(dir, "Banco.ini");
    ASSERT_FALSE(arquivos.isEmpty());
    for (const QString& a : arquivos) {
        try {
            BancoIni ini(a);
            ADD_FAILURE() << "read " << a.toStdString();
        } catch (const IniError& e) {
            EXPECT_EQ(e.message(), "Não foi possível ler o arquivo " + a + ": não é um arquivo comum");
        }
    }
}

TEST(BancoIni, WriteFailureIsReported)
{
    testsupport::ScratchDir dir;
    // the file's folder would have to be inside a plain file: cannot be written
    grava(dir.file("arquivo"), "x");
    // Construction succeeds on a path that does not exist yet; the failure only surfaces when
    // GravaIni writes.
    BancoIni ini(dir.file("arquivo/Banco.ini"));
    EXPECT_THROW(ini.GravaIni("/x", "S", "s", "01", "/d"), IniError);
}

// A settings file of the older Windows program is Windows-1252 text.
TEST(BancoIni, WindowsFileKeepsItsAccentsAndItsCodePage)
{
    testsupport::ScratchDir dir;
    const QString path = dir.file("Banco.ini");
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // "Oficina São João" and "Eletrônica Ângelo" in Windows-1252
        f.write("[TARNELO]\r\nCAMINHO=C:\\CADASTRO\\DADOS\\DADOS.FDB\r\nEMP=S\r\n"
                "EMPRESA001=Oficina S\xE3o Jo\xE3o\r\nCAMINHO001=/dados/a.fdb\r\n"
                "EMPRESA002=Eletr\xF4nica \xC2ngelo\r\nCAMINHO002=/dados/b.fdb\r\n");
    }
    // The bytes are not valid UTF-8, so the names must decode as Windows-1252.
    BancoIni ini(path);
    const QList<EmpresaIni> lista = ini.ListaEmpresas();
    ASSERT_EQ(lista.size(), 2);
    EXPECT_EQ(lista[0].nome, QStringLiteral("Oficina São João"));
    EXPECT_EQ(lista[1].nome, QStringLiteral("Eletrônica Ângelo"));

    // The write keeps the file's code page, so ó and é go out as the single bytes checked below.
    ini.GravaEmpresa("3", QStringLiteral("Cópia Técnica"), "/dados/c.fdb");
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("EMPRESA001=Oficina S\xE3o Jo\xE3o\r\n"));
    // The literal is split after \xE9 so the hex escape does not swallow the following "c".
    EXPECT_TRUE(bytes.contains("EMPRESA003=C\xF3pia T\xE9""cnica\r\n"));
    EXPECT_FALSE(bytes.contains("\xC3")); // no UTF-8 sequence crept in
    EXPECT_EQ(BancoIni(path).LeEmpresa("2", "", "", "E"), QStringLiteral("Eletrônica Ângelo"));
}

TEST(BancoIni, Utf8FileStaysUtf8)
{
    testsupport::ScratchDir dir;
    const QString path = dir.file("Banco.ini");
    // Seeded as UTF-8, so appending a company must leave the existing accented line unchanged and
    // write the new one in UTF-8 too.
    grava(path, QStringLiteral("[TARNELO]\r\nCAMINHO=/d.fdb\r\nEMP=S\r\nEMPRESA001=Oficina São João\r\nCAMINHO001=/a.fdb\r\n"));
    BancoIni ini(path);
    EXPECT_EQ(ini.LeEmpresa("1", "", "", "E"), QStringLiteral("Oficina São João"));
    ini.GravaEmpresa("2", QStringLiteral("Eletrônica Ângelo"), "/b.fdb");
    EXPECT_TRUE(conteudo(path).contains(QStringLiteral("EMPRESA001=Oficina São João\r\nCAMINHO001=/a.fdb\r\n"
                                                       "EMPRESA002=Eletrônica Ângelo\r\n")));
}
