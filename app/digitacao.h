#pragma once
// Typing aids of the data-entry edits: the separators of telephones, CPF,
// CNPJ, postal codes and dates are inserted while the user types (see
// FormataDigitacao), and Enter moves to the next control.

#include "validadores.h"

#include <functional>

class QEvent;

class QComboBox;
class QLineEdit;
class QWidget;

// The text of `edit` keeps the shape of `tipo()` (FormataDigitacao) while the
// user types, pastes or deletes: the separators are put in by the edit, the
// ones the user types count for nothing, and more digits than the shape holds
// are refused.  `tipo` is asked at each change, so a CPF/CNPJ edit can follow
// the person type.  A text set by the program is shown as it is.  Install
// after any validator of the edit (it still applies while `tipo` gives
// Nenhuma).
void InstalaDigitacao(QLineEdit* edit, std::function<Digitacao()> tipo);
inline void InstalaDigitacao(QLineEdit* edit, Digitacao tipo)
{
    InstalaDigitacao(edit, [tipo] { return tipo; });
}

// The shape of a CPF/CNPJ edit by the person type chosen in `pessoa`
// ("FISICA" a CPF, "JURIDICA" a CNPJ, else none).  It holds the combo box
// alone, never its form: an edit is validated once more when it loses the
// focus, also while its form is being destroyed.
std::function<Digitacao()> DigitacaoPorPessoa(QComboBox* pessoa);

// Typing in `edit` comes out in upper case.
void MaiusculasAoDigitar(QLineEdit* edit);

// The control Tab would reach from `w` (enabled, shown, in its window), or
// nullptr.
QWidget* ProximoNaCadeia(QWidget* w);

// Enter (or the keypad's Enter) in `w` moves the focus to the next control.
void EnterProximoCampo(QWidget* w);

// Enter (or the keypad's Enter) in `w` runs `acao` instead of reaching `w`.
void AoTeclarEnter(QWidget* w, std::function<void()> acao);

// A key press of Enter or of the keypad's Enter.
bool EhTeclaEnter(const QEvent* ev);
bool EhTeclaEnter(int key);
