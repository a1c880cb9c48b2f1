/*
 * Converts between doubles, text and the Money count of 1/10000 units, and holds the shared bounds
 * for typed amounts and quantities. Doubles are scaled by Scale and rounded with ties going to
 * even. unitsOf then range-checks the result: saturated clamps it to the int64 ends, while checked
 * reports failure. Typed text goes through parseNumber, either strictly through the Bounds readers
 * or tolerantly through StrToFloatEx. Output text is built from decimal digits so that halves
 * round away from zero, and the quantity bound is one process-wide value that setMaxQuantity
 * replaces.
 */
#include "money.h"

#include <QVariant>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// Round to nearest, exact halves to even (the FPU's default mode).
long double roundEven(long double v)
{
    // Rounds in the current floating-point rounding mode, so ties go to even only while that mode
    // is the default: 2.5 gives 2 and 3.5 gives 4.
    return std::nearbyintl(v);
}

// The count's range as long doubles: 2^63 is exact, so the test is exact too.
constexpr long double kUnitsEnd = 9223372036854775808.0L;

// The range is checked before the cast because converting an out-of-range or infinite float to
// int64 is undefined; the accepted range is [-2^63, 2^63).
std::optional<int64_t> unitsOf(long double scaledRounded)
{
    if (!std::isfinite(scaledRounded) || scaledRounded >= kUnitsEnd || scaledRounded < -kUnitsEnd)
        return std::nullopt;
    return static_cast<int64_t>(scaledRounded);
}

// NaN maps to zero units and in-range values to their count; anything else, infinities included,
// maps to INT64_MAX or INT64_MIN by its sign.
Money saturated(long double scaledRounded)
{
    if (std::isnan(scaledRounded))
        return {};
    if (const auto u = unitsOf(scaledRounded))
        return Money::fromUnits(*u);
    return Money::fromUnits(scaledRounded > 0 ? INT64_MAX : INT64_MIN);
}

} // namespace

Money Money::fromDouble(double v)
{
    // The product in double lands exactly on .5 for decimal halves like 0.00025,
    // so those go to the even count as a decimal tie should.
    return saturated(std::nearbyint(v * double(Scale)));
}

Money Money::fromLongDouble(long double v)
{
    return saturated(roundEven(v * Scale));
}

// Unlike fromLongDouble, NaN and out-of-range values give nullopt rather than 0 or a clamped end:
// 1e16 scales to 1e20, beyond 2^63 (about 9.22e18).
std::optional<Money> Money::checked(long double v)
{
    const auto u = unitsOf(roundEven(v * Scale));
    return u ? std::optional<Money>(fromUnits(*u)) : std::nullopt;
}

namespace Bounds {

namespace {
// Read by quantity(), quantityInRange() and quantityOutOfRangeText(); only setMaxQuantity changes
// it.
double g_maxQuantity = DefaultMaxQuantity;

// The checks run in a fixed order: blank text is Empty before any parse, and the range test is
// written negated so it also rejects NaN; out may be null to validate only.
Read readBounded(const QString &text, double limit, double *out)
{
    if (text.trimmed().isEmpty())
        return Read::Empty;
    double v = 0;
    if (!parseNumber(text, &v))
        return Read::NotANumber;
    if (!(v >= 0 && v <= limit))
        return Read::OutOfRange;
    // -0 passes the range test because -0 >= 0, so it is stored as +0.
    if (out)
        *out = v == 0 ? 0.0 : v;  // no "-0"
    return Read::Ok;
}
} // namespace

double maxQuantity()
{
    return g_maxQuantity;
}

void setMaxQuantity(double limit)
{
    // A value that is not finite, not positive or above 1e9 restores DefaultMaxQuantity instead of
    // being kept.
    g_maxQuantity = std::isfinite(limit) && limit > 0 && limit <= 1e9 ? limit : DefaultMaxQuantity;
}

Read money(const QString &text, double *out)
{
    return readBounded(text, MaxMoney, out);
}

Read quantity(const QString &text, double *out)
{
    return readBounded(text, g_maxQuantity, out);
}

bool moneyInRange(double v)
{
    return v >= 0 && v <= MaxMoney;
}

bool quantityInRange(double v)
{
    return v >= 0 && v <= g_maxQuantity;
}

QString moneyOutOfRangeText()
{
    return QStringLiteral("金额超出范围（最多%1位整数），请重新输入").arg(MoneyDigits);
}

QString quantityOutOfRangeText()
{
    return QStringLiteral("数量超出范围（最多%1），请重新输入").arg(formatQty(g_maxQuantity));
}

} // namespace Bounds

Money Money::fromText(const QString &text)
{
    return fromDouble(StrToFloatEx(text));
}

