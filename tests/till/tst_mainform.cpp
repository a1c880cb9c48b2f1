// The real till window offscreen, driven by keys as a cashier and a scanner drive it:
// scans, the tendered amount, settling with and without printing, the reprint, the key
// table, list editing, the member and salesperson of a sale, start-up and closing.
#include "bgform.h"
#include "clock.h"
#include "devices.h"
#include "fakegateway.h"
#include "helpform.h"
#include "hotkeys.h"
#include "mainform.h"
#include "msgbox.h"
#include "startup.h"
#include "testshop.h"

#include <QElapsedTimer>
#include <QScreen>

#include <sys/stat.h>
#include "textfile.h"
#include "tillwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {
// Every test runs at this fixed time; order numbers, the backup name and the SMS record below are
// derived from it.
const QDateTime kNow(QDate(2026, 3, 16), QTime(10, 20, 30));  // a Monday
}

class TestMainForm : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test. It freezes the clock so derived values repeat, and it answers every
    // message box with true instead of blocking; the tests read the texts that were shown through
    // Msg::takeShown.
    void init()
    {
        Clock::setFixed(kNow);
        Msg::setScript([](const QString &, const QString &) { return true; });
    }
    void cleanup()
    {
        // Undoes both after each test, so no script and no fixed clock carry over into the next
        // one.
        Msg::clearScript();
        Clock::setSource(nullptr);
    }

    void startUp();
    void badgeFromSales();
    void backgroundAndBirthdays();
    void scanAddsLineWithoutConfirming();
    void codeFieldKeys();
    void unknownCodeStays();
    void negativeStockNotice();
    void enterMovesToPayment();
    void tenderAndSettleWithoutPrinting();
    void shortTender();
    void emptyTender();
    void enterOnButtonPrints();
    void printerOffNoticeOnce();
    void failedSettlementKeepsSale();
    void listKeys();
    void deleteLastRow();
    void insertOpensDrawer();
    void helpKeyAndNames();
    void firstRunHelp();
    void noHelpWhenReceiptExists();
    void memberSale();
    void salesperson();
    void roundingFromIni();
    void poleDisplay();
    void smsNotice_data();
    void smsNotice();
    void smsLoginFailed();
    void memberPanelsFollowWidth();
    void placementSavedOnClose();
    void hugeWindowSizeStartsNormally();
    void printerPortNobodyReads();
    void busyStoreKeepsSale();
};

void TestMainForm::startUp()
{
    // top1 and left1 are read as y = 5 and x = 6, which is why the expected position below is (6,
    // 5).
    Till till("[cash]\r\nwidth=1000\r\nHeight=700\r\ntop1=5\r\nleft1=6\r\n");
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    QCOMPARE(f.windowTitle(), QStringLiteral("收银台"));
    QCOMPARE(f.statusPanel2->text(), QStringLiteral("收银员：收银员"));
    // Eleven zeros stand for no sale yet; settling replaces them with the new order number.
    QCOMPARE(f.liushuiLbl->text(), QStringLiteral("小票流水号：00000000000"));
    QCOMPARE(f.totalMoneyLbl->text(), QStringLiteral("共:￥0.00"));  // the one form of every state
    QCOMPARE(f.receivemoneyEdit->text(), QStringLiteral("0"));
    // Stage 1 is scanning. Later tests show stage 2 for entering the tendered amount and stage 3
    // with the focus on the settle button.
    QCOMPARE(f.saleStage, 1);
    QCOMPARE(f.sales_id, -1);
    QVERIFY(!f.ismember);
    QVERIFY2(f.settings.dayin, "no dayin key: printing off");
    // As stored where the screen holds it; else kept on the screen (the offscreen test
    // screen may be smaller than the stored window).
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    // The stored geometry is checked exactly only when the offscreen screen can hold it; otherwise
    // the window only has to fit.
    if (avail.contains(QRect(6, 5, 1000, 700))) {
        QCOMPARE(f.size(), QSize(1000, 700));
        QCOMPARE(f.pos(), QPoint(6, 5));
    } else {
        QVERIFY(f.width() <= qMax(avail.width(), f.minimumSizeHint().width()));
        QVERIFY(f.height() <= qMax(avail.height(), f.minimumSizeHint().height()));
        QVERIFY(avail.contains(f.pos()));
    }
    QCOMPARE(f.focusWidget(), f.barcodeinputEdit);
    // The automatic backup of a fresh shop: every start.
    QVERIFY(QFile::exists(till.shop.file(QStringLiteral("数据库备份/2026-03-16.nBAK"))));
    // A fresh shop is backed up on every start, and the status line reports it.
    QCOMPARE(f.statusPanel1->text(), QStringLiteral("数据库备份成功"));
    QCOMPARE(f.xinyuImg->property("badge").toString(), QStringLiteral("0"));
    QCOMPARE(f.xinyuImg->toolTip(), QStringLiteral("累计销售量:0"));
    QCOMPARE(f.statusPanel3->text(),
             QStringLiteral("已有扫描枪用户，直接扫码即可收银，无扫描枪用户可用键盘输入条码，按回车键结束"));
    QVERIFY2(till.gateway->calls.isEmpty(), "no SMS login without dx");
    QCOMPARE(f.dxBtn->toolTip(), QString());
    QCOMPARE(f.ListView->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("原价"));
    QVERIFY(f.ListView->isColumnHidden(7) && f.ListView->isColumnHidden(11) && !f.ListView->isColumnHidden(6));
    // memberPanelsFollowWidth relies on this minimum width of at least 860.
    QVERIFY(f.minimumSizeHint().width() >= 860);
}

