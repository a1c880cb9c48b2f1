// The real checkout program on a private X display: started like the launcher starts
// it, a barcode scanner typing codes and Return, the cashier's keys to tender and to
// settle without printing. The store and the receipt file tell what happened.
#include "printcolumns.h"
#include "testshop.h"
#include "textfile.h"
#include "xsession.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

// Each slot runs the built checkout program as a separate process, so this test process shows no
// widgets itself. What happened is read back afterwards from the shop's store, its receipt file
// and the file that stands in for the printer port.
class TestCheckoutE2e : public QObject {
    Q_OBJECT
private slots:
    void refusesWithoutLogin();
    void scanTenderSettle();
    void chineseReceiptOnPort();
    void twentyScansOneOutOfStock();
};

namespace {

// Creates or truncates the file and returns true only when every byte was written. The tests use
// it to lay out the shop folder before the program starts.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The checkout binary is expected in the directory named by the ZAZUVI_BIN environment variable.
QString checkoutProgram()
{
    return qEnvironmentVariable("ZAZUVI_BIN") + QStringLiteral("/checkout");
}

} // namespace

void TestCheckoutE2e::refusesWithoutLogin()
{
    TestShop shop;
    // A wrong password ends the program at once, before any window or backup.
    QProcess p;
    // The program finds its shop through ZAZUVI_HOME. The offscreen platform lets it run without
    // any display, since it should end before it shows a window.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZAZUVI_HOME"), shop.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    // The second argument is a password other than the 806 the other tests log in with, so the
    // login fails.
    p.start(checkoutProgram(), {QStringLiteral("收银员"), QStringLiteral("123")});
    QVERIFY(p.waitForFinished(15000));
    // A refused login still exits with code 0, so the absent backup folder below is what shows the
    // program stopped before its start-up work.
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(!QFile::exists(shop.file(QStringLiteral("数据库备份"))));
}

