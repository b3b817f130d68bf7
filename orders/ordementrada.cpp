// Entry rules of the order form: function keys, Enter to the next control,
// date separators, the concluded flag and its solution date, and choosing
// the client by code, by search or through the client form.

#include "ordem.h"

#include "controlesordem.h"
#include "dataset.h"
#include "formatos.h"
#include "digitacao.h"
#include "formregistry.h"
#include "gravalog.h"
#include "regrasordem.h"
#include "rotinas.h"

#include <QAbstractSpinBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace {
const QString kAtencao = QStringLiteral("Atenção !!! ");

// The control a key or focus event belongs to (an editable combo box's own
// edit counts as the combo box).
QWidget* controleDe(QObject* obj)
{
    // Only a direct child of a combo box or spin box is mapped to its parent. Any other widget
    // comes back unchanged, and a null or non-widget object comes back as null.
    auto* w = qobject_cast<QWidget*>(obj);
    if (w && w->parentWidget()
        && (qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget())))
        return w->parentWidget();
    return w;
}
} // namespace

// F2 opens the client search only while the SbCliente control is enabled. F3, F4 and F5 switch the
// order's tab widget to pages 0, 1 and 2. Page 1 also refreshes the history title and page 2
// copies the client's attachments. Any other key is ignored. eventFilter calls this for the four
// keys from any control of the form and always consumes them.
void TFrmOrdem::FormKeyDown(int key)
{
    switch (key) {
    case Qt::Key_F2:
        if (w_.value(QStringLiteral("SbCliente"))->isEnabled())
            SbClienteClick();
        break;
    case Qt::Key_F3:
        pgOrdem_->setCurrentIndex(0);
        break;
    case Qt::Key_F4:
        pgOrdem_->setCurrentIndex(1);
        mostraTituloHistorico();
        break;
    case Qt::Key_F5:
        pgOrdem_->setCurrentIndex(2);
        copiaClienteAnexos();
        break;
    default:
        break;
    }
}

// Walks the focus chain from the control and focuses the first widget that meets all of these: it
// takes Tab focus, is enabled and visible in this form, and is neither a tab bar, tab widget or
// scroll bar, nor a child of the starting control, nor the inner edit of a combo or spin box.
// Focus does not move if the chain ends, wraps back to the start, or runs 2000 steps without a
// match.
void TFrmOrdem::ProximoCampo(QWidget* de)
{
    // Normalised first so that, starting from a combo box's edit, the walk skips the combo box's
    // own children instead of landing back inside it.
    de = controleDe(de);
    if (!de)
        return;
    QWidget* w = de;
    for (int passos = 0; passos < 2000; ++passos) {
        w = w->nextInFocusChain();
        // Arriving back at the start means no other control qualifies, so focus stays where it is.
        if (!w || w == de)
            return;
        // Children of the starting control, such as a combo box's own edit, and widgets of other
        // windows are passed over.
        if (de->isAncestorOf(w) || w->window() != this)
            continue;
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(this))
            continue;
        if (qobject_cast<QTabBar*>(w) || qobject_cast<QTabWidget*>(w) || qobject_cast<QScrollBar*>(w))
            continue;
        if (controleDe(w) != w)
            continue; // the edit inside a combo box: the combo box itself comes in the chain
        w->setFocus(Qt::TabFocusReason);
        return;
    }
}

