/*
 * Keeps a terminal's cash register and its movements in the database through CaixaRegras. registro
 * reads the terminal's CAIXA row, and estado and jaFechado classify that row by its stored dates.
 * abre and fecha each read the row, store one day's receipt totals through totalizaDia and then
 * rewrite the row, all in one transaction. gravaMovimento and excluiMovimento write or delete one
 * MOV_CAIXA row together with its audit row. totaliza and totalizaPeriodo sum receipts and
 * payments, the latter through a generated EXECUTE BLOCK that mixes per-day rows with raw
 * movements; amounts travel as qint64 cents and become Decimal only at the query boundary.
 */
#include "caixaregras.h"

#include "database.h"
#include "dataset.h"
#include "gravalog.h"
#include "rotinas.h"

#include <algorithm>

namespace {

QDate dataDe(const QVariant& v)
{
    // A null or absent column becomes an invalid QDate, which lida later reads as diaZero.
    return v.isValid() && !v.isNull() ? v.toDate() : QDate();
}

QTime horaDe(const QVariant& v)
{
    return v.isValid() && !v.isNull() ? v.toTime() : QTime();
}

qint64 centavosDe(const QVariant& v)
{
    // Null counts as zero. A Decimal keeps its exact cents; any other value is taken as whole
    // units, so 12 becomes 1200.
    if (!v.isValid() || v.isNull())
        return 0;
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().cents();
    return v.toLongLong() * 100;
}

QVariant dataOuNulo(const QDate& d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}

} // namespace

CaixaRegras::CaixaRegras(int terminal) : terminal_(terminal) {}

QDate CaixaRegras::diaZero()
{
    return QDate(1899, 12, 30);
}

QDate CaixaRegras::hoje()
{
    return AgoraSistema().date();
}

std::optional<RegistroCaixa> CaixaRegras::registro(Transaction* tr) const
{
    // tr may be null, which is the default; a terminal without a CAIXA row gives nullopt.
    Query q(Conexao(), QStringLiteral("Select * from CAIXA where TERMINAL = :PTERMINAL"), tr);
    q.bind(QStringLiteral("PTERMINAL"), terminal_);
    q.exec();
    if (q.isEmpty())
        return std::nullopt;
    RegistroCaixa r;
    r.caixa = q.value(QStringLiteral("CAIXA")).toInt();
    r.terminal = q.value(QStringLiteral("TERMINAL")).toInt();
    r.dataInicial = dataDe(q.value(QStringLiteral("DATA_INICIAL")));
    r.horaInicial = horaDe(q.value(QStringLiteral("HORA_INICIAL")));
    r.dataFinal = dataDe(q.value(QStringLiteral("DATA_FINAL")));
    r.horaFinal = horaDe(q.value(QStringLiteral("HORA_FINAL")));
    r.status = q.value(QStringLiteral("STATUS")).toString();
    return r;
}

EstadoCaixa CaixaRegras::estado(const RegistroCaixa& r, const QDate& hoje)
{
    // No closing date means open. A register never opened has an empty DATA_INICIAL, read as
    // diaZero, so it is AbertoAnterior unless today is that day.
    if (!r.dataFinal.isValid())
        return lida(r.dataInicial) == hoje ? EstadoCaixa::AbertoHoje : EstadoCaixa::AbertoAnterior;
    // Closed only when the closing day equals the opening day read through lida. fecha writes
    // exactly that value, so a register closed without ever being opened has DATA_FINAL equal to
    // diaZero and lands in FechadoAnterior; any other DATA_FINAL is Irregular.
    if (r.dataFinal == lida(r.dataInicial))
        return r.dataFinal == hoje ? EstadoCaixa::FechadoHoje : EstadoCaixa::FechadoAnterior;
    return EstadoCaixa::Irregular;
}

bool CaixaRegras::jaFechado(const RegistroCaixa& r, const QDate& hoje)
{
    // When both dates are empty, each side reads as diaZero and the register counts as closed. An
    // irregular row counts as closed only when its DATA_FINAL is today.
    return lida(r.dataFinal) == lida(r.dataInicial) || lida(r.dataFinal) == hoje;
}

QDate CaixaRegras::diaTotaisAbertura(const RegistroCaixa& r, const QDate& diaMovimento)
{
    // Example: a register closed on day D and now being reopened stores the totals of D. With
    // DATA_FINAL empty the displayed day is used instead, read through lida, so an invalid day
    // becomes diaZero.
    return r.dataFinal.isValid() ? r.dataFinal : lida(diaMovimento);
}

