/*
 * Builds the cashier choice list: the all-cashiers entry first, then each seller name in rowid
 * order.
 */
#include "cashiers.h"

#include "store.h"

namespace Cashiers {

QString all()
{
    return QStringLiteral("所有收银员");
}

QStringList choices(Store &store, QString *error)
{
    QStringList out{all()};
    bool ok = false;
    const Rows rows = store.select(QStringLiteral("select seller from seller order by rowid"), {}, &ok);
    // A failed select still returns the list, with the store's last error copied only when error
    // is given.
    if (!ok && error)
        *error = store.lastError();
    for (const QVariantList &r : rows.rows)
        out << r.value(0).toString();
    return out;
}

}  // namespace Cashiers
