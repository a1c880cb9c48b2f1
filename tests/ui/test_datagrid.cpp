// The shared data grid, driven offscreen over a store: sorting, footer, check boxes,
// find, activation and printing.
#include "datagrid.h"
#include "gridprintout.h"
#include "reportpreview.h"
#include "testshop.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QAction>
#include <QPrinter>
#include <QProcess>
#include <QSpinBox>
#include <QStandardPaths>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

// QtTest runs each private slot below as one test, in declared order; every test builds its own
// TestShop, model and grid, so no state carries from one test to the next.
class TestDataGrid : public QObject {
    Q_OBJECT
private slots:
    void sortsByHeaderClick();
    void footerFollowsReloadAndEdits();
    // QtTest pairs this with the slot of the same name without the _data suffix and runs that slot
    // once per row added here, each time with its own byMouse value.
    void flagCheckBoxWritesMinusOneAndZero_data();
    void flagCheckBoxWritesMinusOneAndZero();
    void readOnlyFlagDoesNotToggle();
    void findMovesCurrentRow();
    void enterAndDoubleClickActivate();
    void enterInDialogDoesNotPressDefaultButton();
    void columnSettingsSurviveReload();
    void printsToPdf();
    void printoutFitsWidthAndStretchesRows();
    void previewPageSetupLaysOutAgain();

private:
    // Rows go in barcode order 6901 to 6904, so queries ordered by barcode put 矿泉水 at row 1 and
    // 百事可乐 at row 2; the third argument is the price, which the footer test sums to 3.5 + 1.2 +
    // 3.0 + 6.8 = 14.50.
    static void fillShop(TestShop &shop)
    {
        shop.addGoods(QStringLiteral("6901"), QStringLiteral("可口可乐"), 3.5, 2);
        shop.addGoods(QStringLiteral("6902"), QStringLiteral("矿泉水"), 1.2, 0.6);
        shop.addGoods(QStringLiteral("6903"), QStringLiteral("百事可乐"), 3.0, 1.8);
        shop.addGoods(QStringLiteral("6904"), QStringLiteral("薯片"), 6.8, 4);
    }
    // Returns a point in the header viewport's own coordinates; sectionViewportPosition already
    // allows for horizontal scrolling, so the click lands on the section even in a scrolled grid.
    static QPoint sectionCenter(const QTableView *view, int section)
    {
        const QHeaderView *h = view->horizontalHeader();
        return QPoint(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2);
    }
    // Chinese arrives through the input method, as from a Pinyin IME.
    static void typeText(QWidget *w, const QString &text)
    {
        QInputMethodEvent e;
        e.setCommitString(text);
        QApplication::sendEvent(w, &e);
    }
    // Reads the display role, so the texts carry any format set on the model, such as the ￥ prefix
    // and two decimals of a Yuan column.
    static QStringList columnTexts(const QAbstractItemModel &m, int column)
    {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.index(r, column).data().toString();
        return out;
    }
};

