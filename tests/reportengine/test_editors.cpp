// The editing dialogs of the report engine, driven through scripted modal
// forms: text control settings, expression settings, the expression
// builder and the variables editor.

#include "bandrpt.h"
#include "brctrls.h"
#include "breditors.h"
#include "recordsource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <dialogs.h>
#include <gtest/gtest.h>

namespace {
// Each test starts with scripted modal forms and an empty script. The script is emptied again
// afterwards, so handlers left queued do not carry into the next test.
struct Scripted : ::testing::Test {
    void SetUp() override
    {
        dlg::resetScript();
        dlg::setScripted(true);
    }
    void TearDown() override
    {
        dlg::resetScript();
        dlg::setScripted(false);
    }
};

// Looks a widget up by object name among all descendants. A missing one is reported as a test
// failure under its name.
template <class T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

void clickIn(QWidget* w, const char* name) { child<QPushButton>(w, name)->click(); }

// Chooses `item` in a chooser's list, after picking a category when given.
void choose(const QString& item, int category = -1)
{
    // The handler is only queued here; it acts on the chooser dialog that a later button click
    // opens.
    dlg::queueModal([item, category](QDialog* d) {
        if (category >= 0)
            child<QComboBox>(d, "CategoryList")->setCurrentIndex(category);
        auto* list = child<QListWidget>(d, "ChoiceList");
        const auto found = list->findItems(item, Qt::MatchExactly);
        // A fatal assertion inside the lambda returns from the lambda only, so OK is not clicked
        // when the item is missing or listed twice.
        ASSERT_EQ(found.size(), 1) << item.toStdString();
        list->setCurrentItem(found.first());
        clickIn(d, "OKBtn");
    });
}

void answerPrompt(const QString& expectedTitle, const QString& expectedLabel, const QString& value)
{
    dlg::queueModal([=](QDialog* d) {
        // Assumes the prompt is a QInputDialog; its title and label identify which argument is
        // being asked for.
        auto* box = static_cast<QInputDialog*>(d);
        EXPECT_EQ(box->windowTitle(), expectedTitle);
        EXPECT_EQ(box->labelText(), expectedLabel);
        box->setTextValue(value);
        box->accept();
    });
}
} // namespace

TEST_F(Scripted, TextSettingsWriteEverythingBackOnOkOnly)
{
    TBandReport rep;
    rep.SetUnits(TBRUnit::MM);
    TBRBand* band = rep.Bands().SetHasDetail(true);
    auto* label = new TBRLabel(band, QStringLiteral("Antigo"));
    label->SetAutoSize(false);
    label->SetBounds(0, 0, 40, 5);

    // Cancel after editing Value must leave the caption as it was, since nothing is written back
    // unless OK closes the form.
    dlg::queueModal([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Text Settings"));
        // 40 is the width set by SetBounds, shown in the report's millimetre units.
        EXPECT_EQ(child<QLineEdit>(d, "Width")->text(), QStringLiteral("40"));
        child<QLineEdit>(d, "Value")->setText(QStringLiteral("Ignorado"));
        clickIn(d, "CancelButton");
    });
    EXPECT_FALSE(TBRLabelEditor::Edit(label));
    EXPECT_EQ(label->Caption(), QStringLiteral("Antigo"));

    dlg::queueModal([](QDialog* d) {
        child<QLineEdit>(d, "Value")->setText(QStringLiteral("Novo"));
        child<QLineEdit>(d, "Width")->setText(QStringLiteral("abc"));
        // The form stays open after the refusal, so the same handler goes on to correct the width
        // and press OK again.
        clickIn(d, "OKButton"); // refused: the width is not a number
        EXPECT_EQ(dlg::lastMessage().text, QStringLiteral("'abc' is not a valid floating point value"));
        EXPECT_EQ(d->result(), QDialog::Rejected);
        // A comma is accepted as the decimal separator: "55,5" is read as 55.5.
        child<QLineEdit>(d, "Width")->setText(QStringLiteral("55,5"));
        child<QLineEdit>(d, "Height")->setText(QStringLiteral("7"));
        child<QCheckBox>(d, "Stretch")->setChecked(true);
        child<QCheckBox>(d, "Transparent")->setChecked(true);
        clickIn(d, "OKButton");
    });
    EXPECT_TRUE(TBRLabelEditor::Edit(label));
    EXPECT_EQ(label->Caption(), QStringLiteral("Novo"));
    EXPECT_DOUBLE_EQ(label->Size().Width(), 55.5);
    EXPECT_DOUBLE_EQ(label->Size().Height(), 7);
    EXPECT_TRUE(label->AutoStretch);
    EXPECT_TRUE(label->Transparent());
    EXPECT_EQ(TBRLabelEditor::Name(), QStringLiteral("BRLABEL"));
}

