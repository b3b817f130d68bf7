#include "consultaordem.h"

#include "database.h"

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
// The upper-case index of each searched column of ORDEM.
QString indiceBusca(const QString& coluna)
{
    static const QHash<QString, QString> m = {
        {QStringLiteral("ORDEM.ORDEM"), QStringLiteral("IX_ORDEM_ORDEM_UP")},
        {QStringLiteral("ORDEM.SSN"), QStringLiteral("IX_ORDEM_SSN_UP")},
        {QStringLiteral("ORDEM.MODELO"), QStringLiteral("IX_ORDEM_MODELO_UP")},
        {QStringLiteral("ORDEM.CODADCIONAL"), QStringLiteral("IX_ORDEM_CODADCIONAL_UP")},
        {QStringLiteral("ORDEM.SERIE"), QStringLiteral("IX_ORDEM_SERIE_UP")},
    };
    return m.value(coluna.toUpper());
}

// The index that gives the orders in each sort order of ORDEM's own columns.
QString indiceOrdenacao(const QString& ordenacao)
{
    static const QHash<QString, QString> m = {
        {QStringLiteral("CLIENTE"), QStringLiteral("IX_ORDEM_CLIENTE")},
        {QStringLiteral("ORDEM"), QStringLiteral("PK_ORDEM")},
        {QStringLiteral("SSN"), QStringLiteral("IX_ORDEM_SSN")},
        {QStringLiteral("MODELO"), QStringLiteral("IX_ORDEM_MODELO")},
        {QStringLiteral("CONCLUIDO"), QStringLiteral("IX_ORDEM_CONCLUIDO")},
        {QStringLiteral("CODADCIONAL"), QStringLiteral("IX_ORDEM_CODADCIONAL")},
        {QStringLiteral("SERIE"), QStringLiteral("IX_ORDEM_SERIE")},
    };
    return m.value(ordenacao.toUpper());
}
} // namespace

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

ComandoSql ConsultaOrdem::sonda(int escolha, const QString& texto) const
{
    const QString coluna = colunaBusca(escolha);
    const PrefixSearch busca = prefixSearch(coluna, QStringLiteral("PCON"), texto);
    if (indiceBusca(coluna).isEmpty() || indiceOrdenacao(ordenacao_).isEmpty()
        || busca.condition.contains(QStringLiteral(" LIKE ")))
        return {};
    // read in the order of the searched index, so that it stops at the limit
    return {QStringLiteral("Select count(*) from (Select FIRST %1 ORDEM.ORDEM from ORDEM Where %2 order by UPPER(%3))")
                .arg(LimiteSonda)
                .arg(busca.condition, coluna),
            {{QStringLiteral("PCON"), busca.value}}};
}

ComandoSql ConsultaOrdem::sondaInicio(int escolha, const QString& texto) const
{
    const ComandoSql primeira = sonda(escolha, texto);
    if (primeira.sql.isEmpty())
        return {};
    const QString coluna = colunaBusca(escolha);
    // the first rows of the sort order, whatever they hold
    return {QStringLiteral("Select count(*) from (Select FIRST %1 %2 as V from ORDEM order by %3) where %4")
                .arg(LimiteInicio)
                .arg(coluna, ordenacao_,
                     prefixSearch(QStringLiteral("V"), QStringLiteral("PCON"), texto).condition),
            primeira.params};
}

ComandoSql ConsultaOrdem::busca(int escolha, const QString& texto, int achados, int noInicio) const
{
    const QString coluna = colunaBusca(escolha);
    const PrefixSearch busca = prefixSearch(coluna, QStringLiteral("PCON"), texto);
    ComandoSql c;
    c.sql = selecione()
        + QStringLiteral("Ordem.Ordem, Ordem.Cliente, Cliente.Cliente as Codigo, Ordem.CodAdcional, Ordem.Serie, "
                         "Cliente.ENDERECOCLI, Cliente.NomeCli, Ordem.CONCLUIDO, Ordem.SSN, Ordem.Modelo ")
        + QStringLiteral("from ORDEM,Cliente Where ") + busca.condition + QStringLiteral(" and ")
        + QStringLiteral("Ordem.Cliente = Cliente.Cliente ");
    const bool semCuringa = !busca.condition.contains(QStringLiteral(" LIKE "));
    if (escolha == 1 && ordenacao_ == QLatin1String("Cliente") && semCuringa) {
        // by client code (Ordem.Cliente = Cliente.Cliente): the clients are
        // walked in code order, only those of the typed name, each with its
        // orders; left to itself the server walks every order instead
        c.sql += QStringLiteral("PLAN JOIN (CLIENTE ORDER PK_CLIENTE INDEX (IX_CLIENTE_NOMECLI_UP), "
                                "ORDEM INDEX (IX_ORDEM_CLIENTE)) order by Cliente.Cliente");
    } else if (achados >= 0 && semCuringa && !indiceBusca(coluna).isEmpty() && !indiceOrdenacao(ordenacao_).isEmpty()) {
        // few matches: found through the searched index and sorted; many:
        // the orders are read in the sort order, filtered through the
        // searched index, until a screen is full
        if (achados < LimiteSonda)
            c.sql += QStringLiteral("PLAN SORT (JOIN (ORDEM INDEX (%1), CLIENTE INDEX (PK_CLIENTE))) ")
                         .arg(indiceBusca(coluna));
        else if (noInicio >= PaginaInicio)
            // a screen among the first rows of the sort order: read them
            c.sql += QStringLiteral("PLAN JOIN (ORDEM ORDER %1, CLIENTE INDEX (PK_CLIENTE)) ")
                         .arg(indiceOrdenacao(ordenacao_));
        else
            c.sql += QStringLiteral("PLAN JOIN (ORDEM ORDER %1 INDEX (%2), CLIENTE INDEX (PK_CLIENTE)) ")
                         .arg(indiceOrdenacao(ordenacao_), indiceBusca(coluna));
        c.sql += QStringLiteral("order by ") + ordenacao_;
    } else {
        c.sql += QStringLiteral("order by ") + ordenacao_;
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

ComandoSql ConsultaOrdem::todas() const
{
    return {selecione()
                + QStringLiteral("Ordem.Ordem, Ordem.Cliente, Cliente.Cliente as Codigo, Cliente.ENDERECOCLI, "
                                 "Cliente.NomeCli, Ordem.CONCLUIDO, Ordem.SSN, Ordem.Modelo, Ordem.CodAdcional, "
                                 "Ordem.Serie from ORDEM,Cliente Where Ordem.Cliente = Cliente.Cliente order by ")
                + ordenacao_,
            {}};
}
