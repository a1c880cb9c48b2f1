/*
 * The member list page: a DataGrid over a TableModel of the member table, a button bar, and
 * handlers for search, sort, the read/write toggle, delete, export and the purchase history
 * dialog. open loads the table lazily from pageShown and records success in m_opened, which search
 * and refresh also set. The grid's own sorting is off, so m_sortColumn and m_sortOrder hold the
 * page's sort state, and the page puts the header indicator back after each reset and header
 * click. m_editable decides which columns are read-only, whether the navigator buttons work, and
 * whether activating a row opens the history.
 */
#include "memberpage.h"

#include "datagrid.h"
#include "export/exportcommand.h"
#include "export/listexport.h"
#include "memberlist.h"
#include "memviewform.h"
#include "models.h"
#include "msgbox.h"
#include "store.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Points with one decimal ("#0.0"); dates without their time of day.
class MemberDelegate : public QStyledItemDelegate {
public:
    enum Kind { Points, Date };
    MemberDelegate(Kind kind, QObject *parent) : QStyledItemDelegate(parent), m_kind(kind) {}
    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        // Invalid and null values show as empty text for both kinds.
        if (!value.isValid() || value.isNull())
            return {};
        // Points keep one decimal: 100 shows "100.0" and 7.46 shows "7.5".
        if (m_kind == Points)
            return QString::number(value.toDouble(), 'f', 1);
        const QString s = value.toString();
        // Only text longer than ten characters with '-' at index 4, such as "YYYY-MM-DD hh:mm:ss",
        // is cut to its first ten; anything else gets the default locale formatting.
        return s.size() > 10 && s.at(4) == QLatin1Char('-') ? s.left(10) : QStyledItemDelegate::displayText(value, locale);
    }

private:
    Kind m_kind;
};

// name is the lowercase model column that titleClick compares against; sortable decides whether a
// header click sorts by that column.
struct Column {
    const char *name;
    const char *caption;
    bool sortable;
};
// The list's columns in their order; other columns of the table stay hidden.
const Column Columns[] = {
    {"card_id", "卡号", true},        {"name", "姓名", true},       {"tel", "电话", false},
    {"mtype", "类型", true},          {"discount", "折扣", true},   {"buy_times", "消费次数", true},
    {"addup", "累计积分", true},      {"jfremain", "可用积分", false}, {"birthday", "生日", true},
    {"email", "Email", false},        {"addr", "地址", false},      {"fromdate", "办卡日期", true},
    {"enddate", "有效期", true},      {"remark", "备注", false},    {"status", "状态", true},
};

