/*
 * Free functions over the member table, working through TableModel, QueryModel and Store. They add
 * a computed available-points column, run a three-step exact search, flip every member's status in
 * one statement, and load one card's purchase history. MemberPage calls setupModel once on a fresh
 * model before open loads the table.
 */
#include "memberlist.h"

#include "store.h"

#include <cmath>

namespace MemberList {

void setupModel(TableModel &model)
{
    model.addCalculatedColumn(QStringLiteral("jfremain"), [](const QueryModel &m, int row) {
        return QVariant(m.rawValue(row, QStringLiteral("addup")).toDouble()
                        - m.rawValue(row, QStringLiteral("exchange")).toDouble());
    });
}

bool open(TableModel &model)
{
    return model.setTable(QStringLiteral("member"));
}

bool search(TableModel &model, const QString &text)
{
    if (text.isEmpty())
        return model.setFilter({});
    const QVariantMap p{{QStringLiteral("t"), text}};
    // Each step replaces the previous filter, so the model stays on the first step that finds
    // rows. When no step finds any, the name filter remains, the model shows no rows, and the
    // function still returns true.
    for (const QString &f : {QStringLiteral("card_id=:t"), QStringLiteral("tel=:t"), QStringLiteral("name=:t")}) {
        if (!model.setFilter(f, p))
            return false;
        if (model.rowCount() > 0)
            return true;
    }
    return true;
}

bool flipAllStatus(Store &store, QString *error)
{
    // Status 0 becomes -1 and any other value, -1 included, becomes 0, for all rows in one
    // statement.
    if (store.exec(QStringLiteral("update member set status=CASE WHEN status=0 THEN -1 ELSE 0 END")))
        return true;
    if (error)
        *error = store.lastError();
    return false;
}

QString historyHeader(const QString &cardId, const QString &name, const QString &mtype, double addup)
{
    // nearbyint rounds in the current floating-point mode, halves to even by default, so 12.5
    // shows 12 and 13.5 shows 14.
    return QStringLiteral("会员信息：[卡号") + cardId + QStringLiteral(" 姓名:") + name + QStringLiteral(" 会员类型:")
        + mtype + QStringLiteral(" 积分：") + QString::number(qint64(std::nearbyint(addup))) + QStringLiteral("]");
}

bool loadHistory(QueryModel &model, const QString &cardId)
{
    // An empty card skips the query entirely, clears the model and counts as success.
    if (cardId.isEmpty()) {
        model.clear();
        return true;
    }
    // The Chinese aliases become the column names the dialog formats and shows. The LEFT JOIN
    // keeps order lines whose goods row is missing, with an empty 商品名称.
    return model.setQuery(
        QStringLiteral("SELECT order_detail.order_id as 流水号,goods_no as 货号,name as 商品名称,order_detail.amount as 数量,"
                       "order_detail.subtotal as 销售价,order_date as 日期,seller FROM (order_detail INNER JOIN orderlist "
                       "ON order_detail.order_id = orderlist.order_id) LEFT JOIN goods ON order_detail.goods_id = "
                       "goods.goods_id where card_id=:card order by order_date desc"),
        {{QStringLiteral("card"), cardId}});
}

}  // namespace MemberList
