#pragma once
// Rules of the order closing that need no screen: the discount given by
// percent or by value with its 10 % limit for users, the settlement made
// before saving, and the database work of the closing (item lines with their
// stock check, the order total summed from its lines, the closing and its
// cash receipt in one transaction).
//
// Every amount is exact: money in cents, percents as exact fractions.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class Transaction;

// The labour line of every order being closed.
inline const QString CodigoMaoDeObra = QStringLiteral("99999999");
inline const QString DescricaoMaoDeObra = QStringLiteral("Mão de Obra");

// Highest discount, in percent, a user other than the manager may give.
constexpr int LimiteDescontoUsuario = 10;

// A percent kept as the exact fraction num / den (den > 0): a typed percent
// is num hundredths over 100, a percent derived from a value is
// value * 100 / total, so that taking it back to money gives the value again.
struct Percentual {
    qint64 num = 0;
    qint64 den = 1;

    static Percentual centesimos(qint64 c) { return {c, 100}; }
    // `valor` cents of `total` cents (total != 0).
    static Percentual deValor(qint64 valor, qint64 total) { return {valor * 100, total}; }

    bool zero() const { return num == 0; }
    bool positivo() const { return (num > 0) == (den > 0) && num != 0; }
    // Strictly above `inteiro` percent.
    bool acimaDe(int inteiro) const;
    // Rounded to hundredths of a percent, halves to the even neighbour.
    qint64 emCentesimos() const;
    // `total` cents times this percent, rounded to cents, halves to even.
    qint64 aplicaEm(qint64 total) const;
};

// `a / b` rounded to the nearest integer, halves to the even neighbour (b != 0);
// a quotient beyond 64 bits gives the largest magnitude of its sign.
qint64 DivideArredonda(__int128 a, __int128 b);

// Plain number text with decimal comma and no trailing zeros ("12,5", "150",
// "0"), of `unscaled` with `scale` decimals.
QString TextoSimples(qint64 unscaled, int scale = 2);

// The discount of the order being closed.  It mirrors the two discount
// edits: the one being typed drives and the other one and the net total
// follow; Enter and the settlement apply the limits.
class DescontoOS {
public:
    enum class Veredito {
        Aceito,
        SemAutorizacao, // above 10 % and the user is not the manager
        MaiorQueTotal,  // the amount received would be negative
    };

    // A new order on screen: nothing typed, total of its lines.
    void inicia(qint64 total);
    // The total changed (a line saved or removed).
    void defineTotal(qint64 total) { total_ = total; }
    qint64 total() const { return total_; }

    // Typing in the percent edit (while it drives): empty counts as no
    // percent; with a total the value follows.  False when the text is not
    // a number (nothing changes then).
    bool digitaPercentual(const QString& texto);
    // Typing in the value edit (while it drives): with a total the percent
    // follows.
    bool digitaValor(const QString& texto);

    // Each variable alone, as typing does while the order total is zero.
    void definePercentual(const Percentual& p);
    void defineValor(qint64 centavos);

    // The limits on the discount as it stands.
    Veredito confere(bool gerente) const;
    // The settlement made before the discount is saved.  Nothing typed since
    // the order was called up: the stored discount is taken (its value when
    // the stored percent is the one that value shows on the current total,
    // else the percent, else the value).  Then the percent decides when
    // there is one, else the value; the other follows and the limits are
    // applied.  A refusal clears the discount.
    Veredito liquida(qint64 descPerGravado, qint64 valorDescGravado, bool gerente);
    // Both edits cleared.
    void zera();

    const Percentual& percentual() const { return perc_; }
    qint64 valor() const { return valor_; }
    bool digitado() const { return digitado_; }
    // What is stored: DESCPER in hundredths, VALORDESC in cents.
    qint64 descPer() const { return perc_.emCentesimos(); }
    qint64 liquido() const { return total_ - valor_; }

    // Texts of the edits: the percent as plain text, the value and the net
    // total as "###,##0.00"; empty while the discount is beyond what the
    // columns hold.
    QString textoPercentual() const;
    QString textoValor() const;
    QString textoLiquido() const;

private:
    qint64 total_ = 0;
    Percentual perc_;
    qint64 valor_ = 0;
    bool digitado_ = false;
};

// ---------------------------------------------------------------- database

