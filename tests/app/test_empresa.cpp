/*
 * Drives the company register through the TFrmEmpresa form and through CadastroEmpresas directly,
 * against a scratch INI file that ORDEMSERVICO_INI points to. Companies live in the TARNELO
 * section as numbered EMPRESAnnn and CAMINHOnnn pairs, and the EMP key tells whether the login
 * offers a choice. The form's Tag holds the pending action (1 include, 2 alter, 3 delete, 0 none),
 * and buttons and fields are enabled to match. BtnSalvarClick or Enter in the code field completes
 * the action. Dialogs run scripted, so message boxes are recorded and answered from a queue
 * instead of being shown.
 */
#include "bancoini.h"
#include "dialogs.h"
#include "empresa.h"
#include "empresas.h"
#include "inifile.h"
#include "testsupport.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

struct CadastroEmpresa : ::testing::Test {
    testsupport::ScratchDir dir;
    QString ini;

    void SetUp() override
    {
        // CRLF lines with the path, the EMP flag and the terminal give each test the same starting
        // file, with no companies.
        ini = dir.file("Banco.ini");
        QFile f(ini);
        f.open(QIODevice::WriteOnly);
        f.write("[TARNELO]\r\nCAMINHO=/dados/x.fdb\r\nEMP=N\r\nSENHA=velbrasko\r\nTERMINAL=01\r\nDOC=/tmp\r\n");
        f.close();
        qputenv("ORDEMSERVICO_INI", ini.toUtf8());
        dlg::setScripted(true);
        dlg::resetScript();
    }
    void TearDown() override { qunsetenv("ORDEMSERVICO_INI"); }

    QString chave(const char* k) const { return IniFile(ini).readString("TARNELO", k, "<none>"); }
    bool temChave(const char* k) const { return IniFile(ini).hasKey("TARNELO", k); }
    void grava(int codigo, const char* nome, const char* caminho)
    {
        BancoIni(ini).GravaEmpresa(QString::number(codigo), nome, caminho);
    }
    static QLineEdit* ed(TFrmEmpresa& f, const char* nome) { return f.findChild<QLineEdit*>(nome); }
    static QString memo(TFrmEmpresa& f) { return f.findChild<QPlainTextEdit*>("MemEmpresa")->toPlainText(); }
    static void enter(TFrmEmpresa& f, const char* campo) { QTest::keyClick(ed(f, campo), Qt::Key_Return); }
};

} // namespace

TEST_F(CadastroEmpresa, IncludeAndAlter)
{
    TFrmEmpresa f(nullptr);
    EXPECT_EQ(f.windowTitle(), "Cadastrar Empresa");
    EXPECT_EQ(memo(f), "");
    // With no action chosen, both searching and typing a code are off.
    EXPECT_FALSE(f.findChild<QPushButton*>("BtnPesquisar")->isEnabled());
    EXPECT_FALSE(ed(f, "EdCodigo")->isEnabled());

    f.BtnIncluirClick();
    EXPECT_EQ(f.Tag(), 1);
    // Including proposes the next free code, zero-padded to three digits.
    EXPECT_EQ(ed(f, "EdCodigo")->text(), "001"); // the next code is proposed
    EXPECT_FALSE(f.findChild<QPushButton*>("BtnSair")->isEnabled());
    enter(f, "EdCodigo");
    // The name is typed in lower case and saved in upper case.
    QTest::keyClicks(ed(f, "EdNome"), "loja um");
    ed(f, "EdCaminho")->setText("/dados/Loja1.fdb");
    f.BtnSalvarClick();
    EXPECT_TRUE(dlg::shownMessages().isEmpty());
    EXPECT_EQ(memo(f), "001  -  LOJA UM  -  /dados/Loja1.fdb"); // the path keeps its case
    EXPECT_EQ(chave("EMPRESA001"), "LOJA UM");
    EXPECT_EQ(chave("CAMINHO001"), "/dados/Loja1.fdb");
    EXPECT_EQ(chave("EMP"), "S"); // saving a company turns the choice on
    EXPECT_EQ(f.Tag(), 0);
    EXPECT_FALSE(ed(f, "EdNome")->isEnabled());
    EXPECT_TRUE(f.findChild<QPushButton*>("BtnSair")->isEnabled());

    f.BtnIncluirClick();
    ed(f, "EdNome")->setText("LOJA DOIS");
    ed(f, "EdCaminho")->setText("/dados/loja2.fdb");
    f.BtnSalvarClick();

    f.BtnAlterarClick();
    EXPECT_EQ(f.Tag(), 2);
    EXPECT_FALSE(ed(f, "EdNome")->isEnabled());
    // A code typed without its zeros still finds company 001.
    ed(f, "EdCodigo")->setText("1");
    enter(f, "EdCodigo");
    EXPECT_FALSE(ed(f, "EdCodigo")->isEnabled()); // the code is locked
    EXPECT_EQ(ed(f, "EdNome")->text(), "LOJA UM");
    EXPECT_EQ(ed(f, "EdCaminho")->text(), "/dados/Loja1.fdb");
    ed(f, "EdNome")->setText("MATRIZ");
    f.BtnSalvarClick();
    // The memo lists one company per line in code order, with code, name and path joined by "  -
    // ".
    EXPECT_EQ(memo(f), "001  -  MATRIZ  -  /dados/Loja1.fdb\n002  -  LOJA DOIS  -  /dados/loja2.fdb");

    // an unknown code is not "altered" into a new company
    f.BtnAlterarClick();
    // Altering an unknown code shows a message and leaves the code field open for another try.
    ed(f, "EdCodigo")->setText("7");
    enter(f, "EdCodigo");
    EXPECT_EQ(dlg::lastMessage().text, "Empresa não está Cadastrada");
    EXPECT_TRUE(ed(f, "EdCodigo")->isEnabled());
    f.BtnCancelarClick();
    EXPECT_FALSE(temChave("EMPRESA007"));
}

