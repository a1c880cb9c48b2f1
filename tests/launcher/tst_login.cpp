// The launcher's login: user list, hints, the three attempts, the login count, which
// program starts with which arguments; the real window driven by keys and clicks.

#include "loginform.h"
#include "msgbox.h"
#include "paths.h"
#include "scramble.h"
#include "testshop.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// One seller row as setUsers writes it; admin is the rights level that roleText and the choice of
// program read (0 or below means the checkout role, 1 or more the back-office role, per roleTexts
// and programByRights), and logintimes is the count that orders the user list.
struct User {
    QString name;
    QString password;
    int admin;
    int logintimes;
};

// Empties the seller table first, so each case sees exactly the given users, then inserts them in
// list order; the tie row in userListAndHints relies on that order. The password is stored as
// ShowStr returns it, while the cases pass the plain password to login.
void setUsers(TestShop &shop, const QList<User> &users)
{
    shop.exec(QStringLiteral("delete from seller"));
    for (const User &u : users)
        shop.exec(QStringLiteral("insert into seller (seller, pass, admin, logintimes) values (:s, :p, :a, :l)"),
                  {{QStringLiteral("s"), u.name}, {QStringLiteral("p"), ShowStr(u.password)},
                   {QStringLiteral("a"), u.admin}, {QStringLiteral("l"), u.logintimes}});
}

// Reads one user's login count back from the store, to check whether a login bumped it.
qint64 logins(TestShop &shop, const QString &name)
{
    return shop.scalar(QStringLiteral("select logintimes from seller where seller=:s"), {{QStringLiteral("s"), name}})
        .toLongLong();
}

// One call the recording starter received: the program path and the argument list exactly as the
// logic passed them.
struct Started {
    QString program;
    QStringList arguments;
};

// A login logic on its own connection whose starter records instead of starting.
std::unique_ptr<LoginLogic> makeLogic(TestShop &shop, QList<Started> *started, bool startWorks = true)
{
    // openAnother gives the logic its own connection, so the logic can close it before starting a
    // program (see storeOpen in programByRights) while the shop keeps querying through its own.
    auto logic = std::make_unique<LoginLogic>(shop.openAnother(), shop.path());
    // The lambda keeps the list pointer, so the list must outlive the logic; with startWorks false
    // every start reports failure, which is how StartFailed is reached without a real program.
    logic->setStarter([started, startWorks](const QString &program, const QStringList &args) {
        started->append({program, args});
        return startWorks;
    });
    return logic;
}

// Reduces the loaded users to their names, so their order can be compared with one QCOMPARE.
QStringList names(const QList<LoginUser> &users)
{
    QStringList out;
    for (const LoginUser &u : users)
        out << u.name;
    return out;
}

// Program names that the logic appends to executableDir() when it picks what to start.
const QString Checkout = QStringLiteral("checkout");
const QString Backoffice = QStringLiteral("backoffice");

} // namespace

// The first group of slots drives LoginLogic directly with a recording starter; the form slots
// drive the real TloginForm with keys and mouse clicks against the same kind of store.
class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void userListAndHints_data();
    void userListAndHints();
    void roleTexts();
    void programByRights_data();
    void programByRights();
    void threeWrongPasswords();
    void emptyNameOrStoreDoesNothing();
    void emptyStoredPassword();
    void removedUserIsRefused();
    void startFailureIsReported();
    void missingStore();
    void legacyUpgradeStep();
    void realStartKeepsArgumentsAndEnvironment();

    void formShowsUsersAndHints();
    void formLoginWithKeyboard();
    void formChooseUserFromList();
    void formThirdWrongPasswordCloses();
    void formEmptyStore();
    void formLegacyUpgradeFailure();

private:
    // Every message box raised since init, as "kind:text"; cases compare it whole, so an
    // unexpected extra box fails them.
    QStringList m_shown;
};

// The script answers every message box at once and records it, so no modal dialog blocks the run.
void TestLogin::init()
{
    m_shown.clear();
    Msg::setScript([this](const QString &kind, const QString &text) {
        m_shown << kind + QLatin1Char(':') + text;
        return true;
    });
}

// Removes the script so boxes from a later case are not appended here.
void TestLogin::cleanup()
{
    Msg::clearScript();
}

