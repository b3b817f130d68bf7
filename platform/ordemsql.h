#pragma once
// Rewriting a list's select for reading it from the other end, without
// changing what it selects.

#include <QString>

// The select with its ORDER BY reversed (each item's direction and null
// placement turned round, so that the rows come in exactly the opposite
// order) and its explicit PLAN dropped (a plan that walks an index in the
// forward order cannot give the reverse one; the server chooses again).
// "" when the text cannot be read from the end: no ORDER BY of its own, a
// FIRST/SKIP/ROWS limit, FOR UPDATE or an EXECUTE BLOCK.
QString reversedOrderSql(const QString& sql);

