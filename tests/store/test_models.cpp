// Grid models over queries and tables.
#include "models.h"
#include "testshop.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

class TestModels : public QObject {
    Q_OBJECT
private slots:
    void queryModelFormatsAndSorts();
    void calculatedColumn();
    void tableModelEditsAndFilters();
    void refusedWriteKeepsValue();
};

void TestModels::queryModelFormatsAndSorts()
{
    TestShop shop;
    shop.exec(QStringLiteral("insert into orderlist (order_id, total_money, total_cost) values ('3', 12.5, NULL), ('1', 2, 1), ('2', 7.25, 3)"));
    QueryModel m(shop.store());
    // The tester checks the model's structural rules (counts, parents, index validity and the
    // pairing of change signals) after every change, and turns any breach into a QtTest failure.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // With :min bound to 1 all three rows pass, since the smallest total_money is 2; there is no
    // order by, and the checks below expect insertion order, so row 0 is order '3'.
    QVERIFY(m.setQuery(QStringLiteral("select order_id, total_money, total_cost from orderlist where total_money > :min"),
                       {{QStringLiteral("min"), 1}}));
    // Formats and headers are set after the query has run and still govern how the already loaded
    // rows are shown.
    m.setFormat(QStringLiteral("total_money"), QueryModel::Format::Yuan);
    m.setFormat(QStringLiteral("total_cost"), QueryModel::Format::Yuan);
    m.setHeader(QStringLiteral("total_money"), QStringLiteral("销售额"));
    QCOMPARE(m.rowCount(), 3);
    QCOMPARE(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("销售额"));
    // Yuan prints two decimals after the currency sign, so 12.5 shows as ￥12.50.
    QCOMPARE(m.index(0, 1).data().toString(), QStringLiteral("￥12.50"));
    QCOMPARE(m.index(0, 2).data().toString(), QString());  // NULL shows empty, not ￥0.00
    // total adds the raw values of the named column over the loaded rows: 12.5 + 2 + 7.25 = 21.75.
    QCOMPARE(m.total(QStringLiteral("total_money")), 21.75);
    // Sorting compares raw numbers, not the shown text: 2, 7.25, 12.5 puts orders 1, 2, 3 in that
    // order, whereas the texts ￥12.50, ￥2.00, ￥7.25 would put order 3 first.
    m.sort(1, Qt::AscendingOrder);
    QCOMPARE(m.index(0, 0).data().toString(), QStringLiteral("1"));
    QCOMPARE(m.index(2, 0).data().toString(), QStringLiteral("3"));
    // Descending by total_cost gives 3 (order 2), then 1 (order 1), then order 3 with its NULL
    // cost.
    m.sort(2, Qt::DescendingOrder);
    QCOMPARE(m.index(2, 0).data().toString(), QStringLiteral("3"));  // NULL last when descending
    // A query that fails to prepare returns false, leaves a message in lastError and empties the
    // model instead of keeping the earlier rows.
    QVERIFY(!m.setQuery(QStringLiteral("select nope from orderlist")));
    QVERIFY(!m.lastError().isEmpty());
    QCOMPARE(m.rowCount(), 0);
}

void TestModels::calculatedColumn()
{
    TestShop shop;
    shop.exec(QStringLiteral("insert into member (card_id, addup, exchange) values ('a', 100.5, 20), ('b', 5, 0)"));
    TableModel m(shop.store());
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The callback gets the model and a row and reads raw values by column name; for card 'a' it
    // gives 100.5 - 20 = 80.5.
    m.addCalculatedColumn(QStringLiteral("jfremain"), [](const QueryModel &mm, int row) {
        return mm.rawValue(row, QStringLiteral("addup")).toDouble() - mm.rawValue(row, QStringLiteral("exchange")).toDouble();
    });
    // The filter and its parameters are left empty; the last argument names card_id, and the
    // checks below expect card 'a' at row 0 and 'b' at row 1.
    QVERIFY(m.setTable(QStringLiteral("member"), {}, {}, QStringLiteral("card_id")));
    // column maps a name to its index for calculated columns as well as stored ones.
    const int c = m.column(QStringLiteral("jfremain"));
    QCOMPARE(m.index(0, c).data().toString(), QStringLiteral("80.5"));
    // A calculated cell has no stored value behind it, so the model must not offer it for editing.
    QVERIFY(!(m.flags(m.index(0, c)) & Qt::ItemIsEditable));
    // Changing a source value recomputes the row.
    QVERIFY(m.setData(m.index(0, m.column(QStringLiteral("exchange"))), 50));
    QCOMPARE(m.index(0, c).data().toString(), QStringLiteral("50.5"));
    // Sorting on the calculated column compares computed values: card 'b' gives 5 - 0 = 5, below
    // 50.5, so it moves to row 0.
    m.sort(c, Qt::AscendingOrder);
    QCOMPARE(m.rawValue(0, QStringLiteral("card_id")).toString(), QStringLiteral("b"));
    // The schema's types stay with the columns; a calculated column has none.
    QCOMPARE(m.declaredType(m.column(QStringLiteral("lunar"))), QStringLiteral("SMALLINT"));
    // addup reports FLOAT from the schema, and lunar, which no insert here touches, still has its
    // SMALLINT, so the types come from the table definition and not from the stored values.
    QCOMPARE(m.declaredType(m.column(QStringLiteral("addup"))), QStringLiteral("FLOAT"));
    QCOMPARE(m.declaredType(c), QString());
}

