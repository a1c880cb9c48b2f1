// The member pages and dialogs driven like a shop owner does: typing and Enter through
// single entry, a batch, the policy box and the types grid; the member list's footers,
// search, status title and edit toggle; points exchange by telephone.

#include "access.h"
#include "clock.h"
#include "mainform.h"
#include "datagrid.h"
#include "jfform.h"
#include "memberaddpage.h"
#include "memberpage.h"
#include "memviewform.h"
#include "models.h"
#include "msgbox.h"
#include "testshop.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// The reply every scripted message box returns, plus the text of each question asked, so a test
// can choose Yes or No and check what was asked.
struct Answers {
    bool yes = true;
    QStringList questions;
};

// Focuses first so the key events reach the widget as a user's typing would, including the focus
// moves that Enter triggers.
void type(QWidget *w, const QString &text)
{
    w->setFocus();
    QTest::keyClicks(w, text);
}

void enter(QWidget *w)
{
    QTest::keyClick(w, Qt::Key_Return);
}

// Writes a member directly with status -1. buy_times lets the list footers be checked as sums.
void addMember(TestShop &shop, const QString &card, const QString &name, const QString &tel, double addup,
               int exchange = 0, int buyTimes = 0)
{
    shop.exec(u"insert into member(card_id, name, tel, addup, exchange, buy_times, status) "
              "values(:c, :n, :t, :a, :e, :b, -1)"_s,
              {{u"c"_s, card}, {u"n"_s, name}, {u"t"_s, tel}, {u"a"_s, addup}, {u"e"_s, exchange}, {u"b"_s, buyTimes}});
}
}  // namespace

class TestMemberPages : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        Clock::setFixed(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
        m_answers = Answers{};
        // Every message box goes to this script instead of showing. Questions are recorded, and
        // every box answers with m_answers.yes, which init resets to Yes for each test.
        Msg::setScript([this](const QString &kind, const QString &text) {
            if (kind == u"question"_s)
                m_answers.questions << text;
            return m_answers.yes;
        });
    }
    // Removing the script and the fixed clock keeps one test's answers and date from reaching the
    // next.
    void cleanup()
    {
        Clock::setSource(nullptr);
        Msg::clearScript();
    }

    void singleEntryByKeyboard();
    void singleEntryDuplicate();
    void batchFromPage();
    void policyBox();
    void typesGrid();
    void memberList();
    void statusTitle();
    void editToggleAndHistory();
    void pointsExchangeByPhone();
    void reachableWithPartialRights();

private:
    Answers m_answers;
};

