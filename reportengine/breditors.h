#pragma once
// Editing dialogs of the report engine: the settings of a text control and
// of an expression control, the expression builder and the editor of the
// report's and the application's variables.  No window of the program opens
// them; they are there for whoever builds reports.  Every dialog, and every
// dialog they open, runs through the modal-form layer (dialogs.h).

#include "brexprhook.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;
class TBRCustomLabel;
class TBRExpr;

// Caption, size, automatic size, stretching and transparency of a text
// control.  Sizes are shown in the report's units; OK writes everything
// back, Cancel nothing.
class TBRLabelEditorForm : public QDialog {
    Q_OBJECT
public:
    explicit TBRLabelEditorForm(TBRCustomLabel* control, QWidget* parent = nullptr);
    void accept() override;

    QLineEdit* Value;
    QLineEdit* WidthEdit;
    QLineEdit* HeightEdit;
    QCheckBox* AutoSizeBox;
    QCheckBox* StretchBox;
    QCheckBox* TransparentBox;
    QPushButton* OKButton;
    QPushButton* CancelButton;

private:
    TBRCustomLabel* control_;
};

// The component editors: each opens its dialog for one control and tells
// whether it was confirmed.
struct TBRLabelEditor {
    static QString Name() { return QStringLiteral("BRLABEL"); }
    static QString Description() { return QStringLiteral("Text Control"); }
    static bool Edit(TBRCustomLabel* control);
};

// The expression of an expression control, with the builder at hand.
class TBRExprEditorForm : public QDialog {
    Q_OBJECT
public:
    explicit TBRExprEditorForm(TBRExpr* control, QWidget* parent = nullptr);
    void accept() override;

    QLineEdit* Expression;
    QPushButton* BuilderButton;
    QPushButton* OKButton;
    QPushButton* CancelButton;

private:
    TBRExpr* control_;
};

struct TBRExprEditor {
    static QString Name() { return QStringLiteral("BREXPR"); }
    static QString Description() { return QStringLiteral("Expression Control"); }
    static bool Edit(TBRExpr* control);
};

// Builds an expression text: database fields, functions of the library
// (one prompt per argument), variables and operators are inserted at the
// cursor; Validate evaluates the text once.
class TBRExpressionBuilder : public QDialog {
    Q_OBJECT
public:
    TBRExpressionBuilder(const TBRDataSetList& datasets, TBREvEnvironment* local, QWidget* parent = nullptr);

    QString Text() const;
    void SetText(const QString& text);
    // Runs the builder on `text`; true (with the new text) when confirmed.
    bool Execute(QString* text);

    void InsertText(const QString& text);
    void InsertDataFieldClick();
    void InsertFunctionClick();
    void InsertVariableClick();
    void ValidateClick();
    // What Validate shows for the current text.
    QString ValidationText() const;

    QLineEdit* Expr;
    QPushButton* InsertDataFieldBtn;
    QPushButton* InsertFunctionBtn;
    QPushButton* InsertVariableBtn;
    QPushButton* ValidateBtn;
    QPushButton* ClearBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    TBRDataSetList datasets_;
    TBREvEnvironment* local_;
};

// The variables of the report (local) or of the application (global): a
// name and the expression that gives its value.
class TBREnvironmentEditor : public QDialog {
    Q_OBJECT
public:
    TBREnvironmentEditor(TBREvEnvironment* local, const TBRDataSetList& datasets, QWidget* parent = nullptr);

    // The environment listed now.
    TBREvEnvironment* Environment() const;
    void Refresh();
    void AddClick();
    void AddConfirmClick();
    void EditClick();
    void DeleteClick();

    QTableWidget* UDFGrid;
    QRadioButton* LocalBtn;
    QRadioButton* GlobalBtn;
    QPushButton* AddBtn;
    QPushButton* EditBtn;
    QPushButton* DeleteBtn;
    QPushButton* VariableOKBtn;
    QGroupBox* NewEntry;
    QLineEdit* NewName;
    QLineEdit* NewExpression;
    QPushButton* NewExpressionBtn;
    QPushButton* NewOKBtn;

private:
    void cellEdited(int row, int column);
    QString selectedName() const;

    TBREvEnvironment* local_;
    TBRDataSetList datasets_;
    bool filling_ = false;
};