void TestModels::tableModelEditsAndFilters()
{
    TestShop shop;
    shop.exec(QStringLiteral("insert into goods (barcode, name, hide) values ('1', '茶', 0), ('2', '水', -1), ('3', '糖', 0)"));
    TableModel m(shop.store());
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The filter hide=:h with h = 0 drops barcode '2' (hide -1), leaving barcodes '1' and '3' in
    // rows 0 and 1.
    QVERIFY(m.setTable(QStringLiteral("goods"), QStringLiteral("hide=:h"), {{QStringLiteral("h"), 0}}, QStringLiteral("barcode")));
    QCOMPARE(m.rowCount(), 2);
    // The Flag format shows the column as a check box through CheckStateRole; a stored 0 reads as
    // unchecked.
    m.setFormat(QStringLiteral("hide"), QueryModel::Format::Flag);
    const QModelIndex hide = m.index(0, m.column(QStringLiteral("hide")));
    QCOMPARE(hide.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // Checking the box stores -1, the same true value the store keeps for a bound true; the model
    // is not reloaded, so row 1 below is still barcode '3' even though row 0 no longer matches
    // hide=0.
    QVERIFY(m.setData(hide, Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(shop.scalar(QStringLiteral("select hide from goods where barcode='1'")).toInt(), -1);

    QVERIFY(m.setData(m.index(1, m.column(QStringLiteral("name"))), QStringLiteral("白糖")));
    QCOMPARE(shop.scalar(QStringLiteral("select name from goods where barcode='3'")).toString(), QStringLiteral("白糖"));

    // insertRecord takes column and value pairs and returns the new row's id; the row is appended
    // as row 2 and shows the store's default for hide, which no pair gave.
    const qint64 id = m.insertRecord({{QStringLiteral("barcode"), QStringLiteral("4")}, {QStringLiteral("name"), QStringLiteral("盐")}});
    QVERIFY(id > 0);
    QCOMPARE(m.rowCount(), 3);
    QCOMPARE(m.rawValue(2, QStringLiteral("hide")).toInt(), 0);  // store default shown after insert
    // rowOfId turns the returned id back into a model row, and removeRecord deletes the row from
    // goods as well, leaving the three original rows.
    QVERIFY(m.removeRecord(m.rowOfId(id)));
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from goods")).toInt(), 3);

    // setFilter replaces both the filter and its parameters, so hide=0 no longer applies; the
    // bound text is joined with || into the pattern %…%, and only barcode '2', the hidden row,
    // matches.
    QVERIFY(m.setFilter(QStringLiteral("name like '%' || :t || '%'"), {{QStringLiteral("t"), QStringLiteral("水")}}));
    QCOMPARE(m.rowCount(), 1);
}

void TestModels::refusedWriteKeepsValue()
{
    TestShop shop;
    shop.exec(QStringLiteral("insert into member (card_id) values ('A'), ('B')"));
    TableModel m(shop.store());
    QVERIFY(m.setTable(QStringLiteral("member"), {}, {}, QStringLiteral("card_id")));
    const QModelIndex b = m.index(1, m.column(QStringLiteral("card_id")));
    // The new card id differs from card 'A' only in case, and card ids are unique without case, so
    // the store refuses the write.
    QVERIFY(!m.setData(b, QStringLiteral("a")));  // unique without case
    QVERIFY(!m.lastError().isEmpty());
    // After a refused write the cell keeps showing its old value rather than the rejected text.
    QCOMPARE(b.data().toString(), QStringLiteral("B"));
}

QTEST_GUILESS_MAIN(TestModels)
#include "test_models.moc"
