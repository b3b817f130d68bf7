#include "leituraemblocos.h"

#include <algorithm>
#include <limits>

namespace {

// Texts as the database compares them: trailing blanks do not count.
QString semBrancosFinais(const QVariant& v)
{
    QString s = v.toString();
    int n = int(s.size());
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    s.truncate(n);
    return s;
}

} // namespace

LeituraEmBlocos::LeituraEmBlocos(Connection& conn, const QString& tabela, const QString& coluna, const QString& chave,
                                 const QString& indice, int linhasPorBloco)
    : conn_(conn), tabela_(tabela), coluna_(coluna), chave_(chave), indice_(indice),
      porBloco_(std::max(2, linhasPorBloco))
{
}

LeituraEmBlocos::LeituraEmBlocos(Connection& conn, int linhasPorBloco)
    : conn_(conn), porBloco_(std::max(2, linhasPorBloco))
{
}

LeituraEmBlocos::~LeituraEmBlocos()
{
    solta();
}

void LeituraEmBlocos::solta()
{
    cursor_.reset();
    if (instante_) {
        instante_.reset(); // read only: nothing to keep
        conn_.removeCloseHook(this);
    }
}

void LeituraEmBlocos::requery(const QVariantMap& values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        setParam(it.key(), it.value());
    if (ativo_)
        open();
}

bool LeituraEmBlocos::leBlocoDoCursor(std::vector<QVariantList>& linhas)
{
    // a cursor the server dropped (a restart) is no end of the rows: the
    // report stops with the lost connection's message, never printed short
    if (interrompida_)
        throw DbError(Connection::connectionLostMessage(conn_.database()));
    if (!cursor_ || !cursor_->cursorOpen())
        return false;
    cursor_->fetch(porBloco_);
    linhas = std::move(cursor_->rows());
    lidas_ += qint64(linhas.size());
    if (!cursor_->cursorOpen())
        solta(); // the end: the cursor and the snapshot go at once
    return !linhas.empty();
}

std::vector<QVariantList> LeituraEmBlocos::consulta(const QString& condicao, const QString& plano,
                                                    const QString& ordem, const QVariantMap& params)
{
    Query q(conn_, QStringLiteral("SELECT FIRST %1 * FROM %2 WHERE %3 %4 ORDER BY %5")
                       .arg(porBloco_)
                       .arg(tabela_, condicao, plano, ordem));
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
    if (colunas_.isEmpty()) {
        colunas_ = q.columns();
        iColuna_ = fieldIndex(coluna_);
        iChave_ = fieldIndex(chave_);
    }
    lidas_ += q.rowCount();
    return std::move(q.rows());
}

void LeituraEmBlocos::open()
{
    close();
    if (tabela_.isEmpty()) {
        // the caller's select, through one cursor in one moment of the
        // database; its size told by the caller's statement, or the first
        // block's and one more until the end is read
        instante_ = std::make_unique<Transaction>(conn_, Transaction::ReadOnlySnapshot);
        interrompida_ = false;
        conn_.addCloseHook(this, [this]() {
            const bool lendo = cursor_ && cursor_->cursorOpen();
            solta();
            interrompida_ = lendo && conn_.isLost();
        });
        try {
            cursor_ = std::make_unique<Query>(conn_, sql_, instante_.get());
            for (auto it = params_.cbegin(); it != params_.cend(); ++it)
                cursor_->bind(it.key(), it.value());
            cursor_->openCursor();
            colunas_ = cursor_->columns();
            qint64 tamanho = 0;
            if (!tamanhoSql_.isEmpty())
                tamanho = queryValue(conn_, tamanhoSql_, params_, instante_.get()).toLongLong();
            ativo_ = true;
            bof_ = true;
            numero_ = 0;
            std::vector<QVariantList> linhas;
            eof_ = !leBlocoDoCursor(linhas);
            bloco_ = std::move(linhas);
            pos_ = 0;
            total_ = int(std::clamp<qint64>(tamanho, qint64(bloco_.size()) + (cursor_ ? 1 : 0),
                                            std::numeric_limits<int>::max()));
            if (!eof_)
                numero_ = 1;
        } catch (...) {
            solta();
            throw;
        }
        return;
    }
    // the count, for the report's progress: the range of the keys (at once
    // from the key's two indexes; at least the rows there are, so the
    // progress never passes the end), exact once the end is read
    const qint64 maior =
        queryValue(conn_, QStringLiteral("SELECT FIRST 1 %1 FROM %2 ORDER BY %1 DESC").arg(chave_, tabela_)).toLongLong();
    const qint64 menor =
        queryValue(conn_, QStringLiteral("SELECT FIRST 1 %1 FROM %2 ORDER BY %1").arg(chave_, tabela_)).toLongLong();
    total_ = int(std::min<qint64>(std::numeric_limits<int>::max(), std::max<qint64>(0, maior - menor + 1)));
    ativo_ = true;
    fase_ = Fase::Nulos;
    temUltimo_ = false;
    bof_ = true;
    numero_ = 0;
    eof_ = !leBloco();
    if (!eof_)
        numero_ = 1;
}

