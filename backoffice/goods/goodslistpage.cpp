/*
 * Builds the goods browsing page: a DataGrid over a GoodsListModel loaded on demand, a toolbar, a
 * "更多" menu that is also the grid's context menu, and two combo boxes for the category and stock
 * filters. Page slots call GoodsCatalog and StockChange against the shared Store, reload the
 * model, and then use reselect to put the cursor back on the same goods item. Edit mode is
 * switched on the model and the view together. The constructor sets no filter, so the list stays
 * empty until pageShown runs applyFilter.
 */
#include "goodslistpage.h"

#include "datagrid.h"
#include "export/exportcommand.h"
#include "export/listexport.h"
#include "goods/goodseditform.h"
#include "goods/stockchange.h"
#include "msgbox.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

GoodsListPage::GoodsListPage(const PageContext &ctx, QWidget *parent)
    : QWidget(parent), m_store(ctx.store), m_access(ctx.access), m_window(ctx.window)
{
    setObjectName(QStringLiteral("Goodsbrwsheet"));
    // OnDemand keeps only the ids plus pages of rows, so a large catalogue is not read in full
    // before the first paint.
    goodstbl = new GoodsListModel(m_store, GoodsListModel::Loading::OnDemand, this);
    goodsDBGrid = new DataGrid(this);
    goodsDBGrid->setModel(goodstbl);
    goodsDBGrid->setTitle(QStringLiteral("商品浏览"));
    goodsDBGrid->setProperty("printLandscape", true);  // the goods list prints landscape
    QTableView *view = goodsDBGrid->view();
    // The view starts locked, with no edit triggers and whole rows selected; setEditMode switches
    // both.
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->setVisible(true);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The selected row: black text on a warm orange.
    QPalette pal = view->palette();
    pal.setColor(QPalette::Highlight, QColor(0xF7, 0xA2, 0x7E));
    pal.setColor(QPalette::HighlightedText, Qt::black);
    // The inactive group gets the same colours, so the selected row keeps its look when focus
    // leaves the grid.
    pal.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0xF7, 0xA2, 0x7E));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    view->setPalette(pal);
    // The grid names the columns of this model by their titles.
    if (!m_access.seesCostPrices())
        goodsDBGrid->setColumnHidden(GoodsListModel::title(GoodsListModel::CostPrice));
    goodsDBGrid->setColumnWidth(GoodsListModel::title(GoodsListModel::Name), 200);

    printBtn = new QPushButton(QStringLiteral("打印"), this);
    excelBtn = new QPushButton(QStringLiteral("导出Excel"), this);
    editModeBtn = new QToolButton(this);
    editModeBtn->setText(QStringLiteral("锁定"));
    editModeBtn->setToolTip(QStringLiteral("表格读写状态切换"));
    editModeBtn->setPopupMode(QToolButton::InstantPopup);
    auto *modeMenu = new QMenu(editModeBtn);
    editModeAct = modeMenu->addAction(QStringLiteral("编辑模式"));
    lockModeAct = modeMenu->addAction(QStringLiteral("锁定模式"));
    editModeBtn->setMenu(modeMenu);

    // This one menu serves both the 更多 button and the right-click menu of the view.
    pandianMenu = new QMenu(this);
    refreshAct = pandianMenu->addAction(QStringLiteral("刷新"));
    editModeMenuAct = pandianMenu->addAction(QStringLiteral("编辑模式"));
    editModeMenuAct->setCheckable(true);
    pandianMenu->addSeparator();
    editRecordAct = pandianMenu->addAction(QStringLiteral("编辑记录"));
    deleteRecordAct = pandianMenu->addAction(QStringLiteral("删除记录"));
    pandianMenu->addSeparator();
    excelAct = pandianMenu->addAction(QStringLiteral("导出Excel"));
    pandian = pandianMenu->addAction(QStringLiteral("库存清零"));
    pandian->setObjectName(QStringLiteral("pandian"));
    moreBtn = new QToolButton(this);
    moreBtn->setText(QStringLiteral("更多"));
    moreBtn->setPopupMode(QToolButton::InstantPopup);
    moreBtn->setMenu(pandianMenu);

    firstBtn = new QPushButton(QStringLiteral("第一条"), this);
    lastBtn = new QPushButton(QStringLiteral("最后一条"), this);
    deleteBtn = new QPushButton(QStringLiteral("删除"), this);
    saveBtn = new QPushButton(QStringLiteral("保存"), this);
    cancelBtn = new QPushButton(QStringLiteral("取消"), this);

    typeCbx = new QComboBox(this);
    typeCbx->setMinimumContentsLength(8);
    kucunCbx = new QComboBox(this);
    // applyFilter compares the chosen text with lowStock(), so these items must keep exactly these
    // texts.
    kucunCbx->addItems({GoodsCatalog::allStock(), GoodsCatalog::lowStock()});

    auto *bar = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{printBtn, excelBtn, editModeBtn, moreBtn, firstBtn, lastBtn,
                                                       deleteBtn, saveBtn, cancelBtn})
        bar->addWidget(w);
    bar->addSpacing(16);
    bar->addWidget(new QLabel(QStringLiteral("类别："), this));
    bar->addWidget(typeCbx);
    bar->addWidget(new QLabel(QStringLiteral("库存："), this));
    bar->addWidget(kucunCbx);
    bar->addStretch();
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(bar);
    lay->addWidget(goodsDBGrid, 1);

    // Without full rights: no edit mode, export, editing, deleting or zeroing.
    const bool full = m_access.mayEditGoodsList();
    for (QAction *a : {editModeMenuAct, editRecordAct, deleteRecordAct, excelAct, pandian})
        a->setEnabled(full);
    editModeBtn->setEnabled(full);
    excelBtn->setEnabled(full);

    // activated fires only on a user choice, not when items are changed from code, so pageShown
    // calls applyFilter itself.
    connect(typeCbx, &QComboBox::activated, this, &GoodsListPage::applyFilter);
    connect(kucunCbx, &QComboBox::activated, this, &GoodsListPage::applyFilter);
    connect(printBtn, &QPushButton::clicked, goodsDBGrid, &DataGrid::printPreview);
    connect(excelBtn, &QPushButton::clicked, this, &GoodsListPage::exportList);
    connect(excelAct, &QAction::triggered, this, &GoodsListPage::exportList);
    connect(editModeAct, &QAction::triggered, this, [this] { setEditMode(true); });
    connect(lockModeAct, &QAction::triggered, this, [this] { setEditMode(false); });
    // The checkable menu item passes its new checked state, so it can switch the mode either way.
    connect(editModeMenuAct, &QAction::triggered, this, [this](bool on) { setEditMode(on); });
    connect(refreshAct, &QAction::triggered, this, &GoodsListPage::refresh);
    connect(editRecordAct, &QAction::triggered, this, &GoodsListPage::editCurrent);
    connect(deleteRecordAct, &QAction::triggered, this, &GoodsListPage::deleteCurrent);
    connect(pandian, &QAction::triggered, this, &GoodsListPage::zeroStock);
    connect(pandianMenu, &QMenu::aboutToShow, this, &GoodsListPage::menuAboutToShow);
    connect(firstBtn, &QPushButton::clicked, this, [this] { goodsDBGrid->setCurrentRow(0); });
    connect(lastBtn, &QPushButton::clicked, this, [this] { goodsDBGrid->setCurrentRow(goodstbl->rowCount() - 1); });
    connect(deleteBtn, &QPushButton::clicked, this, &GoodsListPage::deleteCurrent);
    connect(saveBtn, &QPushButton::clicked, this, &GoodsListPage::saveEdits);
    connect(cancelBtn, &QPushButton::clicked, this, &GoodsListPage::cancelEdits);
    // Activating a row opens the editor only when the grid is locked; in edit mode the same
    // gesture edits the cell.
    connect(goodsDBGrid, &DataGrid::rowActivated, this, [this] {
        if (!goodstbl->editMode())
            editCurrent();
    });
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The request's position is in viewport coordinates, so it is mapped from the viewport and not
    // from the view.
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint &pos) { pandianMenu->exec(view->viewport()->mapToGlobal(pos)); });
}

