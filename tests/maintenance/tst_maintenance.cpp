// Store maintenance: backups are consistent snapshots (also while the till writes),
// restores accept only sound backups of a shop store and reach a till that has the store
// open, initialisation backs up first and clears in one transaction, and the autostart
// entry comes and goes.

#include "autostart.h"
#include "maintenance.h"
#include "scramble.h"
#include "testshop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <future>

using namespace Qt::StringLiterals;

namespace {
// Inserts one order header and one detail line under the same order id. Callers that wrap it in a
// transaction get both rows or neither, which is what the count comparison in
// backupWhileTillWrites relies on.
void addSale(Store &store, const QString &orderId)
{
    store.exec(u"insert into orderlist(order_id, total_money, order_date) values(:o, 10, '2026-03-14 10:00:00')"_s,
               {{u"o"_s, orderId}});
    store.exec(u"insert into order_detail(order_id, barcode, amount, subtotal) values(:o, '1', 1, 10)"_s,
               {{u"o"_s, orderId}});
}

// Truncates before writing, so the file holds exactly these bytes afterwards. An empty array
// leaves a zero-length file, as the "empty" restore case needs.
void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Joins the goods names in goods_id order into one comma-separated string, so a single comparison
// checks both the content and the order of the table.
QString goodsNames(Store &store)
{
    return store.scalar(u"select group_concat(name) from (select name from goods order by goods_id)"_s).toString();
}
}  // namespace

// Every slot builds its own TestShop, so no state carries over from one test to the next.
class TestMaintenance : public QObject {
    Q_OBJECT
private slots:
    void backupWhileTillWrites();
    void backupReplacesAndRefusesTheStore();
    void restoreRefusesBadFiles_data();
    void restoreRefusesBadFiles();
    void restoreReachesOpenTill();
    void initialiseMembersOnly();
    void initialiseEverythingAndTwiceADay();
    void initialiseStopsWhenBackupFails();
    void initialiseFailureClearsNothing();
    void execArgument_data();
    void execArgument();
    void autostartEntry();
};

// The backup runs while a second connection keeps committing sales. The copy must then be sound
// and hold only whole sales. The till must also keep committing after the backup returns, so the
// backup cannot have held the store for the rest of the run.
void TestMaintenance::backupWhileTillWrites()
{
    TestShop shop;
    // Both flags are shared with the till thread, so they are atomics.
    std::atomic<bool> stop = false;
    std::atomic<int> written = 0;
    // The till: its own connection, recording sales of two rows each, one after another.
    auto till = std::async(std::launch::async, [&shop, &stop, &written] {
        auto s = shop.openAnother();
        // The 100000 cap bounds the loop. A future from std::async waits for its thread when
        // destroyed, so the test still ends if a check returns before stop is set.
        while (!stop && written < 100000) {
            Transaction t(*s);
            // The id is written + 1 and written grows only on a successful commit. A failed commit
            // therefore retries the same id, and committed ids run 1, 2, 3 without gaps.
            addSale(*s, QString::number(written + 1));
            if (t.commit())
                ++written;
            // The pause leaves room between transactions for the backup to get in.
            QThread::msleep(1);
        }
    });
    // Waits for at least 20 committed sales, so the backup copies a store that already has data.
    QTRY_VERIFY_WITH_TIMEOUT(written >= 20, 60000);
    const QString target = shop.file(u"hand.nBAK"_s);
    QString error;
    QCOMPARE(Maintenance::backup(shop.store(), target, &error), Maintenance::Result::Done);
    // The count is taken after backup() has returned, and more than 5 further commits are required
    // after it.
    const int before = written;
    QTRY_VERIFY_WITH_TIMEOUT(written > before + 5, 60000);  // the till went on writing
    stop = true;
    // get() waits for the thread to end and rethrows anything it threw.
    till.get();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    auto copy = Store::open(target, &error);
    QVERIFY2(copy, qPrintable(error));
    QCOMPARE(copy->integrityCheck(), QStringList{u"ok"_s});
    // Whole sales only: every order has its line.
    QCOMPARE(copy->scalar(u"select count(*) from orderlist"_s), copy->scalar(u"select count(*) from order_detail"_s));
    // Besides opening cleanly, the copy must pass the same check that restores use.
    QVERIFY(Maintenance::checkBackup(target));
}

