// Refunds: a receipt looked up and ticked, goods entered one by one, and the negative
// order with its effect on the member, the salesperson, the stock and the day's totals,
// written whole or not at all.

#include "clock.h"
#include "money.h"
#include "msgbox.h"
#include "refundform.h"
#include "refundlogic.h"
#include "testshop.h"
#include "typing.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Drives the refund dialog and RefundLogic against a TestShop database seeded by Shop, which
// records one sale so there is a receipt to refund. Each test builds its own Shop, and those that
// show message boxes also hold a Script so questions are answered without a user, while
// Msg::takeShown hands back the texts that were shown. Tests either press keys and click on
// TrefundForm, or call RefundLogic::lookupReceipt, lineMoney and record directly, and then read
// the tables back through Shop's helpers. snapshot is compared before and after to show that a
// refused or failed refund writes nothing.
const QDateTime kNow(QDate(2024, 6, 15), QTime(15, 0, 0));
// Receipt number of the sale that every Shop records in its constructor; looking it up loads its
// three lines.
const QString kSale = QStringLiteral("40615100000");

// Each test gets a fresh TestShop with three goods, member M01 (addup 100, 4 visits) and
// salesperson S01 (amount 500), plus the goods and salesperson ids that rows and checks refer to
// later.
struct Shop {
    TestShop shop;
    qint64 apple = 0, banana = 0, pear = 0;
    qint64 salesId = 0;

    Shop()
    {
        // The fourth argument matches the cost summed into total_cost (8 + 1.5 = 9.5 for apple and
        // banana) and the fifth is the starting stock; the sale below takes apple to 99 and pear
        // to 18.
        apple = shop.addGoods(QStringLiteral("111"), QStringLiteral("苹果"), 12.50, 8, 100, 0, QStringLiteral("G-1"));
        banana = shop.addGoods(QStringLiteral("222"), QStringLiteral("香蕉"), 3.00, 1.5, 50, 0, QStringLiteral("G-2"));
        pear = shop.addGoods(QStringLiteral("333"), QStringLiteral("梨"), 2.50, 1, 20, 0, QStringLiteral("G-3"));
        shop.exec(QStringLiteral("insert into member(card_id,name,addup,exchange,buy_times,status) "
                                 "values('M01','张三',100,0,4,-1)"));
        shop.exec(QStringLiteral("insert into sales(sales_no,sales_name,amount) values('S01','小李',500)"));
        // lastInsertId right after the sales insert gives S01's row id, which both the sale and
        // the refund store in sales_id.
        salesId = shop.store().lastInsertId();
        sell(kSale, QStringLiteral("M01"), salesId);
    }

    // A recorded sale of one apple, one banana and two pears, as the settlement writes it.
    void sell(const QString &orderId, const QString &card, qint64 sales)
    {
        // Header totals are the sums of the lines below: cost 8 + 1.5 + 2×1 = 11.5 and money 12.5
        // + 3 + 5 = 20.5. The date comes from the database's own clock, the same expression
        // dayTotal filters on, not from Clock. Callers pass sales -1 for a sale without a
        // salesperson.
        shop.exec(QStringLiteral("insert into orderlist(order_id,card_id,total_cost,total_money,seller,sales_id,order_date) "
                                 "values(:o,:c,11.5,20.5,'收银员',:s,DATE('now','localtime'))"),
                  {{QStringLiteral("o"), orderId}, {QStringLiteral("c"), card}, {QStringLiteral("s"), sales}});
        // Each tuple is barcode, quantity, subtotal and goods id; the pear line's quantity 2 at
        // 5.0 comes back from lookupReceipt as "2" and "5.00".
        const QList<std::tuple<QString, double, double, qint64>> lines{
            {QStringLiteral("111"), 1, 12.5, apple}, {QStringLiteral("222"), 1, 3.0, banana}, {QStringLiteral("333"), 2, 5.0, pear}};
        for (const auto &[code, qty, money, id] : lines)
            shop.exec(QStringLiteral("insert into order_detail(order_id,barcode,amount,subtotal,goods_id) values(:o,:b,:a,:m,:g)"),
                      {{QStringLiteral("o"), orderId}, {QStringLiteral("b"), code}, {QStringLiteral("a"), qty},
                       {QStringLiteral("m"), money}, {QStringLiteral("g"), id}});
    }

