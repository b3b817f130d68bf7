/*
 * Implements the date field declared in the header. The field's typing is set up by
 * InstalaDigitacao, and a button at the field's trailing edge opens a calendar. Each read parses
 * the text through formatos::LeDataDigitada against the system's date. LeCampoData and LePeriodo
 * build on that read: on failure they show a Mensagem and hand the field back through
 * FocaRecusado. ConfereDatasPeriodo decides the fault on its own, without touching any widget.
 */
#include "campodata.h"

#include "databinder.h"
#include "digitacao.h"
#include "gravalog.h"
#include "rotinas.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QWidgetAction>

#include <algorithm>

const TextosPeriodo kTextosPeriodo{QStringLiteral("Atenção"), 48, QStringLiteral("A Data Inicial está Inválida!!!"),
                                   QStringLiteral("A Data Final está Inválida!!!"),
                                   QStringLiteral("Data Inicial > Data Final ! ! ! !")};

CampoData::CampoData(QWidget* parent) : QLineEdit(parent)
{
    InstalaDigitacao(this, Digitacao::Data);
    // The action lives inside the line edit itself; its trigger and Alt+Down both reach
    // abreCalendario.
    QAction* calendario = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    calendario->setObjectName(QStringLiteral("Calendario"));
    calendario->setToolTip(QStringLiteral("Calendário (Alt+Seta para baixo)"));
    connect(calendario, &QAction::triggered, this, &CampoData::abreCalendario);
}

CampoData::CampoData(const QDate& data, QWidget* parent) : CampoData(parent)
{
    setDate(data);
}

void CampoData::setDate(const QDate& data)
{
    setText(data.isValid() ? formatos::FormatDate(QStringLiteral("dd/mm/yyyy"), data) : QString());
    if (hasFocus())
        selectAll();
}

void CampoData::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // put there by the form (Tab selects by itself; a click, or the window
    // coming back, leaves the caret where it was)
    if (e->reason() == Qt::OtherFocusReason)
        selectAll();
}

namespace {
int alturaEditor()
{
    // A date editor built only to be measured on each call, so that the field's height follows
    // whatever the current style gives a date editor.
    const QDateEdit medida;
    return medida.sizeHint().height();
}
} // namespace

QSize CampoData::sizeHint() const
{
    QSize s = QLineEdit::sizeHint();
    // The larger of the two heights is kept, so the field never shrinks below its own line edit
    // hint.
    s.setHeight(std::max(s.height(), alturaEditor()));
    return s;
}

QSize CampoData::minimumSizeHint() const
{
    QSize s = QLineEdit::minimumSizeHint();
    s.setHeight(std::max(s.height(), alturaEditor()));
    return s;
}

formatos::DataDigitada CampoData::leitura() const
{
    // The system's current date goes to the parser as its reference for the date typed.
    return formatos::LeDataDigitada(text(), AgoraSistema().date());
}

void CampoData::abreCalendario()
{
    // Returns before anything is built, so neither the button nor Alt+Down changes a read-only or
    // disabled field.
    if (isReadOnly() || !isEnabled())
        return;
    // made for each use: no calendar lives among the form's controls
    auto* menu = new QMenu(this);
    // The menu, and the calendar it parents, is deleted once closed rather than kept for the next
    // opening.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto* calendario = new QCalendarWidget(menu);
    calendario->setObjectName(QStringLiteral("CalendarioData"));
    // An empty or unreadable text opens the calendar on today instead.
    calendario->setSelectedDate(date().isValid() ? date() : AgoraSistema().date());
    auto* acao = new QWidgetAction(menu);
    acao->setDefaultWidget(calendario);
    menu->addAction(acao);
    // a day clicked, or chosen with the arrows and Enter
    const auto escolhe = [this, menu](const QDate& d) {
        setDate(d);
        // setText in setDate leaves the field unmodified, so the pick is marked as an edit here,
        // as typing would be.
        setModified(true);
        menu->close();
    };
    // Both signals share one handler; connecting with this as context drops them if the field goes
    // first.
    connect(calendario, &QCalendarWidget::clicked, this, escolhe);
    connect(calendario, &QCalendarWidget::activated, this, escolhe);
    menu->popup(mapToGlobal(rect().bottomLeft()));
    calendario->setFocus();
}

void CampoData::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier)) {
        abreCalendario();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

std::optional<QDate> LeCampoData(CampoData* campo, const QString& rotulo, const QString& coluna,
                                 const QString& titulo, int flags, QWidget* form)
{
    const formatos::DataDigitada d = campo->leitura();
    if (d.valida())
        return d.data;
    // An empty field and a text that is no date get different messages; the invalid one quotes the
    // trimmed text.
    Mensagem(d.vazia ? QStringLiteral("Campo %1 está vazio").arg(rotulo)
                     : TextoValorInvalido(campo->text().trimmed(), coluna),
             titulo, flags, form);
    FocaRecusado(campo);
    return std::nullopt;
}

FalhaPeriodo ConfereDatasPeriodo(const formatos::DataDigitada& inicial, const formatos::DataDigitada& final)
{
    // Checked in this order, so when both dates are bad only the initial one is reported, e.g. ""
    // and "32/13/2020" gives Inicial.
    if (!inicial.valida())
        return FalhaPeriodo::Inicial;
    if (!final.valida())
        return FalhaPeriodo::Final;
    // Equal dates pass: a period of a single day is accepted.
    if (final.data < inicial.data)
        return FalhaPeriodo::Invertido;
    return FalhaPeriodo::Nenhuma;
}

std::optional<std::pair<QDate, QDate>> LePeriodo(CampoData* inicial, CampoData* final, const TextosPeriodo& textos,
                                                 QWidget* form)
{
    const formatos::DataDigitada di = inicial->leitura();
    const formatos::DataDigitada df = final->leitura();
    const FalhaPeriodo falha = ConfereDatasPeriodo(di, df);
    switch (falha) {
    case FalhaPeriodo::Nenhuma: return std::pair{di.data, df.data};
    case FalhaPeriodo::Inicial: Mensagem(textos.inicialInvalida, textos.titulo, textos.flags, form); break;
    case FalhaPeriodo::Final: Mensagem(textos.finalInvalida, textos.titulo, textos.flags, form); break;
    case FalhaPeriodo::Invertido: Mensagem(textos.invertido, textos.titulo, textos.flags, form); break;
    }
    // Every fault but Final, Invertido included, sends the focus to the initial date.
    FocaRecusado(falha == FalhaPeriodo::Final ? final : inicial);
    return std::nullopt;
}