void TestLogin::userListAndHints_data()
{
    QTest::addColumn<QList<int>>("logintimes");  // of users a, b, c... in insert order
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<bool>("initialHint");
    QTest::addColumn<bool>("loginPrompt");

    // Worked example: counts a=3, b=10, c=0 sort by count, highest first, giving b, a, c; the
    // fewest is 0, so both the hint and the prompt show.
    QTest::newRow("10, 3, 0") << QList<int>{3, 10, 0} << QStringList{"b", "a", "c"} << true << true;
    // The rows pin the limits: the login prompt shows while some user has at most 1 login (rows
    // with 0 and 1) and not at 2 or 3.
    QTest::newRow("fewest 1") << QList<int>{1, 7} << QStringList{"b", "a"} << true << true;
    QTest::newRow("fewest 2") << QList<int>{2, 7} << QStringList{"b", "a"} << true << false;
    // The initial-password hint still shows when the fewest is 3 and disappears once every user
    // has 4 or more.
    QTest::newRow("fewest 3") << QList<int>{9, 3} << QStringList{"a", "b"} << true << false;
    QTest::newRow("all 4 or more") << QList<int>{4, 5, 6} << QStringList{"c", "b", "a"} << false << false;
    // Equal counts must keep insert order, so the sort has to be stable.
    QTest::newRow("ties keep store order") << QList<int>{5, 5, 5} << QStringList{"a", "b", "c"} << false << false;
}

void TestLogin::userListAndHints()
{
    QFETCH(QList<int>, logintimes);
    QFETCH(QStringList, order);
    QFETCH(bool, initialHint);
    QFETCH(bool, loginPrompt);

    TestShop shop;
    QList<User> users;
    // Names a, b, c… come from the index; every user has password 806 and admin 0, so only the
    // counts differ.
    for (int i = 0; i < logintimes.size(); ++i)
        users.append({QString(QLatin1Char(char('a' + i))), QStringLiteral("806"), 0, logintimes[i]});
    setUsers(shop, users);

    QList<Started> started;
    auto logic = makeLogic(shop, &started);
    QString error;
    QVERIFY2(logic->loadUsers(&error), qPrintable(error));
    QCOMPARE(names(logic->users()), order);
    QCOMPARE(logic->showInitialPasswordHint(), initialHint);
    QCOMPARE(logic->showLoginPasswordPrompt(), loginPrompt);
}

void TestLogin::roleTexts()
{
    // Rows at -1 and 2 check values outside 0 and 1: anything up to 0 gets the checkout text,
    // anything from 1 the back-office text.
    QCOMPARE(roleText(-1), QStringLiteral("前台收银"));
    QCOMPARE(roleText(0), QStringLiteral("前台收银"));
    QCOMPARE(roleText(1), QStringLiteral("后台管理"));
    QCOMPARE(roleText(2), QStringLiteral("后台管理"));
}

void TestLogin::programByRights_data()
{
    QTest::addColumn<int>("admin");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("program");

    QTest::newRow("till user") << 0 << QStringLiteral("收银员") << QStringLiteral("806") << Checkout;
    QTest::newRow("partial rights") << 1 << QStringLiteral("组长") << QStringLiteral("806") << Backoffice;
    QTest::newRow("full rights") << 2 << QStringLiteral("店长") << QStringLiteral("xY7") << Backoffice;
    // A quote and blanks in the name and blanks in the password must reach the store query and the
    // started program as whole values.
    QTest::newRow("blanks and quote arrive whole")
        << 0 << QStringLiteral("O'Brien 小王") << QStringLiteral("p w d") << Checkout;
}

void TestLogin::programByRights()
{
    QFETCH(int, admin);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, program);

    TestShop shop;
    // The second user, with count 9, shows that only the user who logs in gets a count bump: 5
    // becomes 6, 9 stays 9.
    setUsers(shop, {{name, password, admin, 5}, {QStringLiteral("其他"), QStringLiteral("806"), 0, 9}});
    QList<Started> started;
    auto logic = makeLogic(shop, &started);

    const LoginLogic::Result r = logic->login(name, password);
    QCOMPARE(r.kind, LoginLogic::Result::Started);
    QCOMPARE(started.size(), 1);
    QCOMPARE(started[0].program, executableDir() + program);
    // Arguments are the user name and then the plain password as typed, not the form stored by
    // ShowStr.
    QCOMPARE(started[0].arguments, QStringList({name, password}));
    QCOMPARE(logins(shop, name), 6);
    QCOMPARE(logins(shop, QStringLiteral("其他")), 9);
    QVERIFY(!logic->storeOpen());  // closed before the program starts
}

