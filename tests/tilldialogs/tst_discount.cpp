// The discount and quantity dialogs: their arithmetic as tables, and the real dialogs
// driven with keys over sale lines recounted by the till's pricing rules.

#include "discountform.h"
#include "discountlogic.h"
#include "goodsnumform.h"
#include "msgbox.h"
#include "pricing.h"
#include "salelinetest.h"
#include "typing.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// Registers PricingOptions with Qt's metatype system so it can be a QTest data column and be read
// back with QFETCH in the data-driven tests below.
Q_DECLARE_METATYPE(PricingOptions)

namespace {

// Builds one sale line with rate 100 and a unit cost of 4.5, and computes Amount and CostAmount
// from the quantity. For example, price "10.00" and qty "2" give an amount from 20 and a cost
// amount from 9. The caption and GoodsId both take the code, which is how rows are told apart
// later. ifdis defaults to "-1", and the tests pass "0" for a line kept out of discounts.
SaleLine line(const QString &code, const QString &price, const QString &qty, const QString &ifdis = QStringLiteral("-1"),
              const QString &memberPrice = {})
{
    SaleLine l;
    l.caption = code;
    l[SaleLine::Name] = QStringLiteral("商品") + code;
    l[SaleLine::Price] = price;
    l[SaleLine::MemberPrice] = memberPrice;
    l[SaleLine::Rate] = QStringLiteral("100");
    l[SaleLine::Qty] = qty;
    l[SaleLine::Amount] = formatMoney(StrToFloatEx(price) * StrToFloatEx(qty));
    l[SaleLine::UnitCost] = QStringLiteral("4.5");
    l[SaleLine::CostAmount] = formatMoney(4.5 * StrToFloatEx(qty));
    l[SaleLine::IfDis] = ifdis;
    l[SaleLine::IfAddup] = QStringLiteral("-1");
    l[SaleLine::GoodsId] = code;
    return l;
}




// Whole-sale setup as the till fills it from its recount.
DiscountSetup wholeSale(SaleLines &lines, bool ismember, const PricingOptions &o, int lowest = 0)
{
    // Recounts first, so the totals follow the pricing rules and the member flag. The discountable
    // base is the price total less the part that takes no discount, and that part goes into nodis.
    // Lines A at 10×2 and B at 8×1 with ifdis "0" give a price total of 28, a base of 20 and nodis
    // of 8.
    const SaleTotals t = Pricing::recount(lines, ismember, o);
    DiscountSetup s;
    // zhengdan marks a whole-sale discount. oneLine does not set it and sets row instead.
    s.zhengdan = true;
    s.zhekou_qian = t.priceTotal.toDouble() - t.nodismoney.toDouble();
    s.nodis = t.nodismoney.toDouble();
    s.lowestDiscount = lowest;
    s.rounding = o;
    // A received value of "0" means nothing has been tendered. wholeSaleChange overwrites it with
    // 50 to get change back.
    s.received = QStringLiteral("0");
    return s;
}

// Builds the setup for discounting a single row. The base comes from lineBase on that row. lowest
// is the lowest allowed rate in percent, which the dialog tests set to 80.
DiscountSetup oneLine(const SaleLines &lines, int row, int lowest = 0, const PricingOptions &o = {})
{
    DiscountSetup s;
    s.row = row;
    s.lowestDiscount = lowest;
    s.rounding = o;
    s.received = QStringLiteral("0");
    // Only the base written through the pointer is used; the returned flag is not looked at.
    [[maybe_unused]] const bool ok = DiscountLogic::lineBase(lines.at(row), &s.zhekou_qian);
    return s;
}

// Builds hooks with only recount filled. The tests that must prove confirm never recounts pass a
// lambda that calls QFAIL. wholeSaleSpreadsToLargestLine builds its own hooks with setRealMoney
// and moneyopt as well.
DiscountHooks recountOnly(std::function<void()> recount)
{
    DiscountHooks h;
    h.recount = std::move(recount);
    return h;
}

// While a Script is alive, Msg is given a script that answers false to every message. The
// destructor clears that script so the next test starts without it. Messages that were shown are
// read back through Msg::takeShown.
struct Script {
    Script() { Msg::setScript([](const QString &, const QString &) { return false; }); }
    ~Script() { Msg::clearScript(); }
};

} // namespace

// The first group of slots checks DiscountLogic, DiscountCalc and QuantityLogic directly, from
// tables. The dialog slots and quantityDialog drive TdiscountForm and TgoodsNumForm with real key
// and mouse events over the same kind of sale lines.
class TestDiscount : public QObject {
    Q_OBJECT
private slots:
    void discountedAmount_data();
    void discountedAmount();
    void fieldsInStep_data();
    void fieldsInStep();
    void lineBase();
    void confirmLine();
    void wholeSaleNonDiscountableLine();
    void wholeSaleSpreadsToLargestLine_data();
    void wholeSaleSpreadsToLargestLine();
    void wholeSaleOneLineTakesAmountExactly();
    void wholeSaleChange();
    void quantity_data();
    void quantity();

    void dialogLowestDiscountOnSecondDigit();
    void dialogRateZeroJumpsToConfirm();
    void dialogEnterEnterConfirms();
    void dialogEscapeChangesNothing();
    void dialogCollectTooLow();
    void dialogPolicyPrefill();
    void dialogEnterNeverConfirmsFromRateField();
    void quantityDialog();
};

