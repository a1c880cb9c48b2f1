// The label queue: numbering of series, the window's grid and counter, a scanner at the
// count field, and the printed sheet read back by a real barcode reader at the places
// the labels should be.

#include "access.h"
#include "labels/barcodeform.h"
#include "labels/labelqueue.h"
#include "msgbox.h"
#include "pages.h"
#include "report.h"
#include "reportpreview.h"
#include "testshop.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Tests the label queue from end to end. LabelQueue::series builds numbered texts. TbarcodeForm
// appends labels to the queue kept in the shop's store and shows that queue in a six-column grid
// and a static counter. LabelQueue::sheet lays the texts out on A4 pages. Pages are painted at 300
// dpi into images whose pixels map to sheet millimetres through kPxPerMm, then cut to a single
// label's cell and read back with zbarimg, so a label decodes only where labelCell says it is. The
// reportsh program is checked the same way, through a PDF rasterised by pdftoppm.
constexpr qreal kDpi = 300;
// Pixels per millimetre at 300 dpi, about 11.81, so the 210 mm width becomes int(2480.3) = 2480
// pixels.
constexpr qreal kPxPerMm = kDpi / 25.4;

// Reads the queue back from the store rather than from the window, so the tests see what was
// saved. A failed load is only logged, and the caller's comparison then reports the short list.
QStringList queued(TestShop &shop)
{
    QStringList texts;
    QString error;
    if (!LabelQueue::load(shop.store(), &texts, &error))
        qWarning("%s", qPrintable(error));
    return texts;
}

// Text of the k-th label in the grid, read row by row with six to a row: k = 7 is row 1, column 1.
// A cell with no item reads as an empty string, so unfilled cells compare equal to QString().
QString cell(const TbarcodeForm &form, int k)
{
    const QTableWidgetItem *it = form.StringGrid->item(k / 6, k % 6);
    return it ? it->text() : QString();
}

// A page of the sheet as a 300 dpi picture of the whole A4 sheet.
QImage renderPage(const PreparedReport &r, int page)
{
    // The image spans the whole 210 × 297 mm sheet, not only the printable area, so rectangles
    // measured in millimetres from the sheet's corner become pixels with px() alone.
    QImage img(int(210 * kPxPerMm), int(297 * kPxPerMm), QImage::Format_RGB32);
    // Storing the resolution in the image keeps 300 dpi in the saved PNG; at 0.0254 m per inch
    // that is 11811 dots per metre.
    img.setDotsPerMeterX(int(kDpi / 0.0254));
    img.setDotsPerMeterY(int(kDpi / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    // The page is painted into the paint rectangle at its own millimetre offset, so the margins
    // stay blank as they would on paper.
    const QRectF paint = r.pageLayout().paintRect(QPageLayout::Millimeter);
    r.paintPage(p, page, QRectF(paint.left() * kPxPerMm, paint.top() * kPxPerMm, paint.width() * kPxPerMm,
                                paint.height() * kPxPerMm));
    return img;
}

// What zbarimg reads in a picture, one text per symbol found.
QStringList zbar(const QImage &img, const QString &dir)
{
    // Each call overwrites the same file in the test's temporary folder, and zbarimg has read it
    // before the next call writes it again.
    const QString file = dir + QStringLiteral("/crop.png");
    // A failed save or a hang returns a marker text instead of stopping, so the next QCOMPARE
    // shows it beside the expected list.
    if (!img.save(file))
        return {QStringLiteral("<cannot save>")};
    QProcess p;
    // -q drops zbarimg's status lines, and --raw prints only each symbol's data, one per line,
    // without a type prefix.
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), file});
    if (!p.waitForFinished(60000))
        return {QStringLiteral("<zbarimg hung>")};
    // SkipEmptyParts drops the empty piece after the final newline, so an image with no symbol
    // gives an empty list.
    QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return out;
}

// Converts sheet millimetres to pixels of the 300 dpi images, rounding through toRect; for
// example, a width of 38.5 mm becomes about 455 pixels.
QRect px(const QRectF &mm)
{
    return QRectF(mm.left() * kPxPerMm, mm.top() * kPxPerMm, mm.width() * kPxPerMm, mm.height() * kPxPerMm).toRect();
}

}  // namespace

