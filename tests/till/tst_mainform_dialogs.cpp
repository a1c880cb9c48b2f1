// The till window with its dialogs, end to end: every key and button opens its dialog,
// and what the cashier does there reaches the sale (members, discounts, quantities,
// held sales, the goods query, the summary gate, salespersons, quick entry, refunds,
// settings, birthdays). The dialogs are worked with keys, as at the counter; a
// scanner's Return inside a dialog must never confirm it.
#include "addgoodsform.h"
#include "birthremindform.h"
#include "cardinputform.h"
#include "discountform.h"
#include "goodsnumform.h"
#include "goodsqueryform.h"
#include "guadanform.h"
#include "heldsales.h"
#include "msgbox.h"
#include "refundform.h"
#include "salesform.h"
#include "scramble.h"
#include "settingform.h"
#include "tillwindow.h"
#include "tongjiform.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

// A key of the till, or a button to click instead.
struct KeyPress {
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers mods;
    QString button;  // objectName of the button
};
Q_DECLARE_METATYPE(KeyPress)

namespace {

// The fixed instant that init hands to Clock::setFixed, so every test sees the same day and time.
// The expiry and birthday cases are judged against it: OLD01 ends on 2026-03-15, the day before,
// and birthdays 3月16日 and 3月17日 fall on today and tomorrow.
const QDateTime kNow(QDate(2026, 3, 16), QTime(10, 20, 30));

// Works the modal windows as they come up, from a timer that looks at the active modal
// widget: each new one is recorded, activated like a real window and handed to act;
// one that act leaves open is closed, so a failing check cannot hang the test.
class Modals : public QObject {
public:
    // Class names of the modal widgets in the order they came up. It is never cleared, so a second
    // trigger in the same test appends to it, and tests then check its size or its last entry.
    QStringList seen;
    // Replaced between triggers within a test. When it is empty, a dialog is only recorded and
    // then closed by poll.
    std::function<void(QWidget *)> act;

    Modals()
    {
        // Polls every 5 ms. It only fires while an event loop runs, which is the dialog's own
        // modal loop while the test body is blocked inside it.
        m_timer.setInterval(5);
        // Connected to this, so the connection ends with the Modals object. Each test makes its
        // own Modals, and polling stops when that test returns.
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }
private:
    // Handles each modal widget once. It records the widget, tries to activate it, runs act on it,
    // and closes it if act left it up.
    void poll()
    {
        QWidget *w = QApplication::activeModalWidget();
        // m_last keeps the same dialog from being handled again on later ticks. m_busy stops a
        // nested tick, run while act's key clicks spin events, from handling a dialog a second
        // time.
        if (!w || w == m_last || m_busy)
            return;
        m_busy = true;
        m_last = w;
        // The dynamic class name, for example TdiscountForm or QInputDialog, is what the tests
        // compare against.
        seen << QString::fromLatin1(w->metaObject()->className());
        // act may close and delete the dialog. A QPointer becomes null then, whereas w would
        // dangle.
        const QPointer<QWidget> guard(w);
        // A failed activation only warns. The checks inside act still run and report the real
        // failure.
        if (!activate(w))
            qWarning("%s did not become active", w->metaObject()->className());
        if (act && guard)
            act(w);
        // Only a dialog that is still visible and still the active modal is closed, which lets its
        // exec return and the test go on. A dialog act already closed, or one covered by another
        // modal, is left alone.
        if (guard && guard->isVisible() && QApplication::activeModalWidget() == guard)
            guard->close();
        m_busy = false;
    }

