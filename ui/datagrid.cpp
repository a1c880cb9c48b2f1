/*
 * Wraps a single-row-selection QTableView with a bold totals footer, a find bar and printing, for
 * the program's list pages. Column settings (caption, width, hidden) are kept by lower-cased
 * column name in m_columns, so they can be set before a model exists and are applied again after
 * each model reset or column change. Footer items are also kept by name; model signals only mark
 * them dirty, and GridFooter's painting recomputes them by column number when it asks for their
 * text. An event filter on the view and on the find field takes Find, Find Next, Enter and Escape
 * before dialogs or window shortcuts can. Printing and preview turn the visible columns, in their
 * visual order, into GridPrintout pages.
 */
#include "datagrid.h"

#include "gridprintout.h"
#include "money.h"
#include "reportpreview.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
// A flag column: a check state and no text (QueryModel::Format::Flag).
bool isFlagCell(const QModelIndex &index)
{
    // Both conditions are needed: a cell that has a check state and also text is painted and
    // edited the normal way.
    return index.data(Qt::CheckStateRole).isValid() && index.data(Qt::DisplayRole).toString().isEmpty();
}

// Keypad Enter counts, but Enter with Shift, Ctrl or Alt does not, so those combinations stay free
// for other uses.
bool isEnterKey(const QKeyEvent *k)
{
    return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
        && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Flag columns show a centred check box, as a shop's grids always did.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The indicator's size comes from the style and is centred in the cell. paint and editorEvent
    // both use this rectangle, so a click lands where the box is drawn.
    static QRect checkRect(const QStyleOptionViewItem &option)
    {
        const QWidget *w = option.widget;
        const QStyle *s = w ? w->style() : QApplication::style();
        const QSize size(s->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w),
                         s->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, w));
        return QStyle::alignedRect(option.direction, Qt::AlignCenter, size, option.rect);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!isFlagCell(index)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The cell's background and selection are drawn first without the indicator or text, and
        // then the check box is drawn alone at the centre.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const bool checked = opt.checkState == Qt::Checked;
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        opt.text.clear();
        const QWidget *w = opt.widget;
        QStyle *s = w ? w->style() : QApplication::style();
        s->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        QStyleOptionViewItem check = opt;
        check.rect = checkRect(opt);
        // The focus and tri-state bits are cleared before On or Off is set, so a partially checked
        // cell is drawn as unchecked.
        check.state &= ~(QStyle::State_HasFocus | QStyle::State_NoChange | QStyle::State_On | QStyle::State_Off);
        check.state |= checked ? QStyle::State_On : QStyle::State_Off;
        s->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, w);
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        if (!isFlagCell(index))
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        const Qt::ItemFlags f = model->flags(index);
        // A flag cell that is not checkable, or is disabled, swallows no event and changes
        // nothing.
        if (!(f & Qt::ItemIsUserCheckable) || !(f & Qt::ItemIsEnabled))
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            const auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() != Qt::LeftButton || !checkRect(option).contains(me->position().toPoint()))
                return false;
            // A press or a double click inside the box is consumed so the view does not act on it.
            // Only the release toggles, so one click gives one toggle.
            if (event->type() != QEvent::MouseButtonRelease)
                return true;
            break;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key != Qt::Key_Space && key != Qt::Key_Select)
                return false;
            break;
        }
        default:
            return false;
        }
        // Any state other than Checked becomes Checked, and Checked becomes Unchecked. The model's
        // setData result is what reports whether the toggle took.
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
};
}  // namespace

