#pragma once
// The salespersons (table sales) whom the till credits with sales, and their figures.

#include <QDate>
#include <QString>

class Store;

namespace SalesStaff {

// The rows of the salesperson grid: sales_id, sales_no, sales_name, amount, remark and
// benyue, the money of the orders credited to each in the month of monthDay.
QString listSql();
QVariantMap listParams(const QDate &monthDay);

// A store whose first salesperson has no running total yet (an upgraded store) gets every
// total from the orders. Errors are left alone: the totals are only figures.
void fillMissingTotals(Store &store);

struct Result {
    bool ok = false;
    QString message;   // the success text or what went wrong
    qint64 id = -1;    // sales_id of the saved row
};
// id < 0 adds a salesperson. An empty code does nothing (ok false, no message).
Result save(Store &store, qint64 id, const QString &code, const QString &name);
QString deleteQuestion(const QString &name);  // "是否确认删除销售人员：" + name
bool remove(Store &store, qint64 id, QString *error);

}
