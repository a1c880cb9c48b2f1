/*
 * Implements goods entry without widgets: findByBarcode loads the first goods row for a barcode,
 * beginRestock and clearRestock switch the shared State, lookUpNewBarcode asks the lookup service
 * about a code not in the store, and stockIn writes an insert or a restock. The State links these
 * steps: restock mode picks update or insert and supplies the old stock and cost for averaging,
 * while barcodeKnown decides whether the result asks the page to contribute the code to the
 * service. costToStore is the one place the stored cost is derived.
 */
#include "stockin.h"

#include "barcodelookup.h"
#include "clock.h"
#include "store.h"

#include <cmath>

namespace StockIn {

namespace {
// Reads the first row's column as text, mapping a null value to an empty string.
QString text(const Rows &r, const char *column)
{
    const QVariant v = r.value(0, QString::fromLatin1(column));
    return v.isNull() ? QString() : v.toString();
}

// in_date is today's date as text with a midnight time, the same form the goodschange records use.
QString todayText()
{
    return Clock::today().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}
}  // namespace

std::optional<Goods> findByBarcode(Store &store, const QString &barcode, QString *error)
{
    bool ok = false;
    // There is no hide filter, so a retired row can be found; when several rows share the barcode,
    // the one with the smallest goods_id is returned.
    const Rows r = store.select(QStringLiteral("select * from goods where barcode=:barcode order by goods_id limit 1"),
                                {{QStringLiteral("barcode"), barcode}}, &ok);
    if (!ok) {
        if (error)
            *error = store.lastError();
        return std::nullopt;
    }
    if (r.isEmpty())
        return std::nullopt;
    Goods g;
    g.goodsId = r.value(0, QStringLiteral("goods_id")).toLongLong();
    g.barcode = text(r, "barcode");
    g.name = text(r, "name");
    g.goodsNo = text(r, "goods_no");
    g.className = text(r, "class_name");
    g.guige = text(r, "guige");
    g.remark = text(r, "remark");
    g.costprice = r.value(0, QStringLiteral("costprice")).toDouble();
    g.price = r.value(0, QStringLiteral("price")).toDouble();
    g.price2 = r.value(0, QStringLiteral("price2")).toDouble();
    g.amount = r.value(0, QStringLiteral("amount")).toDouble();
    // Flags are stored as -1 for true and 0 for false, the same encoding stockIn writes; any other
    // stored value reads as false.
    g.ifdis = r.value(0, QStringLiteral("ifdis")).toInt() == -1;
    g.ifaddup = r.value(0, QStringLiteral("ifaddup")).toInt() == -1;
    g.retired = r.value(0, QStringLiteral("hide")).toInt() == -1;
    return g;
}

// Worked values: 2.5 gives 2, 3.7 gives 4, -1.2 gives 0, NaN or infinity gives 0, and 3e9 is
// capped at 2000000000 so the int conversion cannot overflow.
int oldAmountOf(double stock)
{
    if (!std::isfinite(stock))
        return 0;
    const double r = std::nearbyint(stock);
    if (r <= 0)
        return 0;
    return r > 2e9 ? 2000000000 : int(r);
}

void beginRestock(State &state, const Goods &g)
{
    state.restockMode = true;
    state.oldAmount = oldAmountOf(g.amount);
    // oldPrice serves both as the fallback for an empty cost field and as the old side of the
    // weighted average.
    state.oldPrice = Money::fromDouble(g.costprice);
    state.barcodeKnown = true;
}

void clearRestock(State &state)
{
    state.restockMode = false;
    state.oldAmount = 0;
    state.oldPrice = Money();
}

// Adapts Checkonline and BarcodeLookup to the Lookup interface, so the page and tests both go
// through lookUpNewBarcode.
Lookup Lookup::service()
{
    Lookup l;
    l.online = [] { return Checkonline(); };
    l.search = [](const QString &barcode) {
        const BarcodeLookup::SearchAnswer a = BarcodeLookup::search(barcode);
        Answer out;
        // A known code without a name tells the page nothing to fill in.
        if (!a.valid || (a.known && a.name.isEmpty()))
            out.kind = Kind::Unreadable;
        else if (a.known)
            out = Answer{Kind::Known, a.name};
        else
            out.kind = Kind::Unknown;
        return out;
    };
    l.add = [](const QString &barcode, const QString &name, const QString &guige) {
        BarcodeLookup::add(barcode, name, guige);
    };
    return l;
}

std::optional<QString> lookUpNewBarcode(State &state, const Lookup &lookup, const QString &barcode)
{
    // A barcode not in the store always leaves restock mode, so the stock-in that follows inserts
    // a new row.
    state.restockMode = false;
    // A missing function or an offline service is treated like an unreadable answer: barcodeKnown
    // becomes true and the name field is left alone.
    if (!lookup.online || !lookup.online() || !lookup.search) {
        state.barcodeKnown = true;
        return std::nullopt;
    }
    const Lookup::Answer a = lookup.search(barcode);
    switch (a.kind) {
    case Lookup::Kind::Known:
        state.barcodeKnown = true;
        return a.name;
    case Lookup::Kind::Unknown:
        // Only an Unknown answer clears barcodeKnown, which later lets shouldContribute request
        // the add.
        state.barcodeKnown = false;
        return std::nullopt;
    case Lookup::Kind::Unreadable:
        break;
    }
    state.barcodeKnown = true;
    return std::nullopt;
}

std::optional<Money> costToStore(const State &state, const Input &in, QString *message)
{
    // Restocking with an empty cost field (always so for a user who may not see cost
    // prices) keeps the stored cost instead of writing 0.
    const Money cost = (state.restockMode && in.cost.trimmed().isEmpty()) ? state.oldPrice : Money::fromText(in.cost);
    if (!in.averageCost)
        return cost;
    double qty = 0;
    // An unreadable quantity counts as 0, so with no old stock the average is refused instead of
    // dividing by zero.
    if (!parseNumber(in.quantity, &qty))
        qty = 0;
    const long double total = static_cast<long double>(state.oldAmount) + qty;
    if (total == 0) {
        if (message)
            *message = noAverageText();
        return std::nullopt;
    }
    // Weighted by quantity: old stock 10 at 2.00 plus 5 at 3.00 gives (20 + 15) / 15, about 2.33;
    // with oldAmount 0 the result is just the entered cost.
    const long double value = (state.oldAmount * state.oldPrice.toLongDouble() + cost.toLongDouble() * qty) / total;
    return Money::fromLongDouble(value);
}

Result stockIn(Store &store, const State &state, const Input &in)
{
    Result res;
    const std::optional<Money> cost = costToStore(state, in, &res.message);
    // Returns before any transaction, with ok false and noAverageText as the message.
    if (!cost)
        return res;
    double qty = 0;
    if (!parseNumber(in.quantity, &qty))
        qty = 0;

    // One parameter map serves both statements; hide is always written as 0, so restocking a
    // retired goods brings it back into view.
    const QVariantMap params{
        {QStringLiteral("barcode"), in.barcode},
        {QStringLiteral("name"), in.name},
        {QStringLiteral("costprice"), cost->toDouble()},
        {QStringLiteral("price"), StrToFloatEx(in.price)},
        {QStringLiteral("price2"), StrToFloatEx(in.price2)},
        {QStringLiteral("amount"), qty},
        {QStringLiteral("class_name"), in.className},
        {QStringLiteral("goods_no"), in.goodsNo},
        {QStringLiteral("in_date"), todayText()},
        {QStringLiteral("guige"), in.guige},
        {QStringLiteral("remark"), in.remark},
        {QStringLiteral("ifdis"), in.ifdis ? -1 : 0},
        {QStringLiteral("ifaddup"), in.ifaddup ? -1 : 0},
        {QStringLiteral("hide"), 0},
    };
    Transaction t(store);
    bool ok = t.isActive();
    // The restock adds the quantity to the stored amount and overwrites the other fields with the
    // typed values, matching rows by barcode rather than goods_id.
    if (ok && state.restockMode) {
        ok = store.exec(QStringLiteral("update goods set name=:name,costprice=:costprice,price=:price,price2=:price2,"
                                       "amount=amount+:amount,class_name=:class_name,goods_no=:goods_no,"
                                       "in_date=:in_date,remark=:remark,guige=:guige,ifdis=:ifdis,ifaddup=:ifaddup,"
                                       "hide=:hide where barcode=:barcode"),
                        params);
        // No row: the goods went away meanwhile. Several: the same stock would be added
        // to each of them. Either way nothing is written.
        if (ok && store.changes() != 1) {
            res.message = failureText();
            return res;
        }
    } else if (ok) {
        ok = store.exec(QStringLiteral("insert into goods(barcode,name,costprice,price,price2,amount,class_name,"
                                       "goods_no,in_date,guige,remark,ifdis,ifaddup,hide)values(:barcode,:name,"
                                       ":costprice,:price,:price2,:amount,:class_name,:goods_no,:in_date,:guige,"
                                       ":remark,:ifdis,:ifaddup,:hide)"),
                        params);
    }
    // A failed transaction start, a failed statement or a failed commit all yield the same
    // failureText.
    if (!ok || !t.commit()) {
        res.message = failureText();
        return res;
    }
    res.ok = true;
    res.storedCost = *cost;
    res.message = successText(in.barcode, in.name);
    // contribute is computed only after a successful write, so a refused stock-in never triggers
    // the add request.
    res.contribute = shouldContribute(state, in.barcode);
    return res;
}

bool shouldContribute(const State &state, const QString &barcode)
{
    // Length counts characters as typed: an unknown 13-character code qualifies, a 12-character
    // one never does.
    return !state.barcodeKnown && (barcode.size() == 13 || barcode.size() == 14);
}

QString restockQuestion()
{
    return QStringLiteral("此编号已存在，可能此商品已经录入，是否进行补货操作？");
}

QString restockLabel(int oldAmount)
{
    return QStringLiteral("本次入库：(库存数量：") + QString::number(oldAmount) + QStringLiteral(")");
}

QString quantityLabel()
{
    return QStringLiteral("数量(*):");
}

QString missingQuantityText()
{
    return QStringLiteral("未填写入库数量，请返回");
}

QString successText(const QString &barcode, const QString &name)
{
    return QStringLiteral("条码为：") + barcode + QStringLiteral("名称为\"") + name + QStringLiteral("\"的商品已入库。");
}

QString failureText()
{
    return QStringLiteral("入库错误");
}

QString noAverageText()
{
    return QStringLiteral("原库存与本次入库数量之和为0，无法计算平均进价，请修改数量或取消“平均进价”");
}

}  // namespace StockIn
