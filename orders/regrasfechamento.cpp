/*
 * Closing rules for a service order, kept as exact integers: money in cents, quantities in
 * hundredths, stock in thousandths, percents as fractions, with every division rounded half to
 * even in 128 bits. DescontoOS keeps the discount percent and the discount value in step and
 * settles them against limits before saving. FechamentoOS loads an order, its lines, products and
 * client, and makes each write in a fresh transaction that RepeteSeConflito runs again on
 * conflict. Each write starts by summing the lines into VALORTOT with an update that only matches
 * an open order, so that step also detects an order that was closed or removed.
 */
#include "regrasfechamento.h"

#include "campovalor.h"

#include "caixaregras.h"
#include "database.h"
#include "formatos.h"
#include "itensordem.h"
#include "regrasordem.h"
#include "rotinas.h"

#include <limits>

namespace {

// A null or invalid value gives 0; a Decimal is rescaled, and any other value is read as an
// integer and multiplied by 10^scale, so 12 with scale 2 gives 1200.
qint64 centavosDe(const QVariant& v, int scale = 2)
{
    if (!v.isValid() || v.isNull())
        return 0;
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().rescaled(scale);
    qint64 f = 1;
    for (int i = 0; i < scale; ++i)
        f *= 10;
    return v.toLongLong() * f;
}

QVariant dinheiro(qint64 centavos)
{
    return QVariant::fromValue(Decimal::fromCents(centavos));
}

// Sums the lines into VALORTOT of an order that is still open.
const QString kRessoma = QStringLiteral(
    "UPDATE ORDEM SET VALORTOT = (SELECT COALESCE(SUM(VALORTOTAL), 0) FROM ORDEMDET WHERE CODORDEM = :ORDEM) "
    "WHERE ORDEM = :ORDEM AND CONCLUIDO IS DISTINCT FROM 'SIM'");

} // namespace

// ---------------------------------------------------------------- numbers

qint64 DivideArredonda(__int128 a, __int128 b)
{
    // The divisor is made positive so that the remainder test below only ever compares positive
    // numbers.
    if (b < 0) {
        a = -a;
        b = -b;
    }
    // Rounding works on the magnitude and the sign is put back at the end, so -2.5 rounds like 2.5
    // to -2.
    const bool negativo = a < 0;
    if (negativo)
        a = -a;
    __int128 q = a / b;
    const __int128 r = a % b;
    // Halves go to the even quotient: 5/2 gives q 2 with r*2 == b, and 2 is even, so it stays 2;
    // 15/10 gives q 1, which is odd, so it becomes 2.
    if (r * 2 > b || (r * 2 == b && (q % 2) != 0))
        ++q;
    // a quotient beyond 64 bits (a percent of trillions on a large order)
    // keeps its sign at the largest magnitude: a value every limit refuses,
    // never one wrapped round into another
    constexpr __int128 maior = std::numeric_limits<qint64>::max();
    if (q > maior)
        q = maior;
    return qint64(negativo ? -q : q);
}

