#pragma once
// The rows of a long listing read a block at a time, for reports that go
// through them once from the first to the last: the rows of `tabela` in the
// order of a text column (nulls first), rows of equal text by their integer
// key.  Only the block being printed is held (and the row before it, for the
// report's step back), so a listing of any length costs the memory of one
// block, and each block is one short statement: the report's window keeps
// answering between blocks.
//
// Each block seeks after the last row read (by the column's index, then the
// key), so a block deep in the list costs what the first one costs.
//
// Made without a table, it reads a select of the caller's (setCommandText,
// setParam) the same way through one open cursor, in a read-only snapshot
// of the database taken at open(): a block is the cursor's next rows, in
// the select's own order.

#include "database.h"
#include "recordsource.h"

#include <QString>
#include <QVariantMap>
#include <memory>
#include <vector>

class LeituraEmBlocos : public RecordSource {
public:
    // `indice` is the index on `coluna` alone; `chave` the table's integer
    // primary key.
    LeituraEmBlocos(Connection& conn, const QString& tabela, const QString& coluna, const QString& chave,
                    const QString& indice, int linhasPorBloco = 500);
    // A select read through its cursor.
    explicit LeituraEmBlocos(Connection& conn, int linhasPorBloco = 500);
    ~LeituraEmBlocos() override;
    LeituraEmBlocos(const LeituraEmBlocos&) = delete;
    LeituraEmBlocos& operator=(const LeituraEmBlocos&) = delete;

    // The select, its parameters (by name, any case), and a statement giving
    // about how many rows it has (one number, run with the same parameters
    // at open(): the report's progress until the end is read).
    void setCommandText(const QString& sql) { sql_ = sql; }
    void setParam(const QString& name, const QVariant& value) { params_.insert(name.toUpper(), value); }
    void clearParams() { params_.clear(); }
    void setTamanho(const QString& sql) { tamanhoSql_ = sql; }
    QVariantMap parameters() const override { return params_; }
    void requery(const QVariantMap& values) override;
    // The current row's value of a field by name, as read (Decimal for an
    // exact numeric); invalid when there is no current row or no such field.
    QVariant value(const QString& name) const;

    void open();
    void close();
    // Rows read from the database since open() (every block included).
    qint64 linhasLidas() const { return lidas_; }
    // Rows held now.
    int linhasRetidas() const { return int(bloco_.size()) + (anterior_.isEmpty() ? 0 : 1); }

    bool isActive() const override { return ativo_; }
    void first() override;
    void next() override;
    void prior() override;
    void last() override;
    bool eof() const override { return eof_; }
    bool bof() const override { return bof_; }
    // Until the end is read, the range of the keys (no fewer than the rows);
    // then the rows read.
    int recordCount() const override { return total_; }
    int recNo() const override { return numero_; }
    int fieldCount() const override { return int(colunas_.size()); }
    QString fieldName(int index) const override;
    int fieldIndex(const QString& name) const override;
    FieldKind fieldKind(int index) const override;
    int fieldSize(int index) const override;
    bool fieldIsNull(int index) const override;
    QVariant fieldValue(int index) const override;

private:
    enum class Fase { Nulos, Nomes, Fim };
    bool leBloco();
    std::vector<QVariantList> consulta(const QString& condicao, const QString& plano, const QString& ordem,
                                       const QVariantMap& params);
    const QVariantList* atual() const;

    bool leBlocoDoCursor(std::vector<QVariantList>& linhas);
    void solta();

    Connection& conn_;
    QString tabela_, coluna_, chave_, indice_;
    QString sql_, tamanhoSql_;
    QVariantMap params_;
    std::unique_ptr<Transaction> instante_;
    std::unique_ptr<Query> cursor_;
    int porBloco_;
    bool ativo_ = false;
    bool interrompida_ = false; // the server dropped the cursor before its end
    bool eof_ = true;
    bool bof_ = true;
    int total_ = 0;
    int numero_ = 0;
    qint64 lidas_ = 0;
    QList<ColumnInfo> colunas_;
    int iColuna_ = -1, iChave_ = -1;
    Fase fase_ = Fase::Nulos;
    bool temUltimo_ = false;
    QVariant ultimoTexto_;
    QVariant ultimaChave_;
    std::vector<QVariantList> bloco_;
    int pos_ = 0;
    QVariantList anterior_;  // the row before the block's first
    bool noAnterior_ = false; // prior() stepped back onto it
};