    QVariant one(const QString &sql) { return shop.scalar(sql); }
    double stock(qint64 id) { return one(QStringLiteral("select amount from goods where goods_id=") + QString::number(id)).toDouble(); }
    double dayTotal()
    {
        // total() sums only headers dated today, so the sale's 20.5 is included and a refund's
        // negative total_money lowers it.
        return one(QStringLiteral("select total(total_money) from orderlist where order_date=DATE('now','localtime')")).toDouble();
    }
    // Everything a refund may touch, to prove that nothing changed.
    QString snapshot()
    {
        QStringList out;
        // Order and line counts, member points and visits, the salesperson's amount, and the stock
        // and sold of every goods row are joined with '|', so one string comparison covers them
        // all.
        for (const QString &sql : {QStringLiteral("select count(*) from orderlist"), QStringLiteral("select count(*) from order_detail"),
                                   QStringLiteral("select addup||'/'||buy_times from member"), QStringLiteral("select amount from sales"),
                                   QStringLiteral("select group_concat(amount||':'||sold) from goods")})
            out << one(sql).toString();
        return out.join(QLatin1Char('|'));
    }
};

struct Script {
    // Every question asked through Msg is answered false, so no dialog waits on a user; the
    // destructor removes the script so it does not reach the next test.
    Script() { Msg::setScript([](const QString &, const QString &) { return false; }); }
    ~Script() { Msg::clearScript(); }
};

// Builds a ticked line the way the receipt list holds one, with quantity and money kept as text so
// that RefundLogic::record does the parsing and range checks itself.
RefundLine ticked(const QString &code, const QString &qty, const QString &money, qint64 id)
{
    RefundLine l;
    l.barcode = code;
    l.qtyText = qty;
    l.moneyText = money;
    l.goodsId = QString::number(id);
    l.ticked = true;
    return l;
}

} // namespace

class TestRefund : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs init before and cleanup after each test function, so every test sees kNow as the
    // current time and refund numbers built from Clock come out the same on every run.
    void init() { Clock::setFixed(kNow); }
    void cleanup() { Clock::setSource(nullptr); }

    void receiptRefundByKeys();
    void receiptWithoutSalespersonStillGivesCard();
    void unknownReceiptAndEmptyList();
    void nothingTickedStillCountsAVisit();
    void goodsTabByKeys();
    void lineMoney_data();
    void lineMoney();
    void badNumbersWriteNothing_data();
    void badNumbersWriteNothing();
    void failingInsertLeavesNothing();
    void refundNumbersNeverRepeat();
};

