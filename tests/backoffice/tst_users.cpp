// The user accounts and salespersons pages: the rules of saving and deleting, typed
// into the real pages.
#include "access.h"
#include "clock.h"
#include "datagrid.h"
#include "msgbox.h"
#include "pages.h"
#include "scramble.h"
#include "testshop.h"
#include "users/salespersonspage.h"
#include "users/salesstaff.h"
#include "users/useraccounts.h"
#include "users/userspage.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Records every message box and answers questions with the given answer.
struct Messages {
    // By default every question is answered yes.
    explicit Messages(bool yes = true) { answer(yes); }
    // Questions from now on get this answer.
    void answer(bool yes)
    {
        // A new script replaces the earlier answer, so one test can answer No and then Yes to the
        // same question.
        Msg::setScript([yes](const QString &, const QString &) { return yes; });
    }
    ~Messages() { Msg::clearScript(); }
    QStringList take() { return Msg::takeShown(); }
};

// Returns the seller row's rowid for the exact name, or -1 when there is none. -1 is what a
// deleted user compares to, and what a new user is saved with.
qint64 rowidOf(TestShop &shop, const QString &name)
{
    const QVariant v = shop.scalar(u"select rowid from seller where seller=:n"_s, {{u"n"_s, name}});
    return v.isValid() ? v.toLongLong() : -1;
}

// Returns the first row where any column's shown text equals the text, or -1, so tests can pick a
// row by name whatever the column order or sort.
int rowOf(const DataGrid *grid, const QString &text)
{
    const QAbstractItemModel *m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->index(r, c).data().toString() == text)
                return r;
    return -1;
}

} // namespace

class TestUsers : public QObject {
    Q_OBJECT
private slots:
    // salespersonMonthFigures fixes the clock, so it is reset after every test.
    void cleanup() { Clock::setSource(nullptr); }
    void saveRules_data();
    void saveRules();
    void fullRightsMoveToAnotherUser();
    void emptyPasswordKeepsTheOld();
    void deleting();
    void pageAddsAndEdits();
    void pageRefusals();
    void salespersonModes();
    void salespersonRules();
    void salespersonMonthFigures();
};

// Each row calls UserAccounts::save directly; a row that names who changes that existing user,
// found by rowid.
void TestUsers::saveRules_data()
{
    // The fresh store has 店长 (level 2, password 806) and 收银员 (level 0).
    QTest::addColumn<QString>("who");  // existing user, or empty for a new one
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QString>("pass2");
    QTest::addColumn<int>("admin");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("warning");
    using O = UserAccounts::Outcome;
    // A name made only of spaces counts as empty.
    QTest::newRow("empty name") << QString() << u"   "_s << QString() << QString() << 0 << int(O::EmptyName)
                                << u"用户名没有填写，请先填写"_s << QString();
    QTest::newRow("passwords differ") << QString() << u"小王"_s << u"a"_s << u"b"_s << 0 << int(O::PasswordsDiffer)
                                      << u"密码不一致，请重新输入。"_s << QString();
    QTest::newRow("chinese password") << QString() << u"小王"_s << u"密码"_s << u"密码"_s << 0 << int(O::BadPassword)
                                      << u"密码只能使用英文字母、数字和符号，不能含有汉字或全角字符，请重新输入。"_s
                                      << QString();
    // Lowering 店长 from level 2 to 1 would leave no level-2 user, so the save is refused.
    QTest::newRow("demote the only full rights") << u"店长"_s << u"店长"_s << QString() << QString() << 1
                                                 << int(O::LastFullRights) << u"至少需要一个拥有全部管理权限的帐户"_s
                                                 << QString();
    // Spaces round the name must not hide the row being changed.
    QTest::newRow("demote, name with spaces") << u"店长"_s << u" 店长 "_s << QString() << QString() << 0
                                              << int(O::LastFullRights) << u"至少需要一个拥有全部管理权限的帐户"_s
                                              << QString();
    // The leading space is trimmed before the name is checked for a clash, and the message quotes
    // the trimmed name.
    QTest::newRow("name taken") << QString() << u" 收银员"_s << u"1"_s << u"1"_s << 0 << int(O::NameTaken)
                                << u"用户名“收银员”已经存在，请换一个用户名。"_s << QString();
    // A new user is stored under the trimmed name with the admin level given.
    QTest::newRow("new user trimmed") << QString() << u"  小王  "_s << u"w1"_s << u"w1"_s << 1 << int(O::Saved)
                                      << u"修改保存成功。"_s << QString();
    // Raising the only level-0 user still saves, but the result carries a warning that a till
    // account is needed.
    QTest::newRow("last till user promoted") << u"收银员"_s << u"收银员"_s << QString() << QString() << 1
                                             << int(O::Saved) << u"修改保存成功。"_s
                                             << u"至少需要一个前台权限的帐户，请返回修改"_s;
}

