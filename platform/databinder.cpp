#include "databinder.h"

#include "campovalor.h"
#include "datagrid.h"
#include "dialogs.h"
#include "formatos.h"
#include "textocoluna.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// The text an edit shows for a value.  An amount edit shows its value
// exactly: where the mask has fewer decimals than the value (2,5 % under
// "##0"), the decimals it needs are written instead of rounding them away,
// so that what is seen is what is stored and a number typed over it is the
// number stored.
QString textoMostrado(const QVariant& v, FieldKind kind, const QString& mask, const QWidget* w, int casas)
{
    const QString text = textoCampo(v, kind, mask);
    if (!RegraDoCampo(qobject_cast<const QLineEdit*>(w)) || text.isEmpty() || casas <= 0
        || v.userType() != qMetaTypeId<Decimal>() || (kind != FieldKind::Currency && kind != FieldKind::Float))
        return text;
    // the value at the column's decimals
    const qint64 valor = v.value<Decimal>().rescaled(casas);
    if (formatos::ParseDecimal(text, casas) == valor)
        return text;
    QString exata = mask.isEmpty() ? QStringLiteral("0") : mask;
    if (!exata.contains(QLatin1Char('.')))
        exata += QLatin1Char('.');
    exata += QString(casas, QLatin1Char('#'));
    return formatos::FormatDecimal(exata, valor, casas);
}

} // namespace

DataBinder::DataBinder(DataSet* ds, QObject* parent) : QObject(parent), ds_(ds)
{
    connect(ds, &DataSet::afterScroll, this, &DataBinder::refresh);
    connect(ds, &DataSet::dataChanged, this, &DataBinder::refresh);
    connect(ds, &DataSet::stateChanged, this, &DataBinder::refresh);
    connect(ds, &DataSet::fieldChanged, this, [this](int i) {
        // a value set by code shows at once in its controls
        if (showing_)
            return;
        const QString name = ds_->fieldName(i);
        for (const Link& l : std::as_const(links_))
            if (l.widget && l.field.compare(name, Qt::CaseInsensitive) == 0)
                show(l);
    });
    ds->addUpdateRecordHook(this, [this] { writeBack(); });
}

void DataBinder::add(QWidget* w, Kind k, const QString& field, const BindOptions& opt)
{
    links_.append(Link{w, k, field, opt});
    show(links_.last());
}

void DataBinder::bind(QLineEdit* edit, const QString& field, const BindOptions& opt)
{
    if (opt.upperCase) {
        connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& t) {
            const QString up = t.toUpper();
            if (up != t) {
                const int pos = edit->cursorPosition();
                edit->setText(up);
                edit->setCursorPosition(pos);
            }
        });
    }
    LimitaTexto(edit, limiteColuna(field));
    add(edit, Kind::Edit, field, opt);
}

void DataBinder::bind(QComboBox* combo, const QString& field, const BindOptions& opt)
{
    if (combo->isEditable() && combo->lineEdit())
        LimitaTexto(combo->lineEdit(), limiteColuna(field));
    add(combo, Kind::Combo, field, opt);
}

void DataBinder::bind(QPlainTextEdit* memo, const QString& field, const BindOptions& opt)
{
    LimitaTexto(memo, limiteColuna(field));
    add(memo, Kind::Memo, field, opt);
}

std::function<int()> DataBinder::limiteColuna(const QString& field)
{
    // an edit is validated once more when it loses the focus, also while
    // its form (this binder and its dataset first) is being destroyed
    return [binder = QPointer<DataBinder>(this), ds = QPointer<DataSet>(ds_), field] {
        return binder && ds ? binder->tamanhoColuna(field) : 0;
    };
}

int DataBinder::tamanhoColuna(const QString& field) const
{
    const int i = ds_->isOpen() ? ds_->fieldIndex(field) : -1;
    if (i < 0)
        return 0;
    const FieldKind kind = ds_->fieldKind(i);
    return kind == FieldKind::String || kind == FieldKind::Memo ? ds_->fieldSize(i) : 0;
}

void DataBinder::bind(QCheckBox* box, const QString& field, const BindOptions& opt)
{
    add(box, Kind::Check, field, opt);
}

void DataBinder::bind(QLabel* label, const QString& field, const BindOptions& opt)
{
    add(label, Kind::Label, field, opt);
}

