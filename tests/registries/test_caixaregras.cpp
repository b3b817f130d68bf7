#include "caixaregras.h"
#include "caixateste.h"


namespace {

struct Total {
    QDate dia;
    int forma;
    int terminal;
    qint64 valor;
    bool operator==(const Total&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Total& t)
{
    return os << qPrintable(t.dia.toString("dd/MM/yyyy")) << " forma " << t.forma << " terminal " << t.terminal
              << " valor " << t.valor;
}

std::vector<Total> totais()
{
    Query q(Conexao(), "SELECT * FROM TOT_MOVTO ORDER BY DATA_MOVTO, FORMA, TERMINAL");
    q.exec();
    std::vector<Total> out;
    for (int i = 0; i < q.rowCount(); ++i)
        out.push_back({q.value("DATA_MOVTO", i).toDate(), q.value("FORMA", i).toInt(), q.value("TERMINAL", i).toInt(),
                       q.value("VALOR_TOT", i).value<Decimal>().cents()});
    return out;
}

MovimentoCaixa mov(const QDate& d, const QTime& h, const QString& tipo, qint64 valor, const QString& forma,
                   const QString& historico = "AVULSO")
{
    MovimentoCaixa m;
    m.data = d;
    m.hora = h;
    m.caixa = 1;
    m.terminal = 1;
    m.usuario = Usuario;
    m.tipo = tipo;
    m.valor = valor;
    m.historico = historico;
    m.forma = forma;
    return m;
}

using Regras = CaixaTeste;

} // namespace

// The register through several days: a register never used, its first
// opening, movements, the day's closing with per-form totals, a second
// closing, the next day's opening, and a register left open overnight.
TEST_F(Regras, DayCycle)
{
    CaixaRegras cx(1);

    // never used: both dates empty reads as left open
    agora(10, 8);
    RegistroCaixa r = *cx.registro();
    EXPECT_EQ(r.caixa, 1);
    EXPECT_EQ(CaixaRegras::estado(r, dia(10)), EstadoCaixa::AbertoAnterior);

    // late closing: DATA_FINAL takes the empty opening date as day zero
    EXPECT_TRUE(cx.fecha(QDate()).gravados.isEmpty());
    r = *cx.registro();
    EXPECT_EQ(r.dataFinal, CaixaRegras::diaZero());
    EXPECT_FALSE(r.dataInicial.isValid());
    EXPECT_EQ(r.status, "F");
    EXPECT_EQ(CaixaRegras::estado(r, dia(10)), EstadoCaixa::FechadoAnterior);

    // opening: no receipts on the day totalled, so no totals, and open today
    EXPECT_TRUE(cx.abre(QDate()).gravados.isEmpty());
    r = *cx.registro();
    EXPECT_EQ(r.dataInicial, dia(10));
    EXPECT_FALSE(r.dataFinal.isValid());
    EXPECT_EQ(r.horaInicial, QTime(8, 0));
    EXPECT_FALSE(r.horaFinal.isValid());
    EXPECT_EQ(r.status, "A");
    EXPECT_EQ(CaixaRegras::estado(r, dia(10)), EstadoCaixa::AbertoHoje);
    EXPECT_TRUE(totais().empty());

    // the day's movements: entered here, from an order closing, from
    // another terminal; a payment, and a receipt in a form nobody knows
    Operacao = "INC";
    cx.gravaMovimento(mov(dia(10), QTime(9, 0, 0, 1), "R", 10, "DINHEIRO"), Operacao);
    cx.gravaMovimento(mov(dia(10), QTime(9, 0, 0, 2), "R", 20, "DINHEIRO"), Operacao);
    cx.gravaMovimento(mov(dia(10), QTime(9, 5), "R", 123456, "CHEQUE"), Operacao);
    cx.gravaMovimento(mov(dia(10), QTime(9, 6), "P", 300, "DINHEIRO"), Operacao);
    cx.gravaMovimento(mov(dia(10), QTime(9, 7), "R", 999, "VALE"), Operacao);
    movimento(dia(10), QTime(11, 0), "R", 15000, "DINHEIRO", 1, "REF. ORDEM DE SERVIÇO Nº 12");
    movimento(dia(10), QTime(11, 0), "R", 70, "DINHEIRO", 2);
    movimento(dia(9), QTime(11, 0), "R", 5000, "DINHEIRO"); // another day
    EXPECT_EQ(conta("SELECT COUNT(*) FROM LOG_USUARIO WHERE OPCAO = 'INC' AND TABELA = 'Movimento'"), 5);
    EXPECT_EQ(queryValue(Conexao(), "SELECT COD_CAD_TABELA FROM LOG_USUARIO WHERE CODIGO = (SELECT MIN(CODIGO) FROM LOG_USUARIO)")
                  .toString(),
              "0,1");

    // the day's closing: receipts of every terminal, per form, in the
    // order of the form text, stored under this terminal
    agora(10, 18, 30);
    r = *cx.registro();
    ASSERT_FALSE(CaixaRegras::jaFechado(r, dia(10)));
    const ResultadoTotais fech = cx.fecha(dia(9));
    ASSERT_EQ(fech.gravados.size(), 2);
    EXPECT_EQ(fech.gravados[0].descricao, "CHEQUE");
    EXPECT_EQ(fech.gravados[1].descricao, "DINHEIRO");
    EXPECT_EQ(totais(), (std::vector<Total>{{dia(10), 1, 1, 10 + 20 + 15000 + 70}, {dia(10), 2, 1, 123456}}));
    r = *cx.registro();
    EXPECT_EQ(r.dataFinal, dia(10));
    EXPECT_EQ(r.horaFinal, QTime(18, 30));
    EXPECT_EQ(r.status, "F");
    EXPECT_EQ(CaixaRegras::estado(r, dia(10)), EstadoCaixa::FechadoHoje);

    // closing twice: the register is found closed
    EXPECT_TRUE(CaixaRegras::jaFechado(*cx.registro(), dia(10)));

    // a receipt after the closing (an order closed late) never changes a
    // stored total; the next day's opening totals the closed day again
    movimento(dia(10), QTime(19, 0), "R", 500, "DINHEIRO");
    movimento(dia(10), QTime(19, 1), "R", 800, "PIX");
    agora(11, 8);
    r = *cx.registro();
    EXPECT_EQ(CaixaRegras::estado(r, dia(11)), EstadoCaixa::FechadoAnterior);
    EXPECT_EQ(CaixaRegras::diaTotaisAbertura(r, dia(9)), dia(10));
    const ResultadoTotais abert = cx.abre(dia(9));
    EXPECT_EQ(abert.existentes, 2);
    ASSERT_EQ(abert.gravados.size(), 1); // only the form without a total yet
    EXPECT_EQ(abert.gravados[0].forma, 5);
    EXPECT_EQ(totais(), (std::vector<Total>{{dia(10), 1, 1, 15100}, {dia(10), 2, 1, 123456}, {dia(10), 5, 1, 800}}));
    r = *cx.registro();
    EXPECT_EQ(r.dataInicial, dia(11));
    EXPECT_EQ(CaixaRegras::estado(r, dia(11)), EstadoCaixa::AbertoHoje);

    // left open overnight: the next day finds it open on an earlier day; its
    // closing totals the day it was opened and keeps that day as DATA_FINAL
    movimento(dia(11), QTime(10, 0), "R", 4321, "CARTAO DEBITO");
    agora(12, 7, 45);
    r = *cx.registro();
    EXPECT_EQ(CaixaRegras::estado(r, dia(12)), EstadoCaixa::AbertoAnterior);
    EXPECT_EQ(cx.fecha(dia(10)).gravados.size(), 1);
    EXPECT_EQ(totais().back(), (Total{dia(11), 4, 1, 4321}));
    r = *cx.registro();
    EXPECT_EQ(r.dataFinal, dia(11));
    EXPECT_EQ(r.horaFinal, QTime(7, 45));
    EXPECT_EQ(CaixaRegras::estado(r, dia(12)), EstadoCaixa::FechadoAnterior);
}

TEST_F(Regras, StatesByStoredDates)
{
    const QDate hoje = dia(10);
    struct Caso {
        QDate inicial, final_;
        EstadoCaixa estado;
        bool jaFechado;
    } casos[] = {
        {hoje, {}, EstadoCaixa::AbertoHoje, false},
        {dia(9), {}, EstadoCaixa::AbertoAnterior, false},
        {{}, {}, EstadoCaixa::AbertoAnterior, true}, // both empty read as the same day zero
        {hoje, hoje, EstadoCaixa::FechadoHoje, true},
        {dia(9), dia(9), EstadoCaixa::FechadoAnterior, true},
        {{}, CaixaRegras::diaZero(), EstadoCaixa::FechadoAnterior, true},
        {dia(8), dia(9), EstadoCaixa::Irregular, false},
        {dia(8), hoje, EstadoCaixa::Irregular, true},
    };
    for (const Caso& c : casos) {
        RegistroCaixa r;
        r.dataInicial = c.inicial;
        r.dataFinal = c.final_;
        SCOPED_TRACE(qPrintable(c.inicial.toString("dd/MM") + " " + c.final_.toString("dd/MM")));
        EXPECT_EQ(CaixaRegras::estado(r, hoje), c.estado);
        EXPECT_EQ(CaixaRegras::jaFechado(r, hoje), c.jaFechado);
    }
}

TEST_F(Regras, ClosingTotalsTheDayTheRegisterWasOpened)
{
    // the movement on display is of another day; the closing still totals
    // the register's own day
    agora(10, 8);
    registro(dia(10), {});
    movimento(dia(10), QTime(9, 0), "R", 1000, "PIX");
    movimento(dia(3), QTime(9, 0), "R", 2000, "PIX");
    CaixaRegras cx(1);
    const ResultadoTotais res = cx.fecha(dia(3));
    ASSERT_EQ(res.gravados.size(), 1);
    EXPECT_EQ(totais(), (std::vector<Total>{{dia(10), 5, 1, 1000}}));
    // a register never opened falls back to the day on display
    RegistroCaixa nunca;
    EXPECT_EQ(CaixaRegras::diaTotaisFechamento(nunca, dia(3)), dia(3));
    EXPECT_EQ(CaixaRegras::diaTotaisFechamento(nunca, QDate()), CaixaRegras::diaZero());
}

TEST_F(Regras, MovementAndAuditRowAreOneSave)
{
    agora(10, 9);
    CaixaRegras cx(1);
    const MovimentoCaixa m = mov(dia(10), QTime(9, 0), "R", 150000, "");
    cx.gravaMovimento(m, "INC");
    Query q(Conexao(), "SELECT * FROM MOV_CAIXA");
    q.exec();
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.value("VALOR").value<Decimal>().cents(), 150000);
    EXPECT_FALSE(q.value("FORMA").isValid()); // a payment form is not required
    EXPECT_EQ(q.value("USUARIO").toString(), "ANA");
    EXPECT_EQ(queryValue(Conexao(), "SELECT COD_CAD_TABELA FROM LOG_USUARIO").toString(), "1500");

