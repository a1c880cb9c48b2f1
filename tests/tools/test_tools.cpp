// The command-line tools, run as the shop's technician would: storesh and demoshop.
#include "clock.h"
#include "ini.h"
#include "money.h"
#include "scalecodes.h"
#include "scramble.h"
#include "store.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// Outcome of one tool run. The code stays -1 when the tool is missing, fails to start, times out
// or crashes, so a test that checks for code 0 fails, and err then carries the reason.
struct Run {
    int code = -1;
    QByteArray out, err;
};

// Starts the tool from the folder named by ZAZUVI_BIN and gives it the arguments and standard
// input. It allows 10 s to start and 120 s to finish. Output is read only after the process ends.
Run runTool(const QString &tool, const QStringList &args, const QByteArray &input = {})
{
    Run r;
    const QString bin = qEnvironmentVariable("ZAZUVI_BIN");
    if (bin.isEmpty()) {
        r.err = "ZAZUVI_BIN is not set";
        return r;
    }
    QProcess p;
    p.start(QDir(bin).filePath(tool), args);
    if (!p.waitForStarted(10000)) {
        r.err = "cannot start " + tool.toUtf8();
        return r;
    }
    // An empty input writes nothing, but the channel is still closed below, so a tool that reads
    // standard input sees end of input at once.
    if (!input.isEmpty())
        p.write(input);
    // Without this close, a tool that reads standard input to its end would wait until the 120 s
    // timeout.
    p.closeWriteChannel();
    // On timeout the process is killed. Its partial output is dropped, and err holds only "timed
    // out".
    if (!p.waitForFinished(120000)) {
        p.kill();
        r.err = "timed out";
        return r;
    }
    // A crash gives -1 instead of an exit code, which would mean nothing in that case.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

Run storesh(const QStringList &args, const QByteArray &input = {})
{
    return runTool(QStringLiteral("storesh"), args, input);
}

// Returns null when the folder cannot be opened. It logs the store's error first, so a failing
// QVERIFY(s) leaves the reason in the test log.
std::unique_ptr<Store> openStore(const QString &folder)
{
    QString error;
    auto s = Store::openFolder(folder, &error);
    if (!s)
        qWarning("open %s: %s", qPrintable(folder), qPrintable(error));
    return s;
}

// EAN-13 check: thirteen digits, where the first twelve are weighted 1, 3, 1, 3… and the last
// digit brings the sum up to a multiple of ten. For example, 690000000000 sums to 6·1 + 9·3 = 33,
// so its check digit is 7 and 6900000000007 is valid.
bool validEan13(const QString &code)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{13}$"));
    if (!digits.match(code).hasMatch())
        return false;
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += code.at(i).digitValue() * (i % 2 ? 3 : 1);
    // The outer % 10 turns a sum that is already a multiple of ten into check digit 0 rather than
    // 10.
    return (10 - sum % 10) % 10 == code.at(12).digitValue();
}

// Every table's rows in a fixed order, as text: two stores with equal dumps hold equal data.
QString dumpStore(Store &s)
{
    QString out;
    // Tables are taken in name order and rows in rowid order, so the same data always gives the
    // same text.
    const Rows tables = s.select(QStringLiteral("select name from sqlite_master where type='table' order by name"));
    for (const auto &t : tables.rows) {
        const QString name = t.at(0).toString();
        // The name is quoted as an identifier, since it comes from the schema and not from a
        // literal.
        const Rows r = s.select(QStringLiteral("select * from \"%1\" order by rowid").arg(name));
        // A header per table lists the column names, so a change of columns also changes the dump.
        out += QStringLiteral("[%1] %2\n").arg(name, r.columns.join(QLatin1Char(',')));
        for (const auto &row : r.rows) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            out += cells.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
    }
    return out;
}

// Options for the shared demo shop. The tests below derive their expected counts from them: 300
// goods, 80 members, 30 × 40 = 1200 orders. The seed fixes the random choices.
const QStringList SmallShop = {QStringLiteral("--goods"), QStringLiteral("300"), QStringLiteral("--members"),
                               QStringLiteral("80"),      QStringLiteral("--days"),  QStringLiteral("30"),
                               QStringLiteral("--orders-per-day"), QStringLiteral("40"), QStringLiteral("--seed"),
                               QStringLiteral("11"),      QStringLiteral("--today"), QStringLiteral("2024-03-02")};
// This must be the same day as the --today value in SmallShop. Order days are checked against the
// 30 days before it.
const QDate SmallToday(2024, 3, 2);

} // namespace

// QtTest runs the private slots in the order they are declared. initTestCase builds one demo shop
// that all demo… tests read through m_store. A test that writes to it must undo the change, or
// later checks see the extra rows.
class TestTools : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void createRefusesExistingStore();
    void sqlAsText_data();
    void sqlAsText();
    void sqlAsJson();
    void sqlErrors_data();
    void sqlErrors();
    void failedScriptRollsBackItsTransaction();
    void check();

    void demoStoreIsSound();
    void demoOrdersAddUp();
    void demoStockFollowsSales();
    void demoCodesAndNumbers();
    void demoMembersAndStaff();
    void demoFolder();
    void demoIsDeterministic();
    void demoRefusesExistingStore();
    void demoBadOptions_data();
    void demoBadOptions();