// Walks a whole receipt refund by keyboard: look up kSale, tick apple and banana, drop pear, type
// a lower refund of 15 and confirm. It then checks the negative order, its lines, and the effects
// on the member, the salesperson, the stock and the day's total.
void TestRefund::receiptRefundByKeys()
{
    Script script;
    Shop s;
    s.shop.exec(QStringLiteral("update setting set add_rate=2"));
    const double dayBefore = s.dayTotal();
    // Stock of 99 before any refund shows that the sale's order_detail insert has already taken
    // one apple out.
    QCOMPARE(s.stock(s.apple), 99.0);

    TrefundForm dlg(s.shop.store(), QStringLiteral("收银员"), 2);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("退货操作"));
    QVERIFY(dlg.liushuhaoEdit->hasFocus());
    QCOMPARE(dlg.amountEdit->text(), QStringLiteral("0"));
    QCOMPARE(dlg.moneyEdit->text(), QStringLiteral("0"));

    QTest::keyClicks(dlg.liushuhaoEdit, kSale);
    QTest::keyClick(dlg.liushuhaoEdit, Qt::Key_Return);
    // Return in the serial field loads the three sale lines unticked and fills card and
    // salesperson from the receipt.
    QCOMPARE(dlg.ListView->topLevelItemCount(), 3);
    QVERIFY(dlg.ListView->hasFocus());
    QTreeWidgetItem *first = dlg.ListView->topLevelItem(0);
    QCOMPARE(first->text(0), QStringLiteral("111"));
    QCOMPARE(first->text(1), QStringLiteral("G-1"));
    QCOMPARE(first->text(2), QStringLiteral("苹果"));
    QCOMPARE(first->text(3), QStringLiteral("1"));
    QCOMPARE(first->text(4), QStringLiteral("12.50"));
    QCOMPARE(first->checkState(0), Qt::Unchecked);
    QCOMPARE(dlg.cardNoEdit->text(), QStringLiteral("M01"));
    QCOMPARE(dlg.salesNoEdit->text(), QStringLiteral("S01"));

    // Right ticks the selected line; ticking again unticks it.
    QTest::keyClick(dlg.ListView, Qt::Key_Right);
    QTest::keyClick(dlg.ListView, Qt::Key_Down);
    QTest::keyClick(dlg.ListView, Qt::Key_Right);
    // Apple 12.50 plus banana 3.00 gives 15.50 over 2 pieces; the next two presses of Right untick
    // and retick banana, moving the sum to 12.50 and back.
    QCOMPARE(dlg.moneyEdit->text(), QStringLiteral("15.50"));
    QCOMPARE(dlg.amountEdit->text(), QStringLiteral("2"));
    QTest::keyClick(dlg.ListView, Qt::Key_Right);
    QCOMPARE(dlg.moneyEdit->text(), QStringLiteral("12.50"));
    QTest::keyClick(dlg.ListView, Qt::Key_Right);
    QCOMPARE(dlg.moneyEdit->text(), QStringLiteral("15.50"));
    // Delete takes the unticked pear off the list.
    QTest::keyClick(dlg.ListView, Qt::Key_Down);
    QTest::keyClick(dlg.ListView, Qt::Key_Delete);
    QCOMPARE(dlg.ListView->topLevelItemCount(), 2);
    // Removing an unticked line leaves the ticked sum at 15.50.
    QCOMPARE(dlg.moneyEdit->text(), QStringLiteral("15.50"));

    // Enter walks the fields; the refund money is overwritten before recording.
    QTest::keyClick(dlg.ListView, Qt::Key_Return);
    QVERIFY(dlg.amountEdit->hasFocus());
    QTest::keyClick(dlg.amountEdit, Qt::Key_Return);
    QVERIFY(dlg.moneyEdit->hasFocus());
    // selectAll comes first so the typed 15 replaces 15.50 instead of being appended to it.
    dlg.moneyEdit->selectAll();
    QTest::keyClicks(dlg.moneyEdit, QStringLiteral("15"));
    QTest::keyClick(dlg.moneyEdit, Qt::Key_Return);
    QTest::keyClick(dlg.cardNoEdit, Qt::Key_Return);
    QTest::keyClick(dlg.salesNoEdit, Qt::Key_Return);
    QVERIFY(dlg.OKbtn->hasFocus());
    QTest::keyClick(dlg.OKbtn, Qt::Key_Return);
    QCOMPARE(Msg::takeShown(), QStringList{QStringLiteral("退货操作成功！")});
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    const QString no = dlg.orderNo();
    // No order holds kNow's number yet, so the refund takes the first number for kNow;
    // refundNumbersNeverRepeat covers the case where that number is taken.
    QCOMPARE(no, QStringLiteral("40615150000"));

    const Rows head = s.shop.store().select(
        QStringLiteral("select card_id,total_cost,total_money,seller,sales_id,order_date=DATE('now','localtime') "
                       "from orderlist where order_id=:o"),
        {{QStringLiteral("o"), no}});
    QCOMPARE(head.size(), 1);
    QCOMPARE(head.rows[0][0].toString(), QStringLiteral("M01"));
    // Cost is the ticked lines' 8 + 1.5 = 9.5, while money is the typed 15 and not the listed
    // 15.50; both are stored negative.
    QCOMPARE(head.rows[0][1].toDouble(), -9.5);
    QCOMPARE(head.rows[0][2].toDouble(), -15.0);
    QCOMPARE(head.rows[0][3].toString(), QStringLiteral("收银员"));
    QCOMPARE(head.rows[0][4].toLongLong(), s.salesId);
    // 1 means the refund is dated by the database's own today, the date that dayTotal sums.
    QCOMPARE(head.rows[0][5].toInt(), 1);
    const Rows lines = s.shop.store().select(
        QStringLiteral("select barcode,amount,subtotal,goods_id from order_detail where order_id=:o order by detail_id"),
        {{QStringLiteral("o"), no}});
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.rows[0][0].toString(), QStringLiteral("111"));
    // Lines keep their listed quantity and subtotal, negated, even though the header took the
    // typed 15.
    QCOMPARE(lines.rows[0][1].toDouble(), -1.0);
    QCOMPARE(lines.rows[0][2].toDouble(), -12.5);
    QCOMPARE(lines.rows[0][3].toLongLong(), s.apple);
    QCOMPARE(lines.rows[1][2].toDouble(), -3.0);

    // 15 money at 2 per point; one more visit. The salesperson loses 15.
    QCOMPARE(s.one(QStringLiteral("select addup from member")).toDouble(), 92.5);
    QCOMPARE(s.one(QStringLiteral("select buy_times from member")).toInt(), 5);
    QCOMPARE(s.one(QStringLiteral("select amount from sales")).toDouble(), 485.0);
    // Stock comes back through the store; the day's total drops by the refund.
    QCOMPARE(s.stock(s.apple), 100.0);
    QCOMPARE(s.stock(s.banana), 50.0);
    // Pear was deleted from the list, so its stock stays at the 18 the sale left.
    QCOMPARE(s.stock(s.pear), 18.0);
    QCOMPARE(s.one(QStringLiteral("select sold from goods where barcode='111'")).toDouble(), 0.0);
    QCOMPARE(s.dayTotal(), dayBefore - 15.0);
}

