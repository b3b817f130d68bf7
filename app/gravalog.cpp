#include "gravalog.h"

#include "database.h"
#include "rotinas.h"

namespace {
QDateTime& relogioFixo()
{
    static QDateTime fixo;
    return fixo;
}
} // namespace

QDateTime AgoraSistema()
{
    return relogioFixo().isValid() ? relogioFixo() : QDateTime::currentDateTime();
}

void FixaRelogio(const QDateTime& instante)
{
    relogioFixo() = instante;
}

void GravaLog(const QString& Opcao, const QString& Tabela, const QString& Codigo, Transaction* tr)
{
    const QDateTime agora = AgoraSistema();
    Query q(Conexao(),
            QStringLiteral("INSERT INTO LOG_USUARIO (CODIGO, OPCAO, TABELA, COD_CAD_TABELA, TERMINAL, DATA, HORA, "
                           "USUARIO) VALUES (1, :OPCAO, :TABELA, :CODIGO, :TERMINAL, :DATA, :HORA, :USUARIO)"),
            tr);
    q.bind(QStringLiteral("OPCAO"), Opcao);
    q.bind(QStringLiteral("TABELA"), Tabela);
    q.bind(QStringLiteral("CODIGO"), Codigo.isEmpty() ? QVariant() : QVariant(Codigo));
    q.bind(QStringLiteral("TERMINAL"), TerminalNumero());
    q.bind(QStringLiteral("DATA"), agora.date());
    q.bind(QStringLiteral("HORA"), QTime(agora.time().hour(), agora.time().minute(), agora.time().second()));
    q.bind(QStringLiteral("USUARIO"), Usuario);
    q.exec();
}

bool TemCopiaLogPesquisa(Connection& conn)
{
    // a step of the upgrade that did not finish leaves the copy without its
    // key: the log itself is searched then
    return queryValue(conn, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN "
                                           "('LOG_PESQUISA', 'LOG_PESQUISA_MARCA', 'LOG_PESQUISA_FALTA') "
                                           "AND EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS "
                                           "WHERE RDB$CONSTRAINT_NAME = 'PK_LOG_PESQUISA')"))
               .toInt()
        == 3;
}

