// The statistics pages on the hand-worked shop: what each shows when it is shown, the
// cashier filter, the footers, the refusals, and the printed reports reaching the preview.

#include "clock.h"
#include "datagrid.h"
#include "models.h"
#include "msgbox.h"
#include "reportpreview.h"
#include "reports/statpages.h"
#include "reportshop.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace {

// Runs fn on the report preview as soon as it is open, then closes it.
void onPreview(std::function<void(ReportPreviewDialog *)> fn, bool *seen)
{
    *seen = false;
    // Polls every 10 ms. QVERIFY(seen) runs right after the click, so the preview runs its own
    // event loop during the click, and the timer fires inside that loop.
    auto *timer = new QTimer;
    timer->setInterval(10);
    // The timer is the context object, so the lambda dies with it. The timer deletes itself only
    // once a preview has been handled.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fn, seen] {
        if (auto *d = qobject_cast<ReportPreviewDialog *>(QApplication::activeModalWidget())) {
            *seen = true;
            fn(d);
            // Rejecting the dialog ends its loop and returns control to the clicking test.
            d->reject();
            timer->deleteLater();
        }
    });
    timer->start();
}

QStringList cells(const DataGrid *grid, const QString &column)
{
    QStringList out;
    // Columns are found by field name, not position. The values read are the displayed strings,
    // such as "￥4.00".
    const int c = grid->columnOf(column);
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->index(r, c).data().toString();
    return out;
}

}  // namespace

class TestStatPages : public QObject {
    Q_OBJECT
    QStringList m_shown;

private slots:
    void init()
    {
        m_shown.clear();
        // Every message text is recorded instead of shown, and the script answers true. No message
        // box blocks, and m_shown can be compared exactly.
        Msg::setScript([this](const QString &, const QString &text) {
            m_shown << text;
            return true;
        });
    }
    void cleanup()
    {
        Msg::clearScript();
        // Unsets the fixed clock so one test's date cannot leak into the next.
        Clock::setSource(nullptr);
    }

