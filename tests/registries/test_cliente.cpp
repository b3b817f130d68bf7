/*
 * Tests the client registration form against the test database. Each test builds a TFrmCliente and
 * drives it through its buttons, keys typed into it, or its exit handlers called directly. It then
 * checks the messages the dialog script recorded and the CLIENTE rows. The script is shared by
 * every step: resetScript clears the recorded messages before any step whose message count is
 * checked, and queued answers or modal handlers must be set before the click that raises their
 * dialog. Parametro and CodCliente are read by the form when it is created or searches, and
 * Parametro is written back by a save.
 */
#include "cadastroteste.h"
#include "cliente.h"
#include "inscricaoestadual.h"
#include "inscricoesteste.h"
#include "pesqcli.h"

#include <QTest>

namespace {

// Typed lookup of a combo box child by object name, used here for CbPessoa and DBCBEstado.
QComboBox* lista(QWidget* f, const char* nome) { return comp<QComboBox>(f, nome); }

// Fills the fields that the fixed-order test shows to be mandatory, so a save after it can be
// refused only for what a test changes. The CPF given is valid, but a second client holding it is
// reported as a duplicate.
void preencheObrigatorios(QWidget* f)
{
    escreve(f, "EdNomCli", "MARIA DA SILVA");
    escreve(f, "EdEndereco", "RUA A, 10");
    escreve(f, "EdCidade", "SANTOS");
    // The person type is set before the number, since the type decides whether EdCPF is read as a
    // CPF or a CNPJ.
    lista(f, "CbPessoa")->setCurrentText("FISICA");
    escreve(f, "EdCPF", "111.444.777-35");
    // One phone in any of the three slots meets the contact rule; the third slot is used here.
    escreve(f, "EdTel3", "(13)9999-0000");
}

} // namespace

// Starts with every field empty. Each Salvar must report exactly one missing field, the first in
// the list, and move the focus to it. The step then fills that field, so the next click reaches
// the next one, and the final click saves.
TEST_F(CadastroTeste, ClienteChecksInTheirFixedOrder)
{
    TFrmCliente f(nullptr);
    mostra(&f);
    clica(&f, "BtnIncluir");
    // The code is shown zero-padded to eight digits; on an empty table the first include gets
    // 00000001.
    EXPECT_EQ(texto(&f, "EdCodCli"), "00000001");
    EXPECT_EQ(lista(&f, "DBCBEstado")->currentText(), "SP"); // the company's state
    EXPECT_FALSE(edit(&f, "EdUltima")->isEnabled());
    // Including moves the focus to the name, the first mandatory field.
    EXPECT_EQ(QApplication::focusWidget(), edit(&f, "EdNomCli"));

    // each Salvar shows one message, for the first empty field, and focuses it
    struct Passo {
        const char* mensagem;
        const char* campo;
        std::function<void()> preenche;
    };
    // The order matters: each message names the first field still empty. The phone step expects
    // EdTel1 but fills EdTel2, so any single phone ends the refusals.
    const Passo passos[] = {
        {"Campo Nome Obrigatório", "EdNomCli", [&] { escreve(&f, "EdNomCli", "MARIA"); }},
        {"Campo Endereço Obrigatório", "EdEndereco", [&] { escreve(&f, "EdEndereco", "RUA A"); }},
        {"Campo Cidade Obrigatório", "EdCidade", [&] { escreve(&f, "EdCidade", "SANTOS"); }},
        {"Campo Tipo Pessoa Obrigatório", "CbPessoa", [&] { lista(&f, "CbPessoa")->setCurrentText("FISICA"); }},
        {"Campo CNPJ/CPF Obrigatório", "EdCPF", [&] { escreve(&f, "EdCPF", "111.444.777-35"); }},
        {"É Necessário um Telefone de Contato", "EdTel1", [&] { escreve(&f, "EdTel2", "(13)3333-4444"); }},
    };
    for (const Passo& p : passos) {
        dlg::resetScript();
        // BtnSalvarClick returns false on refusal, and the record stays in Insert with everything
        // typed so far.
        EXPECT_FALSE(f.BtnSalvarClick());
        ASSERT_EQ(dlg::shownMessages().size(), 1) << p.mensagem;
        EXPECT_EQ(dlg::lastMessage().text, QString::fromUtf8(p.mensagem));
        EXPECT_EQ(dlg::lastMessage().caption, "Atenção ! ! ! ");
        EXPECT_EQ(dlg::lastMessage().flags, 16);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), p.campo);
        EXPECT_EQ(f.dados()->state(), DataSet::Insert);
        p.preenche();
    }
    dlg::resetScript();
    EXPECT_TRUE(f.BtnSalvarClick());
    EXPECT_TRUE(dlg::shownMessages().isEmpty());
    Query q(Conexao(), "SELECT * FROM CLIENTE");
    q.exec();
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.value("NOMECLI").toString(), "MARIA");
    EXPECT_EQ(q.value("ESTADO").toString(), "SP");
    EXPECT_EQ(q.value("PESSOA").toString(), "FISICA");
    EXPECT_EQ(q.value("TELEFONE02CLI").toString(), "(13)3333-4444");
    // One log entry per saved insertion, with the code padded as on screen.
    EXPECT_EQ(log(), QStringList{"INC Cliente 00000001"});
}

