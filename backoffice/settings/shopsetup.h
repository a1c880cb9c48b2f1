#pragma once
// The shop information (shop_info), the shop-wide settings (setting) and the extra
// receipt text "小票自定义.txt" as the settings page edits them. The till reads them
// at its next start.

#include <QString>
#include <QStringList>

class Store;

namespace ShopSetup {

struct ShopInfo {
    QString shopName;    // shop_info.shop_name
    QString printTitle;  // shop_info.print_title
    QString welcomeStr;  // shop_info.welcome_str
};

struct Settings {
    int lowWarning = 5;     // setting.low_warning
    int addRate = 1;        // setting.add_rate: money per point
    bool zeromsg = false;   // setting.zeromsg
    bool autorun = false;   // setting.autorun
    int discount = 80;      // shop_info.discount: lowest discount a cashier may give
    bool needpsw = false;   // shop_info.needpsw
    QString viewpsw;        // the daily summary's viewing password, plain
};

// Longest texts the fields take.
constexpr int TextLimit = 32;
constexpr int ViewPasswordLimit = 15;

// Reads the first rows; false with the store's message in *error.
bool load(Store &store, ShopInfo *info, Settings *settings, QString *error);

// "保存" under the shop information: empty when saved, otherwise the message to show
// ("店铺名称没有填写", a file or store error). Writes 小票自定义.txt, then the row.
QString saveShopInfo(Store &store, const QString &programDir, const ShopInfo &info, const QStringList &userText);
QString shopInfoSavedText();  // "保存成功，收银台需要下一次启动才能应用本次改动。"

// "保存" under the settings: the shop_info part and the setting row in one transaction.
// Empty when saved, otherwise the message ("保存失败" and the store's reason).
QString saveSettings(Store &store, const Settings &settings);
QString settingsSavedText();  // "保存成功"

QString userTextFile(const QString &programDir);  // programDir + "小票自定义.txt"
QStringList loadUserText(const QString &programDir);

}
