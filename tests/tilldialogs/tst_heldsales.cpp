// Held sales: files and index in the program folder, numbers that never collide, and
// the held-sales dialog driven with keys.

#include "guadanform.h"
#include "heldsales.h"
#include "msgbox.h"
#include "testshop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Fixed hold time used by most tests. The expected numbers follow from it: year digit 4, then 06
// 15, then 12 00, then 05, giving "40615120005". Seventy seconds later, at 12:01:15, gives
// "40615120115".
const QDateTime kNoon(QDate(2024, 6, 15), QTime(12, 0, 5));

SaleLine line(const QString &code, const QString &name, const QString &amount)
{
    SaleLine l;
    l.caption = code;
    l[SaleLine::Name] = name;
    l[SaleLine::Price] = QStringLiteral("10.00");
    l[SaleLine::MemberPrice] = QStringLiteral("8.00");
    l[SaleLine::Rate] = QStringLiteral("90");
    l[SaleLine::Qty] = QStringLiteral("1.5");
    l[SaleLine::Amount] = amount;
    l[SaleLine::UnitCost] = QStringLiteral("6.25");
    l[SaleLine::CostAmount] = QStringLiteral("9.375");
    l[SaleLine::IfDis] = QStringLiteral("-1");
    l[SaleLine::IfAddup] = QStringLiteral("0");
    l[SaleLine::GoodsId] = QStringLiteral("42");
    return l;
}

// Returns an empty array when the file cannot be opened, so comparing a missing file's bytes gives
// an empty result rather than an error.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// While one of these is in scope, every message goes to a script that answers false. The
// destructor clears the script so later tests start without it. Tests that drive the dialog create
// one before anything can show a message.
struct Script {
    Script() { Msg::setScript([](const QString &, const QString &) { return false; }); }
    ~Script() { Msg::clearScript(); }
};

} // namespace

// Each slot builds its own HeldSales over its own temporary folder, so no state carries over from
// one slot to the next.
class TestHeldSales : public QObject {
    Q_OBJECT
private slots:
    void formatKeepsEveryText();
    void holdTwoRecallOlderAfterRestart();
    void sameSecondHoldsGetDistinctNumbers();
    void indexCreatedWhenMissing();
    void damagedIndexRefusesHold();
    void legacyIndexIsRead();
    void dialogListsNewestFirstAndRecalls();
    void dialogDeleteAndEscape();
    void dialogMissingFileRemovesDeadEntry();
    void recallRefusesDamagedLines_data();
    void recallRefusesDamagedLines();
    void recallLooksGoodsUpAgain();
    void hostileNamesNeverTouched();
    void twoTillsSideBySide();
};

// The round trip must bring back quotes, markup characters, a newline in the caption, an all-empty
// line, a single cleared field and a character outside the basic plane exactly as they were.
void TestHeldSales::formatKeepsEveryText()
{
    SaleLines lines{line(QStringLiteral("6901234567892"), QStringLiteral("农夫山泉 550ml \"特价\" <&>"), QStringLiteral("13.50")),
                    line(QString(), QString(), QString()), line(QStringLiteral("A\nB"), QStringLiteral("𠀀字"), QStringLiteral("0.00"))};
    lines[1][SaleLine::MemberPrice].clear();
    SaleLines back;
    QVERIFY(HeldSales::decode(HeldSales::encode(lines), &back));
    QCOMPARE(back, lines);
    // Encoding no lines is still a valid held sale, and decoding it gives an empty list with
    // success.
    QVERIFY(HeldSales::decode(HeldSales::encode({}), &back));
    QVERIFY(back.isEmpty());
    QVERIFY(!HeldSales::decode("not a held sale", &back));
    // Naming the right format is not enough: a line whose texts list is shorter than a full line
    // is refused.
    QVERIFY(!HeldSales::decode(R"({"format":"zazuvi-held-sale","lines":[{"barcode":"1","texts":["a"]}]})", &back));
}

