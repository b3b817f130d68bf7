/* What step 0001 could not finish on a database of the first program, and
   what may have gone wrong since:
   - one register per terminal (UQ_CAIXA_TERMINAL): step 0001 left it out
     while two registers shared a terminal.  Which register a terminal keeps
     is the shop's choice, so while that lasts this step stops and names the
     registers;
   - the primary key of the log, the history notes and the returns where
     the key column could hold no value: step 0001 gave every row its key,
     and committed them; here the column is made NOT NULL and keyed;
   - the generators of the keys, moved up to the highest key of their table
     when they are behind it (a generator that existed before, or rows
     brought in with their own keys): the next key the program takes would
     be one in use (and never below 0: a new database's first key is 1).
   They never move back.
   The checks that stop the step come first, so a stop changes nothing.
   Every statement checks what the database already has, so running it again
   changes nothing. */

SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE LINHAS VARCHAR(1000) = '';
  DECLARE T INTEGER;
  DECLARE C INTEGER;
  DECLARE ANTERIOR INTEGER;
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'UQ_CAIXA_TERMINAL')) THEN
  BEGIN
    FOR SELECT TERMINAL, CAIXA FROM CAIXA
        WHERE TERMINAL IN (SELECT TERMINAL FROM CAIXA GROUP BY TERMINAL HAVING COUNT(*) > 1)
        ORDER BY TERMINAL, CAIXA INTO :T, :C DO
    BEGIN
      IF (CHAR_LENGTH(LINHAS) > 600) THEN
      BEGIN
        LINHAS = LINHAS || '; ...';
        LEAVE;
      END
      IF (T IS NOT DISTINCT FROM ANTERIOR) THEN
        LINHAS = LINHAS || ', ' || C;
      ELSE IF (ANTERIOR IS NULL) THEN
        LINHAS = 'terminal ' || T || ': registers ' || C;
      ELSE
        LINHAS = LINHAS || '; terminal ' || T || ': registers ' || C;
      ANTERIOR = T;
    END
    IF (LINHAS <> '') THEN
      EXCEPTION ATUALIZACAO_IMPEDIDA 'CAIXA: registers that share a terminal (a terminal has one register): '
        || LINHAS || '. Give each of them but one another terminal ("Cadastro de Caixas"),'
        || ' then run db/upgrade.sh again.';
  END
END^

EXECUTE BLOCK AS
  DECLARE PROCEDURE SEM_CHAVE (TABELA VARCHAR(63), COLUNA VARCHAR(63)) AS
    DECLARE N INTEGER;
  BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS
                    WHERE RDB$RELATION_NAME = :TABELA AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY')) THEN
    BEGIN
      EXECUTE STATEMENT 'SELECT COUNT(*) FROM ' || TABELA || ' WHERE ' || COLUNA || ' IS NULL' INTO :N;
      IF (N > 0) THEN
        EXCEPTION ATUALIZACAO_IMPEDIDA TABELA || ': ' || N || ' row(s) without ' || COLUNA || '. Give them one ('
          || 'UPDATE ' || TABELA || ' SET ' || COLUNA || ' = GEN_ID(' || TABELA || '_CONT, 1) WHERE ' || COLUNA
          || ' IS NULL), then run db/upgrade.sh again.';
    END
  END
BEGIN
  EXECUTE PROCEDURE SEM_CHAVE('LOG_USUARIO', 'CODIGO');
  EXECUTE PROCEDURE SEM_CHAVE('HISTORICO', 'COD_HIST');
  EXECUTE PROCEDURE SEM_CHAVE('RETORNO', 'CODIGO');
END^

/* each generator at least at the highest key of its table, never below 0;
   a key column kept as text counts by the numbers it holds (as text '9'
   sorts after '10'), and a text that is no number never meets a key the
   generator gives */
