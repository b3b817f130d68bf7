#pragma once
// The small cursor interface through which reports read their data.  The
// database dataset implements it; tests and reports may use the in-memory
// table below.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <QVariantMap>
#include <vector>

enum class FieldKind {
    String,   // QString
    Integer,  // qint64
    Float,    // double
    Currency, // exact decimal: value() gives a double, scale() the decimals
    Date,     // QDate
    Time,     // QTime
    DateTime, // QDateTime
    Boolean,  // bool
    Memo,     // QString (text blob)
    Blob,     // QByteArray
};

class RecordSource {
public:
    virtual ~RecordSource() = default;

    virtual bool isActive() const = 0;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual void prior() = 0;
    virtual void last() = 0;
    virtual bool eof() const = 0;
    virtual bool bof() const = 0;
    virtual int recordCount() const = 0;
    virtual int recNo() const = 0; // 1-based, 0 when empty

    virtual int fieldCount() const = 0;
    virtual QString fieldName(int index) const = 0;
    virtual int fieldIndex(const QString& name) const = 0; // case-insensitive, -1 when absent
    virtual FieldKind fieldKind(int index) const = 0;
    virtual int fieldSize(int index) const = 0; // characters of a string field, else 0
    virtual bool fieldIsNull(int index) const = 0;
    // Value of the current record: see FieldKind for the variant types.
    // Null gives an invalid QVariant.
    virtual QVariant fieldValue(int index) const = 0;

    // The parameters of the source's query, by upper-case name, with the
    // values they hold (the value's type is the parameter's type).  A source
    // without a query has none.
    virtual QVariantMap parameters() const { return {}; }
    // Gives parameters new values and runs the query again.
    virtual void requery(const QVariantMap& values) { Q_UNUSED(values); }
};

// A record source over rows held in memory.
class MemoryRecordSource : public RecordSource {
public:
    struct Column {
        QString name;
        FieldKind kind = FieldKind::String;
        int size = 0;
    };

    MemoryRecordSource() = default;
    explicit MemoryRecordSource(QList<Column> columns) : columns_(std::move(columns)) {}

    void setColumns(QList<Column> columns) { columns_ = std::move(columns); }
    void appendRow(QVariantList row) { rows_.push_back(std::move(row)); }
    void clearRows() { rows_.clear(); pos_ = 0; eof_ = bof_ = true; }
    void setActive(bool on) { active_ = on; first(); }

    bool isActive() const override { return active_; }
    void first() override { pos_ = 0; bof_ = true; eof_ = rows_.empty(); }
    void next() override
    {
        bof_ = false;
        if (pos_ + 1 < int(rows_.size())) ++pos_;
        else eof_ = true;
    }
    void prior() override
    {
        eof_ = false;
        if (pos_ > 0) --pos_;
        else bof_ = true;
    }
    void last() override { pos_ = rows_.empty() ? 0 : int(rows_.size()) - 1; eof_ = rows_.empty(); bof_ = rows_.empty(); }
    bool eof() const override { return eof_; }
    bool bof() const override { return bof_; }
    int recordCount() const override { return int(rows_.size()); }
    int recNo() const override { return rows_.empty() ? 0 : pos_ + 1; }

    int fieldCount() const override { return int(columns_.size()); }
    QString fieldName(int i) const override { return columns_.value(i).name; }
    int fieldIndex(const QString& name) const override
    {
        for (int i = 0; i < columns_.size(); ++i)
            if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    FieldKind fieldKind(int i) const override { return columns_.value(i).kind; }
    int fieldSize(int i) const override { return columns_.value(i).size; }
    bool fieldIsNull(int i) const override { return !fieldValue(i).isValid() || fieldValue(i).isNull(); }
    QVariant fieldValue(int i) const override
    {
        if (rows_.empty() || i < 0) return {};
        const QVariantList& r = rows_[size_t(pos_)];
        return i < r.size() ? r[i] : QVariant();
    }

private:
    QList<Column> columns_;
    std::vector<QVariantList> rows_;
    int pos_ = 0;
    bool eof_ = true;
    bool bof_ = true;
    bool active_ = true;
};
