#include "cadastroteste.h"
#include "datagrid.h"
#include "pesqcli.h"

#include <QLabel>
#include <QRadioButton>
#include <QTest>

namespace {

struct PesqCli : CadastroTeste {
    void SetUp() override
    {
        CadastroTeste::SetUp();
        execSql(Conexao(), "INSERT INTO CLIENTE (CLIENTE, NOMECLI, CNPJCPFCLI) VALUES (1, 'Ana Silva', '111.444.777-35')");
        execSql(Conexao(), "INSERT INTO CLIENTE (CLIENTE, NOMECLI, CNPJCPFCLI) VALUES (12, 'BRUNO', '11.222.333/0001-81')");
        execSql(Conexao(), "INSERT INTO CLIENTE (CLIENTE, NOMECLI, CNPJCPFCLI) VALUES (123, 'ANABELA', '529.982.247-25')");
    }
};

QList<int> codigos(DataSet* ds)
{
    QList<int> out;
    for (int i = 0; i < ds->recordCount(); ++i)
        out << ds->rawValueAt(i, ds->fieldIndex("CLIENTE")).toInt();
    return out;
}

QRadioButton* opcao(QWidget* f, const char* grupo, int i)
{
    return comp<QRadioButton>(f, (std::string(grupo) + std::to_string(i)).c_str());
}

} // namespace

TEST_F(PesqCli, SqlAndParameterOfEachSearchKind)
{
    const QString campos = "Select Cliente.CLIENTE, Cliente.NOMECLI, Cliente.ENDERECOCLI, Cliente.TELEFONE01CLI, "
                           "Cliente.CNPJCPFCLI from CLIENTE where ";
    const QString prefixo = " STARTING WITH UPPER(CAST(:PCON AS VARCHAR(8191))) order by ";
    const QString like = " LIKE UPPER(CAST(:PCON AS VARCHAR(8191))) order by ";
    struct Caso {
        int tipo;
        const char* ordem;
        const char* digitado;
        QString sql;
        const char* pcon;
        QList<int> achados;
    };
    const Caso casos[] = {
        // a typed prefix is sought as typed (an index seek) ...
        {PesqCodigo, "CLIENTE", "12", campos + "UPPER(Cliente.CLIENTE)" + prefixo + "CLIENTE", "12", {12, 123}},
        {PesqNome, "CLIENTE", "ana", campos + "UPPER(Cliente.NOMECLI)" + prefixo + "CLIENTE", "ana", {1, 123}},
        {PesqNome, "NOMECLI", "ANA", campos + "UPPER(Cliente.NOMECLI)" + prefixo + "NOMECLI", "ANA", {123, 1}},
        {PesqCpfCnpj, "CLIENTE", "111.444", campos + "UPPER(Cliente.CNPJCPFCLI)" + prefixo + "CLIENTE", "111.444", {1}},
        // ... and % or _ keep their LIKE meaning: "_NA" is any letter then NA
        {PesqNome, "CLIENTE", "_NA", campos + "UPPER(Cliente.NOMECLI)" + like + "CLIENTE", "_NA%", {1, 123}},
        {PesqNome, "CLIENTE", "%UN", campos + "UPPER(Cliente.NOMECLI)" + like + "CLIENTE", "%UN%", {12}},
        // an ORDER BY takes only the grid's columns
        {PesqNome, "NOMECLI; DELETE FROM CLIENTE", "B", campos + "UPPER(Cliente.NOMECLI)" + prefixo + "CLIENTE", "B", {12}},
        {PesqGeral, "CLIENTE", "", "", "", {}},
    };
    for (const Caso& c : casos) {
        const QString sql = SqlPesquisaCliente(c.tipo, c.ordem, QString::fromUtf8(c.digitado));
        EXPECT_EQ(sql, c.sql) << c.tipo;
        if (sql.isEmpty())
            continue;
        EXPECT_EQ(prefixSearch("X", "PCON", QString::fromUtf8(c.digitado)).value, QString::fromUtf8(c.pcon));
        DataSet ds(Conexao(), sql);
        ds.setParam("PCON", QString::fromUtf8(c.pcon));
        ds.open();
        EXPECT_EQ(codigos(&ds), c.achados) << c.digitado;
    }
    EXPECT_EQ(SqlListaClientes("NOMECLI"), "Select * from Cliente order by NOMECLI");
    EXPECT_EQ(SqlListaClientes("NOMECLI", "DESC"), "Select * from Cliente order by NOMECLI DESC");
    EXPECT_EQ(SqlListaClientes("1; DROP TABLE CLIENTE"), "Select * from Cliente order by CLIENTE");
    // the clients of one name by their code, in the same direction
    EXPECT_EQ(SqlListaClientes("NOMECLI", "DESC", true), "Select * from Cliente order by NOMECLI DESC, CLIENTE DESC");
    EXPECT_EQ(SqlListaClientes("CLIENTE", "DESC", true), "Select * from Cliente order by CLIENTE DESC");
}

