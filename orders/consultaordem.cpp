#include "consultaordem.h"

#include "database.h"
#include "ordemsql.h"

#include <QHash>

namespace {
QString selecione()
{
    return QStringLiteral("Select ");
}
} // namespace

ConsultaOrdem::ConsultaOrdem(int tipo) : tipo_(tipo)
{
    if (tipo_ == 2) {
        rotulo2_ = QStringLiteral("Placa");
        rotulo4_ = QStringLiteral("Chassi");
        quintaColuna_ = QStringLiteral("Ordem.Serie");
    }
}

QStringList ConsultaOrdem::camposGrade() const
{
    return {QStringLiteral("ORDEM"), QStringLiteral("NOMECLI"), QStringLiteral("SSN"), QStringLiteral("MODELO"),
            QStringLiteral("CONCLUIDO"), tipo_ == 2 ? QStringLiteral("SERIE") : QStringLiteral("CODADCIONAL")};
}

ComandoSql ConsultaOrdem::inicial() const
{
    return {selecione()
                + QStringLiteral("Ordem.Ordem, Ordem.Cliente, Cliente.Cliente as Codigo, Ordem.SSN, Cliente.ENDERECOCLI, "
                                 "Cliente.NomeCli, Ordem.CONCLUIDO, Ordem.Modelo, Ordem.CodAdcional, Ordem.Serie "
                                 "from ORDEM inner join Cliente on Ordem.Cliente = Cliente.Cliente "
                                 "order by Ordem.ORDEM desc"),
            {}};
}

namespace {
// A searched column or a sort order: its expression, whether it is of the
// client table, and its index (the upper-case one of a searched column).
struct Coluna {
    QString expressao;
    bool cliente = false;
    QString indice;
};

// With `nomeNaOrdem` the client's name is read from its copy on the order.
Coluna colunaBuscada(const QString& coluna, bool nomeNaOrdem)
{
    if (nomeNaOrdem && coluna.toUpper() == QLatin1String("CLIENTE.NOMECLI"))
        return {QStringLiteral("Ordem.NomeCli_Busca"), false, QStringLiteral("IX_ORDEM_NOMECLI_UP")};
    static const QHash<QString, Coluna> m = {
        {QStringLiteral("ORDEM.ORDEM"), {QStringLiteral("ORDEM.ORDEM"), false, QStringLiteral("IX_ORDEM_ORDEM_UP")}},
        {QStringLiteral("CLIENTE.NOMECLI"), {QStringLiteral("Cliente.NomeCli"), true, QStringLiteral("IX_CLIENTE_NOMECLI_UP")}},
        {QStringLiteral("ORDEM.SSN"), {QStringLiteral("ORDEM.SSN"), false, QStringLiteral("IX_ORDEM_SSN_UP")}},
        {QStringLiteral("ORDEM.MODELO"), {QStringLiteral("ORDEM.MODELO"), false, QStringLiteral("IX_ORDEM_MODELO_UP")}},
        {QStringLiteral("ORDEM.CODADCIONAL"),
         {QStringLiteral("Ordem.CodAdcional"), false, QStringLiteral("IX_ORDEM_CODADCIONAL_UP")}},
        {QStringLiteral("ORDEM.SERIE"), {QStringLiteral("Ordem.Serie"), false, QStringLiteral("IX_ORDEM_SERIE_UP")}},
    };
    return m.value(coluna.toUpper());
}

// The sort order: the client code is the same in both tables, so a search
// of the client table reads it from the client's own key.
Coluna colunaOrdem(const QString& ordenacao, bool buscaCliente, bool nomeNaOrdem, const QStringList& porNumero)
{
    const QString o = ordenacao.toUpper();
    // the orders of each value by their number, through the index over both
    const auto eNumero = [&porNumero, &o](Coluna c) {
        if (porNumero.contains(o)) {
            c.expressao += QStringLiteral(", Ordem.Ordem");
            c.indice += QStringLiteral("_ORDEM");
        }
        return c;
    };
    if (nomeNaOrdem && o == QLatin1String("NOMECLI"))
        return eNumero({QStringLiteral("Ordem.NomeCli_Busca"), false, QStringLiteral("IX_ORDEM_NOMECLI")});
    if (o == QLatin1String("CLIENTE"))
        return buscaCliente ? Coluna{QStringLiteral("Cliente.Cliente"), true, QStringLiteral("PK_CLIENTE")}
                            : Coluna{QStringLiteral("Ordem.Cliente"), false, QStringLiteral("IX_ORDEM_CLIENTE")};
    if (o == QLatin1String("NOMECLI"))
        return {QStringLiteral("Cliente.NomeCli"), true, QStringLiteral("IX_CLIENTE_NOMECLI")};
    if (o == QLatin1String("ORDEM"))
        return {QStringLiteral("Ordem.Ordem"), false, QStringLiteral("PK_ORDEM")};
    return eNumero({QStringLiteral("Ordem.") + o, false, QStringLiteral("IX_ORDEM_") + o});
}

QString tabela(bool cliente)
{
    return cliente ? QStringLiteral("CLIENTE") : QStringLiteral("ORDEM");
}

// The index by which one table of the join is read on from the other (by
// the client code).
QString indiceDaOutra(bool cliente)
{
    return cliente ? QStringLiteral("IX_ORDEM_CLIENTE") : QStringLiteral("PK_CLIENTE");
}

// That other table, read on by its index.
QString pelaOutra(bool cliente)
{
    return QStringLiteral("%1 INDEX (%2)").arg(tabela(!cliente), indiceDaOutra(cliente));
}

// The sort order's index walked, each row's other table read by its key.
QString percorre(const Coluna& o)
{
    return QStringLiteral("PLAN JOIN (%1 ORDER %2, %3) ").arg(tabela(o.cliente), o.indice, pelaOutra(o.cliente));
}
} // namespace

