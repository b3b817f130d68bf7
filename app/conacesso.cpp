#include "conacesso.h"

#include "campodata.h"

#include "cursorespera.h"
#include "database.h"
#include "datagrid.h"
#include "dataset.h"
#include "gravalog.h"
#include "leiturabusca.h"
#include "ordemsql.h"
#include "rotinas.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString& colunaPesquisa()
{
    static QString c;
    return c;
}

// The log's columns, in the table's order.
const QStringList& colunasLog()
{
    static const QStringList c {QStringLiteral("Codigo"), QStringLiteral("Opcao"), QStringLiteral("Tabela"),
                                QStringLiteral("Cod_Cad_tabela"), QStringLiteral("Terminal"), QStringLiteral("Data"),
                                QStringLiteral("Hora"), QStringLiteral("Usuario")};
    return c;
}

// About how many rows a period holds, told by the log's keys (see
// keySpanOfPeriodSql); `ini` and `fim` name the parameters.
QString chavesDoPeriodo(const QString& ini, const QString& fim)
{
    return keySpanOfPeriodSql(QStringLiteral("LOG_USUARIO"), QStringLiteral("CODIGO"), QStringLiteral("DATA"), ini, fim,
                              QStringLiteral("GEN_ID(LOG_USUARIO_CONT, 0) + 1"));
}

// The rows of one time and date (written in the same second) by their key,
// so that the list read from its end comes in exactly the reverse order.
// A long period (`longo`) is read through the index over the three, from
// either end (its descending twin), its first rows at once; a short one,
// or a database without that index, is sorted whole by the server, its
// sort carrying the key, the date and the time only (a period of five
// years, two million rows, took 2.4 s to sort with every column, 1.4 s so).
QString selecaoPeriodo(bool longo)
{
    if (longo)
        return QStringLiteral("Select %1 from LOG_USUARIO where DATA >= :DtaIni and DATA <= :DtaFim "
                              "PLAN (LOG_USUARIO ORDER IX_LOG_HORA_DATA_COD) order by HORA, DATA, CODIGO")
            .arg(colunasLog().join(QStringLiteral(", ")).toUpper());
    return keySortedSql(QStringLiteral("LOG_USUARIO"), QStringLiteral("CODIGO"), colunasLog(),
                        {QStringLiteral("DATA"), QStringLiteral("HORA")},
                        QStringLiteral("where DATA >= :DtaIni and DATA <= :DtaFim order by HORA,DATA,CODIGO"));
}

// Column names as the search condition writes them, and the index that
// gives a column's values in order with the rows of each by date (see
// SqlBlocoPesquisaLog), plain ones only: every operation of the program
// writes a log row.
struct Condicao {
    const char* campo;
    const char* coluna;
    const char* porValor; // (column, date)
    bool numero = false;  // walked in the number's order, matched as text
    // Walked only over periods of more days: a record code has a few rows
    // in the whole log, so over a short period most values walked have none
    // there, and reading the period's rows costs less.
    int diasMinimo = 0;
};
const Condicao kCondicoes[] = {
    {"OPCAO", "Opcao", "IX_LOG_OPCAO_DATA"},
    {"TABELA", "Tabela", "IX_LOG_TABELA_DATA"},
    {"COD_CAD_TABELA", "Cod_Cad_tabela", "IX_LOG_COD_CAD_DATA", false, 62},
    {"TERMINAL", "Terminal", "IX_LOG_TERMINAL_DATA", true},
    {"USUARIO", "Usuario", "IX_LOG_USUARIO_USUARIO_DATA"},
};