// Calls lookupReceipt on receipts sold with sales id -1. The card still comes back but salesNo is
// empty, and a receipt without a card gives neither.
void TestRefund::receiptWithoutSalespersonStillGivesCard()
{
    Shop s;
    s.sell(QStringLiteral("40615110000"), QStringLiteral("M01"), -1);
    s.sell(QStringLiteral("40615120000"), QString(), -1);
    const auto member = RefundLogic::lookupReceipt(s.shop.store(), QStringLiteral("40615110000"));
    QVERIFY(member.has_value());
    QCOMPARE(member->cardId, QStringLiteral("M01"));
    QVERIFY(member->salesNo.isEmpty());
    const auto plain = RefundLogic::lookupReceipt(s.shop.store(), QStringLiteral("40615120000"));
    QVERIFY(plain->cardId.isEmpty());
    QVERIFY(plain->salesNo.isEmpty());
    QCOMPARE(plain->lines.size(), 3);
    // Quantity and money come back as text, with money shown to two decimals.
    QCOMPARE(plain->lines[2].qtyText, QStringLiteral("2"));
    QCOMPARE(plain->lines[2].moneyText, QStringLiteral("5.00"));
    QCOMPARE(plain->lines[2].goodsId, QString::number(s.pear));
}

// Checks that a serial not on file shows a message and loads nothing, and that 退货 with an empty
// list closes rejected without writing anything.
void TestRefund::unknownReceiptAndEmptyList()
{
    Script script;
    Shop s;
    const QString before = s.snapshot();
    TrefundForm dlg(s.shop.store(), QStringLiteral("收银员"), 1);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    // Quotes and an always-true condition in the serial still find no receipt, so the text is
    // matched as a value.
    QTest::keyClicks(dlg.liushuhaoEdit, QStringLiteral("x' or '1'='1"));
    QTest::keyClick(dlg.liushuhaoEdit, Qt::Key_Return);
    QCOMPARE(Msg::takeShown(), QStringList{QStringLiteral("无此流水号，请重新输入")});
    QCOMPARE(dlg.ListView->topLevelItemCount(), 0);
    // Right in the serial field goes to the goods tab.
    QTest::keyClick(dlg.liushuhaoEdit, Qt::Key_Right);
    QCOMPARE(dlg.pages->currentIndex(), 1);
    QVERIFY(dlg.barcodeinputEdit->hasFocus());
    // "退货" with an empty list only closes.
    dlg.OKbtnClick();
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(Msg::takeShown().isEmpty());
    QCOMPARE(s.snapshot(), before);
}

