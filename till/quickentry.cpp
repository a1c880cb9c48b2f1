/*
 * Decides what the till does with a scanned code the store does not know, and adds quick-entry
 * goods to the store. unknownCode does nothing while offline, opens quick entry at once when the
 * lookup service knows the code, and otherwise asks the cashier. insert checks the entered goods,
 * writes the row and reads it back by id for the sale.
 */
#include "quickentry.h"

#include "barcodelookup.h"
#include "clock.h"
#include "money.h"
#include "store.h"

#include <cmath>

namespace QuickEntry {

Lookup Lookup::service()
{
    Lookup l;
    l.online = [] { return Checkonline(); };
    l.search = [](const QString &code) {
        const BarcodeLookup::SearchAnswer a = BarcodeLookup::search(code);
        // An answer counts as known only when it is both valid and known.
        return Answer{a.valid && a.known, a.name};
    };
    return l;
}

QString questionText()
{
    return QStringLiteral("无此条码，是否现在启用快速录入？");
}

Decision unknownCode(const QString &code, const Lookup &lookup, const std::function<bool(const QString &)> &ask)
{
    Decision d;
    // A missing online check counts as offline: the decision stays Offline with no name.
    if (!lookup.online || !lookup.online())
        return d;
    // Without a search function the answer is empty and unknown, so the cashier is asked.
    const Lookup::Answer a = lookup.search ? lookup.search(code) : Lookup::Answer{};
    d.name = a.name;
    // The name is kept even when declined; with no ask function an unknown code is declined.
    if (a.known || (ask && ask(questionText())))
        d.action = Action::Open;
    else
        d.action = Action::Declined;
    return d;
}

std::optional<GoodsRecord> insert(Store &store, const NewGoods &g, QString *error)
{
    // Goods without a barcode could never be scanned, and their sale lines would merge.
    if (g.barcode.trimmed().isEmpty()) {
        if (error)
            *error = emptyBarcodeText();
        return std::nullopt;
    }
    // Prices outside the money range and a non-finite stock are refused before any write.
    if (!Bounds::moneyInRange(g.price) || !Bounds::moneyInRange(g.price2) || !std::isfinite(g.amount)) {
        if (error)
            *error = Bounds::moneyOutOfRangeText();
        return std::nullopt;
    }
    Query q(store, QStringLiteral("insert into goods(barcode,name,price,price2,amount,class_name,in_date,ifdis,"
                                  "ifaddup,hide)values(:barcode,:name,:price,:price2,:amount,:class_name,:in_date,"
                                  ":ifdis,:ifaddup,:hide)"));
    // The flags are bound as -1 for yes and 0 for no, and in_date is the suite clock's current
    // time.
    q.bind(QStringLiteral("barcode"), g.barcode)
        .bind(QStringLiteral("name"), g.name)
        .bind(QStringLiteral("price"), g.price)
        .bind(QStringLiteral("price2"), g.price2)
        .bind(QStringLiteral("amount"), g.amount)
        .bind(QStringLiteral("class_name"), g.className)
        .bind(QStringLiteral("in_date"), Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
        .bind(QStringLiteral("ifdis"), g.ifdis ? -1 : 0)
        .bind(QStringLiteral("ifaddup"), g.ifaddup ? -1 : 0)
        .bind(QStringLiteral("hide"), 0);
    if (!q.exec()) {
        if (error)
            *error = q.lastError();
        return std::nullopt;
    }
    // By id, not by barcode: a barcode typed over an existing one must still sell the new row.
    bool ok = false;
    const Rows rows = store.select(QStringLiteral("select * from goods where goods_id=:id"),
                                   {{QStringLiteral("id"), store.lastInsertId()}}, &ok);
    if (!ok || rows.isEmpty()) {
        // A successful query with no row gets a fixed message; a failed one gets the store's
        // error.
        if (error)
            *error = ok ? QStringLiteral("新商品读取失败") : store.lastError();
        return std::nullopt;
    }
    return GoodsRecord::fromRow(rows, 0);
}

QString emptyBarcodeText()
{
    return QStringLiteral("请输入商品条码");
}

QString zeroPriceText()
{
    return QStringLiteral("提示：商品零售价为0，无法正常收款");
}

QString startStatusText()
{
    return QStringLiteral("点击添加按钮即可添加商品信息到库存中");
}

QString captionFor(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("快速录入商品") : QStringLiteral("条码智能查询");
}

}  // namespace QuickEntry