// Each row gives a base, a rate in percent, the rounding options and the expected amount. The rows
// show what each flag does: opt1 rounds to 0.1, opt2 rounds to whole yuan half up, and opt3 cuts
// to whole yuan. For example, 22 at 80 percent is 17.6, and with opt3 it becomes 17.
void TestDiscount::discountedAmount_data()
{
    QTest::addColumn<double>("base");
    QTest::addColumn<double>("rate");
    QTest::addColumn<PricingOptions>("options");
    QTest::addColumn<double>("amount");
    QTest::newRow("85 of 20") << 20.0 << 85.0 << opts(false, false, false) << 17.0;
    QTest::newRow("80 of 22") << 22.0 << 80.0 << opts(false, false, false) << 17.6;
    QTest::newRow("80 of 22, opt3 cuts") << 22.0 << 80.0 << opts(false, false, true) << 17.0;
    QTest::newRow("opt1 12.34 down") << 12.34 << 100.0 << opts(true, false, false) << 12.3;
    QTest::newRow("opt1 12.35 up") << 12.35 << 100.0 << opts(true, false, false) << 12.4;
    QTest::newRow("opt2 12.44 down") << 12.44 << 100.0 << opts(false, true, false) << 12.0;
    QTest::newRow("opt2 12.46 up") << 12.46 << 100.0 << opts(false, true, false) << 13.0;
    QTest::newRow("opt3 12.99") << 12.99 << 100.0 << opts(false, false, true) << 12.0;
    // Each option works on the unrounded amount; the later one wins.
    QTest::newRow("opt1+opt2 from unrounded") << 17.46 << 100.0 << opts(true, true, false) << 18.0;
    // If opt3 cut the opt1 result of 18.0, the amount would stay 18. Cutting the unrounded 17.96
    // gives 17, which is the amount this row expects.
    QTest::newRow("opt1+opt3 from unrounded") << 17.96 << 100.0 << opts(true, false, true) << 17.0;
    // A rate of 0 takes the whole base off.
    QTest::newRow("rate 0") << 22.0 << 0.0 << opts(false, false, false) << 0.0;
}

void TestDiscount::discountedAmount()
{
    QFETCH(double, base);
    QFETCH(double, rate);
    QFETCH(PricingOptions, options);
    QFETCH(double, amount);
    // QCOMPARE compares doubles fuzzily, so 22×0.8 matches 17.6 despite binary rounding.
    QCOMPARE(DiscountLogic::discountedAmount(base, rate, options), amount);
}

void TestDiscount::fieldsInStep_data()
{
    // One event on fresh fields: what the three fields and the rate become.
    QTest::addColumn<double>("base");
    QTest::addColumn<double>("nodis");
    QTest::addColumn<PricingOptions>("options");
    QTest::addColumn<QString>("event");  // "rate:85", "leaveEmptyThenAmount:4", "amount:4"
    QTest::addColumn<QString>("rateText");
    QTest::addColumn<QString>("amountText");
    QTest::addColumn<QString>("collectText");
    QTest::addColumn<double>("disRate");
    const PricingOptions none = opts(false, false, false);
    // 20 at 85 percent collects 17.00, and the amount taken off is 3.00.
    QTest::newRow("rate 85 on a line of 20") << 20.0 << 0.0 << none << "rate:85" << "85" << "3.00" << "17.00" << 0.0;
    QTest::newRow("opt3 rate 80 on 22") << 22.0 << 0.0 << opts(false, false, true) << "rate:80" << "80" << "5.00"
                                        << "17.00" << 0.0;
    // 30 at 90 percent is 27. Adding the 8 that takes no discount gives a collect of 35.00, and
    // 3.00 is taken off.
    QTest::newRow("whole sale keeps the other part") << 30.0 << 8.0 << none << "rate:90" << "90" << "3.00" << "35.00"
                                                     << 0.0;
    // A rate is acted on only once it has two digits, so "8" fills neither the amount nor the
    // collect field.
    QTest::newRow("one digit computes nothing") << 20.0 << 0.0 << none << "rate:8" << "8" << "" << "" << 0.0;
    // With rate 0 the whole base of 20 comes off, and only the non-discountable 8 is collected.
    QTest::newRow("rate 0 everything off") << 20.0 << 8.0 << none << "rate:0" << "0" << "20.00" << "8.00" << 0.0;
    // "08" is read as 8 percent: 20×0.08 is 1.60 collected and 18.40 off.
    QTest::newRow("rate 08") << 20.0 << 0.0 << none << "rate:08" << "08" << "18.40" << "1.60" << 0.0;
    // Taking 4 off 20 collects 16. That sets dis_rate to 16/20, which is 80, but only because the
    // empty rate field was left first.
    QTest::newRow("amount after an empty rate sets the rate") << 20.0 << 0.0 << none << "leaveEmptyThenAmount:4"
                                                              << "" << "4" << "16.00" << 80.0;
    QTest::newRow("amount alone leaves the rate") << 20.0 << 0.0 << none << "amount:4" << "" << "4" << "16.00" << 0.0;
    // An amount of 26 is more than the base plus the other part (20+5). The amount is cleared and
    // collect shows "25" without formatting.
    QTest::newRow("amount above base and other part clears") << 20.0 << 5.0 << none << "amount:26" << "" << ""
                                                             << "25" << 0.0;
    // The text is kept as typed, and no other field changes.
    QTest::newRow("unreadable amount is ignored") << 20.0 << 0.0 << none << "amount:1..2" << "" << "1..2" << ""
                                                  << 0.0;
}