    void dayPage()
    {
        TestShop shop;
        ReportShop data(shop);
        // The clock is fixed on the day of the three orders. The combobox holds "所有收银员" plus the
        // two cashiers, 收银员 and 店长.
        Clock::setFixed(QDateTime(QDate(2016, 3, 5), QTime(18, 0)));
        DayStatsPage page(shop.store());
        page.pageShown();
        QCOMPARE(page.sellerCbx->itemText(0), u"所有收银员"_s);
        QCOMPARE(page.sellerCbx->count(), 3);
        QCOMPARE(page.ritongjiGrid->model()->rowCount(), 3);
        QCOMPARE(page.ritongjiGrid->footerText(u"order_id"_s), u"合计:"_s);
        // The footer sums all three orders: 12.00 - 3.00 + 3.00 = 12.00.
        QCOMPARE(page.ritongjiGrid->footerText(u"total_money"_s), u"￥12.00"_s);
        QCOMPARE(page.ritongjiGrid->footerText(u"maolirun"_s), u"￥4.00"_s);
        QCOMPARE(cells(page.ritongjiGrid, u"maolirun"_s), (QStringList{u"￥4.00"_s, u"￥-1.00"_s, u"￥1.00"_s}));
        QCOMPARE(page.ritongjiGrid->view()->model()->headerData(3, Qt::Horizontal).toString(), u"毛利润"_s);

        page.sellerCbx->setCurrentText(u"收银员"_s);
        // ritongjBtn reruns the query with the chosen cashier. The 店长 order drops out, leaving
        // 12.00 - 3.00 = 9.00.
        QTest::mouseClick(page.ritongjBtn, Qt::LeftButton);
        QCOMPARE(page.ritongjiGrid->model()->rowCount(), 2);
        QCOMPARE(page.ritongjiGrid->footerText(u"total_money"_s), u"￥9.00"_s);
        QCOMPARE(page.ritongjiGrid->footerText(u"maolirun"_s), u"￥3.00"_s);

        bool seen = false;
        QStringList texts, landscape;
        bool narrowRefused = false;
        onPreview([&](ReportPreviewDialog *d) {
            texts = d->report().texts();
            // Page setup: landscape lays the same report out again; a printable width
            // narrower than the report's is refused and the pages stay.
            const auto layout = [](QPageSize::PageSizeId size, QPageLayout::Orientation o) {
                return QPageLayout(QPageSize(size), o, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
            };
            if (d->applyPageLayout(layout(QPageSize::A4, QPageLayout::Landscape))
                && d->report().pageLayout().orientation() == QPageLayout::Landscape)
                landscape = d->report().texts();
            // A5 portrait is refused, and the orientation still reads landscape. This shows the
            // earlier layout was kept.
            narrowRefused = !d->applyPageLayout(layout(QPageSize::A5, QPageLayout::Portrait))
                            && d->report().pageLayout().orientation() == QPageLayout::Landscape;
        }, &seen);
        // ritongjiBtn, a different button from the query above, opens the preview. The preview
        // shows the cashier filter still in force.
        QTest::mouseClick(page.ritongjiBtn, Qt::LeftButton);
        QVERIFY(seen);
        QVERIFY(texts.contains(u"合计：售出商品数量：2"_s));
        QVERIFY(texts.contains(u"销售额:￥9.00"_s));
        QVERIFY(!texts.contains(u"60305100000"_s));
        QCOMPARE(landscape, texts);
        QVERIFY(narrowRefused);
        // Exactly one message: the refusal of A5. The landscape change raised none.
        QCOMPARE(m_shown, QStringList{u"所选纸张的可打印宽度不足以容纳此报表，请选择更宽的纸张、横向或更小的页边距。"_s});
        m_shown.clear();

        // Showing the page again starts from every cashier.
        page.pageShown();
        QCOMPARE(page.sellerCbx->currentIndex(), 0);
        QCOMPARE(page.ritongjiGrid->model()->rowCount(), 3);
        QVERIFY(m_shown.isEmpty());
    }

    // With the clock on 17 March, the default range is the whole month. The three day rows sum to
    // 50.00 + 12.00 + 12.00 = 74.00.
    void rangePage()
    {
        TestShop shop;
        ReportShop data(shop);
        Clock::setFixed(QDateTime(QDate(2016, 3, 17), QTime(9, 0)));
        RangeStatsPage page(shop.store());
        page.pageShown();
        QCOMPARE(page.yue_from->date(), QDate(2016, 3, 1));
        QCOMPARE(page.yue_to->date(), QDate(2016, 3, 31));
        QCOMPARE(cells(page.yuetongjigrid, u"orderdate"_s), (QStringList{u"2016-03-04"_s, u"2016-03-05"_s, u"2016-03-31"_s}));
        QCOMPARE(cells(page.yuetongjigrid, u"xiaoshou"_s), (QStringList{u"￥50.00"_s, u"￥12.00"_s, u"￥12.00"_s}));
        QCOMPARE(page.yuetongjigrid->footerText(u"xiaoshou"_s), u"￥74.00"_s);
        QCOMPARE(page.yuetongjigrid->footerText(u"maolirun"_s), u"￥28.00"_s);

        bool seen = false;
        QStringList texts;
        onPreview([&](ReportPreviewDialog *d) { texts = d->report().texts(); }, &seen);
        QTest::mouseClick(page.yuepaihangBtn, Qt::LeftButton);
        QVERIFY(seen);
        QVERIFY(texts.contains(u"2016年03月"_s));
        QVERIFY(texts.contains(u"百分比：100%"_s));

        page.ysellerCbx->setCurrentText(u"收银员"_s);
        onPreview([&](ReportPreviewDialog *d) { texts = d->report().texts(); }, &seen);
        QTest::mouseClick(page.yuexiangxiBtn, Qt::LeftButton);
        QVERIFY(seen);
        QVERIFY(texts.contains(u"合计：售出商品数量：3"_s));
        QVERIFY(texts.contains(u"销售额:￥59.00"_s));

        // A start of 2 April against an end of 31 March is refused with a message instead of a
        // query.
        page.yue_from->setDate(QDate(2016, 4, 2));
        QTest::mouseClick(page.yuetongjiBtn, Qt::LeftButton);
        QCOMPARE(m_shown, QStringList{u"开始日期不能晚于结束日期"_s});
    }

    void yearPage()
    {
        TestShop shop;
        ReportShop data(shop);
        Clock::setFixed(QDateTime(QDate(2016, 12, 1), QTime(9, 0)));
        YearStatsPage page(shop.store());
        page.pageShown();
        QCOMPARE(page.yearCbx->count(), 3);  // 本年度, 2016, 2015
        QCOMPARE(page.yearCbx->currentText(), u"本年度"_s);
        QCOMPARE(page.ytotal->text(), u"年销售额:￥96.00"_s);
        // 36.00 profit on 96.00 sales gives 36 / 96 = 37.50%.
        QCOMPARE(page.lirunlvLbl->text(), u"年利润率: 37.50%"_s);
        QCOMPARE(page.saletimesLbl->text(), u"销售单数: 7"_s);
        QCOMPARE(page.memLabel->text(), u"会员总数: 3"_s);

        // A year without sales shows a rate of 0, not the one before.
        page.yearCbx->setEditText(u"2014"_s);
        QTest::mouseClick(page.niantongjiBtn, Qt::LeftButton);
        QCOMPARE(page.ytotal->text(), u"年销售额:￥0.00"_s);
        QCOMPARE(page.lirunlvLbl->text(), u"年利润率: 0.00%"_s);

        // A year not in four digits is refused by both buttons. The labels keep the 2014 figures.
        page.yearCbx->setEditText(u"二〇一六"_s);
        QTest::mouseClick(page.niantongjiBtn, Qt::LeftButton);
        QTest::mouseClick(page.nianxiaqngxiBtn, Qt::LeftButton);
        QCOMPARE(m_shown, (QStringList{u"年份必须为4位数字"_s, u"年份必须为4位数字"_s}));
        QCOMPARE(page.ytotal->text(), u"年销售额:￥0.00"_s);

        page.yearCbx->setCurrentIndex(1);
        bool seen = false;
        QStringList texts;
        onPreview([&](ReportPreviewDialog *d) { texts = d->report().texts(); }, &seen);
        QTest::mouseClick(page.nianxiaqngxiBtn, Qt::LeftButton);
        QVERIFY(seen);
        QVERIFY(texts.contains(u"2016年"_s));
        QVERIFY(texts.contains(u"销售额:￥96.00"_s));
    }

    void stockPage()
    {
        TestShop shop;
        ReportShop data(shop);
        StockStatsPage page(shop.store());
        page.pageShown();
        QCOMPARE(cells(page.kucunGrid, u"class_name"_s), (QStringList{u"饮料"_s, u"零食"_s, u"赠品"_s}));
        // Row rates show one decimal, while the footer rate shows two.
        QCOMPARE(cells(page.kucunGrid, u"maolilv"_s), (QStringList{u"33.3%"_s, u"33.3%"_s, u"0.0%"_s}));
        QCOMPARE(cells(page.kucunGrid, u"jinhuo"_s), (QStringList{u"￥20.00"_s, u"￥8.00"_s, u"￥0.00"_s}));
        QCOMPARE(page.kucunGrid->footerText(u"kucun"_s), u"17.0"_s);
        QCOMPARE(page.kucunGrid->footerText(u"jinhuo"_s), u"￥28.00"_s);
        QCOMPARE(page.kucunGrid->footerText(u"yujimaoli"_s), u"￥14.00"_s);
        QCOMPARE(page.kucunGrid->footerText(u"maolilv"_s), u"33.33%"_s);

        bool seen = false;
        QStringList texts;
        onPreview([&](ReportPreviewDialog *d) { texts = d->report().texts(); }, &seen);
        QTest::mouseClick(page.dikucunBtn, Qt::LeftButton);
        QVERIFY(seen);
        QVERIFY(texts.contains(u"供货商：乙批发"_s));
        QVERIFY(texts.contains(u"合计：4"_s));
    }
};

QTEST_MAIN(TestStatPages)
#include "tst_statpages.moc"
