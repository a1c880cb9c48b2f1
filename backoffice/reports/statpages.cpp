/*
 * Builds the day, date-range, year and stock statistics pages, and the factories the navigation
 * calls to create them. A grid page loads its QueryModel from one ReportFigures statement, sets
 * the column formats, then runs a second statement for the footer totals. pageShown refreshes the
 * page's choices and runs the statistics again. Each report button gives StatPages::preview a
 * builder lambda. preview builds and prepares the printed report under a wait cursor, then opens
 * the preview dialog, which can lay the report out again for other paper.
 */
#include "statpages.h"

#include "cashiers.h"
#include "clock.h"
#include "datagrid.h"
#include "models.h"
#include "money.h"
#include "msgbox.h"
#include "reportformat.h"
#include "reportpreview.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace ReportFigures;

namespace {

// Auto-default is off, so the button does not become the default button that Enter presses when
// the page sits inside a dialog.
QPushButton *button(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// Every editor starts at Clock::today(), the same clock the report print date and the low-stock
// report use.
QDateEdit *dateEdit(const QString &name, QWidget *parent)
{
    auto *d = new QDateEdit(Clock::today(), parent);
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    return d;
}

// Keeps the chosen cashier when the list is filled again.
void fillCashiers(QComboBox *box, Store &store)
{
    // The previous text is looked up again after the refill. findText gives -1 when that name is
    // gone, and the first entry is chosen instead. A name found at index 0 also lands on 0.
    const QString keep = box->currentText();
    QString error;
    const QStringList names = Cashiers::choices(store, &error);
    box->clear();
    box->addItems(names);
    const int i = box->findText(keep);
    box->setCurrentIndex(i > 0 ? i : 0);
}

// The style sheet goes on the grid's table view. Selected cells get the given background with
// black text, whatever the palette's highlight is.
void selectionColours(DataGrid *grid, const QString &background)
{
    grid->view()->setStyleSheet(QStringLiteral("QTableView::item:selected { background: %1; color: black; }").arg(background));
}

}  // namespace

namespace StatPages {

// Runs build synchronously, so callers can capture locals by reference. On failure it shows the
// error and opens no dialog. The wait cursor is restored before any message box appears.
void preview(QWidget *parent, const std::function<bool(PrintedReports::Built *, QString *)> &build)
{
    PrintedReports::Built built;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = build(&built, &error);
    PreparedReport prepared;
    if (ok) {
        built.report.setPrintDate(Clock::today());
        prepared = built.report.prepare();
    }
    QApplication::restoreOverrideCursor();
    if (!ok) {
        Msg::error(parent, error);
        return;
    }
    ReportPreviewDialog dialog(prepared, built.title, parent);
    dialog.setObjectName(QStringLiteral("reportPreview"));
    // Page setup lays the same rows out again on the paper chosen. The bands are drawn for
    // the width of A4 within 10 mm margins: a narrower printable width would cut them.
    dialog.setRelayout([report = built.report, &dialog](const QPageLayout &layout) mutable {
        // The half millimetre absorbs rounding in the paint rectangle. With a report 190 mm wide,
        // a printable width of 189.6 mm passes and 189.4 mm is refused.
        if (layout.paintRect(QPageLayout::Millimeter).width() + 0.5 < report.pageWidth()) {
            Msg::info(&dialog, QObject::tr("所选纸张的可打印宽度不足以容纳此报表，请选择更宽的纸张、横向或更小的页边距。"));
            // A refused layout returns no page source and leaves the copy's layout unchanged.
            return std::shared_ptr<const PageSource>();
        }
        report.setPageLayout(layout);
        return std::shared_ptr<const PageSource>(std::make_shared<PreparedReport>(report.prepare()));
    });
    dialog.exec();
}

}  // namespace StatPages

// ---- 日汇总 ----

DayStatsPage::DayStatsPage(Store &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("ritongjisheet"));
    ritongjidate = dateEdit(QStringLiteral("ritongjidate"), this);
    sellerCbx = new QComboBox(this);
    sellerCbx->setObjectName(QStringLiteral("sellerCbx"));
    ritongjBtn = button(tr("开始统计"), QStringLiteral("ritongjBtn"), this);
    ritongjiBtn = button(tr("生成详细日报表"), QStringLiteral("ritongjiBtn"), this);
    m_model = new QueryModel(store, this);
    ritongjiGrid = new DataGrid(this);
    ritongjiGrid->setObjectName(QStringLiteral("ritongjiGrid"));
    ritongjiGrid->setModel(m_model);
    ritongjiGrid->setColumnCaption(QStringLiteral("order_id"), tr("流水号"));
    ritongjiGrid->setColumnCaption(QStringLiteral("card_id"), tr("会员卡"));
    ritongjiGrid->setColumnCaption(QStringLiteral("total_money"), tr("销售额"));
    ritongjiGrid->setColumnCaption(QStringLiteral("maolirun"), tr("毛利润"));
    ritongjiGrid->setColumnCaption(QStringLiteral("seller"), tr("收银员"));
    ritongjiGrid->setColumnCaption(QStringLiteral("Sales_name"), tr("销售人员"));
    ritongjiGrid->setFooterVisible(true);
    ritongjiGrid->setFooterText(QStringLiteral("order_id"), tr("合计:"));
    // The sales footer is summed from the loaded rows whenever the grid asks. The profit footer is
    // instead a fixed text that runStatistics sets from the separate dayProfit query.
    ritongjiGrid->setFooterFunction(QStringLiteral("total_money"), [](const QAbstractItemModel &m) {
        return ReportFormat::yuan(static_cast<const QueryModel &>(m).total(QStringLiteral("total_money")));
    });
    ritongjiGrid->setTitle(tr("日统计"));
    selectionColours(ritongjiGrid, QStringLiteral("palette(button)"));

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("选择日期："), this));
    top->addWidget(ritongjidate);
    top->addSpacing(12);
    top->addWidget(new QLabel(tr("选择收银员："), this));
    top->addWidget(sellerCbx);
    top->addSpacing(12);
    top->addWidget(ritongjBtn);
    top->addWidget(ritongjiBtn);
    top->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ritongjiGrid, 1);

    connect(ritongjBtn, &QPushButton::clicked, this, [this] { runStatistics(); });
    connect(ritongjiBtn, &QPushButton::clicked, this, [this] { showReport(); });
}