// A file that is not a store is overwritten by a good backup. A target that is the live store is
// refused, under either spelling of its path, and the store's bytes stay unchanged. A target in a
// missing folder gives Failed rather than Refused.
void TestMaintenance::backupReplacesAndRefusesTheStore()
{
    TestShop shop;
    shop.addGoods(u"1"_s, u"茶"_s, 5);
    const QString target = shop.file(u"old.nBAK"_s);
    writeFile(target, "not a store");
    QCOMPARE(Maintenance::backup(shop.store(), target), Maintenance::Result::Done);
    QCOMPARE(Maintenance::backupMessage(Maintenance::Result::Done), u"数据库备份成功！"_s);
    QCOMPARE(goodsNames(*Store::open(target, nullptr)), u"茶"_s);

    // This raw snapshot of the store file is compared at the end, to show that the refused
    // attempts wrote nothing into it.
    const QByteArray before = [&] {
        QFile f(shop.file(u"dat.db"_s));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The second path reaches dat.db only through sub/.., so the refusal has to hold for a path
    // that merely resolves to the store.
    for (const QString &self : QStringList{shop.file(u"dat.db"_s), shop.path() + u"sub/../dat.db"_s}) {
        // sub must exist on disk, or sub/.. would not resolve to the shop folder.
        QDir().mkpath(shop.file(u"sub"_s));
        QCOMPARE(Maintenance::backup(shop.store(), self), Maintenance::Result::Refused);
    }
    QCOMPARE(Maintenance::backupMessage(Maintenance::Result::Refused), u"复制备份数据库时发生错误"_s);
    QFile f(shop.file(u"dat.db"_s));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    // A folder that does not exist counts as a failure, not a refusal.
    QCOMPARE(Maintenance::backup(shop.store(), shop.file(u"no/such/folder/x.nBAK"_s)), Maintenance::Result::Failed);
}

void TestMaintenance::restoreRefusesBadFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("garbage") << u"garbage"_s;
    QTest::newRow("empty file") << u"empty"_s;
    QTest::newRow("another key") << u"key"_s;
    QTest::newRow("truncated backup") << u"truncated"_s;
    QTest::newRow("not a shop store") << u"foreign"_s;
    QTest::newRow("missing") << u"missing"_s;
    QTest::newRow("the store itself") << u"self"_s;
}

// Every kind must be refused with an error text and the fixed message. Afterwards the store must
// keep its goods and pass the integrity check, and so must a freshly opened second connection.
void TestMaintenance::restoreRefusesBadFiles()
{
    QFETCH(QString, kind);
    TestShop shop;
    {
        Transaction t(shop.store());
        // All 300 goods go in under one transaction, and before is read only after it commits.
        for (int i = 0; i < 300; ++i)
            shop.addGoods(QString::number(i), u"商品%1"_s.arg(i), 5);
        QVERIFY(t.commit());
    }
    const QString before = goodsNames(shop.store());
    QString file = shop.file(u"bad.nBAK"_s);
    if (kind == u"garbage"_s) {
        writeFile(file, QByteArray(8192, 'x'));
    } else if (kind == u"empty"_s) {
        writeFile(file, {});
    } else if (kind == u"key"_s) {
        // A well-formed shop schema under a different key, so it is only unreadable with the
        // shop's key.
        auto other = Store::openWithKey(file, "another key", nullptr, false);
        QVERIFY(other && other->execScript(storeSchemaSql()));
    } else if (kind == u"truncated"_s) {
        // A genuine backup, cut to half its size.
        QVERIFY(shop.store().backupTo(file, nullptr));
        QFile f(file);
        QVERIFY(f.resize(f.size() / 2));
    } else if (kind == u"foreign"_s) {
        // The right key but only an unrelated table, so it opens but is not a shop store.
        auto other = Store::openWithKey(file, storeKey(), nullptr, false);
        QVERIFY(other && other->exec(u"create table notes(t text)"_s));
    } else if (kind == u"missing"_s) {
        // Nothing is ever written at this name.
        file = shop.file(u"none.nBAK"_s);
    } else {
        // The remaining kind, "self", offers the live store file as the backup.
        file = shop.file(u"dat.db"_s);
    }
    QString error;
    const auto r = Maintenance::restore(shop.store(), file, &error);
    QCOMPARE(r, Maintenance::Result::Refused);
    QVERIFY(!error.isEmpty());
    QCOMPARE(Maintenance::restoreMessage(r), u"恢复出错，请重新尝试操作！"_s);
    QCOMPARE(goodsNames(shop.store()), before);
    QCOMPARE(shop.store().integrityCheck(), QStringList{u"ok"_s});
    // The second connection shows that the refusal left the file itself unchanged, not only the
    // first connection's view of it.
    QCOMPARE(goodsNames(*shop.openAnother()), before);
}

