// What the till sets itself up from: the login check, the shop settings, the automatic
// backup, the badge, checkout.ini, the hotkey codes and the SMS notice record.
#include "fakegateway.h"
#include "filebytes.h"
#include "hotkeys.h"
#include "ini.h"
#include "scramble.h"
#include "smsnotice.h"
#include "startup.h"
#include "testshop.h"
#include "textfile.h"
#include "tillsettings.h"

#include <QFile>
#include <QImage>
#include <QtTest>

namespace {

} // namespace

// Each slot checks one input the till reads at start-up. The _data slots feed one row at a time to
// the slot of the same name.
class TestTillSetup : public QObject {
    Q_OBJECT
private slots:
    void login_data();
    void login();
    void shopSettings();
    void backupDue_data();
    void backupDue();
    void backupCopiesConsistentStore();
    void backupFailure();
    void integrityDue_data();
    void integrityDue();
    void damagedStoreIsFound();
    void badge_data();
    void badge();
    void badgePictures();
    void iniDefaults();
    void iniValues();
    void printPort_data();
    void printPort();
    void placement();
    void placementRoundTrip();
    void placementClamped_data();
    void placementClamped();
    void vkCodes_data();
    void vkCodes();
    void vkRoundTrip();
    void codeText_data();
    void codeText();
    void sendStatus_data();
    void sendStatus();
    void tillSms();
};

void TestTillSetup::login_data()
{
    // params stands for the start-up arguments: the user name, then the password.
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("cashier");
    QTest::addColumn<QString>("message");
    // The same refusal text is used when parameters are missing and when the user is unknown. A
    // wrong password gives no message at all.
    const QString refuse = QStringLiteral("请从主控台启动该程序！");
    QTest::newRow("no parameters") << QStringList() << int(TillStartup::Login::NoParameters) << QString() << refuse;
    // 806 must match the password of this cashier in the TestShop store.
    QTest::newRow("right password") << QStringList{QStringLiteral("收银员"), QStringLiteral("806")}
                                    << int(TillStartup::Login::Ok) << QStringLiteral("收银员") << QString();
    QTest::newRow("wrong password") << QStringList{QStringLiteral("收银员"), QStringLiteral("807")}
                                    << int(TillStartup::Login::WrongPassword) << QString() << QString();
    QTest::newRow("missing password") << QStringList{QStringLiteral("收银员")} << int(TillStartup::Login::WrongPassword)
                                      << QString() << QString();
    // With a single parameter, a user whose stored password is empty logs in.
    QTest::newRow("empty password of a user without one") << QStringList{QStringLiteral("夜班")}
                                                          << int(TillStartup::Login::Ok) << QStringLiteral("夜班") << QString();
    QTest::newRow("unknown user") << QStringList{QStringLiteral("nobody"), QStringLiteral("806")}
                                  << int(TillStartup::Login::UnknownUser) << QString() << refuse;
    // The name with quotes is compared as it stands and matches no user.
    QTest::newRow("quote in the name") << QStringList{QStringLiteral("x' or '1'='1"), QStringLiteral("806")}
                                       << int(TillStartup::Login::UnknownUser) << QString() << refuse;
}

void TestTillSetup::login()
{
    QFETCH(QStringList, params);
    QFETCH(int, outcome);
    QFETCH(QString, cashier);
    QFETCH(QString, message);
    TestShop shop;
    // Adds the user with an empty password needed by the no-password row.
    shop.exec(QStringLiteral("insert into seller (seller, pass, admin) values ('夜班', '', 0)"));
    const TillStartup::LoginResult r = TillStartup::checkLogin(shop.store(), params);
    QCOMPARE(int(r.outcome), outcome);
    QCOMPARE(r.cashierName, cashier);
    QCOMPARE(r.message, message);
}

