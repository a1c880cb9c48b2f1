/*
 * Finds a member row by card, name or telephone and records exchanged points by raising
 * member.exchange. find returns an Account carrying the rowid; deduct rereads that row by rowid
 * inside a transaction, checks the balance, then writes. message turns each Deduct result into
 * user text.
 */
#include "pointsexchange.h"

#include "store.h"

#include <cmath>

namespace PointsExchange {

qint64 Account::total() const
{
    // Halves round to even in the default mode: 99.5 gives 100 and 100.5 gives 100.
    return qint64(std::nearbyint(addup));
}

namespace {
// The selected column order matches the indexes 0 to 4 read by fromRow, and a null exchange reads
// as 0. The trailing space lets a where clause be appended directly.
const QString Columns = QStringLiteral("select rowid, card_id, name, addup, ifnull(exchange,0) from member ");

Account fromRow(const Rows &r)
{
    // Only the first row is read; every caller checks for an empty result first.
    const QVariantList &row = r.rows.first();
    Account a;
    a.rowid = row.value(0).toLongLong();
    a.cardId = row.value(1).toString();
    a.name = row.value(2).toString();
    a.addup = row.value(3).toDouble();
    a.exchange = row.value(4).toLongLong();
    return a;
}
}

std::optional<Account> find(Store &store, const QString &text, QString *error)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The card comparison ignores letter case, while name and telephone must match exactly. Among
    // duplicates, ordering by rowid picks the lowest rowid.
    static const QString steps[] = {
        QStringLiteral("where card_id=:t COLLATE NOCASE order by rowid limit 1"),
        QStringLiteral("where name=:t order by rowid limit 1"),
        QStringLiteral("where tel=:t order by rowid limit 1"),
    };
    for (const QString &where : steps) {
        bool ok = false;
        const Rows r = store.select(Columns + where, {{QStringLiteral("t"), t}}, &ok);
        // A store error ends the search at once instead of trying the next step.
        if (!ok) {
            if (error)
                *error = store.lastError();
            return std::nullopt;
        }
        if (!r.isEmpty())
            return fromRow(r);
    }
    return std::nullopt;
}

std::optional<Account> reload(Store &store, qint64 rowid, QString *error)
{
    bool ok = false;
    const Rows r = store.select(Columns + QStringLiteral("where rowid=:id"), {{QStringLiteral("id"), rowid}}, &ok);
    // *error is written only on a store error; a missing row leaves it untouched, which is how
    // deduct tells Gone from Failed.
    if (!ok && error)
        *error = store.lastError();
    if (!ok || r.isEmpty())
        return std::nullopt;
    return fromRow(r);
}

Deduct deduct(Store &store, qint64 rowid, qint64 points, QString *error)
{
    // Zero or negative points return before any transaction starts.
    if (points <= 0)
        return Deduct::Nothing;
    Transaction t(store);
    if (!t.isActive()) {
        if (error)
            *error = store.lastError();
        return Deduct::Failed;
    }
    QString why;
    const std::optional<Account> a = reload(store, rowid, &why);
    if (!a) {
        if (error)
            *error = why;
        return why.isEmpty() ? Deduct::Gone : Deduct::Failed;
    }
    // For example, addup 150.4 and exchange 100 leave 50 available, so a request for 60 returns
    // NotEnough without writing.
    if (a->available() < points)
        return Deduct::NotEnough;
    if (!store.exec(QStringLiteral("update member set exchange=ifnull(exchange,0)+:thistime where rowid=:id"),
                    {{QStringLiteral("thistime"), points}, {QStringLiteral("id"), rowid}})
        || store.changes() != 1 || !t.commit()) {
        if (error)
            *error = store.lastError();
        return Deduct::Failed;
    }
    return Deduct::Done;
}

QString message(Deduct d)
{
    switch (d) {
    case Deduct::Nothing:
    case Deduct::Failed:
        // Nothing has no text; Failed carries its text in *error instead.
        return {};
    case Deduct::Gone:
        return notFoundText();
    case Deduct::NotEnough:
        return QStringLiteral("可兑换积分不足");
    case Deduct::Done:
        return QStringLiteral("已扣减积分。");
    }
    return {};
}

QString notFoundText()
{
    return QStringLiteral("无此会员卡编号");
}

}  // namespace PointsExchange
