/* The product list sorted by the unit, the price or the quantity sorts the
   products of each value by their code, through one index each way over
   both columns: many products share each value, and products that sort
   alike came from the list's end in another order than from its start.
   These indexes take the place of the three columns' own.  The list sorted
   by the description is read from its end through a descending index of
   its own.  Each index is created when missing and dropped when present,
   so running it again changes nothing. */

EXECUTE PROCEDURE ATUALIZACAO_CRIA_INDICE('IX_PRODUTO_UNIDADE_CODIGO', 'ON PRODUTO (UNIDADE, CODIGO)');
EXECUTE PROCEDURE ATUALIZACAO_CRIA_INDICE('IX_PRODUTO_UNIDADE_CODIGO_DESC', 'ON PRODUTO (UNIDADE, CODIGO)', TRUE);
EXECUTE PROCEDURE ATUALIZACAO_CRIA_INDICE('IX_PRODUTO_PRECO_CODIGO', 'ON PRODUTO (PRECO, CODIGO)');
EXECUTE PROCEDURE ATUALIZACAO_CRIA_INDICE('IX_PRODUTO_PRECO_CODIGO_DESC', 'ON PRODUTO (PRECO, CODIGO)', TRUE);
EXECUTE PROCEDURE ATUALIZACAO_CRIA_INDICE('IX_PRODUTO_QTD_CODIGO', 'ON PRODUTO (QUANTIDADE, CODIGO)');
EXECUTE PROCEDURE ATUALIZACAO_CRIA_INDICE('IX_PRODUTO_QTD_CODIGO_DESC', 'ON PRODUTO (QUANTIDADE, CODIGO)', TRUE);
EXECUTE PROCEDURE ATUALIZACAO_CRIA_INDICE('IX_PRODUTO_DESCRICAO_DESC', 'ON PRODUTO (DESCRICAO)', TRUE);
EXECUTE PROCEDURE ATUALIZACAO_REMOVE_INDICE('IX_PRODUTO_UNIDADE');
EXECUTE PROCEDURE ATUALIZACAO_REMOVE_INDICE('IX_PRODUTO_PRECO');
EXECUTE PROCEDURE ATUALIZACAO_REMOVE_INDICE('IX_PRODUTO_QUANTIDADE');
