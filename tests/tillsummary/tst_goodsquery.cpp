// The till's goods query window: its columns, the chosen cell going back to the till's
// code field with an Enter, sorting, finding and closing. The search order itself is
// tested with the shop's rules (tests/shop/tst_goodssearch.cpp).

#include "datagrid.h"
#include "goodsqueryform.h"
#include "models.h"
#include "msgbox.h"
#include "testshop.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Six goods, one hidden with hide=-1. Searches for "690" expect only 6901234 and 5550690, so the
// hidden 6909999 and the rows with 690 only in a name or code are never listed. For 5550690 the 6
// and 4.5 are what gridColumns reads back as ￥6.00 retail and ￥4.50 member price.
void fill(TestShop &shop)
{
    shop.addGoods(u"6901234"_s, u"苹果"_s, 5, 0, 10, 0, u"X1"_s);
    shop.addGoods(u"5550690"_s, u"梨"_s, 6, 0, 10, 4.5, u"690A"_s);
    shop.addGoods(u"1111"_s, u"香蕉690"_s, 7, 0, 10, 0, u"A690"_s);
    shop.addGoods(u"2222"_s, u"牛奶"_s, 8, 0, 10, 0, u"G2"_s);
    shop.addGoods(u"3333"_s, u"G2"_s, 9, 0, 10, 0, u"G3"_s);
    const qint64 hidden = shop.addGoods(u"6909999"_s, u"旧货"_s, 1, 0, 10, 0, u"OLD9"_s);
    shop.exec(u"update goods set hide=-1 where goods_id=:g"_s, {{u"g"_s, hidden}});
}

// Barcodes in the model's current row order, which is how sorting is observed.
QStringList barcodes(const QueryModel &m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.rawValue(r, u"barcode"_s).toString();
    return out;
}

// Records the key presses a code field receives once the event loop delivers them.
struct KeyRecorder : QObject {
    QList<int> keys;
    QString textAtEnter;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            keys << static_cast<QKeyEvent *>(e)->key();
            textAtEnter = static_cast<QLineEdit *>(o)->text();
        }
        return false;
    }
};

}  // namespace

class TestGoodsQuery : public QObject {
    Q_OBJECT
private slots:
    // Every message box is answered yes so none blocks.
    void init() { Msg::setScript([](const QString &, const QString &) { return true; }); }
    void cleanup() { Msg::clearScript(); }

