// The settings page: shop information, settings, the extra receipt text, the viewing
// password, the test receipt on LPT1 and opening output.txt.
#include "access.h"
#include "desktop.h"
#include "msgbox.h"
#include "pages.h"
#include "printcolumns.h"
#include "scramble.h"
#include "settings/settingspage.h"
#include "settings/testreceipt.h"
#include "testshop.h"
#include "textfile.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// While this object lives, every question is answered yes and the messages shown are collected;
// the destructor clears the script so later tests start clean.
struct Messages {
    Messages()
    {
        Msg::setScript([](const QString &, const QString &) { return true; });
    }
    ~Messages() { Msg::clearScript(); }
    // Consecutive calls each expect only their own message, so each take gives only what was shown
    // since the previous one.
    QStringList take() { return Msg::takeShown(); }
};

// Returns the raw bytes, or an empty array when the file cannot be opened, so a missing file
// compares equal to an empty one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opens and every byte is written; callers wrap it in QVERIFY so a failed
// setup stops the test.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void shopInformation();
    void shopInformationFailureShown();
    void settings();
    void viewingPassword();
    void testReceiptBytes();
    void testReceiptPrinted();
    void testReceiptPortMissing();
    void openPrintFile();
};

void TestSettings::shopInformation()
{
    TestShop shop;
    Messages m;
    // The text is stored in the ANSI encoding with a CRLF ending, and the page shows it with the
    // final line break dropped.
    QVERIFY(writeFile(shop.file(u"小票自定义.txt"_s), toAnsi(u"老文本\r\n"_s)));
    const Access access(u"店长"_s, RightsLevel::Full);
    SettingsPage page(PageContext{shop.store(), access, shop.path(), nullptr, u"系统设置"_s});
    // The extra text is read when the page is made.
    QCOMPARE(page.usertxt->toPlainText(), u"老文本"_s);
    // All three shop text fields are capped at 32 characters.
    QCOMPARE(page.DBEdit1->maxLength(), 32);
    QCOMPARE(page.DBEdit4->maxLength(), 32);
    QCOMPARE(page.DBEdit5->maxLength(), 32);

    // An empty shop name is refused with a message before anything is saved.
    page.DBEdit1->clear();
    page.bsSkinButton3->click();
    QCOMPARE(m.take(), QStringList{u"店铺名称没有填写"_s});

    page.DBEdit1->setText(u"小店"_s);
    page.DBEdit4->setText(u"欢迎光临小店"_s);
    page.DBEdit5->setText(u"谢谢惠顾"_s);
    page.usertxt->setPlainText(u"地址：人民路1号\n电话：12345"_s);
    // Saving writes the three fields into shop_info and rewrites 小票自定义.txt in ANSI: each \n
    // becomes \r\n and a final \r\n is added.
    page.bsSkinButton3->click();
    QCOMPARE(m.take(), QStringList{u"保存成功，收银台需要下一次启动才能应用本次改动。"_s});
    QCOMPARE(shop.scalar(u"select shop_name||'|'||print_title||'|'||welcome_str from shop_info"_s).toString(),
             u"小店|欢迎光临小店|谢谢惠顾"_s);
    QCOMPARE(readFile(shop.file(u"小票自定义.txt"_s)), toAnsi(u"地址：人民路1号\r\n电话：12345\r\n"_s));
}

void TestSettings::shopInformationFailureShown()
{
    TestShop shop;
    Messages m;
    const Access access(u"店长"_s, RightsLevel::Full);
    SettingsPage page(PageContext{shop.store(), access, shop.path(), nullptr, u"系统设置"_s});
    // The text file cannot be written where a folder of that name stands.
    QVERIFY(QDir(shop.path()).mkdir(u"小票自定义.txt"_s));
    page.DBEdit1->setText(u"新店名"_s);
    page.bsSkinButton3->click();
    const QStringList shown = m.take();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().startsWith(u"保存失败"_s), qPrintable(shown.first()));
    QVERIFY(shop.scalar(u"select shop_name from shop_info"_s).toString() != u"新店名"_s);
}