// A refused insert keeps the form editing with its values, leaves Parametro alone and logs
// nothing. A later include takes the next generator value, and a successful save hands that value
// back through Parametro.
TEST_F(CadastroTeste, ClienteHandOverAndRefusedSave)
{
    // the generator's next value is already taken: the database refuses the row
    execSql(Conexao(), "INSERT INTO CLIENTE (CLIENTE, NOMECLI) VALUES (1, 'OUTRO')");
    Parametro = "S"; // the caller wants the saved client's code back
    TFrmCliente f(nullptr);
    clica(&f, "BtnIncluir");
    // The code still comes out as 1 although row 1 exists, so the save below collides with that
    // row.
    ASSERT_EQ(texto(&f, "EdCodCli"), "00000001");
    preencheObrigatorios(&f);
    escreve(&f, "EdNascimento", "15/03/1980");
    EXPECT_FALSE(f.BtnSalvarClick());
    EXPECT_EQ(dlg::lastMessage().text, "Cliente já Cadastrado");
    // After the refusal the form stays in editing with the typed name and date, so the user can
    // correct and save without retyping.
    EXPECT_EQ(f.modo(), ModoCadastro::Edicao);
    EXPECT_EQ(texto(&f, "EdNomCli"), "MARIA DA SILVA");
    EXPECT_EQ(texto(&f, "EdNascimento"), "15/03/1980");
    EXPECT_EQ(Parametro, "S");
    EXPECT_TRUE(log().isEmpty());

    // a date that does not exist is refused with its own message
    escreve(&f, "EdNascimento", "31/02/1980");
    EXPECT_FALSE(f.BtnSalvarClick());
    // The message quotes the impossible date, and the record remains in Insert.
    EXPECT_TRUE(dlg::lastMessage().text.contains("31/02/1980"));
    EXPECT_EQ(f.dados()->state(), DataSet::Insert);

    escreve(&f, "EdNascimento", "15/03/1980");
    clica(&f, "BtnCancelar");
    clica(&f, "BtnIncluir");
    // The value 1 is not given back on cancel, so the next include shows 00000002.
    EXPECT_EQ(texto(&f, "EdCodCli"), "00000002");
    preencheObrigatorios(&f);
    EXPECT_TRUE(f.BtnSalvarClick());
    // Parametro entered as "S" comes back holding the saved client's padded code.
    EXPECT_EQ(Parametro, "00000002");
    EXPECT_EQ(log(), QStringList{"INC Cliente 00000002"});

    // created with a code, the form shows that client
    Parametro = "1";
    TFrmCliente g(nullptr);
    // With Parametro "1" at creation, the form opens on client 1, the row OUTRO inserted at the
    // start.
    EXPECT_EQ(texto(&g, "EdNomCli"), "OUTRO");
}

