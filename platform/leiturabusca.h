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
// The counts come from two cheap statements each search form builds (the
// matches of the typed text through the searched index, stopping at
// LimiteSonda; the matches among the first LimiteInicio rows of the order).
// A text with a wildcard after its beginning ("MAR%ZU") is counted whole,
// even in the searched column's own order: its beginning may hold tens of
// thousands of rows and the pattern none of them, and any way but Ordena
// would then read every row of the beginning in the order of an index, for
// every key typed.  Counted through the searched index in the order the rows
// are stored, those rows cost a fraction of that, and a pattern found
// rare is then sought and sorted (once more the same rows, then kept for
// the keys typed on).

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

    // The way to read, from what the search is and the counts (-1: not
    // counted).  `mesmaColuna`: the order is the searched column's own;
    // `buscavel`: the typed text has a beginning to seek; `mesmaTabela`: the
    // order's index and the searched index are of one table.  Few matches
    // are sorted even in the searched column's own order (by its upper-case
    // value, as Navega gives them).
    static LeituraBusca escolhe(bool mesmaColuna, bool buscavel, bool mesmaTabela, int achados, int noInicio);
    // The counts each way needs: the matches of a text with a beginning to
    // seek, except a plain beginning in its own order (Navega reads no
    // further than a screen of it); the first rows only when the matches
    // reach LimiteSonda outside the searched column's own order.
    // `curinga`: the text holds a wildcard after its beginning.
    static bool precisaAchados(bool mesmaColuna, bool buscavel, bool curinga)
    {
        return buscavel && (!mesmaColuna || curinga);
    }
    static bool precisaInicio(bool mesmaColuna, int achados) { return !mesmaColuna && achados >= LimiteSonda; }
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
// The plan clause by which a count of the matches of `texto` reads the
// rows of `tabela` through its index `indice`: in the index's order, so
// that it stops after LimiteSonda matches, for a plain beginning (all its
// rows match); as the rows are stored for a pattern, most of whose rows may
// not match, each data page then read once.
QString planoSonda(const QString& tabela, const QString& indice, const QString& texto);

// The counts of a search form's last search, and the way they chose.  A
// text typed on (one that extends the last, in the same search kind and
// sort order: the `contexto` the form gives) matches the same rows or
// fewer, so a count the rule found below its limit stays below it: it is
// not run again, and typing on past a rare pattern costs the search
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
                         const std::function<ComandoSql()>& inicio);
    void esquece() { *this = SondasDaBusca(); }

private:
    QString contexto_;
    QString texto_;
    int achados_ = -1;
    int noInicio_ = -1;
};
