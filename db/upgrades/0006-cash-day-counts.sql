/* Each day row of the cash movements counts them too (QTD), so that the
   cash search tells how long the list of a period is from the day rows.
   The column is committed before it is filled; the counts are filled and
   the trigger made to keep them only while the trigger does not count
   yet, so the step can be run again after a failure. */

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'MOV_CAIXA_DIA'
                  AND RDB$FIELD_NAME = 'QTD')) THEN
    EXECUTE STATEMENT 'ALTER TABLE MOV_CAIXA_DIA ADD QTD INTEGER DEFAULT 0 NOT NULL';
END^

SET TERM ; ^
COMMIT;
SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'MOV_CAIXA_DIA_AIUD'
                  AND RDB$TRIGGER_SOURCE CONTAINING 'QTD')) THEN
  BEGIN
    EXECUTE STATEMENT 'UPDATE MOV_CAIXA_DIA D SET QTD = (SELECT COUNT(*) FROM MOV_CAIXA M
      WHERE M.DATA_MOV = D.DATA_MOV AND M.CAIXA = D.CAIXA AND M.TERMINAL = D.TERMINAL)';
    EXECUTE STATEMENT 'CREATE OR ALTER TRIGGER MOV_CAIXA_DIA_AIUD FOR MOV_CAIXA ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
  IF (NOT INSERTING) THEN
    UPDATE MOV_CAIXA_DIA SET RECEBIDO = RECEBIDO - IIF(OLD.TIPO = ''R'', COALESCE(OLD.VALOR, 0), 0),
                             PAGO = PAGO - IIF(OLD.TIPO = ''P'', COALESCE(OLD.VALOR, 0), 0),
                             QTD = QTD - 1
      WHERE DATA_MOV = OLD.DATA_MOV AND CAIXA = OLD.CAIXA AND TERMINAL = OLD.TERMINAL;
  IF (NOT DELETING) THEN
  BEGIN
    UPDATE MOV_CAIXA_DIA SET RECEBIDO = RECEBIDO + IIF(NEW.TIPO = ''R'', COALESCE(NEW.VALOR, 0), 0),
                             PAGO = PAGO + IIF(NEW.TIPO = ''P'', COALESCE(NEW.VALOR, 0), 0),
                             QTD = QTD + 1
      WHERE DATA_MOV = NEW.DATA_MOV AND CAIXA = NEW.CAIXA AND TERMINAL = NEW.TERMINAL;
    /* the first of its day, register and terminal: the row starts from all
       of them (this one included) */
    IF (ROW_COUNT = 0) THEN
      INSERT INTO MOV_CAIXA_DIA (DATA_MOV, CAIXA, TERMINAL, RECEBIDO, PAGO, QTD)
        SELECT NEW.DATA_MOV, NEW.CAIXA, NEW.TERMINAL, COALESCE(SUM(IIF(TIPO = ''R'', VALOR, 0)), 0),
               COALESCE(SUM(IIF(TIPO = ''P'', VALOR, 0)), 0), COUNT(*)
          FROM MOV_CAIXA WHERE DATA_MOV = NEW.DATA_MOV AND CAIXA = NEW.CAIXA AND TERMINAL = NEW.TERMINAL;
  END
END';
  END
END^

SET TERM ; ^