// Exercises the CPF/CNPJ check through EdCPFExit. Without a person type it asks for one. Each type
// then validates its own number and reports a number already held by another client. VALCPF =
// 'NAO' turns the whole check off.
TEST_F(CadastroTeste, ClienteCpfCnpjCheck)
{
    // Client 5 holds the CPF that later provokes the duplicate message.
    execSql(Conexao(), "INSERT INTO CLIENTE (CLIENTE, NOMECLI, PESSOA, CNPJCPFCLI) VALUES (5, 'ANA', 'FISICA', '111.444.777-35')");
    TFrmCliente f(nullptr);
    clica(&f, "BtnIncluir");

    escreve(&f, "EdCPF", "529.982.247-25");
    // With no person type the number can't be judged; this warning's caption and flags differ from
    // those of the mandatory-field refusals.
    f.EdCPFExit();
    EXPECT_EQ(mensagens(), QStringList{"Campo Tipo Pessoa está em Branco ! ! ! !"});
    EXPECT_EQ(dlg::lastMessage().caption, "Atenção");
    EXPECT_EQ(dlg::lastMessage().flags, 48);

    struct Caso {
        const char* pessoa;
        const char* numero;
        QStringList mensagens;
    };
    // The cases run in order on one form. A wrong check digit and a letter inside the number give
    // the same CPF message. A valid CPF stored on client 5 gives the duplicate message.
    const Caso casos[] = {
        {"FISICA", "529.982.247-25", {}},
        {"FISICA", "111.444.777-36", {"CPF Está Inválido ! ! ! !"}},
        {"FISICA", "111.444.777-35", {"CPF/CNPJ Já Cadastrado ! ! ! !"}},
        {"JURIDICA", "11.222.333/0001-81", {}},
        {"JURIDICA", "11.222.333/0001-80", {"CNPJ Está Inválido ! ! ! !"}},
        {"FISICA", "111.444.7a7-35", {"CPF Está Inválido ! ! ! !"}},
    };
    for (const Caso& c : casos) {
        dlg::resetScript();
        lista(&f, "CbPessoa")->setCurrentText(c.pessoa);
        escreve(&f, "EdCPF", c.numero);
        f.EdCPFExit();
        EXPECT_EQ(mensagens(), c.mensagens) << c.numero;
    }
    clica(&f, "BtnCancelar");

    // altering the client that holds the number is no duplicate of itself
    clica(&f, "BtnAlterar");
    dlg::resetScript();
    // Client 5 is the only row, so the record being altered holds the very number the duplicate
    // search would find; its own row doesn't count.
    f.EdCPFExit();
    EXPECT_TRUE(mensagens().isEmpty());
    clica(&f, "BtnCancelar");

    // switched off in the configuration: no check at all
    execSql(Conexao(), "UPDATE CONFIGURACAO SET VALCPF = 'NAO'");
    clica(&f, "BtnIncluir");
    lista(&f, "CbPessoa")->setCurrentText("FISICA");
    escreve(&f, "EdCPF", "111.444.777-35");
    dlg::resetScript();
    // The same number that was reported as a duplicate above now passes silently.
    f.EdCPFExit();
    EXPECT_TRUE(mensagens().isEmpty());
}

