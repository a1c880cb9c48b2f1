/*
 * Provides the stock-change helpers used by the add-change dialog and the stock take: the reason
 * list, a barcode lookup among goods with hide=0, the recording of one change, the blanket zeroing
 * and the texts the dialog shows. record runs its update and insert inside one Transaction and
 * commits only when both statements succeed and the update touched exactly one row.
 */
#include "stockchange.h"

#include "money.h"
#include "store.h"

namespace StockChange {

QStringList reasons()
{
    return {QStringLiteral("损坏"), QStringLiteral("退货"), QStringLiteral("自用"), QStringLiteral("赠送"),
            QStringLiteral("其他")};
}

std::optional<Article> lookup(Store &store, const QString &barcode, QString *error)
{
    bool ok = false;
    // Two rows are enough to know the code is ambiguous.
    const Rows r = store.select(QStringLiteral("select goods_id,name from goods where hide=0 and barcode=:barcode "
                                               "limit 2"),
                                {{QStringLiteral("barcode"), barcode}}, &ok);
    if (!ok && error)
        *error = store.lastError();
    // Zero rows (unknown barcode, or only retired goods) and two rows (ambiguous code) both give
    // nullopt; *error is filled only when the select itself failed.
    if (r.size() != 1)
        return std::nullopt;
    const QVariant name = r.value(0, QStringLiteral("name"));
    return Article{r.value(0, QStringLiteral("goods_id")).toLongLong(), name.isNull() ? QString() : name.toString()};
}

bool record(Store &store, const Change &c, QString *error)
{
    Transaction t(store);
    // The amount is subtracted: stock 10 with amount 3 leaves 7, and a negative amount would raise
    // the stock.
    bool ok = t.isActive() && store.exec(QStringLiteral("update goods set amount=amount-(:amount) where goods_id=:id"),
                                         {{QStringLiteral("amount"), c.amount}, {QStringLiteral("id"), c.goodsId}});
    // changes() is checked only after a successful update; an unknown goods_id returns here,
    // before the insert and without committing.
    if (ok && store.changes() != 1) {
        if (error)
            *error = goneText();
        return false;
    }
    ok = ok && store.exec(QStringLiteral("insert into goodschange(barcode,amount,name,reason,change_date,goods_id,"
                                         "remark)values(:barcode,:amount,:name,:reason,:change_date,:goods_id,:remark)"),
                          {{QStringLiteral("barcode"), c.barcode},
                           {QStringLiteral("amount"), c.amount},
                           {QStringLiteral("name"), c.name},
                           {QStringLiteral("reason"), c.reason},
                           {QStringLiteral("change_date"),
                            QString(c.date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"))},
                           {QStringLiteral("goods_id"), c.goodsId},
                           {QStringLiteral("remark"), c.remark}});
    if (!ok || !t.commit()) {
        if (error)
            *error = store.lastError();
        return false;
    }
    return true;
}

bool zeroAllStock(Store &store, QString *error)
{
    if (store.exec(QStringLiteral("update goods set amount=0")))
        return true;
    if (error)
        *error = store.lastError();
    return false;
}

double quantityOf(const QString &text)
{
    double d = 0;
    // Unparsable text yields 0, which record would then store as a zero change.
    return parseNumber(text, &d) ? d : 0;
}

QString unknownBarcodeText() { return QStringLiteral("无此条码商品，请返回"); }
QString missingQuantityText() { return QStringLiteral("未填写数量，请返回"); }
QString storedText() { return QStringLiteral("已添加库存异动信息"); }
QString zeroQuestion() { return QStringLiteral("将把所有库存清零，确认要进行此操作吗？"); }
QString goneText() { return QStringLiteral("此商品已不存在，库存异动未保存"); }

}  // namespace StockChange
