#pragma once
// The cash book of a terminal, without widgets: the register's state read
// from its stored dates, the daily opening and closing with the day's
// receipt totals per payment form (TOT_MOVTO), and the entering and deleting
// of cash movements (MOV_CAIXA) with their audit rows.
//
// "Today" and "now" come from AgoraSistema(), so tests can pin the clock.
// Every amount is exact, in cents.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

class DataSet;
class Transaction;
class DbError;

// The CAIXA row of a terminal.  An invalid date or time is an empty column.
struct RegistroCaixa {
    int caixa = 0;
    int terminal = 0;
    QDate dataInicial; // day of the last opening
    QTime horaInicial;
    QDate dataFinal;   // empty while open; the opening day once closed
    QTime horaFinal;
    QString status;    // "A" open, "F" closed
};

enum class EstadoCaixa {
    AbertoHoje,      // DATA_FINAL empty, DATA_INICIAL today
    AbertoAnterior,  // DATA_FINAL empty, DATA_INICIAL another day (or never used)
    FechadoHoje,     // DATA_FINAL = DATA_INICIAL = today
    FechadoAnterior, // DATA_FINAL = DATA_INICIAL, another day
    Irregular,       // DATA_FINAL set and different from DATA_INICIAL
};

// One MOV_CAIXA row; its key is (data, hora, caixa, terminal).
struct MovimentoCaixa {
    QDate data;
    QTime hora;
    int caixa = 0;
    int terminal = 0;
    QString usuario;
    QString tipo;   // "R" receipt, "P" payment
    qint64 valor = 0; // cents
    QString historico;
    QString forma;  // FORMA_PAGTO.DESCRICAO, empty for none
};

// One stored day total.
struct TotalForma {
    QString descricao; // payment form text of the receipts
    int forma = 0;     // FORMA_PAGTO.CODIGO
    qint64 valor = 0;  // cents
};

// What a day totalling did.
struct ResultadoTotais {
    QList<TotalForma> gravados; // new TOT_MOVTO rows, in the order of the form text
    int existentes = 0;         // totals already stored, left as they were
    int recusados = 0;          // totals refused by the database ("Total Já Registrado")
};

// Receipts, payments and balance of a list of movements.
struct TotaisMovimento {
    qint64 recebido = 0;
    qint64 pago = 0;
    qint64 saldo() const { return recebido - pago; }
};

class CaixaRegras {
public:
    explicit CaixaRegras(int terminal);

    int terminal() const { return terminal_; }

    // The terminal's register as stored now; nullopt when it has none.
    std::optional<RegistroCaixa> registro(Transaction* tr = nullptr) const;

    // The day an empty date stands for in every comparison.
    static QDate diaZero();
    static QDate lida(const QDate& d) { return d.isValid() ? d : diaZero(); }
    static QDate hoje();

    static EstadoCaixa estado(const RegistroCaixa& r, const QDate& hoje);
    // "Fechar Caixa" finds the register closed already.
    static bool jaFechado(const RegistroCaixa& r, const QDate& hoje);

    // Day whose totals an opening stores: the day of the last closing, or
    // the day of the movement on display when the register has none.
    static QDate diaTotaisAbertura(const RegistroCaixa& r, const QDate& diaMovimento);
    // Day whose totals a closing stores: the day the register was opened;
    // the day of the movement on display for a register never opened; the
    // stored closing day for an irregular row.
    static QDate diaTotaisFechamento(const RegistroCaixa& r, const QDate& diaMovimento);

    // Stores, per payment form, the receipts of day `dia` (of every
    // terminal) under this terminal.  A total already stored is left as it
    // is.  Receipts whose form matches no FORMA_PAGTO description are left
    // out.
    ResultadoTotais totalizaDia(const QDate& dia, Transaction& tr) const;

    // Opening: the day totals, then the register opened today; one
    // transaction.  Throws DbError (nothing is written then).
    ResultadoTotais abre(const QDate& diaMovimento) const;
    // Closing (a register left open, or the closing of the day): the day
    // totals, then DATA_FINAL := DATA_INICIAL (the empty date as day zero),
    // HORA_FINAL := now, STATUS := "F"; one transaction.  Throws DbError.
    ResultadoTotais fecha(const QDate& diaMovimento) const;

    // Inserts one MOV_CAIXA row inside the caller's transaction (an order
    // closing writes its receipt this way, together with the order).
    static void insereMovimento(const MovimentoCaixa& m, Transaction& tr);
    // The day's total row of a register, created by two connections at once
    // by their first movements of the day: the one that lost is made again.
    static bool DiaCriadoAoMesmoTempo(const DbError& e);
    // Writes a movement and its audit row ("Movimento", the value as text)
    // in one transaction.  Throws DbError (a key violation when a movement
    // with the same key exists); nothing is written then.
    void gravaMovimento(const MovimentoCaixa& m, const QString& operacao) const;
    // Deletes the movement with the key of `m` and writes its "EXC" audit
    // row with the value deleted, in one transaction.  False when no such
    // movement exists (nothing written).  Throws DbError.
    bool excluiMovimento(const MovimentoCaixa& m) const;

    // Descriptions of every payment form, sorted.
    static QStringList formasPagamento();

    // Value as the audit log records it: plain, decimal comma, no trailing
    // zeros ("12,5", "150").
    static QString valorComoTexto(qint64 centavos);
    // Sums the VALOR of the dataset's rows: "R" into receipts, "P" into
    // payments, other types ignored.
    static TotaisMovimento totaliza(const DataSet& movimentos);
    // Receipts and payments of every movement from `inicial` to `final`
    // (all terminals), exact: the days with rows in MOV_CAIXA_DIA from
    // those rows, the other days from their movements.  An invalid date
    // gives nothing.
    static TotaisMovimento totalizaPeriodo(const QDate& inicial, const QDate& final);
    // The statement of totalizaPeriodo (parameters DtaIni and DtaFim; one
    // row, RECEBIDO and PAGO).
    static QString sqlTotaisPeriodo();
    // How many movements the period holds, the same way (parameters `ini`
    // and `fim`, by default DtaIni and DtaFim; one row, QTD).
    static QString sqlQuantidadePeriodo(const QString& ini = QStringLiteral("DtaIni"),
                                        const QString& fim = QStringLiteral("DtaFim"));

private:
    bool excluiUmaVez(const MovimentoCaixa& m) const;
    int terminal_;
};