// The backup holds one good and one sale. The store is then refilled with 200 goods, so it grows
// beyond the backup. A second connection opened before the restore must see the restored content
// and keep writing into it.
void TestMaintenance::restoreReachesOpenTill()
{
    TestShop shop;
    shop.addGoods(u"1"_s, u"旧茶"_s, 5);
    addSale(shop.store(), u"A1"_s);
    // Creates the backup folder so the backup into it can succeed.
    Maintenance::ensureBackupFolder(shop.path());
    const QString file = QDir(Maintenance::backupFolder(shop.path())).filePath(u"x.nBAK"_s);
    QCOMPARE(Maintenance::backup(shop.store(), file), Maintenance::Result::Done);

    shop.exec(u"delete from goods"_s);
    {
        Transaction t(shop.store());
        for (int i = 0; i < 200; ++i)  // the store grows past the backup's size
            shop.addGoods(QString::number(i), u"新货%1"_s.arg(i), 5);
        QVERIFY(t.commit());
    }
    auto till = shop.openAnother();
    // Confirms that the till sees the grown store before the restore.
    QCOMPARE(till->scalar(u"select count(*) from goods"_s).toInt(), 200);

    QString error;
    QCOMPARE(Maintenance::restore(shop.store(), file, &error), Maintenance::Result::Done);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(Maintenance::restoreMessage(Maintenance::Result::Done), u"数据库恢复成功！"_s);
    QCOMPARE(goodsNames(shop.store()), u"旧茶"_s);
    QCOMPARE(goodsNames(*till), u"旧茶"_s);
    // The till goes on selling into the restored store.
    addSale(*till, u"A2"_s);
    // A1 comes from the backup, and A2 was written by the till after the restore.
    QCOMPARE(shop.scalar(u"select group_concat(order_id) from orderlist"_s).toString(), u"A1,A2"_s);
    QCOMPARE(shop.store().integrityCheck(), QStringList{u"ok"_s});
}

// The backup folder is absent at first, and initialise must create it. Only member is cleared.
// Goods, orders, order lines and discount keep their rows, and the dated copy still holds both
// members.
void TestMaintenance::initialiseMembersOnly()
{
    TestShop shop;
    shop.addGoods(u"1"_s, u"茶"_s, 5);
    addSale(shop.store(), u"A1"_s);
    shop.exec(u"insert into member(card_id) values('M1'), ('M2')"_s);
    shop.exec(u"insert into discount values(100, 95)"_s);
    QVERIFY(!QFileInfo::exists(Maintenance::backupFolder(shop.path())));  // made when missing

    // The date is passed in, which fixes the copy's name. For 2026-03-14 the copy is
    // 2026-03-14.sBak in the backup folder under the shop path.
    const auto out = Maintenance::initialise(shop.store(), shop.path(), Maintenance::Members, QDate(2026, 3, 14));
    QCOMPARE(out.status, Maintenance::InitOutcome::Done);
    QCOMPARE(out.messages, QStringList{u"所有会员数据已清空"_s});
    QCOMPARE(shop.scalar(u"select count(*) from member"_s).toInt(), 0);
    QCOMPARE(goodsNames(shop.store()), u"茶"_s);
    QCOMPARE(shop.scalar(u"select count(*) from orderlist"_s).toInt(), 1);
    QCOMPARE(shop.scalar(u"select count(*) from order_detail"_s).toInt(), 1);
    QCOMPARE(shop.scalar(u"select count(*) from discount"_s).toInt(), 1);

    const QString copy = shop.path() + u"数据库备份/2026-03-14.sBak"_s;
    QCOMPARE(out.backupFile, copy);
    auto old = Store::open(copy, nullptr);
    QVERIFY(old);
    QCOMPARE(old->scalar(u"select count(*) from member"_s).toInt(), 2);
}