void TestTillSetup::shopSettings()
{
    TestShop shop;
    QString error;
    ShopSettings s = TillStartup::readShopSettings(shop.store(), &error);
    QVERIFY(error.isEmpty());
    // A fresh store reads back the default caption and welcome text, an empty print title, zeromsg
    // on and needpsw off.
    QCOMPARE(s.windowCaption(), QStringLiteral("收银台"));
    QCOMPARE(s.welcomeStr, QStringLiteral("欢迎惠顾"));
    QCOMPARE(s.printTitle, QString());
    QVERIFY(s.zeromsg);
    QVERIFY(!s.needpsw);

    // viewpsw is stored as ShowStr of the text, and readShopSettings returns that stored form
    // unchanged. needpsw=-1 reads as true.
    shop.exec(QStringLiteral("update shop_info set shop_name='小店', print_title='', welcome_str='', needpsw=-1, "
                             "viewpsw=:v, discount=85"), {{QStringLiteral("v"), ShowStr(QStringLiteral("123"))}});
    shop.exec(QStringLiteral("update setting set backup_every=2, discount_policy=-1, zeromsg=0, add_rate=0"));
    s = TillStartup::readShopSettings(shop.store(), &error);
    QCOMPARE(s.windowCaption(), QStringLiteral("小店"));
    // An empty print_title falls back to the shop name, and an empty welcome_str to the default
    // welcome.
    QCOMPARE(s.printTitle, QStringLiteral("小店"));
    QCOMPARE(s.welcomeStr, QStringLiteral("欢迎惠顾"));
    QVERIFY(s.needpsw);
    QCOMPARE(s.viewpsw, ShowStr(QStringLiteral("123")));
    QCOMPARE(s.shopDiscount, 85);
    QCOMPARE(s.backupEvery, 2);
    QVERIFY(s.discountPolicy);
    QVERIFY(!s.zeromsg);
    // A stored add_rate of 0 reads as 1, while 10 below is kept as stored.
    QCOMPARE(s.addRate, 1);

    shop.exec(QStringLiteral("update setting set add_rate=10"));
    shop.exec(QStringLiteral("update shop_info set print_title='欢迎光临小店', welcome_str='谢谢'"));
    s = TillStartup::readShopSettings(shop.store(), &error);
    QCOMPARE(s.addRate, 10);
    QCOMPARE(s.printTitle, QStringLiteral("欢迎光临小店"));
    QCOMPARE(s.welcomeStr, QStringLiteral("谢谢"));
}

void TestTillSetup::backupDue_data()
{
    // every picks the schedule: 0 daily, 1 Mondays only, 2 the first of the month only. 3 and
    // negative values never.
    QTest::addColumn<int>("every");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<bool>("due");
    const QDate monday(2026, 3, 16), tuesday(2026, 3, 17), first(2026, 4, 1);
    QTest::newRow("daily") << 0 << tuesday << true;
    QTest::newRow("Mondays on a Monday") << 1 << monday << true;
    QTest::newRow("Mondays on a Tuesday") << 1 << tuesday << false;
    QTest::newRow("monthly on the 1st") << 2 << first << true;
    QTest::newRow("monthly on the 16th") << 2 << monday << false;
    QTest::newRow("never") << 3 << first << false;
    QTest::newRow("negative") << -1 << first << false;
}

void TestTillSetup::backupDue()
{
    QFETCH(int, every);
    QFETCH(QDate, day);
    QFETCH(bool, due);
    QCOMPARE(TillStartup::backupDue(every, day), due);
}