void TestHeldSales::holdTwoRecallOlderAfterRestart()
{
    QTemporaryDir dir;
    const SaleLines first{line(QStringLiteral("111"), QStringLiteral("苹果"), QStringLiteral("13.50"))};
    const SaleLines second{line(QStringLiteral("222"), QStringLiteral("香蕉"), QStringLiteral("2.00")),
                           line(QStringLiteral("333"), QStringLiteral("橙子"), QStringLiteral("4.00"))};
    QString no1, no2, error;
    {
        // This object is destroyed at the closing brace, before the second one is built, so
        // everything the second one sees must come from the files on disk.
        HeldSales held(dir.path());
        no1 = held.hold(first, QStringLiteral("15.00"), QStringLiteral("收银员"), kNoon, &error);
        QCOMPARE(no1, QStringLiteral("40615120005"));
        no2 = held.hold(second, QStringLiteral("6.00"), QStringLiteral("店长"), kNoon.addSecs(70), &error);
        QCOMPARE(no2, QStringLiteral("40615120115"));
        QVERIFY(error.isEmpty());
    }
    // A new till run over the same folder.
    HeldSales held(dir.path() + QLatin1Char('/'));
    const QList<HeldEntry> entries = held.entries();
    QCOMPARE(entries.size(), 2);
    // Entries come back newest first. The date is kept only to the minute, so 12:01:15 is listed
    // as "12:01".
    QCOMPARE(entries[0].no, no2);
    QCOMPARE(entries[0].date, QStringLiteral("2024-06-15 12:01"));
    QCOMPARE(entries[0].sum, QStringLiteral("6.00"));
    QCOMPARE(entries[0].by, QStringLiteral("店长"));
    QCOMPARE(entries[1].no, no1);

    SaleLines back;
    // read() leaves the file in place. Only remove() deletes the sale file and drops its index
    // entry.
    QCOMPARE(held.read(no1, &back), HeldSales::Recall::Ok);
    QCOMPARE(back, first);
    QVERIFY(held.remove(no1));
    QVERIFY(!QFile::exists(held.filePath(no1)));
    QCOMPARE(held.entries().size(), 1);
    QCOMPARE(held.read(no2, &back), HeldSales::Recall::Ok);
    QCOMPARE(back, second);
}

void TestHeldSales::sameSecondHoldsGetDistinctNumbers()
{
    QTemporaryDir dir;
    HeldSales held(dir.path());
    QString error;
    const SaleLines a{line(QStringLiteral("1"), QStringLiteral("甲"), QStringLiteral("1.00"))};
    const SaleLines b{line(QStringLiteral("2"), QStringLiteral("乙"), QStringLiteral("2.00"))};
    const SaleLines c{line(QStringLiteral("3"), QStringLiteral("丙"), QStringLiteral("3.00"))};
    const QString na = held.hold(a, QStringLiteral("1.00"), QStringLiteral("x"), kNoon, &error);
    // This hold is 400 ms later, in the same second 12:00:05, which is already taken, so it gets
    // the next second, 06.
    const QString nb = held.hold(b, QStringLiteral("2.00"), QStringLiteral("x"), kNoon.addMSecs(400), &error);
    // The next second is taken now as well, so the third moves on two seconds.
    const QString nc = held.hold(c, QStringLiteral("3.00"), QStringLiteral("x"), kNoon, &error);
    QCOMPARE(na, QStringLiteral("40615120005"));
    QCOMPARE(nb, QStringLiteral("40615120006"));
    // The third hold asks for 12:00:05 again. Both 05 and 06 are taken, so it ends up on 07.
    QCOMPARE(nc, QStringLiteral("40615120007"));
    // Moving forward in seconds does not change the length: numbers stay 11 digits.
    QCOMPARE(nb.size(), 11);
    SaleLines back;
    QCOMPARE(held.read(na, &back), HeldSales::Recall::Ok);
    QCOMPARE(back, a);
    QCOMPARE(held.read(nb, &back), HeldSales::Recall::Ok);
    QCOMPARE(back, b);
    // Removing one leaves the others.
    QVERIFY(held.remove(nb));
    QStringList left;
    for (const HeldEntry &e : held.entries())
        left << e.no;
    // After nb is removed, nc and na remain, listed newest first by number.
    QCOMPARE(left, (QStringList{nc, na}));
}

