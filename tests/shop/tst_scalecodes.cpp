// Scale labels: how each rule reads a code, which rules are refused, and what a label
// resolves to in a store (goods by number, quantity in the goods' unit, the amount).

#include "scalecodes.h"
#include "testshop.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using ScaleCodes::Rule;

// Checks the scale-label rules: ScaleCodes::read splits one code by one Rule, checkDigitOk and
// checkDigitFor handle the EAN-style check digit, validate names what is wrong with a rule, and
// resolve runs the stored rules against a TestShop's goods to give goods, quantity and amount.
// Most data rows build codes with label(), so the check digit is computed rather than written by
// hand, and spoil() turns a good code into one that fails it. Rules are stored with save, listed
// with load and ordered with reorder; a new store starts with one enabled rule equal to preset 0.
// The metatype declaration lets Rule and QList<Rule> travel in QTest data columns.
Q_DECLARE_METATYPE(ScaleCodes::Rule)

namespace {

// The digits completed with their check digit.
QString label(const QString &digits)
{
    // checkDigitFor is given only the digits without a check digit, so twelve digits give a
    // thirteen-digit label and seventeen give eighteen.
    return digits + QString::number(ScaleCodes::checkDigitFor(digits));
}

Rule preset(int i)
{
    // The rows rely on index 0 being an amount rule, 1 a weight rule, 2 an eighteen-digit rule
    // with both, and 3 a rule with a seven-digit goods number.
    return ScaleCodes::presets().at(i);
}

// A wrong last digit.
QString spoil(const QString &code)
{
    QString c = code;
    // Adds one to the last digit and wraps 9 to 0, so the result always differs from the input and
    // stays a digit: a final 5 becomes 6 and a final 9 becomes 0. The last character must be a
    // digit.
    c.back() = QChar(u'0' + (c.back().unicode() - u'0' + 1) % 10);
    return c;
}

} // namespace

class TestScaleCodes : public QObject {
    Q_OBJECT
private slots:
    void read_data()
    {
        QTest::addColumn<Rule>("rule");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("applies");
        QTest::addColumn<QString>("goodsNo");
        QTest::addColumn<QString>("amount");  // "" when the label has none
        QTest::addColumn<qint64>("weightRaw"); // -1 when the label has none

        const Rule amount = preset(0), weight = preset(1), both = preset(2), long7 = preset(3);
        // In 210004201234 the expected values put the goods number 00042 after the first two
        // digits, and the next five digits, 01234, read as 12.34 with two decimals.
        QTest::newRow("amount label") << amount << label(u"210004201234"_s) << true << u"00042"_s << u"12.34"_s << -1LL;
        // The second digit is not part of the preset's prefix, so 29... reads like 21...; 99999
        // gives the largest amount, 999.99.
        QTest::newRow("any second digit") << amount << label(u"290004299999"_s) << true << u"00042"_s << u"999.99"_s << -1LL;
        // The weight is kept as the raw integer 1500; turning it into a unit is left to resolve.
        QTest::newRow("weight label") << weight << label(u"200004201500"_s) << true << u"00042"_s << u""_s << 1500LL;
        QTest::newRow("18 digits amount and weight") << both << label(u"20000420123400750"_s) << true << u"00042"_s
                                                     << u"12.34"_s << 750LL;
        // With the seven-digit rule the digits after the leading 2 are 0000042, and the remaining
        // 1500 is the weight.
        QTest::newRow("7-digit goods number") << long7 << label(u"200000421500"_s) << true << u"0000042"_s << u""_s
                                              << 1500LL;
        // A goods barcode with a correct check digit but a leading 6 is still no scale label for
        // this rule.
        QTest::newRow("EAN-13 of goods") << amount << u"6901234567892"_s << false << u""_s << u""_s << -1LL;
        QTest::newRow("wrong check digit") << amount << spoil(label(u"210004201234"_s)) << false << u""_s << u""_s << -1LL;
        // Twelve digits, one short of the rule's length.
        QTest::newRow("too short") << amount << u"21000420123"_s << false << u""_s << u""_s << -1LL;
        // The length must match the rule exactly: the eighteen-digit label is not read by the
        // thirteen-digit amount rule.
        QTest::newRow("18 digits to a 13 rule") << amount << label(u"20000420123400750"_s) << false << u""_s << u""_s
                                                << -1LL;
        // A letter O among the digits and an X in place of the check digit.
        QTest::newRow("not digits") << amount << u"2100042O1234X"_s << false << u""_s << u""_s << -1LL;
        // Rule is copied by value, so changing twoDigit leaves amount and the rows above
        // unchanged.
        Rule twoDigit = amount;
        twoDigit.prefix = u"22"_s;
        QTest::newRow("prefix mismatch") << twoDigit << label(u"210004201234"_s) << false << u""_s << u""_s << -1LL;
        QTest::newRow("two-digit prefix") << twoDigit << label(u"220004201234"_s) << true << u"00042"_s << u"12.34"_s
                                          << -1LL;
        Rule unchecked = amount;
        // Without check-digit verification the spoiled last digit is ignored, and the label reads
        // as before.
        unchecked.checkDigit = false;
        QTest::newRow("check digit not verified") << unchecked << spoil(label(u"210004201234"_s)) << true << u"00042"_s
                                                  << u"12.34"_s << -1LL;
    }
    void read()
    {
        QFETCH(Rule, rule);
        QFETCH(QString, code);
        QFETCH(bool, applies);
        // The result has no value when the rule does not apply to the code.
        const auto r = ScaleCodes::read(rule, code);
        QCOMPARE(r.has_value(), applies);
        // Refused rows have nothing more to compare, so their empty expected columns are never
        // fetched.
        if (!r)
            return;
        QFETCH(QString, goodsNo);
        QFETCH(QString, amount);
        QFETCH(qint64, weightRaw);
        QCOMPARE(r->goodsNo, goodsNo);
        // An absent amount compares as an empty string, matching the empty amount column.
        QCOMPARE(r->amount ? r->amount->toText() : QString(), amount);
        // value_or(-1) maps a label without weight onto the -1 of the data column.
        QCOMPARE(r->weightRaw.value_or(-1), weightRaw);
    }