void TestTillSetup::backupCopiesConsistentStore()
{
    TestShop shop;
    shop.addGoods(QStringLiteral("6901"), QStringLiteral("可乐"), 3);
    const QDate day(2026, 3, 14);
    // The name is the shop path plus the backup folder and the day in ISO form with the .nBAK
    // ending. shop.path() must end with a separator for this to join.
    const QString file = TillStartup::backupFile(shop.path(), day);
    QCOMPARE(file, shop.path() + QStringLiteral("数据库备份/2026-03-14.nBAK"));
    // Naming the file does not create the folder. autoBackup does that.
    QVERIFY(!QFile::exists(shop.path() + QStringLiteral("数据库备份")));

    QString error;
    // The copy opens as a store of its own and already holds the goods added above.
    QCOMPARE(TillStartup::autoBackup(shop.store(), shop.path(), 0, day, &error), TillStartup::Backup::Done);
    QCOMPARE(TillStartup::backupStatusText(TillStartup::Backup::Done), QStringLiteral("数据库备份成功"));
    {
        auto copy = Store::open(file, &error);
        QVERIFY2(copy, qPrintable(error));
        QCOMPARE(copy->scalar(QStringLiteral("select name from goods")).toString(), QStringLiteral("可乐"));
    }
    // One backup a day: an existing file is left alone.
    shop.addGoods(QStringLiteral("6902"), QStringLiteral("雪碧"), 3);
    // The second backup of the same day leaves the existing file unchanged: it still holds one
    // goods although two exist now.
    QCOMPARE(TillStartup::autoBackup(shop.store(), shop.path(), 0, day, &error), TillStartup::Backup::Exists);
    // Exists has no status text, so a repeat start shows nothing.
    QCOMPARE(TillStartup::backupStatusText(TillStartup::Backup::Exists), QString());
    auto copy = Store::open(file, &error);
    QCOMPARE(copy->scalar(QStringLiteral("select count(*) from goods")).toInt(), 1);
    // The day used is not a Monday, so a Mondays-only schedule is not due.
    QCOMPARE(TillStartup::autoBackup(shop.store(), shop.path(), 1, day, &error), TillStartup::Backup::NotDue);
}

void TestTillSetup::backupFailure()
{
    TestShop shop;
    // A file where the folder should be.
    writeFile(shop.path() + QStringLiteral("数据库备份"), "x");
    QString error;
    QCOMPARE(TillStartup::autoBackup(shop.store(), shop.path(), 0, QDate(2026, 3, 14), &error),
             TillStartup::Backup::Failed);
    QCOMPARE(TillStartup::backupStatusText(TillStartup::Backup::Failed), QStringLiteral("备份出错"));
}

void TestTillSetup::badge_data()
{
    QTest::addColumn<qint64>("sales");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<bool>("tip");
    // Each badge spans a closed range. Every pair sits on a range's first or last count, so a
    // bound that is off by one shows up. Counts above 200000 all stay at the top badge.
    const QList<std::pair<qint64, const char *>> rows{
        {0, "0"}, {3, "0"}, {4, "1xin"}, {10, "1xin"}, {11, "2xin"}, {40, "2xin"}, {41, "3xin"}, {90, "3xin"},
        {91, "4xin"}, {150, "4xin"}, {151, "5xin"}, {250, "5xin"}, {251, "1zuan"}, {500, "1zuan"}, {501, "2zuan"},
        {1000, "2zuan"}, {1001, "3zuan"}, {2000, "3zuan"}, {2001, "4zuan"}, {5000, "4zuan"}, {5001, "5zuan"},
        {10000, "5zuan"}, {10001, "1guan"}, {20000, "1guan"}, {20001, "2guan"}, {50000, "2guan"}, {50001, "3guan"},
        {100000, "3guan"}, {100001, "4guan"}, {200000, "4guan"}, {200001, "5guan"}, {1000000, "5guan"},
        {1000001, "5guan"}};
    for (const auto &[n, name] : rows)
        QTest::addRow("%lld", n) << n << QString::fromLatin1(name) << (n <= 10);
}

void TestTillSetup::badge()
{
    QFETCH(qint64, sales);
    QFETCH(QString, badge);
    QFETCH(bool, tip);
    QCOMPARE(TillStartup::badgeName(sales), badge);
    QCOMPARE(!TillStartup::badgeTip(sales).isEmpty(), tip);
}

