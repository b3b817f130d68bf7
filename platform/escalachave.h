#pragma once
// Values of a list's sort column placed on a line: how far apart two values
// lie (the rows a stretch of the list holds, told from the rows read around
// it), and the value lying at a point between two others (where to start
// reading a long list far from both its ends).  Numbers, dates and times
// are placed as they are; a text by its characters after the beginning all
// the list's values share, in the order of their codes (the order of the
// database's default collation), as digits of a number in the base of the
// characters seen in the values read.

#include <QString>
#include <QVariant>
#include <optional>

class EscalaChave {
public:
    // The scale of the values between `primeiro` and `ultimo` (the list's
    // first and last values, in either order); none when either is null or
    // of a kind without such an order.  The characters of a text are
    // placed among those of the two and of `amostras` (other values read).
    static std::optional<EscalaChave> entre(const QVariant& primeiro, const QVariant& ultimo,
                                            const QVariantList& amostras = {});

    // Where `v` lies (a value of the same kind, between the two).
    double posicao(const QVariant& v) const;
    // Texts are placed by their characters: far from evenly (names crowd
    // at some letters), so the rows between two texts are not told by how
    // far apart they lie.
    bool texto() const { return tipo_ == Tipo::Texto; }
    // A value lying at `p` (of the same kind); a text is cut to
    // `tamanhoMaximo` characters when that is above 0.
    QVariant valor(double p, int tamanhoMaximo = 0) const;

private:
    enum class Tipo { Inteiro, Decimal, Real, Data, DataHora, Hora, Texto };
    Tipo tipo_ = Tipo::Inteiro;
    int escala_ = 0;    // decimals of a Decimal
    QString prefixo_;   // the beginning every text between the two shares
    char32_t menor_ = 0; // the lowest character after it (a digit's 1)
    int base_ = 2;      // characters seen + 1 (0 is the text's end)
    int digitos_ = 1;   // characters placed
};
