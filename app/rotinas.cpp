/*
 * Holds the program's global hand-over values and its single connection, plus helpers the forms
 * share. These are a message box that records its answer, enabling, disabling and clearing of a
 * form's controls, keyboard and focus helpers, zero padding and two rounding routines. The widget
 * helpers take every descendant of a form from findChildren, drop the first one, and act only on
 * data-entry controls that are not nested inside another such control.
 */
#include "rotinas.h"

#include "inscricaoestadual.h"

#include "database.h"
#include "databinder.h"
#include "dialogs.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QColor>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextEdit>
#include <cfenv>
#include <cmath>

QString Parametro;
int CodCliente = 0;
QString TipoUsuario;
int NumOrdem = 0;
QString Caminho;
QString Terminal;
QString Operacao;
QString TipoImpressao;
int Resposta = 0;
QDateTime DataMovimento;
QString Retorno;
QString Usuario;
QString CaminhoDoc;
QString MultiEmpresa;
QString ArqImagem;
QString TipoLogin;

Connection& Conexao()
{
    // Function-local static: built on the first call and shared by every caller for the rest of
    // the run.
    static Connection conn;
    return conn;
}

int Mensagem(const QString& text, const QString& caption, int flags, QWidget* parent)
{
    // The answer is stored in the global before it is returned, so code other than the caller can
    // read it later.
    Resposta = dlg::messageBox(text, caption, flags, parent);
    return Resposta;
}

int TerminalNumero()
{
    bool ok = false;
    // Surrounding spaces are ignored; an empty or non-numeric value throws instead of yielding 0.
    const int t = Terminal.trimmed().toInt(&ok);
    if (!ok)
        throw DbError(QStringLiteral("'%1' não é um número de terminal válido").arg(Terminal));
    return t;
}

QColor CorBGR(unsigned int bgr)
{
    // The low byte becomes red, the next green and the third blue; bits above the third byte are
    // dropped. For example, 0x0000FF gives pure red.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

namespace {

class ZebraDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // record numbers start at 1: odd rows sky blue, even rows info-tip
        const bool odd = (index.row() + 1) % 2 == 1;
        painter->fillRect(option.rect, odd ? CorBGR(0xF0CAA6) : QColor(255, 255, 225));
        QStyleOptionViewItem opt(option);
        // Text is forced to black so it reads the same on both fixed backgrounds, whatever the
        // palette.
        opt.palette.setColor(QPalette::Text, Qt::black);
        QStyledItemDelegate::paint(painter, opt, index);
    }
};

QList<QWidget*> componentesDe(QWidget* form)
{
    // The search is recursive, so it includes widgets inside group boxes and the inner parts of
    // composite controls; findChildren's order decides which one is dropped.
    QList<QWidget*> all = form->findChildren<QWidget*>();
    if (!all.isEmpty())
        all.removeFirst(); // the classic routines start at the second component
    return all;
}

bool ehCampo(QWidget* w)
{
    // Spin boxes and date editors both derive from QAbstractSpinBox, so one check covers both.
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QPlainTextEdit*>(w)
        || qobject_cast<QTextEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w);
}

} // namespace

void PintaGrid(QTableView* grid)
{
    grid->setItemDelegate(new ZebraDelegate(grid));
}

void DesabilitaCampos(QWidget* form)
{
    for (QWidget* w : componentesDe(form)) {
        // an edit inside a combo box or spin box follows its owner
        if (ehCampo(w) && !ehCampo(w->parentWidget()))
            w->setEnabled(false);
    }
}

void HabilitaCampos(QWidget* form)
{
    for (QWidget* w : componentesDe(form)) {
        if (ehCampo(w) && !ehCampo(w->parentWidget()))
            w->setEnabled(true);
    }
}

void LimpaCampos(QWidget* form)
{
    for (QWidget* w : componentesDe(form)) {
        // Only line edits are cleared; combo boxes, memos and spin boxes keep their values.
        if (auto* e = qobject_cast<QLineEdit*>(w); e && !ehCampo(w->parentWidget()))
            e->clear();
    }
}

void FocaRecusado(QWidget* campo)
{
    FocaCampoRecusado(campo);
}

