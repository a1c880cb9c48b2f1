#pragma once
// Page "会员浏览" (memberSheet): the member list with footers, search, sorting, the
// read/write toggle with its navigator, and the purchase history.

#include "pages.h"

#include <QWidget>

class DataGrid;
class QLineEdit;
class QPushButton;
class Store;
class TableModel;

class MemberPage : public QWidget, public PageShowHandler {
    Q_OBJECT
public:
    explicit MemberPage(Store &store, QWidget *parent = nullptr);
    ~MemberPage() override;

    void open();                 // opens the member list when it is closed
    void pageShown() override { open(); }
    void search();               // "搜索" / Enter in memqryEdit
    void refreshList();          // "刷新"
    bool exportList();           // "导出Excel": the list as shown into a spreadsheet file
    void setEditable(bool on);   // the read/write toggle
    bool isEditable() const { return m_editable; }
    void titleClick(int section);
    void showHistory();          // "购买记录" / double click
    void deleteMember();
    void saveEdits();
    void cancelEdits();

    DataGrid *memberGrid = nullptr;
    TableModel *model = nullptr;
    QLineEdit *memqryEdit = nullptr;
    QPushButton *editBtn = nullptr;
    QPushButton *excelBtn = nullptr;
    QPushButton *refreshBtn = nullptr;
    QPushButton *historyBtn = nullptr;
    QPushButton *searchBtn = nullptr;
    QPushButton *firstBtn = nullptr;
    QPushButton *lastBtn = nullptr;
    QPushButton *deleteBtn = nullptr;
    QPushButton *postBtn = nullptr;
    QPushButton *cancelBtn = nullptr;

private:
    void applyColumnOrder();
    Store &m_store;
    bool m_opened = false;
    bool m_editable = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