void TestLogin::threeWrongPasswords()
{
    TestShop shop;
    setUsers(shop, {{QStringLiteral("店长"), QStringLiteral("806"), 2, 1}});
    QList<Started> started;
    auto logic = makeLogic(shop, &started);

    // Each wrong password raises the attempt count, and the message carries it: 1, then 2, then 3.
    LoginLogic::Result r = logic->login(QStringLiteral("店长"), QStringLiteral("807"));
    QCOMPARE(r.kind, LoginLogic::Result::Wrong);
    QCOMPARE(r.message, QStringLiteral("密码错误第1次，请重新输入"));
    // Case matters.
    setUsers(shop, {{QStringLiteral("店长"), QStringLiteral("Abc"), 2, 1}});
    r = logic->login(QStringLiteral("店长"), QStringLiteral("abc"));
    QCOMPARE(r.kind, LoginLogic::Result::Wrong);
    QCOMPARE(r.message, QStringLiteral("密码错误第2次，请重新输入"));
    // On the third failure the kind becomes Locked instead of Wrong, while the message keeps the
    // same pattern with 3.
    r = logic->login(QStringLiteral("店长"), QString());
    QCOMPARE(r.kind, LoginLogic::Result::Locked);
    QCOMPARE(r.message, QStringLiteral("密码错误第3次，请重新输入"));
    QCOMPARE(logic->attempts(), 3);
    QVERIFY(started.isEmpty());
    // Failed logins leave the login count at 1.
    QCOMPARE(logins(shop, QStringLiteral("店长")), 1);
}

void TestLogin::emptyNameOrStoreDoesNothing()
{
    TestShop shop;
    shop.exec(QStringLiteral("delete from seller"));
    QList<Started> started;
    auto logic = makeLogic(shop, &started);
    QString error;
    QVERIFY(logic->loadUsers(&error));
    QVERIFY(logic->users().isEmpty());
    QVERIFY(!logic->showInitialPasswordHint());
    QVERIFY(!logic->showLoginPasswordPrompt());
    // An empty name is Ignored whatever the password and does not use up one of the three
    // attempts, as attempts() stays 0.
    QCOMPARE(logic->login(QString(), QStringLiteral("806")).kind, LoginLogic::Result::Ignored);
    QCOMPARE(logic->login(QString(), QString()).kind, LoginLogic::Result::Ignored);
    QCOMPARE(logic->attempts(), 0);
    QVERIFY(started.isEmpty());
}

void TestLogin::emptyStoredPassword()
{
    TestShop shop;
    setUsers(shop, {{QStringLiteral("临时工"), QString(), 0, 0}});
    QList<Started> started;
    auto logic = makeLogic(shop, &started);
    // A stored empty password matches only an empty entry; "x" is refused.
    QCOMPARE(logic->login(QStringLiteral("临时工"), QStringLiteral("x")).kind, LoginLogic::Result::Wrong);
    QCOMPARE(logic->login(QStringLiteral("临时工"), QString()).kind, LoginLogic::Result::Started);
    // value(0) yields an empty Started if nothing was recorded, so the comparison fails instead of
    // indexing out of range.
    QCOMPARE(started.value(0).arguments, QStringList({QStringLiteral("临时工"), QString()}));
    QCOMPARE(logins(shop, QStringLiteral("临时工")), 1);
}

void TestLogin::removedUserIsRefused()
{
    // Chosen from the list, then deleted in the back office before the login.
    TestShop shop;
    setUsers(shop, {{QStringLiteral("甲"), QString(), 0, 0}});
    QList<Started> started;
    auto logic = makeLogic(shop, &started);
    // loadUsers also accepts a null error pointer.
    QVERIFY(logic->loadUsers(nullptr));
    // The row goes after the list was loaded, so login must look the user up in the store again;
    // the cached list alone would let the login through.
    shop.exec(QStringLiteral("delete from seller"));
    const LoginLogic::Result r = logic->login(QStringLiteral("甲"), QString());
    QCOMPARE(r.kind, LoginLogic::Result::Wrong);
    QVERIFY(started.isEmpty());
}

void TestLogin::startFailureIsReported()
{
    TestShop shop;
    setUsers(shop, {{QStringLiteral("店长"), QStringLiteral("806"), 2, 0}});
    QList<Started> started;
    // The starter returns false, so the logic must turn that into StartFailed with a message
    // naming the program.
    auto logic = makeLogic(shop, &started, false);
    const LoginLogic::Result r = logic->login(QStringLiteral("店长"), QStringLiteral("806"));
    QCOMPARE(r.kind, LoginLogic::Result::StartFailed);
    QVERIFY2(r.message.contains(QStringLiteral("backoffice")), qPrintable(r.message));

    // The real starter with a program that is not there.
    QVERIFY(!LoginLogic::startDetached(shop.file(QStringLiteral("no-such-program")), {}));
}