void TestMemberPages::singleEntryByKeyboard()
{
    TestShop shop;
    // Two card types, so the type box must list exactly two entries.
    shop.exec(u"insert into disrate values('普通卡', 100), ('金卡', 88)"_s);
    MemberAddPage page(shop.store());
    page.show();
    page.pageShown();
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    // The page opens on its first tab, single entry. The end date defaults to the end of the year
    // ten years after the fixed clock.
    QCOMPARE(page.m_in_page->currentIndex(), 0);
    QCOMPARE(page.mtypeCbx->count(), 2);
    QCOMPARE(page.mEndtime->date(), QDate(2036, 12, 31));

    // Typed with spaces and in lower case. The saved card is trimmed but keeps its case.
    type(page.mNoEdit, u"  vip100 "_s);
    enter(page.mNoEdit);
    // Enter in each field moves focus on to the next field.
    QCOMPARE(QApplication::focusWidget(), page.mNameEdit);
    page.mNameEdit->insert(u"周九"_s);  // typed through an input method
    enter(page.mNameEdit);
    QCOMPARE(QApplication::focusWidget(), page.mTelEdit);
    QTest::keyClicks(page.mTelEdit, u"13600000000"_s);
    page.yueCbx->setEditText(u"13"_s);  // leaving a month above 12 makes it 1
    page.yueCbx->lineEdit()->setFocus();
    enter(page.yueCbx->lineEdit());
    QCOMPARE(page.yueCbx->currentText(), u"1"_s);
    page.yueCbx->setEditText(u"5"_s);
    page.riCbx->setEditText(u"12"_s);
    page.lunarChk->setChecked(true);
    page.mtypeCbx->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, which Qt sends only on a user's choice. It is
    // emitted by hand here so the discount is filled from the type's rate, 88.
    emit page.mtypeCbx->activated(1);
    QCOMPARE(page.mdiccountEdit->text(), u"88"_s);
    page.mRemarkEdit->setText(u"老顾客"_s);
    page.saveBtn->setFocus();
    // Enter on the focused save button saves.
    enter(page.saveBtn);

    // Month 5 and day 12 are stored as one birthday text, the lunar box as -1, and fromdate as the
    // fixed day at midnight.
    QCOMPARE(Msg::takeShown(), QStringList{u"会员卡资料录入保存成功"_s});
    const Rows r = shop.store().select(u"select card_id, name, tel, birthday, lunar, discount, mtype, status, remark, "
                                       "fromdate, enddate from member"_s);
    QCOMPARE(r.size(), 1);
    QCOMPARE(r.rows.first(), (QVariantList{u"vip100"_s, u"周九"_s, u"13600000000"_s, u"5月12日"_s, -1LL, 88LL,
                                           u"金卡"_s, -1LL, u"老顾客"_s, u"2026-03-14 00:00:00"_s,
                                           u"2036-12-31 00:00:00"_s}));
    // Ready for the next card: personal fields cleared, the card's terms kept.
    QVERIFY(page.mNoEdit->text().isEmpty());
    QVERIFY(page.mNameEdit->text().isEmpty());
    QVERIFY(!page.lunarChk->isChecked());
    // The month goes back to "1" rather than keeping 5, so the birthday is reset along with the
    // personal fields.
    QCOMPARE(page.yueCbx->currentText(), u"1"_s);
    QCOMPARE(page.mRemarkEdit->text(), u"老顾客"_s);
    QCOMPARE(page.mdiccountEdit->text(), u"88"_s);
    // Focus returns to the card field for the next entry.
    QCOMPARE(QApplication::focusWidget(), page.mNoEdit);
}

void TestMemberPages::singleEntryDuplicate()
{
    TestShop shop;
    // The known card is stored in upper case, so the page's check must ignore case to catch it.
    addMember(shop, u"VIP100"_s, u"旧"_s, QString(), 0);
    MemberAddPage page(shop.store());
    page.show();
    page.pageShown();
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    // Leaving the card field with a known card (other case, spaces) clears it.
    type(page.mNoEdit, u" vip100"_s);
    enter(page.mNoEdit);
    QCOMPARE(Msg::takeShown(), QStringList{u"此会员卡编号已存在！"_s});
    QVERIFY(page.mNoEdit->text().isEmpty());
    // Saved without leaving the field: refused the same way, with nothing written.
    page.mNoEdit->setText(u"Vip100 "_s);
    // saveMember is called directly, without the field losing focus, so the check on save is
    // tested separately from the check on leaving the field.
    page.saveMember();
    QCOMPARE(Msg::takeShown(), QStringList{u"此会员卡编号已存在！"_s});
    QCOMPARE(shop.scalar(u"select count(*) from member"_s).toInt(), 1);
    // An empty card number does nothing.
    page.mNoEdit->setText(u"   "_s);
    page.saveMember();
    // No message is shown, and by the earlier count nothing is written.
    QVERIFY(Msg::takeShown().isEmpty());
    // A store error is reported, not swallowed.
    shop.exec(u"create trigger refuse before insert on member begin select raise(abort, 'disk full'); end"_s);
    page.mNoEdit->setText(u"NEW1"_s);
    page.saveMember();
    const QStringList shown = Msg::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown.first().contains(u"disk full"_s));
    // The card text is kept after a failed save, so the user can try again without retyping.
    QCOMPARE(page.mNoEdit->text(), u"NEW1"_s);
}

