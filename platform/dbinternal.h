#pragma once
// What the files of the database layer share among themselves (database.cpp:
// the engine, connections and transactions; dbquery.cpp: statements;
// dbvalues.cpp: values to and from the engine; dberror.cpp: errors).
// Nothing outside them includes it.

#include "database.h"

#include <ibase.h>

#include <cstdlib>
#include <vector>

namespace fbinterno {

bool speaksOfAnErasedRecord(const QString& text);
bool statusHas(const ISC_STATUS* status, ISC_STATUS code);
// Throws the DbError a failed call's status tells, after `context`.
[[noreturn]] void throwStatus(const ISC_STATUS* status, const QString& context = QString());
[[noreturn]] void throwAttachStatus(const ISC_STATUS* status, const QString& database);

struct Sqlda {
    XSQLDA* da = nullptr;
    std::vector<QByteArray> buffers;
    std::vector<short> nulls;

    explicit Sqlda(int n = 1) { alloc(n); }
    ~Sqlda() { std::free(da); }
    Sqlda(const Sqlda&) = delete;
    Sqlda& operator=(const Sqlda&) = delete;

    void alloc(int n)
    {
        std::free(da);
        if (n < 1)
            n = 1;
        da = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
        da->version = SQLDA_VERSION1;
        da->sqln = short(n);
    }
    // Points every variable at a buffer of its own size.
    void bindBuffers()
    {
        const int n = da->sqld;
        buffers.assign(size_t(n), QByteArray());
        nulls.assign(size_t(n), 0);
        for (int i = 0; i < n; ++i) {
            XSQLVAR& v = da->sqlvar[i];
            int len = v.sqllen;
            if ((v.sqltype & ~1) == SQL_VARYING)
                len += 2;
            buffers[size_t(i)] = QByteArray(len + 8, '\0');
            v.sqldata = buffers[size_t(i)].data();
            v.sqlind = &nulls[size_t(i)];
        }
    }
};


// The statement's text for the engine (":NAME" parameters as "?"), with the
// names in the order of their places.
QByteArray translateParams(const QString& sql, QStringList& order);
int bytesPerChar(const XSQLVAR& v);
FieldKind kindOf(const XSQLVAR& v);
QVariant readValue(const XSQLVAR& v, isc_db_handle* db, isc_tr_handle* tr);
void writeValue(XSQLVAR& v, const QVariant& value, QByteArray& buf, short& nullInd, isc_db_handle* db,
                isc_tr_handle* tr, const QString& paramName);

} // namespace fbinterno

// A prepared statement: its handle, its described columns with their
// buffers, its kind and plan.
struct Connection::Prepared {
    QByteArray sql;
    quint64 attachment = 0;
    isc_stmt_handle stmt = 0;
    fbinterno::Sqlda out{20};
    int type = 0;
    QString plan;
    ~Prepared()
    {
        ISC_STATUS_ARRAY st;
        if (stmt)
            isc_dsql_free_statement(st, &stmt, DSQL_drop);
    }
};
