// The daily summary: figures of a day with sales and a refund, per cashier and for all,
// both stored date forms, the day report's bytes and how it reaches the printer, and
// the view-password gate.

#include "cashiers.h"
#include "clock.h"
#include "datagrid.h"
#include "daysummary.h"
#include "devices.h"
#include "models.h"
#include "money.h"
#include "msgbox.h"
#include "scramble.h"
#include "testshop.h"
#include "textfile.h"
#include "tongjiform.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStringEncoder>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// One order_detail row as addOrder writes it; a negative qty and subtotal make the line a refund,
// as in the 12th's second order.
struct Line {
    qint64 goodsId;
    QString barcode;
    double qty;
    double subtotal;
};

// Writes every line into order_detail first, then the single orderlist row whose total_money is
// the sum of the subtotals, so a sale of 20 and 10 gives 30. total_cost is always 0, card defaults
// to empty, and the date text is stored as given, in whichever form the caller picks.
void addOrder(TestShop &shop, const QString &id, const QString &date, const QString &seller, int salesId,
              const QList<Line> &lines, const QString &card = {})
{
    double total = 0;
    for (const Line &l : lines) {
        total += l.subtotal;
        shop.exec(u"insert into order_detail(order_id,barcode,amount,subtotal,goods_id) values(:o,:b,:a,:s,:g)"_s,
                  {{u"o"_s, id}, {u"b"_s, l.barcode}, {u"a"_s, l.qty}, {u"s"_s, l.subtotal}, {u"g"_s, l.goodsId}});
    }
    shop.exec(u"insert into orderlist(order_id,card_id,total_cost,total_money,seller,sales_id,order_date) "
              "values(:o,:c,0,:t,:s,:sid,:d)"_s,
              {{u"o"_s, id}, {u"c"_s, card}, {u"t"_s, total}, {u"s"_s, seller}, {u"sid"_s, salesId}, {u"d"_s, date}});
}

// 2024-05-12: a sale of 30.00 and a refund of 10.00 by 收银员, and 5.50 by 店长 stored in
// the older date-and-time form; sales the evening before and the next day around it.
struct Day {
    // Goods ids that fill sets from addGoods; they stay 0 until fill runs.
    qint64 g1 = 0, g2 = 0;
    void fill(TestShop &shop)
    {
        g1 = shop.addGoods(u"6901"_s, u"可乐"_s, 10);
        g2 = shop.addGoods(u"6902"_s, u"薯片"_s, 10);
        // Only g1 gets a class name; g2 keeps whatever addGoods gave it.
        shop.exec(u"update goods set class_name='饮料' where goods_id=:g"_s, {{u"g"_s, g1}});
        shop.exec(u"insert into sales(sales_no,sales_name) values('S01','小王')"_s);
        // Row id of the new sales row. Only the first order carries it; the rest pass -1, which
        // matches no sales row.
        const int s1 = int(shop.store().lastInsertId());
        addOrder(shop, u"40512100000"_s, u"2024-05-12"_s, u"收银员"_s, s1,
                 {{g1, u"6901"_s, 2, 20}, {g2, u"6902"_s, 1, 10}}, u"A001"_s);
        // The refund of g2 cancels that goods' sale: quantity 1 + (-1) = 0 and amount 10 + (-10) =
        // 0, leaving the cashier 20.00 for the day.
        addOrder(shop, u"40512110000"_s, u"2024-05-12"_s, u"收银员"_s, -1, {{g2, u"6902"_s, -1, -10}});
        // The only order of 店长 on the 12th, in the date-and-time form; it must still count as the
        // 12th.
        addOrder(shop, u"40512183000"_s, u"2024-05-12 18:30:00"_s, u"店长"_s, -1, {{g1, u"6901"_s, 0.5, 5.5}});
        // One second before the 12th and rows at midnight of the 13th in both forms bound the day:
        // none of them may show up in the 12th's figures, while the 13th must take both of its
        // rows.
        addOrder(shop, u"40511235959"_s, u"2024-05-11 23:59:59"_s, u"收银员"_s, -1, {{g1, u"6901"_s, 7, 70}});
        addOrder(shop, u"40513000000"_s, u"2024-05-13"_s, u"收银员"_s, -1, {{g1, u"6901"_s, 9, 90}});
        addOrder(shop, u"40513000001"_s, u"2024-05-13 00:00:00"_s, u"店长"_s, -1, {{g1, u"6901"_s, 9, 90}});
    }
};

