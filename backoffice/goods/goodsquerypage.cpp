/*
 * Builds the goods query page: a search line, a fuzzy-match check box, a result label and a
 * read-only grid over a query model whose columns are the goods list's fields plus a hidden
 * goods_id. A query passes the text, the fuzzy flag, the column list and the page's substring
 * index to GoodsSearch, which fills the model; the page then shows the count and selects the first
 * row. Editing works only after a query without error, from the context menu or a row activation,
 * and reloads the model when the dialog closes.
 */
#include "goodsquerypage.h"

#include "datagrid.h"
#include "goods/goodseditform.h"
#include "goods/goodslistmodel.h"
#include "goodssearch.h"
#include "models.h"
#include "money.h"
#include "msgbox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The query grid shows the goods list's forms: "#0.0" for stock and sold, "￥#0.00" (halves
// away from zero) for the prices.
class GoodsQueryModel : public QueryModel {
public:
    using QueryModel::QueryModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only the display text of the stock, sold and price columns is replaced; every other role
        // and column falls through to QueryModel::data.
        if (role == Qt::DisplayRole && index.isValid()) {
            const QString name = columnName(index.column());
            const QVariant v = rawValue(index.row(), index.column());
            const bool tenths = name == QLatin1String("amount") || name == QLatin1String("sold");
            const bool money = name == QLatin1String("price") || name == QLatin1String("price2")
                               || name == QLatin1String("costprice");
            if ((tenths || money) && (!v.isValid() || v.isNull()))
                return QString();
            if (tenths)
                return formatFixed(v.toDouble(), 1);
            if (money)
                return QString(QStringLiteral("￥") + formatFixed(v.toDouble(), 2));
        }
        return QueryModel::data(index, role);
    }
};

}  // namespace

// goods_id is appended after the visible fields so the search fills it; the grid hides it, and
// editCurrent reads it to open the right goods.
QStringList GoodsQueryPage::columns()
{
    QStringList c;
    for (int i = 0; i < GoodsListModel::ColumnCount; ++i)
        c << GoodsListModel::fieldName(i);
    return c << QStringLiteral("goods_id");
}

GoodsQueryPage::GoodsQueryPage(const PageContext &ctx, QWidget *parent)
    : QWidget(parent), m_store(ctx.store), m_access(ctx.access), m_window(ctx.window)
{
    setObjectName(QStringLiteral("goodsquerysheet"));
    queryEdit = new QLineEdit(this);
    queryBtn = new QPushButton(QStringLiteral("查询"), this);
    queryBtn->setAutoDefault(false);
    mohuChk = new QCheckBox(QStringLiteral("模糊查询"), this);
    mohuChk->setChecked(true);
    tipLbl = new QLabel(this);

    goodsQuery = new GoodsQueryModel(m_store, this);
    for (int i = 0; i < GoodsListModel::ColumnCount; ++i)
        goodsQuery->setHeader(GoodsListModel::fieldName(i), GoodsListModel::title(i));
    for (const char *f : {"price", "price2", "costprice"})
        goodsQuery->setFormat(QString::fromLatin1(f), QueryModel::Format::Yuan);
    goodsQuery->setFormat(QStringLiteral("amount"), QueryModel::Format::Quantity);
    goodsQuery->setFormat(QStringLiteral("sold"), QueryModel::Format::Quantity);
    goodsQuery->setFormat(QStringLiteral("ifdis"), QueryModel::Format::Flag);
    goodsQuery->setFormat(QStringLiteral("ifaddup"), QueryModel::Format::Flag);
    goodsqeyGrid = new DataGrid(this);
    goodsqeyGrid->setModel(goodsQuery);
    goodsqeyGrid->setColumnHidden(QStringLiteral("goods_id"));
    // Users who may not see cost prices get the cost column hidden, although the query still loads
    // it.
    if (!m_access.seesCostPrices())
        goodsqeyGrid->setColumnHidden(QStringLiteral("costprice"));
    QTableView *view = goodsqeyGrid->view();
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    QPalette pal = view->palette();
    pal.setColor(QPalette::Highlight, QColor(0xF7, 0xA2, 0x7E));
    pal.setColor(QPalette::HighlightedText, Qt::black);
    // The inactive group gets the same colours so the current row stays marked when the grid loses
    // focus, for example while the context menu is open.
    pal.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0xF7, 0xA2, 0x7E));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    view->setPalette(pal);

    queryMenu = new QMenu(this);
    editGoodsAct = queryMenu->addAction(QStringLiteral("编辑商品"));
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The edit action's state is worked out each time the menu opens: it needs a finished query,
    // at least one row and the right to open the goods editor.
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint &pos) {
        editGoodsAct->setEnabled(m_queried && goodsQuery->rowCount() > 0 && m_access.mayOpenGoodsEditor());
        queryMenu->exec(view->viewport()->mapToGlobal(pos));
    });
    connect(editGoodsAct, &QAction::triggered, this, &GoodsQueryPage::editCurrent);
    connect(goodsqeyGrid, &DataGrid::rowActivated, this, &GoodsQueryPage::editCurrent);
    connect(queryBtn, &QPushButton::clicked, this, &GoodsQueryPage::query);
    connect(queryEdit, &QLineEdit::returnPressed, this, &GoodsQueryPage::query);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("商品编号/条形码/货号/名称："), this));
    top->addWidget(queryEdit, 1);
    top->addWidget(queryBtn);
    top->addWidget(mohuChk);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(tipLbl);
    lay->addWidget(goodsqeyGrid, 1);
}

void GoodsQueryPage::pageShown()
{
    queryEdit->setFocus();
}

void GoodsQueryPage::query()
{
    if (queryEdit->text().isEmpty())
        return;
    bool searched = false;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    GoodsSearch::run(*goodsQuery, queryEdit->text(), mohuChk->isChecked(), &searched, &error, columns(), &m_index);
    QApplication::restoreOverrideCursor();
    // When searched stays false the page returns without touching m_queried, the label or the
    // selection.
    if (!searched)
        return;
    if (!error.isEmpty()) {
        Msg::error(this, error);
        return;
    }
    // Set only after a query without error; editCurrent and the context menu stay inert until
    // then.
    m_queried = true;
    tipLbl->setText(GoodsSearch::resultText(goodsQuery->rowCount()));
    if (goodsQuery->rowCount() > 0)
        goodsqeyGrid->setCurrentRow(0);
}

void GoodsQueryPage::editCurrent()
{
    const int row = goodsqeyGrid->currentRow();
    // An activation before any query, an empty result or a user without editor rights each returns
    // quietly.
    if (!m_queried || row < 0 || goodsQuery->rowCount() == 0 || !m_access.mayOpenGoodsEditor())
        return;
    TgoodsEditForm form(m_store, m_window ? m_window : this);
    form.goods_id = goodsQuery->rawValue(row, QStringLiteral("goods_id")).toString();
    form.exec();
    // The dialog may have changed or removed the goods, so the result is reloaded whatever the
    // dialog returned; the old row is then clamped: row 5 with 3 rows left becomes row 2, and an
    // empty result gives -1.
    goodsQuery->reload();
    goodsqeyGrid->setCurrentRow(qMin(row, goodsQuery->rowCount() - 1));
}

QWidget *goodsQueryPage(const PageContext &ctx, QWidget *parent)
{
    return new GoodsQueryPage(ctx, parent);
}
