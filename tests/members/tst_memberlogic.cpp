// Back-office member logic: numbered batches (all or nothing, case-blind duplicates, the
// cap), the points policy rows and switch, points exchange on exactly the member found,
// the member list search and status flip, and a member's purchase history.

#include "clock.h"
#include "memberlist.h"
#include "membercards.h"
#include "pointsexchange.h"
#include "pointspolicy.h"
#include "testshop.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Builds a batch request from the four texts the batch page would hold. Remark, type, the discount
// text "95" and the end date are fixed, so the stored row can be compared field by field. Status
// is left at its default, which batchWritesRange expects to be stored as -1.
MemberCards::Batch batch(const QString &prefix, const QString &digits, const QString &from, const QString &to)
{
    MemberCards::Batch b;
    b.prefix = prefix;
    b.digitsText = digits;
    b.startText = from;
    b.endText = to;
    b.remark = u"批量"_s;
    b.mtype = u"金卡"_s;
    b.discountText = u"95"_s;
    b.enddate = QDate(2030, 12, 31);
    return b;
}

// Reads card numbers in rowid order, which is insertion order, so a comparison checks both which
// cards a batch wrote and the order it wrote them in.
QStringList cards(TestShop &shop)
{
    QStringList out;
    for (const QVariantList &r : shop.store().select(u"select card_id from member order by rowid"_s).rows)
        out << r.value(0).toString();
    return out;
}

// Writes a member straight into the table with status -1, without going through the code under
// test. Exchange is a QVariant so a caller can pass a null one and store NULL, as
// exchangeFromMemberFound does.
void addMember(TestShop &shop, const QString &card, const QString &name, const QString &tel, double addup,
               const QVariant &exchange)
{
    shop.exec(u"insert into member(card_id, name, tel, addup, exchange, status) values(:c, :n, :t, :a, :e, -1)"_s,
              {{u"c"_s, card}, {u"n"_s, name}, {u"t"_s, tel}, {u"a"_s, addup}, {u"e"_s, exchange}});
}

// Returns (jifen, discount_rate) pairs in rowid order. Because a save replaces the rows, this
// order follows the order the rows were saved in rather than any sort.
QList<std::pair<int, int>> policyRows(TestShop &shop)
{
    QList<std::pair<int, int>> out;
    for (const QVariantList &r : shop.store().select(u"select jifen, discount_rate from discount order by rowid"_s).rows)
        out.append({r.value(0).toInt(), r.value(1).toInt()});
    return out;
}
}  // namespace

class TestMemberLogic : public QObject {
    Q_OBJECT
private slots:
    // Pins the clock so the date stamps a batch writes are fixed. Cleanup clears the source so
    // later tests see the real clock again.
    void init() { Clock::setFixed(QDateTime(QDate(2026, 3, 14), QTime(10, 0))); }
    void cleanup() { Clock::setSource(nullptr); }

    void cardNumber_data();
    void cardNumber();
    void digitChoices();
    void batchWritesRange();
    void batchEmptyRange_data();
    void batchEmptyRange();
    void batchBadInput_data();
    void batchBadInput();
    void batchDuplicateInOtherCase();
    void batchStoreErrorWritesNothing();
    void batchCap();

    void policyRowsInOrder();
    void policyInvalid_data();
    void policyInvalid();
    void policyFailureKeepsOldRows();

    void exchangeBalance();
    void exchangeFromMemberFound_data();
    void exchangeFromMemberFound();
    void exchangeMemberGone();

    void listSearch();
    void flipStatus();
    void history();
};

// The digit count is the length of the whole card including the prefix: "VIP" with 6 leaves three
// places, so 8 becomes "VIP008". A number longer than its room is kept whole: "A" with 3 leaves
// two places, yet 4567 gives "A4567". A count no larger than the prefix adds no padding at all.
void TestMemberLogic::cardNumber_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("digits");
    QTest::addColumn<qint64>("k");
    QTest::addColumn<QString>("card");
    QTest::newRow("VIP 6 digits, 8") << u"VIP"_s << 6 << qint64(8) << u"VIP008"_s;
    QTest::newRow("VIP 6 digits, 12") << u"VIP"_s << 6 << qint64(12) << u"VIP012"_s;
    QTest::newRow("A 5 digits, 1") << u"A"_s << 5 << qint64(1) << u"A0001"_s;
    QTest::newRow("A 5 digits, 90") << u"A"_s << 5 << qint64(90) << u"A0090"_s;
    QTest::newRow("number longer than its room") << u"A"_s << 3 << qint64(4567) << u"A4567"_s;
    QTest::newRow("digit count not above the prefix") << u"VIP"_s << 2 << qint64(7) << u"VIP7"_s;
    QTest::newRow("no prefix") << QString() << 4 << qint64(0) << u"0000"_s;
}

