#include "textocoluna.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QValidator>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

qsizetype CaracteresTexto(QStringView texto)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < texto.size(); ++i, ++n)
        if (texto[i].isHighSurrogate() && i + 1 < texto.size() && texto[i + 1].isLowSurrogate())
            ++i;
    return n;
}

namespace {

// UTF-16 units of the first `n` characters of `texto`.
qsizetype UnidadesDe(QStringView texto, qsizetype n)
{
    qsizetype i = 0;
    for (; i < texto.size() && n > 0; ++i, --n)
        if (texto[i].isHighSurrogate() && i + 1 < texto.size() && texto[i + 1].isLowSurrogate())
            ++i;
    return i;
}

// The limits of one control, the smallest positive one applying.
struct Limites {
    std::vector<std::function<int()>> lista;
    qsizetype menor() const
    {
        qsizetype m = std::numeric_limits<qsizetype>::max();
        for (const auto& f : lista) {
            const int n = f ? f() : 0;
            if (n > 0)
                m = std::min<qsizetype>(m, n);
        }
        return m;
    }
};

// The text `novo` after an edit of `anterior`, with the inserted part cut
// so that the whole has at most `permitido` characters; std::nullopt when
// nothing the user inserted would remain.  `pos` becomes the place after
// what is kept of the insertion.
std::optional<QString> cortaInsercao(const QString& anterior, const QString& novo, qsizetype permitido, int& pos)
{
    const qsizetype excesso = CaracteresTexto(novo) - permitido;
    if (excesso <= 0)
        return novo;
    // the inserted part: what lies between the parts the texts share
    qsizetype p = 0;
    const qsizetype maximo = std::min(anterior.size(), novo.size());
    while (p < maximo && anterior[p] == novo[p])
        ++p;
    if (p > 0 && novo[p - 1].isHighSurrogate())
        --p;
    qsizetype s = 0;
    while (s < maximo - p && anterior[anterior.size() - 1 - s] == novo[novo.size() - 1 - s])
        ++s;
    if (s > 0 && novo[novo.size() - s].isLowSurrogate())
        --s;
    const QString inserido = novo.mid(p, novo.size() - p - s);
    const qsizetype fica = CaracteresTexto(inserido) - excesso;
    if (fica <= 0)
        return std::nullopt;
    const QString parte = CortaCaracteres(inserido, fica);
    pos = int(p + parte.size());
    return novo.left(p) + parte + novo.right(s);
}

// The limit of a line edit: a validator, so that a refused key or paste is
// undone by the edit itself and the caret stays where it was.  It is asked
// for every change of the text; a change the program made (the edit not
// modified) is taken whole.
class ValidadorTexto : public QValidator {
public:
    ValidadorTexto(QLineEdit* edit, const QValidator* outro)
        : QValidator(edit), edit_(edit), outro_(outro), anterior_(edit->text())
    {
    }

    Limites limites;

    State validate(QString& input, int& pos) const override
    {
        if (!edit_ || !edit_->isModified()) {
            anterior_ = input;
            return outro_ ? outro_->validate(input, pos) : Acceptable;
        }
        QString novo = TextoDigitado(input, true);
        if (novo != input) {
            pos = int(std::min(TextoDigitado(input.left(pos), true).size(), novo.size()));
            input = novo;
        }
        // the user never makes a text longer than the limit, nor a text
        // that already is (a stored one) longer than it is
        const qsizetype permitido = std::max(limites.menor(), CaracteresTexto(anterior_));
        const std::optional<QString> cortado = cortaInsercao(anterior_, input, permitido, pos);
        if (!cortado)
            return Invalid;
        input = *cortado;
        pos = std::min(pos, int(input.size()));
        const State estado = outro_ ? outro_->validate(input, pos) : Acceptable;
        if (estado != Invalid)
            anterior_ = input;
        return estado;
    }

private:
    QPointer<QLineEdit> edit_;
    QPointer<const QValidator> outro_;
    mutable QString anterior_;
};

// The limit of a memo.  A text set by the program clears the memo's undo
// history; a change of the user's is one the memo can undo.
class LimiteMemo : public QObject {
public:
    explicit LimiteMemo(QPlainTextEdit* memo)
        : QObject(memo), memo_(memo), anterior_(memo->toPlainText())
    {
        connect(memo->document(), &QTextDocument::contentsChange, this, [this](int pos, int, int inseridos) {
            pos_ = pos;
            inseridos_ = inseridos;
        });
        connect(memo, &QPlainTextEdit::textChanged, this, &LimiteMemo::mudou);
    }