QDate CaixaRegras::diaTotaisFechamento(const RegistroCaixa& r, const QDate& diaMovimento)
{
    // Preference order: the stored closing day, then the opening day, then the displayed day. For
    // a register that is normally open, DATA_FINAL is empty, so the opening day is used.
    if (r.dataFinal.isValid())
        return r.dataFinal;
    return r.dataInicial.isValid() ? r.dataInicial : lida(diaMovimento);
}

ResultadoTotais CaixaRegras::totalizaDia(const QDate& dia, Transaction& tr) const
{
    ResultadoTotais res;
    // Sums the day's receipts (TIPO 'R') of every terminal per form. The join on the description
    // drops receipts whose FORMA text matches no FORMA_PAGTO row, and the ORDER BY gives gravados
    // its order.
    Query soma(Conexao(),
               QStringLiteral("Select Ta.FORMA, Tb.CODIGO, SUM(Ta.VALOR) as Total From MOV_CAIXA as Ta, "
                              "Forma_Pagto as Tb where ta.DATA_MOV = :pData and Ta.FORMA = Tb.DESCRICAO and "
                              "ta.TIPO = 'R' GROUP BY ta.FORMA, tb.CODIGO order by ta.FORMA"),
               &tr);
    soma.bind(QStringLiteral("pData"), dia);
    soma.exec();
    for (int i = 0; i < soma.rowCount(); ++i) {
        TotalForma t;
        t.descricao = soma.value(QStringLiteral("FORMA"), i).toString();
        t.forma = soma.value(QStringLiteral("CODIGO"), i).toInt();
        t.valor = centavosDe(soma.value(QStringLiteral("TOTAL"), i));

        // A total already stored for this day, form and terminal is counted in existentes and left
        // untouched, so totalling the same day twice writes nothing the second time.
        Query existe(Conexao(),
                     QStringLiteral("Select * from TOT_MOVTO where DATA_MOVTO = :pData and FORMA = :pForma and "
                                    "TERMINAL = :pTerminal"),
                     &tr);
        existe.bind(QStringLiteral("pData"), dia);
        existe.bind(QStringLiteral("pForma"), t.forma);
        existe.bind(QStringLiteral("pTerminal"), terminal_);
        existe.exec();
        if (!existe.isEmpty()) {
            ++res.existentes;
            continue;
        }
        Query grava(Conexao(),
                    QStringLiteral("INSERT INTO TOT_MOVTO (DATA_MOVTO, FORMA, TERMINAL, VALOR_TOT) "
                                   "VALUES (:DATA, :FORMA, :TERMINAL, :VALOR)"),
                    &tr);
        grava.bind(QStringLiteral("DATA"), dia);
        grava.bind(QStringLiteral("FORMA"), t.forma);
        grava.bind(QStringLiteral("TERMINAL"), terminal_);
        grava.bind(QStringLiteral("VALOR"), QVariant::fromValue(Decimal::fromCents(t.valor)));
        try {
            grava.exec();
            res.gravados.append(t);
        } catch (const DbError& e) {
            // another workstation stored it meanwhile: reported, and the
            // other forms are still totalled
            if (!e.isKeyViolation())
                throw;
            ++res.recusados;
        }
    }
    return res;
}

ResultadoTotais CaixaRegras::abre(const QDate& diaMovimento) const
{
    // made again when another workstation changed the register's row at
    // the same moment
    return RepeteSeConflito([&] {
        // The row is read inside the same transaction and before the UPDATE below empties
        // DATA_FINAL, because diaTotaisAbertura needs the closing day the row still holds.
        Transaction tr(Conexao());
        const std::optional<RegistroCaixa> r = registro(&tr);
        if (!r)
            throw DbError(QStringLiteral("Terminal não possui Caixa"));
        const ResultadoTotais res = totalizaDia(diaTotaisAbertura(*r, diaMovimento), tr);
        const QDateTime agora = AgoraSistema();
        Query q(Conexao(),
                QStringLiteral("UPDATE CAIXA SET DATA_INICIAL = :HOJE, DATA_FINAL = NULL, HORA_INICIAL = :AGORA, "
                               "HORA_FINAL = NULL, STATUS = 'A' WHERE TERMINAL = :PTERMINAL"),
                &tr);
        // Opening date and time come from a single AgoraSistema() call, so both describe the same
        // instant.
        q.bind(QStringLiteral("HOJE"), agora.date());
        q.bind(QStringLiteral("AGORA"), agora.time());
        q.bind(QStringLiteral("PTERMINAL"), terminal_);
        q.exec();
        tr.commit();
        return res;
    });
}