namespace {
class FiltroEsc : public QObject {
public:
    // Parented to the dialog, so the filter is deleted along with it.
    FiltroEsc(QDialog* form, QAbstractButton* sair) : QObject(form), sair_(sair) {}
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (ev->type() != QEvent::KeyPress)
            return false;
        const auto* k = static_cast<QKeyEvent*>(ev);
        // The keypad flag is masked out so Esc counts wherever it comes from, while Shift+Esc or
        // Ctrl+Esc pass through untouched.
        if (k->key() != Qt::Key_Escape || (k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // Esc is consumed even when the button is disabled or gone, so it never reaches the
        // dialog's own handling.
        if (sair_ && sair_->isEnabled())
            sair_->click();
        return true;
    }

private:
    // QPointer becomes null if the button is destroyed before the dialog, which the check in
    // eventFilter relies on.
    QPointer<QAbstractButton> sair_;
};
} // namespace

void EscComoSair(QDialog* form, QAbstractButton* sair)
{
    form->installEventFilter(new FiltroEsc(form, sair));
}

void FocaAposGravar(QWidget* form)
{
    // The names are tried in order of preference: the first button that exists, is enabled and is
    // visible in the form gets the focus. If none qualifies, the focus stays where it was.
    for (const char* nome : {"BtnIncluir", "BtnAlterar", "BtnSair"}) {
        auto* b = form->findChild<QAbstractButton*>(QString::fromLatin1(nome));
        if (b && b->isEnabled() && b->isVisibleTo(form)) {
            b->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

bool ConfirmaExclusao(const QString& texto, const QString& titulo, int flags, QWidget* parent)
{
    // MB_DEFBUTTON2 is added whatever flags the caller passes, so the second button is always the
    // default.
    return Mensagem(texto, titulo, flags | dlg::MB_DEFBUTTON2, parent) == dlg::IDYES;
}

QString MascaraIE(const QString& IE, const QString& UF)
{
    return MascaraInscricaoEstadual(IE, UF);
}

QString StrZero(const QString& Valor, int Tamanho)
{
    // A text already at or beyond Tamanho comes back unchanged: StrZero("123", 2) is "123", while
    // StrZero("7", 3) is "007".
    if (Tamanho > Valor.size())
        return QString(Tamanho - Valor.size(), QLatin1Char('0')) + Valor;
    return Valor;
}

QString StrZero(qint64 Valor, int Tamanho)
{
    // Padding works on the decimal text, so a minus sign counts as one of the Tamanho characters.
    return StrZero(QString::number(Valor), Tamanho);
}

double Arredonda(double Valor, int Casas)
{
    // An out-of-range count is clamped rather than refused.
    Casas = std::clamp(Casas, 0, 15);
    const long double factor = std::pow(10.0L, Casas);
    // The caller's rounding mode is saved and put back, so the floating-point environment is left
    // as it was found.
    const int old = std::fegetround();
    std::fesetround(FE_TONEAREST);
    // Scaled in long double and rounded in to-nearest mode, whose ties go to even: 2.5 with 0
    // decimals gives 2, and 3.5 gives 4.
    const long double r = std::nearbyintl(static_cast<long double>(Valor) * factor);
    std::fesetround(old);
    return double(r / factor);
}

qint64 ArredondaExato(qint64 unscaled, int scale, int casas)
{
    // Asking for as many or more decimals only rescales: 125 at scale 2 to 3 decimals gives 1250.
    if (casas >= scale) {
        qint64 r = unscaled;
        for (int i = scale; i < casas; ++i)
            r *= 10;
        return r;
    }
    qint64 div = 1;
    for (int i = casas; i < scale; ++i)
        div *= 10;
    // Division truncates toward zero, so the remainder carries the sign of unscaled and its
    // absolute value is what is compared with half the divisor.
    qint64 q = unscaled / div;
    const qint64 rem = unscaled % div;
    const qint64 twice = 2 * (rem < 0 ? -rem : rem);
    // Example: 125 at scale 2 to 1 decimal gives div 10, q 12 and rem 5; twice equals div and q is
    // even, so the result stays 12. 135 gives q 13, which is odd, so 14, and -135 gives -14.
    if (twice > div || (twice == div && (q % 2 != 0)))
        q += unscaled < 0 ? -1 : 1;
    return q;
}
