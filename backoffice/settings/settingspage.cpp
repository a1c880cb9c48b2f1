/*
 * Builds the back-office settings page: shop and receipt texts, system parameters, a receipt print
 * test, the scale-rule section and data maintenance. reload fills every field from ShopSetup::load
 * and from the user text file under programDir, and runs again whenever MaintenanceActions emits
 * refreshPage. The two save buttons write the shop info and the settings separately through
 * ShopSetup, which returns an empty text on success or the problem to show. The backup, restore
 * and initialisation buttons are handed to MaintenanceActions.
 */
#include "settingspage.h"

#include "access.h"
#include "clock.h"
#include "desktop.h"
#include "maintenance/maintenanceactions.h"
#include "msgbox.h"
#include "scramble.h"
#include "store.h"
#include "testreceipt.h"
#include "settings/scalerules.h"

#include <QCheckBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// The page is created with the given parent, which then owns it.
QWidget *settingsPage(const PageContext &ctx, QWidget *parent)
{
    return new SettingsPage(ctx, parent);
}

namespace {

// The trailing stretch keeps the widgets packed to the left of the row.
QHBoxLayout *inRow(std::initializer_list<QWidget *> widgets)
{
    auto *row = new QHBoxLayout;
    for (QWidget *w : widgets)
        row->addWidget(w);
    row->addStretch(1);
    return row;
}

// The object name is the same as the member's name.
QSpinBox *spin(QWidget *parent, const char *name, int min, int max, int step = 1)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, max);
    s->setSingleStep(step);
    s->setFixedWidth(90);
    return s;
}

QLineEdit *text(QWidget *parent, const char *name, int limit)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(limit);
    return e;
}

} // namespace