ResultadoTotais CaixaRegras::fecha(const QDate& diaMovimento) const
{
    // made again when another workstation changed the register's row at
    // the same moment
    return RepeteSeConflito([&] {
        Transaction tr(Conexao());
        const std::optional<RegistroCaixa> r = registro(&tr);
        if (!r)
            throw DbError(QStringLiteral("Terminal não possui Caixa"));
        const ResultadoTotais res = totalizaDia(diaTotaisFechamento(*r, diaMovimento), tr);
        Query q(Conexao(),
                QStringLiteral("UPDATE CAIXA SET DATA_FINAL = :DATA_FINAL, HORA_FINAL = :AGORA, STATUS = 'F' "
                               "WHERE TERMINAL = :PTERMINAL"),
                &tr);
        // The closing day is the opening day, not today. A register opened on day D and closed the
        // next morning still gets DATA_FINAL = D, which estado reads as FechadoAnterior; an empty
        // opening day is written as diaZero.
        q.bind(QStringLiteral("DATA_FINAL"), lida(r->dataInicial));
        q.bind(QStringLiteral("AGORA"), AgoraSistema().time());
        q.bind(QStringLiteral("PTERMINAL"), terminal_);
        q.exec();
        tr.commit();
        return res;
    });
}

void CaixaRegras::insereMovimento(const MovimentoCaixa& m, Transaction& tr)
{
    Query q(Conexao(),
            QStringLiteral("INSERT INTO MOV_CAIXA (DATA_MOV, HORA, CAIXA, TERMINAL, USUARIO, TIPO, VALOR, "
                           "HISTORICO, FORMA) VALUES (:DATA_MOV, :HORA, :CAIXA, :TERMINAL, :USUARIO, :TIPO, "
                           ":VALOR, :HISTORICO, :FORMA)"),
            &tr);
    // Empty values (an invalid date or time, an empty user or form) are bound as NULL; tipo and
    // historico are bound as given.
    q.bind(QStringLiteral("DATA_MOV"), dataOuNulo(m.data));
    q.bind(QStringLiteral("HORA"), m.hora.isValid() ? QVariant(m.hora) : QVariant());
    q.bind(QStringLiteral("CAIXA"), m.caixa);
    q.bind(QStringLiteral("TERMINAL"), m.terminal);
    q.bind(QStringLiteral("USUARIO"), m.usuario.isEmpty() ? QVariant() : QVariant(m.usuario));
    q.bind(QStringLiteral("TIPO"), m.tipo);
    q.bind(QStringLiteral("VALOR"), QVariant::fromValue(Decimal::fromCents(m.valor)));
    q.bind(QStringLiteral("HISTORICO"), m.historico);
    q.bind(QStringLiteral("FORMA"), m.forma.isEmpty() ? QVariant() : QVariant(m.forma));
    q.exec();
}

// Another terminal's movement of the same day changes the same day total
// (its trigger): a save or a deletion at the same moment is made again.
bool CaixaRegras::DiaCriadoAoMesmoTempo(const DbError& e)
{
    // Only key violations whose message names MOV_CAIXA_DIA qualify; a duplicate movement key or
    // any other error gives false.
    return e.isKeyViolation() && e.message().contains(QLatin1String("MOV_CAIXA_DIA"));
}

void CaixaRegras::gravaMovimento(const MovimentoCaixa& m, const QString& operacao) const
{
    // commit comes only after both the movement and its audit row are written in the same
    // transaction, so the movement is never committed without its log.
    RepeteSeConflito(
        [&] {
            Transaction tr(Conexao());
            insereMovimento(m, tr);
            GravaLog(operacao, QStringLiteral("Movimento"), valorComoTexto(m.valor), &tr);
            tr.commit();
        },
        DiaCriadoAoMesmoTempo);
}

bool CaixaRegras::excluiMovimento(const MovimentoCaixa& m) const
{
    // Each attempt goes through excluiUmaVez, which opens its own transaction.
    return RepeteSeConflito([&] { return excluiUmaVez(m); }, DiaCriadoAoMesmoTempo);
}