// OK with the receipt loaded but nothing ticked still writes an order header with total 0 and no
// lines; the member gains a visit while addup stays at 100.
void TestRefund::nothingTickedStillCountsAVisit()
{
    Script script;
    Shop s;
    TrefundForm dlg(s.shop.store(), QStringLiteral("收银员"), 1);
    dlg.liushuhaoEdit->setText(kSale);
    // Calling the slot directly loads the list without showing the dialog.
    dlg.liushuhaoEditEnter();
    QCOMPARE(dlg.ListView->topLevelItemCount(), 3);
    dlg.OKbtnClick();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    const QString no = dlg.orderNo();
    QCOMPARE(s.one(QStringLiteral("select total_money from orderlist where order_id='") + no + QLatin1Char('\'')).toDouble(), 0.0);
    QCOMPARE(s.one(QStringLiteral("select count(*) from order_detail where order_id='") + no + QLatin1Char('\'')).toInt(), 0);
    QCOMPARE(s.one(QStringLiteral("select buy_times from member")).toInt(), 5);
    QCOMPARE(s.one(QStringLiteral("select addup from member")).toDouble(), 100.0);
}

// Enters goods by hand on the second tab: an unknown code, a lookup by goods number with quantity
// 3, a refused quantity, ticking by mouse, and numbers beyond the bounds.
void TestRefund::goodsTabByKeys()
{
    Script script;
    Shop s;
    TrefundForm dlg(s.shop.store(), QStringLiteral("收银员"), 1);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.pages->setCurrentIndex(1);
    QVERIFY(dlg.barcodeinputEdit->hasFocus());

    QTest::keyClicks(dlg.barcodeinputEdit, QStringLiteral("999"));
    QTest::keyClick(dlg.barcodeinputEdit, Qt::Key_Return);
    QCOMPARE(Msg::takeShown(), QStringList{QStringLiteral("查无此商品。")});
    // After an unknown code the field keeps the focus so the code can be retyped.
    QVERIFY(dlg.barcodeinputEdit->hasFocus());

    // By goods number: the pear at 2.50.
    dlg.barcodeinputEdit->clear();
    QTest::keyClicks(dlg.barcodeinputEdit, QStringLiteral("G-3"));
    QTest::keyClick(dlg.barcodeinputEdit, Qt::Key_Return);
    // A found code fills quantity 1 and the money for that quantity, 1 × 2.50.
    QCOMPARE(dlg.goodsNumEdit->text(), QStringLiteral("1"));
    QCOMPARE(dlg.totalEdit->text(), QStringLiteral("2.50"));
    QVERIFY(dlg.goodsNumEdit->hasFocus());
    QCOMPARE(dlg.goodsNumEdit->selectedText(), QStringLiteral("1"));  // typing replaces the default
    QTest::keyClicks(dlg.goodsNumEdit, QStringLiteral("3"));
    QTest::keyClick(dlg.goodsNumEdit, Qt::Key_Return);
    // 3 × 2.50 = 7.50, and the focus moves on to the money.
    QCOMPARE(dlg.totalEdit->text(), QStringLiteral("7.50"));
    QVERIFY(dlg.totalEdit->hasFocus());
    // Passing through the quantity again does not multiply the amount a second time.
    QTest::keyClick(dlg.totalEdit, Qt::Key_Backtab);
    QVERIFY(dlg.goodsNumEdit->hasFocus());
    QTest::keyClick(dlg.goodsNumEdit, Qt::Key_Tab);
    QCOMPARE(dlg.totalEdit->text(), QStringLiteral("7.50"));
    QTest::keyClick(dlg.totalEdit, Qt::Key_Return);
    QVERIFY(dlg.goodsOkBtn->hasFocus());
    // goodsOk adds the line to the list ticked, adds it to the totals, and clears the three fields
    // for the next code.
    QTest::keyClick(dlg.goodsOkBtn, Qt::Key_Return);

    QCOMPARE(dlg.ListView->topLevelItemCount(), 1);
    QTreeWidgetItem *item = dlg.ListView->topLevelItem(0);
    QCOMPARE(item->text(0), QStringLiteral("333"));
    QCOMPARE(item->text(1), QStringLiteral("G-3"));
    QCOMPARE(item->text(3), QStringLiteral("3"));
    QCOMPARE(item->text(4), QStringLiteral("7.50"));
    QCOMPARE(item->checkState(0), Qt::Checked);
    QCOMPARE(dlg.moneyEdit->text(), QStringLiteral("7.50"));
    QCOMPARE(dlg.amountEdit->text(), QStringLiteral("3"));
    QVERIFY(dlg.barcodeinputEdit->text().isEmpty());
    QVERIFY(dlg.goodsNumEdit->text().isEmpty());
    QVERIFY(dlg.totalEdit->text().isEmpty());
    QVERIFY(dlg.barcodeinputEdit->hasFocus());

    // A quantity that is no number is refused where it is typed.
    QTest::keyClicks(dlg.barcodeinputEdit, QStringLiteral("111"));
    QTest::keyClick(dlg.barcodeinputEdit, Qt::Key_Return);
    dlg.goodsNumEdit->selectAll();
    QTest::keyClicks(dlg.goodsNumEdit, QStringLiteral("1..2"));
    QTest::keyClick(dlg.goodsNumEdit, Qt::Key_Return);
    // 1..2 is refused on Return with the format message and the field keeps the focus; goodsOk
    // with it refuses again and adds nothing.
    QCOMPARE(Msg::takeShown(), QStringList{QStringLiteral("数量或金额输入格式不正确")});
    QVERIFY(dlg.goodsNumEdit->hasFocus());
    dlg.goodsOkBtnClick();
    QCOMPARE(Msg::takeShown(), QStringList{QStringLiteral("数量或金额输入格式不正确")});
    QCOMPARE(dlg.ListView->topLevelItemCount(), 1);

    // Until then the field keeps the focus; "取消" is still in reach.
    QTest::keyClick(dlg.goodsNumEdit, Qt::Key_Tab);
    // Tabbing out brings the message back and keeps the focus, but a mouse focus change to the
    // cancel button shows none, so the dialog can still be left.
    QCOMPARE(Msg::takeShown(), QStringList{QStringLiteral("数量或金额输入格式不正确")});
    QVERIFY(dlg.goodsNumEdit->hasFocus());
    dlg.sBitBtn1->setFocus(Qt::MouseFocusReason);
    QVERIFY(Msg::takeShown().isEmpty());

    // Enter on an empty code goes to the card field; a click ticks and unticks.
    dlg.goodsNumEdit->clear();
    dlg.barcodeinputEdit->clear();
    dlg.barcodeinputEdit->setFocus();
    // Return on an empty code moves on to the card field instead of looking anything up.
    QTest::keyClick(dlg.barcodeinputEdit, Qt::Key_Return);
    QVERIFY(dlg.cardNoEdit->hasFocus());
    const QRect r = dlg.ListView->visualItemRect(item);
    // Clicking the item's row toggles its tick; with the only line unticked the totals fall to
    // 0.00 and 0.
    QTest::mouseClick(dlg.ListView->viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(dlg.ListView->topLevelItem(0)->checkState(0), Qt::Unchecked);
    QCOMPARE(dlg.moneyEdit->text(), QStringLiteral("0.00"));
    QCOMPARE(dlg.amountEdit->text(), QStringLiteral("0"));

    // Numbers beyond what a shop can mean are refused as they are typed; nothing is added.
    dlg.barcodeinputEdit->setFocus();
    QTest::keyClicks(dlg.barcodeinputEdit, QStringLiteral("333"));
    QTest::keyClick(dlg.barcodeinputEdit, Qt::Key_Return);
    QVERIFY(dlg.goodsNumEdit->hasFocus());
    dlg.goodsNumEdit->selectAll();
    QTest::keyClicks(dlg.goodsNumEdit, QStringLiteral("99999999999999999999"));
    QTest::keyClick(dlg.goodsNumEdit, Qt::Key_Return);
    QCOMPARE(Msg::takeShown(), QStringList{Bounds::quantityOutOfRangeText()});
    // The refused quantity leaves the total at the price for the default quantity 1.
    QCOMPARE(dlg.totalEdit->text(), QStringLiteral("2.50"));
    dlg.goodsNumEdit->setText(QStringLiteral("2"));
    QTest::keyClick(dlg.goodsNumEdit, Qt::Key_Return);
    // 2 × 2.50 = 5.00.
    QCOMPARE(dlg.totalEdit->text(), QStringLiteral("5.00"));
    dlg.totalEdit->setText(QStringLiteral("99999999999999999999"));
    dlg.goodsOkBtnClick();
    // Money beyond the bound typed straight into the total is caught only at goodsOk, with the
    // money range message, and the list still holds one line.
    QCOMPARE(Msg::takeShown(), QStringList{Bounds::moneyOutOfRangeText()});
    QCOMPARE(dlg.ListView->topLevelItemCount(), 1);
}

// 3.99 × 0.5 = 1.995 shows as 2.00; 0.3333 × 3 = 0.9999 is kept to four places and shown as 1.00;
// a zero quantity gives 0.00.
void TestRefund::lineMoney_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("money");
    QTest::newRow("2.50 x 3") << 2.5 << "3" << "7.50";
    QTest::newRow("fraction") << 3.99 << "0.5" << "2.00";
    QTest::newRow("to 1/10000 then shown") << 0.3333 << "3" << "1.00";
    QTest::newRow("zero") << 12.5 << "0" << "0.00";
}