// Runs on Enter in EdCliente. A positive numeric code that mostraCliente finds is taken at once
// and shown zero-padded to 8 digits, so 42 shows as 00000042. An empty edit is not refused and
// goes straight to the question about altering the client, with code 0. Any other text is refused
// with a message, the client is cleared and focus is held.
void TFrmOrdem::EdClienteKeyPress()
{
    auto* edCliente = c<QLineEdit>(QStringLiteral("EdCliente"));
    // CLIENTE is written only while the order is in Insert or Edit. In any other state the choice
    // only changes what the edit shows.
    const bool editando = cdsOrdem_->state() == DataSet::Insert || cdsOrdem_->state() == DataSet::Edit;
    const auto escolhe = [&](int codigo) {
        if (editando)
            cdsOrdem_->field(QStringLiteral("CLIENTE")).setInteger(codigo);
        edCliente->setText(StrZero(codigo, 8));
    };
    const QString digitado = edCliente->text().trimmed();
    int codigo = 0;
    // If executa reports failure, the method stops here, with no message, no question and no
    // change of focus.
    const bool ok = executa([&] {
        if (digitado.isEmpty())
            return;
        bool numero = false;
        codigo = digitado.toInt(&numero);
        if (numero && codigo > 0 && mostraCliente(codigo)) {
            escolhe(codigo);
            return;
        }
        // -1 marks a typed code that is not a positive number or that names no client
        // mostraCliente can show, for example "abc", "0" or an unknown 123.
        codigo = -1;
    });
    if (!ok)
        return;
    if (codigo < 0) {
        Mensagem(QStringLiteral("Cliente não está Cadastrado !!!"), kAtencao, 48, this);
        limpaCliente();
        FocaRecusado(edCliente);
        return;
    }
    // Declining moves on to the next control, and any client already chosen stays.
    if (Mensagem(QStringLiteral("Deseja Alterar Cadastro do Cliente ?"), QStringLiteral("Alteração Dados"), 36, this)
        != 6) {
        ProximoCampo(edCliente);
        return;
    }
    // The client form hands back, in Parametro, the code of the client it
    // saved.  Without a typed code it gets "0", a code no client has, so
    // that closing it without saving chooses nobody.
    const QString enviado = codigo > 0 ? QString::number(codigo) : QStringLiteral("0");
    Parametro = enviado;
    AbreForm(QStringLiteral("TFrmCliente"), this);
    // Parametro is read and cleared at once, so this value does not linger into a later AbreForm
    // call.
    const QString devolvido = Parametro.trimmed();
    Parametro.clear();
    executa([&] {
        bool numero = false;
        const int escolhido = devolvido.toInt(&numero);
        if (!numero || escolhido <= 0)
            return; // nothing chosen: the order keeps its client
        // A returned code that shows becomes the order's client. If it does not show, the typed
        // client is displayed again, so the screen matches what the order still holds.
        if (mostraCliente(escolhido))
            escolhe(escolhido);
        else if (codigo > 0)
            mostraCliente(codigo);
    });
    // Focus moves on whether or not the client form returned a client.
    ProximoCampo(edCliente);
}

// Opens the search form and takes CodCliente as its result. The client is applied only if
// mostraCliente accepts it. CLIENTE is written only in Insert or Edit, and the edit always gets
// the 8-digit form.
void TFrmOrdem::SbClienteClick()
{
    Retorno.clear();
    CodCliente = 0; // a search closed without a choice chooses nobody
    AbreForm(QStringLiteral("TFrmPesquisa"), this);
    if (CodCliente == 0)
        return;
    const int codigo = CodCliente;
    executa([this, codigo] {
        if (!mostraCliente(codigo))
            return;
        if (cdsOrdem_->state() == DataSet::Insert || cdsOrdem_->state() == DataSet::Edit)
            cdsOrdem_->field(QStringLiteral("CLIENTE")).setInteger(codigo);
        c<QLineEdit>(QStringLiteral("EdCliente"))->setText(StrZero(codigo, 8));
    });
}

// Warns, without refusing the date, when the typed solution date is earlier than the entry date.
// Nothing happens for an empty edit or for one without the "campo" property, the same test
// concluidoMudou uses to tell the panel in use.
void TFrmOrdem::EdSolucaoExit(QLineEdit* edit)
{
    if (!edit || edit->text().trimmed().isEmpty() || edit->property("campo").toString().isEmpty())
        return;
    const QDate solucao = formatos::StrToDate(edit->text().trimmed());
    // the entry date as typed on the same panel, else as stored
    QDate entrada;
    // Only the entry edit that shares the solution edit's parent counts. The loop has no break, so
    // if several matched, the last one in this list would win.
    const char* entradas[] = {"EdEntrada", "EdVeiDataEntrada", "edEntrada04"};
    for (const char* nome : entradas) {
        auto* e = c<QLineEdit>(QString::fromLatin1(nome));
        if (e && e->parentWidget() == edit->parentWidget())
            entrada = formatos::StrToDate(e->text().trimmed());
    }
    // If the panel's entry edit is blank or cannot be parsed, the current record's stored
    // DATAENTRADA is used, provided a record exists.
    if (!entrada.isValid() && cdsOrdem_->isOpen() && !cdsOrdem_->isEmpty())
        entrada = cdsOrdem_->field(QStringLiteral("DATAENTRADA")).asDate();
    // An unparsable date on either side produces no warning.
    if (solucao.isValid() && entrada.isValid() && solucao < entrada)
        Mensagem(QStringLiteral("Data de Solução está menor Data de Entrada"), kAtencao, 48, this);
}

// Marking the order concluded stamps DATASOLUCAO with the system date, and unmarking it empties
// that date. Outside Insert or Edit nothing changes.
void TFrmOrdem::marcaSolucao(bool concluido)
{
    if (cdsOrdem_->state() != DataSet::Insert && cdsOrdem_->state() != DataSet::Edit)
        return;
    Field solucao = cdsOrdem_->field(QStringLiteral("DATASOLUCAO"));
    if (concluido)
        solucao.setDate(AgoraSistema().date());
    else
        solucao.clear();
}

