#pragma once
// The statistics pages of the back office: the day (ritongjisheet), the range of days
// (yuetongjiSheet), the year (niantongjiSheet) and the stock (kucunSheet). Each runs its
// statistics when shown; the buttons run the rest and open the printed reports in the
// preview. The figures come from ReportFigures, the printouts from PrintedReports.

#include "pages.h"
#include "printedreports.h"

#include <QWidget>

class DataGrid;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QueryModel;
class Store;

namespace StatPages {
// Opens the prepared report in the preview, modally; the hourglass shows while the report
// is prepared. Message of the store on failure.
void preview(QWidget *parent, const std::function<bool(PrintedReports::Built *, QString *)> &build);
}

class DayStatsPage : public QWidget, public PageShowHandler {
    Q_OBJECT
public:
    DayStatsPage(Store &store, QWidget *parent = nullptr);
    void pageShown() override;

    // 开始统计 and 生成详细日报表.
    bool runStatistics();
    void showReport();

    QDateEdit *ritongjidate = nullptr;
    QComboBox *sellerCbx = nullptr;
    QPushButton *ritongjBtn = nullptr;
    QPushButton *ritongjiBtn = nullptr;
    DataGrid *ritongjiGrid = nullptr;

private:
    ReportFigures::Cashier cashier() const;
    Store &m_store;
    QueryModel *m_model = nullptr;
};

class RangeStatsPage : public QWidget, public PageShowHandler {
    Q_OBJECT
public:
    RangeStatsPage(Store &store, QWidget *parent = nullptr);
    void pageShown() override;

    bool runStatistics();
    void showMonthReport();
    void showRankingReport();

    QDateEdit *yue_from = nullptr;
    QDateEdit *yue_to = nullptr;
    QComboBox *ysellerCbx = nullptr;
    QPushButton *yuetongjiBtn = nullptr;
    QPushButton *yuexiangxiBtn = nullptr;
    QPushButton *yuepaihangBtn = nullptr;
    DataGrid *yuetongjigrid = nullptr;

private:
    bool period(ReportFigures::Period *p);
    ReportFigures::Cashier cashier() const;
    Store &m_store;
    QueryModel *m_model = nullptr;
};

class YearStatsPage : public QWidget, public PageShowHandler {
    Q_OBJECT
public:
    YearStatsPage(Store &store, QWidget *parent = nullptr);
    void pageShown() override;

    bool runSummary();
    void showReport();

    QComboBox *yearCbx = nullptr;
    QPushButton *niantongjiBtn = nullptr;
    QPushButton *nianxiaqngxiBtn = nullptr;
    QLabel *ytotal = nullptr;
    QLabel *ygainTotal = nullptr;
    QLabel *lirunlvLbl = nullptr;
    QLabel *saletimesLbl = nullptr;
    QLabel *memLabel = nullptr;

private:
    bool year(int *y);
    void fillYears();
    Store &m_store;
};

class StockStatsPage : public QWidget, public PageShowHandler {
    Q_OBJECT
public:
    StockStatsPage(Store &store, QWidget *parent = nullptr);
    void pageShown() override;

    bool runStatistics();
    void showLowStockReport();

    QPushButton *tongjikucunBtn = nullptr;
    QPushButton *dikucunBtn = nullptr;
    DataGrid *kucunGrid = nullptr;

private:
    Store &m_store;
    QueryModel *m_model = nullptr;
};