TEST_F(PesqCli, OpensWithTheNameInRetorno)
{
    Retorno = "ana";
    TFrmPesquisa f(nullptr);
    mostra(&f);
    EXPECT_EQ(f.windowTitle(), "Pesquisa");
    EXPECT_TRUE(opcao(&f, "RGPesqCli", PesqNome)->isChecked());
    EXPECT_EQ(comp<QLabel>(&f, "Label1")->text(), "Nome Cliente");
    EXPECT_EQ(texto(&f, "EdtPesq"), "ANA");
    EXPECT_EQ(codigos(f.dados()), (QList<int>{1, 123}));
    EXPECT_EQ(f.dados()->field("CLIENTE").asInteger(), 1);
    EXPECT_TRUE(Retorno.isEmpty());

    // clearing the edit leaves the last result on screen
    edit(&f, "EdtPesq")->clear();
    EXPECT_EQ(f.dados()->recordCount(), 2);
}

TEST_F(PesqCli, KindsTitlesAndChoice)
{
    TFrmPesquisa f(nullptr);
    mostra(&f);
    auto* grupoCpf = comp<QGroupBox>(&f, "RgCpfCnpj");
    EXPECT_FALSE(grupoCpf->isVisible());

    opcao(&f, "RGPesqCli", PesqCpfCnpj)->click();
    EXPECT_FALSE(edit(&f, "EdtPesq")->isEnabled());
    EXPECT_TRUE(grupoCpf->isVisible());
    opcao(&f, "RgCpfCnpj", 0)->click();
    EXPECT_TRUE(edit(&f, "EdtPesq")->isEnabled());
    EXPECT_EQ(comp<QLabel>(&f, "Label1")->text(), "CPF");
    QTest::keyClicks(edit(&f, "EdtPesq"), "52998224725");
    EXPECT_EQ(texto(&f, "EdtPesq"), "529.982.247-25");
    EXPECT_EQ(codigos(f.dados()), QList<int>{123});

    opcao(&f, "RGPesqCli", PesqGeral)->click();
    EXPECT_FALSE(grupoCpf->isVisible());
    EXPECT_EQ(f.dados()->commandText(), "Select * from Cliente");
    EXPECT_EQ(f.dados()->recordCount(), 3);

    // titles: a new column sorts ascending; the same one again ascending,
    // then descending, and so on (the clients of one name by their code)
    auto* grade = comp<DataGrid>(&f, "DgPesCli");
    grade->clickTitle(1);
    EXPECT_EQ(f.dados()->commandText(), "Select * from Cliente order by NOMECLI, CLIENTE");
    grade->clickTitle(1);
    EXPECT_EQ(f.dados()->commandText(), "Select * from Cliente order by NOMECLI, CLIENTE");
    grade->clickTitle(1);
    EXPECT_EQ(f.dados()->commandText(), "Select * from Cliente order by NOMECLI DESC, CLIENTE DESC");
    EXPECT_EQ(codigos(f.dados()), (QList<int>{12, 1, 123})); // binary order: "Ana Silva" after "ANABELA"

    CodCliente = 77;
    f.dados()->first();
    QTest::keyClick(grade, Qt::Key_Return);
    EXPECT_EQ(CodCliente, 12);
    EXPECT_FALSE(f.isVisible());
}

