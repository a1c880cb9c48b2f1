/*
 * Goods list and goods edit logic on the store: the class filter items and the where clause each
 * one selects, the low-stock threshold and test, and the removal of a goods record. The file also
 * holds the load and save pair of the edit dialog. saveEdit needs the EditValues that loadForEdit
 * produced: a number field whose text still equals the loaded text is written back from the stored
 * column, so unchanged numbers are not rounded through their shown text. Removal and saving each
 * run in a Transaction that commits only when every step succeeded.
 */
#include "goodscatalog.h"

#include "clock.h"
#include "goodsclasses.h"
#include "money.h"
#include "store.h"

#include <cmath>

namespace GoodsCatalog {

QString allClasses() { return QStringLiteral("所有类别"); }
QString noClass() { return QStringLiteral("未分组"); }
QString allStock() { return QStringLiteral("所有库存"); }
QString lowStock() { return QStringLiteral("低库存"); }

QStringList classFilterItems(Store &store, QString *error)
{
    // Combo order: all classes first, then the stored class names, then the no-class choice; the
    // names' error goes out through error.
    return QStringList{allClasses()} + GoodsClasses::names(store, error) + QStringList{noClass()};
}

Filter filterFor(const QString &classChoice, bool lowStockOnly, int lowWarning)
{
    Filter f;
    // Only goods with hide=0 are listed, so retired ones at -1 never show.
    f.where = QStringLiteral("hide=0");
    // The no-class choice matches NULL and empty class names alike; an empty choice acts like all
    // classes.
    if (classChoice == noClass()) {
        f.where += QStringLiteral(" and (class_name is null or class_name='')");
    } else if (!classChoice.isEmpty() && classChoice != allClasses()) {
        f.where += QStringLiteral(" and class_name=:class");
        f.params.insert(QStringLiteral("class"), classChoice);
    }
    if (lowStockOnly) {
        // At or below the threshold counts as low, e.g. low_warning 5 keeps amount 5 and drops 6.
        f.where += QStringLiteral(" and amount<=:low");
        f.params.insert(QStringLiteral("low"), lowWarning);
    }
    return f;
}

int lowWarning(Store &store)
{
    // A NULL or non-numeric low_warning reads as 0.
    return store.scalar(QStringLiteral("select low_warning from setting limit 1")).toInt();
}

bool isLowStock(double amount, int lowWarning)
{
    // The amount is rounded to nearest before the comparison, so with threshold 5 an amount of 5.4
    // is low and 5.6 is not; NaN and infinity never are.
    return std::isfinite(amount) && std::nearbyint(amount) <= lowWarning;
}

QString deleteQuestion() { return QStringLiteral("是否确认删除选中数据？"); }
QString noRightsText() { return QStringLiteral("您没有权限！"); }
QString editFailureText() { return QStringLiteral("编辑商品信息发生错误"); }

RemoveResult removeOrRetire(Store &store, qint64 goodsId, bool fullRights)
{
    RemoveResult res;
    // Refused before any store access, so no transaction opens.
    if (!fullRights) {
        res.outcome = RemoveOutcome::Refused;
        res.message = noRightsText();
        return res;
    }
    Transaction t(store);
    const QVariantMap id{{QStringLiteral("id"), goodsId}};
    // Each later step runs only while ok holds, so the first failure skips the rest and ends as
    // Failed with the store's error.
    bool ok = t.isActive();
    // Sold goods stay joinable from their sale lines: by the key, or by the barcode the
    // line was sold under (lines copied from an older store may lack the key). Both
    // lookups go over an index of order_detail.
    const QVariant sold = ok ? store.scalar(QStringLiteral(
                                   "select 1 from order_detail where goods_id=:id union all "
                                   "select 1 from order_detail where barcode=(select barcode from goods where "
                                   "goods_id=:id and barcode<>'') limit 1"),
                               id, &ok)
                             : QVariant();
    if (ok) {
        // A row from either lookup makes sold valid and picks Retired, hiding the record with
        // hide=-1; no row means nothing refers to it and it is deleted.
        res.outcome = sold.isValid() ? RemoveOutcome::Retired : RemoveOutcome::Deleted;
        ok = store.exec(sold.isValid() ? QStringLiteral("update goods set hide=-1 where goods_id=:id")
                                       : QStringLiteral("delete from goods where goods_id=:id"),
                        id);
    }
    // The outcome was set before the write, so a failed write or commit replaces it with Failed.
    if (!ok || !t.commit()) {
        res.outcome = RemoveOutcome::Failed;
        res.message = store.lastError();
    }
    return res;
}

QString numberText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    // NULL gives empty text rather than 0; any other value goes through the quantity format.
    return formatQty(v.toDouble());
}

QString moneyText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    return formatMoney(v.toDouble());
}

