// The SMS console window, offscreen, against a real smsgw on loopback.
#include "clock.h"
#include "filebytes.h"
#include "gatewayprocess.h"
#include "msgbox.h"
#include "psweditform.h"
#include "sms/msgform.h"
#include "sms/smsconsole.h"
#include "testshop.h"
#include "textfile.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTcpServer>
#include <QTextBlock>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// shop holds 35 tenths: three messages.
const QString AccountsText = u"shop\t806\t35\nrich\tpw\t100000\n"_s;

// Listens on a free loopback port that the system picks, reads its number and returns it. The
// QTcpServer is destroyed on return, which closes the port, so the number names a local port where
// no one answers.
quint16 deadPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// Records every message box; questions get the answer set.
struct Messages {
    // The value every scripted question returns. A test sets it to false to answer No, as
    // recordPage does before its first clear.
    bool answer = true;
    Messages()
    {
        // The lambda captures this and reads answer each time a box appears, so changing answer
        // later affects the next question. The object must also outlive every box shown while the
        // script is installed.
        Msg::setScript([this](const QString &, const QString &) { return answer; });
    }
    // Removing the script here keeps the next test function away from a lambda that points at a
    // destroyed object.
    ~Messages() { Msg::clearScript(); }
    // The tests treat each call as a separate batch. After one take, a later take should hold only
    // the texts shown since then, in the order they were shown.
    QStringList take() { return Msg::takeShown(); }
};

} // namespace

// Qt Test calls init before each test function, and before each data row, and calls cleanup after
// it. So every case gets its own shop, gateway folder, running gateway, message recorder and
// clock.
class TestMsgForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void openingLogsIn_data();
    void openingLogsIn();
    void loginLogoutAndRefusals();
    void numberCheck_data();
    void numberCheck();
    void counters_data();
    void counters();
    void checkContent();
    void sendMixedNumbers();
    void unknownResultIsAFailure();
    void passwordChange_data();
    void passwordChange();
    void memberPage();
    void recordPage();

private:
    std::unique_ptr<TmsgForm> open();
    void storeAccount(const QString &user, const QString &pass);
    void setAddresses(const QString &addresses);
    QString account(const QString &column);

    // Gives the form its store and folder. Also holds the SQL and file helpers that the checks use
    // to inspect the dx table, member table, record file and ini file.
    std::unique_ptr<TestShop> m_shop;
    // Working folder of the gateway, holding accounts.txt and banned.txt. It must outlive m_gw,
    // which is why cleanup releases the process before the folder.
    std::unique_ptr<QTemporaryDir> m_gwDir;
    // The real smsgw process. Its address goes into the shop's ini, and its spool and accounts
    // files are read or broken by some tests.
    std::unique_ptr<GatewayProcess> m_gw;
    // Created after the gateway has started, so only boxes shown by the form under test are
    // recorded.
    std::unique_ptr<Messages> m_msg;
};

void TestMsgForm::init()
{
    m_shop = std::make_unique<TestShop>();
    m_gwDir = std::make_unique<QTemporaryDir>();
    // The rich account holds 100000 tenths. That is why the status bar shows 10000 remaining
    // messages after logging in as rich.
    writeFile(m_gwDir->filePath(u"accounts.txt"_s), AccountsText.toUtf8());
    // The gateway's list of banned words. checkContent expects code 7002 when the message text
    // contains this word.
    writeFile(m_gwDir->filePath(u"banned.txt"_s), "违禁\n");
    m_gw = std::make_unique<GatewayProcess>(m_gwDir->path());
    QVERIFY(m_gw->start());
    // Points the shop's zazuvi.ini at the running gateway. openingLogsIn rewrites it when it needs
    // a dead address first.
    setAddresses(m_gw->address());
    m_msg = std::make_unique<Messages>();
    // Freezes the clock so the send times written to the record file can be compared byte for
    // byte.
    Clock::setFixed(QDateTime(QDate(2026, 3, 14), QTime(9, 5, 7)));
}

void TestMsgForm::cleanup()
{
    // Returns Clock to the system time, so a fixed time cannot leak into the next test function.
    Clock::setSource(nullptr);
    // Reset in reverse order of creation. The message script goes first, then the gateway process,
    // then its folder, then the shop.
    m_msg.reset();
    m_gw.reset();
    m_gwDir.reset();
    m_shop.reset();
}

