// Every search field of the program, typed into key by key as a user does,
// against everyday and hostile text: what the grid shows afterwards.
//
// The searches that filter show the rows whose searched column begins with
// the text (case-insensitive; % and _ are wildcards, as in LIKE); those that
// move to a row (technicians, users) stand on the first such row of their
// list; the product search moves by filtering and, when nothing begins with
// the text, keeps the list it showed.

#include "campodata.h"
#include "conacesso.h"
#include "datagrid.h"
#include "dataset.h"
#include "ordemteste.h"
#include "controlesordem.h"
#include "pesqcli.h"
#include "pesqordem.h"
#include "pesqproduto.h"
#include "pesqtecnico.h"
#include "pesqusuario.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// One row per number: the number is the order's, its client's, the
// product's code, the terminal of the log row; the text is in every text
// column searched (client name, SSN, model, original code, product
// description, technician, user, and the log's operation, table, record
// key and user).
struct Linha {
    int numero;
    const char* texto;
};
const Linha kLinhas[] = {
    {12, "D'AVILA"}, {120, "5\" POL"}, {5, "50% OFF"}, {31, "500 W"}, {40, "A_B"},
    {41, "AXB"},     {42, "C:\\TEMP"}, {43, "JOÃO"},   {44, "JOAO"},  {45, "12A"},
};

QStringList todosTextos()
{
    QStringList l;
    for (const Linha& r : kLinhas)
        l << QString::fromUtf8(r.texto);
    l.sort();
    return l;
}

// How a search shows what it found.
enum class Modo {
    Filtra,   // the grid lists the matches
    Localiza, // the grid lists everything, the current row on the first match
};

struct Busca {
    const char* nome;
    bool numerica; // searches a number (or a code of digits)
    Modo modo;
    // opens the form and chooses the search kind; gives the edit typed into
    std::function<QLineEdit*(std::unique_ptr<QDialog>&)> abre;
    const char* campo; // the grid's field of the searched column
    // takes digits only: other keys are lost
    bool soDigitos = false;
    // keeps the list it showed when nothing begins with the text
    bool guardaLista = false;
};

template <class F>
QLineEdit* edit(F* f, const char* nome)
{
    auto* e = f->template findChild<QLineEdit*>(QString::fromLatin1(nome));
    if (!e)
        ADD_FAILURE() << "no edit " << nome;
    return e;
}

DataGrid* grade(QDialog* f)
{
    return f->findChild<DataGrid*>();
}

int colunaDe(DataGrid* g, const QString& campo)
{
    const auto& cols = g->gridModel()->gridColumns();
    for (int c = 0; c < cols.size(); ++c)
        if (cols[c].field.compare(campo, Qt::CaseInsensitive) == 0)
            return c;
    ADD_FAILURE() << "no column " << campo.toStdString();
    return -1;
}

// The searched column of every row the grid shows, as shown.
QStringList linhasDaGrade(DataGrid* g, const QString& campo)
{
    DataSetModel* m = g->gridModel();
    while (m->canFetchMore({}))
        m->fetchMore({});
    const int c = colunaDe(g, campo);
    QStringList l;
    for (int r = 0; r < m->rowCount(); ++r)
        l << m->data(m->index(r, c), Qt::DisplayRole).toString();
    return l;
}

