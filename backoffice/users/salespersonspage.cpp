/*
 * Builds the salesperson page: a grid of salespersons with their running totals and the sales of
 * one chosen month, beside a form that adds, changes or deletes one of them. Every change goes
 * through SalesStaff and is followed by reload, which runs the query again and puts the selection
 * back by sales_id. The text of the code label is the page's only mode state. rowClicked sets it
 * to editing, addClick to adding, and isAdding reads it.
 */
#include "salespersonspage.h"

#include "clock.h"
#include "datagrid.h"
#include "models.h"
#include "msgbox.h"
#include "salesstaff.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// These two texts are also the mode flag read by isAdding, so they must differ from each other.
const QString AddingLabel = QStringLiteral("请输入代码：");
const QString EditingLabel = QStringLiteral("代码：");
}

QWidget *salespersonsPage(const PageContext &ctx, QWidget *parent)
{
    return new SalespersonsPage(ctx, parent);
}

SalespersonsPage::SalespersonsPage(const PageContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("销售人员："), this));
    top->addStretch(1);
    top->addWidget(new QLabel(QStringLiteral("月份："), this));
    salesMonth = new QDateEdit(this);
    salesMonth->setObjectName(QStringLiteral("salesMonth"));
    salesMonth->setDisplayFormat(QStringLiteral("yyyy-MM"));
    // This starts on today's date. pageShown moves it to the first of the month.
    salesMonth->setDate(Clock::today());
    top->addWidget(salesMonth);
    left->addLayout(top);

    m_model = new QueryModel(ctx.store, this);
    m_model->setFormat(QStringLiteral("amount"), QueryModel::Format::Money2);
    m_model->setFormat(QStringLiteral("benyue"), QueryModel::Format::Money2);
    DBGridEh6 = new DataGrid(this);
    DBGridEh6->setObjectName(QStringLiteral("DBGridEh6"));
    DBGridEh6->setModel(m_model);
    // sales_id is hidden, but currentId and reload read it to find the selected row again.
    DBGridEh6->setColumnHidden(QStringLiteral("sales_id"));
    DBGridEh6->setColumnCaption(QStringLiteral("sales_no"), QStringLiteral("代码"));
    DBGridEh6->setColumnCaption(QStringLiteral("sales_name"), QStringLiteral("姓名"));
    DBGridEh6->setColumnCaption(QStringLiteral("amount"), QStringLiteral("累计销售"));
    DBGridEh6->setColumnCaption(QStringLiteral("benyue"), QStringLiteral("本月销售额"));
    DBGridEh6->setColumnCaption(QStringLiteral("remark"), QStringLiteral("备注"));
    left->addWidget(DBGridEh6, 1);
    layout->addLayout(left, 1);

    auto *box = new QGroupBox(QStringLiteral("销售人员管理"), this);
    auto *form = new QGridLayout(box);
    // The page opens in editing mode with the code locked. The code can only be typed while
    // adding.
    salesNoLbl = new QLabel(EditingLabel, box);
    salesNoEdit = new QLineEdit(box);
    salesNoEdit->setObjectName(QStringLiteral("salesNoEdit"));
    salesNoEdit->setMaxLength(20);
    salesNoEdit->setEnabled(false);
    SalesNameEdit = new QLineEdit(box);
    SalesNameEdit->setObjectName(QStringLiteral("SalesNameEdit"));
    SalesNameEdit->setMaxLength(32);
    form->addWidget(salesNoLbl, 0, 0);
    form->addWidget(salesNoEdit, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("姓名："), box), 1, 0);
    form->addWidget(SalesNameEdit, 1, 1);
    saveBtn = new QPushButton(QStringLiteral("保存"), box);
    addBtn = new QPushButton(QStringLiteral("增加销售员"), box);
    deleteBtn = new QPushButton(QStringLiteral("删除"), box);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(saveBtn);
    buttons->addWidget(addBtn);
    buttons->addWidget(deleteBtn);
    form->addLayout(buttons, 2, 0, 1, 2);
    form->setRowStretch(3, 1);
    box->setFixedWidth(320);
    layout->addWidget(box);

    // The grid's current row fills the form. reload blocks the grid's signals while it reloads, so
    // the form is not refilled halfway through.
    connect(DBGridEh6, &DataGrid::currentRowChanged, this, &SalespersonsPage::rowClicked);
    connect(addBtn, &QPushButton::clicked, this, &SalespersonsPage::addClick);
    connect(saveBtn, &QPushButton::clicked, this, &SalespersonsPage::saveClick);
    connect(deleteBtn, &QPushButton::clicked, this, &SalespersonsPage::deleteClick);
    // Changing the month keeps the same salesperson selected.
    connect(salesMonth, &QDateEdit::dateChanged, this, [this] { reload(currentId()); });
    // Code, Return, name, Return saves: one salesperson after another from the keyboard.
    connect(salesNoEdit, &QLineEdit::returnPressed, SalesNameEdit, qOverload<>(&QWidget::setFocus));
    connect(SalesNameEdit, &QLineEdit::returnPressed, this, &SalespersonsPage::saveClick);
}