std::unique_ptr<TmsgForm> TestMsgForm::open()
{
    // The form reads its saved login and the gateway addresses on construction. So storeAccount
    // and setAddresses must be called before open for them to take effect.
    auto form = std::make_unique<TmsgForm>(m_shop->store(), m_shop->path());
    form->show();
    // The keyboard tests need focus. Return moves between fields, Space ticks a row and Esc closes
    // the window. All of these require an active window.
    QApplication::setActiveWindow(form.get());
    if (!QTest::qWaitForWindowActive(form.get()))
        qWarning("the window did not become active");
    return form;
}

void TestMsgForm::storeAccount(const QString &user, const QString &pass)
{
    // dx holds the one saved login. Later checks expect exactly one row after each successful
    // login.
    m_shop->exec(u"insert into dx (user, pass) values (:u, :p)"_s, {{u"u"_s, user}, {u"p"_s, pass}});
}

void TestMsgForm::setAddresses(const QString &addresses)
{
    // Replaces the whole ini with a services section. The sms value may hold several addresses
    // joined by ';'.
    writeFile(m_shop->file(u"zazuvi.ini"_s), "[services]\nsms=" + addresses.toUtf8() + "\n");
}

QString TestMsgForm::account(const QString &column)
{
    // The column name is pasted into the SQL text, so only fixed column names are passed. dx is
    // expected to hold a single row here.
    return m_shop->scalar(u"select "_s + column + u" from dx"_s).toString();
}

// Opening with a stored account logs in without a word. A wrong password fails silently and no
// stored account means no attempt. A dead first address is passed over when opening.
void TestMsgForm::openingLogsIn_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<bool>("deadFirst");  // an address before the gateway that nobody answers
    QTest::addColumn<bool>("loggedIn");
    QTest::newRow("stored account") << u"shop"_s << u"806"_s << false << true;
    QTest::newRow("stored account, second address") << u"shop"_s << u"806"_s << true << true;
    QTest::newRow("wrong password: silent") << u"shop"_s << u"x"_s << false << false;
    QTest::newRow("no account: no login") << QString() << QString() << false << false;
}

void TestMsgForm::openingLogsIn()
{
    QFETCH(QString, user);
    QFETCH(QString, pass);
    QFETCH(bool, deadFirst);
    QFETCH(bool, loggedIn);
    if (!user.isEmpty())
        storeAccount(user, pass);
    if (deadFirst)
        setAddresses(u"127.0.0.1:"_s + QString::number(deadPort()) + u';' + m_gw->address());
    auto form = open();
    QCOMPARE(form->windowTitle(), u"短信群发"_s);
    QCOMPARE(form->UserNameEdt->text(), user);
    QCOMPARE(form->PwdMsk->text(), pass);
    // The window always opens on page 0, the member page.
    QCOMPARE(form->PageControl1->currentIndex(), 0);
    // For the loggedIn rows, the status texts are filled with account shop and 3 remaining, from
    // 35 tenths.
    QCOMPARE(form->loggedIn(), loggedIn);
    QCOMPARE(form->status1->text(), loggedIn ? u"登录状态：已登录"_s : u"登录状态：未登录"_s);
    QCOMPARE(form->status2->text(), loggedIn ? u"账号：shop"_s : u"账号："_s);
    QCOMPARE(form->status3->text(), loggedIn ? u"剩余条数：3"_s : u"剩余条数："_s);
    // Failed logins at opening show no box at all.
    QCOMPARE(m_msg->take(), QStringList());
    if (deadFirst) {
        // "登录" asks the first address alone.
        form->OKbtnClick();
        // The form that logged in through the second address when opening now tries only the dead
        // one. It reports the network-or-password error and drops to logged out.
        QCOMPARE(m_msg->take(), QStringList{u"网络错误或是用户名、密码错误"_s});
        QVERIFY(!form->loggedIn());
        QCOMPARE(form->status1->text(), u"登录状态：未登录"_s);
    }
}