// Both forms are checked from the same row, so the example label on the batch page shows exactly
// the card the batch would write for that number.
void TestMemberLogic::cardNumber()
{
    QFETCH(QString, prefix);
    QFETCH(int, digits);
    QFETCH(qint64, k);
    QFETCH(QString, card);
    QCOMPARE(MemberCards::cardNumber(prefix, digits, k), card);
    QCOMPARE(MemberCards::exampleText(prefix, digits, k), u"例:"_s + card);
}

// For "A" the choices run from "2" to "11", ten entries, and "VIP" gives eight. The list therefore
// starts one above the prefix length and ends at 11, and an eleven-letter prefix leaves none.
void TestMemberLogic::digitChoices()
{
    QCOMPARE(MemberCards::digitChoices(u"A"_s).first(), u"2"_s);
    QCOMPARE(MemberCards::digitChoices(u"A"_s).last(), u"11"_s);
    QCOMPARE(MemberCards::digitChoices(u"VIP"_s).size(), 8);
    QVERIFY(MemberCards::digitChoices(u"ABCDEFGHIJK"_s).isEmpty());
}

// Start and end are both included: 8 to 12 writes five cards, and created reports that count.
void TestMemberLogic::batchWritesRange()
{
    TestShop shop;
    int created = -1;
    QCOMPARE(MemberCards::addBatch(shop.store(), batch(u"VIP"_s, u"6"_s, u"8"_s, u"12"_s), &created),
             MemberCards::BatchResult::Done);
    QCOMPARE(created, 5);
    QCOMPARE(cards(shop), (QStringList{u"VIP008"_s, u"VIP009"_s, u"VIP010"_s, u"VIP011"_s, u"VIP012"_s}));
    // ifnull lets the comparison hold whether addup and exchange are left NULL or written as zero.
    // fromdate is the fixed day at midnight, and the discount text "95" comes back as an integer.
    const Rows r = shop.store().select(u"select fromdate, enddate, discount, remark, mtype, status, ifnull(addup,0), "
                                       "ifnull(exchange,0) from member where card_id='VIP010'"_s);
    QCOMPARE(r.rows.first(), (QVariantList{u"2026-03-14 00:00:00"_s, u"2030-12-31 00:00:00"_s, 95LL, u"批量"_s,
                                           u"金卡"_s, -1LL, 0.0, 0LL}));
    // A finished batch must not leave its transaction open, or later writes from this or another
    // connection would be held up.
    QVERIFY(!shop.store().inTransaction());

    auto b = batch(u"A"_s, u"5"_s, u"1"_s, u"3"_s);
    // A discount text that is not a number is stored as 100, and a false status as 0, for every
    // card of the batch.
    b.discountText = u"九五"_s;
    b.status = false;
    QCOMPARE(MemberCards::addBatch(shop.store(), b), MemberCards::BatchResult::Done);
    QCOMPARE(shop.scalar(u"select group_concat(discount || '/' || status) from member where card_id like 'A%'"_s)
                 .toString(),
             u"100/0,100/0,100/0"_s);
}

void TestMemberLogic::batchEmptyRange_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // Equal start and end, or a start above the end, is not an error: it reports success and
    // writes nothing. By contrast, 8 to 12 includes both ends.
    QTest::newRow("5 to 5") << u"5"_s << u"5"_s;
    QTest::newRow("9 to 3") << u"9"_s << u"3"_s;
}

void TestMemberLogic::batchEmptyRange()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    TestShop shop;
    int created = -1;
    // created starts at -1, so the comparison below shows it is set to 0, not left untouched.
    const auto r = MemberCards::addBatch(shop.store(), batch(u"A"_s, u"5"_s, from, to), &created);
    QCOMPARE(r, MemberCards::BatchResult::Done);
    QCOMPARE(MemberCards::batchMessage(r), u"成功批量录入"_s);
    QCOMPARE(created, 0);
    QVERIFY(cards(shop).isEmpty());
    QVERIFY(!shop.store().inTransaction());
    // Another connection can write at once: no lock was left behind.
    auto till = shop.openAnother();
    QVERIFY(till->exec(u"insert into member(card_id) values('X1')"_s));
}