TEST_F(CadastroTeste, ClienteCepAndStateRegistration)
{
    TFrmCliente f(nullptr);
    clica(&f, "BtnIncluir");

    // Eight digits leave the field as NN.NNN-NNN. Seven are refused, and the text stays as typed.
    escreve(&f, "EdCEP", "12345678");
    f.EdCEPExit();
    EXPECT_EQ(texto(&f, "EdCEP"), "12.345-678");
    escreve(&f, "EdCEP", "1234567");
    f.EdCEPExit();
    EXPECT_EQ(dlg::lastMessage().text, "CEP Inválido ! ! !");
    EXPECT_EQ(texto(&f, "EdCEP"), "1234567");

    // a new client is checked against the state chosen on the form
    struct Caso {
        const char* uf;
        const char* digitada;
        const char* resultado;
        const char* mensagem; // "" none
    };
    // Each case picks the state first, because the rule and the output shape depend on it. SP's
    // twelve digits come out dotted, and MG's thirteen get a slash before the last four. ISENTO
    // passes unchanged. A refused text is kept as typed, and blanks or foreign separators are
    // dropped before checking.
    const Caso casos[] = {
        {"SP", "110042490114", "110.042.490.114", ""},
        {"MG", "0623079040081", "062.307.904/0081", ""},
        {"SP", "110.042.490.115", "110.042.490.115", "Inscrição Inválida para SP"},
        {"SP", "ISENTO", "ISENTO", ""},
        // the user's own separators and blanks give what the digits alone give
        {"MG", "062 307 904 0081", "062.307.904/0081", ""},
        {"SP", " 110.042.490-114", "110.042.490.114", ""},
    };
    for (const Caso& c : casos) {
        dlg::resetScript();
        lista(&f, "DBCBEstado")->setCurrentText(c.uf);
        escreve(&f, "EdInscricao", c.digitada);
        f.EdInscricaoExit();
        EXPECT_EQ(texto(&f, "EdInscricao"), QString::fromUtf8(c.resultado)) << c.digitada;
        EXPECT_EQ(mensagens(), *c.mensagem ? QStringList{QString::fromUtf8(c.mensagem)} : QStringList{})
            << c.digitada;
    }

    // With VALINSEST = 'NAO', even three digits pass, unformatted and without a message.
    execSql(Conexao(), "UPDATE CONFIGURACAO SET VALINSEST = 'NAO'");
    escreve(&f, "EdInscricao", "123");
    dlg::resetScript();
    f.EdInscricaoExit();
    EXPECT_EQ(texto(&f, "EdInscricao"), "123");
    EXPECT_TRUE(mensagens().isEmpty());
}

// Separators are inserted key by key as digits arrive, and the name is raised to upper case. The
// EdCPF mask follows the person type. For FISICA, eleven digits plus three separators fill
// fourteen characters, so the twelfth digit typed, 9, is dropped.
TEST_F(CadastroTeste, ClienteTypingAids)
{
    TFrmCliente f(nullptr);
    mostra(&f);
    clica(&f, "BtnIncluir");
    struct Caso {
        const char* campo;
        const char* pessoa;
        const char* digitado;
        const char* resultado;
    };
    const Caso casos[] = {
        {"EdTel1", "", "1133334444", "(11)3333-4444"},
        {"EdCEP", "", "11222333", "11.222-333"},
        {"EdNascimento", "", "01021990", "01/02/1990"},
        {"EdCPF", "FISICA", "111444777359", "111.444.777-35"}, // stops at 14
        {"EdCPF", "JURIDICA", "11222333000181", "11.222.333/0001-81"},
        {"EdCPF", "", "1234", "1234"},
        {"EdNomCli", "", "ana", "ANA"},
    };
    for (const Caso& c : casos) {
        // An empty pessoa clears the combo with index -1; EdCPF then takes keys unmasked, so 1234
        // stays 1234.
        if (*c.pessoa)
            lista(&f, "CbPessoa")->setCurrentText(c.pessoa);
        else
            lista(&f, "CbPessoa")->setCurrentIndex(-1);
        QLineEdit* e = edit(&f, c.campo);
        e->clear();
        QTest::keyClicks(e, c.digitado);
        EXPECT_EQ(e->text(), QString::fromUtf8(c.resultado)) << c.campo;
    }
    // a longer stored number is never cut by a person-type change
    lista(&f, "CbPessoa")->setCurrentText("JURIDICA");
    escreve(&f, "EdCPF", "11.222.333/0001-81");
    lista(&f, "CbPessoa")->setCurrentText("FISICA");
    // The 18-character CNPJ survives the switch to the 14-character CPF shape.
    EXPECT_EQ(texto(&f, "EdCPF"), "11.222.333/0001-81");
}

