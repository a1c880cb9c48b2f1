#pragma once
// Stock changes outside sales (damage, returns, own use, gifts) and the stock take's
// zeroing. A change lowers the stock and writes its record in one transaction.

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

class Store;

namespace StockChange {

// "损坏", "退货", "自用", "赠送", "其他".
QStringList reasons();

struct Article {
    qint64 goodsId = 0;
    QString name;
};
// The one current article with this barcode. nullopt when there is none or several
// (and on a store error, with *error set).
std::optional<Article> lookup(Store &store, const QString &barcode, QString *error = nullptr);

struct Change {
    qint64 goodsId = 0;
    QString barcode;   // as typed
    QString name;
    double amount = 0; // taken out of stock
    QString reason;    // may be empty
    QDate date;
    QString remark;
};
// Lowers the article's stock by the amount and records the change, both or neither.
// False with *error when refused (the article is gone, or the store's message).
bool record(Store &store, const Change &change, QString *error = nullptr);

// "update goods set amount=0": every article, retired ones too.
bool zeroAllStock(Store &store, QString *error = nullptr);

// The quantity field as a number; "." and other unreadable text count 0.
double quantityOf(const QString &text);

QString unknownBarcodeText();   // "无此条码商品，请返回"
QString missingQuantityText();  // "未填写数量，请返回"
QString storedText();           // "已添加库存异动信息"
QString zeroQuestion();         // "将把所有库存清零，确认要进行此操作吗？"
QString goneText();

}  // namespace StockChange