// The footer row, painted under the columns of the view so it follows their widths,
// order and the horizontal scroll.
class GridFooter : public QWidget {
public:
    explicit GridFooter(DataGrid *grid) : QWidget(grid), m_grid(grid)
    {
        QFont f = font();
        f.setBold(true);
        setFont(f);
        // The footer is one line of the bold font plus 8 pixels, the same padding as the view's
        // rows.
        setFixedHeight(QFontMetrics(f).height() + 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        p.setPen(palette().mid().color());
        p.drawLine(0, 0, width(), 0);
        const QTableView *v = m_grid->m_view;
        const QHeaderView *h = v->horizontalHeader();
        // The offset is the frame plus the vertical header, when shown, so footer cells line up
        // with the columns. The clip keeps columns scrolled out of the viewport from drawing past
        // it.
        const int left = v->frameWidth() + (v->verticalHeader()->isVisible() ? v->verticalHeader()->width() : 0);
        p.setClipRect(QRect(left, 0, v->viewport()->width(), height()));
        for (int c : m_grid->visibleColumns()) {
            // sectionViewportPosition already includes the horizontal scroll and any moved
            // sections.
            const int x = left + h->sectionViewportPosition(c);
            const int w = h->sectionSize(c);
            p.setPen(palette().mid().color());
            p.drawLine(x + w - 1, 3, x + w - 1, height() - 3);
            // footerText runs recomputeFooter, so m_footerAlign, read a few lines below, is filled
            // only after this call.
            const QString text = m_grid->footerText(c);
            if (text.isEmpty())
                continue;
            // 4 pixels of padding on each side. Text that is too wide is elided at the right
            // instead of overflowing into the next cell.
            const QRect r(x + 4, 0, w - 8, height());
            p.setPen(palette().buttonText().color());
            p.drawText(r, int(m_grid->m_footerAlign.value(c, Qt::AlignLeft) | Qt::AlignVCenter),
                       fontMetrics().elidedText(text, Qt::ElideRight, r.width()));
        }
    }

private:
    DataGrid *m_grid;
};

DataGrid::DataGrid(QWidget *parent) : QWidget(parent)
{
    m_view = new QTableView(this);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setAlternatingRowColors(true);
    m_view->setWordWrap(false);
    // Tab leaves the grid for the next field; arrows move inside it.
    m_view->setTabKeyNavigation(false);
    // Double click activates the row; F2 or typing edits an editable cell.
    m_view->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_view->setItemDelegate(new GridDelegate(m_view));
    m_view->verticalHeader()->hide();
    // Row height is one font line plus 8 pixels, matching the footer.
    m_view->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    QHeaderView *h = m_view->horizontalHeader();
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(true);
    // Section -1 shows no sort indicator until the user clicks a header.
    h->setSortIndicator(-1, Qt::AscendingOrder);
    h->setHighlightSections(false);
    // The filter lets the grid take its keys before the view or any shortcut sees them (see
    // eventFilter).
    m_view->installEventFilter(this);
    setFocusProxy(m_view);

    m_footer = new GridFooter(this);
    m_footer->hide();

    m_findBar = new QWidget(this);
    auto *fl = new QHBoxLayout(m_findBar);
    fl->setContentsMargins(4, 2, 4, 2);
    fl->addWidget(new QLabel(QStringLiteral("查找："), m_findBar));
    m_findEdit = new QLineEdit(m_findBar);
    m_findEdit->setPlaceholderText(QStringLiteral("回车查找下一个，Esc 关闭"));
    m_findEdit->installEventFilter(this);
    fl->addWidget(m_findEdit, 1);
    auto *next = new QToolButton(m_findBar);
    next->setText(QStringLiteral("下一个"));
    next->setFocusPolicy(Qt::NoFocus);
    fl->addWidget(next);
    m_findStatus = new QLabel(m_findBar);
    fl->addWidget(m_findStatus);
    auto *close = new QToolButton(m_findBar);
    close->setText(QStringLiteral("关闭"));
    close->setFocusPolicy(Qt::NoFocus);
    fl->addWidget(close);
    m_findBar->hide();
    // The button searches from the row after the current one.
    connect(next, &QToolButton::clicked, this, [this] { find(m_findEdit->text(), false); });
    connect(close, &QToolButton::clicked, this, &DataGrid::hideFindBar);
    // Typing searches from the current row included, so while the text grows a match on that row
    // stays put. Clearing the text only clears the status.
    connect(m_findEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text.isEmpty())
            m_findStatus->clear();
        else
            find(text, true);
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);
    layout->addWidget(m_findBar);