void TestTillSetup::badgePictures()
{
    // Every badge the till can name has its picture beside the programs.
    const QString bin = qEnvironmentVariable("ZAZUVI_BIN");
    // The test fails rather than skips when the program folder is not given.
    QVERIFY(!bin.isEmpty());
    QStringList names;
    // One count from each badge range, plus 2000000, which shares the top badge with 200001. So
    // removeDuplicates drops exactly one and 16 names remain.
    for (qint64 n : {0, 4, 11, 41, 91, 151, 251, 501, 1001, 2001, 5001, 10001, 20001, 50001, 100001, 200001, 2000000})
        names << TillStartup::badgeName(n);
    QCOMPARE(names.removeDuplicates(), 1);
    QCOMPARE(names.size(), 16);
    for (const QString &name : names) {
        const QImage img(bin + QStringLiteral("/img/") + name + QStringLiteral(".png"));
        QVERIFY2(!img.isNull(), qPrintable(name));
        // Every badge picture must be 100 by 24 pixels.
        QCOMPARE(img.size(), QSize(100, 24));
    }
    QVERIFY(!QImage(bin + QStringLiteral("/bg.bmp")).isNull());
    QVERIFY(QFile::exists(bin + QStringLiteral("/help/first.htm")));
}

void TestTillSetup::iniDefaults()
{
    TillSettings s;
    s.printtype = QStringLiteral("LPT2");
    // An empty IniFile stands for a till with no checkout.ini.
    TillIni::read(s, IniFile());
    QVERIFY2(s.dayin, "a till without an INI file starts with printing off");
    // The default hotkey codes 109, 107 and 106 are the keypad minus, plus and star codes in
    // vkCodes_data.
    QCOMPARE(s.dazheK, QStringLiteral("109"));
    QCOMPARE(s.jifenK, QStringLiteral("107"));
    QCOMPARE(s.shuliangK, QStringLiteral("106"));
    QCOMPARE(s.dazhe, QStringLiteral("-"));
    // With no print key at all the port is reset to LPT1, so the earlier LPT2 does not survive. An
    // unknown print value in printPort leaves the port as it was.
    QCOMPARE(s.printtype, QStringLiteral("LPT1"));
    QCOMPARE(s.bianju, 3);
    QCOMPARE(s.morethan, 100);
    QVERIFY(!s.guxian && !s.beijing && !s.printC && !s.bigtitle && !s.dx && !s.maximized);
    QVERIFY(!s.rounding.s4r5 && !s.rounding.s4r52 && !s.rounding.moling);
    // The placement fields stay empty, so placement falls back to its centred default.
    QVERIFY(!s.width && !s.height && !s.top && !s.left);
}

void TestTillSetup::iniValues()
{
    TestShop shop;
    const QString path = shop.file(QStringLiteral("checkout.ini"));
    // Keys are written with mixed case (DAZHEK, TOP1, Left1, OPT3) and CRLF line ends, and read
    // gives them the same values as lower-case keys.
    writeFile(path, "[CASH]\r\nDAZHEK=120\r\ndazhe=F9\r\njifenK=abc\r\nDayin=0\r\nguxian=2\r\nbeijing=yes\r\n"
                    "com=1\r\nbianju=0\r\ndx=1\r\nmorethan=250\r\nmobile=13800138000\r\nopt1=1\r\nOPT3=1\r\n"
                    "maximized=1\r\nwidth=900\r\nheight=650\r\nTOP1=10\r\nLeft1=20\r\n");
    TillSettings s;
    TillIni::read(s, IniFile::load(path));
    QCOMPARE(s.dazheK, QStringLiteral("120"));
    QCOMPARE(s.dazhe, QStringLiteral("F9"));
    QCOMPARE(s.jifenK, QStringLiteral("abc"));
    // The key code is kept as the raw text, and codeFromText turns unreadable text into NoKey.
    QCOMPARE(Hotkeys::codeFromText(s.jifenK), Hotkeys::NoKey);
    QVERIFY(!s.dayin);
    // guxian=2 counts as on; any non-zero integer does here.
    QVERIFY(s.guxian);
    QVERIFY2(!s.beijing, "a value that is not an integer counts as missing");
    QCOMPARE(s.com, 1);
    QCOMPARE(s.bianju, 0);
    QVERIFY(s.dx);
    QCOMPARE(s.morethan, 250);
    QCOMPARE(s.mobile, QStringLiteral("13800138000"));
    // opt1 and OPT3 are set, and s4r5 and moling come on. With no opt2, s4r52 stays off.
    QVERIFY(s.rounding.s4r5);
    QVERIFY(!s.rounding.s4r52);
    QVERIFY(s.rounding.moling);
    QVERIFY(s.maximized);
    QCOMPARE(s.width.value_or(0), 900);
    QCOMPARE(s.height.value_or(0), 650);
    QCOMPARE(s.top.value_or(0), 10);
    QCOMPARE(s.left.value_or(0), 20);
}

