// The goods list's model, loaded in one pass and on demand: the same rows in the same
// order as the store sorts them, its cell forms and colour, and edits held until saved.

#include "goods/goodslistmodel.h"
#include "testshop.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using Loading = GoodsListModel::Loading;

namespace {
// Adds the two classes, then n goods whose column values cycle with different periods, so many
// rows share values. goods_no is NULL when i%5==0, price2 is NULL when i%6==0, and every third row
// gets an empty class. Every tenth row (i%10==9) is hidden with hide=-1. Amounts run from -2.5 to
// 7.5, so some fall below the low threshold of 5 and some are negative.
void fillShop(TestShop &shop, int n)
{
    shop.exec(u"insert into class(class_name) values('饮料'),('零食')"_s);
    // The loop's inserts run inside one explicit transaction and are committed together by the
    // commit after it, not one statement at a time.
    shop.exec(u"begin"_s);
    for (int i = 0; i < n; ++i) {
        // Repeated values in every column, so ties and NULLs are sorted too.
        shop.exec(u"insert into goods(barcode,goods_no,name,guige,class_name,amount,sold,price,price2,costprice,"
                  "ifdis,ifaddup,in_date,remark,hide) values(:b,:n,:name,'',:c,:a,:s,:p,:p2,:cost,-1,0,:d,'',:h)"_s,
                  {{u"b"_s, QString::number(690000 + (i * 7919) % 1000)},
                   {u"n"_s, i % 5 == 0 ? QVariant() : QVariant(QString::number(i % 13))},
                   {u"name"_s, QStringList{u"可乐"_s, u"apple"_s, u"Banana"_s, u"橙汁"_s}.at(i % 4)},
                   {u"c"_s, QStringList{u"饮料"_s, u"零食"_s, QString()}.at(i % 3)},
                   {u"a"_s, double((i * 37) % 11) - 2.5},
                   {u"s"_s, i % 9},
                   {u"p"_s, (i % 17) * 1.5},
                   {u"p2"_s, i % 6 == 0 ? QVariant() : QVariant((i % 7) * 1.25)},
                   {u"cost"_s, (i % 19) * 0.75},
                   {u"d"_s, u"2026-01-%1 00:00:00"_s.arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
                   {u"h"_s, i % 10 == 9 ? -1 : 0}});
    }
    shop.exec(u"commit"_s);
}

// Builds the reference order by asking the store directly for goods_id under the filter's own
// where clause and parameters. Any order the model shows must equal this list exactly.
QList<qint64> storeOrder(TestShop &shop, const GoodsCatalog::Filter &f, const QString &order)
{
    const Rows r = shop.store().select(u"select goods_id from goods where "_s + f.where + u" order by "_s + order, f.params);
    QList<qint64> ids;
    for (const auto &row : r.rows)
        ids << row.value(0).toLongLong();
    return ids;
}

// Reads goodsId for every row in turn. In on-demand mode this also loads every page the model has
// not fetched yet.
QList<qint64> modelOrder(const GoodsListModel &m)
{
    QList<qint64> ids;
    for (int i = 0; i < m.rowCount(); ++i)
        ids << m.goodsId(i);
    return ids;
}
}  // namespace

class TestGoodsListModel : public QObject {
    Q_OBJECT
private slots:
    // Covers both loading modes, the all-classes filter, the ungrouped filter combined with low
    // stock, and one named class. This shows that sorting follows the filter's where clause in
    // each case.
    void sortsLikeTheStore_data()
    {
        QTest::addColumn<int>("loading");
        QTest::addColumn<QString>("klass");
        QTest::addColumn<bool>("low");
        QTest::newRow("one pass, all") << int(Loading::OnePass) << u"所有类别"_s << false;
        QTest::newRow("on demand, all") << int(Loading::OnDemand) << u"所有类别"_s << false;
        QTest::newRow("one pass, no class, low") << int(Loading::OnePass) << u"未分组"_s << true;
        QTest::newRow("on demand, a class") << int(Loading::OnDemand) << u"饮料"_s << false;
    }
    void sortsLikeTheStore()
    {
        QFETCH(int, loading);
        QFETCH(QString, klass);
        QFETCH(bool, low);
        TestShop shop;
        // 700 goods give enough rows that on-demand loading has to fetch more than one page.
        fillShop(shop, 700);  // more than two pages on demand
        GoodsListModel m(shop.store(), Loading(loading));
        // The tester checks the model's row and index rules on every signal the model emits during
        // the sorts below.
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const GoodsCatalog::Filter f = GoodsCatalog::filterFor(klass, low, 5);
        QVERIFY(m.setFilter(f));
        // With no sort requested yet, the model lists goods in goods_id order.
        QCOMPARE(modelOrder(m), storeOrder(shop, f, u"goods_id"_s));
        // Each sortable column is tried in both directions. The store query appends goods_id as a
        // second key, so the many ties from fillShop have one defined order, and the model must
        // break ties the same way.
        for (int c = 0; c < GoodsListModel::ColumnCount; ++c) {
            if (!GoodsListModel::isSortable(c))
                continue;
            for (Qt::SortOrder o : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                m.sort(c, o);
                const QString order = GoodsListModel::fieldName(c) + (o == Qt::DescendingOrder ? u" desc"_s : QString())
                                      + u",goods_id"_s;
                QCOMPARE(modelOrder(m), storeOrder(shop, f, order));
            }
        }
        // Every cell can be read, whatever page it is on.
        const int last = m.rowCount() - 1;
        // After the last sort, the last row may sit on a page not yet loaded. Its barcode must
        // still match the stored one.
        QCOMPARE(m.value(last, GoodsListModel::Barcode),
                 shop.scalar(u"select barcode from goods where goods_id=:id"_s, {{u"id"_s, m.goodsId(last)}}));
        // A title that does not sort leaves the order alone.
        const QList<qint64> before = modelOrder(m);
        m.sort(GoodsListModel::Remark, Qt::AscendingOrder);
        QCOMPARE(modelOrder(m), before);
    }