    void checkDigit_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("ok");
        QTest::newRow("EAN-13") << u"6901234567892"_s << true;
        QTest::newRow("EAN-13 wrong") << u"6901234567893"_s << false;
        // Eight digits pass too, so the check is not tied to thirteen-digit codes.
        QTest::newRow("EAN-8 style") << u"96385074"_s << true;
        // A letter in the check position fails instead of being read as a digit.
        QTest::newRow("letters") << u"690123456789X"_s << false;
    }
    void checkDigit()
    {
        QFETCH(QString, code);
        QFETCH(bool, ok);
        QCOMPARE(ScaleCodes::checkDigitOk(code), ok);
    }

    void validate_data()
    {
        QTest::addColumn<Rule>("rule");
        QTest::addColumn<QString>("problem");  // a part of the message; "" when sound
        // Every preset must pass validate with no message.
        for (int i = 0; i < ScaleCodes::presets().size(); ++i)
            QTest::addRow("preset %d", i) << preset(i) << u""_s;
        // Each failing row starts again from a preset, so only one field is wrong at a time.
        Rule r = preset(0);
        r.totalLen = 15;
        // Only lengths 13 and 18 are accepted; the row looks for a fragment of the message, not
        // the whole text.
        QTest::newRow("length 15") << r << u"13位或18位"_s;
        r = preset(0);
        // Moving the amount's start to 7 makes it overlap the goods number.
        r.amountPos = 7;
        QTest::newRow("amount over goods number") << r << u"货号与金额"_s;
        r = preset(0);
        // A six-digit amount in the thirteen-digit preset reaches into the check digit.
        r.amountLen = 6;
        QTest::newRow("amount over check digit") << r << u"金额与校验位"_s;
        // Same rule as in the row before: once the check digit is off, the last digit may carry
        // amount digits and the rule is sound.
        r.checkDigit = false;
        QTest::newRow("no check digit frees the last digit") << r << u""_s;
        r = preset(0);
        // Preset 0 reads no weight, so a zero amount length leaves it reading neither, which is
        // refused.
        r.amountLen = 0;
        QTest::newRow("neither amount nor weight") << r << u"至少"_s;
        r = preset(1);
        // lb is not among the units validate accepts.
        r.weightUnit = u"lb"_s;
        QTest::newRow("unknown unit") << r << u"单位"_s;
        r = preset(0);
        // The prefix must be all digits.
        r.prefix = u"2a"_s;
        QTest::newRow("prefix not digits") << r << u"前缀"_s;
        r = preset(0);
        // A goods number that starts at 1 overlaps the prefix.
        r.goodsPos = 1;
        QTest::newRow("goods number over prefix") << r << u"前缀与货号"_s;
        r = preset(2);
        // Moving the weight later in the eighteen-digit preset is reported against the weight.
        r.weightPos = 14;
        QTest::newRow("weight beyond the code") << r << u"重量"_s;
    }
    void validate()
    {
        QFETCH(Rule, rule);
        QFETCH(QString, problem);
        // validate returns an empty string for a sound rule and a message otherwise.
        const QString got = ScaleCodes::validate(rule);
        // Only a fragment is matched, so the wording around it may change; the full message is
        // printed on failure.
        if (problem.isEmpty())
            QVERIFY2(got.isEmpty(), qPrintable(got));
        else
            QVERIFY2(got.contains(problem), qPrintable(got));
    }

    // Labels against a small shop: goods by number with and without leading zeros,
    // quantities converted to the goods' unit, amounts kept exactly.
    void resolve_data()
    {
        QTest::addColumn<QList<Rule>>("rules");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("goods");     // name of the goods found
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("amount");    // "" without

        using M = ScaleCodes::Match;
        const QList<Rule> amount{preset(0)}, weight{preset(1)}, both{preset(2)};
        // The quantity is the amount divided by the goods' price, 12.34 / 10 = 1.234, and the
        // amount itself stays 12.34.
        QTest::newRow("amount over the price") << amount << label(u"210004201234"_s) << int(M::Found) << u"苹果"_s << 1.234
                                               << u"12.34"_s;
        // 10.00 / 3 is 3.333..., expected as 3.333, while the amount stays exactly 10.00 and is
        // not rebuilt from quantity times price.
        QTest::newRow("amount not divisible by the price")
            << amount << label(u"210007701000"_s) << int(M::Found) << u"樱桃"_s << 3.333 << u"10.00"_s;
        // The label carries 00007 while the goods are stored as 7, so leading zeros do not block
        // the match; 5.00 / 5 = 1.
        QTest::newRow("stored without leading zeros") << amount << label(u"210000700500"_s) << int(M::Found) << u"香蕉"_s
                                                      << 1.0 << u"5.00"_s;
        // 00009 on the label finds goods stored as 09, so the match holds whatever zeros either
        // side carries.
        QTest::newRow("stored with other zeros") << amount << label(u"210000900300"_s) << int(M::Found) << u"梨"_s
                                                 << 1.0 << u"3.00"_s;
        // Raw weight 01500 gives 1.5 kg, which is the quantity for goods sold by kg; a weight
        // label gives no amount.
        QTest::newRow("weight in kg") << weight << label(u"200004201500"_s) << int(M::Found) << u"苹果"_s << 1.5
                                      << u""_s;
        // 0.750 kg in 斤, at two 斤 to the kilogram, is 1.5.
        QTest::newRow("kg label to goods in 斤") << weight << label(u"200008800750"_s) << int(M::Found) << u"葡萄"_s
                                                << 1.5 << u""_s;
        // 1.234 kg in 克 is 1234.
        QTest::newRow("kg label to goods in g") << weight << label(u"200006601234"_s) << int(M::Found) << u"茶叶"_s
                                               << 1234.0 << u""_s;
        // 鸡蛋 is sold by 个, which has no weight conversion, so the scale's 0.250 is kept as it is.
        QTest::newRow("goods in pieces take the scale's unit")
            << weight << label(u"200005500250"_s) << int(M::Found) << u"鸡蛋"_s << 0.25 << u""_s;
        // The same layout read in 斤: raw 2000 is 2.000 斤, which becomes 1.0 for goods stored in
        // kg.
        Rule jin = preset(1);
        jin.weightUnit = u"斤"_s;
        QTest::newRow("斤 label to goods in kg") << QList<Rule>{jin} << label(u"200004202000"_s) << int(M::Found)
                                                << u"苹果"_s << 1.0 << u""_s;
        Rule grams = preset(1);
        grams.weightUnit = u"g"_s;
        // Grams with no decimals: raw 750 is 750 g, which is 1.5 斤.
        grams.weightDec = 0;
        QTest::newRow("g label to goods in 斤") << QList<Rule>{grams} << label(u"200008800750"_s) << int(M::Found)
                                               << u"葡萄"_s << 1.5 << u""_s;
        // With both fields, the weight 01200 gives the quantity 1.2, and the amount 12.34 is kept
        // rather than divided by the price.
        QTest::newRow("18 digits: weight is the quantity, amount the amount")
            << both << label(u"20000420123401200"_s) << int(M::Found) << u"苹果"_s << 1.2 << u"12.34"_s;
        // No goods carry 00012.
        QTest::newRow("unknown goods number") << amount << label(u"210001201234"_s) << int(M::UnknownGoods) << u""_s
                                              << 0.0 << u""_s;
        // 00033 exists but is hidden in resolve(), so it counts as unknown.
        QTest::newRow("retired goods are not current") << amount << label(u"210003301234"_s) << int(M::UnknownGoods)
                                                       << u""_s << 0.0 << u""_s;
        // A zero quantity is refused rather than found.
        QTest::newRow("zero weight") << weight << label(u"200004200000"_s) << int(M::Refused) << u""_s << 0.0 << u""_s;
        QTest::newRow("zero amount") << amount << label(u"210004200000"_s) << int(M::Refused) << u""_s << 0.0 << u""_s;
        // A code that no rule reads gives NoRule, not UnknownGoods.
        QTest::newRow("wrong check digit is no label") << amount << spoil(label(u"210004201234"_s)) << int(M::NoRule)
                                                       << u""_s << 0.0 << u""_s;
        // A price of 0 cannot divide the amount, so the quantity is one piece and the amount is
        // kept.
        QTest::newRow("goods without a price: one piece") << amount << label(u"210004400888"_s) << int(M::Found)
                                                          << u"熟食"_s << 1.0 << u"8.88"_s;
        Rule off = preset(0);
        // A disabled rule is passed over as if it were not stored.
        off.enabled = false;
        QTest::newRow("switched-off rule") << QList<Rule>{off} << label(u"210004201234"_s) << int(M::NoRule) << u""_s
                                           << 0.0 << u""_s;
        // The first rule that reads the code names the unknown goods number; a later one
        // that finds goods wins.
        Rule other = preset(3);
        // Preset 1 reads 200000421500 as goods 00004, which is unknown; preset 3 then reads
        // 0000042 and finds 苹果7.
        QTest::newRow("later rule finds the goods")
            << QList<Rule>{preset(1), other} << label(u"200000421500"_s) << int(M::Found) << u"苹果7"_s << 1.5 << u""_s;
    }
    void resolve()
    {
        QFETCH(QList<Rule>, rules);
        QFETCH(QString, code);
        QFETCH(int, outcome);
        // Each row gets its own TestShop; deleting from scale_rule removes the rule a new store
        // starts with, so only the row's rules take part.
        TestShop shop;
        shop.exec(u"delete from scale_rule"_s);
        // r is a copy because save takes a pointer and writes the stored id into it.
        for (Rule r : rules) {
            QString error;
            QVERIFY2(ScaleCodes::save(shop.store(), &r, &error), qPrintable(error));
        }
        auto add = [&](const QString &no, const QString &name, double price, const QString &unit) {
            // addGoods returns the new goods id; the unit is then set in the goods table, since
            // resolve converts quantities into it.
            const qint64 id = shop.addGoods(u"69"_s + name, name, price, 0, 10, 0, no);
            shop.exec(u"update goods set unit=:u where goods_id=:id"_s, {{u"u"_s, unit}, {u"id"_s, id}});
            return id;
        };
        add(u"00042"_s, u"苹果"_s, 10, u"kg"_s);
        add(u"0000042"_s, u"苹果7"_s, 10, u"kg"_s);  // the 7-digit number is not the 13-digit rule's
        add(u"00077"_s, u"樱桃"_s, 3, u"kg"_s);
        add(u"7"_s, u"香蕉"_s, 5, u"kg"_s);
        add(u"09"_s, u"梨"_s, 3, u"kg"_s);
        add(u"00088"_s, u"葡萄"_s, 8, u"斤"_s);
        add(u"00066"_s, u"茶叶"_s, 0.2, u"克"_s);
        add(u"00055"_s, u"鸡蛋"_s, 1, u"个"_s);
        add(u"00044"_s, u"熟食"_s, 0, u"kg"_s);
        const qint64 old = add(u"00033"_s, u"旧货"_s, 1, u"kg"_s);
        // hide=-1 retires 旧货, so a label with 00033 finds no current goods.
        shop.exec(u"update goods set hide=-1 where goods_id=:id"_s, {{u"id"_s, old}});

        // resolve is given only the store and the code, so the rules come from scale_rule.
        const ScaleCodes::Match m = ScaleCodes::resolve(shop.store(), code);
        QCOMPARE(int(m.outcome), outcome);
        // The unknown-goods message is checked word for word, with the goods number as the rule
        // read it.
        if (outcome == ScaleCodes::Match::UnknownGoods)
            QCOMPARE(m.message, u"电子秤条码：货号 "_s + m.reading.goodsNo + u" 不存在"_s);
        // Refusals are only checked for the common message start.
        if (outcome == ScaleCodes::Match::Refused)
            QVERIFY(m.message.startsWith(u"电子秤条码："_s));
        if (outcome != ScaleCodes::Match::Found)
            return;
        QFETCH(QString, goods);
        QFETCH(double, quantity);
        QFETCH(QString, amount);
        QCOMPARE(m.goods.value(0, u"name"_s).toString(), goods);
        // QCOMPARE on doubles tolerates only tiny relative differences, so a quantity like 3.333
        // must come back already rounded.
        QCOMPARE(m.quantity, quantity);
        QCOMPARE(m.amount ? m.amount->toText() : QString(), amount);
    }

    // A new store reads the common amount label out of the box; rules keep their order.
    void storedRules()
    {
        TestShop shop;
        bool ok = false;
        // true asks for enabled rules only, as the counts after disabling w show; ok reports
        // whether loading worked.
        QList<Rule> rules = ScaleCodes::load(shop.store(), true, &ok);
        QVERIFY(ok);
        QCOMPARE(rules.size(), 1);
        Rule expected = preset(0);
        // The id comes from the store, so it is copied over before the rest of the rule is
        // compared.
        expected.id = rules.at(0).id;
        QCOMPARE(rules.at(0), expected);

        Rule w = preset(1);
        // Priority 0 puts w ahead of the default rule in load's order.
        w.priority = 0;
        QString error;
        // save fills in w.id for the new rule, which the next lines use.
        QVERIFY(ScaleCodes::save(shop.store(), &w, &error));
        QCOMPARE(ScaleCodes::load(shop.store(), false).first().id, w.id);
        // reorder takes the ids in the wanted order and overrides the priority set above.
        QVERIFY(ScaleCodes::reorder(shop.store(), {rules.at(0).id, w.id}, &error));
        QCOMPARE(ScaleCodes::load(shop.store(), false).first().id, rules.at(0).id);
        w.enabled = false;
        // Saving an existing id updates the rule; disabled, it stays stored but drops out of the
        // enabled list.
        QVERIFY(ScaleCodes::save(shop.store(), &w, &error));
        QCOMPARE(ScaleCodes::load(shop.store(), true).size(), 1);
        QCOMPARE(ScaleCodes::load(shop.store(), false).size(), 2);
        QVERIFY(ScaleCodes::remove(shop.store(), w.id, &error));
        QCOMPARE(ScaleCodes::load(shop.store(), false).size(), 1);

        Rule bad = preset(0);
        bad.totalLen = 12;
        // save validates first: a refused rule gives validate's message and adds nothing.
        QVERIFY(!ScaleCodes::save(shop.store(), &bad, &error));
        QVERIFY(error.contains(u"13位或18位"_s));
        QCOMPARE(ScaleCodes::load(shop.store(), false).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestScaleCodes)
#include "tst_scalecodes.moc"
