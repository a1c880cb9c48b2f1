// Weighed goods at the till: lines from scale labels priced from the label's amount,
// never merged, discounted like any line, and settled with their fractional quantities
// into the order, the stock, the receipt and the day summary.
#include "clock.h"
#include "daysummary.h"
#include "discountlogic.h"
#include "heldsales.h"
#include "msgbox.h"
#include "pricing.h"
#include "printcolumns.h"
#include "receipt.h"
#include "scalecodes.h"
#include "textfile.h"
#include "tillwindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QDateTime kNow(QDate(2026, 3, 16), QTime(10, 20, 30));

QString label(const QString &digits)
{
    return digits + QString::number(ScaleCodes::checkDigitFor(digits));
}

GoodsRecord goods(double price, double price2 = 0, const QString &ifdis = u"-1"_s)
{
    GoodsRecord g;
    g.barcode = u"6900001"_s;
    g.name = u"红富士苹果（精选）"_s;
    g.price = price;
    g.price2 = price2;
    g.costprice = u"20"_s;
    g.stock = 10;
    g.ifdis = ifdis;
    g.ifaddup = u"-1"_s;
    g.goodsId = u"1"_s;
    return g;
}

// A price label of 7.00 on goods at 45.67: quantity 0.153, and 0.153 x 45.67 = 6.99.
Pricing::ScaleQuantity sevenYuan()
{
    return {0.153, Money::fromText(u"7.00"_s)};
}

} // namespace

Q_DECLARE_METATYPE(PricingOptions)