void TestMsgForm::loginLogoutAndRefusals()
{
    auto form = open();
    QVERIFY(!form->loggedIn());
    // Logged out, nothing reaches the gateway.
    form->qryremainBtnClick();
    // Each action is refused while logged out, in this order: balance query, password change, send
    // and content check. The four messages below follow that order.
    form->pswBtnClick();
    form->PageControl1->setCurrentIndex(1);
    form->haomaMemo->setPlainText(u"13800000001"_s);
    form->neirongMemo->setPlainText(u"hello"_s);
    form->sendBtnClick();
    form->chkcontendBtnClick();
    QCOMPARE(m_msg->take(), (QStringList{u"请先登录再查询余额"_s, u"请先登录"_s, u"请先登录，然后再发短信"_s,
                                          u"账号未建立连接"_s}));
    // The result panel never appears for a refused send, so the stack stays on index 0.
    QCOMPARE(form->customStack->currentIndex(), 0);
    // Nothing reaches the gateway's spool, and no record file is started.
    QVERIFY(readFile(m_gw->spool()).isEmpty());
    QVERIFY(!QFile::exists(m_shop->file(u"dxinfo.txt"_s)));

    // Typed like a scanner would: Return moves on, and Return in the password logs in
    // without closing the window.
    form->UserNameEdt->setFocus();
    QTest::keyClicks(form->UserNameEdt, u"rich"_s);
    QTest::keyClick(form->UserNameEdt, Qt::Key_Return);
    // Return in the user field moves focus to the password field instead of submitting.
    QVERIFY(form->PwdMsk->hasFocus());
    QTest::keyClicks(form->PwdMsk, u"bad"_s);
    QTest::keyClick(form->PwdMsk, Qt::Key_Return);
    QCOMPARE(m_msg->take(), QStringList{u"网络错误或是用户名、密码错误"_s});
    QVERIFY(!form->loggedIn());
    // A refused login writes no row to dx.
    QCOMPARE(m_shop->scalar(u"select count(*) from dx"_s).toInt(), 0);  // nothing saved

    form->PwdMsk->clear();
    QTest::keyClicks(form->PwdMsk, u"pw"_s);
    QTest::keyClick(form->PwdMsk, Qt::Key_Return);
    // A good login shows no box. Return in the password field keeps the window open, as the next
    // check shows.
    QCOMPARE(m_msg->take(), QStringList());
    QVERIFY(form->isVisible());
    QVERIFY(form->loggedIn());
    QCOMPARE(form->status1->text(), u"登录状态：已登录"_s);
    QCOMPARE(form->status2->text(), u"账号：rich"_s);
    QCOMPARE(form->status3->text(), u"剩余条数：10000"_s);
    // The accepted pair is saved in dx exactly as typed.
    QCOMPARE(m_shop->scalar(u"select count(*) from dx"_s).toInt(), 1);
    QCOMPARE(account(u"user"_s), u"rich"_s);
    QCOMPARE(account(u"pass"_s), u"pw"_s);

    // Another account replaces the one row.
    form->UserNameEdt->setText(u"shop"_s);
    form->PwdMsk->setText(u"806"_s);
    // Logging in as a second account overwrites the single dx row rather than adding one.
    form->OKbtnClick();
    QCOMPARE(form->status3->text(), u"剩余条数：3"_s);
    QCOMPARE(m_shop->scalar(u"select count(*) from dx"_s).toInt(), 1);
    QCOMPARE(account(u"user"_s), u"shop"_s);

    // Logging out empties all three status texts back to their bare labels.
    form->logoutBtnClick();
    QVERIFY(!form->loggedIn());
    QCOMPARE(form->status1->text(), u"登录状态：未登录"_s);
    QCOMPARE(form->status2->text(), u"账号："_s);
    QCOMPARE(form->status3->text(), u"剩余条数："_s);
    form->qryremainBtnClick();
    QCOMPARE(m_msg->take(), QStringList{u"请先登录再查询余额"_s});

    // Esc closes the window; an open login ends with it.
    form->OKbtnClick();
    // The fields still hold shop and 806 from above, so the button logs in again.
    QVERIFY(form->loggedIn());
    QTest::keyClick(form.get(), Qt::Key_Escape);
    QVERIFY(!form->isVisible());
    // Closing the window also ends the login.
    QVERIFY(!form->loggedIn());
}

// A number passes when it is eleven digits starting 13 or 17. badLine is the 0-based line that
// gets selected.
void TestMsgForm::numberCheck_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("badLine");  // -1: none
    // The trailing newline leaves an empty last line, and that line is not reported. An empty line
    // between numbers is reported, as the blank-line row shows.
    QTest::newRow("13 and 17 pass") << u"13800000001\n17012345678\n"_s << u"检查完成，所有手机号合法"_s << -1;
    QTest::newRow("12 fails") << u"13800000001\n12012345678"_s << u"发现非法手机号:12012345678"_s << 1;
    QTest::newRow("ten digits fail") << u"1380000000\n13800000001"_s << u"发现非法手机号:1380000000"_s << 0;
    QTest::newRow("a letter fails") << u"13800000001\n17000000002\n1380000000a"_s << u"发现非法手机号:1380000000a"_s
                                    << 2;
    QTest::newRow("a blank line fails") << u"13800000001\n\n13800000002"_s << u"发现非法手机号:"_s << 1;
    QTest::newRow("a leading 0 fails") << u"01380000000"_s << u"发现非法手机号:01380000000"_s << 0;
    // Input holding only blanks and line breaks counts as no numbers and gets the prompt instead.
    QTest::newRow("nothing") << u" \n "_s << u"请输入手机号"_s << -1;
}