// The clients a typed text finds come in the direction of the list on
// screen: a title clicked into descending order stays so while typing.
TEST_F(PesqCli, TypedResultsKeepTheDirectionTheTitleGaveTheList)
{
    execSql(Conexao(), "INSERT INTO CLIENTE (CLIENTE, NOMECLI) VALUES (7, 'ANTONIO')");
    execSql(Conexao(), "INSERT INTO CLIENTE (CLIENTE, NOMECLI) VALUES (8, 'ALICE')");
    TFrmPesquisa f(nullptr);
    mostra(&f);
    auto* grade = comp<DataGrid>(&f, "DgPesCli");
    auto* edt = edit(&f, "EdtPesq");
    // the codes as the grid shows them, top to bottom
    const auto naGrade = [grade] {
        QList<int> l;
        for (int r = 0; r < grade->model()->rowCount(); ++r)
            l << grade->model()->index(r, 0).data().toString().toInt();
        return l;
    };
    const auto digita = [&](const char* teclas) {
        edt->clear();
        edt->setFocus();
        QTest::keyClicks(edt, teclas);
    };
    // by code (the sort column on show): a click sorts ascending again, the
    // next one descending
    grade->clickTitle(0);
    grade->clickTitle(0);
    EXPECT_EQ(naGrade(), (QList<int>{123, 12, 8, 7, 1}));
    digita("a"); // Ana Silva 1, ANABELA 123, ANTONIO 7, ALICE 8
    EXPECT_EQ(naGrade(), (QList<int>{123, 8, 7, 1}));
    QTest::keyClicks(edt, "n");
    EXPECT_EQ(naGrade(), (QList<int>{123, 7, 1}));
    grade->clickTitle(0); // ascending again
    digita("an");
    EXPECT_EQ(naGrade(), (QList<int>{1, 7, 123}));
    // a new column sorts ascending, by the upper-case name while typing;
    // the flag the last clicks left turns it descending at the next click
    // (binary order, then the code)
    grade->clickTitle(1);
    digita("a");
    EXPECT_EQ(naGrade(), (QList<int>{8, 1, 123, 7}));
    grade->clickTitle(1);
    EXPECT_EQ(naGrade(), (QList<int>{12, 1, 7, 123, 8}));
    digita("a");
    EXPECT_EQ(naGrade(), (QList<int>{1, 7, 123, 8}));
    // choosing a search kind lists the clients ascending again, and the
    // typed text follows: codes beginning with 1 by name
    opcao(&f, "RGPesqCli", PesqCodigo)->click();
    digita("1");
    EXPECT_EQ(naGrade(), (QList<int>{123, 1, 12}));
}

TEST_F(PesqCli, ClosingWithoutChoiceKeepsCodCliente)
{
    CodCliente = 5;
    TFrmPesquisa f(nullptr);
    mostra(&f);
    f.close();
    EXPECT_EQ(CodCliente, 5);
}

