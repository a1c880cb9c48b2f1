/*
 * Formats member card numbers and writes numbered batches of cards into the member table. addBatch
 * parses the start, end and digit texts and rejects bad or oversized ranges before any store
 * access. Inside one Transaction it then checks each generated number with MemberReg::cardExists
 * and inserts it through one prepared Query. Any failure returns before commit. batchMessage gives
 * the text shown for each result.
 */
#include "membercards.h"

#include "clock.h"
#include "memberreg.h"
#include "store.h"

namespace MemberCards {

// Example: prefix "A", 5 digits and k 8 give width 4 and "A0008". When digits do not exceed the
// prefix length, width is zero or less and k is written unpadded, as in "AB15" for prefix "AB"
// with 2 digits.
QString cardNumber(const QString &prefix, int digits, qint64 k)
{
    const int width = digits - int(prefix.size());
    QString n = QString::number(k < 0 ? -k : k);
    if (width > n.size())
        n = QString(width - n.size(), QLatin1Char('0')) + n;
    return prefix + (k < 0 ? QStringLiteral("-") : QString()) + n;
}

QStringList digitChoices(const QString &prefix)
{
    QStringList out;
    // A prefix of 11 characters or more yields an empty list.
    for (int i = int(prefix.size()) + 1; i <= 11; ++i)
        out << QString::number(i);
    return out;
}

QString exampleText(const QString &prefix, int digits, qint64 k)
{
    return QStringLiteral("例:") + cardNumber(prefix, digits, k);
}

namespace {
bool parseNumber(const QString &text, qint64 *out)
{
    bool ok = false;
    // Surrounding spaces are allowed; empty or non-numeric text fails.
    const qint64 n = text.trimmed().toLongLong(&ok);
    // Card numbers count up from zero; a sign would end up inside the card number.
    if (!ok || n < 0)
        return false;
    *out = n;
    return true;
}
}

BatchResult addBatch(Store &store, const Batch &b, int *created, QString *detail)
{
    if (created)
        *created = 0;
    qint64 start = 0, end = 0, digits = 0;
    // Digit counts above 64 are refused, which also keeps the int cast below in range.
    if (!parseNumber(b.startText, &start) || !parseNumber(b.endText, &end) || !parseNumber(b.digitsText, &digits)
        || digits > 64)
        return BatchResult::BadInput;
    // Equal start and end values also return here, before any store access, with created still 0.
    if (start >= end)
        return BatchResult::Done;  // an empty range makes no card
    // Example: 1 to 90 is 90 cards, while 0 to 10000 is 10001 cards and is refused.
    if (end - start + 1 > MaxBatch)
        return BatchResult::TooMany;

    Transaction t(store);
    if (!t.isActive()) {
        if (detail)
            *detail = store.lastError();
        return BatchResult::Failed;
    }
    const QString prefix = b.prefix.trimmed();
    // Today's date is read once, so every card of the batch gets the same from date.
    const QDate today = Clock::today();
    const int discount = MemberReg::discountValue(b.discountText);
    Query insert(store, QStringLiteral("insert into member(card_id,fromdate,enddate,discount,remark,mtype,status)"
                                       "values(:card_id,:fromdate,:enddate,:discount,:remark,:mtype,:status)"));
    int n = 0;
    // Each number is checked before its insert, so the loop stops at the first duplicate with the
    // earlier inserts still uncommitted.
    for (qint64 k = start; k <= end; ++k) {
        const QString card = cardNumber(prefix, int(digits), k);
        QString error;
        const std::optional<bool> exists = MemberReg::cardExists(store, card, &error);
        if (!exists) {
            if (detail)
                *detail = error;
            return BatchResult::Failed;
        }
        if (*exists) {
            if (detail)
                *detail = card;
            return BatchResult::Duplicate;
        }
        // The same prepared statement is rebound for each card; a checked status is stored as -1
        // and an unchecked one as 0.
        insert.bind(QStringLiteral("card_id"), card)
            .bind(QStringLiteral("fromdate"), today)
            .bind(QStringLiteral("enddate"), b.enddate)
            .bind(QStringLiteral("discount"), discount)
            .bind(QStringLiteral("remark"), b.remark)
            .bind(QStringLiteral("mtype"), b.mtype)
            .bind(QStringLiteral("status"), b.status ? -1 : 0);
        if (!insert.exec()) {
            if (detail)
                *detail = insert.lastError();
            return BatchResult::Failed;
        }
        ++n;
    }
    if (!t.commit()) {
        if (detail)
            *detail = store.lastError();
        return BatchResult::Failed;
    }
    if (created)
        *created = n;
    return BatchResult::Done;
}

QString batchMessage(BatchResult r)
{
    switch (r) {
    case BatchResult::BadInput:
        return QStringLiteral("填写不正确，请重新填写。");
    case BatchResult::TooMany:
        return QStringLiteral("一次最多批量录入%1张会员卡，请缩小编号范围。").arg(MaxBatch);
    case BatchResult::Duplicate:
        return QStringLiteral("编号重复，请重新设置");
    case BatchResult::Done:
        return QStringLiteral("成功批量录入");
    case BatchResult::Failed:
        return QStringLiteral("批量录入失败，没有录入任何会员卡：");
    }
    return {};
}

}  // namespace MemberCards