void TestMemberPages::batchFromPage()
{
    TestShop shop;
    shop.exec(u"insert into disrate values('金卡', 90)"_s);
    addMember(shop, u"vip010"_s, u"旧"_s, QString(), 0);
    MemberAddPage page(shop.store());
    page.show();
    page.pageShown();
    // Switches to the batch tab; its example label shows the default before any edit.
    page.m_in_page->setCurrentIndex(1);
    QCOMPARE(page.exmpLbl->text(), u"例：A0008"_s);
    page.preEdit->setText(u"VIP"_s);
    page.weishuCbx->setEditText(u"6"_s);
    // Changing the prefix and digit count updates the example at once.
    QVERIFY(page.exmpLbl->text().startsWith(u"例:VIP0"_s));
    page.Edit2->setText(u"8"_s);
    page.Edit3->setText(u"12"_s);
    // Emitted by hand, as for the single-entry type box: choosing the first type fills the batch
    // discount with its rate, 90.
    emit page.ptypeCbx->activated(0);
    QCOMPARE(page.pdisEdit->text(), u"90"_s);
    page.batchBtn->click();
    // A duplicate shows the message with the clashing card on a second line, and no card from the
    // range is kept.
    QCOMPARE(Msg::takeShown(), QStringList{u"编号重复，请重新设置\nVIP010"_s});
    QCOMPARE(shop.scalar(u"select count(*) from member"_s).toInt(), 1);

    page.Edit2->setText(u"11"_s);
    page.Edit3->setText(u"13"_s);
    page.batchBtn->click();
    // A range starting past the clash writes 11 to 13, each with the chosen discount and type.
    // rowid > 1 skips the member added first.
    QCOMPARE(Msg::takeShown(), QStringList{u"成功批量录入"_s});
    QCOMPARE(shop.scalar(u"select group_concat(card_id || ':' || discount || ':' || mtype) from member "
                         "where rowid > 1"_s).toString(),
             u"VIP011:90:金卡,VIP012:90:金卡,VIP013:90:金卡"_s);
    // No override cursor is left behind once the batch ends.
    QVERIFY(QApplication::overrideCursor() == nullptr);

    page.Edit3->setText(u"x"_s);
    page.batchBtn->click();
    // A non-numeric end gives the bad-input text.
    QCOMPARE(Msg::takeShown(), QStringList{u"填写不正确，请重新填写。"_s});
}

void TestMemberPages::policyBox()
{
    TestShop shop;
    shop.exec(u"insert into discount values(100, 95), (200, 90)"_s);
    MemberAddPage page(shop.store());
    page.show();
    page.pageShown();
    // The stored rows fill the threshold and rate boxes in order. The switch box is unchecked
    // because a fresh shop stores 0.
    QCOMPARE(page.disEdit[1]->text(), u"200"_s);
    QCOMPARE(page.disrate[1]->text(), u"90"_s);
    QVERIFY(!page.policyChk->isChecked());
    // The first rate box takes three characters, room for 100; the others take two.
    QCOMPARE(page.disrate[0]->maxLength(), 3);
    QCOMPARE(page.disrate[1]->maxLength(), 2);

    page.disEdit[0]->setText(u"500"_s);
    page.disrate[0]->setText(u"85"_s);
    // Clearing the second threshold leaves its rate of 90 in place, and that row is dropped on
    // save rather than rejected.
    page.disEdit[1]->clear();
    page.disEdit[2]->setText(u"1000"_s);
    page.disrate[2]->setText(u"80"_s);
    page.policyChk->setChecked(true);
    page.policyBtn->click();
    QCOMPARE(Msg::takeShown(), QStringList{u"设置保存成功"_s});
    QCOMPARE(shop.scalar(u"select group_concat(jifen || '/' || discount_rate) from discount"_s).toString(),
             u"500/85,1000/80"_s);
    // The checked switch is stored as -1.
    QCOMPARE(shop.scalar(u"select discount_policy from setting"_s).toInt(), -1);

    // A threshold (1000) with no rate makes the save invalid, and the two rows from the last save
    // stay.
    page.disrate[2]->clear();
    page.policyBtn->click();
    QCOMPARE(Msg::takeShown(), QStringList{u"无法设置，请检查是否填写规范"_s});
    QCOMPARE(shop.scalar(u"select count(*) from discount"_s).toInt(), 2);
}