void TestUsers::saveRules()
{
    QFETCH(QString, who);
    QFETCH(QString, name);
    QFETCH(QString, pass);
    QFETCH(QString, pass2);
    QFETCH(int, admin);
    QFETCH(int, outcome);
    QFETCH(QString, message);
    QFETCH(QString, warning);
    TestShop shop;
    // Takes every seller row as name|pass|admin in rowid order, so a refused save can be shown to
    // have changed nothing.
    const auto snapshot = [&] {
        QStringList rows;
        for (const QVariantList &r : shop.store().select(u"select seller, pass, admin from seller order by rowid"_s).rows)
            rows << r.at(0).toString() + u'|' + r.at(1).toString() + u'|' + r.at(2).toString();
        return rows;
    };
    const QStringList old = snapshot();
    const UserAccounts::Result r =
        UserAccounts::save(shop.store(), {who.isEmpty() ? -1 : rowidOf(shop, who), name, pass, pass2, admin});
    QCOMPARE(int(r.outcome), outcome);
    QCOMPARE(r.message, message);
    QCOMPARE(r.warning, warning);
    if (r.outcome != UserAccounts::Outcome::Saved) {
        QCOMPARE(snapshot(), old);
        return;
    }
    // On success r.rowid is the saved row: the name is trimmed, admin is stored as given, and a
    // given password is stored in ShowStr form.
    QCOMPARE(shop.scalar(u"select seller from seller where rowid=:id"_s, {{u"id"_s, r.rowid}}).toString(), name.trimmed());
    QCOMPARE(shop.scalar(u"select admin from seller where rowid=:id"_s, {{u"id"_s, r.rowid}}).toInt(), admin);
    if (!pass.isEmpty())
        QCOMPARE(shop.scalar(u"select pass from seller where rowid=:id"_s, {{u"id"_s, r.rowid}}).toString(), ShowStr(pass));
}

void TestUsers::fullRightsMoveToAnotherUser()
{
    TestShop shop;
    const qint64 boss = rowidOf(shop, u"店长"_s);
    // The same demotion is refused first, then saved once a second level-2 user exists: only
    // full-rights users other than the one being changed count.
    QCOMPARE(int(UserAccounts::save(shop.store(), {boss, u"店长"_s, {}, {}, 1}).outcome),
             int(UserAccounts::Outcome::LastFullRights));
    QCOMPARE(int(UserAccounts::save(shop.store(), {-1, u"二掌柜"_s, u"x"_s, u"x"_s, 2}).outcome),
             int(UserAccounts::Outcome::Saved));
    QCOMPARE(int(UserAccounts::save(shop.store(), {boss, u"店长"_s, {}, {}, 0}).outcome),
             int(UserAccounts::Outcome::Saved));
    QCOMPARE(shop.scalar(u"select admin from seller where rowid=:id"_s, {{u"id"_s, boss}}).toInt(), 0);
}