TEST_F(CadastroEmpresa, DeletingKeepsTheListWithoutGaps)
{
    grava(1, "UM", "/d/1.fdb");
    grava(2, "DOIS", "/d/2.fdb");
    grava(3, "TRES", "/d/3.fdb");
    TFrmEmpresa f(nullptr);
    f.BtnExcluirClick();
    EXPECT_EQ(f.Tag(), 3);
    ed(f, "EdCodigo")->setText("2");
    // No answer is queued, so the scripted confirmation takes its default and nothing is deleted.
    enter(f, "EdCodigo"); // No
    ASSERT_EQ(dlg::shownMessages().size(), 1);
    EXPECT_EQ(dlg::lastMessage().text, "Deseja Realmente Deletar Empresa");
    EXPECT_EQ(dlg::lastMessage().caption, "Ordem de Serviço");
    EXPECT_EQ(dlg::lastMessage().flags, 36 | dlg::MB_DEFBUTTON2); // Enter answers "Não"
    EXPECT_EQ(ed(f, "EdNome")->text(), "DOIS");
    EXPECT_EQ(chave("EMPRESA002"), "DOIS");

    dlg::queueAnswer(dlg::IDYES);
    enter(f, "EdCodigo");
    // Deleting 002 moves 003 down into its place, so the codes stay 001 and 002 with no gap.
    EXPECT_EQ(memo(f), "001  -  UM  -  /d/1.fdb\n002  -  TRES  -  /d/3.fdb");
    EXPECT_EQ(chave("CAMINHO002"), "/d/3.fdb");
    EXPECT_FALSE(temChave("EMPRESA003"));
    EXPECT_FALSE(temChave("CAMINHO003"));
    EXPECT_EQ(chave("EMP"), "S");
    EXPECT_EQ(f.Tag(), 0);
    BancoIni b(ini);
    EXPECT_EQ(b.ListaEmpresas().size(), 2); // what the login offers

    // the last one
    dlg::queueAnswer(dlg::IDYES);
    f.BtnExcluirClick();
    // The code is looked up after the renumbering, so "002" is now the former 003.
    ed(f, "EdCodigo")->setText("002");
    enter(f, "EdCodigo");
    EXPECT_EQ(memo(f), "001  -  UM  -  /d/1.fdb");
    EXPECT_FALSE(temChave("EMPRESA002"));
}

TEST_F(CadastroEmpresa, DeletingTheFirstOfThousandsMovesThemAllInOneWriting)
{
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::Append));
    // Appends 3000 entries after the fixture's lines. Width 3 pads codes 1 to 999 and leaves 1000
    // and up at four digits, so the last keys are EMPRESA3000 and CAMINHO3000.
    for (int i = 1; i <= 3000; ++i)
        f.write(QString("EMPRESA%1=LOJA %2\r\nCAMINHO%1=/l/%2.fdb\r\n").arg(i, 3, 10, QChar('0')).arg(i).toUtf8());
    f.close();
    BancoIni b(ini);
    CadastroEmpresas c(b);
    // Deleting the first company moves all 2999 that follow down by one code.
    EXPECT_EQ(c.exclui("1"), ErroEmpresa::Nenhum);
    // the list, the look-ups and the file walked a few times, not per company
    EXPECT_LE(b.arquivo().indexPasses(), 4);
    const QList<EmpresaIni> lista = BancoIni(ini).ListaEmpresas();
    ASSERT_EQ(lista.size(), 2999);
    EXPECT_EQ(lista[0].nome, "LOJA 2");
    EXPECT_EQ(lista[2998].caminho, "/l/3000.fdb");
    EXPECT_FALSE(temChave("EMPRESA3000"));
    EXPECT_EQ(chave("EMP"), "S");
}