    // A member, so it starts in the constructor and stops when the Modals object is destroyed.
    QTimer m_timer;
    // Last widget handled. It becomes null if that widget is deleted.
    QPointer<QWidget> m_last;
    bool m_busy = false;
};

// Keys to whatever holds the focus now (inside a dialog: its focused field).
QWidget *focused()
{
    // Inside an open modal dialog this is the dialog's focused field, so press and typeText reach
    // what the cashier would type into.
    return QApplication::focusWidget();
}
void press(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QTest::keyClick(focused(), k, m);
}
void typeText(const QString &text)
{
    // For example, "vip01" becomes five separate key clicks.
    for (QChar c : text) {
        // ASCII characters go through as real key clicks, so the widgets' key handling sees them.
        // Other characters, such as 雪, have no key code and are sent as text with Key_unknown.
        if (c.unicode() < 0x80)
            QTest::keyClick(focused(), c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, focused(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// A click on the box itself, not the middle of a wide check box's empty space.
void clickBox(QCheckBox *box)
{
    // The point is 6 px from the left, at mid height, which is where the indicator is drawn.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

void trigger(Till &till, const KeyPress &k)
{
    // A non-empty button name takes precedence over the key fields.
    if (!k.button.isEmpty()) {
        auto *b = till.form->findChild<QPushButton *>(k.button);
        // On failure the message names the missing objectName. QVERIFY2 returns only from trigger,
        // so the calling test continues and fails on its own later checks.
        QVERIFY2(b, qPrintable(k.button));
        QTest::mouseClick(b, Qt::LeftButton);
    } else {
        till.key(k.key, k.mods);
    }
}

void addMembers(Till &till)
{
    // VIP01 is valid (status -1, 90 % rate, 12.6 accumulated). BAD01 has status 0 and is refused
    // as invalid. OLD01 expires on 2026-03-15, one day before kNow.
    till.shop.exec(QStringLiteral(
        "insert into member (card_id, name, tel, mtype, discount, addup, exchange, buy_times, status, enddate, birthday) "
        "values ('VIP01', '张三', '13800138000', '金卡', 90, 12.6, 0, 0, -1, '2030-12-31', '5月1日'),"
        "       ('BAD01', '李四', '13900000001', '银卡', 95, 0, 0, 0, 0, '2030-12-31', ''),"
        "       ('OLD01', '王五', '13900000002', '银卡', 95, 0, 0, 0, -1, '2026-03-15', '')"));
}

}  // namespace

class TestMainFormDialogs : public QObject {
    Q_OBJECT
    bool m_answer = true;  // what the next question gets

private slots:
    void init()
    {
        // Order numbers and date checks depend on the clock, so each test starts from kNow.
        Clock::setFixed(kNow);
        // Reset because several tests set it to false, and the next test must start from Yes.
        m_answer = true;
        // Question boxes are answered with m_answer and every other kind of box with true. No real
        // box ever blocks, and tests read what was shown through Msg::takeShown.
        Msg::setScript([this](const QString &kind, const QString &) { return kind != u"question" || m_answer; });
    }
    void cleanup()
    {
        // Undoes init so that no scripted answers or fixed clock leak past this test.
        Msg::clearScript();
        Clock::setSource(nullptr);
    }

    // Each _data slot adds the rows that the slot of the same name reads with QFETCH, and that
    // slot runs once per row.
    void keyOpensItsDialog_data();
    void keyOpensItsDialog();
    void memberDialog_data();
    void memberDialog();
    void directCardEntry_data();
    void directCardEntry();
    void cardFieldLeftOtherwise();
    void holdAndRecall();
    void holdRefusedKeepsSale();
    void recallOfGoodsGoneIsRefused();
    void wholeSaleDiscount_data();
    void wholeSaleDiscount();
    void lineDiscount();
    void quantity_data();
    void quantity();
    void goodsQueryPostsCode();
    void summaryPasswordGate_data();
    void summaryPasswordGate();
    void salesperson();
    void quickEntry_data();
    void quickEntry();
    void refundClosesWithoutWriting();
    void settingsSavedAndApplied();
    void birthdayReminder();
};

// ---------------------------------------------------------------- the key table

void TestMainFormDialogs::keyOpensItsDialog_data()
{
    QTest::addColumn<KeyPress>("how");
    QTest::addColumn<QString>("dialog");
    // A key press with no button name, so trigger sends the key.
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { return KeyPress{k, m, {}}; };
    // A button press. Key_unknown is ignored because the name is set.
    const auto button = [](const char *name) { return KeyPress{Qt::Key_unknown, {}, QString::fromLatin1(name)}; };
    QTest::newRow("F1") << key(Qt::Key_F1) << "ThelpForm";
    QTest::newRow("F2") << key(Qt::Key_F2) << "TbirthRemindForm";
    QTest::newRow("F3") << key(Qt::Key_F3) << "TgoodsqueryForm";
    QTest::newRow("F4") << key(Qt::Key_F4) << "TtongjiForm";
    // Alt+F4 must open nothing and, as checked at the end, must not close the till.
    QTest::newRow("Alt+F4") << key(Qt::Key_F4, Qt::AltModifier) << "";
    QTest::newRow("F5") << key(Qt::Key_F5) << "TsalesForm";
    QTest::newRow("F6") << key(Qt::Key_F6) << "TdiscountForm";
    QTest::newRow("keypad -") << key(Qt::Key_Minus, Qt::KeypadModifier) << "TdiscountForm";
    QTest::newRow("keypad /") << key(Qt::Key_Slash, Qt::KeypadModifier) << "TdiscountForm";
    QTest::newRow("F7") << key(Qt::Key_F7) << "TgoodsNumForm";
    QTest::newRow("keypad *") << key(Qt::Key_Asterisk, Qt::KeypadModifier) << "TgoodsNumForm";
    QTest::newRow("F8") << key(Qt::Key_F8) << "TcardinputForm";
    QTest::newRow("keypad +") << key(Qt::Key_Plus, Qt::KeypadModifier) << "TcardinputForm";
    // m_answer is false in this test, so the hold question is refused and no dialog follows.
    QTest::newRow("F11 answered No") << key(Qt::Key_F11) << "";
    // The recall question gets No, so the held-sales list never opens.
    QTest::newRow("F12 over a sale, answered No") << key(Qt::Key_F12) << "";
    QTest::newRow("Home") << key(Qt::Key_Home) << "";
    // Rows from here on click the button with the named objectName instead of sending a key.
    QTest::newRow("打折") << button("DiscountBtn") << "TdiscountForm";
    QTest::newRow("积分 F8") << button("memBtn") << "TcardinputForm";
    QTest::newRow("帮助") << button("helpBtn") << "ThelpForm";
    QTest::newRow("设置") << button("settingBtn") << "TsettingForm";
    QTest::newRow("查询") << button("bsSkinButton1") << "TgoodsqueryForm";
    QTest::newRow("统计") << button("tongjiBtn") << "TtongjiForm";
    QTest::newRow("退货") << button("refundBtn") << "TrefundForm";
}

// Each key opens its dialog once; closing it leaves the sale as it was.
void TestMainFormDialogs::keyOpensItsDialog()
{
    QFETCH(KeyPress, how);
    QFETCH(QString, dialog);
    // No to every question keeps the sale unchanged. The checks below can then be the same for
    // every row.
    m_answer = false;
    Till till;
    // One line priced 3, so the single line and the total both read 3.00.
    till.shop.addGoods(QStringLiteral("6901"), QStringLiteral("可乐"), 3);
    QVERIFY(till.start());
    till.scan(QStringLiteral("6901"));
    Modals modals;
    trigger(till, how);
    // An empty dialog column means no modal widget may appear at all.
    QCOMPARE(modals.seen, dialog.isEmpty() ? QStringList() : QStringList{dialog});
    QCOMPARE(till.lines().size(), 1);
    QCOMPARE(till.lines()[0][SaleLine::Amount], QStringLiteral("3.00"));
    QCOMPARE(till.form->realmoneyEdit->text(), QStringLiteral("3.00"));
    // The keypad rows send -, /, * and + keys. These must open dialogs and must not end up as text
    // in the code field.
    QCOMPARE(till.form->barcodeinputEdit->text(), QString());  // keypad operators never reach the field
    QVERIFY(!till.form->ismember);
    QCOMPARE(till.orders(), 0);
    // Only the F11 row checks the question text. Other rows may show no message at all.
    if (how.key == Qt::Key_F11)
        QCOMPARE(Msg::takeShown(), QStringList{QStringLiteral("是否进行挂单操作？")});
    QVERIFY(till.form->isVisible());
}

// ---------------------------------------------------------------- member card

void TestMainFormDialogs::memberDialog_data()
{
    QTest::addColumn<KeyPress>("how");
    QTest::newRow("F8") << KeyPress{Qt::Key_F8, {}, {}};
    QTest::newRow("jifenK (keypad +)") << KeyPress{Qt::Key_Plus, Qt::KeypadModifier, {}};
    QTest::newRow("积分 F8") << KeyPress{Qt::Key_unknown, {}, QStringLiteral("memBtn")};
}

void TestMainFormDialogs::memberDialog()
{
    QFETCH(KeyPress, how);
    Till till;
    addMembers(till);
    // 米 is given 8 as its last figure, and the member-priced amount below matches it: 10 without a
    // member, 8 with one.
    till.shop.addGoods(QStringLiteral("1"), QStringLiteral("米"), 10, 5, 10, 8);
    till.shop.addGoods(QStringLiteral("2"), QStringLiteral("油"), 20, 10, 10);
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    till.scan(QStringLiteral("1"));
    till.scan(QStringLiteral("2"));
    // 10 for 米 plus 20 for 油 gives 30.00.
    QCOMPARE(f.realmoneyEdit->text(), QStringLiteral("30.00"));

    Modals modals;
    modals.act = [&](QWidget *w) {
        auto *dlg = qobject_cast<TcardinputForm *>(w);
        QVERIFY(dlg);
        // The dialog must open with the card field focused, so that a scan lands there.
        QCOMPARE(focused(), dlg->cardNoEdit);
        // A scanned card: its Return looks the card up and stops on 确认.
        typeText(QStringLiteral("vip01"));
        // Return from a scanner must not confirm. It looks the card up and moves the focus on.
        press(Qt::Key_Return);
        QVERIFY(dlg->isVisible());
        QCOMPARE(focused(), dlg->Okbtn);
        QCOMPARE(dlg->infoList->topLevelItem(0)->text(1), QStringLiteral("张三"));
        // Until the cashier confirms, nothing is attached to the sale.
        QVERIFY(!f.ismember);
        press(Qt::Key_Return);  // the cashier confirms
        QVERIFY(!dlg->isVisible());
    };
    trigger(till, how);
    QCOMPARE(modals.seen, QStringList{QStringLiteral("TcardinputForm")});
    QVERIFY(f.ismember);
    QCOMPARE(f.memberCardId(), QStringLiteral("VIP01"));
    QCOMPARE(f.cardNoEdit->text(), QStringLiteral("VIP01"));
    // The jifen shown by this dialog is 12.
    QCOMPARE(f.jifen, 12);  // the dialog cuts 12.6 down
    QCOMPARE(f.disRateEdit->text(), QStringLiteral("90"));
    QCOMPARE(f.mtype, QStringLiteral("金卡"));
    // The member price of 米 counts; 油 keeps its amount until its quantity changes.
    QCOMPARE(till.lines()[0][SaleLine::Amount], QStringLiteral("8.00"));
    // 油 carries the member rate 90 but keeps its 20.00 amount, so the total is 8 + 20 = 28.00.
    QCOMPARE(till.lines()[1][SaleLine::Rate], QStringLiteral("90"));
    QCOMPARE(f.realmoneyEdit->text(), QStringLiteral("28.00"));
    QCOMPARE(till.focus(), f.receivemoneyEdit);

    // Esc attaches nothing and leaves the member as it was.
    modals.act = [](QWidget *w) {
        // The card BAD01 is only typed and never looked up, because Esc closes the dialog first.
        typeText(QStringLiteral("BAD01"));
        press(Qt::Key_Escape);
        QVERIFY(!w->isVisible());
    };
    // The code field gets the focus so the check below can see that the key's character did not
    // land in it.
    f.barcodeinputEdit->setFocus();
    trigger(till, how);
    // The second dialog is appended after the first, since seen is never cleared.
    QCOMPARE(modals.seen.size(), 2);
    QCOMPARE(f.memberCardId(), QStringLiteral("VIP01"));
    QCOMPARE(f.barcodeinputEdit->text(), QString());
}

void TestMainFormDialogs::directCardEntry_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("attached");
    // Upper case is not needed: vip01 still finds VIP01.
    QTest::newRow("lower case finds the card") << "vip01" << "" << true;
    QTest::newRow("with spaces") << " VIP01 " << "" << true;
    QTest::newRow("invalid card") << "BAD01" << "此会员卡目前状态为无效" << false;
    // OLD01 has an end date of 2026-03-15, one day before kNow.
    QTest::newRow("expired yesterday") << "old01" << "此会员卡已超过有效期" << false;
    // No message is checked for this row, because the empty column skips the status-bar
    // comparison.
    QTest::newRow("unknown card") << "NOPE" << "" << false;
}

// A card typed or scanned into the card field, then Enter: attached at once, and the
// cashier goes on to the tendered amount.
void TestMainFormDialogs::directCardEntry()
{
    QFETCH(QString, card);
    QFETCH(QString, message);
    QFETCH(bool, attached);
    Till till;
    addMembers(till);
    till.shop.addGoods(QStringLiteral("1"), QStringLiteral("米"), 10, 5, 10, 8);
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    till.scan(QStringLiteral("1"));
    Modals modals;
    f.cardNoEdit->setFocus();
    // Typed into the card field, which has the focus, as a scanner would do.
    till.type(card);
    till.key(Qt::Key_Return);
    // A refusal is told in the status bar: a box would take the next scanned code.
    QVERIFY(Msg::takeShown().isEmpty());
    if (!message.isEmpty())
        QCOMPARE(f.statusPanel1->text(), message);
    QCOMPARE(f.ismember, attached);
    // Even a refusal moves on to the tendered amount, so the next keys are not taken as a card.
    QCOMPARE(till.focus(), f.receivemoneyEdit);
    QVERIFY(modals.seen.isEmpty());
    if (!attached) {
        // Without a member, 米 stays at its normal price of 10.
        QCOMPARE(f.realmoneyEdit->text(), QStringLiteral("10.00"));
        QCOMPARE(f.mnameEdit->text(), QString());
        return;
    }
    QCOMPARE(f.cardNoEdit->text(), QStringLiteral("VIP01"));
    QCOMPARE(f.jifen, 13);  // direct entry rounds 12.6
    QCOMPARE(f.jifenEdit->text(), QStringLiteral("13"));
    QCOMPARE(f.mnameEdit->text(), QStringLiteral("张三"));
    // With the member attached, 米 is at its member price of 8.
    QCOMPARE(f.realmoneyEdit->text(), QStringLiteral("8.00"));

    // Settled for the member.
    till.type(QStringLiteral("10"));
    till.key(Qt::Key_Return);
    // 10 tendered minus 8 due gives 2.00 change.
    QCOMPARE(f.changeMoney->text(), QStringLiteral("2.00"));
    // Space settles the sale. It writes one order carrying the member's card.
    till.key(Qt::Key_Space);
    QCOMPARE(till.orders(), 1);
    QCOMPARE(till.shop.scalar(QStringLiteral("select card_id from orderlist")).toString(), QStringLiteral("VIP01"));
    // buy_times goes from 0 to 1 for the member who bought.
    QCOMPARE(till.shop.scalar(QStringLiteral("select buy_times from member where card_id='VIP01'")).toInt(), 1);
}

// Leaving the card field by Tab attaches too and keeps the focus where it went; a card
// that finds nobody does not replace the member shown.
void TestMainFormDialogs::cardFieldLeftOtherwise()
{
    Till till;
    addMembers(till);
    till.shop.addGoods(QStringLiteral("1"), QStringLiteral("米"), 10, 5, 10, 8);
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    till.scan(QStringLiteral("1"));
    f.cardNoEdit->setFocus();
    till.type(QStringLiteral("vip01"));
    // Tab leaves the card field by another way than Return.
    till.key(Qt::Key_Tab);
    // Polled rather than checked at once, because the lookup can follow the focus change only
    // after further events are processed.
    QTRY_VERIFY(f.ismember);
    QCOMPARE(f.realmoneyEdit->text(), QStringLiteral("8.00"));
    QCOMPARE(till.focus(), f.receivemoneyEdit);

    // Unchanged text is not looked up again when the field is only passed through.
    f.cardNoEdit->setFocus();
    // The field still holds VIP01. Return then must not look it up again or show any box.
    till.key(Qt::Key_Return);
    QVERIFY(Msg::takeShown().isEmpty());

    f.cardNoEdit->setFocus();
    // Selected first, so that the typed NOPE replaces VIP01 instead of being appended to it.
    f.cardNoEdit->selectAll();
    till.type(QStringLiteral("NOPE"));
    till.key(Qt::Key_Return);
    // A lookup that finds nobody puts the attached member's card back in the field.
    QCOMPARE(f.cardNoEdit->text(), QStringLiteral("VIP01"));
    QCOMPARE(f.memberCardId(), QStringLiteral("VIP01"));
    QCOMPARE(till.focus(), f.receivemoneyEdit);
}

// ---------------------------------------------------------------- held sales

void TestMainFormDialogs::holdAndRecall()
{
    Till till;
    addMembers(till);
    // Adds a salesperson, who is then attached to the sale by setSalesperson below.
    till.shop.exec(QStringLiteral("insert into sales (sales_no, sales_name, amount) values ('01', '小李', 0)"));
    till.shop.addGoods(QStringLiteral("1"), QStringLiteral("米"), 10, 5, 10, 8);
    till.shop.addGoods(QStringLiteral("2"), QStringLiteral("油"), 20, 10, 10);
    till.shop.addGoods(QStringLiteral("3"), QStringLiteral("盐"), 2);
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    till.scan(QStringLiteral("1"));
    till.scan(QStringLiteral("2"));
    f.cardNoEdit->setFocus();
    till.type(QStringLiteral("VIP01"));
    till.key(Qt::Key_Return);
    f.setSalesperson(1, QStringLiteral("小李"));
    // 米 at the member price of 8 plus 油 at 20 gives 28.00.
    QCOMPARE(f.realmoneyEdit->text(), QStringLiteral("28.00"));
    // A copy of the lines, used to check the recalled lines against what was held.
    const SaleLines held = till.lines();

    // No keeps the sale.
    m_answer = false;
    till.key(Qt::Key_F11);
    QCOMPARE(Msg::takeShown(), QStringList{QStringLiteral("是否进行挂单操作？")});
    QCOMPARE(till.lines().size(), 2);

    m_answer = true;
    // Yes holds the sale. The screen is emptied and a new receipt number is started.
    till.key(Qt::Key_F11);
    QCOMPARE(Msg::takeShown(), QStringList{QStringLiteral("是否进行挂单操作？")});
    QVERIFY(till.lines().isEmpty());
    QCOMPARE(f.orderNo, QStringLiteral("60316102030"));
    QCOMPARE(f.liushuiLbl->text(), QStringLiteral("小票流水号：60316102030"));
    QCOMPARE(f.realmoneyEdit->text(), QStringLiteral("0.00"));
    QCOMPARE(f.cardNoEdit->text(), QString());
    QVERIFY(!f.ismember);
    QCOMPARE(f.memberCardId(), QString());
    // The salesperson is cleared with the rest of the sale, so -1 means none.
    QCOMPARE(f.sales_id, -1);
    QCOMPARE(f.statusPanel3->text(), QString());
    QCOMPARE(till.focus(), f.barcodeinputEdit);
    // Reads the held-sales index straight from the shop folder, independently of the form.
    const QList<HeldEntry> entries = HeldSales(till.shop.path()).entries();
    QCOMPARE(entries.size(), 1);
    // The sum is the member-priced total of 28.00.
    QCOMPARE(entries[0].sum, QStringLiteral("28.00"));
    QCOMPARE(entries[0].by, QStringLiteral("收银员"));

    // The next customer's sale; F12 recalls the held one in its place.
    till.scan(QStringLiteral("3"));
    Modals modals;
    modals.act = [&](QWidget *w) {
        auto *dlg = qobject_cast<TguadanForm *>(w);
        QVERIFY(dlg);
        QCOMPARE(dlg->gdListView->topLevelItemCount(), 1);
        // Column 2 of the list shows the held sum with the currency sign.
        QCOMPARE(dlg->gdListView->topLevelItem(0)->text(2), QStringLiteral("￥28.00"));
        // Return in the list recalls the selected entry.
        press(Qt::Key_Return);
        QVERIFY(!dlg->isVisible());
    };
    till.key(Qt::Key_F12);
    QCOMPARE(modals.seen, QStringList{QStringLiteral("TguadanForm")});
    // Two lines, not three: the 盐 sale on screen does not stay alongside the recalled lines.
    QCOMPARE(till.lines().size(), 2);
    QCOMPARE(till.lines()[0].caption, held[0].caption);
    // Member-priced when held, so 米 comes back at 8.00 without a member.
    QCOMPARE(till.lines()[0][SaleLine::Amount], QStringLiteral("8.00"));
    QCOMPARE(till.lines()[1][SaleLine::Amount], QStringLiteral("20.00"));
    QCOMPARE(f.realmoneyEdit->text(), QStringLiteral("28.00"));
    QVERIFY(!f.ismember);
    // Two goods again, one 米 and one 油.
    QCOMPARE(f.goodscountLbl->text(), QStringLiteral("2"));
    // A recalled sale leaves the index.
    QVERIFY(HeldSales(till.shop.path()).entries().isEmpty());

    // Gone from the list; Esc closes it with nothing recalled.
    modals.act = [&](QWidget *w) {
        // Only one sale was held, so after the recall the list is empty.
        QCOMPARE(qobject_cast<TguadanForm *>(w)->gdListView->topLevelItemCount(), 0);
        press(Qt::Key_Escape);
    };
    till.key(Qt::Key_F12);
    QCOMPARE(modals.seen.size(), 2);
    // Closing an empty list leaves the recalled sale on screen.
    QCOMPARE(till.lines().size(), 2);
}

// The recall checks the held lines against the store: goods deleted since the hold
// refuse the recall with a message, and the held sale stays for inspection.
void TestMainFormDialogs::recallOfGoodsGoneIsRefused()
{
    Till till;
    till.shop.addGoods(QStringLiteral("1"), QStringLiteral("米"), 10);
    QVERIFY(till.start());
    till.scan(QStringLiteral("1"));
    m_answer = true;
    till.key(Qt::Key_F11);
    // The hold question is read off so that only the recall's messages are left to check.
    Msg::takeShown();
    QVERIFY(till.lines().isEmpty());
    // The held line now names goods that no longer exist in the store.
    till.shop.exec(QStringLiteral("delete from goods"));

    Modals modals;
    modals.act = [&](QWidget *w) {
        auto *dlg = qobject_cast<TguadanForm *>(w);
        QVERIFY(dlg);
        press(Qt::Key_Return);
        // The refused recall keeps the list open, so Esc is needed to close it.
        QVERIFY(dlg->isVisible());
        press(Qt::Key_Escape);
    };
    till.key(Qt::Key_F12);
    const QStringList shown = Msg::takeShown();
    QCOMPARE(shown.size(), 1);
    // The message starts with HeldSales::DamagedFile, and the full text is printed on failure.
    QVERIFY2(shown.first().startsWith(HeldSales::DamagedFile), qPrintable(shown.first()));
    QVERIFY(till.lines().isEmpty());
    // The held sale is kept, not dropped.
    QCOMPARE(HeldSales(till.shop.path()).entries().size(), 1);
}

// A damaged index cannot take the sale: it stays on screen, member and all.
void TestMainFormDialogs::holdRefusedKeepsSale()
{
    Till till;
    addMembers(till);
    till.shop.addGoods(QStringLiteral("1"), QStringLiteral("米"), 10, 5, 10, 8);
    // An unterminated XML index is written before the till starts.
    QVERIFY(writeFile(till.shop.file(QStringLiteral("hlist.xml")), "<hlist><item no="));
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    till.scan(QStringLiteral("1"));
    f.cardNoEdit->setFocus();
    till.type(QStringLiteral("VIP01"));
    till.key(Qt::Key_Return);
    till.key(Qt::Key_F11);
    const QStringList shown = Msg::takeShown();
    // Two messages: the hold question first, then the refusal.
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown.at(1).contains(QStringLiteral("未能挂单")), qPrintable(shown.at(1)));
    QCOMPARE(till.lines().size(), 1);
    QVERIFY(f.ismember);
    QCOMPARE(f.cardNoEdit->text(), QStringLiteral("VIP01"));
    // The receipt number did not move on, as it would have after a successful hold.
    QCOMPARE(f.orderNo, QStringLiteral("00000000000"));
    // No held-sale text file was written next to output.txt.
    QCOMPARE(QDir(till.shop.path()).entryList({QStringLiteral("*.txt")}), QStringList{QStringLiteral("output.txt")});
}

// ---------------------------------------------------------------- discounts, quantities

void TestMainFormDialogs::wholeSaleDiscount_data()
{
    QTest::addColumn<KeyPress>("how");
    QTest::newRow("F6") << KeyPress{Qt::Key_F6, {}, {}};
    QTest::newRow("dazheK (keypad -)") << KeyPress{Qt::Key_Minus, Qt::KeypadModifier, {}};
    QTest::newRow("打折") << KeyPress{Qt::Key_unknown, {}, QStringLiteral("DiscountBtn")};
}

void TestMainFormDialogs::wholeSaleDiscount()
{
    QFETCH(KeyPress, how);
    Till till;
    till.shop.addGoods(QStringLiteral("1"), QStringLiteral("米"), 10);
    till.shop.addGoods(QStringLiteral("2"), QStringLiteral("烟"), 5);
    // ifdis 0 keeps 烟 out of any discount.
    till.shop.exec(QStringLiteral("update goods set ifdis=0 where barcode='2'"));
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    till.scan(QStringLiteral("1"));
    till.scan(QStringLiteral("1"));
    till.scan(QStringLiteral("2"));
    // Two 米 at 10 plus one 烟 at 5 gives 25.00.
    QCOMPARE(f.realmoneyEdit->text(), QStringLiteral("25.00"));

    Modals modals;
    modals.act = [&](QWidget *w) {
        auto *dlg = qobject_cast<TdiscountForm *>(w);
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("折扣[整单]"));
        // Only the 20 of 米 is open to the discount.
        QCOMPARE(dlg->calc().setup().zhekou_qian, 20.0);  // the cigarettes stay out
        // 85 typed: 20 × 0.85 = 17, so 3.00 off and 17 + 5 = 22.00 to collect.
        typeText(QStringLiteral("85"));
        QCOMPARE(dlg->disEdit2->text(), QStringLiteral("3.00"));
        QCOMPARE(dlg->realMoneyEdit->text(), QStringLiteral("22.00"));
        press(Qt::Key_Return);  // to the amount to collect, not confirmed yet
        QVERIFY(dlg->isVisible());
        QCOMPARE(focused(), dlg->realMoneyEdit);
        press(Qt::Key_Return);
        QVERIFY(!dlg->isVisible());
    };
    trigger(till, how);
    QCOMPARE(modals.seen, QStringList{QStringLiteral("TdiscountForm")});
    QCOMPARE(till.lines()[0][SaleLine::Rate], QStringLiteral("85"));
    QCOMPARE(till.lines()[0][SaleLine::Amount], QStringLiteral("17.00"));
    // 烟 stays at rate 100 and 5.00.
    QCOMPARE(till.lines()[1][SaleLine::Rate], QStringLiteral("100"));
    QCOMPARE(till.lines()[1][SaleLine::Amount], QStringLiteral("5.00"));
    QCOMPARE(f.realmoneyEdit->text(), QStringLiteral("22.00"));
    // Column 6 of the view shows the same amount as the line.
    QCOMPARE(f.ListView->model()->index(0, 6).data().toString(), QStringLiteral("17.00"));
    QCOMPARE(till.focus(), f.receivemoneyEdit);  // nothing handed over yet
    // No money has been tendered yet, so there is no change.
    QCOMPARE(f.changeMoney->text(), QStringLiteral("0"));

    // Settled for the discounted amount.
    till.type(QStringLiteral("30"));
    till.key(Qt::Key_Return);
    // 30 tendered minus 22 due gives 8.00 change.
    QCOMPARE(f.changeMoney->text(), QStringLiteral("8.00"));
    till.key(Qt::Key_Space);
    // The order stores the discounted total.
    QCOMPARE(till.shop.scalar(QStringLiteral("select total_money from orderlist")).toDouble(), 22.0);
}

void TestMainFormDialogs::lineDiscount()
{
    Till till;
    till.shop.addGoods(QStringLiteral("1"), QStringLiteral("米"), 10);
    till.shop.addGoods(QStringLiteral("2"), QStringLiteral("烟"), 5);
    till.shop.exec(QStringLiteral("update goods set ifdis=0 where barcode='2'"));
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    till.scan(QStringLiteral("1"));
    till.scan(QStringLiteral("2"));
    Modals modals;

    // A line that may not be discounted: the message, no dialog.
    QCOMPARE(f.selectedIndex(), 1);
    // Keypad / discounts the selected line only.
    till.key(Qt::Key_Slash, Qt::KeypadModifier);
    QCOMPARE(Msg::takeShown(), QStringList{QStringLiteral("本商品不参与打折。")});
    QVERIFY(modals.seen.isEmpty());

    modals.act = [&](QWidget *w) {
        auto *dlg = qobject_cast<TdiscountForm *>(w);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("折扣[单品]"));
        typeText(QStringLiteral("90"));
        press(Qt::Key_Return);
        // The first Return moves to the amount field and the second confirms.
        press(Qt::Key_Return);
    };
    // Up selects 米.
    till.key(Qt::Key_Up);
    till.key(Qt::Key_Slash, Qt::KeypadModifier);
    QCOMPARE(modals.seen, QStringList{QStringLiteral("TdiscountForm")});
    QCOMPARE(till.lines()[0][SaleLine::Rate], QStringLiteral("90"));
    // 10 × 0.90 = 9.00.
    QCOMPARE(till.lines()[0][SaleLine::Amount], QStringLiteral("9.00"));
    // 9 + 5 gives 14.00.
    QCOMPARE(f.realmoneyEdit->text(), QStringLiteral("14.00"));
    QCOMPARE(f.barcodeinputEdit->text(), QString());

    // The same through the list's popup menu: Esc leaves the line alone.
    modals.act = [](QWidget *) { press(Qt::Key_Escape); };
    // The line's popup-menu action opens the same line-discount dialog.
    f.editDiscountAct->trigger();
    QCOMPARE(modals.seen.size(), 2);
    QCOMPARE(till.lines()[0][SaleLine::Amount], QStringLiteral("9.00"));
}

void TestMainFormDialogs::quantity_data()
{
    QTest::addColumn<KeyPress>("how");
    QTest::newRow("F7") << KeyPress{Qt::Key_F7, {}, {}};
    QTest::newRow("shuliangK (keypad *)") << KeyPress{Qt::Key_Asterisk, Qt::KeypadModifier, {}};
}

// The new quantity keeps the line's discount; 0 removes the line.
void TestMainFormDialogs::quantity()
{
    QFETCH(KeyPress, how);
    Till till;
    till.shop.addGoods(QStringLiteral("1"), QStringLiteral("米"), 10);
    till.shop.addGoods(QStringLiteral("2"), QStringLiteral("油"), 20);
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    till.scan(QStringLiteral("1"));
    till.scan(QStringLiteral("2"));
    // The amount is set by hand to 9.00, as after a 90 % discount. The checks below expect 9.00
    // per unit.
    till.form->saleLines()[0][SaleLine::Amount] = QStringLiteral("9.00");  // a 90% line
    f.GoodsCount();
    // Up moves the selection to 米, the line the dialog will show.
    till.key(Qt::Key_Up);

    Modals modals;
    modals.act = [&](QWidget *w) {
        auto *dlg = qobject_cast<TgoodsNumForm *>(w);
        QVERIFY(dlg);
        // The label shows the list price and the current quantity, not the discounted amount.
        QCOMPARE(dlg->goodsinfoLbl->text(), QStringLiteral("商品：米\n单价：10.00\n数量：1"));
        typeText(QStringLiteral("3"));
        press(Qt::Key_Return);
    };
    trigger(till, how);
    QCOMPARE(modals.seen, QStringList{QStringLiteral("TgoodsNumForm")});
    QCOMPARE(till.lines()[0][SaleLine::Qty], QStringLiteral("3"));
    // 3 × 9.00 = 27.00, so the 90 % is kept.
    QCOMPARE(till.lines()[0][SaleLine::Amount], QStringLiteral("27.00"));
    // 3 米 plus 1 油 gives 4.
    QCOMPARE(f.goodscountLbl->text(), QStringLiteral("4"));
    // 27 + 20 gives 47.00.
    QCOMPARE(f.realmoneyEdit->text(), QStringLiteral("47.00"));
    QCOMPARE(till.focus(), f.barcodeinputEdit);

    modals.act = [](QWidget *) {
        typeText(QStringLiteral("0"));
        press(Qt::Key_Return);
    };
    // 米 is selected again, because the dialog acts on the selected line.
    f.selectLine(0);
    trigger(till, how);
    QCOMPARE(till.lines().size(), 1);
    // Only 油 is left. caption holds the barcode.
    QCOMPARE(till.lines()[0].caption, QStringLiteral("2"));
    QCOMPARE(f.realmoneyEdit->text(), QStringLiteral("20.00"));
    QCOMPARE(f.goodscountLbl->text(), QStringLiteral("1"));
}

// ---------------------------------------------------------------- goods query, summary, salesperson

void TestMainFormDialogs::goodsQueryPostsCode()
{
    Till till;
    till.shop.addGoods(QStringLiteral("6901"), QStringLiteral("可乐"), 3);
    till.shop.addGoods(QStringLiteral("6902"), QStringLiteral("雪碧"), 2.5);
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    Modals modals;
    modals.act = [&](QWidget *w) {
        auto *dlg = qobject_cast<TgoodsqueryForm *>(w);
        QVERIFY(dlg);
        // Only 雪碧 matches 雪, hence one result.
        typeText(QStringLiteral("雪"));
        press(Qt::Key_Return);  // searches; the grid takes the focus, nothing chosen yet
        QVERIFY(dlg->isVisible());
        QCOMPARE(dlg->tipLbl->text(), QStringLiteral("1项结果符合查询要求"));
        press(Qt::Key_Return);  // in the grid: the barcode goes to the till
        QVERIFY(!dlg->isVisible());
    };
    till.key(Qt::Key_F3);
    QCOMPARE(modals.seen, QStringList{QStringLiteral("TgoodsqueryForm")});
    // The barcode is posted and handled later, so the check waits for the line.
    QTRY_COMPARE(till.lines().size(), 1);
    QCOMPARE(till.lines()[0].caption, QStringLiteral("6902"));
    QCOMPARE(f.realmoneyEdit->text(), QStringLiteral("2.50"));
    QCOMPARE(f.barcodeinputEdit->text(), QString());
    QCOMPARE(till.focus(), f.barcodeinputEdit);

    // Closed without a choice: nothing reaches the code field.
    modals.act = [](QWidget *) { press(Qt::Key_Escape); };
    till.key(Qt::Key_F3);
    // Gives anything that might have been posted time to arrive before checking that nothing came.
    QTest::qWait(50);
    QCOMPARE(till.lines().size(), 1);
    QCOMPARE(f.barcodeinputEdit->text(), QString());
}

void TestMainFormDialogs::summaryPasswordGate_data()
{
    QTest::addColumn<bool>("needpsw");
    QTest::addColumn<QString>("typed");  // empty: the box is cancelled
    QTest::addColumn<QStringList>("dialogs");
    QTest::addColumn<QString>("message");
    // With the password on, the box comes first and then, if the password is right, the summary.
    const QStringList gateAndSummary{QStringLiteral("QInputDialog"), QStringLiteral("TtongjiForm")};
    QTest::newRow("no password needed") << false << "" << QStringList{QStringLiteral("TtongjiForm")} << "";
    QTest::newRow("right password") << true << "8899" << gateAndSummary << "";
    // A wrong password shows a message and the summary never opens.
    QTest::newRow("wrong password") << true << "1234" << QStringList{QStringLiteral("QInputDialog")}
                                    << "密码错误！";
    // An empty typed value means Esc, which gives no message and no summary.
    QTest::newRow("cancelled") << true << "" << QStringList{QStringLiteral("QInputDialog")} << "";
}

void TestMainFormDialogs::summaryPasswordGate()
{
    QFETCH(bool, needpsw);
    QFETCH(QString, typed);
    QFETCH(QStringList, dialogs);
    QFETCH(QString, message);
    Till till;
    // needpsw -1 switches the gate on and 0 switches it off. The password is stored through
    // ShowStr.
    till.shop.exec(QStringLiteral("update shop_info set needpsw=:n, viewpsw=:p"),
                   {{QStringLiteral("n"), needpsw ? -1 : 0}, {QStringLiteral("p"), ShowStr(QStringLiteral("8899"))}});
    QVERIFY(till.start());
    Modals modals;
    bool masked = false;
    modals.act = [&](QWidget *w) {
        if (auto *box = qobject_cast<QInputDialog *>(w)) {
            // The box must hide what is typed.
            masked = box->textEchoMode() == QLineEdit::Password;
            QCOMPARE(box->windowTitle(), QStringLiteral("请输入查看密码  "));
            if (typed.isEmpty()) {
                press(Qt::Key_Escape);
                return;
            }
            typeText(typed);
            press(Qt::Key_Return);
        } else if (auto *summary = qobject_cast<TtongjiForm *>(w)) {
            QCOMPARE(summary->windowTitle(), QStringLiteral("日统计表"));
            press(Qt::Key_Escape);
        }
    };
    till.key(Qt::Key_F4);
    QCOMPARE(modals.seen, dialogs);
    // When no box opens, masked stays false, which matches needpsw off.
    QCOMPARE(masked, needpsw);
    QCOMPARE(Msg::takeShown(), message.isEmpty() ? QStringList() : QStringList{message});
}

void TestMainFormDialogs::salesperson()
{
    Till till;
    till.shop.exec(QStringLiteral("insert into sales (sales_no, sales_name, amount) values ('01', '小李', 0), "
                                  "('02', '小王', 0)"));
    till.shop.addGoods(QStringLiteral("6901"), QStringLiteral("可乐"), 3);
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    // The id is read from the store rather than assumed, because the form keeps ids and not codes.
    const int wang = till.shop.scalar(QStringLiteral("select sales_id from sales where sales_no='02'")).toInt();
    till.scan(QStringLiteral("6901"));

    // An unknown code is refused and 确认 then hands nothing over.
    Modals modals;
    modals.act = [&](QWidget *) {
        typeText(QStringLiteral("99"));
        press(Qt::Key_Return);
        // The unknown code 99 is refused with a message, and the dialog stays open.
        QCOMPARE(Msg::takeShown(), QStringList{QStringLiteral("无此销售人员，请重新输入")});
        // Clicking 确认 after a refusal must attach nobody.
        QTest::mouseClick(qobject_cast<TsalesForm *>(QApplication::activeModalWidget())->Okbtn, Qt::LeftButton);
    };
    till.key(Qt::Key_F5);
    QCOMPARE(f.sales_id, -1);
    // With no salesperson, the panel shows the scanning hint instead of a name.
    QCOMPARE(f.statusPanel3->text(), QStringLiteral("已有扫描枪用户，直接扫码即可收银，无扫描枪用户可用键盘输入条码，按回车键结束"));

    modals.act = [&](QWidget *w) {
        auto *dlg = qobject_cast<TsalesForm *>(w);
        typeText(QStringLiteral("02"));
        press(Qt::Key_Return);  // looked up; 确认 has the focus
        QVERIFY(dlg->isVisible());
        // The name is looked up and shown before anyone confirms.
        QCOMPARE(dlg->Label2->text(), QStringLiteral("销售人员姓名：小王"));
        press(Qt::Key_Return);
    };
    till.key(Qt::Key_F5);
    QCOMPARE(modals.seen.size(), 2);
    QCOMPARE(f.sales_id, wang);
    QCOMPARE(f.statusPanel3->text(), QStringLiteral("销售:小王"));

    // Esc keeps the salesperson chosen.
    modals.act = [](QWidget *) { press(Qt::Key_Escape); };
    till.key(Qt::Key_F5);
    // Esc keeps the salesperson already chosen.
    QCOMPARE(f.sales_id, wang);

    f.barcodeinputEdit->setFocus();
    // Return with an empty code field goes on to settling. 5 is tendered against 3 and Space
    // completes the sale.
    till.key(Qt::Key_Return);
    till.type(QStringLiteral("5"));
    till.key(Qt::Key_Return);
    till.key(Qt::Key_Space);
    QCOMPARE(till.shop.scalar(QStringLiteral("select sales_id from orderlist")).toInt(), wang);
    // The salesperson's amount grows from 0 by the 3 sold.
    QCOMPARE(till.shop.scalar(QStringLiteral("select amount from sales where sales_no='02'")).toDouble(), 3.0);
    // A finished sale clears the salesperson for the next one.
    QCOMPARE(f.sales_id, -1);
    QCOMPARE(f.statusPanel3->text(), QString());
}

// ---------------------------------------------------------------- quick entry

void TestMainFormDialogs::quickEntry_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("known");  // the service knows the code
    QTest::addColumn<bool>("answer"); // Yes to the question
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("opened");
    // Known codes open the dialog filled in, without asking first.
    QTest::newRow("known to the service") << true << true << false << false << true;
    QTest::newRow("unknown, Yes") << true << false << true << true << true;
    QTest::newRow("unknown, No") << true << false << false << true << false;
    // Offline, no search and no question happen, and the code stays in the field.
    QTest::newRow("offline") << false << false << true << false << false;
}

