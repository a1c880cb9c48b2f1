/*
 * Holds the back office's navigation table and the placeholder page and dialog. Each entry ties a
 * section and caption to either a page factory or a dialog opener, together with its rights, help
 * page and help pane settings. navigationSections derives the bar's sections from that table, and
 * unbuilt items show a "not ready" notice built from their caption.
 */
#include "pages.h"

#include "msgbox.h"

#include <QLabel>
#include <QVBoxLayout>

// One line per item names its page or dialog; keep the lines apart so that changes to
// neighbouring items merge without conflicts.
const QList<NavItem> &navigationItems()
{
    // These locals are copied into the static list only on the first call.
    const QString goods = QStringLiteral("商品管理");
    const QString members = QStringLiteral("会员管理");
    const QString users = QStringLiteral("用户管理");
    const QString reports = QStringLiteral("统计报表");
    const QString system = QStringLiteral("系统设置");
    // clang-format off
    static const QList<NavItem> items = {
        {goods, QStringLiteral("商品录入"), QStringLiteral("GoodsInsheet"), false, QStringLiteral("help/A.htm"), true,
         goodsInPage, nullptr},

        {goods, QStringLiteral("商品浏览"), QStringLiteral("Goodsbrwsheet"), false, QStringLiteral("help/B.htm"), true,
         goodsListPage, nullptr},

        {goods, QStringLiteral("商品查询"), QStringLiteral("goodsquerysheet"), false, QStringLiteral("help/N.htm"), false,
         goodsQueryPage, nullptr},

        {goods, QStringLiteral("库存异动"), QStringLiteral("yidongSheet"), false, QStringLiteral("help/p.htm"), false,
         stockChangePage, nullptr},

        {goods, QStringLiteral("条码打印"), QString(), false, QStringLiteral("help/C.htm"), true,
         nullptr, openBarcodeLabels},

        {members, QStringLiteral("会员录入"), QStringLiteral("memberaddSheet"), false, QStringLiteral("help/r.htm"), true,
         memberAddPage, nullptr},

        {members, QStringLiteral("会员浏览"), QStringLiteral("memberSheet"), false, QStringLiteral("help/D.htm"), true,
         memberListPage, nullptr},

        {members, QStringLiteral("积分兑换"), QString(), false, QStringLiteral("help/E.htm"), true,
         nullptr, openPointsExchange},

        {members, QStringLiteral("短信群发"), QString(), true, QString(), false,
         nullptr, openSmsConsole},

        {users, QStringLiteral("系统用户"), QStringLiteral("sellerSheet"), true, QStringLiteral("help/F.htm"), true,
         usersPage, nullptr},

        {users, QStringLiteral("销售导购"), QStringLiteral("SalesSheet"), true, QStringLiteral("help/O.htm"), false,
         salespersonsPage, nullptr},

        {reports, QStringLiteral("日汇总 "), QStringLiteral("ritongjisheet"), true, QStringLiteral("help/G.htm"), true,
         daySummaryPage, nullptr},

        {reports, QStringLiteral("月汇总 "), QStringLiteral("yuetongjiSheet"), true, QStringLiteral("help/H.htm"), true,
         monthSummaryPage, nullptr},

        {reports, QStringLiteral("年统计 "), QStringLiteral("niantongjiSheet"), true, QStringLiteral("help/I.htm"), true,
         yearSummaryPage, nullptr},

        {reports, QStringLiteral("库存统计"), QStringLiteral("kucunSheet"), true, QStringLiteral("help/J.htm"), true,
         stockSummaryPage, nullptr},

        {system, QStringLiteral("系统设置"), QStringLiteral("settingSheet"), true, QStringLiteral("help/K.htm"), true,
         settingsPage, nullptr},

        {system, QStringLiteral("关于软件"), QString(), false, QString(), false,
         nullptr, openAbout},
    };
    // clang-format on
    return items;
}

// Sections keep the order in which they first appear: 商品管理, 会员管理, 用户管理, 统计报表, 系统设置.
QStringList navigationSections()
{
    QStringList sections;
    for (const NavItem &item : navigationItems())
        if (!sections.contains(item.section))
            sections.append(item.section);
    return sections;
}

static QString notReadyText(const QString &item)
{
    // Trimming keeps the trailing space of captions such as "日汇总 " out of the quotes.
    return QStringLiteral("“%1”功能尚未完成，敬请期待下一版本。").arg(item.trimmed());
}

QWidget *placeholderPage(const PageContext &ctx, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(notReadyText(ctx.item), page);
    // The object name lets the label be found by name.
    label->setObjectName(QStringLiteral("placeholderLabel"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return page;
}

void placeholderDialog(const PageContext &ctx, QWidget *parent)
{
    // Goes through Msg so tests can answer the notice.
    Msg::info(parent, notReadyText(ctx.item));
}