void TestMemberLogic::batchBadInput_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // Each row must be rejected before any write: a start that is not a number, an empty end, a
    // negative start, and a digit count that is not a plain number.
    QTest::newRow("start not a number") << u"5"_s << u"a"_s << u"9"_s;
    QTest::newRow("end empty") << u"5"_s << u"1"_s << QString();
    QTest::newRow("negative start") << u"5"_s << u"-3"_s << u"9"_s;
    QTest::newRow("digit count not a number") << u"五"_s << u"1"_s << u"9"_s;
}

void TestMemberLogic::batchBadInput()
{
    QFETCH(QString, digits);
    QFETCH(QString, from);
    QFETCH(QString, to);
    TestShop shop;
    const auto r = MemberCards::addBatch(shop.store(), batch(u"A"_s, digits, from, to));
    QCOMPARE(r, MemberCards::BatchResult::BadInput);
    QCOMPARE(MemberCards::batchMessage(r), u"填写不正确，请重新填写。"_s);
    QVERIFY(cards(shop).isEmpty());
}

void TestMemberLogic::batchDuplicateInOtherCase()
{
    TestShop shop;
    // Stored in lower case, so the clash with the generated VIP010 can only be found by comparing
    // without case.
    addMember(shop, u"vip010"_s, u"老客"_s, QString(), 0, 0);
    QString detail;
    int created = -1;
    const auto r = MemberCards::addBatch(shop.store(), batch(u"VIP"_s, u"6"_s, u"8"_s, u"12"_s), &created, &detail);
    QCOMPARE(r, MemberCards::BatchResult::Duplicate);
    QCOMPARE(MemberCards::batchMessage(r), u"编号重复，请重新设置"_s);
    // detail names the generated card that clashed, in the batch's own case rather than the stored
    // one. VIP010 is the third card of the range, after two were already inserted.
    QCOMPARE(detail, u"VIP010"_s);
    QCOMPARE(created, 0);
    QCOMPARE(cards(shop), QStringList{u"vip010"_s});  // VIP008 and VIP009 were rolled back
    QVERIFY(!shop.store().inTransaction());
}

void TestMemberLogic::batchStoreErrorWritesNothing()
{
    TestShop shop;
    // The trigger aborts only at A0004, so A0001 to A0003 are already written when the failure
    // comes. The store's text must reach detail, and all earlier rows must be gone.
    shop.exec(u"create trigger refuse before insert on member when NEW.card_id='A0004' "
              "begin select raise(abort, 'disk full'); end"_s);
    QString detail;
    // created may be null when the caller does not want the count.
    QCOMPARE(MemberCards::addBatch(shop.store(), batch(u"A"_s, u"5"_s, u"1"_s, u"9"_s), nullptr, &detail),
             MemberCards::BatchResult::Failed);
    QVERIFY2(detail.contains(u"disk full"_s), qPrintable(detail));
    QVERIFY(cards(shop).isEmpty());
    QVERIFY(!shop.store().inTransaction());
}

void TestMemberLogic::batchCap()
{
    TestShop shop;
    // 1 to 10001 is 10001 cards, one over the cap, so nothing is written and the message quotes
    // the limit.
    const auto r = MemberCards::addBatch(shop.store(), batch(u"A"_s, u"6"_s, u"1"_s, u"10001"_s));
    QCOMPARE(r, MemberCards::BatchResult::TooMany);
    QVERIFY(MemberCards::batchMessage(r).contains(u"10000"_s));
    QVERIFY(cards(shop).isEmpty());
    // An end too large to parse as a number is reported as BadInput, not TooMany.
    QCOMPARE(MemberCards::addBatch(shop.store(), batch(u"A"_s, u"6"_s, u"1"_s, u"999999999999999999999"_s)),
             MemberCards::BatchResult::BadInput);
    int created = 0;
    // Exactly 10000 cards is allowed. With "A" and six places, the last number, 10000, fills the
    // five-digit room, so max(card_id) is A10000.
    QCOMPARE(MemberCards::addBatch(shop.store(), batch(u"A"_s, u"6"_s, u"1"_s, u"10000"_s), &created),
             MemberCards::BatchResult::Done);
    QCOMPARE(created, 10000);
    QCOMPARE(shop.scalar(u"select max(card_id) from member"_s).toString(), u"A10000"_s);
}