void TestMainForm::badgeFromSales()
{
    Till till;
    till.shop.exec(QStringLiteral("update shop_info set shop_name='小店'"));
    till.shop.exec(QStringLiteral("update setting set backup_every=2"));  // not on the 16th
    // Five orders are stored, the first with a negative total; the tooltip below counts four of
    // them.
    for (int i = 0; i < 5; ++i)
        till.shop.exec(QStringLiteral("insert into orderlist (order_id, total_money) values (:n, :m)"),
                       {{QStringLiteral("n"), QString::number(i)}, {QStringLiteral("m"), i == 0 ? -3.0 : 10.0}});
    QVERIFY(till.start());
    QCOMPARE(till.form->windowTitle(), QStringLiteral("小店"));
    QCOMPARE(till.form->xinyuImg->property("badge").toString(), QStringLiteral("1xin"));
    QCOMPARE(till.form->xinyuImg->toolTip(), QStringLiteral("累计销售量:4"));
    QCOMPARE(till.form->statusPanel3->text(), QStringLiteral("用键盘操作更快速方便"));
    QCOMPARE(till.form->statusPanel1->text(), QString());
    // With backup_every=2 no backup is due on the fixed day, so the backup folder is never
    // created.
    QVERIFY(!QFile::exists(till.shop.file(QStringLiteral("数据库备份"))));
}

void TestMainForm::backgroundAndBirthdays()
{
    Till till("[cash]\r\ndayin=0\r\nbeijing=1\r\n");
    // The three birthdays fall on the fixed day, the day after and the day after that; only the
    // first two are counted in the notice.
    till.shop.exec(QStringLiteral("insert into member (card_id, name, birthday, lunar) values "
                                  "('1', '甲', '3月16日', 0), ('2', '乙', '3月17日', 0), ('3', '丙', '3月18日', 0)"));
    QVERIFY(till.start());
    QCOMPARE(till.form->statusPanel1->text(), QStringLiteral("今明日2位会员过生日"));
    // beijing=1 makes the till open a background form, reachable through TBgForm::current(),
    // disabled and at the origin.
    TBgForm *bg = TBgForm::current();
    QVERIFY(bg);
    QVERIFY(!bg->isEnabled());
    QCOMPARE(bg->pos(), QPoint(0, 0));
    till.form->close();
    // QTRY is used because the background form is gone only some time after the close is
    // processed.
    QTRY_VERIFY(!TBgForm::current());
}

