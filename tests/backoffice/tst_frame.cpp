// The back office's frame: who may start it, what each rights level may do, the
// navigation bar and its pages, the help pane and the star badge.
#include "aboutform.h"
#include "access.h"
#include "badge.h"
#include "clock.h"
#include "desktop.h"
#include "mainform.h"
#include "msgbox.h"
#include "pages.h"
#include "psweditform.h"
#include "scramble.h"
#include "testshop.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Gives the folder named by the ZAZUVI_BIN environment variable, with a trailing separator added.
// Every TmainForm here takes it as its last argument.
QString assetDir()
{
    return qEnvironmentVariable("ZAZUVI_BIN") + u'/';
}

// Records every message box; questions are answered Yes.
struct Messages {
    // The script answers every question with Yes, so no test blocks on a box. The destructor
    // removes the script again, so it covers only the scope of one test.
    Messages()
    {
        Msg::setScript([](const QString &, const QString &) { return true; });
    }
    ~Messages() { Msg::clearScript(); }
    // Returns the boxes shown since the last call. A test can call it once to drop earlier boxes
    // and again to compare, as partialRightsRefused does.
    QStringList take() { return Msg::takeShown(); }
};

// The password is stored as ShowStr returns it, not as typed. admin is the rights level:
// login_data expects 2 to log in with full rights, 1 with partial rights, and 0 to be refused.
void addUser(TestShop &shop, const QString &name, const QString &password, int admin)
{
    shop.exec(u"insert into seller (seller, pass, admin) values (:n, :p, :a)"_s,
              {{u"n"_s, name}, {u"p"_s, ShowStr(password)}, {u"a"_s, admin}});
}

// Every row gets order_id '1'. A month's profit is the sum of total_money minus total_cost over
// its rows, as the badgeInWindow rows are laid out to show.
void addOrder(TestShop &shop, const QString &date, double money, double cost)
{
    shop.exec(u"insert into orderlist (order_id, total_money, total_cost, order_date) values ('1', :m, :c, :d)"_s,
              {{u"m"_s, money}, {u"c"_s, cost}, {u"d"_s, date}});
}

// QTest types Latin-1 only; other text arrives as an input method would put it.
void typeInto(QLineEdit *field, const QString &text)
{
    // Any character at or above 0x80 sends the whole text in through insert() at the cursor, with
    // no key events. The "chinese" password row goes this way.
    bool latin = true;
    for (const QChar c : text)
        latin = latin && c.unicode() < 0x80;
    if (latin)
        QTest::keyClicks(field, text);
    else
        field->insert(text);
}

} // namespace

class TestFrame : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test function, so a date fixed by badgeInWindow does not carry into the next
    // test.
    void cleanup() { Clock::setSource(nullptr); }

    void login_data();
    void login();
    void loginBindsTheName();
    void navigationOrder();
    void partialRightsRefused_data();
    void partialRightsRefused();
    void fullRightsOpenEveryPage();
    void helpPane();
    void refusalsInOnePlace();
    void badgeBands_data();
    void badgeBands();
    void badgeMonth_data();
    void badgeMonth();
    void badgeInWindow_data();
    void badgeInWindow();
    void startPage();
    void aboutDialog();
    void passwordChange_data();
    void passwordChange();
};

void TestFrame::login_data()
{
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("message");
    // Plain ints, because the data columns are int and QCOMPARE compares them against
    // int(r.outcome).
    const int ok = int(BackofficeLogin::Outcome::Ok), refused = int(BackofficeLogin::Outcome::Refused);
    // Only the row without parameters carries a message. A level of -1 means the rights are not
    // checked for that row.
    QTest::newRow("no parameters") << QStringList() << int(BackofficeLogin::Outcome::NoParameters) << -1
                                   << u"请从主控台启动该程序！"_s;
    QTest::newRow("full rights") << QStringList{u"老板"_s, u"boss1"_s} << ok << 2 << QString();
    QTest::newRow("partial rights") << QStringList{u"会计"_s, u"acc"_s} << ok << 1 << QString();
    // A wrong password ends the program: no partial rights for a guessed name.
    QTest::newRow("wrong password") << QStringList{u"老板"_s, u"boss2"_s} << refused << -1 << QString();
    QTest::newRow("missing password") << QStringList{u"老板"_s} << refused << -1 << QString();
    // A user with rights level 0 is refused even with the right password.
    QTest::newRow("till only") << QStringList{u"收银"_s, u"till"_s} << refused << -1 << QString();
    QTest::newRow("unknown user") << QStringList{u"无名"_s, u"x"_s} << refused << -1 << QString();
    // This user is stored without a password, so the name alone logs in, with partial rights.
    QTest::newRow("no password set") << QStringList{u"新人"_s} << ok << 1 << QString();
}

