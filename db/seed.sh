#!/usr/bin/env bash
# Fills a database made by db/create-db.sh with realistic volumes of data:
#   db/seed.sh PATH [small|large|N]
#   PATH   a file path (embedded) or host:/path (Firebird server); it must
#          hold the first rows only (no clients, orders or cash movements yet)
#   small  2,000 clients, 10,000 orders, 500 products, 20 technicians,
#          10,000 cash movements, 20,000 audit rows
#   large  (default) 200,000 clients, 1,000,000 orders, 50,000 products,
#          100 technicians, 1,000,000 cash movements over five years with
#          their daily totals, 2,000,000 audit rows
#   N      a number: the large volumes divided by N
# Orders come with their items, history notes, warranty returns and check-list
# rows.  Rows are made inside the server (EXECUTE BLOCK loops), one
# transaction per batch; the progress goes to the standard output.
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 PATH [small|large|N]" >&2
  exit 2
fi
path=$1
scale=${2:-large}
isql=$(command -v isql-fb || command -v isql || true)
gfix=$(command -v gfix-fb || command -v gfix || true)
if [ -z "$isql" ]; then
  echo "seed: isql-fb not found (run scripts/install-deps.sh)" >&2
  exit 1
fi
case "$scale" in
  large) div=1 ;;
  small) div=100 ;;
  ''|*[!0-9]*) echo "seed: unknown scale '$scale' (small, large or a divisor)" >&2; exit 2 ;;
  *) div=$scale ;;
esac
[ "$div" -ge 1 ] || div=1
NCLI=$((200000 / div))
NORD=$((1000000 / div))
NPROD=$((50000 / div))
NTEC=$((100 / div)); [ "$NTEC" -ge 20 ] || NTEC=20
NMOV=$((1000000 / div))
NLOG=$((2000000 / div))
BATCH=50000
user=${ISC_USER:-SYSDBA}
password=${ISC_PASSWORD:-velbrasko}
export ISC_USER=$user ISC_PASSWORD=$password

run_sql() {
  "$isql" -q -ch UTF8 -bail "$path"
}

have=$(echo "SELECT 'N=' || COUNT(*) FROM CLIENTE;" | run_sql | sed -n 's/.*N=\([0-9]*\).*/\1/p')
if [ "${have:-0}" != 0 ]; then
  echo "seed: $path already holds clients; nothing done" >&2
  exit 1
fi

