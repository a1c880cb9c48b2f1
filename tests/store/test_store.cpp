// The store: creation, opening with the key, statements, the stock trigger,
// transactions and two programs writing side by side.
#include "scramble.h"
#include "shopstore.h"
#include "store.h"
#include "testshop.h"

#include <QFile>
#include <future>
#include <QtTest>
#include <thread>

class TestStore : public QObject {
    Q_OBJECT
private slots:
    void newStoreHoldsInitialRows();
    void missingFile();
    void wrongKeyAndGarbage_data();
    void wrongKeyAndGarbage();
    void createRefusesExisting();
    void namedParameters();
    void declaredTypes();
    void missingParameterIsAnError();
    void typedTextIsNeverSql();
    void trigger_data();
    void trigger();
    void updateOfLinesMovesNoStock();
    void salesCountFollowsOrders();
    void cardNumbersAreUniqueWithoutCase();
    void transactionRollsBackUnlessCommitted();
    void failingStatementLeavesNothing();
    void twoConnectionsWriteAtOnce();
    void backupIsAConsistentCopy();
    void checkTablesAndIntegrity();
    void programStore();
    void olderStoreGetsLaterIndexes();
};

void TestStore::newStoreHoldsInitialRows()
{
    TestShop shop;
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from setting")).toInt(), 1);
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from shop_info")).toInt(), 1);
    // Ordering by admin puts the two initial sellers with admin 0 and 2 at rows 0 and 1.
    const Rows users = shop.store().select(QStringLiteral("select seller, pass, admin, logintimes from seller order by admin"));
    QCOMPARE(users.size(), 2);
    QCOMPARE(users.value(0, QStringLiteral("admin")).toInt(), 0);
    QCOMPARE(users.value(1, QStringLiteral("admin")).toInt(), 2);
    for (int i = 0; i < 2; ++i) {
        // Both initial passwords must equal ShowStr applied to the same text.
        QCOMPARE(users.value(i, QStringLiteral("pass")).toString(), ShowStr(QStringLiteral("806")));
        QCOMPARE(users.value(i, QStringLiteral("logintimes")).toInt(), 0);
    }
    // Defaults the programs rely on when they insert without these columns.
    shop.exec(QStringLiteral("insert into member (card_id, name) values ('A1', 'x')"));
    const Rows m = shop.store().select(QStringLiteral("select addup, exchange, buy_times from member"));
    // The defaults come back typed: addup as a double, exchange and buy_times as 64-bit integers,
    // and the list comparison checks those types as well as the zeros.
    QCOMPARE(m.rows.first(), QVariantList({0.0, 0LL, 0LL}));
    shop.exec(QStringLiteral("insert into goods (barcode) values ('1')"));
    QCOMPARE(shop.scalar(QStringLiteral("select hide from goods")).toInt(), 0);
    shop.exec(QStringLiteral("insert into seller (seller, pass, admin) values ('n', 'p', 0)"));
    QCOMPARE(shop.scalar(QStringLiteral("select logintimes from seller where seller='n'")).toInt(), 0);
}

void TestStore::missingFile()
{
    QTemporaryDir dir;
    QString error;
    // An empty temporary folder has no store file, so openFolder fails and fills error with the
    // missing-file message.
    QVERIFY(!Store::openFolder(dir.path(), &error));
    QCOMPARE(error, QStringLiteral("数据库文件不存在"));
}

void TestStore::wrongKeyAndGarbage_data()
{
    QTest::addColumn<bool>("garbage");
    QTest::newRow("other key") << false;
    QTest::newRow("not a store") << true;
}

// Both rows make a file Store::open cannot read, a real store under another key or 8192 bytes of
// 'x', and both must give SQLite's own message.
void TestStore::wrongKeyAndGarbage()
{
    QFETCH(bool, garbage);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("dat.db"));
    if (garbage) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));
    } else {
        QString e;
        auto other = Store::openWithKey(file, "another key", &e, false);
        QVERIFY(other);
        // Creating a table makes sure pages are written under the other key.
        QVERIFY(other->exec(QStringLiteral("create table t(x)")));
    }
    QString error;
    QVERIFY(!Store::open(file, &error));
    QCOMPARE(error, QStringLiteral("file is encrypted or is not a database"));
}