void TestMemberPages::typesGrid()
{
    TestShop shop;
    shop.exec(u"insert into disrate values('普通卡', 100)"_s);
    MemberAddPage page(shop.store());
    page.show();
    page.pageShown();
    QCOMPARE(page.typeModel->rowCount(), 1);
    // Columns are found by field name, and the title shown comes from the grid's setup, not the
    // raw field.
    QCOMPARE(page.typeModel->headerData(page.typeGrid->columnOf(u"mtype"_s), Qt::Horizontal).toString(), u"卡类型"_s);
    // addType appends an empty row, which is then filled through setData as a user editing cells
    // would fill it.
    page.addType();
    QCOMPARE(page.typeModel->rowCount(), 2);
    const QModelIndex name = page.typeModel->index(1, page.typeGrid->columnOf(u"mtype"_s));
    const QModelIndex rate = page.typeModel->index(1, page.typeGrid->columnOf(u"mrate"_s));
    QVERIFY(page.typeModel->setData(name, u"银卡"_s));
    QVERIFY(page.typeModel->setData(rate, 95));
    // Saving the types reloads both type boxes, single entry and batch, so the new type can be
    // chosen at once and its rate fills the discount.
    page.saveTypes();
    QCOMPARE(page.mtypeCbx->count(), 2);
    QCOMPARE(page.ptypeCbx->itemText(1), u"银卡"_s);
    emit page.mtypeCbx->activated(1);
    QCOMPARE(page.mdiccountEdit->text(), u"95"_s);

    // deleteType removes the grid's current row, here the first type, from the store and from the
    // boxes.
    page.typeGrid->setCurrentRow(0);
    page.deleteType();
    QCOMPARE(shop.scalar(u"select group_concat(mtype) from disrate"_s).toString(), u"银卡"_s);
    QCOMPARE(page.mtypeCbx->count(), 1);
}

void TestMemberPages::memberList()
{
    TestShop shop;
    addMember(shop, u"A1"_s, u"甲"_s, u"13500000001"_s, 100.25, 20, 3);
    addMember(shop, u"A2"_s, u"乙"_s, u"13500000002"_s, 50.5, 0, 4);
    MemberPage page(shop.store());
    page.show();
    page.pageShown();
    QCOMPARE(page.model->rowCount(), 2);
    DataGrid *g = page.memberGrid;
    // The footers hold a label under card_id, the member count under name, and sums under the
    // number columns: buy times 3 + 4 = 7, and spend 100.25 + 50.5 = 150.75, shown as 150.8.
    QCOMPARE(g->footerText(u"card_id"_s), u"合计:"_s);
    QCOMPARE(g->footerText(u"name"_s), u"会员:2"_s);
    QCOMPARE(g->footerText(u"buy_times"_s), u"7"_s);
    QCOMPARE(g->footerText(u"addup"_s), u"150.8"_s);
    // The visual column order is fixed apart from the model order: card first, available points at
    // 7, status at 14. Exchange is hidden.
    QHeaderView *h = g->view()->horizontalHeader();
    QCOMPARE(h->logicalIndex(0), g->columnOf(u"card_id"_s));
    QCOMPARE(h->logicalIndex(7), g->columnOf(u"jfremain"_s));
    QCOMPARE(h->logicalIndex(14), g->columnOf(u"status"_s));
    QVERIFY(g->isColumnHidden(u"exchange"_s));
    QCOMPARE(page.model->headerData(g->columnOf(u"jfremain"_s), Qt::Horizontal).toString(), u"可用积分"_s);

    page.memqryEdit->setText(u"13500000002"_s);
    // Enter runs the search. The query field is then cleared, and the footer count follows the
    // filtered rows.
    enter(page.memqryEdit);
    QCOMPARE(page.model->rowCount(), 1);
    QCOMPARE(page.model->rawValue(0, u"name"_s).toString(), u"乙"_s);
    QVERIFY(page.memqryEdit->text().isEmpty());
    QCOMPARE(g->footerText(u"name"_s), u"会员:1"_s);
    addMember(shop, u"A3"_s, u"丙"_s, QString(), 0);
    // Refresh reloads from the store, so the member added after opening appears and the filter is
    // dropped.
    page.refreshBtn->click();
    QCOMPARE(page.model->rowCount(), 3);

    // Title clicks sort: ascending, then descending; a column without sorting does nothing.
    const int times = g->columnOf(u"buy_times"_s);
    // Ascending by buy times puts A3 (0) first; the second click reverses the order so A2 (4)
    // leads.
    page.titleClick(times);
    QCOMPARE(page.model->rawValue(0, u"card_id"_s).toString(), u"A3"_s);
    page.titleClick(times);
    QCOMPARE(page.model->rawValue(0, u"card_id"_s).toString(), u"A2"_s);
    // The telephone column does not sort, so the order stays as it was.
    page.titleClick(g->columnOf(u"tel"_s));
    QCOMPARE(page.model->rawValue(0, u"card_id"_s).toString(), u"A2"_s);
}