void TestHeldSales::indexCreatedWhenMissing()
{
    QTemporaryDir dir;
    HeldSales held(dir.path());
    // The index file is created only by the first hold, not by the constructor.
    QVERIFY(!QFile::exists(held.indexPath()));
    bool ok = false;
    QVERIFY(held.entries(&ok).isEmpty());
    // A missing index reads as an empty list, with ok set to true.
    QVERIFY(ok);
    QString error;
    const QString no = held.hold({line(QStringLiteral("1"), QStringLiteral("甲"), QStringLiteral("1.00"))},
                                 QStringLiteral("1.00"), QStringLiteral("x"), kNoon, &error);
    QVERIFY2(!no.isEmpty(), qPrintable(error));
    QVERIFY(QFile::exists(held.indexPath()));
    QCOMPARE(held.entries().size(), 1);
    const QByteArray xml = readAll(held.indexPath());
    // Each entry is written as one empty element holding the number, the date to the minute, the
    // sum and the name given to hold().
    QVERIFY(xml.contains("<item no=\"40615120005\" date=\"2024-06-15 12:00\" sum=\"1.00\" by=\"x\"/>"));

    // An empty file made by hand counts as an empty list.
    QTemporaryDir dir2;
    HeldSales held2(dir2.path());
    QFile f(held2.indexPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // A hold into a zero-length index must still succeed, even when the held sale has no lines.
    QVERIFY(!held2.hold({}, QStringLiteral("0.00"), QStringLiteral("x"), kNoon, &error).isEmpty());
}

void TestHeldSales::damagedIndexRefusesHold()
{
    QTemporaryDir dir;
    HeldSales held(dir.path());
    // The index is cut off in the middle of its second element, so it cannot be parsed to the end.
    const QByteArray damaged = "<list><item no=\"40615110000\" date=\"d\" sum=\"1.00\" by=\"x\"/><item no=";
    QFile f(held.indexPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(damaged);
    f.close();
    QString error;
    QVERIFY(held.hold({line(QStringLiteral("1"), QStringLiteral("甲"), QStringLiteral("1.00"))},
                      QStringLiteral("1.00"), QStringLiteral("x"), kNoon, &error)
                .isEmpty());
    // The error text names the index file, so the cashier can tell what is damaged.
    QVERIFY(error.contains(QStringLiteral("hlist.xml")));
    // Nothing written: the index is as it was and no sale file is left behind.
    QCOMPARE(readAll(held.indexPath()), damaged);
    QVERIFY(!QFile::exists(held.filePath(QStringLiteral("40615120005"))));
    // The entries read before the damage are still listed.
    bool ok = true;
    // The one complete item is still returned, but ok reports that the read did not finish
    // cleanly.
    QCOMPARE(held.entries(&ok).size(), 1);
    QVERIFY(!ok);
}

void TestHeldSales::legacyIndexIsRead()
{
    // Another document element name, other child names: every child is an entry.
    QTemporaryDir dir;
    HeldSales held(dir.path());
    QFile f(held.indexPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><item no=\"40101090000\" date=\"2024-01-01 09:00\" "
            "sum=\"5.00\" by=\"\xE5\xBA\x97\xE9\x95\xBF\"/><x no=\"40101090100\"/></root>");
    f.close();
    QString error;
    // Holding into an index written by other software must add to it, not replace it.
    const QString no = held.hold({}, QStringLiteral("0.00"), QStringLiteral("x"), kNoon, &error);
    QVERIFY(!no.isEmpty());
    const QList<HeldEntry> e = held.entries();
    // Three entries, newest first by number: the new hold, then the bare child element, then the
    // first item.
    QCOMPARE(e.size(), 3);
    QCOMPARE(e[2].by, QStringLiteral("店长"));
    QCOMPARE(e[1].no, QStringLiteral("40101090100"));
    // The existing document element is kept when the index is written back.
    QVERIFY(readAll(held.indexPath()).contains("<root>"));
}

void TestHeldSales::dialogListsNewestFirstAndRecalls()
{
    Script script;
    QTemporaryDir dir;
    HeldSales held(dir.path());
    QString error;
    const SaleLines older{line(QStringLiteral("111"), QStringLiteral("苹果"), QStringLiteral("13.50"))};
    const SaleLines newer{line(QStringLiteral("222"), QStringLiteral("香蕉"), QStringLiteral("2.00"))};
    const QString noOld = held.hold(older, QStringLiteral("15.00"), QStringLiteral("收银员"), kNoon, &error);
    const QString noNew = held.hold(newer, QStringLiteral("2.00"), QStringLiteral("收银员"), kNoon.addSecs(60), &error);

    // The dialog takes its list from the HeldSales it is given when it is built.
    TguadanForm dlg(held);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("取单"));
    QCOMPARE(dlg.gdListView->topLevelItemCount(), 2);
    QTreeWidgetItem *top = dlg.gdListView->topLevelItem(0);
    QCOMPARE(top->text(0), noNew);
    QCOMPARE(top->text(1), QStringLiteral("2024-06-15 12:01"));
    // The sum is shown with a currency sign in front of the stored text.
    QCOMPARE(top->text(2), QStringLiteral("￥2.00"));
    QCOMPARE(top->text(3), QStringLiteral("收银员"));
    // The newest row starts out as the current row, so Enter alone would recall it.
    QCOMPARE(dlg.gdListView->currentItem(), top);
    // Down past the last row stays on it; Enter recalls the older sale.
    QTest::keyClick(dlg.gdListView, Qt::Key_Down);
    QTest::keyClick(dlg.gdListView, Qt::Key_Down);
    QCOMPARE(dlg.gdListView->currentItem()->text(0), noOld);
    QTest::keyClick(dlg.gdListView, Qt::Key_Return);
    // Enter accepts the dialog, and the recalled number and lines are then available from it.
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(dlg.recalled());
    QCOMPARE(dlg.number(), noOld);
    QCOMPARE(dlg.lines(), older);
    // Recalled: its file and entry are gone, the other stays.
    QVERIFY(!QFile::exists(held.filePath(noOld)));
    QCOMPARE(held.entries().size(), 1);
    // A second dialog, built without being shown, lists only what is left on disk.
    TguadanForm again(held);
    QCOMPARE(again.gdListView->topLevelItemCount(), 1);
    QCOMPARE(again.gdListView->topLevelItem(0)->text(0), noNew);
}

void TestHeldSales::dialogDeleteAndEscape()
{
    Script script;
    QTemporaryDir dir;
    HeldSales held(dir.path());
    QString error;
    const QString no = held.hold({line(QStringLiteral("1"), QStringLiteral("甲"), QStringLiteral("1.00"))},
                                 QStringLiteral("1.00"), QStringLiteral("x"), kNoon, &error);
    // Escape and F12 must both close without recalling. A fresh dialog is built for each key so
    // that one result cannot carry into the next.
    for (int key : {int(Qt::Key_Escape), int(Qt::Key_F12)}) {
        TguadanForm dlg(held);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QTest::keyClick(dlg.gdListView, Qt::Key(key));
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(!dlg.recalled());
    }
    TguadanForm dlg(held);
    // Deleting works on the current row even though the dialog is not shown. It removes both the
    // sale file and the index entry.
    dlg.deleteSelected();
    QCOMPARE(dlg.gdListView->topLevelItemCount(), 0);
    QVERIFY(held.entries().isEmpty());
    QVERIFY(!QFile::exists(held.filePath(no)));
    // Enter on an empty list only closes.
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QTest::keyClick(dlg.gdListView, Qt::Key_Return);
    QVERIFY(!dlg.isVisible());
    QVERIFY(!dlg.recalled());
}

void TestHeldSales::dialogMissingFileRemovesDeadEntry()
{
    Script script;
    QTemporaryDir dir;
    HeldSales held(dir.path());
    QString error;
    const QString dead = held.hold({line(QStringLiteral("1"), QStringLiteral("甲"), QStringLiteral("1.00"))},
                                   QStringLiteral("1.00"), QStringLiteral("x"), kNoon, &error);
    const QString alive = held.hold({line(QStringLiteral("2"), QStringLiteral("乙"), QStringLiteral("2.00"))},
                                    QStringLiteral("2.00"), QStringLiteral("x"), kNoon.addSecs(9), &error);
    // The sale file is deleted by hand and its index entry is left, which gives an entry with no
    // file behind it.
    QVERIFY(QFile::remove(held.filePath(dead)));

    TguadanForm dlg(held);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    // The sale held 9 s later is listed first, so one Down selects the entry whose file is gone.
    QTest::keyClick(dlg.gdListView, Qt::Key_Down);
    QCOMPARE(dlg.gdListView->currentItem()->text(0), dead);
    QTest::keyClick(dlg.gdListView, Qt::Key_Return);
    // Enter shows the missing-file message, drops that entry and its row, and leaves the dialog
    // open.
    QCOMPARE(Msg::takeShown(), QStringList{HeldSales::MissingFile});
    QVERIFY(dlg.isVisible());
    QVERIFY(!dlg.recalled());
    QCOMPARE(dlg.gdListView->topLevelItemCount(), 1);
    QCOMPARE(held.entries().size(), 1);
    QCOMPARE(held.entries().first().no, alive);

    // A file that cannot be read is kept, with its entry.
    QFile f(held.filePath(alive));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("garbage");
    f.close();
    // Only the alive row is left now, so Enter acts on it. The file exists but does not decode.
    QTest::keyClick(dlg.gdListView, Qt::Key_Return);
    QCOMPARE(Msg::takeShown(), QStringList{HeldSales::UnreadableFile});
    // An unreadable file is neither deleted nor dropped from the index.
    QVERIFY(QFile::exists(held.filePath(alive)));
    QCOMPARE(held.entries().size(), 1);
}

void TestHeldSales::recallRefusesDamagedLines_data()
{
    // Each row overwrites one field of the second held line with the given text. The cases cover
    // out-of-range, negative, NaN and empty quantities, oversized and negative amounts, a goods id
    // the store does not know, and a goods id that is not a number.
    QTest::addColumn<int>("sub");
    QTest::addColumn<QString>("text");
    QTest::newRow("quantity 1e20") << int(SaleLine::Qty) << "100000000000000000000";
    QTest::newRow("quantity 1e308") << int(SaleLine::Qty) << "1e308";
    QTest::newRow("quantity -5") << int(SaleLine::Qty) << "-5";
    QTest::newRow("quantity nan") << int(SaleLine::Qty) << "nan";
    QTest::newRow("quantity empty") << int(SaleLine::Qty) << "";
    QTest::newRow("amount 1e20") << int(SaleLine::Amount) << "1e20";
    QTest::newRow("amount negative") << int(SaleLine::Amount) << "-3.00";
    QTest::newRow("unknown goods") << int(SaleLine::GoodsId) << "999999";
    QTest::newRow("goods id not a number") << int(SaleLine::GoodsId) << "x";
}

// A held file is untrusted like typed input: refused with a message, and kept with its
// entry for inspection.
void TestHeldSales::recallRefusesDamagedLines()
{
    QFETCH(int, sub);
    QFETCH(QString, text);
    Script script;
    TestShop shop;
    // The goods must really exist, so that a line is refused only for the field the row damages.
    const qint64 id = shop.addGoods(QStringLiteral("111"), QStringLiteral("苹果"), 9);
    SaleLine good = line(QStringLiteral("111"), QStringLiteral("苹果"), QStringLiteral("13.50"));
    good[SaleLine::GoodsId] = QString::number(id);
    SaleLine bad = good;
    bad[static_cast<SaleLine::Sub>(sub)] = text;
    HeldSales held(shop.path());
    // The check runs on recall and compares the lines with the store. hold() does not check them,
    // which is why a damaged sale can be written at all.
    held.setCheck([&](SaleLines *l) { return HeldSales::checkLines(shop.store(), l); });
    QString error;
    const QString no = held.hold({good, bad}, QStringLiteral("1.00"), QStringLiteral("x"), kNoon, &error);
    QVERIFY(!no.isEmpty());
    // These bytes are kept to prove later that a refused recall leaves the file untouched.
    const QByteArray bytes = readAll(held.filePath(no));

    SaleLines back;
    QString why;
    // One bad line refuses the whole sale. Nothing is handed back, not even the good first line.
    QCOMPARE(held.take(no, &back, &why), HeldSales::Recall::Damaged);
    QVERIFY2(why.startsWith(HeldSales::DamagedFile), qPrintable(why));
    QVERIFY(back.isEmpty());
    QCOMPARE(readAll(held.filePath(no)), bytes);
    QCOMPARE(held.entries().size(), 1);

    // Through the dialog: the message, the row stays, nothing recalled.
    TguadanForm dlg(held);
    // Recall is called directly, without showing the dialog. It acts on the current first row and
    // shows the same reason that take() gave.
    dlg.recallSelected();
    QCOMPARE(Msg::takeShown(), QStringList{why});
    QVERIFY(!dlg.recalled());
    QCOMPARE(dlg.gdListView->topLevelItemCount(), 1);
    QVERIFY(QFile::exists(held.filePath(no)));
}

// What the store says of the goods wins over what the file says; the held quantity and
// amount stay.
void TestHeldSales::recallLooksGoodsUpAgain()
{
    TestShop shop;
    // The store's goods carry a code, a name, a price of 10 and a unit cost of 6.5, as the checks
    // below compare.
    const qint64 id = shop.addGoods(QStringLiteral("6901"), QStringLiteral("苹果"), 10, 6.5);
    SaleLine forged = line(QStringLiteral("FAKE"), QStringLiteral("伪造"), QStringLiteral("13.50"));
    forged[SaleLine::GoodsId] = QString::number(id);
    forged[SaleLine::Price] = QStringLiteral("0.01");
    // This forged IfAddup value is not checked below. The checks cover the fields taken from the
    // store and the kept quantity and amount.
    forged[SaleLine::IfAddup] = QStringLiteral("-1");
    HeldSales held(shop.path());
    held.setCheck([&](SaleLines *l) { return HeldSales::checkLines(shop.store(), l); });
    QString error;
    const QString no = held.hold({forged}, QStringLiteral("15.00"), QStringLiteral("x"), kNoon, &error);
    SaleLines back;
    QCOMPARE(held.take(no, &back), HeldSales::Recall::Ok);
    QCOMPARE(back.size(), 1);
    QCOMPARE(back[0].caption, QStringLiteral("6901"));
    QCOMPARE(back[0][SaleLine::Name], QStringLiteral("苹果"));
    QCOMPARE(back[0][SaleLine::Price], QStringLiteral("10.00"));
    QCOMPARE(back[0][SaleLine::MemberPrice], QString());
    QCOMPARE(back[0][SaleLine::IfDis], QStringLiteral("-1"));
    QCOMPARE(back[0][SaleLine::UnitCost], QStringLiteral("6.5"));
    // The cost is worked out again from the store's unit cost and the held quantity: 6.5 × 1.5 =
    // 9.75.
    QCOMPARE(back[0][SaleLine::CostAmount], QStringLiteral("9.75"));
    QCOMPARE(back[0][SaleLine::Qty], QStringLiteral("1.5"));
    QCOMPARE(back[0][SaleLine::Amount], QStringLiteral("13.50"));
    // A successful take() deletes the sale file.
    QVERIFY(!QFile::exists(held.filePath(no)));
}

// Index entries are untrusted: only an order number names a file.
void TestHeldSales::hostileNamesNeverTouched()
{
    Script script;
    QTemporaryDir root;
    // The program folder is one level below the temporary root, so "../outside" would point at the
    // root.
    const QString folder = root.path() + QStringLiteral("/shop/");
    QVERIFY(QDir().mkpath(folder));
    // None of these is a valid order number: a plain word, a path that climbs out, an absolute
    // path, an empty string, one digit short, one digit long, a trailing letter, and full-width
    // digits.
    const QStringList names{QStringLiteral("output"), QStringLiteral("../outside"), root.path() + QStringLiteral("/abs"),
                            QString(), QStringLiteral("4061512000"), QStringLiteral("406151200051"),
                            QStringLiteral("4061512000a"), QStringLiteral("４０６１５１２０００５")};
    // These are files that the bad names could reach with ".txt" added. Each holds a valid sale,
    // so any read through one of them would return Ok instead of Damaged.
    const QStringList files{folder + QStringLiteral("output.txt"), root.path() + QStringLiteral("/outside.txt"),
                            root.path() + QStringLiteral("/abs.txt"), folder + QStringLiteral(".txt"),
                            folder + QStringLiteral("4061512000.txt")};
    for (const QString &f : files) {
        QFile out(f);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(HeldSales::encode({line(QStringLiteral("1"), QStringLiteral("甲"), QStringLiteral("1.00"))}));
    }
    QByteArray xml = "<hlist>";
    for (const QString &n : names)
        xml += "<item no=\"" + n.toHtmlEscaped().toUtf8() + "\" date=\"d\" sum=\"1.00\" by=\"x\"/>";
    xml += "</hlist>";
    QFile index(folder + QStringLiteral("hlist.xml"));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write(xml);
    index.close();

    HeldSales held(folder);
    // Bad entries are still listed, so they can be seen and deleted.
    QCOMPARE(held.entries().size(), names.size());
    for (const HeldEntry &e : held.entries()) {
        QVERIFY2(e.damaged(), qPrintable(e.no));
        // No file path is derived for a damaged entry, so take() never opens one.
        QVERIFY(held.filePath(e.no).isEmpty());
        SaleLines back;
        QString why;
        QCOMPARE(held.take(e.no, &back, &why), HeldSales::Recall::Damaged);
        QCOMPARE(why, HeldSales::DamagedEntry);
        QVERIFY(back.isEmpty());
    }
    {
        // Shown as damaged; Enter tells so and keeps the row.
        TguadanForm dlg(held);
        QCOMPARE(dlg.gdListView->topLevelItemCount(), names.size());
        // A damaged entry shows a placeholder in place of its date.
        QCOMPARE(dlg.gdListView->topLevelItem(0)->text(1), QStringLiteral("（记录已损坏）"));
        dlg.recallSelected();
        QCOMPARE(Msg::takeShown(), QStringList{HeldSales::DamagedEntry});
        QCOMPARE(dlg.gdListView->topLevelItemCount(), names.size());
        // "删除" drops the entry from the list, never a file.
        while (dlg.gdListView->topLevelItemCount() > 0)
            dlg.deleteSelected();
    }
    QVERIFY(held.entries().isEmpty());
    // Every decoy file survives, which shows that deleting damaged entries touched only the index.
    for (const QString &f : files)
        QVERIFY2(QFile::exists(f), qPrintable(f));
}

namespace {

// One till of twoTillsSideBySide: holds `count` sales tagged with its name and now and
// then recalls one (its own or the other till's). Prints "H tag" per hold and "T tag"
// per recall; anything else is a failure.
int tillWorker(const QString &folder, const QString &name, int count)
{
    // Every line ends with Qt::endl, which flushes it, so each line reaches the parent whole.
    QTextStream out(stdout);
    HeldSales held(folder);
    held.setLockTimeout(30000);
    // The seed comes from the till name, so each till's choices repeat from run to run while A and
    // B choose differently.
    QRandomGenerator rng(qHash(name));
    for (int i = 0; i < count; ++i) {
        const QString tag = name + QLatin1Char('-') + QString::number(i);
        QString error;
        // Both tills use the current time, so their holds fall in the same seconds and their
        // numbers must still not collide.
        if (held.hold({line(tag, tag, QStringLiteral("1.00"))}, QStringLiteral("1.00"), name,
                      QDateTime::currentDateTime(), &error)
                .isEmpty()) {
            out << "E hold " << error << Qt::endl;
            return 1;
        }
        out << "H " << tag << Qt::endl;
        // After about one hold in three, this till tries to recall a listed sale.
        if (rng.bounded(3) == 0) {
            const QList<HeldEntry> entries = held.entries();
            if (entries.isEmpty())
                continue;
            // The chosen entry may belong to either till.
            const QString no = entries.at(int(rng.bounded(quint32(entries.size())))).no;
            SaleLines lines;
            QString why;
            switch (held.take(no, &lines, &why)) {
            case HeldSales::Recall::Ok:
                // The caption is the tag written by hold(), so the parent can match each recall to
                // its hold.
                out << "T " << lines.value(0).caption << Qt::endl;
                break;
            case HeldSales::Recall::Missing:  // the other till took it first
                break;
            default:
                out << "E take " << no << ' ' << why << Qt::endl;
                return 1;
            }
        }
    }
    return 0;
}

} // namespace

// Two tills on one program folder, holding and recalling at once: every held sale is
// either recalled exactly once or still listed with its file, and no file is orphaned.
void TestHeldSales::twoTillsSideBySide()
{
    QTemporaryDir dir;
    const int count = 100;
    QList<QProcess *> tills;
    // The test binary starts itself in worker mode, once per till, and both tills run at the same
    // time.
    for (const QString &name : {QStringLiteral("A"), QStringLiteral("B")}) {
        auto *p = new QProcess(this);
        // Errors go straight to the test's own stderr. Only stdout is captured and parsed.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--till-worker"), dir.path(), name, QString::number(count)});
        tills << p;
    }
    QSet<QString> holds, takes;
    for (QProcess *p : tills) {
        // Each till gets up to 240 s to finish.
        QVERIFY(p->waitForFinished(240000));
        const QStringList lines = QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(p->exitCode(), 0);
        for (const QString &l : lines) {
            QVERIFY2(!l.startsWith(QLatin1Char('E')), qPrintable(l));
            // The text after the leading letter and its space is the tag.
            const QString tag = l.mid(2);
            if (l.startsWith(QLatin1Char('H')))
                holds << tag;
            else {
                // A sale recalled by both tills would show up here as the same tag taken twice.
                QVERIFY2(!takes.contains(tag), qPrintable(QStringLiteral("recalled twice: ") + tag));
                takes << tag;
            }
        }
    }
    // Both tills together held 2 × count = 200 sales.
    QCOMPARE(holds.size(), 2 * count);
    // At least one recall must happen, or the race between the tills was never tested.
    QVERIFY(!takes.isEmpty());

    HeldSales held(dir.path());
    bool ok = false;
    // After both tills exit, the index must parse completely.
    const QList<HeldEntry> entries = held.entries(&ok);
    QVERIFY(ok);
    QSet<QString> listed, numbers;
    for (const HeldEntry &e : entries) {
        QVERIFY2(!numbers.contains(e.no), qPrintable(e.no));
        numbers << e.no;
        SaleLines lines;
        // Every listed entry must still have a readable file behind it.
        QCOMPARE(held.read(e.no, &lines), HeldSales::Recall::Ok);
        listed << lines.value(0).caption;
    }
    QVERIFY(!listed.intersects(takes));
    // Each held sale is in exactly one place: either still listed or recalled.
    QCOMPARE(listed + takes, holds);
    const QStringList files = QDir(dir.path()).entryList({QStringLiteral("*.txt")}, QDir::Files);
    // The sale files counted here are only the ".txt" files. Their count equals the number of
    // entries, so no file lacks an entry.
    QCOMPARE(files.size(), entries.size());
    // No lock file is left behind once both tills have exited.
    QVERIFY(!QFile::exists(held.lockPath()));
}

int main(int argc, char **argv)
{
    // Worker mode is chosen only with exactly four arguments after the program name, the first
    // being the flag.
    if (argc == 5 && qstrcmp(argv[1], "--till-worker") == 0) {
        // A worker needs no widgets, so a core application is enough.
        QCoreApplication app(argc, argv);
        return tillWorker(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]));
    }
    QApplication app(argc, argv);
    // Widget sizes are computed at 96 DPI whatever the screen is, so layout-dependent checks
    // behave the same on every machine.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestHeldSales tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_heldsales.moc"
