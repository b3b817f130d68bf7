#pragma once
// Amounts of money in Brazilian Portuguese words, upper case, for the
// "(...)" line of a receipt.  The words are joined exactly as the pieces
// come, blanks included, so a result may hold leading, doubled and trailing
// blanks ("CINQÜENTA  CENTAVOS ", " CENTO E CINQÜENTA  REAIS ").

#include <QString>
#include <stdexcept>

// Raised for an amount outside 0,01 .. 4294967295,99.
class ErroFaixaExtenso : public std::range_error {
public:
    explicit ErroFaixaExtenso(const QString& mensagem);
    QString mensagem() const { return mensagem_; }

private:
    QString mensagem_;
};

// Smallest and largest amounts in words, in cents.
constexpr qint64 kMinimoExtenso = 1;
constexpr qint64 kMaximoExtenso = 429496729599;

// A whole number in words; 0 gives the empty text.
QString NumeroExtenso(quint32 n);

// An amount of `centavos` cents in reais and centavos.
// Throws ErroFaixaExtenso outside kMinimoExtenso .. kMaximoExtenso.
QString Extenso(qint64 centavos);

// The same for an amount held as a floating-point number: it is first
// rounded to the nearest cent (halves to the even cent), so that 1,999 reads
// "DOIS REAIS " and never "... CEM CENTAVOS".
QString ExtensoValor(double valor);

// Whether `centavos` can be written in words.
inline bool ExtensoNaFaixa(qint64 centavos) { return centavos >= kMinimoExtenso && centavos <= kMaximoExtenso; }
