/*
 * Holds the arithmetic behind the discount and quantity dialogs. DiscountCalc keeps three texts in
 * step: a released key in the rate field fills the discount amount, setAmountText turns that into
 * the amount to collect, and leaving the collect field works dis_rate back out of it. confirm
 * writes dis_rate and the collected amount into one line or every line, calls the till's hooks and
 * spreads any leftover difference. QuantityLogic::apply reprices a line for a new quantity and
 * keeps the share of its list amount it was sold at.
 */
#include "discountlogic.h"

#include "money.h"

#include <cmath>

namespace DiscountLogic {

// The arithmetic keeps base*rate/100 in long double: base 200 at rate 85 gives 200 - 200*15/100 =
// 170. Each rounding option starts from that unrounded 170, so when several are set the last one
// set, moling, decides.
double discountedAmount(double base, double rate, const PricingOptions &rounding)
{
    const long double b = base;
    const long double amount = b - b * (100.0L - static_cast<long double>(rate)) / 100.0L;
    long double out = amount;
    if (rounding.s4r5)
        out = Pricing::roundPlaces(amount + 0.005L, 1);
    if (rounding.s4r52)
        out = Pricing::roundPlaces(amount + 0.05L, 0);
    if (rounding.moling)
        out = std::trunc(amount);
    return static_cast<double>(out);
}

bool lineBase(const SaleLine &line, double *base)
{
    if (line[SaleLine::IfDis] == QLatin1String("0"))
        return false;
    double q = 0;
    if (!parseNumber(line[SaleLine::Qty], &q))
        return false;
    if (base)
        *base = line.labelAmount.isEmpty() ? StrToFloatEx(line[SaleLine::Price]) * q
                                           : static_cast<double>(Pricing::fullAmount(line));
    return true;
}

} // namespace DiscountLogic

DiscountCalc::DiscountCalc(const DiscountSetup &setup)
    : m_setup(setup)
{
    rateText = setup.prefillRate;
}

DiscountCalc::Reaction DiscountCalc::rateKeyReleased()
{
    Reaction r;
    const QString t = rateText.trimmed();
    // Only a two-character rate acts, so typing 8 waits for 85; any other length except "0" leaves
    // the fields alone.
    if (t.size() == 2) {
        bool ok = false;
        const int value = t.toInt(&ok);
        if (!ok)
            return r;
        // A rate under the shop's lowest discount clears the rate and the discount amount; if an
        // amount was shown, clearing it also resets collect to base plus nodis.
        if (value < m_setup.lowestDiscount) {
            r.message = DiscountLogic::TooLow;
            rateText.clear();
            setAmountText(QString());
            return r;
        }
        const double amount = DiscountLogic::discountedAmount(m_setup.zhekou_qian, value, m_setup.rounding);
        // The field shows the discount, not what is left: base 200 at 85 shows 30, and collect
        // becomes 170 plus nodis.
        setAmountText(formatC2(m_setup.zhekou_qian - amount));
    } else if (t == QLatin1String("0")) {
        // Everything discounted: nothing is left to check, go straight to confirming.
        setAmountText(formatC2(m_setup.zhekou_qian));
        r.focus = Focus::Confirm;
    }
    return r;
}

void DiscountCalc::rateLeft()
{
    const QString t = rateText.trimmed();
    if (t.isEmpty()) {
        distype = 2;
        return;
    }
    bool ok = false;
    const int value = t.toInt(&ok);
    if (!ok)
        return;
    distype = 1;
    dis_rate = value;
}

void DiscountCalc::setAmountText(const QString &text)
{
    // Comparing first stops amountChanged from running again when it clears the amount itself: the
    // nested call sees empty text and ends there.
    const bool changed = text != amountText;
    amountText = text;
    if (changed)
        amountChanged();
}

