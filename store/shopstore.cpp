#include "shopstore.h"

#include "paths.h"

namespace ShopStore {

std::unique_ptr<Store> open(QString *error)
{
    return Store::open(programFile(Store::defaultFileName()), error);
}

std::unique_ptr<Store> openForBackOffice(QString *error)
{
    auto s = open(error);
    if (!s)
        return nullptr;
    if (!s->checkTables({QStringLiteral("shop_info"), QStringLiteral("seller"), QStringLiteral("setting"),
                         QStringLiteral("discount"), QStringLiteral("disrate")})) {
        if (error)
            *error = TablesError;
        return nullptr;
    }
    addLaterIndexes(*s);
    return s;
}

int addLaterIndexes(Store &store)
{
    struct Index {
        const char *name;
        const char *sql;
    };
    static constexpr Index later[] = {
        {"order_detail_barcode", "CREATE INDEX IF NOT EXISTS order_detail_barcode ON order_detail(barcode)"},
    };
    int made = 0;
    for (const Index &ix : later) {
        bool ok = false;
        const QVariant have = store.scalar(QStringLiteral("select count(*) from sqlite_master where type='index' and name=:n"),
                                           {{QStringLiteral("n"), QString::fromLatin1(ix.name)}}, &ok);
        if (!ok || have.toInt() > 0)
            continue;
        // Building it reads every sale line once (seconds on a store with years of sales);
        // a bigger page cache keeps the sort in memory. When the till is writing just now
        // the index waits for the next start rather than keeping the till waiting.
        const QVariant cache = store.scalar(QStringLiteral("pragma cache_size"));
        store.exec(QStringLiteral("pragma cache_size=-65536"));
        store.setBusyTimeout(300);
        if (store.exec(QString::fromLatin1(ix.sql)))
            ++made;
        store.setBusyTimeout(Store::busyTimeoutMs());
        store.exec(QStringLiteral("pragma cache_size=") + QString::number(cache.toLongLong()));
    }
    return made;
}

QString shopIdentifier(Store &store)
{
    const QString id = store.scalar(QStringLiteral("select shopid from shop_info limit 1")).toString();
    return id == QStringLiteral("utf8") ? QString() : id;
}

} // namespace ShopStore