void TestFrame::login()
{
    QFETCH(QStringList, params);
    QFETCH(int, outcome);
    QFETCH(int, level);
    QFETCH(QString, message);
    // A fresh shop for each data row, holding the same four users.
    TestShop shop;
    addUser(shop, u"老板"_s, u"boss1"_s, 2);
    addUser(shop, u"会计"_s, u"acc"_s, 1);
    addUser(shop, u"收银"_s, u"till"_s, 0);
    addUser(shop, u"新人"_s, QString(), 1);
    const BackofficeLogin::Result r = BackofficeLogin::check(shop.store(), params);
    QCOMPARE(int(r.outcome), outcome);
    QCOMPARE(r.message, message);
    // Only rows that log in are checked for rights. The user name must be the first parameter, and
    // both full rights and seeing cost prices hold only at level 2.
    if (level >= 0) {
        QCOMPARE(int(r.access.level()), level);
        QCOMPARE(r.access.currentUser(), params.at(0));
        QCOMPARE(r.access.fullRights(), level == 2);
        QCOMPARE(r.access.seesCostPrices(), level == 2);
    }
}

void TestFrame::loginBindsTheName()
{
    TestShop shop;
    addUser(shop, u"老板"_s, u"boss1"_s, 2);
    // The name is a fragment that would close a quoted string in spliced SQL. Refusal shows the
    // name is bound as a value rather than pasted into the statement.
    const BackofficeLogin::Result r = BackofficeLogin::check(shop.store(), {u"x' or admin=2 or seller='"_s, u"boss1"_s});
    QCOMPARE(int(r.outcome), int(BackofficeLogin::Outcome::Refused));
}

// The three report captions end in a space, and the comparison keeps it. The bar built by the
// window must match navigationItems() item for item.
void TestFrame::navigationOrder()
{
    QStringList bar;
    for (const NavItem &item : navigationItems())
        bar << item.section + u'/' + item.caption;
    QCOMPARE(bar, (QStringList{u"商品管理/商品录入"_s, u"商品管理/商品浏览"_s, u"商品管理/商品查询"_s,
                               u"商品管理/库存异动"_s, u"商品管理/条码打印"_s, u"会员管理/会员录入"_s,
                               u"会员管理/会员浏览"_s, u"会员管理/积分兑换"_s, u"会员管理/短信群发"_s,
                               u"用户管理/系统用户"_s, u"用户管理/销售导购"_s, u"统计报表/日汇总 "_s,
                               u"统计报表/月汇总 "_s, u"统计报表/年统计 "_s, u"统计报表/库存统计"_s,
                               u"系统设置/系统设置"_s, u"系统设置/关于软件"_s}));
    // Each item has exactly one of a page or a dialog, never both and never neither.
    for (const NavItem &item : navigationItems())
        QVERIFY2(bool(item.page) != bool(item.dialog), qPrintable(item.caption));

    TestShop shop;
    TmainForm w(shop.store(), Access(u"店长"_s, RightsLevel::Full), shop.path(), assetDir());
    // Five sections, each with its items as children of one top-level tree item.
    QCOMPARE(w.bsSkinButtonsBar1->topLevelItemCount(), 5);
    QStringList shown;
    for (int s = 0; s < 5; ++s) {
        const QTreeWidgetItem *section = w.bsSkinButtonsBar1->topLevelItem(s);
        for (int i = 0; i < section->childCount(); ++i)
            shown << section->text(0) + u'/' + section->child(i)->text(0);
    }
    QCOMPARE(shown, bar);
    QCOMPARE(w.currentSheet(), u"browersheet"_s);
    QVERIFY(w.windowTitle().startsWith(u"  店铺ID："_s));
}