TEST_F(Scripted, ValidateEvaluatesTheTextOnce)
{
    TBRExpressionBuilder builder({}, nullptr);
    struct Case {
        const char* text;
        QString shown;
    } cases[] = {
        {"", QStringLiteral("There are no errors. The result is :  ")},
        {"UPPER('a') = 'A'", QStringLiteral("There are no errors. The result is : True")},
        {"2 * 21", QStringLiteral("There are no errors. The result is : 42")},
        {"COPY('abc'", QStringLiteral("ERROR: ")},
    };
    for (const Case& c : cases) {
        builder.SetText(QLatin1String(c.text));
        clickIn(&builder, "ValidateBtn");
        // Only the prefix is compared; for the unclosed COPY only the leading "ERROR: " is fixed.
        EXPECT_TRUE(dlg::lastMessage().text.startsWith(c.shown)) << c.text << ": "
                                                                 << dlg::lastMessage().text.toStdString();
    }
}

TEST_F(Scripted, BuilderInsertsFieldsFunctionsWithTheirArgumentsVariablesAndOperators)
{
    // There is one record, made current by first(), so validation below evaluates against Ana and
    // Natal.
    MemoryRecordSource src({{"NOME", FieldKind::String, 20}, {"CIDADE", FieldKind::String, 20}});
    src.appendRow({QStringLiteral("Ana"), QStringLiteral("Natal")});
    src.first();
    TBREvEnvironment local;
    local.SetVariable(QStringLiteral("TAXA"), QStringLiteral("10"));
    TBRExpressionBuilder builder({{QStringLiteral("Clientes"), &src}}, &local);

    // Queued before the click that opens the field chooser.
    choose(QStringLiteral("CIDADE"));
    clickIn(&builder, "InsertDataFieldBtn");
    clickIn(&builder, "Operator1"); // +
    // Category 0 is picked before choosing COPY. The three prompts that follow are queued in the
    // order COPY asks for its arguments.
    choose(QStringLiteral("COPY"), 0);
    answerPrompt(QStringLiteral("Enter 1. parameter for COPY"), QStringLiteral("Argument 1 - text Value"),
                 QStringLiteral("NOME"));
    answerPrompt(QStringLiteral("Enter 2. parameter for COPY"), QStringLiteral("Argument 2 - numeric value"),
                 QStringLiteral("1"));
    answerPrompt(QStringLiteral("Enter 3. parameter for COPY"), QStringLiteral("Argument 3 - numeric value"),
                 QStringLiteral("2"));
    // This click runs the chooser handler and then the three prompts, in queue order.
    clickIn(&builder, "InsertFunctionBtn");
    EXPECT_EQ(builder.Text(), QStringLiteral("CIDADE+COPY(NOME,1,2)"));
    // COPY(NOME,1,2) takes two letters from position 1 of "Ana", giving "An", which is appended to
    // "Natal".
    EXPECT_EQ(builder.ValidationText(), QStringLiteral("There are no errors. The result is : NatalAn"));

    builder.SetText(QString());
    choose(QStringLiteral("TAXA"));
    clickIn(&builder, "InsertVariableBtn");
    // Word operators are inserted with a trailing space, unlike "+".
    clickIn(&builder, "Operator12"); // And
    EXPECT_EQ(builder.Text(), QStringLiteral("TAXA And "));
    clickIn(&builder, "ClearBtn");
    EXPECT_TRUE(builder.Text().isEmpty());

    // A category lists only its functions; cancelling a prompt inserts nothing.
    dlg::queueModal([](QDialog* d) {
        // Index 5 is the Logical category, which lists IF but not COPY.
        child<QComboBox>(d, "CategoryList")->setCurrentIndex(5); // Logical
        auto* list = child<QListWidget>(d, "ChoiceList");
        EXPECT_FALSE(list->findItems(QStringLiteral("IF"), Qt::MatchExactly).isEmpty());
        EXPECT_TRUE(list->findItems(QStringLiteral("COPY"), Qt::MatchExactly).isEmpty());
        list->setCurrentItem(list->findItems(QStringLiteral("IF"), Qt::MatchExactly).first());
        EXPECT_EQ(child<QLabel>(d, "SyntaxLabel")->text(), QStringLiteral("IF(<Exp>, <X>, <Y>)"));
        clickIn(d, "OKBtn");
    });
    // Rejects the prompt for IF's first argument, which must leave the text empty.
    dlg::queueModal([](QDialog* d) { d->reject(); });
    clickIn(&builder, "InsertFunctionBtn");
    EXPECT_TRUE(builder.Text().isEmpty());
    // Both queued handlers were consumed, so the chooser and the prompt really opened.
    EXPECT_EQ(dlg::pendingModals(), 0);
}

