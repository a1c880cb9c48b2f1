// Recording a sale in the store: the order and its lines, stock through the store's
// trigger, member points, the salesperson's total, order numbers, and nothing at all
// when a statement fails.
#include "clock.h"
#include "orderno.h"
#include "pricing.h"
#include "settlement.h"
#include "testshop.h"

#include <QtTest>

namespace {

// One fixed instant serves as the clock in init() and as the sale time given to record, so every
// expected order number can be written out. The form is one year digit, then two digits each for
// month, day, hour, minute and second, so this instant gives 60314150926.
const QDateTime kNow(QDate(2026, 3, 14), QTime(15, 9, 26));

// Looks the barcode up through findGoods and ends the whole run with qFatal when it is absent,
// because a missing fixture is a setup mistake rather than a test result. The error text it fills
// is not read.
GoodsRecord goodsOf(TestShop &shop, const QString &barcode)
{
    QString error;
    auto g = findGoods(shop.store(), barcode, &error);
    if (!g)
        qFatal("goods %s missing", qPrintable(barcode));
    return *g;
}

// A sale of the given barcodes (one piece per scan), priced as the till does.
SaleRecord saleOf(TestShop &shop, const QStringList &scans, bool member = false, const QString &rate = {})
{
    // Each scan goes through Pricing::addGoods, so repeated barcodes can merge: three scans of two
    // barcodes give two lines in recordsOrderLinesAndStock, and the first has amount 2.
    SaleRecord s;
    const MemberPricing m{member, rate};
    for (const QString &b : scans)
        Pricing::addGoods(s.lines, goodsOf(shop, b), m);
    // The totals come from the same recount the till runs, so settled and noaddup agree with the
    // lines. The no-points rows in memberPoints depend on noaddup carrying the part that earns
    // nothing.
    const SaleTotals t = Pricing::recount(s.lines, member, {});
    s.settled = t.amountTotal;
    s.noaddup = t.noaddup;
    s.ismember = member;
    // recordsOrderLinesAndStock reads this name back from the seller column of orderlist.
    s.cashier = QStringLiteral("收银员");
    return s;
}

} // namespace

// Qt Test runs init before each private slot and cleanup after it. This keeps the fixed clock in
// force for exactly one test function at a time.
class TestSettlement : public QObject {
    Q_OBJECT
private slots:
    void init() { Clock::setFixed(kNow); }
    // Clears the fixed source set in init, so no later test sees this instant by accident.
    void cleanup() { Clock::setSource(nullptr); }

    void recordsOrderLinesAndStock();
    void memberPoints_data();
    void memberPoints();
    void salesperson();
    void sameSecondGetsNextNumber();
    void numberForm_data();
    void numberForm();
    void failingStatementWritesNothing();
    void missingTableReportsError();
    void outOfBoundsWritesNothing_data();
    void outOfBoundsWritesNothing();
    void lockedStoreSaysBusy();
    void dayTotalsAndNotice();
};