    connect(h, &QHeaderView::sectionClicked, this, &DataGrid::headerClicked);
    const auto repaintFooter = [this] { m_footer->update(); };
    // m_resetting keeps resizes done by the view during setModel or a reset from being stored as
    // the user's width. A stored width is applied again by applyColumns after the next reload.
    connect(h, &QHeaderView::sectionResized, this, [this](int logical, int, int newSize) {
        // Widths the user drags survive reloads.
        if (!m_resetting && newSize > 0 && m_model) {
            const QString name = nameOf(logical).toLower();
            if (!name.isEmpty())
                m_columns[name].width = newSize;
        }
        m_footer->update();
    });
    connect(h, &QHeaderView::sectionMoved, this, repaintFooter);
    connect(h, &QHeaderView::geometriesChanged, this, repaintFooter);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaintFooter);
    connect(m_view, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        // A double click on a check box is two clicks on it, not a choice of the row.
        if (index.isValid() && !(index.flags() & Qt::ItemIsUserCheckable))
            emit rowActivated(index.row());
    });
}

// disconnect(this) removes only the connections made to this grid, not the widgets' own internal
// ones.
DataGrid::~DataGrid()
{
    // Tearing the widgets down resizes and hides them; their signals must no longer
    // reach a grid that is half destroyed.
    m_view->horizontalHeader()->disconnect(this);
    m_view->horizontalScrollBar()->disconnect(this);
    m_view->disconnect(this);
}

// The old model's connections are dropped first, so a model that was replaced can no longer
// repaint or reset this grid.
void DataGrid::setModel(QAbstractItemModel *model)
{
    for (const auto &c : std::as_const(m_modelConnections))
        disconnect(c);
    m_modelConnections.clear();
    m_model = model;
    m_resetting = true;
    // m_resetting stays true while the view takes the model, so the resizes this causes are not
    // stored as user widths.
    m_view->setModel(model);
    m_resetting = false;
    // Sorting is forgotten with the model. The next header click sorts ascending.
    m_sortColumn = -1;
    m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    if (model) {
        // Adding or removing columns goes through the full reset path, so column settings reach
        // the new columns. Row and data changes only mark the footer dirty.
        m_modelConnections << connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &DataGrid::modelAboutToReset)
                           << connect(model, &QAbstractItemModel::modelReset, this, &DataGrid::modelWasReset)
                           << connect(model, &QAbstractItemModel::dataChanged, this, &DataGrid::footerChanged)
                           << connect(model, &QAbstractItemModel::rowsInserted, this, &DataGrid::footerChanged)
                           << connect(model, &QAbstractItemModel::rowsRemoved, this, &DataGrid::footerChanged)
                           << connect(model, &QAbstractItemModel::layoutChanged, this, &DataGrid::footerChanged)
                           << connect(model, &QAbstractItemModel::columnsInserted, this, &DataGrid::modelWasReset)
                           << connect(model, &QAbstractItemModel::columnsRemoved, this, &DataGrid::modelWasReset);
        // QTableView gives each new model a new selection model, so this connection is made again
        // on every call.
        m_modelConnections << connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                                      [this](const QModelIndex &current) { emit currentRowChanged(current.row()); });
    }
    // Row 0 so that the first row of a new model becomes current.
    m_rowBeforeReset = 0;
    modelWasReset();
}

QString DataGrid::nameOf(int column) const
{
    if (!m_model)
        return {};
    // A QueryModel names its columns itself; any other model is known by its header caption.
    if (const auto *qm = qobject_cast<const QueryModel *>(m_model.data()))
        return qm->columnName(column);
    return m_model->headerData(column, Qt::Horizontal).toString();
}

int DataGrid::columnOf(const QString &name) const
{
    if (!m_model || name.isEmpty())
        return -1;
    if (const auto *qm = qobject_cast<const QueryModel *>(m_model.data()))
        return qm->column(name);
    // For other models the header is matched case-insensitively, or by the caption this grid set.
    // For example, after setColumnCaption("name", "Goods") the header reads "Goods", and
    // columnOf("name") still finds the column through the stored caption.
    const QString caption = m_columns.value(name.toLower()).caption;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const QString h = m_model->headerData(c, Qt::Horizontal).toString();
        if (h.compare(name, Qt::CaseInsensitive) == 0 || (!caption.isEmpty() && h == caption))
            return c;
    }
    return -1;
}

void DataGrid::setColumnCaption(const QString &column, const QString &caption)
{
    // The setting is stored even if no such column exists yet; applyColumn skips it until a model
    // provides the column.
    m_columns[column.toLower()].caption = caption;
    applyColumn(column.toLower());
}

void DataGrid::setColumnWidth(const QString &column, int width)
{
    m_columns[column.toLower()].width = width;
    applyColumn(column.toLower());
}