void TestMainForm::scanAddsLineWithoutConfirming()
{
    Till till;
    till.shop.addGoods(QStringLiteral("6901234567892"), QStringLiteral("可乐"), 3, 2, 10);
    till.shop.addGoods(QStringLiteral("6902"), QStringLiteral("口香糖"), 1.5, 1, 10, 0, QStringLiteral("A7"));
    QVERIFY(till.start());
    TmainForm &f = *till.form;

    // A scan is the code plus Return in the code field; that Return must do nothing more than add
    // the line.
    till.scan(QStringLiteral("6901234567892"));
    QCOMPARE(till.lines().size(), 1);
    QCOMPARE(till.lines()[0][SaleLine::Name], QStringLiteral("可乐"));
    QCOMPARE(f.realmoneyEdit->text(), QStringLiteral("3.00"));
    QCOMPARE(f.totalMoneyLbl->text(), QStringLiteral("共:￥3.00"));
    QCOMPARE(f.goodscountLbl->text(), QStringLiteral("1"));
    QCOMPARE(f.statusPanel1->text(), QStringLiteral("商品6901234567892库存:10"));
    QCOMPARE(f.barcodeinputEdit->text(), QString());
    // Nothing was confirmed, settled or closed by the scanner's Return.
    QVERIFY(Msg::takeShown().isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(f.isVisible());
    QCOMPARE(till.orders(), 0);
    QCOMPARE(till.focus(), f.barcodeinputEdit);
    QCOMPARE(f.saleStage, 1);

    // The same code again: one row, quantity 2. A goods number finds its goods.
    till.scan(QStringLiteral("6901234567892"));
    // A7 is the goods number of 6902, so the second line's caption is that barcode.
    till.scan(QStringLiteral("A7"));
    QCOMPARE(till.lines().size(), 2);
    QCOMPARE(till.lines()[0][SaleLine::Qty], QStringLiteral("2"));
    QCOMPARE(till.lines()[1].caption, QStringLiteral("6902"));
    // The newest line is the selected one.
    QCOMPARE(f.selectedIndex(), 1);
    // 2 × 3 + 1.5 = 7.50 over three items.
    QCOMPARE(f.realmoneyEdit->text(), QStringLiteral("7.50"));
    QCOMPARE(f.goodscountLbl->text(), QStringLiteral("3"));
    // The bracket marks the price column in use; while no member is attached, that is the original
    // price.
    QCOMPARE(f.ListView->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("[原价]￥"));
    QCOMPARE(f.ListView->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("会员价￥"));
    // Column 6 holds the line amount: 2 × 3.00.
    QCOMPARE(f.ListView->model()->index(0, 6).data().toString(), QStringLiteral("6.00"));
}

void TestMainForm::codeFieldKeys()
{
    Till till;
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    // The leading space and the keys + - * / are not taken into the field; only the digits arrive.
    till.type(QStringLiteral(" 69+0-1*2/"));
    QCOMPARE(f.barcodeinputEdit->text(), QStringLiteral("69012"));
    till.key(Qt::Key_Minus, Qt::KeypadModifier);  // the discount key, but the field is not empty
    till.key(Qt::Key_Space);
    // Once the field holds text, Space is taken as text, and the keypad minus added nothing.
    QCOMPARE(f.barcodeinputEdit->text(), QStringLiteral("69012 "));
}

void TestMainForm::unknownCodeStays()
{
    Till till;
    QVERIFY(till.start());
    // Neither a box nor a line appears, since the barcode lookup is offline; the unknown code
    // simply stays in the field.
    till.scan(QStringLiteral("123456"));
    QVERIFY(till.lines().isEmpty());
    QCOMPARE(till.form->barcodeinputEdit->text(), QStringLiteral("123456"));
    QVERIFY(Msg::takeShown().isEmpty());
    // Selected, so the next scan replaces it.
    till.shop.addGoods(QStringLiteral("6901"), QStringLiteral("可乐"), 3);
    // The field still held 123456. A line now exists, so the new code replaced that text instead
    // of being appended to it.
    till.scan(QStringLiteral("6901"));
    QCOMPARE(till.lines().size(), 1);
}

void TestMainForm::negativeStockNotice()
{
    Till till;
    // The goods has stock 0 before the sale.
    till.shop.addGoods(QStringLiteral("6901"), QStringLiteral("可乐"), 3, 2, 0);
    QVERIFY(till.start());
    till.scan(QStringLiteral("6901"));
    // In the status bar with a beep, not in a box that would take the next scan.
    QVERIFY(Msg::takeShown().isEmpty());
    QCOMPARE(till.form->statusPanel1->text(), QStringLiteral("6901负库存！提示：此商品库存为0,请及时补充库存"));
    // The beep is counted through the Till's services.beep callback.
    QCOMPARE(till.beeps, 1);
    QCOMPARE(till.lines().size(), 1);  // sold all the same

    till.shop.exec(QStringLiteral("update setting set zeromsg=0"));
    // A second till with its own shop and zeromsg=0: goods already at -2 give the plain stock line
    // instead of the notice.
    Till quiet;
    quiet.shop.addGoods(QStringLiteral("6901"), QStringLiteral("可乐"), 3, 2, -2);
    quiet.shop.exec(QStringLiteral("update setting set zeromsg=0"));
    QVERIFY(quiet.start());
    quiet.scan(QStringLiteral("6901"));
    QVERIFY(Msg::takeShown().isEmpty());
    QCOMPARE(quiet.form->statusPanel1->text(), QStringLiteral("商品6901库存:-2"));
}

void TestMainForm::enterMovesToPayment()
{
    Till till;
    till.shop.addGoods(QStringLiteral("6901"), QStringLiteral("可乐"), 3);
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    // Return with nothing typed and nothing sold keeps the focus in the code field and the sale in
    // stage 1.
    till.key(Qt::Key_Return);  // empty field, empty list
    QCOMPARE(till.focus(), f.barcodeinputEdit);
    QCOMPARE(f.saleStage, 1);

    till.scan(QStringLiteral("6901"));
    // Keypad Enter counts the same as Return.
    till.key(Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(till.focus(), f.receivemoneyEdit);
    QCOMPARE(f.saleStage, 2);
    QCOMPARE(f.receivemoneyEdit->text(), QString());  // "0" is emptied on entering
    // Back in the code field a scan still adds goods and the focus stays for the next.
    f.barcodeinputEdit->setFocus();
    // Leaving the tender field turns its empty text into 0.00.
    QCOMPARE(f.receivemoneyEdit->text(), QStringLiteral("0.00"));
    // Scanning again from stage 2 adds to the same line and takes the sale back to stage 1.
    till.scan(QStringLiteral("6901"));
    QCOMPARE(till.lines()[0][SaleLine::Qty], QStringLiteral("2"));
    QCOMPARE(till.focus(), f.barcodeinputEdit);
    QCOMPARE(f.saleStage, 1);
    // Enter in the card field and in the list also goes to the tendered amount.
    f.cardNoEdit->setFocus();
    // Return in the card field moves to the tendered amount just as it does in the code field.
    till.key(Qt::Key_Return);
    QCOMPARE(till.focus(), f.receivemoneyEdit);
    f.ListView->setFocus();
    till.key(Qt::Key_Return);
    QCOMPARE(till.focus(), f.receivemoneyEdit);
}

void TestMainForm::tenderAndSettleWithoutPrinting()
{
    Till till;
    till.shop.addGoods(QStringLiteral("6901"), QStringLiteral("可乐"), 3, 2, 10);
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    till.scan(QStringLiteral("6901"));
    till.key(Qt::Key_Return);
    till.typeByHand(QStringLiteral("1a0"));  // letters are not taken
    QCOMPARE(f.receivemoneyEdit->text(), QStringLiteral("10"));
    // 10 − 3 gives 7.00 change. Stage 3 moves the focus to the print button and formats the
    // tendered amount.
    till.key(Qt::Key_Return);
    QCOMPARE(f.changeMoney->text(), QStringLiteral("7.00"));
    QCOMPARE(f.saleStage, 3);
    QCOMPARE(till.focus(), f.printBtn);
    QCOMPARE(f.receivemoneyEdit->text(), QStringLiteral("10.00"));

    // Space on the print button settles without printing.
    till.key(Qt::Key_Space);
    QCOMPARE(till.orders(), 1);
    const QString no = till.shop.scalar(QStringLiteral("select order_id from orderlist")).toString();
    // The order number comes from the fixed clock: the last digit of the year, then month, day,
    // hour, minute and second, two digits each.
    QCOMPARE(no, QStringLiteral("60316102030"));
    QCOMPARE(f.orderNo, no);
    QCOMPARE(f.liushuiLbl->text(), QStringLiteral("小票流水号：") + no);
    QCOMPARE(till.shop.scalar(QStringLiteral("select total_money from orderlist")).toDouble(), 3.0);
    // Stock 10 less the one sold leaves 9.
    QCOMPARE(till.shop.scalar(QStringLiteral("select amount from goods")).toDouble(), 9.0);
    // The receipt is written, not printed.
    const QString receipt = fromAnsi(readFile(till.receiptFile()));
    QVERIFY2(receipt.contains(QStringLiteral("单号:") + no), qPrintable(receipt));
    QVERIFY(receipt.contains(QStringLiteral("现金:10.00")) && receipt.contains(QStringLiteral("找零:7.00")));
    QVERIFY(readFile(till.lptFile()).isEmpty());
    QVERIFY(Msg::takeShown().isEmpty());
    // The window is ready for the next customer.
    QVERIFY(till.lines().isEmpty());
    QCOMPARE(f.realmoneyEdit->text(), QStringLiteral("0.00"));
    QCOMPARE(f.totalMoneyEdit->text(), QStringLiteral("0.00"));
    QCOMPARE(f.totalMoneyLbl->text(), QStringLiteral("共:￥0.00"));
    QCOMPARE(f.goodscountLbl->text(), QStringLiteral("0"));
    QCOMPARE(f.receivemoneyEdit->text(), QStringLiteral("0"));
    QCOMPARE(f.statusPanel1->text(), QStringLiteral("处理完毕，等待下一位顾客"));
    QCOMPARE(f.statusPanel3->text(), QString());
    QCOMPARE(f.saleStage, 1);
    QCOMPARE(till.focus(), f.barcodeinputEdit);
    QVERIFY(f.printBtn->isEnabled());

    // "打印上一单" prints the saved receipt on the port.
    QTest::mouseClick(f.sButton1, Qt::LeftButton);
    // The port receives the receipt file's bytes unchanged.
    QCOMPARE(readFile(till.lptFile()), readFile(till.receiptFile()));
    QCOMPARE(Msg::takeShown(), QStringList{QStringLiteral("已打印上一单小票")});
}

void TestMainForm::shortTender()
{
    Till till;
    till.shop.addGoods(QStringLiteral("6901"), QStringLiteral("可乐"), 100);
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    till.scan(QStringLiteral("6901"));
    till.key(Qt::Key_Return);
    // 99.99 is one cent short of the 100 price.
    till.type(QStringLiteral("99.99"));
    till.key(Qt::Key_Return);
    QCOMPARE(Msg::takeShown(), QStringList{QStringLiteral("金额不够，请重新输入！")});
    QCOMPARE(f.receivemoneyEdit->text(), QString());
    QCOMPARE(till.focus(), f.receivemoneyEdit);
    QCOMPARE(f.saleStage, 2);
    // The change label keeps its untouched "0" rather than "0.00".
    QCOMPARE(f.changeMoney->text(), QStringLiteral("0"));
    QCOMPARE(till.orders(), 0);
    // Exactly the amount: change 0.00, recorded.
    till.type(QStringLiteral("100"));
    till.key(Qt::Key_Return);
    QCOMPARE(f.changeMoney->text(), QStringLiteral("0.00"));
    till.key(Qt::Key_Space);
    QCOMPARE(till.orders(), 1);
}

void TestMainForm::emptyTender()
{
    Till till;
    till.shop.addGoods(QStringLiteral("6901"), QStringLiteral("可乐"), 3);
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    // Settling an empty sale does nothing.
    f.settle(true);
    // settle(true) is called directly; with no lines it records nothing and leaves the focus in
    // the code field.
    QCOMPARE(till.orders(), 0);
    QCOMPARE(till.focus(), f.barcodeinputEdit);
    till.scan(QStringLiteral("6901"));
    till.key(Qt::Key_Return);
    till.key(Qt::Key_Return);  // nothing typed
    QCOMPARE(till.orders(), 0);
    QVERIFY(Msg::takeShown().isEmpty());
    QCOMPARE(till.focus(), f.receivemoneyEdit);
}

void TestMainForm::enterOnButtonPrints()
{
    Till till;
    till.shop.addGoods(QStringLiteral("6901"), QStringLiteral("可乐"), 3);
    QVERIFY(till.start());
    till.scan(QStringLiteral("6901"));
    till.key(Qt::Key_Return);
    till.type(QStringLiteral("5"));
    till.key(Qt::Key_Return);
    till.key(Qt::Key_Return);  // on the button: settle and print
    QCOMPARE(till.orders(), 1);
    const QByteArray printed = readFile(till.lptFile());
    QVERIFY(!printed.isEmpty());
    // The same bytes go to the port and into the receipt file.
    QCOMPARE(printed, readFile(till.receiptFile()));
    QVERIFY(printed.startsWith(QByteArray("\x1b\x70\x00\x3c\xff", 5)));  // the drawer opens first
}

void TestMainForm::printerOffNoticeOnce()
{
    Till till("");  // a fresh till: no INI, printing off
    till.shop.addGoods(QStringLiteral("6901"), QStringLiteral("可乐"), 3);
    QVERIFY(till.start());
    // Two whole sales, each ending with Return on the button, which prints when printing is on.
    for (int i = 0; i < 2; ++i) {
        till.scan(QStringLiteral("6901"));
        till.key(Qt::Key_Return);
        till.type(QStringLiteral("5"));
        till.key(Qt::Key_Return);
        till.key(Qt::Key_Return);
    }
    QCOMPARE(till.orders(), 2);
    const QStringList shown = Msg::takeShown();
    // The printer-off notice appears on the first sale only.
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown.first().contains(QStringLiteral("暂时不启用打印机")));
    QVERIFY(readFile(till.lptFile()).isEmpty());
    // With printing off the receipt is still written to its file.
    QVERIFY(QFile::exists(till.receiptFile()));
}

void TestMainForm::failedSettlementKeepsSale()
{
    Till till;
    till.shop.addGoods(QStringLiteral("6901"), QStringLiteral("可乐"), 3, 2, 10);
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    // Added after start-up, the trigger makes every insert into order_detail fail with the given
    // text.
    till.shop.exec(QStringLiteral("create trigger refuse before insert on order_detail "
                                  "begin select raise(abort, 'disk trouble'); end"));
    till.scan(QStringLiteral("6901"));
    till.key(Qt::Key_Return);
    till.type(QStringLiteral("5"));
    till.key(Qt::Key_Return);
    till.key(Qt::Key_Space);
    const QStringList shown = Msg::takeShown();
    QCOMPARE(shown.size(), 1);
    // The store's own error text reaches the one box.
    QVERIFY2(shown.first().contains(QStringLiteral("disk trouble")), qPrintable(shown.first()));
    QCOMPARE(till.orders(), 0);
    // No order, stock still 10 and no open transaction: the order, its lines and the stock change
    // were all undone together.
    QCOMPARE(till.shop.scalar(QStringLiteral("select amount from goods")).toDouble(), 10.0);
    QVERIFY(!till.shop.store().inTransaction());
    QCOMPARE(till.lines().size(), 1);
    QCOMPARE(f.realmoneyEdit->text(), QStringLiteral("3.00"));
    QVERIFY(f.printBtn->isEnabled());
    // The focus is still on the print button, so Space retries the sale.
    QCOMPARE(till.focus(), f.printBtn);
    // The order number and the previous receipt file stay as they were before the attempt.
    QCOMPARE(f.orderNo, QStringLiteral("00000000000"));
    QCOMPARE(readFile(till.receiptFile()), QByteArray("old receipt\r\n"));

    // Once the store is well again the same sale goes through.
    till.shop.exec(QStringLiteral("drop trigger refuse"));
    // The retry settles the same lines without any rescanning.
    till.key(Qt::Key_Space);
    QCOMPARE(till.orders(), 1);
    QVERIFY(till.lines().isEmpty());
}

void TestMainForm::listKeys()
{
    // Goods named 1, 2 and 3 are added below with prices 1, 2 and 3.
    Till till;
    for (int i = 1; i <= 3; ++i)
        till.shop.addGoods(QString::number(i), QStringLiteral("商品%1").arg(i), i);
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    for (int i = 1; i <= 3; ++i)
        till.scan(QString::number(i));
    QCOMPARE(f.selectedIndex(), 2);
    // Up moves the selection and stops at the first row.
    till.key(Qt::Key_Up);
    till.key(Qt::Key_Up);
    QCOMPARE(f.selectedIndex(), 0);
    till.key(Qt::Key_Up);
    QCOMPARE(f.selectedIndex(), 0);
    till.key(Qt::Key_Down);
    QCOMPARE(f.selectedIndex(), 1);
    // Delete removes the selected goods 2, so 1 + 3 = 4.00 remains and nothing is selected
    // afterwards.
    till.key(Qt::Key_Delete);
    QCOMPARE(till.lines().size(), 2);
    QCOMPARE(till.lines()[1].caption, QStringLiteral("3"));
    QCOMPARE(f.realmoneyEdit->text(), QStringLiteral("4.00"));
    QCOMPARE(f.selectedIndex(), -1);
    till.key(Qt::Key_Delete);  // nothing selected: one key press deletes one line only
    QCOMPARE(till.lines().size(), 2);
    // Down from no selection selects the first row.
    till.key(Qt::Key_Down);
    QCOMPARE(f.selectedIndex(), 0);

    // The list's own keys: Delete in the list, Enter to the payment, popup entries.
    f.ListView->setFocus();
    // Delete in the list also removes the selected line and hands the focus back to the code
    // field.
    till.key(Qt::Key_Delete);
    QCOMPARE(till.lines().size(), 1);
    QCOMPARE(till.focus(), f.barcodeinputEdit);
    // The popup menu keeps its own keys.
    f.selectLine(0);
    // The menu's arrow keys move through its actions and leave the list's selection at 0.
    f.listMenu->popup(f.mapToGlobal(QPoint(50, 50)));
    QVERIFY(QTest::qWaitForWindowExposed(f.listMenu));
    QVERIFY(f.deleteAct->isEnabled());
    QTest::keyClick(f.listMenu, Qt::Key_Down);
    QTest::keyClick(f.listMenu, Qt::Key_Down);
    QCOMPARE(f.selectedIndex(), 0);
    QCOMPARE(f.listMenu->activeAction(), f.editDiscountAct);
    // The third Down reaches the action whose Return deletes the one remaining line.
    QTest::keyClick(f.listMenu, Qt::Key_Down);
    QTest::keyClick(f.listMenu, Qt::Key_Return);
    QVERIFY(till.lines().isEmpty());
    f.listMenu->popup(f.mapToGlobal(QPoint(50, 50)));
    // With the list empty, the delete action is disabled.
    QVERIFY(!f.deleteAct->isEnabled());
    f.listMenu->close();
}

void TestMainForm::deleteLastRow()
{
    Till till;
    till.shop.addGoods(QStringLiteral("6901"), QStringLiteral("可乐"), 3);
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    till.scan(QStringLiteral("6901"));
    // Two scans of one code make a single line of quantity 2, so one Delete empties the list.
    till.scan(QStringLiteral("6901"));
    till.key(Qt::Key_Delete);
    QVERIFY(till.lines().isEmpty());
    QCOMPARE(f.realmoneyEdit->text(), QStringLiteral("0.00"));
    QCOMPARE(f.totalMoneyEdit->text(), QStringLiteral("0.00"));
    QCOMPARE(f.totalMoneyLbl->text(), QStringLiteral("共:￥0.00"));
    QCOMPARE(f.goodscountLbl->text(), QStringLiteral("0"));
    // nodismoney is reset to zero along with the other totals.
    QCOMPARE(f.nodismoney.toText(), QStringLiteral("0.00"));
    QCOMPARE(f.ListView->model()->rowCount(), 0);
}

// The dialogs behind the other keys are driven in tst_mainform_dialogs.
void TestMainForm::insertOpensDrawer()
{
    Till till;
    till.shop.addGoods(QStringLiteral("6901"), QStringLiteral("可乐"), 3);
    QVERIFY(till.start());
    till.scan(QStringLiteral("6901"));
    // Insert opens the drawer: the pulse alone on the printer port.
    till.key(Qt::Key_Insert);
    // Only the pulse is on the port, with no receipt, and the sale is untouched.
    QCOMPARE(readFile(till.lptFile()), QByteArray("\x1b\x70\x00\x3c\xff", 5));
    QCOMPARE(till.lines().size(), 1);
    QCOMPARE(till.orders(), 0);
}

void TestMainForm::helpKeyAndNames()
{
    // dazhe and dazheK set the whole-order discount key to F9; the help lists it beside the fixed
    // F6.
    Till till("[cash]\r\ndayin=0\r\ndazhe=F9\r\ndazheK=120\r\n");
    QVERIFY(till.start());
    // The catcher records the help window's class and reads its key table before closing it.
    ModalCatcher catcher;
    QStringList keys;
    catcher.inspect = [&](QWidget *w) {
        if (auto *help = qobject_cast<ThelpForm *>(w)) {
            QCOMPARE(help->windowTitle(), QStringLiteral("帮助"));
            for (int r = 0; r < help->keyGrid->rowCount(); ++r)
                keys << help->keyGrid->item(r, 0)->text() + QLatin1Char('=') + help->keyGrid->item(r, 1)->text();
        }
    };
    till.key(Qt::Key_F1);
    QCOMPARE(catcher.seen, QStringLiteral("ThelpForm"));
    // The table has fourteen rows, and the first shows the key taken from the INI.
    QCOMPARE(keys.size(), 14);
    QCOMPARE(keys.at(0), QStringLiteral("整单折扣=F9 或F6"));
    QCOMPARE(keys.at(1), QStringLiteral("更改数量=* 或F7"));
    QCOMPARE(keys.at(2), QStringLiteral("会员积分=+ 或F8"));
    QCOMPARE(keys.at(13), QStringLiteral("销售提成=F5"));
    // The stored key text maps back to the code 120 that the INI gave.
    QCOMPARE(Hotkeys::codeFromText(till.form->settings.dazheK), 120);

    // The help window closes with Enter and F1 as well.
    for (Qt::Key k : {Qt::Key_Return, Qt::Key_F1, Qt::Key_Escape}) {
        // A new help window is made for each key, parented to the till window.
        ThelpForm help(till.form->settings, till.form.get());
        help.show();
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        QTest::keyClick(&help, k);
        QVERIFY(!help.isVisible());
    }
}

void TestMainForm::firstRunHelp()
{
    // Passing false writes no receipt file, as on a first run.
    Till till("[cash]\r\ndayin=0\r\n", false);
    // The catcher is set up before start so it is already polling when the help comes up. It polls
    // only for its default five seconds, so the help must appear within them.
    ModalCatcher catcher;
    QVERIFY(till.start());
    QTRY_COMPARE_WITH_TIMEOUT(catcher.seen, QStringLiteral("ThelpForm"), 15000);
    // The help timer has fired and is no longer running.
    QVERIFY(!till.form->helpTimer->isActive());
}

void TestMainForm::noHelpWhenReceiptExists()
{
    Till till;
    // The catcher and the wait both last 1.8 s. No box appears and the help timer is still
    // running, unlike after the first-run help.
    ModalCatcher catcher(1800);
    QVERIFY(till.start());
    QTest::qWait(1800);
    QCOMPARE(catcher.seen, QString());
    QVERIFY(till.form->helpTimer->isActive());
}

void TestMainForm::memberSale()
{
    Till till;
    // The member has a discount rate of 90 and no purchases yet.
    till.shop.exec(QStringLiteral("insert into member (card_id, name, tel, discount, addup, buy_times, status) "
                                  "values ('VIP01', '张三', '13800138000', 90, 0, 0, -1)"));
    // Goods 1 costs 10 with a member price of 8; goods 2 costs 20 and has no member price.
    till.shop.addGoods(QStringLiteral("1"), QStringLiteral("米"), 10, 5, 10, 8);
    till.shop.addGoods(QStringLiteral("2"), QStringLiteral("油"), 20, 10, 10);
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    till.scan(QStringLiteral("1"));
    QCOMPARE(f.realmoneyEdit->text(), QStringLiteral("10.00"));

    // attachMember is called directly with the card's data, without any dialog.
    MemberAttach m;
    m.cardId = QStringLiteral("VIP01");
    m.points = 12;
    m.mtype = QStringLiteral("金卡");
    m.rate = 90;
    m.name = QStringLiteral("张三");
    m.tel = QStringLiteral("13800138000");
    m.birthday = QStringLiteral("3月15日");
    f.attachMember(m);
    QVERIFY(f.ismember);
    // The points shown are the ones given in MemberAttach.
    QCOMPARE(f.jifen, 12);
    QCOMPARE(f.jifenEdit->text(), QStringLiteral("12"));
    QCOMPARE(f.disRateEdit->text(), QStringLiteral("90"));
    QCOMPARE(f.mnameEdit->text(), QStringLiteral("张三"));
    QCOMPARE(f.mtypeEdit->text(), QString());
    QCOMPARE(f.ListView->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("[会员价]￥"));
    QCOMPARE(f.ListView->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("原价￥"));
    QCOMPARE(f.realmoneyEdit->text(), QStringLiteral("8.00"));  // member price, rate ignored
    // The total label keeps the sum of the original prices, 10.
    QCOMPARE(f.totalMoneyLbl->text(), QStringLiteral("共:￥10.00"));
    till.scan(QStringLiteral("2"));  // a new line takes the member's rate
    QCOMPARE(till.lines()[1][SaleLine::Rate], QStringLiteral("90"));
    // 20 at rate 90 is 18, plus 8 makes 26.
    QCOMPARE(f.realmoneyEdit->text(), QStringLiteral("26.00"));
    // nodismoney holds the 8.00 of the member-priced line, the one the rate was not applied to.
    QCOMPARE(f.nodismoney.toText(), QStringLiteral("8.00"));

    // Typing over the card field changes nothing: the stored card is settled.
    f.cardNoEdit->setText(QStringLiteral("vip01 "));
    f.barcodeinputEdit->setFocus();
    till.key(Qt::Key_Return);
    till.type(QStringLiteral("30"));
    till.key(Qt::Key_Return);
    // 30 tendered minus 26 gives 4.00.
    QCOMPARE(f.changeMoney->text(), QStringLiteral("4.00"));
    till.key(Qt::Key_Space);
    QCOMPARE(till.orders(), 1);
    QCOMPARE(till.shop.scalar(QStringLiteral("select card_id from orderlist")).toString(), QStringLiteral("VIP01"));
    // addup rises by the 26 paid, and buy_times by one.
    QCOMPARE(till.shop.scalar(QStringLiteral("select addup from member")).toDouble(), 26.0);
    QCOMPARE(till.shop.scalar(QStringLiteral("select buy_times from member")).toInt(), 1);
    const QString receipt = fromAnsi(readFile(till.receiptFile()));
    QVERIFY2(receipt.contains(QStringLiteral("会员:VIP01   会员类型:金卡")), qPrintable(receipt));
    // This sale's 26 points plus the 12 given make 38.
    QVERIFY(receipt.contains(QStringLiteral("本次积分:26      可兑积分：38")));
    // The member leaves with the sale.
    QVERIFY(!f.ismember);
    QCOMPARE(f.jifen, 0);
    QCOMPARE(f.memberCardId(), QString());
    QCOMPARE(f.cardNoEdit->text(), QString());
    QCOMPARE(f.disRateEdit->text(), QString());
}

void TestMainForm::salesperson()
{
    Till till;
    till.shop.exec(QStringLiteral("insert into sales (sales_no, sales_name, amount) values ('01', '小李', 0)"));
    till.shop.addGoods(QStringLiteral("6901"), QStringLiteral("可乐"), 3);
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    till.scan(QStringLiteral("6901"));
    // Salesperson id 1 is set directly, and the status bar shows the name.
    f.setSalesperson(1, QStringLiteral("小李"));
    QCOMPARE(f.statusPanel3->text(), QStringLiteral("销售:小李"));
    f.barcodeinputEdit->setFocus();
    till.key(Qt::Key_Return);
    // Exactly 3 is tendered, so the change is zero.
    till.type(QStringLiteral("3"));
    till.key(Qt::Key_Return);
    till.key(Qt::Key_Space);
    QCOMPARE(till.shop.scalar(QStringLiteral("select sales_id from orderlist")).toInt(), 1);
    // The sale's 3.00 is added to the salesperson's amount, and the salesperson is cleared for the
    // next sale.
    QCOMPARE(till.shop.scalar(QStringLiteral("select amount from sales")).toDouble(), 3.0);
    QCOMPARE(f.sales_id, -1);
    QCOMPARE(f.statusPanel3->text(), QString());
}

void TestMainForm::roundingFromIni()
{
    // opt2=1 turns on rounding of the line amounts.
    Till till("[cash]\r\ndayin=0\r\nopt2=1\r\n");
    till.shop.addGoods(QStringLiteral("1"), QStringLiteral("苹果"), 12.46);
    till.shop.addGoods(QStringLiteral("2"), QStringLiteral("梨"), 12.44);
    QVERIFY(till.start());
    till.scan(QStringLiteral("1"));
    till.scan(QStringLiteral("2"));
    // 12.46 becomes 13.00 and 12.44 becomes 12.00. The payable 25.00 sums the rounded lines, while
    // totalMoneyEdit keeps the unrounded 24.90.
    QCOMPARE(till.lines()[0][SaleLine::Amount], QStringLiteral("13.00"));
    QCOMPARE(till.lines()[1][SaleLine::Amount], QStringLiteral("12.00"));
    QCOMPARE(till.form->realmoneyEdit->text(), QStringLiteral("25.00"));
    QCOMPARE(till.form->totalMoneyEdit->text(), QStringLiteral("24.90"));
}

void TestMainForm::poleDisplay()
{
    // guxian=1 with com=0 opens the pole display on COM1, which the Till maps to a plain file.
    Till till("[cash]\r\ndayin=0\r\nguxian=1\r\ncom=0\r\n");
    till.shop.addGoods(QStringLiteral("6901"), QStringLiteral("可乐"), 3);
    QVERIFY(till.start());
    QVERIFY(till.form->pole().isOpen());
    till.scan(QStringLiteral("6901"));
    // Each step adds a frame and only the end of the file is checked: 3.00 after the scan, the
    // typed 5, the change 2.00, then 0.00 once settled.
    QVERIFY(readFile(till.poleFile()).endsWith("\x1bs2\x1bQA3.00\r"));
    till.key(Qt::Key_Return);
    till.type(QStringLiteral("5"));
    QVERIFY(readFile(till.poleFile()).endsWith("\x1bs3\x1bQA5\r"));
    till.key(Qt::Key_Return);
    QVERIFY(readFile(till.poleFile()).endsWith("\x1bs4\x1bQA2.00\r"));
    till.key(Qt::Key_Space);
    QVERIFY(readFile(till.poleFile()).endsWith("\x0c\x1bQA0.00\r"));
    till.form->close();
    // Closing the window closes the pole display after one last byte.
    QVERIFY(!till.form->pole().isOpen());
    QVERIFY(readFile(till.poleFile()).endsWith("\x0c"));
}

void TestMainForm::smsNotice_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<bool>("sent");
    // With morethan=100, a total equal to 100 sends nothing; only a larger one sends.
    QTest::newRow("exactly the threshold") << 100.0 << false;
    QTest::newRow("above") << 100.01 << true;
}