// Encodes the way the report's expected bytes are built; reportBytes compares whole files against
// these bytes.
QByteArray gb(const QString &s)
{
    QStringEncoder enc("GB18030");
    return enc.encode(s);
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, so an untouched port or a missing job
    // compares equal to QByteArray().
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Answers the next modal input box: sets its text and accepts, or cancels.
void answerInputBox(const QString &text, bool accept, bool *sawPassword)
{
    // A zero timer fires only once an event loop runs, which is the modal box's own loop; so this
    // must be armed before the call that opens the box, or the box would wait forever.
    QTimer::singleShot(0, [=] {
        auto *box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        // QVERIFY inside the lambda only returns from the lambda; the failure is still recorded
        // against the running test.
        QVERIFY(box);
        *sawPassword = box->textEchoMode() == QLineEdit::Password && box->windowTitle() == u"请输入查看密码  "_s
                       && box->labelText() == u"密码：  "_s;
        if (accept) {
            box->setTextValue(text);
            box->accept();
        } else {
            box->reject();
        }
    });
}

}  // namespace

class TestDaySummary : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // A fixed moment on the 12th at 21:05:07 makes every "today" and print time the same on
        // each run.
        Clock::setFixed(QDateTime(QDate(2024, 5, 12), QTime(21, 5, 7)));
        // Every message box is answered yes at once, so no modal box stops a test.
        Msg::setScript([](const QString &, const QString &) { return true; });
    }
    void cleanup()
    {
        // Puts the clock and message boxes back so one test's script and time do not leak into the
        // next.
        Clock::setSource(nullptr);
        Msg::clearScript();
    }

    // The goods column holds bcode:shuliang:jine. For all cashiers on the 12th: 3 orders; quantity
    // 2 + 1 - 1 + 0.5 = 2.5; money 30 - 10 + 5.5 = 25.50; per goods 6901 is 2 + 0.5 = 2.5 for 20 +
    // 5.5 = 25.5, and 6902 nets to 0 for 0.
    void figures_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("cashier");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("goodsCount");
        QTest::addColumn<QString>("money");
        QTest::addColumn<QStringList>("orders");
        QTest::addColumn<QStringList>("goods");  // bcode:shuliang:jine

        QTest::newRow("all cashiers") << QDate(2024, 5, 12) << Cashiers::all() << u"3"_s << u"2.5"_s
                                      << u"￥25.50"_s
                                      << QStringList{u"40512100000"_s, u"40512110000"_s, u"40512183000"_s}
                                      << QStringList{u"6901:2.5:25.5"_s, u"6902:0:0"_s};
        // Only 收银员's two orders of the 12th: quantity 2 + 1 - 1 = 2 and money 30 - 10 = 20.00.
        QTest::newRow("sale and refund of one cashier")
            << QDate(2024, 5, 12) << u"收银员"_s << u"2"_s << u"2"_s << u"￥20.00"_s
            << QStringList{u"40512100000"_s, u"40512110000"_s} << QStringList{u"6901:2:20"_s, u"6902:0:0"_s};
        // The 18:30 row alone, proving a date-and-time value is matched by its day.
        QTest::newRow("older date-and-time rows") << QDate(2024, 5, 12) << u"店长"_s << u"1"_s << u"0.5"_s
                                                  << u"￥5.50"_s << QStringList{u"40512183000"_s}
                                                  << QStringList{u"6901:0.5:5.5"_s};
        // An empty cashier here gives the same figures as all: the 13th's two rows, 9 + 9 = 18 for
        // 180.00, and neither the 11th's 23:59:59 row nor any of the 12th's.
        QTest::newRow("next day, both forms") << QDate(2024, 5, 13) << QString() << u"2"_s << u"18"_s
                                              << u"￥180.00"_s
                                              << QStringList{u"40513000000"_s, u"40513000001"_s}
                                              << QStringList{u"6901:18:180"_s};
        // With no orders the count text is empty, not "0", while the goods count reads "0" and
        // money "￥0.00".
        QTest::newRow("no orders") << QDate(2024, 5, 20) << QString() << QString() << u"0"_s << u"￥0.00"_s
                                   << QStringList{} << QStringList{};
    }
    void figures()
    {
        QFETCH(QDate, day);
        QFETCH(QString, cashier);
        QFETCH(QString, count);
        QFETCH(QString, goodsCount);
        QFETCH(QString, money);
        QFETCH(QStringList, orders);
        QFETCH(QStringList, goods);
        TestShop shop;
        Day().fill(shop);
        QueryModel ordersModel(shop.store()), goodsModel(shop.store());
        // Checks the orders model keeps the item-model rules while load resets and fills it.
        QAbstractItemModelTester tester(&ordersModel);
        DaySummary::Totals t;
        QString error;
        // load fills both grids' models and the totals in one call; on failure its error text
        // becomes the failure message.
        QVERIFY2(DaySummary::load(shop.store(), {day, cashier}, ordersModel, goodsModel, &t, &error),
                 qPrintable(error));
        QCOMPARE(t.countText, count);
        QCOMPARE(t.goodsCountText, goodsCount);
        QCOMPARE(t.moneyText, money);

        QStringList gotOrders;
        for (int r = 0; r < ordersModel.rowCount(); ++r)
            gotOrders << ordersModel.rawValue(r, u"order_id"_s).toString();
        QCOMPARE(gotOrders, orders);
        QStringList gotGoods;
        for (int r = 0; r < goodsModel.rowCount(); ++r)
            gotGoods << goodsModel.rawValue(r, u"bcode"_s).toString() + u':'
                            + formatQty(goodsModel.rawValue(r, u"shuliang"_s).toDouble()) + u':'
                            + formatQty(goodsModel.rawValue(r, u"jine"_s).toDouble());
        // Sorted because goods rows may come back in any order; only their content is compared.
        gotGoods.sort();
        QCOMPARE(gotGoods, goods);

        // totals on its own must agree with what load reported, so the dialog's two ways of
        // getting figures cannot drift apart.
        DaySummary::Totals alone;
        QVERIFY(DaySummary::totals(shop.store(), {day, cashier}, &alone));
        QCOMPARE(alone.countText, count);
        QCOMPARE(alone.moneyText, money);
    }

    void ordersGridShowsSalespersonAndCard()
    {
        TestShop shop;
        Day().fill(shop);
        QueryModel orders(shop.store()), goods(shop.store());
        DaySummary::Totals t;
        QVERIFY(DaySummary::load(shop.store(), {QDate(2024, 5, 12), u"收银员"_s}, orders, goods, &t));
        // Five columns, the fourth being sales_no, looked up through each order's sales_id.
        QCOMPARE(orders.columnCount(), 5);
        QCOMPARE(orders.columnName(3).toLower(), u"sales_no"_s);
        QCOMPARE(orders.rawValue(0, u"sales_no"_s).toString(), u"S01"_s);
        QCOMPARE(orders.rawValue(0, u"card_id"_s).toString(), u"A001"_s);
        // The refund's sales_id is -1, which finds no sales row, so the salesperson cell is null
        // rather than empty text.
        QVERIFY(orders.rawValue(1, u"sales_no"_s).isNull());  // -1: nobody
    }

    // A cashier name that looks like SQL is a value, not a part of the statement.
    void cashierIsBound()
    {
        TestShop shop;
        Day().fill(shop);
        DaySummary::Totals t;
        // Spliced into the SQL, this name would make the condition true and match every order;
        // bound as a value it matches no seller, so the count is empty and the money zero.
        QVERIFY(DaySummary::totals(shop.store(), {QDate(2024, 5, 12), u"x' or '1'='1"_s}, &t));
        QCOMPARE(t.countText, QString());
        QCOMPARE(t.moneyText, u"￥0.00"_s);
    }

    void statementsUseTheDateIndex()
    {
        TestShop shop;
        const DaySummary::Filter f{QDate(2024, 5, 12), u"收银员"_s};
        // All four statements the summary runs are checked, each with the same bound parameters it
        // uses for real.
        for (const QString &sql : {DaySummary::ordersSql(f), DaySummary::goodsSql(f), DaySummary::goodsCountSql(f),
                                   DaySummary::moneySql(f)}) {
            // The last column of each plan row is its detail text; one of them must name the
            // orderlist_date index, or the day query would scan the whole table.
            const Rows plan = shop.store().select(u"EXPLAIN QUERY PLAN "_s + sql, f.params());
            QString text;
            for (const QVariantList &r : plan.rows)
                text += r.last().toString() + u'\n';
            QVERIFY2(text.contains(u"orderlist_date"_s), qPrintable(sql + u'\n' + text));
        }
    }

    void cashierChoices()
    {
        TestShop shop;
        shop.exec(u"insert into seller(seller,pass,admin) values('阿明','',0)"_s);
        // The all-cashiers choice comes first, then the seller names, including the one just
        // added.
        QCOMPARE(Cashiers::choices(shop.store()),
                 (QStringList{u"所有收银员"_s, u"店长"_s, u"收银员"_s, u"阿明"_s}));
    }

    void reportBytes()
    {
        TestShop shop;
        DaySummary::Totals t;
        t.countText = u"2"_s;
        t.goodsCountText = u"2"_s;
        t.moneyText = u"￥20.00"_s;
        const QString path = shop.file(DaySummary::reportFileName());
        // The file is removed and then created empty, so writeReport must replace an existing file
        // rather than fail on it.
        QFile::remove(path);
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));  // an earlier report is replaced
        // reportLines takes the day, the print time and the cashier apart from the totals;
        // 09:05:07 goes into the time line as given.
        QVERIFY(DaySummary::writeReport(path, DaySummary::reportLines(QDate(2024, 5, 12), QTime(9, 5, 7), u"收银员"_s, t),
                                        nullptr));
        // The report opens with ESC @ and CR LF, then each line in GB18030 ending in CR LF. The
        // money line drops the ￥ of moneyText ("￥20.00" becomes "20.00"), and the blank lines at
        // the end are single spaces.
        QByteArray expected = "\x1b\x40\r\n";
        const QString rule(32, u'-');
        for (const QString &l : {u"            日小结"_s, rule, u"打印日期:2024-05-12"_s, u"打印时间:09:05:07"_s,
                                 u"收银员:收银员"_s, rule, u"本日销售单数：2"_s, u"销售商品数量：2"_s,
                                 u"本日销售额：20.00"_s, u" "_s, u" "_s, u"签字："_s, u" "_s, u" "_s, u" "_s,
                                 u" "_s, u" "_s})
            expected += gb(l) + "\r\n";
        QCOMPARE(fileBytes(path), expected);
    }

    // The dialog: figures on opening, the cashier filter with Enter, the printed report
    // of the chosen day (not the day of printing) and F4.
    void dialog()
    {
        TestShop shop;
        Day().fill(shop);
        // Set after fill so the dialog opens on the 13th; its first figures are that day's 2
        // orders and 180.00.
        Clock::setFixed(QDateTime(QDate(2024, 5, 13), QTime(8, 1, 2)));
        QStringList printed;
        QByteArray bytes;
        // The print hook reads the file at print time and reports success; later writes to the
        // same path cannot change what was captured.
        TtongjiForm f(shop.store(), [&](const QString &path) {
            printed << path;
            bytes = fileBytes(path);
            return true;
        });
        QCOMPARE(f.windowTitle(), u"日统计表"_s);
        QCOMPARE(f.ritongjidate->date(), QDate(2024, 5, 13));
        QCOMPARE(f.countEdit->text(), u"2"_s);
        QCOMPARE(f.moneyEdit->text(), u"￥180.00"_s);
        QCOMPARE(f.sellerCbx->currentText(), u"所有收银员"_s);

        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.ritongjidate->setDate(QDate(2024, 5, 12));
        f.sellerCbx->setCurrentIndex(f.sellerCbx->findText(u"收银员"_s));
        f.ritongjidate->setFocus();
        // Enter in the date field re-queries with the chosen day and cashier without closing the
        // dialog.
        QTest::keyClick(f.ritongjidate, Qt::Key_Return);
        QVERIFY(f.isVisible());
        QCOMPARE(f.countEdit->text(), u"2"_s);
        QCOMPARE(f.goodscountEdit->text(), u"2"_s);
        QCOMPARE(f.moneyEdit->text(), u"￥20.00"_s);
        QCOMPARE(f.ordersGrid->model()->rowCount(), 2);
        QTest::keyClick(f.ordersGrid->view(), Qt::Key_Return);  // Enter in a grid re-queries too
        QVERIFY(f.isVisible());
        QCOMPARE(f.goodsGrid->model()->rowCount(), 2);
        // A full barcode is read whole, whatever the amount column takes.
        f.pages->setCurrentIndex(1);
        QTest::qWait(20);
        const QFontMetrics fm(f.goodsGrid->view()->font());
        QVERIFY(f.goodsGrid->view()->columnWidth(0) > fm.horizontalAdvance(u"6922207765123"_s) + 8);
        QVERIFY(f.ordersGrid->view()->columnWidth(0) > fm.horizontalAdvance(u"40512100000"_s) + 8);

        // Chosen but not queried: the printout still matches its own header.
        f.sellerCbx->setCurrentIndex(f.sellerCbx->findText(u"店长"_s));
        // The cashier was changed but not queried; printing queries again with the current choice,
        // so the header, the figures and the fields on screen all show 店长's 1 order and 5.50.
        QTest::mouseClick(f.printBtn, Qt::LeftButton);
        QCOMPARE(printed, QStringList{shop.file(u"日统计.txt"_s)});
        const QString text = fromAnsi(bytes);
        // The printed date is the chosen day, the 12th, while the time is the clock's 08:01:02 on
        // the 13th.
        QVERIFY(text.contains(u"\r\n打印日期:2024-05-12\r\n打印时间:08:01:02\r\n收银员:店长\r\n"_s));
        QVERIFY(text.contains(u"本日销售单数：1\r\n销售商品数量：0.5\r\n本日销售额：5.50\r\n"_s));
        QCOMPARE(f.moneyEdit->text(), u"￥5.50"_s);

        // F4 closes the dialog from any field, here the cashier list.
        QTest::keyClick(f.sellerCbx, Qt::Key_F4);
        QVERIFY(!f.isVisible());
    }

    void reportThatCannotBeWrittenIsNotPrinted()
    {
        TestShop shop;
        // A directory already holds the report's name, so the file cannot be written.
        QVERIFY(QDir(shop.path()).mkdir(u"日统计.txt"_s));  // a folder where the file should go
        bool printed = false;
        // The assignment both records the call and returns true as a successful print.
        TtongjiForm f(shop.store(), [&](const QString &) { return printed = true; });
        // Drops messages from before, so only what printReport shows is counted.
        Msg::takeShown();
        // printReport fails, the print hook is never called, and exactly one message naming the
        // file is shown.
        QVERIFY(!f.printReport());
        QVERIFY(!printed);
        const QStringList shown = Msg::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().contains(u"日统计.txt"_s));
    }

    // Through the till's printer: a port gets the file's lines with CR LF; the USB
    // setting (printC) sends it to the system printer instead of an empty port name.
    void printsThroughTheTillPrinter_data()
    {
        QTest::addColumn<bool>("printC");
        QTest::newRow("port") << false;
        QTest::newRow("system printer") << true;
    }
    void printsThroughTheTillPrinter()
    {
        QFETCH(bool, printC);
        TestShop shop;
        Day().fill(shop);
        const QString port = shop.file(u"lp0"_s);
        // The port is a file in the shop folder; zazuvi.ini maps LPT1 to it, so anything sent to
        // the port lands in that file.
        QVERIFY(QFile(port).open(QIODevice::WriteOnly));
        QVERIFY(writeAnsiLines(shop.file(u"zazuvi.ini"_s), {u"[ports]"_s, u"LPT1="_s + port}));
        QStringList informed;
        // Collects whatever the printer reports to the user; an empty list at the end means
        // printing raised nothing.
        TillPrinter printer(shop.path(), [&](const QString &t) { informed << t; });
        PrinterSettings ps;
        ps.dayin = false;
        ps.printC = printC;
        // Only the port row names a port; the printC row leaves printtype empty.
        ps.printtype = printC ? QString() : u"LPT1"_s;
        printer.setSettings(ps);
        QByteArray systemJob;
        // Captures the bytes of a job sent to the system printer, so the test can tell which way
        // the report went.
        printer.setSystemPrint([&](const QString &path) {
            systemJob = fileBytes(path);
            return QString();
        });

        // The 12th at 22:00 with all cashiers gives 25.50 in the report.
        Clock::setFixed(QDateTime(QDate(2024, 5, 12), QTime(22, 0, 0)));
        TtongjiForm f(shop.store(), [&](const QString &path) { return printer.PrintFile(path); });
        QVERIFY(f.printReport());
        QCOMPARE(informed, QStringList());
        const QByteArray report = fileBytes(f.reportPath());
        QVERIFY(report.startsWith("\x1b\x40\r\n"));
        QVERIFY(report.contains(gb(u"本日销售额：25.50\r\n"_s)));
        // Exactly one destination gets the report, byte for byte, and the other stays empty.
        if (printC) {
            QCOMPARE(systemJob, report);
            QCOMPARE(fileBytes(port), QByteArray());
        } else {
            QCOMPARE(fileBytes(port), report);
            QCOMPARE(systemJob, QByteArray());
        }
    }

    void passwordGate_data()
    {
        QTest::addColumn<bool>("needpsw");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QStringList>("shown");
        // Wrong password shows one message and keeps the window shut; a cancelled box shows none.
        QTest::newRow("not needed") << false << QString() << true << true << QStringList();
        QTest::newRow("right password") << true << u"8866"_s << true << true << QStringList();
        QTest::newRow("wrong password") << true << u"8867"_s << true << false << QStringList{u"密码错误！"_s};
        QTest::newRow("cancelled") << true << QString() << false << false << QStringList();
    }
    void passwordGate()
    {
        QFETCH(bool, needpsw);
        QFETCH(QString, typed);
        QFETCH(bool, accept);
        QFETCH(bool, opens);
        QFETCH(QStringList, shown);
        bool masked = false;
        if (needpsw)
            answerInputBox(typed, accept, &masked);
        Msg::takeShown();
        // The password to match is passed through ShowStr; with no parent the box is found as the
        // active modal widget.
        QCOMPARE(TtongjiForm::passwordGate(nullptr, needpsw, ShowStr(u"8866"_s)), opens);
        QCOMPARE(Msg::takeShown(), shown);
        QCOMPARE(masked, needpsw);
    }

    void placement()
    {
        QWidget till;
        till.setGeometry(40, 50, 900, 640);
        QDialog d;
        // From the till at (40, 50) sized 900 x 640 the dialog goes to (40, 80) sized 900 x 610:
        // its top moves 30 down and its height shrinks 30, so both bottoms stay at 690.
        TtongjiForm::placeOver(&d, &till);
        QCOMPARE(d.geometry(), QRect(40, 80, 900, 610));
    }
};

QTEST_MAIN(TestDaySummary)
#include "tst_daysummary.moc"
