#pragma once
// The cashier list of the day summary and the statistics pages.

#include <QString>
#include <QStringList>

class Store;

namespace Cashiers {
// First entry of the list; it stands for every cashier (no filter).
QString all();  // "所有收银员"
// "所有收银员" followed by every seller.seller in table order.
QStringList choices(Store &store, QString *error = nullptr);
}