// The combo's text is passed as it stands. Cashier::isAll decides whether an empty text or "所有收银员"
// means no cashier filter.
ReportFigures::Cashier DayStatsPage::cashier() const
{
    return Cashier{sellerCbx->currentText()};
}

// Each showing sets the list back to its first entry and reloads the grid for whatever date is
// still in the editor.
void DayStatsPage::pageShown()
{
    sellerCbx->clear();
    fillCashiers(sellerCbx, m_store);
    sellerCbx->setCurrentIndex(0);
    runStatistics();
}

// Returns false after showing the store's message when either the grid query or the profit scalar
// fails. Both statements use the same day and cashier, so the profit footer matches the rows
// shown.
bool DayStatsPage::runStatistics()
{
    const QDate day = ritongjidate->date();
    const Statement s = dayOrders(day, cashier());
    if (!m_model->setQuery(s.sql, s.params)) {
        Msg::error(this, m_model->lastError());
        return false;
    }
    // The formats are applied after each successful setQuery, before the grid is read.
    m_model->setFormat(QStringLiteral("total_money"), QueryModel::Format::Yuan);
    m_model->setFormat(QStringLiteral("maolirun"), QueryModel::Format::Yuan);
    QString error;
    bool ok = false;
    const double profit = scalar(m_store, dayProfit(day, cashier()), &error, &ok).toDouble();
    if (!ok) {
        Msg::error(this, error);
        return false;
    }
    ritongjiGrid->setFooterText(QStringLiteral("maolirun"), ReportFormat::yuan(profit));
    // The first row is selected only when there is one, so an empty day selects nothing.
    if (m_model->rowCount() > 0)
        ritongjiGrid->setCurrentRow(0);
    return true;
}

void DayStatsPage::showReport()
{
    // The day and cashier are read before preview, so the report uses the values the user saw when
    // clicking.
    const QDate day = ritongjidate->date();
    const Cashier who = cashier();
    StatPages::preview(this, [&](PrintedReports::Built *b, QString *error) {
        return PrintedReports::dayReport(m_store, day, who, b, error);
    });
}

// ---- 月汇总 ----

