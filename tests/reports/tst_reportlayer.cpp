// The report layer on its own: bands in order, groups and their sums, master rows with
// their lines, variables and formatters, page breaks with repeated column heads and
// page numbers, and painting onto an image as onto a printer.

#include "report.h"
#include "reportpreview.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QAction>
#include <QPrinter>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

ReportTable table(const QStringList &columns, const QList<QVariantList> &rows)
{
    return ReportTable{columns, rows};
}

// Texts of every page, each page's texts joined by " ".
QStringList pageTexts(const PreparedReport &p)
{
    QStringList out;
    for (int i = 0; i < p.pageCount(); ++i) {
        QStringList t;
        for (const auto &placed : p.page(i))
            for (const ReportText &x : placed.band.texts)
                t << x.text;
        out << t.join(u' ');
    }
    return out;
}

}  // namespace

class TestReportLayer : public QObject {
    Q_OBJECT

private slots:
    void groupsAndSums()
    {
        Report r;
        r.title.height = 10;
        r.title.text(QRectF(0, 0, 100, 10), u"标题 [who]"_s);
        r.setVariable(u"who"_s, u"店"_s);
        r.groupHeader.height = 6;
        r.groupHeader.text(QRectF(0, 0, 100, 6), u"G[Line#]:[day]"_s);
        r.master.height = 5;
        r.master.text(QRectF(0, 0, 100, 5), u"[Line#].[id]=[money|m]"_s);
        r.groupFooter.height = 5;
        r.groupFooter.text(QRectF(0, 0, 100, 5), u"day sum [SUM(money)|m]"_s);
        r.summary.height = 5;
        r.summary.text(QRectF(0, 0, 100, 5), u"all [SUM(money)|m] [missing]"_s);
        r.setFormatter(u"m"_s, [](const QVariant &v) { return QString::number(v.toDouble(), 'f', 2); });
        r.setMasterData(table({u"day"_s, u"id"_s, u"money"_s},
                              {{u"d1"_s, u"a"_s, 1.5}, {u"d1"_s, u"b"_s, 2}, {u"d2"_s, u"c"_s, -1}}));
        r.setGroupField(u"day"_s);
        const PreparedReport p = r.prepare();
        QCOMPARE(p.pageCount(), 1);
        QCOMPARE(p.texts(), (QStringList{u"标题 店"_s, u"G1:d1"_s, u"1.a=1.50"_s, u"2.b=2.00"_s, u"day sum 3.50"_s,
                                          u"G2:d2"_s, u"3.c=-1.00"_s, u"day sum -1.00"_s, u"all 2.50 "_s}));
    }

    void masterAndDetail()
    {
        Report r;
        r.master.height = 5;
        r.master.text(QRectF(0, 0, 100, 5), u"order [Line#] [no]"_s);
        r.detailHeader.height = 5;
        r.detailHeader.text(QRectF(0, 0, 100, 5), u"heads"_s);
        r.detail.height = 5;
        r.detail.text(QRectF(0, 0, 100, 5), u"[code] x[qty]"_s);
        r.detailFooter.height = 5;
        r.detailFooter.text(QRectF(0, 0, 100, 5), u"qty [SUM(qty)] total [total]"_s);
        r.summary.height = 5;
        r.summary.text(QRectF(0, 0, 100, 5), u"qty [SUM(qty)] total [SUM(total)]"_s);
        r.setMasterData(table({u"no"_s, u"total"_s}, {{u"A"_s, 9}, {u"B"_s, 0}, {u"C"_s, 4}}));
        // Lines of C come first and one line has no order: neither changes what is shown.
        r.setDetailData(table({u"no"_s, u"code"_s, u"qty"_s},
                              {{u"C"_s, u"c1"_s, 4}, {u"A"_s, u"a1"_s, 2}, {u"X"_s, u"x1"_s, 100}, {u"A"_s, u"a2"_s, 1}}),
                        u"no"_s, u"no"_s);
        QCOMPARE(r.prepare().texts(),
                 (QStringList{u"order 1 A"_s, u"heads"_s, u"a1 x2"_s, u"a2 x1"_s, u"qty 3 total 9"_s, u"order 2 B"_s,
                              u"qty 0 total 0"_s, u"order 3 C"_s, u"heads"_s, u"c1 x4"_s, u"qty 4 total 4"_s,
                              u"qty 7 total 13"_s}));
    }

    void pagesRepeatHeadsAndNumber()
    {
        Report r;
        r.title.height = 20;
        r.title.text(QRectF(0, 0, 100, 10), u"T"_s);
        r.masterHeader.height = 10;
        r.masterHeader.text(QRectF(0, 0, 100, 10), u"H"_s);
        r.master.height = 10;
        r.master.text(QRectF(0, 0, 100, 10), u"[Line#]"_s);
        r.pageFooter.height = 7;
        r.pageFooter.text(QRectF(0, 0, 100, 7), u"[Page#]/[TotalPages#]"_s);
        r.summary.height = 30;
        r.summary.text(QRectF(0, 0, 100, 5), u"S"_s);
        QList<QVariantList> rows;
        for (int i = 0; i < 76; ++i)
            rows << QVariantList{i};
        r.setMasterData(table({u"n"_s}, rows));
        // A4 less 10 mm margins: 277 mm, 270 above the footer. Page 1: title, heads and
        // 24 rows; then heads and 26 rows a page; the summary needs a page of its own.
        const PreparedReport p = r.prepare();
        const QStringList pages = pageTexts(p);
        QCOMPARE(p.pageCount(), 4);
        QVERIFY(pages.at(0).startsWith(u"T H 1 2 "_s));
        QVERIFY(pages.at(0).endsWith(u" 24 [Page#]/[TotalPages#]"_s));
        QVERIFY(pages.at(1).startsWith(u"H 25 "_s));
        QVERIFY(pages.at(2).startsWith(u"H 51 "_s));
        QVERIFY(pages.at(2).endsWith(u" 76 [Page#]/[TotalPages#]"_s));
        QCOMPARE(pages.at(3), u"S [Page#]/[TotalPages#]"_s);
        QCOMPARE(p.texts().last(), u"4/4"_s);
        QVERIFY(p.texts().contains(u"1/4"_s));
        // Every band lies inside the printable area.
        for (int i = 0; i < p.pageCount(); ++i)
            for (const auto &placed : p.page(i))
                QVERIFY(placed.y + placed.band.height <= 277.0 + 1e-6);
    }

