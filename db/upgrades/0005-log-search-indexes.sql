/* The audit-log viewer walks the values of every searchable column in
   order, with the rows of each by date: one plain index per column, with
   the date.  Each index is created when missing, so running it again
   changes nothing. */

EXECUTE PROCEDURE ATUALIZACAO_CRIA_INDICE('IX_LOG_OPCAO_DATA', 'ON LOG_USUARIO (OPCAO, DATA)');
EXECUTE PROCEDURE ATUALIZACAO_CRIA_INDICE('IX_LOG_TABELA_DATA', 'ON LOG_USUARIO (TABELA, DATA)');
EXECUTE PROCEDURE ATUALIZACAO_CRIA_INDICE('IX_LOG_COD_CAD_DATA', 'ON LOG_USUARIO (COD_CAD_TABELA, DATA)');
EXECUTE PROCEDURE ATUALIZACAO_CRIA_INDICE('IX_LOG_TERMINAL_DATA', 'ON LOG_USUARIO (TERMINAL, DATA)');