void TestSettings::settings()
{
    TestShop shop;
    Messages m;
    const Access access(u"店长"_s, RightsLevel::Full);
    SettingsPage page(PageContext{shop.store(), access, shop.path(), nullptr, u"系统设置"_s});
    // The spin box steps by 5 and DBEdit6 accepts nothing below 1.
    QCOMPARE(page.bsSkinDBSpinEdit1->singleStep(), 5);
    QCOMPARE(page.DBEdit6->minimum(), 1);
    page.lowWarningEdit->setValue(3);
    page.DBEdit6->setValue(10);
    page.bsSkinDBSpinEdit1->setValue(70);
    page.fukucunChk->setChecked(true);
    page.runchk->setChecked(true);
    // bsSkinSpeedButton12 saves the settings. Ticked boxes are stored as -1 and numbers as set,
    // and bsSkinDBSpinEdit1 goes into shop_info.discount, not the setting table.
    page.bsSkinSpeedButton12->click();
    QCOMPARE(m.take(), QStringList{u"保存成功"_s});
    QCOMPARE(shop.scalar(u"select low_warning||'|'||add_rate||'|'||zeromsg||'|'||autorun from setting"_s).toString(),
             u"3|10|-1|-1"_s);
    QCOMPARE(shop.scalar(u"select discount from shop_info"_s).toInt(), 70);
    // Another page made later reads what was stored.
    SettingsPage again(PageContext{shop.store(), access, shop.path(), nullptr, u"系统设置"_s});
    QCOMPARE(again.DBEdit6->value(), 10);
    QVERIFY(again.fukucunChk->isChecked() && again.runchk->isChecked());
}

void TestSettings::viewingPassword()
{
    TestShop shop;
    Messages m;
    // With needpsw 0 and the password stored in ShowStr form, the page is shown and pageShown
    // called. The field is then hidden but holds the plain 123, capped at 15 characters.
    shop.exec(u"update shop_info set needpsw=0, viewpsw=:p"_s, {{u"p"_s, ShowStr(u"123"_s)}});
    const Access access(u"店长"_s, RightsLevel::Full);
    SettingsPage page(PageContext{shop.store(), access, shop.path(), nullptr, u"系统设置"_s});
    page.show();
    page.pageShown();
    QVERIFY(!page.ViewpswEdit->isVisible());
    QCOMPARE(page.ViewpswEdit->text(), u"123"_s);
    QCOMPARE(page.ViewpswEdit->maxLength(), 15);
    // Ticking the box shows the field. Saving then stores needpsw as -1 and the new password in
    // ShowStr form.
    page.viewneedpswChk->click();
    QVERIFY(page.ViewpswEdit->isVisible());
    page.ViewpswEdit->setText(u"9a"_s);
    page.bsSkinSpeedButton12->click();
    QCOMPARE(m.take(), QStringList{u"保存成功"_s});
    QCOMPARE(shop.scalar(u"select needpsw from shop_info"_s).toInt(), -1);
    QCOMPARE(shop.scalar(u"select viewpsw from shop_info"_s).toString(), ShowStr(u"9a"_s));
    // Unticking hides the field but keeps the password.
    page.viewneedpswChk->click();
    QVERIFY(!page.ViewpswEdit->isVisible());
    page.bsSkinSpeedButton12->click();
    QCOMPARE(m.take(), QStringList{u"保存成功"_s});
    QCOMPARE(shop.scalar(u"select needpsw from shop_info"_s).toInt(), 0);
    QCOMPARE(shop.scalar(u"select viewpsw from shop_info"_s).toString(), ShowStr(u"9a"_s));
    // Characters the scrambling would merge are refused; nothing is stored.
    page.viewneedpswChk->click();
    // The refusal blocks the whole save: needpsw stays 0 even though the box is ticked again.
    page.ViewpswEdit->setText(u"口令"_s);
    page.bsSkinSpeedButton12->click();
    QCOMPARE(m.take(), QStringList{u"密码只能使用英文字母、数字和符号，不能含有汉字或全角字符，请重新输入。"_s});
    QCOMPARE(shop.scalar(u"select needpsw from shop_info"_s).toInt(), 0);
    QCOMPARE(shop.scalar(u"select viewpsw from shop_info"_s).toString(), ShowStr(u"9a"_s));
}