bool CaixaRegras::excluiUmaVez(const MovimentoCaixa& m) const
{
    Transaction tr(Conexao());
    // RETURNING VALOR hands back the amount of the deleted row, so the audit row records what was
    // actually removed, not the value carried by m.
    Query q(Conexao(),
            QStringLiteral("DELETE FROM MOV_CAIXA WHERE DATA_MOV = :DATA_MOV AND HORA = :HORA AND CAIXA = :CAIXA "
                           "AND TERMINAL = :TERMINAL RETURNING VALOR"),
            &tr);
    q.bind(QStringLiteral("DATA_MOV"), m.data);
    q.bind(QStringLiteral("HORA"), m.hora);
    q.bind(QStringLiteral("CAIXA"), m.caixa);
    q.bind(QStringLiteral("TERMINAL"), m.terminal);
    q.exec();
    // No row matched the key: the transaction is rolled back and nothing is logged.
    if (q.rowsAffected() == 0) {
        tr.rollback();
        return false;
    }
    GravaLog(QStringLiteral("EXC"), QStringLiteral("Movimento"), valorComoTexto(centavosDe(q.value(QStringLiteral("VALOR")))),
             &tr);
    tr.commit();
    return true;
}

QStringList CaixaRegras::formasPagamento()
{
    Query q(Conexao(), QStringLiteral("select * from FORMA_PAGTO"));
    q.exec();
    QStringList lista;
    for (int i = 0; i < q.rowCount(); ++i) {
        const QVariant d = q.value(QStringLiteral("DESCRICAO"), i);
        // Descriptions that are null are skipped.
        if (d.isValid() && !d.isNull())
            lista << d.toString();
    }
    // Sorts without regard to case, and breaks ties with the case-sensitive comparison so the
    // order stays fixed: "PIX" sorts before "pix".
    std::sort(lista.begin(), lista.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return lista;
}

QString CaixaRegras::valorComoTexto(qint64 centavos)
{
    // Example: 1250 gives "12" and the fraction "50", chopped to "12,5"; 105 gives "1,05" and
    // keeps its leading zero; 15000 has no fraction and gives "150"; -1250 gives "-12,5".
    const bool negativo = centavos < 0;
    const qint64 abs = negativo ? -centavos : centavos;
    QString texto = QString::number(abs / 100);
    const qint64 frac = abs % 100;
    if (frac != 0) {
        QString f = QStringLiteral("%1").arg(frac, 2, 10, QLatin1Char('0'));
        // At most one zero can trail, because frac is nonzero and below 100.
        if (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        texto += QLatin1Char(',') + f;
    }
    return negativo ? QLatin1Char('-') + texto : texto;
}

TotaisMovimento CaixaRegras::totaliza(const DataSet& movimentos)
{
    TotaisMovimento t;
    // A closed dataset, or one without TIPO or VALOR, gives zero totals.
    if (!movimentos.isOpen())
        return t;
    const int tipo = movimentos.fieldIndex(QStringLiteral("TIPO"));
    const int valor = movimentos.fieldIndex(QStringLiteral("VALOR"));
    if (tipo < 0 || valor < 0)
        return t;
    for (int row = 0; row < movimentos.recordCount(); ++row) {
        const QString tp = movimentos.rawValueAt(row, tipo).toString();
        const qint64 v = centavosDe(movimentos.rawValueAt(row, valor));
        // The comparison is exact: a lowercase "r" or any other type is counted in neither total.
        if (tp == QLatin1String("R"))
            t.recebido += v;
        else if (tp == QLatin1String("P"))
            t.pago += v;
    }
    return t;
}

namespace {

// A sum over the movements of a period, from the day rows and from the
// movements themselves.
struct SomaPeriodo {
    // nome names the output column and, with the prefixes D_ and M_, the two local variables; all
    // three share the SQL type in tipo.
    const char* nome;
    const char* tipo;
    const char* dosDias;       // over MOV_CAIXA_DIA
    const char* dosMovimentos; // over MOV_CAIXA
};

// The day rows come in date order; the days between them (and before the
// first and after the last) that have none are summed from their
// movements, each run of such days with one range of the movements' key.
QString blocoPeriodo(std::initializer_list<SomaPeriodo> somas, const QString& ini = QStringLiteral("DtaIni"),
                     const QString& fim = QStringLiteral("DtaFim"))
{
    // Each list collects one fragment per sum in the order of somas, so the columns of every
    // SELECT line up with their INTO variables.
    QStringList saidas, zeros, deDias, doDia, deMovimentos, doMovimento, declara, somaDia, somaMov;
    for (const SomaPeriodo& c : somas) {
        const QString n = QLatin1String(c.nome);
        saidas << n + QLatin1Char(' ') + QLatin1String(c.tipo);
        zeros << QStringLiteral("  %1 = 0;\n").arg(n);
        declara << QStringLiteral("DECLARE D_%1 %2;\nDECLARE M_%1 %2;\n").arg(n, QLatin1String(c.tipo));
        deDias << QLatin1String(c.dosDias);
        doDia << QStringLiteral("D_") + n;
        deMovimentos << QLatin1String(c.dosMovimentos);
        doMovimento << QStringLiteral("M_") + n;
        somaDia << QStringLiteral("    %1 = %1 + D_%1;\n").arg(n);
        somaMov << QStringLiteral("      %1 = %1 + M_%1;\n").arg(n);
    }
    // Template that sums raw movements from DE onward; %1 is the upper bound, "< :D" inside the
    // loop and "<= :DF" after it.
    const QString movimentos = QStringLiteral("SELECT ") + deMovimentos.join(QStringLiteral(", "))
        + QStringLiteral(" FROM MOV_CAIXA\n        WHERE DATA_MOV >= :DE AND DATA_MOV %1 INTO ")
        + doMovimento.join(QStringLiteral(", ")) + QStringLiteral(";\n");
    // DE is the first day not yet summed. Example with DI = day 1, DF = day 5 and day rows for
    // days 2 and 4: row 2 sums the movements of day 1, adds row 2, and sets DE to 3; row 4 sums
    // day 3, adds row 4, and sets DE to 5; after the loop, day 5 comes from its movements. GROUP
    // BY folds several day rows of one date into one.
    return QStringLiteral("EXECUTE BLOCK (DI DATE = :%1, DF DATE = :%2)\n").arg(ini, fim)
        + QStringLiteral("RETURNS (") + saidas.join(QStringLiteral(", ")) + QStringLiteral(")\nAS\n")
        + QStringLiteral("DECLARE D DATE;\nDECLARE DE DATE;\n") + declara.join(QString())
        + QStringLiteral("BEGIN\n") + zeros.join(QString()) + QStringLiteral("  DE = DI;\n")
        + QStringLiteral("  FOR SELECT DATA_MOV, ") + deDias.join(QStringLiteral(", "))
        + QStringLiteral(" FROM MOV_CAIXA_DIA\n"
                         "      WHERE DATA_MOV >= :DI AND DATA_MOV <= :DF GROUP BY DATA_MOV ORDER BY DATA_MOV\n"
                         "      INTO D, ")
        + doDia.join(QStringLiteral(", "))
        + QStringLiteral(" DO\n  BEGIN\n    IF (D > DE) THEN\n    BEGIN\n      ")
        + movimentos.arg(QStringLiteral("< :D")) + somaMov.join(QString()) + QStringLiteral("    END\n")
        + somaDia.join(QString()) + QStringLiteral("    DE = DATEADD(1 DAY TO D);\n  END\n")
        + QStringLiteral("  IF (DE <= DF) THEN\n  BEGIN\n      ") + movimentos.arg(QStringLiteral("<= :DF"))
        + somaMov.join(QString()) + QStringLiteral("  END\n  SUSPEND;\nEND");
}

} // namespace

QString CaixaRegras::sqlTotaisPeriodo()
{
    // COALESCE turns the SUM over an empty range into 0, so adding the M_ variables never turns a
    // running total null.
    return blocoPeriodo({{"RECEBIDO", "NUMERIC(18,2)", "SUM(RECEBIDO)", "COALESCE(SUM(IIF(TIPO = 'R', VALOR, 0)), 0)"},
                         {"PAGO", "NUMERIC(18,2)", "SUM(PAGO)", "COALESCE(SUM(IIF(TIPO = 'P', VALOR, 0)), 0)"}});
}

QString CaixaRegras::sqlQuantidadePeriodo(const QString& ini, const QString& fim)
{
    // COUNT(*) is already 0 over an empty range, so no COALESCE is needed.
    return blocoPeriodo({{"QTD", "BIGINT", "SUM(QTD)", "COUNT(*)"}}, ini, fim);
}

TotaisMovimento CaixaRegras::totalizaPeriodo(const QDate& inicial, const QDate& final)
{
    TotaisMovimento t;
    // An invalid date, or a final day before inicial, returns zero totals without querying.
    if (!inicial.isValid() || !final.isValid() || final < inicial)
        return t;
    Query q(Conexao(), sqlTotaisPeriodo());
    q.bind(QStringLiteral("DtaIni"), inicial);
    q.bind(QStringLiteral("DtaFim"), final);
    q.exec();
    if (!q.isEmpty()) {
        t.recebido = centavosDe(q.value(QStringLiteral("RECEBIDO")));
        t.pago = centavosDe(q.value(QStringLiteral("PAGO")));
    }
    return t;
}
