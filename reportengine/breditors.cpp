/*
 * Dialogs that edit report text controls and build expression text. The label form and the
 * expression form each write back to their control only when OK is pressed. The expression form
 * and the variable editor each open an expression builder. The builder assembles text from dataset
 * fields, library functions, variables and operator buttons, and can validate it. The variable
 * editor lists and changes the named expressions of a local environment or the global one, and the
 * builder can open it to change the variables it offers.
 */
#include "breditors.h"

#include "bandrpt.h"
#include "brctrls.h"
#include "brexpr.h"
#include "recordsource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <formatos.h>
#include <dialogs.h>

namespace {
QPushButton* button(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // With auto-default off, Enter in a dialog only triggers the button that each dialog sets as
    // default, not whichever button has focus.
    b->setAutoDefault(false);
    return b;
}

QLineEdit* edit(QWidget* parent, const QString& name, const QString& text = QString())
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    return e;
}

QCheckBox* check(QWidget* parent, const QString& name, const QString& text, bool on)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    c->setChecked(on);
    return c;
}

QHBoxLayout* okCancel(QPushButton* ok, QPushButton* cancel)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

// A number typed in a size box, or a message and nothing.
std::optional<double> sizeValue(QWidget* parent, QLineEdit* e)
{
    // StrToFloat gives an empty optional for text it cannot read. That empty value is returned
    // after the message, and focus moves back to the box so it can be corrected.
    auto v = formatos::StrToFloat(e->text().trimmed());
    if (!v) {
        dlg::messageBox(QStringLiteral("'%1' is not a valid floating point value").arg(e->text()),
                        QStringLiteral("Text Settings"), dlg::MB_ICONSTOP, parent);
        e->setFocus();
    }
    return v;
}

QString argumentPrompt(QChar kind, int index)
{
    // The kind letter is matched case-insensitively. Any letter other than N, S or B gets the
    // generic prompt.
    switch (kind.toUpper().unicode()) {
    case 'N': return QStringLiteral("Argument %1 - numeric value").arg(index);
    case 'S': return QStringLiteral("Argument %1 - text Value").arg(index);
    case 'B': return QStringLiteral("Argument %1 - logical value").arg(index);
    default: return QStringLiteral("Argument %1 - value").arg(index);
    }
}

// A list to choose one entry from.
class ChoiceDialog : public QDialog {
public:
    // The list is item 0 of layout and the OK/Cancel row is item 1. Callers insert their own
    // widgets by index around these two, so those positions are part of how this dialog is used.
    ChoiceDialog(QWidget* parent, const QString& name, const QString& caption) : QDialog(parent)
    {
        setObjectName(name);
        setWindowTitle(caption);
        list = new QListWidget(this);
        list->setObjectName(QStringLiteral("ChoiceList"));
        ok = button(this, QStringLiteral("OKBtn"), QStringLiteral("OK"));
        ok->setDefault(true);
        cancel = button(this, QStringLiteral("CancelBtn"), QStringLiteral("Cancel"));
        layout = new QVBoxLayout(this);
        layout->addWidget(list);
        layout->addLayout(okCancel(ok, cancel));
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        // A double click accepts the dialog on the clicked entry, just as OK does.
        connect(list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    }
    // Gives an empty string when no entry is current. Callers treat an empty choice as nothing
    // chosen.
    QString choice() const { return list->currentItem() ? list->currentItem()->text() : QString(); }

    QListWidget* list;
    QPushButton* ok;
    QPushButton* cancel;
    QVBoxLayout* layout;
};
} // namespace

// ================================================================ text control

