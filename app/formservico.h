#pragma once
// What the backup and restore forms share: the window (fixed, centred, the
// gradient bar behind everything), the summary box `RichEdit1` with its
// coloured lines, the memo `Memo1` that shows the server's output line by
// line, the hourglass cursor while the server works, and the folder the file
// dialogs start in.

#include <QDialog>

class QBoxLayout;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;

// Folder of the databases ("DADOS" beside the default database).
QString PastaDados();

class FormServicoBanco : public QDialog {
    Q_OBJECT
public:
    // The server's text of the last failure (empty when none).
    const QString& erro() const { return erro_; }

protected:
    FormServicoBanco(QWidget* owner, const QString& nome, const QString& titulo);

    QPushButton* botao(const char* nome, const QString& caption);

    // One summary line; `tamanho` 0 keeps the box's font size.
    void resumo(const QString& texto, const QColor& cor, int tamanho = 0, bool negrito = false);
    void limpaResumo();
    // One line of the server's output in the memo, shown at once.
    void saida(const QString& linha);
    // "hh:mm:ss" of the system clock.
    static QString hora();

    QTextEdit* RichEdit1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QBoxLayout* botoes_ = nullptr;
    QString erro_;
};

