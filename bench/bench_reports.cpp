// bench_reports: the statistics statements and printed reports on a large store.
//   bench_reports --shop=DIR [--runs=N] [--literal-runs=N] [--no-literal] [--plans] [--only=TEXT]
//                 [--day=yyyy-MM-dd] [--month=yyyy-MM] [--year=yyyy]
// For every statement: the suite's statement through the store layer, the same
// statement through the bare engine on a second connection (prepared, bound, every
// column of every row read), and the shop's earlier literal statement through the store
// layer. Medians; the first run of each is a warm-up and not counted. Then the time from
// pressing the button to a shown, painted preview of a busy day, a month and a year.
// Prints Markdown tables for BENCHMARKS.md.

#include "cashiers.h"
#include "literalsql.h"
#include "reports/printedreports.h"
#include "reports/reportfigures.h"
#include "users/salesstaff.h"
#include "reportpreview.h"
#include "scramble.h"
#include "sqlite.h"
#include "store.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace ReportFigures;

namespace {

// Prints the message to stderr with the program prefix and exits with status 1; every setup and
// statement failure goes through here, so no table row is printed with a failed measurement.
[[noreturn]] void die(const QString &m)
{
    std::fprintf(stderr, "bench_reports: %s\n", qPrintable(m));
    std::exit(1);
}

// Runs fn once untimed, then runs times, and returns the element at index size/2 of the sorted
// millisecond times. For 5 runs that is the third fastest; for 4 runs it is index 2, the slower of
// the two middle times. With runs ≤ 0 nothing is timed and the result is 0.
double medianMs(int runs, const std::function<void()> &fn)
{
    fn();  // warm-up: the pages it needs are then in the engine's and the system's cache
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        fn();
        // Nanoseconds divided by 1e6 give milliseconds with a fraction, so 2 500 000 ns reads as
        // 2.5.
        t.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t.empty() ? 0 : t[t.size() / 2];
}

// A second, raw connection to the store file, opened in main after the store layer. engineRun uses
// it, so the bare-engine column leaves out the store layer's own work.
sqlite3 *g_db = nullptr;

// The statement on the bare engine: prepare, bind, step, read every column.
int engineRun(const Statement &s)
{
    sqlite3_stmt *st = nullptr;
    // The UTF-8 bytes stay alive through the prepare call, and their byte length is passed, so the
    // engine need not search for a terminator.
    const QByteArray sql = s.sql.toUtf8();
    if (sqlite3_prepare_v2(g_db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        die(QString::fromUtf8(sqlite3_errmsg(g_db)));
    // Holds the UTF-8 bytes of each bound text until the statement is finalized, because
    // SQLITE_STATIC tells the engine not to take its own copy.
    std::vector<QByteArray> keep;
    for (auto it = s.params.cbegin(); it != s.params.cend(); ++it) {
        // Parameter maps use bare names while the statements use ":name", so the key "d0" is
        // looked up as ":d0".
        const QByteArray name = QByteArray(":") + it.key().toUtf8();
        const int idx = sqlite3_bind_parameter_index(st, name.constData());
        // A key the statement does not use gives index 0 and is skipped, so a map may carry extra
        // entries.
        if (idx <= 0)
            continue;
        const QVariant &v = it.value();
        // Binding follows the QVariant type: strings as text, doubles as double, and every other
        // type through toLongLong.
        if (v.typeId() == QMetaType::QString) {
            keep.push_back(v.toString().toUtf8());
            sqlite3_bind_text(st, idx, keep.back().constData(), int(keep.back().size()), SQLITE_STATIC);
        } else if (v.typeId() == QMetaType::Double) {
            sqlite3_bind_double(st, idx, v.toDouble());
        } else {
            sqlite3_bind_int64(st, idx, v.toLongLong());
        }
    }
    int rows = 0;
    // The volatile sink makes every column read count, so the compiler cannot drop the reads whose
    // results are otherwise unused.
    volatile double sink = 0;
    // Stepping stops at the first result other than SQLITE_ROW.
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int c = 0, n = sqlite3_column_count(st); c < n; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: sink = sink + double(sqlite3_column_int64(st, c)); break;
            case SQLITE_FLOAT: sink = sink + sqlite3_column_double(st, c); break;
            // For text, the byte length is added and the text itself is fetched, as a reader of
            // the row would. Blob and NULL columns are not read.
            case SQLITE_TEXT: sink = sink + sqlite3_column_bytes(st, c); (void)sqlite3_column_text(st, c); break;
            default: break;
            }
        }
    }
    sqlite3_finalize(st);
    return rows;
}