private:
    // Holds every folder the tools make here. It is removed with the test object.
    QTemporaryDir m_dir;
    QString m_shop;  // the small demo shop, made once
    // Stays open across all the demo tests, including while demoshop is run again on the same
    // folder.
    std::unique_ptr<Store> m_store;
};

// A failure here skips every test, since the demo tests all rely on m_shop and m_store.
void TestTools::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(!qEnvironmentVariable("ZAZUVI_BIN").isEmpty(), "ZAZUVI_BIN must name the folder of the tools");
    // The trailing slash matters: demoFolder builds file paths as m_shop + name and checks device
    // paths with startsWith(m_shop).
    m_shop = m_dir.filePath(QStringLiteral("demo")) + QLatin1Char('/');
    // The target folder comes first, then the options.
    const Run r = runTool(QStringLiteral("demoshop"), QStringList{m_shop} + SmallShop);
    QVERIFY2(r.code == 0, r.err.constData());
    m_store = openStore(m_shop);
    QVERIFY(m_store);
}

// ---- storesh ----

void TestTools::createRefusesExistingStore()
{
    // Neither folder exists yet, so success shows that --create makes the missing folders.
    const QString folder = m_dir.filePath(QStringLiteral("created/sub"));
    Run r = storesh({QStringLiteral("--create"), folder});
    QVERIFY2(r.code == 0, r.err.constData());
    {
        auto s = openStore(folder);
        QVERIFY(s);
        // A newly created store holds two users.
        QCOMPARE(s->scalar(QStringLiteral("select count(*) from seller")).toInt(), 2);
        // This marker row shows later whether the refused second --create left the store alone.
        QVERIFY(s->exec(QStringLiteral("insert into class(class_name) values('keep me')")));
    }
    // Creating again over an existing store must fail with a message about it existing, and the
    // marker row must survive.
    r = storesh({QStringLiteral("--create"), folder});
    QVERIFY(r.code != 0);
    QVERIFY(r.err.contains("exists"));
    auto s = openStore(folder);
    QVERIFY(s);
    QCOMPARE(s->scalar(QStringLiteral("select class_name from class")).toString(), QStringLiteral("keep me"));
}

// Each row gives the arguments after the folder, the standard input, and the exact expected
// standard output. Text output is a header line of column names, then one line per row, with
// tab-separated cells.
void TestTools::sqlAsText_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    // The users are listed with the highest admin value first, as the ORDER BY in usersSql asks.
    const QByteArray users = "seller\tadmin\n店长\t2\n收银员\t0\n";
    const QString usersSql = QStringLiteral("select seller, admin from seller order by admin desc");
    QTest::newRow("argument") << QStringList{usersSql} << QByteArray() << users;
    // The same statement read from standard input instead, ended by a semicolon.
    QTest::newRow("standard input") << QStringList{} << (usersSql + QStringLiteral(";\n")).toUtf8() << users;
    // Separate arguments are joined into one statement: "select" and "1 as one" give "select 1 as
    // one".
    QTest::newRow("words joined") << QStringList{QStringLiteral("select"), QStringLiteral("1 as one")}
                                  << QByteArray() << QByteArray("one\n1\n");
    // Null prints as an empty cell. A tab, a line break and a backslash inside a value print as
    // \t, \n and \\, so each row stays one line with a fixed cell count.
    QTest::newRow("null, real, tab, line break, backslash")
        << QStringList{QStringLiteral("select null as n, 2.5 as p, 'a'||char(9)||'b'||char(10)||'c\\d' as t")}
        << QByteArray() << QByteArray("n\tp\tt\n\t2.5\ta\\tb\\nc\\\\d\n");
    // A query without rows still prints its header.
    QTest::newRow("no rows keeps the header")
        << QStringList{QStringLiteral("select class_name from class where 0")} << QByteArray()
        << QByteArray("class_name\n");
    // The comment line is skipped and the insert prints nothing. Each select prints its own header
    // before its rows.
    QTest::newRow("several statements, comments")
        << QStringList{} << QByteArray("-- a note\ninsert into class(class_name) values('饮料');\n"
                                       "select class_name from class; select count(*) as n from class;")
        << QByteArray("class_name\n饮料\nn\n1\n");
}

// Each row gets a fresh store, so the insert in one row cannot change what another row sees.
void TestTools::sqlAsText()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    // Store::create takes the file path, while storesh is given the folder holding dat.db.
    QVERIFY(Store::create(dir.filePath(QStringLiteral("dat.db")), nullptr));
    const Run r = storesh(QStringList{dir.path()} + args, input);
    QVERIFY2(r.code == 0, r.err.constData());
    QCOMPARE(r.out, expected);
}

