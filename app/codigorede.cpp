/*
 * Hands each terminal a code for a table and keeps it reserved in COD_RES_TERMINAL. A terminal
 * with a reservation gets that code again. Otherwise, within one transaction, the table's counter
 * in CONTROLE_COD is advanced and the result is stored as the terminal's reservation. The whole
 * step runs inside RepeteSeConflito, with key violations as the errors it handles. The
 * one-argument overloads use the program's connection and this terminal's number.
 */
#include "codigorede.h"

#include "database.h"
#include "rotinas.h"

int CodigoRede(int Tabela)
{
    return CodigoRede(Conexao(), TerminalNumero(), Tabela);
}

int CodigoRede(Connection& conn, int terminal, int Tabela)
{
    // two terminals taking a code at once: the counter's row conflicts, or
    // both insert the table's first counter row
    return RepeteSeConflito(
        [&] {
            Transaction tr(conn);
            Query res(conn, QStringLiteral("SELECT COD_RESERVA FROM COD_RES_TERMINAL "
                                           "WHERE TERMINAL = :TERMINAL AND TABELA = :TABELA"),
                      &tr);
            res.bind(QStringLiteral("TERMINAL"), terminal).bind(QStringLiteral("TABELA"), Tabela);
            res.exec();
            // An existing reservation is returned unchanged and the counter is not touched: a
            // terminal holding 17 gets 17 until LiberaCodigoRede removes it.
            if (!res.isEmpty() && res.row(0).at(0).isValid()) {
                const int codigo = int(res.row(0).at(0).toLongLong());
                tr.commit();
                return codigo;
            }
            // COALESCE counts a null counter as 0, so its first advance yields 1.
            Query up(conn, QStringLiteral("UPDATE CONTROLE_COD SET ULT_CODIGO = COALESCE(ULT_CODIGO, 0) + 1 "
                                          "WHERE TABELA = :TABELA RETURNING ULT_CODIGO"),
                     &tr);
            up.bind(QStringLiteral("TABELA"), Tabela);
            up.exec();
            int codigo;
            // No counter row for the table, so its first code is 1. Two terminals doing this at
            // once both insert, and the key violation is the conflict.
            if (up.isEmpty() || !up.row(0).at(0).isValid()) {
                execSql(conn, QStringLiteral("INSERT INTO CONTROLE_COD (TABELA, ULT_CODIGO) VALUES (:TABELA, 1)"),
                        {{QStringLiteral("TABELA"), Tabela}}, &tr);
                codigo = 1;
            } else {
                codigo = int(up.row(0).at(0).toLongLong());
            }
            // Matching on terminal and table keeps at most one reservation per pair, overwriting
            // an older row.
            execSql(conn,
                    QStringLiteral("UPDATE OR INSERT INTO COD_RES_TERMINAL (TERMINAL, COD_RESERVA, TABELA) "
                                   "VALUES (:TERMINAL, :CODIGO, :TABELA) MATCHING (TERMINAL, TABELA)"),
                    {{QStringLiteral("TERMINAL"), terminal}, {QStringLiteral("CODIGO"), codigo},
                     {QStringLiteral("TABELA"), Tabela}},
                    &tr);
            tr.commit();
            return codigo;
        },
        [](const DbError& e) { return e.isKeyViolation(); });
}

void LiberaCodigoRede(int Tabela, Transaction* tr)
{
    LiberaCodigoRede(Conexao(), TerminalNumero(), Tabela, tr);
}

void LiberaCodigoRede(Connection& conn, int terminal, int Tabela, Transaction* tr)
{
    // Once the row is gone, the next CodigoRede for this terminal advances the counter again. The
    // transaction is passed on as given, null when not supplied.
    execSql(conn, QStringLiteral("DELETE FROM COD_RES_TERMINAL WHERE TERMINAL = :TERMINAL AND TABELA = :TABELA"),
            {{QStringLiteral("TERMINAL"), terminal}, {QStringLiteral("TABELA"), Tabela}}, tr);
}