EXECUTE BLOCK AS
  DECLARE PROCEDURE GERADOR (NOME VARCHAR(63), TABELA VARCHAR(63), COLUNA VARCHAR(63)) AS
    DECLARE VALOR BIGINT;
    DECLARE ATUAL BIGINT;
    DECLARE CHAVE VARCHAR(200);
  BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = :NOME)) THEN
      EXECUTE STATEMENT 'CREATE SEQUENCE ' || NOME;
    CHAVE = COLUNA;
    IF (EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
                WHERE RF.RDB$RELATION_NAME = :TABELA AND RF.RDB$FIELD_NAME = :COLUNA
                  AND F.RDB$FIELD_TYPE IN (14, 37))) THEN
      CHAVE = 'IIF(TRIM(' || COLUNA || ') SIMILAR TO ''[0-9]{1,18}'', CAST(TRIM(' || COLUNA || ') AS BIGINT), NULL)';
    EXECUTE STATEMENT 'SELECT MAX(' || CHAVE || ') FROM ' || TABELA INTO :VALOR;
    VALOR = MAXVALUE(COALESCE(VALOR, 0), 0);
    EXECUTE STATEMENT 'SELECT GEN_ID(' || NOME || ', 0) FROM RDB$DATABASE' INTO :ATUAL;
    IF (ATUAL < VALOR) THEN
      EXECUTE STATEMENT 'ALTER SEQUENCE ' || NOME || ' RESTART WITH ' || VALOR;
  END
BEGIN
  EXECUTE PROCEDURE GERADOR('CLIENTE_CONT', 'CLIENTE', 'CLIENTE');
  EXECUTE PROCEDURE GERADOR('APARELHO_CONT', 'APARELHO', 'CODIGO');
  EXECUTE PROCEDURE GERADOR('RECIBO_CONT', 'RECIBO', 'CODIGO');
  EXECUTE PROCEDURE GERADOR('ORDEM_CONT', 'ORDEM', 'ORDEM');
  EXECUTE PROCEDURE GERADOR('LOG_USUARIO_CONT', 'LOG_USUARIO', 'CODIGO');
  EXECUTE PROCEDURE GERADOR('HISTORICO_CONT', 'HISTORICO', 'COD_HIST');
  EXECUTE PROCEDURE GERADOR('RETORNO_CONT', 'RETORNO', 'CODIGO');
END^

/* keys as step 0001 gives them: a row that shares its key gets a new one */
EXECUTE BLOCK AS
  DECLARE PROCEDURE CHAVE (TABELA VARCHAR(63), COLUNA VARCHAR(63), GERADOR VARCHAR(63)) AS
  BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS
                    WHERE RDB$RELATION_NAME = :TABELA AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY')) THEN
    BEGIN
      EXECUTE STATEMENT 'UPDATE ' || TABELA || ' A SET ' || COLUNA || ' = GEN_ID(' || GERADOR || ', 1) WHERE EXISTS ('
        || 'SELECT 1 FROM ' || TABELA || ' B WHERE B.' || COLUNA || ' = A.' || COLUNA
        || ' AND B.RDB$DB_KEY < A.RDB$DB_KEY)';
      IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
                      WHERE RF.RDB$RELATION_NAME = :TABELA AND RF.RDB$FIELD_NAME = :COLUNA
                        AND (RF.RDB$NULL_FLAG = 1 OR F.RDB$NULL_FLAG = 1))) THEN
        EXECUTE STATEMENT 'ALTER TABLE ' || TABELA || ' ALTER ' || COLUNA || ' SET NOT NULL';
      EXECUTE STATEMENT 'ALTER TABLE ' || TABELA || ' ADD CONSTRAINT PK_' || TABELA || ' PRIMARY KEY (' || COLUNA || ')';
    END
  END
BEGIN
  EXECUTE PROCEDURE CHAVE('LOG_USUARIO', 'CODIGO', 'LOG_USUARIO_CONT');
  EXECUTE PROCEDURE CHAVE('HISTORICO', 'COD_HIST', 'HISTORICO_CONT');
  EXECUTE PROCEDURE CHAVE('RETORNO', 'CODIGO', 'RETORNO_CONT');
END^

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'UQ_CAIXA_TERMINAL')) THEN
    EXECUTE STATEMENT 'ALTER TABLE CAIXA ADD CONSTRAINT UQ_CAIXA_TERMINAL UNIQUE (TERMINAL)';
END^

SET TERM ; ^