    // the same key again: refused, and no audit row for it
    try {
        cx.gravaMovimento(m, "INC");
        FAIL() << "duplicate movement saved";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isKeyViolation());
    }
    EXPECT_EQ(conta("SELECT COUNT(*) FROM LOG_USUARIO"), 1);

    // an audit row that cannot be written takes the movement with it
    Terminal = "x";
    EXPECT_THROW(cx.gravaMovimento(mov(dia(10), QTime(9, 1), "P", 100, "PIX"), "INC"), DbError);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM MOV_CAIXA"), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM LOG_USUARIO"), 1);
}

TEST_F(Regras, DeletingLogsTheValueDeleted)
{
    agora(10, 9);
    CaixaRegras cx(1);
    const MovimentoCaixa m = mov(dia(10), QTime(9, 0, 0, 250), "P", 4550, "PIX");
    cx.gravaMovimento(m, "INC");
    EXPECT_TRUE(cx.excluiMovimento(m));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM MOV_CAIXA"), 0);
    EXPECT_EQ(queryValue(Conexao(), "SELECT COD_CAD_TABELA FROM LOG_USUARIO WHERE OPCAO = 'EXC' AND TABELA = 'Movimento'")
                  .toString(),
              "45,5");
    // gone already: nothing deleted, nothing logged
    EXPECT_FALSE(cx.excluiMovimento(m));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM LOG_USUARIO WHERE OPCAO = 'EXC'"), 1);
}