QString DataBinder::fieldOf(QWidget* w) const
{
    for (const Link& l : links_)
        if (l.widget == w)
            return l.field;
    return QString();
}

void DataBinder::refresh()
{
    for (const Link& l : std::as_const(links_))
        if (l.widget)
            show(l);
}

void DataBinder::show(const Link& l)
{
    showing_ = true;
    const int i = ds_->isOpen() ? ds_->fieldIndex(l.field) : -1;
    const QVariant v = i >= 0 ? ds_->rawValue(i) : QVariant();
    const FieldKind kind = i >= 0 ? ds_->fieldKind(i) : FieldKind::String;
    const QString text = textoMostrado(v, kind, l.opt.mask, l.widget.data(), i >= 0 ? ds_->columns().at(i).scale : 0);
    switch (l.kind) {
    case Kind::Edit: {
        auto* e = static_cast<QLineEdit*>(l.widget.data());
        if (e->text() != text)
            e->setText(text);
        e->setModified(false); // what the record holds, not the user's typing
        break;
    }
    case Kind::Combo: {
        auto* c = static_cast<QComboBox*>(l.widget.data());
        const int idx = c->findText(text);
        if (c->isEditable())
            c->setEditText(text);
        else
            c->setCurrentIndex(idx);
        break;
    }
    case Kind::Memo: {
        auto* m = static_cast<QPlainTextEdit*>(l.widget.data());
        if (m->toPlainText() != text)
            m->setPlainText(text);
        break;
    }
    case Kind::Check:
        static_cast<QCheckBox*>(l.widget.data())->setChecked(text == l.opt.checked);
        break;
    case Kind::Label:
        static_cast<QLabel*>(l.widget.data())->setText(text);
        break;
    }
    showing_ = false;
}

void FocaCampoRecusado(QWidget* campo)
{
    if (!campo)
        return;
    // the page of a tab widget that holds it comes to the front first
    for (QWidget* w = campo; w; w = w->parentWidget()) {
        auto* pilha = qobject_cast<QStackedWidget*>(w->parentWidget());
        if (auto* abas = pilha ? qobject_cast<QTabWidget*>(pilha->parentWidget()) : nullptr)
            abas->setCurrentWidget(w);
    }
    campo->setFocus(Qt::OtherFocusReason);
    // the text stays selected when the window gets the focus back from the
    // message box (a line edit keeps its selection across activation)
    if (auto* e = qobject_cast<QLineEdit*>(campo))
        e->selectAll();
    else if (auto* c = qobject_cast<QComboBox*>(campo); c && c->lineEdit())
        c->lineEdit()->selectAll();
    else if (auto* n = qobject_cast<QAbstractSpinBox*>(campo))
        n->selectAll();
}

namespace {
// A refusal being shown: the fields the focus passes meanwhile are not being
// left by the user.
bool conferindo = false;
} // namespace

bool DataBinder::editando() const
{
    return ds_->state() == DataSet::Insert || ds_->state() == DataSet::Edit;
}

void DataBinder::confere(QLineEdit* campo, RegraCampo regra, const QList<QWidget*>& dependeDe)
{
    QList<QPointer<QWidget>> dependencias;
    for (QWidget* w : dependeDe)
        dependencias << w;
    checagens_.append(Checagem{campo, std::move(regra), dependencias});
    campo->installEventFilter(this);
}

std::optional<Conferencia> DataBinder::executa(const Checagem& c)
{
    if (!c.campo || !c.campo->isEnabled() || c.campo->isReadOnly())
        return std::nullopt;
    Conferencia r = c.regra(c.campo->text());
    if (!r.aceita())
        return r;
    if (!r.texto.isNull() && r.texto != c.campo->text()) {
        const bool alterado = c.campo->isModified();
        c.campo->setText(r.texto);
        c.campo->setModified(alterado);
    }
    return std::nullopt;
}

bool DataBinder::recusaNaTela(const Checagem& c, const Conferencia& r)
{
    conferindo = true;
    struct Fim { ~Fim() { conferindo = false; } } fim;
    QWidget* foco = r.foco ? r.foco : c.campo.data();
    dlg::messageBox(r.recusa, r.titulo, r.flags, c.campo->window());
    if (foco && foco->isEnabled())
        FocaCampoRecusado(foco);
    return false;
}