// Types `texto` key by key into `w`, accented letters too (as a Brazilian
// keyboard gives them).
void digita(QWidget* w, const QString& texto)
{
    for (const QChar ch : texto) {
        if (ch.unicode() < 0x80)
            QTest::keyClick(w, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
    }
}

// Numbers shown zero-filled read as numbers.
QStringList comoNumeros(QStringList l)
{
    for (QString& s : l)
        s = QString::number(s.toLongLong());
    return l;
}

struct Buscas : OrdemTeste {
    void SetUp() override
    {
        OrdemTeste::SetUp();
        sql("delete from TECNICO");
        sql("delete from CLIENTE");
        // a long log: more rows in the month than the viewer sorts whole, none
        // of them found by the texts below, all written before the rows below
        // (see log() in buscas())
        sql("execute block as declare i integer = 0; begin while (i < 4500) do begin "
            "insert into LOG_USUARIO (CODIGO, OPCAO, TABELA, COD_CAD_TABELA, TERMINAL, DATA, HORA, USUARIO) "
            "values (1000 + :i, 'QQ' || :i, 'QQ' || :i, 'QQ' || :i, 99, '2026-03-02', '10:00:00', 'QQ' || :i); "
            "i = i + 1; end end");
        for (const Linha& r : kLinhas) {
            const QString t = QString::fromUtf8(r.texto);
            const QVariantMap p{{"N", r.numero}, {"T", t}, {"C", QString::number(r.numero)}};
            sql("insert into CLIENTE (CLIENTE, NOMECLI, CNPJCPFCLI) values (:N, :T, :C)", p);
            sql("insert into ORDEM (ORDEM, CLIENTE, SSN, MODELO, CODADCIONAL, SERIE, CONCLUIDO, PROBLEMA, "
                "DATAENTRADA) values (:N, :N, :T, :T, :T, :T, 'NAO', 'NAO LIGA', '2026-01-02')",
                p);
            sql("insert into PRODUTO (COD_PROD, CODIGO, DESCRICAO, PRECO, QUANTIDADE) values (:N, :C, :T, 1, 1)", p);
            sql("insert into TECNICO (CODTECNICO, NOMTECNICO) values (:N, :T)", p);
            sql("insert into USUARIO (USUARIO, SENHA, TIPO) values (:T, 'X', 'USUARIO')", p);
            sql("insert into LOG_USUARIO (CODIGO, OPCAO, TABELA, COD_CAD_TABELA, TERMINAL, DATA, HORA, USUARIO) "
                "values (:N, :T, :T, :T, :N, '2026-03-05', '10:00:00', :T)",
                p);
        }
        DefineColunaPesquisaLog(QString());
    }

    static std::vector<Busca> buscas()
    {
        // a shop of devices (1) or of vehicles (2: plate and chassis)
        const auto ordem = [](int escolha, int tipo = 1) {
            return [escolha, tipo](std::unique_ptr<QDialog>& f) {
                OrdemTeste::tipo(tipo);
                auto* p = new TFrmPesqOrdem;
                f.reset(p);
                p->show();
                p->findChild<GrupoOpcoes*>("RgPesquisa")->item(escolha)->click();
                return edit(p, "EdPesquisa");
            };
        };
        const auto cliente = [](int tipo) {
            return [tipo](std::unique_ptr<QDialog>& f) {
                auto* p = new TFrmPesquisa(nullptr);
                f.reset(p);
                p->show();
                p->findChild<GrupoRadio*>("RGPesqCli")->clica(tipo);
                return edit(p, "EdtPesq");
            };
        };
        const auto cpfCnpj = [](int tipo) {
            return [tipo](std::unique_ptr<QDialog>& f) {
                auto* p = new TFrmPesquisa(nullptr);
                f.reset(p);
                p->show();
                p->findChild<GrupoRadio*>("RGPesqCli")->clica(PesqCpfCnpj);
                p->findChild<GrupoRadio*>("RgCpfCnpj")->clica(tipo);
                return edit(p, "EdtPesq");
            };
        };
        const auto produto = [](int titulo) {
            return [titulo](std::unique_ptr<QDialog>& f) {
                auto* p = new TFrmPesqProduto(nullptr);
                f.reset(p);
                p->show();
                if (titulo >= 0)
                    grade(p)->clickTitle(titulo);
                QLineEdit* e = edit(p, "EdPesquisa");
                e->setFocus();
                return e;
            };
        };
        // over the month (the long log, walked value by value) or from the
        // 5th on (a few rows, sorted whole)
        const auto log = [](const char* campo, bool doDia5 = false) {
            return [campo, doDia5](std::unique_ptr<QDialog>& f) {
                auto* p = new TFrmConAcesso(nullptr);
                f.reset(p);
                p->show();
                if (doDia5)
                    p->findChild<CampoData*>("DtaIni")->setDate(QDate(2026, 3, 5));
                grade(p)->clickTitle(colunaDe(grade(p), QString::fromLatin1(campo)));
                QLineEdit* e = edit(p, "EdPesquisa");
                e->setFocus();
                return e;
            };
        };
        return {
            {"ordem: Ordem", true, Modo::Filtra, ordem(0), "ORDEM"},
            {"ordem: Cliente", false, Modo::Filtra, ordem(1), "NOMECLI"},
            {"ordem: SSN", false, Modo::Filtra, ordem(2), "SSN"},
            {"ordem: Modelo", false, Modo::Filtra, ordem(3), "MODELO"},
            {"ordem: Original", false, Modo::Filtra, ordem(4), "CODADCIONAL"},
            {"ordem: Placa Veículo", false, Modo::Filtra, ordem(2, 2), "SSN"},
            {"ordem: Chassi Veículo", false, Modo::Filtra, ordem(4, 2), "SERIE"},
            {"cliente: Código", true, Modo::Filtra, cliente(PesqCodigo), "CLIENTE"},
            {"cliente: Nome", false, Modo::Filtra, cliente(PesqNome), "NOMECLI"},
            {"cliente: CPF", true, Modo::Filtra, cpfCnpj(0), "CNPJCPFCLI", true},
            {"cliente: CNPJ", true, Modo::Filtra, cpfCnpj(1), "CNPJCPFCLI", true},
            {"produto: Descrição", false, Modo::Filtra, produto(-1), "DESCRICAO", false, true},
            {"produto: Código", true, Modo::Filtra, produto(0), "CODIGO", true, true},
            {"técnico", false, Modo::Localiza,
             [](std::unique_ptr<QDialog>& f) {
                 auto* p = new TFrmPesqTecnico(nullptr);
                 f.reset(p);
                 p->show();
                 QLineEdit* e = edit(p, "EdPesquisa");
                 e->setFocus();
                 return e;
             },
             "TECNICO"},
            {"usuário", false, Modo::Localiza,
             [](std::unique_ptr<QDialog>& f) {
                 auto* p = new TFrmPesqUsuario(nullptr);
                 f.reset(p);
                 p->show();
                 return edit(p, "EdUsuario");
             },
             "USUARIO"},
            {"log: Operação", false, Modo::Filtra, log("OPCAO"), "OPCAO"},
            {"log: Cadastro", false, Modo::Filtra, log("TABELA"), "TABELA"},
            {"log: Código Cadastro", false, Modo::Filtra, log("COD_CAD_TABELA"), "COD_CAD_TABELA"},
            {"log: Terminal", true, Modo::Filtra, log("TERMINAL"), "TERMINAL"},
            {"log: Usuário", false, Modo::Filtra, log("USUARIO"), "USUARIO"},
            {"log do dia 5: Operação", false, Modo::Filtra, log("OPCAO", true), "OPCAO"},
            {"log do dia 5: Cadastro", false, Modo::Filtra, log("TABELA", true), "TABELA"},
            {"log do dia 5: Terminal", true, Modo::Filtra, log("TERMINAL", true), "TERMINAL"},
            {"log do dia 5: Usuário", false, Modo::Filtra, log("USUARIO", true), "USUARIO"},
        };
    }
};

struct Caso {
    const char* digitado;
    QStringList achados;
    // what a search that takes digits only finds (the digits typed)
    std::optional<QStringList> digitos = std::nullopt;
    // the product search keeps the list it showed when nothing begins with
    // the text: what it shows then (the matches of the longest beginning
    // typed that had some, or the whole list)
    std::optional<QStringList> produto = std::nullopt;
};

void confere(Buscas& t, const Busca& b, const Caso& c)
{
    SCOPED_TRACE(QStringLiteral("%1 <- [%2]").arg(QString::fromUtf8(b.nome), QString::fromUtf8(c.digitado)).toStdString());
    dlg::resetScript();
    std::unique_ptr<QDialog> f;
    QLineEdit* e = b.abre(f);
    ASSERT_TRUE(e);
    EXPECT_EQ(f->focusWidget(), e);
    EXPECT_NO_THROW(digita(e, QString::fromUtf8(c.digitado)));
    for (const dlg::ShownMessage& m : dlg::shownMessages())
        ADD_FAILURE() << "message shown: " << m.text.toStdString();
    DataGrid* g = grade(f.get());
    QStringList vistos = linhasDaGrade(g, QString::fromLatin1(b.campo));
    QStringList esperados = c.achados;
    if (b.soDigitos && c.digitos)
        esperados = *c.digitos;
    if (b.guardaLista && c.produto)
        esperados = *c.produto;
    if (b.numerica)
        vistos = comoNumeros(vistos);
    esperados.sort();
    if (b.modo == Modo::Filtra) {
        vistos.sort();
        EXPECT_EQ(vistos.join(" | ").toStdString(), esperados.join(" | ").toStdString());
        return;
    }
    // the whole list, the current row on the first match in its order
    QStringList todos = vistos;
    todos.sort();
    EXPECT_EQ(todos.join(" | ").toStdString(), todosTextos().join(" | ").toStdString());
    if (esperados.isEmpty())
        return;
    QString primeiro;
    for (const QString& v : vistos)
        if (esperados.contains(v)) {
            primeiro = v;
            break;
        }
    const QModelIndex atual = g->currentIndex();
    ASSERT_TRUE(atual.isValid());
    EXPECT_EQ(vistos.value(atual.row()).toStdString(), primeiro.toStdString());
}

} // namespace

