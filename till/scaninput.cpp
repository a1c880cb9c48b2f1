/*
 * Sorts a fast key run into cash or a goods code, and flags tenders far beyond the amount due.
 */
#include "scaninput.h"

namespace ScanInput {

Kind classify(const QString &run, Money due)
{
    if (run.isEmpty())
        return Kind::Cash;
    bool digitsOnly = true;
    bool point = false;
    for (QChar c : run) {
        if (c == QLatin1Char('.'))
            point = true;
        else if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            digitsOnly = false;
    }
    if (!digitsOnly)
        return Kind::Code;  // no cash has letters
    if (point)
        return Kind::Cash;  // "12.50" is money; codes carry no point
    if (run.size() > 7)
        return Kind::Code;
    const Money value = Money::fromText(run);
    // With 3.00 due, "500" exceeds 300 and is MaybeCode, while "200" is Cash.
    return value > due * 100.0 ? Kind::MaybeCode : Kind::Cash;
}

bool implausibleTender(Money tendered, Money due)
{
    // Both conditions must hold: with 5.00 due, 1000 is flagged but 600 is not, being under 1000.
    return tendered >= Money::fromUnits(1000 * Money::Scale) && tendered > due * 100.0;
}

QString implausibleTenderQuestion(const QString &tenderedText)
{
    return QStringLiteral("交来金额%1元，远大于实收金额，是否确认？").arg(tenderedText);
}

}  // namespace ScanInput