class TestLabels : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Without the reader none of the decoding checks can run, so the run stops here.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty(), "zbarimg (zbar-tools) is needed");
        // Every message box is answered true at once, so no window waits for a click.
        Msg::setScript([](const QString &, const QString &) { return true; });
    }
    // Takes and discards the messages left by earlier tests, so that a test's own Msg::takeShown()
    // sees only what it caused.
    void init() { Msg::takeShown(); }

    void series_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("ok");
        // The digit count is the width of the whole label, prefix included. With prefix A and 5,
        // four digits remain, so 1 becomes A0001; with AB and 5, three remain, so 1 becomes AB001.
        QTest::newRow("A, five digits") << "A" << "1" << "3" << "5" << QStringList{"A0001", "A0002", "A0003"} << true;
        QTest::newRow("AB, five digits") << "AB" << "1" << "2" << "5" << QStringList{"AB001", "AB002"} << true;
        QTest::newRow("no prefix, three") << "" << "8" << "10" << "3" << QStringList{"008", "009", "010"} << true;
        // A number that needs more digits than the room left keeps them all. With A and 3 the room
        // is two digits, and 100 prints as A100 instead of being cut.
        QTest::newRow("number wider than its room") << "A" << "99" << "101" << "3" << QStringList{"A99", "A100", "A101"} << true;
        QTest::newRow("empty digit choice is 5") << "A" << "1" << "2" << "" << QStringList{"A0001", "A0002"} << true;
        // Equal start and end give no texts, and so does a start after the end, but both still
        // succeed.
        QTest::newRow("start equals end: none") << "A" << "5" << "5" << "5" << QStringList{} << true;
        QTest::newRow("start after end: none") << "A" << "7" << "3" << "5" << QStringList{} << true;
        // The remaining rows must fail with an error text and leave the output empty.
        QTest::newRow("empty start") << "A" << "" << "3" << "5" << QStringList{} << false;
        QTest::newRow("end beyond a whole number") << "A" << "1" << "99999999999" << "5" << QStringList{} << false;
        // A span of a million labels is refused even though both of its numbers are valid.
        QTest::newRow("a million labels by a slip") << "A" << "1" << "1000000" << "6" << QStringList{} << false;
    }
    void series()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, digits);
        QFETCH(QStringList, texts);
        QFETCH(bool, ok);
        QStringList got;
        QString error;
        // The return value, the produced list and the error text are checked together, so a
        // refusal must leave no partial texts behind.
        QCOMPARE(LabelQueue::series(prefix, start, end, digits, &got, &error), ok);
        QCOMPARE(got, texts);
        if (!ok)
            QVERIFY(!error.isEmpty());
    }

    // Copies, a series after them, reopening, clearing: the grid shows the queue in order
    // and the counter goes on after the last label.
    void gridFollowsQueue()
    {
        TestShop shop;
        {
            TbarcodeForm form(shop.store());
            // labelCounter is static and is read without a window instance; on a fresh store it
            // starts at 0.
            QCOMPARE(TbarcodeForm::labelCounter(), 0);
            // The keys go through the edit, which turns the lowercase input into upper case.
            QTest::keyClicks(form.barEdit, QStringLiteral("ab-12"));
            QCOMPARE(form.barEdit->text(), QStringLiteral("AB-12"));
            form.iEdit->setText(QStringLiteral("3"));
            // With a count of 3 the button stores three copies, fills cells 0 to 2 and clears the
            // edit for the next code.
            form.inputBtnClick();
            QCOMPARE(queued(shop), QStringList(3, QStringLiteral("AB-12")));
            for (int k = 0; k < 3; ++k)
                QCOMPARE(cell(form, k), QStringLiteral("AB-12"));
            QCOMPARE(cell(form, 3), QString());
            QVERIFY(form.barEdit->text().isEmpty());

            // The series goes after the three copies, so A0001 lands in cell 3 and A0004 in cell
            // 6.
            form.Edit1->setText(QStringLiteral("A"));
            form.Edit2->setText(QStringLiteral("1"));
            form.Edit3->setText(QStringLiteral("4"));
            form.batchBtnClick();
            QCOMPARE(cell(form, 3), QStringLiteral("A0001"));
            QCOMPARE(cell(form, 6), QStringLiteral("A0004"));  // second row, first column
            // The counter equals the queue's length: 3 copies plus 4 from the series.
            QCOMPARE(TbarcodeForm::labelCounter(), 7);
        }
        {
            // A second window on the same store rebuilds the grid and the counter from the saved
            // queue.
            TbarcodeForm again(shop.store());
            QCOMPARE(TbarcodeForm::labelCounter(), 7);
            QCOMPARE(cell(again, 0), QStringLiteral("AB-12"));
            QCOMPARE(cell(again, 6), QStringLiteral("A0004"));
            again.barEdit->setText(QStringLiteral("X1"));
            again.inputBtnClick();  // empty count is one
            QCOMPARE(cell(again, 7), QStringLiteral("X1"));
            QCOMPARE(queued(shop).size(), 8);

            // Clearing empties the stored queue and the grid, and the next label starts again at
            // cell 0 with the counter at 1.
            again.clearBtnClick();
            QCOMPARE(queued(shop), QStringList());
            QCOMPARE(cell(again, 0), QString());
            QCOMPARE(cell(again, 7), QString());
            again.barEdit->setText(QStringLiteral("Y2"));
            again.inputBtnClick();
            QCOMPARE(cell(again, 0), QStringLiteral("Y2"));
            QCOMPARE(TbarcodeForm::labelCounter(), 1);
        }
    }

    // Beyond the ninety cells labels are queued and printed, only not shown.
    void beyondTheGrid()
    {
        TestShop shop;
        TbarcodeForm form(shop.store());
        form.Edit1->setText(QStringLiteral("B"));
        form.Edit2->setText(QStringLiteral("1"));
        form.Edit3->setText(QStringLiteral("95"));
        form.batchBtnClick();
        // All 95 labels are stored although the grid has only 15 rows of six, 90 cells. The last
        // cell shown, cell 89, holds B0090, and no rows are added for the other five labels.
        QCOMPARE(queued(shop).size(), 95);
        QCOMPARE(cell(form, 89), QStringLiteral("B0090"));
        QCOMPARE(form.StringGrid->rowCount(), 15);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("count");
        QTest::newRow("empty") << "" << "2";
        QTest::newRow("blanks") << "   " << "1";
        // Text outside code set B and a count of zero are refused in the same way as empty or
        // blank text.
        QTest::newRow("not in code set B") << QStringLiteral("条码1") << "1";
        QTest::newRow("count zero") << "A1" << "0";
    }
    void refusals()
    {
        QFETCH(QString, text);
        QFETCH(QString, count);
        TestShop shop;
        TbarcodeForm form(shop.store());
        form.barEdit->setText(text);
        form.iEdit->setText(count);
        form.inputBtnClick();
        QCOMPARE(queued(shop), QStringList());
        // Each refusal shows exactly one message, stores nothing and leaves the counter at 0.
        QCOMPARE(Msg::takeShown().size(), 1);
        QCOMPARE(TbarcodeForm::labelCounter(), 0);
    }

    // A scanner types a code and Return into barEdit, the focus moves to the count; a
    // person's count and Return add the copies. A second scan arriving in the count field
    // queues the first code once and waits for the count of the second.
    void scannerAtTheCount()
    {
        TestShop shop;
        TbarcodeForm form(shop.store());
        // The window must be shown and active so that focus really moves between the edits and
        // QApplication::focusWidget() reports it.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        form.barEdit->setFocus();
        QTest::keyClicks(form.barEdit, QStringLiteral("6901234567892"));
        QTest::keyClick(form.barEdit, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), form.iEdit);
        // These keys are sent 80 ms apart, as a person types, while keyClicks sends the scanned
        // codes with no delay between keys.
        QTest::keyClick(form.iEdit, Qt::Key_2, Qt::NoModifier, 80);
        QTest::keyClick(form.iEdit, Qt::Key_Return, Qt::NoModifier, 80);
        QCOMPARE(queued(shop), QStringList(2, QStringLiteral("6901234567892")));
        QCOMPARE(QApplication::focusWidget(), form.barEdit);

        QTest::keyClicks(form.barEdit, QStringLiteral("6901234567893"));
        QTest::keyClick(form.barEdit, Qt::Key_Return);
        // When a code arrives where the count belongs, the first code is queued once, the new code
        // moves to barEdit in upper case and the focus stays in the count field.
        QTest::keyClicks(form.iEdit, QStringLiteral("a0001"));  // scanned, no count typed
        QTest::keyClick(form.iEdit, Qt::Key_Return);
        QCOMPARE(queued(shop), (QStringList{"6901234567892", "6901234567892", "6901234567893"}));
        QCOMPARE(form.barEdit->text(), QStringLiteral("A0001"));
        QCOMPARE(QApplication::focusWidget(), form.iEdit);
        // Return with an empty count adds one copy of the waiting code, which brings the queue to
        // four entries with no message shown.
        QTest::keyClick(form.iEdit, Qt::Key_Return, Qt::NoModifier, 80);
        QCOMPARE(queued(shop).last(), QStringLiteral("A0001"));
        QCOMPARE(queued(shop).size(), 4);
        QCOMPARE(Msg::takeShown(), QStringList());
    }

    // The navigation item opens the window modally; its preview shows the queue's sheet.
    void openedFromNavigationAndPreviewed()
    {
        TestShop shop;
        // 76 labels are queued directly, one more than a page holds, so cell 75 holds the last
        // label and the preview must show two pages.
        QVERIFY(LabelQueue::append(shop.store(), QStringList(76, QStringLiteral("N1")), nullptr));
        const NavItem *item = nullptr;
        // If several items carry this caption, the last one found is used.
        for (const NavItem &i : navigationItems())
            if (i.caption == QStringLiteral("条码打印"))
                item = &i;
        QVERIFY(item && item->dialog);
        Access access(QStringLiteral("店长"), RightsLevel::Full);
        const PageContext ctx{shop.store(), access, shop.path(), nullptr, item->caption};
        int previewPages = -1;
        bool sawForm = false;
        // item->dialog runs the window modally and blocks. The checks therefore run from a zero
        // timer inside its event loop, once the window is the active modal widget.
        QTimer::singleShot(0, [&] {
            auto *form = qobject_cast<TbarcodeForm *>(QApplication::activeModalWidget());
            // The window's fixed size and its last filled grid cell are checked before the preview
            // opens.
            sawForm = form && form->size() == QSize(506, 516) && cell(*form, 75) == QStringLiteral("N1");
            if (!form)
                return;
            // This timer is queued before previewBtnClick so that it runs inside the preview's own
            // modal loop. form is captured by value because the outer callback may have returned
            // by then. Rejecting the preview and then the window lets item->dialog return.
            QTimer::singleShot(0, [&, form] {
                if (auto *preview = qobject_cast<ReportPreviewDialog *>(QApplication::activeModalWidget())) {
                    previewPages = preview->pageCount();
                    preview->reject();
                }
                form->reject();
            });
            form->previewBtnClick();
        });
        item->dialog(ctx, nullptr);
        QVERIFY(sawForm);
        // 76 labels at 75 per page make two pages.
        QCOMPARE(previewPages, 2);
        QCOMPARE(queued(shop).size(), 76);  // printing keeps the queue
    }

    // Every label of a sheet decodes, at its place: A4 with 9/10 mm margins, five columns
    // 38.5 mm apart (the fifth reaching 0.1 mm past the right margin), rows 18.4 mm apart,
    // seventy-five labels to a page.
    void sheetDecodesInPlace()
    {
        QTemporaryDir dir;
        QStringList texts;
        // 77 labels, two more than a page holds. Index 1 gets a thirteen-digit code and index 4
        // gets punctuation, so texts other than the A-numbered ones are decoded too.
        for (int i = 1; i <= 77; ++i)
            texts << QStringLiteral("A%1").arg(i, 4, 10, QLatin1Char('0'));
        texts[1] = QStringLiteral("6901234567892");
        texts[4] = QStringLiteral("Z-9/x");
        const PreparedReport r = LabelQueue::sheet(texts).prepare();
        QCOMPARE(r.pageCount(), 2);
        QCOMPARE(LabelQueue::labelsPerPage(), 75);
        // The second page carries labels 76 and 77, so it has two entries.
        QCOMPARE(r.page(1).size(), 2);
        const QImage page1 = renderPage(r, 0);
        const QImage page2 = renderPage(r, 1);
        // First row, both ends of the second row, the last row, and the next page.
        const QList<int> probes{0, 1, 2, 3, 4, 5, 9, 70, 74};
        for (int k : probes) {
            // Each probe cuts exactly the label's cell from the page image. A symbol that strays
            // into a neighbouring cell, or is clipped by one, fails to read here.
            const QStringList got = zbar(page1.copy(px(LabelQueue::labelCell(k))), dir.path());
            QCOMPARE(got, QStringList{texts.at(k)});
        }
        // On page two, cell 1 holds the 77th label, texts[76].
        QCOMPARE(zbar(page2.copy(px(LabelQueue::labelCell(1))), dir.path()), QStringList{texts.at(76)});
        // Five across, not the four that fit inside the margins.
        QCOMPARE(r.page(0).at(4).x, 4 * 38.5);
        // Label 4 sits on the first row, 154 mm from the first column. Label 5 starts the second
        // row at x 0, 18.4 mm lower.
        QCOMPARE(r.page(0).at(4).y, 0.0);
        QCOMPARE(r.page(0).at(5).x, 0.0);
        QCOMPARE(r.page(0).at(5).y, 18.4);
        // The fifth column reaches past 201 mm, which is where the 9 mm right margin of a 210 mm
        // sheet begins.
        QVERIFY(LabelQueue::labelCell(4).right() > 201);
        // The bars lie inside the symbol's place and nowhere else in the label.
        const QRect bars = px(LabelQueue::barcodeRect(4));
        // The symbol's rectangle is widened by 20 pixels (about 1.7 mm) on each side and 10 pixels
        // above, so the reader gets white space around the bars, and it still decodes on its own.
        QCOMPARE(zbar(page1.copy(bars.adjusted(-20, -10, 20, 0)), dir.path()), QStringList{texts.at(4)});
        // A full-width strip 10 mm high starts at 10 + 15 × 18.4 = 286 mm, below the fifteenth
        // row, and holds no symbol because the 75 labels of the page end above it.
        QCOMPARE(zbar(page1.copy(px(QRectF(9, 10 + 18.4 * 15, 192, 10))), dir.path()), QStringList());
    }

    // reportsh renders the queue as a PDF; its first page, rasterised by poppler, decodes.
    void reportshLabelsPdf()
    {
        TestShop shop;
        QVERIFY(LabelQueue::append(shop.store(), {QStringLiteral("P0001"), QStringLiteral("P0002")}, nullptr));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
        QProcess p;
        // reportsh is taken from the folder named by the environment variable. Its arguments are
        // the shop folder, the report name, the output option and the output file.
        p.start(QDir(qEnvironmentVariable("ZAZUVI_BIN")).filePath(QStringLiteral("reportsh")),
                {shop.path(), QStringLiteral("labels"), QStringLiteral("--pdf"), pdf});
        QVERIFY(p.waitForFinished(120000));
        // Exit code 0 means the PDF was written.
        QCOMPARE(p.exitCode(), 0);
        QProcess ppm;
        // -singlefile renders only the first page and names it page.png. Rendering at 300 dpi
        // matches kDpi, so labelCell and px() apply unchanged.
        ppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                               QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("page"))});
        QVERIFY(ppm.waitForFinished(120000));
        const QImage page(dir.filePath(QStringLiteral("page.png")));
        QVERIFY(!page.isNull());
        // The queue's second label, P0002, decodes in its cell on the first page of the PDF.
        QCOMPARE(zbar(page.copy(px(LabelQueue::labelCell(1))), dir.path()), QStringList{QStringLiteral("P0002")});

        QProcess bad;
        bad.start(QDir(qEnvironmentVariable("ZAZUVI_BIN")).filePath(QStringLiteral("reportsh")),
                  {shop.path(), QStringLiteral("labels"), QStringLiteral("--csv"), dir.filePath(QStringLiteral("x.csv"))});
        QVERIFY(bad.waitForFinished(60000));
        // CSV output of the labels report is refused with exit code 2.
        QCOMPARE(bad.exitCode(), 2);
    }
};

QTEST_MAIN(TestLabels)
#include "tst_labels.moc"