RangeStatsPage::RangeStatsPage(Store &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("yuetongjiSheet"));
    yue_from = dateEdit(QStringLiteral("yue_from"), this);
    yue_to = dateEdit(QStringLiteral("yue_to"), this);
    ysellerCbx = new QComboBox(this);
    ysellerCbx->setObjectName(QStringLiteral("ysellerCbx"));
    yuetongjiBtn = button(tr("开始统计"), QStringLiteral("yuetongjiBtn"), this);
    yuexiangxiBtn = button(tr("详细月报表"), QStringLiteral("yuexiangxiBtn"), this);
    yuepaihangBtn = button(tr("月销售排行报表"), QStringLiteral("yuepaihangBtn"), this);
    m_model = new QueryModel(store, this);
    yuetongjigrid = new DataGrid(this);
    yuetongjigrid->setObjectName(QStringLiteral("yuetongjigrid"));
    yuetongjigrid->setModel(m_model);
    yuetongjigrid->setColumnCaption(QStringLiteral("orderdate"), tr("日期"));
    yuetongjigrid->setColumnCaption(QStringLiteral("xiaoshou"), tr("销售"));
    yuetongjigrid->setColumnCaption(QStringLiteral("maolirun"), tr("毛利润"));
    yuetongjigrid->setFooterVisible(true);
    yuetongjigrid->setFooterText(QStringLiteral("orderdate"), tr("合计:"));
    // Unlike the day page, this grid has no footer function: both money footers are fixed texts
    // taken from rangeTotals.
    yuetongjigrid->setTitle(tr("月统计"));

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("按月统计："), this));
    top->addWidget(yue_from);
    top->addWidget(new QLabel(QStringLiteral("-"), this));
    top->addWidget(yue_to);
    top->addSpacing(12);
    top->addWidget(new QLabel(tr("选择收银员："), this));
    top->addWidget(ysellerCbx);
    top->addSpacing(12);
    top->addWidget(yuetongjiBtn);
    top->addWidget(yuexiangxiBtn);
    top->addWidget(yuepaihangBtn);
    top->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(yuetongjigrid, 1);

    connect(yuetongjiBtn, &QPushButton::clicked, this, [this] { runStatistics(); });
    connect(yuexiangxiBtn, &QPushButton::clicked, this, [this] { showMonthReport(); });
    connect(yuepaihangBtn, &QPushButton::clicked, this, [this] { showRankingReport(); });
}

ReportFigures::Cashier RangeStatsPage::cashier() const
{
    return Cashier{ysellerCbx->currentText()};
}

void RangeStatsPage::pageShown()
{
    // Each showing resets the range to the current month, from its first day to its last. Any day
    // of a 30-day month gives its 1st through its 30th.
    const Period month = Period::month(Clock::today());
    yue_from->setDate(month.from);
    yue_to->setDate(month.to);
    ysellerCbx->clear();
    fillCashiers(ysellerCbx, m_store);
    ysellerCbx->setCurrentIndex(0);
    runStatistics();
}

// Reads both editors into *p; both ends are included, so equal dates cover one day. isValid also
// rejects an unset date. Callers stop when this returns false.
bool RangeStatsPage::period(Period *p)
{
    *p = Period{yue_from->date(), yue_to->date()};
    if (!p->isValid()) {
        // Nothing would be counted; say why instead of showing an empty month.
        Msg::info(this, tr("开始日期不能晚于结束日期"));
        return false;
    }
    return true;
}

bool RangeStatsPage::runStatistics()
{
    Period p;
    if (!period(&p))
        return false;
    const Statement s = rangeDays(p, cashier());
    if (!m_model->setQuery(s.sql, s.params)) {
        Msg::error(this, m_model->lastError());
        return false;
    }
    m_model->setFormat(QStringLiteral("xiaoshou"), QueryModel::Format::Yuan);
    m_model->setFormat(QStringLiteral("maolirun"), QueryModel::Format::Yuan);
    Rows totals;
    QString error;
    if (!run(m_store, rangeTotals(p, cashier()), &totals, &error)) {
        Msg::error(this, error);
        return false;
    }
    // Both footers come from the first row of rangeTotals, sum1 for sales and sum2 for profit,
    // computed with the same period and cashier as the grid.
    yuetongjigrid->setFooterText(QStringLiteral("xiaoshou"), ReportFormat::yuan(totals.value(0, QStringLiteral("sum1")).toDouble()));
    yuetongjigrid->setFooterText(QStringLiteral("maolirun"), ReportFormat::yuan(totals.value(0, QStringLiteral("sum2")).toDouble()));
    return true;
}

void RangeStatsPage::showMonthReport()
{
    Period p;
    if (!period(&p))
        return;
    const Cashier who = cashier();
    StatPages::preview(this, [&](PrintedReports::Built *b, QString *error) {
        return PrintedReports::monthReport(m_store, p, who, b, error);
    });
}