void TestLogin::missingStore()
{
    // A fresh temporary folder holds no dat.db, which is the missing-store case.
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    QString error;
    QVERIFY(!LoginLogic::open(folder, &error));
    QCOMPARE(error, QStringLiteral("数据库文件不存在"));

    // createLoginWindow returns null and reports the error once as an info box; no top-level
    // window may be left visible.
    QVERIFY(!createLoginWindow(folder));
    QCOMPARE(m_shown, QStringList({QStringLiteral("info:数据库文件不存在")}));
    for (const QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!w->isVisible());
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("dat.db")));  // not created by the attempt
}

void TestLogin::legacyUpgradeStep()
{
    TestShop shop;
    QList<Started> started;
    auto logic = makeLogic(shop, &started);
    // calls counts how often the upgrade runs; progress collects what it reports through the
    // progress callback.
    int calls = 0;
    QStringList progress;
    const LoginLogic::LegacyUpgrade upgrade = [&](Store &, const QString &dir, const LoginLogic::Progress &p,
                                                  QString *) {
        ++calls;
        p(QStringLiteral("已导入数据：1条"));
        // The upgrade succeeds only if it received the shop's own folder, so a passing check also
        // confirms the folder passed in.
        return dir == shop.path();
    };
    const LoginLogic::Progress record = [&](const QString &t) { progress << t; };

    QString error;
    QVERIFY(!logic->hasLegacyStore());
    QVERIFY(logic->upgradeLegacyStore(upgrade, record, &error));
    // Without dat.mdb there is nothing to upgrade: the call succeeds and the upgrade is never run.
    QCOMPARE(calls, 0);

    // An empty dat.mdb is enough for hasLegacyStore, so only the file's presence is checked, not
    // its content.
    QFile mdb(shop.file(QStringLiteral("dat.mdb")));
    QVERIFY(mdb.open(QIODevice::WriteOnly));
    mdb.close();
    QVERIFY(logic->hasLegacyStore());
    QVERIFY(logic->upgradeLegacyStore(upgrade, record, &error));
    QCOMPARE(calls, 1);
    // The upgrade's progress text reaches the caller's callback unchanged.
    QCOMPARE(progress, QStringList({QStringLiteral("已导入数据：1条")}));
}

void TestLogin::realStartKeepsArgumentsAndEnvironment()
{
    TestShop shop;  // sets ZAZUVI_HOME
    const QString out = shop.file(QStringLiteral("args.txt"));
    const QString script = shop.file(QStringLiteral("fake-checkout"));
    {
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The script writes the argument count, both arguments and ZAZUVI_HOME one per line to a
        // temporary file and then renames it, so the output file appears only once complete and
        // the wait below never reads half of it.
        f.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" \"$2\" \"$ZAZUVI_HOME\" > \"$0.tmp\" && mv \"$0.tmp\" '"
                + out.toUtf8() + "'\n");
        // The owner execute bit lets the shebang script be started directly.
        f.setPermissions(f.permissions() | QFile::ExeOwner);
    }
    QVERIFY(LoginLogic::startDetached(script, {QStringLiteral("王 小明"), QStringLiteral("p w d")}));
    // The program runs detached, so its output is polled for up to 10 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(out), 10000);
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // mid(0, 4) skips the empty piece after the last newline; a count of "2" shows the blanks did
    // not split either argument.
    QCOMPARE(lines.mid(0, 4), QStringList({QStringLiteral("2"), QStringLiteral("王 小明"), QStringLiteral("p w d"),
                                           qEnvironmentVariable("ZAZUVI_HOME")}));
}

