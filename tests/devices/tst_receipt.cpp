// The receipt file byte for byte against hand-written GB18030 files in golden/, and the
// receipt on its way to the printer port.

#include "devices.h"
#include "printcolumns.h"
#include "receipt.h"
#include "textfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Registers ReceiptInput as a metatype so that addColumn and QFETCH can carry it as a data-driven
// column.
Q_DECLARE_METATYPE(ReceiptInput)

namespace {

// Builds one sale line with a fixed caption, rate 100 and IfDis "-1". ifAddup defaults to "-1",
// and the member and wide rows pass "0" for the line they describe as earning no points.
SaleLine line(const QString &name, const QString &qty, const QString &price, const QString &amount,
              const QString &ifAddup = QStringLiteral("-1"))
{
    SaleLine l;
    l.caption = QStringLiteral("6900000000000");
    l[SaleLine::Name] = name;
    l[SaleLine::Price] = price;
    l[SaleLine::Rate] = QStringLiteral("100");
    l[SaleLine::Qty] = qty;
    l[SaleLine::Amount] = amount;
    l[SaleLine::IfDis] = QStringLiteral("-1");
    l[SaleLine::IfAddup] = ifAddup;
    return l;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // An unreadable file gives an empty array. receiptFile checks that the golden file is not
    // empty, so a missing golden file fails instead of matching empty output.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failed open or a short write aborts the whole run, because no later check would mean
    // anything without the file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Names the first differing line, decoded, so a failure says what moved.
QString firstDifference(const QByteArray &got, const QByteArray &want)
{
    // Splits on LF and strips CR from every line, so CRLF and LF files compare line by line.
    // QList::value gives an empty line past the end, so an extra line on either side is reported
    // as well.
    const QList<QByteArray> g = got.split('\n'), w = want.split('\n');
    for (qsizetype i = 0; i < std::max(g.size(), w.size()); ++i) {
        QByteArray a = g.value(i), b = w.value(i);
        a.replace('\r', ""), b.replace('\r', "");
        if (a != b)
            return QStringLiteral("line %1:\n got  [%2]\n want [%3]").arg(i + 1).arg(fromAnsi(a), fromAnsi(b));
    }
    return {};
}

} // namespace

class TestReceipt : public QObject {
    Q_OBJECT
private slots:
    void receiptFile_data();
    void receiptFile();
    void goodsLineColumns_data();
    void goodsLineColumns();
    void titleCentred_data();
    void titleCentred();
    void customText();
    void receiptReachesPortUnchanged();
};

void TestReceipt::receiptFile_data()
{
    QTest::addColumn<ReceiptInput>("input");
    QTest::addColumn<QByteArray>("customFile");  // 小票自定义.txt, GB18030; empty: no file
    QTest::addColumn<QString>("golden");

    // Short title without the large title, no member (blank card), Chinese names of 10, 40
    // and 42 columns, a free line, values wider than their columns, the default margin.
    ReceiptInput plain;
    plain.printTitle = QStringLiteral("小店");
    plain.cashierName = QStringLiteral("收银员");
    plain.orderNo = QStringLiteral("40601093015");
    plain.when = QDateTime(QDate(2024, 6, 1), QTime(9, 30, 15));
    plain.lines = {line(QStringLiteral("可口可乐瓶"), QStringLiteral("2"), QStringLiteral("3.50"), QStringLiteral("7.00")),
                   line(QStringLiteral("农夫山泉天然矿泉水五百五十毫升装十二瓶整"), QStringLiteral("1"), QStringLiteral("36.00"),
                        QStringLiteral("36.00")),
                   line(QStringLiteral("农夫山泉天然矿泉水五百五十毫升装十二瓶整箱"), QStringLiteral("3"), QStringLiteral("36.00"),
                        QStringLiteral("108.00")),
                   line(QStringLiteral("赠品袋"), QStringLiteral("1"), QStringLiteral("0.50"), QStringLiteral("0.00")),
                   line(QStringLiteral("Apple"), QStringLiteral("12.5"), QStringLiteral("1234.50"), QStringLiteral("15431.25"))};
    plain.totalMoneyText = QStringLiteral("15582.75");
    plain.realMoneyText = QStringLiteral("15582.25");
    // The received amount keeps its surrounding blanks; the golden file pins how they come out on
    // paper.
    plain.receiveMoneyText = QStringLiteral(" 20000 ");
    plain.changeMoneyText = QStringLiteral("4417.75");
    plain.welcomeStr = QStringLiteral("  欢迎惠顾  ");
    plain.bianju = 3;
    QTest::newRow("no member, margin 3") << plain << QByteArray() << QStringLiteral("plain.txt");

    // Large title, a member with points (one line earns none), custom text, no margin.
    ReceiptInput member;
    member.printTitle = QStringLiteral("小店");
    member.bigTitle = true;
    member.cashierName = QStringLiteral("店长");
    member.orderNo = QStringLiteral("41231235959");
    member.when = QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59));
    member.lines = {line(QStringLiteral("牛奶"), QStringLiteral("1"), QStringLiteral("50.00"), QStringLiteral("50.00")),
                    line(QStringLiteral("香烟"), QStringLiteral("1"), QStringLiteral("8.00"), QStringLiteral("8.00"),
                         QStringLiteral("0"))};
    member.totalMoneyText = QStringLiteral("58.00");
    member.realMoneyText = QStringLiteral("58.00");
    member.receiveMoneyText = QStringLiteral("100");
    member.changeMoneyText = QStringLiteral("42.00");
    member.cardNo = QStringLiteral("M001");
    member.mtype = QStringLiteral("金卡");
    member.memberAttached = true;
    member.settledAmount = 58.0;
    member.noaddup = 8.0;
    member.addRate = 10;
    member.jifen = 120;
    member.welcomeStr = QStringLiteral("欢迎惠顾");
    member.bianju = 0;
    // The custom text has CRLF line ends and an empty line in the middle. receiptFile writes these
    // bytes unchanged into 小票自定义.txt.
    const QByteArray custom = toAnsi(QStringLiteral("地址：人民路1号\r\n\r\n谢谢光临 Thank you\r\n"));
    QTest::newRow("member, custom text, margin 0") << member << custom << QStringLiteral("member.txt");

    // Titles longer than the paper get no indent; names of 30, 32 and 34 columns;
    // 4.35 - 0.35 is 3.99999... as a double but 4 points; no custom text and no margin.
    ReceiptInput wide;
    wide.printTitle = QStringLiteral("康师傅红烧牛肉面桶装一百零五克装箱");
    wide.bigTitle = true;
    wide.cashierName = QStringLiteral("abcdefghijk");
    wide.orderNo = QStringLiteral("50102030405");
    wide.when = QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5));
    wide.lines = {line(QStringLiteral("康师傅红烧牛肉面桶装一百零五克"), QStringLiteral("1"), QStringLiteral("4.00"), QStringLiteral("4.00")),
                  line(QStringLiteral("康师傅红烧牛肉面桶装一百零五克装"), QStringLiteral("1"), QStringLiteral("0.35"),
                       QStringLiteral("0.35"), QStringLiteral("0")),
                  line(QStringLiteral("康师傅红烧牛肉面桶装一百零五克装箱"), QStringLiteral("1"), QStringLiteral("0.00"),
                       QStringLiteral("0.00"))};
    wide.totalMoneyText = QStringLiteral("4.35");
    wide.realMoneyText = QStringLiteral("4.35");
    // No received amount at all; the golden file shows how an empty value is laid out.
    wide.receiveMoneyText = QString();
    wide.changeMoneyText = QStringLiteral("0");
    wide.cardNo = QStringLiteral("1234567890");
    wide.memberAttached = true;
    wide.settledAmount = 4.35;
    wide.noaddup = 0.35;
    wide.addRate = 1;
    wide.jifen = 0;
    wide.welcomeStr = QStringLiteral("\tWelcome, welcome, welcome to our shop! ");
    wide.bianju = 0;
    QTest::newRow("wide fields, margin 0") << wide << QByteArray() << QStringLiteral("long.txt");

    // Nothing but ASCII in the fields: names of 5, 15, 16, 17, 20 and 21 characters, a
    // cashier and a card at and over their widths; both title sizes.
    ReceiptInput ascii;
    ascii.printTitle = QStringLiteral("Corner Shop");
    ascii.bigTitle = true;
    ascii.cashierName = QStringLiteral("Li Lei");
    ascii.orderNo = QStringLiteral("60304050607");
    ascii.when = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    ascii.lines = {line(QStringLiteral("Apple"), QStringLiteral("2"), QStringLiteral("3.50"), QStringLiteral("7.00")),
                   line(QStringLiteral("Orange juice 1L"), QStringLiteral("1"), QStringLiteral("8.00"), QStringLiteral("8.00")),
                   line(QStringLiteral("Mineral water x6"), QStringLiteral("10"), QStringLiteral("12.00"), QStringLiteral("120.00")),
                   line(QStringLiteral("Chocolate bar 100g"), QStringLiteral("1"), QStringLiteral("5.00"), QStringLiteral("5.00")),
                   line(QStringLiteral("Instant noodles 105g"), QStringLiteral("3"), QStringLiteral("4.50"), QStringLiteral("13.50")),
                   line(QStringLiteral("Instant noodles 105g x"), QStringLiteral("1"), QStringLiteral("45.00"), QStringLiteral("45.00"))};
    ascii.totalMoneyText = QStringLiteral("193.50");
    ascii.realMoneyText = QStringLiteral("193.50");
    ascii.receiveMoneyText = QStringLiteral("200");
    ascii.changeMoneyText = QStringLiteral("6.50");
    ascii.cardNo = QStringLiteral("VIP00001");
    ascii.mtype = QStringLiteral("Gold");
    ascii.memberAttached = true;
    ascii.settledAmount = 193.5;
    ascii.addRate = 1;
    ascii.jifen = 7;
    ascii.welcomeStr = QStringLiteral("Thank you, come again");
    ascii.bianju = 1;
    QTest::newRow("ASCII, large title") << ascii << QByteArray() << QStringLiteral("ascii-large.txt");
    // The second ASCII row reuses the first one. It changes only the title size, the cashier, the
    // card and the member flag, so any difference between the two golden files comes from those
    // fields.
    ascii.bigTitle = false;
    ascii.cashierName = QStringLiteral("Hanmeimei12");
    ascii.cardNo = QStringLiteral("123456789");
    ascii.memberAttached = false;
    QTest::newRow("ASCII, small title") << ascii << QByteArray() << QStringLiteral("ascii-small.txt");
}