QString TextoSimples(qint64 unscaled, int scale)
{
    const bool negativo = unscaled < 0;
    // With 1250 and scale 2 the whole part is 12 and the remainder 50, which becomes "5" once
    // trailing zeros are cut, giving "12,5"; 15000 gives "150".
    quint64 abs = negativo ? quint64(-unscaled) : quint64(unscaled);
    quint64 f = 1;
    for (int i = 0; i < scale; ++i)
        f *= 10;
    QString texto = QString::number(abs / f);
    if (scale > 0 && abs % f != 0) {
        // Zero-padded to `scale` digits, so a remainder of 5 at scale 2 reads "05", not "5".
        QString frac = QStringLiteral("%1").arg(abs % f, scale, 10, QLatin1Char('0'));
        while (frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
        texto += QLatin1Char(',') + frac;
    }
    return negativo ? QLatin1Char('-') + texto : texto;
}

bool Percentual::acimaDe(int inteiro) const
{
    // num / den > inteiro, with den > 0
    return __int128(den > 0 ? num : -num) > __int128(inteiro) * (den > 0 ? den : -den);
}

qint64 Percentual::emCentesimos() const
{
    // deValor(10000, 30000) is 1000000/30000; times 100 this is 3333.33, which rounds to 3333
    // hundredths, or 33,33 %.
    return DivideArredonda(__int128(num) * 100, den);
}

qint64 Percentual::aplicaEm(qint64 total) const
{
    // For a percent made by deValor, total * valor * 100 / (total * 100) gives the value back
    // exactly; centesimos(1250) on 10000 cents gives 1250 cents.
    return DivideArredonda(__int128(total) * num, __int128(den) * 100);
}

// ---------------------------------------------------------------- discount

void DescontoOS::inicia(qint64 total)
{
    total_ = total;
    perc_ = {};
    valor_ = 0;
    digitado_ = false;
}

bool DescontoOS::digitaPercentual(const QString& texto)
{
    const QString t = texto.trimmed();
    // Empty text clears only the percent; the value keeps what it had.
    if (t.isEmpty()) {
        perc_ = {};
        digitado_ = true;
        return true;
    }
    // An unreadable number returns false with the percent, the value and the typed flag unchanged.
    const std::optional<qint64> c = LeValor(t, RegraDinheiro(QStringLiteral("DESCPER")));
    if (!c)
        return false;
    digitado_ = true;
    perc_ = Percentual::centesimos(*c);
    // With a total of zero only the percent moves, since there is nothing to take a value from.
    if (total_ != 0)
        valor_ = perc_.aplicaEm(total_);
    return true;
}

bool DescontoOS::digitaValor(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty()) {
        valor_ = 0;
        digitado_ = true;
        return true;
    }
    const std::optional<qint64> c = LeValor(t, RegraDinheiro(QStringLiteral("VALORDESC")));
    if (!c)
        return false;
    digitado_ = true;
    valor_ = *c;
    // The percent is kept as the exact fraction of the typed value, so a later aplicaEm gives the
    // same cents again.
    if (total_ != 0)
        perc_ = Percentual::deValor(valor_, total_);
    return true;
}

void DescontoOS::definePercentual(const Percentual& p)
{
    perc_ = p;
    digitado_ = true;
}

void DescontoOS::defineValor(qint64 centavos)
{
    valor_ = centavos;
    digitado_ = true;
}

DescontoOS::Veredito DescontoOS::confere(bool gerente) const
{
    // The authorization check comes first: a discount both over 10 % and over the total reports
    // SemAutorizacao; the percent is checked even when the total is zero.
    if (!gerente && perc_.acimaDe(LimiteDescontoUsuario))
        return Veredito::SemAutorizacao;
    if (valor_ > total_)
        return Veredito::MaiorQueTotal;
    return Veredito::Aceito;
}

DescontoOS::Veredito DescontoOS::liquida(qint64 descPerGravado, qint64 valorDescGravado, bool gerente)
{
    // The stored discount is loaded only when nothing was typed since inicia and both sides are
    // still empty.
    if (!digitado_ && perc_.zero() && valor_ == 0) {
        // Example: on a total of 30000, a stored 10000 with 3333 hundredths matches, because 10000
        // of 30000 rounds to 3333; keeping 10000 avoids the 9999 that 33,33 % would give.
        if (descPerGravado > 0 && valorDescGravado > 0 && total_ != 0
            && Percentual::deValor(valorDescGravado, total_).emCentesimos() == descPerGravado) {
            // the stored value is the one its stored percent stands for on
            // this total: taken as it is, not re-derived from the rounded
            // percent
            valor_ = valorDescGravado;
            perc_ = Percentual::deValor(valor_, total_);
        } else if (descPerGravado > 0) {
            perc_ = Percentual::centesimos(descPerGravado);
        } else if (valorDescGravado > 0) {
            valor_ = valorDescGravado;
        }
    }
    // The percent decides whenever it is positive; a percent from deValor gives back its value
    // exactly, so a value kept above survives this step.
    if (total_ != 0 && perc_.positivo())
        valor_ = perc_.aplicaEm(total_);
    else if (total_ != 0 && valor_ > 0)
        perc_ = Percentual::deValor(valor_, total_);
    const Veredito v = confere(gerente);
    if (v != Veredito::Aceito)
        zera();
    return v;
}

void DescontoOS::zera()
{
    perc_ = {};
    valor_ = 0;
    digitado_ = true;
}

// A discount no NUMERIC(15,2) column can hold (a percent of trillions) shows
// nothing: it is refused as more than the order at Enter, never shown as
// another amount.
QString DescontoOS::textoPercentual() const
{
    return TotalNaColuna(descPer()) ? TextoSimples(descPer(), 2) : QString();
}

QString DescontoOS::textoValor() const
{
    return TotalNaColuna(valor_) ? formatos::FormatMoney(valor_) : QString();
}

