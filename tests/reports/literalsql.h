/*
 * Builds SQL text for the statistics pages, with dates compared through date() or strftime() and
 * every value spliced in as typed, so each builder returns a finished statement that takes no
 * bound parameters. The day and range builders share cashier(), which either narrows the statement
 * to one seller or adds nothing. The ranking, year, sales-person and stock builders take no
 * cashier. The builders keep no state and can be called in any order; the tests run their text
 * through the store's select with an empty parameter list.
 */
#pragma once
// The statements of the statistics pages as the shop's earlier programs wrote them:
// dates compared through date() and strftime(), values spliced into the text. Only the
// equivalence tests and the benchmarks run them, with values of their own.

#include <QString>

namespace LiteralSql {

// An empty name gives an empty string, so every seller is kept. A name such as 收银员 gives " and
// seller='收银员'", whose leading space lets it follow the closing quote of the date directly.
inline QString cashier(const QString &name)
{
    return name.isEmpty() ? QString() : QStringLiteral(" and seller='") + name + QLatin1Char('\'');
}

// date() drops a stored time of day, so for day '2016-03-05' both '2016-03-05' and '2016-03-05
// 10:00:00' match, while '2016-03-04 23:59:59' does not. The LEFT JOIN keeps orders whose Sales_id
// finds no sales row, leaving Sales_name null.
inline QString dayOrders(const QString &day, const QString &c = {})
{
    return QStringLiteral("select order_id,card_id,total_money,total_money-total_cost as maolirun,seller,Sales_name from "
                          "orderlist LEFT JOIN sales ON sales.sales_id=orderlist.Sales_id where date(order_date)='")
           + day + QLatin1Char('\'') + cashier(c);
}
// total() over no rows gives 0.0 rather than null, so a day without orders yields 0 in sum2.
inline QString dayProfit(const QString &day, const QString &c = {})
{
    return QStringLiteral("SELECT (total(total_money)-total(total_cost)) as sum2 FROM orderlist where date(order_date)='")
           + day + QLatin1Char('\'') + cashier(c);
}
// Uses the same day and cashier filter as dayOrders, but returns every orderlist column and has no
// sales join.
inline QString dayReportOrders(const QString &day, const QString &c = {})
{
    return QStringLiteral("SELECT * FROM orderlist where date(order_date)='") + day + QLatin1Char('\'') + cashier(c);
}
// Gives fid and lid, the lowest and highest detail_id among lines of that day's orders; there is
// no cashier filter. The two values are meant for dayLines.
inline QString dayLineRange(const QString &day)
{
    return QStringLiteral("SELECT min(detail_id) as fid,max(detail_id) as lid FROM order_detail left JOIN orderlist on "
                          "order_detail.order_id=orderlist.order_id where date(order_date)='")
           + day + QLatin1Char('\'');
}
// Both ends of the detail_id range are inclusive and are spliced in as the given text.
inline QString dayLines(const QString &fid, const QString &lid)
{
    return QStringLiteral("select * from order_detail where detail_id>=") + fid + QStringLiteral(" and detail_id<=") + lid;
}
// Returns one row per calendar day, with both ends inclusive; over the test shop, March gives
// 03-04, 03-05 and 03-31. The cashier text sits inside the where clause, before group by.
inline QString rangeDays(const QString &from, const QString &to, const QString &c = {})
{
    return QStringLiteral("SELECT date(order_date) as orderdate,total(total_money) as xiaoshou,(total(total_money-total_cost)) "
                          "as maolirun FROM orderlist where date(order_date)>='")
           + from + QStringLiteral("' And date(order_date)<='") + to + QLatin1Char('\'') + cashier(c)
           + QStringLiteral(" group by date(order_date)");
}
// Returns a single row for the whole range: sum1 is money and sum2 is money minus cost, for
// example 74 and 28 for March in the test shop.
inline QString rangeTotals(const QString &from, const QString &to, const QString &c = {})
{
    return QStringLiteral("SELECT total(total_money) as sum1,(total(total_money)-total(total_cost)) as sum2 FROM orderlist "
                          "where date(order_date)>='")
           + from + QStringLiteral("'And date(order_date)<='") + to + QLatin1Char('\'') + cashier(c);
}
// Rows sort by the stored order_date text, and odate carries the day part alone.
inline QString rangeReportOrders(const QString &from, const QString &to, const QString &c = {})
{
    return QStringLiteral("select order_date,order_id,card_id,total_money,cash,yinlian,total_cost,total_money-total_cost as "
                          "maolirun,seller,sales_name,date(order_date) as odate from orderlist LEFT JOIN sales ON "
                          "sales.sales_id=orderlist.Sales_id where date(order_date)>='")
           + from + QStringLiteral("' And date(order_date)<='") + to + QLatin1Char('\'') + cashier(c)
           + QStringLiteral(" order by order_date");
}
// Adds up the amount of lines in the range; a refund line with amount -1 lowers the total.
inline QString rangeQuantity(const QString &from, const QString &to, const QString &c = {})
{
    return QStringLiteral("SELECT total(amount)as jianshu FROM order_detail INNER JOIN orderlist ON order_detail.order_id = "
                          "orderlist.order_id where date(order_date)>='")
           + from + QStringLiteral("' and date(order_date)<='") + to + QLatin1Char('\'') + cashier(c);
}
// Returns the top 100 barcodes by line money sum4, with sum3 as their quantity. Because the goods
// join is LEFT, a line whose goods_id has no goods row still ranks, with a null name, class and
// price.
inline QString ranking(const QString &from, const QString &to)
{
    return QStringLiteral("SELECT order_detail.barcode as bcode,name,goods_no,class_name,price,total(order_detail.amount) as "
                          "sum3,total(subtotal) as sum4 FROM (order_detail inner JOIN orderlist ON order_detail.order_id = "
                          "orderlist.order_id) left join goods on order_detail.goods_id=goods.goods_id where "
                          "date(order_date)>='")
           + from + QStringLiteral("' and date(order_date)<='") + to
           + QStringLiteral("' group by bcode order by sum4 DESC limit 100;");
}
// Repeats the ranking's grouping in a subquery, so psum adds up the sum4 of the listed barcodes
// only.
inline QString rankingListed(const QString &from, const QString &to)
{
    return QStringLiteral("select total(sum4) as psum from(SELECT order_detail.barcode as bcode,total(subtotal) as sum4 FROM "
                          "(order_detail inner JOIN orderlist ON order_detail.order_id = orderlist.order_id) where "
                          "date(order_date)>='")
           + from + QStringLiteral("' and date(order_date)<='") + to
           + QStringLiteral("'group by bcode order by sum4 DESC limit 100)");
}
// Totals all line money in the range with no 100-barcode cap, so it can exceed psum.
inline QString rangeLineMoney(const QString &from, const QString &to)
{
    return QStringLiteral("SELECT total(subtotal) as sum2 FROM (order_detail inner JOIN orderlist ON order_detail.order_id = "
                          "orderlist.order_id) where date(order_date)>='")
           + from + QStringLiteral("' and date(order_date)<='") + to + QLatin1Char('\'');
}
// The year is half-open on the day text: 2016 gives >= '2016-01-01' and < '2017-01-01'. stimes
// counts every order with a non-null total_money, refunds included.
inline QString yearSummary(int year)
{
    return QStringLiteral("select total(total_money) as yearsum,(total(total_money)-total(total_cost)) as maoli,"
                          "count(total_money) as stimes from orderlist where date(order_date)>='")
           + QString::number(year) + QStringLiteral("-01-01' And date(order_date)<'") + QString::number(year + 1)
           + QStringLiteral("-01-01'");
}
// Filters on the four-digit year text and groups on the two-digit month text yue, such as '03'. A
// month without orders produces no row.
inline QString yearMonths(int year)
{
    return QStringLiteral("SELECT strftime('%m',order_date) as yue,total(total_money) as sum1,total(total_cost) as sum2,"
                          "(total(total_money)-total(total_cost)) as sum3 FROM orderlist where strftime('%Y',order_date)='")
           + QString::number(year) + QStringLiteral("' group by yue");
}
inline QString yearQuantity(int year)
{
    return QStringLiteral("SELECT total(amount)as sum3 FROM order_detail INNER JOIN orderlist ON order_detail.order_id = "
                          "orderlist.order_id where strftime('%Y',order_date)='")
           + QString::number(year) + QLatin1Char('\'');
}
// Returns one sales person's money between two inclusive day texts; the id is spliced in as a
// number.
inline QString salesMonth(qint64 id, const QString &first, const QString &last)
{
    return QStringLiteral("select total(total_money) as sum1 from orderlist where sales_id=") + QString::number(id)
           + QStringLiteral(" and date(order_date)>='") + first + QStringLiteral("' And date(order_date)<='") + last
           + QLatin1Char('\'');
}

// Covers only goods with hide=0 and amount>0, one row per class in descending name order. The CASE
// gives 0 when retail value is 0, which avoids dividing by it. For example, 10 items at cost 2 and
// price 3 give 20, 30, 10 and a maolilv of 33.33.
inline QString stockByClass()
{
    return QStringLiteral("select class_name,total(amount)as kucun,total(costprice*amount) as jinhuo,total(price*amount) as "
                          "yujixiaoshou,(total(price*amount)-total(costprice*amount)) as yujimaoli,CASE WHEN "
                          "total(price*amount)=0 THEN 0 ELSE ((total(price*amount)-total(costprice*amount))/"
                          "total(price*amount)*100)  END  as maolilv from goods where hide=0 and amount>0 group by "
                          "class_name order by class_name DESC");
}
// Includes negative stock. Goods with no stock-in keep a null sup_name, and SQLite sorts null
// first. group by bcode leaves a single row per barcode even when several stock-ins match.
inline QString lowStock(const QString &threshold)
{
    return QStringLiteral("select goods.barcode as bcode,goods_no,name,guige,goods.amount as kucun,goods.costprice as jinjia,"
                          "pifa_id,sup_name FROM goods LEFT JOIN goodsIN ON goodsIn.goods_id=goods.goods_id left join "
                          "supplier on goodsin.pifa_id=supplier.sup_id where hide=0 and goods.amount<=")
           + threshold + QStringLiteral(" group by bcode order by sup_name,kucun");
}

}  // namespace LiteralSql