// Writes the custom text file only when the row has one, so customReceiptLines otherwise finds no
// file. It then writes the receipt, compares it byte for byte with the golden file, and checks
// that makeReceiptLines followed by receiptBytes gives the same bytes, so the in-memory path and
// the file path cannot drift apart.
void TestReceipt::receiptFile()
{
    QFETCH(ReceiptInput, input);
    QFETCH(QByteArray, customFile);
    QFETCH(QString, golden);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // customReceiptLines and the file names below are joined onto this prefix, so it carries the
    // trailing slash.
    const QString folder = dir.path() + QLatin1Char('/');
    if (!customFile.isEmpty()) {
        QFile f(folder + QStringLiteral("小票自定义.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(customFile);
    }
    // The custom lines are always read back from the folder, replacing whatever the input held, so
    // the whole path from file to receipt is tested.
    input.customLines = customReceiptLines(folder);

    const QString out = folder + QStringLiteral("output.txt");
    QString error;
    QVERIFY2(writeReceipt(out, input, &error), qPrintable(error));

    const QByteArray got = readAll(out);
    // GOLDEN_DIR is joined straight onto the file name, so the build has to give it with a
    // trailing separator.
    const QByteArray want = readAll(QStringLiteral(GOLDEN_DIR) + golden);
    QVERIFY(!want.isEmpty());
    // On a mismatch the message names the first differing line, decoded, instead of dumping two
    // byte arrays.
    QVERIFY2(got == want, qPrintable(firstDifference(got, want)));
    QCOMPARE(receiptBytes(makeReceiptLines(input)), want);
}

void TestReceipt::goodsLineColumns_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("field");  // the name column as printed, 16 columns
    QTest::addColumn<QString>("amount");

    // Every row prints the same quantity and price; the amount defaults to 12.50 and only the free
    // line overrides it.
    const auto row = [](const char *tag, const QString &name, const QString &field, const QString &amount = QStringLiteral("12.50")) {
        QTest::newRow(tag) << name << field << amount;
    };
    row("Chinese, 14 columns", QStringLiteral("进口巧克力礼盒"), QStringLiteral("进口巧克力礼盒  "));
    row("Chinese, 16 columns", QStringLiteral("进口巧克力礼盒装"), QStringLiteral("进口巧克力礼盒装"));
    row("Chinese, 24 columns", QStringLiteral("进口巧克力礼盒装特大号装"), QStringLiteral("进口巧克力礼盒装"));
    row("mixed, 15 columns", QStringLiteral("可乐330ml六瓶装"), QStringLiteral("可乐330ml六瓶装 "));
    row("mixed, 16 columns", QStringLiteral("可乐330ml六瓶装x"), QStringLiteral("可乐330ml六瓶装x"));
    // 可乐330ml六瓶装箱 is 2+2+5+2+2+2+2 = 17 columns. Dropping 箱 leaves 15, and one blank pads the
    // field to 16.
    row("mixed, 17 columns", QStringLiteral("可乐330ml六瓶装箱"), QStringLiteral("可乐330ml六瓶装 "));
    // abc takes 3 columns and six characters take 12, which makes 15. 七 would reach 17, so it and
    // everything after it are left out, and one blank fills the field.
    row("mixed, 19 columns", QStringLiteral("abc一二三四五六七八"), QStringLiteral("abc一二三四五六 "));
    // Even, but column 16 falls inside a character: it is left out, never halved.
    row("mixed, 18 columns, straddling 16", QStringLiteral("a一二三四五六七八b"), QStringLiteral("a一二三四五六七 "));
    row("ASCII, 15 columns", QStringLiteral("Orange juice 1L"), QStringLiteral("Orange juice 1L "));
    row("ASCII, 16 columns", QStringLiteral("Mineral water x6"), QStringLiteral("Mineral water x6"));
    row("ASCII, 17 columns", QStringLiteral("Mineral water x12"), QStringLiteral("Mineral water x "));
    // A zero amount marks a free line, and goodsLineColumns expects *赠 in its amount column.
    row("free line", QStringLiteral("赠品袋"), QStringLiteral("赠品袋          "), QStringLiteral("0.00"));
}

void TestReceipt::goodsLineColumns()
{
    QFETCH(QString, name);
    QFETCH(QString, field);
    QFETCH(QString, amount);
    // Checks the expected field itself: a row whose field is not exactly 16 columns wide fails
    // here, not in the layout checks.
    QCOMPARE(PrintColumns::width(field), 16);

    ReceiptInput in;
    in.lines = {line(name, QStringLiteral("5"), QStringLiteral("2.50"), amount)};
    // The only goods line comes right after the column head. The head is found by its GB18030
    // bytes, because makeReceiptLines returns encoded lines.
    const QList<QByteArray> lines = makeReceiptLines(in);
    const QString head = QStringLiteral("商品名称        数量 单价   金额");
    const qsizetype at = lines.indexOf(toAnsi(head));
    // The head must not be the first line, and a goods line must follow it.
    QVERIFY(at > 0 && at + 1 < lines.size());
    const QString printed = fromAnsi(lines.at(at + 1));

    const QString amountText = amount == QLatin1String("0.00") ? QStringLiteral("*赠") : amount;
    // The 16-column name, " 5   2.50" (9 columns) and the amount right-aligned in 7 columns make
    // 16 + 9 + 7 = 32. That matches the head: 8 + 8 blanks + 4 + 1 + 4 + 3 + 4.
    QCOMPARE(printed, field + QStringLiteral(" 5   2.50") + PrintColumns::padLeft(amountText, 7));
    // Every column sits under its head: the line is as wide as the head and ends in its
    // amount as the head ends in "金额".
    QCOMPARE(PrintColumns::width(printed), PrintColumns::width(head));
    QCOMPARE(PrintColumns::width(printed), 32);
    QVERIFY(printed.endsWith(amountText) && head.endsWith(QStringLiteral("金额")));
}

void TestReceipt::titleCentred_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("big");
    QTest::addColumn<int>("blanks");

    // The expected blanks are half of what the title leaves of 32 columns, rounded down. 小店 is 4
    // columns, so (32 − 4) / 2 = 14. 7天便利 is 7 columns, so 25 / 2 gives 12.
    QTest::newRow("2 Chinese") << QStringLiteral("小店") << false << 14;
    QTest::newRow("5 Chinese") << QStringLiteral("便利小超市") << false << 11;
    QTest::newRow("mixed") << QStringLiteral("7天便利") << false << 12;
    QTest::newRow("ASCII") << QStringLiteral("Corner Shop") << false << 10;
    // Large characters: 16 of their columns on the paper.
    QTest::newRow("2 Chinese, large") << QStringLiteral("小店") << true << 6;
    QTest::newRow("5 Chinese, large") << QStringLiteral("便利小超市") << true << 3;
    QTest::newRow("9 Chinese, large") << QStringLiteral("一二三四五六七八九") << true << 0;
}