void TestDataGrid::sortsByHeaderClick()
{
    TestShop shop;
    fillShop(shop);
    QueryModel model(shop.store());
    QVERIFY(model.setQuery(QStringLiteral("select barcode, name, price from goods order by barcode")));
    model.setFormat(QStringLiteral("price"), QueryModel::Format::Yuan);
    DataGrid grid;
    grid.setModel(&model);
    grid.resize(500, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.setCurrentRow(1);  // 矿泉水
    QTableView *view = grid.view();
    const int price = model.column(QStringLiteral("price"));
    // The first click on a column sorts ascending: prices 3.5, 1.2, 3.0, 6.8 become 1.20, 3.00,
    // 3.50, 6.80, and 矿泉水 moves from row 1 to row 0 while staying the current row.
    QTest::mouseClick(view->horizontalHeader()->viewport(), Qt::LeftButton, {}, sectionCenter(view, price));
    QCOMPARE(columnTexts(model, price),
             QStringList({QStringLiteral("￥1.20"), QStringLiteral("￥3.00"), QStringLiteral("￥3.50"), QStringLiteral("￥6.80")}));
    QCOMPARE(view->horizontalHeader()->sortIndicatorSection(), price);
    QCOMPARE(view->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    // The cursor stays on the same goods.
    QCOMPARE(model.index(grid.currentRow(), 1).data().toString(), QStringLiteral("矿泉水"));
    // A second click on the same column reverses the order, so 6.80 comes first and 矿泉水, the
    // cheapest, is now row 3 and still current.
    QTest::mouseClick(view->horizontalHeader()->viewport(), Qt::LeftButton, {}, sectionCenter(view, price));
    QCOMPARE(model.index(0, price).data().toString(), QStringLiteral("￥6.80"));
    QCOMPARE(view->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(model.index(grid.currentRow(), 1).data().toString(), QStringLiteral("矿泉水"));
    // Another column starts ascending again.
    QTest::mouseClick(view->horizontalHeader()->viewport(), Qt::LeftButton, {}, sectionCenter(view, 0));
    QCOMPARE(columnTexts(model, 0), QStringList({QStringLiteral("6901"), QStringLiteral("6902"), QStringLiteral("6903"), QStringLiteral("6904")}));
    // Switched off, a click changes nothing.
    grid.setSortable(false);
    QTest::mouseClick(view->horizontalHeader()->viewport(), Qt::LeftButton, {}, sectionCenter(view, price));
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("6901"));
}

void TestDataGrid::footerFollowsReloadAndEdits()
{
    TestShop shop;
    fillShop(shop);
    TableModel model(shop.store());
    // Only rows with hide=0, ordered by barcode; setTable returns false on failure, which QVERIFY
    // turns into a test failure.
    QVERIFY(model.setTable(QStringLiteral("goods"), QStringLiteral("hide=0"), {}, QStringLiteral("barcode")));
    model.setFormat(QStringLiteral("price"), QueryModel::Format::Yuan);
    DataGrid grid;
    grid.setModel(&model);
    // The footer stays hidden until a footer cell is set; any of the setFooter calls below
    // switches it on.
    QVERIFY(!grid.isFooterVisible());
    grid.setFooterText(QStringLiteral("name"), QStringLiteral("合计"));
    grid.setFooterSum(QStringLiteral("price"), QueryModel::Format::Yuan);
    grid.setFooterSum(QStringLiteral("amount"), QueryModel::Format::Quantity);
    grid.setFooterCount(QStringLiteral("barcode"), QStringLiteral("%1 种"));
    QVERIFY(grid.isFooterVisible());
    grid.resize(900, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(grid.footerText(QStringLiteral("name")), QStringLiteral("合计"));
    // The sum is 3.5 + 1.2 + 3.0 + 6.8 = 14.50 in Yuan format; the four goods' amounts total 400;
    // the count fills %1 with the 4 rows.
    QCOMPARE(grid.footerText(QStringLiteral("price")), QStringLiteral("￥14.50"));
    QCOMPARE(grid.footerText(QStringLiteral("amount")), QStringLiteral("400"));
    QCOMPARE(grid.footerText(QStringLiteral("barcode")), QStringLiteral("4 种"));
    // A column given no footer setting reads as an empty string.
    QCOMPARE(grid.footerText(QStringLiteral("costprice")), QString());

    // Another program adds goods; a reload brings the totals along.
    shop.addGoods(QStringLiteral("6905"), QStringLiteral("口香糖"), 0.1, 0.05, 2.5);
    shop.addGoods(QStringLiteral("6906"), QStringLiteral("火柴"), 0.2, 0.1, 0);
    // The footer is recomputed from the reloaded rows, not kept from the rows the grid had before.
    QVERIFY(model.reload());
    QCOMPARE(grid.footerText(QStringLiteral("price")), QStringLiteral("￥14.80"));
    QCOMPARE(grid.footerText(QStringLiteral("amount")), QStringLiteral("402.5"));
    QCOMPARE(grid.footerText(QStringLiteral("barcode")), QStringLiteral("6 种"));

    // An edit typed into the grid.
    const int price = model.column(QStringLiteral("price"));
    grid.view()->setFocus();
    // Row 0 is 6901 at 3.5; replacing it with 10 raises the sum by 6.5, from 14.80 to 21.30.
    grid.view()->setCurrentIndex(model.index(0, price));
    QTest::keyClick(grid.view(), Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && editor != grid.view());
    // Ctrl+A selects the editor's current text so the typed 10 replaces the price instead of being
    // appended to it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("10"));
    QTest::keyClick(editor, Qt::Key_Return);  // the view commits on its next turn
    // QTRY_COMPARE keeps processing events until the value reaches the store, since the commit
    // happens after the Return key event has returned.
    QTRY_COMPARE(shop.scalar(QStringLiteral("select price from goods where barcode='6901'")).toDouble(), 10.0);
    QCOMPARE(grid.footerText(QStringLiteral("price")), QStringLiteral("￥21.30"));
    // An edit through the model, and a removed row.
    QVERIFY(model.setData(model.index(1, price), 2.2));
    QCOMPARE(grid.footerText(QStringLiteral("price")), QStringLiteral("￥22.30"));
    // Removing row 0 drops the 10 written above: 22.30 - 10 = 12.30, and the count falls from 6 to
    // 5.
    QVERIFY(model.removeRecord(0));
    QCOMPARE(grid.footerText(QStringLiteral("price")), QStringLiteral("￥12.30"));
    QCOMPARE(grid.footerText(QStringLiteral("barcode")), QStringLiteral("5 种"));
    // The footer shows under the live columns and goes away with the model.
    grid.setFooterVisible(false);
    QVERIFY(!grid.isFooterVisible());
}

void TestDataGrid::flagCheckBoxWritesMinusOneAndZero_data()
{
    QTest::addColumn<bool>("byMouse");
    QTest::newRow("space") << false;
    QTest::newRow("click on the box") << true;
}

void TestDataGrid::flagCheckBoxWritesMinusOneAndZero()
{
    QFETCH(bool, byMouse);
    TestShop shop;
    fillShop(shop);
    TableModel model(shop.store());
    // The whole goods table with no filter; a TableModel writes edits back to the store, unlike
    // the QueryModel of the next test.
    QVERIFY(model.setTable(QStringLiteral("goods"), {}, {}, QStringLiteral("barcode")));
    // Flag format shows the column as a check box: a stored -1 reads as Qt::Checked and 0 as
    // Qt::Unchecked, as the assertions below compare.
    model.setFormat(QStringLiteral("ifdis"), QueryModel::Format::Flag);
    DataGrid grid;
    grid.setModel(&model);
    grid.resize(1200, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // The spy is attached before any toggle so an activation caused by the click or the space key
    // would be counted.
    QSignalSpy activated(&grid, &DataGrid::rowActivated);
    const int flag = model.column(QStringLiteral("ifdis"));
    // Row 2 is 6903 in barcode order, the same goods the sql below reads.
    const QModelIndex cell = model.index(2, flag);
    QCOMPARE(cell.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    const auto toggle = [&] {
        if (byMouse) {
            // The flag column may lie beyond the visible part of the table; scrollTo brings it
            // into view so visualRect gives on-screen coordinates for the click.
            grid.view()->scrollTo(cell);
            const QPoint centre = grid.view()->visualRect(cell).center();
            QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, centre);
        } else {
            grid.view()->setCurrentIndex(cell);
            QTest::keyClick(grid.view(), Qt::Key_Space);
        }
    };
    const QString sql = QStringLiteral("select ifdis from goods where barcode='6903'");
    // The first toggle writes 0 to the store and unchecks the cell; the second writes -1 back and
    // checks it again.
    toggle();
    QCOMPARE(shop.scalar(sql).toInt(), 0);
    QCOMPARE(cell.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    toggle();
    QCOMPARE(shop.scalar(sql).toInt(), -1);
    QCOMPARE(cell.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // Other rows untouched, and toggling is not choosing the row.
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from goods where ifdis=-1")).toInt(), 4);
    QCOMPARE(activated.count(), 0);
}

void TestDataGrid::readOnlyFlagDoesNotToggle()
{
    TestShop shop;
    fillShop(shop);
    QueryModel model(shop.store());
    // A plain QueryModel: the flag still shows as a check box, but neither the click nor the space
    // below may change it.
    QVERIFY(model.setQuery(QStringLiteral("select name, ifdis from goods order by barcode")));
    model.setFormat(QStringLiteral("ifdis"), QueryModel::Format::Flag);
    DataGrid grid;
    grid.setModel(&model);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    const QModelIndex cell = model.index(0, 1);
    // Both the mouse and the space key are tried on the same cell; the cell stays checked and all
    // four rows stay -1 in the store.
    QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, grid.view()->visualRect(cell).center());
    grid.view()->setCurrentIndex(cell);
    QTest::keyClick(grid.view(), Qt::Key_Space);
    QCOMPARE(cell.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from goods where ifdis=-1")).toInt(), 4);
}

void TestDataGrid::findMovesCurrentRow()
{
    TestShop shop;
    fillShop(shop);
    // Only 薯片 gets 可乐 in its remark, a column hidden below, so a match there must not count.
    shop.exec(QStringLiteral("update goods set remark='可乐味' where barcode='6904'"));
    QueryModel model(shop.store());
    QVERIFY(model.setQuery(QStringLiteral("select barcode, name, remark from goods order by barcode")));
    DataGrid grid;
    grid.setModel(&model);
    grid.setColumnHidden(QStringLiteral("remark"));
    grid.resize(500, 300);
    grid.show();
    // The test reads QApplication::focusWidget, so it waits for the window to be active, not just
    // exposed.
    QVERIFY(QTest::qWaitForWindowActive(&grid));
    grid.view()->setFocus();
    QCOMPARE(grid.currentRow(), 0);

    // Ctrl+F opens the find bar and moves focus into its line edit, which the next lines pick up.
    QTest::keyClick(grid.view(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(grid.isFindBarVisible());
    auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(edit);
    // Typing finds from the current row on; the first row already matches.
    typeText(edit, QStringLiteral("可乐"));
    QCOMPARE(grid.currentRow(), 0);
    // Return searches from the row after the current one: row 1 (矿泉水) does not match, row 2 does.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(grid.currentRow(), 2);  // 百事可乐
    // The hidden remark column of 薯片 does not count: round to the first row again.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(grid.currentRow(), 0);
    QVERIFY(grid.isFindBarVisible());
    // Barcodes are searched as well.
    edit->clear();
    // Each typed character searches again from the current row; once all of 6904 is typed only row
    // 3 matches.
    QTest::keyClicks(edit, QStringLiteral("6904"));
    QCOMPARE(grid.currentRow(), 3);
    // No match: the row stays, the bar says so.
    edit->clear();
    typeText(edit, QStringLiteral("牛奶"));
    QCOMPARE(grid.currentRow(), 3);
    // findNext returns false when nothing matches and leaves the current row at 3.
    QVERIFY(!grid.findNext(QStringLiteral("牛奶")));
    const auto labels = grid.findChildren<QLabel *>();
    QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel *l) { return l->text() == QStringLiteral("未找到"); }));
    // Escape closes the bar and hands focus back to the table view, as the next check reads.
    QTest::keyClick(edit, Qt::Key_Escape);
    QVERIFY(!grid.isFindBarVisible());
    QCOMPARE(QApplication::focusWidget(), grid.view());
    // F3 repeats the last search from the grid itself.
    QVERIFY(grid.findNext(QStringLiteral("水")));
    QCOMPARE(grid.currentRow(), 1);
    QVERIFY(grid.findNext(QStringLiteral("可乐")));
    QCOMPARE(grid.currentRow(), 2);
    // F3 repeats 可乐 from row 2: row 3 matches only in the hidden remark, so the search wraps to
    // row 0.
    QTest::keyClick(grid.view(), Qt::Key_F3);
    QCOMPARE(grid.currentRow(), 0);
}

void TestDataGrid::enterAndDoubleClickActivate()
{
    TestShop shop;
    fillShop(shop);
    QueryModel model(shop.store());
    QVERIFY(model.setQuery(QStringLiteral("select barcode, name from goods order by barcode")));
    DataGrid grid;
    grid.setModel(&model);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy activated(&grid, &DataGrid::rowActivated);
    QSignalSpy moved(&grid, &DataGrid::currentRowChanged);
    // Two Down presses from row 0 move to rows 1 and 2, each emitting currentRowChanged with the
    // new row as its first argument.
    QTest::keyClick(grid.view(), Qt::Key_Down);
    QTest::keyClick(grid.view(), Qt::Key_Down);
    QCOMPARE(moved.count(), 2);
    QCOMPARE(moved.last().at(0).toInt(), 2);
    // Return and keypad Enter both activate the current row, so both recorded signals carry row 2.
    QTest::keyClick(grid.view(), Qt::Key_Return);
    QTest::keyClick(grid.view(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(activated.count(), 2);
    QCOMPARE(activated.at(0).at(0).toInt(), 2);
    QCOMPARE(activated.at(1).at(0).toInt(), 2);
    // After activation the selection holds just the activated row.
    QCOMPARE(grid.selectedRows(), QList<int>({2}));
    const QPoint p = grid.view()->visualRect(model.index(1, 1)).center();
    // The sequence a real double click delivers.
    QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, p);
    // Click, double click and release together must give one more activation, for row 1, not one
    // per click.
    QTest::mouseDClick(grid.view()->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(grid.view()->viewport(), Qt::LeftButton, {}, p);
    QCOMPARE(activated.count(), 3);
    QCOMPARE(activated.at(2).at(0).toInt(), 1);
    // An empty grid has nothing to choose.
    QVERIFY(model.setQuery(QStringLiteral("select barcode, name from goods where 0")));
    QCOMPARE(grid.currentRow(), -1);
    QTest::keyClick(grid.view(), Qt::Key_Return);
    QCOMPARE(activated.count(), 3);
}

void TestDataGrid::enterInDialogDoesNotPressDefaultButton()
{
    TestShop shop;
    fillShop(shop);
    QueryModel model(shop.store());
    QVERIFY(model.setQuery(QStringLiteral("select barcode, name from goods order by barcode")));
    QDialog dialog;
    // The grid is a child of the dialog, so keys the grid does not take go on to the dialog's
    // default button and Escape handling.
    auto *grid = new DataGrid(&dialog);
    grid->setModel(&model);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // With OK as the default button, a Return the grid passed on would accept the dialog.
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(grid);
    layout->addWidget(buttons);
    QSignalSpy activated(grid, &DataGrid::rowActivated);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    grid->setFocus();
    // Return activates the current row and is taken by the grid, so the dialog is neither accepted
    // nor closed.
    QTest::keyClick(grid->view(), Qt::Key_Return);
    QCOMPARE(activated.count(), 1);
    QCOMPARE(accepted.count(), 0);
    QVERIFY(dialog.isVisible());
    // The find bar's Enter and Esc stay in the bar as well.
    QTest::keyClick(grid->view(), Qt::Key_F, Qt::ControlModifier);
    QWidget *edit = QApplication::focusWidget();
    QVERIFY(qobject_cast<QLineEdit *>(edit));
    typeText(edit, QStringLiteral("可乐"));
    // Return moves the current row to 2 as in the find test, and Escape only closes the bar;
    // neither reaches the dialog.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(accepted.count(), 0);
    QCOMPARE(rejected.count(), 0);
    QVERIFY(dialog.isVisible());
    QCOMPARE(grid->currentRow(), 2);
    // With the bar closed, Esc is the dialog's again.
    QTest::keyClick(grid->view(), Qt::Key_Escape);
    QCOMPARE(rejected.count(), 1);
}

void TestDataGrid::columnSettingsSurviveReload()
{
    TestShop shop;
    fillShop(shop);
    TableModel model(shop.store());
    QVERIFY(model.setTable(QStringLiteral("goods"), {}, {}, QStringLiteral("barcode")));
    DataGrid grid;
    // The grid keeps these settings by column name and applies them once a model is set and again
    // after each reload or filter.
    grid.setColumnCaption(QStringLiteral("name"), QStringLiteral("商品名称"));
    grid.setColumnWidth(QStringLiteral("name"), 222);
    grid.setColumnHidden(QStringLiteral("costprice"));
    grid.setModel(&model);  // settings made before the model apply too
    const auto check = [&] {
        const int name = model.column(QStringLiteral("name"));
        QCOMPARE(model.headerData(name, Qt::Horizontal).toString(), QStringLiteral("商品名称"));
        QCOMPARE(grid.view()->columnWidth(name), 222);
        QVERIFY(grid.isColumnHidden(QStringLiteral("costprice")));
        // rowid_ is hidden though no setting names it.
        QVERIFY(grid.isColumnHidden(QStringLiteral("rowid_")));
        QVERIFY(!grid.isColumnHidden(QStringLiteral("price")));
        // columnOf matches names regardless of case, so NAME finds the name column.
        QCOMPARE(grid.columnOf(QStringLiteral("NAME")), name);
    };
    check();
    QVERIFY(model.reload());
    check();
    // Row 3 is 6904; the filter price > 2 keeps 6901 (3.5), 6903 (3.0) and 6904 (6.8), so three
    // rows remain and 6904, the last of them, is row 2.
    grid.setCurrentRow(3);
    // The :p placeholder is bound by name from the map, here to 2.
    QVERIFY(model.setFilter(QStringLiteral("price > :p"), {{QStringLiteral("p"), 2}}));
    check();
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(grid.currentRow(), 2);  // the old row, kept within the new rows
    // A width the user drags is kept as well.
    grid.view()->horizontalHeader()->resizeSection(model.column(QStringLiteral("price")), 77);
    QVERIFY(model.reload());
    QCOMPARE(grid.view()->columnWidth(model.column(QStringLiteral("price"))), 77);
    // Passing false shows the column again.
    grid.setColumnHidden(QStringLiteral("costprice"), false);
    QVERIFY(!grid.isColumnHidden(QStringLiteral("costprice")));
}

void TestDataGrid::printsToPdf()
{
    TestShop shop;
    // Barcodes are 69 followed by i zero-padded to 11 digits, and prices run 1.0, 1.5, … up to
    // 75.5.
    for (int i = 0; i < 150; ++i)
        shop.addGoods(QStringLiteral("69%1").arg(i, 11, 10, QLatin1Char('0')), QStringLiteral("商品%1").arg(i), 1 + i * 0.5);
    QueryModel model(shop.store());
    QVERIFY(model.setQuery(QStringLiteral("select barcode, name, price, ifdis from goods order by barcode")));
    model.setFormat(QStringLiteral("price"), QueryModel::Format::Yuan);
    model.setFormat(QStringLiteral("ifdis"), QueryModel::Format::Flag);
    DataGrid grid;
    grid.setModel(&model);
    grid.setTitle(QStringLiteral("商品清单"));
    grid.setSubtitle(QStringLiteral("2024-01-01 至 2024-01-31"));
    grid.setFooterText(QStringLiteral("barcode"), QStringLiteral("合计"));
    grid.setFooterSum(QStringLiteral("price"), QueryModel::Format::Yuan);

    // Counts page objects in the raw PDF: /Type /Page not followed by s, which leaves out the
    // /Pages tree node; returns -1 if the file cannot be opened or does not start with %PDF.
    const auto pagesOf = [](const QString &file) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray pdf = f.readAll();
        if (!pdf.startsWith("%PDF"))
            return -1;
        return int(QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)"))));
    };
    const QString file = shop.file(QStringLiteral("grid.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setPageSize(QPageSize(QPageSize::A4));
        QVERIFY(grid.print(&printer));
    }
    // A written PDF of 150 rows is well over 1000 bytes; an empty or failed file is not.
    QVERIFY(QFileInfo(file).size() > 1000);
    const int pages = pagesOf(file);
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));  // 150 rows do not fit on two A4 pages

    // A short list fits on one page, footer included.
    QVERIFY(model.setQuery(QStringLiteral("select barcode, name, price, ifdis from goods order by barcode limit 5")));
    const QString small = shop.file(QStringLiteral("small.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(small);
        // No page size is set here, so the printer's default is used.
        QVERIFY(grid.print(&printer));
    }
    QCOMPARE(pagesOf(small), 1);
}

// Columns as wide as their longest text, together the page width; a name too long for
// its share wraps and its row grows instead of losing text; ticks for check boxes.
void TestDataGrid::printoutFitsWidthAndStretchesRows()
{
    TestShop shop;
    // Eight characters repeated 12 times plus one: 97 characters, far wider than any column's
    // share of the page.
    const QString longName = QStringLiteral("特别长的商品名称").repeated(12) + QStringLiteral("尾");
    shop.addGoods(QStringLiteral("6900000000001"), QStringLiteral("水"), 1);
    shop.addGoods(QStringLiteral("6900000000002"), longName, 2);
    shop.addGoods(QStringLiteral("6900000000003"), QStringLiteral("茶"), 3);
    // The other two goods keep the default ifdis, which cellText shows as a tick.
    shop.exec(QStringLiteral("update goods set ifdis=0 where name='茶'"));
    QueryModel model(shop.store());
    QVERIFY(model.setQuery(QStringLiteral("select barcode, name, price, ifdis from goods order by goods_id")));
    model.setFormat(QStringLiteral("price"), QueryModel::Format::Yuan);
    model.setFormat(QStringLiteral("ifdis"), QueryModel::Format::Flag);
    // Each entry gives a model column and a caption; the fourth also carries the footer text 合计.
    const QList<GridPrintout::Column> cols{{0, QStringLiteral("条码")}, {1, QStringLiteral("名称")},
                                           {2, QStringLiteral("售价")}, {3, QStringLiteral("打折"), QStringLiteral("合计")}};
    // A4 landscape is 297 mm wide; less 10 mm margins on each side leaves 277 mm for the columns.
    const QPageLayout landscape(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                QPageLayout::Millimeter);
    const GridPrintout out(model, cols, landscape, QStringLiteral("商品浏览"));
    const QList<qreal> w = out.columnWidths();
    QCOMPARE(w.size(), 4);
    // The widths, in millimetres, together fill the 277 mm within 0.01.
    QVERIFY(qAbs(w[0] + w[1] + w[2] + w[3] - 277.0) < 0.01);
    QVERIFY(w[1] > w[0] && w[0] > w[2] && w[2] > w[3]);  // the name is longest, the tick shortest
    QVERIFY2(out.rowHeight(1) > 1.5 * out.rowHeight(0), "the long name wraps onto more lines");
    QCOMPARE(out.rowHeight(0), out.rowHeight(2));
    QCOMPARE(out.pageCount(), 1);
    // A checked flag prints as √; row 2, 茶 with ifdis 0, prints nothing.
    QCOMPARE(GridPrintout::cellText(model.index(0, 3)), QStringLiteral("√"));
    QCOMPARE(GridPrintout::cellText(model.index(2, 3)), QString());

    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is needed to read the printout back");
    const QString file = shop.file(QStringLiteral("goods.pdf"));
    QString error;
    QVERIFY2(out.writePdf(file, &error), qPrintable(error));
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    // Waits up to 20 seconds for pdftotext to finish before reading its output.
    QVERIFY(p.waitForFinished(20000));
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    // All whitespace is removed because the wrapped name comes out of the PDF split over several
    // lines.
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    QVERIFY2(text.contains(longName), qPrintable(text));  // every character of it, nothing elided
    // Title, the formatted price of row 1, the tick, the footer text and the page label must all
    // appear in the printed text.
    for (const QString &t : {QStringLiteral("商品浏览"), QStringLiteral("￥2.00"), QStringLiteral("√"),
                             QStringLiteral("合计"), QStringLiteral("第1页/共1页")})
        QVERIFY2(text.contains(t), qPrintable(t));
}

// The grid's preview: landscape when asked, page setup lays the rows out again.
void TestDataGrid::previewPageSetupLaysOutAgain()
{
    TestShop shop;
    for (int i = 0; i < 120; ++i)
        shop.addGoods(QStringLiteral("69%1").arg(i, 11, 10, QLatin1Char('0')), QStringLiteral("商品%1").arg(i), 1);
    QueryModel model(shop.store());
    QVERIFY(model.setQuery(QStringLiteral("select barcode, name, price from goods order by barcode")));
    DataGrid grid;
    grid.setModel(&model);
    // Asks the grid for a landscape layout in the preview it opens.
    grid.setProperty("printLandscape", true);
    bool seen = false;
    // printPreview runs a modal dialog and blocks; the zero timer fires inside that dialog's event
    // loop, where it is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<ReportPreviewDialog *>(QApplication::activeModalWidget());
        // With no preview dialog up the lambda just returns, seen stays false and the check after
        // printPreview fails.
        if (!d)
            return;
        seen = true;
        // A failing QCOMPARE or QVERIFY here returns only from the lambda.
        QCOMPARE(d->pages().pageLayout().orientation(), QPageLayout::Landscape);
        const int landscapePages = d->pageCount();
        QVERIFY(landscapePages >= 4);  // 120 rows, about 30 on a landscape page
        QVERIFY(d->findChild<QAction *>(QStringLiteral("pageSetupAction"))->isEnabled());
        // Portrait fits more rows on a page, so laying the same 120 rows out again gives fewer
        // pages.
        QVERIFY(d->applyPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                               QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter)));
        QCOMPARE(d->pages().pageLayout().orientation(), QPageLayout::Portrait);
        QVERIFY(d->pageCount() < landscapePages);
        // The page spin box's maximum follows the new page count.
        QCOMPARE(d->findChild<QSpinBox *>(QStringLiteral("pageSpin"))->maximum(), d->pageCount());
        // Rejecting closes the preview, so printPreview returns and the test goes on.
        d->reject();
    });
    grid.printPreview();
    QVERIFY(seen);
}

QTEST_MAIN(TestDataGrid)
#include "test_datagrid.moc"