// --json prints an array with one object per row, keyed by column name. Null stays JSON null, and
// integers and reals keep their types.
void TestTools::sqlAsJson()
{
    QTemporaryDir dir;
    QVERIFY(Store::create(dir.filePath(QStringLiteral("dat.db")), nullptr));
    const Run r = storesh({QStringLiteral("--json"), dir.path(),
                           QStringLiteral("select seller, admin, null as nothing, 1.25 as r from seller order by admin desc")});
    QVERIFY2(r.code == 0, r.err.constData());
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out, &pe);
    QVERIFY2(pe.error == QJsonParseError::NoError, qPrintable(pe.errorString()));
    QVERIFY(doc.isArray());
    const QJsonArray a = doc.array();
    QCOMPARE(a.size(), 2);
    const QJsonObject first = a.at(0).toObject();
    QCOMPARE(first.value(QStringLiteral("seller")).toString(), QStringLiteral("店长"));
    QCOMPARE(first.value(QStringLiteral("admin")).toInteger(), 2);
    QVERIFY(first.value(QStringLiteral("nothing")).isNull());
    QCOMPARE(first.value(QStringLiteral("r")).toDouble(), 1.25);
    QCOMPARE(a.at(1).toObject().value(QStringLiteral("seller")).toString(), QStringLiteral("收银员"));

    // A query without rows must still exit 0 and parse to an array of size zero.
    const Run empty = storesh({QStringLiteral("--json"), dir.path(), QStringLiteral("select * from goods")});
    QCOMPARE(empty.code, 0);
    QCOMPARE(QJsonDocument::fromJson(empty.out).array().size(), 0);
}

// Besides the kinds named below, "usage" means no folder is passed at all: the arguments are used
// as they stand.
void TestTools::sqlErrors_data()
{
    QTest::addColumn<QString>("what");  // store: a fresh store; none: no dat.db; garbage: not a store
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("errorText");
    QTest::newRow("syntax") << "store" << QStringList{QStringLiteral("selec 1")} << QByteArray("syntax error");
    QTest::newRow("unknown table") << "store" << QStringList{QStringLiteral("select * from nosuch")}
                                   << QByteArray("no such table");
    // The error names the failing statement's number, so a long script can be traced. The first
    // statement's result is printed before the failure, which is why sqlErrors allows output for
    // this row.
    QTest::newRow("second statement") << "store" << QStringList{QStringLiteral("select 1; select * from nosuch")}
                                      << QByteArray("statement 2");
    QTest::newRow("no store") << "none" << QStringList{QStringLiteral("select 1")} << QByteArray("数据库文件不存在");
    // 4096 bytes of 'x' lack the SQLite file header, so SQLite refuses the file.
    QTest::newRow("not a store") << "garbage" << QStringList{QStringLiteral("select 1")} << QByteArray("not a database");
    QTest::newRow("no folder") << "usage" << QStringList{} << QByteArray("usage");
    QTest::newRow("unknown option") << "usage" << QStringList{QStringLiteral("--frobnicate")} << QByteArray("unknown option");
}