void TestDiscount::fieldsInStep()
{
    QFETCH(double, base);
    QFETCH(double, nodis);
    QFETCH(PricingOptions, options);
    QFETCH(QString, event);
    DiscountSetup s;
    // A non-zero other part is what makes this setup a whole sale. Rows with nodis 0 run as a
    // single line.
    s.zhengdan = nodis != 0;
    s.zhekou_qian = base;
    s.nodis = nodis;
    s.rounding = options;
    DiscountCalc c(s);
    // section(':', 1) takes everything after the first colon, so values such as "1..2" arrive
    // whole.
    const QString kind = event.section(QLatin1Char(':'), 0, 0);
    const QString value = event.section(QLatin1Char(':'), 1);
    if (kind == QLatin1String("rate")) {
        c.rateText = value;
        const DiscountCalc::Reaction r = c.rateKeyReleased();
        QVERIFY(r.message.isEmpty());
        // Only the rate "0" moves focus straight to Confirm; "08" does not. Typing a rate never
        // sets dis_rate, which is why every rate row expects 0 there.
        QCOMPARE(r.focus == DiscountCalc::Focus::Confirm, value == QLatin1String("0"));
    } else {
        if (kind == QLatin1String("leaveEmptyThenAmount"))
            c.rateLeft();
        c.setAmountText(value);
    }
    QTEST(c.rateText, "rateText");
    QTEST(c.amountText, "amountText");
    QTEST(c.collectText, "collectText");
    QTEST(c.dis_rate, "disRate");
}

// The base is price times quantity, so 10.00×2.5 gives 25. lineBase refuses a line with IfDis "0"
// and a line whose quantity cannot be read.
void TestDiscount::lineBase()
{
    double base = 0;
    QVERIFY(DiscountLogic::lineBase(line(QStringLiteral("1"), QStringLiteral("10.00"), QStringLiteral("2.5")), &base));
    QCOMPARE(base, 25.0);
    QVERIFY(!DiscountLogic::lineBase(line(QStringLiteral("1"), QStringLiteral("10.00"), QStringLiteral("2"),
                                          QStringLiteral("0")),
                                     &base));
    QVERIFY(!DiscountLogic::lineBase(line(QStringLiteral("1"), QStringLiteral("10.00"), QStringLiteral("x")), &base));
}

void TestDiscount::confirmLine()
{
    SaleLines lines{line(QStringLiteral("A"), QStringLiteral("5.00"), QStringLiteral("1")),
                    line(QStringLiteral("B"), QStringLiteral("10.00"), QStringLiteral("2"))};
    const PricingOptions o;
    DiscountCalc c(oneLine(lines, 1));
    c.rateText = QStringLiteral("85");
    c.rateKeyReleased();
    // rateLeft and then collectLeft fix dis_rate at 85. With no lowest discount set, collectLeft
    // returns no message.
    c.rateLeft();
    QVERIFY(c.collectLeft().message.isEmpty());
    QCOMPARE(c.dis_rate, 85.0);
    int recounts = 0;
    // The counter shows that confirm calls the recount hook exactly once. The rate goes to row 1
    // only, and 10×2 at 85 percent gives 17.00.
    const DiscountCalc::Result r = c.confirm(lines, recountOnly([&] { ++recounts; Pricing::recount(lines, false, o); }));
    QVERIFY(r.applied);
    QCOMPARE(recounts, 1);
    QCOMPARE(rates(lines), (QStringList{QStringLiteral("100"), QStringLiteral("85")}));
    QCOMPARE(amounts(lines), (QStringList{QStringLiteral("5.00"), QStringLiteral("17.00")}));
    // A later quantity change keeps the 85 percent.
    QCOMPARE(QuantityLogic::apply(lines, 1, QStringLiteral("4"), false), QuantityLogic::Outcome::Changed);
    Pricing::recount(lines, false, o);
    // The rate stays on the line after a quantity change: 10×4 at 85 percent is 34.00.
    QCOMPARE(lines[1][SaleLine::Amount], QStringLiteral("34.00"));

    // An empty amount to collect changes nothing.
    DiscountCalc empty(oneLine(lines, 0));
    const SaleLines before = lines;
    QVERIFY(!empty.confirm(lines, recountOnly([] { QFAIL("no recount"); })).applied);
    QCOMPARE(lines, before);
}

void TestDiscount::wholeSaleNonDiscountableLine()
{
    SaleLines lines{line(QStringLiteral("A"), QStringLiteral("10.00"), QStringLiteral("2")),
                    line(QStringLiteral("B"), QStringLiteral("8.00"), QStringLiteral("1"), QStringLiteral("0"))};
    const PricingOptions o;
    DiscountSetup s = wholeSale(lines, false, o);
    // Line B with ifdis "0" stays out of the base of 20 and makes up nodis of 8.
    QCOMPARE(s.zhekou_qian, 20.0);
    QCOMPARE(s.nodis, 8.0);
    DiscountCalc c(s);
    c.rateText = QStringLiteral("90");
    c.rateKeyReleased();
    // 20 at 90 percent is 18, plus 8, which gives 26.00.
    QCOMPARE(c.collectText, QStringLiteral("26.00"));
    c.rateLeft();
    c.collectLeft();
    QCOMPARE(c.dis_rate, 90.0);
    const DiscountCalc::Result r = c.confirm(lines, recountOnly([&] { Pricing::recount(lines, false, o); }));
    QVERIFY(r.applied);
    // Only the discountable line A takes the 90. B keeps 100 and its 8.00.
    QCOMPARE(rates(lines), (QStringList{QStringLiteral("90"), QStringLiteral("100")}));
    QCOMPARE(amounts(lines), (QStringList{QStringLiteral("18.00"), QStringLiteral("8.00")}));
    QCOMPARE(r.realMoneyText, QStringLiteral("26.00"));
    // With "0" received there is no change to show, and the result asks for focus on the received
    // field. wholeSaleChange shows the opposite case.
    QVERIFY(r.focusReceive);
    QVERIFY(r.changeText.isEmpty());
}

