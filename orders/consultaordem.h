#pragma once
// The statements of the order search: the newest orders when it opens, the
// search as typed by one of five columns, and the list sorted by a clicked
// grid column.  Typed text only ever travels as a parameter; the sort column
// can only be one of the grid's own columns.  The lists have no row limit:
// the search grid fetches their rows as they are scrolled to.

#include "leiturabusca.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

class Connection;

class ConsultaOrdem {
public:
    // `tipo` is CONFIGURACAO.TIPO: vehicle shops (2) search the chassis
    // (SERIE) where the others search the original code.
    explicit ConsultaOrdem(int tipo = 1);

    int tipo() const { return tipo_; }
    // Fields of the grid columns, in order.
    QStringList camposGrade() const;
    QString ordenacao() const { return ordenacao_; }
    QString quintaColuna() const { return quintaColuna_; }
    QString rotuloEscolha2() const { return rotulo2_; }
    QString rotuloEscolha4() const { return rotulo4_; }

    // The newest orders first.
    ComandoSql inicial() const;
    // Orders whose column of choice `escolha` (0 number, 1 client name,
    // 2 SSN/plate, 3 model, 4 original code/chassis) begins with `texto`,
    // case-insensitive, in the current sort order, read the way `leitura`
    // says (see leiturabusca.h; leitura() chooses it).  Sorted by the
    // searched column itself, the list is in the order of its upper-case
    // value.  Throws DbError for an unknown choice.
    ComandoSql busca(int escolha, const QString& texto, LeituraBusca leitura) const;
    // The way to read busca(), with the counts the rule needs run on `conn`;
    // with `sondas`, those of the form's last search are not run again
    // where they answer (see SondasDaBusca).
    LeituraBusca leitura(Connection& conn, int escolha, const QString& texto, SondasDaBusca* sondas = nullptr) const;
    // The counting statements of the rule: the matches through the searched
    // index up to RegraLeitura::LimiteSonda, and the matches among the first
    // RegraLeitura::LimiteInicio orders of the sort order
    // (LimiteInicioOutraTabela when the order is of the other table).
    // And for a pattern after the beginning, its matches among the first
    // RegraLeitura::LimiteAmostra rows of the beginning.
    ComandoSql sonda(int escolha, const QString& texto) const;
    ComandoSql sondaInicio(int escolha, const QString& texto) const;
    ComandoSql sondaAmostra(int escolha, const QString& texto) const;
    // The sort order is the searched column's own; the sort order's index
    // is of the searched table.
    bool mesmaColuna(int escolha) const;
    bool mesmaTabela(int escolha) const;
    // Takes `campo` as the sort column when it is one of the grid's fields;
    // false (and nothing changes) otherwise.
    bool ordenaPor(const QString& campo);
    // All orders in the current sort order (after a title click), read in
    // that order through the sort column's index when `comIndice`; without
    // it (a database that lacks the index) the server chooses.  With the
    // index, the list's size is told by its first and last order numbers
    // (numbers given one after another: about the orders there are).
    ComandoSql todas(bool comIndice = false) const;
    // The indexes todas(true) names for the current sort order, and the
    // one its size is read through.
    QStringList indicesTodas() const;
    // The orders carry their client's name (ORDEM.NOMECLI_BUSCA, kept by the
    // database): searched or sorted by it, an order column and the name are
    // read through indexes of one table (but for a pattern after the name's
    // beginning, sampled on the clients and, when few orders match it,
    // sought there).  Set when the database has
    // indicesNomeNaOrdem(); a database not yet upgraded reads the name from
    // the client table.
    void setNomeNaOrdem(bool sim) { nomeNaOrdem_ = sim; }
    bool nomeNaOrdem() const { return nomeNaOrdem_; }
    static QStringList indicesNomeNaOrdem();
    // Sorted by a column that many orders share (a flag, a model, an
    // original code still empty), the orders of each value are sorted by
    // their number, through the indexes indicesPorNumero() names: the list
    // read from its end then comes in exactly the reverse order, and is read
    // from anywhere in it.  `colunas` are the sort columns (of
    // colunasPorNumero()) whose indexes the database has; the others (a
    // database not yet upgraded) are sorted by the column alone.
    void setPorNumero(const QStringList& colunas) { porNumero_ = colunas; }
    static QStringList colunasPorNumero();
    static QStringList indicesPorNumero(const QString& coluna);
    // Both settings above from the indexes the database on `conn` has.
    void leIndices(Connection& conn);

private:
    QString copiaDoNome() const; // ", Ordem.NomeCli_Busca" when the orders carry it
    QString colunaBusca(int escolha) const;
    bool buscaNomeNaOrdem() const;
    bool padraoNosClientes(int escolha, const QString& texto) const;
    int tipo_;
    bool nomeNaOrdem_ = false;
    QStringList porNumero_;
    QString ordenacao_ = QStringLiteral("Cliente");
    QString quintaColuna_ = QStringLiteral("Ordem.CodAdcional");
    QString rotulo2_ = QStringLiteral("SSN");
    QString rotulo4_ = QStringLiteral("Original");
};