SettingsPage::SettingsPage(const PageContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    // The fields on the left get three parts of the width, the maintenance box on the right one
    // part.
    layout->addLayout(left, 3);

    auto *shopBox = new QGroupBox(QStringLiteral("店铺信息"), this);
    auto *shopForm = new QFormLayout(shopBox);
    // The text limits come from ShopSetup, so the fields cannot hold more than it will save.
    DBEdit1 = text(shopBox, "DBEdit1", ShopSetup::TextLimit);
    DBEdit4 = text(shopBox, "DBEdit4", ShopSetup::TextLimit);
    DBEdit5 = text(shopBox, "DBEdit5", ShopSetup::TextLimit);
    usertxt = new QPlainTextEdit(shopBox);
    usertxt->setObjectName(QStringLiteral("usertxt"));
    // Tab leaves the text field instead of being typed into it.
    usertxt->setTabChangesFocus(true);
    usertxt->setFixedHeight(90);
    shopForm->addRow(QStringLiteral("店铺名称："), DBEdit1);
    shopForm->addRow(QStringLiteral("小票标题："), DBEdit4);
    shopForm->addRow(QStringLiteral("小票下方欢迎词："), DBEdit5);
    shopForm->addRow(QStringLiteral("附加打印文本："), usertxt);
    bsSkinButton3 = new QPushButton(QStringLiteral("保存"), shopBox);
    bsSkinButton3->setObjectName(QStringLiteral("bsSkinButton3"));
    shopForm->addRow(QString(), inRow({bsSkinButton3}));
    left->addWidget(shopBox);

    auto *setBox = new QGroupBox(QStringLiteral("系统参数"), this);
    auto *setForm = new QFormLayout(setBox);
    lowWarningEdit = spin(setBox, "lowWarningEdit", 0, 999999);
    setForm->addRow(QStringLiteral("低库存提示："),
                    inRow({new QLabel(QStringLiteral("库存小于"), setBox), lowWarningEdit,
                           new QLabel(QStringLiteral("时提示"), setBox)}));
    // A point for every 0 yuan would divide by zero at the till.
    DBEdit6 = spin(setBox, "DBEdit6", 1, 999999);
    setForm->addRow(QStringLiteral("积分比例："),
                    inRow({new QLabel(QStringLiteral("每消费"), setBox), DBEdit6,
                           new QLabel(QStringLiteral("元积1分"), setBox)}));
    // The lowest discount is set from 0 to 100 in steps of 5.
    bsSkinDBSpinEdit1 = spin(setBox, "bsSkinDBSpinEdit1", 0, 100, 5);
    setForm->addRow(QStringLiteral("允许最低折扣："), inRow({bsSkinDBSpinEdit1}));
    fukucunChk = new QCheckBox(QStringLiteral("收银时如果负库存弹出提示"), setBox);
    fukucunChk->setObjectName(QStringLiteral("fukucunChk"));
    setForm->addRow(fukucunChk);
    runchk = new QCheckBox(QStringLiteral("收银台随Windows启动"), setBox);
    runchk->setObjectName(QStringLiteral("runchk"));
    setForm->addRow(runchk);
    viewneedpswChk = new QCheckBox(QStringLiteral("查看日小结需要密码："), setBox);
    viewneedpswChk->setObjectName(QStringLiteral("viewneedpswChk"));
    ViewpswEdit = text(setBox, "ViewpswEdit", ShopSetup::ViewPasswordLimit);
    ViewpswEdit->setEchoMode(QLineEdit::Password);
    ViewpswEdit->setFixedWidth(140);
    // Stays hidden until reload or the check box shows it.
    ViewpswEdit->hide();
    setForm->addRow(inRow({viewneedpswChk, ViewpswEdit}));
    bsSkinSpeedButton12 = new QPushButton(QStringLiteral("保存"), setBox);
    bsSkinSpeedButton12->setObjectName(QStringLiteral("bsSkinSpeedButton12"));
    setForm->addRow(QString(), inRow({bsSkinSpeedButton12}));
    left->addWidget(setBox);

    printTestBtn = new QPushButton(QStringLiteral("小票打印测试"), this);
    printTestBtn->setObjectName(QStringLiteral("printTestBtn"));
    openPrintFileBtn = new QPushButton(QStringLiteral("打开打印文件"), this);
    openPrintFileBtn->setObjectName(QStringLiteral("openPrintFileBtn"));
    left->addLayout(inRow({printTestBtn, openPrintFileBtn}));
    scaleRules = new ScaleRulesBox(m_ctx.store, this);
    // Stretch 1 gives the scale rules any spare height on the left.
    left->addWidget(scaleRules, 1);

    maintenanceBox = new QGroupBox(QStringLiteral("数据维护"), this);
    maintenanceBox->setObjectName(QStringLiteral("maintenanceBox"));
    auto *right = new QVBoxLayout(maintenanceBox);
    backupBtn = new QPushButton(QStringLiteral("手工备份数据库"), maintenanceBox);
    backupBtn->setObjectName(QStringLiteral("backupBtn"));
    restoreBtn = new QPushButton(QStringLiteral("从备份中恢复数据库"), maintenanceBox);
    restoreBtn->setObjectName(QStringLiteral("restoreBtn"));
    initBtn = new QPushButton(QStringLiteral("数据初始化"), maintenanceBox);
    initBtn->setObjectName(QStringLiteral("initBtn"));
    maintenance = new MaintenanceActions(m_ctx.store, m_ctx.programDir, this);
    for (QPushButton *b : {backupBtn, restoreBtn, initBtn}) {
        b->setAutoDefault(false);
        right->addWidget(b);
    }
    // The box that MaintenanceActions shows and hides when initBtn is pressed.
    right->addWidget(maintenance->initBox());
    right->addStretch(1);
    connect(backupBtn, &QPushButton::clicked, maintenance, &MaintenanceActions::backup);
    connect(restoreBtn, &QPushButton::clicked, maintenance, &MaintenanceActions::restore);
    connect(initBtn, &QPushButton::clicked, maintenance, &MaintenanceActions::toggleInitBox);
    // After a maintenance action every field, the scale rules included, is reloaded from the
    // store.
    connect(maintenance, &MaintenanceActions::refreshPage, this, &SettingsPage::reload);
    // Both boxes share the handler: the autostart entry follows runchk either way.
    for (QCheckBox *c : {runchk, fukucunChk})
        connect(c, &QCheckBox::clicked, maintenance, [this] { maintenance->autorunClicked(runchk->isChecked()); });
    layout->addWidget(maintenanceBox, 1);

    // None of these buttons becomes a default button pressed by Return.
    for (QPushButton *b : {bsSkinButton3, bsSkinSpeedButton12, printTestBtn, openPrintFileBtn})
        b->setAutoDefault(false);
    connect(bsSkinButton3, &QPushButton::clicked, this, &SettingsPage::saveShopInfoClick);
    connect(bsSkinSpeedButton12, &QPushButton::clicked, this, &SettingsPage::saveSettingsClick);
    connect(viewneedpswChk, &QCheckBox::clicked, this, &SettingsPage::viewneedpswClick);
    connect(printTestBtn, &QPushButton::clicked, this, &SettingsPage::printTestClick);
    connect(openPrintFileBtn, &QPushButton::clicked, this, &SettingsPage::openPrintFileClick);
    // Return moves through the shop fields as everywhere in the suite.
    connect(DBEdit1, &QLineEdit::returnPressed, DBEdit4, qOverload<>(&QWidget::setFocus));
    connect(DBEdit4, &QLineEdit::returnPressed, DBEdit5, qOverload<>(&QWidget::setFocus));
    connect(DBEdit5, &QLineEdit::returnPressed, usertxt, qOverload<>(&QWidget::setFocus));

    reload();
}

