#pragma once
// The figures of the statistics pages and printed reports: the statements (all with
// bound values) and the few computations around them. Every statement over the order
// history takes its days as a half-open range on order_date, so the order_date index
// serves it and dates stored with a time of day still count for their day.
// Refunds are orders with negative money and quantities: every sum is net of them.

#include "store.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace ReportFigures {

struct Statement {
    QString sql;
    QVariantMap params;
};

// A run of days, both ends included.
struct Period {
    QDate from;
    QDate to;
    static Period day(const QDate &d) { return {d, d}; }
    static Period month(const QDate &anyDay);  // first to last day of its month
    static Period year(int year);
    bool isValid() const { return from.isValid() && to.isValid() && from <= to; }
};

// The cashier list's choice; empty or "所有收银员" means every cashier.
struct Cashier {
    QString name;
    bool isAll() const;
};

// "yyyy年MM月" of the end when both ends fall in one month, else "start-end".
QString monthsTitle(const Period &p);

// ---- day page ----
Statement dayOrders(const QDate &day, const Cashier &c);     // the grid
Statement dayProfit(const QDate &day, const Cashier &c);     // sum2: the profit footer
Statement dayReportOrders(const QDate &day, const Cashier &c);
// The lines of the day's orders (by the orders, not by a range of line numbers), with
// the goods' name and size; lines of goods that no longer exist keep empty ones.
Statement dayReportLines(const QDate &day, const Cashier &c);

// ---- range page ----
Statement rangeDays(const Period &p, const Cashier &c);      // one row per day with orders
Statement rangeTotals(const Period &p, const Cashier &c);    // sum1 money, sum2 profit
Statement rangeReportOrders(const Period &p, const Cashier &c);
Statement rangeQuantity(const Period &p, const Cashier &c);  // jianshu
// The 100 barcodes with the most money (no cashier filter), ties in barcode order.
Statement ranking(const Period &p);
Statement rangeLineMoney(const Period &p);                   // sum2 of the ranking report

// ---- year page ----
Statement yearSummary(int year);                             // yearsum, maoli, stimes
Statement memberCount();                                     // memsum
Statement yearMonths(int year);                              // yue, sum1, sum2, sum3
Statement yearQuantity(int year);                            // sum3

// "本年度", then every year from the first order's year to the current one, newest first.
QStringList yearChoices(Store &store, const QDate &today);
// The year a list text stands for; false for a text that is not a whole number.
bool yearOf(const QString &choice, const QDate &today, int *year);
inline QString thisYearText() { return QStringLiteral("本年度"); }
inline QString badYearMessage() { return QStringLiteral("年份必须为4位数字"); }

struct YearSummary {
    double sales = 0, profit = 0;
    qint64 orders = 0, members = 0;
    QString salesText, profitText, ordersText, rateText, membersText;  // the five labels
};
bool yearSummaryOf(Store &store, int year, YearSummary *out, QString *error);

// ---- stock page ----
Statement stockByClass();
Statement stockTotals();
// setting.low_warning; 3 when it is empty or not a number.
double lowStockThreshold(Store &store);
// Active goods at or below the threshold, by supplier (of the latest stock-in), then
// by stock, then by barcode.
Statement lowStock(double threshold);

// Runs a statement; false with *error (the store's message).
bool run(Store &store, const Statement &s, Rows *rows, QString *error);
QVariant scalar(Store &store, const Statement &s, QString *error, bool *ok = nullptr);

}  // namespace ReportFigures
