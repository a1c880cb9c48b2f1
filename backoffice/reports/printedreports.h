#pragma once
// The printed reports, laid out on the report layer from the figures of the store:
// dayReport (统计日报表), monthReport (月统计报表), paihangReport (月销售排行报表),
// yearReport (年统计报表, with its two bar charts), kucunReport (低库存报表), and the
// stock statistics as a printout. A4 portrait, 10 mm margins, 宋体 (or the nearest
// installed Song face).

#include "report.h"
#include "reportfigures.h"

#include <QDate>

namespace PrintedReports {

// One column of a report's rows as a spreadsheet sees it.
struct Column {
    QString field;
    QString caption;
    enum Kind { Text, Money, Quantity, Percent } kind = Text;
};

struct Built {
    Report report;
    QString title;          // the preview window's caption
    QList<Column> columns;  // the rows' columns for a CSV of the figures
    ReportTable rows;       // the report's rows (the master rows)
    QStringList totals;     // a closing "合计" line for the CSV (empty when none)
};

// False with *error when a statement fails.
bool dayReport(Store &store, const QDate &day, const ReportFigures::Cashier &cashier, Built *out, QString *error);
bool monthReport(Store &store, const ReportFigures::Period &period, const ReportFigures::Cashier &cashier, Built *out,
                 QString *error);
bool rankingReport(Store &store, const ReportFigures::Period &period, Built *out, QString *error);
bool yearReport(Store &store, int year, Built *out, QString *error);
bool stockReport(Store &store, Built *out, QString *error);
bool lowStockReport(Store &store, const QDate &today, Built *out, QString *error);

// The rows of a statement as a report table.
ReportTable tableOf(const Rows &rows);
// "m" ("%2.2m"), "g" ("%g"), "n" ("%.2n"), "margin" ("%.1f%"): empty for a null value.
void addFormatters(Report &report);
// The shop's short date, "2016/3/5".
QString shortDate(const QDate &d);

// The figures as CSV: UTF-8 with a byte order mark, CR LF, quoted where needed.
QByteArray csv(const Built &built);

}  // namespace PrintedReports