bool ConsultaOrdem::buscaNomeNaOrdem() const
{
    // In the clients' own order (their code) the name is sought in the client
    // table, five times smaller than the orders; in any order of an order
    // column, on the orders themselves.
    return nomeNaOrdem_ && ordenacao_.toUpper() != QLatin1String("CLIENTE");
}

bool ConsultaOrdem::padraoNosClientes(int escolha, const QString& texto) const
{
    // A pattern after the name's beginning ("MAR%ZU") that few rows match
    // is checked on every row of the beginning: sampled, and then sought, on
    // the clients, a fifth of the orders' rows.  Many matches are read on the
    // orders' copy, whose indexes filter the walk of an order column.
    return escolha == 1 && buscaNomeNaOrdem() && temCuringa(texto);
}

QString ConsultaOrdem::colunaBusca(int escolha) const
{
    switch (escolha) {
    case 0: return QStringLiteral("ORDEM.ORDEM");
    case 1: return QStringLiteral("Cliente.NomeCli");
    case 2: return QStringLiteral("ORDEM.SSN");
    case 3: return QStringLiteral("ORDEM.MODELO");
    case 4: return quintaColuna_;
    default: throw DbError(QStringLiteral("Pesquisa desconhecida: %1").arg(escolha));
    }
}

bool ConsultaOrdem::mesmaColuna(int escolha) const
{
    const QString c = colunaBusca(escolha).toUpper();
    // the number is sorted as a number, searched as text
    return escolha != 0 && c.endsWith(QLatin1Char('.') + ordenacao_.toUpper());
}

bool ConsultaOrdem::mesmaTabela(int escolha) const
{
    const Coluna b = colunaBuscada(colunaBusca(escolha), buscaNomeNaOrdem());
    return colunaOrdem(ordenacao_, b.cliente, nomeNaOrdem_, porNumero_).cliente == b.cliente;
}

ComandoSql ConsultaOrdem::sonda(int escolha, const QString& texto) const
{
    const Coluna b = colunaBuscada(colunaBusca(escolha), buscaNomeNaOrdem());
    // the rows of the typed beginning, read in the order of the searched
    // index, so that it stops at the limit
    const PrefixSearch busca = prefixSearch(b.expressao, QStringLiteral("PCON"), inicioLiteral(texto));
    const QString de = b.cliente ? QStringLiteral("from ORDEM,Cliente Where %1 and Ordem.Cliente = Cliente.Cliente "
                                                  "PLAN JOIN (CLIENTE ORDER %2, ORDEM INDEX (IX_ORDEM_CLIENTE))")
                                 : QStringLiteral("from ORDEM Where %1 PLAN (ORDEM ORDER %2)");
    return {QStringLiteral("Select count(*) from (Select FIRST %1 ORDEM.ORDEM %2 order by UPPER(%3))")
                .arg(RegraLeitura::LimiteSonda)
                .arg(de.arg(busca.condition, b.indice), b.expressao),
            {{QStringLiteral("PCON"), busca.value}}};
}