# Bulk loading without a disk flush per page; put back at the end.
case "$path" in
  *:/*|*:[A-Za-z]:*) ;;
  *) [ -n "$gfix" ] && "$gfix" -write async "$path" 2>/dev/null || true ;;
esac

start=$(date +%s)
progress() { printf 'seed: %-28s %9s rows  (%ds)\n' "$1" "$2" "$(( $(date +%s) - start ))"; }

# A DECODE over a list of words: pick VARNAME 'A B C' -> DECODE(MOD(VARNAME, 3), 0, 'A', 1, 'B', 'C')
pick() {
  local expr=$1; shift
  local words=("$@") n=$# i out
  out="DECODE(MOD($expr, $n)"
  for ((i = 0; i < n - 1; i++)); do
    out+=", $i, '${words[$i]//_/ }'"
  done
  out+=", '${words[$((n - 1))]//_/ }')"
  printf '%s' "$out"
}

FIRST=(ANA MARIA JOSE JOAO ANTONIO FRANCISCO CARLOS PAULO PEDRO LUCAS LUIZ MARCOS LUIS GABRIEL RAFAEL DANIEL
  MARCELO BRUNO EDUARDO FELIPE RAIMUNDO RODRIGO MANOEL MATEUS ANDRE FERNANDO FABIO LEONARDO GUSTAVO GUILHERME
  JULIANA ADRIANA PATRICIA ALINE SANDRA CAMILA AMANDA BRUNA JESSICA LETICIA JULIA LUCIANA VANESSA MARIANA
  GABRIELA VERA VITORIA LARISSA CLAUDIA BEATRIZ RITA LUANA SONIA RENATA ELIANE HELENA TATIANE IVONE OSVALDO
  ZULMIRA YARA ULISSES WAGNER QUITERIA XAVIER IGOR HUGO ELISA NATALIA OTAVIO KATIA)
LAST=(SILVA SANTOS OLIVEIRA SOUZA RODRIGUES FERREIRA ALVES PEREIRA LIMA GOMES COSTA RIBEIRO MARTINS CARVALHO
  ALMEIDA LOPES SOARES FERNANDES VIEIRA BARBOSA ROCHA DIAS NASCIMENTO ANDRADE MOREIRA NUNES MARQUES MACHADO
  MENDES FREITAS CARDOSO RAMOS GONCALVES SANTANA TEIXEIRA ARAUJO PINTO CAVALCANTI MONTEIRO MOURA CORREIA
  BATISTA CAMPOS REIS XAVIER QUEIROZ UCHOA ZANETTI WERNECK YAMAMOTO IKEDA HOLANDA ESTEVES BRAGA TAVARES
  PIRES VASCONCELOS FONSECA JARDIM KLEIN)
BIZ=(COMERCIO_LTDA SERVICOS_ME DISTRIBUIDORA_LTDA ELETRONICOS_EIRELI INFORMATICA_LTDA TRANSPORTES_SA
  AUTOPECAS_ME CONSTRUCOES_LTDA)
STREET=(RUA_DAS_FLORES RUA_SAO_JOSE AVENIDA_BRASIL RUA_TIRADENTES RUA_SETE_DE_SETEMBRO AVENIDA_PAULISTA
  RUA_DOM_PEDRO_II RUA_XV_DE_NOVEMBRO AVENIDA_GETULIO_VARGAS RUA_SANTOS_DUMONT RUA_DA_CONSOLACAO
  AVENIDA_INDEPENDENCIA RUA_RIO_BRANCO RUA_PRINCESA_ISABEL RUA_CASTRO_ALVES RUA_MONTEIRO_LOBATO)
BAIRRO=(CENTRO JARDIM_AMERICA VILA_NOVA SAO_JOSE BOA_VISTA SANTA_CRUZ INDUSTRIAL PLANALTO BELA_VISTA
  LIBERDADE SANTO_ANTONIO JARDIM_EUROPA)
CITY=(SAO_PAULO CAMPINAS SANTOS RIBEIRAO_PRETO SOROCABA BAURU JUNDIAI PIRACICABA FRANCA MARILIA
  RIO_DE_JANEIRO BELO_HORIZONTE CURITIBA PORTO_ALEGRE SALVADOR RECIFE FORTALEZA GOIANIA LONDRINA UBERLANDIA)
UF=(SP SP SP SP SP SP SP SP SP SP RJ MG PR RS BA PE CE GO PR MG)
APAR=(TELEVISOR MICROONDAS GELADEIRA LAVADORA NOTEBOOK COMPUTADOR CELULAR IMPRESSORA MONITOR
  AR_CONDICIONADO SOM_AUTOMOTIVO TABLET VIDEOGAME LIQUIDIFICADOR FOGAO)
MARCA=(SAMSUNG LG PHILCO BRASTEMP CONSUL ELECTROLUX DELL LENOVO MOTOROLA EPSON HP SONY PANASONIC
  MULTILASER POSITIVO ARNO MONDIAL)
MODELO=(SMART_TV AB CD XR PRO MAX LITE ULTRA PLUS ECO TURBO FLEX KX DX GT ZN QX WX VX YT)
# the order form's own statuses
STATUS=(Execução Garantia Orçamento Retorno)
PROB=(NAO_LIGA NAO_DA_IMAGEM SEM_SOM TELA_QUEBRADA NAO_GELA FAZ_BARULHO NAO_CARREGA DESLIGA_SOZINHO
  VAZAMENTO_DE_AGUA TECLADO_COM_DEFEITO NAO_IMPRIME SUPERAQUECIMENTO)
PRODW=(CAPACITOR RESISTOR TRANSISTOR FONTE PLACA_PRINCIPAL TELA_LCD BATERIA CABO_FLAT CONECTOR_USB
  FUSIVEL DIODO BOBINA MOTOR_DE_PASSO CORREIA SENSOR_DE_TEMPERATURA TERMOSTATO COMPRESSOR VENTOINHA
  ALTO_FALANTE MICROFONE KIT_REPARO PASTA_TERMICA ESCOVA_CARVAO ROLAMENTO)
PRODQ=(10UF 47UF 100UF 220V 110V 12V 5V 1A 2A 3A 32POL 42POL 50POL PEQUENO MEDIO GRANDE UNIVERSAL ORIGINAL
  PARALELO REFORCADO)
OPC=(INC ALT EXC PESQ IMP PESQ PESQ ALT RET REC)
TAB=(Ordem Cliente Ordem Ordem Cliente Tecnico Movimento Relatorio Anexo Ordem)
FORMAS=(DINHEIRO CHEQUE CARTAO_CREDITO CARTAO_DEBITO PIX)
HISTW=(VENDA_BALCAO RECEBIMENTO_OS PAGAMENTO_FORNECEDOR CONTA_DE_LUZ ADIANTAMENTO_OS SUPRIMENTO SANGRIA
  COMPRA_DE_PECAS FRETE SERVICO_AVULSO)
USERS=(TESTE ANA JOAO MARIA CARLOS PAULA RENATO SILVIA)

NF=${#FIRST[@]}
NL=${#LAST[@]}

# Sub-routines shared by the blocks: a random integer in [0, N) and the
# documents with their check digits.
FUNCS="
  DECLARE FUNCTION R(N INTEGER) RETURNS INTEGER AS
  BEGIN
    RETURN TRUNC(RAND() * N);
  END
  DECLARE FUNCTION CPF(B INTEGER) RETURNS VARCHAR(14) AS
    DECLARE S VARCHAR(11); DECLARE I INTEGER; DECLARE T INTEGER; DECLARE D INTEGER;
  BEGIN
    S = LPAD(B, 9, '0');
    T = 0; I = 1;
    WHILE (I <= 9) DO BEGIN T = T + CAST(SUBSTRING(S FROM I FOR 1) AS INTEGER) * (11 - I); I = I + 1; END
    D = MOD(T, 11); S = S || IIF(D < 2, 0, 11 - D);
    T = 0; I = 1;
    WHILE (I <= 10) DO BEGIN T = T + CAST(SUBSTRING(S FROM I FOR 1) AS INTEGER) * (12 - I); I = I + 1; END
    D = MOD(T, 11); S = S || IIF(D < 2, 0, 11 - D);
    RETURN SUBSTRING(S FROM 1 FOR 3) || '.' || SUBSTRING(S FROM 4 FOR 3) || '.' || SUBSTRING(S FROM 7 FOR 3) || '-' || SUBSTRING(S FROM 10 FOR 2);
  END
  DECLARE FUNCTION CNPJ(B INTEGER, F INTEGER) RETURNS VARCHAR(18) AS
    DECLARE S VARCHAR(14); DECLARE I INTEGER; DECLARE T INTEGER; DECLARE D INTEGER;
  BEGIN
    S = LPAD(B, 8, '0') || LPAD(F, 4, '0');
    T = 0; I = 1;
    WHILE (I <= 12) DO BEGIN T = T + CAST(SUBSTRING(S FROM I FOR 1) AS INTEGER) * IIF(I <= 4, 6 - I, 14 - I); I = I + 1; END
    D = MOD(T, 11); S = S || IIF(D < 2, 0, 11 - D);
    T = 0; I = 1;
    WHILE (I <= 13) DO BEGIN T = T + CAST(SUBSTRING(S FROM I FOR 1) AS INTEGER) * IIF(I <= 5, 7 - I, 15 - I); I = I + 1; END
    D = MOD(T, 11); S = S || IIF(D < 2, 0, 11 - D);
    RETURN SUBSTRING(S FROM 1 FOR 2) || '.' || SUBSTRING(S FROM 3 FOR 3) || '.' || SUBSTRING(S FROM 6 FOR 3) || '/' || SUBSTRING(S FROM 9 FOR 4) || '-' || SUBSTRING(S FROM 13 FOR 2);
  END
"

# Runs one block for every batch of [1, total]: batch FROM..TO in :A, :B.
batches() {
  local label=$1 total=$2 body=$3 a b
  for ((a = 1; a <= total; a += BATCH)); do
    b=$((a + BATCH - 1)); [ "$b" -le "$total" ] || b=$total
    {
      echo "SET TERM ^ ;"
      echo "EXECUTE BLOCK AS"
      echo "  DECLARE A INTEGER = $a; DECLARE B INTEGER = $b;"
      printf '%s\n' "$body"
      echo "^"
      echo "SET TERM ; ^"
      echo "COMMIT;"
    } | run_sql
    progress "$label" "$b/$total"
  done
}

FN1="$(pick 'R(1000003)' "${FIRST[@]}")"
LN1="$(pick 'R(1000003)' "${LAST[@]}")"

# ---------------------------------------------------------------- users, technicians, products
{
  echo "SET TERM ^ ;"
  echo "EXECUTE BLOCK AS DECLARE I INTEGER = 1;"
  echo "$FUNCS"
  echo "BEGIN"
  # the first manager, TESTE with the password 1 (enciphered), as the
  # program makes it on an empty user table: with other users present it
  # makes none, and the seeded database could not be entered
  echo "  INSERT INTO USUARIO (USUARIO, SENHA, TIPO) VALUES ('TESTE', '0060', 'GERENTE');"
  # user names for the log; they get no password and cannot log in until a
  # manager gives them one
  for u in "${USERS[@]}"; do
    [ "$u" = TESTE ] && continue
    echo "  INSERT INTO USUARIO (USUARIO, SENHA, TIPO) VALUES ('$u', NULL, 'USUARIO');"
  done
  echo "  WHILE (I <= $NTEC) DO BEGIN"
  echo "    INSERT INTO TECNICO (CODTECNICO, NOMTECNICO) VALUES (:I, LEFT($FN1 || ' ' || $LN1, 20));"
  echo "    I = I + 1;"
  echo "  END"
  echo "  INSERT INTO CONTROLE_COD (TABELA, ULT_CODIGO) VALUES (3, $NTEC);"
  echo "END^"
  echo "SET TERM ; ^"
  echo "COMMIT;"
} | run_sql
progress "usuarios e tecnicos" "$NTEC"

batches "produtos" "$NPROD" "$FUNCS
  DECLARE I INTEGER; DECLARE C INTEGER; DECLARE P INTEGER;
BEGIN
  I = A;
  WHILE (I <= B) DO BEGIN
    C = R(40000) + 500; P = C * (130 + R(120)) / 100;
    INSERT INTO PRODUTO (CODIGO, COD_PROD, DESCRICAO, UNIDADE, QUANTIDADE, VALCUSTO, MARGEMLUCRO, PRECO,
      VALOR1, VALOR2, VALOR3, VALOR4, PRCPROMOCIONAL, PRCLOJA, NOVO, ESTMINIMO, FOTO)
    VALUES (10000 + :I, :I,
      $(pick 'R(1000003)' "${PRODW[@]}") || ' ' || $(pick 'R(1000003)' "${PRODQ[@]}") || ' ' || $(pick 'R(1000003)' "${MARCA[@]}") || ' ' || (100 + MOD(:I * 37, 900)),
      DECODE(R(4), 0, 'PC', 1, 'UN', 2, 'CX', 'KIT'), R(200), :C / 100.0, 30, :P / 100.0,
      :P / 100.0, :P * 0.95 / 100.0, :P * 0.9 / 100.0, :P * 0.85 / 100.0, :P * 0.9 / 100.0, :P / 100.0,
      IIF(R(10) = 0, 'SIM', 'NAO'), R(10), '');
    I = I + 1;
  END
END"

# ---------------------------------------------------------------- clients
batches "clientes" "$NCLI" "$FUNCS
  DECLARE I INTEGER; DECLARE J INTEGER; DECLARE NOME VARCHAR(60); DECLARE DOC VARCHAR(18); DECLARE PES VARCHAR(10);
  DECLARE C INTEGER;
BEGIN
  I = A;
  WHILE (I <= B) DO BEGIN
    IF (R(10) = 0) THEN BEGIN
      NOME = $LN1 || ' ' || $(pick 'R(1000003)' "${BIZ[@]}");
      DOC = CNPJ(R(99999990) + 1, 1 + R(3)); PES = 'JURIDICA';
    END ELSE BEGIN
      NOME = $FN1 || ' ' || $LN1 || ' ' || $LN1;
      J = R(899999990) + 100000001;
      IF (MOD(J, 111111111) = 0) THEN J = J + 1;
      DOC = CPF(J); PES = 'FISICA';
    END
    C = R(20);
    INSERT INTO CLIENTE (CLIENTE, NOMECLI, ENDERECOCLI, BAIRROCLI, CIDADECLI, ESTADO, CNPJCPFCLI, PESSOA, CEPCLI,
      INSESTADUAL, TELEFONE01CLI, TELEFONE02CLI, TELEFONE03CLI, NOMFANTASIA, NOMCOMPRADOR, DATANASCIMENTO,
      ULTIMACOMPRA, ULTORDEM)
    VALUES (:I, :NOME, $(pick 'R(1000003)' "${STREET[@]}") || ', ' || (1 + R(3000)), $(pick 'R(1000003)' "${BAIRRO[@]}"),
      $(pick ':C' "${CITY[@]}"), $(pick ':C' "${UF[@]}"), :DOC, :PES,
      LPAD(R(100), 2, '0') || '.' || LPAD(R(1000), 3, '0') || '-' || LPAD(R(1000), 3, '0'), '',
      '(' || (11 + R(80)) || ')' || (2000 + R(8000)) || '-' || LPAD(R(10000), 4, '0'),
      IIF(R(3) = 0, '(' || (11 + R(80)) || ')' || (3000 + R(6000)) || '-' || LPAD(R(10000), 4, '0'), ''),
      '(' || (11 + R(80)) || ')' || (90000 + R(9999)) || '-' || LPAD(R(10000), 4, '0'),
      IIF(:PES = 'JURIDICA', LEFT(:NOME, 40), ''), '', DATEADD(-(6570 + R(18000)) DAY TO DATE '2026-01-01'),
      NULL, NULL);
    I = I + 1;
  END
END"
echo "SET GENERATOR CLIENTE_CONT TO $NCLI; COMMIT;" | run_sql

# ---------------------------------------------------------------- orders and their panels
# Entry dates run over five years ending today, in order-number order.
batches "ordens" "$NORD" "$FUNCS
  DECLARE I INTEGER; DECLARE K INTEGER; DECLARE N INTEGER; DECLARE D DATE; DECLARE CONC VARCHAR(3);
  DECLARE V INTEGER; DECLARE CLI INTEGER; DECLARE ST VARCHAR(10); DECLARE P INTEGER; DECLARE TEC INTEGER;
BEGIN
  I = A;
  WHILE (I <= B) DO BEGIN
    D = DATEADD(-1826 + CAST(1826.0 * :I / $NORD AS INTEGER) DAY TO CURRENT_DATE);
    CLI = R($NCLI) + 1;
    CONC = IIF(DATEDIFF(DAY FROM D TO CURRENT_DATE) > 30 OR R(3) = 0, 'SIM', 'NAO');
    ST = $(pick 'R(1000003)' "${STATUS[@]}");
    V = 0;
    N = R(4); K = 1; P = R($NPROD);
    TEC = 1 + R($NTEC);
    WHILE (K <= N) DO BEGIN
      P = MOD(P + 7, $NPROD);
      INSERT INTO ORDEMDET (CODORDEM, CODPRODUTO, DESCPRODUTO, VALORUNI, VALORTOTAL, QUANTIDADE)
      SELECT :I, CODIGO, LEFT(DESCRICAO, 40), PRECO, PRECO * :K, :K FROM PRODUTO WHERE CODIGO = CAST(10001 + :P AS VARCHAR(8));
      V = V + K * 100;
      K = K + 1;
    END
    INSERT INTO ORDEM (ORDEM, CLIENTE, DATAENTRADA, DATASOLUCAO, AUTORIZADOR, CONCLUIDO, SOLUCAO, APARELHO, MARCA,
      MODELO, SERIE, SSN, NS, COLMEIA, NNFISCAL, EMITENTENF, STATUS, VALORTOT, DESCPER, VALORDESC, DATAVENDA,
      TECNICO, CODADCIONAL, PROBLEMA, OBSERVA, COMBUSTIVEL, KM, TIP_COMB, ANO_VEICULO, OS_ANTERIOR, VALOR_ORCA,
      OBSERVA02, OBSERVA03, OBSERVA04, OBSERVA05)
    VALUES (:I, :CLI, :D, IIF(:CONC = 'SIM', DATEADD(R(20) DAY TO :D), NULL), '', :CONC,
      IIF(:CONC = 'SIM', 'TROCA DE COMPONENTES E TESTES', ''),
      $(pick 'R(1000003)' "${APAR[@]}"), $(pick 'R(1000003)' "${MARCA[@]}"),
      $(pick 'R(1000003)' "${MODELO[@]}") || '-' || (100 + R(9900)),
      UPPER(LEFT(UUID_TO_CHAR(GEN_UUID()), 8)) || R(1000),
      SUBSTRING('ABCDEFGHJKLMNPRSTUVWXYZ0123456789' FROM 1 + R(33) FOR 1) || LPAD(R(10000000), 7, '0'),
      '', R(500), IIF(R(5) = 0, 100000 + R(900000), NULL), '', :ST, (R(50000) + 1000 + :V) / 100.0, 0, 0, NULL,
      (SELECT NOMTECNICO FROM TECNICO WHERE CODTECNICO = :TEC),
      IIF(R(4) = 0, '', LPAD(R(100000000), 8, '0') || DECODE(R(3), 0, 'A', 1, 'B', 'X')),
      $(pick 'R(1000003)' "${PROB[@]}"), '', '', 0, '', 0, 0, 0, '', '', '', '');
    IF (R(4) <> 0) THEN
      INSERT INTO ORDEM_ANEXO (ORDEM, FER001, FER002, FER003, FER004, FER005, ACE001, ACE002, ACE003, ACE004,
        ACE005, LAT001, LAT002, LAT003, LAT004, LAT005, OUTROS_01, OUTROS_02, OUTROS_03, OUTROS_04)
      VALUES (:I, IIF(R(2) = 0, 'S', 'N'), IIF(R(2) = 0, 'S', 'N'), 'N', 'N', 'N', IIF(R(2) = 0, 'S', 'N'), 'N', 'N',
        'N', 'N', IIF(R(3) = 0, 'S', 'N'), 'N', 'N', 'N', 'N', IIF(R(5) = 0, 'CONTROLE REMOTO', ''), '', '', '');
    INSERT INTO HISTORICO (COD_HIST, ORDEM, CLIENTE, USUARIO_INC, DATA_INC, HORA_INC, USUARIO_ALT, DATA_ALT,
      HORA_ALT, STATUS, HISTORICO_ORD)
    VALUES (1, :I, :CLI, $(pick 'R(1000003)' "${USERS[@]}"), :D, DATEADD(R(36000) SECOND TO TIME '08:00:00'), NULL,
      NULL, NULL, :ST, 'CLIENTE RELATA QUE O APARELHO ' || $(pick 'R(1000003)' "${PROB[@]}") || '. AGUARDANDO ANALISE DO TECNICO.');
    IF (R(2) = 0) THEN
      INSERT INTO HISTORICO (COD_HIST, ORDEM, CLIENTE, USUARIO_INC, DATA_INC, HORA_INC, STATUS, HISTORICO_ORD)
      VALUES (1, :I, :CLI, $(pick 'R(1000003)' "${USERS[@]}"), DATEADD(R(10) DAY TO :D), TIME '14:30:00', 'ORCAMENTO',
        'ORCAMENTO PASSADO AO CLIENTE POR TELEFONE.');
    IF (R(20) = 0) THEN
      INSERT INTO RETORNO (CODIGO, MOT_RETORNO, ORDEM, USUARIO, HORA, DATA, TERMINAL)
      VALUES (1, 'APARELHO VOLTOU COM O MESMO DEFEITO', :I, 'TESTE', TIME '10:00:00', DATEADD(30 + R(60) DAY TO :D), 1);
    I = I + 1;
  END
END"
echo "SET GENERATOR ORDEM_CONT TO $NORD; COMMIT;" | run_sql

# ---------------------------------------------------------------- cash movements and daily totals
# NMOV movements over the last five years (1826 days), terminals 1 to 3.
batches "movimentos de caixa" "$NMOV" "$FUNCS
  DECLARE I INTEGER; DECLARE PERDAY INTEGER; DECLARE D DATE; DECLARE K INTEGER;
BEGIN
  PERDAY = MAXVALUE(1, CAST(CEILING($NMOV / 1826.0) AS INTEGER));
  I = A;
  WHILE (I <= B) DO BEGIN
    K = MOD(I - 1, PERDAY);
    D = DATEADD(-1826 + (I - 1) / PERDAY DAY TO CURRENT_DATE);
    INSERT INTO MOV_CAIXA (DATA_MOV, HORA, CAIXA, TERMINAL, USUARIO, TIPO, VALOR, HISTORICO, FORMA)
    VALUES (:D, DATEADD(:K * 50 SECOND TO TIME '08:00:00'), 1, 1 + MOD(:K, 3), $(pick 'R(1000003)' "${USERS[@]}"),
      IIF(R(4) = 0, 'P', 'R'), (R(60000) + 500) / 100.0, $(pick 'R(1000003)' "${HISTW[@]}"),
      $(pick 'R(1000003)' "${FORMAS[@]}"));
    I = I + 1;
  END
END"
{
  echo "INSERT INTO TOT_MOVTO (DATA_MOVTO, FORMA, TERMINAL, VALOR_TOT)"
  echo "  SELECT M.DATA_MOV, F.CODIGO, M.TERMINAL, SUM(IIF(M.TIPO = 'R', M.VALOR, -M.VALOR))"
  echo "  FROM MOV_CAIXA M JOIN FORMA_PAGTO F ON F.DESCRICAO = M.FORMA GROUP BY M.DATA_MOV, F.CODIGO, M.TERMINAL;"
  echo "COMMIT;"
} | run_sql
progress "totais diarios" "$(echo "SELECT 'N=' || COUNT(*) FROM TOT_MOVTO;" | run_sql | sed -n 's/.*N=\([0-9]*\).*/\1/p')"

