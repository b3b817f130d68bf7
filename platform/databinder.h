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

#include <functional>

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

private:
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
};