void TestMsgForm::numberCheck()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(int, badLine);
    auto form = open();
    form->PageControl1->setCurrentIndex(1);
    form->haomaMemo->setFocus();
    // Typed key by key: Return starts the next line.
    const QStringList lines = typed.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(form->haomaMemo, Qt::Key_Return);
        QTest::keyClicks(form->haomaMemo, lines.at(i));
    }
    QCOMPARE(form->haomaMemo->toPlainText(), typed);
    // Focus is moved away first. The hasFocus check after a failure then proves the check itself
    // puts focus back in the number box.
    form->PageControl1->setFocus();
    form->chkhaomaBtnClick();
    QCOMPARE(m_msg->take(), QStringList{message});
    if (badLine >= 0) {
        QVERIFY(form->haomaMemo->hasFocus());
        const QTextCursor c = form->haomaMemo->textCursor();
        QCOMPARE(c.block().blockNumber(), badLine);
        // The part after ':' in the message is the bad number. For example, "发现非法手机号:12012345678"
        // gives "12012345678". For the blank-line row that part is empty, so the selection is
        // empty too.
        QCOMPARE(c.selectedText(), message.mid(message.indexOf(u':') + 1));
    }
}

// Label5 counts the lines in the number box, with a trailing empty line not counted. Label7 shows
// 60 minus the text length, without clamping at zero.
void TestMsgForm::counters_data()
{
    QTest::addColumn<QString>("numbers");
    QTest::addColumn<QString>("numbersLabel");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("textLabel");
    QTest::newRow("empty") << QString() << u"共:0个手机号"_s << QString() << u"还可以输入60个字"_s;
    QTest::newRow("61 characters") << u"13800000001"_s << u"共:1个手机号"_s << QString(61, u'a')
                                   << u"还可以输入-1个字"_s;
    QTest::newRow("60 characters") << u"1\n2\n3"_s << u"共:3个手机号"_s << QString(60, u'b') << u"还可以输入0个字"_s;
    // The four characters plus a line break that counts as two make 6. 60 minus 6 gives 54.
    QTest::newRow("a line break counts two") << u"1\n2\n"_s << u"共:2个手机号"_s << u"ab\ncd"_s
                                             << u"还可以输入54个字"_s;
}

void TestMsgForm::counters()
{
    QFETCH(QString, numbers);
    QFETCH(QString, numbersLabel);
    QFETCH(QString, text);
    QFETCH(QString, textLabel);
    auto form = open();
    form->PageControl1->setCurrentIndex(1);
    // Setting the text directly is enough to update Label5, so the count follows every text
    // change.
    form->haomaMemo->setPlainText(numbers);
    QCOMPARE(form->Label5->text(), numbersLabel);
    form->neirongMemo->setFocus();
    for (const QChar c : text) {
        if (c == u'\n')
            QTest::keyClick(form->neirongMemo, Qt::Key_Return);
        else
            QTest::keyClick(form->neirongMemo, c.toLatin1());
    }
    QCOMPARE(form->neirongMemo->toPlainText(), text);
    QCOMPARE(form->Label7->text(), textLabel);
}

void TestMsgForm::checkContent()
{
    storeAccount(u"shop"_s, u"806"_s);
    // The content check goes to the gateway, so the test starts logged in with the stored shop
    // account.
    auto form = open();
    QVERIFY(form->loggedIn());
    form->PageControl1->setCurrentIndex(1);
    form->neirongMemo->setPlainText(u" \n "_s);
    form->chkcontendBtnClick();
    // Text made only of blanks is refused before any request, and focus goes to the content box.
    QCOMPARE(m_msg->take(), QStringList{u"请填写短信内容"_s});
    QVERIFY(form->neirongMemo->hasFocus());

    form->neirongMemo->setPlainText(u"本店明天有违禁品特价"_s);
    form->chkcontendBtnClick();
    const QStringList shown = m_msg->take();
    QCOMPARE(shown.size(), 1);
    // The gateway's code and its reason are shown together, as code, then ':', then the reason.
    // The reason names the banned word.
    QVERIFY2(shown.first().startsWith(u"7002:"_s) && shown.first().contains(u"违禁"_s), qPrintable(shown.first()));
    QCOMPARE(form->Label6->text(), u"提示:短信内容不要出现非法字符。"_s);

    form->neirongMemo->setPlainText(u"本店明天特价"_s);
    form->chkcontendBtnClick();
    QCOMPARE(m_msg->take(), QStringList());
    // A clean verdict shows no box and changes Label6 to the valid-content text.
    QCOMPARE(form->Label6->text(), u"短信内容合法"_s);
    // The verdict goes with the text it was given for.
    form->neirongMemo->insertPlainText(u"!"_s);
    // Any edit after a check puts the warning back, so a clean verdict never stays with changed
    // text.
    QCOMPARE(form->Label6->text(), u"提示:短信内容不要出现非法字符。"_s);
}