    // A persistent index taken before a sort must follow its goods to the new row and keep its
    // column.
    void sortKeepsTheCurrentGoods()
    {
        TestShop shop;
        fillShop(shop, 50);
        GoodsListModel m(shop.store());
        QVERIFY(m.setFilter(GoodsCatalog::filterFor(u"所有类别"_s, false, 5)));
        const QPersistentModelIndex cur = m.index(3, 2);
        const qint64 id = m.goodsId(3);
        // Sorting by price, descending, moves row 3 elsewhere, which is what the persistent index
        // has to survive.
        m.sort(GoodsListModel::Price, Qt::DescendingOrder);
        QVERIFY(cur.isValid());
        QCOMPARE(m.goodsId(cur.row()), id);
        QCOMPARE(cur.column(), 2);
    }

    // Two goods are checked under both loading modes, which must format cells identically. Amount
    // 5.4 shows as "5.4", sold 2 as "2.0", price 3.5 as "￥3.50", and cost 1.256 rounds to "￥1.26".
    // A NULL price2 shows empty text. The flags ifdis -1 and ifaddup 0 read back as checked and
    // unchecked.
    void cells()
    {
        TestShop shop;
        shop.exec(u"insert into goods(barcode,name,amount,sold,price,price2,costprice,ifdis,ifaddup,hide) "
                  "values('1','a',5.4,2,3.5,NULL,1.256,-1,0,0),('2','b',5.6,0,0,0,0,0,-1,0)"_s);
        for (Loading l : {Loading::OnePass, Loading::OnDemand}) {
            GoodsListModel m(shop.store(), l);
            m.setLowWarning(5);
            QVERIFY(m.setFilter(GoodsCatalog::filterFor(u"所有类别"_s, false, 5)));
            QCOMPARE(m.rowCount(), 2);
            QCOMPARE(m.headerData(GoodsListModel::CostPrice, Qt::Horizontal).toString(), u"进价"_s);
            // Vertical headers count from 1, so row index 1 is labelled 2.
            QCOMPARE(m.headerData(1, Qt::Vertical).toInt(), 2);
            QCOMPARE(m.index(0, GoodsListModel::Amount).data().toString(), u"5.4"_s);
            QCOMPARE(m.index(0, GoodsListModel::Sold).data().toString(), u"2.0"_s);
            QCOMPARE(m.index(0, GoodsListModel::Price).data().toString(), u"￥3.50"_s);
            QCOMPARE(m.index(0, GoodsListModel::Price2).data().toString(), QString());
            QCOMPARE(m.index(0, GoodsListModel::CostPrice).data().toString(), u"￥1.26"_s);
            QCOMPARE(m.index(0, GoodsListModel::Ifdis).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
            QCOMPARE(m.index(0, GoodsListModel::Ifaddup).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
            // With the warning at 5, an amount of 5.4 counts as low and gets a red background,
            // while 5.6 gets no background role at all.
            QCOMPARE(m.index(0, GoodsListModel::Amount).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::red));
            QVERIFY(!m.index(1, GoodsListModel::Amount).data(Qt::BackgroundRole).isValid());
            // Outside edit mode no cell is editable.
            QVERIFY(!(m.flags(m.index(0, GoodsListModel::Name)) & Qt::ItemIsEditable));
        }
    }

    void editsHeldUntilSaved_data()
    {
        QTest::addColumn<int>("loading");
        QTest::newRow("one pass") << int(Loading::OnePass);
        QTest::newRow("on demand") << int(Loading::OnDemand);
    }
    // Edits stay in the model until submitAll. Before that, the table shows them but the store
    // does not have them, and revertAll discards them.
    void editsHeldUntilSaved()
    {
        QFETCH(int, loading);
        TestShop shop;
        const qint64 a = shop.addGoods(u"1"_s, u"甲"_s, 2, 1, 10);
        shop.addGoods(u"2"_s, u"乙"_s, 3, 1, 10);
        GoodsListModel m(shop.store(), Loading(loading));
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(m.setFilter(GoodsCatalog::filterFor(u"所有类别"_s, false, 5)));
        // Before setEditMode(true), setData refuses every change.
        QVERIFY(!m.setData(m.index(0, GoodsListModel::Name), u"改"_s));  // locked
        m.setEditMode(true);
        QVERIFY(m.setData(m.index(0, GoodsListModel::Name), u"改名"_s));
        QVERIFY(m.setData(m.index(0, GoodsListModel::Price), u"4.5"_s));
        QVERIFY(m.setData(m.index(0, GoodsListModel::Ifdis), int(Qt::Unchecked), Qt::CheckStateRole));
        // Text that is not a number is refused for the amount column, and nothing is held for it.
        QVERIFY(!m.setData(m.index(0, GoodsListModel::Amount), u"abc"_s));
        QVERIFY(m.hasPendingEdits());
        QCOMPARE(m.index(0, GoodsListModel::Name).data().toString(), u"改名"_s);
        // The store still has the old name while the edit is pending.
        QCOMPARE(shop.scalar(u"select name from goods where goods_id=:id"_s, {{u"id"_s, a}}).toString(), u"甲"_s);

        // revertAll drops every held edit, so the cell shows the stored name again and nothing is
        // pending.
        m.revertAll();
        QCOMPARE(m.index(0, GoodsListModel::Name).data().toString(), u"甲"_s);
        QVERIFY(!m.hasPendingEdits());

        QVERIFY(m.setData(m.index(0, GoodsListModel::Name), u"改名"_s));
        QVERIFY(m.setData(m.index(0, GoodsListModel::Price), u"4.5"_s));
        QVERIFY(m.setData(m.index(0, GoodsListModel::Ifdis), int(Qt::Unchecked), Qt::CheckStateRole));
        // submitAll writes the held edits of row 0: price 4.5, and the unchecked ifdis stored as
        // 0.
        QVERIFY(m.submitAll());
        QCOMPARE(shop.scalar(u"select name || '/' || price || '/' || ifdis from goods where goods_id=:id"_s,
                             {{u"id"_s, a}}).toString(),
                 u"改名/4.5/0"_s);
        // The second goods, which had no edits, keeps its stored name and price.
        QCOMPARE(shop.scalar(u"select name || '/' || price from goods where barcode='2'"_s).toString(), u"乙/3.0"_s);
        QVERIFY(!m.hasPendingEdits());

        // A refused save keeps the edits for the user to correct or cancel.
        shop.exec(u"create trigger no_update before update on goods begin select raise(abort, 'locked'); end"_s);
        // The trigger aborts every update on goods, so this save must fail. lastError carries the
        // trigger's message, and the edit stays pending and visible.
        QVERIFY(m.setData(m.index(1, GoodsListModel::Name), u"丙"_s));
        QVERIFY(!m.submitAll());
        QVERIFY(m.lastError().contains(u"locked"_s));
        QVERIFY(m.hasPendingEdits());
        QCOMPARE(m.index(1, GoodsListModel::Name).data().toString(), u"丙"_s);
    }

    // 10000 goods are created with a recursive count in one insert. Reading every 50th row walks
    // the whole list, yet the model must hold some rows but not all of them.
    void onDemandHoldsFewRows()
    {
        TestShop shop;
        shop.exec(u"insert into goods(barcode,name,hide) select i, 'g' || i, 0 from (with recursive n(i) as "
                  "(select 1 union all select i+1 from n where i<10000) select i from n)"_s);
        GoodsListModel m(shop.store(), Loading::OnDemand);
        QVERIFY(m.setFilter(GoodsCatalog::filterFor(u"所有类别"_s, false, 5)));
        for (int i = 0; i < m.rowCount(); i += 50)
            m.index(i, GoodsListModel::Name).data();
        QVERIFY(m.cachedRows() < m.rowCount());
        QVERIFY(m.cachedRows() > 0);
    }
};

QTEST_MAIN(TestGoodsListModel)
#include "tst_goodslistmodel.moc"