void TestUsers::emptyPasswordKeepsTheOld()
{
    TestShop shop;
    const qint64 boss = rowidOf(shop, u"店长"_s);
    const QString old = shop.scalar(u"select pass from seller where rowid=:id"_s, {{u"id"_s, boss}}).toString();
    QCOMPARE(old, ShowStr(u"806"_s));
    // Empty password fields on an existing user keep its stored password.
    QCOMPARE(int(UserAccounts::save(shop.store(), {boss, u"店长"_s, {}, {}, 2}).outcome), int(UserAccounts::Outcome::Saved));
    QCOMPARE(shop.scalar(u"select pass from seller where rowid=:id"_s, {{u"id"_s, boss}}).toString(), old);
    // A new user saved without a password has none.
    const auto r = UserAccounts::save(shop.store(), {-1, u"新人"_s, {}, {}, 0});
    // ifnull lets a null and an empty password both compare as empty.
    QCOMPARE(shop.scalar(u"select ifnull(pass,'') from seller where rowid=:id"_s, {{u"id"_s, r.rowid}}).toString(), QString());
}

void TestUsers::deleting()
{
    TestShop shop;
    const qint64 boss = rowidOf(shop, u"店长"_s);
    // deleteRefusal returns an empty string when deleting is allowed. The only level-2 user is
    // refused, a level-0 user is not, and with a second level-2 user the first may be deleted.
    QCOMPARE(UserAccounts::deleteRefusal(shop.store(), boss), u"系统只有一个管理员账户，不能删除！"_s);
    QCOMPARE(UserAccounts::deleteRefusal(shop.store(), rowidOf(shop, u"收银员"_s)), QString());
    UserAccounts::save(shop.store(), {-1, u"二掌柜"_s, {}, {}, 2});
    QCOMPARE(UserAccounts::deleteRefusal(shop.store(), boss), QString());

    // Through the page: the question names the user, No keeps it, Yes deletes it.
    const Access access(u"二掌柜"_s, RightsLevel::Full);
    UsersPage page(PageContext{shop.store(), access, shop.path(), nullptr, u"系统用户"_s});
    // The row is picked by name before deleteClick. The question names the user both times, and
    // only the Yes answer removes the row.
    page.sellerGrid->setCurrentRow(rowOf(page.sellerGrid, u"店长"_s));
    Messages m(false);
    page.deleteClick();
    QCOMPARE(m.take(), QStringList{u"是否确认删除收银员：店长"_s});
    QVERIFY(rowidOf(shop, u"店长"_s) > 0);
    m.answer(true);
    page.deleteClick();
    QCOMPARE(m.take(), QStringList{u"是否确认删除收银员：店长"_s});
    QCOMPARE(rowidOf(shop, u"店长"_s), qint64(-1));
    // Now 二掌柜 is the only one with full rights.
    page.sellerGrid->setCurrentRow(rowOf(page.sellerGrid, u"二掌柜"_s));
    // The refusal is shown as the only message, with no question asked first, and the user stays.
    page.deleteClick();
    QCOMPARE(m.take(), QStringList{u"系统只有一个管理员账户，不能删除！"_s});
    QVERIFY(rowidOf(shop, u"二掌柜"_s) > 0);
}

