// The goods rules of the back office without windows: stock-in and restock with the
// average cost, the lookup service's answers and the contribution, the list filters,
// delete versus retire, the edit dialog's save, stock changes and zeroing.

#include "barcodelookup.h"
#include "clock.h"
#include "goods/goodscatalog.h"
#include "httpserver.h"
#include "ini.h"
#include "goods/stockchange.h"
#include "goods/stockin.h"
#include "testshop.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Builds a stock-in form with fixed prices, class, number, spec and remark. Cost and quantity are
// passed as text, the way the form's fields hold them.
StockIn::Input input(const QString &barcode, const QString &name, const QString &cost, const QString &qty)
{
    StockIn::Input in;
    in.barcode = barcode;
    in.name = name;
    in.cost = cost;
    in.price = u"5.00"_s;
    in.price2 = u"4.50"_s;
    in.quantity = qty;
    in.className = u"饮料"_s;
    in.goodsNo = u"A1"_s;
    in.guige = u"500ml"_s;
    in.remark = u"备"_s;
    return in;
}

// Lists the barcodes that a filter matches, sorted by barcode so the result does not depend on
// insertion order.
QStringList barcodes(TestShop &shop, const GoodsCatalog::Filter &f)
{
    const Rows r = shop.store().select(u"select barcode from goods where "_s + f.where + u" order by barcode"_s, f.params);
    QStringList out;
    for (const auto &row : r.rows)
        out << row.value(0).toString();
    return out;
}

}  // namespace

