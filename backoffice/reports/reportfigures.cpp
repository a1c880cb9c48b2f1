/*
 * Builds the SQL statements and their named parameters for the report pages and printouts, and
 * runs them through the store. Order statements share one filter from make(): a date range on
 * orderlist.order_date taken from a Period, plus a seller match unless the Cashier stands for all.
 * Row sets come back through run() and single values through scalar(); on failure, both copy the
 * store's last error into *error. It also builds the year choice list and the year summary texts,
 * and reads the low-stock threshold from the settings.
 */
#include "reportfigures.h"

#include "cashiers.h"
#include "money.h"
#include "reportformat.h"

namespace ReportFigures {

namespace {

// Dates are zero-padded, so string comparison with stored dates orders them by day.
QString iso(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// order_date >= first day and < the day after the last: the index serves it, and
// "yyyy-mm-dd" as well as "yyyy-mm-dd hh:mm:ss" fall on their day.
QString where(const Cashier &c)
{
    QString w = QStringLiteral("orderlist.order_date>=:d0 and orderlist.order_date<:d1");
    // A default Cashier{} has an empty name, so it gets no seller clause.
    if (!c.isAll())
        w += QStringLiteral(" and orderlist.seller=:seller");
    return w;
}

// d1 is the day after the period's end; for example, March 2016 binds d0 "2016-03-01" and d1
// "2016-04-01". seller is bound only when where() names it.
QVariantMap params(const Period &p, const Cashier &c)
{
    QVariantMap m{{QStringLiteral("d0"), iso(p.from)}, {QStringLiteral("d1"), iso(p.to.addDays(1))}};
    if (!c.isAll())
        m.insert(QStringLiteral("seller"), c.name);
    return m;
}

// head must end where the filter can follow, as with "where ". tail follows the filter, for
// grouping, ordering or a closing bracket.
Statement make(const QString &head, const Period &p, const Cashier &c, const QString &tail = {})
{
    return {head + where(c) + tail, params(p, c)};
}

}  // namespace

// The first of the next month minus one day; for example, 2016-02-15 gives 2016-02-01 to
// 2016-02-29.
Period Period::month(const QDate &d)
{
    const QDate first(d.year(), d.month(), 1);
    return {first, first.addMonths(1).addDays(-1)};
}

Period Period::year(int y)
{
    return {QDate(y, 1, 1), QDate(y, 12, 31)};
}

// An empty name and the cashier list's all entry both mean no seller filter.
bool Cashier::isAll() const
{
    return name.isEmpty() || name == Cashiers::all();
}

// One month prints once, as "2016年03月". A longer span prints both ends, as "2016年01月-2016年03月".
QString monthsTitle(const Period &p)
{
    const QString fmt = QStringLiteral("yyyy年MM月");
    if (p.from.year() == p.to.year() && p.from.month() == p.to.month())
        return p.to.toString(fmt);
    return p.from.toString(fmt) + QLatin1Char('-') + p.to.toString(fmt);
}

// ---- day ----

Statement dayOrders(const QDate &day, const Cashier &c)
{
    // Orders of one day in entry order, with profit per order and the salesperson's name when the
    // join finds one.
    return make(QStringLiteral("select order_id,card_id,total_money,total_money-total_cost as maolirun,seller,"
                               "sales.sales_name as Sales_name from orderlist LEFT JOIN sales ON "
                               "sales.sales_id=orderlist.Sales_id where "),
                Period::day(day), c, QStringLiteral(" order by orderlist.order_date,orderlist.rowid"));
}

Statement dayProfit(const QDate &day, const Cashier &c)
{
    // total() yields 0 over no rows, so a day without orders has profit 0.
    return make(QStringLiteral("SELECT (total(total_money)-total(total_cost)) as sum2 FROM orderlist where "),
                Period::day(day), c);
}

Statement dayReportOrders(const QDate &day, const Cashier &c)
{
    // Adds the raw cost, the salesperson id and the order date to what dayOrders returns.
    return make(QStringLiteral("select orderlist.order_id,orderlist.card_id,orderlist.total_money,orderlist.total_cost,"
                               "orderlist.total_money-orderlist.total_cost as maolirun,orderlist.seller,"
                               "orderlist.sales_id,orderlist.order_date,sales.sales_name as Sales_name "
                               "from orderlist LEFT JOIN sales ON sales.sales_id=orderlist.sales_id where "),
                Period::day(day), c, QStringLiteral(" order by orderlist.order_date,orderlist.rowid"));
}

Statement dayReportLines(const QDate &day, const Cashier &c)
{
    // Each line once, even when two orders of the day share a number.
    return make(QStringLiteral("select order_detail.detail_id,order_detail.order_id,order_detail.barcode,"
                               "order_detail.amount,order_detail.subtotal,order_detail.goods_id,"
                               "goods.name as goodsName,goods.guige as guige from order_detail "
                               "left join goods on goods.goods_id=order_detail.goods_id "
                               "where order_detail.order_id in (select orderlist.order_id from orderlist where "),
                Period::day(day), c, QStringLiteral(") order by order_detail.detail_id"));
}

// ---- range ----

Statement rangeDays(const Period &p, const Cashier &c)
{
    // One row per calendar day of the period, with that day's sales and profit.
    return make(QStringLiteral("SELECT date(order_date) as orderdate,total(total_money) as xiaoshou,"
                               "(total(total_money-total_cost)) as maolirun FROM orderlist where "),
                p, c, QStringLiteral(" group by date(order_date) order by orderdate"));
}

Statement rangeTotals(const Period &p, const Cashier &c)
{
    return make(QStringLiteral("SELECT total(total_money) as sum1,(total(total_money)-total(total_cost)) as sum2 "
                               "FROM orderlist where "),
                p, c);
}

Statement rangeReportOrders(const Period &p, const Cashier &c)
{
    // odate is the day part, which monthReport groups on.
    return make(QStringLiteral("select order_date,order_id,card_id,total_money,cash,yinlian,total_cost,"
                               "total_money-total_cost as maolirun,seller,sales.sales_name as Sales_name,"
                               "date(order_date) as odate from orderlist LEFT JOIN sales ON "
                               "sales.sales_id=orderlist.Sales_id where "),
                p, c, QStringLiteral(" order by orderlist.order_date,orderlist.rowid"));
}

Statement rangeQuantity(const Period &p, const Cashier &c)
{
    // Items sold are the line quantities of the period's orders, filtered by cashier like the
    // orders.
    return make(QStringLiteral("SELECT total(order_detail.amount) as jianshu FROM orderlist INNER JOIN order_detail "
                               "ON order_detail.order_id=orderlist.order_id where "),
                p, c);
}

// Every cashier counts. Ties in sales are broken by barcode, so the same 100 goods make the list
// on every run.
Statement ranking(const Period &p)
{
    // Grouped first, then joined to the goods of the line with the highest goods_id,
    // so the shown name does not depend on the order the engine reads the lines in.
    return make(QStringLiteral("select r.bcode as bcode,goods.name as name,goods.goods_no as goods_no,"
                               "goods.class_name as class_name,goods.price as price,r.sum3 as sum3,r.sum4 as sum4 "
                               "from (SELECT order_detail.barcode as bcode,max(order_detail.goods_id) as gid,"
                               "total(order_detail.amount) as sum3,total(order_detail.subtotal) as sum4 "
                               "FROM orderlist INNER JOIN order_detail ON order_detail.order_id=orderlist.order_id "
                               "where "),
                p, Cashier{},
                QStringLiteral(" group by bcode order by sum4 DESC,bcode limit 100) r "
                               "left join goods on goods.goods_id=r.gid order by r.sum4 DESC,r.bcode"));
}

Statement rangeLineMoney(const Period &p)
{
    // All line sales of the period, over every cashier.
    return make(QStringLiteral("SELECT total(order_detail.subtotal) as sum2 FROM orderlist INNER JOIN order_detail "
                               "ON order_detail.order_id=orderlist.order_id where "),
                p, Cashier{});
}

// ---- year ----

Statement yearSummary(int year)
{
    // count(total_money) counts the orders whose total is not NULL.
    return make(QStringLiteral("select total(total_money) as yearsum,(total(total_money)-total(total_cost)) as maoli,"
                               "count(total_money) as stimes from orderlist where "),
                Period::year(year), Cashier{});
}

Statement memberCount()
{
    return {QStringLiteral("select count(*) as memsum from member where status=-1"), {}};
}

Statement yearMonths(int year)
{
    // yue runs "01" to "12"; sum2 is the cost, which the year report does not show.
    return make(QStringLiteral("SELECT strftime('%m',order_date) as yue,total(total_money) as sum1,"
                               "total(total_cost) as sum2,(total(total_money)-total(total_cost)) as sum3 "
                               "FROM orderlist where "),
                Period::year(year), Cashier{}, QStringLiteral(" group by yue order by yue"));
}

Statement yearQuantity(int year)
{
    return make(QStringLiteral("SELECT total(order_detail.amount) as sum3 FROM orderlist INNER JOIN order_detail "
                               "ON order_detail.order_id=orderlist.order_id where "),
                Period::year(year), Cashier{});
}

QStringList yearChoices(Store &store, const QDate &today)
{
    // For example, on a day in 2016 with the oldest order in 2013, the list is the this-year
    // entry, then 2016, 2015, 2014 and 2013.
    QStringList out{thisYearText()};
    int first = today.year();
    // The oldest order through the index; its year, when it reads as one.
    const QString oldest = store.scalar(QStringLiteral("select min(order_date) from orderlist")).toString();
    bool ok = false;
    // The first four characters of the oldest date. An empty table gives no number, so only the
    // current year is offered, as it is for a year of 1900 or earlier.
    const int y = oldest.left(4).toInt(&ok);
    if (ok && y > 1900 && y < first)
        first = y;
    for (int year = today.year(); year >= first; --year)
        out << QString::number(year);
    return out;
}

bool yearOf(const QString &choice, const QDate &today, int *year)
{
    // Accepts the this-year entry or a year number from 1 to 9998, blanks around it allowed.
    // Anything else returns false and leaves *year unchanged.
    if (choice == thisYearText()) {
        *year = today.year();
        return true;
    }
    bool ok = false;
    const int y = choice.trimmed().toInt(&ok);
    if (!ok || y < 1 || y > 9998)
        return false;
    *year = y;
    return true;
}

bool yearSummaryOf(Store &store, int year, YearSummary *out, QString *error)
{
    // Missing values read as 0; *out is written only when both statements succeed.
    Rows r;
    if (!run(store, yearSummary(year), &r, error))
        return false;
    YearSummary s;
    s.sales = r.value(0, QStringLiteral("yearsum")).toDouble();
    s.profit = r.value(0, QStringLiteral("maoli")).toDouble();
    s.orders = r.value(0, QStringLiteral("stimes")).toLongLong();
    bool ok = false;
    s.members = scalar(store, memberCount(), error, &ok).toLongLong();
    if (!ok)
        return false;
    s.salesText = QStringLiteral("年销售额:￥") + formatC2(s.sales);
    s.profitText = QStringLiteral("年毛利润:￥") + formatC2(s.profit);
    s.ordersText = QStringLiteral("销售单数: ") + QString::number(s.orders);
    // A year without sales has a rate of 0, not the previous year's.
    const double rate = s.sales != 0 ? s.profit / s.sales * 100 : 0.0;
    // For example, profit 250 on sales 1000 gives a rate of 25.
    s.rateText = QStringLiteral("年利润率: ") + ReportFormat::number2(rate) + QLatin1Char('%');
    s.membersText = QStringLiteral("会员总数: ") + QString::number(s.members);
    *out = s;
    return true;
}

// ---- stock ----

Statement stockByClass()
{
    // Visible goods in stock, summed per class with class names in descending order. The margin is
    // 0 for a class with no retail value; otherwise retail 200 and cost 150 give 25.
    return {QStringLiteral("select class_name,total(amount)as kucun,total(costprice*amount) as jinhuo,"
                           "total(price*amount) as yujixiaoshou,(total(price*amount)-total(costprice*amount)) as yujimaoli,"
                           "CASE WHEN total(price*amount)=0 THEN 0 ELSE ((total(price*amount)-total(costprice*amount))"
                           "/total(price*amount)*100) END as maolilv from goods where hide=0 and amount>0 "
                           // "+": one pass over the table beats visiting every row through the class index
                           "group by +class_name order by class_name DESC"),
            {}};
}

Statement stockTotals()
{
    // The same sums as stockByClass, over all visible goods in stock, as a single row.
    return {QStringLiteral("select total(amount)as amountsum,total(costprice*amount) as costsum,total(price*amount) as pricesum,"
                           "(total(price*amount)-total(costprice*amount)) as maolisum,CASE WHEN total(price*amount)=0 "
                           "THEN 0 ELSE (total(price*amount)-total(costprice*amount))/total(price*amount)*100 END as maolilv "
                           "from goods where hide=0 and amount>0"),
            {}};
}

double lowStockThreshold(Store &store)
{
    // Falls back to 3 when there is no setting row, the value is blank or it does not parse.
    const QString text = store.scalar(QStringLiteral("select low_warning from setting limit 1")).toString().trimmed();
    double v = 0;
    if (text.isEmpty() || !parseNumber(text, &v))
        return 3;
    return v;
}

Statement lowStock(double threshold)
{
    // The supplier comes from each goods' latest stock-in, the one with the highest in_id, and
    // goods never stocked in get an empty supplier name. One row per barcode, sorted by supplier,
    // stock and barcode.
    return {QStringLiteral("select goods.barcode as bcode,goods.goods_no as goods_no,goods.name as name,goods.guige as guige,"
                           "goods.amount as kucun,goods.costprice as jinjia,goodsIn.pifa_id as pifa_id,"
                           "ifnull(supplier.sup_name,'') as sup_name,max(goods.goods_id) as gid "
                           "FROM goods LEFT JOIN goodsIn ON goodsIn.in_id=(select max(gi.in_id) from goodsIn gi "
                           "where gi.goods_id=goods.goods_id) left join supplier on goodsIn.pifa_id=supplier.sup_id "
                           "where goods.hide=0 and goods.amount<=:threshold group by +goods.barcode order by sup_name,kucun,bcode"),
            {{QStringLiteral("threshold"), threshold}}};
}

bool run(Store &store, const Statement &s, Rows *rows, QString *error)
{
    bool ok = false;
    *rows = store.select(s.sql, s.params, &ok);
    if (!ok && error)
        *error = store.lastError();
    return ok;
}

QVariant scalar(Store &store, const Statement &s, QString *error, bool *ok)
{
    bool good = false;
    // Both error and ok may be null, and the value is returned whether or not the statement
    // succeeded.
    const QVariant v = store.scalar(s.sql, s.params, &good);
    if (!good && error)
        *error = store.lastError();
    if (ok)
        *ok = good;
    return v;
}

}  // namespace ReportFigures
