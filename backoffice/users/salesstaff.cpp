/*
 * Supplies the SQL and writes for the sales table. listSql and listParams together give the grid's
 * rows for one month, and fillMissingTotals fills the running totals once. save inserts or updates
 * a row after checking that its code is not already used, and remove deletes a row. Each call
 * reports failure through the store's last error.
 */
#include "salesstaff.h"

#include "store.h"

namespace SalesStaff {

QString listSql()
{
    // One statement for the whole grid; the (sales_id, order_date) index serves the month.
    return QStringLiteral(
        "select sales_id, sales_no, sales_name, amount, "
        "(select total(total_money) from orderlist o where o.sales_id=sales.sales_id "
        " and o.order_date >= :first and o.order_date < :next) as benyue, remark "
        "from sales order by sales_id");
}

QVariantMap listParams(const QDate &monthDay)
{
    // Any day of the month maps to its 1st. addMonths(1) carries December into January of the next
    // year.
    const QDate first(monthDay.year(), monthDay.month(), 1);
    // Both bounds are passed as yyyy-MM-dd text, so order_date is compared as text.
    return {{QStringLiteral("first"), first.toString(QStringLiteral("yyyy-MM-dd"))},
            {QStringLiteral("next"), first.addMonths(1).toString(QStringLiteral("yyyy-MM-dd"))}};
}

void fillMissingTotals(Store &store)
{
    // Only the first row by sales_id is examined. A null amount there is taken as a sign that no
    // total has been filled yet.
    const Rows first = store.select(QStringLiteral("select amount from sales order by sales_id limit 1"));
    if (first.isEmpty() || !first.rows.at(0).at(0).isNull())
        return;
    // This recomputes every row's total from the orders, not only the empty ones.
    store.exec(QStringLiteral("update sales set amount=(select total(total_money) from orderlist "
                              "where orderlist.sales_id=sales.sales_id)"));
}

Result save(Store &store, qint64 id, const QString &code, const QString &name)
{
    Result r;
    if (code.isEmpty())
        return r;
    // The till finds a salesperson by code, so two with one code could not be told apart.
    bool ok = false;
    // When adding, id is -1, so every row with this code counts as a clash.
    const Rows same = store.select(QStringLiteral("select sales_name from sales where sales_no=:code and sales_id<>:id"),
                                   {{QStringLiteral("code"), code}, {QStringLiteral("id"), id}}, &ok);
    if (!ok) {
        r.message = store.lastError();
        return r;
    }
    if (!same.isEmpty()) {
        r.message = QStringLiteral("代码“%1”已经属于销售员“%2”，请换一个代码。")
                        .arg(code, same.value(0, QStringLiteral("sales_name")).toString());
        return r;
    }
    const QVariantMap values{{QStringLiteral("code"), code}, {QStringLiteral("name"), name}, {QStringLiteral("id"), id}};
    // The insert does not bind :id. The update binds all three values.
    const bool done = id < 0
        ? store.exec(QStringLiteral("insert into sales (sales_no, sales_name) values (:code, :name)"),
                     {{QStringLiteral("code"), code}, {QStringLiteral("name"), name}})
        : store.exec(QStringLiteral("update sales set sales_no=:code, sales_name=:name where sales_id=:id"), values);
    if (!done) {
        r.message = store.lastError();
        return r;
    }
    r.ok = true;
    // lastInsertId gives the new row's sales_id so that the page can select it.
    r.id = id < 0 ? store.lastInsertId() : id;
    r.message = QStringLiteral("修改保存成功。");
    return r;
}

QString deleteQuestion(const QString &name)
{
    return QStringLiteral("是否确认删除销售人员：") + name;
}

bool remove(Store &store, qint64 id, QString *error)
{
    if (store.exec(QStringLiteral("delete from sales where sales_id=:id"), {{QStringLiteral("id"), id}}))
        return true;
    if (error)
        *error = store.lastError();
    return false;
}

}