QString DescontoOS::textoLiquido() const
{
    return TotalNaColuna(valor_) ? formatos::FormatMoney(liquido()) : QString();
}

// ---------------------------------------------------------------- lines

qint64 ItemOS::totalDe(qint64 valorUni, qint64 quantidade)
{
    // Quantity is in hundredths: 1050 cents times 250 (2,50 units) is 262500, divided by 100 gives
    // 2625 cents.
    return DivideArredonda(__int128(valorUni) * quantidade, 100);
}

qint64 OrdemFechamento::somaItens() const
{
    qint64 s = 0;
    // Sums the stored line totals as they are; nothing is recomputed from unit value and quantity.
    for (const ItemOS& i : itens)
        s += i.valorTotal;
    return s;
}

const ItemOS* OrdemFechamento::maoDeObra() const
{
    // The first line with the labour code, or null when the order has none.
    for (const ItemOS& i : itens)
        if (i.maoDeObra())
            return &i;
    return nullptr;
}

qint64 OrdemFechamento::totalMaoDeObra() const
{
    const ItemOS* m = maoDeObra();
    return m ? m->valorTotal : 0;
}

// ---------------------------------------------------------------- database

std::optional<OrdemFechamento> FechamentoOS::carrega(int ordem)
{
    // The header and its lines are read under one transaction, committed only once both reads are
    // done.
    Transaction tr(Conexao());
    Query q(Conexao(), QStringLiteral("select * from ORDEM where ORDEM = :ORDEM"), &tr);
    q.bind(QStringLiteral("ORDEM"), ordem);
    q.exec();
    // An unknown order number gives nullopt before any line is read.
    if (q.isEmpty())
        return std::nullopt;
    OrdemFechamento o;
    o.ordem = ordem;
    o.cliente = q.value(QStringLiteral("CLIENTE")).toInt();
    o.concluida = q.value(QStringLiteral("CONCLUIDO")).toString() == QLatin1String("SIM");
    o.valorTot = centavosDe(q.value(QStringLiteral("VALORTOT")));
    o.descPer = centavosDe(q.value(QStringLiteral("DESCPER")));
    o.valorDesc = centavosDe(q.value(QStringLiteral("VALORDESC")));
    o.valorOrca = centavosDe(q.value(QStringLiteral("VALOR_ORCA")));

    Query d(Conexao(), QStringLiteral("select * from ORDEMDET where CODORDEM = :ORDEM order by CODPRODUTO"), &tr);
    d.bind(QStringLiteral("ORDEM"), ordem);
    d.exec();
    // Lines come in CODPRODUTO order; each monetary column goes to cents and QUANTIDADE to
    // hundredths.
    for (int i = 0; i < d.rowCount(); ++i) {
        ItemOS it;
        it.codigo = d.value(QStringLiteral("CODPRODUTO"), i).toString();
        it.descricao = d.value(QStringLiteral("DESCPRODUTO"), i).toString();
        it.valorUni = centavosDe(d.value(QStringLiteral("VALORUNI"), i));
        it.quantidade = centavosDe(d.value(QStringLiteral("QUANTIDADE"), i));
        it.valorTotal = centavosDe(d.value(QStringLiteral("VALORTOTAL"), i));
        o.itens.append(it);
    }
    tr.commit();
    return o;
}

std::optional<ProdutoOS> FechamentoOS::produto(const QString& codigo)
{
    // A blank code looks nothing up; any other code is trimmed before the lookup.
    if (codigo.trimmed().isEmpty())
        return std::nullopt;
    Query q(Conexao(), QStringLiteral("Select * from PRODUTO where CODIGO = :PCOD"));
    q.bind(QStringLiteral("PCOD"), codigo.trimmed());
    q.exec();
    if (q.isEmpty())
        return std::nullopt;
    ProdutoOS p;
    p.codigo = q.value(QStringLiteral("CODIGO")).toString();
    p.descricao = q.value(QStringLiteral("DESCRICAO")).toString();
    p.preco = centavosDe(q.value(QStringLiteral("PRECO")));
    // Stock is read with three decimals, unlike the two used for prices and quantities.
    p.estoque = centavosDe(q.value(QStringLiteral("QUANTIDADE")), 3);
    return p;
}

