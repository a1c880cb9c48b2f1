#pragma once
// "系统设置": shop information, shop-wide settings, the extra receipt text, the daily
// summary's viewing password and the test receipt. The store maintenance buttons sit in
// the right-hand column (backupBtn, restoreBtn, initBtn, runchk).

#include "pages.h"
#include "shopsetup.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QGroupBox;
class MaintenanceActions;
class ScaleRulesBox;

class SettingsPage : public QWidget, public PageShowHandler {
    Q_OBJECT
public:
    SettingsPage(const PageContext &ctx, QWidget *parent = nullptr);
    void pageShown() override;
    // Reads every field again from the store and 小票自定义.txt (after a restore, say).
    void reload();

    void saveShopInfoClick();  // "保存" under the shop information
    void saveSettingsClick();  // "保存" under the settings
    void viewneedpswClick();
    void printTestClick();     // "小票打印测试"
    void openPrintFileClick(); // "打开打印文件"

    // Shop information
    QLineEdit *DBEdit1 = nullptr;  // 店铺名称
    QLineEdit *DBEdit4 = nullptr;  // 小票标题
    QLineEdit *DBEdit5 = nullptr;  // 小票下方欢迎词
    QPlainTextEdit *usertxt = nullptr;
    QPushButton *bsSkinButton3 = nullptr;
    // Settings
    QSpinBox *lowWarningEdit = nullptr;
    QSpinBox *DBEdit6 = nullptr;            // 积分比例
    QSpinBox *bsSkinDBSpinEdit1 = nullptr;  // 允许最低折扣
    QCheckBox *fukucunChk = nullptr;
    QCheckBox *runchk = nullptr;
    QCheckBox *viewneedpswChk = nullptr;
    QLineEdit *ViewpswEdit = nullptr;
    QPushButton *bsSkinSpeedButton12 = nullptr;
    QPushButton *printTestBtn = nullptr;
    QPushButton *openPrintFileBtn = nullptr;
    // Store maintenance
    QGroupBox *maintenanceBox = nullptr;
    QPushButton *backupBtn = nullptr;   // 手工备份数据库
    QPushButton *restoreBtn = nullptr;  // 从备份中恢复数据库
    QPushButton *initBtn = nullptr;     // 数据初始化
    MaintenanceActions *maintenance = nullptr;  // their handlers and the initialisation box
    ScaleRulesBox *scaleRules = nullptr;        // 电子秤条码

private:
    ShopSetup::Settings settingsFromFields() const;

    PageContext m_ctx;
};