void TestTillSetup::printPort_data()
{
    QTest::addColumn<QString>("print");
    QTest::addColumn<QString>("printtype");
    QTest::addColumn<bool>("printC");
    QTest::addColumn<bool>("bigtitle");
    // print values 0, 1 and 2 choose LPT1, LPT2 and LPT3.
    QTest::newRow("0") << QStringLiteral("0") << QStringLiteral("LPT1") << false << false;
    QTest::newRow("1") << QStringLiteral("1") << QStringLiteral("LPT2") << false << false;
    QTest::newRow("2") << QStringLiteral("2") << QStringLiteral("LPT3") << false << false;
    // Value 3 turns on printC and bigtitle and leaves the port as it was.
    QTest::newRow("3 USB keeps the port") << QStringLiteral("3") << QStringLiteral("LPT3") << true << true;
    QTest::newRow("7 changes nothing") << QStringLiteral("7") << QStringLiteral("LPT3") << false << false;
}

void TestTillSetup::printPort()
{
    QFETCH(QString, print);
    QFETCH(QString, printtype);
    QFETCH(bool, printC);
    QFETCH(bool, bigtitle);
    TillSettings s;
    s.printtype = QStringLiteral("LPT3");  // as the previous readIni left it
    IniFile ini;
    ini.setValue(QStringLiteral("cash"), QStringLiteral("print"), print);
    TillIni::read(s, ini);
    QCOMPARE(s.printtype, printtype);
    QCOMPARE(s.printC, printC);
    QCOMPARE(s.bigtitle, bigtitle);
}

void TestTillSetup::placement()
{
    TillSettings s;
    TillIni::Placement p = TillIni::placement(s, QSize(1366, 768));
    // 1366 × 0.8 = 1092.8 → 1093 and 768 × 0.8 = 614.4 → 614. Centring gives (1366 − 1093) / 2 =
    // 136.5 → 136 and (768 − 614) / 2 = 77.
    QCOMPARE(p.geometry, QRect(136, 77, 1093, 614));  // 80 %, rounded, centred
    QVERIFY(!p.maximized);
    s.width = 1000;
    s.top = -5;
    p = TillIni::placement(s, QSize(1366, 768));
    // The stored width 1000 is centred at (1366 − 1000) / 2 = 183. Top −5 is raised to 0, and the
    // height keeps its default 614.
    QCOMPARE(p.geometry, QRect(183, 0, 1000, 614));  // kept on the screen
}

void TestTillSetup::placementClamped_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<QRect>("geometry");
    // This rect only records the area that placementClamped passes. The expected rects stay inside
    // it: x from 0, y from 24.
    const QRect avail(0, 24, 1366, 744);  // under a panel
    QTest::newRow("fits") << 900 << 600 << 30 << 40 << QRect(30, 40, 900, 600);
    // The width is cut to the 1366 available, and left moves to 0 so the window fits.
    QTest::newRow("huge width") << 10000000 << 600 << 30 << 40 << QRect(0, 40, 1366, 600);
    QTest::newRow("huge height") << 900 << 10000000 << 30 << 40 << QRect(30, 24, 900, 744);
    // Left is pulled back to 1366 − 900 = 466 and top to the area's top at 24, without overflow
    // from the extreme values.
    QTest::newRow("far off") << 900 << 600 << 2000000000 << -2000000000 << QRect(466, 24, 900, 600);
    // A negative or zero size becomes 1 by 1 at the area's top-left.
    QTest::newRow("negative size") << -5 << 0 << 0 << 0 << QRect(0, 24, 1, 1);
}