// An unknown code goes to quick entry; the new goods are sold as if scanned.
void TestMainFormDialogs::quickEntry()
{
    QFETCH(bool, online);
    QFETCH(bool, known);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, opened);
    const QString code = QStringLiteral("6909876543217");
    Till till;
    QStringList searched;
    // The lookup is stubbed: online per row, and the search records each code it is asked for.
    till.lookup.online = [online] { return online; };
    till.lookup.search = [&](const QString &c) {
        searched << c;
        return QuickEntry::Lookup::Answer{known, known ? QStringLiteral("矿泉水") : QString()};
    };
    till.shop.exec(QStringLiteral("insert into class (class_name) values ('饮料')"));
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    // Sets the answer to the quick-entry question.
    m_answer = answer;

    Modals modals;
    modals.act = [&](QWidget *w) {
        auto *dlg = qobject_cast<TaddgoodsForm *>(w);
        QVERIFY(dlg);
        QCOMPARE(dlg->barcodeinputEdit->text(), code);
        if (known) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("条码智能查询"));
            QCOMPARE(dlg->nameEdit->text(), QStringLiteral("矿泉水"));
        } else {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("快速录入商品"));
            // With nothing filled in, the name field comes first.
            QCOMPARE(focused(), dlg->nameEdit);
            // A scan landing here only moves on to the next field.
            typeText(QStringLiteral("6905"));
            press(Qt::Key_Return);
            QVERIFY(dlg->isVisible());
            QCOMPARE(focused(), dlg->priceEdit);
        }
        dlg->priceEdit->setFocus();
        dlg->priceEdit->selectAll();
        typeText(QStringLiteral("2.5"));
        // Return in the price field does not save. The goods table is still empty until OK is
        // clicked.
        press(Qt::Key_Return);
        QVERIFY(dlg->isVisible());
        QCOMPARE(till.shop.scalar(QStringLiteral("select count(*) from goods")).toInt(), 0);
        QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
        QVERIFY(!dlg->isVisible());
    };
    till.scan(code);
    // Only an online till searches, and only once.
    QCOMPARE(searched, online ? QStringList{code} : QStringList());
    QStringList shown;
    if (asked)
        shown << QuickEntry::questionText();
    QCOMPARE(Msg::takeShown(), shown);
    if (opened)  // a new goods item starts with no stock: said in the status bar
        QVERIFY(f.statusPanel1->text().endsWith(QStringLiteral("提示：此商品库存为0,请及时补充库存")));
    QCOMPARE(modals.seen, opened ? QStringList{QStringLiteral("TaddgoodsForm")} : QStringList());
    // The field is cleared when the code was handled. Offline, it keeps the code.
    QCOMPARE(f.barcodeinputEdit->text(), online ? QString() : code);
    if (!opened) {
        QVERIFY(till.lines().isEmpty());
        QCOMPARE(till.shop.scalar(QStringLiteral("select count(*) from goods")).toInt(), 0);
        return;
    }
    // The price typed in the dialog is the one saved for the new goods.
    QCOMPARE(till.shop.scalar(QStringLiteral("select price from goods where barcode=:b"), {{QStringLiteral("b"), code}})
                 .toDouble(),
             2.5);
    QCOMPARE(till.lines().size(), 1);
    QCOMPARE(till.lines()[0].caption, code);
    QCOMPARE(till.lines()[0][SaleLine::Amount], QStringLiteral("2.50"));
    QCOMPARE(f.realmoneyEdit->text(), QStringLiteral("2.50"));
    QCOMPARE(till.focus(), f.barcodeinputEdit);

    // Known now: a second scan adds to the line without asking anyone.
    till.scan(code);
    // The second scan adds to the same line: quantity 2.
    QCOMPARE(till.lines()[0][SaleLine::Qty], QStringLiteral("2"));
    QCOMPARE(modals.seen.size(), 1);
    // The code is now in the store, so it is not searched again.
    QCOMPARE(searched.size(), 1);
}

