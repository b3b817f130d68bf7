/*
 * Rewrites SQL select statements as text, so that a list can be read forwards and backwards from a
 * value. scan walks the text once, skipping quoted strings and comments, and records only words
 * and commas outside brackets. parts, orderItems and withCondition work from those positions.
 * parts cuts a select into its body, its form with PLANs reversed, and its ORDER BY items;
 * orderItems splits those items; withCondition grafts a condition into the top-level WHERE.
 * reversedOrderSql and boundedOrderSql combine them, giving an empty result for shapes they
 * refuse. The other builders only format fixed statements from names.
 */
#include "ordemsql.h"

#include <QList>
#include <QRegularExpression>

namespace {

struct Word {
    // Words are upper-cased so keyword tests ignore case. at and end index the scanned string, so
    // slices must be taken from that same text.
    QString upper;
    int at = 0;  // first character
    int end = 0; // one past the last
};

struct Scan {
    QList<Word> words;  // words outside brackets, quotes and comments
    QList<int> commas;  // commas outside them
    bool ok = true;     // brackets and quotes closed
};

Scan scan(const QString& s)
{
    Scan out;
    int depth = 0;
    const int n = int(s.size());
    for (int i = 0; i < n;) {
        const QChar c = s[i];
        // A doubled quote inside a string escapes itself ('it''s') and does not end the string. An
        // unclosed string fails the whole scan, leaving only what was found so far.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            for (;;) {
                if (j >= n) {
                    out.ok = false;
                    return out;
                }
                if (s[j] == c) {
                    if (j + 1 < n && s[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const int e = int(s.indexOf(QStringLiteral("*/"), i + 2));
            if (e < 0) {
                out.ok = false;
                return out;
            }
            i = e + 2;
            continue;
        }
        if (c == QLatin1Char('(')) {
            ++depth;
            ++i;
            continue;
        }
        // A closing bracket with none open fails the scan at once. Unclosed brackets fail it at
        // the end through depth.
        if (c == QLatin1Char(')')) {
            if (--depth < 0) {
                out.ok = false;
                return out;
            }
            ++i;
            continue;
        }
        // After the first letter, a word may hold digits, _ and $. A word inside brackets is
        // consumed but not recorded. For example, "SELECT a, f(b, c) FROM t" records SELECT, A, F,
        // FROM and T, and only the comma at 8.
        if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i + 1;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_') || s[j] == QLatin1Char('$')))
                ++j;
            if (depth == 0)
                out.words.append({s.mid(i, j - i).toUpper(), i, j});
            i = j;
            continue;
        }
        if (c == QLatin1Char(',') && depth == 0)
            out.commas << i;
        ++i;
    }
    out.ok = out.ok && depth == 0;
    return out;
}

bool isWord(const QList<Word>& w, int i, const char* text)
{
    return i >= 0 && i < w.size() && w[i].upper == QLatin1String(text);
}

// The parts of a select that can be read from the end: the text before its
// PLAN/ORDER BY (PLANs taken out), and where its ORDER BY items begin.
struct Parts {
    QString body;    // the select without PLAN and ORDER BY
    QString kept;    // the select without ORDER BY, its PLANs turned round ("" when one cannot be)
    QString order;   // the ORDER BY items ("" when none)
    Scan sc;
    bool ok = false;
};

// A PLAN with each index it walks in order (ORDER name) replaced by the
// index over the same columns in the other direction; "" when one has none.
QString reversedPlan(const QString& plan, const std::function<QString(const QString&)>& twin)
{
    // This runs on the raw plan text, so it finds an ORDER inside the plan's brackets, which scan
    // never records.
    static const QRegularExpression order(QStringLiteral("\\bORDER\\s+([A-Za-z_][A-Za-z0-9_$]*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (!twin)
        return {};
    QString out;
    int from = 0;
    auto it = order.globalMatch(plan);
    while (it.hasNext()) {
        const auto m = it.next();
        // Index names reach twin upper-cased, and an empty answer abandons the whole plan. A plan
        // with no ORDER comes back unchanged.
        const QString other = twin(m.captured(1).toUpper());
        if (other.isEmpty())
            return {};
        out += plan.mid(from, m.capturedStart(1) - from) + other;
        from = int(m.capturedEnd(1));
    }
    return out + plan.mid(from);
}

Parts parts(const QString& sqlIn, const std::function<QString(const QString&)>& twin = {})
{
    Parts p;
    // Trailing semicolons are removed before scanning, so word positions index this trimmed text,
    // not sqlIn.
    QString sql = sqlIn.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    p.sc = scan(sql);
    const QList<Word>& w = p.sc.words;
    if (!p.sc.ok || w.isEmpty() || w[0].upper != QLatin1String("SELECT"))
        return p;
    // A row limit (FIRST or SKIP here; ROWS, OFFSET or FETCH below), FOR UPDATE or WITH at top
    // level leaves ok false.
    if (isWord(w, 1, "FIRST") || isWord(w, 1, "SKIP"))
        return p;
    int orderWord = -1;
    // The loop keeps overwriting, so the last top-level ORDER BY is the one split off.
    for (int i = 0; i + 1 < w.size(); ++i)
        if (w[i].upper == QLatin1String("ORDER") && w[i + 1].upper == QLatin1String("BY"))
            orderWord = i;
    for (int i = 0; i < w.size(); ++i) {
        const QString& u = w[i].upper;
        if (u == QLatin1String("ROWS") || u == QLatin1String("OFFSET") || u == QLatin1String("FETCH")
            || (u == QLatin1String("FOR") && isWord(w, i + 1, "UPDATE")) || u == QLatin1String("WITH"))
            return p;
    }
    const int orderAt = orderWord >= 0 ? w[orderWord].at : int(sql.size());
    // PLANs at this level, each up to the next UNION or the ORDER BY
    QString body;
    QString kept;
    bool keptOk = true;
    int from = 0;
    // Example: "SELECT a FROM t PLAN (t ORDER IX) ORDER BY a" gives body "SELECT a FROM t" and
    // order "a". kept is the body with the PLAN, IX replaced by twin's answer.
    for (int i = 0; i < w.size() && w[i].at < orderAt; ++i) {
        if (w[i].upper != QLatin1String("PLAN"))
            continue;
        body += sql.mid(from, w[i].at - from);
        kept += sql.mid(from, w[i].at - from);
        // A PLAN runs to the next top-level UNION or to the ORDER BY, so each select of a union
        // keeps its own plan.
        int end = orderAt;
        for (int k = i + 1; k < w.size() && w[k].at < orderAt; ++k)
            if (w[k].upper == QLatin1String("UNION")) {
                end = w[k].at;
                break;
            }
        const QString plan = reversedPlan(sql.mid(w[i].at, end - w[i].at), twin);
        // One plan that cannot be reversed empties kept for the whole select; body is still
        // filled.
        keptOk = keptOk && !plan.isEmpty();
        kept += plan;
        from = end;
        while (i + 1 < w.size() && w[i + 1].at < end)
            ++i;
    }
    body += sql.mid(from, orderAt - from);
    kept += sql.mid(from, orderAt - from);
    p.body = body.trimmed();
    p.kept = keptOk ? kept.trimmed() : QString();
    if (orderWord >= 0)
        p.order = sql.mid(w[orderWord + 1].end).trimmed();
    p.ok = true;
    return p;
}

} // namespace

namespace {

struct OrderItem {
    QString expr;
    bool descending = false;
    QString nulls; // " NULLS FIRST"/" NULLS LAST" as written, "" when none
};

// The ORDER BY items, split at the commas outside brackets; empty when one
// has no expression.
QList<OrderItem> orderItems(const QString& order)
{
    // Commas come from scanning the ORDER BY text itself, so a comma inside f(a, b) or inside
    // quotes does not split an item.
    const Scan items = scan(order);
    QStringList pieces;
    int from = 0;
    for (int c : items.commas) {
        pieces << order.mid(from, c - from).trimmed();
        from = c + 1;
    }
    pieces << order.mid(from).trimmed();
    QList<OrderItem> out;
    for (const QString& item : pieces) {
        const QList<Word> w = scan(item).words;
        int end = int(item.size());
        int k = int(w.size()) - 1;
        OrderItem o;
        // NULLS FIRST/LAST comes off the end first, then ASC or DESC before it. For example, "b
        // desc nulls first" gives expr "b", descending, and " NULLS FIRST".
        if (k >= 1 && w[k - 1].upper == QLatin1String("NULLS")
            && (w[k].upper == QLatin1String("FIRST") || w[k].upper == QLatin1String("LAST"))) {
            o.nulls = QStringLiteral(" NULLS ") + w[k].upper;
            end = w[k - 1].at;
            k -= 2;
        }
        while (end > 0 && item[end - 1].isSpace())
            --end;
        // The direction word must end exactly where the trimmed item ends. So in "a || 'DESC'" the
        // quoted DESC is no word, and the whole text stays the expression.
        if (k >= 0 && w[k].end == end) {
            const QString& u = w[k].upper;
            if (u == QLatin1String("DESC") || u == QLatin1String("DESCENDING")) {
                o.descending = true;
                end = w[k].at;
            } else if (u == QLatin1String("ASC") || u == QLatin1String("ASCENDING")) {
                end = w[k].at;
            }
        }
        o.expr = item.left(end).trimmed();
        // An empty expression, as in "a,", discards every item; callers take the empty list as
        // failure.
        if (o.expr.isEmpty())
            return {};
        out << o;
    }
    return out;
}

// `sql` with `condition` joined to its WHERE (after it, or before it when
// `first`), or given as its WHERE; "" when the select has a GROUP BY, HAVING
// or UNION at its own level.
QString withCondition(const QString& sqlIn, const QString& condition, bool first = false)
{
    QString sql = sqlIn.trimmed();
    const Scan sc = scan(sql);
    const QList<Word>& w = sc.words;
    if (!sc.ok || w.isEmpty() || w[0].upper != QLatin1String("SELECT"))
        return {};
    int where = -1;
    int end = int(sql.size());
    for (int i = 0; i < w.size(); ++i) {
        const QString& u = w[i].upper;
        if (u == QLatin1String("UNION") || u == QLatin1String("HAVING")
            || (u == QLatin1String("GROUP") && isWord(w, i + 1, "BY")))
            return {};
        if (u == QLatin1String("WHERE") && where < 0)
            where = i;
        // The condition goes before the first top-level PLAN or ORDER BY. A WHERE found after that
        // point is not used, and a new WHERE is added instead.
        if (u == QLatin1String("PLAN") || (u == QLatin1String("ORDER") && isWord(w, i + 1, "BY"))) {
            end = std::min(end, w[i].at);
        }
    }
    QString head = sql.left(end);
    while (!head.isEmpty() && head.back().isSpace())
        head.chop(1);
    const QString rest = sql.mid(end);
    if (where >= 0 && w[where].at < end) {
        // The select's own condition is bracketed so an OR in it cannot bind to the added AND. For
        // example, "WHERE a=1 OR b=2 ORDER BY c" with "c >= :p" becomes "WHERE (a=1 OR b=2) AND c
        // >= :p ORDER BY c".
        const QString own = QStringLiteral("(") + head.mid(w[where].end).trimmed() + QLatin1Char(')');
        return head.left(w[where].end) + QLatin1Char(' ') + (first ? condition + QStringLiteral(" AND ") + own
                                                                 : own + QStringLiteral(" AND ") + condition)
            + QLatin1Char(' ') + rest;
    }
    // Without a WHERE of its own, the condition becomes one. The rest follows after a space, which
    // leaves a trailing space when the rest is empty.
    return head + QStringLiteral(" WHERE ") + condition + QLatin1Char(' ') + rest;
}

} // namespace

QString reversedOrderSql(const QString& sql, const std::function<QString(const QString&)>& twinIndex)
{
    const Parts p = parts(sql, twinIndex);
    if (!p.ok || p.order.isEmpty())
        return {};
    QStringList reversed;
    // Each item flips direction and nulls placement: "a, b DESC NULLS FIRST" gives "a DESC, b ASC
    // NULLS LAST".
    for (const OrderItem& o : orderItems(p.order)) {
        // ascending puts nulls first and descending last: turning the
        // direction round turns their place round too
        const QString nulls = o.nulls.isEmpty() ? QString()
            : o.nulls.endsWith(QLatin1String("FIRST")) ? QStringLiteral(" NULLS LAST")
                                                       : QStringLiteral(" NULLS FIRST");
        reversed << o.expr + (o.descending ? QStringLiteral(" ASC") : QStringLiteral(" DESC")) + nulls;
    }
    if (reversed.isEmpty())
        return {};
    // When kept is empty (no twin, or an index twin could not answer), the select is rebuilt from
    // body, without its PLANs.
    return (p.kept.isEmpty() ? p.body : p.kept) + QStringLiteral(" ORDER BY ") + reversed.join(QStringLiteral(", "));
}

QString keySortedSql(const QString& table, const QString& key, const QStringList& columns, const QStringList& kept,
                     const QString& rest)
{
    QStringList lista;
    for (const QString& c : columns) {
        const QString nome = c.section(QLatin1Char('.'), -1);
        // Only the part after the last dot is compared, ignoring case. For table T and key ID, a
        // column "T.NOME" not in kept becomes "(Select X_.NOME from T X_ where X_.ID = T.ID)
        // NOME", which reads it by key under its own name.
        if (nome.compare(key, Qt::CaseInsensitive) == 0 || kept.contains(nome, Qt::CaseInsensitive))
            lista << c;
        else
            lista << QStringLiteral("(Select X_.%1 from %2 X_ where X_.%3 = %2.%3) %1").arg(nome, table, key);
    }
    return QStringLiteral("Select ") + lista.join(QStringLiteral(", ")) + QStringLiteral(" from ") + table
        + QLatin1Char(' ') + rest.trimmed();
}

QString keySpanOfPeriodSql(const QString& table, const QString& key, const QString& dateColumn, const QString& ini,
                           const QString& fim, const QString& afterLast)
{
    // The key of the first row after :fim by the date column, or the afterLast text when there is
    // none, minus the key of the first row from :ini. ini and fim are parameter names, and
    // afterLast is inserted as SQL text. With no row from :ini, the difference is null.
    return QStringLiteral("Select COALESCE((Select first 1 %2 from %1 where %3 > :%5 order by %3), %6) - "
                          "(Select first 1 %2 from %1 where %3 >= :%4 order by %3) from RDB$DATABASE")
        .arg(table, key, dateColumn, ini, fim, afterLast);
}

QString numberSpanSql(const QString& table, const QString& column)
{
    // Largest minus smallest plus one, e.g. values 10 to 59 give 50. With no rows, both subselects
    // are null, and so is the result.
    return QStringLiteral("Select (Select first 1 %2 from %1 order by %2 desc) - "
                          "(Select first 1 %2 from %1 order by %2) + 1 from RDB$DATABASE")
        .arg(table, column);
}

BoundedSelect boundedOrderSql(const QString& sql, const QString& param,
                              const std::function<QString(const QString&)>& twinIndex)
{
    static const QRegularExpression column(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*(\\.[A-Za-z_][A-Za-z0-9_$]*)?$"));
    const Parts p = parts(sql);
    if (!p.ok || p.order.isEmpty())
        return {};
    const QList<OrderItem> items = orderItems(p.order);
    // The first ORDER BY item must be a bare column, optionally qualified (T.DATA), because the
    // bounds compare it with a parameter.
    if (items.isEmpty() || !column.match(items[0].expr).hasMatch())
        return {};
    // a select that already bounds that column (a period of dates)
    bool limitada = false;
    {
        const QString nome = QRegularExpression::escape(items[0].expr.section(QLatin1Char('.'), -1));
        // Matches the column compared in the body by >, <, BETWEEN or STARTING, or a value
        // compared with it by >, < or =, with or without a qualifier. For example, "DATA >= :INI"
        // marks the select as already bounded.
        const QRegularExpression limite(
            QStringLiteral("(^|[^A-Za-z0-9_$])([A-Za-z_][A-Za-z0-9_$]*\\.)?%1\\s*(>|<|BETWEEN\\b|STARTING\\b)"
                           "|(>|<|=)\\s*([A-Za-z_][A-Za-z0-9_$]*\\.)?%1($|[^A-Za-z0-9_$])")
                .arg(nome),
            QRegularExpression::CaseInsensitiveOption);
        limitada = limite.match(p.body).hasMatch();
    }
    BoundedSelect b;
    b.column = items[0].expr;
    // columns takes only the leading run of bare-column items, stopping at the first expression.
    for (const OrderItem& o : items) {
        if (!column.match(o.expr).hasMatch())
            break;
        b.columns << o.expr;
    }
    b.descending = items[0].descending;
    const QString reversed = reversedOrderSql(sql, twinIndex);
    if (reversed.isEmpty())
        return {};
    // Ascending on DATA with param "V", forward adds "DATA >= :V", and backward reverses the order
    // and adds "DATA < :V". Descending turns these into "<= :V" and "> :V", because later in the
    // list means smaller.
    const QString bound = QLatin1Char(':') + param;
    // the value and after, up to a value, and before the value, in the
    // list's order
    const QString desde = b.column + (b.descending ? QStringLiteral(" <= ") : QStringLiteral(" >= "));
    const QString ate = b.column + (b.descending ? QStringLiteral(" >= ") : QStringLiteral(" <= "));
    const QString antes = b.column + (b.descending ? QStringLiteral(" > ") : QStringLiteral(" < "));
    if (!limitada) {
        b.forward = withCondition(sql, desde + bound);
        b.backward = withCondition(reversed, antes + bound);
    } else {
        // after a lower bound of its own and an upper one, the server would
        // walk the index from the select's bound, not from the value
        b.withEnds = true;
        // The value's bounds go before the select's own condition (first=true), closed by :V_FIM
        // ahead and :V_INI behind. For example: "WHERE DATA >= :V AND DATA <= :V_FIM AND (own)".
        b.forward = withCondition(sql, desde + bound + QStringLiteral(" AND ") + ate + bound + QStringLiteral("_FIM"), true);
        b.backward
            = withCondition(reversed, antes + bound + QStringLiteral(" AND ") + desde + bound + QStringLiteral("_INI"), true);
    }
    if (b.forward.isEmpty() || b.backward.isEmpty())
        return {};
    // With two leading bare columns and no bound of the select's own, rows sharing the first
    // column's value are read by the second. tieForward and tieBackward hold the value and bound
    // the second column by :V_2 in its direction; afterRun starts strictly after the value.
    if (!limitada && b.columns.size() >= 2) {
        const QString segunda = b.columns.at(1);
        const bool desc2 = items[1].descending;
        b.secondDescending = desc2;
        const QString igual = b.column + QStringLiteral(" = ") + bound + QStringLiteral(" AND ") + segunda;
        const QString depois = b.column + (b.descending ? QStringLiteral(" < ") : QStringLiteral(" > ")) + bound;
        b.tieForward = withCondition(sql, igual + (desc2 ? QStringLiteral(" <= ") : QStringLiteral(" >= ")) + bound
                                              + QStringLiteral("_2"));
        b.tieBackward = withCondition(reversed, igual + (desc2 ? QStringLiteral(" > ") : QStringLiteral(" < ")) + bound
                                                    + QStringLiteral("_2"));
        b.afterRun = withCondition(sql, depois);
        // the rows by the second column alone: "SELECT FIRST 1 ..." with no
        // PLAN of the list's
        const QString primeira = QStringLiteral("SELECT FIRST 1") + p.body.mid(6);
        const QString pelaSegunda = QStringLiteral(" ORDER BY ") + segunda;
        const QString sonda = withCondition(primeira, segunda + QStringLiteral(" >= ") + bound + QStringLiteral("_SONDA"));
        if (!sonda.isEmpty() && !b.tieForward.isEmpty() && !b.tieBackward.isEmpty() && !b.afterRun.isEmpty()) {
            // trimmed() drops the space withCondition leaves when nothing follows. probe finds the
            // first row whose second column reaches :V_SONDA; probeFirst and probeLast give that
            // column's ends.
            b.probe = sonda.trimmed() + pelaSegunda;
            b.probeFirst = primeira + pelaSegunda;
            b.probeLast = primeira + pelaSegunda + QStringLiteral(" DESC");
        } else {
            // The tie statements are kept all together or not at all.
            b.tieForward.clear();
            b.tieBackward.clear();
            b.afterRun.clear();
        }
    }
    return b;
}