void TestTillSetup::placementClamped()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, left);
    QFETCH(int, top);
    TillSettings s;
    s.width = width;
    s.height = height;
    s.left = left;
    s.top = top;
    // This overload takes the available area as a rect, so an offset top edge is honoured.
    QTEST(TillIni::placement(s, QRect(0, 24, 1366, 744)).geometry, "geometry");
}

void TestTillSetup::placementRoundTrip()
{
    TestShop shop;
    const QString path = shop.file(QStringLiteral("checkout.ini"));
    // The file has a comment line, lower-case section and keys, and an unrelated hotkey. The write
    // has to keep all of them.
    writeFile(path, "; till\r\n[cash]\r\nwidth=1\r\ntop1=2\r\ndazheK=120\r\n");
    QVERIFY(TillIni::writePlacement(path, false, QRect(30, 40, 900, 650)));
    const QByteArray text = readFile(path);
    QVERIFY2(text.contains("width=900") && text.contains("top1=40"), "existing keys keep their spelling");
    // Keys not yet present are added in their own spelling, and maximized false is written as 0.
    QVERIFY(text.contains("Height=650") && text.contains("Left1=30") && text.contains("maximized=0"));
    QVERIFY(text.contains("dazheK=120") && text.startsWith("; till"));
    TillSettings s;
    TillIni::read(s, IniFile::load(path));
    // Reading the rewritten file gives back exactly the geometry written.
    QCOMPARE(TillIni::placement(s, QSize(1366, 768)).geometry, QRect(30, 40, 900, 650));
}

void TestTillSetup::vkCodes_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("keypad");
    QTest::addColumn<int>("vk");
    // The same Qt key gives a different code on the keypad than on the main row, as the main-row
    // rows below show.
    QTest::newRow("keypad minus") << int(Qt::Key_Minus) << true << 109;
    QTest::newRow("keypad plus") << int(Qt::Key_Plus) << true << 107;
    QTest::newRow("keypad star") << int(Qt::Key_Asterisk) << true << 106;
    QTest::newRow("keypad slash") << int(Qt::Key_Slash) << true << 111;
    QTest::newRow("keypad point") << int(Qt::Key_Period) << true << 110;
    QTest::newRow("keypad 0") << int(Qt::Key_0) << true << 96;
    // Keypad 7 with Num Lock off arrives as Key_Home and gets the Home code 36, not a keypad digit
    // code.
    QTest::newRow("keypad 7 without Num Lock") << int(Qt::Key_Home) << true << 36;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << true << 13;
    QTest::newRow("main minus") << int(Qt::Key_Minus) << false << 189;
    QTest::newRow("main plus (shift =)") << int(Qt::Key_Plus) << false << 187;
    // Shift+8 yields the star, and the code returned is that of the 8 key, 56.
    QTest::newRow("main star (shift 8)") << int(Qt::Key_Asterisk) << false << 56;
    QTest::newRow("main slash") << int(Qt::Key_Slash) << false << 191;
    QTest::newRow("main 0") << int(Qt::Key_0) << false << 48;
    QTest::newRow("A") << int(Qt::Key_A) << false << 65;
    QTest::newRow("F1") << int(Qt::Key_F1) << false << 112;
    QTest::newRow("F9") << int(Qt::Key_F9) << false << 120;
    QTest::newRow("F12") << int(Qt::Key_F12) << false << 123;
    QTest::newRow("Insert") << int(Qt::Key_Insert) << false << 45;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << false << 46;
    QTest::newRow("Return") << int(Qt::Key_Return) << false << 13;
    QTest::newRow("Space") << int(Qt::Key_Space) << false << 32;
    // A key the table does not know maps to 0.
    QTest::newRow("unknown") << int(Qt::Key_Launch0) << false << 0;
}

