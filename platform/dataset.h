#pragma once
// The record set the forms bind to: a list of rows over a select (see
// recordlist.h), edited and posted in memory and written back by
// applyUpdates() with keyed, parametrised statements in one transaction.  A
// failure of applyUpdates() is reported to the caller and the pending
// changes are kept.  A table of any size may instead be browsed by key, one
// row at a time.

#include "recordlist.h"

#include <functional>
#include <optional>

class DataSet;

// Accessor of one field of the current record.
class Field {
public:
    Field(DataSet* ds, int index) : ds_(ds), index_(index) {}
    bool isValid() const { return index_ >= 0; }
    QString name() const;
    FieldKind kind() const;
    int size() const;
    int scale() const;
    bool required() const;

    bool isNull() const;
    QVariant value() const;
    QString asString() const;      // text as stored; numbers plain, dates dd/mm/yyyy
    qint64 asInteger() const;      // 0 when null
    qint64 asCents() const;        // exact numeric in cents (0 when null)
    Decimal asDecimal() const;
    double asFloat() const;
    QDate asDate() const;
    QTime asTime() const;
    QByteArray asBytes() const;

    void setValue(const QVariant& v);
    void setString(const QString& s);
    void setInteger(qint64 v);
    void setCents(qint64 cents);
    void setDecimal(const Decimal& d);
    void setDate(const QDate& d);   // an invalid date clears
    void setTime(const QTime& t);   // an invalid time clears
    void setBytes(const QByteArray& b);
    void clear();

private:
    DataSet* ds_;
    int index_;
};

class DataSet : public RecordList {
    Q_OBJECT
public:
    explicit DataSet(Connection& conn, QObject* parent = nullptr);
    DataSet(Connection& conn, const QString& commandText, QObject* parent = nullptr);

    // Browsing by key: the select ("select * from T", no WHERE or ORDER BY)
    // is read one row at a time, first/prior/next/last and locate() each
    // run one keyed query, so that a table of any size opens at once.
    // Pending changes must be applied before moving to another row.
    // Several key fields order and step by all of them, in their order.
    void setKeyedBrowse(const QString& keyField) { setKeyedBrowse(QStringList{keyField}); }
    void setKeyedBrowse(const QStringList& keyFields);
    bool keyedBrowse() const { return !browseKeys_.isEmpty(); }

    void close() override;
    void refresh() override; // reopen, staying on the same key when possible

    void first() override;
    void next() override;
    void prior() override;
    void last() override;

    Field field(const QString& name); // throws DbError when absent

    using RecordList::locate;
    bool locate(const QStringList& fields, const QVariantList& values, LocateOptions opt = {}) override;

    // ---- editing
    void insert();  // new record before the current one
    void append();  // new record at the end
    void edit();
    void post();    // throws DbError for a missing required value
    void cancel();
    // Deletes the current record; returns false when a before-delete hook
    // refused it (the silent abort).
    bool remove();

    bool hasPendingChanges() const override;
    // Writes the pending changes in one transaction of its own.  Throws
    // DbError; on failure every pending change is kept.
    void applyUpdates();
    // Writes the pending changes inside `tr`; they are merged when `tr`
    // commits and kept when it rolls back.
    void applyUpdates(Transaction& tr);
    void cancelUpdates();

    // Hooks.
    std::function<bool()> beforeDelete;       // false: abort silently
    std::function<void()> onNewRecord;        // after insert/append
    std::function<void()> beforePost;         // may throw to refuse
    // Controls bound to the dataset write their text into the record before
    // it is posted (see DataBinder).
    void addUpdateRecordHook(QObject* owner, std::function<void()> hook);
    void updateRecord();

    void setValue(int i, const QVariant& v);

signals:
    void fieldChanged(int index);

protected:
    void fetch() override;
    void leaveRow() override; // posts the row being written

private:
    QString keyedSql(const QString& condition, const QString& order) const;
    bool keyedLoad(const QString& condition, const QVariantMap& extra, bool descending);
    QVariantList currentKey() const;
    // The rows after (before) `key` in key order, with its parameters.
    QString keyedStep(const QVariantList& key, bool after, QVariantMap& params) const;
    bool keyedNeighbour(const QVariantList& key); // the next row, else the prior one
    bool keyedLocate(const QStringList& fields, const QVariantList& values, LocateOptions opt);
    void newRecord(bool atEnd);
    void requireRecord() const;
    void writeChanges(Transaction& tr, std::vector<std::function<void()>>& merges);

    QStringList browseKeys_;
    std::vector<Row> deleted_;
    std::optional<Row> saved_; // the row as it was before edit/insert
    int prevCur_ = 0;
    std::vector<std::pair<QObject*, std::function<void()>>> updateHooks_;
};