// Turning autoDefault off keeps these buttons from acting as default buttons that Enter would
// press.
QPushButton *button(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

MemberPage::MemberPage(Store &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("memberSheet"));
    auto *layout = new QVBoxLayout(this);
    model = new TableModel(m_store, this);
    MemberList::setupModel(*model);
    // status is shown as a flag, the check box that setEditable also locks.
    model->setFormat(QStringLiteral("status"), QueryModel::Format::Flag);
    // jfremain is computed from addup and exchange, so it is never edited.
    model->setReadOnlyColumn(QStringLiteral("jfremain"));

    memberGrid = new DataGrid(this);
    memberGrid->setObjectName(QStringLiteral("memberGrid"));
    for (const Column &c : Columns)
        memberGrid->setColumnCaption(QString::fromLatin1(c.name), tr(c.caption));
    for (const char *hidden : {"lunar", "exchange", "totalrecharge", "balance"})
        memberGrid->setColumnHidden(QString::fromLatin1(hidden));
    memberGrid->setFooterVisible(true);
    memberGrid->setFooterText(QStringLiteral("card_id"), tr("合计:"));
    memberGrid->setFooterCount(QStringLiteral("name"), tr("会员:%1"));
    // Both footers total the whole model through model->total and ignore the grid's model
    // argument; buy_times is truncated to a whole number by the qint64 cast.
    memberGrid->setFooterFunction(QStringLiteral("buy_times"), [this](const QAbstractItemModel &) {
        return QString::number(qint64(model->total(QStringLiteral("buy_times"))));
    });
    memberGrid->setFooterFunction(QStringLiteral("addup"), [this](const QAbstractItemModel &) {
        return QString::number(model->total(QStringLiteral("addup")), 'f', 1);
    });
    memberGrid->setTitle(tr("会员浏览"));
    memberGrid->setSortable(false);  // the page sorts: the status title asks first
    memberGrid->setModel(model);
    QTableView *view = memberGrid->view();
    view->horizontalHeader()->setSortIndicatorShown(true);
    view->verticalHeader()->setVisible(true);  // row numbers
    view->setStyleSheet(QStringLiteral("QTableView::item:selected { background-color: #F7A27E; color: black; }"));
    auto *points = new MemberDelegate(MemberDelegate::Points, this);
    auto *dates = new MemberDelegate(MemberDelegate::Date, this);
    // Every reset (open, search, refresh, reload) rebuilds the layout: the columns are reordered,
    // then the delegates are attached to the column indexes looked up by name after that reset.
    connect(model, &QAbstractItemModel::modelReset, this, [this, points, dates] {
        applyColumnOrder();
        for (const char *c : {"addup", "jfremain"})
            memberGrid->view()->setItemDelegateForColumn(memberGrid->columnOf(QString::fromLatin1(c)), points);
        for (const char *c : {"fromdate", "enddate"})
            memberGrid->view()->setItemDelegateForColumn(memberGrid->columnOf(QString::fromLatin1(c)), dates);
    });
    layout->addWidget(memberGrid, 1);

    auto *bar = new QHBoxLayout;
    editBtn = button(this, QStringLiteral("editBtn"), tr("只读"));
    editBtn->setCheckable(true);
    editBtn->setToolTip(tr("表格读写状态切换"));
    excelBtn = button(this, QStringLiteral("excelBtn"), tr("导出Excel"));
    refreshBtn = button(this, QStringLiteral("refreshBtn"), tr("刷新"));
    historyBtn = button(this, QStringLiteral("historyBtn"), tr("购买记录"));
    searchBtn = button(this, QStringLiteral("searchBtn"), tr("搜索"));
    memqryEdit = new QLineEdit(this);
    memqryEdit->setObjectName(QStringLiteral("memqryEdit"));
    memqryEdit->setPlaceholderText(tr("卡号/电话/姓名"));
    firstBtn = button(this, QStringLiteral("firstBtn"), tr("首条"));
    lastBtn = button(this, QStringLiteral("lastBtn"), tr("末条"));
    deleteBtn = button(this, QStringLiteral("deleteBtn"), tr("删除"));
    postBtn = button(this, QStringLiteral("postBtn"), tr("保存"));
    cancelBtn = button(this, QStringLiteral("cancelBtn"), tr("取消"));
    // The explicit initializer_list type is needed because QPushButton and QLineEdit pointers
    // alone give no common element type to deduce.
    for (QWidget *w : std::initializer_list<QWidget *>{editBtn, excelBtn, refreshBtn, historyBtn, searchBtn, memqryEdit})
        bar->addWidget(w);
    bar->addStretch();
    for (QWidget *w : {firstBtn, lastBtn, deleteBtn, postBtn, cancelBtn})
        bar->addWidget(w);
    layout->addLayout(bar);

    // setEditable sets the check state only when it differs, so this connection does not loop.
    connect(editBtn, &QPushButton::toggled, this, &MemberPage::setEditable);
    connect(excelBtn, &QPushButton::clicked, this, &MemberPage::exportList);
    connect(refreshBtn, &QPushButton::clicked, this, &MemberPage::refreshList);
    connect(historyBtn, &QPushButton::clicked, this, &MemberPage::showHistory);
    connect(searchBtn, &QPushButton::clicked, this, &MemberPage::search);
    connect(memqryEdit, &QLineEdit::returnPressed, this, &MemberPage::search);
    connect(firstBtn, &QPushButton::clicked, this, [this] {
        if (model->rowCount() > 0)
            memberGrid->setCurrentRow(0);
    });
    connect(lastBtn, &QPushButton::clicked, this, [this] {
        if (model->rowCount() > 0)
            memberGrid->setCurrentRow(model->rowCount() - 1);
    });
    connect(deleteBtn, &QPushButton::clicked, this, &MemberPage::deleteMember);
    connect(postBtn, &QPushButton::clicked, this, &MemberPage::saveEdits);
    connect(cancelBtn, &QPushButton::clicked, this, &MemberPage::cancelEdits);
    connect(view->horizontalHeader(), &QHeaderView::sectionClicked, this, &MemberPage::titleClick);
    // In read-only mode activating a row opens the history; in write mode the same gesture is left
    // to the editor.
    connect(memberGrid, &DataGrid::rowActivated, this, [this] {
        if (!m_editable)
            showHistory();
    });
    // This applies the read-only starting state: whole-row selection, no edit triggers, and
    // disabled delete, save and cancel.
    setEditable(false);
}

// The connections back to the page are cut before the grid goes, so signals raised during
// destruction cannot reach a half-destroyed page. Deleting the grid explicitly also removes it
// before QObject's child cleanup, which would otherwise delete the model created earlier first.
MemberPage::~MemberPage()
{
    memberGrid->view()->horizontalHeader()->disconnect(this);
    model->disconnect(this);
    editBtn->disconnect(this);
    delete memberGrid;
}

// Each listed column moves to the next visual position in Columns order, and a missing column uses
// up no position. For example, without birthday, email lands at position 8; unlisted columns
// follow after all of them.
void MemberPage::applyColumnOrder()
{
    QHeaderView *h = memberGrid->view()->horizontalHeader();
    int visual = 0;
    for (const Column &c : Columns) {
        const int logical = memberGrid->columnOf(QString::fromLatin1(c.name));
        if (logical < 0)
            continue;
        h->moveSection(h->visualIndex(logical), visual++);
    }
    if (m_sortColumn >= 0)
        h->setSortIndicator(m_sortColumn, m_sortOrder);
}

