/*
 * Turns numbers into the texts of the statistics pages and reports, on top of formatFixed and
 * formatQty. currency and number2 round to two decimals, take the minus off, group the integer
 * digits by threes, then put the sign back; yuan keeps the digits ungrouped and puts the minus
 * before the currency sign.
 */
#include "reportformat.h"

#include "money.h"

#include <cmath>

namespace ReportFormat {

QString groupThousands(const QString &plain)
{
    const int dot = plain.indexOf(QLatin1Char('.'));
    QString intPart = dot < 0 ? plain : plain.left(dot);
    const QString rest = dot < 0 ? QString() : plain.mid(dot);
    // Commas go in from the right of the integer part. For "1234567", i is 4 and then 1, giving
    // "1234,567" and then "1,234,567"; the test i > 0 keeps a comma off the front.
    for (int i = int(intPart.size()) - 3; i > 0; i -= 3)
        intPart.insert(i, QLatin1Char(','));
    return intPart + rest;
}

static QString grouped2(double value, bool *negative)
{
    QString t = formatFixed(value, 2);  // rounds half away from zero on the decimal value
    *negative = t.startsWith(QLatin1Char('-'));
    // A signed text would count its minus as a digit: "-123" would group to "-,123".
    if (*negative)
        t.remove(0, 1);
    return groupThousands(t);
}

QString currency(double value)
{
    bool neg = false;
    const QString t = grouped2(value, &neg);
    return QStringLiteral("￥") + (neg ? QStringLiteral("-") : QString()) + t;
}

QString general(double value)
{
    return formatQty(value);
}

QString number2(double value)
{
    bool neg = false;
    const QString t = grouped2(value, &neg);
    return (neg ? QStringLiteral("-") : QString()) + t;
}

QString yuan(double value)
{
    QString t = formatFixed(value, 2);
    if (t.startsWith(QLatin1Char('-')))
        return QStringLiteral("-￥") + t.mid(1);
    return QStringLiteral("￥") + t;
}

}  // namespace ReportFormat