const Condicao* condicao(const QString& coluna)
{
    for (const Condicao& c : kCondicoes)
        if (coluna.compare(QLatin1String(c.campo), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

} // namespace

QString ColunaPesquisaLog()
{
    return colunaPesquisa();
}

void DefineColunaPesquisaLog(const QString& coluna)
{
    colunaPesquisa() = coluna;
}

QString SqlPesquisaLog(const QString& coluna, const QString& texto, const QString& plano)
{
    const Condicao* c = condicao(coluna);
    if (!c)
        return {};
    // the period's matches are sorted whole by the server: the sort carries
    // the searched column, the key and the date only (see selecaoPeriodo)
    QStringList colunas;
    for (const QString& nome : colunasLog())
        colunas << QStringLiteral("LOG_USUARIO.") + nome;
    return keySortedSql(QStringLiteral("LOG_USUARIO"), QStringLiteral("CODIGO"), colunas,
                        {QStringLiteral("Data"), QLatin1String(c->coluna)},
                        QStringLiteral("Where ")
        + prefixSearch(QStringLiteral("LOG_USUARIO.") + QLatin1String(c->coluna), QStringLiteral("PCON"), texto).condition
        + QStringLiteral(" and ")
        + QStringLiteral("LOG_USUARIO.Data >= :DtaI and LOG_USUARIO.Data <= :DtaF ")
        + (plano.isEmpty() ? QString() : plano + QLatin1Char(' ')) + QStringLiteral(" order by ")
        + QLatin1String(c->campo) + QStringLiteral(", CODIGO")); // the rows of one value by their key
}

QString LiteralPesquisaLog(const QString& texto)
{
    return inicioLiteral(texto);
}

ModoPesquisaLog EscolhaPesquisaLog(const QString& coluna, const QString& texto, int linhasPeriodo, bool indices,
                                   int diasPeriodo)
{
    const Condicao* c = condicao(coluna);
    const QString literal = LiteralPesquisaLog(texto);
    if (!c || !c->porValor || !indices || linhasPeriodo < LimitePeriodoLog || literal.isEmpty())
        return ModoPesquisaLog::Periodo;
    if (diasPeriodo >= c->diasMinimo)
        return ModoPesquisaLog::PorValor;
    // the values that begin with a text without letters, in any case, are
    // those that begin with it as typed: one stretch of the index
    const bool semCaixa = std::all_of(literal.cbegin(), literal.cend(), [](QChar ch) {
        return ch.unicode() < 128 && !ch.isLetter();
    });
    return semCaixa && !c->numero ? ModoPesquisaLog::PorIndice : ModoPesquisaLog::Periodo;
}

QString SqlIndicePesquisaLog(const QString& coluna, const QString& texto)
{
    const Condicao* c = condicao(coluna);
    if (!c || !c->porValor || c->numero)
        return {};
    const QString campo = QStringLiteral("LOG_USUARIO.") + QLatin1String(c->coluna);
    QStringList colunas;
    for (const QString& nome : colunasLog())
        colunas << QStringLiteral("LOG_USUARIO.") + nome;
    // the index walked from the typed beginning up to its end, each row
    // read only when the date index has it in the period
    return QStringLiteral("Select %1 from LOG_USUARIO Where %2 STARTING WITH CAST(:PLIT AS VARCHAR(8191)) and %3 and "
                          "LOG_USUARIO.Data >= :DtaI and LOG_USUARIO.Data <= :DtaF "
                          "PLAN (LOG_USUARIO ORDER %4 INDEX (IX_LOG_USUARIO_DATA)) order by %5, DATA")
        .arg(colunas.join(QStringLiteral(", ")), campo,
             prefixSearch(campo, QStringLiteral("PCON"), texto).condition, QLatin1String(c->porValor),
             QLatin1String(c->campo));
}

QStringList IndicesPesquisaLog()
{
    QStringList out;
    for (const Condicao& c : kCondicoes)
        if (c.porValor)
            out << QLatin1String(c.porValor);
    return out;
}

namespace {

// The functions of a block read from the end: the largest value of the
// column below a bound, through the (column, date) index, which is read in
// ascending order only.
//
// A number is halved for: the largest X with a value in [X, bound) is that
// value.
//
// A text is built character by character, as the index orders its values
// (the characters' code points in turn, a value before the values it
// begins, trailing blanks not counted): with A the beginning found so far,
// the next character is the largest C for which a value beginning with A
// lies in [A || C, bound), halved for among the code points; a space stands
// for the values that continue A at all (from A || ' ' || character 1 on),
// and when none does, A is the value.  It begins at the longest beginning
// of the bound that a value below it has (most values share a long one with
// the next value above them), the next character at most the bound's: a
// few index reads a character, then.
QString funcoesDoFim(const QString& campo, const QString& indice, bool numero)
{
    if (numero)
        return QStringLiteral(
                   "DECLARE FUNCTION ANTERIOR (UB BIGINT) RETURNS BIGINT AS\n"
                   "DECLARE LO BIGINT = -2147483648;\n"
                   "DECLARE HI BIGINT;\n"
                   "DECLARE MI BIGINT;\n"
                   "DECLARE W TYPE OF COLUMN LOG_USUARIO.%1;\n"
                   "BEGIN\n"
                   "  HI = COALESCE(UB - 1, 2147483647);\n"
                   "  W = (SELECT FIRST 1 %1 FROM LOG_USUARIO WHERE %1 >= :LO PLAN (LOG_USUARIO ORDER %2) ORDER BY %1);\n"
                   "  IF (W IS NULL OR W > HI) THEN RETURN NULL;\n"
                   "  WHILE (LO < HI) DO\n"
                   "  BEGIN\n"
                   "    MI = LO + (HI - LO + 1) / 2;\n"
                   "    W = (SELECT FIRST 1 %1 FROM LOG_USUARIO WHERE %1 >= :MI PLAN (LOG_USUARIO ORDER %2) ORDER BY %1);\n"
                   "    IF (W IS NOT NULL AND W <= HI) THEN LO = MI; ELSE HI = MI - 1;\n"
                   "  END\n"
                   "  RETURN LO;\n"
                   "END\n")
            .arg(campo, indice);
    // the character of code point K, in CH (a function cannot call another)
    const QString caracter = QStringLiteral(
        "IF (K < 128) THEN CH = ASCII_CHAR(K);\n"
        "ELSE\n"
        "BEGIN\n"
        "  IF (K < 2048) THEN\n"
        "    O = ASCII_CHAR(192 + BIN_SHR(K, 6)) || ASCII_CHAR(128 + BIN_AND(K, 63));\n"
        "  ELSE IF (K < 65536) THEN\n"
        "    O = ASCII_CHAR(224 + BIN_SHR(K, 12)) || ASCII_CHAR(128 + BIN_AND(BIN_SHR(K, 6), 63))\n"
        "      || ASCII_CHAR(128 + BIN_AND(K, 63));\n"
        "  ELSE\n"
        "    O = ASCII_CHAR(240 + BIN_SHR(K, 18)) || ASCII_CHAR(128 + BIN_AND(BIN_SHR(K, 12), 63))\n"
        "      || ASCII_CHAR(128 + BIN_AND(BIN_SHR(K, 6), 63)) || ASCII_CHAR(128 + BIN_AND(K, 63));\n"
        "  CH = CAST(O AS VARCHAR(1) CHARACTER SET UTF8);\n"
        "END\n");
    // OK: a value beginning with A lies in [A || character K, UB); a space
    // stands for every value that continues A
    const QString sonda = QStringLiteral("IF (K >= 55296 AND K < 57344) THEN K = 57344;\n"
                                         "IF (K = 32) THEN X = A || ' ' || ASCII_CHAR(1);\n"
                                         "ELSE\n"
                                         "BEGIN\n")
        + caracter
        + QStringLiteral("  X = A || CH;\n"
                         "END\n"
                         "W = (SELECT FIRST 1 %1 FROM LOG_USUARIO WHERE %1 >= :X PLAN (LOG_USUARIO ORDER %2) ORDER BY %1);\n"
                         "OK = W IS NOT NULL AND (UB IS NULL OR W < UB) AND W STARTING WITH A;\n")
              .arg(campo, indice);
    return QStringLiteral("DECLARE FUNCTION ANTERIOR (UB VARCHAR(1000)) RETURNS VARCHAR(1000) AS\n"
                          "DECLARE A VARCHAR(1000) = '';\n"
                          "DECLARE X VARCHAR(1000);\n"
                          "DECLARE CH VARCHAR(1);\n"
                          "DECLARE O VARCHAR(4) CHARACTER SET OCTETS;\n"
                          "DECLARE W TYPE OF COLUMN LOG_USUARIO.%1;\n"
                          "DECLARE OK BOOLEAN;\n"
                          "DECLARE K INTEGER;\n"
                          "DECLARE LO INTEGER;\n"
                          "DECLARE HI INTEGER;\n"
                          "DECLARE MI INTEGER;\n"
                          "DECLARE J INTEGER;\n"
                          "DECLARE TOPO INTEGER = 1114111;\n"
                          "BEGIN\n"
                          // the value below UB mostly shares a long beginning
                          // with it: the longest beginning of UB that a value
                          // below UB has is the value's, and the character
                          // after it is at most UB's
                          "  IF (UB IS NOT NULL) THEN\n"
                          "  BEGIN\n"
                          "    X = TRIM(TRAILING FROM UB);\n"
                          "    J = CHAR_LENGTH(X) - 1;\n"
                          "    WHILE (J > 0) DO\n"
                          "    BEGIN\n"
                          "      A = SUBSTRING(X FROM 1 FOR J);\n"
                          "      W = (SELECT FIRST 1 %1 FROM LOG_USUARIO WHERE %1 >= :A PLAN (LOG_USUARIO ORDER %2) ORDER BY %1);\n"
                          "      IF (W IS NOT NULL AND W < UB AND W STARTING WITH A) THEN LEAVE;\n"
                          "      J = J - 1;\n"
                          "    END\n"
                          "    IF (J <= 0) THEN\n"
                          "    BEGIN\n"
                          "      J = 0;\n"
                          "      A = '';\n"
                          "    END\n"
                          "    CH = SUBSTRING(X FROM J + 1 FOR 1);\n"
                          "    IF (OCTET_LENGTH(CH) = 1) THEN TOPO = ASCII_VAL(CH);\n"
                          "  END\n"
                          "  WHILE (TRUE) DO\n"
                          "  BEGIN\n"
                          "K = 32;\n")
               .arg(campo, indice)
        + sonda
        + QStringLiteral("    IF (NOT OK) THEN LEAVE;\n"
                         "    LO = 32;\n"
                         "    HI = MINVALUE(127, TOPO);\n"
                         "    IF (TOPO >= 128) THEN\n"
                         "    BEGIN\n"
                         "K = 128;\n")
        + sonda
        + QStringLiteral("    IF (OK) THEN\n"
                         "    BEGIN\n"
                         "      LO = 128;\n"
                         "      HI = TOPO;\n"
                         "    END\n"
                         "    END\n"
                         "    WHILE (LO < HI) DO\n"
                         "    BEGIN\n"
                         "      MI = LO + (HI - LO + 1) / 2;\n"
                         "K = MI;\n")
        + sonda
        + QStringLiteral("      IF (OK) THEN LO = MI; ELSE HI = MI - 1;\n"
                         "    END\n"
                         "    IF (LO = 32) THEN A = A || ' ';\n"
                         "    ELSE\n"
                         "    BEGIN\n"
                         "K = LO;\n")
        + caracter
        + QStringLiteral("      A = A || CH;\n"
                         "    END\n"
                         "    TOPO = 1114111;\n"
                         "  END\n"
                         "  IF (A <> '') THEN RETURN A;\n"
                         "  W = (SELECT FIRST 1 %1 FROM LOG_USUARIO WHERE %1 >= '' PLAN (LOG_USUARIO ORDER %2) ORDER BY %1);\n"
                         "  IF (W = '' AND (UB IS NULL OR '' < UB)) THEN RETURN '';\n"
                         "  RETURN NULL;\n"
                         "END\n")
              .arg(campo, indice);
}

} // namespace

QString SqlBlocoPesquisaLog(const QString& coluna, const QString& texto, ModoPesquisaLog modo, bool doFim)
{
    const Condicao* c = condicao(coluna);
    if (!c || !c->porValor || modo != ModoPesquisaLog::PorValor)
        return {};
    const QString campo = QLatin1String(c->campo);
    const QString indice = QLatin1String(c->porValor);
    const QString colunas = colunasLog().join(QStringLiteral(", ")).toUpper();
    // a number is matched by its digits; its values are few and all walked
    const QString valor = c->numero ? QStringLiteral("CAST(V AS VARCHAR(20))") : QStringLiteral("V");
    const QString casa = prefixSearch(valor, QStringLiteral("P"), texto).like
        ? QStringLiteral("UPPER(%1) LIKE UPPER(P)").arg(valor)
        : QStringLiteral("UPPER(%1) STARTING WITH UPPER(P)").arg(valor);
    const QString menor = c->numero ? QStringLiteral("-2147483648") : QStringLiteral("''");
    const QString pula = c->numero ? QStringLiteral("0") : QStringLiteral("MINVALUE(CHAR_LENGTH(V), CHAR_LENGTH(U))");
    // The next value.  "> :V" alone starts the (column, date) index at V's
    // first row and reads every row of V to get past them; a bound after V
    // seeks past them: V + 1 for a number, and for a text V followed by
    // character 1, which every text above V passes (a text that continues V
    // with a character below the space compares below V).
    const QString seguinte = c->numero ? QStringLiteral(">= :V + 1")
                                       : QStringLiteral("> :V AND %1 >= :V || ASCII_CHAR(1)").arg(campo);
    // A day's rows of a value, by their key (in either direction): the keys
    // sorted, each row read by its key.
    const auto doDia = [&](const char* sentido) {
        return QStringLiteral("FOR SELECT CODIGO FROM LOG_USUARIO WHERE %2 = :V AND DATA = :D\n"
                              "          PLAN SORT (LOG_USUARIO INDEX (%3)) ORDER BY CODIGO %4\n"
                              "          INTO CK DO\n"
                              "        BEGIN\n"
                              "          SELECT %1 FROM LOG_USUARIO WHERE CODIGO = :CK INTO %1;\n"
                              "          C = C + 1;\n"
                              "          IF (C >= PRIMEIRA) THEN SUSPEND;\n"
                              "          IF (C >= ULTIMA) THEN EXIT;\n"
                              "        END\n")
            .arg(colunas, campo, indice, QLatin1String(sentido));
    };
    // The first day of V with rows from one date to another.
    const auto primeiroDia = [&](const char* de, const char* ate) {
        return QStringLiteral("(SELECT FIRST 1 DATA FROM LOG_USUARIO WHERE %1 = :V AND DATA >= :%3 AND DATA <= :%4 "
                              "PLAN (LOG_USUARIO ORDER %2) ORDER BY %1, DATA)")
            .arg(campo, indice, QLatin1String(de), QLatin1String(ate));
    };
    // The distinct values are walked in the column's order through the
    // (column, date) index: the next value is the first one above V (values
    // that differ only by trailing blanks compare equal and come together),
    // and a beginning R that can no longer match the typed text (its upper
    // case and the text's differ) is skipped whole by seeking to R followed
    // by the last character.  Each value whose upper case matches gives its
    // rows of the period from the index, day by day, each day's by key.
    // Read from the end, the values are walked down (see funcoesDoFim) and
    // each one's days from the period's last: the day before a day is
    // halved for between the value's first day and it.
    QString s = QStringLiteral(
                    "EXECUTE BLOCK (P VARCHAR(8191) = :PCON, L VARCHAR(8191) = :PLIT, DI DATE = :DtaI, DF DATE = :DtaF,\n"
                    "  PRIMEIRA INTEGER = :PRIMEIRA, ULTIMA INTEGER = :ULTIMA)\n"
                    "RETURNS (CODIGO TYPE OF COLUMN LOG_USUARIO.CODIGO, OPCAO TYPE OF COLUMN LOG_USUARIO.OPCAO,\n"
                    "  TABELA TYPE OF COLUMN LOG_USUARIO.TABELA, COD_CAD_TABELA TYPE OF COLUMN LOG_USUARIO.COD_CAD_TABELA,\n"
                    "  TERMINAL TYPE OF COLUMN LOG_USUARIO.TERMINAL, DATA TYPE OF COLUMN LOG_USUARIO.DATA,\n"
                    "  HORA TYPE OF COLUMN LOG_USUARIO.HORA, USUARIO TYPE OF COLUMN LOG_USUARIO.USUARIO)\n"
                    "AS\n")
        + (doFim ? funcoesDoFim(campo, indice, c->numero) : QString())
        + QStringLiteral("DECLARE C INTEGER = 0;\n"
                         "DECLARE V TYPE OF COLUMN LOG_USUARIO.%1;\n"
                         "DECLARE R TYPE OF COLUMN LOG_USUARIO.%1;\n"
                         "DECLARE U VARCHAR(8191);\n"
                         "DECLARE B VARCHAR(1000);\n"
                         "DECLARE I INTEGER;\n"
                         "DECLARE N INTEGER;\n"
                         "DECLARE D DATE;\n"
                         "DECLARE E DATE;\n"
                         "DECLARE M DATE;\n"
                         "DECLARE T DATE;\n"
                         "DECLARE CK INTEGER;\n"
                         "BEGIN\n"
                         "  U = UPPER(L);\n")
              .arg(campo)
        + (doFim ? QStringLiteral("  V = ANTERIOR(NULL);\n")
                 : QStringLiteral("  V = (SELECT FIRST 1 %1 FROM LOG_USUARIO WHERE %1 >= %3 PLAN (LOG_USUARIO ORDER %2) "
                                  "ORDER BY %1);\n")
                       .arg(campo, indice, menor))
        + QStringLiteral("  WHILE (V IS NOT NULL) DO\n"
                         "  BEGIN\n"
                         "    B = NULL;\n"
                         "    I = 1;\n"
                         "    N = %1;\n"
                         "    WHILE (I <= N) DO\n"
                         "    BEGIN\n"
                         "      R = SUBSTRING(V FROM 1 FOR I);\n"
                         "      IF (NOT (UPPER(R) STARTING WITH U OR U STARTING WITH UPPER(R))) THEN\n"
                         "      BEGIN\n"
                         "        B = R;\n"
                         "        LEAVE;\n"
                         "      END\n"
                         "      I = I + 1;\n"
                         "    END\n"
                         "    IF (B IS NULL AND %2) THEN\n"
                         "    BEGIN\n")
              .arg(pula, casa);
    if (!doFim) {
        s += QStringLiteral("      D = %1;\n"
                            "      WHILE (D IS NOT NULL) DO\n"
                            "      BEGIN\n")
                 .arg(primeiroDia("DI", "DF"))
            + doDia("")
            + QStringLiteral("        E = DATEADD(1 DAY TO D);\n"
                             "        D = %1;\n"
                             "      END\n"
                             "    END\n"
                             "    IF (B IS NULL) THEN\n"
                             "      V = (SELECT FIRST 1 %2 FROM LOG_USUARIO WHERE %2 %4 PLAN (LOG_USUARIO ORDER %3) "
                             "ORDER BY %2);\n"
                             "    ELSE IF (B || _UTF8 x'F48FBFBF' <= V) THEN\n"
                             "      V = (SELECT FIRST 1 %2 FROM LOG_USUARIO WHERE %2 %4 PLAN (LOG_USUARIO ORDER %3) "
                             "ORDER BY %2);\n"
                             "    ELSE\n"
                             "      V = (SELECT FIRST 1 %2 FROM LOG_USUARIO WHERE %2 >= :B || _UTF8 x'F48FBFBF' "
                             "PLAN (LOG_USUARIO ORDER %3) ORDER BY %2);\n"
                             "  END\n"
                             "END")
                   .arg(primeiroDia("E", "DF"), campo, indice, seguinte);
    } else {
        s += QStringLiteral("      T = DF;\n"
                            "      D = %1;\n"
                            "      WHILE (D IS NOT NULL) DO\n"
                            "      BEGIN\n"
                            "        E = T;\n"
                            "        M = T;\n"
                            "        WHILE (D < E) DO\n"
                            "        BEGIN\n"
                            "          IF (%2 IS NOT NULL) THEN D = M; ELSE E = DATEADD(-1 DAY TO M);\n"
                            "          M = DATEADD((DATEDIFF(DAY FROM D TO E) + 1) / 2 DAY TO D);\n"
                            "        END\n")
                 .arg(primeiroDia("DI", "T"), primeiroDia("M", "E"))
            + doDia("DESC")
            + QStringLiteral("        T = DATEADD(-1 DAY TO D);\n"
                             "        D = %1;\n"
                             "      END\n"
                             "    END\n"
                             // a value always below the last one, so that the walk ends
                             "    R = ANTERIOR(%2);\n"
                             "    IF (NOT (R < V)) THEN LEAVE;\n"
                             "    V = R;\n"
                             "  END\n"
                             "END")
                   .arg(primeiroDia("DI", "T"), c->numero ? QStringLiteral("V") : QStringLiteral("COALESCE(B, V)"));
    }
    return s;
}

TFrmConAcesso::TFrmConAcesso(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmConAcesso"));
    setWindowTitle(QStringLiteral("Consulta Acessos"));
    setFixedSize(728, 452);

    spdsLOG = new DataSet(Conexao(), QStringLiteral("Select * from LOG_USUARIO"), this);
    spdsLOG->setObjectName(QStringLiteral("spdsLOG"));
    spdsLOG->setReadOnly(true);
    spdsLOG->setPageSize(kLinhasPorPagina);

    dgConsulta = new DataGrid(this);
    dgConsulta->setObjectName(QStringLiteral("dgConsulta"));
    dgConsulta->setDataSet(spdsLOG, {
                                        {QStringLiteral("CODIGO"), QStringLiteral("Código"), QStringLiteral("000000000"), 80},
                                        {QStringLiteral("OPCAO"), QStringLiteral("Operação"), {}, 80},
                                        {QStringLiteral("TABELA"), QStringLiteral("Cadastro"), {}, 100},
                                        {QStringLiteral("COD_CAD_TABELA"), QStringLiteral("Código Cadastro"), {}, 110},
                                        {QStringLiteral("TERMINAL"), QStringLiteral("Terminal"), {}, 60},
                                        {QStringLiteral("DATA"), QStringLiteral("Data"), {}, 80},
                                        {QStringLiteral("HORA"), QStringLiteral("Hora"), {}, 70},
                                        {QStringLiteral("USUARIO"), QStringLiteral("Usuário"), {}, 120},
                                    });
    // zebra rows: cream on odd records, menu colour on even ones; the
    // selected row in money green, all in black
    dgConsulta->gridModel()->setRowStyle([](int row, int role) -> QVariant {
        if (role == Qt::BackgroundRole)
            return (row + 1) % 2 == 1 ? CorBGR(0xF0FBFF) : QColor(0xF0, 0xF0, 0xF0);
        if (role == Qt::ForegroundRole)
            return QColor(Qt::black);
        return {};
    });
    QPalette pal = dgConsulta->palette();
    pal.setColor(QPalette::Highlight, CorBGR(0xC0DCC0));
    pal.setColor(QPalette::HighlightedText, Qt::black);
    dgConsulta->setPalette(pal);
    connect(dgConsulta, &DataGrid::titleClicked, this, [this](const QString& campo, int) { tituloClicado(campo); });

    auto* periodo = new QGroupBox(QStringLiteral("Período"), this);
    periodo->setObjectName(QStringLiteral("GbPeriodo"));
    DtaIni = new CampoData(periodo);
    DtaIni->setObjectName(QStringLiteral("DtaIni"));
    DtaFim = new CampoData(periodo);
    DtaFim->setObjectName(QStringLiteral("DtaFim"));
    btPesquisa = new QToolButton(periodo);
    btPesquisa->setObjectName(QStringLiteral("btPesquisa"));
    btPesquisa->setAutoRaise(true);
    btPesquisa->setText(QStringLiteral("Pesquisar"));
    btPesquisa->setToolTip(QStringLiteral("Pesquisar o período"));
    connect(btPesquisa, &QToolButton::clicked, this, &TFrmConAcesso::btPesquisaClick);
    auto* lp = new QHBoxLayout(periodo);
    lp->addWidget(DtaIni);
    lp->addWidget(new QLabel(QStringLiteral("a"), periodo));
    lp->addWidget(DtaFim);
    lp->addWidget(btPesquisa);

    Pesquisa = new QLabel(QStringLiteral("&Pesquisa"), this);
    Pesquisa->setObjectName(QStringLiteral("Pesquisa"));
    EdPesquisa = new QLineEdit(this);
    EdPesquisa->setObjectName(QStringLiteral("EdPesquisa"));
    Pesquisa->setBuddy(EdPesquisa);
    connect(EdPesquisa, &QLineEdit::textChanged, this, &TFrmConAcesso::EdPesquisaChange);

    auto* pesquisa = new QVBoxLayout;
    pesquisa->addWidget(Pesquisa);
    pesquisa->addWidget(EdPesquisa);
    auto* baixo = new QHBoxLayout;
    baixo->addWidget(periodo);
    baixo->addLayout(pesquisa, 1);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(dgConsulta, 1);
    raiz->addLayout(baixo);

    if (!ColunaPesquisaLog().isEmpty())
        Pesquisa->setText(ColunaPesquisaLog());
}

TFrmConAcesso::~TFrmConAcesso() = default;

void TFrmConAcesso::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (spdsLOG->isOpen())
        return;
    if (parentWidget() == nullptr || !parentWidget()->isVisible()) {
        if (QScreen* s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
    spdsLOG->open();
    verificaIndices();
    const QDate hoje = AgoraSistema().date();
    DtaIni->setDate(QDate(hoje.year(), hoje.month(), 1));
    DtaFim->setDate(hoje);
}

void TFrmConAcesso::verificaIndices()
{
    // a database made before these indexes existed is searched through the
    // period's rows (and without naming an index it lacks)
    indiceData_ = indexesExist(Conexao(), {QStringLiteral("IX_LOG_USUARIO_DATA")});
    indiceHora_ = indexesExist(Conexao(), {QStringLiteral("IX_LOG_HORA_DATA_COD"), QStringLiteral("IX_LOG_HORA_DATA_COD_DESC")});
    // each column's own, as a database may lack some of them (the
    // database's indexes read once)
    QStringList colunas;
    for (const Condicao& c : kCondicoes)
        if (c.porValor)
            colunas << QLatin1String(c.campo);
    const QStringList comIndices = columnsWithIndexes(Conexao(), colunas, [](const QString& coluna) {
        return QStringList{QLatin1String(condicao(coluna)->porValor), QStringLiteral("IX_LOG_USUARIO_DATA")};
    });
    indiceBloco_.clear();
    for (const QString& c : colunas)
        indiceBloco_.insert(c, comIndices.contains(c));
}

void TFrmConAcesso::abrePeriodo()
{
    // a long period is read in order through its index; without it, the
    // server sorts the period whole before the first row comes
    const bool longo = linhasDoPeriodo() >= LimitePeriodoLog;
    CursorEspera espera(CursorEspera::Depois);
    if (longo && !indiceHora_)
        espera.mostra();
    spdsLOG->close();
    spdsLOG->setCommandText(selecaoPeriodo(longo && indiceHora_));
    spdsLOG->setReverseCommandText({});
    // the first sort column, the time of day, does not tell how many rows
    // lie between the list's ends: the keys do
    spdsLOG->setSizeHint(chavesDoPeriodo(QStringLiteral("DtaIni"), QStringLiteral("DtaFim")));
    spdsLOG->setPageParams({}, {});
    spdsLOG->clearParams();
    spdsLOG->setParam(QStringLiteral("DtaIni"), DtaIni->date());
    spdsLOG->setParam(QStringLiteral("DtaFim"), DtaFim->date());
    spdsLOG->open();
}

void TFrmConAcesso::btPesquisaClick()
{
    if (!LePeriodo(DtaIni, DtaFim, kTextosPeriodo, this))
        return;
    abrePeriodo();
}

void TFrmConAcesso::tituloClicado(const QString& campo)
{
    // only a column of this grid can become the search (and sort) column
    if (campo.isEmpty() || spdsLOG->fieldIndex(campo) < 0)
        return;
    DefineColunaPesquisaLog(campo);
    Pesquisa->setText(campo);
    // the period is read as by the search button: a date that is none is
    // told, never sent to the server
    if (LePeriodo(DtaIni, DtaFim, kTextosPeriodo, this))
        abrePeriodo();
}

int TFrmConAcesso::linhasDoPeriodo()
{
    const QPair<QDate, QDate> periodo(DtaIni->date(), DtaFim->date());
    if (periodoContado_ != periodo) {
        // once per period, up to the number that makes the walk by value
        // cheaper than sorting the period's rows: the keys tell about how
        // many rows it holds, and a period that does not seem long is
        // counted
        const QVariantMap datas {{QStringLiteral("DtaI"), periodo.first}, {QStringLiteral("DtaF"), periodo.second}};
        linhasPeriodo_ = 0;
        qint64 chaves = 0;
        try {
            // null (no row from the period's start on) counts as not long
            chaves = queryValue(Conexao(), chavesDoPeriodo(QStringLiteral("DtaI"), QStringLiteral("DtaF")), datas)
                         .toLongLong();
        } catch (const DbError&) {
            chaves = 0;
        }
        try {
            linhasPeriodo_ = chaves >= LimitePeriodoLog
                ? LimitePeriodoLog
                : int(queryValue(Conexao(),
                                 QStringLiteral("Select count(*) from (Select FIRST %1 CODIGO from LOG_USUARIO "
                                                "where DATA >= :DtaI and DATA <= :DtaF order by DATA)")
                                     .arg(LimitePeriodoLog),
                                 datas)
                          .toLongLong());
        } catch (const DbError&) {
            linhasPeriodo_ = 0;
        }
        periodoContado_ = periodo;
    }
    return linhasPeriodo_;
}

void TFrmConAcesso::EdPesquisaChange(const QString& digitado)
{
    // as every search takes a typed text (the parameters below take it so
    // again, unchanged)
    const QString texto = prefixSearchText(digitado);
    if (texto.isEmpty())
        return;
    // nothing to search by until a searchable column title is clicked
    const QString coluna = ColunaPesquisaLog();
    if (SqlPesquisaLog(coluna, texto).isEmpty())
        return;
    const auto periodo = LePeriodo(DtaIni, DtaFim, kTextosPeriodo, this);
    if (!periodo)
        return;
    const QDate ini = periodo->first;
    const QDate fim = periodo->second;
    const ModoPesquisaLog modo
        = EscolhaPesquisaLog(coluna, texto, linhasDoPeriodo(), indiceBloco_.value(coluna.toUpper(), false),
                             int(ini.daysTo(fim)) + 1);
    // a long period's rows read and sorted
    CursorEspera espera(CursorEspera::Depois);
    if (modo == ModoPesquisaLog::Periodo && linhasDoPeriodo() >= LimitePeriodoLog)
        espera.mostra();
    spdsLOG->close();
    spdsLOG->clearParams();
    if (modo == ModoPesquisaLog::PorIndice) {
        spdsLOG->setCommandText(SqlIndicePesquisaLog(coluna, texto));
        spdsLOG->setPageParams({}, {});
        spdsLOG->setReverseCommandText({});
        spdsLOG->setParam(QStringLiteral("PLIT"), LiteralPesquisaLog(texto));
    } else if (modo == ModoPesquisaLog::Periodo) {
        spdsLOG->setCommandText(SqlPesquisaLog(
            coluna, texto, indiceData_ ? QStringLiteral("PLAN SORT (LOG_USUARIO INDEX (IX_LOG_USUARIO_DATA))") : QString()));
        spdsLOG->setPageParams({}, {});
        spdsLOG->setReverseCommandText({});
    } else {
        spdsLOG->setCommandText(SqlBlocoPesquisaLog(coluna, texto, modo));
        spdsLOG->setReverseCommandText(SqlBlocoPesquisaLog(coluna, texto, modo, true));
        spdsLOG->setPageParams(QStringLiteral("PRIMEIRA"), QStringLiteral("ULTIMA"));
        spdsLOG->setParam(QStringLiteral("PLIT"), LiteralPesquisaLog(texto));
    }
    spdsLOG->setParam(QStringLiteral("PCON"), prefixSearch(QString(), QString(), texto).value);
    spdsLOG->setParam(QStringLiteral("DtaI"), ini);
    spdsLOG->setParam(QStringLiteral("DtaF"), fim);
    spdsLOG->open();
}

void TFrmConAcesso::closeEvent(QCloseEvent* e)
{
    spdsLOG->close();
    QDialog::closeEvent(e);
}