void TestSettlement::recordsOrderLinesAndStock()
{
    TestShop shop;
    // The arguments are barcode, name, price, cost and stock, as the checks below show. Two colas
    // at 3 plus one gum at 1.5 give total_money 7.5, and the costs give 2 × 2.2 + 0.8.
    const qint64 cola = shop.addGoods(QStringLiteral("6901"), QStringLiteral("可乐"), 3, 2.2, 10);
    const qint64 gum = shop.addGoods(QStringLiteral("6902"), QStringLiteral("口香糖"), 1.5, 0.8, 0);
    // Non-member sale with no salesperson, so card_id stays empty and sales_id is -1.
    SaleRecord sale = saleOf(shop, {QStringLiteral("6901"), QStringLiteral("6902"), QStringLiteral("6901")});

    const SettlementOutcome out = Settlement::record(shop.store(), sale, kNow);
    QVERIFY2(out.ok, qPrintable(out.error));
    // The first free number for kNow. No earlier order exists in a fresh shop.
    QCOMPARE(out.orderNo, QStringLiteral("60314150926"));

    const Rows order = shop.store().select(QStringLiteral("select * from orderlist"));
    QCOMPARE(order.size(), 1);
    QCOMPARE(order.value(0, QStringLiteral("order_id")).toString(), out.orderNo);
    QCOMPARE(order.value(0, QStringLiteral("card_id")).toString(), QString());
    QCOMPARE(order.value(0, QStringLiteral("total_cost")).toDouble(), 2 * 2.2 + 0.8);
    QCOMPARE(order.value(0, QStringLiteral("total_money")).toDouble(), 7.5);
    QCOMPARE(order.value(0, QStringLiteral("seller")).toString(), QStringLiteral("收银员"));
    // -1 marks a sale with no salesperson. The sales table is left untouched, which the count at
    // the end confirms.
    QCOMPARE(order.value(0, QStringLiteral("sales_id")).toInt(), -1);
    // Only the date part of the sale time is stored here.
    QCOMPARE(order.value(0, QStringLiteral("order_date")).toString(), QStringLiteral("2026-03-14"));

    // Ordered by detail_id so row 0 is the merged cola line, which is written before gum.
    const Rows lines = shop.store().select(QStringLiteral("select * from order_detail order by detail_id"));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.value(0, QStringLiteral("barcode")).toString(), QStringLiteral("6901"));
    QCOMPARE(lines.value(0, QStringLiteral("amount")).toDouble(), 2.0);
    QCOMPARE(lines.value(0, QStringLiteral("subtotal")).toDouble(), 6.0);
    QCOMPARE(lines.value(0, QStringLiteral("goods_id")).toLongLong(), cola);
    QCOMPARE(lines.value(1, QStringLiteral("goods_id")).toLongLong(), gum);
    QCOMPARE(lines.value(1, QStringLiteral("order_id")).toString(), out.orderNo);

    // Stock follows the lines inside the store; the sale goes on below zero.
    QCOMPARE(shop.scalar(QStringLiteral("select amount from goods where goods_id=:id"), {{QStringLiteral("id"), cola}}).toDouble(), 8.0);
    // The goods row also counts the pieces sold: 10 in stock minus 2 sold leaves 8 in amount and 2
    // in sold.
    QCOMPARE(shop.scalar(QStringLiteral("select sold from goods where goods_id=:id"), {{QStringLiteral("id"), cola}}).toDouble(), 2.0);
    QCOMPARE(shop.scalar(QStringLiteral("select amount from goods where goods_id=:id"), {{QStringLiteral("id"), gum}}).toDouble(), -1.0);
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from sales")).toInt(), 0);
    // A successful record leaves no open transaction behind.
    QVERIFY(!shop.store().inTransaction());
}

void TestSettlement::memberPoints_data()
{
    // addRate is the divisor for points. price is the list price of the goods that earns points.
    QTest::addColumn<int>("addRate");
    QTest::addColumn<QString>("noPointsPrice");  // price of a goods that earns no points, empty for none
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("points");

    // The sale settles at 58, but only the 50 earns points: 50 / 10 = 5.
    QTest::newRow("58.00 with a no-points line of 8.00, rate 10") << 10 << QStringLiteral("8") << 50.0 << 5.0;
    // 1.55 / 1 keeps its fraction. Points are not cut to whole numbers.
    QTest::newRow("fraction stays in addup") << 1 << QString() << 1.55 << 1.55;
    // 1 / 3 = 0.33333… is kept to four decimals as 0.3333.
    QTest::newRow("four decimals") << 3 << QString() << 1.0 << 0.3333;
    // 0.01 / 8 = 0.00125 sits exactly halfway at the fourth decimal and rounds to the even 0.0012,
    // not 0.0013.
    QTest::newRow("exact half of 1/10000 to even") << 8 << QString() << 0.01 << 0.0012;
}