// Two initialisations run on the same day, first goods only and then every box. The second must
// clear all six groups, report them in a fixed order and leave disrate, sales, seller and
// order_stats untouched. Its copy replaces the first day's copy.
void TestMaintenance::initialiseEverythingAndTwiceADay()
{
    TestShop shop;
    shop.addGoods(u"1"_s, u"茶"_s, 5);
    addSale(shop.store(), u"A1"_s);
    shop.exec(u"insert into member(card_id) values('M1')"_s);
    shop.exec(u"insert into class values('饮料', 1)"_s);
    shop.exec(u"insert into discount values(100, 95)"_s);
    shop.exec(u"insert into goodschange(barcode, amount) values('1', 3)"_s);
    shop.exec(u"insert into disrate values('金卡', 90)"_s);
    shop.exec(u"insert into sales(sales_no, sales_name, amount) values('01', '小王', 88)"_s);

    const QDate day(2026, 3, 14);
    auto out = Maintenance::initialise(shop.store(), shop.path(), Maintenance::Goods, day);
    QCOMPARE(out.status, Maintenance::InitOutcome::Done);
    // ORs the flag of every box that clearBoxes lists, so "all" follows the boxes the code
    // actually offers.
    unsigned all = 0;
    for (const auto &box : Maintenance::clearBoxes())
        all |= box.first;
    out = Maintenance::initialise(shop.store(), shop.path(), all, day);
    QCOMPARE(out.status, Maintenance::InitOutcome::Done);
    QCOMPARE(out.messages, (QStringList{u"所有销售数据已清空"_s, u"所有商品数据已清空"_s, u"所有商品类别已清空"_s,
                                        u"所有会员数据已清空"_s, u"折扣设置信息已清空"_s, u"库存异动信息已清空"_s}));
    for (const QString &t : {u"orderlist"_s, u"order_detail"_s, u"goods"_s, u"class"_s, u"member"_s, u"discount"_s,
                             u"goodschange"_s})
        QCOMPARE(shop.scalar(u"select count(*) from "_s + t).toInt(), 0);
    // What initialisation never touches.
    QCOMPARE(shop.scalar(u"select count(*) from disrate"_s).toInt(), 1);
    QCOMPARE(shop.scalar(u"select amount from sales"_s).toDouble(), 88.0);
    // seller keeps its two rows even though this test inserted none.
    QCOMPARE(shop.scalar(u"select count(*) from seller"_s).toInt(), 2);
    QCOMPARE(shop.scalar(u"select sales_count from order_stats"_s).toInt(), 0);
    // The second copy of the day replaced the first: it has no goods, but still the sale.
    auto copy = Store::open(Maintenance::initBackupFile(shop.path(), day), nullptr);
    QVERIFY(copy);
    QCOMPARE(copy->scalar(u"select count(*) from goods"_s).toInt(), 0);
    QCOMPARE(copy->scalar(u"select count(*) from orderlist"_s).toInt(), 1);
}