void RangeStatsPage::showRankingReport()
{
    Period p;
    if (!period(&p))
        return;
    // The ranking statement takes no cashier, so the cashier choice has no effect on this report.
    StatPages::preview(this, [&](PrintedReports::Built *b, QString *error) {
        return PrintedReports::rankingReport(m_store, p, b, error);
    });
}

// ---- 年统计 ----

YearStatsPage::YearStatsPage(Store &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("niantongjiSheet"));
    yearCbx = new QComboBox(this);
    yearCbx->setObjectName(QStringLiteral("yearCbx"));
    // The list is editable so a year can be typed. NoInsert keeps typed years out of the list, and
    // yearOf later checks the typed text.
    yearCbx->setEditable(true);
    yearCbx->setInsertPolicy(QComboBox::NoInsert);
    niantongjiBtn = button(tr("统计汇总"), QStringLiteral("niantongjiBtn"), this);
    nianxiaqngxiBtn = button(tr("详细报表"), QStringLiteral("nianxiaqngxiBtn"), this);
    auto label = [this](const QString &text, const QString &name) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        QFont f = l->font();
        // Scales the label's current point size, so the summary texts stay 30 % larger than the
        // page font.
        f.setPointSizeF(f.pointSizeF() * 1.3);
        l->setFont(f);
        return l;
    };
    ytotal = label(tr("年销售额："), QStringLiteral("ytotal"));
    ygainTotal = label(tr("年毛利润："), QStringLiteral("ygainTotal"));
    lirunlvLbl = label(tr("年利润率："), QStringLiteral("lirunlvLbl"));
    saletimesLbl = label(tr("销售单数："), QStringLiteral("saletimesLbl"));
    memLabel = label(tr("会员总数："), QStringLiteral("memLabel"));
    // Filling the list here gives the combo its entries before the page is first shown.
    fillYears();

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("请选择年份："), this));
    top->addWidget(yearCbx);
    top->addSpacing(12);
    top->addWidget(niantongjiBtn);
    top->addWidget(nianxiaqngxiBtn);
    top->addStretch(1);
    auto *labels = new QVBoxLayout;
    for (QLabel *l : {ytotal, ygainTotal, lirunlvLbl, saletimesLbl, memLabel})
        labels->addWidget(l);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(16);
    layout->addLayout(labels);
    layout->addStretch(1);

    connect(niantongjiBtn, &QPushButton::clicked, this, [this] { runSummary(); });
    connect(nianxiaqngxiBtn, &QPushButton::clicked, this, [this] { showReport(); });
}

void YearStatsPage::fillYears()
{
    const QString keep = yearCbx->currentText();
    yearCbx->clear();
    yearCbx->addItems(yearChoices(m_store, Clock::today()));
    const int i = yearCbx->findText(keep);
    // After clear() the editable text is empty. A typed year not found in the new list is replaced
    // by the first entry, "本年度".
    yearCbx->setCurrentIndex(i > 0 ? i : 0);
}

void YearStatsPage::pageShown()
{
    fillYears();
    runSummary();
}

// When yearOf rejects the text, this shows badYearMessage and returns false, so neither the
// summary nor the report runs.
bool YearStatsPage::year(int *y)
{
    if (!yearOf(yearCbx->currentText(), Clock::today(), y)) {
        Msg::info(this, badYearMessage());
        return false;
    }
    return true;
}

// yearSummaryOf supplies all five label texts ready-made, and this only places them. On failure
// the labels keep their previous texts.
bool YearStatsPage::runSummary()
{
    int y = 0;
    if (!year(&y))
        return false;
    YearSummary s;
    QString error;
    if (!yearSummaryOf(m_store, y, &s, &error)) {
        Msg::error(this, error);
        return false;
    }
    ytotal->setText(s.salesText);
    ygainTotal->setText(s.profitText);
    saletimesLbl->setText(s.ordersText);
    lirunlvLbl->setText(s.rateText);
    memLabel->setText(s.membersText);
    return true;
}

void YearStatsPage::showReport()
{
    int y = 0;
    if (!year(&y))
        return;
    // y is captured by reference, which holds because preview calls the builder before returning.
    StatPages::preview(this, [&](PrintedReports::Built *b, QString *error) { return PrintedReports::yearReport(m_store, y, b, error); });
}

// ---- 库存统计 ----