// lineMoney returns an empty string on success and writes the money text; otherwise it returns a
// message, BadNumber for text that is no number and a range text for numbers out of bounds.
void TestRefund::lineMoney()
{
    QFETCH(double, price);
    QFETCH(QString, qty);
    QString money;
    QCOMPARE(RefundLogic::lineMoney(price, qty, &money), QString());
    QTEST(money, "money");
    QCOMPARE(RefundLogic::lineMoney(price, QStringLiteral("3x"), &money), RefundLogic::BadNumber);
    // Within the quantity bound, but the money it makes is beyond the amount bound.
    QCOMPARE(RefundLogic::lineMoney(99999999.99, QStringLiteral("2"), &money), Bounds::moneyOutOfRangeText());
    QCOMPARE(RefundLogic::lineMoney(price, QStringLiteral("99999999999999999999"), &money),
             Bounds::quantityOutOfRangeText());
}

// Each row gives the refund money, a line quantity, a line money and the message record must
// answer with. Text that is no number, including inf and nan, gets BadNumber, while numbers that
// parse but are negative or too large get the range text of the field they break.
void TestRefund::badNumbersWriteNothing_data()
{
    QTest::addColumn<QString>("money");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("lineMoney");
    QTest::addColumn<QString>("message");
    const QString bad = RefundLogic::BadNumber;
    const QString money = Bounds::moneyOutOfRangeText();
    const QString qty = Bounds::quantityOutOfRangeText();
    QTest::newRow("money 1..5") << "1..5" << "1" << "12.50" << bad;
    QTest::newRow("money empty") << "" << "1" << "12.50" << bad;
    QTest::newRow("money dot") << "." << "1" << "12.50" << bad;
    QTest::newRow("quantity") << "12.50" << "1,5" << "12.50" << bad;
    QTest::newRow("money beyond the count") << "922337203685478" << "1" << "12.50" << money;
    QTest::newRow("money of 9 digits") << "100000000" << "1" << "12.50" << money;
    QTest::newRow("money negative") << "-5" << "1" << "12.50" << money;
    QTest::newRow("money 1e308") << "1e308" << "1" << "12.50" << money;
    QTest::newRow("money inf") << "inf" << "1" << "12.50" << bad;
    QTest::newRow("quantity of 20 digits") << "12.50" << "99999999999999999999" << "12.50" << qty;
    QTest::newRow("quantity negative") << "12.50" << "-1" << "12.50" << qty;
    QTest::newRow("quantity nan") << "12.50" << "nan" << "12.50" << bad;
    QTest::newRow("line money of 20 digits") << "12.50" << "1" << "99999999999999999999" << money;
}