void TestFrame::partialRightsRefused_data()
{
    QTest::addColumn<QString>("item");
    for (const char *item : {"短信群发", "系统用户", "销售导购", "日汇总", "月汇总", "年统计", "库存统计", "系统设置"})
        QTest::newRow(item) << QString::fromUtf8(item);
}

// The window first goes to 商品查询, so the refusal can be shown to leave both the current sheet and
// the help source where they were.
void TestFrame::partialRightsRefused()
{
    QFETCH(QString, item);
    TestShop shop;
    Messages messages;
    TmainForm w(shop.store(), Access(u"会计"_s, RightsLevel::Partial), shop.path(), assetDir());
    QVERIFY(w.navigate(u"商品查询"_s));
    // Drops any box raised by the first navigation.
    messages.take();
    const QUrl help = w.helpSource();
    // navigate() still returns true for a refused item, because it found the item. The refusal
    // shows only as the message.
    QVERIFY(w.navigate(item));
    QCOMPARE(messages.take(), QStringList{u"此用户没有权限使用此功能！"_s});
    QCOMPARE(w.currentSheet(), u"goodsquerysheet"_s);
    QCOMPARE(w.helpSource(), help);
}

void TestFrame::fullRightsOpenEveryPage()
{
    TestShop shop;
    Messages messages;
    TmainForm w(shop.store(), Access(u"店长"_s, RightsLevel::Full), shop.path(), assetDir());
    for (const NavItem &item : navigationItems()) {
        // Dialog items are skipped here, since a modal dialog would block the loop.
        if (!item.page)
            continue;
        QVERIFY(w.navigate(item.caption));
        QCOMPARE(w.currentSheet(), item.sheet);
        QVERIFY(w.page(item.sheet));
        QCOMPARE(w.pages->currentWidget(), w.page(item.sheet));
    }
    QCOMPARE(messages.take(), QStringList());
    // A page is made once and kept.
    QWidget *settings = w.page(u"settingSheet"_s);
    QVERIFY(w.navigate(u"商品录入"_s));
    QVERIFY(w.navigate(u"系统设置"_s));
    QCOMPARE(w.page(u"settingSheet"_s), settings);
}

void TestFrame::helpPane()
{
    TestShop shop;
    Messages messages;
    TmainForm w(shop.store(), Access(u"店长"_s, RightsLevel::Full), shop.path(), assetDir());
    // At start the help pane is hidden and its source is M.htm, while the start page shows
    // first.htm.
    QVERIFY(!w.helpPaneVisible());
    QVERIFY(w.helpSource().path().endsWith(u"help/M.htm"_s));
    QVERIFY(w.startPageSource().path().endsWith(u"help/first.htm"_s));
    // 商品查询 loads its page but leaves the pane as it is.
    QVERIFY(w.navigate(u"商品查询"_s));
    QVERIFY(w.helpSource().path().endsWith(u"help/N.htm"_s));
    QVERIFY(!w.helpPaneVisible());
    QVERIFY(w.navigate(u"商品录入"_s));
    QVERIFY(w.helpSource().path().endsWith(u"help/A.htm"_s));
    QVERIFY(w.helpPaneVisible());
    // Once shown, the pane stays.
    QVERIFY(w.navigate(u"库存异动"_s));
    QVERIFY(w.helpPaneVisible());
    QVERIFY(!w.helpbrowser->toPlainText().isEmpty());
}

void TestFrame::refusalsInOnePlace()
{
    Messages messages;
    const Access partial(u"会计"_s, RightsLevel::Partial);
    const Access full(u"店长"_s, RightsLevel::Full);
    // The nullptr arguments are passed as they stand. Each of these two checks raises its own
    // text, in this order.
    QVERIFY(!partial.needFullRights(nullptr));
    QVERIFY(!partial.mayDeleteGoods(nullptr));
    QCOMPARE(messages.take(), (QStringList{u"此用户没有权限使用此功能！"_s, u"您没有权限！"_s}));
    // These four checks raise no box: the take() after the full-rights checks finds nothing.
    QVERIFY(!partial.mayEditGoodsList());
    QVERIFY(!partial.mayOpenGoodsEditor());
    QVERIFY(!partial.seesCostPrices());
    QVERIFY(!partial.seesBadgeHint());
    QVERIFY(full.needFullRights(nullptr));
    QVERIFY(full.mayDeleteGoods(nullptr));
    QVERIFY(full.mayEditGoodsList() && full.mayOpenGoodsEditor() && full.seesCostPrices() && full.seesBadgeHint());
    QCOMPARE(messages.take(), QStringList());
    // The label at each index is the name of rights level 0, 1 and 2.
    QCOMPARE(Access::levelLabels(), (QStringList{u"前台权限"_s, u"部分后台权限"_s, u"全部后台权限"_s}));
}