void TestMemberPages::statusTitle()
{
    TestShop shop;
    addMember(shop, u"S1"_s, u"甲"_s, QString(), 0);
    shop.exec(u"insert into member(card_id, status) values('S2', 0)"_s);
    MemberPage page(shop.store());
    page.show();
    page.pageShown();
    const int status = page.memberGrid->columnOf(u"status"_s);
    m_answers.yes = true;
    page.titleClick(status);
    // Clicking the status title asks first. Yes flips every member: S1 from -1 to 0 and S2 from 0
    // to -1.
    QCOMPARE(m_answers.questions, QStringList{u"是否全部改变状态？"_s});
    QCOMPARE(shop.scalar(u"select group_concat(status) from member"_s).toString(), u"0,-1"_s);
    QCOMPARE(page.model->rawValue(0, u"status"_s).toInt(), 0);  // shown at once
    m_answers.yes = false;
    page.titleClick(status);  // No: sorts by status instead
    QCOMPARE(shop.scalar(u"select group_concat(status) from member"_s).toString(), u"0,-1"_s);
    // Ascending by status, S2 with -1 comes before S1 with 0.
    QCOMPARE(page.model->rawValue(0, u"card_id"_s).toString(), u"S2"_s);
}

void TestMemberPages::editToggleAndHistory()
{
    TestShop shop;
    addMember(shop, u"H1"_s, u"甲"_s, QString(), 12.6);
    shop.exec(u"insert into orderlist(order_id, card_id, total_money, order_date, seller) "
              "values('60314100000', 'H1', 10, '2026-03-14 10:00:00', '收银员')"_s);
    shop.exec(u"insert into order_detail(order_id, barcode, amount, subtotal) values('60314100000', '1', 2, 10)"_s);
    MemberPage page(shop.store());
    page.show();
    page.pageShown();
    const QModelIndex name = page.model->index(0, page.memberGrid->columnOf(u"name"_s));
    const QModelIndex status = page.model->index(0, page.memberGrid->columnOf(u"status"_s));
    // Rows open read-only: no editable cells, no status check box, and delete disabled.
    QVERIFY(!(page.model->flags(name) & Qt::ItemIsEditable));
    QVERIFY(!(page.model->flags(status) & Qt::ItemIsUserCheckable));
    QVERIFY(!page.deleteBtn->isEnabled());
    page.editBtn->click();
    QVERIFY(page.isEditable());
    QVERIFY(page.model->flags(name) & Qt::ItemIsEditable);
    QVERIFY(page.model->flags(status) & Qt::ItemIsUserCheckable);
    // Available points stay read-only even in edit mode.
    QVERIFY(!(page.model->flags(page.model->index(0, page.memberGrid->columnOf(u"jfremain"_s))) & Qt::ItemIsEditable));
    // An edit is written to the store at once, with no separate save.
    QVERIFY(page.model->setData(name, u"甲乙"_s));
    QCOMPARE(shop.scalar(u"select name from member"_s).toString(), u"甲乙"_s);
    page.editBtn->click();
    QVERIFY(!page.isEditable());
    // Turning edit off also stops the view from starting editors.
    QCOMPARE(page.memberGrid->view()->editTriggers(), QAbstractItemView::NoEditTriggers);

    // The purchase history of the selected member.
    page.memberGrid->setCurrentRow(0);
    bool seen = false;
    // The history form is modal, so click() only returns after it closes. A zero timer runs this
    // inside the dialog's event loop to inspect the form and close it.
    QTimer::singleShot(0, this, [&seen] {
        auto *form = qobject_cast<TmemviewForm *>(QApplication::activeModalWidget());
        QVERIFY(form);
        seen = true;
        // The header uses the edited name, an empty type, and 12.6 points rounded to 13.
        QCOMPARE(form->headerLbl->text(), u"会员信息：[卡号H1 姓名:甲乙 会员类型: 积分：13]"_s);
        QCOMPARE(form->model->rowCount(), 1);
        // Prices are shown with the currency sign and two decimals.
        QCOMPARE(form->model->data(form->model->index(0, form->model->column(u"销售价"_s))).toString(), u"￥10.00"_s);
        // Closing through okBtn ends the modal loop, so click() returns and seen can be checked.
        form->findChild<QPushButton *>(u"okBtn"_s)->click();
    });
    page.historyBtn->click();
    QVERIFY(seen);
}