std::optional<EditValues> loadForEdit(Store &store, qint64 goodsId, QString *error)
{
    bool ok = false;
    const Rows r = store.select(QStringLiteral("select * from goods where goods_id=:id"),
                                {{QStringLiteral("id"), goodsId}}, &ok);
    // A failed query and a missing id both give nullopt; error is filled only for the failure, and
    // only when a pointer was passed.
    if (!ok && error)
        *error = store.lastError();
    if (r.isEmpty())
        return std::nullopt;
    const auto text = [&r](const char *c) {
        const QVariant v = r.value(0, QString::fromLatin1(c));
        // NULL text columns come back as empty strings.
        return v.isNull() ? QString() : v.toString();
    };
    EditValues e;
    e.barcode = text("barcode");
    e.name = text("name");
    e.goodsNo = text("goods_no");
    e.className = text("class_name");
    e.guige = text("guige");
    e.remark = text("remark");
    // Every digit of the cost is shown: an averaged cost has four decimals, and saving
    // the dialog unchanged must not round it.
    e.cost = numberText(r.value(0, QStringLiteral("costprice")));
    e.price = numberText(r.value(0, QStringLiteral("price")));
    e.price2 = numberText(r.value(0, QStringLiteral("price2")));
    e.amount = numberText(r.value(0, QStringLiteral("amount")));
    e.sold = numberText(r.value(0, QStringLiteral("sold")));
    // The flags are stored as -1 for set; any other value reads as unset.
    e.ifdis = r.value(0, QStringLiteral("ifdis")).toInt() == -1;
    e.ifaddup = r.value(0, QStringLiteral("ifaddup")).toInt() == -1;
    return e;
}

bool saveEdit(Store &store, qint64 goodsId, const EditValues &v, const EditValues &loaded, QString *error)
{
    Transaction t(store);
    bool ok = t.isActive();
    const Rows stored = ok ? store.select(QStringLiteral("select costprice,price,price2,amount,sold from goods "
                                                         "where goods_id=:id"),
                                          {{QStringLiteral("id"), goodsId}}, &ok)
                           : Rows();
    // The record is gone since loading: the generic edit failure is reported instead of a store
    // error.
    if (ok && stored.isEmpty()) {
        if (error)
            *error = editFailureText();
        return false;
    }
    if (!ok) {
        if (error)
            *error = store.lastError();
        return false;
    }
    // A field left as it was shown keeps the stored number exactly.
    const auto keep = [&](const QString &now, const QString &before, const char *column,
                          const std::function<QVariant(const QString &)> &read) {
        // The unchanged field writes back the stored value itself, whatever rounding its shown
        // text had.
        if (now == before)
            return stored.value(0, QString::fromLatin1(column));
        return read(now);
    };
    // Prices parse with StrToFloatEx; quantities with parseNumber, where text that does not read
    // as a number becomes 0.
    const auto money = [](const QString &s) { return QVariant(StrToFloatEx(s)); };
    const auto real = [](const QString &s) {
        double d = 0;
        return QVariant(parseNumber(s, &d) ? d : 0.0);
    };
    QVariant cost = keep(v.cost, loaded.cost, "costprice", [](const QString &s) {
        return QVariant(Money::fromText(s).toDouble());
    });
    // Typing zero or a negative cost keeps the stored cost instead.
    if (cost.toDouble() <= 0)
        cost = stored.value(0, QStringLiteral("costprice"));

    const QVariantMap params{
        {QStringLiteral("barcode"), v.barcode},
        {QStringLiteral("name"), v.name},
        {QStringLiteral("costprice"), cost},
        {QStringLiteral("price"), keep(v.price, loaded.price, "price", money)},
        {QStringLiteral("price2"), keep(v.price2, loaded.price2, "price2", money)},
        {QStringLiteral("amount"), keep(v.amount, loaded.amount, "amount", real)},
        {QStringLiteral("class_name"), v.className},
        {QStringLiteral("goods_no"), v.goodsNo},
        {QStringLiteral("in_date"), QString(Clock::today().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"))},
        {QStringLiteral("remark"), v.remark},
        {QStringLiteral("ifdis"), v.ifdis ? -1 : 0},
        {QStringLiteral("ifaddup"), v.ifaddup ? -1 : 0},
        {QStringLiteral("sold"), keep(v.sold, loaded.sold, "sold", real)},
        {QStringLiteral("guige"), v.guige},
        {QStringLiteral("goods_id"), goodsId},
    };
    // hide=0 also brings a retired record back into the list.
    ok = store.exec(QStringLiteral("update goods set barcode=:barcode,name=:name,costprice=:costprice,price=:price,"
                                   "price2=:price2,amount=:amount,class_name=:class_name,goods_no=:goods_no,"
                                   "in_date=:in_date,remark=:remark,ifdis=:ifdis,ifaddup=:ifaddup,sold=:sold,hide=0,"
                                   "guige=:guige where goods_id=:goods_id"),
                    params);
    if (!ok || !t.commit()) {
        if (error)
            *error = store.lastError();
        return false;
    }
    return true;
}

}  // namespace GoodsCatalog
