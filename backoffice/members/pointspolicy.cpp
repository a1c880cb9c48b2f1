/*
 * Reads and writes the points-to-discount policy: the discount table rows and the flag in setting.
 * load needs both reads to succeed. save validates every row before it opens the transaction, then
 * rewrites the whole table and the flag together.
 */
#include "pointspolicy.h"

#include "store.h"

namespace PointsPolicy {

Policy load(Store &store, bool *ok, QString *error)
{
    Policy p;
    bool good = false;
    // :n is bound to Rows, so at most four rows come back, in rowid order.
    const ::Rows r = store.select(QStringLiteral("select jifen, discount_rate from discount order by rowid limit :n"),
                                  {{QStringLiteral("n"), Rows}}, &good);
    bool flagOk = false;
    const QVariant flag = store.scalar(QStringLiteral("select discount_policy from setting limit 1"), {}, &flagOk);
    // If either read fails, the caller gets an empty Policy with enabled false.
    good = good && flagOk;
    if (ok)
        *ok = good;
    if (!good) {
        if (error)
            *error = store.lastError();
        return p;
    }
    for (const QVariantList &row : r.rows)
        p.rows << Row{row.value(0).toString(), row.value(1).toString()};
    // Only a stored -1 means enabled; save writes -1 or 0.
    p.enabled = flag.toInt() == -1;
    return p;
}

namespace {
bool wholeNumber(const QString &text, int *out)
{
    bool ok = false;
    *out = text.trimmed().toInt(&ok);
    return ok;
}
}

Save save(Store &store, const QList<Row> &rows, bool enabled, QString *error)
{
    QList<std::pair<int, int>> values;
    for (const Row &r : rows) {
        // Rows with a blank threshold are skipped whatever their rate holds. {" 100 ", "95"}
        // becomes (100, 95), and {"100", ""} makes the whole save Invalid before anything is
        // written.
        if (r.threshold.trimmed().isEmpty())
            continue;
        int jifen = 0, rate = 0;
        if (!wholeNumber(r.threshold, &jifen) || !wholeNumber(r.rate, &rate))
            return Save::Invalid;
        values.append({jifen, rate});
    }
    Transaction t(store);
    // Every old row is deleted and the new ones are inserted in the given order. No limit on the
    // count applies here, though load reads back only the first Rows.
    bool good = t.isActive() && store.exec(QStringLiteral("delete from discount"));
    for (const auto &v : values) {
        if (!good)
            break;
        good = store.exec(QStringLiteral("insert into discount(jifen, discount_rate) values(:j, :r)"),
                          {{QStringLiteral("j"), v.first}, {QStringLiteral("r"), v.second}});
    }
    // The flag update and the commit run only if every earlier step succeeded.
    good = good
        && store.exec(QStringLiteral("update setting set discount_policy=:p"), {{QStringLiteral("p"), enabled ? -1 : 0}})
        && t.commit();
    if (!good) {
        if (error)
            *error = store.lastError();
        return Save::Failed;
    }
    return Save::Saved;
}

QString message(Save s)
{
    switch (s) {
    case Save::Saved:
        return QStringLiteral("设置保存成功");
    // Invalid and Failed share one message.
    case Save::Invalid:
    case Save::Failed:
        return QStringLiteral("无法设置，请检查是否填写规范");
    }
    return {};
}

}  // namespace PointsPolicy
