#pragma once
// The points-to-discount policy: up to four rows of `discount` (threshold, rate) in
// table order, switched on by setting.discount_policy. The till applies it.

#include <QList>
#include <QString>

class Store;

namespace PointsPolicy {

inline constexpr int Rows = 4;

struct Row {
    QString threshold;  // jifen as text
    QString rate;       // discount_rate as text
};

struct Policy {
    QList<Row> rows;     // the stored rows in table order, at most Rows
    bool enabled = false;
};

// nullopt-like: ok is false on a store error (with *error).
Policy load(Store &store, bool *ok = nullptr, QString *error = nullptr);

enum class Save {
    Saved,    // "设置保存成功"
    Invalid,  // a threshold without a whole-number rate, or one that is no number: nothing changes
    Failed,   // the store refused; the old policy stays whole
};

// Replaces the rows by those with a non-empty threshold, in the order given, and stores
// the switch; all in one transaction.
Save save(Store &store, const QList<Row> &rows, bool enabled, QString *error = nullptr);

QString message(Save s);

}  // namespace PointsPolicy
