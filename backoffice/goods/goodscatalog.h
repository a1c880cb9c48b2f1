#pragma once
// The goods list's rules: its class and stock filters, delete-or-retire, and the goods
// edit dialog's load and save. QtCore and the store only.

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

class Store;

namespace GoodsCatalog {

QString allClasses();    // "所有类别"
QString noClass();       // "未分组"
QString allStock();      // "所有库存"
QString lowStock();      // "低库存"

// "所有类别", the classes in table order, "未分组".
QStringList classFilterItems(Store &store, QString *error = nullptr);

// A filter over goods: an SQL condition with named parameters (values always bound).
struct Filter {
    QString where;
    QVariantMap params;
};
// Current goods of a class choice ("所有类别", "未分组" = no class, or a class name),
// low stock meaning amount <= lowWarning.
Filter filterFor(const QString &classChoice, bool lowStockOnly, int lowWarning);

// setting.low_warning (0 when the row is missing).
int lowWarning(Store &store);
// Red stock cell: the stock rounded to an integer is at most the threshold.
bool isLowStock(double amount, int lowWarning);

enum class RemoveOutcome { Deleted, Retired, Refused, Failed };
struct RemoveResult {
    RemoveOutcome outcome = RemoveOutcome::Failed;
    QString message;  // for Refused and Failed
};
QString deleteQuestion();   // "是否确认删除选中数据？"
QString noRightsText();     // "您没有权限！"
// Deletes a goods row that never sold; one that occurs on a sale line (by goods_id or
// by barcode) is retired instead (hide=-1). Without full rights nothing changes.
RemoveResult removeOrRetire(Store &store, qint64 goodsId, bool fullRights);

// The goods edit dialog's values, as texts the dialog shows.
struct EditValues {
    QString barcode, name, cost, price, price2, amount, className, goodsNo, guige, sold, remark;
    bool ifdis = true, ifaddup = true;
};
// "select * from goods where goods_id=:id". nullopt when there is no such row.
std::optional<EditValues> loadForEdit(Store &store, qint64 goodsId, QString *error = nullptr);
// Stores the dialog's values; in_date today, hide 0. A cost that is not above zero keeps
// the stored cost; a quantity or sold text left as loaded keeps the stored number.
bool saveEdit(Store &store, qint64 goodsId, const EditValues &values, const EditValues &loaded,
              QString *error = nullptr);
QString editFailureText();  // "编辑商品信息发生错误"

// Number text as the edit fields show it: shortest form, empty for NULL.
QString numberText(const QVariant &v);
// Money text of a price field: "0.00".
QString moneyText(const QVariant &v);

}  // namespace GoodsCatalog