void TestMainForm::smsNotice()
{
    QFETCH(double, price);
    QFETCH(bool, sent);
    Till till("[cash]\r\ndayin=0\r\ndx=1\r\nmobile=13800138000\r\nmorethan=100\r\n");
    // This is the account the gateway login uses.
    till.shop.exec(QStringLiteral("insert into dx (user, pass) values ('shop', 'pw')"));
    // An earlier order of 50 on the fixed day, so the message counts two sales.
    till.shop.exec(QStringLiteral("insert into orderlist (order_id, total_money, order_date) values ('x', 50, '2026-03-16')"));
    till.shop.addGoods(QStringLiteral("6901"), QStringLiteral("礼盒"), price);
    QVERIFY(till.start());
    // The fake gateway records each call as text; the first call is the login with the account.
    QCOMPARE(till.gateway->calls.value(0), QStringLiteral("init 127.0.0.1:9900 shop pw"));
    QVERIFY(till.form->smsOnline());
    QCOMPARE(till.form->dxBtn->toolTip(), QStringLiteral("短信服务已启用"));
    till.scan(QStringLiteral("6901"));
    till.key(Qt::Key_Return);
    till.type(QStringLiteral("200"));
    till.key(Qt::Key_Return);
    till.key(Qt::Key_Space);
    // The seeded order plus this one make 2.
    QCOMPARE(till.orders(), 2);
    const QString record = fromAnsi(readFile(till.shop.file(QStringLiteral("dxinfo.txt"))));
    if (!sent) {
        QVERIFY(!till.gateway->calls.contains(QStringLiteral("send 101")));
        QVERIFY(record.isEmpty());
        return;
    }
    const QString no = till.form->orderNo;
    QCOMPARE(till.gateway->numbers, QStringLiteral("13800138000"));
    // 50 + 100.01 = 150.01 over the 2 orders.
    QCOMPARE(till.gateway->text,
             QStringLiteral("通知:流水号") + no + QStringLiteral("金额:100.01。累计销售2笔,销售额150.01"));
    // dxinfo.txt records the send with the fixed clock's time.
    QVERIFY(record.startsWith(QStringLiteral("发送时间：2026-03-16,10:20:30\r\n发送内容：通知:流水号")));
    QVERIFY(record.contains(QStringLiteral("发送状态：发送成功\r\n发送成功号码：\r\n13800138000\r\n")));
    till.form->close();
    // Closing the window logs out of the gateway as its last call.
    QCOMPARE(till.gateway->calls.last(), QStringLiteral("logout"));
}

