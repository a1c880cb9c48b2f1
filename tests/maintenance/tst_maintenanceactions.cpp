// The maintenance buttons as the settings page wires them: the file dialogs (replaced
// here), questions and messages, the initialisation box and the autostart check box.

#include "access.h"
#include "clock.h"
#include "maintenance.h"
#include "maintenanceactions.h"
#include "msgbox.h"
#include "settings/settingspage.h"
#include "testshop.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// Around each slot, init fixes the clock at 10:00 on 2026-03-14, so dated backup names are
// predictable. It also scripts every message box.
class TestMaintenanceActions : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        Clock::setFixed(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
        m_yes = true;
        m_questions.clear();
        // Each box is answered with m_yes. Only questions are recorded in m_questions, while
        // Msg::takeShown returns all shown texts, questions included.
        Msg::setScript([this](const QString &kind, const QString &text) {
            if (kind == u"question"_s)
                m_questions << text;
            return m_yes;
        });
    }
    void cleanup()
    {
        // Gives the clock its normal source back and drops the script, so the next test starts
        // from init's settings.
        Clock::setSource(nullptr);
        Msg::clearScript();
    }

    void backupAndRestore();
    void cancelledDialogsDoNothing();
    void restoreRefused();
    void initialiseFromBox();
    void autorunCheckBox();
    void settingsPageButtons();

private:
    // The answer every message box gets. Tests set it to false to answer No.
    bool m_yes = true;
    QStringList m_questions;
};

// The choosers return a file only for the expected dialog title. A wrong title yields an empty
// name, which acts as a cancel. Each successful action emits refreshPage once, and the busy cursor
// must be gone at the end.
void TestMaintenanceActions::backupAndRestore()
{
    TestShop shop;
    shop.addGoods(u"1"_s, u"茶"_s, 5);
    QWidget page;
    MaintenanceActions actions(shop.store(), shop.path(), &page);
    QSignalSpy refreshed(&actions, &MaintenanceActions::refreshPage);
    QString folderOffered;
    const QString file = shop.path() + u"数据库备份/手工.nBAK"_s;
    actions.setSaveChooser([&](QWidget *, const QString &title, const QString &folder) {
        folderOffered = folder;
        return title == u"数据库备份"_s ? file : QString();
    });
    actions.backup();
    QCOMPARE(Msg::takeShown(), QStringList{u"数据库备份成功！"_s});
    // The save dialog opens in the backup folder, which the action creates when it is missing.
    QCOMPARE(folderOffered, Maintenance::backupFolder(shop.path()));  // made when missing
    QVERIFY(Maintenance::checkBackup(file));
    QCOMPARE(refreshed.count(), 1);

    shop.exec(u"update goods set name='咖啡'"_s);
    actions.setOpenChooser([&](QWidget *, const QString &title, const QString &) {
        return title == u"打开备份文件"_s ? file : QString();
    });
    actions.restore();
    // The restore asks exactly one question, its warning, before anything is replaced.
    QCOMPARE(m_questions, QStringList{Maintenance::restoreQuestion()});
    QCOMPARE(Msg::takeShown().last(), u"数据库恢复成功！"_s);
    QCOMPARE(shop.scalar(u"select name from goods"_s).toString(), u"茶"_s);
    QCOMPARE(refreshed.count(), 2);
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

// An empty name from a chooser cancels with no message and no refresh. A No to the restore warning
// skips the open dialog entirely. The only texts shown are the two restore questions.
void TestMaintenanceActions::cancelledDialogsDoNothing()
{
    TestShop shop;
    QWidget page;
    MaintenanceActions actions(shop.store(), shop.path(), &page);
    QSignalSpy refreshed(&actions, &MaintenanceActions::refreshPage);
    bool asked = false;
    actions.setSaveChooser([](QWidget *, const QString &, const QString &) { return QString(); });
    actions.setOpenChooser([&asked](QWidget *, const QString &, const QString &) {
        asked = true;
        return QString();
    });
    actions.backup();
    m_yes = false;  // "No" to the restore's warning: no file dialog
    actions.restore();
    QVERIFY(!asked);
    m_yes = true;
    actions.restore();
    QVERIFY(asked);
    QCOMPARE(Msg::takeShown(), (QStringList{Maintenance::restoreQuestion(), Maintenance::restoreQuestion()}));
    QCOMPARE(refreshed.count(), 0);
}

// 4096 bytes of junk are offered as the backup. The shown text only has to start with the refusal
// message, and the goods must be unchanged.
void TestMaintenanceActions::restoreRefused()
{
    TestShop shop;
    shop.addGoods(u"1"_s, u"茶"_s, 5);
    QWidget page;
    MaintenanceActions actions(shop.store(), shop.path(), &page);
    const QString junk = shop.file(u"junk.nBAK"_s);
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'z'));
    f.close();
    actions.setOpenChooser([&](QWidget *, const QString &, const QString &) { return junk; });
    actions.restore();
    const QStringList shown = Msg::takeShown();
    QVERIFY(shown.last().startsWith(u"恢复出错，请重新尝试操作！"_s));
    QCOMPARE(shop.scalar(u"select name from goods"_s).toString(), u"茶"_s);
}