void TestMsgForm::sendMixedNumbers()
{
    storeAccount(u"rich"_s, u"pw"_s);
    // An older entry of the till stays below the new ones, byte for byte.
    const QByteArray tillEntry = toAnsi(u"发送时间：2026-03-13,20:00:00\r\n发送内容：通知\r\n发送状态：发送成功\r\n"
                                        u"发送成功号码：\r\n13900000000\r\n------------------------------------\r\n"_s);
    writeFile(m_shop->file(u"dxinfo.txt"_s), tillEntry);
    auto form = open();
    QVERIFY(form->loggedIn());
    form->PageControl1->setCurrentIndex(1);
    // Two numbers are mobile numbers and two are not. The send is not stopped by the bad ones.
    // Instead they end up in the failure list, and the gateway answers 7061.
    form->haomaMemo->setPlainText(u"13800000001\n12345\n17000000002\n1380000000a"_s);
    // The content is trimmed at both ends before sending. The inner line break is kept.
    form->neirongMemo->setPlainText(u"  明天到货\n欢迎光临 "_s);
    form->sendBtnClick();
    QCOMPARE(m_msg->take(), QStringList());
    QCOMPARE(form->Status4->text(), u"发送返回状态码：7061,部分号码或全部号码群发被拒绝"_s);
    // The result panel replaces page 0 of customStack after a send.
    QCOMPARE(form->customStack->currentWidget(), form->Panel3);
    QVERIFY(form->Panel3->isVisible());
    QCOMPARE(form->SuccessListMmo->toPlainText(), u"13800000001\n17000000002"_s);
    QCOMPARE(form->FailureListMmo->toPlainText(), u"12345\n1380000000a"_s);
    // Two delivered messages take 10000 down to 9998, and the status bar is refreshed from that.
    QCOMPARE(form->status3->text(), u"剩余条数：9998"_s);
    // The gateway sent the trimmed text to the two mobile numbers.
    const QString spool = QString::fromUtf8(readFile(m_gw->spool()));
    // One spool line per delivered number. The line break in the text is stored as a backslash and
    // 'n', so each entry stays on one line.
    QCOMPARE(spool.count(u'\n'), 2);
    QVERIFY(spool.contains(u"\t13800000001\t明天到货\\n欢迎光临\n"_s));
    QVERIFY(spool.contains(u"\t17000000002\t"_s));

    // Each entry lists the time, account, content, status text, successful numbers and failed
    // numbers, then a dash line, all with CRLF line ends.
    const QString first = u"发送时间：2026-03-14,09:05:07\r\n发送账号：rich\r\n发送内容：明天到货\r\n欢迎光临\r\n"
                          u"发送状态：发送返回状态码：7061,部分号码或全部号码群发被拒绝\r\n"
                          u"发送成功号码：\r\n13800000001\r\n17000000002\r\n"
                          u"发送失败号码：\r\n12345\r\n1380000000a\r\n------------------------------------\r\n"_s;
    // The new entry is written before the older content, which stays unchanged after it.
    QCOMPARE(readFile(m_shop->file(u"dxinfo.txt"_s)), toAnsi(first) + tillEntry);

    // The back button shows page 0 of the stack again and hides the result panel.
    form->backBtnClick();
    QCOMPARE(form->customStack->currentIndex(), 0);
    QVERIFY(!form->Panel3->isVisible());

    // A second send goes on top of the first.
    Clock::advance(61000);
    // The clock moved by 61000 ms, which is 61 seconds. So the second entry is stamped 09:06:08
    // against the first one's 09:05:07.
    form->haomaMemo->setPlainText(u"13800000001"_s);
    form->neirongMemo->setPlainText(u"到了"_s);
    form->sendBtnClick();
    QCOMPARE(form->Status4->text(), u"发送返回状态码：0,发送成功"_s);
    const QString second = u"发送时间：2026-03-14,09:06:08\r\n发送账号：rich\r\n发送内容：到了\r\n"
                           u"发送状态：发送返回状态码：0,发送成功\r\n发送成功号码：\r\n13800000001\r\n"
                           u"发送失败号码：\r\n\r\n------------------------------------\r\n"_s;
    QCOMPARE(readFile(m_shop->file(u"dxinfo.txt"_s)), toAnsi(second + first) + tillEntry);

    // The record page shows it all.
    form->PageControl1->setCurrentIndex(2);
    // The record page shows the file decoded from ANSI with the carriage returns removed, newest
    // entry first.
    QCOMPARE(form->Memo1->toPlainText(), QString(second + first + fromAnsi(tillEntry)).remove(u'\r'));
}