void TestUsers::pageAddsAndEdits()
{
    TestShop shop;
    Messages m;
    const Access access(u"店长"_s, RightsLevel::Full);
    UsersPage page(PageContext{shop.store(), access, shop.path(), nullptr, u"系统用户"_s});
    page.show();
    // Both users are listed, and the name field stays disabled until Add. Level 2 is shown as
    // 全部后台权限 in the level column.
    QCOMPARE(page.sellerGrid->model()->rowCount(), 2);
    QVERIFY(!page.sellerEdit->isEnabled());
    QCOMPARE(page.sellerGrid->model()->index(0, page.sellerGrid->columnOf(u"level"_s)).data().toString(), u"全部后台权限"_s);

    page.addBtn->click();
    QCOMPARE(page.sellerLbl->text(), u"新增用户："_s);
    QVERIFY(page.sellerEdit->isEnabled());
    QTest::keyClicks(page.sellerEdit, u" xiaowang "_s);
    QTest::keyClick(page.sellerEdit, Qt::Key_Return);
    QTest::keyClicks(page.passEdit, u"a'b#c\"9"_s);  // quotes and '#' are refused as typed
    // The field drops the quote marks and '#' as they are typed, so only abc9 remains.
    QCOMPARE(page.passEdit->text(), u"abc9"_s);
    QTest::keyClicks(page.pass2Edit, u"abc9"_s);
    // Combo index 1 is stored as admin level 1.
    page.adminCbx->setCurrentIndex(1);
    page.saveBtn->click();
    QCOMPARE(m.take(), QStringList{u"修改保存成功。"_s});
    QCOMPARE(shop.scalar(u"select admin from seller where seller='xiaowang'"_s).toInt(), 1);
    QCOMPARE(shop.scalar(u"select pass from seller where seller='xiaowang'"_s).toString(), ShowStr(u"abc9"_s));
    // After the save the page stops adding: the label is back, and the name field shows the
    // trimmed name and is disabled again.
    QVERIFY(!page.isAdding());
    QCOMPARE(page.sellerLbl->text(), u"用户名："_s);
    QCOMPARE(page.sellerEdit->text(), u"xiaowang"_s);
    QVERIFY(!page.sellerEdit->isEnabled());

    // Clicking a row fills the fields and clears the passwords; saving changes that row.
    page.sellerGrid->setCurrentRow(rowOf(page.sellerGrid, u"收银员"_s));
    QCOMPARE(page.sellerEdit->text(), u"收银员"_s);
    QCOMPARE(page.adminCbx->currentText(), u"前台权限"_s);
    QVERIFY(page.passEdit->text().isEmpty());
    QTest::keyClicks(page.passEdit, u"7"_s);
    QTest::keyClicks(page.pass2Edit, u"7"_s);
    page.saveBtn->click();
    QCOMPARE(m.take(), QStringList{u"修改保存成功。"_s});
    QCOMPARE(shop.scalar(u"select pass from seller where seller='收银员'"_s).toString(), ShowStr(u"7"_s));
    // Three rows in all show that the save changed the clicked row instead of adding one.
    QCOMPARE(shop.scalar(u"select count(*) from seller"_s).toInt(), 3);
}

void TestUsers::pageRefusals()
{
    TestShop shop;
    Messages m;
    const Access access(u"店长"_s, RightsLevel::Full);
    UsersPage page(PageContext{shop.store(), access, shop.path(), nullptr, u"系统用户"_s});
    page.show();
    page.sellerGrid->setCurrentRow(rowOf(page.sellerGrid, u"店长"_s));
    QTest::keyClicks(page.passEdit, u"one"_s);
    QTest::keyClicks(page.pass2Edit, u"two"_s);
    // Mismatched passwords are refused and both fields are cleared.
    page.saveBtn->click();
    QCOMPARE(m.take(), QStringList{u"密码不一致，请重新输入。"_s});
    QVERIFY(page.passEdit->text().isEmpty() && page.pass2Edit->text().isEmpty());
    // With the password fields now empty, only the level changes: combo index 0 would demote the
    // only level-2 user, so it is refused and admin stays 2.
    page.adminCbx->setCurrentIndex(0);
    page.saveBtn->click();
    QCOMPARE(m.take(), QStringList{u"至少需要一个拥有全部管理权限的帐户"_s});
    QCOMPARE(shop.scalar(u"select admin from seller where seller='店长'"_s).toInt(), 2);
    // A name that exists already: a clear message, nothing stored, still adding.
    page.addBtn->click();
    page.sellerEdit->insert(u"收银员"_s);
    page.saveBtn->click();
    QCOMPARE(m.take(), QStringList{u"用户名“收银员”已经存在，请换一个用户名。"_s});
    // After the clash the page is still adding, and no row was stored.
    QVERIFY(page.isAdding());
    QCOMPARE(shop.scalar(u"select count(*) from seller"_s).toInt(), 2);
}