void TestFrame::badgeBands_data()
{
    QTest::addColumn<qint64>("profit");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("hint");
    // The lower bounds are exclusive and the upper bounds inclusive. 5000 still has no star while
    // 5001 has one, 10000 stays at one star, 40000 is three stars and 80000 four. Above 500000, or
    // below zero, there is no badge at all.
    QTest::newRow("nothing") << qint64(0) << u"img/jibie0.png"_s << u"上月利润低于5000,无星级"_s;
    QTest::newRow("5000") << qint64(5000) << u"img/jibie0.png"_s << u"上月利润低于5000,无星级"_s;
    QTest::newRow("5001") << qint64(5001) << u"img/jibie1.png"_s << u"上月利润超过5000,一星商店"_s;
    QTest::newRow("10000") << qint64(10000) << u"img/jibie1.png"_s << u"上月利润超过5000,一星商店"_s;
    QTest::newRow("10001") << qint64(10001) << u"img/jibie2.png"_s << u"上月利润超过10000,二星商店"_s;
    QTest::newRow("40000") << qint64(40000) << u"img/jibie3.png"_s << u"上月利润超过20000,三星商店"_s;
    QTest::newRow("80000") << qint64(80000) << u"img/jibie4.png"_s << u"上月利润超过40000,四星商店"_s;
    QTest::newRow("80001") << qint64(80001) << u"img/jibie5.png"_s << u"上月利润超过80000,五星商店"_s;
    QTest::newRow("500000") << qint64(500000) << u"img/jibie5.png"_s << u"上月利润超过80000,五星商店"_s;
    QTest::newRow("500001") << qint64(500001) << QString() << QString();
    QTest::newRow("loss") << qint64(-1) << QString() << QString();
}

void TestFrame::badgeBands()
{
    QFETCH(qint64, profit);
    QFETCH(QString, picture);
    QFETCH(QString, hint);
    const auto badge = StarBadge::forProfit(profit);
    // The badge is optional. Whether it is present must match whether a picture is expected.
    QCOMPARE(badge.has_value(), !picture.isEmpty());
    if (badge) {
        QCOMPARE(badge->picture, picture);
        QCOMPARE(badge->hint, hint);
    }
}

void TestFrame::badgeMonth_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    // Last month is a full calendar month: it crosses the year for January and ends on 29 February
    // in 2024.
    QTest::newRow("january") << QDate(2026, 1, 15) << QDate(2025, 12, 1) << QDate(2025, 12, 31);
    QTest::newRow("march") << QDate(2024, 3, 1) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
    QTest::newRow("december") << QDate(2026, 12, 31) << QDate(2026, 11, 1) << QDate(2026, 11, 30);
}

void TestFrame::badgeMonth()
{
    QFETCH(QDate, today);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    const StarBadge::Month m = StarBadge::lastMonth(today);
    QCOMPARE(m.first, first);
    QCOMPARE(m.last, last);
}

void TestFrame::badgeInWindow_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("hint");
    // Orders: 2025-12 profit 6000.5 (rounds to 6000), 2026-02 a loss, 2026-03 exactly 5000.5
    // (rounds to 5000, halves to even), 2026-04 nothing, 2026-05 500001.
    QTest::newRow("january reads december") << QDate(2026, 1, 3) << 2 << u"img/jibie1.png"_s
                                            << u"上月利润超过5000,一星商店"_s;
    // Partial rights still get the picture but no tooltip.
    QTest::newRow("no hint with partial rights") << QDate(2026, 1, 3) << 1 << u"img/jibie1.png"_s << QString();
    // 9 March reads February: 100 − 300 = −200, a loss, so there is no badge.
    QTest::newRow("loss") << QDate(2026, 3, 9) << 2 << QString() << QString();
    QTest::newRow("half to even") << QDate(2026, 4, 1) << 2 << u"img/jibie0.png"_s << u"上月利润低于5000,无星级"_s;
    QTest::newRow("empty month") << QDate(2026, 5, 20) << 2 << u"img/jibie0.png"_s << u"上月利润低于5000,无星级"_s;
    // 30 June reads May: 500001 is above the top band, so no picture is named.
    QTest::newRow("above the top") << QDate(2026, 6, 30) << 2 << QString() << QString();
}