void TestMemberLogic::policyRowsInOrder()
{
    TestShop shop;
    shop.exec(u"insert into discount values(50, 99)"_s);
    // Thresholds and rates are trimmed, and both a row with a rate but no threshold and an
    // all-empty row are dropped. The remaining rows keep the given order (300 before 100) instead
    // of being sorted, and they replace the old (50, 99) row.
    const QList<PointsPolicy::Row> rows = {{u" 300 "_s, u" 90"_s}, {QString(), u"80"_s}, {u"100"_s, u"95"_s}, {}};
    QCOMPARE(PointsPolicy::save(shop.store(), rows, true), PointsPolicy::Save::Saved);
    QCOMPARE(policyRows(shop), (QList<std::pair<int, int>>{{300, 90}, {100, 95}}));
    // The switch is stored as -1 for on and 0 for off.
    QCOMPARE(shop.scalar(u"select discount_policy from setting"_s).toInt(), -1);
    bool ok = false;
    // load hands the rows back as trimmed text and sets ok on success. Row 1 is the second row
    // that was kept.
    const PointsPolicy::Policy p = PointsPolicy::load(shop.store(), &ok);
    QVERIFY(ok);
    QVERIFY(p.enabled);
    QCOMPARE(p.rows.size(), 2);
    QCOMPARE(p.rows.at(1).threshold, u"100"_s);
    QCOMPARE(p.rows.at(1).rate, u"95"_s);

    // Saving no rows with the switch off empties the table and stores 0.
    QCOMPARE(PointsPolicy::save(shop.store(), {}, false), PointsPolicy::Save::Saved);
    QVERIFY(policyRows(shop).isEmpty());
    QCOMPARE(shop.scalar(u"select discount_policy from setting"_s).toInt(), 0);
    QCOMPARE(PointsPolicy::message(PointsPolicy::Save::Saved), u"设置保存成功"_s);
}

void TestMemberLogic::policyInvalid_data()
{
    QTest::addColumn<QString>("threshold");
    QTest::addColumn<QString>("rate");
    // A rate with no threshold is dropped, as policyRowsInOrder shows. A threshold with no rate,
    // however, makes the whole save Invalid, as does any text that is not a number.
    QTest::newRow("threshold without rate") << u"200"_s << QString();
    QTest::newRow("rate not a number") << u"200"_s << u"9折"_s;
    QTest::newRow("threshold not a number") << u"两百"_s << u"90"_s;
}

void TestMemberLogic::policyInvalid()
{
    QFETCH(QString, threshold);
    QFETCH(QString, rate);
    TestShop shop;
    shop.exec(u"insert into discount values(50, 99)"_s);
    const auto s = PointsPolicy::save(shop.store(), {{u"100"_s, u"95"_s}, {threshold, rate}}, true);
    QCOMPARE(s, PointsPolicy::Save::Invalid);
    QCOMPARE(PointsPolicy::message(s), u"无法设置，请检查是否填写规范"_s);
    // Invalid is found before anything is written, even though the first row was valid. The old
    // row and the switch, 0 in a fresh shop, are untouched.
    QCOMPARE(policyRows(shop), (QList<std::pair<int, int>>{{50, 99}}));
    QCOMPARE(shop.scalar(u"select discount_policy from setting"_s).toInt(), 0);
}

void TestMemberLogic::policyFailureKeepsOldRows()
{
    TestShop shop;
    shop.exec(u"insert into discount values(50, 99)"_s);
    shop.exec(u"insert into discount values(500, 90)"_s);
    // Refuses the second new row, by which point the first new row has been written. The old rows
    // surviving shows that the replacing and the inserts are undone together.
    shop.exec(u"create trigger refuse before insert on discount when NEW.jifen=300 "
              "begin select raise(abort, 'disk full'); end"_s);
    QString error;
    QCOMPARE(PointsPolicy::save(shop.store(), {{u"100"_s, u"95"_s}, {u"300"_s, u"85"_s}}, true, &error),
             PointsPolicy::Save::Failed);
    QVERIFY(error.contains(u"disk full"_s));
    QCOMPARE(policyRows(shop), (QList<std::pair<int, int>>{{50, 99}, {500, 90}}));
    QCOMPARE(shop.scalar(u"select discount_policy from setting"_s).toInt(), 0);
    QVERIFY(!shop.store().inTransaction());
}