class TestGoodsLogic : public QObject {
    Q_OBJECT
private slots:
    // Fixes the clock before each test so any date the code stamps is predictable.
    void init() { Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(10, 30))); }
    void cleanup()
    {
        // Restores the real clock and removes the online override, so one test's setup does not
        // reach the next.
        Clock::setSource(nullptr);
        BarcodeLookup::setOnlineOverride(std::nullopt);
    }

    // A barcode with no stored goods creates one row. The cost, prices, amount, class and spec
    // come from the form text. in_date is the fixed day at midnight, with the time dropped. The
    // booleans are stored as -1 for true and 0 for false, so ifaddup=false gives 0 and the default
    // ifdis gives -1.
    void stockInNewGoods()
    {
        TestShop shop;
        StockIn::State st;
        StockIn::Input in = input(u"6901234567892"_s, u"矿泉水"_s, u"1.20"_s, u"24"_s);
        in.ifaddup = false;
        const StockIn::Result r = StockIn::stockIn(shop.store(), st, in);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.message, u"条码为：6901234567892名称为\"矿泉水\"的商品已入库。"_s);
        const Rows row = shop.store().select(u"select * from goods"_s);
        QCOMPARE(row.size(), 1);
        QCOMPARE(row.value(0, u"name"_s).toString(), u"矿泉水"_s);
        QCOMPARE(row.value(0, u"costprice"_s).toDouble(), 1.2);
        QCOMPARE(row.value(0, u"price"_s).toDouble(), 5.0);
        QCOMPARE(row.value(0, u"price2"_s).toDouble(), 4.5);
        QCOMPARE(row.value(0, u"amount"_s).toDouble(), 24.0);
        QCOMPARE(row.value(0, u"class_name"_s).toString(), u"饮料"_s);
        QCOMPARE(row.value(0, u"guige"_s).toString(), u"500ml"_s);
        QCOMPARE(row.value(0, u"in_date"_s).toString(), u"2026-12-12 00:00:00"_s);
        QCOMPARE(row.value(0, u"ifdis"_s).toInt(), -1);
        QCOMPARE(row.value(0, u"ifaddup"_s).toInt(), 0);
        QCOMPARE(row.value(0, u"hide"_s).toInt(), 0);
    }

    // findByBarcode also finds hidden goods and marks them retired. Restocking then updates that
    // same row instead of adding a second one: amount 4+5=9, it is unhidden, and it takes the new
    // name.
    void restockRetiredGoods()
    {
        TestShop shop;
        const qint64 id = shop.addGoods(u"690"_s, u"旧名"_s, 3, 2.0, 4);
        shop.exec(u"update goods set hide=-1 where goods_id=:id"_s, {{u"id"_s, id}});
        const auto g = StockIn::findByBarcode(shop.store(), u"690"_s);
        QVERIFY(g);
        QVERIFY(g->retired);
        StockIn::State st;
        StockIn::beginRestock(st, *g);
        QCOMPARE(st.oldAmount, 4);
        const StockIn::Result r = StockIn::stockIn(shop.store(), st, input(u"690"_s, u"新名"_s, u"2"_s, u"5"_s));
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(shop.scalar(u"select count(*) from goods"_s).toInt(), 1);
        QCOMPARE(shop.scalar(u"select amount from goods"_s).toDouble(), 9.0);
        QCOMPARE(shop.scalar(u"select hide from goods"_s).toInt(), 0);
        QCOMPARE(shop.scalar(u"select name from goods"_s).toString(), u"新名"_s);
    }

    // Average cost is (old stock × old cost + qty × cost) / (old stock + qty), rounded to four
    // places. Traces: 10×2+10×3=50, 50/20=2.5. Stock of -6 counts as 0: 30/10=3.
    // (1×1+2×2)/3=1.6667. Stock 2.4 becomes 2: (2×4+2×1)/4=2.5. An empty cost leaves the stored
    // 2.0.
    void averageCost_data()
    {
        QTest::addColumn<double>("oldStock");
        QTest::addColumn<double>("oldCost");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<double>("stored");
        QTest::newRow("10 x 2.00 + 10 x 3.00") << 10.0 << 2.0 << u"3.00"_s << u"10"_s << 2.5;
        QTest::newRow("negative old stock counts 0") << -6.0 << 2.0 << u"3.00"_s << u"10"_s << 3.0;
        QTest::newRow("four places") << 1.0 << 1.0 << u"2"_s << u"2"_s << 1.6667;
        QTest::newRow("empty cost keeps the stored cost") << 10.0 << 2.0 << QString() << u"10"_s << 2.0;
        QTest::newRow("stock rounded to an integer") << 2.4 << 4.0 << u"1"_s << u"2"_s << 2.5;
    }
    void averageCost()
    {
        QFETCH(double, oldStock);
        QFETCH(double, oldCost);
        QFETCH(QString, cost);
        QFETCH(QString, qty);
        QFETCH(double, stored);
        TestShop shop;
        shop.addGoods(u"1"_s, u"x"_s, 5, oldCost, oldStock);
        StockIn::State st;
        // beginRestock copies the stored amount into the state before stockIn uses it for the
        // average.
        StockIn::beginRestock(st, *StockIn::findByBarcode(shop.store(), u"1"_s));
        StockIn::Input in = input(u"1"_s, u"x"_s, cost, qty);
        in.averageCost = true;
        const StockIn::Result r = StockIn::stockIn(shop.store(), st, in);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(shop.scalar(u"select costprice from goods"_s).toDouble(), stored);
    }

    // Each case must fail without changing any row. Old stock 0 plus quantity 0 leaves nothing to
    // divide by. The goods can also be deleted after beginRestock, or the barcode can end up on a
    // second row.
    void refusedStockInWritesNothing_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<bool>("average");
        QTest::addColumn<QString>("message");
        QTest::newRow("average over zero stock")
            << QString() << u"0"_s << true << u"原库存与本次入库数量之和为0，无法计算平均进价，请修改数量或取消“平均进价”"_s;
        QTest::newRow("restocked goods deleted meanwhile") << u"delete from goods"_s << u"5"_s << false << u"入库错误"_s;
        QTest::newRow("barcode on two goods")
            << u"insert into goods(barcode,name,amount) values('1','dup',7)"_s << u"5"_s << false << u"入库错误"_s;
    }
    void refusedStockInWritesNothing()
    {
        QFETCH(QString, setup);
        QFETCH(QString, qty);
        QFETCH(bool, average);
        QFETCH(QString, message);
        TestShop shop;
        shop.addGoods(u"1"_s, u"x"_s, 5, 2.0, 0);
        StockIn::State st;
        StockIn::beginRestock(st, *StockIn::findByBarcode(shop.store(), u"1"_s));
        if (!setup.isEmpty())
            shop.exec(setup);
        // One string joins amount, cost and name of every row. Comparing it before and after
        // proves that no row changed.
        const QVariant before = shop.scalar(u"select group_concat(amount || '/' || costprice || '/' || name) from goods"_s);
        StockIn::Input in = input(u"1"_s, u"改"_s, u"9"_s, qty);
        in.averageCost = average;
        const StockIn::Result r = StockIn::stockIn(shop.store(), st, in);
        QVERIFY(!r.ok);
        QCOMPARE(r.message, message);
        QCOMPARE(shop.scalar(u"select group_concat(amount || '/' || costprice || '/' || name) from goods"_s), before);
    }

    // Search answers and the add request, against a loopback server.
    void contribution_data()
    {
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("added");
        QTest::newRow("unknown 13 digits") << u"6901234567892"_s << QByteArray(R"({"success":false})") << true
                                           << QString() << true;
        QTest::newRow("unknown 14 digits") << u"69012345678920"_s << QByteArray(R"({"success":"no"})") << true
                                           << QString() << true;
        QTest::newRow("unknown 12 digits") << u"690123456789"_s << QByteArray(R"({"success":false})") << true
                                           << QString() << false;
        QTest::newRow("known") << u"6901234567892"_s << QByteArray(R"({"success":true,"name":"可乐"})") << true
                               << u"可乐"_s << false;
        QTest::newRow("not json") << u"6901234567892"_s << QByteArray("<html>") << true << QString() << false;
        QTest::newRow("offline") << u"6901234567892"_s << QByteArray(R"({"success":false})") << false << QString()
                                 << false;
    }
    void contribution()
    {
        QFETCH(QString, barcode);
        QFETCH(QByteArray, answer);
        QFETCH(bool, online);
        QFETCH(QString, name);
        QFETCH(bool, added);
        TestShop shop;
        HttpServer server;
        server.setAnswer(answer);
        IniFile ini;
        // Points the search and add service addresses at the loopback server through the shop's
        // ini file, which Lookup::service() reads.
        ini.setValue(u"services"_s, u"search"_s, server.url(u"/sh/code/search"_s));
        ini.setValue(u"services"_s, u"add"_s, server.url(u"/sh/code/add"_s));
        QVERIFY(ini.save(shop.file(u"zazuvi.ini"_s)));
        // Forces the online check to the row's value, so no real network test decides the outcome.
        BarcodeLookup::setOnlineOverride(online);

        const StockIn::Lookup lookup = StockIn::Lookup::service();
        StockIn::State st;
        st.barcodeKnown = false;  // left over from an earlier barcode
        const std::optional<QString> got = StockIn::lookUpNewBarcode(st, lookup, barcode);
        // Only a known barcode returns a name. Every other case returns no value.
        QCOMPARE(got.value_or(QString()), name);
        // The name is given with surrounding spaces. The add request body carries it trimmed, with
        // unit and pym empty.
        const StockIn::Result r = StockIn::stockIn(shop.store(), st, input(barcode, u" 新品 "_s, u"1"_s, u"1"_s));
        QVERIFY(r.ok);
        QCOMPARE(r.contribute, added);
        // stockIn only reports whether to contribute. The test then sends the add request itself,
        // as a caller would.
        if (r.contribute)
            lookup.add(barcode, u" 新品 "_s, u"500ml"_s);
        QList<QByteArray> adds;
        for (const ReceivedRequest &req : server.requests())
            if (req.path == "/sh/code/add")
                adds << req.body;
        QCOMPARE(adds.size(), added ? 1 : 0);
        if (added)
            QCOMPARE(adds.first(), (R"({"barcode":")" + barcode.toUtf8()
                                    + R"(","name":"新品","unit":"","guige":"500ml","pym":""})"));
        // When offline, not even the search request is sent.
        QCOMPARE(server.requests().isEmpty(), !online);
    }

    // Six goods. Amounts of 5 or less are low under the shop's warning threshold, an ungrouped
    // filter matches both NULL and empty class, and hidden goods (f) never appear. A class name
    // containing quotes matches nothing rather than turning into an always-true condition.
    void filters_data()
    {
        QTest::addColumn<QString>("klass");
        QTest::addColumn<bool>("low");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all") << u"所有类别"_s << false << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s};
        QTest::newRow("no class, low") << u"未分组"_s << true << QStringList{u"c"_s, u"d"_s};
        QTest::newRow("no class") << u"未分组"_s << false << QStringList{u"c"_s, u"d"_s, u"e"_s};
        QTest::newRow("class, low") << u"饮料"_s << true << QStringList{u"a"_s};
        QTest::newRow("all, low") << u"所有类别"_s << true << QStringList{u"a"_s, u"c"_s, u"d"_s};
        QTest::newRow("quote in a class name") << u"x' or '1'='1"_s << false << QStringList();
    }
    void filters()
    {
        QFETCH(QString, klass);
        QFETCH(bool, low);
        QFETCH(QStringList, expected);
        TestShop shop;
        shop.exec(u"insert into goods(barcode,class_name,amount,hide) values"
                  "('a','饮料',5,0),('b','饮料',6,0),('c',NULL,1,0),('d','',5,0),('e','',50,0),('f','',1,-1)"_s);
        QCOMPARE(barcodes(shop, GoodsCatalog::filterFor(klass, low, GoodsCatalog::lowWarning(shop.store()))), expected);
    }

    // The amount is rounded to a whole number before it is compared with the threshold. So 5.4
    // becomes 5, which is low, and 5.6 becomes 6, which is not; any negative amount is low.
    void lowStockColour_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("low");
        QTest::newRow("at the threshold") << 5.0 << true;
        QTest::newRow("rounds down to it") << 5.4 << true;
        QTest::newRow("rounds up past it") << 5.6 << false;
        QTest::newRow("negative") << -3.0 << true;
    }
    void lowStockColour()
    {
        QFETCH(double, amount);
        QFETCH(bool, low);
        QCOMPARE(GoodsCatalog::isLowStock(amount, 5), low);
    }

    // left is "count/max(hide)" for the goods. "0/" means the row is gone, because max over no
    // rows gives NULL and ifnull turns it into an empty string. "1/-1" means it was hidden, and
    // "1/0" means it was untouched.
    void deleteOrRetire_data()
    {
        QTest::addColumn<QString>("line");  // a sale line for the goods, if any
        QTest::addColumn<bool>("fullRights");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("left");  // count/hide of the goods afterwards
        QTest::newRow("never sold") << QString() << true << int(GoodsCatalog::RemoveOutcome::Deleted) << u"0/"_s;
        QTest::newRow("sold, by goods_id") << u"insert into order_detail(order_id,barcode,amount,goods_id) "
                                              "values('1','other',1,:id)"_s
                                           << true << int(GoodsCatalog::RemoveOutcome::Retired) << u"1/-1"_s;
        QTest::newRow("sold, by barcode") << u"insert into order_detail(order_id,barcode,amount) values('1','690',1)"_s
                                          << true << int(GoodsCatalog::RemoveOutcome::Retired) << u"1/-1"_s;
        QTest::newRow("no rights") << QString() << false << int(GoodsCatalog::RemoveOutcome::Refused) << u"1/0"_s;
    }
    void deleteOrRetire()
    {
        QFETCH(QString, line);
        QFETCH(bool, fullRights);
        QFETCH(int, outcome);
        QFETCH(QString, left);
        TestShop shop;
        const qint64 id = shop.addGoods(u"690"_s, u"x"_s, 1);
        shop.addGoods(u"691"_s, u"y"_s, 1);
        // A sale line with an empty barcode must not keep goods without one alive.
        shop.exec(u"insert into order_detail(order_id,barcode,amount) values('0','',1)"_s);
        if (!line.isEmpty())
            shop.exec(line, line.contains(u":id"_s) ? QVariantMap{{u"id"_s, id}} : QVariantMap());
        const auto r = GoodsCatalog::removeOrRetire(shop.store(), id, fullRights);
        QCOMPARE(int(r.outcome), outcome);
        if (!fullRights)
            QCOMPARE(r.message, u"您没有权限！"_s);
        QCOMPARE(shop.scalar(u"select count(*) || '/' || ifnull(max(hide),'') from goods where goods_id=:id"_s,
                             {{u"id"_s, id}}).toString(), left);
        // The other goods must stay untouched in every case.
        QCOMPARE(shop.scalar(u"select hide from goods where barcode='691'"_s).toInt(), 0);
    }

    // The query plan's last detail column must name the order_detail_barcode index, so checking
    // for sales by barcode does not scan every sale line.
    void deleteUsesTheBarcodeIndex()
    {
        TestShop shop;
        const Rows plan = shop.store().select(u"explain query plan select 1 from order_detail where barcode=:b"_s,
                                              {{u"b"_s, u"1"_s}});
        QVERIFY(!plan.isEmpty());
        QVERIFY2(plan.rows.last().last().toString().contains(u"order_detail_barcode"_s),
                 qPrintable(plan.rows.last().last().toString()));
    }

    // The stored values include inexact ones such as 0.1+0.2 and 2.3333. Saving the loaded values
    // unchanged must leave every compared column exactly as it was, while in_date is still stamped
    // with the fixed day.
    void editKeepsUnchangedValues()
    {
        TestShop shop;
        shop.exec(u"insert into goods(barcode,goods_no,name,costprice,price,price2,guige,amount,class_name,in_date,"
                  "sold,ifaddup,ifdis,hide,remark) values('690','N1','名',2.3333,5.5,0.1+0.2,'大号',0.1+0.2,'饮料',"
                  "'2020-01-01 00:00:00',3,0,-1,0,'备注')"_s);
        const qint64 id = shop.store().lastInsertId();
        const QString cols = u"barcode,goods_no,name,costprice,price,price2,guige,amount,class_name,sold,ifaddup,ifdis,"
                             "hide,remark"_s;
        const Rows before = shop.store().select(u"select "_s + cols + u" from goods"_s);
        const auto loaded = GoodsCatalog::loadForEdit(shop.store(), id);
        QVERIFY(loaded);
        QCOMPARE(loaded->cost, u"2.3333"_s);
        QVERIFY(GoodsCatalog::saveEdit(shop.store(), id, *loaded, *loaded));
        QCOMPARE(shop.store().select(u"select "_s + cols + u" from goods"_s).rows, before.rows);
        QCOMPARE(shop.scalar(u"select in_date from goods"_s).toString(), u"2026-12-12 00:00:00"_s);

        // A changed field is written; a cost of 0 keeps the stored cost.
        GoodsCatalog::EditValues changed = *loaded;
        changed.cost = u"0"_s;
        changed.amount = u"7"_s;
        changed.ifdis = false;
        QVERIFY(GoodsCatalog::saveEdit(shop.store(), id, changed, *loaded));
        QCOMPARE(shop.scalar(u"select costprice || '/' || amount || '/' || ifdis from goods"_s).toString(),
                 u"2.3333/7.0/0"_s);
        // A retired article edited comes back.
        shop.exec(u"update goods set hide=-1"_s);
        // The new and loaded values are identical here, yet the save still sets hide back to 0.
        QVERIFY(GoodsCatalog::saveEdit(shop.store(), id, changed, changed));
        QCOMPARE(shop.scalar(u"select hide from goods"_s).toInt(), 0);
    }

    // Recording a change subtracts its quantity from stock (10-3=7) and adds one goodschange row.
    // That row holds the barcode, name, reason, the date at midnight, the goods id and the remark.
    void stockChange()
    {
        TestShop shop;
        const qint64 id = shop.addGoods(u"690"_s, u"可乐"_s, 3, 2, 10);
        const auto a = StockChange::lookup(shop.store(), u"690"_s);
        QVERIFY(a);
        QCOMPARE(a->goodsId, id);
        StockChange::Change c{a->goodsId, u"690"_s, a->name, 3, u"损坏"_s, QDate(2026, 12, 1), u"摔了"_s};
        QVERIFY(StockChange::record(shop.store(), c));
        QCOMPARE(shop.scalar(u"select amount from goods"_s).toDouble(), 7.0);
        const Rows r = shop.store().select(u"select barcode,amount,name,reason,change_date,goods_id,remark from goodschange"_s);
        QCOMPARE(r.size(), 1);
        QCOMPARE(r.rows.first(), (QVariantList{u"690"_s, 3.0, u"可乐"_s, u"损坏"_s, u"2026-12-01 00:00:00"_s, id, u"摔了"_s}));

        // The record cannot be written: the stock stays as it was.
        shop.exec(u"create trigger no_record before insert on goodschange begin select raise(abort, 'disk full'); end"_s);
        QString error;
        QVERIFY(!StockChange::record(shop.store(), c, &error));
        QVERIFY(error.contains(u"disk full"_s));
        QCOMPARE(shop.scalar(u"select amount from goods"_s).toDouble(), 7.0);
        QCOMPARE(shop.scalar(u"select count(*) from goodschange"_s).toInt(), 1);

        // The article went away after its lookup: nothing is recorded.
        shop.exec(u"drop trigger no_record"_s);
        // The goods are deleted after the lookup, so record must fail without adding a goodschange
        // row.
        shop.exec(u"delete from goods"_s);
        QVERIFY(!StockChange::record(shop.store(), c, &error));
        QCOMPARE(shop.scalar(u"select count(*) from goodschange"_s).toInt(), 1);
    }

    // A lookup succeeds only when exactly one non-hidden goods has the barcode. Retired rows are
    // ignored, and two current rows count as no match.
    void stockChangeLookup_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<bool>("found");
        QTest::newRow("one current") << u"('690',0)"_s << true;
        QTest::newRow("retired only") << u"('690',-1)"_s << false;
        QTest::newRow("one current beside a retired one") << u"('690',0),('690',-1)"_s << true;
        QTest::newRow("two current") << u"('690',0),('690',0)"_s << false;
        QTest::newRow("none") << u"('691',0)"_s << false;
    }
    void stockChangeLookup()
    {
        QFETCH(QString, rows);
        QFETCH(bool, found);
        TestShop shop;
        shop.exec(u"insert into goods(barcode,hide) values "_s + rows);
        QCOMPARE(StockChange::lookup(shop.store(), u"690"_s).has_value(), found);
    }

    // Text that does not fully parse as a number, such as "." or "1a", gives 0 rather than a
    // partial value.
    void quantityText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("qty");
        QTest::newRow("dot") << u"."_s << 0.0;
        QTest::newRow("fraction") << u"1.5"_s << 1.5;
        QTest::newRow("garbage") << u"1a"_s << 0.0;
    }
    void quantityText()
    {
        QFETCH(QString, text);
        QFETCH(double, qty);
        QCOMPARE(StockChange::quantityOf(text), qty);
    }

    // Zeroing sets the amount to 0 on every goods, hidden ones and negative stock included.
    void zeroIncludesRetiredGoods()
    {
        TestShop shop;
        shop.addGoods(u"1"_s, u"a"_s, 1, 0, 10);
        shop.addGoods(u"2"_s, u"b"_s, 1, 0, -3);
        shop.exec(u"update goods set hide=-1 where barcode='2'"_s);
        QVERIFY(StockChange::zeroAllStock(shop.store()));
        QCOMPARE(shop.scalar(u"select count(*) from goods where amount=0"_s).toInt(), 2);
    }
};

QTEST_GUILESS_MAIN(TestGoodsLogic)
#include "tst_goodslogic.moc"