void TestFrame::badgeInWindow()
{
    QFETCH(QDate, today);
    QFETCH(int, level);
    QFETCH(QString, picture);
    QFETCH(QString, hint);
    TestShop shop;
    addOrder(shop, u"2025-11-30"_s, 90000, 0);  // outside every month asked
    // December sums to 5000.5 + (3000 − 2000) + (−10 − −10) = 6000.5. The 90000 orders on 30
    // November and 1 January sit just outside, so a month edge off by one day would move the badge
    // into another band.
    addOrder(shop, u"2025-12-01"_s, 5000.5, 0);
    addOrder(shop, u"2025-12-31"_s, 3000, 2000);
    addOrder(shop, u"2025-12-31"_s, -10, -10);  // a refund counts against the month
    addOrder(shop, u"2026-01-01"_s, 90000, 0);
    addOrder(shop, u"2026-02-10"_s, 100, 300);
    addOrder(shop, u"2026-03-31"_s, 5000.5, 0);
    addOrder(shop, u"2026-05-01"_s, 500001, 0);
    // Fixes "today" at 9:00 on the row's date. cleanup() clears it afterwards.
    Clock::setFixed(QDateTime(today, QTime(9, 0)));
    Messages messages;
    // The level column is cast straight to RightsLevel, so 1 is partial and 2 is full.
    TmainForm w(shop.store(), Access(u"u"_s, RightsLevel(level)), shop.path(), assetDir());
    QCOMPARE(messages.take(), QStringList());
    QCOMPARE(w.badgePicture(), picture);
    QCOMPARE(w.xinimg->toolTip(), hint);
    // The label holds a pixmap in every row, even when badgePicture() is empty.
    QVERIFY(!w.xinimg->pixmap().isNull());
}

void TestFrame::startPage()
{
    TestShop shop;
    Messages messages;
    // The ini file in the shop folder supplies the address the start page's maker:news link leads
    // to.
    QFile ini(shop.file(u"zazuvi.ini"_s));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[services]\nwebsite=http://127.0.0.1:9/news\n");
    ini.close();
    QList<QUrl> opened;
    // Records the URLs instead of opening them, so the test starts no browser.
    Desktop::setOpener([&opened](const QUrl &u) {
        opened << u;
        return true;
    });
    TmainForm w(shop.store(), Access(u"会计"_s, RightsLevel::Partial), shop.path(), assetDir());
    // Nothing opens a browser by itself; the start page's link does.
    QVERIFY(opened.isEmpty());
    QVERIFY(w.WebBrowser->toHtml().contains(u"maker:news"_s));
    // The signal is emitted directly, as a click on the link would emit it.
    emit w.WebBrowser->anchorClicked(QUrl(u"maker:news"_s));
    QCOMPARE(opened, QList<QUrl>{QUrl(u"http://127.0.0.1:9/news"_s)});
    // A local page stays in the browser.
    emit w.WebBrowser->anchorClicked(QUrl(u"K.htm"_s));
    QVERIFY(w.startPageSource().path().endsWith(u"help/K.htm"_s));
    QCOMPARE(opened.size(), 1);
    // The logo brings the start page back.
    QTest::mouseClick(w.Image1, Qt::LeftButton);
    QVERIFY(w.startPageSource().path().endsWith(u"help/first.htm"_s));
    // The start page has no context menu; the help pane keeps its own.
    QCOMPARE(w.WebBrowser->viewport()->contextMenuPolicy(), Qt::NoContextMenu);
    QCOMPARE(w.helpbrowser->viewport()->contextMenuPolicy(), Qt::DefaultContextMenu);
    // The background picture folds the banner away.
    w.show();
    QTest::mouseClick(w.Image2, Qt::LeftButton);
    QVERIFY(!w.Panel1->isVisible());
    Desktop::setOpener(nullptr);
    QCOMPARE(messages.take(), QStringList());
}