TEST_F(Buscas, EverySearchFieldTakesEverydayAndHostileTextAsItsRowsHoldIt)
{
    // the text columns
    const QStringList todos = todosTextos();
    const std::vector<Caso> textos = {
        {"d'avila", {"D'AVILA"}},
        {"5\"", {"5\" POL"}},
        {"50%", {"50% OFF", "500 W"}}, // % is a wildcard
        {"A_B", {"A_B", "AXB"}},       // and _
        {"%OFF", {"50% OFF"}},
        {"c:\\", {"C:\\TEMP"}},
        {"joão", {"JOÃO"}},
        {"joa\u0303", {"JOÃO"}}, // the accent typed apart from its letter
        {"\uFEFFjoão", {"JOÃO"}}, // a byte-order mark pasted before it
        {"JOAO", {"JOAO"}},
        {"12", {"12A"}},
        {"   ", {}, std::nullopt, todos},
        {" jo", {}, std::nullopt, todos},
        {"JOAOXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", {}, std::nullopt,
         QStringList{"JOAO"}},
    };
    // the numbers and codes of digits: letters, signs, exponents, hex and
    // numbers over any integer match nothing, never a conversion error
    QStringList numeros;
    for (const Linha& r : kLinhas)
        numeros << QString::number(r.numero);
    // the product code and the CPF/CNPJ take digits only (the other keys are
    // lost): what the digits find, and what the product search then shows
    const std::vector<Caso> numericos = {
        {"12", {"12", "120"}},
        {"12a", {}, QStringList{"12", "120"}},
        {"99999999999999999999", {}, QStringList{}, numeros},
        {"-1", {}, QStringList{"12", "120"}},
        {"1e5", {}, QStringList{}, QStringList{"12", "120"}},
        {"0x10", {}, QStringList{}, numeros},
        {" 12", {}, QStringList{"12", "120"}},
        {"1%", {"12", "120"}},
        {"4_", {"40", "41", "42", "43", "44", "45"}},
    };
    for (const Busca& b : buscas()) {
        const std::vector<Caso>& casos = b.numerica ? numericos : textos;
        for (const Caso& c : casos)
            confere(*this, b, c);
    }
}
