/*
 * Builds each printed report as a Built. It runs the statements from ReportFigures, lays the rows
 * out in bands of a Report (title, page footer, master, detail or group bands, summary) and
 * records the columns and a totals line so csv() can write the same figures. Every builder starts
 * from base(), then binds the master rows and the variables that the band texts name in brackets.
 * A builder returns false and leaves *out untouched when a statement fails, with the store's
 * message in *error. Band coordinates are millimetres across the 190 mm printable width.
 */
#include "printedreports.h"

#include "money.h"
#include "reportformat.h"

using namespace ReportFigures;

namespace PrintedReports {

namespace {

const QColor kStrip(224, 224, 224);  // the light grey of the strips (14737632)
constexpr qreal W = 190;              // printable width of A4 with 10 mm margins
// Cell alignments: left, right and centred, each centred vertically.
constexpr auto L = Qt::AlignLeft | Qt::AlignVCenter;
constexpr auto R = Qt::AlignRight | Qt::AlignVCenter;
constexpr auto C = Qt::AlignCenter;
// Point size of every body text; the title uses 12 and the page footer 8.
constexpr qreal kBody = 9;

// An invalid variant and a null one count alike as missing, so formatters and the CSV give an
// empty cell rather than 0.
bool isNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// Title band, 18 mm high: the centred bold title and a 0.8 rule at 11 mm. When rightVar is given,
// a right-aligned "[rightVar]" placeholder sits under the rule's right end, and the caller fills
// it with setVariable; for example, "riqi" becomes the day.
void titleBand(Report &r, const QString &title, const QString &rightVar = {})
{
    r.title.height = 18;
    r.title.text(QRectF(0, 0, W, 10), title, C, 12, true);  // 16 pixels
    r.title.rule(QLineF(0, 11, W, 11), 0.8);
    if (!rightVar.isEmpty())
        r.title.text(QRectF(W - 80, 12, 80, 5), QLatin1Char('[') + rightVar + QLatin1Char(']'), R, kBody);
}

// The page footer carries the page number and page count placeholders.
void pageFooter(Report &r)
{
    r.pageFooter.height = 6;
    r.pageFooter.text(QRectF(0, 1, W, 5), QStringLiteral("第 [Page#] 页 共 [TotalPages#] 页"), C, 8);
}

// One table column: x and width in mm, its heading, its value template such as "[amount|g]", and
// one alignment shared by both, so heading and value stay lined up.
struct Col {
    qreal x, w;
    QString head, value;
    Qt::Alignment align;
};

// Writes every column's heading across one row at y, bold by default. The stock summary reuses it
// with placeholders as headings so its totals land under their columns.
void heads(ReportBand &b, const QList<Col> &cols, qreal y, qreal h, bool bold = true)
{
    for (const Col &c : cols)
        b.text(QRectF(c.x, y, c.w, h), c.head, c.align, kBody, bold);
}

// Writes every column's value template, never bold, in the same x and width as its heading.
void values(ReportBand &b, const QList<Col> &cols, qreal y, qreal h)
{
    for (const Col &c : cols)
        b.text(QRectF(c.x, y, c.w, h), c.value, c.align, kBody);
}

// Formatters are registered and the page footer is set before a builder adds its title and bands.
Report base()
{
    Report r;
    addFormatters(r);
    pageFooter(r);
    return r;
}

}  // namespace

// Copies the statement's column names and rows into the report layer's table type.
ReportTable tableOf(const Rows &rows)
{
    return ReportTable{rows.columns, rows.rows};
}

// Month and day have no leading zeros; for example, 5 March 2016 gives "2016/3/5".
QString shortDate(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy/M/d"));
}

// Registers the names used after "|" in band texts, as in "[subtotal|m]". Each returns an empty
// string for a missing value, so a NULL prints blank rather than zero.
void addFormatters(Report &r)
{
    r.setFormatter(QStringLiteral("m"), [](const QVariant &v) { return isNull(v) ? QString() : ReportFormat::currency(v.toDouble()); });
    r.setFormatter(QStringLiteral("g"), [](const QVariant &v) { return isNull(v) ? QString() : ReportFormat::general(v.toDouble()); });
    r.setFormatter(QStringLiteral("n"), [](const QVariant &v) { return isNull(v) ? QString() : ReportFormat::number2(v.toDouble()); });
    r.setFormatter(QStringLiteral("margin"), [](const QVariant &v) { return formatMargin(v); });
}

// ---- 统计日报表 ----

bool dayReport(Store &store, const QDate &day, const Cashier &cashier, Built *out, QString *error)
{
    // Orders become the master rows and their lines the detail rows. Both statements must succeed
    // before anything is laid out.
    Rows orders, lines;
    if (!run(store, dayReportOrders(day, cashier), &orders, error) || !run(store, dayReportLines(day, cashier), &lines, error))
        return false;
    // Columns and totals start empty and are filled at the end. b.rows is the one table both the
    // report and the CSV read.
    Built b{base(), QStringLiteral("统计日报表"), {}, tableOf(orders), {}};
    Report &r = b.report;
    titleBand(r, QStringLiteral("日统计报表"), QStringLiteral("riqi"));
    r.setVariable(QStringLiteral("riqi"), shortDate(day));
    r.setMasterData(b.rows);
    // Each order prints only its own lines: a detail row goes under the master row with the same
    // order_id.
    r.setDetailData(tableOf(lines), QStringLiteral("order_id"), QStringLiteral("order_id"));

    // One master band per order: a grey strip with the line number and the order's header fields.
    r.master.height = 8;
    r.master.fill(QRectF(0, 0.5, W, 7), kStrip, true);
    r.master.text(QRectF(0, 1, 10, 6), QStringLiteral("[Line#]"), L, kBody, true)
        .text(QRectF(10, 1, 14, 6), QStringLiteral("流水号"), L, kBody)
        .text(QRectF(24, 1, 32, 6), QStringLiteral("[order_id]"), L, kBody)
        .text(QRectF(56, 1, 14, 6), QStringLiteral("收银员"), L, kBody)
        .text(QRectF(70, 1, 24, 6), QStringLiteral("[seller]"), L, kBody)
        .text(QRectF(94, 1, 14, 6), QStringLiteral("销售员:"), L, kBody)
        .text(QRectF(108, 1, 28, 6), QStringLiteral("[Sales_name]"), L, kBody)
        .text(QRectF(136, 1, 14, 6), QStringLiteral("会员卡"), L, kBody)
        .text(QRectF(150, 1, 40, 6), QStringLiteral("[card_id]"), L, kBody);

    // Detail columns start at 10 mm, indented under the order strip.
    const QList<Col> cols{{10, 35, QStringLiteral("条码"), QStringLiteral("[barcode]"), L},
                          {45, 60, QStringLiteral("名称"), QStringLiteral("[goodsName]"), L},
                          {105, 25, QStringLiteral("规格"), QStringLiteral("[guige]"), L},
                          {130, 25, QStringLiteral("数量"), QStringLiteral("[amount|g]"), R},
                          {155, 35, QStringLiteral("售价"), QStringLiteral("[subtotal|m]"), R}};
    r.detailHeader.height = 6;
    heads(r.detailHeader, cols, 0.5, 5);
    // A thin rule runs under the headings, from the indent to the right margin.
    r.detailHeader.rule(QLineF(10, 5.8, W, 5.8), 0.15);
    r.detail.height = 5.5;
    values(r.detail, cols, 0.25, 5);

    // Per-order footer: the quantity summed over the order's lines, plus the order's own total and
    // profit fields.
    r.detailFooter.height = 7;
    r.detailFooter.rule(QLineF(10, 0.5, W, 0.5), 0.15);
    r.detailFooter.text(QRectF(10, 1, 20, 5.5), QStringLiteral("小计:"), L, kBody, true)
        .text(QRectF(30, 1, 50, 5.5), QStringLiteral("数量:[SUM(amount)|g]"), L, kBody)
        .text(QRectF(80, 1, 55, 5.5), QStringLiteral("总额:[total_money|m]"), L, kBody)
        .text(QRectF(135, 1, 55, 5.5), QStringLiteral("毛利:[maolirun|m]"), L, kBody);

    // Closing summary with the day's quantity, sales and profit.
    r.summary.height = 12;
    r.summary.rule(QLineF(0, 1, W, 1), 0.5);
    r.summary.text(QRectF(0, 3, 75, 6), QStringLiteral("合计：售出商品数量：[SUM(amount)|g]"), L, kBody, true)
        .text(QRectF(75, 3, 60, 6), QStringLiteral("销售额:[SUM(total_money)|m]"), L, kBody, true)
        .text(QRectF(135, 3, 55, 6), QStringLiteral("毛利润：[SUM(maolirun)|m]"), L, kBody, true);

    // The CSV has one row per order; the lines are not exported.
    b.columns = {{QStringLiteral("order_id"), QStringLiteral("流水号")},
                 {QStringLiteral("card_id"), QStringLiteral("会员卡")},
                 {QStringLiteral("total_money"), QStringLiteral("销售额"), Column::Money},
                 {QStringLiteral("maolirun"), QStringLiteral("毛利润"), Column::Money},
                 {QStringLiteral("seller"), QStringLiteral("收银员")},
                 {QStringLiteral("Sales_name"), QStringLiteral("销售人员")}};
    // The CSV totals are summed here because csv() writes totals as given. For example, orders of
    // 10.5 and 20 give a sales total of 30.5.
    double money = 0, profit = 0;
    for (int i = 0; i < b.rows.size(); ++i) {
        money += b.rows.value(i, QStringLiteral("total_money")).toDouble();
        profit += b.rows.value(i, QStringLiteral("maolirun")).toDouble();
    }
    // One entry per CSV column: the label under 流水号, a blank under 会员卡, the two sums under 销售额 and
    // 毛利润, and blanks for the last two.
    b.totals = {QStringLiteral("合计:"), QString(), formatMoney(money), formatMoney(profit), QString(), QString()};
    *out = std::move(b);
    return true;
}

// ---- 月统计报表 ----

bool monthReport(Store &store, const Period &p, const Cashier &cashier, Built *out, QString *error)
{
    // Orders over the period, each carrying odate, its date part, to group on.
    Rows orders;
    if (!run(store, rangeReportOrders(p, cashier), &orders, error))
        return false;
    bool ok = false;
    // The item quantity needs its own statement because the master rows are orders, not lines; a
    // failure here fails the whole report.
    const QVariant qty = scalar(store, rangeQuantity(p, cashier), error, &ok);
    if (!ok)
        return false;
    Built b{base(), QStringLiteral("月统计报表"), {}, tableOf(orders), {}};
    Report &r = b.report;
    titleBand(r, QStringLiteral("月统计报表"), QStringLiteral("yue"));
    r.setVariable(QStringLiteral("yue"), monthsTitle(p));
    // A null quantity converts to 0.
    r.setVariable(QStringLiteral("total_amount"), qty.toDouble());
    r.setMasterData(b.rows);
    // One group per day. The statement sorts by order_date, so each day's orders are adjacent.
    r.setGroupField(QStringLiteral("odate"));

    const QList<Col> cols{{0, 35, QStringLiteral("流水号"), QStringLiteral("[order_id]"), L},
                          {35, 25, QStringLiteral("收银员"), QStringLiteral("[seller]"), L},
                          {60, 25, QStringLiteral("销售员"), QStringLiteral("[Sales_name]"), L},
                          {85, 35, QStringLiteral("会员卡"), QStringLiteral("[card_id]"), L},
                          {120, 35, QStringLiteral("销售额"), QStringLiteral("[total_money|m]"), R},
                          {155, 35, QStringLiteral("毛利润"), QStringLiteral("[maolirun|m]"), R}};
    // Group header per day: a strip with the line number and the date, with the column headings at
    // 8 mm under it, so the headings repeat for every day.
    r.groupHeader.height = 14;
    r.groupHeader.fill(QRectF(0, 0.5, W, 7), kStrip, true);
    r.groupHeader.text(QRectF(0, 1, 12, 6), QStringLiteral("[Line#]"), L, kBody, true)
        .text(QRectF(12, 1, 60, 6), QStringLiteral("[odate]"), L, kBody, true);
    heads(r.groupHeader, cols, 8, 5.5);
    r.groupHeader.rule(QLineF(0, 13.7, W, 13.7), 0.15);
    // One master row per order.
    r.master.height = 5.5;
    values(r.master, cols, 0.25, 5);
    // Per-day footer summing sales and profit under their columns.
    r.groupFooter.height = 7;
    r.groupFooter.rule(QLineF(0, 0.5, W, 0.5), 0.15);
    r.groupFooter.text(QRectF(85, 1, 35, 5.5), QStringLiteral("合计:"), L, kBody, true)
        .text(QRectF(120, 1, 35, 5.5), QStringLiteral("[SUM(total_money)|m]"), R, kBody)
        .text(QRectF(155, 1, 35, 5.5), QStringLiteral("[SUM(maolirun)|m]"), R, kBody);

    r.summary.height = 12;
    r.summary.rule(QLineF(0, 1, W, 1), 0.5);
    // The quantity is the total_amount variable set above, not a SUM over the master rows.
    r.summary.text(QRectF(0, 3, 75, 6), QStringLiteral("合计：售出商品数量：[total_amount|g]"), L, kBody, true)
        .text(QRectF(75, 3, 60, 6), QStringLiteral("销售额:[SUM(total_money)|m]"), L, kBody, true)
        .text(QRectF(135, 3, 55, 6), QStringLiteral("毛利润：[SUM(maolirun)|m]"), L, kBody, true);

    b.columns = {{QStringLiteral("odate"), QStringLiteral("日期")},
                 {QStringLiteral("order_id"), QStringLiteral("流水号")},
                 {QStringLiteral("seller"), QStringLiteral("收银员")},
                 {QStringLiteral("Sales_name"), QStringLiteral("销售员")},
                 {QStringLiteral("card_id"), QStringLiteral("会员卡")},
                 {QStringLiteral("total_money"), QStringLiteral("销售额"), Column::Money},
                 {QStringLiteral("maolirun"), QStringLiteral("毛利润"), Column::Money}};
    double money = 0, profit = 0;
    for (int i = 0; i < b.rows.size(); ++i) {
        money += b.rows.value(i, QStringLiteral("total_money")).toDouble();
        profit += b.rows.value(i, QStringLiteral("maolirun")).toDouble();
    }
    // The sums sit under the last two of the seven CSV columns.
    b.totals = {QStringLiteral("合计:"), QString(), QString(), QString(), QString(), formatMoney(money),
                formatMoney(profit)};
    *out = std::move(b);
    return true;
}

// ---- 月销售排行报表 ----

bool rankingReport(Store &store, const Period &p, Built *out, QString *error)
{
    Rows rows;
    // Up to 100 goods ranked by sales.
    if (!run(store, ranking(p), &rows, error))
        return false;
    bool ok = false;
    // The period's total line sales, the base of the percentage.
    const double all = scalar(store, rangeLineMoney(p), error, &ok).toDouble();
    if (!ok)
        return false;
    double listed = 0;  // the listed rows themselves, so ties at place 100 cannot make it differ
    for (int i = 0; i < rows.size(); ++i)
        listed += rows.value(i, QStringLiteral("sum4")).toDouble();
    Built b{base(), QStringLiteral("月销售排行报表"), {}, tableOf(rows), {}};
    Report &r = b.report;
    titleBand(r, QStringLiteral("月销售排行报表"), QStringLiteral("yue"));
    r.setVariable(QStringLiteral("yue"), monthsTitle(p));
    r.setVariable(QStringLiteral("sum1"), listed);
    r.setVariable(QStringLiteral("sum2"), all);
    // The zero check covers a period without sales. For example, 800 listed out of 1000 gives 80.
    r.setVariable(QStringLiteral("percent"), all == 0 ? 0.0 : listed / all * 100);
    r.setMasterData(b.rows);

    // The first column has no heading.
    const QList<Col> cols{{0, 10, QString(), QStringLiteral("[Line]"), L},
                          {10, 55, QStringLiteral("名称"), QStringLiteral("[name]"), L},
                          {65, 27, QStringLiteral("商品货号"), QStringLiteral("[goods_no]"), L},
                          {92, 23, QStringLiteral("类别"), QStringLiteral("[class_name]"), L},
                          {115, 25, QStringLiteral("零售价"), QStringLiteral("[price|m]"), R},
                          {140, 18, QStringLiteral("售出件数"), QStringLiteral("[sum3|g]"), C},
                          {158, 32, QStringLiteral("销售额"), QStringLiteral("[sum4|m]"), R}};
    r.masterHeader.height = 8;
    // The headings sit in a grey strip above the rows.
    r.masterHeader.fill(QRectF(0, 0.5, W, 7), kStrip, true);
    heads(r.masterHeader, cols, 1, 6);
    r.master.height = 5.5;
    values(r.master, cols, 0.25, 5);
    // A hairline runs under every row.
    r.master.rule(QLineF(0, 5.4, W, 5.4), 0.1);

    r.summary.height = 12;
    r.summary.rule(QLineF(0, 1, W, 1), 0.5);
    r.summary.text(QRectF(0, 3, 75, 6), QStringLiteral("合计：排行商品销售额：[sum1|m]"), L, kBody, true)
        .text(QRectF(75, 3, 60, 6), QStringLiteral("总销售额：[sum2|m]"), L, kBody, true)
        .text(QRectF(135, 3, 55, 6), QStringLiteral("百分比：[percent|g]%"), L, kBody, true);

    // The CSV starts with the barcode, which the printout does not show.
    b.columns = {{QStringLiteral("bcode"), QStringLiteral("条码")},
                 {QStringLiteral("name"), QStringLiteral("名称")},
                 {QStringLiteral("goods_no"), QStringLiteral("商品货号")},
                 {QStringLiteral("class_name"), QStringLiteral("类别")},
                 {QStringLiteral("price"), QStringLiteral("零售价"), Column::Money},
                 {QStringLiteral("sum3"), QStringLiteral("售出件数"), Column::Quantity},
                 {QStringLiteral("sum4"), QStringLiteral("销售额"), Column::Money}};
    // Only the listed sales are totalled, under 销售额.
    b.totals = {QStringLiteral("合计:"), QString(), QString(), QString(), QString(), QString(), formatMoney(listed)};
    *out = std::move(b);
    return true;
}

// ---- 年统计报表 ----

bool yearReport(Store &store, int year, Built *out, QString *error)
{
    Rows rows;
    // One row per month that has orders, keyed by the two-digit month yue.
    if (!run(store, yearMonths(year), &rows, error))
        return false;
    bool ok = false;
    const QVariant qty = scalar(store, yearQuantity(year), error, &ok);
    if (!ok)
        return false;
    Built b{base(), QStringLiteral("年统计报表"), {}, tableOf(rows), {}};
    Report &r = b.report;
    titleBand(r, QStringLiteral("年统计报表"), QStringLiteral("nian"));
    // For example, 2016 gives "2016年".
    r.setVariable(QStringLiteral("nian"), QString(QString::number(year) + QStringLiteral("年")));
    r.setVariable(QStringLiteral("total_amount"), qty.toDouble());
    r.setMasterData(b.rows);

    const QList<Col> cols{{0, 50, QStringLiteral("月份"), QStringLiteral("[yue]"), L},
                          {50, 60, QStringLiteral("销售额"), QStringLiteral("[sum1|m]"), R},
                          {110, 60, QStringLiteral("毛利润"), QStringLiteral("[sum3|m]"), R}};
    r.masterHeader.height = 7;
    heads(r.masterHeader, cols, 0.5, 6);
    r.masterHeader.rule(QLineF(0, 6.8, 170, 6.8), 0.3);
    r.master.height = 6;
    values(r.master, cols, 0.3, 5.2);
    r.master.rule(QLineF(0, 5.8, 170, 5.8), 0.1);

    // Two 70 mm bar charts at 3 and 76 mm, then the rule at 149 and the totals at 151 to 157, all
    // within the 160 mm band.
    r.summary.height = 160;
    // Bars take their categories from yue and their heights from sum1 here and sum3 in the second
    // chart.
    ReportBarChart sales{QRectF(0, 3, W, 70), QStringLiteral("月份销售额图表"), QStringLiteral("yue"),
                         QStringLiteral("sum1"), QColor(135, 206, 235), 0.8};
    ReportBarChart profit{QRectF(0, 76, W, 70), QStringLiteral("月份利润图表"), QStringLiteral("yue"),
                          QStringLiteral("sum3"), QColor(0, 128, 128), 0.8};
    r.summary.chart(sales).chart(profit);
    r.summary.rule(QLineF(0, 149, W, 149), 0.5);
    r.summary.text(QRectF(0, 151, 75, 6), QStringLiteral("合计：售出商品数量：[total_amount|g]"), L, kBody, true)
        .text(QRectF(75, 151, 60, 6), QStringLiteral("销售额:[SUM(sum1)|m]"), L, kBody, true)
        .text(QRectF(135, 151, 55, 6), QStringLiteral("毛利润：[SUM(sum3)|m]"), L, kBody, true);

    b.columns = {{QStringLiteral("yue"), QStringLiteral("月份")},
                 {QStringLiteral("sum1"), QStringLiteral("销售额"), Column::Money},
                 {QStringLiteral("sum3"), QStringLiteral("毛利润"), Column::Money}};
    double money = 0, gain = 0;
    for (int i = 0; i < b.rows.size(); ++i) {
        money += b.rows.value(i, QStringLiteral("sum1")).toDouble();
        gain += b.rows.value(i, QStringLiteral("sum3")).toDouble();
    }
    // Three entries, one per CSV column.
    b.totals = {QStringLiteral("合计:"), formatMoney(money), formatMoney(gain)};
    *out = std::move(b);
    return true;
}

// ---- 库存统计 (the stock page's grid as a printout) ----

bool stockReport(Store &store, Built *out, QString *error)
{
    Rows rows, totals;
    // Rows per goods class, plus one row of grand totals that feeds both the printed summary and
    // the CSV totals.
    if (!run(store, stockByClass(), &rows, error) || !run(store, stockTotals(), &totals, error))
        return false;
    Built b{base(), QStringLiteral("库存统计报表"), {}, tableOf(rows), {}};
    Report &r = b.report;
    titleBand(r, QStringLiteral("库存统计报表"));
    r.setMasterData(b.rows);
    // Reads a field from the totals statement's only row.
    auto tv = [&](const char *name) { return totals.value(0, QString::fromLatin1(name)); };
    // The summary variables are preformatted text: quantity to one decimal, money in yuan, and the
    // margin to two decimals with a percent sign.
    r.setVariable(QStringLiteral("amountsum"), formatFixed(tv("amountsum").toDouble(), 1));
    r.setVariable(QStringLiteral("costsum"), ReportFormat::yuan(tv("costsum").toDouble()));
    r.setVariable(QStringLiteral("pricesum"), ReportFormat::yuan(tv("pricesum").toDouble()));
    r.setVariable(QStringLiteral("maolisum"), ReportFormat::yuan(tv("maolisum").toDouble()));
    r.setVariable(QStringLiteral("lvsum"), QString(ReportFormat::number2(tv("maolilv").toDouble()) + QLatin1Char('%')));
    // Money cells use "yuan", which is registered only on this report.
    r.setFormatter(QStringLiteral("yuan"), [](const QVariant &v) { return formatYuan(v); });

    const QList<Col> cols{{0, 40, QStringLiteral("商品类别"), QStringLiteral("[class_name]"), L},
                          {40, 25, QStringLiteral("库存数量"), QStringLiteral("[kucun|g]"), R},
                          {65, 32, QStringLiteral("进货价值"), QStringLiteral("[jinhuo|yuan]"), R},
                          {97, 32, QStringLiteral("预计销售"), QStringLiteral("[yujixiaoshou|yuan]"), R},
                          {129, 32, QStringLiteral("预计毛利"), QStringLiteral("[yujimaoli|yuan]"), R},
                          {161, 29, QStringLiteral("平均毛利率"), QStringLiteral("[maolilv|margin]"), R}};
    r.masterHeader.height = 8;
    r.masterHeader.fill(QRectF(0, 0.5, W, 7), kStrip, true);
    heads(r.masterHeader, cols, 1, 6);
    r.master.height = 5.5;
    values(r.master, cols, 0.25, 5);
    r.summary.height = 9;
    r.summary.rule(QLineF(0, 1, W, 1), 0.5);
    // Summary cells reuse the column positions, with the variable placeholders as their headings,
    // so heads() prints them bold.
    const QList<Col> sums{{0, 40, QStringLiteral("合计:"), {}, L},
                          {40, 25, QStringLiteral("[amountsum]"), {}, R},
                          {65, 32, QStringLiteral("[costsum]"), {}, R},
                          {97, 32, QStringLiteral("[pricesum]"), {}, R},
                          {129, 32, QStringLiteral("[maolisum]"), {}, R},
                          {161, 29, QStringLiteral("[lvsum]"), {}, R}};
    heads(r.summary, sums, 2, 6);

    b.columns = {{QStringLiteral("class_name"), QStringLiteral("商品类别")},
                 {QStringLiteral("kucun"), QStringLiteral("库存数量"), Column::Quantity},
                 {QStringLiteral("jinhuo"), QStringLiteral("进货价值"), Column::Money},
                 {QStringLiteral("yujixiaoshou"), QStringLiteral("预计销售"), Column::Money},
                 {QStringLiteral("yujimaoli"), QStringLiteral("预计毛利"), Column::Money},
                 {QStringLiteral("maolilv"), QStringLiteral("平均毛利率"), Column::Percent}};
    // The CSV totals use the same formatting as data cells of their kinds, so each column reads
    // the same throughout.
    b.totals = {QStringLiteral("合计:"), formatQty(tv("amountsum").toDouble()), formatMoney(tv("costsum").toDouble()),
                formatMoney(tv("pricesum").toDouble()), formatMoney(tv("maolisum").toDouble()),
                formatFixed(tv("maolilv").toDouble(), 2)};
    *out = std::move(b);
    return true;
}

// ---- 低库存报表 ----

bool lowStockReport(Store &store, const QDate &today, Built *out, QString *error)
{
    Rows rows;
    // Goods at or below the configured threshold.
    if (!run(store, lowStock(lowStockThreshold(store)), &rows, error))
        return false;
    Built b{base(), QStringLiteral("低库存报表"), {}, tableOf(rows), {}};
    Report &r = b.report;
    titleBand(r, QStringLiteral("低库存报表"));
    r.setMasterData(b.rows);
    // One group per supplier. The statement sorts by sup_name, and goods without a known supplier
    // fall under the empty name.
    r.setGroupField(QStringLiteral("sup_name"));
    // The number of listed goods for the summary line.
    r.setVariable(QStringLiteral("rowcount"), b.rows.size());
    r.setVariable(QStringLiteral("printdate"), shortDate(today));

    const QList<Col> cols{{0, 35, QStringLiteral("条码"), QStringLiteral("[bcode]"), L},
                          {35, 55, QStringLiteral("名称"), QStringLiteral("[name]"), L},
                          {90, 25, QStringLiteral("货号"), QStringLiteral("[goods_no]"), L},
                          {115, 25, QStringLiteral("规格"), QStringLiteral("[guige]"), L},
                          {140, 20, QStringLiteral("库存"), QStringLiteral("[kucun|g]"), R},
                          {160, 30, QStringLiteral("进价"), QStringLiteral("[jinjia|m]"), R}};
    // Group header: a strip with the supplier, then the column headings at 8 mm, repeated for each
    // supplier.
    r.groupHeader.height = 14;
    r.groupHeader.fill(QRectF(0, 0.5, W, 7), kStrip, true);
    r.groupHeader.text(QRectF(0, 1, W, 6), QStringLiteral("供货商：[sup_name]"), L, kBody, true);
    heads(r.groupHeader, cols, 8, 5.5);
    r.groupHeader.rule(QLineF(0, 13.7, W, 13.7), 0.15);
    r.master.height = 5.5;
    values(r.master, cols, 0.25, 5);
    r.summary.height = 10;
    r.summary.rule(QLineF(0, 1, W, 1), 0.5);
    r.summary.text(QRectF(0, 3, 60, 6), QStringLiteral("合计：[rowcount]"), L, kBody, true)
        .text(QRectF(100, 3, 90, 6), QStringLiteral("打印时间：[printdate]"), R, kBody);

    // No totals are set, so the CSV ends after the rows.
    b.columns = {{QStringLiteral("sup_name"), QStringLiteral("供货商")},
                 {QStringLiteral("bcode"), QStringLiteral("条码")},
                 {QStringLiteral("name"), QStringLiteral("名称")},
                 {QStringLiteral("goods_no"), QStringLiteral("货号")},
                 {QStringLiteral("guige"), QStringLiteral("规格")},
                 {QStringLiteral("kucun"), QStringLiteral("库存"), Column::Quantity},
                 {QStringLiteral("jinjia"), QStringLiteral("进价"), Column::Money}};
    *out = std::move(b);
    return true;
}

// ---- CSV ----

namespace {
// Quotes a field only when it holds a comma, a quote, CR or LF, and doubles inner quotes; for
// example, a"b,c becomes "a""b,c".
QString csvField(QString s)
{
    if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n')) ||
        s.contains(QLatin1Char('\r'))) {
        s.replace(QLatin1String("\""), QLatin1String("\"\""));
        return QLatin1Char('"') + s + QLatin1Char('"');
    }
    return s;
}
}  // namespace