// Saves three clients from one form, with the CNPJ and phones typed with or without punctuation
// and blanks. The edits normalise to (DD)NNNN-NNNN or (DD)NNNNN-NNNN, and the stored columns match
// what the edits showed.
TEST_F(CadastroTeste, ClientePhonesAndCnpjTypedAsUsersWriteThem)
{
    TFrmCliente f(nullptr);
    mostra(&f);
    struct Caso {
        const char* tel1;
        const char* tel2;
        const char* tel3;
        const char* gravados[3];
    };
    const Caso casos[] = {
        // ten digits and eleven-digit mobiles, digits alone
        {"1932324455", "19991234567", "", {"(19)3232-4455", "(19)99123-4567", ""}},
        // with the usual punctuation and blanks
        {"(19) 3232-4455", "(19) 99123-4567", "(11)98765-4321", {"(19)3232-4455", "(19)99123-4567", "(11)98765-4321"}},
        {"", "", "19 9 9123 4567", {"", "", "(19)99123-4567"}},
    };
    // The table starts empty, so the nth include gets code n; codigo both picks the CNPJ spelling
    // and finds the saved row.
    int codigo = 0;
    for (const Caso& c : casos) {
        clica(&f, "BtnIncluir");
        ++codigo;
        escreve(&f, "EdNomCli", "MARIA");
        escreve(&f, "EdEndereco", "RUA A, 10");
        escreve(&f, "EdCidade", "CAMPINAS");
        lista(&f, "CbPessoa")->setCurrentText("JURIDICA");
        // a CNPJ typed with its punctuation is a valid CNPJ
        QLineEdit* cpf = edit(&f, "EdCPF");
        cpf->setFocus();
        // Three spellings of one CNPJ: punctuated, bare, and with blanks and a spaced slash; all
        // end up in the same shape.
        QTest::keyClicks(cpf, codigo == 1 ? "11.222.333/0001-81" : codigo == 2 ? "11222333000181" : "11 222 333 / 0001-81");
        EXPECT_EQ(cpf->text(), "11.222.333/0001-81");
        dlg::resetScript();
        f.EdCPFExit();
        if (codigo == 1)
            EXPECT_TRUE(mensagens().isEmpty()) << mensagens().join('|').toStdString();
        // An empty string types nothing, leaving that phone empty as the expected arrays say.
        const char* const tels[] = {c.tel1, c.tel2, c.tel3};
        const char* const campos[] = {"EdTel1", "EdTel2", "EdTel3"};
        for (int i = 0; i < 3; ++i) {
            QLineEdit* e = edit(&f, campos[i]);
            e->setFocus();
            QTest::keyClicks(e, tels[i]);
            EXPECT_EQ(e->text(), QString::fromUtf8(c.gravados[i])) << tels[i];
        }
        dlg::resetScript();
        ASSERT_TRUE(f.BtnSalvarClick()) << mensagens().join('|').toStdString();
        Query q(Conexao(), "SELECT * FROM CLIENTE WHERE CLIENTE = :C");
        q.bind("C", codigo);
        q.exec();
        ASSERT_EQ(q.rowCount(), 1);
        EXPECT_EQ(q.value("CNPJCPFCLI").toString(), "11.222.333/0001-81");
        const char* const colunas[] = {"TELEFONE01CLI", "TELEFONE02CLI", "TELEFONE03CLI"};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(q.value(colunas[i]).toString(), QString::fromUtf8(c.gravados[i])) << colunas[i];
        // the next client types the same CNPJ: this one gives it up (two
        // clients never share one)
        execSql(Conexao(), "UPDATE CLIENTE SET CNPJCPFCLI = NULL WHERE CLIENTE = :C", {{"C", codigo}});
    }
    // the stored numbers come back whole
    f.dados()->first();
    // The first row is client 1, whose second phone was the eleven-digit mobile. It reads back
    // whole rather than cut to the ten-digit shape.
    EXPECT_EQ(texto(&f, "EdTel2"), "(19)99123-4567");
}