void TestStore::createRefusesExisting()
{
    TestShop shop;
    QString error;
    // create fails on a file that already exists, sets error and must not change the file.
    QVERIFY(!Store::create(shop.file(QStringLiteral("dat.db")), &error));
    QVERIFY(!error.isEmpty());
    // The existing store is untouched.
    QCOMPARE(shop.openAnother()->scalar(QStringLiteral("select count(*) from seller")).toInt(), 2);
}

void TestStore::namedParameters()
{
    TestShop shop;
    Query ins(shop.store(), QStringLiteral("insert into goods (barcode, name, price, in_date, ifdis) values (:b, :n, :p, :d, :f)"));
    // bind accepts a name with or without the leading colon, as :n shows, and returns the query,
    // so calls can be chained.
    ins.bind(QStringLiteral("b"), QStringLiteral("690"))
        .bind(QStringLiteral(":n"), QStringLiteral("可乐"))
        .bind(QStringLiteral("p"), 2.5)
        .bind(QStringLiteral("d"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)))
        .bind(QStringLiteral("f"), true);
    QVERIFY2(ins.exec(), qPrintable(ins.lastError()));
    // Only b, d and f are bound again; since a missing parameter fails a statement, this exec
    // succeeding shows that n and p keep their values from the first row.
    ins.bind(QStringLiteral("b"), QStringLiteral("691")).bind(QStringLiteral("d"), QDate(2026, 2, 3)).bind(QStringLiteral("f"), false);
    QVERIFY(ins.exec());
    Query q(shop.store(), QStringLiteral("select barcode, name, price, in_date, ifdis from goods order by barcode"));
    QVERIFY(q.exec());
    QVERIFY(q.next());
    // Looking up a column by name ignores case, so NAME finds name.
    QCOMPARE(q.value(QStringLiteral("NAME")).toString(), QStringLiteral("可乐"));
    QCOMPARE(q.value(2).toDouble(), 2.5);
    // Dates are stored as yyyy-MM-dd hh:mm:ss text, and a bound QDate is stored at midnight, as
    // the second row shows.
    QCOMPARE(q.value(3).toString(), QStringLiteral("2026-01-02 03:04:05"));
    // A bound true is stored as -1 and false as 0.
    QCOMPARE(q.value(4).toInt(), -1);
    QVERIFY(q.next());
    QCOMPARE(q.value(3).toString(), QStringLiteral("2026-02-03 00:00:00"));
    QCOMPARE(q.value(4).toInt(), 0);
    QVERIFY(!q.next());
    // Reading past the last row is not an error.
    QVERIFY(q.lastError().isEmpty());
}

void TestStore::declaredTypes()
{
    TestShop shop;
    shop.exec(QStringLiteral("insert into goods (name, ifdis) values ('x', -1)"));
    // A SMALLINT flag and an INTEGER id both come back as integers; only the schema tells them apart.
    const QString sql = QStringLiteral("select goods_id, ifdis, price, name as n, in_date, remark, ifdis + 1 from goods");
    // An alias keeps its source column's type (name as n gives VARCHAR(100)), while the expression
    // ifdis + 1 has no declared type and yields an empty string.
    const QStringList expected{QStringLiteral("INTEGER"), QStringLiteral("SMALLINT"), QStringLiteral("FLOAT"),
                               QStringLiteral("VARCHAR(100)"), QStringLiteral("DATETIME"), QStringLiteral("TEXT"),
                               QString()};
    Query q(shop.store(), sql);
    QVERIFY(q.exec());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(q.declaredType(i), expected.at(i));
    // An index past the last column gives an empty string instead of failing.
    QCOMPARE(q.declaredType(expected.size()), QString());
    QCOMPARE(shop.store().select(sql).declaredTypes, expected);
}

void TestStore::missingParameterIsAnError()
{
    TestShop shop;
    // Only n is given, so the statement fails rather than running with b unbound.
    QVERIFY(!shop.store().exec(QStringLiteral("update goods set name=:n where barcode=:b"), {{QStringLiteral("n"), 1}}));
    // The error text names the parameter that was not bound.
    QVERIFY(shop.store().lastError().contains(QStringLiteral(":b")));
}