void TestSettlement::memberPoints()
{
    QFETCH(int, addRate);
    QFETCH(QString, noPointsPrice);
    QFETCH(double, price);
    QFETCH(double, points);

    TestShop shop;
    // The member starts with addup 2.5, buy_times 4 and discount 100, so each field checked below
    // shows what this one sale changed.
    shop.exec(QStringLiteral("insert into member (card_id, name, discount, addup, exchange, buy_times, status) "
                             "values ('VIP01', '张三', 100, 2.5, 0, 4, -1)"));
    shop.addGoods(QStringLiteral("1"), QStringLiteral("米"), price);
    QStringList scans{QStringLiteral("1")};
    if (!noPointsPrice.isEmpty()) {
        shop.addGoods(QStringLiteral("2"), QStringLiteral("烟"), noPointsPrice.toDouble());
        // ifaddup=0 marks this goods as earning no points.
        shop.exec(QStringLiteral("update goods set ifaddup=0 where barcode='2'"));
        scans << QStringLiteral("2");
    }
    // Member pricing with rate text 100 leaves prices as listed, which the expected points rely
    // on.
    SaleRecord sale = saleOf(shop, scans, true, QStringLiteral("100"));
    sale.cardId = QStringLiteral("VIP01");
    sale.memberRate = 95;  // the rate of this sale becomes the member's rate
    sale.addRate = addRate;

    const SettlementOutcome out = Settlement::record(shop.store(), sale, kNow);
    QVERIFY2(out.ok, qPrintable(out.error));
    // The points reported in the outcome are the same amount added to the member's addup.
    QCOMPARE(out.points.toDouble(), points);
    const Rows m = shop.store().select(QStringLiteral("select addup, buy_times, discount from member"));
    QCOMPARE(m.value(0, QStringLiteral("addup")).toDouble(), 2.5 + points);
    QCOMPARE(m.value(0, QStringLiteral("buy_times")).toInt(), 5);
    QCOMPARE(m.value(0, QStringLiteral("discount")).toInt(), 95);
    QCOMPARE(shop.scalar(QStringLiteral("select card_id from orderlist")).toString(), QStringLiteral("VIP01"));
}

// Salesperson 01 starts at 100; 02 is inserted without an amount to show that a sale for 01 leaves
// 02 alone.
void TestSettlement::salesperson()
{
    TestShop shop;
    shop.exec(QStringLiteral("insert into sales (sales_no, sales_name, amount) values ('01', '小李', 100)"));
    shop.exec(QStringLiteral("insert into sales (sales_no, sales_name) values ('02', '小王')"));
    const int id = shop.scalar(QStringLiteral("select sales_id from sales where sales_no='01'")).toInt();
    shop.addGoods(QStringLiteral("1"), QStringLiteral("米"), 12.5);
    SaleRecord sale = saleOf(shop, {QStringLiteral("1")});
    sale.salesId = id;
    QVERIFY(Settlement::record(shop.store(), sale, kNow).ok);
    // 100 + 12.5 = 112.5.
    QCOMPARE(shop.scalar(QStringLiteral("select amount from sales where sales_id=:id"), {{QStringLiteral("id"), id}}).toDouble(), 112.5);
    QCOMPARE(shop.scalar(QStringLiteral("select amount from sales where sales_no='02'")).toDouble(), 0.0);
    QCOMPARE(shop.scalar(QStringLiteral("select sales_id from orderlist")).toInt(), id);

    // A non-member sale touches no member even when a card number is around.
    shop.exec(QStringLiteral("insert into member (card_id, name) values ('VIP01', '张三')"));
    // Five seconds later so this order is told apart from the first by its own number, and found
    // below through sales_id -1.
    sale.salesId = -1;
    sale.cardId = QStringLiteral("VIP01");
    QVERIFY(Settlement::record(shop.store(), sale, kNow.addSecs(5)).ok);
    // ismember is still false from saleOf, so the card number alone changes nothing and buy_times
    // keeps its starting value.
    QCOMPARE(shop.scalar(QStringLiteral("select buy_times from member")).toInt(), 0);
    // The order of this non-member sale has an empty card_id even though the card number was set.
    QCOMPARE(shop.scalar(QStringLiteral("select card_id from orderlist where sales_id=-1")).toString(), QString());
}