ComandoSql ConsultaOrdem::sondaAmostra(int escolha, const QString& texto) const
{
    // the first rows of the typed beginning as they are stored (each data
    // page read once), on the clients for a pattern after a client's name
    const Coluna b = colunaBuscada(colunaBusca(escolha), buscaNomeNaOrdem() && !padraoNosClientes(escolha, texto));
    const PrefixSearch inicio = prefixSearch(b.expressao, QStringLiteral("PINI"), inicioLiteral(texto));
    const PrefixSearch v = prefixSearch(QStringLiteral("V"), QStringLiteral("PCON"), texto);
    return {QStringLiteral("Select count(*) from (Select FIRST %1 %2 as V from %3 Where %4 PLAN (%3 INDEX (%5))) "
                           "where %6")
                .arg(RegraLeitura::LimiteAmostra)
                .arg(b.expressao, tabela(b.cliente), inicio.condition, b.indice, v.condition),
            {{QStringLiteral("PINI"), inicio.value}, {QStringLiteral("PCON"), v.value}}};
}

ComandoSql ConsultaOrdem::sondaInicio(int escolha, const QString& texto) const
{
    const Coluna b = colunaBuscada(colunaBusca(escolha), buscaNomeNaOrdem());
    const Coluna o = colunaOrdem(ordenacao_, b.cliente, nomeNaOrdem_, porNumero_);
    const PrefixSearch v = prefixSearch(QStringLiteral("V"), QStringLiteral("PCON"), texto);
    // the first rows of the sort order, whatever they hold
    const QString de = !b.cliente && !o.cliente
        ? QStringLiteral("from ORDEM PLAN (ORDEM ORDER %1)").arg(o.indice)
        : QStringLiteral("from ORDEM,Cliente Where Ordem.Cliente = Cliente.Cliente PLAN JOIN (%1 ORDER %2, %3)")
              .arg(tabela(o.cliente), o.indice, pelaOutra(o.cliente));
    return {QStringLiteral("Select count(*) from (Select FIRST %1 %2 as V %3 order by %4) where %5")
                .arg(o.cliente == b.cliente ? RegraLeitura::LimiteInicio : RegraLeitura::LimiteInicioOutraTabela)
                .arg(b.expressao, de, o.expressao, v.condition),
            {{QStringLiteral("PCON"), v.value}}};
}

LeituraBusca ConsultaOrdem::leitura(Connection& conn, int escolha, const QString& texto, SondasDaBusca* sondas) const
{
    SondasDaBusca nenhuma;
    // everything the counts depend on besides the text
    const QString contexto = QStringLiteral("%1|%2|%3|%4|%5")
                                 .arg(escolha)
                                 .arg(tipo_)
                                 .arg(ordenacao_)
                                 .arg(nomeNaOrdem_)
                                 .arg(porNumero_.join(QLatin1Char(',')));
    return (sondas ? *sondas : nenhuma)
        .escolhe(
            conn, contexto, texto, mesmaColuna(escolha), mesmaTabela(escolha), [&] { return sonda(escolha, texto); },
            [&] { return sondaInicio(escolha, texto); }, [&] { return sondaAmostra(escolha, texto); });
}

ComandoSql ConsultaOrdem::busca(int escolha, const QString& texto, LeituraBusca leitura) const
{
    const Coluna b = colunaBuscada(colunaBusca(escolha),
                                   buscaNomeNaOrdem() && !(leitura == LeituraBusca::Ordena && padraoNosClientes(escolha, texto)));
    const Coluna o = colunaOrdem(ordenacao_, b.cliente, nomeNaOrdem_, porNumero_);
    const PrefixSearch busca = prefixSearch(b.expressao, QStringLiteral("PCON"), texto);
    ComandoSql c;
    c.sql = selecione()
        + QStringLiteral("Ordem.Ordem, Ordem.Cliente, Cliente.Cliente as Codigo, Ordem.CodAdcional, Ordem.Serie, "
                         "Cliente.ENDERECOCLI, Cliente.NomeCli, Ordem.CONCLUIDO, Ordem.SSN, Ordem.Modelo")
        + copiaDoNome() + QStringLiteral(" from ORDEM,Cliente Where ") + busca.condition + QStringLiteral(" and ")
        + QStringLiteral("Ordem.Cliente = Cliente.Cliente ");
    if (leitura == LeituraBusca::Filtra && o.cliente != b.cliente)
        leitura = LeituraBusca::Ordena;
    switch (leitura) {
    case LeituraBusca::Navega:
        // the searched index in order from the typed beginning
        c.sql += QStringLiteral("PLAN JOIN (%1 ORDER %2, %3) order by UPPER(%4)")
                     .arg(tabela(b.cliente), b.indice, pelaOutra(b.cliente), b.expressao);
        break;
    case LeituraBusca::Ordena:
        // the few matches through the searched index, then sorted (by the
        // upper-case value in the searched column's own order, as Navega
        // gives them, then by the number: sorted by that value alone, the
        // server would read its index in order instead)
        c.sql += QStringLiteral("PLAN SORT (JOIN (%1 INDEX (%2), %3)) order by %4")
                     .arg(tabela(b.cliente), b.indice, pelaOutra(b.cliente),
                          mesmaColuna(escolha) ? QStringLiteral("UPPER(%1), Ordem.Ordem").arg(b.expressao)
                                               : o.expressao);
        break;
    case LeituraBusca::Percorre:
        // the sort order read until a screen is full
        c.sql += percorre(o) + QStringLiteral("order by ") + o.expressao;
        break;
    case LeituraBusca::Filtra:
        // the sort order read, only the rows the searched index found
        c.sql += QStringLiteral("PLAN JOIN (%1 ORDER %2 INDEX (%3), %4) order by %5")
                     .arg(tabela(o.cliente), o.indice, b.indice, pelaOutra(o.cliente), o.expressao);
        break;
    case LeituraBusca::Servidor:
        c.sql += QStringLiteral("order by ") + o.expressao;
        break;
    }
    c.params.insert(QStringLiteral("PCON"), busca.value);
    return c;
}