    void headingKeepsWithItsRows()
    {
        Report r;
        r.groupHeader.height = 20;
        r.groupHeader.text(QRectF(0, 0, 50, 5), u"G[g]"_s);
        r.master.height = 10;
        r.master.text(QRectF(0, 0, 50, 5), u"r"_s);
        QList<QVariantList> rows;
        for (int i = 0; i < 25; ++i)
            rows << QVariantList{i < 24 ? 1 : 2};
        r.setMasterData(table({u"g"_s}, rows));
        r.setGroupField(u"g"_s);
        // 20 + 24 x 10 = 260 mm; the second heading would fit (280 > 277 with its row
        // does not): it moves to the next page with its row.
        const QStringList pages = pageTexts(r.prepare());
        QCOMPARE(pages.size(), 2);
        QVERIFY(pages.at(1).startsWith(u"G2 r"_s));
    }

    void paintsOnAnyDevice()
    {
        Report r;
        r.title.height = 15;
        r.title.text(QRectF(0, 0, 190, 10), u"年统计报表"_s, Qt::AlignCenter, 16, true);
        r.title.fill(QRectF(0, 10, 190, 5), QColor(224, 224, 224), true);
        r.summary.height = 80;
        r.summary.chart(ReportBarChart{QRectF(0, 0, 190, 80), u"月份销售额图表"_s, u"m"_s, u"v"_s, QColor(0, 0, 255), 0.8});
        r.setMasterData(table({u"m"_s, u"v"_s}, {{u"01"_s, 100}, {u"02"_s, -50}, {u"03"_s, 300}}));
        const PreparedReport p = r.prepare();
        // An A4 page at 30 dots per centimetre-ish: 190 mm wide printable area.
        QImage img(570, 831, QImage::Format_RGB32);
        img.setDotsPerMeterX(3000);
        img.setDotsPerMeterY(3000);
        img.fill(Qt::white);
        QPainter painter(&img);
        p.paintPage(painter, 0, QRectF(0, 0, 570, 831));
        painter.end();
        // The third bar (the highest, in blue) reaches above the first.
        int blue = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y) == QColor(0, 0, 255))
                    ++blue;
        QVERIFY(blue > 1000);
        QVERIFY(img.pixelColor(5, 13 * 3).lightness() < 255);  // the grey strip under the title
    }

    void preview()
    {
        Report r;
        r.master.height = 50;
        r.master.text(QRectF(0, 0, 100, 10), u"第[Line#]行"_s);
        QList<QVariantList> rows;
        for (int i = 0; i < 20; ++i)
            rows << QVariantList{i};
        r.setMasterData(table({u"n"_s}, rows));
        const PreparedReport p = r.prepare();
        QCOMPARE(p.pageCount(), 4);  // five rows of 50 mm a page

        ReportPreviewDialog dialog(p, u"测试报表"_s);
        dialog.resize(800, 600);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTRY_VERIFY(dialog.paintedPages() > 0);
        QCOMPARE(dialog.pageCount(), 4);
        QCOMPARE(dialog.currentPage(), 0);
        auto *spin = dialog.findChild<QSpinBox *>(u"pageSpin"_s);
        QVERIFY(spin);
        dialog.findChild<QAction *>(u"nextAction"_s)->trigger();
        QCOMPARE(dialog.currentPage(), 1);
        QCOMPARE(spin->value(), 2);
        dialog.findChild<QAction *>(u"lastAction"_s)->trigger();
        QCOMPARE(dialog.currentPage(), 3);
        spin->setValue(3);
        QCOMPARE(dialog.currentPage(), 2);
        const qreal before = dialog.zoom();
        dialog.findChild<QAction *>(u"zoomInAction"_s)->trigger();
        QVERIFY(dialog.zoom() > before);
        QCOMPARE(dialog.currentPage(), 2);  // zooming keeps the page
        dialog.fitPage();
        QVERIFY(dialog.zoom() < before);

        // Printing goes to the printer the user chose: here a PDF file, every page.
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(u"printed.pdf"_s));
        QVERIFY(dialog.print(&printer));
        QVERIFY(QFileInfo(dir.filePath(u"printed.pdf"_s)).size() > 0);
        QString error;
        QVERIFY(dialog.saveAsPdf(dir.filePath(u"saved.pdf"_s), &error));
        QVERIFY(!dialog.saveAsPdf(dir.filePath(u"missing/saved.pdf"_s), &error));
        QVERIFY(!error.isEmpty());
    }

    void fontFallsBackToASongFace()
    {
        const QString f = reportFontFamily(u"宋体"_s);
        QVERIFY(!f.isEmpty());
        QCOMPARE(reportFontFamily(f), f);
    }
};

QTEST_MAIN(TestReportLayer)
#include "tst_reportlayer.moc"
