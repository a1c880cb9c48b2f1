/*
 * Shows the seller table as a grid beside a form for one user's name, password, confirmation and
 * level. Picking a row fills the form through rowClicked; addClick switches the same form into add
 * mode, tracked by m_adding. Saving and deleting hand the form's values to UserAccounts, which
 * applies the rules, and each Outcome decides which message shows and which field is cleared or
 * focused. After any change, reload re-reads the whole table and reselects a user by rowid, which
 * also leaves add mode.
 */
#include "userspage.h"

#include "access.h"
#include "datagrid.h"
#include "models.h"
#include "msgbox.h"
#include "useraccounts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

QWidget *usersPage(const PageContext &ctx, QWidget *parent)
{
    return new UsersPage(ctx, parent);
}

UsersPage::UsersPage(const PageContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("用户列表："), this));
    m_model = new QueryModel(ctx.store, this);
    // The grid shows the level as text; the number stays in the hidden admin column for rowClicked
    // to read.
    m_model->addCalculatedColumn(QStringLiteral("level"), [](const QueryModel &m, int row) {
        return QVariant(Access::levelLabel(m.rawValue(row, QStringLiteral("admin")).toInt()));
    });
    sellerGrid = new DataGrid(this);
    sellerGrid->setObjectName(QStringLiteral("sellerGrid"));
    sellerGrid->setModel(m_model);
    sellerGrid->setColumnHidden(QStringLiteral("id"));
    sellerGrid->setColumnHidden(QStringLiteral("admin"));
    sellerGrid->setColumnCaption(QStringLiteral("seller"), QStringLiteral("用户名"));
    sellerGrid->setColumnCaption(QStringLiteral("level"), QStringLiteral("管理权限"));
    sellerGrid->setColumnWidth(QStringLiteral("seller"), 160);
    sellerGrid->setColumnWidth(QStringLiteral("level"), 140);
    left->addWidget(sellerGrid, 1);
    layout->addLayout(left, 1);

    auto *box = new QGroupBox(QStringLiteral("用户管理"), this);
    auto *form = new QGridLayout(box);
    sellerLbl = new QLabel(QStringLiteral("用户名："), box);
    sellerEdit = new QLineEdit(box);
    sellerEdit->setObjectName(QStringLiteral("sellerEdit"));
    sellerEdit->setMaxLength(20);
    // The name can only be typed in add mode; existing users cannot be renamed here.
    sellerEdit->setEnabled(false);
    // Quotes and '#' are refused in passwords, as they always were.
    auto *noQuotes = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\"#']*")), this);
    auto password = [&](const char *name) {
        auto *e = new QLineEdit(box);
        e->setObjectName(QString::fromLatin1(name));
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(30);
        e->setValidator(noQuotes);
        return e;
    };
    passEdit = password("passEdit");
    pass2Edit = password("pass2Edit");
    adminCbx = new QComboBox(box);
    adminCbx->setObjectName(QStringLiteral("adminCbx"));
    // The combo index is used directly as the admin value in saveClick and is set from it in
    // rowClicked, so the labels must come in the order of levels 0, 1 and 2.
    adminCbx->addItems(Access::levelLabels());
    adminCbx->setCurrentIndex(0);
    form->addWidget(sellerLbl, 0, 0);
    form->addWidget(sellerEdit, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("密码："), box), 1, 0);
    form->addWidget(passEdit, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("密码确认："), box), 2, 0);
    form->addWidget(pass2Edit, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("管理权限："), box), 3, 0);
    form->addWidget(adminCbx, 3, 1);
    saveBtn = new QPushButton(QStringLiteral("保存"), box);
    addBtn = new QPushButton(QStringLiteral("增加收银员"), box);
    deleteBtn = new QPushButton(QStringLiteral("删除"), box);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(saveBtn);
    buttons->addWidget(addBtn);
    buttons->addWidget(deleteBtn);
    form->addLayout(buttons, 4, 0, 1, 2);
    form->setRowStretch(5, 1);
    box->setFixedWidth(340);
    layout->addWidget(box);

    connect(sellerGrid, &DataGrid::currentRowChanged, this, &UsersPage::rowClicked);
    connect(addBtn, &QPushButton::clicked, this, &UsersPage::addClick);
    connect(saveBtn, &QPushButton::clicked, this, &UsersPage::saveClick);
    connect(deleteBtn, &QPushButton::clicked, this, &UsersPage::deleteClick);
    // Return moves on through the fields, as everywhere in the suite.
    connect(sellerEdit, &QLineEdit::returnPressed, passEdit, qOverload<>(&QWidget::setFocus));
    connect(passEdit, &QLineEdit::returnPressed, pass2Edit, qOverload<>(&QWidget::setFocus));
    connect(pass2Edit, &QLineEdit::returnPressed, adminCbx, qOverload<>(&QWidget::setFocus));

    // No row has rowid -1, so the first user is selected.
    reload(-1);
}

