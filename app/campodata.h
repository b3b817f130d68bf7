#pragma once
// The date fields of the forms: a date is typed "dd/mm/yyyy" (the
// separators come in while typing, eight digits make a date, a two-digit
// year is taken near today), read exactly as typed, and refused with a
// message when it is no date; never corrected into another day.  The
// calendar button (or Alt+Down) picks a day with the mouse.

#include "formatos.h"

#include <QDate>
#include <QLineEdit>
#include <optional>
#include <utility>

class CampoData : public QLineEdit {
    Q_OBJECT
public:
    explicit CampoData(QWidget* parent = nullptr);
    CampoData(const QDate& data, QWidget* parent = nullptr);

    // Shows `data` as "dd/mm/yyyy" (an invalid date empties the field);
    // while the field has the focus the date is selected, so that a date
    // typed replaces it.
    void setDate(const QDate& data);
    // The date typed; invalid when the field is empty or holds no date.
    QDate date() const { return leitura().data; }
    // The text read: empty, a date, or no date.
    formatos::DataDigitada leitura() const;

    // Opens the calendar on the date shown (today when none).
    void abreCalendario();
    // As tall as a date or number editor: a form's row keeps its height.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    // Given the focus by the form (as by Tab), the whole date is selected:
    // what is typed is a new date.
    void focusInEvent(QFocusEvent* e) override;
};

// The date typed in `campo`, or nullopt after telling the user why (an
// empty field: "Campo <rotulo> está vazio"; a text that is no date: the
// message of a value that is not one of the column `coluna`), the focus
// back on the field with its text selected.
std::optional<QDate> LeCampoData(CampoData* campo, const QString& rotulo, const QString& coluna,
                                 const QString& titulo, int flags, QWidget* form);

// What is wrong with a period typed as two dates.
enum class FalhaPeriodo { Nenhuma, Inicial, Final, Invertido };
FalhaPeriodo ConfereDatasPeriodo(const formatos::DataDigitada& inicial, const formatos::DataDigitada& final);

// The messages of a period's form.
struct TextosPeriodo {
    QString titulo;
    int flags;
    QString inicialInvalida;
    QString finalInvalida;
    QString invertido;
};
// The searches of a period and the cash report.
extern const TextosPeriodo kTextosPeriodo;

// The period of two date fields, or nullopt after the message of what is
// wrong; the focus goes back to the date at fault (the initial one of an
// inverted period).
std::optional<std::pair<QDate, QDate>> LePeriodo(CampoData* inicial, CampoData* final, const TextosPeriodo& textos,
                                                 QWidget* form);
