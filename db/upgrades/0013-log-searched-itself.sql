/* The audit-log viewer searches LOG_USUARIO itself, so that every committed
   row is found at once: the copy of the log step 0012 made for it
   (LOG_PESQUISA, with LOG_PESQUISA_MARCA and LOG_PESQUISA_FALTA) is dropped,
   and the (column, date) indexes it had taken over are made on the log again
   under the same names, as step 0005 made them.  A long period is listed
   in the viewer's order (time, date, key) through an index pair of its
   own, instead of the server sorting every row of the period first.  The
   copy's tables are dropped and committed first (their indexes' names are
   free only then); a run stopped between the two parts is finished by the
   next one.  Every
   statement checks what the database already has, so running it again
   changes nothing. */

SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE NOME VARCHAR(63);
BEGIN
  FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS
      WHERE RDB$RELATION_NAME IN ('LOG_PESQUISA', 'LOG_PESQUISA_MARCA', 'LOG_PESQUISA_FALTA')
      INTO :NOME DO
    EXECUTE STATEMENT 'DROP TABLE ' || NOME;
END^

SET TERM ; ^
COMMIT;

EXECUTE PROCEDURE ATUALIZACAO_CRIA_INDICE('IX_LOG_USUARIO_DATA', 'ON LOG_USUARIO (DATA)');
EXECUTE PROCEDURE ATUALIZACAO_CRIA_INDICE('IX_LOG_USUARIO_USUARIO_DATA', 'ON LOG_USUARIO (USUARIO, DATA)');
EXECUTE PROCEDURE ATUALIZACAO_CRIA_INDICE('IX_LOG_OPCAO_DATA', 'ON LOG_USUARIO (OPCAO, DATA)');
EXECUTE PROCEDURE ATUALIZACAO_CRIA_INDICE('IX_LOG_TABELA_DATA', 'ON LOG_USUARIO (TABELA, DATA)');
EXECUTE PROCEDURE ATUALIZACAO_CRIA_INDICE('IX_LOG_COD_CAD_DATA', 'ON LOG_USUARIO (COD_CAD_TABELA, DATA)');
EXECUTE PROCEDURE ATUALIZACAO_CRIA_INDICE('IX_LOG_TERMINAL_DATA', 'ON LOG_USUARIO (TERMINAL, DATA)');
EXECUTE PROCEDURE ATUALIZACAO_CRIA_INDICE('IX_LOG_HORA_DATA_COD', 'ON LOG_USUARIO (HORA, DATA, CODIGO)');
EXECUTE PROCEDURE ATUALIZACAO_CRIA_INDICE('IX_LOG_HORA_DATA_COD_DESC', 'ON LOG_USUARIO (HORA, DATA, CODIGO)', TRUE);