void TestReceipt::titleCentred()
{
    QFETCH(QString, title);
    QFETCH(bool, big);
    QFETCH(int, blanks);
    ReceiptInput in;
    in.printTitle = title;
    in.bigTitle = big;
    const QList<QByteArray> lines = makeReceiptLines(in);
    // The title line sits at index 3 with the large title and at index 1 with the small one.
    // QList::value returns an empty array if the list is shorter, and the comparison then fails.
    QCOMPARE(lines.value(big ? 3 : 1), toAnsi(QString(blanks, QLatin1Char(' ')) + title));
}

void TestReceipt::customText()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // A folder without 小票自定义.txt gives an empty list, not an error.
    QVERIFY(customReceiptLines(folder).isEmpty());

    QFile f(folder + QStringLiteral("小票自定义.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // LF line ends and no line end after the last line must still give exactly two lines, with no
    // empty third one.
    f.write(toAnsi(QStringLiteral("欢迎再来\n会员日每周三")));  // LF only, no final line end
    f.close();
    QCOMPARE(customReceiptLines(folder), QStringList({QStringLiteral("欢迎再来"), QStringLiteral("会员日每周三")}));
}

void TestReceipt::receiptReachesPortUnchanged()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // The port name is matched without regard to case and may be any of the three.
    const QString lp3 = folder + QStringLiteral("usb-lp");
    writeFile(lp3, {});
    // The ini key is lowercase while the setting below says LPT3, which checks the
    // case-insensitive match. The key maps the port to an empty file in the temporary folder, and
    // that file collects the printed bytes.
    writeFile(folder + QStringLiteral("zazuvi.ini"), "[ports]\r\nlpt3=" + lp3.toUtf8() + "\r\n");
    QStringList shown;
    // The callback collects every message the printer would show; the test ends by expecting none.
    TillPrinter printer(folder, [&shown](const QString &t) { shown << t; });
    printer.setSettings({false, false, QStringLiteral("LPT3")});

    ReceiptInput in;
    in.printTitle = QStringLiteral("小店");
    in.bigTitle = true;
    in.when = QDateTime(QDate(2024, 6, 1), QTime(9, 0));
    in.lines << line(QStringLiteral("苹果"), QStringLiteral("1"), QStringLiteral("2.00"), QStringLiteral("2.00"));
    const QString out = folder + QStringLiteral("output.txt");
    QVERIFY(writeReceipt(out, in));

    // Printing twice checks that the second job is appended to the port, not written over the
    // first.
    QVERIFY(printer.printReceiptFile(out));
    QVERIFY(printer.printReceiptFile(out));
    const QByteArray receipt = readAll(out);
    // The length 14 is given explicitly because the literal holds a NUL byte, which would
    // otherwise end the string early.
    QVERIFY(receipt.startsWith(QByteArray("\x1b\x70\x00\x3c\xff\r\n\x1c\x26\r\n\x1c\x21\x0c\r\n", 14)));
    // A device is a stream: the second receipt follows the first.
    QCOMPARE(readAll(lp3), receipt + receipt);
    QCOMPARE(shown, QStringList());
}

QTEST_GUILESS_MAIN(TestReceipt)
#include "tst_receipt.moc"