void TestDiscount::wholeSaleSpreadsToLargestLine_data()
{
    // Each price becomes one line of quantity 1, and collect is the amount typed with an empty
    // rate. In the "whole yuan" row, 10 at 85 percent gives 3.4 and 5.1. opt2 rounds these to 3
    // and 5, which sum to 8, and the 6.00 line takes the remaining 0.50.
    QTest::addColumn<QStringList>("prices");
    QTest::addColumn<PricingOptions>("options");
    QTest::addColumn<QString>("collect");
    QTest::addColumn<QStringList>("amounts");
    // 3 x 0.67 = 2.01: every line to 0.1, the first largest takes the difference.
    QTest::newRow("a penny over") << QStringList{"1.00", "1.00", "1.00"} << opts(false, false, false) << "2"
                                  << QStringList{"0.60", "0.70", "0.70"};
    // opt1 rounds 2.83, 2.83, 5.67 to 2.8, 2.8, 5.7 = 11.30; the largest takes 0.03.
    QTest::newRow("rounded lines under") << QStringList{"3.33", "3.33", "6.67"} << opts(true, false, false) << "11.33"
                                         << QStringList{"2.80", "2.80", "5.73"};
    // Already adding up: nothing is spread.
    QTest::newRow("adds up") << QStringList{"10.00", "10.00"} << opts(false, false, false) << "18"
                             << QStringList{"9.00", "9.00"};
    // opt2 spreads in whole yuan.
    QTest::newRow("whole yuan") << QStringList{"4.00", "6.00"} << opts(false, true, false) << "8.5"
                                << QStringList{"3.00", "5.50"};
}

void TestDiscount::wholeSaleSpreadsToLargestLine()
{
    QFETCH(QStringList, prices);
    QFETCH(PricingOptions, options);
    QFETCH(QString, collect);
    SaleLines lines;
    for (int i = 0; i < prices.size(); ++i)
        lines << line(QString::number(i), prices.at(i), QStringLiteral("1"));
    DiscountCalc c(wholeSale(lines, false, options));
    c.rateLeft();  // left empty: the rate comes from the amounts
    // The collect text is set directly rather than through setAmountText, so the rate is derived
    // only when the field is left.
    c.collectText = collect;
    QVERIFY(c.collectLeft().message.isEmpty());
    // Hooks as the till window has them: realmoneyEdit first, then its spreading.
    QString realmoney;
    int spreads = 0;
    DiscountHooks hooks;
    // Recount writes its total into realmoney. When nothing needs spreading, realmoney already
    // holds the final text.
    hooks.recount = [&] { realmoney = Pricing::recount(lines, false, options).amountTotal.toText(); };
    hooks.setRealMoney = [&](const QString &t) { realmoney = t; };
    // The counter lets the test require exactly one spread, except in "adds up", which needs none.
    // The expected amounts show Pricing::moneyopt putting the difference on the first largest
    // line.
    hooks.moneyopt = [&] {
        ++spreads;
        Pricing::moneyopt(lines, Money::fromText(realmoney), options.s4r52);
    };
    const DiscountCalc::Result r = c.confirm(lines, hooks);
    QVERIFY(r.applied);
    QTEST(amounts(lines), "amounts");
    // The last text the hooks received must equal what confirm reports.
    QCOMPARE(realmoney, r.realMoneyText);
    QCOMPARE(spreads, QTest::currentDataTag() == QLatin1String("adds up") ? 0 : 1);
    // Summing in Money rather than in doubles shows that no cent is lost or added by the spread.
    Money sum;
    for (const SaleLine &l : lines)
        sum += Money::fromText(l[SaleLine::Amount]);
    QCOMPARE(sum.toText(), r.realMoneyText);
}

void TestDiscount::wholeSaleOneLineTakesAmountExactly()
{
    // opt2 would round the recounted line to 9.00; the one line takes 8.49 exactly.
    SaleLines lines{line(QStringLiteral("A"), QStringLiteral("9.99"), QStringLiteral("1"))};
    const PricingOptions o = opts(false, true, false);
    DiscountCalc c(wholeSale(lines, false, o));
    // No rate is typed. 8.49/9.99 is about 0.8498, so the rate written back is 85, while the
    // amount keeps the exact 8.49.
    c.collectText = QStringLiteral("8.49");
    c.collectLeft();
    const DiscountCalc::Result r = c.confirm(lines, recountOnly([&] { Pricing::recount(lines, false, o); }));
    QCOMPARE(lines[0][SaleLine::Amount], QStringLiteral("8.49"));
    QCOMPARE(lines[0][SaleLine::Rate], QStringLiteral("85"));
    QCOMPARE(r.realMoneyText, QStringLiteral("8.49"));
}

