#pragma once
// Shared state of the program and the small routines many forms use.
// Forms hand values to each other through these globals (search results,
// the current order, the operation being logged ...).

#include <QDateTime>
#include <QString>

class Connection;
class QWidget;
class QTableView;

// ---- globals (all empty or zero when the program starts)
extern QString Parametro;     // hand-over value between a caller and the form it opens
extern int CodCliente;        // client chosen in the client search, 0 = none
extern QString TipoUsuario;   // "GERENTE" or "USUARIO" (UsuarioGerente() tells the rights)
extern int NumOrdem;          // current service order number
extern QString Caminho;       // database path, or the company display text after a company choice
extern QString Terminal;      // this workstation's terminal number, as digits
extern QString Operacao;      // operation code written to the audit log
extern QString TipoImpressao; // print kind of the closing print ("Orçamento" or empty)
extern int Resposta;          // answer of the last message box (6 = Yes, 7 = No)
extern QDateTime DataMovimento; // date proposed for a new cash movement
extern QString Retorno;       // value returned by a dialog to its caller
extern QString Usuario;       // logged user's name
extern QString CaminhoDoc;    // folder of the document templates
extern QString MultiEmpresa;  // "S" or "N": does the login offer a company choice
extern QString ArqImagem;     // image waiting to be stored with the order being edited
extern QString TipoLogin;     // user type left by the login, "GERENTE" or "USUARIO" (empty: nobody logged in)

// The one database connection of the program.
Connection& Conexao();

// Message box whose answer is kept in Resposta (flags: 16 stop, 48 warning,
// 36 question Yes/No, 52 warning Yes/No; answers 6 Yes, 7 No, 1 OK).
int Mensagem(const QString& text, const QString& caption, int flags, QWidget* parent = nullptr);

// Terminal as a number (TERMINAL columns); throws when it is not a number.
int TerminalNumero();

// ---- form routines
// Zebra rows on a grid: odd record numbers sky blue, even ones info-tip yellow.
void PintaGrid(QTableView* grid);
// Disable, enable or clear the data-entry controls of a form (its line edits,
// combo boxes, memos and date/number editors), leaving the form's first
// component alone, as the classic routines did.
void DesabilitaCampos(QWidget* form);
void HabilitaCampos(QWidget* form);
void LimpaCampos(QWidget* form);
// Sends the focus back to a field after a refusal, its text selected so that
// what is typed next replaces it (line edits, editable combo boxes, number
// and date editors).
void FocaRecusado(QWidget* campo);
// Esc in `form` does what its Sair button does, and only while that button
// is enabled: never over a row being entered or altered, which the form's
// own buttons save or drop.
class QAbstractButton;
class QDialog;
void EscComoSair(QDialog* form, QAbstractButton* sair);
// After a save, the focus goes to the form's Incluir (else Alterar, else
// Sair): the Enter that saved, pressed again, never reaches a button that
// deletes.
void FocaAposGravar(QWidget* form);
// A question before deleting something: "Não" is its default answer (an
// Enter too many never deletes); true when the user answered "Sim".
bool ConfirmaExclusao(const QString& texto, const QString& titulo, int flags, QWidget* parent);

// State registration `IE` (digits) formatted with the mask of state `UF`;
// an unknown state returns the input unchanged.
QString MascaraIE(const QString& IE, const QString& UF);
// `Valor` left-filled with zeros to `Tamanho` characters (never cut).
QString StrZero(const QString& Valor, int Tamanho);
QString StrZero(qint64 Valor, int Tamanho);
// `Valor` rounded to `Casas` decimals (0..15), halves to the even neighbour.
double Arredonda(double Valor, int Casas);
// The same on an exact amount: `unscaled` with `scale` decimals rounded to
// `casas` decimals, halves to the even neighbour; result has `casas` decimals.
qint64 ArredondaExato(qint64 unscaled, int scale, int casas);

// Colour written blue byte first (0xBBGGRR), as stored by the classic forms.
class QColor;
QColor CorBGR(unsigned int bgr);