// record is given one ticked apple line carrying each bad value; it must refuse and leave every
// table as snapshot saw it.
void TestRefund::badNumbersWriteNothing()
{
    QFETCH(QString, money);
    QFETCH(QString, qty);
    QFETCH(QString, lineMoney);
    Shop s;
    const QString before = s.snapshot();
    RefundRequest req;
    req.lines = {ticked(QStringLiteral("111"), qty, lineMoney, s.apple)};
    req.moneyText = money;
    req.cardNo = QStringLiteral("M01");
    req.salesNo = QStringLiteral("S01");
    req.cashier = QStringLiteral("收银员");
    const RefundOutcome out = RefundLogic::record(s.shop.store(), req, kNow);
    QVERIFY(!out.ok);
    QTEST(out.message, "message");
    QCOMPARE(s.snapshot(), before);
}

// Checks that a refund failing partway through the write is rolled back whole and can be retried
// from the same dialog.
void TestRefund::failingInsertLeavesNothing()
{
    Script script;
    Shop s;
    // The second line's insert fails, after the order and the first line went in.
    s.shop.exec(QStringLiteral("CREATE TRIGGER fail_banana BEFORE INSERT ON order_detail WHEN NEW.barcode='222' "
                               "BEGIN SELECT RAISE(ABORT,'disk is full'); END"));
    const QString before = s.snapshot();
    TrefundForm dlg(s.shop.store(), QStringLiteral("收银员"), 1);
    dlg.liushuhaoEdit->setText(kSale);
    dlg.liushuhaoEditEnter();
    // Ticks apple and banana without keys, as Right in the list does.
    dlg.toggleTick(0);
    dlg.toggleTick(1);
    dlg.OKbtnClick();
    const QStringList shown = Msg::takeShown();
    QCOMPARE(shown.size(), 1);
    // The store's own error text has to reach the user in the single message shown.
    QVERIFY2(shown.first().contains(QStringLiteral("disk is full")), qPrintable(shown.first()));
    QVERIFY(dlg.orderNo().isEmpty());
    QCOMPARE(s.snapshot(), before);
    QVERIFY(!s.shop.store().inTransaction());

    // The same refund goes through once the store takes it.
    s.shop.exec(QStringLiteral("DROP TRIGGER fail_banana"));
    // The dialog still holds the ticked lines, so the retry writes them; 5 detail rows are the
    // sale's 3 plus the refund's 2.
    dlg.OKbtnClick();
    QCOMPARE(Msg::takeShown(), QStringList{QStringLiteral("退货操作成功！")});
    QCOMPARE(s.one(QStringLiteral("select count(*) from order_detail")).toInt(), 5);
}