TEST_F(Regras, PaymentFormsSortedAndValueText)
{
    EXPECT_EQ(CaixaRegras::formasPagamento(),
              (QStringList{"CARTAO CREDITO", "CARTAO DEBITO", "CHEQUE", "DINHEIRO", "PIX"}));
    const std::pair<qint64, const char*> casos[] = {{0, "0"}, {5, "0,05"}, {150, "1,5"}, {15000, "150"},
                                                    {123456, "1234,56"}, {-250, "-2,5"}};
    for (const auto& [centavos, texto] : casos)
        EXPECT_EQ(CaixaRegras::valorComoTexto(centavos), QString::fromUtf8(texto));
}

TEST_F(Regras, TotalStoredMeanwhileIsReportedAndTheOthersGoOn)
{
    // Another workstation stores the first total between this one's check
    // and its insert: made here by a trigger committing that row first.
    outroTerminalGravaPrimeiroTotal();
    agora(10, 18);
    registro(dia(10), {});
    movimento(dia(10), QTime(8, 0), "R", 1000, "CHEQUE");
    movimento(dia(10), QTime(8, 1), "R", 2000, "PIX");
    CaixaRegras cx(1);
    const ResultadoTotais res = cx.fecha(QDate());
    EXPECT_EQ(res.recusados, 1);
    ASSERT_EQ(res.gravados.size(), 1);
    EXPECT_EQ(res.gravados[0].descricao, "PIX");
    EXPECT_EQ(totais(), (std::vector<Total>{{dia(10), 2, 1, 100}, {dia(10), 5, 1, 2000}}));
    EXPECT_EQ(queryValue(Conexao(), "SELECT STATUS FROM CAIXA").toString(), "F"); // the closing still happened
}