// ---------------------------------------------------------------- refunds, settings, birthdays

void TestMainFormDialogs::refundClosesWithoutWriting()
{
    Till till;
    QVERIFY(till.start());
    Modals modals;
    modals.act = [&](QWidget *w) {
        auto *dlg = qobject_cast<TrefundForm *>(w);
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("退货操作"));
        // A scanned receipt number that is not in the store: the message, still open.
        dlg->liushuhaoEdit->setFocus();
        // No sale has been made, so no receipt number is in the store.
        typeText(QStringLiteral("60316000000"));
        press(Qt::Key_Return);
        QCOMPARE(Msg::takeShown(), QStringList{QStringLiteral("无此流水号，请重新输入")});
        QVERIFY(dlg->isVisible());
        press(Qt::Key_Escape);
        QVERIFY(!dlg->isVisible());
    };
    QTest::mouseClick(till.form->refundBtn, Qt::LeftButton);
    QCOMPARE(modals.seen, QStringList{QStringLiteral("TrefundForm")});
    // Neither an order nor any detail line is written.
    QCOMPARE(till.orders(), 0);
    QCOMPARE(till.shop.scalar(QStringLiteral("select count(*) from order_detail")).toInt(), 0);
}

void TestMainFormDialogs::settingsSavedAndApplied()
{
    Till till;
    // Priced 12.46 so that the rounding setting shows in the amount.
    till.shop.addGoods(QStringLiteral("1"), QStringLiteral("苹果"), 12.46);
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    // A snapshot of the settings file, compared after Esc.
    const QByteArray before = readFile(till.shop.file(QStringLiteral("checkout.ini")));

    // Esc writes nothing.
    Modals modals;
    modals.act = [](QWidget *w) {
        // The box is ticked and the dialog is then abandoned, so nothing may be saved.
        clickBox(qobject_cast<TsettingForm *>(w)->s4r5Chk2);
        press(Qt::Key_Escape);
    };
    QTest::mouseClick(f.settingBtn, Qt::LeftButton);
    QCOMPARE(readFile(till.shop.file(QStringLiteral("checkout.ini"))), before);
    // The form's settings are untouched too.
    QVERIFY(!f.settings.rounding.s4r52);

    // F9 as the discount key and whole-yuan rounding, saved.
    modals.act = [](QWidget *w) {
        auto *dlg = qobject_cast<TsettingForm *>(w);
        QVERIFY(dlg);
        // The key itself is captured into the field and shown as F9.
        QTest::keyClick(dlg->dazheEdit, Qt::Key_F9);
        QCOMPARE(dlg->dazheEdit->text(), QStringLiteral("F9"));
        clickBox(dlg->s4r5Chk2);
        QTest::mouseClick(dlg->OKbtn, Qt::LeftButton);
        QVERIFY(!dlg->isVisible());
    };
    QTest::mouseClick(f.settingBtn, Qt::LeftButton);
    QCOMPARE(modals.seen.size(), 2);
    const QString ini = QString::fromUtf8(readFile(till.shop.file(QStringLiteral("checkout.ini"))));
    // Both the rounding option and the discount key must be in the saved file. The file is printed
    // on failure.
    QVERIFY2(ini.contains(QStringLiteral("opt2=1")) && ini.contains(QStringLiteral("dazheK=120")), qPrintable(ini));
    QVERIFY(f.settings.rounding.s4r52);
    QCOMPARE(f.settings.dazhe, QStringLiteral("F9"));

    // readIni has applied them: the new rounding and the new key.
    f.barcodeinputEdit->setFocus();
    till.scan(QStringLiteral("1"));
    // Whole-yuan rounding turns 12.46 into 13.00.
    QCOMPARE(till.lines()[0][SaleLine::Amount], QStringLiteral("13.00"));
    modals.act = [](QWidget *) { press(Qt::Key_Escape); };
    // F9 now opens the discount dialog.
    till.key(Qt::Key_F9);
    QCOMPARE(modals.seen.last(), QStringLiteral("TdiscountForm"));
}