void TestMsgForm::unknownResultIsAFailure()
{
    storeAccount(u"shop"_s, u"806"_s);
    auto form = open();
    form->PageControl1->setCurrentIndex(1);
    // Content is filled before the numbers; the order of the two boxes does not matter to the
    // send.
    form->neirongMemo->setPlainText(u"到货"_s);
    form->haomaMemo->setPlainText(u"13800000001"_s);
    form->sendBtnClick();
    QCOMPARE(form->Status4->text(), u"发送返回状态码：0,发送成功"_s);
    // One message sent from the 3 that 35 tenths allow leaves 2.
    QCOMPARE(form->status3->text(), u"剩余条数：2"_s);
    form->backBtnClick();
    // Three numbers with room for two: the gateway refuses them all (7071).
    form->haomaMemo->setPlainText(u"13800000001\n13800000002\n13800000003"_s);
    form->sendBtnClick();
    // A code other than 0 or 7061 is shown with the failure text. Every number then goes to the
    // failure list and nothing is charged.
    QCOMPARE(form->Status4->text(), u"发送返回状态码：7071,发送失败"_s);
    QCOMPARE(form->SuccessListMmo->toPlainText(), QString());
    QCOMPARE(form->FailureListMmo->toPlainText(), u"13800000001\n13800000002\n13800000003"_s);
    QCOMPARE(form->status3->text(), u"剩余条数：2"_s);
    const QString record = fromAnsi(readFile(m_shop->file(u"dxinfo.txt"_s)));
    // The failed send still writes a full entry to the record, at the same frozen time.
    QVERIFY2(record.startsWith(u"发送时间：2026-03-14,09:05:07\r\n发送账号：shop\r\n发送内容：到货\r\n"
                               u"发送状态：发送返回状态码：7071,发送失败\r\n"_s),
             qPrintable(record));

    // The gateway gone: the failure is said the same way.
    m_gw->stop();
    // The form still thinks it is logged in, so the send goes ahead and meets the stopped gateway.
    form->backBtnClick();
    form->sendBtnClick();
    const QStringList shown = m_msg->take();
    QCOMPARE(shown.size(), 1);  // the content check could not reach the gateway
    // -3 is the code the form gives for an unreachable gateway. It appears once in a box from the
    // content check, then again in the status text.
    QVERIFY2(shown.first().startsWith(u"-3:"_s), qPrintable(shown.first()));
    QCOMPARE(form->Status4->text(), u"发送返回状态码：-3,发送失败"_s);
    // Each of the three sends wrote one entry, including the one that never reached the gateway.
    QCOMPARE(fromAnsi(readFile(m_shop->file(u"dxinfo.txt"_s))).count(u"------------------------------------"_s), 3);
}

void TestMsgForm::passwordChange_data()
{
    // Besides success, the cases are a stopped gateway and a gateway whose accounts file cannot be
    // replaced.
    QTest::addColumn<QString>("failure");  // "": the gateway takes it
    QTest::newRow("taken") << QString();
    QTest::newRow("gateway gone") << u"gone"_s;
    QTest::newRow("gateway cannot save") << u"unwritable"_s;
}