void TestSettlement::sameSecondGetsNextNumber()
{
    TestShop shop;
    shop.addGoods(QStringLiteral("1"), QStringLiteral("米"), 2);
    const SaleRecord sale = saleOf(shop, {QStringLiteral("1")});
    QStringList numbers;
    for (int i = 0; i < 3; ++i) {
        // All three calls use the same instant, so the number must move on past the orders already
        // stored.
        const SettlementOutcome out = Settlement::record(shop.store(), sale, kNow);
        QVERIFY(out.ok);
        numbers << out.orderNo;
    }
    QCOMPARE(numbers, (QStringList{QStringLiteral("60314150926"), QStringLiteral("60314150927"),
                                   QStringLiteral("60314150928")}));
    // Every order keeps its own lines.
    for (const QString &no : numbers)
        QCOMPARE(shop.scalar(QStringLiteral("select count(*) from order_detail where order_id=:n"),
                             {{QStringLiteral("n"), no}}).toInt(), 1);
    // A number of a held sale or refund counts as taken too.
    QString error;
    // This overload looks in the store and also asks the predicate. 60314150926 to 60314150928 are
    // taken by the three orders above, and 60314150929 is taken by the predicate, so 60314150930
    // is next.
    const QString next = allocateOrderNumber(shop.store(), kNow, &error,
                                             [](const QString &n) { return n == QStringLiteral("60314150929"); });
    QCOMPARE(next, QStringLiteral("60314150930"));
}

void TestSettlement::numberForm_data()
{
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<QString>("taken");
    QTest::addColumn<QString>("expected");
    // With nothing taken, the number is formed from the given instant itself.
    QTest::newRow("free") << kNow << QString() << QStringLiteral("60314150926");
    // The same-second number is taken, so the next is formed from one second later, which falls in
    // the next year. Only the last year digit is kept, so the number wraps to 0.
    QTest::newRow("new year") << QDateTime(QDate(2029, 12, 31), QTime(23, 59, 59)) << QStringLiteral("91231235959")
                              << QStringLiteral("00101000000");
    // The next number is 60102080500, not 60102080460. It comes from the time one second on, not
    // from adding 1 to the digits.
    QTest::newRow("next minute") << QDateTime(QDate(2026, 1, 2), QTime(8, 4, 59)) << QStringLiteral("60102080459")
                                 << QStringLiteral("60102080500");
}

void TestSettlement::numberForm()
{
    QFETCH(QDateTime, at);
    QFETCH(QString, taken);
    QFETCH(QString, expected);
    // The store-less form decides "taken" by the predicate alone. An empty taken string matches no
    // candidate.
    const QString no = allocateOrderNumber(at, [&](const QString &n) { return n == taken; });
    QCOMPARE(no, expected);
    // Every number keeps eleven characters, including the year-wrap row whose number starts with
    // 0.
    QCOMPARE(no.size(), 11);
}