StockStatsPage::StockStatsPage(Store &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("kucunSheet"));
    tongjikucunBtn = button(tr("统计库存"), QStringLiteral("tongjikucunBtn"), this);
    dikucunBtn = button(tr("低库存报表"), QStringLiteral("dikucunBtn"), this);
    m_model = new QueryModel(store, this);
    kucunGrid = new DataGrid(this);
    kucunGrid->setObjectName(QStringLiteral("kucunGrid"));
    kucunGrid->setModel(m_model);
    // Field names pair with untranslated captions. tr() runs on each caption at construction, so
    // translations apply to these texts as well.
    const QList<std::pair<const char *, const char *>> captions{
        {"class_name", "商品类别"}, {"kucun", "库存数量"},     {"jinhuo", "进货价值"},
        {"yujixiaoshou", "预计销售"}, {"yujimaoli", "预计毛利"}, {"maolilv", "平均毛利率"}};
    for (const auto &[field, caption] : captions)
        kucunGrid->setColumnCaption(QString::fromLatin1(field), tr(caption));
    kucunGrid->setFooterVisible(true);
    kucunGrid->setFooterText(QStringLiteral("class_name"), tr("合计:"));
    kucunGrid->setTitle(tr("库存统计"));
    selectionColours(kucunGrid, QStringLiteral("rgb(247, 162, 126)"));

    auto *top = new QHBoxLayout;
    top->addWidget(tongjikucunBtn);
    top->addWidget(dikucunBtn);
    top->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(kucunGrid, 1);

    connect(tongjikucunBtn, &QPushButton::clicked, this, [this] { runStatistics(); });
    connect(dikucunBtn, &QPushButton::clicked, this, [this] { showLowStockReport(); });
}

void StockStatsPage::pageShown()
{
    runStatistics();
}

bool StockStatsPage::runStatistics()
{
    const Statement s = stockByClass();
    if (!m_model->setQuery(s.sql, s.params)) {
        Msg::error(this, m_model->lastError());
        return false;
    }
    // Stock counts use the quantity format, the three money columns use yuan, and the average
    // margin column uses the margin format.
    m_model->setFormat(QStringLiteral("kucun"), QueryModel::Format::Quantity);
    for (const char *money : {"jinhuo", "yujixiaoshou", "yujimaoli"})
        m_model->setFormat(QString::fromLatin1(money), QueryModel::Format::Yuan);
    m_model->setFormat(QStringLiteral("maolilv"), QueryModel::Format::Margin);
    Rows t;
    QString error;
    if (!run(m_store, stockTotals(), &t, &error)) {
        Msg::error(this, error);
        return false;
    }
    auto v = [&](const char *name) { return t.value(0, QString::fromLatin1(name)).toDouble(); };
    // The footers come from the first row of stockTotals. The stock count shows one decimal, so
    // fractional stock such as weighed goods still adds up visibly.
    kucunGrid->setFooterText(QStringLiteral("kucun"), formatFixed(v("amountsum"), 1));
    kucunGrid->setFooterText(QStringLiteral("jinhuo"), ReportFormat::yuan(v("costsum")));
    kucunGrid->setFooterText(QStringLiteral("yujixiaoshou"), ReportFormat::yuan(v("pricesum")));
    kucunGrid->setFooterText(QStringLiteral("yujimaoli"), ReportFormat::yuan(v("maolisum")));
    // The margin footer is grouped to two decimals with a percent sign added: a maolilv of 1234.5
    // shows as "1,234.50%".
    kucunGrid->setFooterText(QStringLiteral("maolilv"), ReportFormat::number2(v("maolilv")) + QLatin1Char('%'));
    return true;
}

void StockStatsPage::showLowStockReport()
{
    StatPages::preview(this, [&](PrintedReports::Built *b, QString *error) {
        // The report receives today's date from Clock, the same source the page editors and the
        // print date use.
        return PrintedReports::lowStockReport(m_store, Clock::today(), b, error);
    });
}

// ---- the navigation's factories ----

QWidget *daySummaryPage(const PageContext &ctx, QWidget *parent)
{
    // Each call makes a new page. Through QWidget's parent, the page belongs to parent and is
    // deleted with it.
    return new DayStatsPage(ctx.store, parent);
}

QWidget *monthSummaryPage(const PageContext &ctx, QWidget *parent)
{
    return new RangeStatsPage(ctx.store, parent);
}

QWidget *yearSummaryPage(const PageContext &ctx, QWidget *parent)
{
    return new YearStatsPage(ctx.store, parent);
}

QWidget *stockSummaryPage(const PageContext &ctx, QWidget *parent)
{
    return new StockStatsPage(ctx.store, parent);
}
