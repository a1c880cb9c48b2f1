/*
 * Connects the salespersons page to ReportFigures. It adds a calculated column that runs one
 * month-sales scalar query per row on the model's own store, and it passes total-filling through.
 */
#include "salestotals.h"

#include "models.h"
#include "reportfigures.h"

namespace SalesTotals {

void addMonthColumn(QueryModel &model, std::function<QDate()> month)
{
    model.addCalculatedColumn(QStringLiteral("benyue"), [month](const QueryModel &m, int row) -> QVariant {
        const QVariant id = m.rawValue(row, QStringLiteral("sales_id"));
        // A row without a salesperson id gets an empty cell and no query.
        if (id.isNull())
            return {};
        const ReportFigures::Statement s = ReportFigures::salesMonth(id.toLongLong(), month());
        bool ok = false;
        const QVariant v = m.store().scalar(s.sql, s.params, &ok);
        // A failed query leaves the cell empty instead of raising an error.
        return ok ? v : QVariant();
    });
    model.setFormat(QStringLiteral("benyue"), QueryModel::Format::Yuan);
    model.setHeader(QStringLiteral("benyue"), QStringLiteral("本月销售额"));
}

int fillMissing(Store &store)
{
    return ReportFigures::fillMissingSalesTotals(store);
}

}  // namespace SalesTotals
