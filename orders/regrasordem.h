#pragma once
// Rules of the service order that need no screen: the warranty window of a
// returning device, the date typing aid, cutting texts to their columns, the
// order number reservation and the keyed moves between orders.

#include <QDate>
#include <QString>
#include <optional>

class Connection;
class Transaction;

// Days after its solution during which a device that comes back is a
// warranty return.
constexpr int DiasGarantia = 90;

// True when a device solved on `solucao` and back on `hoje` is still within
// the warranty window (exactly 90 days is; 91 is not).  No solution date
// counts as very old.
bool RetornoEmGarantia(const QDate& solucao, const QDate& hoje);

// `texto` cut to `tamanho` characters as a text column counts them (no cut
// when tamanho <= 0).
QString CortaTexto(const QString& texto, int tamanho);

// Reserves the next order number by advancing generator ORDEM_CONT: no two
// workstations ever receive the same number; an abandoned number is a gap.
// The number is always above every order already stored.
int ReservaNumeroOrdem(Connection& conn);

// Order numbers for browsing, read by key (0 when there is none).
int PrimeiraOrdem(Connection& conn);
int UltimaOrdem(Connection& conn);
int OrdemAnterior(Connection& conn, int ordem);
int OrdemSeguinte(Connection& conn, int ordem);

// The earlier order of a serial number with the latest solution date (an
// order without a solution date only when no other has one), leaving out
// order `exceto`.
struct OrdemDaSerie {
    int ordem = 0;
    QDate solucao;
};
std::optional<OrdemDaSerie> UltimaOrdemDaSerie(Connection& conn, const QString& serie, int exceto);