TEST_F(CadastroEmpresa, RefusedEntries)
{
    grava(1, "UM", "/d/1.fdb");
    grava(2, "DOIS", "/d/2.fdb");
    BancoIni b(ini);
    CadastroEmpresas c(b);
    struct Caso {
        char acao; // I include, A alter, E delete
        const char* codigo;
        const char* nome;
        const char* caminho;
        ErroEmpresa erro;
        const char* mensagem;
    };
    // Each case must be refused with its error and message. The next code is 003 because two
    // companies exist.
    const Caso casos[] = {
        {'I', "", "X", "/x", ErroEmpresa::CodigoVazio, "Campo Código está vazio"},
        {'I', "A1", "X", "/x", ErroEmpresa::CodigoInvalido, "Código deve ser um número de 1 a 999"},
        {'I', "0", "X", "/x", ErroEmpresa::CodigoInvalido, "Código deve ser um número de 1 a 999"},
        {'I', "3", " ", "/x", ErroEmpresa::NomeVazio, "Campo Empresa está vazio"},
        {'I', "3", "X", "", ErroEmpresa::CaminhoVazio, "Campo Caminho Banco de Dados está vazio"},
        {'I', "02", "X", "/x", ErroEmpresa::JaCadastrada, "Empresa já Cadastrada"},
        {'I', "5", "X", "/x", ErroEmpresa::ForaDaSequencia, "A próxima empresa deve ter o código 003"},
        {'A', "4", "X", "/x", ErroEmpresa::NaoCadastrada, "Empresa não está Cadastrada"},
        {'E', "4", "", "", ErroEmpresa::NaoCadastrada, "Empresa não está Cadastrada"},
    };
    // Snapshot of the file, so that any write by a refused call shows up as a difference.
    const QString antes = IniFile(ini).text();
    for (const Caso& k : casos) {
        const ErroEmpresa e = k.acao == 'I' ? c.inclui(k.codigo, k.nome, k.caminho)
            : k.acao == 'A'                 ? c.altera(k.codigo, k.nome, k.caminho)
                                            : c.exclui(k.codigo);
        EXPECT_EQ(e, k.erro) << k.acao << k.codigo;
        // MensagemErroEmpresa gets the next code so that the out-of-sequence message can name it,
        // as 003 here.
        EXPECT_EQ(MensagemErroEmpresa(e, c.proximoCodigo()), QString::fromUtf8(k.mensagem));
    }
    EXPECT_EQ(IniFile(ini).text(), antes); // nothing written

    // the form keeps what was typed after a refusal
    TFrmEmpresa f(nullptr);
    f.BtnIncluirClick();
    ed(f, "EdCodigo")->setText("1");
    ed(f, "EdNome")->setText("OUTRA");
    ed(f, "EdCaminho")->setText("/x.fdb");
    f.BtnSalvarClick();
    EXPECT_EQ(dlg::lastMessage().text, "Empresa já Cadastrada");
    EXPECT_EQ(dlg::lastMessage().caption, "Atenção ! ! ! ");
    // The form stays in include mode with the typed fields intact, and the stored company 001 is
    // unchanged.
    EXPECT_EQ(f.Tag(), 1);
    EXPECT_EQ(ed(f, "EdNome")->text(), "OUTRA");
    EXPECT_EQ(chave("EMPRESA001"), "UM");
}

TEST_F(CadastroEmpresa, PathFromTheFileDialog)
{
    TFrmEmpresa f(nullptr);
    f.BtnIncluirClick();
    const QString arquivo = dir.file("Filial.FDB");
    QFile(arquivo).open(QIODevice::WriteOnly);
    // The queued callback plays the user in the next modal dialog: it checks that the path button
    // opened the file dialog, then picks the file.
    dlg::queueModal([&](QDialog* d) {
        auto* box = qobject_cast<QFileDialog*>(d);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->objectName(), "AbreBanco");
        box->selectFile(arquivo);
        static_cast<QDialog*>(box)->accept();
    });
    f.findChild<QToolButton*>("BtnCaminho")->click();
    EXPECT_EQ(ed(f, "EdCaminho")->text(), arquivo);

    // A rejected dialog must leave the path as it was.
    dlg::queueModal([](QDialog* d) { d->reject(); });
    f.BtnCaminhoClick();
    EXPECT_EQ(ed(f, "EdCaminho")->text(), arquivo); // cancelled: unchanged
}
