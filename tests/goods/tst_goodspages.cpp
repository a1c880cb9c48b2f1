// The goods pages and dialogs of the back office, driven by keys and clicks offscreen:
// goods entry (restock question, lookup name, contribution, reset, a scanner's Return),
// the goods list (filters, edit mode with save and cancel, delete or retire, zeroing),
// the goods query with the edit dialog, the stock changes, and what a user without full
// rights sees and may do.

#include "access.h"
#include "clock.h"
#include "datagrid.h"
#include "goods/goodseditform.h"
#include "goods/goodsinpage.h"
#include "goods/goodslistpage.h"
#include "goods/goodsquerypage.h"
#include "goods/yidongpage.h"
#include "models.h"
#include "msgbox.h"
#include "gridprintout.h"
#include "reportpreview.h"
#include "testshop.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The two users that the rights-dependent tests switch between. Only the RightsLevel differs in
// what the shown checks compare.
Access fullUser() { return Access(u"店长"_s, RightsLevel::Full); }
Access partialUser() { return Access(u"王芳"_s, RightsLevel::Partial); }

// Answers every question with `yes` and records what was shown.
struct Script {
    // Each message is stored as its kind, a colon and its text, such as "info:…". A test can then
    // compare the kind and the wording in one string.
    QStringList shown;
    // The answer returned to every question. Setting it to false drives the pages down their "no"
    // branch, as noToRestockAsksAgain does.
    bool yes = true;
    Script()
    {
        // The lambda captures this, so the Script must stay alive while any message can be shown.
        // The destructor clears the hook so that later messages never reach a destroyed object.
        Msg::setScript([this](const QString &kind, const QString &text) {
            shown << kind + u":"_s + text;
            return yes;
        });
    }
    ~Script() { Msg::clearScript(); }
};

// Builds a lookup that always reports being online and answers every search with the given kind
// and name, whatever the barcode. Each add call appends "barcode/name" to *added, so added must be
// non-null wherever add can be called.
StockIn::Lookup fakeLookup(StockIn::Lookup::Kind kind, const QString &name, QStringList *added)
{
    StockIn::Lookup l;
    l.online = [] { return true; };
    l.search = [=](const QString &) { return StockIn::Lookup::Answer{kind, name}; };
    l.add = [added](const QString &b, const QString &n, const QString &) { *added << b + u"/"_s + n; };
    return l;
}

// Runs fn on the modal dialog of type T once it is up.
template <class T>
void onModal(std::function<void(T *)> fn)
{
    // A zero-delay timer runs the check from the event loop once the caller has entered the
    // dialog's exec(). onModal must therefore be called before the call that opens the dialog.
    QTimer::singleShot(0, [fn] {
        // A null result means no modal widget of type T is up when the timer fires.
        auto *d = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!d) {
            QFAIL("the dialog is not shown");
            return;
        }
        // The dialog is activated and waited for so that the key clicks inside fn reach it rather
        // than the page behind it.
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        fn(d);
        // fn may already have closed the dialog itself, by OK or Escape. Only a dialog still
        // showing is rejected here, which returns control to the test's call.
        if (d->isVisible())
            d->reject();  // a failed check must not leave the dialog open
    });
}

// Types the code and then Return, the way a barcode scanner ends each code, so the pages' Return
// handling runs as it would at the till.
void typeCode(QWidget *w, const QString &code)
{
    QTest::keyClicks(w, code);
    QTest::keyClick(w, Qt::Key_Return);
}

}  // namespace