void TestMainForm::smsLoginFailed()
{
    Till till("[cash]\r\ndayin=0\r\ndx=1\r\nmobile=13800138000\r\n");
    // A non-zero login result counts as a failed login.
    till.smsInitResult = 1001;
    till.shop.exec(QStringLiteral("insert into dx (user, pass) values ('shop', 'bad')"));
    QVERIFY(till.start());
    QVERIFY(!till.form->smsOnline());
    QVERIFY(till.form->dxBtn->toolTip() != QStringLiteral("短信服务已启用"));
    till.form->close();
    // A gateway that never came online is not logged out.
    QVERIFY(!till.gateway->calls.contains(QStringLiteral("logout")));
}

void TestMainForm::memberPanelsFollowWidth()
{
    Till till("[cash]\r\ndayin=0\r\nwidth=1400\r\nHeight=700\r\n");
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    f.resize(1400, 700);  // the stored width may be more than the test screen holds
    // At 1400 both member panels are shown; at 860 the birthday panel is hidden.
    QTRY_VERIFY(f.telpanel->isVisible() && f.birthPanel->isVisible());
    f.resize(860, 700);
    QTRY_VERIFY(!f.birthPanel->isVisible());
    f.resize(600, 700);  // clamped to the smallest size
    // 600 is below the smallest size, which startUp asserts is at least 860.
    QCOMPARE(f.width(), f.minimumSizeHint().width() > 860 ? f.minimumSizeHint().width() : 860);
    f.resize(1400, 700);
    QTRY_VERIFY(f.telpanel->isVisible() && f.birthPanel->isVisible());
}

