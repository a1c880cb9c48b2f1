#pragma once
// "商品浏览": the goods list with its class and stock filters, title sorting, the edit
// mode whose changes wait for the navigator's save, delete-or-retire, the list menu and
// the stock take's "库存清零".

#include "access.h"
#include "goods/goodslistmodel.h"
#include "pages.h"

#include <QWidget>

class DataGrid;
class QAction;
class QComboBox;
class QMenu;
class QPushButton;
class QToolButton;

class GoodsListPage : public QWidget, public PageShowHandler {
    Q_OBJECT
public:
    GoodsListPage(const PageContext &ctx, QWidget *parent = nullptr);

    void pageShown() override;
    // Recomputes the list's filter from the two drop-downs.
    void applyFilter();
    // "刷新"
    void refresh();
    // "编辑模式" / "锁定模式"
    void setEditMode(bool on);
    // "删除记录" and the navigator's delete: asks, then deletes or retires the current goods.
    void deleteCurrent();
    // "编辑记录" and a double click: the goods edit dialog (full rights only).
    void editCurrent();
    // "库存清零"
    void zeroStock();
    // "导出Excel": the list as shown (its filter, order and held edits) into a spreadsheet file.
    bool exportList();
    // Navigator save and cancel of the held edits.
    bool saveEdits();
    void cancelEdits();

    GoodsListModel *model() const { return goodstbl; }

    GoodsListModel *goodstbl = nullptr;
    DataGrid *goodsDBGrid = nullptr;
    QComboBox *typeCbx = nullptr;
    QComboBox *kucunCbx = nullptr;
    QPushButton *printBtn = nullptr;
    QPushButton *excelBtn = nullptr;
    QToolButton *editModeBtn = nullptr;
    QAction *editModeAct = nullptr;   // "编辑模式" in the edit-mode button's menu
    QAction *lockModeAct = nullptr;   // "锁定模式"
    QToolButton *moreBtn = nullptr;
    QMenu *pandianMenu = nullptr;
    QAction *refreshAct = nullptr;
    QAction *editModeMenuAct = nullptr;  // the list menu's tick
    QAction *editRecordAct = nullptr;
    QAction *deleteRecordAct = nullptr;
    QAction *excelAct = nullptr;
    QAction *pandian = nullptr;          // "库存清零"
    QPushButton *firstBtn = nullptr;
    QPushButton *lastBtn = nullptr;
    QPushButton *deleteBtn = nullptr;
    QPushButton *saveBtn = nullptr;
    QPushButton *cancelBtn = nullptr;

private:
    void menuAboutToShow();
    void reselect(qint64 goodsId, int fallbackRow);

    Store &m_store;
    Access m_access;
    QWidget *m_window = nullptr;
};