QString Money::toText() const
{
    // Exact: units are 1/10000, the text has two decimals, halves go away from zero.
    const bool neg = m_units < 0;
    // Negating INT64_MIN would overflow, so the magnitude is formed as -(m_units+1) cast to
    // unsigned plus 1, which gives 2^63 for INT64_MIN.
    uint64_t a = neg ? uint64_t(-(m_units + 1)) + 1 : uint64_t(m_units);
    // Rounds to cents on the exact integer: 12345 units (1.2345) leave 45, giving 123 cents, while
    // 12350 gives 124.
    uint64_t cents = a / 100 + ((a % 100) >= 50 ? 1 : 0);
    QString s = QString::number(cents / 100) + QLatin1Char('.')
                + QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
    // A negative value that rounds to 0.00, such as -49 units, prints with no sign.
    if (neg && cents != 0)
        s.prepend(QLatin1Char('-'));
    return s;
}

bool parseNumber(const QString &text, double *out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Only plain decimal notation: no hex, no inf/nan.
    for (QChar c : t) {
        if (!(c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('+')
              || c == QLatin1Char('e') || c == QLatin1Char('E')))
            return false;
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    if (out)
        *out = v;
    return true;
}

double StrToFloatEx(const QString &text)
{
    QString t = text;
    // The text is cut after the first full-width ￥ and its commas are removed: "￥1,234.50" becomes
    // "1234.50", which reads as 1234.5.
    const qsizetype yuan = t.indexOf(QChar(0xFFE5));
    if (yuan >= 0)
        t = t.mid(yuan + 1);
    t.remove(QLatin1Char(','));
    double v = 0;
    return parseNumber(t, &v) ? v : 0.0;
}

QString formatFixed(double value, int decimals)
{
    if (!std::isfinite(value))
        value = 0;
    // The decimal value as 15 significant digits, as a shop's calculator would show it.
    char buf[64];
    // The conversion gives 15 significant digits and an exponent; 2.675 becomes
    // 2.67500000000000e+00, so digits is 267500000000000 and exp is 0.
    std::snprintf(buf, sizeof buf, "%.14e", value);
    bool neg = buf[0] == '-';
    const char *p = buf + (neg ? 1 : 0);
    QByteArray digits;
    while (*p && *p != 'e') {
        if (*p >= '0' && *p <= '9')
            digits.append(*p);
        ++p;
    }
    const int exp = (*p == 'e') ? std::atoi(p + 1) : 0;
    // digits represent d.ddd... x 10^exp; position of the decimal point after digit index exp.
    int pointPos = exp + 1;  // number of digits before the point
    if (pointPos < 0) {
        digits.prepend(QByteArray(-pointPos, '0'));
        pointPos = 0;
    }
    const int need = pointPos + decimals;  // digits kept
    // The padding keeps the digit after the last kept one present; 1e20 at two decimals keeps 23
    // digits and needs 24.
    while (digits.size() < need + 1)
        digits.append('0');
    // Rounding is half-up on the decimal digit: 2.675 at two decimals keeps "267", and the next
    // '5' makes it "268", printed as 2.68.
    bool roundUp = digits.at(need) >= '5';
    QByteArray kept = digits.left(need);
    if (roundUp) {
        int i = kept.size() - 1;
        for (; i >= 0; --i) {
            if (kept[i] == '9') {
                kept[i] = '0';
            } else {
                kept[i] = char(kept[i] + 1);
                break;
            }
        }
        // A carry through all nines adds a leading 1 and moves the point: 9.996 gives "999", then
        // "000", then "1000" with pointPos 2, printed as 10.00.
        if (i < 0) {
            kept.prepend('1');
            ++pointPos;
        }
    }
    QByteArray intPart = kept.left(pointPos);
    QByteArray frac = kept.mid(pointPos);
    while (intPart.size() > 1 && intPart.startsWith('0'))
        intPart.remove(0, 1);
    if (intPart.isEmpty())
        intPart = "0";
    // The sign is dropped when every kept digit is zero, so -0.004 prints as 0.00.
    bool allZero = true;
    for (char c : kept)
        if (c != '0')
            allZero = false;
    QByteArray out;
    if (neg && !allZero)
        out.append('-');
    out.append(intPart);
    if (decimals > 0) {
        out.append('.');
        out.append(frac);
    }
    return QString::fromLatin1(out);
}

QString formatC2(double value)
{
    return QString::asprintf("%.2f", value);
}

QString formatYuan(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    return QStringLiteral("￥") + QString::asprintf("%.2f", value.toDouble());
}

QString formatMargin(const QVariant &value)
{
    const double v = (!value.isValid() || value.isNull()) ? 0.0 : value.toDouble();
    return QString::asprintf("%.1f", v) + QLatin1Char('%');
}

QString formatQty(double value)
{
    // NaN, infinities and both zeros print as "0"; 'g' drops trailing zeros, so 0.1+0.2 prints as
    // 0.3.
    if (!std::isfinite(value))
        return QStringLiteral("0");
    if (value == 0)
        return QStringLiteral("0");
    return QString::number(value, 'g', 15);
}