void TestMainForm::placementSavedOnClose()
{
    // Only the width is stored before start; closing the window writes the whole placement.
    Till till("[cash]\r\ndayin=0\r\nwidth=1000\r\n");
    QVERIFY(till.start());
    till.form->resize(1100, 720);
    till.form->move(12, 34);
    till.form->close();
    const QString ini = QString::fromUtf8(readFile(till.shop.file(QStringLiteral("checkout.ini"))));
    QVERIFY2(ini.contains(QStringLiteral("width=1100")), qPrintable(ini));
    // The written position keys are Top1 and Left1, and maximized=0 records a window that is not
    // maximized.
    QVERIFY(ini.contains(QStringLiteral("Height=720")) && ini.contains(QStringLiteral("Top1=34"))
            && ini.contains(QStringLiteral("Left1=12")) && ini.contains(QStringLiteral("maximized=0")));
    // Keys the window does not write, such as dayin, are kept.
    QVERIFY(ini.contains(QStringLiteral("dayin=0")));
}

// A damaged checkout.ini asking for a window of ten million pixels: the till starts
// on the screen and sells.
void TestMainForm::hugeWindowSizeStartsNormally()
{
    Till till("[cash]\r\ndayin=0\r\nwidth=10000000\r\nHeight=10000000\r\ntop1=-10000000\r\nleft1=10000000\r\n");
    till.shop.addGoods(QStringLiteral("111"), QStringLiteral("苹果"), 3);
    QVERIFY(till.start());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // At most the screen, or the window's smallest size where the screen is smaller.
    const QSize most = screen.size().expandedTo(till.form->minimumSizeHint());
    QVERIFY2(till.form->width() <= most.width() && till.form->height() <= most.height(),
             qPrintable(QStringLiteral("%1x%2").arg(till.form->width()).arg(till.form->height())));
    // The far-off stored position is pulled back onto the screen.
    QVERIFY(screen.contains(till.form->pos()));
    // Selling still works at the adjusted size.
    till.scan(QStringLiteral("111"));
    QCOMPARE(till.lines().size(), 1);
}

