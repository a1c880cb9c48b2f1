#include "badge.h"

#include "store.h"

#include <cmath>

namespace StarBadge {

Month lastMonth(const QDate &today)
{
    const QDate firstOfThis(today.year(), today.month(), 1);
    const QDate first = firstOfThis.addMonths(-1);
    return {first, firstOfThis.addDays(-1)};
}

std::optional<qint64> profit(Store &store, const Month &month)
{
    // A half-open range on order_date itself, so the date index serves it (the stored
    // dates are yyyy-mm-dd, with or without a time after them).
    bool ok = false;
    const QVariant v = store.scalar(
        QStringLiteral("SELECT (total(total_money)-total(total_cost)) as sum2 FROM orderlist "
                       "where order_date >= :first and order_date < :next"),
        {{QStringLiteral("first"), month.first.toString(QStringLiteral("yyyy-MM-dd"))},
         {QStringLiteral("next"), month.last.addDays(1).toString(QStringLiteral("yyyy-MM-dd"))}},
        &ok);
    if (!ok)
        return std::nullopt;
    // nearbyint rounds in the current mode, which is to nearest with ties to even.
    return static_cast<qint64>(std::nearbyint(v.toDouble()));
}

std::optional<Badge> forProfit(qint64 profit)
{
    static const struct {
        qint64 upTo;
        const char16_t *hint;
    } bands[] = {
        {5000, u"上月利润低于5000,无星级"},
        {10000, u"上月利润超过5000,一星商店"},
        {20000, u"上月利润超过10000,二星商店"},
        {40000, u"上月利润超过20000,三星商店"},
        {80000, u"上月利润超过40000,四星商店"},
        {500000, u"上月利润超过80000,五星商店"},
    };
    if (profit < 0)
        return std::nullopt;
    for (int n = 0; n < 6; ++n)
        if (profit <= bands[n].upTo)
            return Badge{QStringLiteral("img/jibie%1.png").arg(n), QString::fromUtf16(bands[n].hint)};
    return std::nullopt;
}

}
