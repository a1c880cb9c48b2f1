#pragma once
// Creating member cards in the back office: numbered batches, written all or nothing.
// A card number is unique without regard to letter case, like everywhere else.

#include <QDate>
#include <QString>
#include <QStringList>

class Store;

namespace MemberCards {

// One batch holds at most this many cards: a longer range would hold the store's write
// lock long enough to stall the till.
inline constexpr int MaxBatch = 10000;

// prefix + k with at least (digits - prefix length) decimal digits, zero padded; a
// number with more digits, or a digit count not above the prefix length, writes k in full.
QString cardNumber(const QString &prefix, int digits, qint64 k);
// The digit counts offered for a prefix: prefix length + 1 up to 11.
QStringList digitChoices(const QString &prefix);
// "例:" + the card number of k.
QString exampleText(const QString &prefix, int digits, qint64 k);

struct Batch {
    QString prefix;
    QString digitsText;
    QString startText;
    QString endText;
    QString remark;
    QString mtype;
    QString discountText;  // not a number gives 100
    QDate enddate;
    bool status = true;
};

enum class BatchResult {
    BadInput,   // "填写不正确，请重新填写。"
    TooMany,    // more than MaxBatch cards
    Duplicate,  // "编号重复，请重新设置"; *detail holds the card number
    Done,       // "成功批量录入" (also when the range holds no card)
    Failed,     // the store refused; *detail holds its message
};

// Checks and inserts every card of the range (start < end, both included) in one
// transaction: a duplicate or a store error leaves none of them. created gets the count.
BatchResult addBatch(Store &store, const Batch &b, int *created = nullptr, QString *detail = nullptr);

QString batchMessage(BatchResult r);

}  // namespace MemberCards