bool DataBinder::confereSaida(QLineEdit* campo)
{
    if (!editando() || conferindo)
        return true;
    for (const Checagem& c : std::as_const(checagens_))
        if (c.campo == campo)
            if (const std::optional<Conferencia> r = executa(c))
                return recusaNaTela(c, *r);
    return true;
}

bool DataBinder::confereTodos()
{
    if (!editando())
        return true;
    for (const Checagem& c : std::as_const(checagens_))
        if (const std::optional<Conferencia> r = executa(c))
            return recusaNaTela(c, *r);
    return true;
}

bool DataBinder::eventFilter(QObject* obj, QEvent* ev)
{
    if (ev->type() != QEvent::FocusOut || conferindo)
        return QObject::eventFilter(obj, ev);
    auto* campo = qobject_cast<QLineEdit*>(obj);
    const Qt::FocusReason motivo = static_cast<QFocusEvent*>(ev)->reason();
    // a message box or a popup taking the focus is not leaving the field,
    // nor is the form losing it; a button does its own checking (Salvar
    // checks every field, Cancelar drops them)
    QWidget* novo = QApplication::focusWidget();
    const bool botao = qobject_cast<QAbstractButton*>(novo) && !qobject_cast<QRadioButton*>(novo)
                       && !qobject_cast<QCheckBox*>(novo);
    if (!campo || !editando() || motivo == Qt::ActiveWindowFocusReason || motivo == Qt::PopupFocusReason || !novo
        || novo == campo || novo->window() != campo->window() || botao)
        return QObject::eventFilter(obj, ev);
    for (const Checagem& c : std::as_const(checagens_))
        if (c.campo == campo)
            for (const QPointer<QWidget>& d : c.dependeDe)
                if (d && (d == novo || d->isAncestorOf(novo)))
                    return QObject::eventFilter(obj, ev); // corrected first, checked after
    // the field takes its leave first (a line edit drops its selection
    // there), then the refusal sends the focus back with the text selected
    obj->event(ev);
    confereSaida(campo);
    return true;
}

void DataBinder::writeBack()
{
    recusado_ = nullptr;
    if (ds_->state() != DataSet::Insert && ds_->state() != DataSet::Edit)
        return;
    // the fields' own checks, once more on the text about to be written
    for (const Checagem& c : std::as_const(checagens_)) {
        if (const std::optional<Conferencia> r = executa(c)) {
            recusado_ = r->foco ? r->foco : c.campo.data();
            throw DbError(r->recusa);
        }
    }
    for (const Link& l : std::as_const(links_))
        if (l.widget && l.kind != Kind::Label)
            write(l);
}

QString TextoValorInvalido(const QString& texto, const QString& campo)
{
    return QStringLiteral("'%1' não é um valor válido para o campo %2").arg(texto, campo);
}

QString TextoLongoDemais(const QString& campo, int tamanho)
{
    return QStringLiteral("O campo %1 aceita no máximo %2 caracteres").arg(campo).arg(tamanho);
}

