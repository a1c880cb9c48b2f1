// The goods query shared by the till and the back office: barcode, then goods number,
// then name; substring or exact; retired goods never found; each program's columns. And
// the goods classes in table order.

#include "goodsclasses.h"
#include "goodssearch.h"
#include "models.h"
#include "sqlite.h"
#include "testshop.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Six goods share the digits 690 across barcode, goods number and name, so each row shows which
// field the search stops at. The last good is then retired.
void fill(TestShop &shop)
{
    shop.addGoods(u"6901234"_s, u"苹果"_s, 5, 0, 10, 0, u"X1"_s);
    shop.addGoods(u"5550690"_s, u"梨"_s, 6, 0, 10, 4.5, u"690A"_s);
    shop.addGoods(u"1111"_s, u"香蕉690"_s, 7, 0, 10, 0, u"A690"_s);
    shop.addGoods(u"2222"_s, u"牛奶"_s, 8, 0, 10, 0, u"G2"_s);
    shop.addGoods(u"3333"_s, u"G2"_s, 9, 0, 10, 0, u"G3"_s);
    const qint64 hidden = shop.addGoods(u"6909999"_s, u"旧货"_s, 1, 0, 10, 0, u"OLD9"_s);
    // hide = -1 retires this good. Every row that could match it expects no result.
    shop.exec(u"update goods set hide=-1 where goods_id=:g"_s, {{u"g"_s, hidden}});
}

QStringList barcodes(const QueryModel &m)
{
    // Barcodes are collected in the model's row order, so each row checks both which goods are
    // found and their order.
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.rawValue(r, u"barcode"_s).toString();
    return out;
}

}  // namespace