void MemberPage::open()
{
    // After a failure m_opened stays false, so the next pageShown tries again.
    if (m_opened)
        return;
    if (!MemberList::open(*model)) {
        Msg::error(this, model->lastError());
        return;
    }
    m_opened = true;
}

bool MemberPage::exportList()
{
    // Opening first means export from a page never shown still exports the whole table.
    open();
    if (!m_opened)
        return false;
    // Rows as the list shows them (search and sort); the grid keeps its current row.
    const auto data = ListExport::members(*model);
    return ExportCommand::run(this, *data);
}

void MemberPage::search()
{
    const QString text = memqryEdit->text();
    if (!MemberList::search(*model, text))
        Msg::error(this, model->lastError());
    // This is set even after an error, so a later pageShown does not reload the full table over a
    // search result; the field is emptied after every search.
    m_opened = true;
    memqryEdit->clear();
}

void MemberPage::refreshList()
{
    // setTable reloads the whole table and drops any search filter.
    if (!model->setTable(QStringLiteral("member")))
        Msg::error(this, model->lastError());
    m_opened = true;
}

void MemberPage::setEditable(bool on)
{
    m_editable = on;
    if (editBtn->isChecked() != on)
        editBtn->setChecked(on);
    editBtn->setText(on ? tr("可写") : tr("只读"));
    // Read-only means every column, the status check boxes included.
    for (int c = 0; c < model->columnCount(); ++c)
        model->setReadOnlyColumn(model->columnName(c), !on);
    for (const Column &c : Columns)
        model->setReadOnlyColumn(QString::fromLatin1(c.name), !on);
    model->setReadOnlyColumn(QStringLiteral("jfremain"));
    QTableView *view = memberGrid->view();
    // Read-only mode selects whole rows; write mode selects single cells for editing.
    view->setSelectionBehavior(on ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    view->setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                   | QAbstractItemView::AnyKeyPressed
                             : QAbstractItemView::NoEditTriggers);
    for (QPushButton *b : {deleteBtn, postBtn, cancelBtn})
        b->setEnabled(on);
}

void MemberPage::titleClick(int section)
{
    // section is a logical index, and the name is lowercased to match Columns.
    const QString name = model->columnName(section).toLower();
    bool sortable = false;
    for (const Column &c : Columns)
        sortable = sortable || (name == QString::fromLatin1(c.name) && c.sortable);
    QHeaderView *h = memberGrid->view()->horizontalHeader();
    if (!sortable) {
        // The header moves its indicator on every click; put ours back.
        h->setSortIndicator(m_sortColumn, m_sortOrder);
        return;
    }
    // Answering no to the question falls through and sorts by status like any other sortable
    // column. After a flip, the rows reload and the indicator returns to the previous sort.
    if (name == QStringLiteral("status") && Msg::question(this, tr("是否全部改变状态？"))) {
        QString error;
        if (!MemberList::flipAllStatus(m_store, &error))
            Msg::error(this, error);
        else if (!model->reload())
            Msg::error(this, model->lastError());
        h->setSortIndicator(m_sortColumn, m_sortOrder);
        return;
    }
    // A second click on the ascending column sorts descending, and any other click sorts
    // ascending. For example, clicking addup three times gives ascending, descending, ascending.
    m_sortOrder = (section == m_sortColumn && m_sortOrder == Qt::AscendingOrder) ? Qt::DescendingOrder
                                                                                  : Qt::AscendingOrder;
    m_sortColumn = section;
    h->setSortIndicator(section, m_sortOrder);
    model->sort(section, m_sortOrder);
}

void MemberPage::showHistory()
{
    // Without a current row nothing opens. The dialog takes raw values from that row and runs
    // modally on the stack.
    const int row = memberGrid->currentRow();
    if (row < 0)
        return;
    TmemviewForm form(m_store, model->rawValue(row, QStringLiteral("card_id")).toString(),
                      model->rawValue(row, QStringLiteral("name")).toString(),
                      model->rawValue(row, QStringLiteral("mtype")).toString(),
                      model->rawValue(row, QStringLiteral("addup")).toDouble(), this);
    form.exec();
}

void MemberPage::deleteMember()
{
    const int row = memberGrid->currentRow();
    // Nothing is removed without a current row or when the question is declined.
    if (row < 0 || !Msg::question(this, tr("删除这个会员吗？"), false))
        return;
    if (!model->removeRecord(row))
        Msg::error(this, model->lastError());
}

void MemberPage::saveEdits()
{
    // An open cell editor writes its text when it loses the focus.
    QWidget *focus = QApplication::focusWidget();
    if (focus && memberGrid->view()->isAncestorOf(focus) && focus != memberGrid->view())
        memberGrid->view()->setFocus();
    // Once focus has left the editor, the model's last error is shown if it holds one.
    if (!model->lastError().isEmpty())
        Msg::error(this, model->lastError());
}

void MemberPage::cancelEdits()
{
    // Reloading from the store makes the rows show the stored values again.
    if (!model->reload())
        Msg::error(this, model->lastError());
}