bool ConsultaOrdem::ordenaPor(const QString& campo)
{
    if (!sqlIdentifierAllowed(campo, camposGrade()))
        return false;
    ordenacao_ = campo.toUpper();
    return true;
}

QStringList ConsultaOrdem::indicesNomeNaOrdem()
{
    return {QStringLiteral("IX_ORDEM_NOMECLI_UP"), QStringLiteral("IX_ORDEM_NOMECLI")};
}

QStringList ConsultaOrdem::colunasPorNumero()
{
    return {QStringLiteral("NOMECLI"), QStringLiteral("SSN"), QStringLiteral("MODELO"), QStringLiteral("CONCLUIDO"),
            QStringLiteral("CODADCIONAL"), QStringLiteral("SERIE")};
}

QStringList ConsultaOrdem::indicesPorNumero(const QString& coluna)
{
    const QString ix = QStringLiteral("IX_ORDEM_%1_ORDEM").arg(coluna.toUpper());
    return {ix, ix + QStringLiteral("_DESC")};
}

void ConsultaOrdem::leIndices(Connection& conn)
{
    porNumero_ = columnsWithIndexes(conn, colunasPorNumero(), indicesPorNumero);
    // the name's copy is sorted through its own index or the one over it
    // and the number
    nomeNaOrdem_ = indexesExist(conn, {QStringLiteral("IX_ORDEM_NOMECLI_UP")})
        && (porNumero_.contains(QStringLiteral("NOMECLI")) || indexesExist(conn, indicesNomeNaOrdem()));
}

QString ConsultaOrdem::copiaDoNome() const
{
    // the column a list by the client's name is sorted by, among those it
    // reads (a long list is read from a value of its sort column)
    return nomeNaOrdem_ ? QStringLiteral(", Ordem.NomeCli_Busca") : QString();
}

QStringList ConsultaOrdem::indicesTodas() const
{
    const Coluna o = colunaOrdem(ordenacao_, false, nomeNaOrdem_, porNumero_);
    return {o.indice, indiceDaOutra(o.cliente), QStringLiteral("IX_ORDEM_ORDEM_DESC")};
}

ComandoSql ConsultaOrdem::todas(bool comIndice) const
{
    // Read in the sort column's index order, one row of the other table per
    // row read: the first screen comes at once instead of after sorting every
    // order (and the list's end is read through the index's twin).
    const Coluna o = colunaOrdem(ordenacao_, false, nomeNaOrdem_, porNumero_);
    const QString plano = comIndice ? percorre(o) : QString();
    return {selecione()
                + QStringLiteral("Ordem.Ordem, Ordem.Cliente, Cliente.Cliente as Codigo, Cliente.ENDERECOCLI, "
                                 "Cliente.NomeCli, Ordem.CONCLUIDO, Ordem.SSN, Ordem.Modelo, Ordem.CodAdcional, "
                                 "Ordem.Serie")
                + copiaDoNome() + QStringLiteral(" from ORDEM,Cliente Where Ordem.Cliente = Cliente.Cliente ")
                + plano + QStringLiteral("order by ") + o.expressao,
            {},
            comIndice ? numberSpanSql(QStringLiteral("Ordem"), QStringLiteral("Ordem")) : QString()};
}