void TestDiscount::wholeSaleChange()
{
    // A member-priced line stays out of the discount and keeps its member price.
    SaleLines lines{line(QStringLiteral("A"), QStringLiteral("10.00"), QStringLiteral("3")),
                    line(QStringLiteral("M"), QStringLiteral("10.00"), QStringLiteral("1"), QStringLiteral("-1"),
                         QStringLiteral("8.00"))};
    const PricingOptions o;
    // In a member sale, M enters at its member price of 8.00 into nodis. Only A's 30 is the base.
    DiscountSetup s = wholeSale(lines, true, o);
    QCOMPARE(s.zhekou_qian, 30.0);
    QCOMPARE(s.nodis, 8.0);
    s.received = QStringLiteral("50");
    DiscountCalc c(s);
    c.rateText = QStringLiteral("80");
    c.rateKeyReleased();
    c.rateLeft();
    c.collectLeft();
    // 30 at 80 percent is 24, plus 8, which gives 32.00.
    QCOMPARE(c.collectText, QStringLiteral("32.00"));
    const DiscountCalc::Result r = c.confirm(lines, recountOnly([&] { Pricing::recount(lines, true, o); }));
    QCOMPARE(amounts(lines), (QStringList{QStringLiteral("24.00"), QStringLiteral("8.00")}));
    // 50 received less 32.00 leaves 18.00 change. When there is change, the result does not ask
    // for focus on the received field.
    QCOMPARE(r.changeText, QStringLiteral("18.00"));
    QVERIFY(!r.focusReceive);
}

void TestDiscount::quantity_data()
{
    QTest::addColumn<SaleLine>("start");
    QTest::addColumn<bool>("ismember");
    QTest::addColumn<QString>("typed");
    // The outcome is kept as an int, so the QuantityLogic::Outcome enum needs no metatype
    // registration. Amount and cost are read after a recount with default options.
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("amount");  // after the till's recount
    QTest::addColumn<QString>("cost");
    SaleLine r90 = line(QStringLiteral("A"), QStringLiteral("10.00"), QStringLiteral("1"));
    // r90 is a line already discounted to 90 percent. Three of them come to 27.00, and their cost
    // of 4.5×3 comes to 13.50.
    r90[SaleLine::Rate] = QStringLiteral("90");
    r90[SaleLine::Amount] = QStringLiteral("9.00");
    SaleLine member = line(QStringLiteral("M"), QStringLiteral("10.00"), QStringLiteral("1"), QStringLiteral("-1"),
                           QStringLiteral("8.00"));
    // Member line M is recounted at its member price because the row passes ismember true: 8×2 is
    // 16.00.
    member[SaleLine::Amount] = QStringLiteral("8.00");
    SaleLine free = line(QStringLiteral("F"), QStringLiteral("0.00"), QStringLiteral("1"));
    SaleLine noRate = line(QStringLiteral("N"), QStringLiteral("10.00"), QStringLiteral("1"));
    // With the rate column cleared, the recount charges full price: 10×2 is 20.00. The 7.00
    // written before is not kept.
    noRate[SaleLine::Rate].clear();
    noRate[SaleLine::Amount] = QStringLiteral("7.00");
    SaleLine zeroQty = line(QStringLiteral("Z"), QStringLiteral("10.00"), QStringLiteral("0"));
    zeroQty[SaleLine::Rate] = QStringLiteral("90");
    using O = QuantityLogic::Outcome;
    QTest::newRow("keeps 90 percent") << r90 << false << "3" << int(O::Changed) << "27.00" << "13.50";
    QTest::newRow("discounted line doubled") << r90 << false << "2" << int(O::Changed) << "18.00" << "9.00";
    QTest::newRow("fraction") << r90 << false << "0.5" << int(O::Changed) << "4.50" << "2.25";
    QTest::newRow("member price") << member << true << "2" << int(O::Changed) << "16.00" << "9.00";
    QTest::newRow("zero price stays 0") << free << false << "4" << int(O::Changed) << "0.00" << "18.00";
    QTest::newRow("zero old quantity stays 0") << zeroQty << false << "2" << int(O::Changed) << "0.00" << "9.00";
    QTest::newRow("no rate column: full price") << noRate << false << "2" << int(O::Changed) << "20.00" << "9.00";
    QTest::newRow("0 removes") << r90 << false << "0" << int(O::Removed) << "" << "";
    QTest::newRow("0.0 removes") << r90 << false << "0.0" << int(O::Removed) << "" << "";
    QTest::newRow("1..5 refused") << r90 << false << "1..5" << int(O::Bad) << "9.00" << "4.50";
    QTest::newRow(". refused") << r90 << false << "." << int(O::Bad) << "9.00" << "4.50";
    QTest::newRow("empty does nothing") << r90 << false << "" << int(O::Empty) << "9.00" << "4.50";
    // Beyond what a shop can mean: refused, the line stays as it was.
    QTest::newRow("20 digits") << r90 << false << "99999999999999999999" << int(O::TooLarge) << "9.00" << "4.50";
    QTest::newRow("above the limit") << r90 << false << "100000" << int(O::TooLarge) << "9.00" << "4.50";
    QTest::newRow("negative") << r90 << false << "-5" << int(O::TooLarge) << "9.00" << "4.50";
    QTest::newRow("1e308") << r90 << false << "1e308" << int(O::TooLarge) << "9.00" << "4.50";
    QTest::newRow("nan") << r90 << false << "nan" << int(O::Bad) << "9.00" << "4.50";
    SaleLine dear = line(QStringLiteral("D"), QStringLiteral("99999999.00"), QStringLiteral("1"));
    dear[SaleLine::Amount] = QStringLiteral("99999999.00");
    // 99999999.00×2 would need more than eight integer digits, so it is refused and the line is
    // left as it was.
    QTest::newRow("amount beyond 8 digits") << dear << false << "2" << int(O::TooLarge) << "99999999.00" << "4.50";
}

