#include "consultaordem.h"

#include "database.h"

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

ComandoSql ConsultaOrdem::busca(int escolha, const QString& texto) const
{
    QString coluna;
    switch (escolha) {
    case 0: coluna = QStringLiteral("ORDEM.ORDEM"); break;
    case 1: coluna = QStringLiteral("Cliente.NomeCli"); break;
    case 2: coluna = QStringLiteral("ORDEM.SSN"); break;
    case 3: coluna = QStringLiteral("ORDEM.MODELO"); break;
    case 4: coluna = quintaColuna_; break;
    default: throw DbError(QStringLiteral("Pesquisa desconhecida: %1").arg(escolha));
    }
    const PrefixSearch busca = prefixSearch(coluna, QStringLiteral("PCON"), texto);
    ComandoSql c;
    c.sql = selecione()
        + QStringLiteral("Ordem.Ordem, Ordem.Cliente, Cliente.Cliente as Codigo, Ordem.CodAdcional, Ordem.Serie, "
                         "Cliente.ENDERECOCLI, Cliente.NomeCli, Ordem.CONCLUIDO, Ordem.SSN, Ordem.Modelo ")
        + QStringLiteral("from ORDEM,Cliente Where ") + busca.condition + QStringLiteral(" and ")
        + QStringLiteral("Ordem.Cliente = Cliente.Cliente order by ") + ordenacao_;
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