void TestTillSetup::vkCodes()
{
    QFETCH(int, key);
    QFETCH(bool, keypad);
    QFETCH(int, vk);
    QCOMPARE(Hotkeys::vkFromQtKey(key, keypad ? Qt::KeypadModifier : Qt::NoModifier), vk);
    if (vk >= 112 && vk <= 123) {
        const QString name = Hotkeys::functionKeyName(vk);
        // Codes 112 to 123 are F1 to F12 in the rows above. Only 116 (F5) and up get a name.
        QCOMPARE(name.isEmpty(), vk < 116);  // F5..F12 only
        if (!name.isEmpty())
            QCOMPARE(name, QStringLiteral("F%1").arg(vk - 111));
    }
}

void TestTillSetup::vkRoundTrip()
{
    // Every code the table knows leads to a key that gives the code back.
    int known = 0;
    // Every code from 1 to 255 is tried. qtKeyFromVk returns false for codes it has no key for,
    // and those are skipped.
    for (int vk = 1; vk < 256; ++vk) {
        int key = 0;
        bool keypad = false;
        if (!Hotkeys::qtKeyFromVk(vk, &key, &keypad))
            continue;
        ++known;
        // Each known code must come back from its key and keypad flag, so no two codes may share
        // the same pair.
        QCOMPARE(Hotkeys::vkFromQtKey(key, keypad ? Qt::KeypadModifier : Qt::NoModifier), vk);
    }
    QVERIFY(known > 100);
    // NoKey equals 255, as codeText and iniValues together show, and has no key.
    QVERIFY(!Hotkeys::qtKeyFromVk(Hotkeys::NoKey, nullptr, nullptr));
}

void TestTillSetup::codeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::newRow("number") << QStringLiteral("109") << 109;
    // Surrounding blanks are ignored.
    QTest::newRow("blanks") << QStringLiteral(" 107 ") << 107;
    QTest::newRow("letters") << QStringLiteral("abc") << 255;
    QTest::newRow("empty") << QString() << 255;
    // A key name is not read as a code. Only digits count, and anything else gives 255.
    QTest::newRow("key name") << QStringLiteral("F9") << 255;
}

void TestTillSetup::codeText()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    QCOMPARE(Hotkeys::codeFromText(text), code);
}

void TestTillSetup::sendStatus_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << QStringLiteral("发送成功");
    // Known result codes add a reason after the code.
    QTest::newRow("7061") << 7061 << QStringLiteral("发送返回状态码：7061,部分号码或全部号码群发被拒绝");
    QTest::newRow("7001") << 7001 << QStringLiteral("发送返回状态码：7001,数据校验错误");
    QTest::newRow("-2") << -2 << QStringLiteral("发送返回状态码：-2,号码为空或发送内容为空");
    // An unknown code is shown with no reason.
    QTest::newRow("other") << -3 << QStringLiteral("发送返回状态码：-3");
}

void TestTillSetup::sendStatus()
{
    QFETCH(int, result);
    QFETCH(QString, text);
    QCOMPARE(SmsNotice::statusText(result), text);
}