TEST_F(PesqCli, EverySearchKindInEverySortOrderSeeks)
{
    // 600 more clients: ZE 1000 to ZE 1599, RUA n, (11)n, 9n
    execSql(Conexao(), "EXECUTE BLOCK AS DECLARE N INT = 1000; BEGIN WHILE (N < 1600) DO BEGIN "
                       "INSERT INTO CLIENTE (CLIENTE, NOMECLI, ENDERECOCLI, TELEFONE01CLI, CNPJCPFCLI) "
                       "VALUES (:N, 'ZE ' || :N, 'RUA ' || :N, '(11)' || :N, '9' || :N); N = N + 1; END END");
    const char* colunas[] = {"CLIENTE", "NOMECLI", "CNPJCPFCLI"};
    // few and many of each kind; "Z%1" seeks "Z"
    const QStringList textos[] = {{"12", "1"}, {"ana", "ZE", "Z%1"}, {"111", "9"}};
    for (const QString& ordem : ColunasPesquisaCliente()) {
        for (int tipo = PesqCodigo; tipo <= PesqCpfCnpj; ++tipo) {
            const QString buscado = QString("IX_CLIENTE_%1_UP").arg(colunas[tipo]);
            // the clients of one value by their code, through the index over both
            const bool porCodigo = ordem != "CLIENTE";
            const QString indiceOrdem = ordem == "CLIENTE" ? "PK_CLIENTE" : "IX_CLI_" + ordem + "_COD";
            for (const QString& texto : textos[tipo]) {
                SCOPED_TRACE((ordem + " / " + texto).toStdString());
                const LeituraBusca l = LeituraPesquisaCliente(Conexao(), tipo, ordem, texto, porCodigo);
                Query q(Conexao(), SqlPesquisaCliente(tipo, ordem, texto, l, porCodigo));
                q.bind("PCON", prefixSearch({}, {}, texto).value);
                q.setCapturePlan(true);
                q.exec();
                const std::string plano = q.plan().toStdString();
                EXPECT_FALSE(q.plan().contains("NATURAL")) << plano;
                switch (l) {
                case LeituraBusca::Navega:
                    EXPECT_EQ(ordem, colunas[tipo]);
                    EXPECT_EQ(q.plan(), "PLAN (CLIENTE ORDER " + buscado + ")");
                    break;
                case LeituraBusca::Ordena: EXPECT_EQ(q.plan(), "PLAN SORT (CLIENTE INDEX (" + buscado + "))"); break;
                case LeituraBusca::Filtra:
                    EXPECT_EQ(q.plan(), "PLAN (CLIENTE ORDER " + indiceOrdem + " INDEX (" + buscado + "))");
                    break;
                case LeituraBusca::Percorre: {
                    EXPECT_EQ(q.plan(), "PLAN (CLIENTE ORDER " + indiceOrdem + ")");
                    const ComandoSql c = SondaInicioPesquisaCliente(tipo, ordem, texto, porCodigo);
                    EXPECT_GE(queryValue(Conexao(), c.sql, c.params).toInt(), RegraLeitura::MinimoInicio);
                    break;
                }
                case LeituraBusca::Servidor: ADD_FAILURE() << "a typed beginning must be sought"; break;
                }
                // the same clients as the plain statement, in its order
                const QString chave = l == LeituraBusca::Navega ? QString("UPPER(%1)").arg(colunas[tipo]) : ordem;
                Query r(Conexao(), QString("select CLIENTE, %1 from CLIENTE where UPPER(%2) LIKE UPPER(:T) || '%' "
                                           "order by 2, 1").arg(chave, colunas[tipo]));
                r.bind("T", texto);
                r.exec();
                EXPECT_GT(r.rowCount(), 0);
                QList<int> achados, esperados;
                QStringList chavesVistas, chavesEsperadas;
                Query k(Conexao(), QString("select %1 from CLIENTE where CLIENTE = :C").arg(chave));
                for (int i = 0; i < q.rowCount(); ++i) {
                    achados << q.row(i).at(0).toInt();
                    if (i < 60) { // the first screens, row by row
                        k.bind("C", q.row(i).at(0));
                        k.exec();
                        chavesVistas << k.row(0).at(0).toString();
                    }
                }
                for (int i = 0; i < r.rowCount(); ++i) {
                    esperados << r.row(i).at(0).toInt();
                    if (i < 60)
                        chavesEsperadas << r.row(i).at(1).toString();
                }
                std::sort(achados.begin(), achados.end());
                std::sort(esperados.begin(), esperados.end());
                EXPECT_EQ(achados, esperados);
                EXPECT_EQ(chavesVistas, chavesEsperadas);
            }
        }
    }
    // worked out by hand: one client; 603 codes from 1, all among the first
    // rows by code; the names sorted by themselves
    EXPECT_EQ(LeituraPesquisaCliente(Conexao(), PesqCpfCnpj, "CLIENTE", "111"), LeituraBusca::Ordena);
    EXPECT_EQ(LeituraPesquisaCliente(Conexao(), PesqCodigo, "CLIENTE", "1"), LeituraBusca::Percorre);
    EXPECT_EQ(LeituraPesquisaCliente(Conexao(), PesqNome, "NOMECLI", "Z%1"), LeituraBusca::Navega);
    EXPECT_EQ(LeituraPesquisaCliente(Conexao(), PesqNome, "NOMECLI", "%1"), LeituraBusca::Servidor);
}

