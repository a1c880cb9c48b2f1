// reportsh run as a shop owner's script would run it, on the hand-worked shop: each
// report as PDF read back with pdftotext, the figures as CSV, and the refusals.

#include "clock.h"
#include "reports/printedreports.h"
#include "reportshop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {

struct Run {
    int code = -1;
    QString err;
};

// Code -1 stands for three cases: reportsh did not start, did not finish in time, or crashed. So
// -1 never passes for exit code 0, 1 or 2. Only standard error is kept, since every check below
// looks for messages there.
Run reportsh(const QStringList &args)
{
    Run r;
    QProcess p;
    // The binary is looked up in the directory named by ZAZUVI_BIN. If that variable is unset, the
    // path resolves against an empty directory and the start fails into the branch below.
    p.start(QDir(qEnvironmentVariable("ZAZUVI_BIN")).filePath(u"reportsh"_s), args);
    // It waits 10 s to start and 120 s to finish. On either timeout the process is killed and a
    // fixed message replaces its output, so a hung run fails the test instead of blocking it.
    if (!p.waitForStarted(10000) || !p.waitForFinished(120000)) {
        p.kill();
        r.err = u"reportsh did not run"_s;
        return r;
    }
    // A crash reports exitCode() as 0 under Qt, so exitStatus() is checked first and a crash is
    // turned into -1.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The text of a PDF as an independent reader sees it, in the order of the page, blanks removed.
QString pdfText(const QString &file)
{
    QProcess p;
    // -layout keeps the text in page order. The final "-" sends it to standard output instead of a
    // file.
    p.start(u"pdftotext"_s, {u"-layout"_s, u"-enc"_s, u"UTF-8"_s, file, u"-"_s});
    // On a timeout the text is empty. Every "present" check then fails, while "absent" checks pass
    // trivially.
    if (!p.waitForFinished(60000))
        return {};
    QString t = QString::fromUtf8(p.readAllStandardOutput());
    // Only spaces are dropped, not line breaks. Expected strings such as "数量:3" therefore match
    // however the columns were padded, but each must still lie within one printed line.
    t.remove(u' ');
    return t;
}

}  // namespace

