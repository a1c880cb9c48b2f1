// The statistics figures on a small shop worked out by hand (reportshop.h), the
// rewritten statements against the shop's earlier literal ones, and the number texts.

#include "cashiers.h"
#include "literalsql.h"
#include "money.h"
#include "reports/reportfigures.h"
#include "reports/reportformat.h"
#include "reportshop.h"

#include <QtTest>
#include <algorithm>

using namespace ReportFigures;

// Registering both types lets Cashier and Statement travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(ReportFigures::Cashier)
Q_DECLARE_METATYPE(ReportFigures::Statement)

namespace {

// When the run fails, the error is only printed as a warning and r comes back as run left it. The
// test's own comparison then reports the failure, with the warning in its log.
Rows rowsOf(Store &store, const Statement &s)
{
    QString error;
    Rows r;
    if (!run(store, s, &r, &error))
        qWarning("%s", qPrintable(error));
    return r;
}

// Each cell is read as text, so a whole double such as 50.0 reads as "50"; this lets expected
// values be written as plain strings like "50".
QStringList column(const Rows &r, const QString &name)
{
    QStringList out;
    for (int i = 0; i < r.size(); ++i)
        out << r.value(i, name).toString();
    return out;
}

// Takes the statement's single value through scalar() as a double. The error text is not checked,
// and a null or failed result reads as 0.
double one(Store &store, const Statement &s)
{
    QString error;
    return scalar(store, s, &error).toDouble();
}

// Rows as sorted texts, numbers to 6 decimals, so row order and float noise do not matter.
QStringList canonical(const Rows &r, const QStringList &columns)
{
    QStringList out;
    for (int i = 0; i < r.size(); ++i) {
        QStringList cells;
        for (const QString &c : columns) {
            const QVariant v = r.value(i, c);
            // Fixing doubles to 6 decimals makes sums that differ only by float noise compare
            // equal. Values of other types compare as their text.
            cells << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'f', 6) : v.toString());
        }
        out << cells.join(QLatin1Char('|'));
    }
    out.sort();
    return out;
}

// A Cashier with no name stands for every cashier, as cashierChoices checks through isAll().
// shouyin matches the seller of O0, O1, O3 and O5.
const Cashier all{};
const Cashier shouyin{u"收银员"_s};

}  // namespace

// The shared m_shop is built once and filled by ReportShop. Tests that write data, or need an
// empty shop, build their own TestShop, so the shared figures stay as worked out in reportshop.h.
class TestReportFigures : public QObject {
    Q_OBJECT
    // The hand-worked shop, shared by the tests that only read it.
    std::unique_ptr<TestShop> m_shop;
    TestShop &readOnlyShop() { return *m_shop; }

private slots:
    void initTestCase()
    {
        m_shop = std::make_unique<TestShop>();
        // ReportShop commits its rows in its constructor and stops the run with qFatal if that
        // fails. Only the filled shop is kept; the goods ids in data are not needed afterwards.
        ReportShop data(*m_shop);
    }
    void cleanupTestCase() { m_shop.reset(); }

