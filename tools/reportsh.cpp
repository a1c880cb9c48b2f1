// reportsh: the shop's printed reports without a screen, as PDF, and their figures as CSV.
//   reportsh FOLDER day|month|ranking|year|stock|lowstock [--date yyyy-mm-dd]
//            [--from yyyy-mm-dd --to yyyy-mm-dd] [--year yyyy] [--cashier NAME]
//            (--pdf FILE | --csv FILE)
//   reportsh FOLDER labels --pdf FILE
//   reportsh FOLDER export goods|members --xls FILE [--class NAME] [--low-stock]
// Exit status: 0 done, 1 the store or the output file failed, 2 a bad argument.

#include "cashiers.h"
#include "export/ds2excel.h"
#include "export/listexport.h"
#include "goods/goodscatalog.h"
#include "goods/goodslistmodel.h"
#include "labels/labelqueue.h"
#include "members/memberlist.h"
#include "models.h"
#include "clock.h"
#include "reports/printedreports.h"
#include "store.h"

#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>

#include <cstdio>

namespace {

// Printed to stdout for --help and to stderr after each argument error, so its wording must match
// the options that the loop below accepts.
const char *const kUsage =
    "usage: reportsh FOLDER day|month|ranking|year|stock|lowstock [--date yyyy-mm-dd]\n"
    "                [--from yyyy-mm-dd --to yyyy-mm-dd] [--year yyyy] [--cashier NAME]\n"
    "                (--pdf FILE | --csv FILE)\n"
    "       reportsh FOLDER labels --pdf FILE\n"
    "       reportsh FOLDER export goods|members --xls FILE [--class NAME] [--low-stock]\n"
    "  day       统计日报表 of --date (default today)\n"
    "  month     月统计报表 from --from to --to (default this month)\n"
    "  ranking   月销售排行报表 from --from to --to (default this month)\n"
    "  year      年统计报表 of --year (default this year)\n"
    "  stock     库存统计 by goods class\n"
    "  lowstock  低库存报表\n"
    "  labels    the queued barcode labels as label sheets (标签打印)\n"
    "  export    the goods list (current goods) or the member list as an .xls spreadsheet;\n"
    "            --class (a class, 所有类别 or 未分组) and --low-stock filter the goods as the\n"
    "            goods list page does\n"
    "  --cashier restricts day and month to one cashier's orders.\n"
    "  --pdf writes the report as the preview shows it; --csv writes its rows (UTF-8 with BOM).\n";

// Writes "reportsh: message" to stderr and adds the usage text only for code 2, the bad-argument
// status. It returns the code so that main can leave with return fail(...).
int fail(int code, const QString &message)
{
    std::fprintf(stderr, "reportsh: %s\n", qPrintable(message));
    if (code == 2)
        std::fputs(kUsage, stderr);
    return code;
}

// Parses only the exact yyyy-MM-dd form. On failure *out is overwritten with an invalid QDate, so
// a caller must stop at once rather than go on with the default it had before.
bool readDate(const QString &text, QDate *out)
{
    *out = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return out->isValid();
}

}  // namespace