// Runs "explain query plan" through the store layer with the same parameters, and joins each
// step's detail column with "; " so a whole plan fits on one Markdown line.
QString plan(Store &store, const QString &sql, const QVariantMap &params)
{
    QStringList steps;
    const Rows r = store.select(QStringLiteral("explain query plan ") + sql, params);
    for (int i = 0; i < r.size(); ++i)
        steps << r.value(i, QStringLiteral("detail")).toString();
    return steps.join(QStringLiteral("; "));
}

QString ms(double v)
{
    // Decimals shrink as values grow: 123.4 gives "123", 12.34 gives "12.3" and 1.234 gives
    // "1.23".
    return v >= 100 ? QString::number(v, 'f', 0) : v >= 10 ? QString::number(v, 'f', 1) : QString::number(v, 'f', 2);
}

}  // namespace

int main(int argc, char **argv)
{
    // Chooses the offscreen platform unless the caller named one, so the preview dialogs can be
    // shown and painted without a display. It must be set before QApplication is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication rather than QCoreApplication, because the preview is a widget dialog.
    QApplication app(argc, argv);
    QString shop;
    // By default each suite statement counts 5 runs and each literal set 1, each after its own
    // warm-up run.
    int runs = 5, literalRuns = 1;
    bool literal = true, plans = false;
    QString only;
    QDate day, monthDay;
    int year = 0;
    // An argument that does not parse leaves an invalid date or a zero year, and those fall back
    // to the defaults chosen after the store is opened. --month gets "-01" appended so that
    // "yyyy-MM" parses as the first day of that month.
    for (const QString &a : app.arguments().mid(1)) {
        if (a.startsWith(QStringLiteral("--shop=")))
            shop = a.mid(7);
        else if (a.startsWith(QStringLiteral("--runs=")))
            runs = a.mid(7).toInt();
        else if (a.startsWith(QStringLiteral("--literal-runs=")))
            literalRuns = a.mid(15).toInt();
        else if (a == QStringLiteral("--no-literal"))
            literal = false;
        else if (a.startsWith(QStringLiteral("--only=")))
            only = a.mid(7);
        else if (a == QStringLiteral("--plans"))
            plans = true;
        else if (a.startsWith(QStringLiteral("--day=")))
            day = QDate::fromString(a.mid(6), QStringLiteral("yyyy-MM-dd"));
        else if (a.startsWith(QStringLiteral("--month=")))
            monthDay = QDate::fromString(a.mid(8) + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
        else if (a.startsWith(QStringLiteral("--year=")))
            year = a.mid(7).toInt();
        else
            die(QStringLiteral("unknown argument ") + a);
    }
    if (shop.isEmpty())
        die(QStringLiteral("usage: bench_reports --shop=DIR [--runs=N] [--literal-runs=N] [--no-literal] [--plans] "
                           "[--day=yyyy-MM-dd] [--month=yyyy-MM] [--year=yyyy]"));
    QString error;
    auto store = Store::openFolder(shop, &error);
    if (!store)
        die(shop + QStringLiteral(": ") + error);
    // The raw connection opens the store's default file name inside the shop folder, read-write.
    // It is keyed with storeKey() before any statement runs on it.
    const QByteArray file = QFile::encodeName(QDir(shop).filePath(Store::defaultFileName()));
    const QByteArray key = storeKey();
    if (sqlite3_open_v2(file.constData(), &g_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_key(g_db, key.constData(), int(key.size())) != SQLITE_OK)
        die(QStringLiteral("engine cannot open the store"));

    // The busiest day of the last order's year, the month before the last order, that year.
    const QString last = store->scalar(QStringLiteral("select max(order_date) from orderlist")).toString();
    // Only the first 10 characters of max(order_date) are parsed. An empty order table gives an
    // empty string, which is an invalid date and ends the run.
    const QDate lastDay = QDate::fromString(last.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!lastDay.isValid())
        die(QStringLiteral("the store has no orders (make it with demoshop)"));
    // Without --day, the busiest day is taken from the first of January of the last order's year
    // onward; on a tie in count, the earliest date wins.
    if (!day.isValid()) {
        const Rows busiest = store->select(
            QStringLiteral("select date(order_date) as d, count(*) as c from orderlist where order_date>=:y "
                           "group by d order by c desc, d limit 1"),
            {{QStringLiteral("y"), QString(QString::number(lastDay.year()) + QStringLiteral("-01-01"))}});
        day = QDate::fromString(busiest.value(0, QStringLiteral("d")).toString(), QStringLiteral("yyyy-MM-dd"));
    }
    // Without --month, the month before the last order's month; addMonths crosses years, so
    // January goes back to the previous December.
    if (!monthDay.isValid())
        monthDay = QDate(lastDay.year(), lastDay.month(), 1).addMonths(-1);
    // Without --year, the year before the last order's year.
    if (year == 0)
        year = lastDay.year() - 1;
    const Period month = Period::month(monthDay);
    const Cashier all{Cashiers::all()};
    // The single cashier is the seller of whatever order the engine returns first on or after the
    // chosen day; the query has no ordering.
    const QString cashierName = store->scalar(QStringLiteral("select seller from orderlist where order_date>=:d limit 1"),
                                              {{QStringLiteral("d"), day.toString(Qt::ISODate)}}).toString();
    const Cashier one{cashierName};
    const QString d = day.toString(Qt::ISODate), from = month.from.toString(Qt::ISODate), to = month.to.toString(Qt::ISODate);
    // The page's month column, one statement per salesperson as the page did it.
    QStringList salesLiteral{QStringLiteral("select * from sales")};
    // The literal form of this case costs one extra statement per row of sales, so its time grows
    // with the number of salespersons.
    for (const QVariantList &r : store->select(QStringLiteral("select sales_id from sales")).rows)
        salesLiteral << LiteralSql::salesMonth(r.value(0).toLongLong(), from, to);
    // A single row holding three counts for the header line. The day is the half-open text range
    // [d, d+1), so a timestamp that begins with the day's date string compares at or above d and
    // is counted.
    const Rows size = store->select(QStringLiteral("select (select count(*) from orderlist),(select count(*) from order_detail),"
                                                   "(select count(*) from orderlist where order_date>=:d0 and order_date<:d1)"),
                                    {{QStringLiteral("d0"), d}, {QStringLiteral("d1"), day.addDays(1).toString(Qt::ISODate)}});
    std::printf("store %s: %lld orders, %lld lines; day %s (%lld orders), month %s, year %d, cashier %s\n\n",
                qPrintable(shop), size.rows.value(0).value(0).toLongLong(), size.rows.value(0).value(1).toLongLong(), qPrintable(d),
                size.rows.value(0).value(2).toLongLong(), qPrintable(from.left(7)), year, qPrintable(cashierName));

    // name is both the table label and what --only matches against; an empty literal list prints
    // dashes in the literal columns.
    struct Case {
        QString name;
        Statement suite;
        QStringList literal;  // run one after the other, as the page did
    };
    // Runs the literal range query once while the cases are built, outside any timing, to get the
    // first and last line ids, then builds the lines statement between them. Empty ids fall back
    // to 0 and 99999.
    auto lineRangeLiteral = [&](const QString &dd) {
        const Rows r = store->select(LiteralSql::dayLineRange(dd));
        QString fid = r.value(0, QStringLiteral("fid")).toString(), lid = r.value(0, QStringLiteral("lid")).toString();
        return LiteralSql::dayLines(fid.isEmpty() ? QStringLiteral("0") : fid, lid.isEmpty() ? QStringLiteral("99999") : lid);
    };
    const std::vector<Case> cases{
        {QStringLiteral("day grid"), dayOrders(day, all), {LiteralSql::dayOrders(d)}},
        {QStringLiteral("day grid, one cashier"), dayOrders(day, one), {LiteralSql::dayOrders(d, cashierName)}},
        {QStringLiteral("day profit footer"), dayProfit(day, all), {LiteralSql::dayProfit(d)}},
        {QStringLiteral("day report orders"), dayReportOrders(day, all), {LiteralSql::dayReportOrders(d)}},
        {QStringLiteral("day report lines"), dayReportLines(day, all), {LiteralSql::dayLineRange(d), lineRangeLiteral(d)}},
        {QStringLiteral("month grid (per day)"), rangeDays(month, all), {LiteralSql::rangeDays(from, to)}},
        {QStringLiteral("month footers"), rangeTotals(month, all), {LiteralSql::rangeTotals(from, to)}},
        {QStringLiteral("month report orders"), rangeReportOrders(month, all), {LiteralSql::rangeReportOrders(from, to)}},
        {QStringLiteral("month quantity"), rangeQuantity(month, all), {LiteralSql::rangeQuantity(from, to)}},
        {QStringLiteral("month quantity, one cashier"), rangeQuantity(month, one),
         {LiteralSql::rangeQuantity(from, to, cashierName)}},
        {QStringLiteral("ranking (top 100, with sum1)"), ranking(month),
         {LiteralSql::ranking(from, to), LiteralSql::rankingListed(from, to)}},
        {QStringLiteral("ranking sum2"), rangeLineMoney(month), {LiteralSql::rangeLineMoney(from, to)}},
        {QStringLiteral("year summary"), yearSummary(year), {LiteralSql::yearSummary(year)}},
        {QStringLiteral("year report months"), yearMonths(year), {LiteralSql::yearMonths(year)}},
        {QStringLiteral("year quantity"), yearQuantity(year), {LiteralSql::yearQuantity(year)}},
        {QStringLiteral("salespersons grid with the month"), {SalesStaff::listSql(), SalesStaff::listParams(month.from)},
         salesLiteral},
        {QStringLiteral("member count"), memberCount(), {}},
        {QStringLiteral("stock by class"), stockByClass(), {LiteralSql::stockByClass()}},
        {QStringLiteral("stock totals"), stockTotals(), {}},
        {QStringLiteral("low stock"), lowStock(lowStockThreshold(*store)),
         {LiteralSql::lowStock(QString::number(lowStockThreshold(*store)))}},
    };

    std::printf("| statement | rows | suite | bare engine | suite / engine | literal | literal / suite |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const Case &c : cases) {
        // QString::contains with an empty string is true, so without --only every case runs.
        if (!c.name.contains(only))
            continue;
        int rows = 0;
        // The row count kept is that of the last timed run. A failed select on any run ends the
        // program.
        const double suite = medianMs(runs, [&] {
            bool ok = false;
            rows = store->select(c.suite.sql, c.suite.params, &ok).size();
            if (!ok)
                die(c.name + QStringLiteral(": ") + store->lastError());
        });
        // The same statement and parameters on the raw connection, timed with the same number of
        // runs.
        const double bare = medianMs(runs, [&] { engineRun(c.suite); });
        QString lit = QStringLiteral("—"), ratio = QStringLiteral("—");
        // Skipped with --no-literal or when the case has no literal statements. Otherwise all of
        // its statements run in order inside one timed call, so the time is their sum.
        if (literal && !c.literal.isEmpty()) {
            const double l = medianMs(literalRuns, [&] {
                for (const QString &sql : c.literal) {
                    bool ok = false;
                    store->select(sql, {}, &ok);
                    if (!ok)
                        die(c.name + QStringLiteral(" (literal): ") + store->lastError());
                }
            });
            lit = ms(l) + QStringLiteral(" ms");
            // A whole-number ratio of literal time to suite time: 240 ms against 3 ms prints
            // "80×".
            ratio = QString::number(l / suite, 'f', 0) + QStringLiteral("×");
        }
        // The suite-to-engine ratio is printed as 0 when the engine time is 0, avoiding a division
        // by zero.
        std::printf("| %s | %d | %s ms | %s ms | %.2f | %s | %s |\n", qPrintable(c.name), rows, qPrintable(ms(suite)),
                    qPrintable(ms(bare)), bare > 0 ? suite / bare : 0.0, qPrintable(lit), qPrintable(ratio));
        // Flushing after each row lets results appear while later cases are still running when
        // output is piped.
        std::fflush(stdout);
    }
    // Plans are printed for every case, whatever --only says.
    if (plans) {
        std::printf("\nQuery plans of the suite's statements:\n\n");
        for (const Case &c : cases)
            std::printf("- %s: `%s`\n", qPrintable(c.name), qPrintable(plan(*store, c.suite.sql, c.suite.params)));
    }

    // From the button to the painted preview: the statements, the layout, the dialog.
    std::printf("\n| preview | pages | statements | layout | dialog shown and painted | total |\n|---|---|---|---|---|---|\n");
    // One timer per run marks three stages: after the statements (build), after the layout
    // (prepare), and after the first page has been painted. The stored figures are the differences
    // between these marks.
    auto preview = [&](const QString &name, const std::function<bool(PrintedReports::Built *)> &build) {
        if (!name.contains(only))
            return;
        std::vector<double> tq, tl, td, tt;
        int pages = 0;
        // runs + 1 passes, because pass 0 only warms up.
        for (int i = 0; i <= runs; ++i) {
            QElapsedTimer t;
            t.start();
            PrintedReports::Built b;
            // The build closures write their failure into the shared error string that is printed
            // here.
            if (!build(&b))
                die(name + QStringLiteral(": ") + error);
            const double q = t.nsecsElapsed() / 1e6;
            const PreparedReport prepared = b.report.prepare();
            const double l = t.nsecsElapsed() / 1e6;
            pages = prepared.pageCount();
            // A new dialog for each pass, destroyed at the end of the loop body, so every pass
            // pays the full cost of showing a dialog.
            ReportPreviewDialog pv(prepared, b.title);
            pv.show();
            // Events are processed in slices of up to 50 ms until the dialog reports a painted
            // page; this waiting is part of the total.
            while (pv.paintedPages() == 0)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            const double total = t.nsecsElapsed() / 1e6;
            pv.hide();
            if (i == 0)
                continue;  // warm-up
            tq.push_back(q);
            tl.push_back(l - q);
            td.push_back(total - l);
            tt.push_back(total);
        }
        // Sorts a copy and takes the element at index size/2, the same median rule as medianMs.
        auto med = [](std::vector<double> v) { std::sort(v.begin(), v.end()); return v[v.size() / 2]; };
        std::printf("| %s | %d | %s ms | %s ms | %s ms | **%s ms** |\n", qPrintable(name), pages, qPrintable(ms(med(tq))),
                    qPrintable(ms(med(tl))), qPrintable(ms(med(td))), qPrintable(ms(med(tt))));
        std::fflush(stdout);
    };
    preview(QStringLiteral("day ") + d, [&](PrintedReports::Built *b) { return PrintedReports::dayReport(*store, day, all, b, &error); });
    preview(QStringLiteral("month ") + from.left(7),
            [&](PrintedReports::Built *b) { return PrintedReports::monthReport(*store, month, all, b, &error); });
    preview(QStringLiteral("ranking ") + from.left(7),
            [&](PrintedReports::Built *b) { return PrintedReports::rankingReport(*store, month, b, &error); });
    preview(QStringLiteral("year ") + QString::number(year),
            [&](PrintedReports::Built *b) { return PrintedReports::yearReport(*store, year, b, &error); });
    // Closes only the raw connection.
    sqlite3_close(g_db);
    return 0;
}
