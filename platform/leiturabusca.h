#pragma once
// How a search by the typed beginning of one column reads its rows in the
// order of a grid column: one rule for every search form whose grid sorts by
// a clicked title.  Each way seeks the searched column's index or reads the
// sort order's index no further than a screen:
//
//   Navega    the order is the searched column's own (by its upper-case
//             value): that index is read in order from the typed beginning;
//   Ordena    few matches (fewer than LimiteSonda): found through the
//             searched index and sorted;
//   Percorre  many matches, and enough of them among the first
//             LimiteInicio rows of the order (MinimoInicio when the searched
//             index could filter the walk; MinimoOutraTabela among the first
//             LimiteInicioOutraTabela when it cannot):
//             the order's index is read, each row checked, until a screen is
//             full;
//   Filtra    many matches spread thin: the order's index is read, only the
//             rows the searched index found (when both are of one table;
//             otherwise the matches are found and sorted, as Ordena);
//   Servidor  a text that begins with a wildcard seeks nothing: the server
//             chooses.
//
// The counts come from cheap statements each search form builds (the rows
// of the typed beginning through the searched index, stopping at
// LimiteSonda; the matches among the first LimiteInicio rows of the order).
// A text with a wildcard after its beginning ("MAR%ZU") is counted over its
// beginning, and when none of the first rows of the order match it (or in
// the searched column's own order) the pattern is also checked on the first
// LimiteAmostra rows of the beginning, read as they are stored: fewer than
// MinimoAmostra matches there, and it is sought and sorted.  A
// beginning may hold tens of thousands of rows and the pattern none of them;
// any other way would then read every row of the beginning in the order of
// an index, for every key typed.

#include <QString>
#include <QVariantMap>
#include <functional>

class Connection;

enum class LeituraBusca { Navega, Ordena, Percorre, Filtra, Servidor };

struct RegraLeitura {
    // Every row counted is a row read (about 10 microseconds at a million
    // orders): the counts stop early.  Up to a couple of hundred matches
    // are read and sorted in about as long as counting them.
    static constexpr int LimiteSonda = 200;
    static constexpr int LimiteInicio = 200;
    // One match in fifty among the first rows: a screen within about a
    // thousand rows of the walk.  Filtering first marks every row of the
    // typed beginning in the searched index, and a beginning can hold tens
    // of thousands of rows: at a million orders, over one model's 50,000,
    // a screen of one match in twenty took the walk 2 ms and the filter
    // 7 ms, one in sixty 3 to 4 ms against 7, one in seven hundred 70 ms
    // against 11.
    static constexpr int MinimoInicio = 4;
    // Across the two tables (orders that do not carry their client's name
    // yet) no index filters the walk, and reading every match of another
    // table and sorting them costs more than a walk down to about one row
    // in a hundred.
    static constexpr int LimiteInicioOutraTabela = 300;
    static constexpr int MinimoOutraTabela = 3;
    // A pattern with at most one match among the first 1,000 rows of its
    // beginning (read as stored: about 10 ms at a million orders) has a few
    // dozen among 50,000: a walk would read most of the beginning's rows one
    // by one in an index's order to fill a screen, and sorting them costs
    // one read of the beginning as stored.
    static constexpr int LimiteAmostra = 1000;
    static constexpr int MinimoAmostra = 2;

    // The way to read, from what the search is and the counts (-1: not
    // counted).  `mesmaColuna`: the order is the searched column's own;
    // `buscavel`: the typed text has a beginning to seek; `mesmaTabela`: the
    // order's index and the searched index are of one table; `amostra`: the
    // matches of a pattern among the first rows of its beginning.  A rare
    // pattern is sorted even in the searched column's own order (by its
    // upper-case value, as Navega gives them).
    static LeituraBusca escolhe(bool mesmaColuna, bool buscavel, bool mesmaTabela, int achados, int noInicio,
                                int amostra = -1);
    // The counts each way needs: the matches when neither of the first two
    // ways applies, the first rows only when the matches reach LimiteSonda,
    // the pattern's sample (`curinga`: the text holds a wildcard after its
    // beginning) in the searched column's own order, or when none of the
    // first rows of the order match (a few would fill a screen soon).
    static bool precisaAchados(bool mesmaColuna, bool buscavel) { return buscavel && !mesmaColuna; }
    static bool precisaInicio(int achados) { return achados >= LimiteSonda; }
    static bool precisaAmostra(bool mesmaColuna, bool buscavel, bool curinga, int achados, int noInicio)
    {
        return buscavel && curinga && (mesmaColuna || (achados >= LimiteSonda && noInicio == 0));
    }
    // The matches among the first rows that choose the walk.
    static int minimo(bool mesmaTabela) { return mesmaTabela ? MinimoInicio : MinimoOutraTabela; }
};

// A statement and its parameters.
struct ComandoSql {
    QString sql;
    QVariantMap params;
    // A statement giving about how many rows a whole-table list holds ("":
    // none; see DataSet::setSizeHint()).
    QString tamanho = {};
};

// True when `texto` has a beginning an index can seek (it does not begin
// with a LIKE wildcard).
bool temInicio(const QString& texto);
// The beginning of `texto` before its first LIKE wildcard (all of it when it
// has none).
QString inicioLiteral(const QString& texto);
// True when `texto` holds a LIKE wildcard.
bool temCuringa(const QString& texto);

// The counts of a search form's last search, and the way they chose.  A
// text typed on (one that extends the last, in the same search kind and
// sort order: the `contexto` the form gives) matches the same rows or
// fewer, so a count the rule found below its limit stays below it, and the
// beginning's own count stays what it was while the beginning is the same:
// those are not run again, and typing on past a wildcard costs the search
// statement alone.  The counts only choose how the rows are read, never
// which rows come: one kept from a keystroke ago (another workstation may
// have saved since) can at worst choose a slower way.
class SondasDaBusca {
public:
    // Runs the counting statements the rule needs and this memory cannot
    // answer, and chooses; a count that fails leaves the plan to the server
    // (Servidor) and forgets the last search.
    LeituraBusca escolhe(Connection& conn, const QString& contexto, const QString& texto, bool mesmaColuna,
                         bool mesmaTabela, const std::function<ComandoSql()>& achados,
                         const std::function<ComandoSql()>& inicio, const std::function<ComandoSql()>& amostra);
    void esquece() { *this = SondasDaBusca(); }

private:
    QString contexto_;
    QString texto_;
    int achados_ = -1;
    int noInicio_ = -1;
    int amostra_ = -1;
};