// LPT1 is a pipe nobody reads: the sale is recorded, the printer message comes within
// seconds, and the window is ready for the next customer.
void TestMainForm::printerPortNobodyReads()
{
    Till till;
    const QString fifo = till.shop.file(QStringLiteral("lpfifo"));
    // A FIFO that no process reads replaces the port file.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(writeFile(till.shop.file(QStringLiteral("zazuvi.ini")), "[ports]\nLPT1=" + QFile::encodeName(fifo) + "\n"));
    till.shop.addGoods(QStringLiteral("6901"), QStringLiteral("可乐"), 3);
    QVERIFY(till.start());
    till.scan(QStringLiteral("6901"));
    till.key(Qt::Key_Return);
    till.type(QStringLiteral("5"));
    till.key(Qt::Key_Return);
    QElapsedTimer t;
    t.start();
    till.key(Qt::Key_Return);  // settle and print
    // Settling, including the failed print, must finish within three times the printer port
    // timeout.
    QVERIFY2(t.elapsed() < 3 * TillPrinter::DefaultPortTimeoutMs, qPrintable(QString::number(t.elapsed())));
    // One box appears, with the printer's not-connected text.
    QCOMPARE(Msg::takeShown(), QStringList{TillPrinter::notConnectedText()});
    // The order is stored even though the print failed.
    QCOMPARE(till.orders(), 1);
    QVERIFY(till.lines().isEmpty());
    QVERIFY(QFile::exists(till.receiptFile()));
}