    void gridColumns()
    {
        TestShop shop;
        fill(shop);
        TgoodsqueryForm f(shop.store());
        // An exact barcode gives one row: eleven titled columns, prices shown as money and the
        // discount column as a ticked check box.
        f.queryEdit->setText(u"5550690"_s);
        f.search();
        const QueryModel &m = *f.goodsQuery;
        QStringList heads;
        for (int c = 0; c < m.columnCount(); ++c)
            heads << m.headerData(c, Qt::Horizontal).toString();
        QCOMPARE(heads, (QStringList{u"条码"_s, u"货号"_s, u"名称"_s, u"类别"_s, u"库存"_s, u"已卖出"_s, u"会员价"_s,
                                     u"零售价"_s, u"打折"_s, u"积分"_s, u"更新"_s}));
        QCOMPARE(m.data(m.index(0, 6)).toString(), u"￥4.50"_s);
        QCOMPARE(m.data(m.index(0, 7)).toString(), u"￥6.00"_s);
        QCOMPARE(m.data(m.index(0, 8), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(f.tipLbl->text(), u"1项结果符合查询要求"_s);
    }

    // Type, Enter, Enter: the first barcode goes back; the dialog stays open in between.
    void chooseByKeyboard()
    {
        TestShop shop;
        fill(shop);
        TgoodsqueryForm f(shop.store());
        QCOMPARE(f.windowTitle(), u"商品查询"_s);
        QVERIFY(f.mohuChk->isChecked());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QTest::keyClicks(f.queryEdit, u"690"_s);
        QTest::keyClick(f.queryEdit, Qt::Key_Return);
        QVERIFY(f.isVisible());
        QCOMPARE(f.tipLbl->text(), u"2项结果符合查询要求"_s);
        // Enter with results moves focus into the grid, so a second Enter chooses there.
        QCOMPARE(QApplication::focusWidget(), f.goodsqeyGrid->view());
        // The current cell is row 0, column 0, so Enter accepts the dialog with the first barcode.
        QTest::keyClick(f.goodsqeyGrid->view(), Qt::Key_Return);
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QCOMPARE(f.chosenValue(), u"6901234"_s);
    }

    // Another current column hands over that column's value, here the name.
    void chooseAnotherColumn()
    {
        TestShop shop;
        fill(shop);
        TgoodsqueryForm f(shop.store());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.queryEdit->setText(u"690"_s);
        f.search();
        // Down to row 1 (5550690), then Right twice to the name column; the keypad Enter chooses
        // just as Return does.
        QTest::keyClick(f.goodsqeyGrid->view(), Qt::Key_Down);
        QTest::keyClick(f.goodsqeyGrid->view(), Qt::Key_Right);
        QTest::keyClick(f.goodsqeyGrid->view(), Qt::Key_Right);
        QTest::keyClick(f.goodsqeyGrid->view(), Qt::Key_Enter);
        QCOMPARE(f.chosenValue(), u"梨"_s);
    }

    void titleClickSorts()
    {
        TestShop shop;
        fill(shop);
        TgoodsqueryForm f(shop.store());
        f.resize(900, 500);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.queryEdit->setText(u"690"_s);
        f.search();
        QCOMPARE(barcodes(*f.goodsQuery), (QStringList{u"6901234"_s, u"5550690"_s}));
        QHeaderView *h = f.goodsqeyGrid->view()->horizontalHeader();
        // A point inside the first column's title. The first click puts 5550690 first, the second
        // turns the order back.
        const QPoint title(h->sectionViewportPosition(0) + 5, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, title);
        QCOMPARE(barcodes(*f.goodsQuery), (QStringList{u"5550690"_s, u"6901234"_s}));
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, title);
        QCOMPARE(barcodes(*f.goodsQuery), (QStringList{u"6901234"_s, u"5550690"_s}));
    }

    void exactWhenUnticked()
    {
        TestShop shop;
        fill(shop);
        TgoodsqueryForm f(shop.store());
        // Unticked, "690" must match a value whole, and no goods has exactly that, so the grid
        // stays empty and choose fails.
        f.mohuChk->setChecked(false);
        f.queryEdit->setText(u"690"_s);
        f.search();
        QCOMPARE(f.goodsQuery->rowCount(), 0);
        QCOMPARE(f.tipLbl->text(), u"0项结果符合查询要求"_s);
        QVERIFY(!f.choose());
    }

    void findInGrid()
    {
        TestShop shop;
        fill(shop);
        TgoodsqueryForm f(shop.store());
        f.queryEdit->setText(u"690"_s);
        f.search();
        // findNext makes the matching row current; text found in no cell returns false.
        QVERIFY(f.goodsqeyGrid->findNext(u"梨"_s));
        QCOMPARE(f.goodsqeyGrid->currentRow(), 1);
        QVERIFY(!f.goodsqeyGrid->findNext(u"葡萄"_s));
    }

    void closeKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Esc") << int(Qt::Key_Escape);
        QTest::newRow("F3") << int(Qt::Key_F3);
    }
    void closeKeys()
    {
        QFETCH(int, key);
        TestShop shop;
        TgoodsqueryForm f(shop.store());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // Esc and F3 each close the dialog as rejected, even while the query field has focus.
        QTest::keyClick(f.queryEdit, Qt::Key(key));
        QVERIFY(!f.isVisible());
        QCOMPARE(f.result(), int(QDialog::Rejected));
    }

    // The value arrives in the code field at once; the Enter only once the loop runs.
    void postToCodeField()
    {
        QLineEdit code;
        KeyRecorder rec;
        code.installEventFilter(&rec);
        // The text is set before the call returns, but the Return only arrives once the event loop
        // runs, and by then the field already holds the value.
        TgoodsqueryForm::postToCodeField(&code, u"6901234"_s);
        QCOMPARE(code.text(), u"6901234"_s);
        QVERIFY(rec.keys.isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(rec.keys, QList<int>{int(Qt::Key_Return)});
        QCOMPARE(rec.textAtEnter, u"6901234"_s);
    }
};

QTEST_MAIN(TestGoodsQuery)
#include "tst_goodsquery.moc"