class TestGoodsSearch : public QObject {
    Q_OBJECT
private slots:
    void searchOrder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("substring");
        QTest::addColumn<int>("field");
        QTest::addColumn<QStringList>("found");
        using F = GoodsSearch::Field;
        // Two barcodes contain 690, so the search stops at barcodes. The goods numbers 690A and
        // A690 and the name 香蕉690 are never consulted.
        QTest::newRow("barcodes first") << u"690"_s << true << int(F::Barcode)
                                        << QStringList{u"6901234"_s, u"5550690"_s};
        // A69 appears in no barcode. It is part of the goods number A690 but not of 690A, so only
        // 1111 is found.
        QTest::newRow("goods numbers only when no barcode") << u"A69"_s << true << int(F::GoodsNo)
                                                            << QStringList{u"1111"_s};
        QTest::newRow("letters ignore case") << u"a69"_s << true << int(F::GoodsNo)
                                             << QStringList{u"1111"_s};
        QTest::newRow("names last") << u"香蕉"_s << true << int(F::Name) << QStringList{u"1111"_s};
        // Exact G2 matches the goods number of 2222 first, so the good whose name is G2 (3333) is
        // never reached.
        QTest::newRow("exact goods number before a name") << u"G2"_s << false << int(F::GoodsNo)
                                                          << QStringList{u"2222"_s};
        QTest::newRow("exact name") << u"梨"_s << false << int(F::Name) << QStringList{u"5550690"_s};
        QTest::newRow("exact finds no part") << u"690"_s << false << int(F::None) << QStringList{};
        QTest::newRow("retired by barcode") << u"6909999"_s << false << int(F::None) << QStringList{};
        QTest::newRow("retired by part") << u"6909"_s << true << int(F::None) << QStringList{};
        QTest::newRow("retired by goods number") << u"OLD9"_s << false << int(F::None) << QStringList{};
        // The quote is matched as plain text. It runs as no SQL and finds nothing.
        QTest::newRow("quote is a value") << u"' or 1=1 or '"_s << true << int(F::None) << QStringList{};
        // The underscore matches any single character, so 5_0 matches the 550 inside 5550690.
        QTest::newRow("underscore is any one character") << u"5_0"_s << true << int(F::Barcode)
                                                         << QStringList{u"5550690"_s};
        // A percent sign matches every barcode that is not retired, 4444 included, in table order.
        // The retired 6909999 stays out.
        QTest::newRow("percent is anything") << u"%"_s << true << int(F::Barcode)
                                             << QStringList{u"6901234"_s, u"5550690"_s, u"1111"_s, u"2222"_s, u"3333"_s, u"4444"_s};
        // The lower-case full-width ｇ does not match the upper-case Ｇ of 4444, so full-width
        // letters are not folded to one case.
        QTest::newRow("wide letters keep their case") << u"ｇ2"_s << true << int(F::None) << QStringList{};
    }
    void searchOrder()
    {
        QFETCH(QString, text);
        QFETCH(bool, substring);
        QFETCH(int, field);
        QFETCH(QStringList, found);
        TestShop shop;
        fill(shop);
        // This good has a full-width goods number and a null name. Searches by name must work past
        // the null.
        shop.exec(u"insert into goods(barcode,goods_no,name,hide) values('4444','Ｇ2',null,0)"_s);
        // The store's statements alone, and with the ids found in memory.
        GoodsSearch::SubstringIndex index(shop.store());
        // Every row runs twice, first without the index and then with it, and both runs must give
        // the same result.
        for (GoodsSearch::SubstringIndex *ix : {static_cast<GoodsSearch::SubstringIndex *>(nullptr), &index}) {
            QueryModel m(shop.store());
            QAbstractItemModelTester tester(&m);
            // A query is set first, so that each search must be seen to replace it.
            m.setQuery(u"select barcode from goods"_s);  // an earlier result never stays
            bool searched = false;
            QString error;
            QCOMPARE(int(GoodsSearch::run(m, text, substring, &searched, &error, GoodsSearch::columns(), ix)), field);
            QVERIFY(searched);
            QCOMPARE(error, QString());
            QCOMPARE(barcodes(m), found);
        }
    }

    // The index in memory follows the store: another program's goods, an edit on this
    // connection and a restore of other contents are all seen at the next search.
    void indexFollowsTheStore()
    {
        TestShop shop;
        fill(shop);
        GoodsSearch::SubstringIndex index(shop.store());
        QueryModel m(shop.store());
        const auto find = [&](const QString &text) {
            GoodsSearch::run(m, text, true, nullptr, nullptr, GoodsSearch::columns(), &index);
            return barcodes(m);
        };
        QCOMPARE(find(u"香蕉"_s), QStringList{u"1111"_s});
        QCOMPARE(find(u"牛"_s), QStringList{u"2222"_s});
        QCOMPARE(index.loads(), 1);  // nothing changed between the two

        QString error;
        auto till = Store::open(shop.file(u"dat.db"_s), &error);
        // The second connection opens the same file, like another program writing to the shop.
        QVERIFY2(till, qPrintable(error));
        QVERIFY(till->exec(u"insert into goods(barcode,name,hide) values('7777','香蕉干',0)"_s));
        QCOMPARE(find(u"香蕉"_s), (QStringList{u"1111"_s, u"7777"_s}));

        shop.exec(u"update goods set name='酸奶' where barcode='2222'"_s);
        QCOMPARE(find(u"牛"_s), QStringList{});
        QCOMPARE(find(u"酸"_s), QStringList{u"2222"_s});

        TestShop other;
        other.addGoods(u"8888"_s, u"香蕉片"_s, 1);
        // The backup replaces the whole database, so afterwards only the restored 8888 matches.
        sqlite3_backup *b = sqlite3_backup_init(shop.store().handle(), "main", other.store().handle(), "main");
        QVERIFY(b);
        QCOMPARE(sqlite3_backup_step(b, -1), SQLITE_DONE);
        QCOMPARE(sqlite3_backup_finish(b), SQLITE_OK);
        QCOMPARE(find(u"香蕉"_s), QStringList{u"8888"_s});
    }

    void blankTextSearchesNothing()
    {
        TestShop shop;
        fill(shop);
        QueryModel m(shop.store());
        GoodsSearch::run(m, u"690"_s, true);
        bool searched = true;
        // Text of spaces only is no search: it returns None, sets searched to false, and leaves
        // the earlier two rows in place.
        QCOMPARE(GoodsSearch::run(m, u"   "_s, true, &searched), GoodsSearch::Field::None);
        QVERIFY(!searched);
        QCOMPARE(m.rowCount(), 2);  // the earlier result stays
    }

    void columnsOfTheCaller()
    {
        TestShop shop;
        fill(shop);
        QueryModel m(shop.store());
        const QStringList cols{u"barcode"_s, u"costprice"_s, u"remark"_s, u"goods_id"_s};
        // The caller's list decides the model's columns, in the order given.
        QCOMPARE(GoodsSearch::run(m, u"梨"_s, false, nullptr, nullptr, cols), GoodsSearch::Field::Name);
        QCOMPARE(m.columnCount(), 4);
        QCOMPARE(m.columnName(3), u"goods_id"_s);
        QCOMPARE(m.rawValue(0, u"barcode"_s).toString(), u"5550690"_s);
    }

    void classesInTableOrder()
    {
        TestShop shop;
        shop.exec(u"insert into class(class_name) values('饮料'),('零食'),('烟酒')"_s);
        shop.exec(u"delete from class where class_name='零食'"_s);
        shop.exec(u"insert into class(class_name) values('日用')"_s);
        // The names come back in insertion order without sorting, with the deleted class gone and
        // the later insert at the end.
        QCOMPARE(GoodsClasses::names(shop.store()), (QStringList{u"饮料"_s, u"烟酒"_s, u"日用"_s}));
    }
};

QTEST_GUILESS_MAIN(TestGoodsSearch)
#include "tst_goodssearch.moc"