// Only a text that differs from the stored CONCLUIDO counts as the user's choice, so loading a
// record into the combo box does not restamp its solution date. Any text other than SIM clears the
// date.
void TFrmOrdem::concluidoMudou(QComboBox* combo)
{
    if (combo->property("campo").toString().isEmpty())
        return; // not the panel in use
    if (cdsOrdem_->state() != DataSet::Insert && cdsOrdem_->state() != DataSet::Edit)
        return;
    Field concluido = cdsOrdem_->field(QStringLiteral("CONCLUIDO"));
    const QString texto = combo->currentText();
    if (texto == concluido.asString())
        return; // the record being shown, not a choice
    concluido.setString(texto);
    marcaSolucao(texto == QLatin1String("SIM"));
}

// Handles only key presses and focus losses of this form's controls, mapped through controleDe so
// that keys typed in a combo box's edit are handled as the combo box's own. Every other event goes
// to QDialog.
bool TFrmOrdem::eventFilter(QObject* obj, QEvent* ev)
{
    const QEvent::Type tipo = ev->type();
    if (tipo != QEvent::KeyPress && tipo != QEvent::FocusOut)
        return QDialog::eventFilter(obj, ev);
    QWidget* w = controleDe(obj);
    if (!w || w->window() != this)
        return QDialog::eventFilter(obj, ev);

    if (tipo == QEvent::FocusOut) {
        const Qt::FocusReason r = static_cast<QFocusEvent*>(ev)->reason();
        // Losing focus to another window or to a popup, such as a combo box's list, is not treated
        // as leaving the field. Only the control itself (obj == w) triggers the exit checks, not
        // its inner edit. Focus events are never consumed.
        if (r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason || obj != w)
            return false;
        const QString nome = w->objectName();
        if (nome == QLatin1String("EdSerie") || nome == QLatin1String("edSerie04"))
            EdSerieExit(static_cast<QLineEdit*>(w));
        else if (nome == QLatin1String("EdSolucao") || nome == QLatin1String("edSolucao04")
                 || nome == QLatin1String("EdVeiDataSolucao"))
            EdSolucaoExit(static_cast<QLineEdit*>(w));
        return false;
    }

    auto* ke = static_cast<QKeyEvent*>(ev);
    const int key = ke->key();
    // The function keys are consumed in every control, before any per-control handling.
    if (key == Qt::Key_F2 || key == Qt::Key_F3 || key == Qt::Key_F4 || key == Qt::Key_F5) {
        FormKeyDown(key);
        return true;
    }
    // Every key in the return-reason memo goes to MemRetornoKeyPress, which consumes only Enter
    // and Escape.
    if (w == memRetorno_)
        return MemRetornoKeyPress(key);
    const QString nome = w->objectName();
    // item entry of the services panel
    if (nome == QLatin1String("edCodPro") && EhTeclaEnter(key)) {
        edCodProKeyPress();
        return true;
    }
    if (nome == QLatin1String("edQtd") && EhTeclaEnter(key)) {
        edQtdKeyPress();
        return true;
    }
    if (nome == QLatin1String("edValUni") && (EhTeclaEnter(key) || key == Qt::Key_Escape)) {
        edValUniKeyPress(key);
        return true;
    }
    if (nome == QLatin1String("EdCliente") && EhTeclaEnter(key)) {
        EdClienteKeyPress();
        return true;
    }
    if (auto* e = qobject_cast<QLineEdit*>(w); e && datas_.contains(e)) {
        if (EhTeclaEnter(key)) {
            ProximoCampo(e);
            return true;
        }
        return false; // the separators: InstalaDigitacao
    }
    // Enter re-applies the solution date from the combo box's current text even when the text did
    // not change, but only on the panel in use. Focus then always moves on.
    if ((nome == QLatin1String("CBConcluido") || nome == QLatin1String("CbVeiConcluido")) && EhTeclaEnter(key)) {
        auto* cb = static_cast<QComboBox*>(w);
        if (!cb->property("campo").toString().isEmpty())
            marcaSolucao(cb->currentText() == QLatin1String("SIM"));
        ProximoCampo(cb);
        return true;
    }
    // Controls listed in proximo_ move on with Enter. Everything else keeps Qt's default handling.
    if (EhTeclaEnter(key) && proximo_.contains(w)) {
        ProximoCampo(w);
        return true;
    }
    return false;
}

void TFrmOrdem::keyPressEvent(QKeyEvent* e)
{
    // Esc does not close the order form
    if (e->key() == Qt::Key_Escape) {
        // The key is accepted and not forwarded, because QDialog's own handler would reject the
        // dialog on Escape.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFrmOrdem::closeEvent(QCloseEvent* e)
{
    // leaving in the middle of an order abandons it, as Cancelar does
    if (tag_ != 0)
        BtnCancelarClick();
    // A pending history edit is also discarded, so the history dataset is not left in Insert or
    // Edit after the form closes.
    if (cdsHistorico_->state() == DataSet::Insert || cdsHistorico_->state() == DataSet::Edit)
        btCanHistClick();
    QDialog::closeEvent(e);
}
