// The manager's morning: the launcher logs the manager in by typing, the back office
// opens with its navigation bar, and the bar answers the keyboard.
#include "testshop.h"
#include "xsession.h"

#include <QProcess>
#include <QtTest>

class TestBackofficeE2e : public QObject {
    Q_OBJECT
private slots:
    void managerLogsIn();
};

void TestBackofficeE2e::managerLogsIn()
{
    XSession x;
    if (!x.isValid())
        QFAIL("no Xvfb display");
    TestShop shop;
    shop.exec(QStringLiteral("update shop_info set shopid='A-1001'"));
    // The manager logs in most often, so the launcher preselects the manager.
    shop.exec(QStringLiteral("update seller set logintimes=9 where admin=2"));

    QProcess launcher;
    launcher.setProcessEnvironment(x.environment(shop.path()));
    launcher.setProcessChannelMode(QProcess::ForwardedChannels);
    launcher.start(qEnvironmentVariable("ZAZUVI_BIN") + QStringLiteral("/launcher"), {});
    QVERIFY(launcher.waitForStarted(10000));
    const QString login = x.waitForWindow(QStringLiteral("Zazuvi登录"));
    QVERIFY2(!login.isEmpty(), "the login window did not appear");
    x.focus(login);
    QTest::qWait(300);
    x.type({}, {QStringLiteral("Return")});  // from the name to the password
    x.type(QStringLiteral("806"), {QStringLiteral("Return")});
    QVERIFY2(launcher.waitForFinished(15000), "the launcher should end after the login");

    const QString window = x.waitForWindow(QStringLiteral("店铺ID：A-1001"), 30000);
    QVERIFY2(!window.isEmpty(), "the back-office window did not appear");
    const QString pid = x.xdotool({QStringLiteral("getwindowpid"), window}, 3000);
    x.focus(window);
    QTest::qWait(500);
    // The bar has the keyboard: its last item is "关于软件", Return opens it.
    x.type({}, {QStringLiteral("End"), QStringLiteral("Return")});
    const QString about = x.waitForWindow(QStringLiteral("关于软件"), 15000);
    QVERIFY2(!about.isEmpty(), "the navigation bar did not open the About dialog");
    x.focus(about);
    x.type({}, {QStringLiteral("Return")});  // "确定"
    QTRY_VERIFY_WITH_TIMEOUT(
        x.xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral("关于软件")}, 3000)
            .isEmpty(),
        10000);

    if (!pid.isEmpty())
        QProcess::execute(QStringLiteral("kill"), {pid});
    QTest::qWait(300);
}

QTEST_GUILESS_MAIN(TestBackofficeE2e)
#include "tst_backoffice_e2e.moc"