void SettingsPage::reload()
{
    ShopSetup::ShopInfo info;
    ShopSetup::Settings s;
    QString error;
    // On failure the error is shown and every field keeps what it held, the scale rules included.
    if (!ShopSetup::load(m_ctx.store, &info, &s, &error)) {
        Msg::error(this, error);
        return;
    }
    DBEdit1->setText(info.shopName);
    DBEdit4->setText(info.printTitle);
    DBEdit5->setText(info.welcomeStr);
    // The extra receipt text is kept one line per entry in a file under programDir, not in the
    // store.
    usertxt->setPlainText(ShopSetup::loadUserText(m_ctx.programDir).join(u'\n'));
    lowWarningEdit->setValue(s.lowWarning);
    DBEdit6->setValue(s.addRate);
    bsSkinDBSpinEdit1->setValue(s.discount);
    fukucunChk->setChecked(s.zeromsg);
    runchk->setChecked(s.autorun);
    viewneedpswChk->setChecked(s.needpsw);
    ViewpswEdit->setText(s.viewpsw);
    // The password field is shown only while a password is required.
    ViewpswEdit->setVisible(s.needpsw);
    scaleRules->reload();
}

void SettingsPage::pageShown()
{
    ShopSetup::ShopInfo info;
    ShopSetup::Settings s;
    // Only the password is refreshed when the page is shown, silently on failure; the other fields
    // keep any unsaved edits.
    if (ShopSetup::load(m_ctx.store, &info, &s, nullptr))
        ViewpswEdit->setText(s.viewpsw);
}

void SettingsPage::viewneedpswClick()
{
    ViewpswEdit->setVisible(viewneedpswChk->isChecked());
    // isVisible is true only while the page itself is shown, so focus moves only then.
    if (ViewpswEdit->isVisible())
        ViewpswEdit->setFocus();
}

ShopSetup::Settings SettingsPage::settingsFromFields() const
{
    ShopSetup::Settings s;
    s.lowWarning = lowWarningEdit->value();
    s.addRate = DBEdit6->value();
    s.discount = bsSkinDBSpinEdit1->value();
    s.zeromsg = fukucunChk->isChecked();
    s.autorun = runchk->isChecked();
    s.needpsw = viewneedpswChk->isChecked();
    // The password is kept even when none is required.
    s.viewpsw = ViewpswEdit->text();
    return s;
}

void SettingsPage::saveShopInfoClick()
{
    // Only the shop name is trimmed; the receipt title and welcome text are saved as typed.
    const ShopSetup::ShopInfo info{DBEdit1->text().trimmed(), DBEdit4->text(), DBEdit5->text()};
    // "a\nb" gives two lines; empty text gives one empty string, which is cleared so no lines are
    // saved.
    QStringList lines = usertxt->toPlainText().split(u'\n');
    if (lines.size() == 1 && lines.first().isEmpty())
        lines.clear();
    const QString problem = ShopSetup::saveShopInfo(m_ctx.store, m_ctx.programDir, info, lines);
    if (!problem.isEmpty()) {
        Msg::error(this, problem);
        // With an empty name the focus goes to the name field.
        if (info.shopName.isEmpty())
            DBEdit1->setFocus();
        return;
    }
    Msg::info(this, ShopSetup::shopInfoSavedText());
}

void SettingsPage::saveSettingsClick()
{
    const QString problem = ShopSetup::saveSettings(m_ctx.store, settingsFromFields());
    if (!problem.isEmpty()) {
        Msg::error(this, problem);
        return;
    }
    Msg::info(this, ShopSetup::settingsSavedText());
}

void SettingsPage::printTestClick()
{
    // Passes the current user and time for the receipt; any print error comes back through the
    // callback as a message box.
    TestReceipt::print(m_ctx.programDir, m_ctx.access.currentUser(), Clock::now(),
                       [this](const QString &text) { Msg::error(this, text); });
}

void SettingsPage::openPrintFileClick()
{
    // programDir is joined with the file name directly, so it must end with a separator.
    const QString file = m_ctx.programDir + QStringLiteral("output.txt");
    if (!QFile::exists(file)) {
        Msg::info(this, QStringLiteral("还没有打印文件 output.txt，请先打印一张小票。"));
        return;
    }
    // openpage returns false when the file cannot be opened.
    if (!openpage(QUrl::fromLocalFile(file)))
        Msg::error(this, QStringLiteral("无法打开 output.txt，请检查系统是否设置了打开文本文件的程序。"));
}
