/*
 * Reads the label codes printed by weighing scales against configurable rules and matches them to
 * goods. A Rule gives the code length, the prefix and the positions of the goods number, amount
 * and weight; validate checks a rule, and read cuts a code into a Reading. weightInUnit, or the
 * amount divided by the price, turns a reading into a sale quantity. load, save, remove and
 * reorder keep the rules in table scale_rule, and resolve tries the enabled rules in priority
 * order, finds the goods by number and refuses zero or out-of-range readings.
 */
#include "scalecodes.h"

#include <cmath>

namespace ScaleCodes {

namespace {

bool allDigits(const QString &s)
{
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    // An empty string does not count as all digits, so an empty code or code part fails.
    return !s.isEmpty();
}

// Positions are 1-based as in the rules: position 8 with length 5 takes code characters 8 to 12.
QString field(const QString &code, int pos, int len)
{
    return code.mid(pos - 1, len);
}

// Called with exponents 0 to 4 only, because validate keeps the decimals within 0..4.
qint64 pow10(int n)
{
    qint64 f = 1;
    for (int i = 0; i < n; ++i)
        f *= 10;
    return f;
}

bool validUnit(const QString &u)
{
    // A rule accepts only these three units, while gramsPerUnit knows more names for goods units.
    return u == QLatin1String("kg") || u == QStringLiteral("斤") || u == QLatin1String("g");
}

struct Span {
    int from, to;  // positions, inclusive
    QString what;
};

// Puts Caption and a full-width colon before the message.
QString mark(const QString &text)
{
    return Caption + QStringLiteral("：") + text;
}

} // namespace

QString validate(const Rule &r)
{
    if (r.name.trimmed().isEmpty())
        return QStringLiteral("请填写规则名称");
    if (r.totalLen != 13 && r.totalLen != 18)
        return QStringLiteral("条码总长度只能是13位或18位");
    // An empty prefix fails allDigits, so every valid rule has at least one prefix digit.
    if (!allDigits(r.prefix) || r.prefix.size() > 6)
        return QStringLiteral("前缀须是1至6位数字");
    if (r.goodsLen < 1 || r.goodsLen > 13)
        return QStringLiteral("货号长度须在1至13位之间");
    if (!r.hasAmount() && !r.hasWeight())
        return QStringLiteral("至少要有金额或重量之一");
    // Decimals may not exceed the digits; with five amount digits and two decimals, 01250 reads as
    // 12.50.
    if (r.hasAmount() && (r.amountLen > 9 || r.amountDec < 0 || r.amountDec > 4 || r.amountDec > r.amountLen))
        return QStringLiteral("金额须是1至9位，小数0至4位");
    if (r.hasWeight() && (r.weightLen > 9 || r.weightDec < 0 || r.weightDec > 4 || r.weightDec > r.weightLen))
        return QStringLiteral("重量须是1至9位，小数0至4位");
    if (r.hasWeight() && !validUnit(r.weightUnit))
        return QStringLiteral("重量单位只能是kg、斤或g");

    // Each part's positions as an inclusive range; the prefix always starts at position 1.
    QList<Span> spans{{1, int(r.prefix.size()), QStringLiteral("前缀")},
                      {r.goodsPos, r.goodsPos + r.goodsLen - 1, QStringLiteral("货号")}};
    if (r.hasAmount())
        spans.append({r.amountPos, r.amountPos + r.amountLen - 1, QStringLiteral("金额")});
    if (r.hasWeight())
        spans.append({r.weightPos, r.weightPos + r.weightLen - 1, QStringLiteral("重量")});
    // The check digit takes the last position of the code.
    if (r.checkDigit)
        spans.append({r.totalLen, r.totalLen, QStringLiteral("校验位")});
    for (const Span &s : spans) {
        // A part that starts before position 1 or ends past totalLen does not fit.
        if (s.from < 1 || s.to > r.totalLen)
            return s.what + QStringLiteral("超出了条码长度");
    }
    for (int i = 0; i < spans.size(); ++i)
        for (int j = i + 1; j < spans.size(); ++j)
            if (spans[i].from <= spans[j].to && spans[j].from <= spans[i].to)
                return spans[i].what + QStringLiteral("与") + spans[j].what + QStringLiteral("的位置重叠");
    return {};
}

int checkDigitFor(const QString &digits)
{
    int sum = 0;
    // Weights 3, 1, 3, ... from the digit next to the check digit leftwards.
    for (int i = int(digits.size()) - 1, w = 3; i >= 0; --i, w = 4 - w)
        sum += (digits.at(i).unicode() - '0') * w;
    // For "12": 2 weighs 3 and 1 weighs 1, so the sum is 7 and the check digit is (10 - 7) % 10 =
    // 3. A sum ending in 0 gives 0 through the outer % 10.
    return (10 - sum % 10) % 10;
}

bool checkDigitOk(const QString &digits)
{
    if (digits.size() < 2 || !allDigits(digits))
        return false;
    // The last digit is compared with the one computed from all the digits before it.
    return checkDigitFor(digits.left(digits.size() - 1)) == digits.back().unicode() - '0';
}

std::optional<Reading> read(const Rule &rule, const QString &code)
{
    // Cheap tests come first: length, digits and prefix decide whether this rule applies at all.
    if (code.size() != rule.totalLen || !allDigits(code) || !code.startsWith(rule.prefix))
        return std::nullopt;
    // An invalid rule reads nothing, so bad stored positions cannot cut out wrong fields.
    if (!validate(rule).isEmpty())
        return std::nullopt;
    if (rule.checkDigit && !checkDigitOk(code))
        return std::nullopt;
    Reading r;
    r.goodsNo = field(code, rule.goodsPos, rule.goodsLen);
    if (rule.hasAmount()) {
        const qint64 raw = field(code, rule.amountPos, rule.amountLen).toLongLong();
        // The amount is scaled to four implied decimals: 01250 with two decimals gives 1250 × 100
        // = 125000 units.
        r.amount = Money::fromUnits(raw * pow10(4 - rule.amountDec));
    }
    if (rule.hasWeight()) {
        // The weight is kept raw, with its decimals and unit, because converting it needs the
        // goods' unit.
        r.weightRaw = field(code, rule.weightPos, rule.weightLen).toLongLong();
        r.weightDec = rule.weightDec;
        r.weightUnit = rule.weightUnit;
    }
    return r;
}

double gramsPerUnit(const QString &unit)
{
    // Goods units are matched after trimming and lowering, so "KG " counts as kg.
    const QString u = unit.trimmed().toLower();
    if (u == QLatin1String("kg") || u == QStringLiteral("公斤") || u == QStringLiteral("千克"))
        return 1000;
    if (u == QStringLiteral("斤") || u == QStringLiteral("市斤"))
        return 500;
    if (u == QStringLiteral("两"))
        return 50;
    if (u == QLatin1String("g") || u == QStringLiteral("克"))
        return 1;
    // An unknown unit gives 0, which weightInUnit takes as "no conversion".
    return 0;
}

double roundQty(long double q)
{
    // Rounds to three decimals by formatting the value and reading it back.
    return formatFixed(static_cast<double>(q), 3).toDouble();
}

double weightInUnit(const Reading &r, const QString &goodsUnit)
{
    // No weight field was read, so the weight is 0.
    if (!r.weightRaw)
        return 0;
    // 1250 with three decimals is 1.25 in the label's unit.
    const long double value = static_cast<long double>(*r.weightRaw) / pow10(r.weightDec);
    const double goodsGrams = gramsPerUnit(goodsUnit);
    // Goods without a known unit take the label's value as it stands.
    if (goodsGrams <= 0)
        return roundQty(value);
    // 1.25 kg for goods sold by 斤 is 1.25 × 1000 / 500 = 2.5.
    return roundQty(value * gramsPerUnit(r.weightUnit) / goodsGrams);
}

QList<Rule> presets()
{
    // Every field not set here keeps Rule's default.
    Rule amount;
    amount.name = QStringLiteral("13位金额码");
    amount.amountPos = 8;
    amount.amountLen = 5;
    amount.amountDec = 2;

    Rule weight;
    weight.name = QStringLiteral("13位重量码");
    weight.weightPos = 8;
    weight.weightLen = 5;
    weight.weightDec = 3;

    Rule both;
    both.name = QStringLiteral("18位金额重量码");
    both.totalLen = 18;
    both.amountPos = 8;
    both.amountLen = 5;
    both.amountDec = 2;
    both.weightPos = 13;
    both.weightLen = 5;
    both.weightDec = 3;

    Rule long7;
    long7.name = QStringLiteral("13位7位货号重量码");
    long7.goodsPos = 2;
    long7.goodsLen = 7;
    long7.weightPos = 9;
    long7.weightLen = 4;
    long7.weightDec = 3;
    return {amount, weight, both, long7};
}

// ---- store ----

namespace {

Rule fromRow(const Rows &rows, int i)
{
    // Flags are stored as -1 for true; any other value reads as false.
    auto num = [&](const char *c) { return rows.value(i, QString::fromLatin1(c)).toInt(); };
    Rule r;
    r.id = rows.value(i, QStringLiteral("rule_id")).toLongLong();
    r.name = rows.value(i, QStringLiteral("name")).toString();
    r.enabled = num("enabled") == -1;
    r.priority = num("priority");
    r.totalLen = num("total_len");
    r.prefix = rows.value(i, QStringLiteral("prefix")).toString();
    r.goodsPos = num("goods_pos");
    r.goodsLen = num("goods_len");
    r.amountPos = num("amount_pos");
    r.amountLen = num("amount_len");
    r.amountDec = num("amount_dec");
    r.weightPos = num("weight_pos");
    r.weightLen = num("weight_len");
    r.weightDec = num("weight_dec");
    r.weightUnit = rows.value(i, QStringLiteral("weight_unit")).toString();
    r.checkDigit = num("check_digit") == -1;
    return r;
}

QVariantMap params(const Rule &r)
{
    // A rule without an amount or a weight stores position 0 for it; lengths and decimals are
    // stored as given.
    return {{QStringLiteral("name"), r.name.trimmed()},
            {QStringLiteral("enabled"), r.enabled ? -1 : 0},
            {QStringLiteral("priority"), r.priority},
            {QStringLiteral("total_len"), r.totalLen},
            {QStringLiteral("prefix"), r.prefix},
            {QStringLiteral("goods_pos"), r.goodsPos},
            {QStringLiteral("goods_len"), r.goodsLen},
            {QStringLiteral("amount_pos"), r.hasAmount() ? r.amountPos : 0},
            {QStringLiteral("amount_len"), r.amountLen},
            {QStringLiteral("amount_dec"), r.amountDec},
            {QStringLiteral("weight_pos"), r.hasWeight() ? r.weightPos : 0},
            {QStringLiteral("weight_len"), r.weightLen},
            {QStringLiteral("weight_dec"), r.weightDec},
            {QStringLiteral("weight_unit"), r.weightUnit},
            {QStringLiteral("check_digit"), r.checkDigit ? -1 : 0}};
}

} // namespace

QList<Rule> load(Store &store, bool onlyEnabled, bool *ok)
{
    bool good = false;
    // resolve asks for enabled rules only, and the order by priority, then rule_id, is the order
    // in which rules are tried.
    const Rows rows = store.select(QStringLiteral("select * from scale_rule ")
                                       + (onlyEnabled ? QStringLiteral("where enabled=-1 ") : QString())
                                       + QStringLiteral("order by priority, rule_id"),
                                   {}, &good);
    // The rows are read into rules whatever the result; *ok tells the caller whether the select
    // succeeded.
    if (ok)
        *ok = good;
    QList<Rule> out;
    for (int i = 0; i < rows.size(); ++i)
        out.append(fromRow(rows, i));
    return out;
}

bool save(Store &store, Rule *rule, QString *error)
{
    // A rule that fails validate never reaches the store, and *error gets validate's message.
    const QString problem = validate(*rule);
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    QVariantMap p = params(*rule);
    bool done;
    // id 0 marks a rule not stored yet: it is inserted and gets its new rule_id; any other id
    // updates that row.
    if (rule->id == 0) {
        done = store.exec(QStringLiteral(
                              "insert into scale_rule(name,enabled,priority,total_len,prefix,goods_pos,goods_len,"
                              "amount_pos,amount_len,amount_dec,weight_pos,weight_len,weight_dec,weight_unit,"
                              "check_digit) values(:name,:enabled,:priority,:total_len,:prefix,:goods_pos,"
                              ":goods_len,:amount_pos,:amount_len,:amount_dec,:weight_pos,:weight_len,:weight_dec,"
                              ":weight_unit,:check_digit)"),
                          p);
        if (done)
            rule->id = store.lastInsertId();
    } else {
        p.insert(QStringLiteral("id"), rule->id);
        done = store.exec(QStringLiteral(
                              "update scale_rule set name=:name,enabled=:enabled,priority=:priority,"
                              "total_len=:total_len,prefix=:prefix,goods_pos=:goods_pos,goods_len=:goods_len,"
                              "amount_pos=:amount_pos,amount_len=:amount_len,amount_dec=:amount_dec,"
                              "weight_pos=:weight_pos,weight_len=:weight_len,weight_dec=:weight_dec,"
                              "weight_unit=:weight_unit,check_digit=:check_digit where rule_id=:id"),
                          p);
    }
    if (!done && error)
        *error = store.lastError();
    return done;
}

bool remove(Store &store, qint64 id, QString *error)
{
    if (store.exec(QStringLiteral("delete from scale_rule where rule_id=:id"), {{QStringLiteral("id"), id}}))
        return true;
    if (error)
        *error = store.lastError();
    return false;
}

bool reorder(Store &store, const QList<qint64> &ids, QString *error)
{
    // All priorities change in one transaction; the first failed update stops the loop and the
    // commit is skipped.
    Transaction t(store);
    bool ok = t.isActive();
    // Priorities become 1, 2, 3 and so on, in the order of ids.
    for (int i = 0; ok && i < ids.size(); ++i)
        ok = store.exec(QStringLiteral("update scale_rule set priority=:p where rule_id=:id"),
                        {{QStringLiteral("p"), i + 1}, {QStringLiteral("id"), ids.at(i)}});
    if (ok)
        ok = t.commit();
    if (!ok && error)
        *error = store.lastError();
    return ok;
}

Rows findGoodsNo(Store &store, const QString &goodsNo, bool *ok)
{
    QString bare = goodsNo;
    // Leading zeros are stripped, keeping one character: "000123" gives "123" and "000" gives "0".
    while (bare.size() > 1 && bare.startsWith(QLatin1Char('0')))
        bare.remove(0, 1);
    // Both forms are bound, and ordering by goods_no<>:no puts an exact match (0) before a
    // zero-stripped one (1).
    const QVariantMap p{{QStringLiteral("no"), goodsNo}, {QStringLiteral("bare"), bare}};
    // Exact first, then without the zeros the scale pads with (both over the index);
    // last any stored number that itself carries other leading zeros.
    Rows rows = store.select(QStringLiteral("select * from goods where hide=0 and goods_no in (:no,:bare) "
                                            "order by goods_no<>:no, goods_id limit 1"),
                             p, ok);
    // Skipped when bare is "0": ltrim strips every zero of an all-zero number, and the empty text
    // left never equals "0".
    if (*ok && rows.isEmpty() && bare != QLatin1String("0"))
        rows = store.select(QStringLiteral("select * from goods where hide=0 and ltrim(goods_no,'0')=:bare "
                                           "order by goods_id limit 1"),
                            p, ok);
    return rows;
}

Match resolve(Store &store, const QString &code)
{
    Match m;
    bool ok = false;
    const QList<Rule> rules = load(store, true, &ok);
    // A failed rule load ends the search at once with the store's message.
    if (!ok) {
        m.outcome = Match::StoreError;
        m.message = store.lastError();
        return m;
    }
    // The first rule that reads the code names it; a later one that also reads it may
    // still find the goods when the first finds none.
    for (const Rule &rule : rules) {
        const std::optional<Reading> r = read(rule, code);
        if (!r)
            continue;
        const Rows goods = findGoodsNo(store, r->goodsNo, &ok);
        // A store error during the lookup ends the search without trying later rules.
        if (!ok) {
            m.outcome = Match::StoreError;
            m.message = store.lastError();
            return m;
        }
        if (goods.isEmpty()) {
            // Only the first reading rule's unknown goods number is kept, while later rules still
            // get their try.
            if (m.outcome == Match::NoRule) {
                m.outcome = Match::UnknownGoods;
                m.rule = rule;
                m.reading = *r;
                m.message = mark(QStringLiteral("货号 ") + r->goodsNo + QStringLiteral(" 不存在"));
            }
            continue;
        }
        // Found goods replace whatever an earlier rule left in m.
        m = Match{};
        m.rule = rule;
        m.reading = *r;
        m.goods = goods;
        const double price = goods.value(0, QStringLiteral("price")).toDouble();
        if (r->weightRaw) {
            // A weight field that reads zero is refused before any quantity is computed.
            if (*r->weightRaw == 0) {
                m.outcome = Match::Refused;
                m.message = mark(QStringLiteral("重量为零"));
                return m;
            }
            m.quantity = weightInUnit(*r, goods.value(0, QStringLiteral("unit")).toString());
        } else if (price > 0) {
            // Without a weight, validate guarantees an amount, and the quantity is amount over
            // price: 12.50 at 5 gives 2.5.
            m.quantity = roundQty(r->amount->toLongDouble() / static_cast<long double>(price));
        } else {
            m.quantity = 1;  // no price to divide by: one piece at the label's amount
        }
        if (r->amount) {
            // A zero amount is refused even when the weight gave the quantity.
            if (r->amount->isZero()) {
                m.outcome = Match::Refused;
                m.message = mark(QStringLiteral("金额为零"));
                return m;
            }
            m.amount = r->amount;
        }
        // roundQty can bring a tiny weight, or a tiny amount over price, down to 0, such as 0.0004
        // kg.
        if (m.quantity <= 0) {
            m.outcome = Match::Refused;
            m.message = mark(QStringLiteral("数量不足0.001"));
            return m;
        }
        if (!Bounds::quantityInRange(m.quantity)) {
            m.outcome = Match::Refused;
            m.message = mark(Bounds::quantityOutOfRangeText());
            return m;
        }
        if (m.amount && !Bounds::moneyInRange(m.amount->toDouble())) {
            m.outcome = Match::Refused;
            m.message = mark(Bounds::moneyOutOfRangeText());
            return m;
        }
        m.outcome = Match::Found;
        return m;
    }
    // No rule read the code (NoRule), or the rules that read it found no goods (UnknownGoods from
    // the first of them).
    return m;
}

} // namespace ScaleCodes
