// The registry form pattern, on every registry form of this library: the
// controls each mode makes available, and the messages for a missing row.

#include "cadastroteste.h"
#include "cadcaixa.h"
#include "cliente.h"
#include "datagrid.h"
#include "fpagto.h"
#include "produto.h"
#include "tecnico.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTest>
#include <functional>
#include <memory>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace {

struct Forma {
    const char* nome;
    std::function<FormCadastro*()> cria;
    const char* chave;      // key edit
    const char* primeiro;   // first required field (emptied to make a save fail)
    const char* dado;       // a data edit that is not the key
    const char* grade;      // "" : no grid
    bool navegacao;         // first/prior/next/last buttons
    int tagAlteracao;
};

const Forma formas[] = {
    {"cliente", [] { return new TFrmCliente(nullptr); }, "EdCodCli", "EdNomCli", "EdNomCli", "", false, 1},
    {"tecnico", [] { return new TFrmTecnico(nullptr); }, "EdCodigo", "EdCodigo", "EdTecnico", "", true, 2},
    {"caixa", [] { return new TFrmCadCaixa(nullptr); }, "EdCaixa", "EdCaixa", "EdTerminal", "DgCaixa", false, 2},
    {"pagto", [] { return new TFrmFormaPagto(nullptr); }, "edCodigo", "edCodigo", "edDescricao", "DgPagto", false, 2},
};

void confere(FormCadastro* f, const Forma& forma, ModoCadastro modo, const char* passo)
{
    SCOPED_TRACE(std::string(forma.nome) + ": " + passo);
    const EstadoControles e = estadoControles(modo);
    EXPECT_EQ(f->modo(), modo);
    EXPECT_EQ(botao(f, "BtnIncluir")->isEnabled(), e.incluir);
    EXPECT_EQ(botao(f, "BtnAlterar")->isEnabled(), e.alterar);
    EXPECT_EQ(botao(f, "BtnExcluir")->isEnabled(), e.excluir);
    EXPECT_EQ(botao(f, "BtnPesquisa")->isEnabled(), e.pesquisa);
    EXPECT_EQ(botao(f, "BtnSair")->isEnabled(), e.sair);
    EXPECT_EQ(botao(f, "BtnSalvar")->isEnabled(), e.salvar);
    EXPECT_EQ(botao(f, "BtnCancelar")->isEnabled(), e.cancelar);
    for (const char* nav : {"SbPrimeiro", "SbAnterior", "SbProximo", "SbUltimo"}) {
        auto* b = f->findChild<QPushButton*>(nav);
        EXPECT_EQ(b != nullptr, forma.navegacao) << nav;
        if (b) {
            EXPECT_EQ(b->isEnabled(), e.incluir) << nav;
        }
    }
    if (*forma.grade) {
        EXPECT_EQ(comp<DataGrid>(f, forma.grade)->isEnabled(), e.grade);
    }
    // data-entry controls follow the mode
    EXPECT_EQ(edit(f, forma.dado)->isEnabled(), modo == ModoCadastro::Edicao);
}

} // namespace

TEST(EstadoControles, ModesAreMirrorImages)
{
    const EstadoControles nav = estadoControles(ModoCadastro::Navegacao);
    const EstadoControles ed = estadoControles(ModoCadastro::Edicao);
    const bool navs[] = {nav.incluir, nav.alterar, nav.excluir, nav.pesquisa, nav.sair, nav.grade};
    for (bool b : navs)
        EXPECT_TRUE(b);
    EXPECT_FALSE(nav.salvar);
    EXPECT_FALSE(nav.cancelar);
    const bool eds[] = {ed.incluir, ed.alterar, ed.excluir, ed.pesquisa, ed.sair, ed.grade};
    for (bool b : eds)
        EXPECT_FALSE(b);
    EXPECT_TRUE(ed.salvar);
    EXPECT_TRUE(ed.cancelar);
}

