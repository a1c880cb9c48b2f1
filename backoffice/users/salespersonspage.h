#pragma once
// "销售导购": the salespersons, their running totals and their sales in a chosen month.
// The code label tells the mode: "请输入代码：" adds, "代码：" changes the chosen row.

#include "pages.h"

#include <QWidget>

class DataGrid;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QueryModel;

class SalespersonsPage : public QWidget, public PageShowHandler {
    Q_OBJECT
public:
    SalespersonsPage(const PageContext &ctx, QWidget *parent = nullptr);
    void pageShown() override;

    void rowClicked(int row);
    void addClick();     // "增加销售员"
    void saveClick();    // "保存"
    void deleteClick();  // "删除"
    bool isAdding() const;

    QDateEdit *salesMonth = nullptr;
    DataGrid *DBGridEh6 = nullptr;
    QLabel *salesNoLbl = nullptr;
    QLineEdit *salesNoEdit = nullptr;
    QLineEdit *SalesNameEdit = nullptr;
    QPushButton *saveBtn = nullptr;
    QPushButton *addBtn = nullptr;
    QPushButton *deleteBtn = nullptr;

private:
    void reload(qint64 selectId);
    qint64 currentId() const;

    PageContext m_ctx;
    QueryModel *m_model = nullptr;
};