void SalespersonsPage::pageShown()
{
    // The running totals are filled before the query so that the amount column has values to show.
    SalesStaff::fillMissingTotals(m_ctx.store);
    const QDate today = Clock::today();
    // A date that is in the current month but not on the 1st also counts as different, so it is
    // rewritten too.
    if (salesMonth->date() != QDate(today.year(), today.month(), 1)) {
        // The blocker keeps the dateChanged handler from reloading, so the single reload below is
        // the only one.
        const QSignalBlocker block(salesMonth);
        salesMonth->setDate(QDate(today.year(), today.month(), 1));
    }
    reload(currentId());
}

bool SalespersonsPage::isAdding() const
{
    return salesNoLbl->text() == AddingLabel;
}

void SalespersonsPage::reload(qint64 selectId)
{
    {
        const QSignalBlocker block(DBGridEh6);
        // The blocker keeps the model reset from sending row changes to rowClicked.
        m_model->setQuery(SalesStaff::listSql(), SalesStaff::listParams(salesMonth->date()));
    }
    // After an error, the page goes on with whatever rows the model holds.
    if (!m_model->lastError().isEmpty())
        Msg::error(this, m_model->lastError());
    int row = -1;
    // A selectId of -1 matches no row, so no row is set as current here.
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (m_model->rawValue(r, QStringLiteral("sales_id")).toLongLong() == selectId)
            row = r;
    if (row >= 0) {
        const QSignalBlocker block(DBGridEh6);
        DBGridEh6->setCurrentRow(row);
    }
    // The fields show the row the grid shows as current (unless a new one is being typed).
    if (!isAdding() && DBGridEh6->currentRow() >= 0)
        rowClicked(DBGridEh6->currentRow());
}

qint64 SalespersonsPage::currentId() const
{
    // This gives -1 when there is no current row or the row lies beyond the model, and callers
    // treat -1 as "nothing chosen".
    const int row = DBGridEh6->currentRow();
    return row >= 0 && row < m_model->rowCount() ? m_model->rawValue(row, QStringLiteral("sales_id")).toLongLong() : -1;
}

void SalespersonsPage::rowClicked(int row)
{
    // Switching to editing here ends any add in progress when the user picks a row.
    if (row < 0 || row >= m_model->rowCount())
        return;
    salesNoEdit->setEnabled(false);
    salesNoLbl->setText(EditingLabel);
    salesNoEdit->setText(m_model->rawValue(row, QStringLiteral("sales_no")).toString());
    SalesNameEdit->setText(m_model->rawValue(row, QStringLiteral("sales_name")).toString());
}

void SalespersonsPage::addClick()
{
    salesNoEdit->setEnabled(true);
    // Setting this label is what makes isAdding true for saveClick.
    salesNoLbl->setText(AddingLabel);
    salesNoEdit->clear();
    SalesNameEdit->clear();
    salesNoEdit->setFocus();
}

void SalespersonsPage::saveClick()
{
    const QString code = salesNoEdit->text().trimmed();
    // An empty code is ignored without a message.
    if (code.isEmpty())
        return;
    const bool adding = isAdding();
    const qint64 id = adding ? -1 : currentId();
    // In editing mode with no row chosen there is nothing to update.
    if (!adding && id < 0)
        return;
    const SalesStaff::Result r = SalesStaff::save(m_ctx.store, id, code, SalesNameEdit->text().trimmed());
    if (!r.ok) {
        Msg::error(this, r.message);
        return;
    }
    Msg::info(this, r.message);
    // After an add, r.id is the new row's id, so the new salesperson becomes the current row.
    reload(r.id);
    // The fields are cleared after reload has filled them, so they stay empty until the current
    // row changes.
    salesNoEdit->clear();
    SalesNameEdit->clear();
    // While adding, the code field stays open for the next salesperson.
    salesNoEdit->setEnabled(adding);
    if (adding)
        salesNoEdit->setFocus();
}

void SalespersonsPage::deleteClick()
{
    const qint64 id = currentId();
    // The delete uses the grid's current row, even while the form is in adding mode.
    if (m_model->rowCount() == 0 || id < 0)
        return;
    // The question names the row that goes, whatever the fields hold while adding.
    const QString name = m_model->rawValue(DBGridEh6->currentRow(), QStringLiteral("sales_name")).toString();
    if (!Msg::question(this, SalesStaff::deleteQuestion(name), false))
        return;
    QString error;
    if (!SalesStaff::remove(m_ctx.store, id, &error)) {
        Msg::error(this, error);
        return;
    }
    salesNoEdit->clear();
    SalesNameEdit->clear();
    // With -1 no row is chosen again after the delete.
    reload(-1);
}