void TestMsgForm::passwordChange()
{
    QFETCH(QString, failure);
    storeAccount(u"shop"_s, u"806"_s);
    auto form = open();
    QVERIFY(form->loggedIn());
    if (failure == u"gone"_s)
        m_gw->stop();
    if (failure == u"unwritable"_s) {
        // A folder where the accounts file was: the gateway cannot replace it (9001).
        QVERIFY(QFile::remove(m_gw->accounts()));
        QVERIFY(QDir().mkdir(m_gw->accounts()));
    }

    bool dialogSeen = false;
    // pswBtnClick shows a modal dialog and runs its own event loop. So the dialog is filled in by
    // a zero-delay timer that fires inside that loop. A failed QVERIFY in the lambda only leaves
    // the lambda, so dialogSeen is what the test checks afterwards.
    QTimer::singleShot(0, this, [&] {
        auto *d = qobject_cast<TpsweditForm *>(QApplication::activeModalWidget());
        QVERIFY(d);
        dialogSeen = true;
        QCOMPARE(d->windowTitle(), u"修改密码"_s);
        // The dialog is handed the password currently logged in with, in oldpsw.
        QCOMPARE(d->oldpsw, u"806"_s);
        d->Edit1->setText(u"806"_s);
        d->Edit2->setText(u"n3w"_s);
        d->Edit3->setText(u"n3w"_s);
        d->confirmClick();
    });
    form->pswBtnClick();
    // pswBtnClick returns only after the dialog has been confirmed and closed.
    QVERIFY(dialogSeen);
    const QStringList shown = m_msg->take();
    QCOMPARE(shown.size(), 1);
    if (failure.isEmpty()) {
        QCOMPARE(shown.first(), u"密码修改成功"_s);
        // A change the gateway accepts is saved to dx and written into the password field.
        QCOMPARE(account(u"pass"_s), u"n3w"_s);
        QCOMPARE(form->PwdMsk->text(), u"n3w"_s);
        // The gateway knows the new one.
        form->logoutBtnClick();
        // Logging back in with the field's new password proves the gateway itself stored it.
        form->OKbtnClick();
        QVERIFY(form->loggedIn());
        QCOMPARE(account(u"pass"_s), u"n3w"_s);
    } else {
        QVERIFY2(shown.first().startsWith(u"修改密码失败，返回状态码："_s), qPrintable(shown.first()));
        // On failure, neither dx nor the password field changes. The message carries the returned
        // code.
        QCOMPARE(account(u"pass"_s), u"806"_s);
        QCOMPARE(form->PwdMsk->text(), u"806"_s);
    }

    // Left with "退出": nothing changes and nothing is said.
    if (failure.isEmpty()) {
        QTimer::singleShot(0, this, [] {
            auto *d = qobject_cast<TpsweditForm *>(QApplication::activeModalWidget());
            QVERIFY(d);
            // The exit button closes the dialog without a request or a box.
            d->exitBtn->click();
        });
        form->pswBtnClick();
        QCOMPARE(m_msg->take(), QStringList());
        QCOMPARE(account(u"pass"_s), u"n3w"_s);
    }
}