void GoodsListPage::pageShown()
{
    // Read before filtering, because filterFor takes the model's lowWarning() as the low-stock
    // threshold.
    goodstbl->setLowWarning(GoodsCatalog::lowWarning(m_store));
    const QString chosen = typeCbx->currentText();
    QString error;
    const QStringList items = GoodsCatalog::classFilterItems(m_store, &error);
    // The items are rebuilt on every show, so categories added elsewhere appear, and the choice
    // goes back to the first item.
    typeCbx->clear();
    typeCbx->addItems(items);
    typeCbx->setCurrentIndex(0);
    Q_UNUSED(chosen);
    applyFilter();
    // Any error from reading the categories is shown after the list has loaded with whatever items
    // came back.
    if (!error.isEmpty())
        Msg::error(this, error);
    goodsDBGrid->setFocus();
}

void GoodsListPage::applyFilter()
{
    // The id is taken before the reload replaces the rows, so the same goods item can be found
    // again afterwards.
    const qint64 id = goodstbl->goodsId(goodsDBGrid->currentRow());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = goodstbl->setFilter(GoodsCatalog::filterFor(
        typeCbx->currentText(), kucunCbx->currentText() == GoodsCatalog::lowStock(), goodstbl->lowWarning()));
    QApplication::restoreOverrideCursor();
    if (!ok)
        Msg::error(this, goodstbl->lastError());
    // If the item is no longer in the filtered list, the cursor goes to the first row.
    reselect(id, 0);
}

void GoodsListPage::reselect(qint64 goodsId, int fallbackRow)
{
    // On an empty list nothing is selected; qBound would otherwise get an upper bound of -1.
    if (goodstbl->rowCount() == 0)
        return;
    // An id of 0 or less skips the lookup. Example: fallbackRow 10 with 8 rows shown selects row
    // 7.
    int row = goodsId > 0 ? goodstbl->rowOfGoods(goodsId) : -1;
    if (row < 0)
        row = qBound(0, fallbackRow, goodstbl->rowCount() - 1);
    goodsDBGrid->setCurrentRow(row);
}