void TestMainFormDialogs::birthdayReminder()
{
    Till till;
    // Checked against kNow (3月16日): 甲 is today and 乙 is tomorrow, while 丙 on 4月1日 falls outside,
    // so 2 members.
    till.shop.exec(QStringLiteral("insert into member (card_id, name, birthday, lunar) values "
                                  "('1', '甲', '3月16日', 0), ('2', '乙', '3月17日', 0), ('3', '丙', '4月1日', 0)"));
    till.shop.addGoods(QStringLiteral("6901"), QStringLiteral("可乐"), 3);
    QVERIFY(till.start());
    TmainForm &f = *till.form;
    till.scan(QStringLiteral("6901"));  // the stock text replaces the start-up notice
    QCOMPARE(f.statusPanel1->text(), QStringLiteral("商品6901库存:100"));
    Modals modals;
    modals.act = [](QWidget *w) {
        auto *dlg = qobject_cast<TbirthRemindForm *>(w);
        QVERIFY(dlg);
        QCOMPARE(dlg->memberCount(), 2);
        press(Qt::Key_F2);  // F2 closes it again
        QVERIFY(!dlg->isVisible());
    };
    till.key(Qt::Key_F2);
    QCOMPARE(modals.seen, QStringList{QStringLiteral("TbirthRemindForm")});
    // The status bar keeps the count after the dialog closes.
    QCOMPARE(f.statusPanel1->text(), QStringLiteral("今明日2位会员过生日"));
    // The reminder leaves the sale as it was.
    QCOMPARE(till.lines().size(), 1);
}

// Creates the application and runs every private slot, each _data row in turn.
QTEST_MAIN(TestMainFormDialogs)
#include "tst_mainform_dialogs.moc"