void DiscountCalc::amountChanged()
{
    const double base = m_setup.zhekou_qian;
    const QString t = amountText.trimmed();
    if (t.isEmpty()) {
        collectText = formatQty(base + m_setup.nodis);
        return;
    }
    double amount = 0;
    if (!parseNumber(t, &amount))
        return;  // an unreadable amount is ignored
    const double collect = base - amount + m_setup.nodis;
    if (distype == 2) {
        if (base == 0)
            return;
        // Rounded to the nearest whole percent: base 200 and amount 30 give 170/200*100 + 0.5 =
        // 85.5, truncated to 85.
        dis_rate = std::trunc((base - amount) / base * 100 + 0.5);
    }
    // A discount above the total, such as 250 off 200 with nodis 0, clears rate and amount, and
    // the nested call puts collect back to the full 200.
    if (collect < 0) {
        rateText.clear();
        setAmountText(QString());
        return;
    }
    collectText = formatC2(collect);
}

DiscountCalc::Reaction DiscountCalc::collectLeft()
{
    Reaction r;
    if (collectText.isEmpty())
        return r;
    double collect = 0;
    // Unreadable text is kept so it can be corrected; only out-of-range text is cleared.
    if (!parseNumber(collectText, &collect)) {
        r.message = DiscountLogic::BadCollect;
        r.focus = Focus::Collect;
        return r;
    }
    if (!Bounds::moneyInRange(collect)) {
        r.message = Bounds::moneyOutOfRangeText();
        r.focus = Focus::Collect;
        collectText.clear();
        return r;
    }
    collectText = formatC2(collect);
    collect = collectText.toDouble();
    const double base = m_setup.zhekou_qian;
    // Base 200, nodis 0, collect 170: nearbyint(1700000)/200*100/10000 = 85, and fractions are
    // kept. A base of zero or less counts as no discount.
    if (base <= 0)
        dis_rate = 100;
    else
        dis_rate = std::nearbyint((collect - m_setup.nodis) * 10000) / base * 100 / 10000;
    // Refusing clears collect, so a following confirm changes nothing until a new amount is
    // entered.
    if (dis_rate < m_setup.lowestDiscount) {
        r.message = DiscountLogic::TooLow;
        r.focus = Focus::Collect;
        collectText.clear();
    }
    return r;
}

DiscountCalc::Result DiscountCalc::confirm(SaleLines &lines, const DiscountHooks &hooks) const
{
    Result res;
    // Empty or unreadable collect text leaves every line untouched and applied false.
    if (collectText.isEmpty())
        return res;
    double collect = 0;
    if (Bounds::money(collectText, &collect) != Bounds::Read::Ok)
        return res;
    const QString rate = QString::asprintf("%.0f", dis_rate);
    res.applied = true;

    if (!m_setup.zhengdan) {
        if (m_setup.row < 0 || m_setup.row >= lines.size())
            return Result{};
        SaleLine &line = lines[m_setup.row];
        line[SaleLine::Rate] = rate;
        line[SaleLine::Amount] = formatMoney(collect);
        if (hooks.recount)
            hooks.recount();
        return res;
    }

    for (SaleLine &line : lines) {
        // Lines not open to discount keep their amount and are marked 100.
        if (line[SaleLine::IfDis] == QLatin1String("0")) {
            line[SaleLine::Rate] = QStringLiteral("100");
            continue;
        }
        line[SaleLine::Rate] = rate;
        if (!line.labelAmount.isEmpty())
            line[SaleLine::Amount] = formatMoney(static_cast<double>(Pricing::fullAmount(line) * dis_rate / 100));
        else
            line[SaleLine::Amount] = formatMoney(StrToFloatEx(line[SaleLine::Price]) * StrToFloatEx(line[SaleLine::Qty])
                                                 * dis_rate / 100);
    }
    if (hooks.recount)
        hooks.recount();
    if (lines.size() == 1)
        lines[0][SaleLine::Amount] = formatMoney(collect);
    res.realMoneyText = collectText;
    if (hooks.setRealMoney)
        hooks.setRealMoney(collectText);

    // Comparing in Money, not doubles, tells whether the rounded line amounts add up to the
    // collected total; if they don't, the till's moneyopt hook, or Pricing::moneyopt here, spreads
    // the difference.
    const Money target = Money::fromDouble(collect);
    Money sum;
    for (const SaleLine &line : lines)
        sum += Money::fromText(line[SaleLine::Amount]);
    if (sum != target) {
        if (hooks.moneyopt)
            hooks.moneyopt();
        else
            Pricing::moneyopt(lines, target, m_setup.rounding.s4r52);
    }

    // Change is computed only when the received text is not "0"; otherwise the caller is asked to
    // focus the received field.
    if (m_setup.received != QLatin1String("0"))
        res.changeText = formatC2(StrToFloatEx(m_setup.received) - collect);
    else
        res.focusReceive = true;
    return res;
}