void TestMemberLogic::exchangeBalance()
{
    TestShop shop;
    addMember(shop, u"A001"_s, u"张三"_s, u"13800000001"_s, 120.6, 20);
    // Lookup trims the text and ignores case, so " a001 " finds A001.
    auto a = PointsExchange::find(shop.store(), u" a001 "_s);
    QVERIFY(a);
    // total rounds addup to whole points (120.6 gives 121), and available is total minus exchange:
    // 121 - 20 = 101.
    QCOMPARE(a->total(), 121);
    QCOMPARE(a->exchange, 20);
    QCOMPARE(a->available(), 101);
    // 102 is one over available, so nothing is written and exchange stays 20.
    QCOMPARE(PointsExchange::deduct(shop.store(), a->rowid, 102), PointsExchange::Deduct::NotEnough);
    QCOMPARE(PointsExchange::message(PointsExchange::Deduct::NotEnough), u"可兑换积分不足"_s);
    QCOMPARE(shop.scalar(u"select exchange from member"_s).toInt(), 20);
    // Zero points is its own outcome, neither done nor refused.
    QCOMPARE(PointsExchange::deduct(shop.store(), a->rowid, 0), PointsExchange::Deduct::Nothing);
    // Deducting all 101 adds to exchange: 20 + 101 = 121. That leaves 0 available, so even one
    // more point is refused.
    QCOMPARE(PointsExchange::deduct(shop.store(), a->rowid, 101), PointsExchange::Deduct::Done);
    QCOMPARE(PointsExchange::message(PointsExchange::Deduct::Done), u"已扣减积分。"_s);
    QCOMPARE(shop.scalar(u"select exchange from member"_s).toInt(), 121);
    // reload reads the member again by rowid, so this figure comes from the store, not from the
    // copy find returned.
    QCOMPARE(PointsExchange::reload(shop.store(), a->rowid)->available(), 0);
    QCOMPARE(PointsExchange::deduct(shop.store(), a->rowid, 1), PointsExchange::Deduct::NotEnough);
    QVERIFY(!shop.store().inTransaction());
    // Unknown text and blank text both give an empty result rather than a member.
    QVERIFY(!PointsExchange::find(shop.store(), u"nobody"_s));
    QVERIFY(!PointsExchange::find(shop.store(), u"  "_s));
}

void TestMemberLogic::exchangeFromMemberFound_data()
{
    QTest::addColumn<QString>("text");
    // Each row reaches the same member through a different field: telephone, name or card number.
    QTest::newRow("by telephone") << u"13900000002"_s;
    QTest::newRow("by name") << u"李四"_s;
    QTest::newRow("by card") << u"B002"_s;
}

void TestMemberLogic::exchangeFromMemberFound()
{
    QFETCH(QString, text);
    TestShop shop;
    addMember(shop, u"B001"_s, u"王五"_s, u"13900000001"_s, 300, 0);
    addMember(shop, u"B002"_s, u"李四"_s, u"13900000002"_s, 50, QVariant());  // never exchanged: NULL
    auto a = PointsExchange::find(shop.store(), text);
    QVERIFY(a);
    QCOMPARE(a->cardId, u"B002"_s);
    // A NULL exchange counts as 0, so all 50 points are available, and deducting 30 stores 30.
    QCOMPARE(a->available(), 50);
    QCOMPARE(PointsExchange::deduct(shop.store(), a->rowid, 30), PointsExchange::Deduct::Done);
    QCOMPARE(shop.scalar(u"select exchange from member where card_id='B002'"_s).toInt(), 30);
    // B001 is untouched: the deduction goes by the rowid of the member found, not by the search
    // text.
    QCOMPARE(shop.scalar(u"select exchange from member where card_id='B001'"_s).toInt(), 0);
}

void TestMemberLogic::exchangeMemberGone()
{
    TestShop shop;
    addMember(shop, u"C1"_s, u"赵六"_s, QString(), 100, 0);
    auto a = PointsExchange::find(shop.store(), u"C1"_s);
    QVERIFY(a);
    // The rowid held from find is now stale, and deduct reports Gone for it instead of Done.
    shop.exec(u"delete from member"_s);
    QCOMPARE(PointsExchange::deduct(shop.store(), a->rowid, 10), PointsExchange::Deduct::Gone);
    QCOMPARE(PointsExchange::message(PointsExchange::Deduct::Gone), u"无此会员卡编号"_s);
}