int main(int argc, char **argv)
{
    // The PDF needs fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is chosen when the application is built, so the variable must be set first. A
    // platform the caller already set in the environment is left alone.
    QGuiApplication app(argc, argv);
    // mid(1) drops the program name, so args holds only what the user typed.
    QStringList args = app.arguments().mid(1);
    // --help or -h anywhere wins before any other check, even next to bad arguments, and exits 0.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    QString folder, kind, what, pdf, csv, xls, cashier, className;
    QString dateText, fromText, toText, yearText;
    // These flags record that an option appeared at all, so that an empty value such as --cashier
    // "" still counts as given rather than falling back to the default.
    bool cashierGiven = false, classGiven = false, lowStock = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        // Anything that does not begin with "--" is positional. Positional words fill the folder,
        // then the report, then (for export only) the list. For example, "reportsh shop export
        // goods --xls a.xls" gives folder shop, kind export and what goods.
        if (!a.startsWith(QStringLiteral("--"))) {
            if (folder.isEmpty())
                folder = a;
            else if (kind.isEmpty())
                kind = a;
            else if (kind == QStringLiteral("export") && what.isEmpty())
                what = a;
            else
                return fail(2, QStringLiteral("unexpected argument: ") + a);
            continue;
        }
        // The only option without a value, so it is matched before the value is taken.
        if (a == QStringLiteral("--low-stock")) {
            lowStock = true;
            continue;
        }
        // Every other option takes the next argument as its value, even one that begins with "--":
        // "--pdf --csv" sets pdf to "--csv". A repeated option keeps its last value.
        if (i + 1 >= args.size())
            return fail(2, a + QStringLiteral(" needs a value"));
        const QString v = args.at(++i);
        if (a == QStringLiteral("--date"))
            dateText = v;
        else if (a == QStringLiteral("--from"))
            fromText = v;
        else if (a == QStringLiteral("--to"))
            toText = v;
        else if (a == QStringLiteral("--year"))
            yearText = v;
        else if (a == QStringLiteral("--cashier")) {
            cashier = v;
            cashierGiven = true;
        } else if (a == QStringLiteral("--pdf"))
            pdf = v;
        else if (a == QStringLiteral("--csv"))
            csv = v;
        else if (a == QStringLiteral("--xls"))
            xls = v;
        else if (a == QStringLiteral("--class")) {
            className = v;
            classGiven = true;
        }
        else
            return fail(2, QStringLiteral("unknown option: ") + a);
    }
    static const QStringList kinds{QStringLiteral("day"), QStringLiteral("month"), QStringLiteral("ranking"),
                                   QStringLiteral("year"), QStringLiteral("stock"), QStringLiteral("lowstock"),
                                   QStringLiteral("labels"), QStringLiteral("export")};
    // Checked only after the loop, since positional words and options may come in any order.
    if (folder.isEmpty() || kind.isEmpty())
        return fail(2, QStringLiteral("a shop folder and a report are needed"));
    if (!kinds.contains(kind))
        return fail(2, QStringLiteral("unknown report: ") + kind);
    const bool isExport = kind == QStringLiteral("export");
    if (isExport) {
        if (what != QStringLiteral("goods") && what != QStringLiteral("members"))
            return fail(2, QStringLiteral("export needs goods or members"));
        if (xls.isEmpty())
            return fail(2, QStringLiteral("export needs --xls FILE"));
        // Exactly one output kind is allowed for each report: export writes only to --xls, and the
        // others write to --pdf, --csv or both.
        if (!pdf.isEmpty() || !csv.isEmpty())
            return fail(2, QStringLiteral("an export is written as --xls only"));
        if ((classGiven || lowStock) && what != QStringLiteral("goods"))
            return fail(2, QStringLiteral("--class and --low-stock belong to the goods export"));
    } else {
        if (!xls.isEmpty() || classGiven || lowStock)
            return fail(2, QStringLiteral("--xls, --class and --low-stock belong to export"));
        if (pdf.isEmpty() && csv.isEmpty())
            return fail(2, QStringLiteral("--pdf FILE or --csv FILE is needed"));
    }

    const bool isLabels = kind == QStringLiteral("labels");
    // A labels run that reaches past this point always has a --pdf file, because the earlier check
    // already required --pdf or --csv.
    if (isLabels && !csv.isEmpty())
        return fail(2, QStringLiteral("labels are written as --pdf only"));

    // These are the defaults that the options override: the day is today, the period is the month
    // containing today, and the year is this year.
    const QDate today = Clock::today();
    QDate day = today;
    ReportFigures::Period period = ReportFigures::Period::month(today);
    int year = today.year();
    const bool isDay = kind == QStringLiteral("day");
    const bool isRange = kind == QStringLiteral("month") || kind == QStringLiteral("ranking");
    const bool isYear = kind == QStringLiteral("year");
    // An option that the chosen report would ignore is rejected rather than dropped without
    // notice.
    if (!dateText.isEmpty() && !isDay)
        return fail(2, QStringLiteral("--date belongs to the day report"));
    if ((!fromText.isEmpty() || !toText.isEmpty()) && !isRange)
        return fail(2, QStringLiteral("--from and --to belong to the month and ranking reports"));
    if (!yearText.isEmpty() && !isYear)
        return fail(2, QStringLiteral("--year belongs to the year report"));
    if (cashierGiven && kind != QStringLiteral("day") && kind != QStringLiteral("month"))
        return fail(2, QStringLiteral("--cashier belongs to the day and month reports"));
    if (!dateText.isEmpty() && !readDate(dateText, &day))
        return fail(2, QStringLiteral("--date must be a date yyyy-mm-dd: ") + dateText);
    // --from and --to come together or not at all. When neither is given, the month default above
    // stays in force.
    if (isRange && (!fromText.isEmpty() || !toText.isEmpty())) {
        if (fromText.isEmpty() || toText.isEmpty())
            return fail(2, QStringLiteral("--from and --to go together"));
        if (!readDate(fromText, &period.from))
            return fail(2, QStringLiteral("--from must be a date yyyy-mm-dd: ") + fromText);
        if (!readDate(toText, &period.to))
            return fail(2, QStringLiteral("--to must be a date yyyy-mm-dd: ") + toText);
        // Equal dates are allowed and give a one-day period.
        if (period.from > period.to)
            return fail(2, QStringLiteral("--from is after --to"));
    }
    if (!yearText.isEmpty()) {
        // The shape is checked here as four digit characters. ReportFigures::yearOf must also
        // accept the text before year is set.
        bool ok = yearText.size() == 4;
        for (QChar c : yearText)
            ok = ok && c.isDigit();
        if (!ok || !ReportFigures::yearOf(yearText, today, &year))
            return fail(2, QStringLiteral("--year must be a year of four digits: ") + yearText);
    }

    QString error;
    // The store is opened only after every argument check, so an argument error never touches the
    // folder. A store failure exits with status 1, not 2.
    auto store = Store::openFolder(folder, &error);
    if (!store)
        return fail(1, folder + QStringLiteral(": ") + error);

    if (isExport) {
        GoodsListModel goods(*store, GoodsListModel::Loading::OnDemand);
        TableModel members(*store);
        std::unique_ptr<ExportDataSet> data;
        if (what == QStringLiteral("goods")) {
            // Without --class, the export takes the all-classes choice, the same as the unfiltered
            // goods list.
            const QString choice = classGiven ? className : GoodsCatalog::allClasses();
            const QStringList choices = GoodsCatalog::classFilterItems(*store, &error);
            if (!error.isEmpty())
                return fail(1, error);
            // The choices of the goods page's class filter; a mistyped class would give an empty file.
            if (!choices.contains(choice))
                return fail(2, QStringLiteral("unknown goods class: %1 (classes: %2)").arg(choice, choices.join(u", ")));
            // The filter combines the class, the --low-stock flag and the low-stock warning level
            // read from the store.
            if (!goods.setFilter(GoodsCatalog::filterFor(choice, lowStock, GoodsCatalog::lowWarning(*store))))
                return fail(1, goods.lastError());
            data = std::make_unique<GoodsExportData>(*store, goods);
        } else {
            MemberList::setupModel(members);
            if (!MemberList::open(members))
                return fail(1, members.lastError());
            data = ListExport::members(members);
        }
        TDS2Excel writer(*data);
        if (!writer.Save2File(xls, true))
            return fail(1, xls + QStringLiteral(": ") + writer.errorString());
        return 0;
    }

    // Labels take the queued label texts from the store and write them only as PDF sheets.
    if (isLabels) {
        QStringList texts;
        if (!LabelQueue::load(*store, &texts, &error))
            return fail(1, error);
        if (!LabelQueue::sheet(texts).prepare().writePdf(pdf, &error))
            return fail(1, pdf + QStringLiteral(": ") + error);
        return 0;
    }

    // Without --cashier, every cashier's orders count. Only the day and month reports receive who.
    const ReportFigures::Cashier who{cashierGiven ? cashier : Cashiers::all()};
    PrintedReports::Built built;
    bool ok = false;
    // The final else is the lowstock report; kinds has already limited kind to the names handled
    // here.
    if (isDay)
        ok = PrintedReports::dayReport(*store, day, who, &built, &error);
    else if (kind == QStringLiteral("month"))
        ok = PrintedReports::monthReport(*store, period, who, &built, &error);
    else if (kind == QStringLiteral("ranking"))
        ok = PrintedReports::rankingReport(*store, period, &built, &error);
    else if (isYear)
        ok = PrintedReports::yearReport(*store, year, &built, &error);
    else if (kind == QStringLiteral("stock"))
        ok = PrintedReports::stockReport(*store, &built, &error);
    else
        ok = PrintedReports::lowStockReport(*store, today, &built, &error);
    if (!ok)
        return fail(1, error);

    if (!pdf.isEmpty()) {
        // The print date is the run's today from Clock, so the PDF shows when it was made and not
        // the report's period.
        built.report.setPrintDate(today);
        if (!built.report.prepare().writePdf(pdf, &error))
            return fail(1, pdf + QStringLiteral(": ") + error);
    }
    // PDF and CSV may both be written in one run. The PDF comes first, so a CSV failure still
    // exits 1 but leaves the finished PDF in place.
    if (!csv.isEmpty()) {
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves any earlier CSV untouched.
        QSaveFile out(csv);
        if (!out.open(QIODevice::WriteOnly) || out.write(PrintedReports::csv(built)) < 0 || !out.commit())
            return fail(1, csv + QStringLiteral(": ") + out.errorString());
    }
    return 0;
}
