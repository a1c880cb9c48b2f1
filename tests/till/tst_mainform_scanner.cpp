// The till window under a real scanner: keys arrive as a scanner sends them, every code
// and its Return in a row with nothing waited for. No scan may be lost, land in the
// tendered amount as cash, or be answered Yes to a question by its Return.
#include "clock.h"
#include "mainform.h"
#include "msgbox.h"
#include "scaninput.h"
#include "tillwindow.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

const QDateTime kNow(QDate(2026, 3, 16), QTime(10, 20, 30));

// Closes any box still up after a while, so that a test that fails cannot hang.
class Watchdog : public QObject {
public:
    QStringList closed;
    explicit Watchdog(int afterMs = 4000)
    {
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                if (!m_since.isValid())
                    m_since.start();
                if (m_since.elapsed() > m_after) {
                    closed << QString::fromLatin1(w->metaObject()->className());
                    w->close();
                    m_since.invalidate();
                }
            } else {
                m_since.invalidate();
            }
        });
        m_after = afterMs;
        m_timer.start(50);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    int m_after = 0;
};

// Each message box, once it has the keyboard, gets `keys` as a scan; its text and
// default button are recorded.
class Boxes : public QObject {
public:
    QStringList texts;
    QList<QMessageBox::StandardButton> defaults;
    explicit Boxes(const QString &keys) : m_keys(keys)
    {
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box == m_last || QGuiApplication::focusWindow() != box->windowHandle())
                return;
            m_last = box;
            texts << box->text();
            defaults << box->standardButton(box->defaultButton());
            (new Scanner(m_keys))->setParent(this);
        });
        m_timer.start(5);
    }

private:
    QString m_keys;
    QTimer m_timer;
    QPointer<QMessageBox> m_last;
};

// Runs `act` on the next modal dialog once it has the keyboard.
void whenModal(std::function<void(QWidget *)> act)
{
    auto *t = new QTimer;
    QObject::connect(t, &QTimer::timeout, [t, act] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || QGuiApplication::focusWindow() != w->windowHandle())
            return;
        t->stop();
        t->deleteLater();
        act(w);
    });
    t->start(5);
}

void addMember(Till &till, const QString &card, int status = -1)
{
    till.shop.exec(QStringLiteral("insert into member (card_id, name, tel, mtype, discount, addup, exchange, buy_times, "
                                  "status, enddate) values (:c, '张三', '13800138000', '金卡', 100, 0, 0, 0, :s, '2030-12-31')"),
                   {{QStringLiteral("c"), card}, {QStringLiteral("s"), status}});
}

bool send(const QString &keys)
{
    Scanner s(keys);
    return s.finish();
}

}  // namespace

class TestMainFormScanner : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        Clock::setFixed(kNow);
        Msg::setScript([](const QString &, const QString &) { return true; });
    }
    void cleanup()
    {
        Msg::clearScript();
        Clock::setSource(nullptr);
    }

    void classifyRuns_data();
    void classifyRuns();
    void tenderReplacesDefault_data();
    void tenderReplacesDefault();
    void scanInTenderIsSold();
    void largeTenderAsked();
    void twentyScansZeroStockInMiddle();
    void cardNoticeKeepsNextScan();
    void questionsAnswerNoOnReturn_data();
    void questionsAnswerNoOnReturn();
    void recallAndCloseAskOverSale();
    void statusTextsWholeAtSmallestSize();
};

void TestMainFormScanner::classifyRuns_data()
{
    QTest::addColumn<QString>("run");
    QTest::addColumn<QString>("due");
    QTest::addColumn<int>("kind");
    const int cash = int(ScanInput::Kind::Cash);
    const int maybe = int(ScanInput::Kind::MaybeCode);
    const int code = int(ScanInput::Kind::Code);
    QTest::newRow("EAN-13") << "6951852000017" << "12.50" << code;
    QTest::newRow("EAN-8") << "96385074" << "9999.00" << code;
    QTest::newRow("letters") << "AB12" << "3.00" << code;
    QTest::newRow("note for a small sale") << "100" << "3.00" << cash;
    QTest::newRow("100 times due is still cash") << "300" << "3.00" << cash;
    QTest::newRow("just above 100 times") << "301" << "3.00" << maybe;
    QTest::newRow("7 digits") << "6951852" << "100.00" << maybe;
    QTest::newRow("a point is money") << "12345.5" << "1.00" << cash;
    QTest::newRow("nothing due") << "1001" << "0.00" << maybe;
}

