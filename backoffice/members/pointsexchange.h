#pragma once
// Points exchange: find a member by card number, name or telephone and take points off
// exactly that member's account (member.exchange grows; addup never shrinks).

#include <QString>
#include <optional>

class Store;

namespace PointsExchange {

struct Account {
    qint64 rowid = 0;   // the member found; every deduction goes to this row
    QString cardId;
    QString name;
    double addup = 0;
    qint64 exchange = 0;

    // addup rounded to a whole number (halves to even).
    qint64 total() const;
    qint64 available() const { return total() - exchange; }
};

// Trimmed text as card number (any letter case), then as name, then as telephone;
// the first row of the first step that finds one. nullopt when none or on a store
// error (then *error is set).
std::optional<Account> find(Store &store, const QString &text, QString *error = nullptr);
// The account of one member row again; nullopt when the row is gone.
std::optional<Account> reload(Store &store, qint64 rowid, QString *error = nullptr);

enum class Deduct {
    Nothing,       // no points given
    Gone,          // the member no longer exists: "无此会员卡编号"
    NotEnough,     // "可兑换积分不足"; nothing changes
    Done,          // "已扣减积分。": exactly one row changed
    Failed,        // store error in *error
};

// Checks the balance and adds points to member.exchange of that row, in one write
// transaction so a sale recorded meanwhile cannot slip between check and update.
Deduct deduct(Store &store, qint64 rowid, qint64 points, QString *error = nullptr);

QString message(Deduct d);
QString notFoundText();  // "无此会员卡编号"

}  // namespace PointsExchange