// Counts 3, 10 and 0 order the list as 甲, 乙, 丙; the fewest is 0, so both the initial-password
// label and the longer placeholder are expected.
void TestLogin::formShowsUsersAndHints()
{
    TestShop shop;
    setUsers(shop, {{QStringLiteral("乙"), QStringLiteral("806"), 0, 3},
                    {QStringLiteral("甲"), QStringLiteral("806"), 2, 10},
                    {QStringLiteral("丙"), QStringLiteral("806"), 1, 0}});
    QList<Started> started;
    TloginForm form(makeLogic(shop, &started));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QCOMPARE(form.windowTitle(), QStringLiteral("Zazuvi登录"));
    QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(form.size(), QSize(401, 268));
    QCOMPARE(form.ListView1->topLevelItemCount(), 3);
    QStringList rows;
    for (int i = 0; i < 3; ++i)
        rows << form.ListView1->topLevelItem(i)->text(0) + QLatin1Char('/') + form.ListView1->topLevelItem(i)->text(1);
    QCOMPARE(rows, QStringList({QStringLiteral("甲/后台管理"), QStringLiteral("乙/前台收银"), QStringLiteral("丙/后台管理")}));
    QVERIFY(!form.ListView1->isVisible());
    // The list starts hidden, with room for exactly its rows: 3 rows give 3 × RowHeight.
    QCOMPARE(form.ListView1->height(), 3 * TloginForm::RowHeight);
    // The first user in the list is preselected, with its role in the disabled role field.
    QCOMPARE(form.nameedit->text(), QStringLiteral("甲"));
    QCOMPARE(form.Edit1->text(), QStringLiteral("后台管理"));
    QVERIFY(form.nameedit->isReadOnly());
    QVERIFY(!form.Edit1->isEnabled());
    QCOMPARE(form.Label1->text(), QStringLiteral("初始密码: 806"));
    QCOMPARE(form.pswEdit->placeholderText(), QStringLiteral("登录密码：806"));
    QCOMPARE(form.pswEdit->maxLength(), 20);
    QCOMPARE(form.pswEdit->echoMode(), QLineEdit::Password);
    QTest::keyClicks(form.pswEdit, QStringLiteral("806"));
    // The password field masks each typed character.
    QCOMPARE(form.pswEdit->displayText(), QStringLiteral("***"));
    QVERIFY(m_shown.isEmpty());
}

void TestLogin::formLoginWithKeyboard()
{
    TestShop shop;
    // Counts 8 and 9 put 店长 first, and with every count at 4 or more the label stays empty and the
    // placeholder takes the shorter form.
    setUsers(shop, {{QStringLiteral("收银员"), QStringLiteral("a 1"), 0, 8}, {QStringLiteral("店长"), QStringLiteral("806"), 2, 9}});
    QList<Started> started;
    TloginForm form(makeLogic(shop, &started));
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Focus starts on the name field even though it is read-only.
    QCOMPARE(QApplication::focusWidget(), form.nameedit);
    QCOMPARE(form.Label1->text(), QString());
    QCOMPARE(form.pswEdit->placeholderText(), QStringLiteral("密码：806"));

    // Down opens the list, Down moves to the second user, Enter takes it.
    QTest::keyClick(form.nameedit, Qt::Key_Down);
    QVERIFY(form.ListView1->isVisible());
    QCOMPARE(QApplication::focusWidget(), form.ListView1);
    QTest::keyClick(form.ListView1, Qt::Key_Down);
    // Down in the name field opens the list and moves focus into it, the next Down reaches row
    // two, and Enter takes that row, closes the list and moves focus to the password.
    QTest::keyClick(form.ListView1, Qt::Key_Return);
    QVERIFY(!form.ListView1->isVisible());
    QCOMPARE(form.nameedit->text(), QStringLiteral("收银员"));
    QCOMPARE(form.Edit1->text(), QStringLiteral("前台收银"));
    QCOMPARE(QApplication::focusWidget(), form.pswEdit);

    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("a 1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(started.size(), 1);
    QCOMPARE(started[0].program, executableDir() + Checkout);
    QCOMPARE(started[0].arguments, QStringList({QStringLiteral("收银员"), QStringLiteral("a 1")}));
    QVERIFY(!form.isVisible());
    // The count goes from 8 to 9.
    QCOMPARE(logins(shop, QStringLiteral("收银员")), 9);
}

void TestLogin::formChooseUserFromList()
{
    TestShop shop;
    setUsers(shop, {{QStringLiteral("店长"), QStringLiteral("806"), 2, 9}, {QStringLiteral("收银员"), QStringLiteral("806"), 0, 1}});
    QList<Started> started;
    TloginForm form(makeLogic(shop, &started));
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    // ImgBtn3 toggles the list: open, closed, then open again for the click below.
    QTest::mouseClick(form.ImgBtn3, Qt::LeftButton);
    QVERIFY(form.ListView1->isVisible());
    QTest::mouseClick(form.ImgBtn3, Qt::LeftButton);
    QVERIFY(!form.ListView1->isVisible());
    QTest::mouseClick(form.ImgBtn3, Qt::LeftButton);
    QTreeWidgetItem *second = form.ListView1->topLevelItem(1);
    // visualItemRect is in viewport coordinates, so the click goes to the viewport at the centre
    // of the second row.
    QTest::mouseClick(form.ListView1->viewport(), Qt::LeftButton, {}, form.ListView1->visualItemRect(second).center());
    QVERIFY(!form.ListView1->isVisible());
    QCOMPARE(form.nameedit->text(), QStringLiteral("收银员"));
    QCOMPARE(QApplication::focusWidget(), form.pswEdit);

    QTest::keyClicks(form.pswEdit, QStringLiteral("806"));
    QTest::mouseClick(form.loginBtn, Qt::LeftButton);
    QCOMPARE(started.size(), 1);
    QCOMPARE(started[0].arguments.value(0), QStringLiteral("收银员"));
    QVERIFY(!form.isVisible());
}

void TestLogin::formThirdWrongPasswordCloses()
{
    TestShop shop;
    setUsers(shop, {{QStringLiteral("店长"), QStringLiteral("806"), 2, 0}});
    QList<Started> started;
    TloginForm form(makeLogic(shop, &started));
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Enter in the name field with the preselected user moves focus to the password.
    QTest::keyClick(form.nameedit, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), form.pswEdit);

    // After each of the first two wrong tries the label shows the try number, the password field
    // is emptied and keeps focus, and the window stays open.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("123"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(form.Label1->text(), QStringLiteral("密码错误第%1次，请重新输入").arg(attempt));
        QVERIFY(form.isVisible());
        QCOMPARE(form.pswEdit->text(), QString());
        QCOMPARE(QApplication::focusWidget(), form.pswEdit);
    }
    // A third wrong password hides the window without starting anything or changing the login
    // count.
    QTest::keyClicks(form.pswEdit, QStringLiteral("80"));
    QTest::keyClick(form.pswEdit, Qt::Key_Return);
    QVERIFY(!form.isVisible());
    QVERIFY(started.isEmpty());
    QCOMPARE(logins(shop, QStringLiteral("店长")), 0);
}

