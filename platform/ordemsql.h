#pragma once
// Rewriting a list's select for reading it from the other end, without
// changing what it selects.

#include <QString>
#include <QStringList>
#include <functional>

// The select with its ORDER BY reversed (each item's direction and null
// placement turned round, so that the rows come in exactly the opposite
// order).  An explicit PLAN walks its ORDER indexes in the forward order:
// each is replaced by `twinIndex(name)`, the index over the same columns in
// the other direction, and when one has none (or no function is given) the
// PLAN is dropped and the server chooses again.  "" when the text cannot be
// read from the end: no ORDER BY of its own, a FIRST/SKIP/ROWS limit, FOR
// UPDATE or an EXECUTE BLOCK.
QString reversedOrderSql(const QString& sql, const std::function<QString(const QString&)>& twinIndex = {});


// A select of `table` whose rows the server sorts whole (no index gives
// their order), written so that its sort carries a few bytes a row: the
// server keeps, in each row it sorts, every column the select takes from
// the table's row, a text at its declared length (four bytes a character in
// UTF8), and writes what passes its sort memory to temporary files, which
// are given back when the list is closed.  `columns` are the list's
// columns in its order, as the select names them ("NAME" or "TABLE.NAME");
// those named in `kept` (the sort columns and those the condition reads)
// and the key are taken from the row, and each other is read by the key,
// under its own name, for the rows fetched only.  `rest` follows "from
// TABLE": the WHERE, PLAN and ORDER BY, naming the table's columns
// unqualified or by the table's name.  The rows and their order are the
// plain select's.
QString keySortedSql(const QString& table, const QString& key, const QStringList& columns, const QStringList& kept,
                     const QString& rest);

// About how many rows of `table` are dated from :`ini` to :`fim` in
// `dateColumn` (both parameters), when its integer `key` is given in the
// order rows are written, which is their dates' order but for a
// workstation's clock: the key of the period's first row (by date) and that
// of the first row after the period are that many apart.  `afterLast` is the
// key after the table's last (when no row is dated after the period); null
// when no row is dated from the period's start on.
QString keySpanOfPeriodSql(const QString& table, const QString& key, const QString& dateColumn, const QString& ini,
                           const QString& fim, const QString& afterLast);

// About how many rows `table` holds when `column` numbers them one after
// another: the last number - the first + 1, read through the column's index
// and its descending twin (without the twin the server would sort the table).
QString numberSpanSql(const QString& table, const QString& column);

// A list read from a value of its first sort column on, far from both its
// ends: `forward` is the select with "column >= :param" added to its WHERE
// ("<=" when that item is descending), in its own order and plan, and
// `backward` reads the rows before that value, the nearest first: the
// reversed select (as above) with "column < :param" (">" descending).
// A select that bounds that column already (a period of dates) gets both
// bounds of the index range, before its own conditions: the server takes
// the first lower and the first upper bound it meets in the WHERE, so the
// value is bound together with the list's far end, ":param_FIM" (the value
// of the list's last row) forward and ":param_INI" (its first row's)
// backward; `withEnds` tells.
// All empty when the first ORDER BY item is not a column, or the select
// cannot be read from the end or has a GROUP BY, HAVING or UNION.
struct BoundedSelect {
    QString column; // the first ORDER BY item, as written
    QStringList columns; // it and the items after it that are columns too
    bool descending = false;
    bool withEnds = false;
    QString forward;
    QString backward;
    // A list whose first sort column many rows share (a flag, a unit) and
    // whose second sets them apart (the table's key) is read from a pair of
    // values: `tieForward` from ":param" and ":param_2" on, within the rows
    // of that first value, and `afterRun` the rows after that value
    // (":param"); `tieBackward` the rows of that first value before the
    // pair, the nearest first, and `backward` those before the value.
    // `probe` is the first row of the select from a value of the second
    // column on, in that column's order (":param_SONDA", without the list's
    // PLAN: the server walks that column's index), and `probeFirst` and
    // `probeLast` the rows with the lowest and the highest value of it.
    // Empty unless the first two sort items are columns and the select does
    // not bound the first one already.
    QString tieForward;
    QString tieBackward;
    bool secondDescending = false;
    QString afterRun;
    QString probe;
    QString probeFirst;
    QString probeLast;
};
BoundedSelect boundedOrderSql(const QString& sql, const QString& param,
                              const std::function<QString(const QString&)>& twinIndex = {});