// A header row of captions, then one line per row formatted by the column's kind, then the totals
// line when there is one.
QByteArray csv(const Built &b)
{
    QStringList lines;
    QStringList head;
    for (const Column &c : b.columns)
        head << csvField(c.caption);
    lines << head.join(QLatin1Char(','));
    for (int i = 0; i < b.rows.size(); ++i) {
        QStringList cells;
        for (const Column &c : b.columns) {
            // A missing or NULL value gives an empty cell, whatever the kind.
            const QVariant v = b.rows.value(i, c.field);
            QString t;
            if (!isNull(v)) {
                switch (c.kind) {
                case Column::Text: t = v.toString(); break;
                case Column::Money: t = formatMoney(v.toDouble()); break;
                case Column::Quantity: t = formatQty(v.toDouble()); break;
                case Column::Percent: t = formatFixed(v.toDouble(), 2); break;
                }
            }
            cells << csvField(t);
        }
        lines << cells.join(QLatin1Char(','));
    }
    if (!b.totals.isEmpty()) {
        QStringList cells;
        for (const QString &t : b.totals)
            cells << csvField(t);
        lines << cells.join(QLatin1Char(','));
    }
    // Prefixed with the UTF-8 byte order mark; every line ends with CR LF, the last one too.
    return QByteArray("\xEF\xBB\xBF") + lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

}  // namespace PrintedReports