// A plain file sits where the backup folder belongs, so the folder cannot be made. initialise must
// report BackupFailed and clear nothing.
void TestMaintenance::initialiseStopsWhenBackupFails()
{
    TestShop shop;
    shop.exec(u"insert into member(card_id) values('M1')"_s);
    writeFile(Maintenance::backupFolder(shop.path()), "a file where the folder should be");
    const auto out = Maintenance::initialise(shop.store(), shop.path(), Maintenance::Members, QDate(2026, 3, 14));
    QCOMPARE(out.status, Maintenance::InitOutcome::BackupFailed);
    QVERIFY(!out.error.isEmpty());
    QCOMPARE(shop.scalar(u"select count(*) from member"_s).toInt(), 1);
}

// Sales are cleared first, and then the trigger aborts the member delete. The whole clear must
// roll back, with no messages and no transaction left open.
void TestMaintenance::initialiseFailureClearsNothing()
{
    TestShop shop;
    addSale(shop.store(), u"A1"_s);
    shop.exec(u"insert into member(card_id) values('M1')"_s);
    // The raise text is expected to come back in out.error.
    shop.exec(u"create trigger keep before delete on member begin select raise(abort, 'locked member'); end"_s);
    const auto out = Maintenance::initialise(shop.store(), shop.path(), Maintenance::Sales | Maintenance::Members,
                                             QDate(2026, 3, 14));
    QCOMPARE(out.status, Maintenance::InitOutcome::Failed);
    QVERIFY(out.error.contains(u"locked member"_s));
    QVERIFY(out.messages.isEmpty());
    QCOMPARE(shop.scalar(u"select count(*) from orderlist"_s).toInt(), 1);  // cleared first, rolled back
    QCOMPARE(shop.scalar(u"select count(*) from member"_s).toInt(), 1);
    QVERIFY(!shop.store().inTransaction());
}

void TestMaintenance::execArgument_data()
{
    QTest::addColumn<QString>("arg");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << u"/opt/shop/launcher"_s << u"\"/opt/shop/launcher\""_s;
    QTest::newRow("space and Chinese") << u"/home/店/my shop/launcher"_s << u"\"/home/店/my shop/launcher\""_s;
    QTest::newRow("dollar, quote, percent") << u"/a$b\"c%d"_s << u"\"/a\\\\$b\\\\\"c%%d\""_s;
    QTest::newRow("backslash") << u"/a\\b"_s << u"\"/a\\\\\\\\b\""_s;
}

void TestMaintenance::execArgument()
{
    QFETCH(QString, arg);
    QFETCH(QString, quoted);
    QCOMPARE(Autostart::execArgument(arg), quoted);
}

// XDG_CONFIG_HOME points at a temporary folder, so the entry lands there as
// autostart/launcher.desktop. With a data folder, Exec runs the launcher through env with
// ZAZUVI_HOME set. Without one, Exec is just the quoted launcher. Removing an entry that is
// already gone still succeeds.
void TestMaintenance::autostartEntry()
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const QString file = config.path() + u"/autostart/launcher.desktop"_s;
    QCOMPARE(Autostart::entryFile(), file);
    QVERIFY(!Autostart::isInstalled());

    QVERIFY(Autostart::apply(true, u"/opt/my shop/launcher"_s, u"/srv/shop data"_s));
    QVERIFY(Autostart::isInstalled());
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY(text.startsWith(u"[Desktop Entry]\n"_s));
    QVERIFY(text.contains(u"\nType=Application\n"_s));
    QVERIFY2(text.contains(u"\nExec=env \"ZAZUVI_HOME=/srv/shop data\" \"/opt/my shop/launcher\"\n"_s), qPrintable(text));
    f.close();

    QVERIFY(Autostart::apply(true, u"/opt/shop/launcher"_s, QString()));  // rewritten, no data folder
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(f.readAll()).contains(u"\nExec=\"/opt/shop/launcher\"\n"_s));
    f.close();

    QVERIFY(Autostart::apply(false, u"/opt/shop/launcher"_s, QString()));
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(Autostart::apply(false, u"/opt/shop/launcher"_s, QString()));  // already gone: fine
    // Unset here so no later test sees the temporary folder.
    qunsetenv("XDG_CONFIG_HOME");
}

QTEST_GUILESS_MAIN(TestMaintenance)
#include "tst_maintenance.moc"