void TestStore::typedTextIsNeverSql()
{
    TestShop shop;
    // Values go in as bound parameters, so the quote and the delete in this text are stored as
    // plain characters, and seller keeps its 2 rows.
    const QString evil = QStringLiteral("x'; delete from seller; --");
    shop.exec(QStringLiteral("insert into member (card_id, name) values (:c, :n)"),
              {{QStringLiteral("c"), evil}, {QStringLiteral("n"), QStringLiteral("O'Brien")}});
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from seller")).toInt(), 2);
    QCOMPARE(shop.scalar(QStringLiteral("select name from member where card_id=:c"), {{QStringLiteral("c"), evil}}).toString(),
             QStringLiteral("O'Brien"));
}

void TestStore::trigger_data()
{
    QTest::addColumn<double>("qty");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<double>("stock");
    QTest::addColumn<double>("sold");
    // Each row gives the line's amount, whether it carries goods_id, and the stock and sold
    // expected afterwards starting from 10: a sale of 3 gives 10 - 3 = 7, a refund of -2 gives 12,
    // and a line without goods_id moves nothing.
    QTest::newRow("sale") << 3.0 << true << 7.0 << 3.0;
    QTest::newRow("fraction") << 0.25 << true << 9.75 << 0.25;
    QTest::newRow("refund") << -2.0 << true << 12.0 << -2.0;
    QTest::newRow("no goods id") << 3.0 << false << 10.0 << 0.0;
}

void TestStore::trigger()
{
    QFETCH(double, qty);
    QFETCH(bool, linked);
    QFETCH(double, stock);
    QFETCH(double, sold);
    TestShop shop;
    // The last argument sets the starting amount of 10 from which the expected stock is counted.
    const qint64 id = shop.addGoods(QStringLiteral("6901234567892"), QStringLiteral("茶"), 5, 3, 10);
    shop.addGoods(QStringLiteral("6901234567893"), QStringLiteral("别的"), 5, 3, 10);
    // The line's barcode 'b' matches neither item, so the stock moved in the linked rows can only
    // come from goods_id.
    shop.exec(QStringLiteral("insert into order_detail (order_id, barcode, amount, subtotal, goods_id) values ('1', 'b', :a, 1, :g)"),
              {{QStringLiteral("a"), qty}, {QStringLiteral("g"), linked ? QVariant(id) : QVariant()}});
    const Rows r = shop.store().select(QStringLiteral("select amount, sold from goods where goods_id=:g"), {{QStringLiteral("g"), id}});
    QCOMPARE(r.value(0, QStringLiteral("amount")).toDouble(), stock);
    QCOMPARE(r.value(0, QStringLiteral("sold")).toDouble(), sold);
    // The other goods item never moves.
    QCOMPARE(shop.scalar(QStringLiteral("select amount from goods where goods_id<>:g"), {{QStringLiteral("g"), id}}).toDouble(), 10.0);
}

// Stock moves only when an order line is inserted; linking goods_id later through an update leaves
// amount 10 and sold 0.
void TestStore::updateOfLinesMovesNoStock()
{
    TestShop shop;
    const qint64 id = shop.addGoods(QStringLiteral("6901234567892"), QStringLiteral("茶"), 5, 3, 10);
    shop.exec(QStringLiteral("insert into order_detail (order_id, barcode, amount, subtotal) values ('1', '6901234567892', 4, 20)"));
    shop.exec(QStringLiteral("update order_detail set goods_id=:g where barcode='6901234567892'"), {{QStringLiteral("g"), id}});
    QCOMPARE(shop.scalar(QStringLiteral("select amount from goods")).toDouble(), 10.0);
    QCOMPARE(shop.scalar(QStringLiteral("select sold from goods")).toDouble(), 0.0);
}

void TestStore::salesCountFollowsOrders()
{
    TestShop shop;
    // sales_count must follow orderlist through inserts, updates and deletes, counting orders
    // whose total_money is above 0.
    auto count = [&] { return shop.scalar(QStringLiteral("select sales_count from order_stats")).toInt(); };
    QCOMPARE(count(), 0);
    // Of 5, -3, NULL and 0.01 only 5 and 0.01 count; setting orders 2 and 3 to 7 gives 4, zeroing
    // order 1 gives 3, and deleting orders 2 and 4 leaves only order 3.
    shop.exec(QStringLiteral("insert into orderlist (order_id, total_money) values ('1', 5), ('2', -3), ('3', NULL), ('4', 0.01)"));
    QCOMPARE(count(), 2);  // refunds, empty and zero orders are no sales
    shop.exec(QStringLiteral("update orderlist set total_money=7 where order_id in ('2', '3')"));
    QCOMPARE(count(), 4);
    shop.exec(QStringLiteral("update orderlist set total_money=0 where order_id='1'"));
    QCOMPARE(count(), 3);
    shop.exec(QStringLiteral("delete from orderlist where order_id in ('2', '4')"));
    QCOMPARE(count(), 1);
    QCOMPARE(count(), shop.scalar(QStringLiteral("select count(*) from orderlist where total_money>0")).toInt());
}