TBRLabelEditorForm::TBRLabelEditorForm(TBRCustomLabel* control, QWidget* parent) : QDialog(parent), control_(control)
{
    setObjectName(QStringLiteral("BRLabelEditorForm"));
    setWindowTitle(QStringLiteral("Text Settings"));
    // The boxes start from the control's current caption, size and flags. Sizes are shown as text
    // through FloatToStr and read back with StrToFloat in accept.
    Value = edit(this, QStringLiteral("Value"), control->Caption());
    WidthEdit = edit(this, QStringLiteral("Width"), formatos::FloatToStr(control->Size().Width()));
    HeightEdit = edit(this, QStringLiteral("Height"), formatos::FloatToStr(control->Size().Height()));
    AutoSizeBox = check(this, QStringLiteral("AutoSize"), QStringLiteral("Autosize"), control->AutoSize());
    StretchBox = check(this, QStringLiteral("Stretch"), QStringLiteral("Stretch"), control->AutoStretch);
    TransparentBox = check(this, QStringLiteral("Transparent"), QStringLiteral("Transparent"), control->Transparent());
    OKButton = button(this, QStringLiteral("OKButton"), QStringLiteral("OK"));
    OKButton->setDefault(true);
    CancelButton = button(this, QStringLiteral("CancelButton"), QStringLiteral("Cancel"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Text :"), Value);
    form->addRow(QStringLiteral("Width :"), WidthEdit);
    form->addRow(QStringLiteral("Height :"), HeightEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(AutoSizeBox);
    layout->addWidget(StretchBox);
    layout->addWidget(TransparentBox);
    layout->addLayout(okCancel(OKButton, CancelButton));
    connect(OKButton, &QPushButton::clicked, this, &TBRLabelEditorForm::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// The width is checked first. If it fails, the height is not read and the dialog stays open with
// focus on the width box.
void TBRLabelEditorForm::accept()
{
    // Nothing is written unless both sizes read as numbers.
    auto width = sizeValue(this, WidthEdit);
    if (!width)
        return;
    auto height = sizeValue(this, HeightEdit);
    if (!height)
        return;
    // The control is changed only after both sizes have parsed, so a bad entry changes no property
    // at all.
    control_->SetCaption(Value->text());
    control_->SetAutoSize(AutoSizeBox->isChecked());
    control_->Size().SetWidth(*width);
    control_->Size().SetHeight(*height);
    control_->AutoStretch = StretchBox->isChecked();
    control_->SetTransparent(TransparentBox->isChecked());
    QDialog::accept();
}

// A null control returns false without showing anything. Otherwise the result is true only when
// the form was closed with OK.
bool TBRLabelEditor::Edit(TBRCustomLabel* control)
{
    if (!control)
        return false;
    TBRLabelEditorForm form(control);
    return dlg::execModal(&form) == QDialog::Accepted;
}

// ================================================================ expression control

TBRExprEditorForm::TBRExprEditorForm(TBRExpr* control, QWidget* parent) : QDialog(parent), control_(control)
{
    setObjectName(QStringLiteral("BRExprEditorForm"));
    setWindowTitle(QStringLiteral("Expression settings"));
    // The box starts with the control's current expression. Cancel leaves the control as it was.
    Expression = edit(this, QStringLiteral("Expression"), control->Expression());
    BuilderButton = button(this, QStringLiteral("BuilderButton"), QStringLiteral("..."));
    OKButton = button(this, QStringLiteral("OKButton"), QStringLiteral("OK"));
    OKButton->setDefault(true);
    CancelButton = button(this, QStringLiteral("CancelButton"), QStringLiteral("Cancel"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Expression :"), this));
    row->addWidget(Expression, 1);
    row->addWidget(BuilderButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(okCancel(OKButton, CancelButton));
    connect(OKButton, &QPushButton::clicked, this, &TBRExprEditorForm::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(BuilderButton, &QPushButton::clicked, this, [this] {
        // With no parent report, the builder gets an empty dataset list and no local environment,
        // so it can only offer functions and global variables.
        TCustomBandReport* rep = control_->ParentReport();
        TBRExpressionBuilder builder(rep ? rep->DataSetList() : TBRDataSetList(), rep ? &rep->Functions() : nullptr,
                                     this);
        QString text = Expression->text();
        // The edit changes only when the builder is accepted. The control itself is written later
        // in accept.
        if (builder.Execute(&text))
            Expression->setText(text);
    });
}

void TBRExprEditorForm::accept()
{
    // The text is stored as typed, without validation. Errors only show when the expression is
    // evaluated.
    control_->SetExpression(Expression->text());
    QDialog::accept();
}

bool TBRExprEditor::Edit(TBRExpr* control)
{
    if (!control)
        return false;
    TBRExprEditorForm form(control);
    return dlg::execModal(&form) == QDialog::Accepted;
}

// ================================================================ expression builder

TBRExpressionBuilder::TBRExpressionBuilder(const TBRDataSetList& datasets, TBREvEnvironment* local, QWidget* parent)
    : QDialog(parent), datasets_(datasets), local_(local)
{
    setObjectName(QStringLiteral("BRExpressionBuilder"));
    setWindowTitle(QStringLiteral("Expression builder"));
    Expr = edit(this, QStringLiteral("Expr"));
    InsertDataFieldBtn = button(this, QStringLiteral("InsertDataFieldBtn"), QStringLiteral("&Database field"));
    InsertFunctionBtn = button(this, QStringLiteral("InsertFunctionBtn"), QStringLiteral("&Function"));
    InsertVariableBtn = button(this, QStringLiteral("InsertVariableBtn"), QStringLiteral("&Variable"));
    ValidateBtn = button(this, QStringLiteral("ValidateBtn"), QStringLiteral("Valida&te"));
    ClearBtn = button(this, QStringLiteral("ClearBtn"), QStringLiteral("Clear"));
    OKBtn = button(this, QStringLiteral("OKBtn"), QStringLiteral("OK"));
    CancelBtn = button(this, QStringLiteral("CancelBtn"), QStringLiteral("Cancel"));
    auto* inserts = new QHBoxLayout;
    for (QPushButton* b : {InsertDataFieldBtn, InsertFunctionBtn, InsertVariableBtn})
        inserts->addWidget(b);
    auto* operators = new QHBoxLayout;
    const QStringList ops = {QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("*"), QStringLiteral("/"),
                             QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("<>"),
                             QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("Not"), QStringLiteral("And"),
                             QStringLiteral("Or")};
    for (int i = 0; i < ops.size(); ++i) {
        QPushButton* b = button(this, QStringLiteral("Operator%1").arg(i + 1), ops[i]);
        // Word operators such as And are padded with spaces so they do not run into the
        // identifiers around them. Symbols such as <= are inserted bare.
        const bool word = ops[i].at(0).isLetter();
        const QString text = word ? QLatin1Char(' ') + ops[i] + QLatin1Char(' ') : ops[i];
        // Each button captures its own text by value, so the thirteen buttons Operator1 to
        // Operator13 each insert their own operator.
        connect(b, &QPushButton::clicked, this, [this, text] { InsertText(text); });
        operators->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Expr);
    layout->addLayout(inserts);
    layout->addLayout(operators);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ValidateBtn);
    bottom->addWidget(ClearBtn);
    bottom->addStretch();
    bottom->addWidget(OKBtn);
    bottom->addWidget(CancelBtn);
    layout->addLayout(bottom);
    connect(InsertDataFieldBtn, &QPushButton::clicked, this, &TBRExpressionBuilder::InsertDataFieldClick);
    connect(InsertFunctionBtn, &QPushButton::clicked, this, &TBRExpressionBuilder::InsertFunctionClick);
    connect(InsertVariableBtn, &QPushButton::clicked, this, &TBRExpressionBuilder::InsertVariableClick);
    connect(ValidateBtn, &QPushButton::clicked, this, &TBRExpressionBuilder::ValidateClick);
    // Clear empties the edit directly, with no confirmation.
    connect(ClearBtn, &QPushButton::clicked, Expr, &QLineEdit::clear);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

QString TBRExpressionBuilder::Text() const { return Expr->text(); }

void TBRExpressionBuilder::SetText(const QString& text) { Expr->setText(text); }

// The edit is loaded from *text before the dialog runs. *text is overwritten only on OK, so a
// cancelled builder leaves the caller's string untouched.
bool TBRExpressionBuilder::Execute(QString* text)
{
    SetText(*text);
    if (dlg::execModal(this) != QDialog::Accepted)
        return false;
    *text = Text();
    return true;
}

// Inserts at the cursor and replaces any selected text in the edit.
void TBRExpressionBuilder::InsertText(const QString& text) { Expr->insert(text); }

void TBRExpressionBuilder::InsertDataFieldClick()
{
    ChoiceDialog chooser(this, QStringLiteral("FieldChooser"), QStringLiteral("Database field"));
    // Datasets with a null source are skipped, but they still count toward the size test below.
    for (const auto& [name, source] : datasets_) {
        if (!source)
            continue;
        for (int i = 0; i < source->fieldCount(); ++i)
            chooser.list->addItem(datasets_.size() > 1 ? name + QLatin1Char('.') + source->fieldName(i)
                                                       : source->fieldName(i));
    }
    if (dlg::execModal(&chooser) == QDialog::Accepted && !chooser.choice().isEmpty())
        InsertText(chooser.choice());
}

void TBRExpressionBuilder::InsertFunctionClick()
{
    // Held by reference and indexed with functionLibrary().IndexOf below. This relies on IndexOf
    // counting positions in this same Entries() list.
    const QList<TBRLibraryEntry>& entries = functionLibrary().Entries();
    ChoiceDialog chooser(this, QStringLiteral("FunctionChooser"), QStringLiteral("Function"));
    auto* categories = new QComboBox(&chooser);
    categories->setObjectName(QStringLiteral("CategoryList"));
    categories->addItems(brFunctionCategories());
    auto* syntax = new QLabel(&chooser);
    syntax->setObjectName(QStringLiteral("SyntaxLabel"));
    auto* help = new QLabel(&chooser);
    help->setObjectName(QStringLiteral("HelpLabel"));
    help->setWordWrap(true);
    // Inserting at 0 moves the list to index 1. The syntax and help labels then go at 2 and 3,
    // between the list and the OK/Cancel row at 4.
    chooser.layout->insertWidget(0, categories);
    chooser.layout->insertWidget(2, syntax);
    chooser.layout->insertWidget(3, help);
    // Index 0 of the category combo box lists every entry. Any other index is compared directly
    // with each entry's Category().
    auto fill = [&](int category) {
        chooser.list->clear();
        for (const TBRLibraryEntry& e : entries)
            if (category == 0 || e.Category() == category)
                chooser.list->addItem(e.Name);
    };
    // The connections use chooser as context, so they end when chooser is destroyed at the end of
    // this method, along with the locals the lambdas capture.
    connect(categories, &QComboBox::currentIndexChanged, &chooser, fill);
    // The syntax and help labels follow the current list entry and are cleared for a name the
    // library does not know.
    connect(chooser.list, &QListWidget::currentTextChanged, &chooser, [&](const QString& name) {
        const int i = functionLibrary().IndexOf(name);
        syntax->setText(i >= 0 ? entries[i].Syntax() : QString());
        help->setText(i >= 0 ? entries[i].Help() : QString());
    });
    fill(0);
    if (dlg::execModal(&chooser) != QDialog::Accepted)
        return;
    const int index = functionLibrary().IndexOf(chooser.choice());
    if (index < 0)
        return;
    const TBRLibraryEntry& entry = entries[index];
    // The first character of Arguments is skipped. Each remaining character is the kind of one
    // argument. For example, "NNS" gives kinds "NS", so there are two prompts: a numeric value and
    // then a text value.
    const QString kinds = entry.Arguments.mid(1);
    QStringList args;
    for (int i = 0; i < kinds.size(); ++i) {
        QInputDialog prompt(this);
        prompt.setObjectName(QStringLiteral("ArgumentPrompt"));
        prompt.setInputMode(QInputDialog::TextInput);
        prompt.setWindowTitle(QStringLiteral("Enter %1. parameter for %2").arg(i + 1).arg(entry.Name));
        prompt.setLabelText(argumentPrompt(kinds.at(i), i + 1));
        // Cancelling any argument prompt abandons the whole insertion, so a call is never left
        // half-filled.
        if (dlg::execModal(&prompt) != QDialog::Accepted)
            return;
        args << prompt.textValue();
    }
    // A function with no argument kinds is inserted as its bare name. Otherwise the answers are
    // joined with brArgumentSeparator() inside parentheses, as in Name(1<sep>'x').
    InsertText(args.isEmpty() ? entry.Name
                              : entry.Name + QLatin1Char('(') + args.join(brArgumentSeparator()) + QLatin1Char(')'));
}

void TBRExpressionBuilder::InsertVariableClick()
{
    ChoiceDialog chooser(this, QStringLiteral("VariableChooser"), QStringLiteral("Variable"));
    auto* localBtn = new QRadioButton(QStringLiteral("&Local defines"), &chooser);
    localBtn->setObjectName(QStringLiteral("LocalBtn"));
    auto* globalBtn = new QRadioButton(QStringLiteral("&Global defines"), &chooser);
    globalBtn->setObjectName(QStringLiteral("GlobalBtn"));
    QPushButton* modify = button(&chooser, QStringLiteral("ModifyVariables"), QStringLiteral("&Modify"));
    // Local and global take indexes 0 and 1, pushing the list to 2. Modify goes at 3, above the
    // OK/Cancel row.
    chooser.layout->insertWidget(0, localBtn);
    chooser.layout->insertWidget(1, globalBtn);
    chooser.layout->insertWidget(3, modify);
    auto fill = [&] {
        chooser.list->clear();
        // The local scope is used only while its radio button is checked. When local_ is null,
        // that button is disabled and global is chosen below.
        TBREvEnvironment* env = localBtn->isChecked() ? local_ : &globalEnvironment();
        if (env)
            chooser.list->addItems(env->Names());
    };
    localBtn->setEnabled(local_ != nullptr);
    (local_ ? localBtn : globalBtn)->setChecked(true);
    // toggled fires on both check and uncheck, so watching only the local button also refills the
    // list when global is chosen.
    connect(localBtn, &QRadioButton::toggled, &chooser, fill);
    connect(modify, &QPushButton::clicked, &chooser, [&] {
        TBREnvironmentEditor editor(local_, datasets_, &chooser);
        // The editor opens on the same scope the chooser is showing. Its own constructor selects
        // local whenever local_ exists.
        if (!localBtn->isChecked())
            editor.GlobalBtn->setChecked(true);
        dlg::execModal(&editor);
        // The list is refilled after the editor closes, whatever its result, because variables may
        // have been added, renamed or deleted there.
        fill();
    });
    fill();
    if (dlg::execModal(&chooser) == QDialog::Accepted && !chooser.choice().isEmpty())
        InsertText(chooser.choice());
}

QString TBRExpressionBuilder::ValidationText() const
{
    // Both environments are prepared with the datasets before evaluating, then unprepared in
    // reverse order. The braces destroy the evaluator before that unpreparing starts.
    globalEnvironment().Prepare(datasets_);
    if (local_)
        local_->Prepare(datasets_);
    QString text;
    {
        TBREvaluator evaluator;
        evaluator.Prepare(Expr->text(), datasets_, local_);
        const TBREvResult r = evaluator.Value();
        // The "ERROR: " prefix is what ValidateClick tests to choose the stop icon. Both texts
        // must keep that prefix in step.
        text = r.kind == TBREvResult::Error
                   ? QStringLiteral("ERROR: ") + r.strResult
                   : QStringLiteral("There are no errors. The result is : ") + brResultText(r);
    }
    if (local_)
        local_->Unprepare();
    globalEnvironment().Unprepare();
    return text;
}

void TBRExpressionBuilder::ValidateClick()
{
    const QString text = ValidationText();
    dlg::messageBox(text, windowTitle(),
                    text.startsWith(QLatin1String("ERROR")) ? dlg::MB_ICONSTOP : dlg::MB_ICONINFORMATION, this);
}

// ================================================================ variables

TBREnvironmentEditor::TBREnvironmentEditor(TBREvEnvironment* local, const TBRDataSetList& datasets, QWidget* parent)
    : QDialog(parent), local_(local), datasets_(datasets)
{
    setObjectName(QStringLiteral("BREnvironmentEditor"));
    // Registers no variables of its own. Every change goes straight into the environment that
    // Environment() returns.
    setWindowTitle(QStringLiteral("User Defined Functions Edtor"));
    LocalBtn = new QRadioButton(QStringLiteral("&Local defines"), this);
    LocalBtn->setObjectName(QStringLiteral("LocalBtn"));
    GlobalBtn = new QRadioButton(QStringLiteral("&Global defines"), this);
    GlobalBtn->setObjectName(QStringLiteral("GlobalBtn"));
    LocalBtn->setEnabled(local != nullptr);
    (local ? LocalBtn : GlobalBtn)->setChecked(true);
    UDFGrid = new QTableWidget(0, 2, this);
    UDFGrid->setObjectName(QStringLiteral("UDFGrid"));
    UDFGrid->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Expression")});
    UDFGrid->horizontalHeader()->setStretchLastSection(true);
    UDFGrid->verticalHeader()->hide();
    UDFGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    UDFGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    AddBtn = button(this, QStringLiteral("AddBtn"), QStringLiteral("&Add"));
    EditBtn = button(this, QStringLiteral("EditBtn"), QStringLiteral("&Edit"));
    DeleteBtn = button(this, QStringLiteral("DeleteBtn"), QStringLiteral("&Delete"));
    VariableOKBtn = button(this, QStringLiteral("VariableOKBtn"), QStringLiteral("Close"));
    NewEntry = new QGroupBox(QStringLiteral("New entry"), this);
    NewEntry->setObjectName(QStringLiteral("NewEntry"));
    NewName = edit(NewEntry, QStringLiteral("NewName"));
    NewExpression = edit(NewEntry, QStringLiteral("NewExpression"));
    NewExpressionBtn = button(NewEntry, QStringLiteral("NewExpressionBtn"), QStringLiteral("..."));
    NewOKBtn = button(NewEntry, QStringLiteral("NewOKBtn"), QStringLiteral("OK"));
    auto* entry = new QFormLayout(NewEntry);
    entry->addRow(QStringLiteral("Name :"), NewName);
    auto* exprRow = new QHBoxLayout;
    exprRow->addWidget(NewExpression, 1);
    exprRow->addWidget(NewExpressionBtn);
    entry->addRow(QStringLiteral("Expression :"), exprRow);
    entry->addRow(QString(), NewOKBtn);
    // The new-entry panel stays hidden until Add is clicked, and hides again once an entry is
    // stored.
    NewEntry->hide();

    auto* scope = new QHBoxLayout;
    scope->addWidget(LocalBtn);
    scope->addWidget(GlobalBtn);
    scope->addStretch();
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {AddBtn, EditBtn, DeleteBtn})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(VariableOKBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(scope);
    layout->addWidget(UDFGrid, 1);
    layout->addWidget(NewEntry);
    layout->addLayout(buttons);

    connect(LocalBtn, &QRadioButton::toggled, this, &TBREnvironmentEditor::Refresh);
    connect(AddBtn, &QPushButton::clicked, this, &TBREnvironmentEditor::AddClick);
    connect(NewOKBtn, &QPushButton::clicked, this, &TBREnvironmentEditor::AddConfirmClick);
    connect(EditBtn, &QPushButton::clicked, this, &TBREnvironmentEditor::EditClick);
    connect(DeleteBtn, &QPushButton::clicked, this, &TBREnvironmentEditor::DeleteClick);
    connect(VariableOKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(UDFGrid, &QTableWidget::cellDoubleClicked, this, [this] { EditClick(); });
    // cellChanged also fires when Refresh fills cells. cellEdited ignores those calls through
    // filling_.
    connect(UDFGrid, &QTableWidget::cellChanged, this, &TBREnvironmentEditor::cellEdited);
    connect(NewExpressionBtn, &QPushButton::clicked, this, [this] {
        TBRExpressionBuilder builder(datasets_, local_, this);
        QString text = NewExpression->text();
        if (builder.Execute(&text))
            NewExpression->setText(text);
    });
    // Fills the grid for the starting scope. Without this the grid would stay empty until the
    // scope changed.
    Refresh();
}

TBREvEnvironment* TBREnvironmentEditor::Environment() const
{
    // Falls back to the global environment when there is no local one, even if the local button
    // reports checked.
    return LocalBtn->isChecked() && local_ ? local_ : &globalEnvironment();
}

void TBREnvironmentEditor::Refresh()
{
    // Every setItem below raises cellChanged. filling_ stops cellEdited from treating the rebuild
    // as user edits.
    filling_ = true;
    TBREvEnvironment* env = Environment();
    const QStringList names = env->Names();
    UDFGrid->setRowCount(int(names.size()));
    for (int i = 0; i < names.size(); ++i) {
        auto* name = new QTableWidgetItem(names[i]);
        // The original name is kept in UserRole. After the user changes the displayed name, that
        // stored name still finds the variable to rename.
        name->setData(Qt::UserRole, names[i]);
        UDFGrid->setItem(i, 0, name);
        UDFGrid->setItem(i, 1, new QTableWidgetItem(env->Variable(names[i])));
    }
    filling_ = false;
}

QString TBREnvironmentEditor::selectedName() const
{
    // The name comes from UserRole, not the displayed text. An empty string means no row is
    // current, and callers then do nothing.
    const int row = UDFGrid->currentRow();
    QTableWidgetItem* item = row >= 0 ? UDFGrid->item(row, 0) : nullptr;
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void TBREnvironmentEditor::AddClick()
{
    NewName->clear();
    NewExpression->clear();
    NewEntry->show();
    NewName->setFocus();
}

void TBREnvironmentEditor::AddConfirmClick()
{
    // A name that is blank after trimming stores nothing and leaves the panel open.
    const QString name = NewName->text().trimmed();
    if (name.isEmpty())
        return;
    Environment()->SetVariable(name, NewExpression->text());
    NewEntry->hide();
    Refresh();
}

void TBREnvironmentEditor::EditClick()
{
    const QString name = selectedName();
    if (name.isEmpty())
        return;
    TBREvEnvironment* env = Environment();
    // The builder is given local_ whichever scope is shown, so local variables can be inserted
    // even while a global one is edited.
    TBRExpressionBuilder builder(datasets_, local_, this);
    QString text = env->Variable(name);
    // The variable is rewritten only when the builder is accepted. Cancel keeps its old
    // expression.
    if (builder.Execute(&text)) {
        env->SetVariable(name, text);
        Refresh();
    }
}

void TBREnvironmentEditor::DeleteClick()
{
    const QString name = selectedName();
    if (name.isEmpty())
        return;
    // Removes the variable behind the current row, then rebuilds the grid from the environment.
    Environment()->RemoveVariable(name);
    Refresh();
}

void TBREnvironmentEditor::cellEdited(int row, int column)
{
    // Edits made by Refresh, or by the restore below, are ignored here.
    if (filling_)
        return;
    QTableWidgetItem* nameItem = UDFGrid->item(row, 0);
    QTableWidgetItem* exprItem = UDFGrid->item(row, 1);
    if (!nameItem || !exprItem)
        return;
    TBREvEnvironment* env = Environment();
    const QString old = nameItem->data(Qt::UserRole).toString();
    if (column == 0) {
        // A renamed entry is trimmed and upper-cased. For example, old name TAX and typed " rate "
        // give RATE: TAX's expression is read, TAX is removed and RATE is set to that expression.
        const QString name = nameItem->text().trimmed().toUpper();
        if (name.isEmpty() || name == old) {
            // An empty name, or one equal to the old name after upper-casing, puts the old text
            // back. filling_ is raised around the restore so this handler does not run on its own
            // change.
            filling_ = true;
            nameItem->setText(old);
            filling_ = false;
            return;
        }
        const QString expression = env->Variable(old);
        env->RemoveVariable(old);
        env->SetVariable(name, expression);
    } else {
        // An expression edit is stored under the row's original name from UserRole, whatever the
        // name cell currently shows.
        env->SetVariable(old, exprItem->text());
    }
    // The rebuild re-sorts and re-stamps every row from the environment, so each row's UserRole
    // matches the stored name again.
    Refresh();
}