void TestSettlement::failingStatementWritesNothing()
{
    TestShop shop;
    shop.exec(QStringLiteral("insert into member (card_id, name, addup, buy_times) values ('VIP01', '张三', 10, 1)"));
    shop.exec(QStringLiteral("insert into sales (sales_no, sales_name, amount) values ('01', '小李', 100)"));
    shop.addGoods(QStringLiteral("1"), QStringLiteral("米"), 2, 1, 10);
    shop.addGoods(QStringLiteral("BAD"), QStringLiteral("坏"), 3, 1, 10);
    // The trigger aborts only the insert of the BAD line. The order row and possibly the first
    // line are written before it fires, so the checks below show all of them rolled back together.
    shop.exec(QStringLiteral("create trigger refuse before insert on order_detail when NEW.barcode='BAD' "
                             "begin select raise(abort, 'line refused'); end"));
    SaleRecord sale = saleOf(shop, {QStringLiteral("1"), QStringLiteral("BAD")}, true, QStringLiteral("100"));
    sale.cardId = QStringLiteral("VIP01");
    // Member, salesperson and stock updates are all in play, so every table the record writes to
    // can be checked for being untouched.
    sale.salesId = 1;

    const SettlementOutcome out = Settlement::record(shop.store(), sale, kNow);
    QVERIFY(!out.ok);
    // The error carries the text raised by the trigger, not just a generic failure.
    QVERIFY2(out.error.contains(QStringLiteral("line refused")), qPrintable(out.error));
    QVERIFY(out.orderNo.isEmpty());
    QVERIFY(!shop.store().inTransaction());
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from orderlist")).toInt(), 0);
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from order_detail")).toInt(), 0);
    // Both goods started at 10, so a sum of 20 shows neither stock was reduced.
    QCOMPARE(shop.scalar(QStringLiteral("select sum(amount) from goods")).toDouble(), 20.0);
    QCOMPARE(shop.scalar(QStringLiteral("select addup from member")).toDouble(), 10.0);
    QCOMPARE(shop.scalar(QStringLiteral("select buy_times from member")).toInt(), 1);
    QCOMPARE(shop.scalar(QStringLiteral("select amount from sales")).toDouble(), 100.0);

    // The same sale goes through once the fault is gone, under the same number.
    shop.exec(QStringLiteral("drop trigger refuse"));
    const SettlementOutcome again = Settlement::record(shop.store(), sale, kNow);
    QVERIFY(again.ok);
    // The failed attempt kept no order, so its number is still free and is given again.
    QCOMPARE(again.orderNo, QStringLiteral("60314150926"));
}

void TestSettlement::missingTableReportsError()
{
    TestShop shop;
    shop.addGoods(QStringLiteral("1"), QStringLiteral("米"), 2);
    const SaleRecord sale = saleOf(shop, {QStringLiteral("1")});
    // A statement failing at the start of the transaction (a table gone) is reported.
    shop.exec(QStringLiteral("alter table orderlist rename to orderlist_old"));
    const SettlementOutcome out = Settlement::record(shop.store(), sale, kNow);
    QVERIFY(!out.ok);
    QVERIFY(!out.error.isEmpty());
    QVERIFY(!shop.store().inTransaction());
    // No line was written without its order.
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from order_detail")).toInt(), 0);
}

void TestSettlement::outOfBoundsWritesNothing_data()
{
    // sub holds a SaleLine::Sub index as int, because that is the column type. text is written
    // into that cell of the first line.
    QTest::addColumn<int>("sub");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("quantity");  // the quantity message, else the money one
    QTest::newRow("quantity of 20 digits") << int(SaleLine::Qty) << "99999999999999999999" << true;
    QTest::newRow("negative quantity") << int(SaleLine::Qty) << "-5" << true;
    // 1e308 is a finite double yet still over the bound.
    QTest::newRow("quantity 1e308") << int(SaleLine::Qty) << "1e308" << true;
    // A quantity that is not a number gets the same quantity message as one too large.
    QTest::newRow("quantity not a number") << int(SaleLine::Qty) << "nan" << true;
    QTest::newRow("amount of 20 digits") << int(SaleLine::Amount) << "99999999999999999999.00" << false;
    // Cost falls under the money bound, not the quantity bound.
    QTest::newRow("cost of 20 digits") << int(SaleLine::CostAmount) << "1e20" << false;
}