void TestSettings::testReceiptBytes()
{
    // A fixed cashier and time make the receipt the same on every run.
    const QByteArray bytes = TestReceipt::bytes(u"abc"_s, QDateTime(QDate(2026, 3, 5), QTime(8, 7, 6)));
    // Widths in printer columns: the title, "%-6s" and the "￥" amounts count a Chinese
    // character (and "￥") as two.
    const QString expected = u"            购物清单\r\n"
                             "--------------------------------\r\n"
                             "收银员:abc   单号:10000000000000\r\n"
                             "日期:2026-03-05   时间:08:07:06\r\n"
                             "--------------------------------\r\n"
                             "商品名称        数量  单价  金额\r\n"
                             "测试打印           1  1.00  1.00\r\n"
                             "测试打印2          2 10.00 20.00\r\n"
                             "--------------------------------\r\n"
                             "合计:  ￥21.00\r\n"
                             "实收:        0   会员卡:        \r\n"
                             "现金:   ￥0.00   找补:     0.00\r\n"
                             " \r\n"_s;
    // Everything but the last seven bytes must match the expected text, both decoded and as ANSI
    // bytes. The byte check catches an encoding difference that decoding alone could hide.
    QCOMPARE(fromAnsi(bytes.left(bytes.size() - 7)), expected);
    QCOMPARE(bytes.left(bytes.size() - 7), toAnsi(expected));
    // The receipt always ends with this fixed seven-byte tail after the text.
    QCOMPARE(bytes.right(7), QByteArray("\x1b\x70\x00\x3c\xff\r\n", 7));

    // A two-character Chinese cashier name takes 4 columns where abc takes 3, so the gap before 单号
    // shrinks from three spaces to two. Every line of the receipt stays within 32 columns.
    const QString chinese = fromAnsi(TestReceipt::bytes(u"张三"_s, QDateTime(QDate(2026, 3, 5), QTime(8, 7, 6))));
    QVERIFY(chinese.contains(u"\r\n收银员:张三  单号:10000000000000\r\n"_s));
    for (const QString &line : chinese.split(u"\r\n"_s))
        QVERIFY2(PrintColumns::width(line) <= 32, qPrintable(line));
}

void TestSettings::testReceiptPrinted()
{
    TestShop shop;
    Messages m;
    // LPT1 in zazuvi.ini names an empty file in the shop folder, and LPT2 names a path that does
    // not exist.
    const QString port = shop.file(u"lpt1.prn"_s);
    QVERIFY(writeFile(port, {}));
    QVERIFY(writeFile(shop.file(u"zazuvi.ini"_s), "[ports]\nLPT1=" + QFile::encodeName(port) + "\nLPT2=/nonexistent\n"));
    const Access access(u"abc"_s, RightsLevel::Full);
    SettingsPage page(PageContext{shop.store(), access, shop.path(), nullptr, u"系统设置"_s});
    // Printing shows no message, writes the receipt to output.txt, and sends the same bytes to the
    // file LPT1 names.
    page.printTestBtn->click();
    QCOMPARE(m.take(), QStringList());
    const QByteArray out = readFile(shop.file(u"output.txt"_s));
    QVERIFY(fromAnsi(out).contains(u"收银员:abc   单号:10000000000000\r\n"_s));
    QVERIFY(out.endsWith(QByteArray("\x1b\x70\x00\x3c\xff\r\n", 7)));
    QCOMPARE(readFile(port), out);
}

void TestSettings::testReceiptPortMissing()
{
    TestShop shop;
    Messages m;
    // LPT1 names a path inside a missing folder. The page shows the printer error, yet output.txt
    // is still written.
    QVERIFY(writeFile(shop.file(u"zazuvi.ini"_s), "[ports]\nLPT1=" + QFile::encodeName(shop.file(u"no/such/lp0"_s)) + "\n"));
    const Access access(u"abc"_s, RightsLevel::Full);
    SettingsPage page(PageContext{shop.store(), access, shop.path(), nullptr, u"系统设置"_s});
    page.printTestBtn->click();
    QCOMPARE(m.take(), QStringList{u"错误：打印机未连接好！"_s});
    QVERIFY(QFile::exists(shop.file(u"output.txt"_s)));
}

void TestSettings::openPrintFile()
{
    TestShop shop;
    Messages m;
    QList<QUrl> opened;
    // The opener hook records each URL instead of opening it and reports success.
    Desktop::setOpener([&opened](const QUrl &u) {
        opened << u;
        return true;
    });
    const Access access(u"abc"_s, RightsLevel::Full);
    SettingsPage page(PageContext{shop.store(), access, shop.path(), nullptr, u"系统设置"_s});
    // Without output.txt, a message is shown and nothing is opened.
    page.openPrintFileBtn->click();
    QCOMPARE(m.take(), QStringList{u"还没有打印文件 output.txt，请先打印一张小票。"_s});
    QVERIFY(opened.isEmpty());
    QVERIFY(writeFile(shop.file(u"output.txt"_s), "x\r\n"));
    // Once the file exists, one click opens its local-file URL exactly once and shows no message.
    page.openPrintFileBtn->click();
    QCOMPARE(m.take(), QStringList());
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(shop.file(u"output.txt"_s))});
    // Resetting the opener keeps the recording hook out of later tests.
    Desktop::setOpener(nullptr);
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