void TestTillSetup::tillSms()
{
    TestShop shop;
    auto fake = std::make_unique<FakeGateway>();
    // TillSms owns the gateway after the move. gw is kept to set results and read the recorded
    // calls, and it is valid only while sms lives, hence the inner block.
    FakeGateway *gw = fake.get();
    {
        TillSms sms(std::move(fake));
        // A non-zero init result makes login fail and leaves the till offline.
        gw->initResult = 1001;
        QVERIFY(!sms.login(QStringLiteral("127.0.0.1:9900"), QStringLiteral("shop"), QStringLiteral("pw")));
        QVERIFY(!sms.online());
        // Since login failed, this logout must not reach the gateway. The call list below holds
        // only one logout.
        sms.logout();  // not logged in: no logout call
        gw->initResult = 0;
        QVERIFY(sms.login(QStringLiteral("127.0.0.1:9900"), QStringLiteral("shop"), QStringLiteral("pw")));
        gw->sendResult = 7061;
        const QString path = shop.file(QStringLiteral("dxinfo.txt"));
        // sendMsg returns the status text for the gateway's result and also writes it to the given
        // file.
        QCOMPARE(sms.sendMsg(QStringLiteral("13800138000"), QStringLiteral("通知"), path),
                 QStringLiteral("发送返回状态码：7061,部分号码或全部号码群发被拒绝"));
        QCOMPARE(gw->numbers, QStringLiteral("13800138000"));
        QCOMPARE(gw->text, QStringLiteral("通知"));
        // The file is written in the ANSI code page, so it is read back through fromAnsi.
        QVERIFY(fromAnsi(readFile(path)).contains(QStringLiteral("发送状态：发送返回状态码：7061")));
        sms.logout();
        QVERIFY(!sms.online());
        // Both login attempts call init, then one send, then only the logout made while online.
        QCOMPARE(gw->calls, (QStringList{QStringLiteral("init 127.0.0.1:9900 shop pw"),
                                         QStringLiteral("init 127.0.0.1:9900 shop pw"), QStringLiteral("send 101"),
                                         QStringLiteral("logout")}));
    }
}

void TestTillSetup::integrityDue_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<bool>("due");
    const QDate today(2026, 3, 16);
    // One byte over the every-start limit makes a store count as large.
    const qint64 big = TillStartup::checkEveryStartBytes + 1;
    QTest::newRow("small: every start") << qint64(50000) << today << true;
    // The limit itself still counts as small.
    QTest::newRow("limit: every start") << TillStartup::checkEveryStartBytes << today << true;
    QTest::newRow("large, checked today") << big << today << false;
    QTest::newRow("large, checked yesterday") << big << today.addDays(-1) << true;
    // An invalid date means the store was never checked, so a check is due.
    QTest::newRow("large, never checked") << big << QDate() << true;
}

void TestTillSetup::integrityDue()
{
    QFETCH(qint64, bytes);
    QFETCH(QDate, last);
    QTEST(TillStartup::integrityDue(bytes, last, QDate(2026, 3, 16)), "due");
}

// A store whose later pages are damaged still opens; the quick check at start-up finds it.
void TestTillSetup::damagedStoreIsFound()
{
    TestShop shop;
    const QDate today(2026, 3, 16);
    const QString ini = shop.file(QStringLiteral("checkout.ini"));
    for (int i = 0; i < 400; ++i)
        shop.addGoods(QStringLiteral("69%1").arg(i, 11, 10, QLatin1Char('0')), QString(200, QChar(0x7C73)), i);
    QCOMPARE(TillStartup::checkStore(shop.store(), ini, today), TillStartup::Integrity::Sound);
    // checkStore records a check date in the ini only when the store is large. This store is not,
    // so no file appears.
    QVERIFY2(!QFile::exists(ini), "a small store keeps no date");

    const QString db = shop.file(QStringLiteral("dat.db"));
    QFile f(db);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    QVERIFY(size > 200000);
    // 20000 bytes are overwritten starting 50000 bytes before the end. The start of the file stays
    // intact, so it still opens.
    QVERIFY(f.seek(size - 50000));
    f.write(QByteArray(20000, '\x5a'));
    f.close();
    QString error;
    // A new connection reads the file as it now is on disk.
    auto reopened = Store::open(db, &error);
    QVERIFY2(reopened, qPrintable(error));
    QStringList problems;
    // The damage is reported as Damaged, and the problems list gets the findings.
    QCOMPARE(TillStartup::checkStore(*reopened, ini, today, &problems), TillStartup::Integrity::Damaged);
    QVERIFY(!problems.isEmpty());
}

QTEST_GUILESS_MAIN(TestTillSetup)
#include "tst_tillsetup.moc"
