/*
 * Two order-form controls. MemoLimitado hands its length rule to LimitaTexto, and GrupoOpcoes
 * turns a QButtonGroup's numbered radio buttons into an index you read and set.
 */
#include "controlesordem.h"

#include "textocoluna.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

MemoLimitado::MemoLimitado(QWidget* parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    // The limit is read through the lambda each time, so a later setMaxLength applies without
    // hooking the memo again.
    LimitaTexto(this, [this] { return max_; });
}

void MemoLimitado::setMaxLength(int n)
{
    max_ = n;
}

GrupoOpcoes::GrupoOpcoes(const QString& titulo, const QStringList& itens, int colunas, QWidget* parent)
    : QGroupBox(titulo, parent), grupo_(new QButtonGroup(this))
{
    auto* grade = new QGridLayout(this);
    for (int i = 0; i < itens.size(); ++i) {
        auto* r = new QRadioButton(itens[i], this);
        grupo_->addButton(r, i);
        // Items fill row by row: with 2 columns item 4 lands at row 2, column 0; a column count of
        // zero or less is treated as 1.
        grade->addWidget(r, i / std::max(1, colunas), i % std::max(1, colunas));
    }
    connect(grupo_, &QButtonGroup::idClicked, this, &GrupoOpcoes::itemClicked);
}

int GrupoOpcoes::itemIndex() const
{
    // Gives -1 while no button is checked.
    return grupo_->checkedId();
}

void GrupoOpcoes::setItemIndex(int i)
{
    // An index with no button is ignored, and no signal is sent.
    if (QAbstractButton* b = grupo_->button(i)) {
        b->setChecked(true);
        emit itemClicked(i);
    }
}

void GrupoOpcoes::setItemText(int i, const QString& texto)
{
    if (QAbstractButton* b = grupo_->button(i))
        b->setText(texto);
}

QRadioButton* GrupoOpcoes::item(int i) const
{
    return qobject_cast<QRadioButton*>(grupo_->button(i));
}

int GrupoOpcoes::count() const
{
    return int(grupo_->buttons().size());
}