void TestCheckoutE2e::scanTenderSettle()
{
    // XSession provides a private X display; without Xvfb the test fails rather than being
    // skipped.
    XSession x;
    if (!x.isValid())
        QFAIL("no Xvfb display");
    TestShop shop;
    shop.addGoods(QStringLiteral("6901234567892"), QStringLiteral("可乐"), 3, 2, 10);
    shop.addGoods(QStringLiteral("6902"), QStringLiteral("口香糖"), 1.5, 1, 10);
    // LPT1 is mapped to a plain file in the shop folder, which starts empty, so anything printed
    // can be read back.
    writeFile(shop.file(QStringLiteral("zazuvi.ini")),
              "[ports]\nLPT1=" + QFile::encodeName(shop.file(QStringLiteral("lpt1.prn"))) + "\n");
    writeFile(shop.file(QStringLiteral("lpt1.prn")), {});
    // The stored window size of 1000 by 700 is what the till window opens with on the private
    // display.
    writeFile(shop.file(QStringLiteral("checkout.ini")), "[cash]\r\ndayin=0\r\nwidth=1000\r\nHeight=700\r\n");
    writeFile(shop.file(QStringLiteral("output.txt")), "old\r\n");  // no first-run help

    QProcess till;
    till.setProcessEnvironment(x.environment(shop.path()));
    till.setProcessChannelMode(QProcess::ForwardedChannels);
    // Started with the cashier name and the password as arguments, as a launcher would start it.
    till.start(checkoutProgram(), {QStringLiteral("收银员"), QStringLiteral("806")});
    QVERIFY(till.waitForStarted(10000));
    // The test waits for a window with the till's title, gives it the keyboard focus, and pauses
    // half a second so the window is ready before the first key.
    const QString window = x.waitForWindow(QStringLiteral("收银台"));
    QVERIFY2(!window.isEmpty(), "the till window did not appear");
    x.focus(window);
    QTest::qWait(500);

    // The first code is scanned twice, so the sale has two lines and the first line has quantity
    // 2.
    x.scan(QStringLiteral("6901234567892"));
    x.scan(QStringLiteral("6902"));
    x.scan(QStringLiteral("6901234567892"));
    x.type({}, {QStringLiteral("Return")});      // empty code field: to the tendered amount
    x.type(QStringLiteral("20"), {QStringLiteral("KP_Enter")});
    x.type({}, {QStringLiteral("space")});       // settle without printing

    // Settling happens in the other process, so the order count is polled until the one order
    // appears or 15 seconds pass.
    QTRY_COMPARE_WITH_TIMEOUT(shop.scalar(QStringLiteral("select count(*) from orderlist")).toInt(), 1, 15000);
    // 3 + 1.5 + 3 = 7.5 for the three scans.
    QCOMPARE(shop.scalar(QStringLiteral("select total_money from orderlist")).toDouble(), 7.5);
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from order_detail")).toInt(), 2);
    QCOMPARE(shop.scalar(QStringLiteral("select amount from order_detail where barcode='6901234567892'")).toDouble(), 2.0);
    // The first goods had stock 10; two sold leave 8.
    QCOMPARE(shop.scalar(QStringLiteral("select amount from goods where barcode='6901234567892'")).toDouble(), 8.0);
    // The receipt file is read anew on each poll. 20 tendered minus 7.5 gives the 12.50 change
    // line.
    QTRY_VERIFY_WITH_TIMEOUT(fromAnsi([&] {
        QFile f(shop.file(QStringLiteral("output.txt")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }()).contains(QStringLiteral("找零:12.50")), 5000);
    QFile lpt(shop.file(QStringLiteral("lpt1.prn")));
    QVERIFY(lpt.open(QIODevice::ReadOnly));
    QVERIFY2(lpt.readAll().isEmpty(), "Space settles without printing");

    // terminate asks the program to end. If it has not ended within five seconds it is killed, so
    // no till outlives the test.
    till.terminate();
    if (!till.waitForFinished(5000)) {
        till.kill();
        till.waitForFinished(3000);
    }
}

void TestCheckoutE2e::chineseReceiptOnPort()
{
    XSession x;
    if (!x.isValid())
        QFAIL("no Xvfb display");
    TestShop shop;
    // Names of different lengths are used, one of them mixing narrow and wide characters, to test
    // how the name column is cut.
    shop.addGoods(QStringLiteral("6901"), QStringLiteral("进口巧克力礼盒装特大号装"), 88, 60, 10);
    shop.addGoods(QStringLiteral("6902"), QStringLiteral("可乐330ml六瓶装箱"), 19.9, 15, 10);
    shop.addGoods(QStringLiteral("6903"), QStringLiteral("a一二三四五六七八b"), 5, 3, 10);
    shop.addGoods(QStringLiteral("6904"), QStringLiteral("口香糖"), 1.5, 1, 10);
    // The shop title and welcome line set here are later looked for, centred, on the printed
    // receipt.
    shop.exec(QStringLiteral("update shop_info set print_title = :t, welcome_str = :w"),
              {{QStringLiteral("t"), QStringLiteral("便利小超市")}, {QStringLiteral("w"), QStringLiteral("欢迎光临，谢谢惠顾")}});
    const QString port = shop.file(QStringLiteral("lpt1.prn"));
    writeFile(shop.file(QStringLiteral("zazuvi.ini")), "[ports]\nLPT1=" + QFile::encodeName(port) + "\n");
    writeFile(port, {});
    writeFile(shop.file(QStringLiteral("checkout.ini")), "[cash]\r\ndayin=0\r\nwidth=1000\r\nHeight=700\r\n");
    writeFile(shop.file(QStringLiteral("output.txt")), "old\r\n");

    QProcess till;
    till.setProcessEnvironment(x.environment(shop.path()));
    till.setProcessChannelMode(QProcess::ForwardedChannels);
    till.start(checkoutProgram(), {QStringLiteral("收银员"), QStringLiteral("806")});
    QVERIFY(till.waitForStarted(10000));
    const QString window = x.waitForWindow(QStringLiteral("收银台"));
    QVERIFY2(!window.isEmpty(), "the till window did not appear");
    x.focus(window);
    QTest::qWait(500);

    // 6901 is scanned twice, so its line has quantity 2; the Return after the last scan moves to
    // the tendered amount.
    for (const char *code : {"6901", "6902", "6903", "6904", "6901"})
        x.scan(QString::fromLatin1(code));
    x.type({}, {QStringLiteral("Return")});
    x.type(QStringLiteral("300"), {QStringLiteral("KP_Enter")});
    // Return on the focused settle button settles and prints, where Space would settle without
    // printing.
    x.type({}, {QStringLiteral("Return")});  // settle and print

    const auto printed = [&] {
        QFile f(port);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // 88 × 2 + 19.9 + 5 + 1.5 = 202.40, so 300 tendered leaves 97.60. Polling the port file waits
    // until the print has been written.
    QTRY_VERIFY_WITH_TIMEOUT(fromAnsi(printed()).contains(QStringLiteral("找零:97.60")), 15000);
    till.terminate();
    if (!till.waitForFinished(5000)) {
        till.kill();
        till.waitForFinished(3000);
    }

    // What reached the port: no text line is wider than the paper, every goods line fills
    // it exactly with its amount in the last column, no name is cut inside a character.
    QStringList text;
    // Lines that begin with the bytes 0x1b or 0x1c carry printer commands, not text, and are
    // skipped. chopped(1) drops the last byte before each newline.
    for (const QByteArray &line : printed().split('\n')) {
        if (!line.startsWith('\x1b') && !line.startsWith('\x1c') && !line.isEmpty())
            text << fromAnsi(line.chopped(1));
    }
    for (const QString &line : text)
        QVERIFY2(PrintColumns::width(line) <= 32, qPrintable(line));
    // The goods lines follow this column header; head > 0 also proves that the title line comes
    // before it.
    const qsizetype head = text.indexOf(QStringLiteral("商品名称        数量 单价   金额"));
    QVERIFY(head > 0);
    // The twelve-character name keeps eight characters. In the third line, 'a' and seven wide
    // characters are followed by two spaces, so no wide character is split at the column edge.
    QCOMPARE(text.mid(head + 1, 4), QStringList({QStringLiteral("进口巧克力礼盒装 2  88.00 176.00"),
                                                 QStringLiteral("可乐330ml六瓶装  1  19.90  19.90"),
                                                 QStringLiteral("a一二三四五六七  1   5.00   5.00"),
                                                 QStringLiteral("口香糖           1   1.50   1.50")}));
    // The title is centred with 11 spaces in front of it, and the welcome line with 7.
    QCOMPARE(text.first(), QString(11, QLatin1Char(' ')) + QStringLiteral("便利小超市"));
    QVERIFY(text.contains(QString(7, QLatin1Char(' ')) + QStringLiteral("欢迎光临，谢谢惠顾")));
}

// Twenty codes from a scanner in one go, the eighth out of stock: its notice takes no
// key, so the sale has twenty lines, and the store gets them all.
void TestCheckoutE2e::twentyScansOneOutOfStock()
{
    XSession x;
    if (!x.isValid())
        QFAIL("no Xvfb display");
    TestShop shop;
    QStringList codes;
    for (int i = 0; i < 20; ++i) {
        // Each code is '69' followed by an 11-digit zero-padded number stepping by 7919. For
        // example, i = 0 gives 6901000000000.
        codes << QStringLiteral("69%1").arg(1000000000 + i * 7919, 11, 10, QLatin1Char('0'));
        // Every goods costs 1, and only the one at index 7 has stock 0.
        shop.addGoods(codes.last(), QStringLiteral("商品%1").arg(i), 1, 0.5, i == 7 ? 0 : 30);
    }
    writeFile(shop.file(QStringLiteral("zazuvi.ini")),
              "[ports]\nLPT1=" + QFile::encodeName(shop.file(QStringLiteral("lpt1.prn"))) + "\n");
    writeFile(shop.file(QStringLiteral("lpt1.prn")), {});
    writeFile(shop.file(QStringLiteral("checkout.ini")), "[cash]\r\ndayin=0\r\nwidth=1000\r\nHeight=700\r\n");
    writeFile(shop.file(QStringLiteral("output.txt")), "old\r\n");

    QProcess till;
    till.setProcessEnvironment(x.environment(shop.path()));
    till.setProcessChannelMode(QProcess::ForwardedChannels);
    till.start(checkoutProgram(), {QStringLiteral("收银员"), QStringLiteral("806")});
    QVERIFY(till.waitForStarted(10000));
    const QString window = x.waitForWindow(QStringLiteral("收银台"));
    QVERIFY2(!window.isEmpty(), "the till window did not appear");
    x.focus(window);
    QTest::qWait(500);

    x.scanAll(codes);
    x.type({}, {QStringLiteral("Return")});  // empty code field: to the tendered amount
    x.type(QStringLiteral("50"), {QStringLiteral("KP_Enter")});
    x.type({}, {QStringLiteral("space")});   // settle without printing

    QTRY_COMPARE_WITH_TIMEOUT(shop.scalar(QStringLiteral("select count(*) from orderlist")).toInt(), 1, 15000);
    // Twenty detail rows prove that the out-of-stock notice swallowed none of the keys that
    // followed it.
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from order_detail")).toInt(), 20);
    // 20 goods at 1 each make 20; the 50 tendered leaves the 30.00 change checked below.
    QCOMPARE(shop.scalar(QStringLiteral("select total_money from orderlist")).toDouble(), 20.0);
    // The out-of-stock goods is still sold, one of it.
    QCOMPARE(shop.scalar(QStringLiteral("select amount from order_detail where barcode = :b"), {{QStringLiteral("b"), codes.at(7)}})
                 .toDouble(),
             1.0);
    QTRY_VERIFY_WITH_TIMEOUT(fromAnsi([&] {
        QFile f(shop.file(QStringLiteral("output.txt")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }()).contains(QStringLiteral("找零:30.00")), 5000);

    till.terminate();
    if (!till.waitForFinished(5000)) {
        till.kill();
        till.waitForFinished(3000);
    }
}

// A GUI-less main is enough here because every window lives in the child process.
QTEST_GUILESS_MAIN(TestCheckoutE2e)
#include "tst_checkout_e2e.moc"