void TestMsgForm::memberPage()
{
    const QString insert = u"insert into member (card_id, name, tel, birthday, mtype, discount, buy_times, addup, "
                           u"exchange, balance, remark, status) values (:c, :n, :t, '1990-05-01', '金卡', 95, 3, "
                           u":a, :x, :b, '', :s)"_s;
    // Inserts one member with a fixed name, birthday, type, discount and buy count. Only card,
    // phone, amounts and status vary.
    auto add = [&](const char *card, const char *tel, double addup, double exchange, double balance, int status) {
        m_shop->exec(insert, {{u"c"_s, QString::fromUtf8(card)}, {u"n"_s, u"张三"_s}, {u"t"_s, QString::fromUtf8(tel)},
                              {u"a"_s, addup}, {u"x"_s, exchange}, {u"b"_s, balance}, {u"s"_s, status}});
    };
    add("A01", "13800000001", 120.5, 20, 12.5, -1);
    add("A02", "0571-8888888", 0, 0, 0, -1);   // a landline
    add("A03", "13800000003", 0, 0, 0, 0);     // card no longer valid
    add("A04", "17000000004", 0.4, 0, 0, -1);
    add("A05", "1380000000", 0, 0, 0, -1);     // ten characters
    auto form = open();
    // Of the five members, only the two with status -1 and an eleven-digit mobile number are
    // listed.
    QCOMPARE(form->memListView->rowCount(), 2);
    QCOMPARE(form->memListView->columnCount(), 10);
    QStringList row;
    for (int c = 0; c < 10; ++c)
        row << form->memListView->item(0, c)->text();
    // The balance 12.5 appears as ￥12.50. The empty remark gives the empty last column.
    QCOMPARE(row, (QStringList{u"A01"_s, u"张三"_s, u"13800000001"_s, u"101"_s, u"￥12.50"_s, u"1990-05-01"_s,
                               u"金卡"_s, u"95"_s, u"3"_s, QString()}));
    QCOMPARE(form->memListView->item(1, 0)->text(), u"A04"_s);
    // Rows start unticked, so the count reads 0.
    QCOMPARE(form->infoLabel->text(), u"共:0"_s);

    // Nothing ticked: the numbers already typed stay.
    form->PageControl1->setCurrentIndex(1);
    form->haomaMemo->setPlainText(u"13900000009"_s);
    form->PageControl1->setCurrentIndex(0);
    form->memSendBtnClick();
    // Sending with no ticks refuses. It leaves the number box and the current page as they were.
    QCOMPARE(m_msg->take(), QStringList{u"请先勾选要发送短信的会员"_s});
    QCOMPARE(form->haomaMemo->toPlainText(), u"13900000009"_s);
    QCOMPARE(form->PageControl1->currentIndex(), 0);

    QTest::mouseClick(form->checkall, Qt::LeftButton);
    // checkall ticks every listed row, and a second click clears every tick.
    QVERIFY(form->checkall->isChecked());
    QCOMPARE(form->infoLabel->text(), u"共:2"_s);
    QTest::mouseClick(form->checkall, Qt::LeftButton);
    QCOMPARE(form->infoLabel->text(), u"共:0"_s);
    for (int r = 0; r < 2; ++r)
        QCOMPARE(form->memListView->item(r, 0)->checkState(), Qt::Unchecked);

    // A tick of its own (space on the current row) recounts.
    form->memListView->setFocus();
    // Space on the current cell toggles the tick in column 0, and the count follows the single
    // changed row.
    form->memListView->setCurrentCell(1, 0);
    QTest::keyClick(form->memListView, Qt::Key_Space);
    QCOMPARE(form->memListView->item(1, 0)->checkState(), Qt::Checked);
    QCOMPARE(form->infoLabel->text(), u"共:1"_s);

    form->memSendBtnClick();
    // Sending with ticks switches to the send page. The ticked numbers replace whatever the number
    // box held.
    QCOMPARE(form->PageControl1->currentIndex(), 1);
    QCOMPARE(form->haomaMemo->toPlainText(), u"17000000004"_s);
    QCOMPARE(form->Label5->text(), u"共:1个手机号"_s);
    QTest::mouseClick(form->checkall, Qt::LeftButton);
    form->memSendBtnClick();
    // With both ticked, the numbers go in list order, one per line.
    QCOMPARE(form->haomaMemo->toPlainText(), u"13800000001\n17000000004"_s);
}

void TestMsgForm::recordPage()
{
    auto form = open();
    const QString path = m_shop->file(u"dxinfo.txt"_s);
    // No record yet: an empty page, no error.
    form->PageControl1->setCurrentIndex(2);
    // A missing record file gives an empty page and no box.
    QCOMPARE(m_msg->take(), QStringList());
    QCOMPARE(form->Memo1->toPlainText(), QString());

    writeFile(path, toAnsi(u"发送时间：2026-03-13,20:00:00\r\n"_s));
    form->refreshBtnClick();
    // Refresh reads the file again, decoded from ANSI, with its CRLF shown as a plain line break.
    QCOMPARE(form->Memo1->toPlainText(), u"发送时间：2026-03-13,20:00:00\n"_s);

    // "清除" asks first; No keeps the record.
    m_msg->answer = false;
    form->clearBtnClick();
    // Clear always asks first. Answering No leaves both the page and the file untouched.
    QCOMPARE(m_msg->take(), QStringList{u"确定要清除全部发送记录吗？"_s});
    QVERIFY(!form->Memo1->toPlainText().isEmpty());
    QVERIFY(!readFile(path).isEmpty());
    m_msg->answer = true;
    form->clearBtnClick();
    QCOMPARE(m_msg->take(), QStringList{u"确定要清除全部发送记录吗？"_s});
    QCOMPARE(form->Memo1->toPlainText(), QString());
    QVERIFY(QFile::exists(path));
    // Answering Yes empties the page and truncates the file to zero bytes, but does not delete it.
    QCOMPARE(readFile(path), QByteArray());

    // A record that cannot be read says why.
    QVERIFY(QFile::remove(path));
    // A directory under the record's name makes the read fail.
    QVERIFY(QDir().mkdir(path));
    form->refreshBtnClick();
    const QStringList shown = m_msg->take();
    QCOMPARE(shown.size(), 1);
    // The prefix has nine characters, so a longer text proves a reason follows it.
    QVERIFY2(shown.first().startsWith(u"无法读取发送记录："_s) && shown.first().size() > 9, qPrintable(shown.first()));
}

// QTEST_MAIN creates a QApplication, which the widgets and key events need.
QTEST_MAIN(TestMsgForm)
#include "tst_msgform.moc"
