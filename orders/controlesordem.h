#pragma once
// Two small controls of the order forms: a memo with a maximum length (in
// characters, LimitaTexto) whose Enter the form may take for itself, and a
// group of radio buttons chosen by index.

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

class MemoLimitado : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MemoLimitado(QWidget* parent = nullptr);
    void setMaxLength(int n);
    int maxLength() const { return max_; }

private:
    int max_ = 0;
};

class GrupoOpcoes : public QGroupBox {
    Q_OBJECT
public:
    GrupoOpcoes(const QString& titulo, const QStringList& itens, int colunas, QWidget* parent = nullptr);

    int itemIndex() const;
    // Checks item `i` and reports it through clicked(), as a click would.
    void setItemIndex(int i);
    void setItemText(int i, const QString& texto);
    QRadioButton* item(int i) const;
    int count() const;

signals:
    void itemClicked(int index);

private:
    QButtonGroup* grupo_;
};
