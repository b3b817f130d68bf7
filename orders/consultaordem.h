#pragma once
// The statements of the order search: the newest orders when it opens, the
// search as typed by one of five columns, and the list sorted by a clicked
// grid column.  Typed text only ever travels as a parameter; the sort column
// can only be one of the grid's own columns.  The lists have no row limit:
// the search grid fetches their rows as they are scrolled to.

#include <QString>
#include <QStringList>
#include <QVariantMap>

struct ComandoSql {
    QString sql;
    QVariantMap params;
};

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
    // case-insensitive, in the current sort order.  Throws DbError for an
    // unknown choice.
    //
    // `achados` is what sonda() counted (-1: not counted): below LimiteSonda
    // the few matches are found through the searched column's index and
    // sorted; from LimiteSonda on, the orders are read in the sort order,
    // filtered through the searched index, until the first screen is full.
    //
    // `noInicio` is what sondaInicio() counted (-1: not counted): with many
    // matches, a first screen (PaginaInicio) among the first LimiteInicio
    // orders of the sort order has them read in that order without
    // gathering every match of the searched index first.
    ComandoSql busca(int escolha, const QString& texto, int achados = -1, int noInicio = -1) const;
    // The statement counting the matches among the first LimiteInicio orders
    // of the sort order; empty where sonda() is.
    ComandoSql sondaInicio(int escolha, const QString& texto) const;
    static constexpr int LimiteInicio = 1000;
    static constexpr int PaginaInicio = 50; // the rows a search grid fetches at a time
    // The statement counting the matches of busca() up to LimiteSonda (one
    // column, read from its index); an empty statement when the count does
    // not choose the plan (client name, a typed wildcard, a sort by a
    // client column).
    ComandoSql sonda(int escolha, const QString& texto) const;
    static constexpr int LimiteSonda = 500;
    // Takes `campo` as the sort column when it is one of the grid's fields;
    // false (and nothing changes) otherwise.
    bool ordenaPor(const QString& campo);
    // All orders in the current sort order (after a title click).
    ComandoSql todas() const;

private:
    QString colunaBusca(int escolha) const;
    int tipo_;
    QString ordenacao_ = QStringLiteral("Cliente");
    QString quintaColuna_ = QStringLiteral("Ordem.CodAdcional");
    QString rotulo2_ = QStringLiteral("SSN");
    QString rotulo4_ = QStringLiteral("Original");
};