TEST_F(Scripted, ExpressionSettingsTakeTheBuildersResult)
{
    TBandReport rep;
    TBRBand* band = rep.Bands().SetHasDetail(true);
    auto* expr = new TBRExpr(band);
    expr->SetExpression(QStringLiteral("1"));
    // The builder opens from inside the settings form, so its handler is queued from within this
    // one, before BuilderButton is clicked.
    dlg::queueModal([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Expression settings"));
        dlg::queueModal([](QDialog* builder) {
            EXPECT_EQ(child<QLineEdit>(builder, "Expr")->text(), QStringLiteral("1"));
            child<QLineEdit>(builder, "Expr")->setText(QStringLiteral("1 + 2"));
            clickIn(builder, "OKBtn");
        });
        clickIn(d, "BuilderButton");
        EXPECT_EQ(child<QLineEdit>(d, "Expression")->text(), QStringLiteral("1 + 2"));
        clickIn(d, "OKButton");
    });
    // True because OK closed the settings form.
    EXPECT_TRUE(TBRExprEditor::Edit(expr));
    EXPECT_EQ(expr->Expression(), QStringLiteral("1 + 2"));
}

TEST_F(Scripted, VariablesAreAddedRenamedInUpperCaseEditedAndDeleted)
{
    TBREvEnvironment local;
    local.SetVariable(QStringLiteral("BASE"), QStringLiteral("100"));
    TBREnvironmentEditor editor(&local, {});
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("User Defined Functions Edtor"));
    QTableWidget* grid = editor.UDFGrid;
    // Only BASE exists at first.
    ASSERT_EQ(grid->rowCount(), 1);

    clickIn(&editor, "AddBtn");
    editor.NewName->setText(QStringLiteral("desconto"));
    editor.NewExpression->setText(QStringLiteral("BASE * 0.1"));
    clickIn(&editor, "NewOKBtn");
    // The name typed in lower case is stored upper-cased.
    EXPECT_EQ(local.Variable(QStringLiteral("DESCONTO")), QStringLiteral("BASE * 0.1"));
    ASSERT_EQ(grid->rowCount(), 2);

    // BASE is row 0 (names in order): rename it, then change its expression.
    grid->item(0, 0)->setText(QStringLiteral("inicial"));
    // Editing a name cell renames the variable at once and keeps its expression.
    EXPECT_FALSE(local.HasVariable(QStringLiteral("BASE")));
    EXPECT_EQ(local.Variable(QStringLiteral("INICIAL")), QStringLiteral("100"));
    // Rows follow the names' order, so after the rename INICIAL moves below DESCONTO, to row 1.
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("INICIAL"));
    // Editing the expression cell writes straight to the environment.
    grid->item(1, 1)->setText(QStringLiteral("200"));
    EXPECT_EQ(local.Variable(QStringLiteral("INICIAL")), QStringLiteral("200"));

    // EditBtn opens the builder for the variable in the current row.
    grid->setCurrentCell(0, 0); // DESCONTO
    dlg::queueModal([](QDialog* builder) {
        child<QLineEdit>(builder, "Expr")->setText(QStringLiteral("INICIAL / 10"));
        clickIn(builder, "OKBtn");
    });
    clickIn(&editor, "EditBtn");
    EXPECT_EQ(local.Variable(QStringLiteral("DESCONTO")), QStringLiteral("INICIAL / 10"));

    // Row 1 is INICIAL; deleting it leaves only DESCONTO.
    grid->setCurrentCell(1, 0);
    clickIn(&editor, "DeleteBtn");
    EXPECT_EQ(local.Names(), QStringList{QStringLiteral("DESCONTO")});

    // The global environment is a separate list.
    editor.GlobalBtn->setChecked(true);
    // Checking GlobalBtn switches the editor to the shared global environment, compared here by
    // address.
    EXPECT_TRUE(editor.Environment() == &globalEnvironment());
    EXPECT_TRUE(globalEnvironment().HasVariable(QStringLiteral("APPNAME")));
}