namespace QuantityLogic {

QString info(const SaleLine &line)
{
    return QStringLiteral("商品：") + line[SaleLine::Name] + QLatin1Char('\n') + QStringLiteral("单价：")
           + line[SaleLine::Price] + QLatin1Char('\n') + QStringLiteral("数量：") + line[SaleLine::Qty];
}

QString outOfRangeText(const QString &text)
{
    double q = 0;
    // apply reports TooLarge both for a quantity and for a line amount beyond bounds, so the
    // quantity is read again here to pick the message.
    return Bounds::quantity(text, &q) == Bounds::Read::OutOfRange ? Bounds::quantityOutOfRangeText()
                                                                   : Bounds::moneyOutOfRangeText();
}

Outcome apply(SaleLines &lines, int row, const QString &text, bool ismember)
{
    if (text.isEmpty())
        return Outcome::Empty;
    double q = 0;
    switch (Bounds::quantity(text, &q)) {
    case Bounds::Read::Ok: break;
    case Bounds::Read::OutOfRange: return Outcome::TooLarge;
    default: return Outcome::Bad;
    }
    if (row < 0 || row >= lines.size())
        return Outcome::Empty;
    if (q == 0) {
        lines.removeAt(row);
        return Outcome::Removed;
    }
    SaleLine &line = lines[row];
    const bool memberPrice = ismember && !line[SaleLine::MemberPrice].isEmpty();
    const long double unit = StrToFloatEx(memberPrice ? line[SaleLine::MemberPrice] : line[SaleLine::Price]);
    const long double oldQty = StrToFloatEx(line[SaleLine::Qty]);
    const long double oldAmount = StrToFloatEx(line[SaleLine::Amount]);
    long double amount = 0;
    // Without a price or an old quantity the ratio means nothing: the line stays at 0.
    if (!line.labelAmount.isEmpty()) {
        // A new quantity replaces what the label said: the line is priced by quantity
        // from now on, keeping its discount.
        const long double full = Pricing::fullAmount(line);
        // Label line: the ratio is old amount over full amount, so full 50 sold at 40 gives 80,
        // and 3 at unit 10 becomes 24. With member pricing the ratio is 100.
        const long double ratio =
            memberPrice || line[SaleLine::Rate].isEmpty() || full == 0 ? 100.0L : oldAmount / full * 100.0L;
        amount = static_cast<long double>(q) * unit * ratio / 100.0L;
    } else if (unit != 0 && oldQty != 0) {
        // The ratio is what each unit sold at over its unit price: 2 units at 10 sold for 16 give
        // 80, so 5 units become 5*10*80/100 = 40.
        const long double ratio =
            line[SaleLine::Rate].isEmpty() ? 100.0L : oldAmount / oldQty / unit * 100.0L;
        amount = static_cast<long double>(q) * unit * ratio / 100.0L;
    }
    const double cost = q * StrToFloatEx(line[SaleLine::UnitCost]);
    // Both bounds are checked before any write, so TooLarge leaves the line as it was.
    if (!Bounds::moneyInRange(std::fabs(static_cast<double>(amount))) || !Bounds::moneyInRange(std::fabs(cost)))
        return Outcome::TooLarge;
    line[SaleLine::Qty] = text;
    line.labelAmount.clear();
    line[SaleLine::Amount] = formatQty(static_cast<double>(amount));
    line[SaleLine::CostAmount] = formatMoney(cost);
    return Outcome::Changed;
}

}
