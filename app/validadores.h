#pragma once
// Document-number checks shared by the forms that take a person's or a
// company's documents: CPF and CNPJ check digits, the postal code (CEP), and
// the separators the edits insert while the user types.
//
// The state registration check lives in platform/inscricaoestadual.h
// (ConsisteInscricaoEstadual).

#include <QString>

// Only the characters 0-9 of `texto`.
QString SoDigitos(const QString& texto);

// CPF: "999.999.999-99" or eleven digits.  Any other shape is invalid.
bool ValidaCPF(const QString& cpf);
// CNPJ: "99.999.999/9999-99" or fourteen digits.  Any other shape is invalid.
bool ValidaCNPJ(const QString& cnpj);

// Postal code: keeps the digits; with exactly eight the result is
// "99.999-999", otherwise it is empty (invalid code).
QString FormataCEP(const QString& cep);

// Typing aids: the separator to append to `textoAtual` before the next typed
// character is inserted ("" when none).  Telephones "(" ")" "-" at lengths 0,
// 3, 8; CPF "." "." "-" at 3, 7, 11; CNPJ "." "." "/" "-" at 2, 6, 10, 15;
// CEP "." "-" at 2, 6; dates "/" at 2 and 5; Nenhuma never.
enum class Digitacao { Telefone, CPF, CNPJ, CEP, Data, Nenhuma };
QString SeparadorDigitacao(Digitacao tipo, const QString& textoAtual);