void TestMemberLogic::listSearch()
{
    TestShop shop;
    // D1's telephone is "D2", so a search for "D2" matches D2 by card and D1 by telephone. Seeing
    // only D2 shows that a card match is used alone, ahead of telephone.
    addMember(shop, u"D1"_s, u"13700000000"_s, u"D2"_s, 10.5, 2);  // a name that is someone's phone
    addMember(shop, u"D2"_s, u"钱七"_s, u"13700000000"_s, 0, 0);
    TableModel model(shop.store());
    // The tester watches every signal the model sends while it is opened, searched and reset, and
    // fails on an inconsistent row count or index.
    QAbstractItemModelTester tester(&model);
    MemberList::setupModel(model);
    QVERIFY(MemberList::open(model));
    QCOMPARE(model.rowCount(), 2);
    // jfremain is addup less exchange: 10.5 - 2 = 8.5.
    QCOMPARE(model.rawValue(0, u"jfremain"_s).toDouble(), 8.5);

    // Lists the card numbers of the rows now shown, in model order.
    auto shown = [&model] {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.rawValue(r, u"card_id"_s).toString();
        return out;
    };
    QVERIFY(MemberList::search(model, u"D2"_s));
    QCOMPARE(shown(), QStringList{u"D2"_s});
    // D1 matches this text by name, so the single row shows a name match is not added to a
    // telephone match.
    QVERIFY(MemberList::search(model, u"13700000000"_s));  // telephone before name
    QCOMPARE(shown(), QStringList{u"D2"_s});
    QVERIFY(MemberList::search(model, u"钱七"_s));
    QCOMPARE(shown(), QStringList{u"D2"_s});
    // Quotes in the text are matched literally, so this finds no member rather than every member.
    QVERIFY(MemberList::search(model, u"nobody' or '1'='1"_s));
    QCOMPARE(model.rowCount(), 0);
    // An empty search brings back every member.
    QVERIFY(MemberList::search(model, QString()));
    QCOMPARE(model.rowCount(), 2);
}

void TestMemberLogic::flipStatus()
{
    TestShop shop;
    addMember(shop, u"E1"_s, u"a"_s, QString(), 0, 0);
    shop.exec(u"insert into member(card_id, status) values('E2', 0)"_s);
    // One call flips every row: -1 becomes 0 and 0 becomes -1.
    QVERIFY(MemberList::flipAllStatus(shop.store()));
    QCOMPARE(shop.scalar(u"select group_concat(status) from member order by rowid"_s).toString(), u"0,-1"_s);
}

void TestMemberLogic::history()
{
    TestShop shop;
    addMember(shop, u"F1"_s, u"孙八"_s, QString(), 120.5, 0);
    // addGoods returns the goods id that the order lines point at, which is how the history gets
    // the goods code and name.
    const qint64 tea = shop.addGoods(u"690"_s, u"茶"_s, 5, 2, 100, 0, u"T01"_s);
    // Two orders for F1 on different days, plus one for another card that must not appear.
    shop.exec(u"insert into orderlist(order_id, card_id, total_money, order_date, seller) values"
              "('60314100000', 'F1', 10, '2026-03-14 10:00:00', '收银员'),"
              "('60315100000', 'F1', 5, '2026-03-15 10:00:00', '店长'),"
              "('60315110000', 'X9', 5, '2026-03-15 11:00:00', '店长')"_s);
    shop.exec(u"insert into order_detail(order_id, barcode, amount, subtotal, goods_id) values"
              "('60314100000', '690', 2, 10, :g), ('60315100000', '690', 1, 5, :g), ('60315110000', '690', 1, 5, :g)"_s,
              {{u"g"_s, tea}});
    QueryModel model(shop.store());
    // Rows come newest first: row 0 is the later F1 order. Row 1, the earlier one, carries the
    // code and name through goods_id.
    QVERIFY2(MemberList::loadHistory(model, u"F1"_s), qPrintable(model.lastError()));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.rawValue(0, u"流水号"_s).toString(), u"60315100000"_s);
    QCOMPARE(model.rawValue(0, u"seller"_s).toString(), u"店长"_s);
    QCOMPARE(model.rawValue(1, u"货号"_s).toString(), u"T01"_s);
    QCOMPARE(model.rawValue(1, u"商品名称"_s).toString(), u"茶"_s);
    // An empty card number gives an empty history, not all orders.
    QVERIFY(MemberList::loadHistory(model, QString()));
    QCOMPARE(model.rowCount(), 0);
    // Points are shown without decimals: 120.5 gives 120, while editToggleAndHistory expects 12.6
    // to give 13.
    QCOMPARE(MemberList::historyHeader(u"F1"_s, u"孙八"_s, u"金卡"_s, 120.5),
             u"会员信息：[卡号F1 姓名:孙八 会员类型:金卡 积分：120]"_s);
}

QTEST_GUILESS_MAIN(TestMemberLogic)
#include "tst_memberlogic.moc"
