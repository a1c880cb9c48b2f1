/*
 * Builds and recomputes the sale lines' texts. addGoods and addScaleLine create or merge rows.
 * recount re-derives each row's rate from its stored amount, applies member prices and the
 * rounding options, writes each amount as text and sums the totals from that text, so the totals
 * match what the rows show. Label rows, those holding a printed label amount, are recounted from
 * that amount instead of quantity x price. moneyopt then spreads a whole-sale amount over the
 * rows.
 */
#include "pricing.h"

#include <cmath>

namespace {

// Zero or a negative count gives 1.
long double pow10(int places)
{
    long double f = 1.0L;
    for (int i = 0; i < places; ++i)
        f *= 10.0L;
    return f;
}

long double textMoney(const QString &text)
{
    return Money::fromText(text).toLongDouble();
}

// Narrows to double because formatMoney takes a double.
QString money2(long double v)
{
    return formatMoney(static_cast<double>(v));
}

// The rate meaning no discount, in percent.
const QString kNoDiscount = QStringLiteral("100");

} // namespace

namespace Pricing {

// nearbyintl follows the current rounding mode, round half to even by default: 2.25 at one place
// gives 22.5, then 22, then 2.2.
long double roundPlaces(long double x, int places)
{
    const long double f = pow10(places);
    return std::nearbyintl(x * f) / f;
}

// The options stack in this order. s4r5: 12.36 plus 0.005 is 12.365, which rounded to one place
// gives 12.4. s4r52: 12.4 plus 0.05 gives 12. moling then cuts toward zero.
double roundLineAmount(double amount, const PricingOptions &options)
{
    double e = amount;
    if (options.s4r5)
        e = static_cast<double>(roundPlaces(static_cast<long double>(e) + 0.005L, 1));
    if (options.s4r52)
        e = static_cast<double>(roundPlaces(static_cast<long double>(e) + 0.05L, 0));
    if (options.moling)
        e = std::trunc(e);
    return e;
}

int addGoods(SaleLines &lines, const GoodsRecord &goods, const MemberPricing &member)
{
    // Only the first unweighed row with the same barcode is merged; weighed rows always stay on
    // their own.
    for (int i = 0; i < lines.size(); ++i) {
        SaleLine &line = lines[i];
        if (line.weighed || line.caption != goods.barcode)
            continue;
        const double q = StrToFloatEx(line[SaleLine::Qty]) + 1;
        // A member pays the row's member price, with no rate, when it has one; an empty rate text
        // counts as 100. Example: quantity 2 at 10.00 and rate 90 becomes quantity 3 and 27.00.
        const bool memberPrice = member.ismember && !line[SaleLine::MemberPrice].isEmpty();
        const long double price = textMoney(memberPrice ? line[SaleLine::MemberPrice] : line[SaleLine::Price]);
        const long double rate =
            line[SaleLine::Rate].isEmpty() ? 100.0L : static_cast<long double>(StrToFloatEx(line[SaleLine::Rate]));
        const long double amount = memberPrice ? q * price : q * price * rate / 100.0L;
        line[SaleLine::Amount] = money2(amount);
        line[SaleLine::CostAmount] = money2(q * static_cast<long double>(StrToFloatEx(line[SaleLine::UnitCost])));
        line[SaleLine::Qty] = formatQty(q);
        return i;
    }

    // A member without a rate text pays the full price rather than nothing.
    const QString memberRate = member.rateText.trimmed().isEmpty() ? kNoDiscount : member.rateText.trimmed();
    // Only a member on goods whose ifdis is -1 gets the member rate, so a non-member always pays
    // the plain price below.
    const QString rateText = (member.ismember && goods.ifdis == QLatin1String("-1")) ? memberRate : kNoDiscount;
    const long double rate = StrToFloatEx(rateText);
    const long double price = Money::fromDouble(goods.price).toLongDouble();
    long double amount;
    if (!member.ismember)
        amount = rate * price / 100.0L;
    else if (goods.price2 > 0)
        amount = Money::fromDouble(goods.price2).toLongDouble();
    else
        amount = price * rate / 100.0L;

    SaleLine line;
    line.caption = goods.barcode;
    line[SaleLine::Name] = goods.name;
    line[SaleLine::Price] = formatMoney(goods.price);
    line[SaleLine::MemberPrice] = goods.price2 > 0 ? formatMoney(goods.price2) : QString();
    line[SaleLine::Rate] = rateText;
    line[SaleLine::Qty] = QStringLiteral("1");
    line[SaleLine::Amount] = money2(amount);
    line[SaleLine::UnitCost] = goods.costprice;
    line[SaleLine::CostAmount] = goods.costprice;
    line[SaleLine::IfDis] = goods.ifdis;
    line[SaleLine::IfAddup] = goods.ifaddup;
    line[SaleLine::GoodsId] = goods.goodsId;
    lines.append(line);
    return lines.size() - 1;
}

int addScaleLine(SaleLines &lines, const GoodsRecord &goods, const MemberPricing &member, const ScaleQuantity &scale)
{
    const QString memberRate = member.rateText.trimmed().isEmpty() ? kNoDiscount : member.rateText.trimmed();
    const QString rateText = (member.ismember && goods.ifdis == QLatin1String("-1")) ? memberRate : kNoDiscount;
    const long double rate = StrToFloatEx(rateText);
    const long double q = scale.quantity;
    const long double price = Money::fromDouble(goods.price).toLongDouble();
    const long double price2 = goods.price2 > 0 ? Money::fromDouble(goods.price2).toLongDouble() : 0.0L;
    long double amount;
    // A member on goods with both prices above zero pays the label amount scaled by price2 /
    // price: label 12.00, price 20.00 and price2 15.00 give 9.00.
    if (scale.labelAmount) {
        const long double full = scale.labelAmount->toLongDouble();
        amount = member.ismember && price2 > 0 && price > 0 ? full * price2 / price : full * rate / 100.0L;
    } else {
        amount = member.ismember && price2 > 0 ? price2 * q : price * q * rate / 100.0L;
    }

    SaleLine line;
    line.caption = goods.barcode;
    line.weighed = true;
    // A non-empty label text sends the row through recountLabelLine and makes fullAmount use the
    // label.
    line.labelAmount = scale.labelAmount ? scale.labelAmount->toText() : QString();
    line[SaleLine::Name] = goods.name;
    line[SaleLine::Price] = formatMoney(goods.price);
    line[SaleLine::MemberPrice] = goods.price2 > 0 ? formatMoney(goods.price2) : QString();
    line[SaleLine::Rate] = rateText;
    line[SaleLine::Qty] = formatQty(scale.quantity);
    line[SaleLine::Amount] = money2(amount);
    line[SaleLine::UnitCost] = goods.costprice;
    // Unlike addGoods, the cost amount is the weighed quantity times the parsed unit cost.
    line[SaleLine::CostAmount] = money2(q * static_cast<long double>(StrToFloatEx(goods.costprice)));
    line[SaleLine::IfDis] = goods.ifdis;
    line[SaleLine::IfAddup] = goods.ifaddup;
    line[SaleLine::GoodsId] = goods.goodsId;
    lines.append(line);
    return lines.size() - 1;
}

long double fullAmount(const SaleLine &line)
{
    if (!line.labelAmount.isEmpty())
        return textMoney(line.labelAmount);
    return static_cast<long double>(StrToFloatEx(line[SaleLine::Price])) * StrToFloatEx(line[SaleLine::Qty]);
}

namespace {

// A price label's line: its amount starts from the label's amount, never from quantity
// x price, so at rate 100 it stays what the scale printed through every recount.
void recountLabelLine(SaleLine &line, bool ismember, const PricingOptions &options, SaleTotals &t)
{
    const double q = StrToFloatEx(line[SaleLine::Qty]);
    const Money a = Money::fromText(line[SaleLine::Amount]);
    const Money p = Money::fromText(line[SaleLine::Price]);
    const Money m = Money::fromText(line[SaleLine::MemberPrice]);
    const Money full = Money::fromText(line.labelAmount);

    // The rate is the stored amount over the label amount: label 10.00 with 9.00 stored gives 90,
    // so the recount writes 9.00 again.
    double r = 100;
    if (!line[SaleLine::Rate].isEmpty() && line[SaleLine::IfDis] != QLatin1String("0") && !full.isZero())
        r = static_cast<double>(a.toLongDouble() / full.toLongDouble() * 100.0L);
    const bool memberPrice = ismember && m > Money() && p > Money();
    const long double inForce =
        memberPrice ? full.toLongDouble() * m.toLongDouble() / p.toLongDouble() : full.toLongDouble();
    double e = memberPrice ? static_cast<double>(inForce) : static_cast<double>(full.toLongDouble() * r / 100.0L);
    e = roundLineAmount(e, options);
    line[SaleLine::Amount] = formatMoney(e);

    // Totals come from the written text, so they match the rounded amount.
    const Money written = Money::fromText(line[SaleLine::Amount]);
    const Money u = Money::fromLongDouble(inForce);
    t.originalTotal += full;
    t.priceTotal += u;
    t.amountTotal += written;
    t.quantity += q;
    // Rows without discounts and member-priced rows go into the part a whole-sale discount leaves
    // alone.
    if (line[SaleLine::IfDis] == QLatin1String("0") || memberPrice)
        t.nodismoney += u;
    if (line[SaleLine::IfAddup] == QLatin1String("0"))
        t.noaddup += written;
}

} // namespace

SaleTotals recount(SaleLines &lines, bool ismember, const PricingOptions &options)
{
    SaleTotals t;
    for (SaleLine &line : lines) {
        if (!line.labelAmount.isEmpty()) {
            recountLabelLine(line, ismember, options, t);
            continue;
        }
        const double q = StrToFloatEx(line[SaleLine::Qty]);
        const Money a = Money::fromText(line[SaleLine::Amount]);
        const Money p = Money::fromText(line[SaleLine::Price]);
        const Money m = Money::fromText(line[SaleLine::MemberPrice]);

        // The rate in force is the one the stored amount represents, so a discount
        // given to the line survives a change of its quantity.
        double r = 100;
        // The rate text is only a flag here; the rate is amount / quantity / price x 100, or 100
        // when the price or quantity is zero. Example: quantity 2, price 5.00 and amount 9.00 give
        // 90.
        if (!line[SaleLine::Rate].isEmpty() && line[SaleLine::IfDis] != QLatin1String("0") && !p.isZero() && q != 0)
            r = static_cast<double>(a.toLongDouble() / q / p.toLongDouble() * 100.0L);

        // Any member price above zero replaces both price and rate.
        const bool memberPrice = ismember && m > Money();
        double e;
        Money u;
        if (memberPrice) {
            e = static_cast<double>(m.toLongDouble() * q);
            u = m;
        } else {
            e = static_cast<double>(p.toLongDouble() * q * r / 100.0L);
            u = p;
        }
        e = roundLineAmount(e, options);
        line[SaleLine::Amount] = formatMoney(e);

        const Money written = Money::fromText(line[SaleLine::Amount]);
        t.originalTotal += p * q;
        t.priceTotal += u * q;
        t.amountTotal += written;
        t.quantity += q;
        if (line[SaleLine::IfDis] == QLatin1String("0") || memberPrice)
            t.nodismoney += u * q;
        if (line[SaleLine::IfAddup] == QLatin1String("0"))
            t.noaddup += written;
    }
    return t;
}

void moneyopt(SaleLines &lines, Money realMoney, bool s4r52)
{
    if (lines.isEmpty())
        return;
    Money sum;
    for (SaleLine &line : lines) {
        const long double a = StrToFloatEx(line[SaleLine::Amount]);
        // Example: 4.26 and 2.12 become 4.3 and 2.1, summing 6.4; with realMoney 6.50 the
        // difference 0.10 moves the 4.3 line to 4.4.
        const long double c = s4r52 ? roundPlaces(a + 0.05L, 0) : roundPlaces(a + 0.005L, 1);
        line[SaleLine::Amount] = money2(c);
        sum += Money::fromText(line[SaleLine::Amount]);
    }
    const Money d = realMoney - sum;
    if (d.isZero())
        return;
    // The first line with the largest amount; the first line when none is above 0.
    int largest = 0;
    Money best;
    for (int i = 0; i < lines.size(); ++i) {
        const Money v = Money::fromText(lines.at(i)[SaleLine::Amount]);
        // The strict comparison keeps the earlier row on ties, and rows of zero or below never win
        // because best starts at zero.
        if (v > best) {
            best = v;
            largest = i;
        }
    }
    SaleLine &target = lines[largest];
    target[SaleLine::Amount] = (Money::fromText(target[SaleLine::Amount]) + d).toText();
}

void applyMemberRate(SaleLines &lines, const QString &rateText)
{
    // Only goods whose ifdis is exactly 0 are set to 100; any other value, empty included, takes
    // the given rate text.
    for (SaleLine &line : lines)
        line[SaleLine::Rate] = line[SaleLine::IfDis] != QLatin1String("0") ? rateText : kNoDiscount;
}

} // namespace Pricing
