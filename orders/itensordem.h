#pragma once
// The item lines of an order (ORDEMDET) and the order's total: ORDEM.VALORTOT
// is always the exact sum of the order's lines, written again after every
// change of its lines, in the same transaction as the change.

#include "database.h"

#include <QString>
#include <QtGlobal>
#include <optional>

// Sum of the order's line totals, in cents (0 for an order without lines).
qint64 SomaItensOrdem(Connection& conn, int ordem, Transaction* tr = nullptr);

// A change refused because the order was concluded (by another workstation,
// after this one read it): its lines and total are those its receipt was
// written for.
class OrdemConcluida : public DbError {
public:
    OrdemConcluida();
};

// Writes that sum into ORDEM.VALORTOT and returns it.  An order not stored
// yet (being included) is left alone; its total is written when it is saved.
// Throws OrdemConcluida for a concluded order: its lines and total stay as
// the closing left them (the caller's transaction is then rolled back).
qint64 AtualizaTotalOrdem(Connection& conn, int ordem, Transaction* tr = nullptr);

// Whether the stored order is concluded, its row locked in `tr` until it
// ends, so that no closing slips in before the caller's writes commit.
// False for an order not stored yet.
bool OrdemConcluidaGravada(Connection& conn, int ordem, Transaction& tr);

// Removes line `produto` of the order and writes the new total, in one
// transaction; returns the new total.  Throws DbError.
qint64 ExcluiItemOrdem(Connection& conn, int ordem, const QString& produto);

// Quantity (whole units) times unit price (cents), in cents; nullopt when
// the result does not fit a NUMERIC(15,2) column.
std::optional<qint64> TotalItem(qint64 quantidade, qint64 unitario);

// Whether an amount in cents fits a NUMERIC(15,2) column (a line's total, the
// order's total: 9.999.999.999.999,99 at most).
bool TotalNaColuna(qint64 centavos);

// A line refused because the order's lines would then sum to more than its
// total column holds.
class TotalOrdemGrandeDemais : public DbError {
public:
    TotalOrdemGrandeDemais();
};