TEST_F(CadastroTeste, ClienteDeleteAndSearch)
{
    execSql(Conexao(), "INSERT INTO CLIENTE (CLIENTE, NOMECLI) VALUES (3, 'ANA')");
    execSql(Conexao(), "INSERT INTO CLIENTE (CLIENTE, NOMECLI) VALUES (30, 'BRUNO')");
    TFrmCliente f(nullptr);
    CodCliente = 3; // left by an earlier search: not a choice
    // The handler runs on the next modal dialog shown. Closing the search without a pick leaves
    // the form on 00000003, regardless of the stale CodCliente.
    dlg::queueModal([](QDialog* d) {
        ASSERT_TRUE(qobject_cast<TFrmPesquisa*>(d));
        d->close();
    });
    clica(&f, "BtnPesquisa");
    EXPECT_EQ(texto(&f, "EdCodCli"), "00000003");

    dlg::queueModal([](QDialog* d) {
        auto* busca = qobject_cast<TFrmPesquisa*>(d);
        ASSERT_TRUE(busca);
        // Typing "bru" and Return picks BRUNO, code 30.
        QTest::keyClicks(edit(d, "EdtPesq"), "bru");
        QTest::keyClick(edit(d, "EdtPesq"), Qt::Key_Return);
    });
    clica(&f, "BtnPesquisa");
    EXPECT_EQ(texto(&f, "EdCodCli"), "00000030");
    // Every search logs an entry naming the client shown after it, including the search that was
    // closed without a pick.
    EXPECT_EQ(log(), (QStringList{"PESQ Cliente 00000003", "PESQ Cliente 00000030"}));

    // The answer must be queued before the click. IDNO leaves both rows in place.
    dlg::queueAnswer(dlg::IDNO);
    clica(&f, "BtnExcluir");
    EXPECT_EQ(dlg::lastMessage().text, "Deseja Realmente Excluir o Registro");
    EXPECT_EQ(dlg::lastMessage().caption, "Confirme Exclusão");
    EXPECT_EQ(dlg::lastMessage().flags, 36 | dlg::MB_DEFBUTTON2); // Enter answers "Não"
    EXPECT_EQ(conta("SELECT COUNT(*) FROM CLIENTE"), 2);

    // The current client is still 30, the one the last search found.
    dlg::queueAnswer(dlg::IDYES);
    clica(&f, "BtnExcluir");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM CLIENTE WHERE CLIENTE = 30"), 0);
    EXPECT_EQ(log().last(), "EXC Cliente 00000030");
}