void TestStore::cardNumbersAreUniqueWithoutCase()
{
    TestShop shop;
    shop.exec(QStringLiteral("insert into member (card_id) values ('vip01')"));
    // 'VIP01' differs from the existing 'vip01' only in case, so the unique rule refuses it.
    QVERIFY(!shop.store().exec(QStringLiteral("insert into member (card_id) values ('VIP01')")));
    // A lookup with collate nocase finds the one row whatever the case of the search text.
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from member where card_id=:c collate nocase"), {{QStringLiteral("c"), QStringLiteral("Vip01")}}).toInt(), 1);
}

void TestStore::transactionRollsBackUnlessCommitted()
{
    TestShop shop;
    {
        Transaction t(shop.store());
        QVERIFY(t.isActive());
        // The Transaction leaves scope without commit, so the insert is rolled back and the
        // connection is no longer in a transaction.
        shop.exec(QStringLiteral("insert into class (class_name) values ('饮料')"));
    }
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from class")).toInt(), 0);
    QVERIFY(!shop.store().inTransaction());
    {
        Transaction t(shop.store());
        shop.exec(QStringLiteral("insert into class (class_name) values ('饮料')"));
        QVERIFY(t.commit());
    }
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from class")).toInt(), 1);
}

void TestStore::failingStatementLeavesNothing()
{
    TestShop shop;
    const qint64 id = shop.addGoods(QStringLiteral("1"), QStringLiteral("茶"), 5, 3, 10);
    bool good = true;
    {
        Transaction t(shop.store());
        // The && chain stops at the first failing exec, and commit runs only if all three
        // succeeded.
        good = shop.store().exec(QStringLiteral("insert into orderlist (order_id, total_money) values ('61211090507', 5)"))
               && shop.store().exec(QStringLiteral("insert into order_detail (order_id, amount, goods_id) values ('61211090507', 1, :g)"),
                                    {{QStringLiteral("g"), id}})
               && shop.store().exec(QStringLiteral("update no_such_table set x=1"));
        if (good)
            t.commit();
    }
    // Rollback undoes the order, the order line and the stock the trigger took for that line, so
    // the amount is back to 10.
    QVERIFY(!good);
    QVERIFY(shop.store().lastError().contains(QStringLiteral("no_such_table")));
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from orderlist")).toInt(), 0);
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from order_detail")).toInt(), 0);
    QCOMPARE(shop.scalar(QStringLiteral("select amount from goods")).toDouble(), 10.0);
}

void TestStore::twoConnectionsWriteAtOnce()
{
    TestShop shop;
    const QString file = shop.file(QStringLiteral("dat.db"));
    // Two programs, each with its own connection, writing transactions at the same time.
    auto writer = [file](int who) {
        QString error;
        auto s = Store::open(file, &error);
        if (!s)
            return 0;
        int done = 0;
        for (int i = 0; i < 40; ++i) {
            Transaction t(*s);
            // A transaction that fails to begin is skipped and not counted, so the expected 40
            // requires every begin, exec, read and commit to wait out the other writer's lock
            // instead of failing.
            if (!t.isActive())
                continue;
            if (s->exec(QStringLiteral("insert into orderlist (order_id, seller) values (:o, :w)"),
                        {{QStringLiteral("o"), QString::number(who * 1000 + i)}, {QStringLiteral("w"), who}})
                && s->scalar(QStringLiteral("select count(*) from orderlist")).isValid() && t.commit())
                ++done;
        }
        return done;
    };
    // std::launch::async runs each writer on its own thread, so the two sets of transactions
    // overlap in time.
    auto a = std::async(std::launch::async, writer, 1);
    auto b = std::async(std::launch::async, writer, 2);
    QCOMPARE(a.get(), 40);
    QCOMPARE(b.get(), 40);
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from orderlist")).toInt(), 80);
}