void TestFrame::aboutDialog()
{
    TestShop shop;
    Messages messages;
    TmainForm w(shop.store(), Access(u"会计"_s, RightsLevel::Partial), shop.path(), assetDir());
    QString texts;
    bool closed = false;
    // navigate() on a dialog item blocks in the dialog's own event loop. This zero timer fires
    // inside that loop, reads the title and the labels, and clicks the dialog's first push button
    // to close it.
    QTimer::singleShot(0, this, [&] {
        auto *about = qobject_cast<TaboutForm *>(QApplication::activeModalWidget());
        if (!about)
            return;
        texts = about->windowTitle();
        for (const QLabel *l : about->findChildren<QLabel *>())
            texts += u'|' + l->text();
        about->findChild<QPushButton *>()->click();
        closed = true;
    });
    QVERIFY(w.navigate(u"关于软件"_s));
    // Proves the timer found the modal dialog while navigate() was still running.
    QVERIFY(closed);
    QCOMPARE(texts, u"关于软件|Zazuvi便捷版|本系统适用于：\n\n超市/便利店/化妆品/妇婴用品/礼品店/文化用品店/\n"
                    "体育用品店/书店/烟酒茶/保健品/玩具店/土特产/\n电工电气/电脑配件/水暖卫浴/五金电器/水果生鲜/\n"
                    "甜品蛋糕/咖啡饮品店...|版本：V4.1"_s);
    // A dialog item leaves the start sheet in place.
    QCOMPARE(w.currentSheet(), u"browersheet"_s);
    QCOMPARE(messages.take(), QStringList());
}

void TestFrame::passwordChange_data()
{
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("fresh");
    QTest::addColumn<QString>("again");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QString>("newpsw");
    // The checks run in this order and stop at the first failure.
    QTest::newRow("differ before wrong old") << u"bad"_s << u"a1"_s << u"a2"_s
                                             << u"两次输入的密码不相同，请重新输入"_s << u"Edit2"_s << QString();
    QTest::newRow("wrong old") << u"bad"_s << u"a1"_s << u"a1"_s << u"原密码不正确，请重新输入"_s << u"Edit1"_s
                               << QString();
    QTest::newRow("empty new") << u"secret"_s << QString() << QString() << u"新密码不能为空，请重新输入"_s
                               << u"Edit2"_s << QString();
    QTest::newRow("chinese") << u"secret"_s << u"密码"_s << u"密码"_s
                             << u"密码只能使用英文字母、数字和符号，不能含有汉字或全角字符，请重新输入。"_s << u"Edit2"_s
                             << QString();
    // Only a successful change sets newpsw, and it comes back as typed.
    QTest::newRow("changed") << u"secret"_s << u"n3w!"_s << u"n3w!"_s << QString() << QString() << u"n3w!"_s;
}

void TestFrame::passwordChange()
{
    QFETCH(QString, old);
    QFETCH(QString, fresh);
    QFETCH(QString, again);
    QFETCH(QString, message);
    QFETCH(QString, focused);
    QFETCH(QString, newpsw);
    Messages messages;
    // A shown top-level parent, so the form can become the active window and key clicks reach the
    // focused field.
    QWidget top;
    top.show();
    TpsweditForm f(&top);
    // The form checks Edit1 against this value rather than against the store.
    f.oldpsw = u"secret"_s;
    f.show();
    // Without an active window, Return would not move focus and the focus checks would fail.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QCOMPARE(f.Edit1->echoMode(), QLineEdit::Password);
    QCOMPARE(f.Edit1->maxLength(), 30);
    // Typed with Return between the fields, as at the counter; Return in the last confirms.
    typeInto(f.Edit1, old);
    QTest::keyClick(f.Edit1, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.Edit2);
    typeInto(f.Edit2, fresh);
    QTest::keyClick(f.Edit2, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.Edit3);
    typeInto(f.Edit3, again);
    QTest::keyClick(f.Edit3, Qt::Key_Return);
    QCOMPARE(messages.take(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(f.newpsw, newpsw);
    // Any message leaves the form open for another try. A successful change closes it.
    QCOMPARE(f.isVisible(), message.isEmpty() ? false : true);
    if (!focused.isEmpty())
        QCOMPARE(QApplication::focusWidget()->objectName(), focused);
}

// QTEST_MAIN creates the QApplication that the widgets and modal dialogs need.
QTEST_MAIN(TestFrame)
#include "tst_frame.moc"
