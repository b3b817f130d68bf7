/*
 * Checks and lays out document numbers. digitosNaForma takes the digits of a text that matches a
 * mask exactly or is the bare digits, and ValidaCPF and ValidaCNPJ run two modulus-11 check digits
 * over them. gruposDe describes each typing shape as groups of digits, each with the separator
 * before it; MaximoDigitos sums the groups and FormataDigitacao fills them with typed digits. The
 * Confere functions turn these checks, the state-registration check and date reading into a
 * Conferencia, which either accepts (sometimes with a reformatted text) or refuses with a message,
 * a caption and a number.
 */
#include "validadores.h"

#include "formatos.h"
#include "inscricaoestadual.h"

#include <QList>

namespace {

bool ehDigito(QChar c)
{
    // Only ASCII 0-9 count, so the arithmetic below can subtract '0' directly.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The digits of `texto` when it has exactly the shape `forma` ('9' a digit,
// any other character itself) or is `forma`'s digits alone; else empty.
QString digitosNaForma(const QString& texto, const QString& forma)
{
    // Outer blanks are ignored, inner ones are not.
    const QString t = texto.trimmed();
    const int nDigitos = int(forma.count(QLatin1Char('9')));
    // With the CPF mask (eleven nines), "12345678901" is returned as is, "123.456.789-01" is
    // checked position by position, and "123456789-01" (twelve characters) gives empty.
    if (t.size() == nDigitos) {
        for (QChar c : t)
            if (!ehDigito(c))
                return {};
        return t;
    }
    if (t.size() != forma.size())
        return {};
    QString out;
    for (int i = 0; i < forma.size(); ++i) {
        if (forma[i] == QLatin1Char('9')) {
            if (!ehDigito(t[i]))
                return {};
            out += t[i];
        } else if (t[i] != forma[i]) {
            return {};
        }
    }
    return out;
}

// Modulus 11 of the tax authority: 11 - (sum mod 11), 10 and 11 becoming 0.
int digitoModulo11(const QString& digitos, const int* pesos, int n)
{
    // The caller must pass at least n characters, all of them digits.
    int soma = 0;
    for (int i = 0; i < n; ++i)
        soma += (digitos[i].unicode() - '0') * pesos[i];
    // Example: "111444777" with weights 10..2 sums to 162; 162 mod 11 is 8, so the digit is 3.
    // Remainders 0 and 1 give 11 and 10, which become 0.
    const int d = 11 - soma % 11;
    return d >= 10 ? 0 : d;
}

} // namespace

QString SoDigitos(const QString& texto)
{
    QString out;
    for (QChar c : texto)
        if (ehDigito(c))
            out += c;
    return out;
}

bool ValidaCPF(const QString& cpf)
{
    const QString d = digitosNaForma(cpf, QStringLiteral("999.999.999-99"));
    if (d.isEmpty())
        return false;
    static const int p1[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int p2[] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    // The second sum includes the first check digit d[9] with weight 2, so both digits must match.
    return digitoModulo11(d, p1, 9) == d[9].unicode() - '0' && digitoModulo11(d, p2, 10) == d[10].unicode() - '0';
}

bool ValidaCNPJ(const QString& cnpj)
{
    const QString d = digitosNaForma(cnpj, QStringLiteral("99.999.999/9999-99"));
    if (d.isEmpty())
        return false;
    // The weights restart at 9 after reaching 2.
    static const int p1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int p2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    return digitoModulo11(d, p1, 12) == d[12].unicode() - '0' && digitoModulo11(d, p2, 13) == d[13].unicode() - '0';
}

QString SemSeparadoresIE(const QString& ie)
{
    QString out;
    for (QChar c : ie)
        if (c != QLatin1Char('.') && c != QLatin1Char('/') && c != QLatin1Char('-') && !c.isSpace())
            out += c;
    return out;
}

QString FormataCEP(const QString& cep)
{
    const QString d = SoDigitos(cep);
    if (d.size() != 8)
        return {};
    // Example: "12345-678" keeps its eight digits and gives "12.345-678".
    return d.left(2) + QLatin1Char('.') + d.mid(2, 3) + QLatin1Char('-') + d.mid(5, 3);
}

namespace {

// The groups of digits of a shape and the separator before each group.
struct Grupo {
    const char* antes;
    int digitos;
};

// nDigitos matters only for Telefone.
QList<Grupo> gruposDe(Digitacao tipo, int nDigitos)
{
    switch (tipo) {
    case Digitacao::Telefone:
        // a mobile's eleventh digit widens the middle group
        return {{"(", 2}, {")", nDigitos > 10 ? 5 : 4}, {"-", 4}};
    case Digitacao::CPF: return {{"", 3}, {".", 3}, {".", 3}, {"-", 2}};
    case Digitacao::CNPJ: return {{"", 2}, {".", 3}, {".", 3}, {"/", 4}, {"-", 2}};
    case Digitacao::CEP: return {{"", 2}, {".", 3}, {"-", 3}};
    case Digitacao::Data: return {{"", 2}, {"/", 2}, {"/", 4}};
    case Digitacao::Nenhuma: break;
    }
    return {};
}

} // namespace

int MaximoDigitos(Digitacao tipo)
{
    // The telephone groups depend on the digit count, and gruposDe(tipo, 0) would give only 10, so
    // the maximum is fixed here.
    if (tipo == Digitacao::Telefone)
        return 11;
    int n = 0;
    for (const Grupo& g : gruposDe(tipo, 0))
        n += g.digitos;
    return n;
}

QString FormataDigitacao(Digitacao tipo, const QString& texto)
{
    if (tipo == Digitacao::Nenhuma)
        return texto;
    const QString d = SoDigitos(texto);
    QString out;
    qsizetype i = 0;
    for (const Grupo& g : gruposDe(tipo, int(d.size()))) {
        // The loop stops before adding a separator with no digit after it. For a telephone, "12"
        // gives "(12", and "123" gives "(12" then ")3".
        if (i >= d.size())
            break;
        out += QLatin1String(g.antes);
        // mid clamps at the end: CPF "1234" gives "123" then ".4".
        out += d.mid(i, g.digitos);
        i += g.digitos;
    }
    // This happens only with more digits than the shape holds. For example, a twelfth telephone
    // digit is appended after the eleven-digit shape.
    if (i < d.size())
        out += d.mid(i);
    return out;
}

Conferencia ConfereCpfCnpj(const QString& texto, const QString& pessoa, QWidget* campoPessoa)
{
    const QString atencao = QStringLiteral("Atenção");
    // An empty text is accepted before the person type is looked at. Any person type other than
    // FISICA or JURIDICA accepts any text.
    if (texto.isEmpty())
        return Conferencia::Aceita();
    if (pessoa.isEmpty())
        return Conferencia::Recusa(QStringLiteral("Campo Tipo Pessoa está em Branco ! ! ! !"), atencao, 48, campoPessoa);
    if (pessoa == QLatin1String("FISICA") && !ValidaCPF(texto))
        return Conferencia::Recusa(QStringLiteral("CPF Está Inválido ! ! ! !"), atencao, 48);
    if (pessoa == QLatin1String("JURIDICA") && !ValidaCNPJ(texto))
        return Conferencia::Recusa(QStringLiteral("CNPJ Está Inválido ! ! ! !"), atencao, 48);
    return Conferencia::Aceita();
}

Conferencia ConfereInscricaoEstadual(const QString& texto, const QString& uf)
{
    if (texto.isEmpty())
        return Conferencia::Aceita();
    const QString ie = SemSeparadoresIE(texto);
    // Because the comparison ignores case and follows separator removal, "isento" and "I-SENTO"
    // are accepted too, without the masked text a valid number gets.
    if (ie.compare(QLatin1String("ISENTO"), Qt::CaseInsensitive) == 0)
        return Conferencia::Aceita(); // an exempt client or company keeps "ISENTO"
    const QString erro = QStringLiteral("Erro");
    switch (ConsisteInscricaoEstadual(ie, uf)) {
    case IE_VALIDA: return Conferencia::Aceita(MascaraInscricaoEstadual(ie, uf));
    case IE_INVALIDA: return Conferencia::Recusa(QStringLiteral("Inscrição Inválida para ") + uf, erro, 16);
    // Any result other than IE_VALIDA and IE_INVALIDA gives the parameters message.
    default: return Conferencia::Recusa(QStringLiteral("Parâmetros Inválidos"), erro, 16);
    }
}

Conferencia ConfereNascimento(const QString& texto, const QDate& hoje)
{
    const formatos::DataDigitada d = formatos::LeDataDigitada(texto, hoje, true);
    if (d.vazia)
        return Conferencia::Aceita();
    // the caption and icon of the form's other refusals at Salvar
    const QString atencao = QStringLiteral("Atenção ! ! ! ");
    if (!d.valida())
        return Conferencia::Recusa(TextoValorInvalido(texto.trimmed(), QStringLiteral("DATANASCIMENTO")), atencao, 16);
    // Both bounds are inclusive: hoje itself and 01/01/1900 are accepted.
    if (d.data > hoje)
        return Conferencia::Recusa(QStringLiteral("Data de Nascimento não pode ser posterior a hoje"), atencao, 16);
    if (d.data < QDate(1900, 1, 1))
        return Conferencia::Recusa(QStringLiteral("Data de Nascimento não pode ser anterior a 01/01/1900"), atencao,
                                   16);
    return Conferencia::Aceita();
}
