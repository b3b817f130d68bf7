/* The audit-log viewer walks the values of every searchable column in
   order, with the rows of each by date: one plain index per column, with
   the date.  Each index is created when missing, so running it again
   changes nothing. */

SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE PROCEDURE INDICE (NOME VARCHAR(63), COLUNA VARCHAR(63)) AS
  BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = :NOME)) THEN
      EXECUTE STATEMENT 'CREATE INDEX ' || NOME || ' ON LOG_USUARIO (' || COLUNA || ', DATA)';
  END
BEGIN
  EXECUTE PROCEDURE INDICE('IX_LOG_OPCAO_DATA', 'OPCAO');
  EXECUTE PROCEDURE INDICE('IX_LOG_TABELA_DATA', 'TABELA');
  EXECUTE PROCEDURE INDICE('IX_LOG_COD_CAD_DATA', 'COD_CAD_TABELA');
  EXECUTE PROCEDURE INDICE('IX_LOG_TERMINAL_DATA', 'TERMINAL');
END^

SET TERM ; ^