    Limites limites;

private:
    void mudou()
    {
        if (cortando_)
            return;
        const QString texto = memo_->toPlainText();
        if (!memo_->document()->isUndoAvailable()) {
            anterior_ = texto;
            return;
        }
        const qsizetype permitido = std::max(limites.menor(), CaracteresTexto(TextoDigitado(anterior_, false)));
        qsizetype excesso = CaracteresTexto(TextoDigitado(texto, false)) - permitido;
        if (excesso > 0) {
            // the end of what was inserted goes
            const qsizetype inicio = std::clamp<qsizetype>(pos_, 0, texto.size());
            const qsizetype fim = std::clamp<qsizetype>(pos_ + inseridos_, inicio, texto.size());
            qsizetype corte = fim;
            while (excesso > 0 && corte > inicio) {
                --corte;
                if (corte > inicio && texto[corte].isLowSurrogate() && texto[corte - 1].isHighSurrogate())
                    --corte;
                --excesso;
            }
            cortando_ = true;
            QTextCursor c(memo_->document());
            c.setPosition(int(corte));
            c.setPosition(int(fim), QTextCursor::KeepAnchor);
            c.joinPreviousEditBlock();
            c.removeSelectedText();
            c.endEditBlock();
            memo_->setTextCursor(c);
            cortando_ = false;
        }
        anterior_ = memo_->toPlainText();
    }

    QPlainTextEdit* memo_;
    QString anterior_;
    int pos_ = 0;
    int inseridos_ = 0;
    bool cortando_ = false;
};

// The helper of type T a control already has (its child), or nullptr.
template <class T>
T* ajudante(QObject* controle)
{
    for (QObject* o : controle->children())
        if (auto* t = dynamic_cast<T*>(o))
            return t;
    return nullptr;
}

} // namespace

QString CortaCaracteres(const QString& texto, qsizetype n)
{
    return texto.left(UnidadesDe(texto, std::max<qsizetype>(n, 0)));
}

QString TextoDigitado(const QString& texto, bool umaLinha)
{
    QString t = texto.normalized(QString::NormalizationForm_C);
    // the byte-order mark a text copied from a file may bring: invisible,
    // and compared by the database unlike it is stored
    t.remove(QChar(0xFEFF));
    if (!umaLinha)
        return t;
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('\r') && i + 1 < t.size() && t[i + 1] == QLatin1Char('\n'))
            continue; // the pair is one break
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t') || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator || c == QLatin1Char('\v') || c == QLatin1Char('\f'))
            out += QLatin1Char(' ');
        else
            out += c;
    }
    return out;
}

void LimitaTexto(QLineEdit* edit, std::function<int()> limite)
{
    auto* v = ajudante<ValidadorTexto>(edit);
    if (!v) {
        // a limit the edit already had stays, counted in characters
        const int proprio = edit->maxLength();
        // a validator of the edit's own sees the text after ours
        v = new ValidadorTexto(edit, edit->validator());
        if (proprio < 32767)
            v->limites.lista.push_back([proprio] { return proprio; });
        edit->setMaxLength(32767);
        edit->setValidator(v);
    }
    v->limites.lista.push_back(std::move(limite));
}

void LimitaTexto(QPlainTextEdit* memo, std::function<int()> limite)
{
    auto* l = ajudante<LimiteMemo>(memo);
    if (!l)
        l = new LimiteMemo(memo);
    l->limites.lista.push_back(std::move(limite));
}