void LeituraEmBlocos::close()
{
    solta();
    interrompida_ = false;
    ativo_ = false;
    eof_ = bof_ = true;
    total_ = numero_ = 0;
    lidas_ = 0;
    std::vector<QVariantList>().swap(bloco_);
    anterior_.clear();
    noAnterior_ = false;
    pos_ = 0;
}

// The next block after the last row read; false at the end of the list.
bool LeituraEmBlocos::leBloco()
{
    if (tabela_.isEmpty()) {
        std::vector<QVariantList> linhas;
        if (!leBlocoDoCursor(linhas))
            return false;
        if (!bloco_.empty())
            anterior_ = bloco_.back();
        bloco_ = std::move(linhas);
        pos_ = 0;
        noAnterior_ = false;
        return true;
    }
    const QString plano = QStringLiteral("PLAN SORT (%1 INDEX (%2))").arg(tabela_, indice_);
    const QString navega = QStringLiteral("PLAN (%1 ORDER %2)").arg(tabela_, indice_);
    // The text of the row of key :K as the table holds it, to go on from:
    // a text sent back as a parameter may not compare as the stored one (a
    // leading byte-order mark is dropped from parameters, and the blocks
    // would start over for ever).  The text read stands in for a row
    // deleted meanwhile.
    const QString textoDe = QStringLiteral("COALESCE((SELECT B.%1 FROM %2 B WHERE B.%3 = :K), :T)")
                                .arg(coluna_, tabela_, chave_);
    std::vector<QVariantList> linhas;
    bool continuaFase = true; // the next block goes on from this one's last row
    while (linhas.empty()) {
        if (fase_ == Fase::Fim)
            return false;
        if (fase_ == Fase::Nulos) {
            // the rows without text come first, by key
            linhas = temUltimo_ ? consulta(QStringLiteral("%1 IS NULL AND %2 > :K").arg(coluna_, chave_), plano, chave_,
                                           {{QStringLiteral("K"), ultimaChave_}})
                                : consulta(QStringLiteral("%1 IS NULL").arg(coluna_), plano, chave_, {});
            if (int(linhas.size()) < porBloco_) {
                fase_ = Fase::Nomes; // the texts from the least one
                temUltimo_ = false;
                continuaFase = false;
            }
            continue;
        }
        continuaFase = true;
        if (temUltimo_) {
            // the rest of the rows of the last text read
            linhas = consulta(QStringLiteral("%1 = %3 AND %2 > :K").arg(coluna_, chave_, textoDe), plano, chave_,
                              {{QStringLiteral("T"), ultimoTexto_}, {QStringLiteral("K"), ultimaChave_}});
            if (!linhas.empty())
                break;
        }
        linhas = temUltimo_ ? consulta(QStringLiteral("%1 > %2").arg(coluna_, textoDe), navega, coluna_,
                                       {{QStringLiteral("T"), ultimoTexto_}, {QStringLiteral("K"), ultimaChave_}})
                            : consulta(QStringLiteral("%1 IS NOT NULL").arg(coluna_), navega, coluna_, {});
        if (linhas.empty()) {
            fase_ = Fase::Fim;
            return false;
        }
        if (int(linhas.size()) == porBloco_) {
            // the last text may go on in the next block: it is read whole from there
            const QString ultimo = semBrancosFinais(linhas.back()[iColuna_]);
            const QVariant chaveDoUltimo = linhas.back()[iChave_];
            while (!linhas.empty() && semBrancosFinais(linhas.back()[iColuna_]) == ultimo)
                linhas.pop_back();
            if (linhas.empty()) {
                // one text fills the block: its rows by key
                linhas = consulta(QStringLiteral("%1 = %2").arg(coluna_, textoDe), plano, chave_,
                                  {{QStringLiteral("T"), ultimo}, {QStringLiteral("K"), chaveDoUltimo}});
                break;
            }
        }
        // the rows of each text by key (the texts come in the index's order)
        auto inicio = linhas.begin();
        while (inicio != linhas.end()) {
            const QString texto = semBrancosFinais((*inicio)[iColuna_]);
            auto fim = std::find_if(inicio, linhas.end(), [&](const QVariantList& r) {
                return semBrancosFinais(r[iColuna_]) != texto;
            });
            std::sort(inicio, fim, [this](const QVariantList& a, const QVariantList& b) {
                return a[iChave_].toLongLong() < b[iChave_].toLongLong();
            });
            inicio = fim;
        }
    }
    if (!bloco_.empty())
        anterior_ = bloco_.back();
    bloco_ = std::move(linhas);
    pos_ = 0;
    noAnterior_ = false;
    ultimoTexto_ = bloco_.back()[iColuna_];
    ultimaChave_ = bloco_.back()[iChave_];
    temUltimo_ = continuaFase;
    return true;
}