# ---------------------------------------------------------------- audit log
batches "log de acessos" "$NLOG" "$FUNCS
  DECLARE I INTEGER; DECLARE K INTEGER;
BEGIN
  I = A;
  WHILE (I <= B) DO BEGIN
    K = R(10);
    INSERT INTO LOG_USUARIO (CODIGO, OPCAO, TABELA, COD_CAD_TABELA, TERMINAL, DATA, HORA, USUARIO)
    VALUES (1, $(pick ':K' "${OPC[@]}"), $(pick ':K' "${TAB[@]}"), R($NORD) + 1, 1 + R(3),
      DATEADD(-1826 + CAST(1826.0 * :I / $NLOG AS INTEGER) DAY TO CURRENT_DATE),
      DATEADD(R(36000) SECOND TO TIME '08:00:00'), $(pick 'R(1000003)' "${USERS[@]}"));
    I = I + 1;
  END
END"

echo "SET STATISTICS INDEX PK_CLIENTE; COMMIT;" | run_sql >/dev/null 2>&1 || true
case "$path" in
  *:/*|*:[A-Za-z]:*) ;;
  *) [ -n "$gfix" ] && "$gfix" -write sync "$path" 2>/dev/null || true ;;
esac
echo "seed: done in $(( $(date +%s) - start ))s: $NCLI clients, $NORD orders, $NPROD products, $NTEC technicians, $NMOV cash movements, $NLOG audit rows"