std::optional<ClienteOS> FechamentoOS::cliente(int codigo)
{
    Query q(Conexao(), QStringLiteral("select * from CLIENTE where CLIENTE = :CLIENTE"));
    q.bind(QStringLiteral("CLIENTE"), codigo);
    q.exec();
    if (q.isEmpty())
        return std::nullopt;
    return ClienteOS{q.value(QStringLiteral("NOMECLI")).toString(), q.value(QStringLiteral("ENDERECOCLI")).toString(),
                     q.value(QStringLiteral("BAIRROCLI")).toString(), q.value(QStringLiteral("TELEFONE01CLI")).toString(),
                     q.value(QStringLiteral("TELEFONE02CLI")).toString()};
}

bool FechamentoOS::estoqueCobre(const ProdutoOS& p, qint64 quantidade)
{
    // stock in thousandths, quantity in hundredths
    return p.estoque - quantidade * 10 >= 0;
}

bool FechamentoOS::ressomaAberta(int ordem, Transaction& tr)
{
    Query q(Conexao(), kRessoma, &tr);
    q.bind(QStringLiteral("ORDEM"), ordem);
    q.exec();
    // No row is affected when the order is missing or already concluded, so both cases return
    // false.
    return q.rowsAffected() > 0;
}

std::optional<FechamentoOS::Resultado> FechamentoOS::totalParaDesconto(int ordem, qint64 valorDesc, Transaction& tr,
                                                                        qint64& total)
{
    // The sum is written first, so the total compared below is the one just stored in this
    // transaction.
    if (!ressomaAberta(ordem, tr))
        return Resultado::OrdemFechada;
    total = centavosDe(queryValue(Conexao(), QStringLiteral("select VALORTOT from ORDEM where ORDEM = :ORDEM"),
                                  {{QStringLiteral("ORDEM"), ordem}}, &tr));
    // A discount equal to the total passes; nullopt means the caller goes on with `total` filled.
    if (valorDesc > total)
        return Resultado::MaiorQueTotal;
    return std::nullopt;
}

FechamentoOS::Resultado FechamentoOS::gravaItem(int ordem, const ItemOS& item, Origem origem)
{
    // The stock check runs once, outside the transaction and the retries; a product code not found
    // skips the check.
    if (origem == Origem::ValorUnitario && !item.maoDeObra()) {
        const std::optional<ProdutoOS> p = produto(item.codigo);
        if (p && !estoqueCobre(*p, item.quantidade))
            return Resultado::EstoqueInsuficiente;
    }
    // Each write of the closing form is made again when another
    // workstation's change of the same order met it (the order's total row).
    return RepeteSeConflito([&] {
        // Each attempt opens its own transaction, so a retry starts again from the duplicate
        // check.
        Transaction tr(Conexao());
        Query existe(Conexao(),
                     QStringLiteral("select count(*) from ORDEMDET where CODORDEM = :ORDEM and CODPRODUTO = :PRODUTO"), &tr);
        existe.bind(QStringLiteral("ORDEM"), ordem);
        existe.bind(QStringLiteral("PRODUTO"), item.codigo);
        existe.exec();
        if (existe.value(QStringLiteral("COUNT")).toInt() > 0)
            return Resultado::Duplicado;
        Query q(Conexao(),
                QStringLiteral("INSERT INTO ORDEMDET (CODORDEM, CODPRODUTO, DESCPRODUTO, VALORUNI, VALORTOTAL, QUANTIDADE) "
                               "VALUES (:ORDEM, :PRODUTO, :DESCRICAO, :VALORUNI, :VALORTOTAL, :QUANTIDADE)"),
                &tr);
        q.bind(QStringLiteral("ORDEM"), ordem);
        q.bind(QStringLiteral("PRODUTO"), item.codigo);
        q.bind(QStringLiteral("DESCRICAO"), CortaTexto(item.descricao, 40));
        q.bind(QStringLiteral("VALORUNI"), dinheiro(item.valorUni));
        q.bind(QStringLiteral("VALORTOTAL"), dinheiro(item.valorTotal));
        q.bind(QStringLiteral("QUANTIDADE"), dinheiro(item.quantidade));
        try {
            q.exec();
        } catch (const DbError& e) {
            // A key violation at insert time is the same product added at the same moment
            // elsewhere, reported as a duplicate; any other error propagates.
            if (e.isKeyViolation())
                return Resultado::Duplicado;
            throw;
        }
        // An order closed after the insert returns before commit, so the line is not kept.
        if (!ressomaAberta(ordem, tr))
            return Resultado::OrdemFechada;
        const qint64 total =
            centavosDe(queryValue(Conexao(), QStringLiteral("select VALORTOT from ORDEM where ORDEM = :ORDEM"),
                                  {{QStringLiteral("ORDEM"), ordem}}, &tr));
        if (!TotalNaColuna(total))
            return Resultado::TotalGrandeDemais; // rolled back
        tr.commit();
        return Resultado::Gravado;
    });
}