struct ItemOS {
    QString codigo;     // CODPRODUTO
    QString descricao;  // DESCPRODUTO
    qint64 valorUni = 0;   // cents
    qint64 quantidade = 0; // hundredths
    qint64 valorTotal = 0; // cents

    bool maoDeObra() const { return codigo == CodigoMaoDeObra; }
    // Unit value times quantity, rounded to cents (halves to even).
    static qint64 totalDe(qint64 valorUni, qint64 quantidade);
};

struct OrdemFechamento {
    int ordem = 0;
    int cliente = 0;
    bool concluida = false; // CONCLUIDO = "SIM"
    qint64 valorTot = 0;    // as stored
    qint64 descPer = 0;     // hundredths
    qint64 valorDesc = 0;   // cents
    qint64 valorOrca = 0;   // budget, cents
    QList<ItemOS> itens;

    // Sum of the lines: the order's total.
    qint64 somaItens() const;
    const ItemOS* maoDeObra() const;
    qint64 totalMaoDeObra() const;
};

struct ProdutoOS {
    QString codigo;
    QString descricao;
    qint64 preco = 0;   // cents
    qint64 estoque = 0; // thousandths
};

struct ClienteOS {
    QString nome, endereco, bairro, telefone1, telefone2;
};

// Where a receipt goes and who takes it.
struct Recebimento {
    int terminal = 0;
    QString usuario;
    QDateTime quando;
    QString forma; // FORMA_PAGTO.DESCRICAO, empty for none
};

class FechamentoOS {
public:
    enum class Resultado {
        Gravado,
        OrdemFechada,     // concluded (or gone) meanwhile: nothing written
        Duplicado,        // the product is already on the order
        EstoqueInsuficiente,
        MaiorQueTotal,    // the discount is above the order's total
        TotalGrandeDemais, // the lines would sum to more than the order's total holds
    };

    static std::optional<OrdemFechamento> carrega(int ordem);
    // The product with exactly this code.
    static std::optional<ProdutoOS> produto(const QString& codigo);
    static std::optional<ClienteOS> cliente(int codigo);

    // True when the stock covers `quantidade` hundredths more.
    static bool estoqueCobre(const ProdutoOS& p, qint64 quantidade);

    // How a line is saved: from the quantity edit (a product with its own
    // price: no stock check), or from the unit-value edit or Salvar (the
    // labour, or a product priced on the spot: a product is checked against
    // the stock).
    enum class Origem { Quantidade, ValorUnitario };

    // Stores one line of an open order and sums the order's lines into
    // VALORTOT, in one transaction (nothing, when that sum is more than
    // VALORTOT holds).  A product line saved from the unit
    // value is checked against the stock (the stock is never decreased).
    // The description is cut to its column.
    static Resultado gravaItem(int ordem, const ItemOS& item, Origem origem);
    // Sums the lines of an open order into VALORTOT.
    static Resultado ressoma(int ordem);
    // Saves the discount of an open order (it stays open).
    static Resultado gravaDesconto(int ordem, qint64 descPer, qint64 valorDesc);
    // Closes an open order: CONCLUIDO "SIM", DATASOLUCAO, the discount and
    // VALORTOT summed from the lines, and its receipt row in MOV_CAIXA
    // (value = lines - discount, into the register of the terminal or 0),
    // all in one transaction.  `recebido` gets the receipt's value.  An
    // order another workstation is closing at the same moment is waited for
    // and then found concluded (OrdemFechada).
    static Resultado fecha(int ordem, qint64 descPer, qint64 valorDesc, const Recebimento& r,
                           qint64* recebido = nullptr);
    // History text of the receipt of an order.
    static QString historicoRecibo(int ordem);
    // CAIXA of the terminal's register, nullopt when it has none.
    static std::optional<int> caixaDoTerminal(int terminal, Transaction* tr = nullptr);

private:
    static bool ressomaAberta(int ordem, Transaction& tr);
    // The order summed again while still open, and its total in `total`;
    // what refuses the discount `valorDesc` instead (the order closed, or
    // the discount over the total).
    static std::optional<Resultado> totalParaDesconto(int ordem, qint64 valorDesc, Transaction& tr, qint64& total);
    static Resultado fechaUmaVez(int ordem, qint64 descPer, qint64 valorDesc, const Recebimento& r,
                                 qint64* recebido);
};