// Another workstation writes a movement of this register's day at the same moment (the
// day's total row changes under both): the movement saved, or deleted, here
// waits for it and is made again, once, with nothing lost.
TEST_F(Regras, AMovementOfTheRegistersDayWrittenElsewhereAtOnceIsWaitedFor)
{
    agora(10, 9);
    CaixaRegras cx(1);
    const MovimentoCaixa antes = mov(dia(10), QTime(8, 0), "R", 500, "DINHEIRO");
    cx.gravaMovimento(antes, "INC");
    struct Caso {
        const char* nome;
        int dia; // of the other workstation's movement
        std::function<void()> aqui;
    };
    const Caso casos[] = {
        {"a save", 10, [&] { cx.gravaMovimento(mov(dia(10), QTime(9, 0), "R", 1000, "DINHEIRO"), "INC"); }},
        {"a deletion", 10, [&] { EXPECT_TRUE(cx.excluiMovimento(antes)); }},
        // both the day's first: both create the day's total row
        {"the day's first", 11, [&] { cx.gravaMovimento(mov(dia(11), QTime(9, 0), "R", 300, "DINHEIRO"), "INC"); }},
    };
    int minuto = 10;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        testsupport::OutraEstacaoGravando outraEstacao(
            Conexao().param(QStringLiteral("Database")), [hora = QTime(9, ++minuto), dia = dia(c.dia)](
                                                             Connection& outra, Transaction& tr) {
                execSql(outra,
                        "INSERT INTO MOV_CAIXA (DATA_MOV, HORA, CAIXA, TERMINAL, USUARIO, TIPO, VALOR, HISTORICO, "
                        "FORMA) VALUES (:D, :H, 1, 1, 'BIA', 'R', 7, 'AVULSO', 'DINHEIRO')",
                        {{"D", dia}, {"H", hora}}, &tr);
            });
        EXPECT_NO_THROW(c.aqui());
        EXPECT_TRUE(outraEstacao.termina());
    }
    // 5,00 deleted; 10,00, 3,00 and the other workstation's three of 7,00
    // kept, and each day's total is its movements'
    EXPECT_EQ(conta("SELECT COUNT(*) FROM MOV_CAIXA"), 5);
    EXPECT_EQ(queryValue(Conexao(), "SELECT SUM(VALOR) FROM MOV_CAIXA").value<Decimal>().cents(), 3400);
    EXPECT_EQ(queryValue(Conexao(), "SELECT SUM(RECEBIDO) FROM MOV_CAIXA_DIA").value<Decimal>().cents(), 3400);
}

// The register's row is being saved at another workstation (the registry
// form of registers) when it is closed or opened here: the closing and the
// opening wait for that save and are made again.
TEST_F(Regras, TheRegisterClosedOrOpenedWhileItsRowIsSavedElsewhereWaitsForThatSave)
{
    CaixaRegras cx(1);
    const QString banco = Conexao().param(QStringLiteral("Database"));
    const char* outra = "UPDATE CAIXA SET HORA_INICIAL = HORA_INICIAL WHERE TERMINAL = 1";
    agora(10, 18);
    {
        testsupport::OutraEstacaoGravando estacao(banco, {outra});
        EXPECT_NO_THROW(cx.fecha(dia(9)));
        EXPECT_TRUE(estacao.termina());
    }
    EXPECT_EQ(cx.registro()->status, "F");
    EXPECT_EQ(cx.registro()->horaFinal, QTime(18, 0));
    agora(11, 8);
    {
        testsupport::OutraEstacaoGravando estacao(banco, {outra});
        EXPECT_NO_THROW(cx.abre(dia(10)));
        EXPECT_TRUE(estacao.termina());
    }
    EXPECT_EQ(cx.registro()->status, "A");
    EXPECT_EQ(cx.registro()->dataInicial, dia(11));
}
