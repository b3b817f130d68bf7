/* The log keeps few and plain indexes (every operation of the program
   writes a row): the date, and the user with the date.  The cash book keeps
   each day's receipts and payments per register and terminal, filled here
   from the movements already stored and kept by a trigger from then on.
   The new table is committed before it is filled (a table can be written
   only once created); every part checks what the database already has, so
   the step can be run again after a failure.  What could make the filling
   fail is checked before that commit, so that the step then stops having
   changed nothing. */

SET TERM ^ ;

/* a day row is keyed by the date, the register and the terminal: movements
   lacking one of them (a table made without the keys) cannot be counted in
   a day, and are named for the shop to fill in */
EXECUTE BLOCK AS
  DECLARE N INTEGER = 0;
  DECLARE LINHAS VARCHAR(1000) = '';
  DECLARE M VARCHAR(200);
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'MOV_CAIXA_DIA_AIUD')) THEN
  BEGIN
    FOR SELECT COALESCE(CAST(DATA_MOV AS VARCHAR(10)), '?') || ' ' || COALESCE(LEFT(HORA, 5), '?')
          || ' register ' || COALESCE(CAST(CAIXA AS VARCHAR(11)), '?')
          || ' terminal ' || COALESCE(CAST(TERMINAL AS VARCHAR(11)), '?')
          || ' ' || COALESCE(TIPO, '?') || ' ' || COALESCE(CAST(VALOR AS VARCHAR(20)), '?')
        FROM MOV_CAIXA WHERE DATA_MOV IS NULL OR CAIXA IS NULL OR TERMINAL IS NULL
        ORDER BY DATA_MOV, HORA, CAIXA, TERMINAL INTO :M DO
    BEGIN
      N = N + 1;
      IF (N = 1) THEN
        LINHAS = M;
      ELSE IF (N <= 10) THEN
        LINHAS = LINHAS || '; ' || M;
      ELSE IF (N = 11) THEN
        LINHAS = LINHAS || '; ...';
    END
    IF (N > 0) THEN
      EXCEPTION ATUALIZACAO_IMPEDIDA 'MOV_CAIXA: ' || N || ' movement(s) without a date, a register or a terminal: '
        || LINHAS || '. Fill them in, then run db/upgrade.sh again.';
  END
END^

EXECUTE BLOCK AS
  DECLARE NOME VARCHAR(63);
BEGIN
  FOR SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES
      WHERE RDB$RELATION_NAME = 'LOG_USUARIO' AND RDB$INDEX_NAME IN ('IX_LOG_USUARIO_HORA_DATA',
        'IX_LOG_USUARIO_OPCAO_DATA', 'IX_LOG_USUARIO_OPCAO_MES', 'IX_LOG_USUARIO_TABELA_DATA',
        'IX_LOG_USUARIO_TABELA_MES', 'IX_LOG_USUARIO_COD_CAD_DATA', 'IX_LOG_USUARIO_COD_CAD_MES',
        'IX_LOG_USUARIO_USUARIO_MES', 'IX_LOG_USUARIO_TERMINAL_DATA', 'IX_LOG_USUARIO_USUARIO')
      INTO :NOME DO
    EXECUTE STATEMENT 'DROP INDEX ' || NOME;
  /* made on an expression by the step before: replaced by the plain one */
  IF (EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_LOG_USUARIO_USUARIO_DATA'
              AND RDB$EXPRESSION_BLR IS NOT NULL)) THEN
    EXECUTE STATEMENT 'DROP INDEX IX_LOG_USUARIO_USUARIO_DATA';
END^

EXECUTE BLOCK AS
BEGIN
  EXECUTE PROCEDURE ATUALIZACAO_CRIA_INDICE('IX_LOG_USUARIO_DATA', 'ON LOG_USUARIO (DATA)');
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'MOV_CAIXA_DIA')) THEN
    EXECUTE STATEMENT 'CREATE TABLE MOV_CAIXA_DIA (
  DATA_MOV   DATE NOT NULL,
  CAIXA      INTEGER NOT NULL,
  TERMINAL   INTEGER NOT NULL,
  RECEBIDO   NUMERIC(18,2) NOT NULL,
  PAGO       NUMERIC(18,2) NOT NULL,
  CONSTRAINT PK_MOV_CAIXA_DIA PRIMARY KEY (DATA_MOV, CAIXA, TERMINAL)
)';
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  /* the index dropped above when it was made on an expression */
  EXECUTE PROCEDURE ATUALIZACAO_CRIA_INDICE('IX_LOG_USUARIO_USUARIO_DATA', 'ON LOG_USUARIO (USUARIO, DATA)');
  /* the days stored so far, each once */
  IF (NOT EXISTS (SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'MOV_CAIXA_DIA_AIUD')) THEN
  BEGIN
    DELETE FROM MOV_CAIXA_DIA;
    INSERT INTO MOV_CAIXA_DIA (DATA_MOV, CAIXA, TERMINAL, RECEBIDO, PAGO)
      SELECT DATA_MOV, CAIXA, TERMINAL, COALESCE(SUM(IIF(TIPO = 'R', VALOR, 0)), 0),
             COALESCE(SUM(IIF(TIPO = 'P', VALOR, 0)), 0)
        FROM MOV_CAIXA GROUP BY DATA_MOV, CAIXA, TERMINAL;
    EXECUTE STATEMENT 'CREATE TRIGGER MOV_CAIXA_DIA_AIUD FOR MOV_CAIXA ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
  IF (NOT INSERTING) THEN
    UPDATE MOV_CAIXA_DIA SET RECEBIDO = RECEBIDO - IIF(OLD.TIPO = ''R'', COALESCE(OLD.VALOR, 0), 0),
                             PAGO = PAGO - IIF(OLD.TIPO = ''P'', COALESCE(OLD.VALOR, 0), 0)
      WHERE DATA_MOV = OLD.DATA_MOV AND CAIXA = OLD.CAIXA AND TERMINAL = OLD.TERMINAL;
  IF (NOT DELETING) THEN
  BEGIN
    UPDATE MOV_CAIXA_DIA SET RECEBIDO = RECEBIDO + IIF(NEW.TIPO = ''R'', COALESCE(NEW.VALOR, 0), 0),
                             PAGO = PAGO + IIF(NEW.TIPO = ''P'', COALESCE(NEW.VALOR, 0), 0)
      WHERE DATA_MOV = NEW.DATA_MOV AND CAIXA = NEW.CAIXA AND TERMINAL = NEW.TERMINAL;
    /* the first of its day, register and terminal: the row starts from all
       of them (this one included) */
    IF (ROW_COUNT = 0) THEN
      INSERT INTO MOV_CAIXA_DIA (DATA_MOV, CAIXA, TERMINAL, RECEBIDO, PAGO)
        SELECT NEW.DATA_MOV, NEW.CAIXA, NEW.TERMINAL, COALESCE(SUM(IIF(TIPO = ''R'', VALOR, 0)), 0),
               COALESCE(SUM(IIF(TIPO = ''P'', VALOR, 0)), 0)
          FROM MOV_CAIXA WHERE DATA_MOV = NEW.DATA_MOV AND CAIXA = NEW.CAIXA AND TERMINAL = NEW.TERMINAL;
  END
END';
  END
END^

SET TERM ; ^