int CopiaLogPesquisa(Connection& conn, bool sempre, bool esperar)
{
    if (!TemCopiaLogPesquisa(conn))
        return -1;
    const auto copia = [&] {
        // The log's key counter, read and committed before the copy's
        // transaction begins: every row with a key up to it was begun by a
        // transaction older than the copy's.
        Query contador(conn, QStringLiteral("SELECT GEN_ID(LOG_USUARIO_CONT, 0), "
                                            "(SELECT FIRST 1 VISTO FROM LOG_PESQUISA_MARCA), "
                                            "IIF(EXISTS (SELECT 1 FROM LOG_PESQUISA_FALTA), 1, 0) "
                                            "FROM RDB$DATABASE"));
        contador.exec();
        const qint64 g = contador.row(0).at(0).toLongLong();
        if (!sempre && !contador.row(0).at(1).isNull() && g <= contador.row(0).at(1).toLongLong()
            && contador.row(0).at(2).toInt() == 0)
            return 0;
        Transaction tr(conn, esperar ? Transaction::ReadWrite : Transaction::ReadWriteNoWait);
        // The mark is locked first: a second copy waits for the first one
        // and then begins again, seeing what it copied.  The keys up to the
        // counter that no row has yet (rows of transactions still open, or
        // that failed) are kept and looked for by every later copy.  Once
        // every transaction older than the pending copy's has ended (the
        // oldest transaction active when this one began is younger), a key
        // up to the counter that copy read that is still missing never will
        // come.  That is read only while a key is missing: with none, this
        // copy becomes the pending one, and the monitoring tables (slow on a
        // server of many processes) are left alone.  A database restored
        // from a backup numbers its transactions from the start again: a
        // pending copy numbered above this one comes from before the
        // restore, and every transaction of then has ended.  A jump of the
        // counter (set by hand) is no row.
        // a log row L, as the copy holds it
        const QString linha = QStringLiteral(
            "(CODIGO, OPCAO, TABELA, COD_CAD_TABELA, TERMINAL, DATA, HORA, USUARIO)\n"
            "      SELECT L.CODIGO, L.OPCAO, L.TABELA, L.COD_CAD_TABELA, L.TERMINAL, L.DATA, L.HORA, L.USUARIO");
        Query q(conn,
                QStringLiteral(
                    "EXECUTE BLOCK (G BIGINT = :G) RETURNS (COPIADAS INTEGER) AS\n"
                    "DECLARE VISTO BIGINT;\n"
                    "DECLARE PT BIGINT;\n"
                    "DECLARE PC BIGINT;\n"
                    "DECLARE OA BIGINT;\n"
                    "DECLARE C BIGINT;\n"
                    "DECLARE E BIGINT;\n"
                    "BEGIN\n"
                    "  IF (NOT EXISTS (SELECT 1 FROM LOG_PESQUISA_MARCA)) THEN\n"
                    "    INSERT INTO LOG_PESQUISA_MARCA (VISTO) VALUES (0);\n"
                    "  SELECT FIRST 1 VISTO, PEND_TRANS, PEND_CODIGO FROM LOG_PESQUISA_MARCA WITH LOCK\n"
                    "    INTO VISTO, PT, PC;\n"
                    "  IF (EXISTS (SELECT 1 FROM LOG_PESQUISA_FALTA)) THEN\n"
                    "    OA = (SELECT MON$OLDEST_ACTIVE FROM MON$TRANSACTIONS\n"
                    "          WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION);\n"
                    "  ELSE\n"
                    "    PT = NULL;\n"
                    "  INSERT INTO LOG_PESQUISA %1\n"
                    "      FROM LOG_PESQUISA_FALTA F JOIN LOG_USUARIO L ON L.CODIGO = F.CODIGO\n"
                    "      WHERE NOT EXISTS (SELECT 1 FROM LOG_PESQUISA P WHERE P.CODIGO = L.CODIGO);\n"
                    "  COPIADAS = ROW_COUNT;\n"
                    "  DELETE FROM LOG_PESQUISA_FALTA F\n"
                    "    WHERE EXISTS (SELECT 1 FROM LOG_PESQUISA P WHERE P.CODIGO = F.CODIGO);\n"
                    "  IF (PT IS NOT NULL AND (OA > PT OR PT > CURRENT_TRANSACTION)) THEN\n"
                    "  BEGIN\n"
                    "    DELETE FROM LOG_PESQUISA_FALTA WHERE CODIGO <= :PC;\n"
                    "    PT = NULL;\n"
                    "  END\n"
                    "  IF (G > VISTO) THEN\n"
                    "  BEGIN\n"
                    "    E = VISTO + 1;\n"
                    "    FOR SELECT CODIGO FROM LOG_USUARIO WHERE CODIGO > :VISTO AND CODIGO <= :G ORDER BY CODIGO\n"
                    "      INTO C DO\n"
                    "    BEGIN\n"
                    "      IF (C - E > 100000) THEN E = C;\n"
                    "      WHILE (E < C) DO\n"
                    "      BEGIN\n"
                    "        INSERT INTO LOG_PESQUISA_FALTA (CODIGO) VALUES (:E);\n"
                    "        E = E + 1;\n"
                    "      END\n"
                    "      E = C + 1;\n"
                    "    END\n"
                    "    IF (G + 1 - E > 100000) THEN E = G + 1;\n"
                    "    WHILE (E <= G) DO\n"
                    "    BEGIN\n"
                    "      INSERT INTO LOG_PESQUISA_FALTA (CODIGO) VALUES (:E);\n"
                    "      E = E + 1;\n"
                    "    END\n"
                    "    INSERT INTO LOG_PESQUISA %1\n"
                    "        FROM LOG_USUARIO L WHERE L.CODIGO > :VISTO AND L.CODIGO <= :G\n"
                    "          AND NOT EXISTS (SELECT 1 FROM LOG_PESQUISA P WHERE P.CODIGO = L.CODIGO);\n"
                    "    COPIADAS = COPIADAS + ROW_COUNT;\n"
                    "    VISTO = G;\n"
                    "  END\n"
                    "  IF (PT IS NULL) THEN\n"
                    "  BEGIN\n"
                    "    PT = CURRENT_TRANSACTION;\n"
                    "    PC = G;\n"
                    "  END\n"
                    "  UPDATE LOG_PESQUISA_MARCA SET VISTO = :VISTO, PEND_TRANS = :PT, PEND_CODIGO = :PC;\n"
                    "  SUSPEND;\n"
                    "END")
                    .arg(linha),
                &tr);
        q.bind(QStringLiteral("G"), g);
        q.exec();
        const int copiadas = q.rowCount() > 0 ? q.row(0).at(0).toInt() : 0;
        tr.commit();
        return copiadas;
    };
    if (esperar)
        return RepeteSeConflito(copia);
    try {
        return copia();
    } catch (const DbError& e) {
        if (e.isUpdateConflict())
            return 0; // another workstation is copying them
        throw;
    }
}
