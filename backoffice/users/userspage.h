#pragma once
// "系统用户": the accounts that log in through the launcher, their passwords and levels.

#include "pages.h"

#include <QWidget>

class DataGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QueryModel;

class UsersPage : public QWidget, public PageShowHandler {
    Q_OBJECT
public:
    UsersPage(const PageContext &ctx, QWidget *parent = nullptr);
    void pageShown() override;

    // The buttons' work, callable without clicks.
    void rowClicked(int row);
    void addClick();     // "增加收银员"
    void saveClick();    // "保存"
    void deleteClick();  // "删除"
    bool isAdding() const { return m_adding; }

    DataGrid *sellerGrid = nullptr;
    QLabel *sellerLbl = nullptr;
    QLineEdit *sellerEdit = nullptr;
    QLineEdit *passEdit = nullptr;
    QLineEdit *pass2Edit = nullptr;
    QComboBox *adminCbx = nullptr;
    QPushButton *saveBtn = nullptr;
    QPushButton *addBtn = nullptr;
    QPushButton *deleteBtn = nullptr;

private:
    void reload(qint64 selectRowid);
    qint64 currentRowid() const;

    PageContext m_ctx;
    QueryModel *m_model = nullptr;
    bool m_adding = false;
};
