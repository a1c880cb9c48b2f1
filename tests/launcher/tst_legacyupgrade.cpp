// The legacy store upgrade against real Jet files (tests/fixtures/legacy): every row of
// the small shop, deleted and moved rows, the large shop, damaged files, a store that
// another program holds, and the login window around it.

#include "jetreader.h"
#include "legacyupgrade.h"
#include "login.h"
#include "loginform.h"
#include "msgbox.h"
#include "scramble.h"
#include "testshop.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QtTest>

#include <cstring>

using namespace legacy;

namespace {

// Runs the legacy upgrade on copies of legacy database files, placed as dat.mdb in a TestShop
// folder, and checks the store against the JSON exports kept beside each file. Store rows are read
// as text in each legacy table's column order (targets, storeRows). Exported rows are converted
// the way the upgrade should convert them (keptRows, expectedStoreRow), so row i of the store is
// compared with the i-th kept legacy row. Byte helpers patch the copied file to move, rename or
// damage rows. storeDigest captures the whole store and its schema before and after, showing that
// a failed upgrade changed nothing.
QString fixture(const QString &name)
{
    return QStringLiteral(ZAZUVI_LEGACY_FIXTURES "/") + name;
}

QByteArray readAll(const QString &file)
{
    QFile f(file);
    // A file that cannot be opened reads as empty, which differs from any real file in the
    // comparisons.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &file, const QByteArray &data)
{
    QFile f(file);
    // Returns true only when the file opened and every byte was written; Truncate drops any longer
    // old contents.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

QJsonObject loadJson(const QString &file)
{
    // A missing or malformed file gives an empty object, whose lookups give empty arrays, so the
    // row counts then disagree.
    return QJsonDocument::fromJson(readAll(file)).object();
}

// The store's columns that the copy fills, in the legacy table's column order.
struct Target {
    // The store's table name, which is also the key of that table in the JSON exports and in
    // deleted_rows.
    QString table;
    // A select without an order clause; the helpers append their own order by rowid.
    QString sql;
};

// Twelve tables, built once. Each column list must follow the export's column order, because
// expectedStoreRow converts values by position.
const QList<Target> &targets()
{
    static const QList<Target> t = {
        {QStringLiteral("class"), QStringLiteral("select class_name from class")},
        {QStringLiteral("discount"), QStringLiteral("select jifen, discount_rate from discount")},
        {QStringLiteral("dx"), QStringLiteral("select user, pass from dx")},
        {QStringLiteral("goodschange"),
         QStringLiteral("select barcode, amount, reason, change_date, remark from goodschange")},
        {QStringLiteral("member"),
         QStringLiteral("select card_id, addup, buy_times, exchange, status, fromdate, enddate, discount, name, tel, "
                        "birthday, lunar, addr, email, mtype, remark from member")},
        {QStringLiteral("orderlist"),
         QStringLiteral("select order_id, card_id, total_cost, total_money, seller, order_date, sales_id from orderlist")},
        {QStringLiteral("order_detail"), QStringLiteral("select order_id, barcode, amount, subtotal from order_detail")},
        {QStringLiteral("sales"), QStringLiteral("select sales_id, sales_no, sales_name, amount, remark from sales")},
        {QStringLiteral("seller"), QStringLiteral("select seller, pass, admin from seller")},
        {QStringLiteral("setting"),
         QStringLiteral("select backup_every, autorun, discount_policy, low_warning, backup_times, setupdate, add_rate, "
                        "zeromsg from setting")},
        {QStringLiteral("shop_info"),
         QStringLiteral("select shop_name, tel, addr, print_title, welcome_str, discount, fax, needpsw, viewpsw "
                        "from shop_info")},
        {QStringLiteral("goods"),
         QStringLiteral("select barcode, name, costprice, price, price2, amount, sold, class_name, goods_no, in_date, "
                        "guige, remark, ifdis, ifaddup, hide from goods")},
    };
    return t;
}

QString storeText(const QVariant &v)
{
    // Both an invalid and a null value print as NULL, which is never the text of a present value
    // in the expected rows.
    if (!v.isValid() || v.isNull())
        return QStringLiteral("NULL");
    // %.16g keeps 16 significant digits and drops trailing zeros, so 9.2 prints as 9.2. It also
    // prints 0.1 + 0.2 as 0.3, so this text cannot tell those two values apart.
    if (v.typeId() == QMetaType::Double)
        return QString::asprintf("%.16g", v.toDouble());  // as the legacy export prints doubles
    return v.toString();
}

QStringList storeRow(TestShop &shop, const Target &t, qint64 index)
{
    // Fetches the row at a zero-based position in rowid order; a position past the end gives an
    // empty list.
    const Rows r = shop.store().select(t.sql + QStringLiteral(" order by rowid limit 1 offset :i"),
                                       {{QStringLiteral("i"), index}});
    QStringList out;
    if (r.isEmpty())
        return out;
    for (const QVariant &v : r.rows.first())
        out << storeText(v);
    return out;
}

QList<QStringList> storeRows(TestShop &shop, const Target &t)
{
    QList<QStringList> out;
    // Rowid order is taken as the order of the copy, and each value is converted with storeText.
    for (const QVariantList &row : shop.store().select(t.sql + QStringLiteral(" order by rowid")).rows) {
        QStringList texts;
        for (const QVariant &v : row)
            texts << storeText(v);
        out << texts;
    }
    return out;
}

// What a legacy row (as the export prints it) becomes in the store.
QStringList expectedStoreRow(const QString &table, const QJsonArray &columns, const QJsonArray &row)
{
    QStringList out;
    for (int i = 0; i < columns.size(); ++i) {
        // Each column entry is an array whose element 1 is the legacy type name; the row's values
        // are handled as strings.
        const QString type = columns.at(i).toArray().at(0 + 1).toString();
        const QJsonValue v = row.at(i);
        // Yes becomes -1 and anything else becomes 0: 1 gives -1, while 0 or null gives 0.
        if (type == QStringLiteral("Yes/No"))
            out << (v.toString() == QStringLiteral("1") ? QStringLiteral("-1") : QStringLiteral("0"));
        else if (type == QStringLiteral("Date/Time"))
            out << (v.isNull() ? QStringLiteral("1899-12-30 00:00:00") : v.toString());
        else if (type == QStringLiteral("Long Integer") || type == QStringLiteral("Double"))
            out << (v.isNull() ? QStringLiteral("0") : v.toString());
        else
            out << v.toString();  // text: NULL becomes the empty text
    }
    // Column 8 of member is name, and straight apostrophes in it are expected as U+2019 in the
    // store.
    if (table == QStringLiteral("member"))
        out[8].replace(QLatin1Char('\''), QChar(0x2019));
    // The four legacy seller columns become three: the name, the password through ShowStr, and a
    // single level. The admin flag wins over the shopkeeper flag: flags -1 and -1 give 2, -1 and 0
    // give 1, and neither gives 0.
    if (table == QStringLiteral("seller")) {
        const bool shopkeeper = out.at(2) == QStringLiteral("-1");
        const bool admin = out.at(3) == QStringLiteral("-1");
        out = QStringList{out.at(0), ShowStr(out.at(1)), QString::number(admin ? 2 : shopkeeper ? 1 : 0)};
    }
    // Column 8 of shop_info is viewpsw, which the store keeps through ShowStr like the sellers'
    // passwords.
    if (table == QStringLiteral("shop_info"))
        out[8] = ShowStr(out.at(8));
    return out;
}

// The legacy rows the store keeps: numeric order numbers only, exact duplicates once.
QList<QJsonArray> keptRows(const QString &table, const QJsonArray &rows)
{
    QList<QJsonArray> out;
    // Matches optional blanks and sign around digits with an optional point, or a point followed
    // by digits. So 40305090000, ' -12.5 ' and 12. match, while G1234, - and 1.2.3 do not.
    static const QRegularExpression numeric(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    for (const QJsonValue &v : rows) {
        const QJsonArray row = v.toArray();
        if (table == QStringLiteral("orderlist")) {
            // Only orderlist is filtered. A row with a null or non-numeric order number is
            // dropped, and so is a row equal in every column to one already kept, which keeps the
            // first of each set of duplicates.
            if (row.at(0).isNull() || !numeric.match(row.at(0).toString()).hasMatch() || out.contains(row))
                continue;
        }
        out << row;
    }
    return out;
}

void compareWithExpected(TestShop &shop, const QJsonObject &tables)
{
    for (const Target &t : targets()) {
        const QJsonObject table = tables.value(t.table).toObject();
        const QJsonArray columns = table.value(QStringLiteral("columns")).toArray();
        const QList<QJsonArray> kept = keptRows(t.table, table.value(QStringLiteral("rows")).toArray());
        const QList<QStringList> actual = storeRows(shop, t);
        // Counts are compared first, so a missing or extra row is reported before any difference
        // row by row. Like QFAIL, QCOMPARE here returns only from this helper, and the calling
        // test carries on after a failure.
        QCOMPARE(actual.size(), kept.size());
        for (int i = 0; i < kept.size(); ++i) {
            const QStringList expected = expectedStoreRow(t.table, columns, kept.at(i));
            // The message names the table and the row index and shows both rows joined, so the
            // differing column can be found by eye.
            if (actual.at(i) != expected)
                QFAIL(qPrintable(QStringLiteral("%1 row %2:\n store    %3\n expected %4")
                                     .arg(t.table)
                                     .arg(i)
                                     .arg(actual.at(i).join(QStringLiteral(" | ")),
                                          expected.join(QStringLiteral(" | ")))));
        }
    }
}

QString schemaText(Store &store)
{
    QString out;
    // Every table, index, trigger and view with its SQL, sorted by type and name, so two stores
    // give the same text only when their schemas match.
    for (const QVariantList &row :
         store.select(QStringLiteral("select type, name, tbl_name, sql from sqlite_master order by type, name")).rows)
        out += row.at(0).toString() + QLatin1Char(' ') + row.at(1).toString() + QLatin1Char(' ')
               + row.at(2).toString() + QLatin1Char(' ') + row.at(3).toString() + QLatin1Char('\n');
    return out;
}

// Everything the store holds, as text, to prove that a failed upgrade changed nothing.
QString storeDigest(Store &store)
{
    QString out;
    // select * takes every column, including those the copy does not fill, so a change to any
    // column of these twelve tables shows up.
    for (const QString &t : {QStringLiteral("goods"), QStringLiteral("seller"), QStringLiteral("setting"),
                             QStringLiteral("shop_info"), QStringLiteral("member"), QStringLiteral("orderlist"),
                             QStringLiteral("sales"), QStringLiteral("dx"), QStringLiteral("class"),
                             QStringLiteral("discount"), QStringLiteral("goodschange"),
                             QStringLiteral("order_detail")}) {
        out += t + QLatin1Char(':');
        for (const QVariantList &row : store.select(QStringLiteral("select * from ") + t + QStringLiteral(" order by rowid")).rows)
            for (const QVariant &v : row)
                out += storeText(v) + QLatin1Char('|');
        out += QLatin1Char('\n');
    }
    // The schema too: the copy sets indexes and triggers aside and must always bring them back.
    out += schemaText(store);
    // The order_stats counter is part of the digest too, so it must also come back to its earlier
    // value.
    out += QStringLiteral("sales_count:") + storeText(store.scalar(QStringLiteral("select sales_count from order_stats")));
    return out;
}

// A shop already in use: its own rows in every table the copy replaces.
void fillShop(TestShop &shop)
{
    // Puts rows into goods, order_detail (linked to that goods row), orderlist, class, discount,
    // goodschange and member, all tables that a full upgrade must replace.
    const qint64 id = shop.addGoods(QStringLiteral("1234567890128"), QStringLiteral("旧商品"), 3);
    shop.exec(QStringLiteral("insert into order_detail (order_id, barcode, amount, subtotal, goods_id) "
                             "values ('61212100000', '1234567890128', 1, 3, :g)"),
              {{QStringLiteral("g"), id}});
    shop.exec(QStringLiteral("insert into orderlist (order_id, total_money, order_date) values ('61212100000', 3, '2026-12-12 10:00:00')"));
    shop.exec(QStringLiteral("insert into class (class_name, add_rate) values ('旧类别', 1)"));
    shop.exec(QStringLiteral("insert into discount (jifen, discount_rate) values (100, 95)"));
    shop.exec(QStringLiteral("insert into goodschange (barcode, amount, reason) values ('1234567890128', 1, '报损')"));
    shop.exec(QStringLiteral("insert into member (card_id, name) values ('OLD1', '老会员')"));
}

QString copyFixture(TestShop &shop, const QString &name)
{
    // Any earlier dat.mdb is removed first, because QFile::copy does not overwrite an existing
    // file.
    const QString target = shop.file(QStringLiteral("dat.mdb"));
    QFile::remove(target);
    // qFatal stops the whole run, since no test can go on without its fixture.
    if (!QFile::copy(fixture(name), target))
        qFatal("cannot copy fixture %s", qPrintable(name));
    // The copy keeps the fixture's permissions; owner read and write let the tests patch the file
    // and the upgrade move it.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

UpgradeResult upgrade(TestShop &shop, QStringList *progress = nullptr, int intervalMs = 200)
{
    // Each call builds a new upgrader on the shop's store and folder. The interval is 200 ms
    // unless the test passes another, and progress texts are collected only when a list is given.
    LegacyUpgrader u(shop.store(), shop.path());
    u.setProgressInterval(intervalMs);
    if (progress)
        u.setProgress([progress](const QString &t) { progress->append(t); });
    return u.run();
}

// The data page of the legacy table whose text holds the marker.
int pageWith(const QByteArray &file, const QByteArray &marker)
{
    // Returns the page of the marker's first occurrence, or -1 when the marker is absent: an
    // offset of 3 × PageSize + 10 gives page 3.
    const qsizetype at = file.indexOf(marker);
    return at < 0 ? -1 : int(at / JetFile::PageSize);
}

quint16 get16(const QByteArray &b, int at)
{
    // Little-endian: bytes 0x34 then 0x12 give 0x1234.
    return quint16(uchar(b.at(at)) | (uchar(b.at(at + 1)) << 8));
}

void put16(QByteArray &b, int at, quint16 v)
{
    // Writes the low byte first, matching get16.
    b[at] = char(v & 0xff);
    b[at + 1] = char(v >> 8);
}

// Moves row `row` of a data page the way Access does when an updated row no longer fits:
// the data goes to a new row (marked deleted, so a scan skips it), the old place keeps a
// pointer to it and the moved flag.
void moveRow(QByteArray &file, int page, int row)
{
    // Byte offset of the page in the file. The page header holds the row count at 12 and one
    // two-byte offset per row from 14 on.
    const int base = page * JetFile::PageSize;
    const int count = get16(file, base + 12);
    // The low 13 bits of a slot give the row's offset within the page; the higher bits are flags
    // and are stripped here.
    const int start = get16(file, base + 14 + 2 * row) & 0x1fff;
    // Rows fill the page from its end downward, so a row ends where the previous row starts, and
    // row 0 ends at the page end. For example, row 1 from 3800 and row 0 from 3900 give a row of
    // 100 bytes.
    const int end = row == 0 ? JetFile::PageSize : get16(file, base + 14 + 2 * (row - 1)) & 0x1fff;
    // The last slot's row lies lowest in the page, and the copy goes just below it.
    const int lowest = get16(file, base + 14 + 2 * (count - 1)) & 0x1fff;
    const int newStart = lowest - (end - start);
    // The copy must stay above the slot table after that table has grown by one slot, or the page
    // has no room. As a QVERIFY inside a helper, a failure returns only from moveRow.
    QVERIFY(newStart > 14 + 2 * (count + 1));
    file.replace(base + newStart, end - start, file.mid(base + start, end - start));
    // The new slot carries the deleted flag named in the comment above, so a scan skips the copy.
    put16(file, base + 14 + 2 * count, quint16(newStart | 0x8000));
    put16(file, base + 12, quint16(count + 1));
    // The old place now starts with the pointer: one byte for the new row's number, which is the
    // old count, then three bytes of the page number, low byte first.
    file[base + start] = char(count);
    file[base + start + 1] = char(page & 0xff);
    file[base + start + 2] = char((page >> 8) & 0xff);
    file[base + start + 3] = char((page >> 16) & 0xff);
    // The old slot keeps its offset and gains the moved flag, and the row count has grown by one.
    put16(file, base + 14 + 2 * row, quint16(start | 0x4000));
}

QStringList filesIn(const QString &dir, const QString &pattern)
{
    // Returns only the names of plain files matching the pattern; a missing folder gives an empty
    // list.
    return QDir(dir).entryList({pattern}, QDir::Files);
}

} // namespace

class TestLegacyUpgrade : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void helpers_data();
    void helpers();
    void jetDates_data();
    void jetDates();

    void smallShopRowByRow();
    void deletedRowsStayDeleted();
    void movedRowIsFollowed();
    void duplicatesKeepTheFirst();
    void largeShop();
    void damagedFileChangesNothing_data();
    void damagedFileChangesNothing();
    void storeHeldByAnotherProgram_data();
    void storeHeldByAnotherProgram();
    void legacyFileThatCannotBeMoved();

    void loginWindowUpgradesOnce();

private:
    // Every message shown during the current test, as kind:text, in order.
    QStringList m_shown;
};

void TestLegacyUpgrade::init()
{
    m_shown.clear();
    // Each message is answered true at once and recorded, so no window blocks.
    Msg::setScript([this](const QString &kind, const QString &text) {
        m_shown << kind + QLatin1Char(':') + text;
        return true;
    });
}

void TestLegacyUpgrade::cleanup()
{
    // Removes the script, which captures this object, once the test is over.
    Msg::clearScript();
}

void TestLegacyUpgrade::helpers_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("numeric");
    // The same numeric rule that keptRows applies to orderlist; non-numeric ids such as the held
    // sale are not copied.
    QTest::newRow("order number") << QStringLiteral("40305090000") << true;
    QTest::newRow("signed, decimal, blanks") << QStringLiteral(" -12.5 ") << true;
    QTest::newRow("plus") << QStringLiteral("+7") << true;
    QTest::newRow("trailing point") << QStringLiteral("12.") << true;
    QTest::newRow("held sale") << QStringLiteral("G1234") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("sign only") << QStringLiteral("-") << false;
    QTest::newRow("two points") << QStringLiteral("1.2.3") << false;
    QTest::newRow("letter after digits") << QStringLiteral("123a") << false;
}

void TestLegacyUpgrade::helpers()
{
    QFETCH(QString, id);
    QFETCH(bool, numeric);
    QCOMPARE(isNumericOrderId(id), numeric);
}

void TestLegacyUpgrade::jetDates_data()
{
    QTest::addColumn<double>("days");
    QTest::addColumn<QString>("text");
    // Days count from day zero, and the fraction is the time of day, so 0 prints day zero at
    // midnight.
    QTest::newRow("zero") << 0.0 << QStringLiteral("1899-12-30 00:00:00");
    // 19:14:26 is stored as 0.80169...; truncating the seconds gives 19:14:25.
    QTest::newRow("not truncated") << (45356.0 + (19 * 3600 + 14 * 60 + 26) / 86400.0)
                                   << QStringLiteral("2024-03-05 19:14:26");
    // 0.0016 s after midnight prints as .002, rounded to the nearest millisecond; the other rows
    // show that whole seconds print without milliseconds.
    QTest::newRow("to the nearest millisecond") << (45356.0 + 0.0016 / 86400.0) << QStringLiteral("2024-03-05 00:00:00.002");
    // 86399.9996 s rounds to 86400.000, which carries over to midnight of the next day.
    QTest::newRow("rounds into the next day") << (45356.0 + 86399.9996 / 86400.0)
                                              << QStringLiteral("2024-03-06 00:00:00");
    // Below day zero the whole part counts days back while the fraction still counts forward, so
    // -1.25 is one day back at 6:00, not at 18:00.
    QTest::newRow("before 1899: day back, time forward") << -1.25 << QStringLiteral("1899-12-29 06:00:00");
    // The lowest value in the table still converts.
    QTest::newRow("first Jet day") << -657434.0 << QStringLiteral("0100-01-01 00:00:00");
}

void TestLegacyUpgrade::jetDates()
{
    QFETCH(double, days);
    QFETCH(QString, text);
    QString t;
    QVERIFY(jetDateText(days, &t));
    QCOMPARE(t, text);
    // NaN and 2958466 days are refused, and these two checks run for every data row.
    QVERIFY(!jetDateText(std::nan(""), &t));
    QVERIFY(!jetDateText(2958466.0, &t));
}

void TestLegacyUpgrade::smallShopRowByRow()
{
    TestShop shop;
    fillShop(shop);
    // The digest is taken before the fixture is copied in, to be compared with the store backup at
    // the end.
    const QString before = storeDigest(shop.store());
    copyFixture(shop, QStringLiteral("small/dat.mdb"));

    QStringList progress;
    // Progress texts are collected so the first counter text and the closing text can be checked.
    const UpgradeResult r = upgrade(shop, &progress);
    QVERIFY2(r.ok, qPrintable(r.error));
    // notice() carries texts such as skipped duplicates, and this file needs none.
    QVERIFY(r.notice().isEmpty());
    QCOMPARE(progress.last(), QStringLiteral("已完成数据库升级"));
    QVERIFY(progress.first().startsWith(QStringLiteral("已导入数据：")));
    // Every row except the held sale and the repeated order, plus nothing of the old shop.
    QCOMPARE(r.imported, 3 + 2 + 1 + 3 + 10 + 18 + 50 + 4 + 15);

    // Every row of the twelve tables is compared against the export, in order.
    compareWithExpected(shop, loadJson(fixture(QStringLiteral("small/expected.json"))).value(QStringLiteral("tables")).toObject());

    // The special rows, as a shop owner would look for them.
    QCOMPARE(shop.scalar(QStringLiteral("select name from member where card_id='M0002'")).toString(),
             QStringLiteral("O’Brien"));
    // The held sale, with its non-numeric number, is not copied, and the order number given twice
    // is kept once.
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from orderlist where order_id='G1234'")).toInt(), 0);
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from orderlist where order_id='40306103605'")).toInt(), 1);
    QCOMPARE(shop.scalar(QStringLiteral("select sales_id from orderlist where order_id='40307070457'")).toInt(), 0);
    // Each user's level comes from the two legacy flags, listed in rowid order.
    QCOMPARE(shop.scalar(QStringLiteral("select group_concat(seller || '=' || admin) from seller")).toString(),
             QStringLiteral("admin=2,店长=1,收银员1=0,boss=2"));
    // A line whose barcode matches no goods keeps a null goods_id, and it is the only such line.
    QVERIFY(shop.scalar(QStringLiteral("select goods_id from order_detail where barcode='6999999999999'")).isNull());
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from order_detail where goods_id is null")).toInt(), 1);
    // A missing date becomes day zero, and an order date with seconds keeps them exactly.
    QCOMPARE(shop.scalar(QStringLiteral("select fromdate from member where card_id='M0004'")).toString(),
             QStringLiteral("1899-12-30 00:00:00"));
    QCOMPARE(shop.scalar(QStringLiteral("select order_date from orderlist where order_id='40305191426'")).toString(),
             QStringLiteral("2024-03-05 19:14:26"));
    // Exact doubles, not their 16-digit texts.
    QCOMPARE(shop.scalar(QStringLiteral("select amount from goodschange where barcode='6954767423456'")).toDouble(),
             0.1 + 0.2);
    // Taken with the check above: 0.1 + 0.2 is 0.30000000000000004, not 0.3, a difference lost in
    // the 16-digit text that the row comparison uses.
    QCOMPARE(shop.scalar(QStringLiteral("select total_cost from orderlist where order_id='40305191426'")).toDouble(),
             9.2);
    // The long remark arrives with all of its 3892 characters.
    QCOMPARE(shop.scalar(QStringLiteral("select length(remark) from member where card_id='M0009'")).toInt(), 3892);
    // Stock exactly as the legacy store had it: linking the lines moved none.
    QCOMPARE(shop.scalar(QStringLiteral("select amount || '/' || sold from goods where barcode='6924743915893'")).toString(),
             QStringLiteral("-3.0/27.0"));
    // Stock 2.5 and sold 7.25 stay as in the legacy store, even though this goods row's order
    // lines now carry its goods_id.
    QCOMPARE(shop.scalar(QStringLiteral("select amount || '/' || sold from goods where barcode='6911988012345'")).toString(),
             QStringLiteral("2.5/7.25"));
    // Lines of the old shop went with it; the old goods too.
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from order_detail where order_id='61212100000'")).toInt(), 0);
    // The old shop's class row is gone, because the table was replaced rather than merged.
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from class where class_name='旧类别'")).toInt(), 0);
    // sales_count must equal the number of orders with a positive total.
    QCOMPARE(shop.scalar(QStringLiteral("select sales_count from order_stats")).toInt(),
             shop.scalar(QStringLiteral("select count(*) from orderlist where total_money > 0")).toInt());
    // Indexes and triggers are all back, as a new store has them, and the stock trigger works.
    {
        // A fresh shop's schema is the reference, and the block closes that shop before the stock
        // check.
        TestShop fresh;
        QCOMPARE(schemaText(shop.store()), schemaText(fresh.store()));
    }
    // A new line of 2 through the restored trigger takes stock from 2.5 to 0.5 and sold from 7.25
    // to 9.25.
    shop.exec(QStringLiteral("insert into order_detail (order_id, barcode, amount, subtotal, goods_id) "
                             "select '99999999999', barcode, 2, 0, goods_id from goods where barcode='6911988012345'"));
    QCOMPARE(shop.scalar(QStringLiteral("select amount || '/' || sold from goods where barcode='6911988012345'")).toString(),
             QStringLiteral("0.5/9.25"));

    // Every user logs in with the password of the legacy store.
    const QJsonArray sellers = loadJson(fixture(QStringLiteral("small/expected.json")))
                                   .value(QStringLiteral("tables")).toObject().value(QStringLiteral("seller"))
                                   .toObject().value(QStringLiteral("rows")).toArray();
    // The export has four users. Each logs in on its own connection with the plain password from
    // the export, and setStarter replaces starting the main program with success.
    QCOMPARE(sellers.size(), 4);
    for (const QJsonValue &v : sellers) {
        const QString name = v.toArray().at(0).toString();
        LoginLogic logic(shop.openAnother(), shop.path());
        logic.setStarter([](const QString &, const QStringList &) { return true; });
        QCOMPARE(logic.login(name, v.toArray().at(1).toString()).kind, LoginLogic::Result::Started);
    }

    // The old file is kept in the backup folder, unchanged; the store before the copy too.
    const QString backups = shop.file(QStringLiteral("数据库备份"));
    // dat.mdb is moved, not copied. It is gone from the shop folder and sits in the backup folder
    // under a dat_ name, byte for byte the same as the fixture.
    QVERIFY(!QFile::exists(shop.file(QStringLiteral("dat.mdb"))));
    QCOMPARE(QFileInfo(r.movedLegacyFile).absolutePath(), QFileInfo(backups).absoluteFilePath());
    QVERIFY(QFileInfo(r.movedLegacyFile).fileName().startsWith(QStringLiteral("dat_")));
    QCOMPARE(readAll(r.movedLegacyFile), readAll(fixture(QStringLiteral("small/dat.mdb"))));
    QString error;
    // The store backup made before the copy opens and matches the digest taken before the upgrade,
    // old rows and schema included.
    auto old = Store::open(r.storeBackup, &error);
    QVERIFY2(old, qPrintable(error));
    QCOMPARE(storeDigest(*old), before);
}

void TestLegacyUpgrade::deletedRowsStayDeleted()
{
    TestShop shop;
    copyFixture(shop, QStringLiteral("deleted/dat.mdb"));
    // No data of its own is put into this shop, so the store should hold only the export's rows.
    const UpgradeResult r = upgrade(shop);
    QVERIFY2(r.ok, qPrintable(r.error));
    const QJsonObject expected = loadJson(fixture(QStringLiteral("deleted/expected.json")));
    compareWithExpected(shop, expected.value(QStringLiteral("tables")).toObject());

    // deleted_rows maps six table names to one deleted row each. Each row is converted to its
    // store form and must be absent from the store.
    const QJsonObject deleted = expected.value(QStringLiteral("deleted_rows")).toObject();
    QCOMPARE(deleted.size(), 6);
    // Each key must be one of the twelve target tables; otherwise target stays null and the test
    // fails.
    for (auto it = deleted.begin(); it != deleted.end(); ++it) {
        const Target *target = nullptr;
        for (const Target &t : targets())
            if (t.table == it.key())
                target = &t;
        QVERIFY(target);
        const QJsonArray columns = expected.value(QStringLiteral("tables")).toObject().value(it.key()).toObject()
                                       .value(QStringLiteral("columns")).toArray();
        const QStringList gone = expectedStoreRow(it.key(), columns, it.value().toObject().value(QStringLiteral("row")).toArray());
        QVERIFY2(!storeRows(shop, *target).contains(gone), qPrintable(it.key()));
    }
    // Not even a trace of them: the deleted goods' barcode, the deleted order's number.
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from goods where barcode='6931234500019'")).toInt(), 0);
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from order_detail where order_id='40101120000'")).toInt(), 0);
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from member where card_id='MDEL1'")).toInt(), 0);
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from seller where seller='离职员工'")).toInt(), 0);
}

void TestLegacyUpgrade::movedRowIsFollowed()
{
    TestShop shop;
    const QString file = copyFixture(shop, QStringLiteral("small/dat.mdb"));
    QByteArray bytes = readAll(file);
    // The page is found by the marker bytes that stand before one user's stored name.
    const int page = pageWith(bytes, QByteArray("\xff\xfe" "boss"));  // the users' data page
    QVERIFY(page > 0);
    // Row 1 of that page now lies lower on the same page and is reached only through the moved
    // pointer.
    moveRow(bytes, page, 1);
    QVERIFY(writeAll(file, bytes));

    const UpgradeResult r = upgrade(shop);
    QVERIFY2(r.ok, qPrintable(r.error));
    // Read where it went, in its own place in the scan, and once.
    QCOMPARE(shop.scalar(QStringLiteral("select group_concat(seller || '=' || admin) from seller")).toString(),
             QStringLiteral("admin=2,店长=1,收银员1=0,boss=2"));
    // Users keep their scan order and their count, so the pointer was followed once and the
    // deleted-marked copy was not read as a row; this user's password must also read as before.
    QCOMPARE(shop.scalar(QStringLiteral("select pass from seller where seller='店长'")).toString(),
             ShowStr(QStringLiteral("dz22")));
}

void TestLegacyUpgrade::duplicatesKeepTheFirst()
{
    TestShop shop;
    const QString file = copyFixture(shop, QStringLiteral("small/dat.mdb"));
    QByteArray bytes = readAll(file);
    // Card M0002 becomes m0001 (same card to the till), user 收银员1 becomes a second "boss".
    const qsizetype card = bytes.indexOf(QByteArray("\xff\xfe" "M0002"));
    QVERIFY(card > 0);
    bytes.replace(card + 2, 5, "m0001");
    const QString cashierName = QStringLiteral("收银员1");  // kept uncompressed: 8 bytes of UTF-16
    // The name's four UTF-16 units, 8 bytes, as they appear in the file.
    const QByteArray cashier(reinterpret_cast<const char *>(cashierName.utf16()), 8);
    const int usersPage = pageWith(bytes, QByteArray("\xff\xfe" "boss"));
    // The search starts at the users' page and must land inside it, so the name is not changed
    // anywhere else in the file.
    const qsizetype user = bytes.indexOf(cashier, qsizetype(usersPage) * JetFile::PageSize);
    QVERIFY(user > 0 && user / JetFile::PageSize == usersPage);
    // Replaced in place by the four units of boss, again 8 bytes.
    bytes.replace(user, 8, QByteArray(reinterpret_cast<const char *>(QStringLiteral("boss").utf16()), 8));
    QVERIFY(writeAll(file, bytes));

    const UpgradeResult r = upgrade(shop);
    QVERIFY2(r.ok, qPrintable(r.error));
    // Of each duplicate pair the later row is skipped and listed, a card together with its name in
    // full-width brackets.
    QCOMPARE(r.skippedCards, QStringList{QStringLiteral("m0001（O’Brien）")});
    QCOMPARE(r.skippedUsers, QStringList{QStringLiteral("boss")});
    // Nine of the ten members remain, and M0001 keeps the name from its first row.
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from member")).toInt(), 9);
    QCOMPARE(shop.scalar(QStringLiteral("select name from member where card_id='M0001'")).toString(),
             QStringLiteral("张伟"));
    // The renamed cashier comes earlier in the scan and keeps the name boss with level 0. The
    // original boss, with level 2, comes later and is dropped.
    QCOMPARE(shop.scalar(QStringLiteral("select group_concat(seller || '=' || admin) from seller")).toString(),
             QStringLiteral("admin=2,店长=1,boss=0"));
    // The notice names both kinds of skipped duplicates.
    QVERIFY(r.notice().contains(QStringLiteral("m0001（O’Brien）")));
    QVERIFY(r.notice().contains(QStringLiteral("以下用户名重复，只导入了第一个：boss")));
}

void TestLegacyUpgrade::largeShop()
{
    const QString file = fixture(QStringLiteral("large/dat.mdb"));
    // The large file may be absent, in which case the test is skipped.
    if (!QFile::exists(file))
        QSKIP("large fixture not present");
    TestShop shop;
    copyFixture(shop, QStringLiteral("large/dat.mdb"));
    QStringList progress;
    const UpgradeResult r = upgrade(shop, &progress);
    QVERIFY2(r.ok, qPrintable(r.error));

    const QJsonObject sample = loadJson(fixture(QStringLiteral("large/sample.json"))).value(QStringLiteral("tables")).toObject();
    // For each table the store's row count must equal store_count. Each sample row, taken by its
    // position in rowid order, must match its converted export row.
    for (const Target &t : targets()) {
        const QJsonObject table = sample.value(t.table).toObject();
        QCOMPARE(shop.scalar(QStringLiteral("select count(*) from ") + t.table).toLongLong(),
                 table.value(QStringLiteral("store_count")).toInteger());
        const QJsonArray columns = table.value(QStringLiteral("columns")).toArray();
        for (const QJsonValue &s : table.value(QStringLiteral("samples")).toArray()) {
            const qint64 index = s.toObject().value(QStringLiteral("store_index")).toInteger();
            QCOMPARE(storeRow(shop, t, index),
                     expectedStoreRow(t.table, columns, s.toObject().value(QStringLiteral("row")).toArray()));
        }
    }
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from orderlist")).toInt(), 29950);
    // Counts for particular conversions: orders with sales_id 0, unlinked lines, hidden goods
    // (hide -1), day-zero dates, names with U+2019, members with status 0, and lunar members.
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from orderlist where sales_id=0")).toInt(), 30);
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from order_detail where goods_id is null")).toInt(), 439);
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from goods where hide=-1")).toInt(), 100);
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from goods where in_date='1899-12-30 00:00:00'")).toInt(), 52);
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from member where name like '%’%'")).toInt(), 5);
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from member where status=0")).toInt(), 103);
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from member where lunar=-1")).toInt(), 575);
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from member where fromdate='1899-12-30 00:00:00'")).toInt(), 8);

    // The counter counts every copied row but the label is only set now and then.
    QCOMPARE(r.imported, 12 + 4 + 1 + 300 + 2000 + 29950 + 90000 + 6 + 5000);
    QCOMPARE(progress.last(), QStringLiteral("已完成数据库升级"));
    // The 200 ms interval thins the texts: there must be at least one counter text and the closing
    // text, and fewer than 1000 texts in all for 127273 rows.
    QVERIFY(progress.size() >= 2 && progress.size() < 1000);
    static const QRegularExpression counter(QStringLiteral("^已导入数据：(\\d+)条$"));
    qint64 previous = 0;
    // Every text except the closing one is a counter, and its number rises strictly.
    for (const QString &text : progress.mid(0, progress.size() - 1)) {
        const auto m = counter.match(text);
        QVERIFY2(m.hasMatch(), qPrintable(text));
        QVERIFY(m.captured(1).toLongLong() > previous);
        previous = m.captured(1).toLongLong();
    }
}

void TestLegacyUpgrade::damagedFileChangesNothing_data()
{
    QTest::addColumn<QString>("kind");
    // Each kind damages the copied file in a different way, and every one must fail without
    // touching the store.
    QTest::newRow("empty file") << QStringLiteral("empty");
    QTest::newRow("garbage") << QStringLiteral("garbage");
    QTest::newRow("text file named dat.mdb") << QStringLiteral("text");
    QTest::newRow("cut in a page") << QStringLiteral("cut");
    QTest::newRow("cut at a page boundary") << QStringLiteral("pages");
    QTest::newRow("rows of a data page overwritten") << QStringLiteral("scribbled");
    QTest::newRow("memo pointer broken") << QStringLiteral("memo");
}

void TestLegacyUpgrade::damagedFileChangesNothing()
{
    QFETCH(QString, kind);
    TestShop shop;
    fillShop(shop);
    const QString before = storeDigest(shop.store());
    const QString file = copyFixture(shop, QStringLiteral("small/dat.mdb"));
    QByteArray bytes = readAll(file);
    if (kind == QStringLiteral("empty")) {
        bytes.clear();
    } else if (kind == QStringLiteral("garbage")) {
        // Seed 7 makes the garbage the same on every run.
        QRandomGenerator rng(7);
        for (char &c : bytes)
            c = char(rng.bounded(256));
    } else if (kind == QStringLiteral("text")) {
        // Text that is not a database file at all, repeated 200 times.
        bytes = QByteArray("barcode,name\n6901234567892,可乐\n").repeated(200);
    } else if (kind == QStringLiteral("cut")) {
        // The file is cut 100000 bytes in, inside a page.
        bytes.truncate(100000);
    } else if (kind == QStringLiteral("pages")) {
        bytes.truncate(26 * JetFile::PageSize);  // the catalog is there, the later tables are not
    } else if (kind == QStringLiteral("scribbled")) {
        // The orders' data page keeps its header (a data page of that table) but its row
        // offsets and rows are nonsense.
        const qsizetype page = pageWith(bytes, QByteArray(reinterpret_cast<const char *>(u"40305090000"), 22));
        QVERIFY(page > 0);
        // Everything from byte 14 on, the slot table and the rows, is overwritten with a pattern
        // computed from each position. The first 14 bytes stay, including the row count.
        for (int k = 14; k < JetFile::PageSize; ++k)
            bytes[page * JetFile::PageSize + k] = char(0xf7 ^ (k * 31));
    } else if (kind == QStringLiteral("memo")) {
        // The long remark of member M0009 points at a page past the end of the file.
        const qsizetype card = bytes.indexOf(QByteArray("\xff\xfe" "M0009"));
        QVERIFY(card > 0);
        // The memo field is searched only from the card text up to 12 bytes before the end of its
        // page.
        const qsizetype page = card / JetFile::PageSize;
        // Its memo field: 12 bytes whose 4th byte is 0x00 (a chain of pages) after the texts.
        bool patched = false;
        for (qsizetype i = card; i < (page + 1) * JetFile::PageSize - 12 && !patched; ++i) {
            // Three bytes, little-endian, compared with the remark's length in bytes: 3892 UTF-16
            // units make 7784 bytes, or 7786 with two more.
            const quint32 len = quint32(uchar(bytes.at(i))) | (quint32(uchar(bytes.at(i + 1))) << 8)
                                | (quint32(uchar(bytes.at(i + 2))) << 16);
            if (len == 3892 * 2 + 2 || len == 3892 * 2) {
                // The byte after the length must be 0, the page-chain case named in the comment
                // above, and bytes 5 and 6 then become 0xff. The loop stops at the first match.
                if (bytes.at(i + 3) == 0) {
                    bytes[i + 5] = char(0xff);
                    bytes[i + 6] = char(0xff);
                    patched = true;
                }
            }
        }
        // Without a patched memo this case would test nothing, so it fails instead.
        QVERIFY(patched);
    }
    QVERIFY(writeAll(file, bytes));

    QStringList progress;
    // Progress is collected to show that the closing text never arrived.
    const UpgradeResult r = upgrade(shop, &progress);
    QVERIFY(!r.ok);
    QVERIFY(!r.error.isEmpty());
    // The error is logged so each kind's message can be read in the test output.
    qInfo("%s: %s", qPrintable(kind), qPrintable(r.error));
    QVERIFY(!progress.contains(QStringLiteral("已完成数据库升级")));
    // The store's rows, schema and counter equal the earlier digest, no transaction stays open,
    // the damaged file is unchanged in place and no dat_ backup was made.
    QCOMPARE(storeDigest(shop.store()), before);
    QVERIFY(!shop.store().inTransaction());
    QCOMPARE(readAll(file), bytes);  // left in place as it was
    QVERIFY(filesIn(shop.file(QStringLiteral("数据库备份")), QStringLiteral("dat_*")).isEmpty());
}

void TestLegacyUpgrade::storeHeldByAnotherProgram_data()
{
    QTest::addColumn<QString>("hold");
    QTest::addColumn<bool>("succeeds");
    // An idle second connection does not stop the upgrade, but a read or a write transaction on it
    // does.
    QTest::newRow("open, idle") << QStringLiteral("idle") << true;
    QTest::newRow("reading (a report)") << QStringLiteral("read") << false;
    QTest::newRow("writing (a sale)") << QStringLiteral("write") << false;
}

void TestLegacyUpgrade::storeHeldByAnotherProgram()
{
    QFETCH(QString, hold);
    QFETCH(bool, succeeds);
    TestShop shop;
    fillShop(shop);
    const QString before = storeDigest(shop.store());
    copyFixture(shop, QStringLiteral("small/dat.mdb"));
    auto other = shop.openAnother();
    QVERIFY(other);
    std::unique_ptr<Query> reading;
    if (hold == QStringLiteral("read")) {
        // A plain BEGIN takes no lock until the first read. Stepping the select to a first row,
        // with more rows pending, takes the shared lock and keeps it.
        QVERIFY(other->exec(QStringLiteral("BEGIN")));
        reading = std::make_unique<Query>(*other, QStringLiteral("select * from goods"));
        QVERIFY(reading->exec());  // a row pending: the read lock stays
    } else if (hold == QStringLiteral("write")) {
        // BEGIN IMMEDIATE takes the write lock at once.
        QVERIFY(other->exec(QStringLiteral("BEGIN IMMEDIATE")));
    }

    const UpgradeResult r = upgrade(shop);
    QCOMPARE(r.ok, succeeds);
    // The pending statement is finished before ROLLBACK, so the other connection holds no lock
    // during the checks that follow.
    reading.reset();
    if (other->inTransaction())
        QVERIFY(other->exec(QStringLiteral("ROLLBACK")));
    QVERIFY(!shop.store().inTransaction());
    if (succeeds) {
        // After success the other connection sees the 18 copied orders, and dat.mdb has been
        // moved.
        QCOMPARE(other->scalar(QStringLiteral("select count(*) from orderlist")).toInt(), 18);
        QVERIFY(!QFile::exists(shop.file(QStringLiteral("dat.mdb"))));
    } else {
        // On failure the error names the busy state. Both connections see the store as it was
        // before, dat.mdb is kept byte for byte and no backup is made.
        QVERIFY2(r.error.contains(Store::busyText()), qPrintable(r.error));
        QCOMPARE(storeDigest(shop.store()), before);
        QCOMPARE(storeDigest(*other), before);
        QCOMPARE(readAll(shop.file(QStringLiteral("dat.mdb"))), readAll(fixture(QStringLiteral("small/dat.mdb"))));
        QVERIFY(filesIn(shop.file(QStringLiteral("数据库备份")), QStringLiteral("dat_*")).isEmpty());
        // Released at once: the other program can write again.
        QVERIFY(other->exec(QStringLiteral("insert into class (class_name) values ('x')")));
    }
}

void TestLegacyUpgrade::legacyFileThatCannotBeMoved()
{
    TestShop shop;
    fillShop(shop);
    const QString before = storeDigest(shop.store());
    copyFixture(shop, QStringLiteral("small/dat.mdb"));
    // A file where the backup folder should be: dat.mdb has nowhere to go.
    QVERIFY(writeAll(shop.file(QStringLiteral("数据库备份")), "not a folder"));

    // The upgrade fails with the folder's name in the error, leaves the store unchanged and leaves
    // dat.mdb in place.
    const UpgradeResult r = upgrade(shop);
    QVERIFY(!r.ok);
    QVERIFY(r.error.contains(QStringLiteral("数据库备份")));
    QCOMPARE(storeDigest(shop.store()), before);
    QVERIFY(QFile::exists(shop.file(QStringLiteral("dat.mdb"))));
}

void TestLegacyUpgrade::loginWindowUpgradesOnce()
{
    TestShop shop;
    copyFixture(shop, QStringLiteral("small/dat.mdb"));
    {
        // Opening the login window runs the given upgrade on the shop folder while dat.mdb is
        // there.
        auto form = createLoginWindow(shop.path(), &legacy::upgradeLegacyStore);
        QVERIFY(form);
        // A clean upgrade shows no message box, and the four legacy users are listed.
        QVERIFY(m_shown.isEmpty());
        QCOMPARE(form->ListView1->topLevelItemCount(), 4);
        // New users: the login hint follows the upgrade's closing text.
        QCOMPARE(form->Label1->text(), QStringLiteral("初始密码: 806"));
    }
    QVERIFY(!QFile::exists(shop.file(QStringLiteral("dat.mdb"))));

    // A sale after the upgrade; the next start must not copy the legacy store again.
    shop.exec(QStringLiteral("insert into orderlist (order_id, total_money, order_date) values ('61212120000', 5, '2026-12-12 12:00:00')"));
    // Counts the calls of the upgrade function; with dat.mdb gone it must not be called at all.
    int calls = 0;
    auto form = createLoginWindow(shop.path(), [&](Store &s, const QString &d, const LoginLogic::Progress &p, QString *m) {
        ++calls;
        return legacy::upgradeLegacyStore(s, d, p, m);
    });
    QVERIFY(form);
    QCOMPARE(calls, 0);
    // 18 copied orders plus the new sale, so nothing was copied over the sale.
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from orderlist")).toInt(), 19);
    // There is still exactly one dat_*.mdb backup, the one from the first start.
    QCOMPARE(filesIn(shop.file(QStringLiteral("数据库备份")), QStringLiteral("dat_*.mdb")).size(), 1);

    // A damaged legacy file: its error, no users this run, the file stays.
    m_shown.clear();
    // 8192 bytes of x are placed as dat.mdb.
    QVERIFY(writeAll(shop.file(QStringLiteral("dat.mdb")), QByteArray(8192, 'x')));
    form = createLoginWindow(shop.path(), &legacy::upgradeLegacyStore);
    QVERIFY(form);
    // Exactly one message is shown, of kind error and naming the damaged file; no users are listed
    // and the file stays where it is.
    QCOMPARE(m_shown.size(), 1);
    QVERIFY(m_shown.first().startsWith(QStringLiteral("error:旧数据库文件 dat.mdb 已损坏")));
    QCOMPARE(form->ListView1->topLevelItemCount(), 0);
    QVERIFY(QFile::exists(shop.file(QStringLiteral("dat.mdb"))));
}

QTEST_MAIN(TestLegacyUpgrade)
#include "tst_legacyupgrade.moc"