TEST_F(CadastroTeste, ModesAndButtonsOfEveryRegistry)
{
    execSql(Conexao(), "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (10, 'ANA')");
    execSql(Conexao(), "INSERT INTO CLIENTE (CLIENTE, NOMECLI) VALUES (100, 'ANA')");
    for (const Forma& forma : formas) {
        std::unique_ptr<FormCadastro> f(forma.cria());
        mostra(f.get());
        const int linhas = f->dados()->recordCount();
        confere(f.get(), forma, ModoCadastro::Navegacao, "opened");
        EXPECT_FALSE(edit(f.get(), forma.chave)->isEnabled());

        clica(f.get(), "BtnIncluir");
        confere(f.get(), forma, ModoCadastro::Edicao, "Incluir");
        EXPECT_EQ(f->Tag(), 0);
        EXPECT_EQ(Operacao, "INC");
        EXPECT_EQ(f->dados()->state(), DataSet::Insert);
        EXPECT_TRUE(edit(f.get(), forma.chave)->isEnabled());
        EXPECT_FALSE(texto(f.get(), forma.chave).isEmpty()) << forma.nome; // the key is proposed

        clica(f.get(), "BtnCancelar");
        confere(f.get(), forma, ModoCadastro::Navegacao, "Cancelar");
        EXPECT_EQ(f->dados()->recordCount(), linhas);

        f->dados()->first();
        const QString valor = texto(f.get(), forma.primeiro);
        clica(f.get(), "BtnAlterar");
        confere(f.get(), forma, ModoCadastro::Edicao, "Alterar");
        EXPECT_EQ(f->Tag(), forma.tagAlteracao);
        EXPECT_EQ(Operacao, "ALT");
        EXPECT_FALSE(edit(f.get(), forma.chave)->isEnabled());
        EXPECT_EQ(f->dados()->state(), DataSet::Edit);

        // a failed check keeps the form altering
        const qsizetype antes = dlg::shownMessages().size();
        escreve(f.get(), forma.primeiro, "");
        clica(f.get(), "BtnSalvar");
        EXPECT_EQ(dlg::shownMessages().size(), antes + 1);
        EXPECT_EQ(dlg::lastMessage().caption, kTituloSalvar);
        EXPECT_EQ(dlg::lastMessage().flags, 16);
        confere(f.get(), forma, ModoCadastro::Edicao, "failed Salvar");

        clica(f.get(), "BtnCancelar");
        confere(f.get(), forma, ModoCadastro::Navegacao, "Cancelar after Alterar");
        EXPECT_EQ(texto(f.get(), forma.primeiro), valor);
    }
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(CadastroTeste, NothingToAlterOrDelete)
{
    execSql(Conexao(), "DELETE FROM CAIXA");
    execSql(Conexao(), "DELETE FROM FORMA_PAGTO");
    struct Caso {
        const char* nome;
        std::function<FormCadastro*()> cria;
        const char* alterar; // "" : no message
        const char* excluir;
        const char* tituloExcluir;
        int flagsExcluir;
    };
    const Caso casos[] = {
        {"cliente", [] { return new TFrmCliente(nullptr); }, "", "Não há dados a Excluir !!!", "Atenção !!! ", 48},
        {"tecnico", [] { return new TFrmTecnico(nullptr); }, "Não há dados Selecionados para Alterar",
         "Não há dados a Excluir...", "Atenção ! ! !", 16},
        {"caixa", [] { return new TFrmCadCaixa(nullptr); }, "Não há dados Selecionados para Alterar",
         "Não há dados a Excluir...", "Atenção ! ! !", 16},
        {"pagto", [] { return new TFrmFormaPagto(nullptr); }, "Não há dados Selecionados para Alterar",
         "Não há dados a Excluir...", "Atenção ! ! !", 16},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        std::unique_ptr<FormCadastro> f(c.cria());
        dlg::resetScript();
        clica(f.get(), "BtnAlterar");
        EXPECT_EQ(f->modo(), ModoCadastro::Navegacao);
        if (*c.alterar) {
            ASSERT_EQ(dlg::shownMessages().size(), 1);
            EXPECT_EQ(dlg::lastMessage().text, QString::fromUtf8(c.alterar));
            EXPECT_EQ(dlg::lastMessage().caption, "Atenção ! ! !");
            EXPECT_EQ(dlg::lastMessage().flags, 16);
        } else {
            EXPECT_TRUE(dlg::shownMessages().isEmpty());
        }
        dlg::resetScript();
        clica(f.get(), "BtnExcluir");
        ASSERT_EQ(dlg::shownMessages().size(), 1);
        EXPECT_EQ(dlg::lastMessage().text, QString::fromUtf8(c.excluir));
        EXPECT_EQ(dlg::lastMessage().caption, QString::fromUtf8(c.tituloExcluir));
        EXPECT_EQ(dlg::lastMessage().flags, c.flagsExcluir);
    }
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(CadastroTeste, EnterMovesOnAndEscClosesOnlyWhileBrowsing)
{
    TFrmTecnico f(nullptr);
    mostra(&f);
    clica(&f, "BtnIncluir");
    EXPECT_EQ(QApplication::focusWidget(), edit(&f, "EdTecnico"));
    edit(&f, "EdCodigo")->setFocus();
    QTest::keyClick(edit(&f, "EdCodigo"), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), edit(&f, "EdTecnico"));

    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_TRUE(f.isVisible()); // a row is being entered
    clica(&f, "BtnCancelar");
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(f.dados()->isOpen()); // closing the form closes its data
}

// Enter from field to field; after the last field of every registry form it
// reaches Salvar (never Cancelar, where a second Enter would drop the row).
TEST_F(CadastroTeste, EnterAfterTheLastFieldReachesSalvar)
{
    const std::pair<const char*, std::function<std::unique_ptr<QWidget>()>> forms[] = {
        {"Tecnico", [] { return std::unique_ptr<QWidget>(new TFrmTecnico(nullptr)); }},
        {"Cliente", [] { return std::unique_ptr<QWidget>(new TFrmCliente(nullptr)); }},
        {"Produto", [] { return std::unique_ptr<QWidget>(new TFrmProduto(nullptr)); }},
        {"FPagto", [] { return std::unique_ptr<QWidget>(new TFrmFormaPagto(nullptr)); }},
        {"CadCaixa", [] { return std::unique_ptr<QWidget>(new TFrmCadCaixa(nullptr)); }},
    };
    for (const auto& [nome, cria] : forms) {
        SCOPED_TRACE(nome);
        dlg::resetScript();
        std::unique_ptr<QWidget> f = cria();
        mostra(f.get());
        clica(f.get(), "BtnIncluir");
        int passos = 0;
        while (QApplication::focusWidget() && !qobject_cast<QPushButton*>(QApplication::focusWidget()) && passos < 40) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            ++passos;
        }
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), "BtnSalvar");
        EXPECT_GT(passos, 0);
        clica(f.get(), "BtnCancelar");
    }
}