class TestGoodsPages : public QObject {
    Q_OBJECT
private slots:
    // Before each test the clock is fixed to one moment, so dates the pages fill in are
    // predictable. stockChangeDialog checks its dialog's date against this value.
    void init() { Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(9, 0))); }
    // Clears the fixed source so no test's clock leaks into the next.
    void cleanup() { Clock::setSource(nullptr); }

    // Runs the test once with full and once with partial rights; the checks branch on full.
    void restockByScanner_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("full rights") << true;
        QTest::newRow("partial rights") << false;
    }
    void restockByScanner()
    {
        QFETCH(bool, full);
        TestShop shop;
        shop.addGoods(u"6901234567892"_s, u"可乐"_s, 3, 2.0, 10);
        // hide=-1 marks the goods as retired and guige supplies the size the page shows. The check
        // after stocking expects hide back at 0, so restocking returns a retired article to use.
        shop.exec(u"update goods set hide=-1, guige='330ml'"_s);
        const Access access = full ? fullUser() : partialUser();
        QWidget window;
        GoodsInPage page(PageContext{shop.store(), access, shop.path(), &window, u"商品录入"_s}, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // pageShown is called by hand after the window is exposed and before any input, which
        // fills the page's choices.
        page.pageShown();
        Script s;
        typeCode(page.barcodeinputEdit, u"6901234567892"_s);
        QCOMPARE(s.shown, QStringList{u"question:此编号已存在，可能此商品已经录入，是否进行补货操作？"_s});
        QCOMPARE(page.nameEdit->text(), u"可乐"_s);
        QCOMPARE(page.sizeEdit->text(), u"330ml"_s);
        QCOMPARE(page.costpriceEdit->text(), full ? u"2"_s : QString());  // cost never shown without full rights
        // The label carries the current stock, 10, while a restock is under way.
        QCOMPARE(page.amountLbl->text(), u"本次入库：(库存数量：10)"_s);
        // After the restock question, focus skips the filled name and size and lands on the cost
        // price.
        QVERIFY(page.costpriceEdit->hasFocus());
        page.amountEdit->setText(u"5"_s);
        s.shown.clear();
        QTest::mouseClick(page.rukubtn, Qt::LeftButton);
        QCOMPARE(s.shown, QStringList{u"info:条码为：6901234567892名称为\"可乐\"的商品已入库。"_s});
        // Traced: amount goes from 10 plus the 5 typed to 15.0, hide from -1 to 0, and costprice
        // stays 2.0 for both users.
        QCOMPARE(shop.scalar(u"select amount || '/' || hide || '/' || costprice from goods"_s).toString(),
                 u"15.0/0/2.0"_s);
        // The page is ready for the next goods; class, remark and ticks stay.
        QCOMPARE(page.barcodeinputEdit->text(), QString());
        QCOMPARE(page.nameEdit->text(), QString());
        QCOMPARE(page.amountLbl->text(), u"数量(*):"_s);
        QVERIFY(page.barcodeinputEdit->hasFocus());
    }

    // Answering "no" to the restock question clears the barcode and refocuses it. Scanning the
    // same code again asks again, giving two questions and no second row.
    void noToRestockAsksAgain()
    {
        TestShop shop;
        shop.addGoods(u"690"_s, u"可乐"_s, 3, 2.0, 10);
        QWidget window;
        const Access access = fullUser();
        GoodsInPage page(PageContext{shop.store(), access, shop.path(), &window, u"商品录入"_s}, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        page.pageShown();
        Script s;
        s.yes = false;
        typeCode(page.barcodeinputEdit, u"690"_s);
        QCOMPARE(page.barcodeinputEdit->text(), QString());
        QVERIFY(page.barcodeinputEdit->hasFocus());
        typeCode(page.barcodeinputEdit, u"690"_s);
        QCOMPARE(s.shown.size(), 2);
        QCOMPARE(shop.scalar(u"select count(*) from goods"_s).toInt(), 1);
    }

    // With no stored goods, the lookup's answer decides the name. Only the 13-digit unknown code
    // is sent back to the lookup with the name typed by hand; the 12-digit one is not, and a known
    // one needs no sending.
    void newGoodsWithLookup_data()
    {
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("added");
        using K = StockIn::Lookup::Kind;
        QTest::newRow("known") << u"6901234567892"_s << int(K::Known) << u"雪碧"_s << QStringList();
        QTest::newRow("unknown 13") << u"6901234567892"_s << int(K::Unknown) << QString()
                                    << QStringList{u"6901234567892/自制饼干"_s};
        QTest::newRow("unknown 12") << u"690123456789"_s << int(K::Unknown) << QString() << QStringList();
    }
    // A new barcode shows no message and stops on the name field, even when the lookup already
    // supplied the name. Goods are only stored by the explicit stock button.
    void newGoodsWithLookup()
    {
        QFETCH(QString, barcode);
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QStringList, added);
        TestShop shop;
        // Two classes give the combo its two entries; index 1 below picks the second, 零食.
        shop.exec(u"insert into class(class_name) values('饮料'),('零食')"_s);
        QWidget window;
        const Access access = fullUser();
        GoodsInPage page(PageContext{shop.store(), access, shop.path(), &window, u"商品录入"_s}, &window);
        QStringList sent;
        // The lookup must be set before the first scan, so the fake replaces any real service for
        // this page.
        page.setLookup(fakeLookup(StockIn::Lookup::Kind(kind), name, &sent));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        page.pageShown();
        QCOMPARE(page.classCbx->count(), 2);
        Script s;
        typeCode(page.barcodeinputEdit, barcode);
        QVERIFY(s.shown.isEmpty());
        QCOMPARE(page.nameEdit->text(), name);
        QVERIFY(page.nameEdit->hasFocus());  // the scanner's Return stocked nothing
        QCOMPARE(shop.scalar(u"select count(*) from goods"_s).toInt(), 0);
        // An unknown code leaves the name empty, so one is inserted directly.
        if (name.isEmpty())
            page.nameEdit->insert(u"自制饼干"_s);  // keyClicks types ASCII only
        QTest::keyClick(page.nameEdit, Qt::Key_Return);
        QTest::keyClicks(page.costpriceEdit, u"1.5x"_s);  // the letter is not taken
        QCOMPARE(page.costpriceEdit->text(), u"1.5"_s);
        page.priceEdit->setText(u"3"_s);
        page.amountEdit->setText(u"24"_s);
        page.classCbx->setCurrentIndex(1);
        // For the 13-digit unknown row the stored row traces to "6901234567892/1.5/24.0/零食", and
        // sent holds that barcode with the typed name.
        page.rukubtnClick();
        QCOMPARE(shop.scalar(u"select barcode || '/' || costprice || '/' || amount || '/' || class_name from goods"_s)
                     .toString(),
                 barcode + u"/1.5/24.0/零食"_s);
        QCOMPARE(sent, added);
    }

    // pageShown is never called here. The Unreadable lookup with a null list means add must not
    // run on this path.
    void missingQuantity()
    {
        TestShop shop;
        QWidget window;
        const Access access = fullUser();
        GoodsInPage page(PageContext{shop.store(), access, shop.path(), &window, u"商品录入"_s}, &window);
        page.setLookup(fakeLookup(StockIn::Lookup::Kind::Unreadable, {}, nullptr));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // setText puts in a barcode without a Return, so no lookup or restock question starts.
        page.barcodeinputEdit->setText(u"1"_s);
        page.amountEdit->setFocus();
        Script s;
        // Return in an empty quantity field refuses to stock, shows its message and keeps focus on
        // the quantity.
        QTest::keyClick(page.amountEdit, Qt::Key_Return);
        QCOMPARE(s.shown, QStringList{u"info:未填写入库数量，请返回"_s});
        QVERIFY(page.amountEdit->hasFocus());
    }

    void listRights_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("full rights") << true;
        QTest::newRow("partial rights") << false;
    }
    // Both the list and the query page are built for one user. The cost column exists for either
    // user and is only hidden without full rights, so its index in the grid does not change.
    void listRights()
    {
        QFETCH(bool, full);
        TestShop shop;
        shop.addGoods(u"1"_s, u"a"_s, 1, 9.99, 10);
        const Access access = full ? fullUser() : partialUser();
        QWidget window;
        GoodsListPage list(PageContext{shop.store(), access, shop.path(), &window, u"商品浏览"_s}, &window);
        GoodsQueryPage query(PageContext{shop.store(), access, shop.path(), &window, u"商品查询"_s}, &window);
        list.pageShown();
        query.pageShown();
        query.queryEdit->setText(u"1"_s);
        query.query();
        QCOMPARE(query.goodsQuery->rowCount(), 1);
        QVERIFY(list.goodsDBGrid->columnOf(u"进价"_s) >= 0);
        QCOMPARE(list.goodsDBGrid->isColumnHidden(u"进价"_s), !full);
        QVERIFY(query.goodsqeyGrid->columnOf(u"costprice"_s) >= 0);
        QCOMPARE(query.goodsqeyGrid->isColumnHidden(u"costprice"_s), !full);
        // Each of these five actions follows the rights level, while refresh stays available to
        // everybody.
        for (QAction *a : {list.editModeMenuAct, list.editRecordAct, list.deleteRecordAct, list.excelAct, list.pandian})
            QCOMPARE(a->isEnabled(), full);
        QCOMPARE(list.editModeBtn->isEnabled(), full);
        QCOMPARE(list.excelBtn->isEnabled(), full);
        QVERIFY(list.refreshAct->isEnabled());

        // Deleting: refused with its message, nothing changes.
        Script s;
        // Without full rights, delete answers with its message. The two edit calls must open
        // nothing: any modal dialog would block in its exec(), since no onModal is queued.
        if (!full) {
            list.deleteCurrent();
            QCOMPARE(s.shown, QStringList{u"info:您没有权限！"_s});
            list.editCurrent();  // opens nothing
            query.editCurrent();
            QCOMPARE(shop.scalar(u"select count(*) from goods"_s).toInt(), 1);
        }
    }

    void listFiltersAndColour()
    {
        TestShop shop;
        shop.exec(u"insert into class(class_name) values('饮料')"_s);
        // Goods f is retired (hide -1), so the unfiltered list shows the other five. c has a NULL
        // class and d and e an empty one, which is why the type combo gains an "未分组" entry after
        // the class.
        shop.exec(u"insert into goods(barcode,class_name,amount,hide) values"
                  "('a','饮料',5,0),('b','饮料',6,0),('c',NULL,1,0),('d','',5,0),('e','',50,0),('f','',1,-1)"_s);
        const Access access = fullUser();
        QWidget window;
        GoodsListPage list(PageContext{shop.store(), access, shop.path(), &window, u"商品浏览"_s}, &window);
        list.pageShown();
        QCOMPARE(list.typeCbx->count(), 3);
        QCOMPARE(list.typeCbx->itemText(0), u"所有类别"_s);
        QCOMPARE(list.typeCbx->itemText(2), u"未分组"_s);
        QCOMPARE(list.goodstbl->rowCount(), 5);
        // Ungrouped plus the second stock filter leaves c (amount 1) and d (amount 5) and drops e
        // (amount 50). The low amount in the first remaining row also gets a background colour.
        list.typeCbx->setCurrentIndex(2);
        list.kucunCbx->setCurrentIndex(1);
        list.applyFilter();
        QStringList shown;
        for (int r = 0; r < list.goodstbl->rowCount(); ++r)
            shown << list.goodstbl->value(r, GoodsListModel::Barcode).toString();
        QCOMPARE(shown, (QStringList{u"c"_s, u"d"_s}));
        QVERIFY(list.goodstbl->index(0, GoodsListModel::Amount).data(Qt::BackgroundRole).isValid());
        // A title click sorts.
        list.typeCbx->setCurrentIndex(0);
        list.kucunCbx->setCurrentIndex(0);
        list.applyFilter();
        // The click lands 5 pixels into the amount column's header. Sorting ascending then puts c,
        // with amount 1, first among a5, b6, c1, d5 and e50.
        QTest::mouseClick(list.goodsDBGrid->view()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(list.goodsDBGrid->view()->horizontalHeader()->sectionViewportPosition(
                                     GoodsListModel::Amount) + 5, 5));
        QCOMPARE(list.goodstbl->sortColumn(), int(GoodsListModel::Amount));
        QCOMPARE(list.goodstbl->value(0, GoodsListModel::Barcode).toString(), u"c"_s);
    }

    // In edit mode, setData changes only the model. The database keeps 甲 until save, cancel brings
    // the model back to it, and the lock action leaves edit mode and unchecks the menu entry.
    void listEditModeSaveAndCancel()
    {
        TestShop shop;
        shop.addGoods(u"1"_s, u"甲"_s, 1, 0, 10);
        const Access access = fullUser();
        QWidget window;
        GoodsListPage list(PageContext{shop.store(), access, shop.path(), &window, u"商品浏览"_s}, &window);
        window.show();
        list.pageShown();
        list.editModeAct->trigger();
        QVERIFY(list.editModeMenuAct->isChecked());
        QVERIFY(list.goodstbl->editMode());
        QVERIFY(list.goodstbl->setData(list.goodstbl->index(0, GoodsListModel::Name), u"乙"_s));
        QCOMPARE(shop.scalar(u"select name from goods"_s).toString(), u"甲"_s);
        QTest::mouseClick(list.cancelBtn, Qt::LeftButton);
        QCOMPARE(list.goodstbl->value(0, GoodsListModel::Name).toString(), u"甲"_s);
        QVERIFY(list.goodstbl->setData(list.goodstbl->index(0, GoodsListModel::Name), u"乙"_s));
        QTest::mouseClick(list.saveBtn, Qt::LeftButton);
        QCOMPARE(shop.scalar(u"select name from goods"_s).toString(), u"乙"_s);
        list.lockModeAct->trigger();
        QVERIFY(!list.goodstbl->editMode());
        QVERIFY(!list.editModeMenuAct->isChecked());
    }

    void listDeleteOrRetireAndZero()
    {
        TestShop shop;
        // The goods returned here get an order_detail row, making them "sold". Deleting them
        // retires them instead of removing the row.
        const qint64 sold = shop.addGoods(u"1"_s, u"卖过"_s, 1, 0, 10);
        shop.addGoods(u"2"_s, u"没卖过"_s, 1, 0, 10);
        shop.exec(u"insert into order_detail(order_id,barcode,amount,goods_id) values('1','1',0,:g)"_s,
                  {{u"g"_s, sold}});
        const Access access = fullUser();
        QWidget window;
        GoodsListPage list(PageContext{shop.store(), access, shop.path(), &window, u"商品浏览"_s}, &window);
        list.pageShown();
        Script s;
        // Row 0 is made current before each click, so the two clicks hit both goods in whichever
        // order the list shows them; each click asks its own question.
        for (int i = 0; i < 2; ++i) {
            list.goodsDBGrid->setCurrentRow(0);
            QTest::mouseClick(list.deleteBtn, Qt::LeftButton);
        }
        QCOMPARE(s.shown, QStringList(2, u"question:是否确认删除选中数据？"_s));
        // Only the sold goods remain, retired as "1:-1". The list shows none, since retired goods
        // are left out.
        QCOMPARE(shop.scalar(u"select group_concat(barcode || ':' || hide) from goods"_s).toString(), u"1:-1"_s);
        QCOMPARE(list.goodstbl->rowCount(), 0);

        s.shown.clear();
        // Zeroing covers every row in goods, retired ones included, after one confirming question.
        list.pandian->trigger();
        QCOMPARE(s.shown, QStringList{u"question:将把所有库存清零，确认要进行此操作吗？"_s});
        QCOMPARE(shop.scalar(u"select amount from goods"_s).toDouble(), 0.0);  // the retired one too
    }

    void queryAndEditDialog()
    {
        TestShop shop;
        shop.addGoods(u"A12"_s, u"甲"_s, 1, 2.3333, 10, 0, u"X"_s);
        shop.addGoods(u"B"_s, u"乙"_s, 1, 0, 10, 0, u"12"_s);
        const Access access = fullUser();
        QWidget window;
        GoodsQueryPage query(PageContext{shop.store(), access, shop.path(), &window, u"商品查询"_s}, &window);
        window.show();
        query.pageShown();
        // Both goods are added with "12" somewhere, yet only the one whose barcode contains it
        // comes back.
        QTest::keyClicks(query.queryEdit, u"12"_s);
        QTest::keyClick(query.queryEdit, Qt::Key_Return);
        QCOMPARE(query.goodsQuery->rowCount(), 1);
        QCOMPARE(query.goodsQuery->rawValue(0, u"barcode"_s).toString(), u"A12"_s);  // barcodes before numbers

        // The dialog shows the barcode locked and the cost with all four decimals. OK saves the
        // new name, and the page reruns its query, so the grid shows it as well.
        onModal<TgoodsEditForm>([](TgoodsEditForm *f) {
            QCOMPARE(f->barcodeEdit->text(), u"A12"_s);
            QVERIFY(!f->barcodeEdit->isEnabled());
            QCOMPARE(f->costpriceEdit->text(), u"2.3333"_s);
            f->nameEdit->setText(u"甲改"_s);
            QTest::mouseClick(f->OKbtn, Qt::LeftButton);
        });
        query.editCurrent();
        QCOMPARE(shop.scalar(u"select name || '/' || costprice from goods where barcode='A12'"_s).toString(),
                 u"甲改/2.3333"_s);
        QCOMPARE(query.goodsQuery->rawValue(0, u"name"_s).toString(), u"甲改"_s);  // the query ran again

        // Escape rejects the dialog, so the changed name is never written.
        onModal<TgoodsEditForm>([](TgoodsEditForm *f) {
            f->nameEdit->setText(u"不存"_s);
            QTest::keyClick(f, Qt::Key_Escape);
        });
        query.editCurrent();
        QCOMPARE(shop.scalar(u"select name from goods where barcode='A12'"_s).toString(), u"甲改"_s);
    }

    // "打印": the list's rows in the preview, landscape, with page setup at hand.
    void listPrintPreview()
    {
        TestShop shop;
        shop.addGoods(u"690"_s, u"可乐"_s, 3, 2, 10);
        shop.addGoods(u"691"_s, u"雪碧"_s, 3, 2, 10);
        // A user without full rights is chosen so the printout must leave the cost column out.
        const Access access = partialUser();
        QWidget window;
        GoodsListPage list(PageContext{shop.store(), access, shop.path(), &window, u"商品浏览"_s}, &window);
        list.pageShown();
        bool seen = false;
        // Unlike onModal, this lambda returns quietly when no preview is up. It leaves seen false,
        // and the check after the click then fails.
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<ReportPreviewDialog *>(QApplication::activeModalWidget());
            if (!d)
                return;
            seen = true;
            QCOMPARE(d->pages().pageLayout().orientation(), QPageLayout::Landscape);
            QCOMPARE(d->pageCount(), 1);
            QVERIFY(d->findChild<QAction *>(u"pageSetupAction"_s)->isEnabled());
            const auto *out = dynamic_cast<const GridPrintout *>(&d->pages());
            QVERIFY(out);
            QCOMPARE(out->columnWidths().size(), GoodsListModel::ColumnCount - 1);  // no cost price for this user
            d->reject();
        });
        QTest::mouseClick(list.printBtn, Qt::LeftButton);
        QVERIFY(seen);
    }

    // The query grid shows its columns in the list's forms ("#0.0", "￥#0.00").
    void queryShowsTheListForms()
    {
        TestShop shop;
        // addGoods' numbers here are price 2.675, cost 1.005, amount 3 and price2 2.5; sold is set
        // to 12.25. The expected strings round halves up, such as 2.675 to ￥2.68, 1.005 to ￥1.01
        // and 12.25 to 12.3.
        shop.addGoods(u"690"_s, u"可乐"_s, 2.675, 1.005, 3, 2.5);
        shop.exec(u"update goods set sold=12.25"_s);
        const Access access = fullUser();
        QWidget window;
        GoodsListPage list(PageContext{shop.store(), access, shop.path(), &window, u"商品浏览"_s}, &window);
        GoodsQueryPage query(PageContext{shop.store(), access, shop.path(), &window, u"商品查询"_s}, &window);
        list.pageShown();
        query.queryEdit->setText(u"690"_s);
        query.query();
        QCOMPARE(query.goodsQuery->rowCount(), 1);
        const QStringList expected{u"3.0"_s, u"12.3"_s, u"￥2.68"_s, u"￥2.50"_s, u"￥1.01"_s};
        QStringList listed, queried;
        for (int c : {GoodsListModel::Amount, GoodsListModel::Sold, GoodsListModel::Price, GoodsListModel::Price2,
                      GoodsListModel::CostPrice}) {
            listed << list.goodstbl->index(0, c).data().toString();
            // The query grid's column is found by the list model's field name, so both grids are
            // compared column by column, whatever order the query uses.
            queried << query.goodsQuery->index(0, query.goodsQuery->column(GoodsListModel::fieldName(c))).data().toString();
        }
        QCOMPARE(listed, expected);
        QCOMPARE(queried, expected);
    }

    void stockChangeDialog()
    {
        TestShop shop;
        shop.addGoods(u"690"_s, u"可乐"_s, 3, 2, 10);
        shop.addGoods(u"691"_s, u"旧"_s, 3, 2, 10);
        // 691 is retired, so the change dialog must treat its barcode as unknown.
        shop.exec(u"update goods set hide=-1 where barcode='691'"_s);
        const Access access = fullUser();
        QWidget window;
        YidongPage page(PageContext{shop.store(), access, shop.path(), &window, u"库存异动"_s}, &window);
        window.show();
        page.pageShown();
        Script s;
        // s is captured by reference. The lambda runs inside the modal exec() started by the click
        // below, while s is still alive.
        onModal<TaddyidongForm>([&s](TaddyidongForm *f) {
            QCOMPARE(f->dateEdit->date(), QDate(2026, 12, 12));
            // No reason is preselected, so an entry cannot pass with a default reason by accident;
            // index 0 is picked by hand below.
            QCOMPARE(f->reasonCbx->currentIndex(), -1);
            // A retired article's barcode is refused.
            f->barcodeEdit->setFocus();
            typeCode(f->barcodeEdit, u"691"_s);
            QCOMPARE(s.shown, QStringList{u"error:无此条码商品，请返回"_s});
            QCOMPARE(f->barcodeEdit->text(), QString());
            QVERIFY(f->isVisible());  // the scanner's Return closed nothing
            typeCode(f->barcodeEdit, u"690"_s);
            QCOMPARE(f->nameEdit->text(), u"可乐"_s);
            QVERIFY(f->amountEdit->hasFocus());
            f->amountEdit->setText(u"3"_s);
            f->reasonCbx->setCurrentIndex(0);
            // OK stores the change and keeps the dialog open for the next entry. It clears the
            // barcode but keeps the amount.
            QTest::mouseClick(f->OKbtn, Qt::LeftButton);
            QCOMPARE(f->bsSkinStatusPanel1->text(), u"已添加库存异动信息"_s);
            QCOMPARE(f->barcodeEdit->text(), QString());
            QCOMPARE(f->amountEdit->text(), u"3"_s);  // kept for the next entry
            f->reject();
        });
        QTest::mouseClick(page.addYidongBtn, Qt::LeftButton);
        // Traced: stock 10 minus the 3 entered leaves 7.0, and the new record's reason is the
        // first entry, 损坏.
        QCOMPARE(shop.scalar(u"select amount from goods where barcode='690'"_s).toDouble(), 7.0);
        QCOMPARE(page.yidongTbl->rowCount(), 1);
        QCOMPARE(page.yidongTbl->rawValue(0, u"reason"_s).toString(), u"损坏"_s);
    }

    void deleteChangeRecord_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("full rights") << true;
        QTest::newRow("partial rights") << false;
    }
    // The two records are dated so the list, sorted by date, shows barcode "2" first. Down moves
    // to row 1 for any user, and Delete there either asks (full rights) or is refused with a
    // message, leaving one or two records.
    void deleteChangeRecord()
    {
        QFETCH(bool, full);
        TestShop shop;
        shop.exec(u"insert into goodschange(barcode,amount,name,reason,change_date) values"
                  "('1',1,'a','损坏','2026-01-02 00:00:00'),('2',2,'b','自用','2026-01-01 00:00:00')"_s);
        const Access access = full ? fullUser() : partialUser();
        QWidget window;
        YidongPage page(PageContext{shop.store(), access, shop.path(), &window, u"库存异动"_s}, &window);
        window.show();
        page.pageShown();
        QCOMPARE(page.yidongTbl->rawValue(0, u"barcode"_s).toString(), u"2"_s);  // by date
        page.DBGridEh7->setCurrentRow(0);
        QTest::keyClick(page.DBGridEh7->view(), Qt::Key_Down);  // arrows work for everybody
        QCOMPARE(page.DBGridEh7->currentRow(), 1);
        Script s;
        QTest::keyClick(page.DBGridEh7->view(), Qt::Key_Delete);
        QCOMPARE(s.shown, QStringList{full ? u"question:是否确认删除选中数据？"_s : u"info:此用户没有权限使用此功能！"_s});
        QCOMPARE(shop.scalar(u"select count(*) from goodschange"_s).toInt(), full ? 1 : 2);
    }
};

// QTEST_MAIN builds the QApplication the widgets need and runs every private slot, with init and
// cleanup around each.
QTEST_MAIN(TestGoodsPages)
#include "tst_goodspages.moc"