// A client with service orders is kept (its orders would lose their
// client), also when the order comes from another workstation while the
// question waits; one without orders goes.
TEST_F(CadastroTeste, ClienteWithOrdersIsNotDeleted)
{
    execSql(Conexao(), "INSERT INTO CLIENTE (CLIENTE, NOMECLI) VALUES (3, 'ANA')");
    execSql(Conexao(), "INSERT INTO CLIENTE (CLIENTE, NOMECLI) VALUES (4, 'BRUNO')");
    execSql(Conexao(), "INSERT INTO CLIENTE (CLIENTE, NOMECLI) VALUES (5, 'CAIO')");
    // An open service order makes client 3 undeletable from the start.
    execSql(Conexao(), "INSERT INTO ORDEM (ORDEM, CLIENTE, DATAENTRADA, CONCLUIDO) VALUES (1, 3, CURRENT_DATE, 'NAO')");
    TFrmCliente f(nullptr);
    const struct {
        const char* codigo;
        std::function<void()> outraEstacao;
        bool fica;
    } casos[] = {
        {"3", {}, true},
        {"4",
         [] {
             execSql(Conexao(),
                     "INSERT INTO ORDEM (ORDEM, CLIENTE, DATAENTRADA, CONCLUIDO) VALUES (2, 4, CURRENT_DATE, 'NAO')");
         },
         true},
        {"5", {}, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        ASSERT_TRUE(f.dados()->locate("CLIENTE", QString::fromLatin1(c.codigo)));
        dlg::resetScript();
        // The callback runs while the confirmation is waiting. For client 4, the order therefore
        // appears only after the question was asked, and the client still stays, so orders are
        // looked up after the yes.
        dlg::queueAnswer(dlg::IDYES, c.outraEstacao);
        clica(&f, "BtnExcluir");
        const int cliente = QString::fromLatin1(c.codigo).toInt();
        EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CLIENTE WHERE CLIENTE = %1").arg(cliente)), c.fica ? 1 : 0);
        if (c.fica) {
            EXPECT_EQ(dlg::lastMessage().text, "Cliente possui Ordens de Serviço e não pode ser Excluído !!!");
            EXPECT_EQ(dlg::lastMessage().flags, 16);
            // A refused deletion leaves the same client as the current record.
            EXPECT_EQ(texto(&f, "EdCodCli").toInt(), cliente) << "the client stays on screen";
        }
    }
    // Only the deletion that happened is logged.
    EXPECT_EQ(log(), QStringList{"EXC Cliente 00000005"});
}

// These checks are triggered by the focus leaving the field, not by calling the exit handler. A
// wrong CPF pulls the focus back with its text selected, and each further leave repeats the
// message. Moving to CbPessoa, which the check depends on, is let through silently.
TEST_F(CadastroTeste, ClienteChecksRunWhenTheEditIsLeft)
{
    TFrmCliente f(nullptr);
    mostra(&f);
    clica(&f, "BtnIncluir");
    lista(&f, "CbPessoa")->setCurrentText("FISICA");
    edit(&f, "EdCPF")->setFocus();
    escreve(&f, "EdCPF", "111.444.777-36");
    edit(&f, "EdInscricao")->setFocus();
    EXPECT_EQ(mensagens(), QStringList{"CPF Está Inválido ! ! ! !"});
    EXPECT_EQ(QApplication::focusWidget(), edit(&f, "EdCPF"));
    EXPECT_EQ(edit(&f, "EdCPF")->selectedText(), "111.444.777-36");
    // leaving it again while it is wrong: back again
    edit(&f, "EdInscricao")->setFocus();
    EXPECT_EQ(mensagens().size(), 2);
    EXPECT_EQ(QApplication::focusWidget(), edit(&f, "EdCPF"));
    // the person type it depends on may be changed meanwhile
    lista(&f, "CbPessoa")->setFocus();
    EXPECT_EQ(mensagens().size(), 2);
    EXPECT_EQ(QApplication::focusWidget(), lista(&f, "CbPessoa"));
    escreve(&f, "EdCPF", "111.444.777-35");

    escreve(&f, "EdCEP", "11222333");
    // Leaving EdCEP formats it: 11222333 becomes 11.222-333.
    edit(&f, "EdCEP")->setFocus();
    edit(&f, "EdTel1")->setFocus();
    EXPECT_EQ(texto(&f, "EdCEP"), "11.222-333");
}

// Every state: a registration typed in its state's current format is shown
// in that format, stored so, and the stored text reads back valid; a birth date
// with a two-digit year lies in the past.
TEST_F(CadastroTeste, ClienteStateRegistrationStoredReadsBackValid)
{
    // Runs on a single client: the first state includes it and every later state alters it. Each
    // registration is typed in that state's format, formatted on exit and saved. It is read back
    // equal to what was shown and passes ConsisteInscricaoEstadual for that state again.
    TFrmCliente f(nullptr);
    mostra(&f);
    bool primeiro = true;
    for (const InscricaoDoEstado& c : kInscricoesPorEstado) {
        SCOPED_TRACE(c.uf);
        dlg::resetScript();
        clica(&f, primeiro ? "BtnIncluir" : "BtnAlterar");
        if (primeiro) {
            preencheObrigatorios(&f);
            QLineEdit* nascimento = edit(&f, "EdNascimento");
            nascimento->setFocus(Qt::TabFocusReason);
            // A six-digit date with a two-digit year: "311275" must become 31/12/1975, as checked
            // after the loop, not a future 2075, which a birth date can't be.
            QTest::keyClicks(nascimento, "311275");
        }
        primeiro = false;
        // The state is set before typing, so that state's mask and rule apply.
        lista(&f, "DBCBEstado")->setCurrentText(c.uf);
        QLineEdit* ie = edit(&f, "EdInscricao");
        ie->setFocus(Qt::TabFocusReason);
        // The selection makes the typed keys replace the previous state's registration instead of
        // appending to it.
        ie->selectAll();
        QTest::keyClicks(ie, QString::fromLatin1(c.digitada));
        f.EdInscricaoExit();
        EXPECT_EQ(ie->text(), QString::fromLatin1(c.mostrada));
        EXPECT_TRUE(f.BtnSalvarClick()) << mensagens().join(" | ").toStdString();
        // There is only one row, so no WHERE is needed.
        const QString gravada = queryValue(Conexao(), "SELECT INSESTADUAL FROM CLIENTE").toString();
        EXPECT_EQ(gravada, QString::fromLatin1(c.mostrada));
        EXPECT_EQ(ConsisteInscricaoEstadual(gravada, c.uf), IE_VALIDA);
    }
    EXPECT_EQ(queryValue(Conexao(), "SELECT DATANASCIMENTO FROM CLIENTE").toDate(), QDate(1975, 12, 31));
}

// A database of an earlier program keeps texts longer than the form's edits
// take (a wider column the upgrade left as it was), and values none of a
// list's items: saving another field of the client leaves them as they are;
// a text is cut only when the user edits it.
TEST_F(CadastroTeste, ClienteTextsLongerThanTheirEditsStayWholeUnlessEdited)
{
    // Columns are widened beyond what the edits accept, and the connection is reopened after the
    // ALTERs before the rows are written.
    execSql(Conexao(), "ALTER TABLE CLIENTE ALTER TELEFONE01CLI TYPE VARCHAR(24)");
    execSql(Conexao(), "ALTER TABLE CLIENTE ALTER NOMECLI TYPE VARCHAR(80)");
    execSql(Conexao(), "ALTER TABLE ORDEM ALTER NOMECLI_BUSCA TYPE VARCHAR(80)");
    Conexao().close();
    Conexao().open(path);
    const QString nome = QStringLiteral("MARIA APARECIDA DOS SANTOS OLIVEIRA DE ALBUQUERQUE CAVALCANTI NETA");
    const QString telefone = QStringLiteral("(11)3333-4444 RAMAL 21");
    // Guards the premise: the name is longer than the name edit takes.
    ASSERT_GT(nome.size(), 60);
    // and a state of before 1975 that the list of states no longer has
    execSql(Conexao(),
            "INSERT INTO CLIENTE (CLIENTE, NOMECLI, ENDERECOCLI, CIDADECLI, ESTADO, PESSOA, CNPJCPFCLI, TELEFONE01CLI) "
            "VALUES (3, :N, 'RUA A, 10', 'SANTOS', 'GB', 'FISICA', '111.444.777-35', :T)",
            {{"N", nome}, {"T", telefone}});
    // Parametro "3" opens the form on the old client.
    Parametro = "3";
    TFrmCliente f(nullptr);
    mostra(&f);
    ASSERT_EQ(texto(&f, "EdCodCli"), "00000003");
    clica(&f, "BtnAlterar");
    QLineEdit* endereco = edit(&f, "EdEndereco");
    endereco->setFocus();
    endereco->selectAll();
    // Only the address is edited; it is typed in lower case and expected back in upper case.
    QTest::keyClicks(endereco, "rua b, 20");
    EXPECT_TRUE(f.BtnSalvarClick()) << mensagens().join('|').toStdString();
    const auto coluna = [](const char* c) {
        return queryValue(Conexao(), QStringLiteral("SELECT %1 FROM CLIENTE WHERE CLIENTE = 3").arg(c)).toString();
    };
    EXPECT_EQ(coluna("ENDERECOCLI"), "RUA B, 20");
    // Name, phone and the state GB are stored unchanged, although the edits and the state list
    // can't hold them.
    EXPECT_EQ(coluna("NOMECLI"), nome);
    EXPECT_EQ(coluna("TELEFONE01CLI"), telefone);
    EXPECT_EQ(coluna("ESTADO"), "GB");

    // edited: what the edit holds is stored, and it holds the whole name
    clica(&f, "BtnAlterar");
    QLineEdit* edNome = edit(&f, "EdNomCli");
    // The edit still shows the whole name, not one cut to its length.
    EXPECT_EQ(edNome->text(), nome);
    edNome->setFocus();
    QTest::keyClick(edNome, Qt::Key_End);
    // The name has 66 characters. After the backspace 65 remain, still more than the edit takes,
    // so the "A" and "S" typed next are not taken and the 65 are stored.
    QTest::keyClick(edNome, Qt::Key_Backspace);
    // and typing does not make it longer than the edit takes
    QTest::keyClicks(edNome, "AS");
    EXPECT_TRUE(f.BtnSalvarClick()) << mensagens().join('|').toStdString();
    EXPECT_EQ(coluna("NOMECLI"), nome.chopped(1));
    // The phone was not touched, so it keeps its full 22 characters.
    EXPECT_EQ(coluna("TELEFONE01CLI"), telefone);
}
