/* The order list sorted by the concluded flag sorts the orders of each
   value by their number, through one index each way over both columns:
   two values share every order, and orders that sort alike came from the
   list's end in another order than from its start (the list changed its
   last rows, and scrolling past the open orders read every order at once).
   The two indexes take the place of the flag's own, which they serve as
   well.  Each index is created when missing and dropped when present, so
   running it again changes nothing. */

SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE PROCEDURE CRIA (NOME VARCHAR(63), DEFINICAO VARCHAR(1000)) AS
  BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = :NOME)) THEN
      EXECUTE STATEMENT 'CREATE ' || DEFINICAO;
  END
  DECLARE PROCEDURE REMOVE (NOME VARCHAR(63)) AS
  BEGIN
    IF (EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = :NOME)) THEN
      EXECUTE STATEMENT 'DROP INDEX ' || NOME;
  END
BEGIN
  EXECUTE PROCEDURE CRIA('IX_ORDEM_CONCLUIDO_ORDEM', 'INDEX IX_ORDEM_CONCLUIDO_ORDEM ON ORDEM (CONCLUIDO, ORDEM)');
  EXECUTE PROCEDURE CRIA('IX_ORDEM_CONCLUIDO_ORDEM_DESC',
                         'DESCENDING INDEX IX_ORDEM_CONCLUIDO_ORDEM_DESC ON ORDEM (CONCLUIDO, ORDEM)');
  EXECUTE PROCEDURE REMOVE('IX_ORDEM_CONCLUIDO');
  EXECUTE PROCEDURE REMOVE('IX_ORDEM_CONCLUIDO_DESC');
END^

SET TERM ; ^