void TestMainFormScanner::classifyRuns()
{
    QFETCH(QString, run);
    QFETCH(QString, due);
    QFETCH(int, kind);
    QCOMPARE(int(ScanInput::classify(run, Money::fromText(due))), kind);
}

// The tendered field, reached again with "0.00" in it, takes what is typed instead of
// adding it to the "0.00".
void TestMainFormScanner::tenderReplacesDefault_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Enter on an empty tender") << "enter";
    QTest::newRow("after a whole-sale discount") << "discount";
    QTest::newRow("member card, Home, Enter") << "member";
}

void TestMainFormScanner::tenderReplacesDefault()
{
    QFETCH(QString, how);
    Till till;
    till.shop.addGoods(QStringLiteral("6901"), QStringLiteral("可乐"), 3);
    addMember(till, QStringLiteral("VIP01"));
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    QVERIFY(send(QStringLiteral("6901\r\r\r")));  // to the tender, Enter on it empty
    QCOMPARE(till.focus(), f.receivemoneyEdit);
    QString change = QStringLiteral("97.00");
    if (how == QLatin1String("discount")) {
        // 90 percent off the whole sale; nothing handed over yet, so the tender is next.
        whenModal([](QWidget *) {
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("90"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        till.key(Qt::Key_F6);
        QCOMPARE(f.realmoneyEdit->text(), QStringLiteral("2.70"));
        change = QStringLiteral("97.30");
    } else if (how == QLatin1String("member")) {
        f.cardNoEdit->setFocus();
        QVERIFY(send(QStringLiteral("VIP01\r")));
        QVERIFY(f.ismember);
        QCOMPARE(till.focus(), f.receivemoneyEdit);
        till.key(Qt::Key_Home);
        QCOMPARE(till.focus(), f.barcodeinputEdit);
        QVERIFY(send(QStringLiteral("\r")));
    }
    QCOMPARE(till.focus(), f.receivemoneyEdit);
    QCOMPARE(f.receivemoneyEdit->text(), QStringLiteral("0.00"));
    QCOMPARE(f.receivemoneyEdit->selectedText(), QStringLiteral("0.00"));
    QVERIFY(send(QStringLiteral("100\r")));
    QVERIFY(Msg::takeShown().isEmpty());
    QCOMPARE(f.changeMoney->text(), change);
    QCOMPARE(till.focus(), f.printBtn);
    till.key(Qt::Key_Space);
    QCOMPARE(till.orders(), 1);
}

// After a member card the focus is in the tendered amount: the next scan is goods, not
// 6 951 852 yuan, and its Return settles nothing. A scan with the focus on the settle
// button is goods as well.
void TestMainFormScanner::scanInTenderIsSold()
{
    Till till;
    till.shop.addGoods(QStringLiteral("6951852000017"), QStringLiteral("饼干"), 4.5);
    till.shop.addGoods(QStringLiteral("6901"), QStringLiteral("可乐"), 3);
    till.shop.addGoods(QStringLiteral("AB7"), QStringLiteral("口香糖"), 1.5);
    till.shop.addGoods(QStringLiteral("1001"), QStringLiteral("散装糖"), 2, 0, 100, 0, QStringLiteral("G1001"));
    addMember(till, QStringLiteral("VIP01"));
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    QVERIFY(send(QStringLiteral("6901\r")));
    f.cardNoEdit->setFocus();
    QVERIFY(send(QStringLiteral("VIP01\r")));
    QCOMPARE(till.focus(), f.receivemoneyEdit);

    QVERIFY(send(Scanner::codes({QStringLiteral("6951852000017"), QStringLiteral("AB7"), QStringLiteral("1001")})));
    QCOMPARE(till.lines().size(), 4);
    QCOMPARE(till.lines()[1].caption, QStringLiteral("6951852000017"));
    QCOMPARE(till.lines()[3].caption, QStringLiteral("1001"));  // 4 digits, 333 times what was due
    QCOMPARE(till.orders(), 0);
    QCOMPARE(till.focus(), f.barcodeinputEdit);
    QCOMPARE(f.realmoneyEdit->text(), QStringLiteral("11.00"));
    QCOMPARE(f.changeMoney->text(), QStringLiteral("0"));
    QVERIFY(Msg::takeShown().isEmpty());

    // Cash, then one more goods scanned while the settle button has the focus.
    QVERIFY(send(QStringLiteral("\r20\r")));
    QCOMPARE(till.focus(), f.printBtn);
    QCOMPARE(f.changeMoney->text(), QStringLiteral("9.00"));
    QVERIFY(send(QStringLiteral("6901\r")));
    QCOMPARE(till.orders(), 0);
    QCOMPARE(till.lines().size(), 4);
    QCOMPARE(till.lines()[0][SaleLine::Qty], QStringLiteral("2"));
    QCOMPARE(f.changeMoney->text(), QStringLiteral("6.00"));
    QCOMPARE(till.focus(), f.barcodeinputEdit);
    QVERIFY(send(QStringLiteral("\r20\r")));
    till.key(Qt::Key_Space);
    QCOMPARE(till.orders(), 1);
    QCOMPARE(till.shop.scalar(QStringLiteral("select total_money from orderlist")).toDouble(), 14.0);
    QCOMPARE(till.shop.scalar(QStringLiteral("select count(*) from order_detail")).toInt(), 4);
}

// Cash typed by a person is cash, also far above what is due; a sum that big is asked
// about, and the Return that ends a scan answers No.
void TestMainFormScanner::largeTenderAsked()
{
    Till till;
    till.shop.addGoods(QStringLiteral("6901"), QStringLiteral("可乐"), 3);
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    QVERIFY(send(QStringLiteral("6901\r\r")));
    QCOMPARE(till.focus(), f.receivemoneyEdit);
    // 300 for 3.00 at a person's pace: cash, no question below 1000.
    till.typeByHand(QStringLiteral("300"));
    till.key(Qt::Key_Return);
    QVERIFY(Msg::takeShown().isEmpty());
    QCOMPARE(f.changeMoney->text(), QStringLiteral("297.00"));

    // 6951852 typed (or a code not in the store): a question; No keeps the sale open.
    f.receivemoneyEdit->setFocus();
    Msg::setScript([](const QString &, const QString &) { return false; });
    QVERIFY(send(QStringLiteral("6951852\r")));
    QCOMPARE(Msg::takeShown(), QStringList{ScanInput::implausibleTenderQuestion(QStringLiteral("6951852.00"))});
    QCOMPARE(till.focus(), f.receivemoneyEdit);
    QVERIFY(f.receivemoneyEdit->text().isEmpty());
    QCOMPARE(f.changeMoney->text(), QStringLiteral("0"));
    QCOMPARE(f.saleStage, 2);
    till.key(Qt::Key_Space);
    QCOMPARE(till.orders(), 0);

    // Yes takes it, and settling does not ask again.
    Msg::setScript([](const QString &, const QString &) { return true; });
    QVERIFY(send(QStringLiteral("5000\r")));
    QCOMPARE(Msg::takeShown().size(), 1);
    QCOMPARE(till.focus(), f.printBtn);
    till.key(Qt::Key_Space);
    QVERIFY(Msg::takeShown().isEmpty());
    QCOMPARE(till.orders(), 1);

    // The real box: the Return of a scan answers No.
    Msg::clearScript();
    Watchdog dog;
    QVERIFY(send(QStringLiteral("6901\r\r")));
    Boxes boxes(QStringLiteral("\r"));
    QVERIFY(send(QStringLiteral("9000\r")));
    QVERIFY(dog.closed.isEmpty());
    QCOMPARE(boxes.defaults, QList<QMessageBox::StandardButton>{QMessageBox::No});
    QCOMPARE(till.orders(), 1);
    QCOMPARE(till.lines().size(), 1);
    QVERIFY(f.receivemoneyEdit->text().isEmpty());
}

// Twenty codes scanned in one go, the tenth out of stock: twenty lines, the notice in
// the status bar with a beep, no box that would take the eleventh code.
void TestMainFormScanner::twentyScansZeroStockInMiddle()
{
    Till till;
    QStringList codes;
    for (int i = 0; i < 20; ++i) {
        codes << QStringLiteral("69000000%1").arg(i, 5, 10, QLatin1Char('0'));
        till.shop.addGoods(codes.last(), QStringLiteral("商品%1").arg(i), 1 + i, 0, i == 9 ? 0 : 50);
    }
    QVERIFY(till.start());
    const int &beeps = till.beeps;
    Msg::clearScript();  // real boxes, as at the counter
    Watchdog dog;
    QVERIFY(send(Scanner::codes(codes)));
    QVERIFY2(dog.closed.isEmpty(), qPrintable(dog.closed.join(u' ')));
    QCOMPARE(till.lines().size(), 20);
    QCOMPARE(till.lines()[9].caption, codes.at(9));
    QCOMPARE(beeps, 1);
    // The last scan's stock shows now, plain; the notice was there after the tenth.
    QCOMPARE(till.form->statusPanel1->text(), QStringLiteral("商品") + codes.last() + QStringLiteral("库存:50"));
    QVERIFY(!till.form->statusPanel1->property("notice").toBool());
    QVERIFY(send(codes.at(9) + QLatin1Char('\r')));
    QCOMPARE(till.form->statusPanel1->text(),
             codes.at(9) + QStringLiteral("负库存！提示：此商品库存为0,请及时补充库存"));
    QVERIFY(till.form->statusPanel1->property("notice").toBool());
    QCOMPARE(beeps, 2);
    QCOMPARE(till.lines()[9][SaleLine::Qty], QStringLiteral("2"));
    QVERIFY(send(QStringLiteral("\r1000\r")));
    till.key(Qt::Key_Space);
    QCOMPARE(till.orders(), 1);
    QCOMPARE(till.shop.scalar(QStringLiteral("select count(*) from order_detail")).toInt(), 20);
}

// A refused member card tells so in the status bar; the goods scanned next are sold.
void TestMainFormScanner::cardNoticeKeepsNextScan()
{
    Till till;
    till.shop.addGoods(QStringLiteral("6901234567892"), QStringLiteral("可乐"), 3);
    addMember(till, QStringLiteral("BAD01"), 0);
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    QVERIFY(send(QStringLiteral("6901234567892\r")));
    f.cardNoEdit->setFocus();
    Msg::clearScript();
    Watchdog dog;
    QVERIFY(send(QStringLiteral("BAD01\r6901234567892\r")));
    QVERIFY(dog.closed.isEmpty());
    QVERIFY(!f.ismember);
    QCOMPARE(f.statusPanel1->text(), QStringLiteral("商品6901234567892库存:100"));
    QCOMPARE(till.lines().size(), 1);
    QCOMPARE(till.lines()[0][SaleLine::Qty], QStringLiteral("2"));
    f.cardNoEdit->setFocus();
    QVERIFY(send(QStringLiteral("BAD01\r")));
    QCOMPARE(f.statusPanel1->text(), QStringLiteral("此会员卡目前状态为无效"));
}

// The two questions that can come up between scans default to No: the Return that ends
// the next scan never holds the sale nor opens quick entry.
void TestMainFormScanner::questionsAnswerNoOnReturn_data()
{
    QTest::addColumn<QString>("question");
    QTest::newRow("hold") << "是否进行挂单操作？";
    QTest::newRow("quick entry") << "无此条码，是否现在启用快速录入？";
}

void TestMainFormScanner::questionsAnswerNoOnReturn()
{
    QFETCH(QString, question);
    Till till;
    till.shop.addGoods(QStringLiteral("6901"), QStringLiteral("可乐"), 3);
    // Online, and the service does not know the code: the question comes up.
    till.lookup = QuickEntry::Lookup{[] { return true; }, [](const QString &) { return QuickEntry::Lookup::Answer{}; }};
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    QVERIFY(send(QStringLiteral("6901\r")));
    Msg::clearScript();
    Watchdog dog;
    Boxes boxes(QStringLiteral("6901\r"));  // the next scan reaches the box
    if (question == QStringLiteral("是否进行挂单操作？"))
        till.key(Qt::Key_F11);
    else
        QVERIFY(send(QStringLiteral("999\r")));
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY2(dog.closed.isEmpty(), "Return left the question open");
    QCOMPARE(boxes.texts, QStringList{question});
    QCOMPARE(boxes.defaults, QList<QMessageBox::StandardButton>{QMessageBox::No});
    QCOMPARE(till.lines().size(), 1);  // still on screen: not held
    QCOMPARE(f.orderNo, QStringLiteral("00000000000"));
    QCOMPARE(QDir(till.shop.path()).entryList({QStringLiteral("2*.txt"), QStringLiteral("6*.txt")}), QStringList());
}

// F12 and closing the window would lose an unsettled sale without a word: both ask,
// and No keeps the sale.
void TestMainFormScanner::recallAndCloseAskOverSale()
{
    Till till;
    till.shop.addGoods(QStringLiteral("6901"), QStringLiteral("可乐"), 3);
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    Watchdog dog(2000);
    // Nothing on screen: no question.
    {
        ModalCatcher catcher;
        till.key(Qt::Key_F12);
        QCOMPARE(catcher.seen, QStringLiteral("TguadanForm"));
        QVERIFY(Msg::takeShown().isEmpty());
    }
    (void)till.focus();  // the window active again, as a window manager makes it
    QVERIFY(send(QStringLiteral("6901\r")));
    const QString recall = QStringLiteral("当前销售尚未结算，取单将替换这些商品（可先按F11挂单），是否继续？");
    const QString close = QStringLiteral("当前销售尚未结算，退出将丢失这些商品（可先按F11挂单），是否退出？");
    Msg::setScript([](const QString &, const QString &) { return false; });
    till.key(Qt::Key_F12);
    QCOMPARE(Msg::takeShown(), QStringList{recall});
    QVERIFY(!f.close());
    QCOMPARE(Msg::takeShown(), QStringList{close});
    QVERIFY(f.isVisible());
    QCOMPARE(till.lines().size(), 1);

    Msg::setScript([](const QString &, const QString &) { return true; });
    {
        ModalCatcher catcher;
        till.key(Qt::Key_F12);
        QCOMPARE(catcher.seen, QStringLiteral("TguadanForm"));
    }
    QCOMPARE(Msg::takeShown(), QStringList{recall});
    QVERIFY(f.close());
    QCOMPARE(Msg::takeShown(), QStringList{close});
    QVERIFY(dog.closed.isEmpty());
}

// The longest status texts are read whole at the smallest window, beside every button.
void TestMainFormScanner::statusTextsWholeAtSmallestSize()
{
    Till till("[cash]\r\ndayin=0\r\nwidth=860\r\nHeight=597\r\n");
    till.shop.addGoods(QStringLiteral("6901234567892"), QStringLiteral("可乐"), 3, 0, 0);
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    f.resize(f.minimumSize());
    QVERIFY(send(QStringLiteral("6901234567892\r")));
    f.statusPanel3->setText(QStringLiteral("已有扫描枪用户，直接扫码即可收银，无扫描枪用户可用键盘输入条码，按回车键结束"));
    QTest::qWait(50);
    QVERIFY2(f.width() <= 870 && f.height() <= 610, qPrintable(QStringLiteral("%1x%2").arg(f.width()).arg(f.height())));
    QVERIFY(f.statusPanel1->property("notice").toBool());
    for (QLabel *l : {f.statusPanel1, f.statusPanel3})
        QVERIFY2(l->heightForWidth(l->contentsRect().width()) <= l->contentsRect().height(), qPrintable(l->text()));
    QVERIFY(f.statusPanel2->sizeHint().width() <= f.statusPanel2->width());
    for (QWidget *b : {static_cast<QWidget *>(f.helpBtn), static_cast<QWidget *>(f.sButton1), static_cast<QWidget *>(f.dxBtn)}) {
        QVERIFY(b->isVisible());
        QVERIFY(f.rect().contains(QRect(b->mapTo(&f, QPoint(0, 0)), b->size())));
    }
}

QTEST_MAIN(TestMainFormScanner)
#include "tst_mainform_scanner.moc"
