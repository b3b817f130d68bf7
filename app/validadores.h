#pragma once
// Document-number checks shared by the forms that take a person's or a
// company's documents: CPF and CNPJ check digits, the postal code (CEP), and
// the shapes the edits keep while the user types.
//
// The state registration check lives in platform/inscricaoestadual.h
// (ConsisteInscricaoEstadual).

#include "databinder.h"

#include <QDate>
#include <QString>

// Only the characters 0-9 of `texto`.
QString SoDigitos(const QString& texto);

// CPF: "999.999.999-99" or eleven digits.  Any other shape is invalid.
bool ValidaCPF(const QString& cpf);
// CNPJ: "99.999.999/9999-99" or fourteen digits.  Any other shape is invalid.
bool ValidaCNPJ(const QString& cnpj);

// A state registration as typed, without the separators users put in it
// (".", "/", "-" and blanks), for the registration check.
QString SemSeparadoresIE(const QString& ie);

// Postal code: keeps the digits; with exactly eight the result is
// "99.999-999", otherwise it is empty (invalid code).
QString FormataCEP(const QString& cep);

// Typing aids.  Each kind of field has its shape: telephones "(99)9999-9999"
// (ten digits) or "(99)99999-9999" (eleven, mobiles); CPF "999.999.999-99";
// CNPJ "99.999.999/9999-99"; CEP "99.999-999"; dates "99/99/9999".
// Nenhuma has no shape.
enum class Digitacao { Telefone, CPF, CNPJ, CEP, Data, Nenhuma };

// How many digits the shape of `tipo` holds (0 for Nenhuma).
int MaximoDigitos(Digitacao tipo);

// The digits of `texto` laid out in the shape of `tipo`, as far as they go:
// each separator stands before the digit that follows it, so a text typed
// digit by digit shows its separators as it grows ("12" and "123" give "(12"
// and "(12)3" for a telephone).  Whatever else `texto` holds (the user's own
// separators, blanks) is left out, so "(19) 3232-4455" and "1932324455" give
// the same.  Digits beyond the shape's are kept at the end, unseparated (the
// edits refuse them before they get there).  Nenhuma returns `texto` as is.
QString FormataDigitacao(Digitacao tipo, const QString& texto);

// ---- the checks of the forms' document and date fields (DataBinder::confere)

// A CPF (person type "FISICA") or CNPJ ("JURIDICA") as typed; with no person
// type chosen the user is sent to `campoPessoa`.  An empty text is accepted.
Conferencia ConfereCpfCnpj(const QString& texto, const QString& pessoa, QWidget* campoPessoa);
// A state registration typed for the state `uf`: accepted and shown in the
// state's shape ("ISENTO" as it stands), or refused with "Inscrição Inválida
// para <uf>" ("Parâmetros Inválidos" with no state).  An empty text is
// accepted.
Conferencia ConfereInscricaoEstadual(const QString& texto, const QString& uf);
// A birth date as typed (a two-digit year in the past): none, or a day from
// 01/01/1900 up to `hoje`; a text that is no date is refused as by the
// column DATANASCIMENTO.
Conferencia ConfereNascimento(const QString& texto, const QDate& hoje);