void DataGrid::setColumnHidden(const QString &column, bool hidden)
{
    ColumnSpec &s = m_columns[column.toLower()];
    s.hidden = hidden;
    // hiddenSet tells an explicit "show" apart from no setting at all, so a shown column is not
    // hidden again by default rules such as the one for rowid_.
    s.hiddenSet = true;
    applyColumn(column.toLower());
    footerChanged();
}

bool DataGrid::isColumnHidden(const QString &column) const
{
    const int c = columnOf(column);
    // A column that is unknown, or that has no model, counts as hidden.
    return c < 0 || m_view->isColumnHidden(c);
}

// Each property is set only when it differs from what the view or model already has, so applying
// the same settings again sends no header or resize signals.
void DataGrid::applyColumn(const QString &key)
{
    const int c = columnOf(key);
    if (c < 0)
        return;
    const ColumnSpec s = m_columns.value(key);
    if (!s.caption.isEmpty()) {
        if (auto *qm = qobject_cast<QueryModel *>(m_model.data())) {
            if (qm->headerData(c, Qt::Horizontal).toString() != s.caption)
                qm->setHeader(qm->columnName(c), s.caption);
        } else if (m_model->headerData(c, Qt::Horizontal).toString() != s.caption) {
            m_model->setHeaderData(c, Qt::Horizontal, s.caption);
        }
    }
    // A width of 0 means none was set, and the view's own width is kept.
    if (s.width > 0 && m_view->columnWidth(c) != s.width)
        m_view->setColumnWidth(c, s.width);
    if (s.hiddenSet)
        m_view->setColumnHidden(c, s.hidden);
}

void DataGrid::applyColumns()
{
    if (!m_model)
        return;
    // The rowid a TableModel carries is for the program, not for the shop.
    if (qobject_cast<TableModel *>(m_model.data()) && !m_columns.value(QStringLiteral("rowid_")).hiddenSet) {
        ColumnSpec &s = m_columns[QStringLiteral("rowid_")];
        s.hidden = true;
        s.hiddenSet = true;
    }
    // Every stored setting is applied, including those for columns this model lacks; applyColumn
    // ignores them.
    const QStringList keys = m_columns.keys();
    for (const QString &k : keys)
        applyColumn(k);
}

void DataGrid::modelAboutToReset()
{
    // The current row is remembered here, and m_resetting stays true until modelWasReset clears
    // it.
    m_resetting = true;
    m_rowBeforeReset = currentRow();
}

// Also runs on column inserts and removals, which have no about-to-reset step, so m_rowBeforeReset
// then holds the row from the last reset or setModel.
void DataGrid::modelWasReset()
{
    m_resetting = true;
    applyColumns();
    m_resetting = false;
    footerChanged();
    // Keep the cursor where it was (or on the first row) so the keyboard goes on at once.
    const int rows = m_model ? m_model->rowCount() : 0;
    // The remembered row is clamped to the new row count. For example, row 12 with 5 rows after a
    // reload becomes row 4. An empty model leaves no current row.
    if (rows > 0)
        setCurrentRow(std::clamp(m_rowBeforeReset, 0, rows - 1));
}

void DataGrid::setSortable(bool on)
{
    m_sortable = on;
    m_view->horizontalHeader()->setSortIndicatorShown(on);
}

void DataGrid::headerClicked(int section)
{
    if (!m_sortable || !m_model)
        return;
    // A click on the sorted ascending column turns it to descending. Any other click, including a
    // third click on the same column, sorts ascending. For example, column 2 gives ascending, then
    // descending, then ascending again.
    const Qt::SortOrder order = (section == m_sortColumn && m_sortOrder == Qt::AscendingOrder)
        ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_sortColumn = section;
    m_sortOrder = order;
    // The header flips its own indicator on a click; ours is the one that counts.
    m_view->horizontalHeader()->setSortIndicator(section, order);
    // The model does the sorting itself. The current row is then scrolled back into view, wherever
    // the sort has moved it.
    m_model->sort(section, order);
    if (m_view->currentIndex().isValid())
        m_view->scrollTo(m_view->currentIndex());
}

// ---- footer ----

void DataGrid::setFooterVisible(bool visible)
{
    m_footerVisible = visible;
    m_footer->setVisible(visible);
}