void LeituraEmBlocos::first()
{
    if (!ativo_)
        return;
    if (numero_ <= 1 && !noAnterior_ && pos_ == 0) {
        bof_ = true;
        return;
    }
    open(); // read once more from the beginning
}

void LeituraEmBlocos::next()
{
    if (!ativo_ || eof_)
        return;
    bof_ = false;
    if (noAnterior_) {
        noAnterior_ = false;
        if (bloco_.empty())
            eof_ = true; // stepped back from the end: the end again
        else
            ++numero_;
        return;
    }
    if (pos_ + 1 < int(bloco_.size())) {
        ++pos_;
        ++numero_;
        return;
    }
    if (leBloco()) {
        ++numero_;
        return;
    }
    // the end: only the last row is kept, for a step back
    eof_ = true;
    total_ = numero_;
    if (!bloco_.empty())
        anterior_ = bloco_.back();
    std::vector<QVariantList>().swap(bloco_);
    pos_ = 0;
}

void LeituraEmBlocos::prior()
{
    if (!ativo_)
        return;
    if (eof_) {
        if (!anterior_.isEmpty() && bloco_.empty()) {
            eof_ = false; // back on the last row
            noAnterior_ = true;
        }
        return;
    }
    if (noAnterior_) {
        bof_ = true;
    } else if (pos_ > 0) {
        --pos_;
        --numero_;
    } else if (!anterior_.isEmpty()) {
        noAnterior_ = true;
        --numero_;
    } else {
        bof_ = true;
    }
}

void LeituraEmBlocos::last()
{
    while (ativo_ && !eof_)
        next();
    prior();
}

const QVariantList* LeituraEmBlocos::atual() const
{
    if (noAnterior_)
        return &anterior_;
    if (pos_ < 0 || pos_ >= int(bloco_.size()))
        return nullptr;
    return &bloco_[size_t(pos_)];
}

QString LeituraEmBlocos::fieldName(int index) const
{
    return colunas_.value(index).name;
}

int LeituraEmBlocos::fieldIndex(const QString& name) const
{
    return columnIndexOf(colunas_, name);
}

FieldKind LeituraEmBlocos::fieldKind(int index) const
{
    return colunas_.value(index).kind;
}

int LeituraEmBlocos::fieldSize(int index) const
{
    return colunas_.value(index).size;
}

bool LeituraEmBlocos::fieldIsNull(int index) const
{
    const QVariantList* r = atual();
    return !r || index < 0 || index >= r->size() || !r->at(index).isValid() || r->at(index).isNull();
}

QVariant LeituraEmBlocos::value(const QString& name) const
{
    const QVariantList* r = atual();
    const int i = fieldIndex(name);
    return r && i >= 0 && i < r->size() ? r->at(i) : QVariant();
}

QVariant LeituraEmBlocos::fieldValue(int index) const
{
    if (fieldIsNull(index))
        return {};
    const QVariant v = atual()->at(index);
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toDouble();
    return v;
}