// Typing on, the form keeps the last keystroke's counts where they answer:
// after every key, title click, erased key and change of search kind its
// statement is the one fresh counts choose.
TEST_F(PesqCli, TypingOnReadsEachSearchAsFreshCountsWould)
{
    // 300 clients ANA 2000 to 2299 (RUA n), then 600 ZE 5000 to 5599
    // (AAA n): the ZE's are the last by code, the first by address
    execSql(Conexao(), "EXECUTE BLOCK AS DECLARE N INT = 2000; BEGIN WHILE (N < 5600) DO BEGIN "
                       "IF (N < 2300) THEN INSERT INTO CLIENTE (CLIENTE, NOMECLI, ENDERECOCLI) "
                       "VALUES (:N, 'ANA ' || :N, 'RUA ' || :N); "
                       "ELSE IF (N >= 5000) THEN INSERT INTO CLIENTE (CLIENTE, NOMECLI, ENDERECOCLI) "
                       "VALUES (:N, 'ZE ' || :N, 'AAA ' || :N); N = N + 1; END END");
    TFrmPesquisa f(nullptr);
    mostra(&f);
    auto* grade = comp<DataGrid>(&f, "DgPesCli");
    auto* edt = edit(&f, "EdtPesq");
    const testsupport::PassoBusca passos[] = {
        {-1, PesqNome, "Z"},  // by code: none among the first rows
        {2, -1, "E"},         // by address: "ZE" all of the first rows
        {-1, -1, "%1"},
        {-1, -1, "", true},   // "ZE%" again
        {0, -1, "5"},         // by code: "ZE%5"
        {1, -1, " 5"},        // by name, the searched column
        {-1, PesqCodigo, "2"},
        {2, -1, "0"},         // by address: "20"
        {3, -1, "1"},
        // past a beginning whose count falls below the limit: 302 "ANA",
        // 300 "ANA 2", 100 "ANA 20", kept while typing on
        {2, PesqNome, "ANA 205"}, // by address
        {0, PesqCodigo, "200"},   // by code: 300 "2", 100 "20"
        {4, PesqNome, "ZE%555"},  // by CPF / CNPJ: 600 "ZE%5", fewer "ZE%55"
    };
    const auto confere = [&] {
        const QString texto = edt->text();
        const int tipo = f.findChild<GrupoRadio*>("RGPesqCli")->itemIndex();
        const bool porCodigo = f.ordem() != "CLIENTE";
        const bool desc = f.descendente();
        EXPECT_EQ(f.dados()->commandText(),
                  SqlPesquisaCliente(tipo, f.ordem(), texto,
                                     LeituraPesquisaCliente(Conexao(), tipo, f.ordem(), texto, porCodigo, desc),
                                     porCodigo, desc))
            << texto.toStdString() << " sorted by " << f.ordem().toStdString() << (desc ? " desc" : "");
    };
    for (const auto& passo : passos) {
        if (passo.titulo >= 0)
            grade->clickTitle(passo.titulo);
        if (passo.tipo >= 0)
            opcao(&f, "RGPesqCli", passo.tipo)->click();
        testsupport::digitaTeclaATecla(edt, passo.teclas, passo.apaga, confere);
    }
    // the same title twice more: descending; the edit emptied as a user
    // does, and the same names typed afresh
    grade->clickTitle(4);
    grade->clickTitle(4);
    ASSERT_TRUE(f.descendente());
    edt->selectAll();
    QTest::keyClick(edt, Qt::Key_Backspace);
    testsupport::digitaTeclaATecla(edt, "ANA 205", false, confere);
    testsupport::digitaTeclaATecla(edt, "", true, confere);
}