void TestUsers::salespersonModes()
{
    TestShop shop;
    Messages m;
    const Access access(u"店长"_s, RightsLevel::Full);
    SalespersonsPage page(PageContext{shop.store(), access, shop.path(), nullptr, u"销售导购"_s});
    page.show();
    page.pageShown();
    // The code field is disabled until Add, and Save with nothing chosen shows no message.
    QVERIFY(!page.salesNoEdit->isEnabled());
    page.saveBtn->click();  // nothing to save
    QCOMPARE(m.take(), QStringList());

    page.addBtn->click();
    QCOMPARE(page.salesNoLbl->text(), u"请输入代码："_s);
    QTest::keyClicks(page.salesNoEdit, u"01"_s);
    QTest::keyClick(page.salesNoEdit, Qt::Key_Return);
    page.SalesNameEdit->insert(u"小李"_s);
    // Return on the name saves. Both fields are cleared and the label stays the same, so the page
    // is still adding.
    QTest::keyClick(page.SalesNameEdit, Qt::Key_Return);  // Return on the name saves
    QCOMPARE(m.take(), QStringList{u"修改保存成功。"_s});
    QVERIFY(page.salesNoEdit->text().isEmpty() && page.SalesNameEdit->text().isEmpty());
    QCOMPARE(page.salesNoLbl->text(), u"请输入代码："_s);
    // Still adding: the next code makes another salesperson.
    QTest::keyClicks(page.salesNoEdit, u"02"_s);
    page.SalesNameEdit->insert(u"小赵"_s);
    page.saveBtn->click();
    QCOMPARE(m.take(), QStringList{u"修改保存成功。"_s});
    QCOMPARE(shop.scalar(u"select count(*) from sales"_s).toInt(), 2);

    // A row click switches to changing that row.
    page.DBGridEh6->setCurrentRow(rowOf(page.DBGridEh6, u"小李"_s));
    // A row click switches to changing that row. The code is shown but disabled, so only the name
    // can change, and the row count stays at 2.
    QCOMPARE(page.salesNoLbl->text(), u"代码："_s);
    QCOMPARE(page.salesNoEdit->text(), u"01"_s);
    QVERIFY(!page.salesNoEdit->isEnabled());
    page.SalesNameEdit->clear();
    page.SalesNameEdit->insert(u"李明"_s);
    page.saveBtn->click();
    QCOMPARE(m.take(), QStringList{u"修改保存成功。"_s});
    QCOMPARE(shop.scalar(u"select sales_name from sales where sales_no='01'"_s).toString(), u"李明"_s);
    QCOMPARE(shop.scalar(u"select count(*) from sales"_s).toInt(), 2);

    page.DBGridEh6->setCurrentRow(rowOf(page.DBGridEh6, u"小赵"_s));
    // Delete asks first, naming the salesperson. No keeps the row; after answer(true) the same
    // question removes it.
    m.answer(false);
    page.deleteBtn->click();
    QCOMPARE(m.take(), QStringList{u"是否确认删除销售人员：小赵"_s});
    QCOMPARE(shop.scalar(u"select count(*) from sales"_s).toInt(), 2);
    m.answer(true);
    page.deleteBtn->click();
    QCOMPARE(m.take(), QStringList{u"是否确认删除销售人员：小赵"_s});
    QCOMPARE(shop.scalar(u"select count(*) from sales"_s).toInt(), 1);
}