void UsersPage::pageShown()
{
    // While adding, the typed fields are kept; otherwise the table is re-read, keeping the
    // selected user if it still exists.
    if (!m_adding)
        reload(currentRowid());
}

void UsersPage::reload(qint64 selectRowid)
{
    {
        // Blocks currentRowChanged while the model resets, so rowClicked does not run against a
        // half-loaded model.
        const QSignalBlocker block(sellerGrid);
        m_model->setQuery(QStringLiteral("select rowid as id, seller, admin from seller order by rowid"));
    }
    if (!m_model->lastError().isEmpty())
        Msg::error(this, m_model->lastError());
    // Falls back to row 0 when selectRowid is not found, for example after a delete.
    int row = 0;
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (m_model->rawValue(r, QStringLiteral("id")).toLongLong() == selectRowid)
            row = r;
    // With no rows, the form and m_adding keep whatever they held.
    if (m_model->rowCount() > 0) {
        sellerGrid->setCurrentRow(row);
        // Called directly so the form is refilled and add mode ends even when the grid's current
        // row does not change.
        rowClicked(row);
    }
}

qint64 UsersPage::currentRowid() const
{
    const int row = sellerGrid->currentRow();
    return row >= 0 && row < m_model->rowCount() ? m_model->rawValue(row, QStringLiteral("id")).toLongLong() : -1;
}

void UsersPage::rowClicked(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_adding = false;
    sellerEdit->setEnabled(false);
    sellerLbl->setText(QStringLiteral("用户名："));
    sellerEdit->setText(m_model->rawValue(row, QStringLiteral("seller")).toString());
    // Clamps out-of-range stored levels; a stored 5 shows as index 2.
    adminCbx->setCurrentIndex(qBound(0, m_model->rawValue(row, QStringLiteral("admin")).toInt(), 2));
    // Empty password fields mean that saving keeps the old password.
    passEdit->clear();
    pass2Edit->clear();
}

void UsersPage::addClick()
{
    m_adding = true;
    sellerEdit->clear();
    passEdit->clear();
    pass2Edit->clear();
    adminCbx->setCurrentIndex(0);
    sellerEdit->setEnabled(true);
    sellerLbl->setText(QStringLiteral("新增用户："));
    sellerEdit->setFocus();
}

void UsersPage::saveClick()
{
    UserAccounts::Edit edit;
    // The grid keeps its selection while adding, so m_adding alone decides between a new user (-1)
    // and the selected one.
    edit.rowid = m_adding ? -1 : currentRowid();
    if (!m_adding && edit.rowid < 0)
        return;  // nothing chosen to change
    edit.name = sellerEdit->text();
    edit.password = passEdit->text();
    edit.confirmation = pass2Edit->text();
    edit.admin = adminCbx->currentIndex();
    const UserAccounts::Result r = UserAccounts::save(m_ctx.store, edit);
    switch (r.outcome) {
    case UserAccounts::Outcome::Saved:
        Msg::info(this, r.message);
        // Reloads before the warning, so the saved user is already selected when the
        // missing-till-user warning shows.
        reload(r.rowid);
        if (!r.warning.isEmpty())
            Msg::error(this, r.warning);
        return;
    case UserAccounts::Outcome::PasswordsDiffer:
    case UserAccounts::Outcome::BadPassword:
        Msg::error(this, r.message);
        // The page clears both fields, so a retry always means typing the pair again.
        passEdit->clear();
        pass2Edit->clear();
        passEdit->setFocus();
        return;
    case UserAccounts::Outcome::EmptyName:
    case UserAccounts::Outcome::NameTaken:
        Msg::error(this, r.message);
        // The name field is only enabled in add mode; for an existing user it is left unfocused.
        if (sellerEdit->isEnabled())
            sellerEdit->setFocus();
        return;
    case UserAccounts::Outcome::LastFullRights:
    case UserAccounts::Outcome::StoreError:
        Msg::error(this, r.message);
        return;
    }
}

void UsersPage::deleteClick()
{
    if (m_adding) {
        // The new user was never stored: deleting it just drops what was typed.
        reload(currentRowid());
        return;
    }
    const qint64 rowid = currentRowid();
    if (rowid < 0)
        return;
    if (const QString refusal = UserAccounts::deleteRefusal(m_ctx.store, rowid); !refusal.isEmpty()) {
        Msg::error(this, refusal);
        return;
    }
    // The name is taken from the form, which rowClicked filled from the selected row.
    if (!Msg::question(this, UserAccounts::deleteQuestion(sellerEdit->text()), false))
        return;
    QString error;
    if (!UserAccounts::remove(m_ctx.store, rowid, &error)) {
        Msg::error(this, error);
        return;
    }
    // The deleted rowid is gone, so the first user is selected.
    reload(-1);
}