    // Every cashier on 2016-03-05: money is O1 12 + O2 3 + O3 -3 = 12, profit is 4 + 1 - 1 = 4,
    // and quantity is 2 + 1 + 1 - 1 = 3.
    void day_data()
    {
        QTest::addColumn<Cashier>("cashier");
        QTest::addColumn<QStringList>("orders");
        QTest::addColumn<double>("money");
        QTest::addColumn<double>("profit");
        QTest::addColumn<QStringList>("lineOrders");
        QTest::addColumn<double>("quantity");
        // The refund O3 lowers the day's money and profit; O0's line between O1's lines
        // belongs to the day before and stays out.
        QTest::newRow("every cashier") << all
                                       << QStringList{u"60305090000"_s, u"60305110000"_s, u"60305100000"_s}
                                       << 12.0 << 4.0
                                       << QStringList{u"60305090000"_s, u"60305090000"_s, u"60305100000"_s, u"60305110000"_s}
                                       << 3.0;
        // Without O2: money is 12 - 3 = 9, profit is 4 - 1 = 3, and quantity is 2 + 1 - 1 = 2.
        QTest::newRow("one cashier") << shouyin << QStringList{u"60305090000"_s, u"60305110000"_s} << 9.0 << 3.0
                                     << QStringList{u"60305090000"_s, u"60305090000"_s, u"60305110000"_s} << 2.0;
        // A quote in the name must find no order, giving empty lists and zero sums.
        QTest::newRow("a name with a quote") << Cashier{u"O'Brien"_s} << QStringList{} << 0.0 << 0.0 << QStringList{}
                                             << 0.0;
    }
    void day()
    {
        QFETCH(Cashier, cashier);
        QFETCH(QStringList, orders);
        QFETCH(double, money);
        QFETCH(double, profit);
        QFETCH(QStringList, lineOrders);
        QFETCH(double, quantity);
        TestShop &shop = readOnlyShop();
        const QDate d(2016, 3, 5);

        // Date-only rows first (same order_date text sorts before the one with a time).
        const Rows grid = rowsOf(shop.store(), dayOrders(d, cashier));
        QCOMPARE(column(grid, u"order_id"_s), orders);
        double sum = 0;
        for (int i = 0; i < grid.size(); ++i)
            sum += grid.value(i, u"total_money"_s).toDouble();
        QCOMPARE(sum, money);
        QCOMPARE(one(shop.store(), dayProfit(d, cashier)), profit);
        // The first row is O1, whose sales_id 1 joins to 小王.
        if (!orders.isEmpty())
            QCOMPARE(grid.value(0, u"Sales_name"_s).toString(), u"小王"_s);

        const Rows reportOrders = rowsOf(shop.store(), dayReportOrders(d, cashier));
        QCOMPARE(column(reportOrders, u"order_id"_s), orders);
        // The day's lines come joined to goods; the first belongs to O1 and barcode 6901, which
        // carries the name 可乐 and guige 500ml.
        const Rows lines = rowsOf(shop.store(), dayReportLines(d, cashier));
        QCOMPARE(column(lines, u"order_id"_s), lineOrders);
        double qty = 0;
        for (int i = 0; i < lines.size(); ++i)
            qty += lines.value(i, u"amount"_s).toDouble();
        QCOMPARE(qty, quantity);
        if (!lines.isEmpty()) {
            QCOMPARE(lines.value(0, u"goodsName"_s).toString(), u"可乐"_s);
            QCOMPARE(lines.value(0, u"guige"_s).toString(), u"500ml"_s);
        }
    }

    // In March, O0 adds 50/20 on 03-04, 03-05 gives 12/4, and O4 gives 12/4 on 03-31: 74 money and
    // 28 profit over five orders. Quantity is 1 + 3 + 1 - 1 + 2 = 6.
    void range_data()
    {
        QTest::addColumn<Cashier>("cashier");
        QTest::addColumn<QStringList>("days");
        QTest::addColumn<QStringList>("money");
        QTest::addColumn<double>("sum1");
        QTest::addColumn<double>("sum2");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<int>("orders");
        QTest::newRow("every cashier") << all << QStringList{u"2016-03-04"_s, u"2016-03-05"_s, u"2016-03-31"_s}
                                       << QStringList{u"50"_s, u"12"_s, u"12"_s} << 74.0 << 28.0 << 6.0 << 5;
        // For this cashier, O0, O1 and O3 give 50 + 12 - 3 = 59 and 20 + 4 - 1 = 23, with quantity
        // 1 + 3 - 1 = 3.
        QTest::newRow("one cashier") << shouyin << QStringList{u"2016-03-04"_s, u"2016-03-05"_s}
                                     << QStringList{u"50"_s, u"9"_s} << 59.0 << 23.0 << 3.0 << 3;
    }
    void range()
    {
        QFETCH(Cashier, cashier);
        QFETCH(QStringList, days);
        QFETCH(QStringList, money);
        QFETCH(double, sum1);
        QFETCH(double, sum2);
        QFETCH(double, quantity);
        QFETCH(int, orders);
        TestShop &shop = readOnlyShop();
        // Period::month spans the whole month of any day in it, so the 17th gives March 1 to 31.
        const Period march = Period::month(QDate(2016, 3, 17));
        QCOMPARE(march.to, QDate(2016, 3, 31));

        const Rows grid = rowsOf(shop.store(), rangeDays(march, cashier));
        QCOMPARE(column(grid, u"orderdate"_s), days);
        QCOMPARE(column(grid, u"xiaoshou"_s), money);
        const Rows totals = rowsOf(shop.store(), rangeTotals(march, cashier));
        QCOMPARE(totals.value(0, u"sum1"_s).toDouble(), sum1);
        QCOMPARE(totals.value(0, u"sum2"_s).toDouble(), sum2);
        QCOMPARE(one(shop.store(), rangeQuantity(march, cashier)), quantity);
        const Rows report = rowsOf(shop.store(), rangeReportOrders(march, cashier));
        QCOMPARE(report.size(), orders);
        // The report sorts by order_date, so O0 on 03-04 comes first.
        QCOMPARE(report.value(0, u"odate"_s).toString(), u"2016-03-04"_s);
    }