// Another workstation is saving the same row at the same moment (its
// transaction holds the row, then commits): a save or a deletion here waits
// for it and is made again, instead of showing the server's conflict text;
// so is a new row whose proposed code the other workstation's new row took.
TEST_F(CadastroTeste, ASaveOrDeletionThatMetAnotherWorkstationsSaveIsMadeAgain)
{
    execSql(Conexao(), "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (4, 'ANA')");
    struct Caso {
        const char* nome;
        std::function<FormCadastro*()> cria;
        const char* outra; // the other workstation's statement, held for a moment
        std::function<void(FormCadastro*)> aqui;
        const char* confere; // a count that is 1 once this workstation's change is stored
        const char* registro;
    };
    const Caso casos[] = {
        {"an alteration", [] { return new TFrmTecnico(nullptr); },
         "UPDATE TECNICO SET NOMTECNICO = 'BIA' WHERE CODTECNICO = 4",
         [](FormCadastro* f) {
             clica(f, "BtnAlterar");
             QLineEdit* nome = edit(f, "EdTecnico");
             nome->setFocus();
             nome->selectAll();
             QTest::keyClicks(nome, "ana maria");
             clica(f, "BtnSalvar");
         },
         "SELECT COUNT(*) FROM TECNICO WHERE CODTECNICO = 4 AND NOMTECNICO = 'ANA MARIA'", "ALT Tecnico 4"},
        {"a new row whose proposed code is taken at once", [] { return new TFrmFormaPagto(nullptr); },
         "INSERT INTO FORMA_PAGTO (CODIGO, DESCRICAO) VALUES (6, 'BOLETO')",
         [](FormCadastro* f) {
             clica(f, "BtnIncluir");
             EXPECT_EQ(texto(f, "edCodigo"), "006");
             QLineEdit* descricao = edit(f, "edDescricao");
             descricao->setFocus();
             QTest::keyClicks(descricao, "vale");
             clica(f, "BtnSalvar");
         },
         "SELECT COUNT(*) FROM FORMA_PAGTO WHERE CODIGO = 7 AND DESCRICAO = 'VALE'", "INC Pagto 007"},
        {"a deletion", [] { return new TFrmTecnico(nullptr); },
         "UPDATE TECNICO SET NOMTECNICO = 'CAIO' WHERE CODTECNICO = 4",
         [](FormCadastro* f) {
             dlg::queueAnswer(dlg::IDYES);
             clica(f, "BtnExcluir");
         },
         "SELECT 1 - COUNT(*) FROM TECNICO WHERE CODTECNICO = 4", "EXC Tecnico 4"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        std::unique_ptr<FormCadastro> f(c.cria());
        mostra(f.get());
        dlg::resetScript();
        {
            testsupport::OutraEstacaoGravando outra(path, {QString::fromUtf8(c.outra)});
            c.aqui(f.get());
            EXPECT_TRUE(outra.termina());
        }
        QStringList vistas = mensagens();
        vistas.removeIf([](const QString& m) { return m.startsWith(QStringLiteral("Deseja excluir")); });
        EXPECT_TRUE(vistas.isEmpty()) << vistas.join('|').toStdString();
        EXPECT_EQ(f->modo(), ModoCadastro::Navegacao);
        EXPECT_EQ(conta(QString::fromUtf8(c.confere)), 1);
        EXPECT_EQ(log().value(log().size() - 1), QString::fromUtf8(c.registro));
    }
}

// Another workstation is deleting the row (held until it commits) when
// this one saves an alteration of it: the save says the row is gone, as
// for a row deleted before, not the server's text.
TEST_F(CadastroTeste, AnAlterationOfARowDeletedElsewhereMeanwhileSaysTheRowIsGone)
{
    execSql(Conexao(), "INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (4, 'ANA')");
    TFrmTecnico f(nullptr);
    mostra(&f);
    clica(&f, "BtnAlterar");
    QLineEdit* nome = edit(&f, "EdTecnico");
    nome->setFocus();
    nome->selectAll();
    QTest::keyClicks(nome, "ana maria");
    {
        testsupport::OutraEstacaoGravando outra(path, {"DELETE FROM TECNICO WHERE CODTECNICO = 4"});
        clica(&f, "BtnSalvar");
        EXPECT_TRUE(outra.termina());
    }
    EXPECT_EQ(mensagens(), QStringList{"Registro não encontrado ou alterado por outro usuário (tabela TECNICO)"});
    EXPECT_EQ(f.modo(), ModoCadastro::Edicao);
    EXPECT_EQ(texto(&f, "EdTecnico"), "ANA MARIA");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM TECNICO"), 0);
}

// The disk of the database fills up: the save that finds no room says so
// first in the user's words, nothing of it is stored, what was typed stays
// on the form, and Salvar stores it, once, when there is room again.  (A
// small disk of the test's own: a file system mounted for it, which needs
// the right to mount.)
TEST_F(CadastroTeste, ASaveThatFindsTheDiskFullSaysSoAndGoesThroughOnceThereIsRoom)
{
    const QString disco = dir.path() + QStringLiteral("/disco");
    ASSERT_TRUE(QDir().mkpath(disco));
    if (::mount("tmpfs", QFile::encodeName(disco).constData(), "tmpfs", 0, "size=8m") != 0)
        GTEST_SKIP() << "cannot mount a small file system here (" << strerror(errno) << ")";
    struct Desmonta {
        QString pasta;
        ~Desmonta()
        {
            Conexao().close();
            ::umount(QFile::encodeName(pasta).constData());
        }
    } desmonta{disco};
    Conexao().close();
    const QString banco = disco + QStringLiteral("/DADOS.FDB");
    ASSERT_TRUE(QFile::copy(path, banco));
    Conexao().open(banco);
    const QString enche = disco + QStringLiteral("/enche");
    {
        QFile f(enche);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray bloco(4096, 'x');
        while (f.write(bloco) == bloco.size()) {
        }
    }

    TFrmTecnico f(nullptr);
    mostra(&f);
    // technicians saved one by one until the database needs a page the
    // disk has no room for
    int salvos = 0;
    QString digitado;
    for (; salvos < 5000; ++salvos) {
        dlg::resetScript();
        clica(&f, "BtnIncluir");
        QLineEdit* ed = edit(&f, "EdTecnico");
        ed->setFocus();
        digitado = QStringLiteral("TECNICO %1").arg(salvos);
        QTest::keyClicks(ed, digitado);
        clica(&f, "BtnSalvar");
        if (!dlg::shownMessages().isEmpty())
            break;
    }
    ASSERT_LT(salvos, 5000) << "the disk never filled";
    ASSERT_EQ(dlg::shownMessages().size(), 1);
    EXPECT_TRUE(dlg::lastMessage().text.startsWith(
        QStringLiteral("Não foi possível gravar no disco do banco de dados (disco cheio ou sem permissão de gravação).\n"
                       "Nada da operação foi gravado; o que foi digitado continua na tela. Libere espaço no disco e "
                       "repita a operação.\n")))
        << dlg::lastMessage().text.toStdString();
    EXPECT_EQ(texto(&f, "EdTecnico"), digitado);
    EXPECT_TRUE(botao(&f, "BtnSalvar")->isEnabled());
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TECNICO WHERE NOMTECNICO = :N"), {{QStringLiteral("N"), digitado}}), 0);

    ASSERT_TRUE(QFile::remove(enche));
    dlg::resetScript();
    clica(&f, "BtnSalvar");
    EXPECT_TRUE(dlg::shownMessages().isEmpty()) << dlg::lastMessage().text.toStdString();
    f.close();
    // every technician once, each with its audit row, read again from the
    // file
    Conexao().close();
    Conexao().open(banco);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TECNICO")), salvos + 1);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(DISTINCT NOMTECNICO) FROM TECNICO")), salvos + 1);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM TECNICO WHERE NOMTECNICO = :N"), {{QStringLiteral("N"), digitado}}), 1);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM LOG_USUARIO WHERE OPCAO = 'INC' AND TABELA = 'Tecnico'")),
              salvos + 1);
}