bool DataGrid::isFooterVisible() const
{
    return m_footerVisible;
}

void DataGrid::putFooterItem(const QString &column, FooterItem item)
{
    // Each column has at most one footer item; a new one replaces the old. Any item makes the
    // footer visible.
    m_footerItems.insert(column.toLower(), std::move(item));
    setFooterVisible(true);
    footerChanged();
}

void DataGrid::setFooterText(const QString &column, const QString &text)
{
    FooterItem item;
    item.kind = FooterKind::Text;
    item.text = text;
    putFooterItem(column, std::move(item));
}

void DataGrid::setFooterSum(const QString &column, QueryModel::Format format)
{
    FooterItem item;
    item.kind = FooterKind::Sum;
    item.format = format;
    putFooterItem(column, std::move(item));
}

void DataGrid::setFooterCount(const QString &column, const QString &pattern)
{
    FooterItem item;
    item.kind = FooterKind::Count;
    item.text = pattern;
    putFooterItem(column, std::move(item));
}

void DataGrid::setFooterFunction(const QString &column, FooterFunction fn)
{
    FooterItem item;
    item.kind = FooterKind::Function;
    item.fn = std::move(fn);
    putFooterItem(column, std::move(item));
}

void DataGrid::clearFooter()
{
    m_footerItems.clear();
    footerChanged();
}

void DataGrid::footerChanged()
{
    // Work is deferred: the totals are recomputed only when the footer is next painted or its text
    // is asked for, not on every model signal.
    m_footerDirty = true;
    m_footer->update();
}

// The function is const but refills the mutable caches, keyed by column number. Items whose column
// the model lacks get no cell.
void DataGrid::recomputeFooter() const
{
    if (!m_footerDirty)
        return;
    m_footerDirty = false;
    m_footerCache.clear();
    m_footerAlign.clear();
    if (!m_model)
        return;
    const int rows = m_model->rowCount();
    for (auto it = m_footerItems.constBegin(); it != m_footerItems.constEnd(); ++it) {
        const int c = columnOf(it.key());
        if (c < 0)
            continue;
        const FooterItem &item = it.value();
        QString text;
        // Sums, counts and functions align right; plain text aligns left.
        Qt::Alignment align = Qt::AlignRight;
        switch (item.kind) {
        case FooterKind::Text:
            text = item.text;
            align = Qt::AlignLeft;
            break;
        case FooterKind::Sum: {
            // Summed in the money type so thousands of "0.10" add up exactly.
            Money sum;
            // The raw value comes from EditRole rather than the formatted text. A value that is
            // not a number adds 0.
            for (int r = 0; r < rows; ++r)
                sum += Money::fromDouble(m_model->index(r, c).data(Qt::EditRole).toDouble());
            text = QueryModel::formatValue(sum.toDouble(), item.format);
            break;
        }
        case FooterKind::Count:
            // Every %1 in the pattern is replaced with the row count: "%1 rows" over 25 rows gives
            // "25 rows".
            text = QString(item.text).replace(QStringLiteral("%1"), QString::number(rows));
            break;
        case FooterKind::Function:
            // An empty function gives an empty cell rather than a call on nothing.
            text = item.fn ? item.fn(*m_model) : QString();
            break;
        }
        m_footerCache.insert(c, text);
        m_footerAlign.insert(c, align);
    }
}

QString DataGrid::footerText(int column) const
{
    // A column of -1, or one without a footer item, gives an empty string.
    recomputeFooter();
    return m_footerCache.value(column);
}

QString DataGrid::footerText(const QString &column) const
{
    return footerText(columnOf(column));
}

// ---- rows ----

int DataGrid::currentRow() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// Columns come in visual order, so moved sections keep their place in the footer, the search and
// the printout. Hidden sections are left out.
QList<int> DataGrid::visibleColumns() const
{
    QList<int> out;
    if (!m_model)
        return out;
    const QHeaderView *h = m_view->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (logical >= 0 && !h->isSectionHidden(logical))
            out << logical;
    }
    return out;
}

void DataGrid::setCurrentRow(int row)
{
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return;
    // The current column is kept when it is visible. Otherwise the first visible column is used,
    // or 0 when none is visible, and the whole row is selected.
    int column = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : -1;
    if (column < 0 || m_view->isColumnHidden(column))
        column = visibleColumns().value(0, 0);
    const QModelIndex index = m_model->index(row, column);
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(index);
}

