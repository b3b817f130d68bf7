/*
 * Builds the common frame of the database service dialogs: a fixed-size window whose gradient bar
 * holds a caption, the summary box and output memo side by side, and a button row that subclasses
 * fill through botao. Summary lines are appended with their own colour, size and weight. Output
 * lines are painted at once, even while the server keeps this thread busy.
 */
#include "formservico.h"

#include "bmsxpbutton.h"
#include "bancoini.h"
#include "barratopo.h"
#include "gravalog.h"
#include "rotinas.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

QString PastaDados()
{
    // The folder of the default database path taken from the settings defaults.
    return QFileInfo(PadroesBancoIni().caminho).absolutePath();
}

FormServicoBanco::FormServicoBanco(QWidget* owner, const QString& nome, const QString& titulo) : QDialog(owner)
{
    setObjectName(nome);
    setWindowTitle(titulo);
    setModal(true);
    setFixedSize(553, 287);

    // the bar runs from sky blue to the button face and fills the window
    auto* fundo = new BarraTopo(QString(), CorBGR(0xF0CAA6), palette().color(QPalette::Button), this);
    fundo->setObjectName(QStringLiteral("BmsXPTopBar1"));
    fundo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* rotulo = new QLabel(QStringLiteral("Estrutura Banco de Dados"), fundo);
    rotulo->setObjectName(QStringLiteral("Label1"));
    QFont fr = rotulo->font();
    fr.setBold(true);
    rotulo->setFont(fr);

    RichEdit1 = new QTextEdit(fundo);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1 = new QPlainTextEdit(fundo);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* caixas = new QHBoxLayout;
    caixas->addWidget(RichEdit1, 1);
    caixas->addWidget(Memo1, 1);
    botoes_ = new QHBoxLayout;
    botoes_->addStretch(1);

    auto* conteudo = new QVBoxLayout(fundo);
    conteudo->addWidget(rotulo);
    conteudo->addLayout(caixas, 1);
    conteudo->addLayout(botoes_);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->addWidget(fundo);

    // Centred on the screen the window starts on; with no screen it stays where Qt places it.
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

QPushButton* FormServicoBanco::botao(const char* nome, const QString& caption)
{
    auto* b = new TBmsXPButton(caption, this);
    b->setObjectName(QString::fromLatin1(nome));
    // Without autoDefault, Enter does not press a service button.
    b->setAutoDefault(false);
    // Added after the stretch, so the buttons line up at the right.
    botoes_->addWidget(b);
    return b;
}

void FormServicoBanco::resumo(const QString& texto, const QColor& cor, int tamanho, bool negrito)
{
    QTextCharFormat f;
    f.setForeground(cor);
    f.setFontPointSize(tamanho > 0 ? tamanho : RichEdit1->font().pointSizeF());
    f.setFontWeight(negrito ? QFont::Bold : QFont::Normal);
    QTextCursor c(RichEdit1->document());
    c.movePosition(QTextCursor::End);
    // A new block only after existing text, so the first line does not begin with an empty one.
    if (!RichEdit1->document()->isEmpty())
        c.insertBlock();
    c.insertText(texto, f);
    // Moving the box's cursor to the end scrolls the new line into view.
    RichEdit1->setTextCursor(c);
}

void FormServicoBanco::limpaResumo()
{
    RichEdit1->clear();
}

void FormServicoBanco::saida(const QString& linha)
{
    Memo1->appendPlainText(linha);
    // the server works on this thread: let the memo paint, keep input out
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString FormServicoBanco::hora()
{
    // Goes through AgoraSistema, so a pinned test clock pins this too.
    return AgoraSistema().time().toString(QStringLiteral("hh:mm:ss"));
}