void TestUsers::salespersonRules()
{
    TestShop shop;
    // Id -1 adds a new salesperson, and the result gives ok and the new id; a save with an empty
    // code is refused.
    const auto a = SalesStaff::save(shop.store(), -1, u"01"_s, u"小李"_s);
    QVERIFY(a.ok);
    QVERIFY(!SalesStaff::save(shop.store(), -1, QString(), u"无码"_s).ok);
    // The till finds salespersons by code, so a code is never given twice.
    const auto dup = SalesStaff::save(shop.store(), -1, u"01"_s, u"小赵"_s);
    QVERIFY(!dup.ok);
    QCOMPARE(dup.message, u"代码“01”已经属于销售员“小李”，请换一个代码。"_s);
    // Saving a salesperson under its own id with its own code is not a clash.
    QVERIFY(SalesStaff::save(shop.store(), a.id, u"01"_s, u"李明"_s).ok);  // its own code is fine
    QCOMPARE(shop.scalar(u"select count(*) from sales"_s).toInt(), 1);
}

void TestUsers::salespersonMonthFigures()
{
    TestShop shop;
    // Both amounts are null, as in a store that has no totals yet.
    shop.exec(u"insert into sales (sales_no, sales_name, amount) values ('01', '小李', null), ('02', '小赵', null)"_s);
    const auto order = [&](int salesId, const QString &date, double money) {
        shop.exec(u"insert into orderlist (order_id, total_money, total_cost, sales_id, order_date) values ('x', :m, 0, :s, :d)"_s,
                  {{u"m"_s, money}, {u"s"_s, salesId}, {u"d"_s, date}});
    };
    // All-time total for salesperson 1: 5 + 10 + 20.5 - 3 = 32.5. In the clock's month only 10 +
    // 20.5 - 3 = 27.5 count, the refund included and the earlier month's 5 left out.
    order(1, u"2026-02-28"_s, 5);
    order(1, u"2026-03-01"_s, 10);
    order(1, u"2026-03-31"_s, 20.5);
    order(1, u"2026-03-15"_s, -3);  // a refund
    order(2, u"2026-04-01"_s, 7);
    // The clock is fixed before the page is built, because it chooses the month the page shows.
    Clock::setFixed(QDateTime(QDate(2026, 3, 20), QTime(10, 0)));
    Messages m;
    const Access access(u"店长"_s, RightsLevel::Full);
    SalespersonsPage page(PageContext{shop.store(), access, shop.path(), nullptr, u"销售导购"_s});
    // pageShown fills the null totals from the orders.
    page.pageShown();
    // An upgraded store without totals gets them from the orders once.
    QCOMPARE(shop.scalar(u"select amount from sales where sales_id=1"_s).toDouble(), 32.5);
    QCOMPARE(shop.scalar(u"select amount from sales where sales_id=2"_s).toDouble(), 7.0);
    const int benyue = page.DBGridEh6->columnOf(u"benyue"_s);
    QCOMPARE(page.DBGridEh6->model()->headerData(benyue, Qt::Horizontal).toString(), u"本月销售额"_s);
    // Row 0 is salesperson 1 with 27.50, so orders on the month's first and last day both count;
    // salesperson 2 has nothing that month and shows 0.00.
    QCOMPARE(page.DBGridEh6->model()->index(0, benyue).data().toString(), u"27.50"_s);
    QCOMPARE(page.DBGridEh6->model()->index(1, benyue).data().toString(), u"0.00"_s);
    // Choosing the next month recomputes the column: salesperson 1 drops to 0.00 and salesperson
    // 2's single order gives 7.00.
    page.salesMonth->setDate(QDate(2026, 4, 1));
    QCOMPARE(page.DBGridEh6->model()->index(0, benyue).data().toString(), u"0.00"_s);
    QCOMPARE(page.DBGridEh6->model()->index(1, benyue).data().toString(), u"7.00"_s);
    // None of this shows a message.
    QCOMPARE(m.take(), QStringList());
}

QTEST_MAIN(TestUsers)
#include "tst_users.moc"