void TestDiscount::quantity()
{
    QFETCH(SaleLine, start);
    QFETCH(bool, ismember);
    QFETCH(QString, typed);
    QFETCH(int, outcome);
    // The tested line sits at row 1 behind a fixed "X" line, so a removal can be checked to leave
    // only X.
    SaleLines lines{line(QStringLiteral("X"), QStringLiteral("1.00"), QStringLiteral("1")), start};
    QCOMPARE(int(QuantityLogic::apply(lines, 1, typed, ismember)), outcome);
    Pricing::recount(lines, ismember, {});
    if (outcome == int(QuantityLogic::Outcome::Removed)) {
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].caption, QStringLiteral("X"));
        return;
    }
    QCOMPARE(lines.size(), 2);
    QTEST(lines[1][SaleLine::Amount], "amount");
    QTEST(lines[1][SaleLine::CostAmount], "cost");
    // After a change the Qty field holds exactly the typed text, for example "0.5" and not a
    // reformatted number.
    if (outcome == int(QuantityLogic::Outcome::Changed))
        QCOMPARE(lines[1][SaleLine::Qty], typed);
}

void TestDiscount::dialogLowestDiscountOnSecondDigit()
{
    Script script;
    SaleLines lines{line(QStringLiteral("A"), QStringLiteral("10.00"), QStringLiteral("2"))};
    const SaleLines before = lines;
    // The lowest rate is 80. The lines must stay untouched because this test never confirms.
    TdiscountForm dlg(oneLine(lines, 0, 80), lines, recountOnly([] {}));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("折扣[单品]"));
    QVERIFY(dlg.discountEdit->hasFocus());
    // One digit does nothing. The second digit makes 79, which is below 80, so the message is
    // shown and both fields are cleared.
    QTest::keyClick(dlg.discountEdit, Qt::Key_7);
    QVERIFY(Msg::takeShown().isEmpty());
    QVERIFY(dlg.disEdit2->text().isEmpty());
    QTest::keyClick(dlg.discountEdit, Qt::Key_9);
    QCOMPARE(Msg::takeShown(), QStringList{QStringLiteral("折扣过低，系统不允许，请修改")});
    QVERIFY(dlg.discountEdit->text().isEmpty());
    QVERIFY(dlg.disEdit2->text().isEmpty());
    // Letters and a third digit are not taken.
    typeText(dlg.discountEdit, QStringLiteral("a8"));
    QCOMPARE(dlg.discountEdit->text(), QStringLiteral("8"));
    QVERIFY(dlg.disEdit2->text().isEmpty());
    // The first 5 completes 85, which fills in 3.00 off and 17.00 to collect. The second 5 is
    // refused as a third digit.
    typeText(dlg.discountEdit, QStringLiteral("55"));
    QCOMPARE(dlg.discountEdit->text(), QStringLiteral("85"));
    QCOMPARE(dlg.disEdit2->text(), QStringLiteral("3.00"));
    QCOMPARE(dlg.realMoneyEdit->text(), QStringLiteral("17.00"));
    QCOMPARE(lines, before);
}

void TestDiscount::dialogRateZeroJumpsToConfirm()
{
    Script script;
    SaleLines lines{line(QStringLiteral("A"), QStringLiteral("10.00"), QStringLiteral("2")),
                    line(QStringLiteral("B"), QStringLiteral("8.00"), QStringLiteral("1"), QStringLiteral("0"))};
    const PricingOptions o;
    // Rate 0 is never tested against the lowest discount: the collect field is not left.
    TdiscountForm dlg(wholeSale(lines, false, o, 80), lines, recountOnly([&] { Pricing::recount(lines, false, o); }));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("折扣[整单]"));
    // Rate 0 takes all 20 off, leaves 8.00 to collect, and moves focus to the OK button.
    QTest::keyClick(dlg.discountEdit, Qt::Key_0);
    QCOMPARE(dlg.disEdit2->text(), QStringLiteral("20.00"));
    QCOMPARE(dlg.realMoneyEdit->text(), QStringLiteral("8.00"));
    QVERIFY(dlg.OKBtn->hasFocus());
    QTest::keyClick(dlg.OKBtn, Qt::Key_Return);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(Msg::takeShown().isEmpty());
    // A is written at rate 0 and 0.00, while B keeps 100 and 8.00.
    QCOMPARE(rates(lines), (QStringList{QStringLiteral("0"), QStringLiteral("100")}));
    QCOMPARE(amounts(lines), (QStringList{QStringLiteral("0.00"), QStringLiteral("8.00")}));
    QCOMPARE(dlg.outcome().realMoneyText, QStringLiteral("8.00"));
}

