#pragma once
// Goods entry and stock-in: the barcode check with its restock question, the lookup
// service's answer for a new barcode, and the stock-in itself (insert or restock, with
// the weighted average cost when asked for). No widgets: the entry page reads its
// fields into StockInInput and shows what comes back.

#include "money.h"

#include <QString>
#include <functional>
#include <optional>

class Store;

namespace StockIn {

// The goods row a barcode check finds (retired goods too).
struct Goods {
    qint64 goodsId = 0;
    QString barcode, name, goodsNo, className, guige, remark;
    double costprice = 0, price = 0, price2 = 0, amount = 0;
    bool ifdis = true, ifaddup = true;
    bool retired = false;
};

// "select * from goods where barcode=:barcode", the first row (by goods_id). nullopt when
// none; on a store error also nullopt with *error set.
std::optional<Goods> findByBarcode(Store &store, const QString &barcode, QString *error = nullptr);

// What the page keeps between stock-ins.
struct State {
    bool restockMode = false;
    int oldAmount = 0;   // stock of the restocked goods, rounded, never below 0
    Money oldPrice;      // its stored cost
    bool barcodeKnown = false;  // true: no contribution to the lookup service
};

// Stock rounded to an integer (halves to even), 0 when negative.
int oldAmountOf(double stock);

// Yes to the restock question: the state for restocking g.
void beginRestock(State &state, const Goods &g);
// No to the restock question, and the reset after a stock-in.
void clearRestock(State &state);

// The lookup service as goods entry sees it (tests replace the functions).
struct Lookup {
    enum class Kind { Known, Unknown, Unreadable };
    struct Answer {
        Kind kind = Kind::Unreadable;
        QString name;  // for Known
    };
    std::function<bool()> online;
    std::function<Answer(const QString &barcode)> search;
    std::function<void(const QString &barcode, const QString &name, const QString &guige)> add;

    // The suite's barcode lookup client.
    static Lookup service();
};

// A barcode not in the store: asks the service when online. Returns the name to put
// into the name field (nullopt: leave it). Offline the code counts as known: nothing
// was learnt about it, so nothing is reported later either.
std::optional<QString> lookUpNewBarcode(State &state, const Lookup &lookup, const QString &barcode);

// The values of the entry page's fields, as typed.
struct Input {
    QString barcode, name, cost, price, price2, quantity, className, goodsNo, guige, remark;
    bool averageCost = false;
    bool ifdis = true, ifaddup = true;
};

struct Result {
    bool ok = false;
    QString message;        // success text, or why nothing was written
    Money storedCost;       // the cost written
    bool contribute = false;  // the add request is due
};

// The cost to store: the entered cost (or the stored one when restocking with an empty
// cost field), averaged with the old stock when asked for. nullopt when the average
// cannot be formed (old stock + quantity is 0), with *message set.
std::optional<Money> costToStore(const State &state, const Input &in, QString *message = nullptr);

// Insert or restock in one transaction. A restock must change exactly one row.
Result stockIn(Store &store, const State &state, const Input &in);

QString restockQuestion();   // "此编号已存在，可能此商品已经录入，是否进行补货操作？"
QString restockLabel(int oldAmount);  // "本次入库：(库存数量：" + n + ")"
QString quantityLabel();     // "数量(*):"
QString missingQuantityText();  // "未填写入库数量，请返回"
QString successText(const QString &barcode, const QString &name);
QString failureText();       // "入库错误"
QString noAverageText();

// The add request is due for a code the service did not know, 13 or 14 characters as typed.
bool shouldContribute(const State &state, const QString &barcode);

}  // namespace StockIn