// The box stays hidden until toggled. It then shows six unchecked boxes in a fixed order, where
// index 3 is members. Answering No clears nothing and writes no dated copy. Answering Yes shows
// the question, one message per cleared group and a closing message, then hides the box.
void TestMaintenanceActions::initialiseFromBox()
{
    TestShop shop;
    shop.addGoods(u"1"_s, u"茶"_s, 5);
    shop.exec(u"insert into member(card_id) values('M1')"_s);
    QWidget page;
    MaintenanceActions actions(shop.store(), shop.path(), &page);
    InitBox *box = actions.initBox();
    QVERIFY(box->isHidden());
    actions.toggleInitBox();
    QVERIFY(!box->isHidden());
    QCOMPARE(box->boxes.size(), 6);
    QStringList captions;
    for (QCheckBox *c : box->boxes) {
        captions << c->text();
        QVERIFY(!c->isChecked());
    }
    QCOMPARE(captions, (QStringList{u"清空销售数据"_s, u"清空商品数据"_s, u"清空商品类别"_s, u"清空会员数据"_s,
                                    u"清空库存异动"_s, u"清空折扣设置"_s}));
    box->boxes.at(3)->setChecked(true);

    m_yes = false;  // asked first: No leaves everything
    box->startBtn->click();
    QCOMPARE(shop.scalar(u"select count(*) from member"_s).toInt(), 1);
    QVERIFY(!QFileInfo::exists(Maintenance::initBackupFile(shop.path(), QDate(2026, 3, 14))));
    // Drains the question from the No round, so the next comparison sees only the Yes round.
    Msg::takeShown();

    m_yes = true;
    box->startBtn->click();
    QCOMPARE(Msg::takeShown(),
             (QStringList{Maintenance::initQuestion(), u"所有会员数据已清空"_s, u"已按照要求完成数据初始化"_s}));
    QCOMPARE(shop.scalar(u"select count(*) from member"_s).toInt(), 0);
    QCOMPARE(shop.scalar(u"select count(*) from goods"_s).toInt(), 1);
    QVERIFY(QFileInfo::exists(Maintenance::initBackupFile(shop.path(), QDate(2026, 3, 14))));
    QVERIFY(box->isHidden());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

// The entry names the launcher in this program's folder and the shop folder's absolute path.
// Switching it on and off shows no message.
void TestMaintenanceActions::autorunCheckBox()
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    TestShop shop;
    QWidget page;
    MaintenanceActions actions(shop.store(), shop.path(), &page);
    actions.autorunClicked(true);
    const QString entry = config.path() + u"/autostart/launcher.desktop"_s;
    QVERIFY(QFileInfo::exists(entry));
    QFile f(entry);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The launcher beside this program, with this shop's data folder.
    QVERIFY2(text.contains(u"ZAZUVI_HOME="_s + QDir(shop.path()).absolutePath()), qPrintable(text));
    QVERIFY(text.contains(QCoreApplication::applicationDirPath() + u"/launcher\""_s));
    actions.autorunClicked(false);
    QVERIFY(!QFileInfo::exists(entry));
    QVERIFY(Msg::takeShown().isEmpty());
    qunsetenv("XDG_CONFIG_HOME");
}

// With full rights, all three maintenance buttons are enabled. The page's own maintenance object
// takes the replaced choosers. initBtn shows and hides the box in turn, and runchk adds and
// removes the autostart entry.
void TestMaintenanceActions::settingsPageButtons()
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    TestShop shop;
    const Access access(u"店长"_s, RightsLevel::Full);
    SettingsPage page(PageContext{shop.store(), access, shop.path(), nullptr, u"系统设置"_s});
    page.show();
    QVERIFY(page.maintenance);
    for (QPushButton *b : {page.backupBtn, page.restoreBtn, page.initBtn})
        QVERIFY(b->isEnabled());
    const QString file = shop.path() + u"数据库备份/a.nBAK"_s;
    page.maintenance->setSaveChooser([&](QWidget *, const QString &, const QString &) { return file; });
    page.backupBtn->click();
    QCOMPARE(Msg::takeShown(), QStringList{u"数据库备份成功！"_s});

    // A restore shows the restored settings at once.
    shop.exec(u"update shop_info set shop_name='新店名'"_s);
    page.reload();
    page.maintenance->setOpenChooser([&](QWidget *, const QString &, const QString &) { return file; });
    page.restoreBtn->click();
    QCOMPARE(Msg::takeShown().last(), u"数据库恢复成功！"_s);
    QCOMPARE(page.DBEdit1->text(), QString());

    QVERIFY(page.maintenance->initBox()->isHidden());
    page.initBtn->click();
    QVERIFY(!page.maintenance->initBox()->isHidden());
    page.initBtn->click();
    QVERIFY(page.maintenance->initBox()->isHidden());

    const QString entry = config.path() + u"/autostart/launcher.desktop"_s;
    page.runchk->click();
    QVERIFY(page.runchk->isChecked());
    QVERIFY(QFileInfo::exists(entry));
    // Removed by hand, so that the next click has to write the entry again.
    QFile::remove(entry);
    page.fukucunChk->click();  // shares the handler: written again while runchk is ticked
    QVERIFY(QFileInfo::exists(entry));
    page.runchk->click();
    QVERIFY(!QFileInfo::exists(entry));
    qunsetenv("XDG_CONFIG_HOME");
}

QTEST_MAIN(TestMaintenanceActions)
#include "tst_maintenanceactions.moc"