void TestDiscount::dialogEnterEnterConfirms()
{
    Script script;
    SaleLines lines{line(QStringLiteral("A"), QStringLiteral("10.00"), QStringLiteral("2"))};
    int recounts = 0;
    TdiscountForm dlg(oneLine(lines, 0, 80), lines, recountOnly([&] { ++recounts; Pricing::recount(lines, false, {}); }));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    // The first Return only moves focus to the collect field, and the second confirms. The counter
    // shows that a single recount follows.
    QTest::keyClicks(dlg.discountEdit, QStringLiteral("85"));
    QTest::keyClick(dlg.discountEdit, Qt::Key_Return);
    QVERIFY(dlg.isVisible());
    QVERIFY(dlg.realMoneyEdit->hasFocus());
    QTest::keyClick(dlg.realMoneyEdit, Qt::Key_Return);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(recounts, 1);
    QCOMPARE(lines[0][SaleLine::Rate], QStringLiteral("85"));
    QCOMPARE(lines[0][SaleLine::Amount], QStringLiteral("17.00"));
}

void TestDiscount::dialogEscapeChangesNothing()
{
    Script script;
    // Escape and F6 both reject the dialog after a rate is typed. The QFAIL hook proves that no
    // recount happens.
    for (int key : {int(Qt::Key_Escape), int(Qt::Key_F6)}) {
        SaleLines lines{line(QStringLiteral("A"), QStringLiteral("10.00"), QStringLiteral("2"))};
        const SaleLines before = lines;
        TdiscountForm dlg(oneLine(lines, 0), lines, recountOnly([] { QFAIL("no recount"); }));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QTest::keyClicks(dlg.discountEdit, QStringLiteral("85"));
        QTest::keyClick(dlg.discountEdit, Qt::Key_Return);
        QTest::keyClick(dlg.realMoneyEdit, Qt::Key(key));
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(!dlg.applied());
        QCOMPARE(lines, before);
        QVERIFY(Msg::takeShown().isEmpty());
    }
}

void TestDiscount::dialogCollectTooLow()
{
    Script script;
    SaleLines lines{line(QStringLiteral("A"), QStringLiteral("10.00"), QStringLiteral("2"))};
    const SaleLines before = lines;
    TdiscountForm dlg(oneLine(lines, 0, 80), lines, recountOnly([] {}));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    // A Return on an empty rate moves on to the collect field. 10 is half of 20, which is below
    // the lowest rate of 80.
    QTest::keyClick(dlg.discountEdit, Qt::Key_Return);
    QTest::keyClicks(dlg.realMoneyEdit, QStringLiteral("10"));
    // Half price: refused and cleared; the dialog stays open on the field, so the amount
    // typed next goes there and not into the till's code field.
    QTest::keyClick(dlg.realMoneyEdit, Qt::Key_Return);
    QCOMPARE(Msg::takeShown(), QStringList{QStringLiteral("折扣过低，系统不允许，请修改")});
    QVERIFY(dlg.isVisible());
    QVERIFY(dlg.realMoneyEdit->hasFocus());
    QVERIFY(dlg.realMoneyEdit->text().isEmpty());
    QCOMPARE(lines, before);
    // Clicking "确认" on the refused (empty) amount does not close it either.
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
    QVERIFY(dlg.isVisible());
    // reject closes the dialog without confirming.
    dlg.reject();
    QCOMPARE(lines, before);

    // An amount that is no number is reported where it is typed; nothing is confirmed.
    TdiscountForm bad(oneLine(lines, 0, 80), lines, recountOnly([] { QFAIL("no recount"); }));
    bad.show();
    QVERIFY(QTest::qWaitForWindowActive(&bad));
    QTest::keyClick(bad.discountEdit, Qt::Key_Return);
    QTest::keyClicks(bad.realMoneyEdit, QStringLiteral("1..6"));
    QTest::keyClick(bad.realMoneyEdit, Qt::Key_Return);
    QCOMPARE(Msg::takeShown(), QStringList{QStringLiteral("实收金额格式不正确，请重新填写")});
    QVERIFY(bad.isVisible());
    QVERIFY(bad.realMoneyEdit->hasFocus());
    QCOMPARE(bad.realMoneyEdit->text(), QStringLiteral("1..6"));
    bad.reject();
    QCOMPARE(lines, before);

    // An amount at the lowest discount is taken, also when confirmed by a click.
    TdiscountForm ok(oneLine(lines, 0, 80), lines, recountOnly([&] { Pricing::recount(lines, false, {}); }));
    ok.show();
    QVERIFY(QTest::qWaitForWindowActive(&ok));
    QTest::keyClick(ok.discountEdit, Qt::Key_Return);
    // 16 of 20 is exactly 80 percent, equal to the lowest rate, so it is taken and the rate
    // written is 80.
    QTest::keyClicks(ok.realMoneyEdit, QStringLiteral("16"));
    QTest::mouseClick(ok.OKBtn, Qt::LeftButton);
    QVERIFY(Msg::takeShown().isEmpty());
    QCOMPARE(ok.result(), int(QDialog::Accepted));
    QCOMPARE(lines[0][SaleLine::Amount], QStringLiteral("16.00"));
    QCOMPARE(lines[0][SaleLine::Rate], QStringLiteral("80"));
}

