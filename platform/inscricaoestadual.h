#pragma once
// State registration (inscrição estadual) checks by the published
// check-digit rules of each of the 27 Brazilian states.
//
// The registration may come with or without its separators ("." "/" "-"
// and blanks are ignored).  "ISENTO" (any case) is accepted for every state.

#include <QString>

enum ResultadoInscricao : int {
    IE_VALIDA = 0,               // valid registration for the state
    IE_INVALIDA = 1,             // wrong shape, length, prefix or check digit
    IE_PARAMETROS_INVALIDOS = 2, // empty registration or unknown state
};

// 0 valid, 1 invalid for `uf`, 2 bad parameters (see ResultadoInscricao).
int ConsisteInscricaoEstadual(const QString& ie, const QString& uf);

// The 27 state codes, sorted.
const QStringList& UnidadesFederativas();

// The registration `ie` (digits, or "P" and twelve digits for a rural
// producer of SP) in the shape its state shows for a number of that length:
// "0000000062521-3" (RO), "7654321-88" (PE), "P-01100424.3/002" (SP).  A
// length no shape of the state has gets the state's usual mask with up to
// four more characters after it; an unknown state gives `ie` unchanged.
QString MascaraInscricaoEstadual(const QString& ie, const QString& uf);
