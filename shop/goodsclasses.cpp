/*
 * Lists the goods class names from table class, in row order, for class choices.
 */
#include "goodsclasses.h"

#include "store.h"

namespace GoodsClasses {

QStringList names(Store &store, QString *error)
{
    bool ok = false;
    const Rows rows = store.select(QStringLiteral("select class_name from class order by rowid"), {}, &ok);
    // The caller gets an empty list, and *error when one was passed.
    if (!ok && error)
        *error = store.lastError();
    QStringList out;
    for (const QVariantList &r : rows.rows)
        out << r.value(0).toString();
    return out;
}

}  // namespace GoodsClasses
