#pragma once
// Typing aids of the data-entry edits: the separators of telephones, CPF,
// CNPJ, postal codes and dates are inserted while the user types (see
// SeparadorDigitacao), and Enter moves to the next control.

#include "validadores.h"

#include <functional>

class QEvent;

class QLineEdit;
class QWidget;

// Before each typed character (never Backspace) the separator that
// SeparadorDigitacao(tipo(), text) gives is appended and the caret put at the
// end.  `tipo` is asked at each key, so a CPF/CNPJ edit can follow the person
// type.
void InstalaDigitacao(QLineEdit* edit, std::function<Digitacao()> tipo);
inline void InstalaDigitacao(QLineEdit* edit, Digitacao tipo)
{
    InstalaDigitacao(edit, [tipo] { return tipo; });
}

// Typing in `edit` comes out in upper case.
void MaiusculasAoDigitar(QLineEdit* edit);

// Enter (or the keypad's Enter) in `w` moves the focus to the next control.
void EnterProximoCampo(QWidget* w);

// Enter (or the keypad's Enter) in `w` runs `acao` instead of reaching `w`.
void AoTeclarEnter(QWidget* w, std::function<void()> acao);

// A key press of Enter or of the keypad's Enter.
bool EhTeclaEnter(const QEvent* ev);
bool EhTeclaEnter(int key);
