#pragma once
// Codes handed out per terminal (technicians are table 3): a terminal keeps
// its reserved code until the record that used it is saved and the
// reservation released.  The counter is advanced at the database inside one
// transaction, so two terminals never receive the same code.

class Connection;
class Transaction;

int CodigoRede(int Tabela);
int CodigoRede(Connection& conn, int terminal, int Tabela);
// Drops this terminal's reservation for `Tabela` (after the record was saved).
void LiberaCodigoRede(int Tabela, Transaction* tr = nullptr);
void LiberaCodigoRede(Connection& conn, int terminal, int Tabela, Transaction* tr = nullptr);