void TestSettlement::outOfBoundsWritesNothing()
{
    QFETCH(int, sub);
    QFETCH(QString, text);
    QFETCH(bool, quantity);
    TestShop shop;
    shop.exec(QStringLiteral("insert into member (card_id, name, addup, buy_times) values ('VIP01', '张三', 10, 1)"));
    shop.addGoods(QStringLiteral("1"), QStringLiteral("米"), 2, 1, 10);
    SaleRecord sale = saleOf(shop, {QStringLiteral("1")}, true, QStringLiteral("100"));
    sale.cardId = QStringLiteral("VIP01");
    // The cell is overwritten after pricing, so only the bounds check can refuse the sale. The
    // counts below show it does so before any write.
    sale.lines[0][static_cast<SaleLine::Sub>(sub)] = text;
    const SettlementOutcome out = Settlement::record(shop.store(), sale, kNow);
    QVERIFY(!out.ok);
    QCOMPARE(out.error, quantity ? Bounds::quantityOutOfRangeText() : Bounds::moneyOutOfRangeText());
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from orderlist")).toInt(), 0);
    QCOMPARE(shop.scalar(QStringLiteral("select amount from goods")).toDouble(), 10.0);
    QCOMPARE(shop.scalar(QStringLiteral("select addup from member")).toDouble(), 10.0);

    // A settled amount beyond the bound is refused the same way.
    SaleRecord dear = saleOf(shop, {QStringLiteral("1")});
    // A settled amount of 1e12 with sound lines gets the money message and writes nothing either.
    dear.settled = Money::fromDouble(1e12);
    QCOMPARE(Settlement::record(shop.store(), dear, kNow).error, Bounds::moneyOutOfRangeText());
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from orderlist")).toInt(), 0);
}

// Another program holding the store past the wait: a Chinese message, nothing written,
// and the same sale goes through once the store is free.
void TestSettlement::lockedStoreSaysBusy()
{
    TestShop shop;
    shop.addGoods(QStringLiteral("1"), QStringLiteral("米"), 2, 1, 10);
    const SaleRecord sale = saleOf(shop, {QStringLiteral("1")});
    // A second connection to the same store file. BEGIN IMMEDIATE takes the write lock on it.
    auto other = shop.openAnother();
    QVERIFY(other);
    QVERIFY(other->exec(QStringLiteral("BEGIN IMMEDIATE")));
    // A 100 ms wait keeps the test short. record has to give up within it and report the busy
    // text.
    shop.store().setBusyTimeout(100);
    const SettlementOutcome out = Settlement::record(shop.store(), sale, kNow);
    QVERIFY(!out.ok);
    // The lock is reported with this fixed message, not the driver's own error text.
    QCOMPARE(out.error, QStringLiteral("数据库正忙，请稍后再试"));
    QVERIFY(other->exec(QStringLiteral("ROLLBACK")));
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from orderlist")).toInt(), 0);
    // Once the other connection rolls back and frees the lock, the same sale records normally.
    QVERIFY(Settlement::record(shop.store(), sale, kNow).ok);
}

void TestSettlement::dayTotalsAndNotice()
{
    TestShop shop;
    // Two orders fall on the day, one stored as a plain date and one with a time of day. The other
    // two fall on the days just before and after.
    shop.exec(QStringLiteral("insert into orderlist (order_id, total_money, order_date) values "
                             "('1', 100.5, '2026-03-14'), ('2', 20, '2026-03-14 18:00:00'), ('3', 7, '2026-03-13'), "
                             "('4', 9, '2026-03-15')"));
    bool ok = false;
    const Settlement::DayTotals day = Settlement::dayTotals(shop.store(), QDate(2026, 3, 14), &ok);
    QVERIFY(ok);
    QCOMPARE(day.bishu, QStringLiteral("2"));
    // 100.5 + 20, with the date-with-time row counted as part of the day.
    QCOMPARE(day.xiaoshou, QStringLiteral("120.5"));
    // The amount text is placed as given (100.50), while the day's total keeps its own form
    // (120.5).
    QCOMPARE(Settlement::noticeText(QStringLiteral("60314150926"), QStringLiteral("100.50"), day),
             QStringLiteral("通知:流水号60314150926金额:100.50。累计销售2笔,销售额120.5"));
    const Settlement::DayTotals none = Settlement::dayTotals(shop.store(), QDate(2026, 1, 1), &ok);
    QCOMPARE(none.bishu, QStringLiteral("0"));
    // With no orders the count reads "0" but the sales text is empty rather than "0".
    QCOMPARE(none.xiaoshou, QString());
}

// Runs the tests under QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSettlement)
#include "tst_settlement.moc"
