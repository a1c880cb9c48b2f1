#pragma once
// The back office's navigation: which item opens which page or dialog.
//
// How a page plugs in
// -------------------
// 1. Write the page in its area's folder (goods/, members/, reports/, …) as a QWidget, and
//    define the factory declared for your item at the end of this file, e.g.
//        QWidget *goodsListPage(const PageContext &ctx, QWidget *parent) { return new … }
//    A modal dialog item (条码打印, 积分兑换, 短信群发) defines its DialogOpener instead.
// 2. In pages.cpp replace placeholderPage (or placeholderDialog) on your item's line with
//    your function. No include is needed there, and nothing else changes: rights, help
//    page, help pane and caption of the item are already in that table.
// 3. The page gets everything through PageContext:
//    - ctx.store: the program's one store connection. It lives as long as the window;
//      keep the reference, never replace or close it.
//    - ctx.access: the user and the rights (access.h). Ask it, never test levels yourself:
//      ctx.access.needFullRights(this), mayDeleteGoods(this), seesCostPrices(), …
//      Items marked FullRights in the table are already refused before your page exists.
//    - ctx.access.currentUser(): the user name whose password matched.
//    - ctx.programDir: the program folder with a trailing '/' (files of the shop).
//    - ctx.window: the main window, as a parent for dialogs and message boxes.
//    - ctx.item: the caption of the item that opened the page.
// 4. Pages are made when their item is first chosen and kept for the life of the window.
//    A page that must refresh every time it is chosen also derives from PageShowHandler;
//    the window calls pageShown() after switching to it (also the first time).
// 5. Messages go through Msg (msgbox.h) so tests can answer them.

#include <QList>
#include <QString>

class Access;
class QWidget;
class Store;

struct PageContext {
    Store &store;
    const Access &access;
    QString programDir;
    QWidget *window = nullptr;
    QString item;  // caption of the navigation item being opened
};

using PageFactory = QWidget *(*)(const PageContext &ctx, QWidget *parent);
using DialogOpener = void (*)(const PageContext &ctx, QWidget *parent);

// Optional second base of a page widget.
class PageShowHandler {
public:
    virtual ~PageShowHandler() = default;
    virtual void pageShown() = 0;
};

struct NavItem {
    QString section;    // the navigation bar's section caption
    QString caption;    // the item as the bar shows it (some end in a space)
    QString sheet;      // name of the page (objectName of the page widget); empty for a dialog
    bool needsFullRights = false;
    QString helpPage;   // relative to the program folder; empty for none
    bool showsHelpPane = false;
    PageFactory page = nullptr;       // exactly one of page and dialog is set
    DialogOpener dialog = nullptr;
};

// The five sections and their items, in the order of the bar.
const QList<NavItem> &navigationItems();
QStringList navigationSections();

// An honest page for an item whose page is not built yet.
QWidget *placeholderPage(const PageContext &ctx, QWidget *parent);
void placeholderDialog(const PageContext &ctx, QWidget *parent);

// The factories of the items, defined in their areas' folders. Until an area defines its
// function, its item's line in pages.cpp names the placeholder instead.
QWidget *goodsInPage(const PageContext &ctx, QWidget *parent);        // 商品录入 GoodsInsheet
QWidget *goodsListPage(const PageContext &ctx, QWidget *parent);      // 商品浏览 Goodsbrwsheet
QWidget *goodsQueryPage(const PageContext &ctx, QWidget *parent);     // 商品查询 goodsquerysheet
QWidget *stockChangePage(const PageContext &ctx, QWidget *parent);    // 库存异动 yidongSheet
void openBarcodeLabels(const PageContext &ctx, QWidget *parent);      // 条码打印 TbarcodeForm
QWidget *memberAddPage(const PageContext &ctx, QWidget *parent);      // 会员录入 memberaddSheet
QWidget *memberListPage(const PageContext &ctx, QWidget *parent);     // 会员浏览 memberSheet
void openPointsExchange(const PageContext &ctx, QWidget *parent);     // 积分兑换 TjfForm
void openSmsConsole(const PageContext &ctx, QWidget *parent);         // 短信群发 TmsgForm
QWidget *usersPage(const PageContext &ctx, QWidget *parent);          // 系统用户 sellerSheet
QWidget *salespersonsPage(const PageContext &ctx, QWidget *parent);   // 销售导购 SalesSheet
QWidget *daySummaryPage(const PageContext &ctx, QWidget *parent);     // 日汇总 ritongjisheet
QWidget *monthSummaryPage(const PageContext &ctx, QWidget *parent);   // 月汇总 yuetongjiSheet
QWidget *yearSummaryPage(const PageContext &ctx, QWidget *parent);    // 年统计 niantongjiSheet
QWidget *stockSummaryPage(const PageContext &ctx, QWidget *parent);   // 库存统计 kucunSheet
QWidget *settingsPage(const PageContext &ctx, QWidget *parent);       // 系统设置 settingSheet
void openAbout(const PageContext &ctx, QWidget *parent);              // 关于软件 TaboutForm