void TestStore::backupIsAConsistentCopy()
{
    TestShop shop;
    shop.addGoods(QStringLiteral("1"), QStringLiteral("茶"), 5);
    const QString target = shop.file(QStringLiteral("copy.db"));
    QString error;
    // backupTo writes a copy that must open with the same key, hold the same rows and pass the
    // integrity check.
    QVERIFY2(shop.store().backupTo(target, &error), qPrintable(error));
    auto copy = Store::open(target, &error);
    QVERIFY2(copy, qPrintable(error));
    QCOMPARE(copy->scalar(QStringLiteral("select name from goods")).toString(), QStringLiteral("茶"));
    QCOMPARE(copy->integrityCheck(), QStringList{QStringLiteral("ok")});
    // No file named after the target plus .part may be left behind once the copy is done.
    QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
}

void TestStore::checkTablesAndIntegrity()
{
    TestShop shop;
    // checkTables is true only when every named table exists; one missing name makes it false.
    QVERIFY(shop.store().checkTables({QStringLiteral("shop_info"), QStringLiteral("seller"), QStringLiteral("setting"),
                                      QStringLiteral("discount"), QStringLiteral("disrate")}));
    QVERIFY(!shop.store().checkTables({QStringLiteral("seller"), QStringLiteral("nope")}));
    QCOMPARE(shop.store().integrityCheck(), QStringList{QStringLiteral("ok")});
}

void TestStore::programStore()
{
    TestShop shop;  // sets ZAZUVI_HOME
    QString error;
    // openForBackOffice finds the store through the environment TestShop sets, without a path.
    auto s = ShopStore::openForBackOffice(&error);
    QVERIFY2(s, qPrintable(error));
    // shopIdentifier gives an empty string both for the initial shopid and for the value 'utf8',
    // and returns 'A-01' as stored.
    QCOMPARE(ShopStore::shopIdentifier(*s), QString());
    s->exec(QStringLiteral("update shop_info set shopid='utf8'"));
    QCOMPARE(ShopStore::shopIdentifier(*s), QString());
    s->exec(QStringLiteral("update shop_info set shopid='A-01'"));
    QCOMPARE(ShopStore::shopIdentifier(*s), QStringLiteral("A-01"));
    s->exec(QStringLiteral("drop table disrate"));
    // Without disrate the back-office open fails with TablesError, while ShopStore::open still
    // succeeds.
    QVERIFY(!ShopStore::openForBackOffice(&error));
    QCOMPARE(error, ShopStore::TablesError);
    QVERIFY(ShopStore::open(&error));
}

// A store made before order_detail(barcode) was indexed gets the index when the back
// office opens it, but not while another program holds the write lock.
void TestStore::olderStoreGetsLaterIndexes()
{
    TestShop shop;
    const QString has = QStringLiteral("select count(*) from sqlite_master where name='order_detail_barcode'");
    QVERIFY(shop.store().exec(QStringLiteral("drop index order_detail_barcode")));
    QVERIFY(shop.store().exec(QStringLiteral("insert into order_detail(order_id,barcode,amount) values('1','690',1)")));

    // begin immediate takes the write lock on the test's own connection, so the back office cannot
    // add the index now, yet its open must still succeed.
    QVERIFY(shop.store().exec(QStringLiteral("begin immediate")));
    QString error;
    auto busy = ShopStore::openForBackOffice(&error);
    QVERIFY2(busy, qPrintable(error));
    QCOMPARE(busy->scalar(has).toInt(), 0);
    QVERIFY(shop.store().exec(QStringLiteral("commit")));
    // The lock is released and the busy connection closed before the second open, which then adds
    // the index.
    busy.reset();

    auto s = ShopStore::openForBackOffice(&error);
    QVERIFY2(s, qPrintable(error));
    QCOMPARE(s->scalar(has).toInt(), 1);
    // The back-office connection ends with the same cache_size as the test's own connection.
    QCOMPARE(s->scalar(QStringLiteral("pragma cache_size")), shop.store().scalar(QStringLiteral("pragma cache_size")));
    const Rows plan = s->select(QStringLiteral("explain query plan select 1 from order_detail where barcode='690'"));
    // The last column of the plan's last row names the index, so the lookup by barcode uses it.
    QVERIFY(plan.rows.last().last().toString().contains(QStringLiteral("order_detail_barcode")));
    // With the index already present, addLaterIndexes returns 0.
    QCOMPARE(ShopStore::addLaterIndexes(*s), 0);
}

QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
