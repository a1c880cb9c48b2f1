#pragma once
// Labels printed by the shop's scales: a code that carries a goods number and the
// weight or the price of what was weighed. The rules (table scale_rule) say where each
// part sits; the till tries them on codes that are neither a barcode nor a goods number,
// and the back office shows how a code reads before the shop relies on it.

#include "money.h"
#include "store.h"

#include <QList>
#include <QString>
#include <optional>

namespace ScaleCodes {

struct Rule {
    qint64 id = 0;            // rule_id; 0 for a rule not yet stored
    QString name;
    bool enabled = true;
    int priority = 1;
    int totalLen = 13;        // 13 or 18
    QString prefix = QStringLiteral("2");
    int goodsPos = 3, goodsLen = 5;          // positions count from 1
    int amountPos = 0, amountLen = 0, amountDec = 2;  // amountLen 0: no amount
    int weightPos = 0, weightLen = 0, weightDec = 3;  // weightLen 0: no weight
    QString weightUnit = QStringLiteral("kg");        // "kg", "斤" or "g"
    bool checkDigit = true;

    bool hasAmount() const { return amountLen > 0; }
    bool hasWeight() const { return weightLen > 0; }
    bool operator==(const Rule &) const = default;
};

// Why a rule cannot be used, in words for the back office; empty when it is sound.
QString validate(const Rule &rule);

// The GS1 check digit (EAN-13 for 13 digits) of all digits but the last is the last.
bool checkDigitOk(const QString &digits);
// The check digit that completes the given digits (for making labels).
int checkDigitFor(const QString &digitsWithoutCheck);

struct Reading {
    QString goodsNo;                 // as on the label, leading zeros kept
    std::optional<Money> amount;     // the label's amount
    std::optional<qint64> weightRaw; // the weight's digits as a number ...
    int weightDec = 0;               // ... with this many decimals
    QString weightUnit;
};
// The code read by one rule; nullopt when the rule does not apply (length, prefix, not
// all digits, or a wrong check digit) or is not sound.
std::optional<Reading> read(const Rule &rule, const QString &code);

// Grams in one of a goods' units, 0 for a unit that is no weight (pieces, boxes, none).
double gramsPerUnit(const QString &unit);
// The label's weight in the goods' unit, three decimals. A goods unit that is no weight
// takes the weight as the scale gives it.
double weightInUnit(const Reading &r, const QString &goodsUnit);
// Quantity three decimals, rounded half away from zero.
double roundQty(long double q);

// The presets offered when adding a rule; the first is the default of a new store.
QList<Rule> presets();

// ---- store ----
// Rules in the order the till tries them. onlyEnabled: those switched on.
QList<Rule> load(Store &store, bool onlyEnabled, bool *ok = nullptr);
// Inserts (id 0) or updates one rule; false with the store's message.
bool save(Store &store, Rule *rule, QString *error);
bool remove(Store &store, qint64 id, QString *error);
// Gives the rules priorities 1, 2, ... in the order of ids, in one transaction.
bool reorder(Store &store, const QList<qint64> &ids, QString *error);

// A code resolved against the store: the first rule that reads it, its goods and the
// sale line it makes.
struct Match {
    enum Outcome {
        NoRule,        // no switched-on rule reads the code: not a scale label
        Found,
        UnknownGoods,  // a valid label whose goods number finds no current goods
        Refused,       // a valid label that makes no sale line (no weight, no amount)
        StoreError
    };
    Outcome outcome = NoRule;
    Rule rule;
    Reading reading;
    Rows goods;                  // the goods row (select *) when found
    double quantity = 0;         // in the goods' unit, three decimals
    std::optional<Money> amount; // the line's amount at rate 100 when the label gives it
    QString message;             // for UnknownGoods, Refused, StoreError
};
Match resolve(Store &store, const QString &code);
// Current goods (hide=0) by goods number, also without the leading zeros.
Rows findGoodsNo(Store &store, const QString &goodsNo, bool *ok);

inline const QString Caption = QStringLiteral("电子秤条码");

}
