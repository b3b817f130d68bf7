#pragma once
// Data-aware controls: plain Qt widgets bound to fields of a DataSet.  A bound
// control shows the current record's value; while the dataset is in insert or
// edit, what the user types is written into the record before it is posted
// (or at once with writeBack()).  A value that cannot be read back (a wrong
// date, a number with letters) makes the post fail with a message naming the
// field.

#include "dataset.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QWidget;
class QLineEdit;
class QComboBox;
class QPlainTextEdit;
class QCheckBox;
class QLabel;

// The message of a typed `texto` that is not a value of the field `campo`
// (a number with a misplaced thousands separator or too many decimals, a
// wrong date ...), the same for bound and unbound edits.
QString TextoValorInvalido(const QString& texto, const QString& campo);
// The message of a text longer than its column `campo` of `tamanho`
// characters takes.
QString TextoLongoDemais(const QString& campo, int tamanho);

// What a field's own check made of the text typed in it.
struct Conferencia {
    QString recusa;          // the refusal's message; empty: the text is accepted
    QString titulo;          // the message's caption
    int flags = 16;          // the message's icon (see dialogs.h)
    QWidget* foco = nullptr; // refused: the control to go back to (null: the field)
    QString texto;           // accepted: the text the field shows instead (null: as typed)
    bool aceita() const { return recusa.isEmpty(); }
    static Conferencia Aceita(const QString& texto = QString())
    {
        Conferencia c;
        c.texto = texto;
        return c;
    }
    static Conferencia Recusa(const QString& mensagem, const QString& titulo, int flags, QWidget* foco = nullptr)
    {
        return Conferencia{mensagem, titulo, flags, foco, QString()};
    }
};
// A field's check of its text.
using RegraCampo = std::function<Conferencia(const QString& texto)>;

// Sends the focus back to a refused control, on its page of a tab widget,
// with its text selected so that what is typed next replaces it.
void FocaCampoRecusado(QWidget* campo);

struct BindOptions {
    QString mask;           // display mask of numbers/dates ("##0.00", "00000000" ...)
    bool upperCase = false; // typing converted to upper case
    bool dataPassada = false; // a date never after today (a two-digit year in the past)
    QString checked = QStringLiteral("X");   // check box values
    QString unchecked = QStringLiteral("N");
};

class DataBinder : public QObject {
    Q_OBJECT
public:
    explicit DataBinder(DataSet* ds, QObject* parent = nullptr);

    void bind(QLineEdit* edit, const QString& field, const BindOptions& opt = {});
    void bind(QComboBox* combo, const QString& field, const BindOptions& opt = {});
    void bind(QPlainTextEdit* memo, const QString& field, const BindOptions& opt = {});
    void bind(QCheckBox* box, const QString& field, const BindOptions& opt = {});
    void bind(QLabel* label, const QString& field, const BindOptions& opt = {});

    // `campo`'s own check (a document number, a registration for the state
    // chosen beside it, a date in its range ...).  It runs when the user
    // leaves the field for another field of the form, and again on every
    // writeBack(), so that no text it refuses is written: neither one the
    // user went on from after the message, nor one typed just before saving,
    // nor one a field it depends on (the state of a registration) has made
    // wrong since.  An accepted text may come back reshaped (a mask).  A
    // refusal shows its message and sends the focus back to the field with
    // its text selected; at writeBack() it throws DbError with the message,
    // recusado() naming the control.  Only while the row is being entered
    // or altered.  Going from the field to one it depends on (`dependeDe`:
    // the person type of a document, the state of a registration) is no
    // leaving: the user may correct that one first.
    void confere(QLineEdit* campo, RegraCampo regra, const QList<QWidget*>& dependeDe = {});
    // The checks of every field, in the order they were given, as before
    // saving: false after the first refusal (its message shown, the focus
    // back on the field).
    bool confereTodos();
    // `campo`'s check as when it is left: false after a refusal.
    bool confereSaida(QLineEdit* campo);

    // Shows the current record in every control.
    void refresh();
    // Writes every control into the record (dataset in insert or edit).
    void writeBack();
    // The control whose text the last writeBack() could not read as its
    // field's value (nullptr when every text was taken).
    QWidget* recusado() const { return recusado_; }
    // Field a control is bound to ("" when none).
    QString fieldOf(QWidget* w) const;
    DataSet* dataSet() const { return ds_; }

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    struct Checagem {
        QPointer<QLineEdit> campo;
        RegraCampo regra;
        QList<QPointer<QWidget>> dependeDe;
    };
    // The check of one field: nullopt when accepted (the text reshaped),
    // else the refusal.
    std::optional<Conferencia> executa(const Checagem& c);
    bool recusaNaTela(const Checagem& c, const Conferencia& r);
    bool editando() const;

    enum class Kind { Edit, Combo, Memo, Check, Label };
    struct Link {
        QPointer<QWidget> widget;
        Kind kind;
        QString field;
        BindOptions opt;
    };
    void show(const Link& l);
    void write(const Link& l);
    void add(QWidget* w, Kind k, const QString& field, const BindOptions& opt);
    // Characters of the text column `field` (0: not a text column).
    int tamanhoColuna(const QString& field) const;
    // The limit of a control bound to `field`: tamanhoColuna() while this
    // binder and its dataset live.
    std::function<int()> limiteColuna(const QString& field);

    DataSet* ds_;
    QList<Link> links_;
    bool showing_ = false;
    QPointer<QWidget> recusado_;
    QList<Checagem> checagens_;
};