class TestScaleSale : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        Clock::setFixed(kNow);
        Msg::setScript([](const QString &, const QString &) { return true; });
    }
    void cleanup()
    {
        Msg::clearScript();
        Clock::setSource(nullptr);
    }

    // The line's amount starts from the label and stays there through every recount.
    void labelAmountThroughRecounts_data()
    {
        QTest::addColumn<double>("price2");
        QTest::addColumn<QString>("ifdis");
        QTest::addColumn<bool>("member");
        QTest::addColumn<QString>("memberRate");
        QTest::addColumn<PricingOptions>("rounding");
        QTest::addColumn<QString>("labelAmount");
        QTest::addColumn<QString>("amount");

        QTest::newRow("rate 100") << 0.0 << u"-1"_s << false << u""_s << PricingOptions{} << u"7.00"_s << u"7.00"_s;
        QTest::newRow("goods never discounted") << 0.0 << u"0"_s << false << u""_s << PricingOptions{} << u"7.00"_s
                                                << u"7.00"_s;
        QTest::newRow("member at 100") << 0.0 << u"-1"_s << true << u"100"_s << PricingOptions{} << u"7.00"_s
                                       << u"7.00"_s;
        QTest::newRow("member rate 90") << 0.0 << u"-1"_s << true << u"90"_s << PricingOptions{} << u"7.00"_s
                                        << u"6.30"_s;
        QTest::newRow("member price scales the label") << 40.0 << u"-1"_s << true << u"90"_s << PricingOptions{}
                                                       << u"7.00"_s << u"6.13"_s;
        QTest::newRow("rounding to 0.1 yuan") << 0.0 << u"-1"_s << false << u""_s << PricingOptions{true, false, false}
                                              << u"7.04"_s << u"7.00"_s;
    }
    void labelAmountThroughRecounts()
    {
        QFETCH(double, price2);
        QFETCH(QString, ifdis);
        QFETCH(bool, member);
        QFETCH(QString, memberRate);
        QFETCH(PricingOptions, rounding);
        QFETCH(QString, labelAmount);
        QFETCH(QString, amount);
        SaleLines lines;
        Pricing::addScaleLine(lines, goods(45.67, price2, ifdis), MemberPricing{member, memberRate},
                              {0.153, Money::fromText(labelAmount)});
        QCOMPARE(lines[0][SaleLine::Qty], u"0.153"_s);
        for (int i = 0; i < 3; ++i) {
            const SaleTotals t = Pricing::recount(lines, member, rounding);
            QCOMPARE(lines[0][SaleLine::Amount], amount);
            QCOMPARE(t.amountTotal.toText(), amount);
            QCOMPARE(t.originalTotal.toText(), labelAmount);
        }
    }

    void labelsNeverMerge()
    {
        SaleLines lines;
        const MemberPricing none;
        QCOMPARE(Pricing::addScaleLine(lines, goods(45.67), none, sevenYuan()), 0);
        QCOMPARE(Pricing::addScaleLine(lines, goods(45.67), none, {1.5, std::nullopt}), 1);
        // A scan of the goods' own barcode is a piece of its own, raised by the next scan.
        QCOMPARE(Pricing::addGoods(lines, goods(45.67), none), 2);
        QCOMPARE(Pricing::addGoods(lines, goods(45.67), none), 2);
        Pricing::recount(lines, false, {});
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0][SaleLine::Qty], u"0.153"_s);
        QCOMPARE(lines[1][SaleLine::Qty], u"1.5"_s);
        QCOMPARE(lines[1][SaleLine::Amount], u"68.51"_s);  // 1.5 x 45.67 = 68.505
        QCOMPARE(lines[1][SaleLine::CostAmount], u"30.00"_s);
        QCOMPARE(lines[2][SaleLine::Qty], u"2"_s);
    }

    // A whole-sale discount takes the label's amount as the line's base, like price x
    // quantity of any other line; the recount after it keeps what it gave.
    void wholeSaleDiscount()
    {
        SaleLines lines;
        Pricing::addScaleLine(lines, goods(45.67), {}, sevenYuan());
        GoodsRecord cola = goods(10);
        cola.barcode = u"6900002"_s;
        Pricing::addGoods(lines, cola, {});
        const SaleTotals before = Pricing::recount(lines, false, {});
        QCOMPARE(before.priceTotal.toText(), u"17.00"_s);

        DiscountSetup s;
        s.zhengdan = true;
        s.zhekou_qian = before.priceTotal.toDouble();
        DiscountCalc calc(s);
        calc.rateText = u"90"_s;
        calc.rateKeyReleased();
        calc.rateLeft();
        QCOMPARE(calc.collectText, u"15.30"_s);
        DiscountHooks hooks;
        hooks.recount = [&] { Pricing::recount(lines, false, {}); };
        QVERIFY(calc.confirm(lines, hooks).applied);
        QCOMPARE(lines[0][SaleLine::Amount], u"6.30"_s);
        QCOMPARE(lines[1][SaleLine::Amount], u"9.00"_s);
        QCOMPARE(Pricing::recount(lines, false, {}).amountTotal.toText(), u"15.30"_s);
        QCOMPARE(lines[0][SaleLine::Amount], u"6.30"_s);

        double base = 0;
        QVERIFY(DiscountLogic::lineBase(lines[0], &base));
        QCOMPARE(base, 7.0);
    }

    // A typed quantity replaces what the label said; the line stays apart.
    void quantityChangeLeavesTheLabel()
    {
        SaleLines lines;
        Pricing::addScaleLine(lines, goods(45.67), {}, sevenYuan());
        Pricing::recount(lines, false, {});
        QCOMPARE(QuantityLogic::apply(lines, 0, u"2"_s, false), QuantityLogic::Outcome::Changed);
        Pricing::recount(lines, false, {});
        QCOMPARE(lines[0][SaleLine::Amount], u"91.34"_s);
        QVERIFY(lines[0].labelAmount.isEmpty());
        QVERIFY(lines[0].weighed);
    }

    void heldSaleKeepsTheLabel()
    {
        SaleLines lines;
        Pricing::addScaleLine(lines, goods(45.67), {}, sevenYuan());
        Pricing::addGoods(lines, goods(45.67), {});
        SaleLines back;
        QVERIFY(HeldSales::decode(HeldSales::encode(lines), &back));
        QCOMPARE(back, lines);
        QCOMPARE(back[0].labelAmount, u"7.00"_s);
        QVERIFY(back[0].weighed && !back[1].weighed);
    }

    // A weighed quantity is wider than a count: the receipt line still fits the paper.
    void receiptLineFits()
    {
        SaleLines lines;
        Pricing::addScaleLine(lines, goods(45.67), {}, {12.345, std::nullopt});
        Pricing::addGoods(lines, goods(45.67), {});
        Pricing::recount(lines, false, {});
        ReceiptInput in;
        in.lines = lines;
        const QList<QByteArray> out = makeReceiptLines(in);
        int items = 0;
        for (const QByteArray &l : out) {
            const QString text = fromAnsi(l);
            if (!text.contains(u"45.67"_s))
                continue;
            ++items;
            QCOMPARE(PrintColumns::width(text), 32);
        }
        QCOMPARE(items, 2);
        QVERIFY(fromAnsi(receiptBytes(out)).contains(u"12.345"_s));
    }

    // ---- the till window ----

    // A code that is some goods' barcode is that goods, whatever a rule would read.
    void barcodeWinsOverRules()
    {
        Till till;
        const QString code = label(u"210004201234"_s);
        till.shop.addGoods(code, u"礼盒"_s, 50);
        till.shop.addGoods(u"6900001"_s, u"苹果"_s, 10, 0, 100, 0, u"00042"_s);
        QVERIFY(till.start());
        till.scan(code);
        QCOMPARE(till.lines().size(), 1);
        QCOMPARE(till.lines()[0][SaleLine::Name], u"礼盒"_s);
        QCOMPARE(till.lines()[0][SaleLine::Qty], u"1"_s);
    }

    // A valid label of goods the shop lacks is never looked up online nor offered for
    // quick entry as a whole; any other unknown code still is.
    void unknownLabelNoQuickEntry()
    {
        Msg::setScript([](const QString &, const QString &) { return false; });  // No to quick entry
        Till till;
        int asked = 0;
        till.lookup = QuickEntry::Lookup{[&] {
                                             ++asked;
                                             return true;
                                         },
                                         [&](const QString &) {
                                             ++asked;
                                             return QuickEntry::Lookup::Answer{};
                                         }};
        QVERIFY(till.start());
        till.scan(label(u"210001200700"_s));
        QCOMPARE(asked, 0);
        QVERIFY(till.lines().isEmpty());
        till.scan(u"123456"_s);
        QVERIFY(asked > 0);
    }

    void labelsAtTheTill()
    {
        Till till;
        till.shop.addGoods(u"6900001"_s, u"苹果"_s, 45.67, 20, 100, 0, u"42"_s);
        QVERIFY(till.start());
        TmainForm &f = *till.form;
        const QString seven = label(u"210004200700"_s);
        till.scan(seven);
        till.scan(seven);
        QCOMPARE(till.lines().size(), 2);
        for (const SaleLine &l : till.lines()) {
            QCOMPARE(l[SaleLine::Qty], u"0.153"_s);
            QCOMPARE(l[SaleLine::Amount], u"7.00"_s);
        }
        QCOMPARE(f.realmoneyEdit->text(), u"14.00"_s);
        QCOMPARE(f.goodscountLbl->text(), u"0.306"_s);
        QCOMPARE(f.barcodeinputEdit->text(), QString());
        QVERIFY(Msg::takeShown().isEmpty());

        // A valid label of goods the shop does not have: said so, no quick entry.
        const QString unknown = label(u"210001200700"_s);
        till.scan(unknown);
        QVERIFY(Msg::takeShown().isEmpty());  // in the status bar: a box would take the next scan
        QCOMPARE(f.statusPanel1->text(), u"电子秤条码：货号 00012 不存在"_s);
        QCOMPARE(till.lines().size(), 2);
        QCOMPARE(f.barcodeinputEdit->text(), unknown);
        QCOMPARE(f.barcodeinputEdit->selectedText(), unknown);  // the next scan replaces it
        QCOMPARE(till.focus(), f.barcodeinputEdit);
        till.scan(seven);
        QCOMPARE(till.lines().size(), 3);
    }

    // The settled order carries the fractional quantities into its lines, the stock,
    // the receipt and the day summary.
    void settleWeighedSale()
    {
        Till till;
        const qint64 apple = till.shop.addGoods(u"6900001"_s, u"苹果"_s, 8, 5, 10, 0, u"00042"_s);
        const qint64 beef = till.shop.addGoods(u"6900002"_s, u"牛肉"_s, 45.67, 30, 10, 0, u"00043"_s);
        till.shop.exec(u"update goods set unit='kg'"_s);
        Rule weight = ScaleCodes::presets().at(1);
        weight.prefix = u"22"_s;
        weight.priority = 0;  // before the amount rule, which would read "22..." too
        QString error;
        QVERIFY2(ScaleCodes::save(till.shop.store(), &weight, &error), qPrintable(error));
        QVERIFY(till.start());
        TmainForm &f = *till.form;
        till.scan(label(u"220004201500"_s));  // 1.5 kg of apples
        till.scan(label(u"210004300700"_s));  // 7.00 of beef
        QCOMPARE(f.realmoneyEdit->text(), u"19.00"_s);
        till.key(Qt::Key_Return);
        till.type(u"20"_s);
        till.key(Qt::Key_Return);
        till.key(Qt::Key_Space);
        QCOMPARE(till.orders(), 1);
        QVERIFY(Msg::takeShown().isEmpty());

        const Rows d = till.shop.store().select(u"select goods_id, amount, subtotal from order_detail order by detail_id"_s);
        QCOMPARE(d.size(), 2);
        QCOMPARE(d.value(0, u"amount"_s).toDouble(), 1.5);
        QCOMPARE(d.value(0, u"subtotal"_s).toDouble(), 12.0);
        QCOMPARE(d.value(1, u"amount"_s).toDouble(), 0.153);
        QCOMPARE(d.value(1, u"subtotal"_s).toDouble(), 7.0);
        QCOMPARE(till.shop.scalar(u"select total_money from orderlist"_s).toDouble(), 19.0);
        QCOMPARE(till.shop.scalar(u"select round(total_cost, 4) from orderlist"_s).toDouble(), 7.5 + 4.59);
        auto stock = [&](qint64 id) {
            return till.shop.scalar(u"select amount from goods where goods_id=:id"_s, {{u"id"_s, id}}).toDouble();
        };
        QCOMPARE(stock(apple), 8.5);
        QCOMPARE(stock(beef), 10 - 0.153);

        const QString receipt = fromAnsi(readFile(till.receiptFile()));
        QVERIFY2(receipt.contains(u"1.5"_s) && receipt.contains(u"0.153"_s), qPrintable(receipt));

        DaySummary::Filter day;
        day.day = QDate::fromString(till.shop.scalar(u"select order_date from orderlist"_s).toString().left(10),
                                    u"yyyy-MM-dd"_s);
        DaySummary::Totals t;
        QVERIFY(DaySummary::totals(till.shop.store(), day, &t, &error));
        QCOMPARE(t.goodsCountText, u"1.653"_s);
        QCOMPARE(t.moneyText, u"￥19.00"_s);
    }

private:
    using Rule = ScaleCodes::Rule;
};

QTEST_MAIN(TestScaleSale)
#include "tst_scalesale.moc"