void GoodsListPage::refresh()
{
    // The row is the fallback, so if the item disappears the cursor stays near the same position.
    const int row = goodsDBGrid->currentRow();
    const qint64 id = goodstbl->goodsId(row);
    goodstbl->setLowWarning(GoodsCatalog::lowWarning(m_store));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The model drops held edits here, so any unsaved cell changes are lost on a refresh.
    const bool ok = goodstbl->refresh();
    QApplication::restoreOverrideCursor();
    if (!ok)
        Msg::error(this, goodstbl->lastError());
    reselect(id, row);
}

void GoodsListPage::setEditMode(bool on)
{
    // Turning the mode off is always allowed; turning it on is checked here, because the lock
    // button's own actions are never disabled.
    if (on && !m_access.mayEditGoodsList())
        return;
    goodstbl->setEditMode(on);
    QTableView *view = goodsDBGrid->view();
    // In edit mode single cells are selected, and typing any key starts an editor on the current
    // cell.
    view->setSelectionBehavior(on ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    view->setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                   | QAbstractItemView::AnyKeyPressed
                             : QAbstractItemView::NoEditTriggers);
    editModeBtn->setText(on ? QStringLiteral("编辑") : QStringLiteral("锁定"));
    // This keeps the checkable menu item in step when the mode was changed from the button.
    editModeMenuAct->setChecked(on);
}

bool GoodsListPage::saveEdits()
{
    // An open cell editor hands its text over first.
    goodsDBGrid->view()->setFocus();
    // submitAll writes every held edit in one transaction and then reads the list again.
    if (goodstbl->submitAll()) {
        return true;
    }
    Msg::error(this, goodstbl->lastError());
    return false;
}

void GoodsListPage::cancelEdits()
{
    // An open cell editor is sent Escape so its delegate closes it without committing, which keeps
    // its text from reaching the model after revertAll.
    QWidget *w = QApplication::focusWidget();
    if (w && goodsDBGrid->view()->isAncestorOf(w) && w != goodsDBGrid->view()) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &esc);
    }
    goodstbl->revertAll();
}

void GoodsListPage::menuAboutToShow()
{
    // These are recomputed on each opening, because the row count changes with the filter and the
    // mode can change from the button.
    const bool any = goodstbl->rowCount() > 0;
    const bool full = m_access.mayEditGoodsList();
    editRecordAct->setEnabled(full && any);
    deleteRecordAct->setEnabled(full && any);
    editModeMenuAct->setChecked(goodstbl->editMode());
}

void GoodsListPage::deleteCurrent()
{
    const int row = goodsDBGrid->currentRow();
    // With no current row there is nothing to delete.
    if (row < 0)
        return;
    if (!m_access.mayDeleteGoods(this))
        return;
    if (!Msg::question(this, GoodsCatalog::deleteQuestion()))
        return;
    const GoodsCatalog::RemoveResult r = GoodsCatalog::removeOrRetire(m_store, goodstbl->goodsId(row), true);
    // Any other outcome counts as success and leads to a reload.
    if (r.outcome == GoodsCatalog::RemoveOutcome::Failed || r.outcome == GoodsCatalog::RemoveOutcome::Refused) {
        Msg::error(this, r.message);
        return;
    }
    refresh();
    // Selection goes to the row that took the deleted item's place. Example: deleting row 5 when
    // it is the last of 6 rows leaves 5 rows, and the cursor lands on row 4.
    reselect(-1, row);
}

void GoodsListPage::editCurrent()
{
    const int row = goodsDBGrid->currentRow();
    if (row < 0 || !m_access.mayOpenGoodsEditor())
        return;
    // The window is preferred as the dialog's parent; the page itself is used when the context has
    // none.
    TgoodsEditForm form(m_store, m_window ? m_window : this);
    // The form takes the goods id as a decimal string.
    form.goods_id = QString::number(goodstbl->goodsId(row));
    form.exec();
    // The list is reloaded whatever the dialog's result, and refresh puts the cursor back on the
    // edited item by its id.
    refresh();
}

void GoodsListPage::zeroStock()
{
    // The rights are checked again here, since this slot can be reached by any connection and not
    // only through the disabled action.
    if (!m_access.mayEditGoodsList())
        return;
    if (!Msg::question(this, StockChange::zeroQuestion()))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool ok = StockChange::zeroAllStock(m_store, &error);
    QApplication::restoreOverrideCursor();
    if (!ok)
        Msg::error(this, error);
    // The list is reloaded even after a failure, so the grid shows whatever stock the store now
    // holds.
    refresh();
}

bool GoodsListPage::exportList()
{
    if (!m_access.mayEditGoodsList())
        return false;
    // The list stays where it is: the export reads the rows without moving the grid.
    GoodsExportData data(m_store, *goodstbl);
    // The export's result is passed on to the caller.
    return ExportCommand::run(this, data);
}

// Factory that builds the page from the shared page context.
QWidget *goodsListPage(const PageContext &ctx, QWidget *parent)
{
    return new GoodsListPage(ctx, parent);
}