// Every row also pipes a valid statement to standard input, so each failure has to come from the
// arguments or the folder.
void TestTools::sqlErrors()
{
    QFETCH(QString, what);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, errorText);
    QTemporaryDir dir;
    if (what == QStringLiteral("store"))
        QVERIFY(Store::create(dir.filePath(QStringLiteral("dat.db")), nullptr));
    if (what == QStringLiteral("garbage")) {
        QFile f(dir.filePath(QStringLiteral("dat.db")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    // Usage rows get no folder, so the tool sees only the listed arguments.
    const QStringList full = what == QStringLiteral("usage") ? args : QStringList{dir.path()} + args;
    const Run r = storesh(full, "select 1;");
    QVERIFY(r.code != 0);
    QVERIFY2(r.err.contains(errorText), r.err.constData());
    // Apart from the second-statement row, a failing run prints nothing on standard output.
    if (QByteArray(QTest::currentDataTag()) != "second statement")
        QVERIFY(r.out.isEmpty());
}

// Runs two scripts: one whose failing statement sits between begin and commit, and one that ends
// with a transaction still open. Neither may leave its inserted row behind.
void TestTools::failedScriptRollsBackItsTransaction()
{
    QTemporaryDir dir;
    QVERIFY(Store::create(dir.filePath(QStringLiteral("dat.db")), nullptr));
    Run r = storesh({dir.path()}, "begin; insert into class(class_name) values('half'); update nosuch set x=1; commit;");
    QVERIFY(r.code != 0);
    // A transaction left open at the end is not committed either.
    r = storesh({dir.path()}, "begin; insert into class(class_name) values('open');");
    QVERIFY(r.code != 0);
    // The second script's error text must say that the open transaction was rolled back.
    QVERIFY(r.err.contains("rolled back"));
    auto s = openStore(dir.path());
    QVERIFY(s);
    // A count of zero covers both runs: neither 'half' nor 'open' reached the store.
    QCOMPARE(s->scalar(QStringLiteral("select count(*) from class")).toInt(), 0);
}

// --check prints "ok" and exits 0 on a sound store. It takes either the folder or the store file
// itself. It reports a missing table by name on standard output and fails on a path that does not
// exist.
void TestTools::check()
{
    QTemporaryDir dir;
    QVERIFY(Store::create(dir.filePath(QStringLiteral("dat.db")), nullptr));
    Run r = storesh({QStringLiteral("--check"), dir.path()});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QByteArray("ok\n"));
    // A store file given by name (a backup, say) is checked the same way.
    r = storesh({QStringLiteral("--check"), dir.filePath(QStringLiteral("dat.db"))});
    QCOMPARE(r.out, QByteArray("ok\n"));

    // The table is dropped through storesh's own SQL mode, so the next check finds the store
    // damaged.
    QVERIFY(storesh({dir.path(), QStringLiteral("drop table barcode")}).code == 0);
    r = storesh({QStringLiteral("--check"), dir.path()});
    QVERIFY(r.code != 0);
    QVERIFY2(r.out.contains("barcode"), r.out.constData());

    // "nothing" names no file or folder in the temporary directory.
    r = storesh({QStringLiteral("--check"), dir.filePath(QStringLiteral("nothing"))});
    QVERIFY(r.code != 0);
}

// ---- demoshop ----

void TestTools::demoStoreIsSound()
{
    // The demo shop passes the same check as a new store.
    const Run r = storesh({QStringLiteral("--check"), m_shop});
    QCOMPARE(r.out, QByteArray("ok\n"));
    // Same tables, indexes and trigger as a store made from the schema.
    QTemporaryDir dir;
    auto fresh = Store::create(dir.filePath(QStringLiteral("dat.db")), nullptr);
    QVERIFY(fresh);
    // Comparing type, name, table and SQL text of every schema object shows that demoshop neither
    // adds nor alters tables, indexes or triggers.
    const QString schemaSql = QStringLiteral("select type, name, tbl_name, sql from sqlite_master order by type, name");
    QCOMPARE(m_store->select(schemaSql).rows, fresh->select(schemaSql).rows);
    // ... and the stock trigger still works.
    const qint64 id = m_store->scalar(QStringLiteral("select min(goods_id) from goods")).toLongLong();
    const double before = m_store->scalar(QStringLiteral("select amount from goods where goods_id=:id"), {{QStringLiteral("id"), id}}).toDouble();
    // The test row and the trigger's change are undone by rollback. Left in place, the
    // order_detail row with order 'x' and no orderlist row would fail demoOrdersAddUp's orphan
    // check.
    Transaction t(*m_store);
    // Selling 2 units must lower the goods' amount by 2 through the trigger, with no code of the
    // test updating goods.
    QVERIFY(m_store->exec(QStringLiteral("insert into order_detail(order_id, barcode, amount, subtotal, goods_id) values('x', '', 2, 1, :id)"),
                          {{QStringLiteral("id"), id}}));
    QCOMPARE(m_store->scalar(QStringLiteral("select amount from goods where goods_id=:id"), {{QStringLiteral("id"), id}}).toDouble(),
             before - 2);
    t.rollback();
}

// Per order, the query yields the line count, the sum of subtotals, cost price × quantity summed,
// and how many lines are wholly positive or wholly negative. The left join gives an order without
// lines a count of 0, which fails the lines > 0 check. SQLite's total() returns 0.0 instead of
// null for no rows.
void TestTools::demoOrdersAddUp()
{
    Store &s = *m_store;
    const int orders = s.scalar(QStringLiteral("select count(*) from orderlist")).toInt();
    // 30 days × 40 orders per day = 1200.
    QCOMPARE(orders, 30 * 40);
    // Lines add up to the order's money; cost is cost price × quantity.
    const Rows r = s.select(QStringLiteral(
        "select o.order_id, o.total_money, o.total_cost, count(d.detail_id), total(d.subtotal), "
        "total(g.costprice * d.amount), sum(d.amount > 0 and d.subtotal > 0), sum(d.amount < 0 and d.subtotal < 0) "
        "from orderlist o left join order_detail d on d.order_id = o.order_id "
        "left join goods g on g.goods_id = d.goods_id group by o.order_id"));
    QCOMPARE(r.size(), orders);
    int refunds = 0;
    for (const auto &row : r.rows) {
        const QString id = row.at(0).toString();
        const double money = row.at(1).toDouble(), cost = row.at(2).toDouble();
        const int lines = row.at(3).toInt();
        QVERIFY2(lines > 0, qPrintable(id));
        // Money must match the lines to 1e-6. Cost is compared more loosely, to 1e-3.
        QVERIFY2(std::abs(money - row.at(4).toDouble()) < 1e-6, qPrintable(id));
        QVERIFY2(std::abs(cost - row.at(5).toDouble()) < 1e-3, qPrintable(id));
        // A refund has negative money, and every one of its lines has negative quantity and
        // subtotal. A sale has all lines positive and positive money and cost.
        if (money < 0) {
            ++refunds;
            QVERIFY2(cost <= 0 && row.at(7).toInt() == lines, qPrintable(id));
        } else {
            QVERIFY2(money > 0 && cost > 0 && row.at(6).toInt() == lines, qPrintable(id));
        }
    }
    QVERIFY(refunds > 0);
    // Some refunds exist, but fewer than one order in twenty: under 1200 / 20 = 60.
    QVERIFY(refunds < orders / 20);
    // No line without its order or its goods; the line keeps the goods' barcode.
    QCOMPARE(s.scalar(QStringLiteral("select count(*) from order_detail d where not exists "
                                     "(select 1 from orderlist o where o.order_id = d.order_id)")).toInt(), 0);
    // IS NOT treats null as a value, so a line whose goods row is missing (null barcode) is
    // counted as well.
    QCOMPARE(s.scalar(QStringLiteral("select count(*) from order_detail d left join goods g on g.goods_id = d.goods_id "
                                     "where g.barcode is not d.barcode")).toInt(), 0);
    // What a refund gives back was sold before, in a sale to the same card.
    QCOMPARE(s.scalar(QStringLiteral(
        "select count(*) from orderlist r join order_detail rd on rd.order_id = r.order_id "
        "where r.total_money < 0 and not exists (select 1 from orderlist o join order_detail od on od.order_id = o.order_id "
        " where o.total_money > 0 and o.card_id = r.card_id and od.goods_id = rd.goods_id "
        " and od.amount = -rd.amount and od.detail_id < rd.detail_id)")).toInt(), 0);
}

// Per goods, the query takes its stock and sold amount, then the summed quantities of its order
// lines, stock changes and stock-ins, and the stock-in count.
void TestTools::demoStockFollowsSales()
{
    Store &s = *m_store;
    const int goods = s.scalar(QStringLiteral("select count(*) from goods")).toInt();
    QCOMPARE(goods, 300);
    // One stock-in per goods item; stock = stock-in − net sales − stock changes; sold = net sales.
    const Rows r = s.select(QStringLiteral(
        "select g.goods_id, g.amount, g.sold, "
        " (select total(amount) from order_detail d where d.goods_id = g.goods_id), "
        " (select total(amount) from goodschange c where c.goods_id = g.goods_id), "
        " (select total(amount) from goodsIn i where i.goods_id = g.goods_id), "
        " (select count(*) from goodsIn i where i.goods_id = g.goods_id) from goods g"));
    QCOMPARE(r.size(), goods);
    int negative = 0;
    for (const auto &row : r.rows) {
        const QString id = row.at(0).toString();
        const double amount = row.at(1).toDouble(), sold = row.at(2).toDouble();
        QCOMPARE(row.at(6).toInt(), 1);
        QVERIFY2(std::abs(sold - row.at(3).toDouble()) < 1e-6, qPrintable(id));
        // Stock + sold + changes must equal stock-in. For example, 50 in, 12 sold net and 3
        // changed leaves 35: 35 + 12 + 3 = 50.
        QVERIFY2(std::abs(amount + sold + row.at(4).toDouble() - row.at(5).toDouble()) < 1e-6, qPrintable(id));
        // Sold is net of refunds but never drops below zero.
        QVERIFY2(sold >= 0, qPrintable(id));
        if (amount < 0)
            ++negative;
    }
    // At most one goods item in twenty may end with negative stock: 300 / 20 = 15.
    QVERIFY(negative <= goods / 20);
    QVERIFY(s.scalar(QStringLiteral("select count(*) from goodschange")).toInt() > 0);
    // The subquery takes the pifa_id of the goods' single stock-in row, checked to be one above.
    // Every goods must lead to a supplier that exists and has a name.
    QVERIFY(s.scalar(QStringLiteral("select count(*) from goods g left join supplier p on p.sup_id = "
                                    "(select pifa_id from goodsIn i where i.goods_id = g.goods_id) where p.sup_name is null"))
                .toInt() == 0);
}

// Barcodes are valid EAN-13 starting with 69 and unique. Goods numbers are unique, non-empty and
// never equal to a barcode. Prices exceed cost, which exceeds zero; a member price, where set,
// lies below the price. hide is 0 or -1.
void TestTools::demoCodesAndNumbers()
{
    Store &s = *m_store;
    const Rows g = s.select(QStringLiteral("select barcode, goods_no, price, price2, costprice, hide, class_name from goods"));
    QSet<QString> barcodes, numbers;
    int memberPrices = 0, retired = 0;
    // The class names are gathered once by a lambda that is called at once, then looked up for
    // every goods row.
    const QSet<QString> classes = [&] {
        QSet<QString> c;
        for (const auto &row : s.select(QStringLiteral("select class_name from class")).rows)
            c << row.at(0).toString();
        return c;
    }();
    for (const auto &row : g.rows) {
        const QString code = row.at(0).toString();
        QVERIFY2(validEan13(code) && code.startsWith(QStringLiteral("69")), qPrintable(code));
        barcodes << code;
        numbers << row.at(1).toString();
        QVERIFY(!row.at(1).toString().isEmpty());
        const double price = row.at(2).toDouble(), price2 = row.at(3).toDouble(), cost = row.at(4).toDouble();
        QVERIFY2(price > 0 && cost > 0 && cost < price, qPrintable(code));
        if (price2 > 0) {
            QVERIFY2(price2 < price, qPrintable(code));
            ++memberPrices;
        }
        if (row.at(5).toInt() == -1)
            ++retired;
        else
            QCOMPARE(row.at(5).toInt(), 0);
        QVERIFY(classes.contains(row.at(6).toString()));
    }
    QCOMPARE(barcodes.size(), g.size());
    QCOMPARE(numbers.size(), g.size());
    QVERIFY(!barcodes.intersects(numbers));  // the till tries the barcode first, then the goods number
    QVERIFY(memberPrices > 0 && memberPrices < g.size());
    // Some goods are retired, but fewer than one in ten: under 300 / 10 = 30.
    QVERIFY(retired > 0 && retired < g.size() / 10);

    // Goods off the scale are found by the label the demo's scale prints.
    const Rows weighed = s.select(QStringLiteral("select goods_no, name from goods where unit='千克' and hide=0 limit 1"));
    QCOMPARE(weighed.size(), 1);
    // The label is "21", the goods number and "01234", followed by the check digit that ScaleCodes
    // computes for that body.
    const QString body = QStringLiteral("21") + weighed.value(0, QStringLiteral("goods_no")).toString()
                         + QStringLiteral("01234");
    const ScaleCodes::Match m = ScaleCodes::resolve(s, body + QString::number(ScaleCodes::checkDigitFor(body)));
    QCOMPARE(int(m.outcome), int(ScaleCodes::Match::Found));
    QCOMPARE(m.goods.value(0, QStringLiteral("name")), weighed.value(0, QStringLiteral("name")));
    // The label's last five digits, 01234, must come back as the amount 12.34.
    QCOMPARE(m.amount->toText(), QStringLiteral("12.34"));

    // Order numbers: unique, made from the order's day and time, in the order of their lines.
    const Rows o = s.select(QStringLiteral("select o.order_id, o.order_date, min(d.detail_id) as first from orderlist o "
                                           "join order_detail d on d.order_id = o.order_id group by o.order_id order by first"));
    QSet<QString> ids;
    QDateTime previous;
    for (const auto &row : o.rows) {
        const QString id = row.at(0).toString();
        const QDate day = QDate::fromString(row.at(1).toString(), QStringLiteral("yyyy-MM-dd"));
        QVERIFY2(day.isValid(), qPrintable(row.at(1).toString()));
        // Each order's day lies in the 30 days before today, and never on today itself.
        QVERIFY(day >= SmallToday.addDays(-30) && day < SmallToday);
        // An order number is 11 characters, and its last six are the time as HHmmss.
        QCOMPARE(id.size(), 11);
        const QTime time = QTime::fromString(id.right(6), QStringLiteral("HHmmss"));
        QVERIFY2(time.isValid(), qPrintable(id));
        const QDateTime at(day, time);
        QCOMPARE(id, orderNumberAt(at));
        // Times strictly rise, so no two orders share a second of the same day.
        QVERIFY2(!previous.isValid() || at > previous, qPrintable(id));
        previous = at;
        ids << id;
    }
    // The set's size equals the order count, so no two orders share a number.
    QCOMPARE(ids.size(), s.scalar(QStringLiteral("select count(*) from orderlist")).toInt());
    // The leap day lies inside the period.
    QVERIFY(s.scalar(QStringLiteral("select count(*) from orderlist where order_date = '2024-02-29'")).toInt() > 0);
}

void TestTools::demoMembersAndStaff()
{
    Store &s = *m_store;
    const Rows m = s.select(QStringLiteral(
        "select m.card_id, m.birthday, m.lunar, m.mtype, m.discount, m.addup, m.exchange, m.buy_times, m.status, "
        "m.enddate, d.mrate from member m left join disrate d on d.mtype = m.mtype"));
    // The member count given by --members.
    QCOMPARE(m.size(), 80);
    // A birthday is a month number followed by 月 and a day number followed by 日.
    static const QRegularExpression birthdayRe(QStringLiteral("^([0-9]{1,2})月([0-9]{1,2})日$"));
    int lunar = 0, solar = 0, invalid = 0, expired = 0;
    QSet<QString> cards;
    QHash<QString, double> addup;
    QHash<QString, int> visits;
    for (const auto &row : m.rows) {
        const QString card = row.at(0).toString();
        cards << card.toLower();
        const QString birthday = row.at(1).toString();
        if (!birthday.isEmpty()) {
            const auto match = birthdayRe.match(birthday);
            QVERIFY2(match.hasMatch(), qPrintable(birthday));
            const int month = match.captured(1).toInt(), day = match.captured(2).toInt();
            QVERIFY(month >= 1 && month <= 12 && day >= 1 && day <= 31);
            // A lunar flag of -1 limits the day to 30, since a lunar month has at most 30 days.
            if (row.at(2).toInt() == -1) {
                ++lunar;
                QVERIFY(day <= 30);
            } else {
                ++solar;
                // A solar birthday must be a real day in a leap year, so the 29th of February
                // passes.
                QVERIFY2(QDate(2024, month, day).isValid(), qPrintable(birthday));
            }
        } else {
            // With no birthday, the lunar flag must be 0.
            QCOMPARE(row.at(2).toInt(), 0);
        }
        // Every member type has a disrate row, and the member's discount equals its rate.
        QVERIFY2(!row.at(10).isNull(), qPrintable(row.at(3).toString()));
        QCOMPARE(row.at(4).toInt(), row.at(10).toInt());
        QVERIFY(row.at(6).toDouble() <= row.at(5).toDouble() + 1e-9);
        // Status is -1 or 0, and 0 is counted as invalid. Both invalid and expired cards must
        // number under 80 / 3 = 26.
        QVERIFY(row.at(8).toInt() == -1 || row.at(8).toInt() == 0);
        invalid += row.at(8).toInt() == 0;
        // Only the date part of enddate is read. A day before today counts as expired.
        expired += QDate::fromString(row.at(9).toString().left(10), QStringLiteral("yyyy-MM-dd")) < SmallToday;
        addup[card] = row.at(5).toDouble();
        visits[card] = row.at(7).toInt();
    }
    // The card numbers were lower-cased before going into the set, so the set's size equal to the
    // row count means no two cards differ only in letter case.
    QCOMPARE(cards.size(), m.size());  // unique, also without regard to case
    QVERIFY(lunar > 0 && solar > 0);
    QVERIFY(invalid > 0 && invalid < m.size() / 3);
    QVERIFY(expired > 0 && expired < m.size() / 3);

    // Points and visits follow the member's orders: a sale earns (money − money without points) / add_rate,
    // a refund takes money / add_rate back; both count a visit.
    const int addRate = s.scalar(QStringLiteral("select add_rate from setting")).toInt();
    QVERIFY(addRate > 0);
    const Rows o = s.select(QStringLiteral(
        "select o.card_id, o.total_money, (select total(d.subtotal) from order_detail d join goods g on g.goods_id = d.goods_id "
        " where d.order_id = o.order_id and g.ifaddup = 0) from orderlist o where o.card_id <> ''"));
    QVERIFY(o.size() > 0);
    QHash<QString, double> points;
    QHash<QString, int> count;
    for (const auto &row : o.rows) {
        const QString card = row.at(0).toString();
        QVERIFY2(addup.contains(card), qPrintable(card));
        const double money = row.at(1).toDouble();
        // Points are kept as money, to 1/10000 (ties to even), like the till does.
        points[card] += Money::fromDouble(money > 0 ? (money - row.at(2).toDouble()) / addRate : money / addRate).toDouble();
        ++count[card];
    }
    for (auto it = addup.constBegin(); it != addup.constEnd(); ++it) {
        // A member without orders must show 0 points and 0 visits, the values QHash::value gives
        // for a missing key.
        QVERIFY2(std::abs(it.value() - points.value(it.key())) < 1e-7, qPrintable(it.key()));
        QCOMPARE(visits.value(it.key()), count.value(it.key()));
    }

    // Cashiers are users; salespersons' totals are their orders' money.
    QCOMPARE(s.scalar(QStringLiteral("select count(*) from orderlist o where not exists "
                                     "(select 1 from seller u where u.seller = o.seller)")).toInt(), 0);
    // A sales_id of -1 means no salesperson. Any other id must exist, and some orders must have
    // none.
    QCOMPARE(s.scalar(QStringLiteral("select count(*) from orderlist o where o.sales_id <> -1 and not exists "
                                     "(select 1 from sales p where p.sales_id = o.sales_id)")).toInt(), 0);
    QVERIFY(s.scalar(QStringLiteral("select count(*) from orderlist where sales_id = -1")).toInt() > 0);
    // A salesperson's amount equals the money of their orders, so refunds lower it.
    for (const auto &row : s.select(QStringLiteral("select p.amount, (select total(total_money) from orderlist o "
                                                   "where o.sales_id = p.sales_id) from sales p")).rows)
        QVERIFY(std::abs(row.at(0).toDouble() - row.at(1).toDouble()) < 1e-6);

    // The schema's two users keep 806; the added ones have scrambled passwords.
    QCOMPARE(s.scalar(QStringLiteral("select count(*) from seller")).toInt(), 4);
    // ShowStr is checked both ways here: applied to the plain text, it gives the stored value of
    // the schema's user; applied to the stored value of an added user, it gives the plain text.
    QCOMPARE(s.scalar(QStringLiteral("select pass from seller where seller='店长'")).toString(), ShowStr(QStringLiteral("806")));
    QCOMPARE(ShowStr(s.scalar(QStringLiteral("select pass from seller where seller='王芳'")).toString()), QStringLiteral("1111"));
    // Of the four users, two have admin 0 and one has admin 2.
    QCOMPARE(s.scalar(QStringLiteral("select count(*) from seller where admin=0")).toInt(), 2);
    QCOMPARE(s.scalar(QStringLiteral("select count(*) from seller where admin=2")).toInt(), 1);

    QVERIFY(!s.scalar(QStringLiteral("select shop_name from shop_info")).toString().isEmpty());
    QCOMPARE(s.scalar(QStringLiteral("select count(*) from shop_info")).toInt(), 1);
    QCOMPARE(s.scalar(QStringLiteral("select count(*) from setting")).toInt(), 1);
    // One to four discount tiers, whose jifen values rise strictly in rowid order.
    const Rows policy = s.select(QStringLiteral("select jifen from discount order by rowid"));
    QVERIFY(policy.size() >= 1 && policy.size() <= 4);
    for (int i = 1; i < policy.size(); ++i)
        QVERIFY(policy.rows.at(i).at(0).toInt() > policy.rows.at(i - 1).at(0).toInt());
}

void TestTools::demoFolder()
{
    // The ini file is read from the demo folder itself.
    const ZazuviIni ini = ZazuviIni::load(m_shop);
    for (const QString &port : {QStringLiteral("LPT1"), QStringLiteral("LPT2"), QStringLiteral("LPT3"),
                                QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3")}) {
        const QString device = ini.portDevice(port);
        // Every port device lies inside the demo folder and is an existing empty file.
        QVERIFY2(device.startsWith(m_shop), qPrintable(device));
        QFileInfo fi(device);
        QVERIFY2(fi.isFile() && fi.size() == 0, qPrintable(device));
    }
    for (const QString &key : {QStringLiteral("search"), QStringLiteral("add"), QStringLiteral("sms")}) {
        const QString v = ini.service(key);
        // The search, add and sms services all point at the local loopback address.
        QVERIFY2(v.contains(QStringLiteral("127.0.0.1")), qPrintable(key + QStringLiteral("=") + v));
    }
    // The pictures and help pages beside the tools, when the build put them there, come along.
    const QDir bin(qEnvironmentVariable("ZAZUVI_BIN"));
    QStringList assets;
    // Paths are kept relative to the tools' folder, so the same path can be looked up under
    // m_shop. A missing img or help folder yields no files and asks for nothing.
    for (const QString &dir : {QStringLiteral("img"), QStringLiteral("help")}) {
        QDirIterator it(bin.filePath(dir), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            assets << bin.relativeFilePath(it.next());
    }
    if (bin.exists(QStringLiteral("bg.bmp")))
        assets << QStringLiteral("bg.bmp");
    // Every asset found beside the tools must also exist in the demo folder.
    for (const QString &file : assets)
        QVERIFY2(QFileInfo::exists(m_shop + file), qPrintable(file));
}

// The same options in a new folder must give the same dump. The size floor keeps two near-empty
// dumps from passing as equal.
void TestTools::demoIsDeterministic()
{
    const QString again = m_dir.filePath(QStringLiteral("again"));
    Run r = runTool(QStringLiteral("demoshop"), QStringList{again} + SmallShop);
    QVERIFY2(r.code == 0, r.err.constData());
    auto second = openStore(again);
    QVERIFY(second);
    const QString dump = dumpStore(*m_store);
    QVERIFY(dump.size() > 10000);
    QCOMPARE(dumpStore(*second), dump);

    QStringList otherSeed = SmallShop;
    // Only the value after --seed changes, from 11 to 12, and the dump must then differ.
    otherSeed[otherSeed.indexOf(QStringLiteral("--seed")) + 1] = QStringLiteral("12");
    const QString other = m_dir.filePath(QStringLiteral("other"));
    r = runTool(QStringLiteral("demoshop"), QStringList{other} + otherSeed);
    QVERIFY2(r.code == 0, r.err.constData());
    auto third = openStore(other);
    QVERIFY(third);
    QVERIFY(dumpStore(*third) != dump);
}

// Running demoshop again into the shared folder must fail, mention that the store exists, and
// leave the order count untouched in the store that is still open.
void TestTools::demoRefusesExistingStore()
{
    const int orders = m_store->scalar(QStringLiteral("select count(*) from orderlist")).toInt();
    const Run r = runTool(QStringLiteral("demoshop"), QStringList{m_shop} + SmallShop);
    QVERIFY(r.code != 0);
    QVERIFY(r.err.contains("exists"));
    QCOMPARE(m_store->scalar(QStringLiteral("select count(*) from orderlist")).toInt(), orders);
}

// Each row gives only the listed options, with no defaults from SmallShop.
void TestTools::demoBadOptions_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("no goods") << QStringList{QStringLiteral("--goods"), QStringLiteral("0")};
    QTest::newRow("not a number") << QStringList{QStringLiteral("--days"), QStringLiteral("many")};
    QTest::newRow("missing value") << QStringList{QStringLiteral("--seed")};
    QTest::newRow("bad day") << QStringList{QStringLiteral("--today"), QStringLiteral("2024-02-30")};
    QTest::newRow("unknown") << QStringList{QStringLiteral("--colour"), QStringLiteral("red")};
    QTest::newRow("negative orders") << QStringList{QStringLiteral("--orders-per-day"), QStringLiteral("-1")};
}

void TestTools::demoBadOptions()
{
    QFETCH(QStringList, options);
    const QString folder = m_dir.filePath(QStringLiteral("bad"));
    const Run r = runTool(QStringLiteral("demoshop"), QStringList{folder} + options);
    // Bad options must give exit code 2 and a usage message.
    QCOMPARE(r.code, 2);
    QVERIFY(r.err.contains("usage"));
    // No row may create the folder. Since all rows share "bad", each one also starts without it.
    QVERIFY(!QFileInfo::exists(folder));
}

// Runs the tests without a GUI. The moc include below is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestTools)
#include "test_tools.moc"
