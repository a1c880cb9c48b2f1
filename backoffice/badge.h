#pragma once
// The star badge of the banner: last month's gross profit rated in six bands.

#include <QDate>
#include <QString>
#include <optional>

class Store;

namespace StarBadge {

struct Month {
    QDate first;
    QDate last;
};
// The calendar month before today's (January reads December of the year before).
Month lastMonth(const QDate &today);

// Gross profit of the month's orders (money less cost, refunds included), rounded to
// the nearest integer with halves to even. nullopt on a store error (see lastError()).
std::optional<qint64> profit(Store &store, const Month &month);

struct Badge {
    QString picture;  // relative to the assets folder: "img/jibie0.png" … "img/jibie5.png"
    QString hint;
};
// nullopt for a loss or above 500000: the window keeps its built-in picture, no hint.
std::optional<Badge> forProfit(qint64 profit);

}
