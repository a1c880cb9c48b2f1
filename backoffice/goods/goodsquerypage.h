#pragma once
// "商品查询": current goods by barcode, then article number, then name, exactly or by
// part; "编辑商品" opens the goods edit dialog for users with full rights.

#include "access.h"
#include "goodssearch.h"
#include "pages.h"

#include <QWidget>

class DataGrid;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QueryModel;

class GoodsQueryPage : public QWidget, public PageShowHandler {
    Q_OBJECT
public:
    GoodsQueryPage(const PageContext &ctx, QWidget *parent = nullptr);

    void pageShown() override;
    // "查询" or Enter in queryEdit; nothing happens for an empty text.
    void query();
    // "编辑商品" or a double click.
    void editCurrent();

    // The stored columns the grid shows, in order.
    static QStringList columns();

    QLineEdit *queryEdit = nullptr;
    QPushButton *queryBtn = nullptr;
    QCheckBox *mohuChk = nullptr;
    QLabel *tipLbl = nullptr;
    DataGrid *goodsqeyGrid = nullptr;
    QueryModel *goodsQuery = nullptr;
    QMenu *queryMenu = nullptr;
    QAction *editGoodsAct = nullptr;

private:
    Store &m_store;
    Access m_access;
    QWidget *m_window = nullptr;
    bool m_queried = false;
    GoodsSearch::SubstringIndex m_index{m_store};
};