void TestMemberPages::pointsExchangeByPhone()
{
    TestShop shop;
    addMember(shop, u"P1"_s, u"甲"_s, u"13300000001"_s, 999);
    addMember(shop, u"P2"_s, u"乙"_s, u"13300000002"_s, 120.6, 20);
    TjfForm form(shop.store());
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Deduct stays disabled until a member is found.
    QVERIFY(!form.koujianBtn->isEnabled());

    type(form.mcardNoEdit, u"13300000002"_s);
    // The search field takes a telephone number as well as a card number.
    enter(form.mcardNoEdit);
    QVERIFY(form.isVisible());  // Return never closes the dialog
    // 120.6 rounds to a total of 121; less the 20 already exchanged, that leaves 101.
    QCOMPARE(form.totalLbl->text(), u"总消费积分：121"_s);
    QCOMPARE(form.exchangedLbl->text(), u"已兑换积分：20"_s);
    QCOMPARE(form.availableLbl->text(), u"可兑换积分：101"_s);
    // Focus moves to the amount field once a member is found.
    QCOMPARE(QApplication::focusWidget(), form.koujianEdit);

    QTest::keyClicks(form.koujianEdit, u"102"_s);
    // 102 is one above 101, so it is refused and nothing is written.
    enter(form.koujianEdit);
    QCOMPARE(Msg::takeShown(), QStringList{u"可兑换积分不足"_s});
    form.koujianEdit->clear();
    QTest::keyClicks(form.koujianEdit, u"101"_s);
    enter(form.koujianEdit);
    QCOMPARE(Msg::takeShown(), QStringList{u"已扣减积分。"_s});
    // After a deduction the amount field clears and the figures are read again, now showing 0
    // available.
    QVERIFY(form.koujianEdit->text().isEmpty());
    QCOMPARE(form.availableLbl->text(), u"可兑换积分：0"_s);
    QCOMPARE(shop.scalar(u"select group_concat(card_id || ':' || exchange) from member"_s).toString(),
             u"P1:0,P2:121"_s);

    // Other text in the search field: the figures shown no longer belong to it.
    QTest::keyClicks(form.mcardNoEdit, u"9"_s);
    // Any edit to the search text disables deduct until a new search is run.
    QVERIFY(!form.koujianBtn->isEnabled());
    form.mcardNoEdit->clear();
    type(form.mcardNoEdit, u"nobody"_s);
    // An unknown member shows the missing-card message and clears the search field.
    form.queryBtn->click();
    QCOMPARE(Msg::takeShown(), QStringList{u"无此会员卡编号"_s});
    QVERIFY(form.mcardNoEdit->text().isEmpty());
}

void TestMemberPages::reachableWithPartialRights()
{
    TestShop shop;
    addMember(shop, u"R1"_s, u"甲"_s, QString(), 0);
    // The role has partial rights. The program path is taken from ZAZUVI_BIN with a slash
    // appended.
    TmainForm w(shop.store(), Access(u"会计"_s, RightsLevel::Partial), shop.path(),
                qEnvironmentVariable("ZAZUVI_BIN") + u'/');
    // Each member entry must open its page rather than be refused.
    QVERIFY(w.navigate(u"会员录入"_s));
    QVERIFY(qobject_cast<MemberAddPage *>(w.page(u"memberaddSheet"_s)));
    QVERIFY(w.navigate(u"会员浏览"_s));
    auto *list = qobject_cast<MemberPage *>(w.page(u"memberSheet"_s));
    QVERIFY(list);
    QCOMPARE(list->model->rowCount(), 1);  // opened when first shown
    bool seen = false;
    // Points exchange opens as a modal dialog, so it is checked and closed from a zero timer, as
    // in editToggleAndHistory.
    QTimer::singleShot(0, this, [&seen] {
        auto *form = qobject_cast<TjfForm *>(QApplication::activeModalWidget());
        QVERIFY(form);
        seen = true;
        QCOMPARE(form->windowTitle(), u"积分兑换"_s);
        form->reject();
    });
    QVERIFY(w.navigate(u"积分兑换"_s));
    QVERIFY(seen);
    // No refusal or other message was shown for any of the three entries.
    QVERIFY(Msg::takeShown().isEmpty());
}

QTEST_MAIN(TestMemberPages)
#include "tst_memberpages.moc"
