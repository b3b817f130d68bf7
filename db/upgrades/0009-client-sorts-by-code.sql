/* The client search sorted by the name, the address, the telephone or the
   document sorts the clients that share a value by their code, through one
   index each way over both columns: clients that sort alike came from the
   list's end in another order than from its start.  These indexes take the
   place of the columns' own, but for the name's, which the client report
   and the orders' lists by the client's name read.  Each index is created
   when missing and dropped when present, so running it again changes
   nothing. */

SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE PROCEDURE CRIA (COLUNA VARCHAR(63)) AS
  BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_CLI_' || :COLUNA || '_COD')) THEN
      EXECUTE STATEMENT 'CREATE INDEX IX_CLI_' || COLUNA || '_COD ON CLIENTE (' || COLUNA || ', CLIENTE)';
    IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_CLI_' || :COLUNA || '_COD_DESC')) THEN
      EXECUTE STATEMENT 'CREATE DESCENDING INDEX IX_CLI_' || COLUNA || '_COD_DESC ON CLIENTE (' || COLUNA || ', CLIENTE)';
  END
  DECLARE PROCEDURE REMOVE (NOME VARCHAR(63)) AS
  BEGIN
    IF (EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = :NOME)) THEN
      EXECUTE STATEMENT 'DROP INDEX ' || NOME;
  END
BEGIN
  EXECUTE PROCEDURE CRIA('NOMECLI');
  EXECUTE PROCEDURE CRIA('ENDERECOCLI');
  EXECUTE PROCEDURE CRIA('TELEFONE01CLI');
  EXECUTE PROCEDURE CRIA('CNPJCPFCLI');
  EXECUTE PROCEDURE REMOVE('IX_CLIENTE_ENDERECOCLI');
  EXECUTE PROCEDURE REMOVE('IX_CLIENTE_ENDERECOCLI_DESC');
  EXECUTE PROCEDURE REMOVE('IX_CLIENTE_TELEFONE01CLI');
  EXECUTE PROCEDURE REMOVE('IX_CLIENTE_TELEFONE01CLI_DESC');
  EXECUTE PROCEDURE REMOVE('IX_CLIENTE_CNPJCPFCLI');
  EXECUTE PROCEDURE REMOVE('IX_CLIENTE_CNPJCPFCLI_DESC');
END^

SET TERM ; ^