void TestLogin::formEmptyStore()
{
    TestShop shop;
    shop.exec(QStringLiteral("delete from seller"));
    // The window is built with the default starter, which is replaced before any login so nothing
    // real is started.
    auto form = createLoginWindow(shop.path());
    QVERIFY(form);
    QList<Started> started;
    form->logic().setStarter([&](const QString &p, const QStringList &a) {
        started.append({p, a});
        return true;
    });
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(form->ListView1->topLevelItemCount(), 0);
    QCOMPARE(form->nameedit->text(), QString());
    QCOMPARE(form->Label1->text(), QString());
    // With no users the button does not open the list.
    QTest::mouseClick(form->ImgBtn3, Qt::LeftButton);
    QVERIFY(!form->ListView1->isVisible());
    QTest::keyClicks(form->pswEdit, QStringLiteral("806"));
    // Both Enter and the login button are ignored with an empty name: no attempt counted, no
    // program started, no message box.
    QTest::keyClick(form->pswEdit, Qt::Key_Return);
    QTest::mouseClick(form->loginBtn, Qt::LeftButton);
    QVERIFY(form->isVisible());
    QVERIFY(started.isEmpty());
    QCOMPARE(form->logic().attempts(), 0);
    QVERIFY(m_shown.isEmpty());
}

void TestLogin::formLegacyUpgradeFailure()
{
    TestShop shop;
    QFile mdb(shop.file(QStringLiteral("dat.mdb")));
    QVERIFY(mdb.open(QIODevice::WriteOnly));
    mdb.close();
    // The failing upgrade reports progress first and then sets the error it returns.
    const LoginLogic::LegacyUpgrade failing = [](Store &, const QString &, const LoginLogic::Progress &p, QString *error) {
        p(QStringLiteral("已导入数据：3条"));
        *error = QStringLiteral("无法读取 dat.mdb");
        return false;
    };
    // The window is still built when the upgrade fails; the error goes to a single error box, no
    // users are loaded, and the label keeps the last progress text.
    auto form = createLoginWindow(shop.path(), failing);
    QVERIFY(form);
    QCOMPARE(m_shown, QStringList({QStringLiteral("error:无法读取 dat.mdb")}));
    QCOMPARE(form->ListView1->topLevelItemCount(), 0);  // no users this run
    QCOMPARE(form->Label1->text(), QStringLiteral("已导入数据：3条"));
}

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