TEST_F(PesqCli, ASearchSortedByTheSearchedColumnReadsItsIndexInOrder)
{
    // the name is sorted by its upper-case value: "ANA SILVA" before "ANABELA"
    Query q(Conexao(), SqlPesquisaCliente(PesqNome, "NOMECLI", "ANA", LeituraBusca::Navega));
    q.bind("PCON", "ANA");
    q.exec();
    ASSERT_EQ(q.rowCount(), 2);
    EXPECT_EQ(q.row(0).at(0).toInt(), 1);
    EXPECT_EQ(q.row(1).at(0).toInt(), 123);
}

TEST_F(PesqCli, ClientsThatShareAValueComeByTheirCodeFromEitherEnd)
{
    // 300 clients more, 1000 to 1299: "ZE" the even ones (the last name),
    // "MARIA" the odd ones, all at "RUA 1"
    execSql(Conexao(), "EXECUTE BLOCK AS DECLARE N INT = 1000; BEGIN WHILE (N < 1300) DO BEGIN "
                       "INSERT INTO CLIENTE (CLIENTE, NOMECLI, ENDERECOCLI) "
                       "VALUES (:N, IIF(MOD(:N, 2) = 0, 'ZE', 'MARIA'), 'RUA 1'); N = N + 1; END END");
    TFrmPesquisa f(nullptr);
    f.show();
    auto* grade = comp<DataGrid>(&f, "DgPesCli");
    DataSet* ds = f.dados();
    const struct {
        int titulo;
        int cliques;     // a new title ascending; the same again ascending, then descending
        QList<int> fim;  // the last two, worked out by hand
    } casos[] = {
        {1, 1, {1296, 1298}},  // ZE, by code
        {1, 2, {1, 123}},      // "Ana Silva", then "ANABELA" ("AN" before "An" going up)
        {2, 1, {1298, 1299}},  // RUA 1, after the three without an address
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.titulo * 10 + c.cliques);
        for (int i = 0; i < c.cliques; ++i)
            grade->clickTitle(c.titulo);
        grade->setFocus();
        QTest::keyClick(grade, Qt::Key_End, Qt::ControlModifier);
        const int n = ds->recordCount();
        EXPECT_EQ(QList<int>({ds->rawValueAt(n - 2, ds->fieldIndex("CLIENTE")).toInt(),
                              ds->rawValueAt(n - 1, ds->fieldIndex("CLIENTE")).toInt()}),
                  c.fim);
        // walked up from the end: every client once, and the same last two
        QList<int> vistos;
        for (; !ds->bof(); ds->prior())
            vistos.prepend(int(ds->field("CLIENTE").asInteger()));
        EXPECT_EQ(vistos.size(), 303);
        EXPECT_EQ(QSet<int>(vistos.begin(), vistos.end()).size(), 303);
        EXPECT_EQ(vistos.mid(301), c.fim);
        EXPECT_TRUE(ds->sizeExact());
    }
    // a database without the indexes over the address and the code sorts
    // by the address alone
    execSql(Conexao(), "DROP INDEX IX_CLI_ENDERECOCLI_COD_DESC");
    EXPECT_EQ(ColunasClientePorCodigo(Conexao()), (QStringList{"NOMECLI", "TELEFONE01CLI", "CNPJCPFCLI"}));
    TFrmPesquisa outra(nullptr);
    outra.show();
    comp<DataGrid>(&outra, "DgPesCli")->clickTitle(2);
    EXPECT_EQ(outra.dados()->commandText(), "Select * from Cliente order by ENDERECOCLI");
}
