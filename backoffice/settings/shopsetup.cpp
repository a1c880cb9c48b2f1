/*
 * Loads and saves the shop's one-row shop_info and setting tables, plus the extra receipt text
 * file, for the settings page. load reads both first rows into the two structs and keeps the
 * defaults for a table that is empty. saveShopInfo writes the text file before the shop_info row,
 * and saveSettings writes parts of both tables inside one transaction. Both savers go through
 * writeFirstRow, which updates the first row or inserts one into an empty table, and both return a
 * message that is empty on success. Yes/no flags are stored as -1 and 0, and the viewing password
 * passes through ShowStr on both read and write.
 */
#include "shopsetup.h"

#include "passwordtext.h"
#include "scramble.h"
#include "store.h"
#include "textfile.h"

#include <QFile>

namespace ShopSetup {

namespace {

// Both tables hold one row; a store without it gets one on the first save.
bool writeFirstRow(Store &store, const QString &table, const QVariantMap &values)
{
    // One loop builds all three lists, so columns and placeholders stay in the same order. Each
    // key is both the column and the parameter name: shop_name gives "shop_name=:shop_name" for
    // the update, and "shop_name" with ":shop_name" for the insert.
    QStringList sets, columns, names;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        sets << it.key() + QStringLiteral("=:") + it.key();
        columns << it.key();
        names << QStringLiteral(":") + it.key();
    }
    bool ok = false;
    // Only the first row's rowid is fetched. A failed query returns false before any write, and an
    // invalid QVariant means the table has no row yet.
    const QVariant rowid = store.scalar(QStringLiteral("select rowid from %1 limit 1").arg(table), {}, &ok);
    if (!ok)
        return false;
    if (rowid.isValid()) {
        QVariantMap params = values;
        // The row id travels as rowid_, so it cannot take the name of any column key in values.
        params.insert(QStringLiteral("rowid_"), rowid);
        return store.exec(QStringLiteral("update %1 set %2 where rowid=:rowid_").arg(table, sets.join(u',')), params);
    }
    // An empty table gets one new row that holds only the columns in values.
    return store.exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns.join(u','), names.join(u',')),
                      values);
}

}

// Both selects must succeed before either struct is touched. Then both structs are reset, so a
// table without a row leaves the defaults (low warning 5, add rate 1, discount 80) instead of
// earlier values.
bool load(Store &store, ShopInfo *info, Settings *settings, QString *error)
{
    bool ok = false;
    const Rows shop = store.select(QStringLiteral("select * from shop_info limit 1"), {}, &ok);
    if (ok) {
        const Rows setting = store.select(QStringLiteral("select * from setting limit 1"), {}, &ok);
        if (ok) {
            *info = {};
            *settings = {};
            if (!shop.isEmpty()) {
                info->shopName = shop.value(0, QStringLiteral("shop_name")).toString();
                info->printTitle = shop.value(0, QStringLiteral("print_title")).toString();
                info->welcomeStr = shop.value(0, QStringLiteral("welcome_str")).toString();
                settings->discount = shop.value(0, QStringLiteral("discount")).toInt();
                // Only -1 reads as yes; 0, 1 or a missing value all read as no.
                settings->needpsw = shop.value(0, QStringLiteral("needpsw")).toInt() == -1;
                settings->viewpsw = ShowStr(shop.value(0, QStringLiteral("viewpsw")).toString());
            }
            if (!setting.isEmpty()) {
                settings->lowWarning = setting.value(0, QStringLiteral("low_warning")).toInt();
                settings->addRate = setting.value(0, QStringLiteral("add_rate")).toInt();
                settings->zeromsg = setting.value(0, QStringLiteral("zeromsg")).toInt() == -1;
                settings->autorun = setting.value(0, QStringLiteral("autorun")).toInt() == -1;
            }
            return true;
        }
    }
    // error may be null, in which case the store's message is dropped.
    if (error)
        *error = store.lastError();
    return false;
}

QString shopInfoSavedText()
{
    return QStringLiteral("保存成功，收银台需要下一次启动才能应用本次改动。");
}

QString settingsSavedText()
{
    return QStringLiteral("保存成功");
}

QString userTextFile(const QString &programDir)
{
    // The file name is appended with no separator, so programDir must already end with one.
    return programDir + QStringLiteral("小票自定义.txt");
}

QStringList loadUserText(const QString &programDir)
{
    return readAnsiLines(userTextFile(programDir));
}

// A missing name stops before any write. The file goes first, so a file failure leaves the row
// untouched, while a row failure comes after the new text is already on disk. Each text is cut to
// TextLimit (32) characters.
QString saveShopInfo(Store &store, const QString &programDir, const ShopInfo &info, const QStringList &userText)
{
    if (info.shopName.isEmpty())
        return QStringLiteral("店铺名称没有填写");
    QString error;
    if (!writeAnsiLines(userTextFile(programDir), userText, &error))
        return QStringLiteral("保存失败：") + error;
    if (!writeFirstRow(store, QStringLiteral("shop_info"),
                       {{QStringLiteral("shop_name"), info.shopName.left(TextLimit)},
                        {QStringLiteral("print_title"), info.printTitle.left(TextLimit)},
                        {QStringLiteral("welcome_str"), info.welcomeStr.left(TextLimit)}}))
        return QStringLiteral("保存失败：") + store.lastError();
    return {};
}

QString saveSettings(Store &store, const Settings &s)
{
    // The password is checked before the transaction opens, so a rejected password writes nothing.
    if (const QString problem = PasswordText::problem(s.viewpsw); !problem.isEmpty())
        return problem;
    Transaction t(store);
    // The && chain stops at the first failed step, so commit is reached only when both rows were
    // written.
    const bool ok = t.isActive()
        && writeFirstRow(store, QStringLiteral("shop_info"),
                         {{QStringLiteral("discount"), s.discount},
                          {QStringLiteral("needpsw"), s.needpsw ? -1 : 0},
                          {QStringLiteral("viewpsw"), ShowStr(s.viewpsw.left(ViewPasswordLimit))}})
        && writeFirstRow(store, QStringLiteral("setting"),
                         {{QStringLiteral("low_warning"), s.lowWarning},
                          {QStringLiteral("add_rate"), qMax(1, s.addRate)},
                          {QStringLiteral("zeromsg"), s.zeromsg ? -1 : 0},
                          {QStringLiteral("autorun"), s.autorun ? -1 : 0}})
        && t.commit();
    if (!ok)
        return QStringLiteral("保存失败：") + store.lastError();
    return {};
}

}
