#pragma once
// The item lines of an order (ORDEMDET) and the order's total: ORDEM.VALORTOT
// is always the exact sum of the order's lines, written again after every
// change of its lines, in the same transaction as the change.

#include <QString>
#include <QtGlobal>
#include <optional>

class Connection;
class Transaction;

// Sum of the order's line totals, in cents (0 for an order without lines).
qint64 SomaItensOrdem(Connection& conn, int ordem, Transaction* tr = nullptr);

// Writes that sum into ORDEM.VALORTOT and returns it.  An order not stored
// yet (being included) is left alone; its total is written when it is saved.
qint64 AtualizaTotalOrdem(Connection& conn, int ordem, Transaction* tr = nullptr);

// Removes line `produto` of the order and writes the new total, in one
// transaction; returns the new total.  Throws DbError.
qint64 ExcluiItemOrdem(Connection& conn, int ordem, const QString& produto);

// Quantity (whole units) times unit price (cents), in cents; nullopt when
// the result does not fit a NUMERIC(15,2) column.
std::optional<qint64> TotalItem(qint64 quantidade, qint64 unitario);