// The sale takes the number kNow would give, which receiptRefundByKeys shows is 40615150000. The
// first refund therefore moves to 40615150001, and one made 300 ms later, still in the same
// second, gets 40615150002 instead of reusing a number.
void TestRefund::refundNumbersNeverRepeat()
{
    Shop s;
    // A sale already holds this second's number.
    s.sell(orderNumberAt(kNow), QString(), -1);
    RefundRequest req;
    req.lines = {ticked(QStringLiteral("111"), QStringLiteral("1"), QStringLiteral("12.50"), s.apple)};
    req.moneyText = QStringLiteral("12.50");
    req.cashier = QStringLiteral("收银员");
    const RefundOutcome a = RefundLogic::record(s.shop.store(), req, kNow);
    const RefundOutcome b = RefundLogic::record(s.shop.store(), req, kNow.addMSecs(300));
    QVERIFY(a.ok && b.ok);
    QCOMPARE(a.orderNo, QStringLiteral("40615150001"));
    QCOMPARE(b.orderNo, QStringLiteral("40615150002"));
    // The second refund's single line is filed under its own number.
    QCOMPARE(s.one(QStringLiteral("select count(*) from order_detail where order_id='40615150002'")).toInt(), 1);
    // No card: no member changes.
    QCOMPARE(s.one(QStringLiteral("select buy_times from member")).toInt(), 4);
}

QTEST_MAIN(TestRefund)
#include "tst_refund.moc"
