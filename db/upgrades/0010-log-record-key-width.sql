/* The audit log's record key (LOG_USUARIO.COD_CAD_TABELA) holds 40
   characters, as in a database made now: a database of the first program
   has 15, and the key of a user's row is his name, of up to 20 characters,
   so saving such a user or his login failed on the log row.  The column is
   widened only while it is narrower; its rows are kept as they are, so
   running the step again changes nothing. */

SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE PROCEDURE LARGURA (TABELA VARCHAR(63), COLUNA VARCHAR(63), TAMANHO INTEGER) AS
  BEGIN
    IF (EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
                WHERE RF.RDB$RELATION_NAME = :TABELA AND RF.RDB$FIELD_NAME = :COLUNA
                  AND F.RDB$CHARACTER_LENGTH < :TAMANHO)) THEN
      EXECUTE STATEMENT 'ALTER TABLE ' || TABELA || ' ALTER ' || COLUNA || ' TYPE VARCHAR(' || TAMANHO || ')';
  END
BEGIN
  EXECUTE PROCEDURE LARGURA('LOG_USUARIO', 'COD_CAD_TABELA', 40);
END^

SET TERM ; ^