void DataBinder::write(const Link& l)
{
    const int i = ds_->fieldIndex(l.field);
    if (i < 0)
        return;
    QString text;
    switch (l.kind) {
    case Kind::Edit: text = static_cast<QLineEdit*>(l.widget.data())->text(); break;
    case Kind::Combo: text = static_cast<QComboBox*>(l.widget.data())->currentText(); break;
    case Kind::Memo: text = static_cast<QPlainTextEdit*>(l.widget.data())->toPlainText(); break;
    case Kind::Check:
        text = static_cast<QCheckBox*>(l.widget.data())->isChecked() ? l.opt.checked : l.opt.unchecked;
        break;
    case Kind::Label: return;
    }
    const FieldKind kind = ds_->fieldKind(i);
    const QString current =
        textoMostrado(ds_->rawValue(i), kind, l.opt.mask, l.widget.data(), ds_->columns().at(i).scale);
    const auto invalid = [&]() {
        recusado_ = l.widget;
        // the text as read, without the blanks around it (as every form's
        // own refusal quotes it)
        throw DbError(TextoValorInvalido(text.trimmed(), l.field));
    };
    // an amount edit reads its text under its own rule; any other exact
    // number under the rule of its column
    const int colScale = ds_->columns().at(i).scale;
    std::optional<RegraValor> regra;
    if (l.kind == Kind::Edit)
        regra = RegraDoCampo(static_cast<QLineEdit*>(l.widget.data()));
    if (!regra && (kind == FieldKind::Currency || kind == FieldKind::Float) && colScale > 0)
        regra = RegraValor{l.field, colScale, 15 - colScale, true};
    if (l.kind == Kind::Edit) {
        // a stored text longer than an edit of a fixed length takes shows
        // cut; while the user has not edited it, the whole text stays
        const auto* e = static_cast<const QLineEdit*>(l.widget.data());
        if (!e->isModified() && current.size() > e->maxLength() && text == current.left(e->maxLength()))
            return;
    }
    if (l.kind == Kind::Combo) {
        // a stored value that is none of the list's items (an older
        // database's "GB", a printer no longer listed) shows no item; while
        // the user has chosen none, the value stays
        const auto* c = static_cast<const QComboBox*>(l.widget.data());
        if (!c->isEditable() && c->currentIndex() < 0 && !current.isEmpty() && c->findText(current) < 0)
            return;
    }
    if (text == current) {
        // unchanged: keep the exact stored value, unless it is one the
        // column cannot hold (a price worked out from a huge cost)
        const QVariant v = ds_->rawValue(i);
        if (regra && v.userType() == qMetaTypeId<Decimal>()) {
            const Decimal d = v.value<Decimal>();
            if (!ValorNaFaixa(d.rescaled(regra->casas), RegraValor{regra->campo, regra->casas, regra->inteiros, true}))
                invalid();
        }
        return;
    }
    showing_ = true;
    struct Reset { bool& b; ~Reset() { b = false; } } reset{showing_};
    const QString trimmed = text.trimmed();
    if (regra && !trimmed.isEmpty()
        && (kind == FieldKind::Currency || kind == FieldKind::Float || kind == FieldKind::Integer)) {
        const std::optional<qint64> d = LeValor(trimmed, *regra);
        if (!d)
            invalid();
        if (kind == FieldKind::Integer)
            ds_->setValue(i, *d);
        else
            ds_->setValue(i, QVariant::fromValue(Decimal{*d, regra->casas}));
        return;
    }
    switch (kind) {
    case FieldKind::String:
    case FieldKind::Memo: {
        // as typed, composed; a one-line field without line breaks and
        // without the blanks around it (as names and codes are kept)
        const bool umaLinha = l.kind != Kind::Memo;
        QString valor = TextoDigitado(text, umaLinha);
        if (umaLinha)
            valor = valor.trimmed();
        if (valor == current)
            break;
        const int tamanho = ds_->fieldSize(i);
        if (tamanho > 0 && CaracteresTexto(valor) > tamanho) {
            recusado_ = l.widget;
            throw DbError(TextoLongoDemais(l.field, tamanho));
        }
        ds_->setValue(i, valor.isEmpty() ? QVariant() : QVariant(valor));
        break;
    }
    case FieldKind::Integer: {
        if (trimmed.isEmpty()) {
            ds_->setValue(i, QVariant());
            break;
        }
        const auto d = formatos::ParseDecimal(trimmed, 0);
        if (!d)
            invalid();
        ds_->setValue(i, *d);
        break;
    }
    case FieldKind::Currency:
    case FieldKind::Float: {
        if (trimmed.isEmpty()) {
            ds_->setValue(i, QVariant());
            break;
        }
        const int scale = ds_->columns().at(i).scale > 0 ? ds_->columns().at(i).scale : 6;
        const auto d = formatos::ParseDecimal(trimmed, scale);
        if (!d)
            invalid();
        ds_->setValue(i, QVariant::fromValue(Decimal{*d, scale}));
        break;
    }
    case FieldKind::Date: {
        const formatos::DataDigitada d = formatos::LeDataDigitada(text, QDate::currentDate(), l.opt.dataPassada);
        if (d.vazia) {
            ds_->setValue(i, QVariant());
            break;
        }
        if (!d.valida())
            invalid();
        ds_->setValue(i, d.data);
        break;
    }
    case FieldKind::Time: {
        if (trimmed.isEmpty()) {
            ds_->setValue(i, QVariant());
            break;
        }
        QTime t = QTime::fromString(trimmed, QStringLiteral("HH:mm:ss"));
        if (!t.isValid())
            t = QTime::fromString(trimmed, QStringLiteral("HH:mm"));
        if (!t.isValid())
            invalid();
        ds_->setValue(i, t);
        break;
    }
    default:
        ds_->setValue(i, text);
        break;
    }
}