    void monthsTitle_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("title");
        // A period inside one month gives one month label, and any other period gives a from-to
        // pair, even when the two months share a number but not a year.
        QTest::newRow("within a month") << QDate(2016, 3, 5) << QDate(2016, 3, 20) << u"2016年03月"_s;
        QTest::newRow("across months") << QDate(2016, 3, 5) << QDate(2016, 4, 2) << u"2016年03月-2016年04月"_s;
        QTest::newRow("same month of another year") << QDate(2015, 3, 5) << QDate(2016, 3, 2) << u"2015年03月-2016年03月"_s;
    }
    void monthsTitle()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, title);
        QCOMPARE(ReportFigures::monthsTitle(Period{from, to}), title);
    }

    // March ranking: 6999 has 50 from one line; 6902 has 6 + 12 = 18 over 3 pieces; 6901 has 6 + 3
    // - 3 = 6 over 2. Line money is 50 + 18 + 6 = 74.
    void ranking()
    {
        TestShop &shop = readOnlyShop();
        const Period march = Period::month(QDate(2016, 3, 1));
        // The gone goods (6999) is still ranked, with nothing to name it.
        const Rows r = rowsOf(shop.store(), ReportFigures::ranking(march));
        QCOMPARE(column(r, u"bcode"_s), (QStringList{u"6999"_s, u"6902"_s, u"6901"_s}));
        QCOMPARE(column(r, u"sum4"_s), (QStringList{u"50"_s, u"18"_s, u"6"_s}));
        QCOMPARE(column(r, u"sum3"_s), (QStringList{u"1"_s, u"3"_s, u"2"_s}));
        QVERIFY(r.value(0, u"name"_s).isNull());
        QVERIFY(r.value(0, u"price"_s).isNull());
        QVERIFY(r.value(0, u"class_name"_s).isNull());
        QCOMPARE(r.value(1, u"name"_s).toString(), u"薯片"_s);
        QCOMPARE(r.value(1, u"class_name"_s).toString(), u"零食"_s);
        QCOMPARE(one(shop.store(), rangeLineMoney(march)), 74.0);
        // Cashier choices do not reach the ranking: it has no filter to take.
        QVERIFY(!ReportFigures::ranking(march).params.contains(u"seller"_s));

        // Equal money: the barcode decides, whatever order the lines were written in.
        const Rows tie = rowsOf(shop.store(), ReportFigures::ranking(Period::day(QDate(2016, 6, 1))));
        QCOMPARE(column(tie, u"bcode"_s), (QStringList{u"6901"_s, u"6902"_s}));
    }

    // Because 37 and 101 share no factor, (i * 37) % 101 visits each of 0..100 once, which writes
    // barcodes 7000..7100 out of order. With every barcode at money 5, the barcode order alone
    // must keep 7000..7099 and drop 7100.
    void rankingStopsAtHundred()
    {
        TestShop shop;
        // 101 barcodes of equal money: places 1..100 are the lowest barcodes, every run.
        Transaction t(shop.store());
        for (int i = 0; i < 101; ++i) {
            const QString code = QString::number(7000 + (i * 37) % 101);
            ReportShop::addLines(shop, u"X"_s, {{0, code, 1, 5}});
        }
        // The order's 505 equals 101 lines of 5; the order row only supplies the date that the
        // ranking filters on.
        ReportShop::addOrder(shop, u"X"_s, u"2016-07-01"_s, u"店长"_s, -1, 505, 0);
        QVERIFY(t.commit());
        const Rows r = rowsOf(shop.store(), ReportFigures::ranking(Period::day(QDate(2016, 7, 1))));
        QCOMPARE(r.size(), 100);
        QCOMPARE(r.value(0, u"bcode"_s).toString(), u"7000"_s);
        QCOMPARE(r.value(99, u"bcode"_s).toString(), u"7099"_s);
    }

    // 2016 holds every order but O6, 7 in all: money 50+12+3-3+12+12+10 = 96, profit 36, and a
    // rate of 36/96 = 37.50%. March cost is 30+8+2-2+8 = 46. Quantity is March 6 + April 4 + June
    // 2 = 12. Only three of the four members count; C4 has status 0.
    void year_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("months");
        QTest::addColumn<double>("quantity");
        // The refund counts as an order; a year without sales has a rate of 0.
        QTest::newRow("2016") << 2016
                              << QStringList{u"年销售额:￥96.00"_s, u"年毛利润:￥36.00"_s, u"销售单数: 7"_s,
                                             u"年利润率: 37.50%"_s, u"会员总数: 3"_s}
                              << QStringList{u"03|74|46|28"_s, u"04|12|8|4"_s, u"06|10|6|4"_s} << 12.0;
        QTest::newRow("2017, no sales") << 2017
                                        << QStringList{u"年销售额:￥0.00"_s, u"年毛利润:￥0.00"_s, u"销售单数: 0"_s,
                                                       u"年利润率: 0.00%"_s, u"会员总数: 3"_s}
                                        << QStringList{} << 0.0;
        // O6 at 23:00 on 12-31 still belongs to 2015: 3 money, 1 profit, a rate of 1/3 shown as
        // 33.33%.
        QTest::newRow("2015, the last evening") << 2015
                                                << QStringList{u"年销售额:￥3.00"_s, u"年毛利润:￥1.00"_s, u"销售单数: 1"_s,
                                                               u"年利润率: 33.33%"_s, u"会员总数: 3"_s}
                                                << QStringList{u"12|3|2|1"_s} << 1.0;
    }
    void year()
    {
        QFETCH(int, year);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, months);
        QFETCH(double, quantity);
        TestShop &shop = readOnlyShop();
        YearSummary s;
        QString error;
        // yearSummaryOf fills the display texts itself, so the labels compare as whole strings,
        // currency sign and percent included.
        QVERIFY(yearSummaryOf(shop.store(), year, &s, &error));
        QCOMPARE((QStringList{s.salesText, s.profitText, s.ordersText, s.rateText, s.membersText}), labels);
        const Rows r = rowsOf(shop.store(), yearMonths(year));
        QStringList got;
        for (int i = 0; i < r.size(); ++i)
            got << QStringList{r.value(i, u"yue"_s).toString(), r.value(i, u"sum1"_s).toString(),
                               r.value(i, u"sum2"_s).toString(), r.value(i, u"sum3"_s).toString()}
                       .join(QLatin1Char('|'));
        QCOMPARE(got, months);
        QCOMPARE(one(shop.store(), yearQuantity(year)), quantity);
    }

    void yearChoices()
    {
        TestShop shop;
        const QDate today(2026, 12, 12);
        // An empty shop still offers the first entry and the year of today.
        QCOMPARE(ReportFigures::yearChoices(shop.store(), today), (QStringList{u"本年度"_s, u"2026"_s}));
        ReportShop data(shop);
        const QStringList c = ReportFigures::yearChoices(shop.store(), today);
        // With the data in place, the count of 13 fits the first entry plus every year from 2026
        // back to 2015, the year of O6.
        QCOMPARE(c.size(), 13);
        QCOMPARE(c.first(), u"本年度"_s);
        QCOMPARE(c.at(1), u"2026"_s);
        QCOMPARE(c.last(), u"2015"_s);
    }

    void yearOf_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("year");
        // The first choice text maps to the year of the date passed in, here 2026. Non-digits and
        // empty text return false, and y is only checked when the call succeeds.
        QTest::newRow("this year") << u"本年度"_s << true << 2026;
        QTest::newRow("a year") << u"2016"_s << true << 2016;
        QTest::newRow("typed letters") << u"20a6"_s << false << 0;
        QTest::newRow("empty") << QString() << false << 0;
    }
    void yearOf()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, year);
        int y = 0;
        QCOMPARE(ReportFigures::yearOf(text, QDate(2026, 12, 12), &y), ok);
        if (ok)
            QCOMPARE(y, year);
    }

    // 饮料 keeps only g1, since g5 has 0 and g6 has -3: stock 10, cost 20, retail 30, margin 10/30 =
    // 33.3%. 零食 keeps g2 alone because g3 is hidden: 2, 8, 12, profit 4. 赠品 has retail 0 and so
    // margin 0. The totals 17, 28, 42 and 14 give 14/42 = 33.33.
    void stock()
    {
        TestShop &shop = readOnlyShop();
        // Retired (旧货), out of stock (缺货) and negative (负库存) goods stay out.
        const Rows r = rowsOf(shop.store(), stockByClass());
        QCOMPARE(column(r, u"class_name"_s), (QStringList{u"饮料"_s, u"零食"_s, u"赠品"_s}));
        QCOMPARE(column(r, u"kucun"_s), (QStringList{u"10"_s, u"2"_s, u"5"_s}));
        QCOMPARE(column(r, u"jinhuo"_s), (QStringList{u"20"_s, u"8"_s, u"0"_s}));
        QCOMPARE(column(r, u"yujixiaoshou"_s), (QStringList{u"30"_s, u"12"_s, u"0"_s}));
        QCOMPARE(formatMargin(r.value(0, u"maolilv"_s)), u"33.3%"_s);
        QCOMPARE(formatMargin(r.value(2, u"maolilv"_s)), u"0.0%"_s);  // no retail value
        QCOMPARE(formatYuan(r.value(1, u"yujimaoli"_s)), u"￥4.00"_s);
        const Rows t = rowsOf(shop.store(), stockTotals());
        QCOMPARE(t.value(0, u"amountsum"_s).toDouble(), 17.0);
        QCOMPARE(t.value(0, u"costsum"_s).toDouble(), 28.0);
        QCOMPARE(t.value(0, u"pricesum"_s).toDouble(), 42.0);
        QCOMPARE(t.value(0, u"maolisum"_s).toDouble(), 14.0);
        QCOMPARE(ReportFormat::number2(t.value(0, u"maolilv"_s).toDouble()), u"33.33"_s);
    }

    void lowStock_data()
    {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<double>("threshold");
        QTest::addColumn<QStringList>("rows");
        // Suppliers by name (none first), then stock; 赠品 takes the supplier of its latest stock-in.
        QTest::newRow("threshold 5") << QVariant(5) << 5.0
                                     << QStringList{u"|6905|0"_s, u"乙批发|6906|-3"_s, u"乙批发|6904|5"_s, u"甲商行|6902|2"_s};
        QTest::newRow("empty threshold is 3") << QVariant(QMetaType(QMetaType::Int)) << 3.0
                                              << QStringList{u"|6905|0"_s, u"乙批发|6906|-3"_s, u"甲商行|6902|2"_s};
        QTest::newRow("threshold 0") << QVariant(0) << 0.0 << QStringList{u"|6905|0"_s, u"乙批发|6906|-3"_s};
    }
    void lowStock()
    {
        QFETCH(QVariant, setting);
        QFETCH(double, threshold);
        QFETCH(QStringList, rows);
        // This test builds a fresh shop because it rewrites the setting table.
        TestShop shop;
        ReportShop data(shop);
        shop.exec(u"update setting set low_warning=:w"_s, {{u"w"_s, setting}});
        QCOMPARE(lowStockThreshold(shop.store()), threshold);
        const Rows r = rowsOf(shop.store(), ReportFigures::lowStock(threshold));
        QStringList got;
        for (int i = 0; i < r.size(); ++i)
            got << r.value(i, u"sup_name"_s).toString() + u'|' + r.value(i, u"bcode"_s).toString() + u'|'
                       + r.value(i, u"kucun"_s).toString();
        QCOMPARE(got, rows);
    }

    // The rewritten statements give the rows of the earlier ones, dates with a time of
    // day included.
    void sameAsLiteral_data()
    {
        QTest::addColumn<QString>("literal");
        QTest::addColumn<Statement>("rewritten");
        QTest::addColumn<QStringList>("columns");
        const QDate d(2016, 3, 5);
        // spring crosses a month end and ends on the day of O5, whose order_date carries a time of
        // 08:00.
        const Period march{QDate(2016, 3, 1), QDate(2016, 3, 31)};
        const Period spring{QDate(2016, 3, 5), QDate(2016, 4, 1)};
        const QStringList dayCols{u"order_id"_s, u"card_id"_s, u"total_money"_s, u"maolirun"_s, u"seller"_s, u"Sales_name"_s};
        QTest::newRow("day") << LiteralSql::dayOrders(u"2016-03-05"_s) << dayOrders(d, all) << dayCols;
        QTest::newRow("day, cashier") << LiteralSql::dayOrders(u"2016-03-05"_s, u"收银员"_s) << dayOrders(d, shouyin) << dayCols;
        QTest::newRow("day profit") << LiteralSql::dayProfit(u"2016-03-05"_s) << dayProfit(d, all) << QStringList{u"sum2"_s};
        QTest::newRow("day report orders") << LiteralSql::dayReportOrders(u"2016-03-05"_s, u"收银员"_s)
                                           << dayReportOrders(d, shouyin)
                                           << QStringList{u"order_id"_s, u"total_money"_s, u"total_cost"_s, u"order_date"_s};
        const QStringList rangeCols{u"orderdate"_s, u"xiaoshou"_s, u"maolirun"_s};
        QTest::newRow("range days") << LiteralSql::rangeDays(u"2016-03-01"_s, u"2016-03-31"_s) << rangeDays(march, all)
                                    << rangeCols;
        QTest::newRow("range days across months") << LiteralSql::rangeDays(u"2016-03-05"_s, u"2016-04-01"_s)
                                                  << rangeDays(spring, all) << rangeCols;
        QTest::newRow("range totals, cashier") << LiteralSql::rangeTotals(u"2016-03-05"_s, u"2016-04-01"_s, u"收银员"_s)
                                               << rangeTotals(spring, shouyin) << QStringList{u"sum1"_s, u"sum2"_s};
        QTest::newRow("range report") << LiteralSql::rangeReportOrders(u"2016-03-01"_s, u"2016-03-31"_s)
                                      << rangeReportOrders(march, all)
                                      << QStringList{u"order_date"_s, u"order_id"_s, u"total_money"_s, u"maolirun"_s,
                                                     u"sales_name"_s, u"odate"_s};
        QTest::newRow("range quantity") << LiteralSql::rangeQuantity(u"2016-03-05"_s, u"2016-04-01"_s)
                                        << rangeQuantity(spring, all) << QStringList{u"jianshu"_s};
        QTest::newRow("ranking") << LiteralSql::ranking(u"2016-03-01"_s, u"2016-03-31"_s) << ReportFigures::ranking(march)
                                 << QStringList{u"bcode"_s, u"name"_s, u"goods_no"_s, u"class_name"_s, u"price"_s,
                                                u"sum3"_s, u"sum4"_s};
        QTest::newRow("ranking line money") << LiteralSql::rangeLineMoney(u"2016-03-01"_s, u"2016-03-31"_s)
                                            << rangeLineMoney(march) << QStringList{u"sum2"_s};
        QTest::newRow("year") << LiteralSql::yearSummary(2016) << yearSummary(2016)
                              << QStringList{u"yearsum"_s, u"maoli"_s, u"stimes"_s};
        QTest::newRow("year 2015") << LiteralSql::yearSummary(2015) << yearSummary(2015)
                                   << QStringList{u"yearsum"_s, u"maoli"_s, u"stimes"_s};
        QTest::newRow("year months") << LiteralSql::yearMonths(2016) << yearMonths(2016)
                                     << QStringList{u"yue"_s, u"sum1"_s, u"sum2"_s, u"sum3"_s};
        QTest::newRow("year quantity") << LiteralSql::yearQuantity(2016) << yearQuantity(2016) << QStringList{u"sum3"_s};
        QTest::newRow("stock by class") << LiteralSql::stockByClass() << stockByClass()
                                        << QStringList{u"class_name"_s, u"kucun"_s, u"jinhuo"_s, u"yujixiaoshou"_s,
                                                       u"yujimaoli"_s, u"maolilv"_s};
    }
    void sameAsLiteral()
    {
        QFETCH(QString, literal);
        QFETCH(Statement, rewritten);
        QFETCH(QStringList, columns);
        TestShop &shop = readOnlyShop();
        bool ok = false;
        // The literal text runs directly through select with an empty parameter list.
        const Rows expected = shop.store().select(literal, {}, &ok);
        QVERIFY2(ok, qPrintable(shop.store().lastError()));
        const Rows got = rowsOf(shop.store(), rewritten);
        // Without this check, two empty results would compare equal and prove nothing.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(canonical(got, columns), canonical(expected, columns));
    }

    void formats_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // m groups thousands and keeps two decimals with the minus after the sign, and 0.125
        // rounds half up to 0.13. g keeps up to 15 significant digits. n groups without a sign.
        // yuan does not group and puts the minus before the sign.
        QTest::newRow("m") << u"m"_s << 2468.5 << u"￥2,468.50"_s;
        QTest::newRow("m millions") << u"m"_s << 1234567.891 << u"￥1,234,567.89"_s;
        QTest::newRow("m negative") << u"m"_s << -1003.0 << u"￥-1,003.00"_s;
        QTest::newRow("m half up") << u"m"_s << 0.125 << u"￥0.13"_s;
        QTest::newRow("m small") << u"m"_s << 999.994 << u"￥999.99"_s;
        QTest::newRow("g whole") << u"g"_s << 3.0 << u"3"_s;
        QTest::newRow("g fraction") << u"g"_s << 2.5 << u"2.5"_s;
        QTest::newRow("g fifteen digits") << u"g"_s << 200.0 / 3 << u"66.6666666666667"_s;
        QTest::newRow("n") << u"n"_s << 37.5 << u"37.50"_s;
        QTest::newRow("n thousands") << u"n"_s << -12345.678 << u"-12,345.68"_s;
        QTest::newRow("yuan") << u"yuan"_s << 2468.5 << u"￥2468.50"_s;
        QTest::newRow("yuan negative") << u"yuan"_s << -3.0 << u"-￥3.00"_s;
    }
    void formats()
    {
        QFETCH(QString, kind);
        QFETCH(double, value);
        QFETCH(QString, text);
        const QString got = kind == u"m"_s   ? ReportFormat::currency(value)
                            : kind == u"g"_s ? ReportFormat::general(value)
                            : kind == u"n"_s ? ReportFormat::number2(value)
                                             : ReportFormat::yuan(value);
        QCOMPARE(got, text);
    }

    void cashierChoices()
    {
        TestShop shop;
        // An empty shop lists the all-cashiers entry and then two names, and the text of
        // Cashiers::all() maps back to a Cashier that isAll().
        QCOMPARE(Cashiers::choices(shop.store()), (QStringList{u"所有收银员"_s, u"店长"_s, u"收银员"_s}));
        QVERIFY(Cashier{Cashiers::all()}.isAll());
        QVERIFY(Cashier{}.isAll());
        QVERIFY(!shouyin.isAll());
    }
};

// The tests only touch the store and text, so no GUI application object is created.
QTEST_GUILESS_MAIN(TestReportFigures)
#include "tst_reportfigures.moc"