QList<int> DataGrid::selectedRows() const
{
    QList<int> rows;
    if (!m_view->selectionModel())
        return rows;
    const auto selected = m_view->selectionModel()->selectedRows();
    for (const QModelIndex &i : selected)
        rows << i.row();
    // Sorted by row number, not in the order the rows were selected.
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool DataGrid::activateCurrent()
{
    const int row = currentRow();
    if (row < 0)
        return false;
    emit rowActivated(row);
    return true;
}

// ---- find ----

QString DataGrid::cellText(int row, int column) const
{
    const QModelIndex i = m_model->index(row, column);
    // Check-box cells are searched as empty, so they never match.
    if (isFlagCell(i))
        return {};
    return i.data(Qt::DisplayRole).toString();
}

bool DataGrid::find(const QString &text, bool includeCurrent)
{
    if (!m_model || text.isEmpty())
        return false;
    const int rows = m_model->rowCount();
    int start = currentRow();
    // With no current row, the search starts at row 0 and includes it.
    if (start < 0) {
        start = 0;
        includeCurrent = true;
    }
    const QList<int> columns = visibleColumns();
    for (int k = 0; k < rows; ++k) {
        // The search wraps around. With 5 rows, current row 3 and includeCurrent false, rows are
        // tried in the order 4, 0, 1, 2, 3, so the current row comes last. With 0 rows nothing is
        // searched.
        const int r = (start + (includeCurrent ? 0 : 1) + k) % rows;
        for (int c : columns) {
            // Columns are tried in visual order, and the first match makes its row current. The
            // next Find Next therefore moves on to a later row rather than to a later cell in the
            // same row.
            if (cellText(r, c).contains(text, Qt::CaseInsensitive)) {
                const QModelIndex index = m_model->index(r, c);
                m_view->selectionModel()->setCurrentIndex(
                    index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                m_view->scrollTo(index);
                m_findStatus->clear();
                return true;
            }
        }
    }
    m_findStatus->setText(QStringLiteral("未找到"));
    return false;
}

bool DataGrid::findNext(const QString &text)
{
    // The field is filled first, so the next F3 or Enter goes on with the same text.
    m_findEdit->setText(text);
    return find(text, false);
}

void DataGrid::showFindBar()
{
    m_findBar->show();
    m_findEdit->setFocus(Qt::ShortcutFocusReason);
    m_findEdit->selectAll();
}

void DataGrid::hideFindBar()
{
    // Focus goes back to the view only if it was inside the find bar, so hiding the bar from code
    // does not take focus from another field.
    const bool hadFocus = m_findBar->isAncestorOf(QApplication::focusWidget());
    m_findBar->hide();
    m_findStatus->clear();
    if (hadFocus)
        m_view->setFocus(Qt::OtherFocusReason);
}

bool DataGrid::isFindBarVisible() const
{
    // isVisibleTo the grid answers whether the bar is shown within the grid, even while the grid
    // itself is hidden.
    return m_findBar->isVisibleTo(const_cast<DataGrid *>(this));
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    // ShortcutOverride is handled as well as KeyPress: accepting it makes Qt deliver the key as a
    // KeyPress instead of firing a shortcut, and the action runs on that KeyPress.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, event);
    auto *k = static_cast<QKeyEvent *>(event);
    const bool override = event->type() == QEvent::ShortcutOverride;
    if (watched == m_view) {
        // Keys an open cell editor let through are not the grid's.
        const bool editing = QApplication::focusWidget() && QApplication::focusWidget() != m_view;
        // Find Next belongs to the grid only when there is text to search for, and Escape only
        // when the bar is open; otherwise they go on, for example to close a dialog.
        const bool ours = k->matches(QKeySequence::Find) || (k->matches(QKeySequence::FindNext) && !m_findEdit->text().isEmpty())
                       || (isEnterKey(k) && !editing) || (k->key() == Qt::Key_Escape && isFindBarVisible());
        if (!ours)
            return false;
        // The grid keeps these keys even inside a dialog with a default button or
        // a window with the same shortcut.
        event->accept();
        if (override)
            return true;
        if (k->matches(QKeySequence::Find))
            showFindBar();
        else if (k->matches(QKeySequence::FindNext))
            find(m_findEdit->text(), false);
        else if (k->key() == Qt::Key_Escape)
            hideFindBar();
        else
            activateCurrent();
        return true;
    }
    if (watched == m_findEdit) {
        const bool ours = isEnterKey(k) || k->key() == Qt::Key_Escape || k->matches(QKeySequence::Find)
                       || k->matches(QKeySequence::FindNext);
        if (!ours)
            return false;
        event->accept();
        if (override)
            return true;
        // In the field, Enter and Find Next both search from the row after the current one, and
        // Find selects the text so it can be replaced.
        if (k->key() == Qt::Key_Escape)
            hideFindBar();
        else if (k->matches(QKeySequence::Find))
            m_findEdit->selectAll();
        else
            find(m_findEdit->text(), false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- printing ----

void DataGrid::setTitle(const QString &title)
{
    m_title = title;
}

void DataGrid::setSubtitle(const QString &subtitle)
{
    m_subtitle = subtitle;
}

// The printout's columns: the visible ones in their order, with the footer when shown.
static QList<GridPrintout::Column> printColumns(const QAbstractItemModel &model, const QList<int> &visible,
                                                const std::function<QString(int)> &footer,
                                                const std::function<Qt::Alignment(int)> &footerAlign)
{
    QList<GridPrintout::Column> out;
    for (int c : visible) {
        GridPrintout::Column col;
        col.column = c;
        col.caption = model.headerData(c, Qt::Horizontal).toString();
        if (footer) {
            col.footer = footer(c);
            col.footerAlign = footerAlign(c);
        }
        out << col;
    }
    return out;
}

bool DataGrid::print(QPrinter *printer)
{
    if (!m_model || !printer || visibleColumns().isEmpty())
        return false;
    // The printer's own page layout is used, converted to millimetres for GridPrintout.
    QPageLayout layout = printer->pageLayout();
    layout.setUnits(QPageLayout::Millimeter);
    // Footers are printed only while the footer is shown, with the same alignment the screen uses.
    const auto cols = printColumns(
        *m_model, visibleColumns(), m_footerVisible ? std::function<QString(int)>([this](int c) { return footerText(c); }) : nullptr,
        [this](int c) { return m_footerAlign.value(c, Qt::AlignLeft); });
    return GridPrintout(*m_model, cols, layout, m_title, m_subtitle).render(printer);
}

void DataGrid::printPreview()
{
    if (!m_model || visibleColumns().isEmpty())
        return;
    // The dynamic property "printLandscape" (true or false) chooses the paper's orientation;
    // without it a grid wider than a portrait page shows well prints landscape.
    bool landscape = false;
    const QVariant asked = property("printLandscape");
    if (asked.isValid()) {
        landscape = asked.toBool();
    } else {
        int width = 0;
        for (int c : visibleColumns())
            width += m_view->columnWidth(c);
        // The widths on screen decide the paper. For example, columns of 300, 350 and 320 pixels
        // add up to 970, which is more than 900, so the grid prints landscape.
        landscape = width > 900;
    }
    // The preview opens on A4 with 10 mm margins on every side.
    const QPageLayout first(QPageSize(QPageSize::A4), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                            QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    const auto cols = printColumns(
        *m_model, visibleColumns(), m_footerVisible ? std::function<QString(int)>([this](int c) { return footerText(c); }) : nullptr,
        [this](int c) { return m_footerAlign.value(c, Qt::AlignLeft); });
    // Each call builds a fresh GridPrintout for the given page layout, so the dialog can lay the
    // pages out again when the paper changes. The columns are copied, but the model is used
    // through this grid.
    const auto layOut = [this, cols](const QPageLayout &layout) {
        return std::shared_ptr<const PageSource>(std::make_shared<GridPrintout>(*m_model, cols, layout, m_title, m_subtitle));
    };
    // The wait cursor covers the first layout and the building of the dialog, and it is restored
    // before the modal dialog runs.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ReportPreviewDialog dialog(layOut(first), m_title.isEmpty() ? QStringLiteral("打印预览") : m_title, this);
    dialog.setObjectName(QStringLiteral("gridPreview"));
    dialog.setRelayout(layOut);
    QApplication::restoreOverrideCursor();
    dialog.exec();
}