void TestDiscount::dialogPolicyPrefill()
{
    Script script;
    SaleLines lines{line(QStringLiteral("A"), QStringLiteral("10.00"), QStringLiteral("2"))};
    DiscountSetup s = oneLine(lines, 0, 80);
    // The prefilled rate has three digits although typing accepts only two.
    s.prefillRate = QStringLiteral("100");
    {
        // The prefilled rate stays whole although the field takes two typed digits,
        // and counts only once a key is released in the field.
        TdiscountForm dlg(s, lines, recountOnly([] {}));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QCOMPARE(dlg.discountEdit->text(), QStringLiteral("100"));
        QCOMPARE(dlg.infoLbl->text(), QStringLiteral("说明：已根据积分政策自动设置折扣率"));
        QVERIFY(dlg.realMoneyEdit->text().isEmpty());
    }
    s.prefillRate = QStringLiteral("90");
    TdiscountForm dlg(s, lines, recountOnly([&] { Pricing::recount(lines, false, {}); }));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    // Releasing End in the rate field is enough to compute from the prefilled 90: 20 at 90 percent
    // is 18.00.
    QTest::keyClick(dlg.discountEdit, Qt::Key_End);
    QCOMPARE(dlg.realMoneyEdit->text(), QStringLiteral("18.00"));
    QTest::keyClick(dlg.discountEdit, Qt::Key_Return);
    QTest::keyClick(dlg.realMoneyEdit, Qt::Key_Return);
    QCOMPARE(lines[0][SaleLine::Amount], QStringLiteral("18.00"));
}

void TestDiscount::dialogEnterNeverConfirmsFromRateField()
{
    // A Return arriving in the rate or amount field (a scanner's, say) only moves on.
    Script script;
    SaleLines lines{line(QStringLiteral("A"), QStringLiteral("10.00"), QStringLiteral("2"))};
    const SaleLines before = lines;
    TdiscountForm dlg(oneLine(lines, 0), lines, recountOnly([] {}));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QTest::keyClicks(dlg.discountEdit, QStringLiteral("85"));
    QTest::keyClick(dlg.discountEdit, Qt::Key_Return);
    QVERIFY(dlg.isVisible());
    // Focus is moved to the amount field by hand. A Return there only moves on to the collect
    // field and confirms nothing.
    dlg.disEdit2->setFocus();
    QTest::keyClick(dlg.disEdit2, Qt::Key_Return);
    QVERIFY(dlg.isVisible());
    QVERIFY(dlg.realMoneyEdit->hasFocus());
    QCOMPARE(lines, before);
}

void TestDiscount::quantityDialog()
{
    Script script;
    SaleLine l = line(QStringLiteral("A"), QStringLiteral("10.00"), QStringLiteral("1"));
    l[SaleLine::Name] = QStringLiteral("可乐");
    l[SaleLine::Rate] = QStringLiteral("90");
    l[SaleLine::Amount] = QStringLiteral("9.00");
    SaleLines lines{l};
    int recounts = 0;
    // The dialog gets the lines, the row, the member flag and a recount callback. The counter
    // checks how often the callback is used.
    TgoodsNumForm dlg(lines, 0, false, [&] { ++recounts; Pricing::recount(lines, false, {}); });
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("商品数量"));
    // The info label shows the name, the unit price and the current quantity on separate lines.
    QCOMPARE(dlg.goodsinfoLbl->text(), QStringLiteral("商品：可乐\n单价：10.00\n数量：1"));
    QVERIFY(dlg.goodNumEdit->hasFocus());
    QTest::keyClick(dlg.goodNumEdit, Qt::Key_Return);  // empty: stays open
    QVERIFY(dlg.isVisible());
    QTest::keyClicks(dlg.goodNumEdit, QStringLiteral("1..5"));
    QTest::keyClick(dlg.goodNumEdit, Qt::Key_Return);
    // A quantity that cannot be read shows its message, clears the field, keeps the dialog open
    // and does not recount.
    QCOMPARE(Msg::takeShown(), QStringList{QStringLiteral("数量格式不对，请重新填写")});
    QVERIFY(dlg.goodNumEdit->text().isEmpty());
    QVERIFY(dlg.isVisible());
    QCOMPARE(recounts, 0);
    QTest::keyClicks(dlg.goodNumEdit, QStringLiteral("3"));
    QTest::keyClick(dlg.goodNumEdit, Qt::Key_Return);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(recounts, 1);
    QCOMPARE(lines[0][SaleLine::Qty], QStringLiteral("3"));
    // 3×10 at the line's 90 percent is 27.00.
    QCOMPARE(lines[0][SaleLine::Amount], QStringLiteral("27.00"));

    TgoodsNumForm esc(lines, 0, false, [] { QFAIL("no recount"); });
    esc.show();
    QVERIFY(QTest::qWaitForWindowActive(&esc));
    // A 0 followed by Escape is rejected, so the line is not removed and there is no recount.
    QTest::keyClicks(esc.goodNumEdit, QStringLiteral("0"));
    QTest::keyClick(esc.goodNumEdit, Qt::Key_Escape);
    QCOMPARE(esc.result(), int(QDialog::Rejected));
    QCOMPARE(lines.size(), 1);

    TgoodsNumForm zero(lines, 0, false, [&] { Pricing::recount(lines, false, {}); });
    zero.show();
    QVERIFY(QTest::qWaitForWindowActive(&zero));
    QTest::keyClicks(zero.goodNumEdit, QStringLiteral("0"));
    // Confirming 0 removes the only line, and removed() reports it.
    QTest::keyClick(zero.goodNumEdit, Qt::Key_Return);
    QVERIFY(zero.removed());
    QVERIFY(lines.isEmpty());
}

// QTEST_MAIN creates the application object the widget tests need. The moc include is required
// because this .cpp defines a Q_OBJECT class.
QTEST_MAIN(TestDiscount)
#include "tst_discount.moc"