FechamentoOS::Resultado FechamentoOS::ressoma(int ordem)
{
    return RepeteSeConflito([&] {
        Transaction tr(Conexao());
        // Only the resum is written; OrdemFechada is returned without commit.
        if (!ressomaAberta(ordem, tr))
            return Resultado::OrdemFechada;
        tr.commit();
        return Resultado::Gravado;
    });
}

FechamentoOS::Resultado FechamentoOS::gravaDesconto(int ordem, qint64 descPer, qint64 valorDesc)
{
    return RepeteSeConflito([&] {
        Transaction tr(Conexao());
        qint64 total = 0;
        // A closed order or a discount above the fresh total refuses before the discount columns
        // are touched.
        if (const std::optional<Resultado> recusa = totalParaDesconto(ordem, valorDesc, tr, total))
            return *recusa;
        execSql(Conexao(), QStringLiteral("UPDATE ORDEM SET DESCPER = :DESCPER, VALORDESC = :VALORDESC WHERE ORDEM = :ORDEM"),
                {{QStringLiteral("DESCPER"), dinheiro(descPer)},
                 {QStringLiteral("VALORDESC"), dinheiro(valorDesc)},
                 {QStringLiteral("ORDEM"), ordem}},
                &tr);
        tr.commit();
        return Resultado::Gravado;
    });
}

FechamentoOS::Resultado FechamentoOS::fecha(int ordem, qint64 descPer, qint64 valorDesc, const Recebimento& r,
                                            qint64* recebido)
{
    // Another workstation closing the same order at the same moment makes
    // this transaction's update conflict once that one commits: run again,
    // and the order is then found concluded.
    return RepeteSeConflito([&] { return fechaUmaVez(ordem, descPer, valorDesc, r, recebido); },
                            CaixaRegras::DiaCriadoAoMesmoTempo);
}

FechamentoOS::Resultado FechamentoOS::fechaUmaVez(int ordem, qint64 descPer, qint64 valorDesc, const Recebimento& r,
                                                  qint64* recebido)
{
    Transaction tr(Conexao());
    // the order is taken while still open: a second closing of the same
    // order (here or at another workstation) finds it concluded
    qint64 total = 0;
    if (const std::optional<Resultado> recusa = totalParaDesconto(ordem, valorDesc, tr, total))
        return *recusa;
    // The order is concluded with the receipt's date and the discount, in the same transaction as
    // the resum above.
    execSql(Conexao(),
            QStringLiteral("UPDATE ORDEM SET CONCLUIDO = 'SIM', DATASOLUCAO = :HOJE, DESCPER = :DESCPER, "
                           "VALORDESC = :VALORDESC WHERE ORDEM = :ORDEM"),
            {{QStringLiteral("HOJE"), r.quando.date()},
             {QStringLiteral("DESCPER"), dinheiro(descPer)},
             {QStringLiteral("VALORDESC"), dinheiro(valorDesc)},
             {QStringLiteral("ORDEM"), ordem}},
            &tr);
    MovimentoCaixa m;
    m.data = r.quando.date();
    m.hora = r.quando.time();
    // A terminal without a register record writes register 0.
    m.caixa = caixaDoTerminal(r.terminal, &tr).value_or(0);
    m.terminal = r.terminal;
    m.usuario = r.usuario;
    m.tipo = QStringLiteral("R");
    // The receipt is the fresh total less the discount, for example 15000 - 1500 = 13500 cents.
    m.valor = total - valorDesc;
    m.historico = historicoRecibo(ordem);
    m.forma = r.forma;
    CaixaRegras::insereMovimento(m, tr);
    tr.commit();
    // `recebido` is written only after a successful commit, so a refused or retried attempt leaves
    // it as it was.
    if (recebido)
        *recebido = m.valor;
    return Resultado::Gravado;
}

QString FechamentoOS::historicoRecibo(int ordem)
{
    return QStringLiteral("REF. ORDEM DE SERVIÇO Nº ") + QString::number(ordem);
}

std::optional<int> FechamentoOS::caixaDoTerminal(int terminal, Transaction* tr)
{
    // nullopt when the terminal has no register record; otherwise its CAIXA.
    const std::optional<RegistroCaixa> r = CaixaRegras(terminal).registro(tr);
    if (!r)
        return std::nullopt;
    return r->caixa;
}