// Another program holds the store past the wait: the message in Chinese, nothing
// written, the sale stays on screen and goes through once the store is free.
void TestMainForm::busyStoreKeepsSale()
{
    Till till;
    till.shop.addGoods(QStringLiteral("6901"), QStringLiteral("可乐"), 3);
    QVERIFY(till.start());
    // A second connection to the same store takes the write lock with BEGIN IMMEDIATE.
    auto other = till.shop.openAnother();
    QVERIFY(other && other->exec(QStringLiteral("BEGIN IMMEDIATE")));
    // A 100 ms busy wait makes the settle give up quickly.
    till.shop.store().setBusyTimeout(100);
    till.scan(QStringLiteral("6901"));
    till.key(Qt::Key_Return);
    till.type(QStringLiteral("5"));
    till.key(Qt::Key_Return);
    till.key(Qt::Key_Space);
    QCOMPARE(Msg::takeShown(), QStringList{QStringLiteral("数据库正忙，请稍后再试")});
    QCOMPARE(till.lines().size(), 1);
    QVERIFY(other->exec(QStringLiteral("ROLLBACK")));
    // After the other connection rolls back there is still no order: the failed settle wrote
    // nothing.
    QCOMPARE(till.orders(), 0);
    // settle(true) is called directly and retries the sale still on screen.
    till.form->settle(true);
    QCOMPARE(till.orders(), 1);
    QVERIFY(till.lines().isEmpty());
}

// QTEST_MAIN provides the QApplication that the till's widgets need.
QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
