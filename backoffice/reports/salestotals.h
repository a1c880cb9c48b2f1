#pragma once
// The salespersons' sales figures for the salespersons page (SalesSheet): the month's
// sales of each row ("本月销售额", calculated column benyue) and the totals ("累计销售",
// sales.amount) filled in the first time the page is shown on a store that has none.

#include <QDate>
#include <functional>

class QueryModel;
class Store;

namespace SalesTotals {
// Adds the calculated column "benyue" to a model over the sales table (it needs the
// sales_id column): the money of the orders credited to the row's salesperson from the
// first through the last day of the month month() returns, recomputed on every reload.
void addMonthColumn(QueryModel &model, std::function<QDate()> month);
// Run when the page is shown: fills in every salesperson's total while the first one
// has none (see ReportFigures::fillMissingSalesTotals). Returns the rows written.
int fillMissing(Store &store);
}