class TestReportsh : public QObject {
    Q_OBJECT
    std::unique_ptr<TestShop> m_shop;

private slots:
    // This fails at once if pdftotext is not on the PATH, rather than letting every PDF row fail
    // on empty text.
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty(), "pdftotext (poppler-utils) is needed");
        m_shop = std::make_unique<TestShop>();
        // Only the construction of this object matters. It goes out of scope here, while m_shop
        // stays alive for every test until cleanupTestCase.
        ReportShop data(*m_shop);
    }
    void cleanupTestCase() { m_shop.reset(); }

    void pdf_data()
    {
        // Each row gives the arguments that follow the shop path, then strings that must and must
        // not appear in the space-stripped PDF text.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // The refund lowers the day; the line of the evening before stays out.
        QTest::newRow("day") << QStringList{u"day"_s, u"--date"_s, u"2016-03-05"_s}
                             << QStringList{u"日统计报表"_s, u"2016/3/5"_s, u"流水号"_s, u"60305090000"_s, u"销售员:"_s,
                                            u"小王"_s, u"可乐"_s, u"500ml"_s, u"￥6.00"_s, u"￥-3.00"_s, u"数量:3"_s,
                                            u"总额:￥12.00"_s, u"毛利:￥4.00"_s, u"合计：售出商品数量：3"_s,
                                            u"销售额:￥12.00"_s, u"毛利润：￥4.00"_s, u"第1页共1页"_s}
                             << QStringList{u"6999"_s, u"60304235959"_s};
        // 60305100000 belongs to 店长 (see the CSV below). Keeping only 收银员 leaves 12.00 - 3.00 =
        // 9.00 sales and 4.00 - 1.00 = 3.00 profit.
        QTest::newRow("day, one cashier") << QStringList{u"day"_s, u"--date"_s, u"2016-03-05"_s, u"--cashier"_s, u"收银员"_s}
                                          << QStringList{u"合计：售出商品数量：2"_s, u"销售额:￥9.00"_s, u"毛利润：￥3.00"_s}
                                          << QStringList{u"60305100000"_s};
        // A range inside one month must show a single month name. "2016年03月-" appears only when
        // the range spans months, as in the next row.
        QTest::newRow("month") << QStringList{u"month"_s, u"--from"_s, u"2016-03-01"_s, u"--to"_s, u"2016-03-31"_s}
                               << QStringList{u"月统计报表"_s, u"2016年03月"_s, u"2016-03-04"_s, u"2016-03-31"_s,
                                              u"￥50.00"_s, u"合计：售出商品数量：6"_s, u"销售额:￥74.00"_s,
                                              u"毛利润：￥28.00"_s}
                               << QStringList{u"2016-04-01"_s, u"2016年03月-"_s};
        QTest::newRow("month, one cashier, across months")
            << QStringList{u"month"_s, u"--from"_s, u"2016-03-05"_s, u"--to"_s, u"2016-04-01"_s, u"--cashier"_s, u"收银员"_s}
            << QStringList{u"2016年03月-2016年04月"_s, u"合计：售出商品数量：6"_s, u"销售额:￥21.00"_s}
            << QStringList{u"60305100000"_s};
        QTest::newRow("ranking") << QStringList{u"ranking"_s, u"--from"_s, u"2016-03-01"_s, u"--to"_s, u"2016-03-31"_s}
                                 << QStringList{u"月销售排行报表"_s, u"薯片"_s, u"A02"_s, u"零食"_s, u"￥18.00"_s,
                                                u"合计：排行商品销售额：￥74.00"_s, u"总销售额：￥74.00"_s, u"百分比：100%"_s}
                                 << QStringList{};
        QTest::newRow("year") << QStringList{u"year"_s, u"--year"_s, u"2016"_s}
                              << QStringList{u"年统计报表"_s, u"2016年"_s, u"月份销售额图表"_s, u"月份利润图表"_s,
                                             u"￥74.00"_s, u"合计：售出商品数量：12"_s, u"销售额:￥96.00"_s,
                                             u"毛利润：￥36.00"_s}
                              << QStringList{};
        QTest::newRow("stock") << QStringList{u"stock"_s}
                               << QStringList{u"库存统计报表"_s, u"饮料"_s, u"33.3%"_s, u"0.0%"_s, u"￥28.00"_s, u"33.33%"_s}
                               << QStringList{u"旧货"_s};
        // The print time is built from today's date through the same PrintedReports::shortDate
        // that the expectation uses.
        QTest::newRow("low stock") << QStringList{u"lowstock"_s}
                                   << QStringList{u"低库存报表"_s, u"供货商：乙批发"_s, u"供货商：甲商行"_s, u"合计：4"_s,
                                                  u"打印时间："_s + PrintedReports::shortDate(QDate::currentDate())}
                                   << QStringList{u"可乐"_s, u"旧货"_s};
    }
    void pdf()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        QTemporaryDir out;
        const QString file = out.filePath(u"r.pdf"_s);
        // The shop path always comes first and the output option last. The temporary directory
        // removes the PDF when the test ends.
        const Run r = reportsh(QStringList{m_shop->path()} + args + QStringList{u"--pdf"_s, file});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QString text = pdfText(file);
        for (const QString &p : present)
            QVERIFY2(text.contains(p), qPrintable(p + u" missing from:\n"_s + text));
        for (const QString &a : absent)
            QVERIFY2(!text.contains(a), qPrintable(a));
    }

    void lowStockOrder()
    {
        QTemporaryDir out;
        const QString file = out.filePath(u"r.pdf"_s);
        QCOMPARE(reportsh({m_shop->path(), u"lowstock"_s, u"--pdf"_s, file}).code, 0);
        const QString text = pdfText(file);
        // No supplier first, then 乙批发 (负库存 -3 before 赠品 5), then 甲商行.
        const QStringList order{u"缺货"_s, u"供货商：乙批发"_s, u"负库存"_s, u"赠品"_s, u"供货商：甲商行"_s, u"薯片"_s};
        // Each search starts just past the previous match. A missing string gives -1, which is
        // never greater than at, so absence and wrong order both fail the same check.
        int at = -1;
        for (const QString &s : order) {
            const int i = text.indexOf(s, at + 1);
            QVERIFY2(i > at, qPrintable(s + u" out of order in:\n"_s + text));
            at = i;
        }
    }

    void csv()
    {
        QTemporaryDir out;
        const QString file = out.filePath(u"day.csv"_s);
        const Run r = reportsh({m_shop->path(), u"day"_s, u"--date"_s, u"2016-03-05"_s, u"--csv"_s, file});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The file must begin with the UTF-8 byte order mark. It is stripped before decoding.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        // Rows end in CRLF. The trailing CRLF yields the empty last element expected below. The
        // footer sums the three orders: 12.00 - 3.00 + 3.00 = 12.00 sales and 4.00 - 1.00 + 1.00 =
        // 4.00 profit.
        const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(u"\r\n"_s);
        QCOMPARE(lines, (QStringList{u"流水号,会员卡,销售额,毛利润,收银员,销售人员"_s, u"60305090000,C1,12.00,4.00,收银员,小王"_s,
                                     u"60305110000,,-3.00,-1.00,收银员,小王"_s, u"60305100000,,3.00,1.00,店长,"_s,
                                     u"合计:,,12.00,4.00,,"_s, QString()}));

        const QString rank = out.filePath(u"rank.csv"_s);
        QCOMPARE(reportsh({m_shop->path(), u"ranking"_s, u"--from"_s, u"2016-03-01"_s, u"--to"_s, u"2016-03-31"_s,
                           u"--csv"_s, rank})
                     .code,
                 0);
        QFile g(rank);
        QVERIFY(g.open(QIODevice::ReadOnly));
        const QStringList rows = QString::fromUtf8(g.readAll().mid(3)).split(u"\r\n"_s);
        // value() returns an empty string for a missing row, so a short file fails the comparison
        // instead of crashing. The 50.00 row precedes 6.00 × 3 = 18.00.
        QCOMPARE(rows.value(1), u"6999,,,,,1,50.00"_s);  // goods that no longer exist
        QCOMPARE(rows.value(2), u"6902,薯片,A02,零食,6.00,3,18.00"_s);
    }

    void refusals_data()
    {
        // The placeholders "@", "@nostore", "x.pdf" and "x" are rewritten in refusals(). Code 2
        // marks argument errors; code 1 marks failures to open the store or write the file.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing") << QStringList{} << 2 << u"usage"_s;
        QTest::newRow("unknown report") << QStringList{u"@"_s, u"week"_s, u"--pdf"_s, u"x.pdf"_s} << 2 << u"unknown report"_s;
        QTest::newRow("no output") << QStringList{u"@"_s, u"day"_s} << 2 << u"--pdf FILE or --csv FILE"_s;
        QTest::newRow("bad date") << QStringList{u"@"_s, u"day"_s, u"--date"_s, u"2016-13-01"_s, u"--pdf"_s, u"x.pdf"_s}
                                  << 2 << u"--date must be a date"_s;
        QTest::newRow("from without to") << QStringList{u"@"_s, u"month"_s, u"--from"_s, u"2016-03-01"_s, u"--csv"_s, u"x"_s}
                                         << 2 << u"go together"_s;
        QTest::newRow("from after to")
            << QStringList{u"@"_s, u"ranking"_s, u"--from"_s, u"2016-03-02"_s, u"--to"_s, u"2016-03-01"_s, u"--csv"_s, u"x"_s}
            << 2 << u"after"_s;
        QTest::newRow("short year") << QStringList{u"@"_s, u"year"_s, u"--year"_s, u"16"_s, u"--csv"_s, u"x"_s} << 2
                                    << u"four digits"_s;
        QTest::newRow("cashier on the ranking")
            << QStringList{u"@"_s, u"ranking"_s, u"--cashier"_s, u"店长"_s, u"--csv"_s, u"x"_s} << 2 << u"--cashier belongs"_s;
        QTest::newRow("date on the year") << QStringList{u"@"_s, u"year"_s, u"--date"_s, u"2016-03-01"_s, u"--csv"_s, u"x"_s}
                                          << 2 << u"--date belongs"_s;
        QTest::newRow("no store") << QStringList{u"@nostore"_s, u"day"_s, u"--pdf"_s, u"x.pdf"_s} << 1 << u"数据库文件不存在"_s;
        // The message must name the path it could not write.
        QTest::newRow("unwritable file") << QStringList{u"@"_s, u"day"_s, u"--pdf"_s, u"/nonexistent/dir/x.pdf"_s} << 1
                                         << u"/nonexistent/dir/x.pdf"_s;
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        // The empty directory serves twice: as a shop path with no store, and as the place where
        // refused output must not appear.
        QTemporaryDir empty;
        for (QString &a : args) {
            if (a == u"@"_s)
                a = m_shop->path();
            else if (a == u"@nostore"_s)
                a = empty.path();
            else if (a == u"x.pdf"_s || a == u"x"_s)
                a = empty.filePath(a);
        }
        const Run r = reportsh(args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // No refused run may leave a file behind, not even a partial one.
        QVERIFY(!QFile::exists(empty.filePath(u"x.pdf"_s)));
        QVERIFY(!QFile::exists(empty.filePath(u"x"_s)));
    }
};

// Only a QCoreApplication is created. The reports are rendered inside the reportsh process.
QTEST_GUILESS_MAIN(TestReportsh)
#include "tst_reportsh.moc"
