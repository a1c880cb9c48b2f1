/*
 * Builds the member entry page: a tab widget with single-card entry and batch entry on the left,
 * and on the right the points-to-discount policy box above the grid of member types. The
 * constructor runs the four build functions first, because the focus list and the connections
 * after them dereference the widget pointers those functions set. Each handler copies field
 * contents into a struct or list, hands it to MemberReg, MemberCards or PointsPolicy over the
 * shared Store, and reports the result through Msg. refresh reloads the type table, both type
 * lists and the policy each time the page is shown.
 */
#include "memberaddpage.h"

#include "clock.h"
#include "datagrid.h"
#include "membercards.h"
#include "memberreg.h"
#include "models.h"
#include "msgbox.h"
#include "pointspolicy.h"
#include "store.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// A maxLength of zero or less keeps the line edit's default limit; the optional text becomes the
// initial content.
QLineEdit *lineEdit(QWidget *parent, const QString &name, int maxLength = 0, const QString &text = {})
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(name);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

// Accepts an empty string or any run of decimal digits, so no sign, space or point can be typed.
// The validator is a child of the edit and is deleted with it.
void digitsOnly(QLineEdit *e)
{
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), e));
}

// Editable list of 1..max for a birthday month or day; NoInsert keeps typed text out of the items.
// The validator lets up to two digits through, so a value such as 45 can still be typed and is
// caught later by dayBoxExit.
QComboBox *numberBox(QWidget *parent, const QString &name, int max)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    for (int i = 1; i <= max; ++i)
        c->addItem(QString::number(i));
    c->setCurrentIndex(0);
    c->lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,2}")), c));
    return c;
}

QDateEdit *dateEdit(QWidget *parent, const QString &name, const QDate &date)
{
    auto *d = new QDateEdit(date, parent);
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

QCheckBox *checkBox(QWidget *parent, const QString &name, const QString &text, bool checked)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(name);
    c->setChecked(checked);
    return c;
}

// With auto default off, a focused button does not react to Enter by itself; the page's event
// filter clicks it instead.
QPushButton *button(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// Rebuilds the items from the current prefix just before the list opens, so the choices follow
// edits to the prefix field. clear() also empties the edit text, so the typed count is saved first
// and put back afterwards. Example: prefix "AB" gives 3 to 11; with no prefix callback set, the
// choices are 1 to 11.
void DigitCountBox::showPopup()
{
    const QString keep = currentText();
    clear();
    addItems(MemberCards::digitChoices(prefix ? prefix() : QString()));
    setEditText(keep);
    QComboBox::showPopup();
}

MemberAddPage::MemberAddPage(Store &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("memberaddSheet"));
    auto *layout = new QHBoxLayout(this);
    m_in_page = new QTabWidget(this);
    m_in_page->setObjectName(QStringLiteral("m_in_page"));
    // Tab 0 is single entry, and refresh returns to it on every show.
    m_in_page->addTab(buildSingleTab(), tr("录入会员卡"));
    m_in_page->addTab(buildBatchTab(), tr("批量录入"));
    // The tabs take three parts of the width and the right column two.
    layout->addWidget(m_in_page, 3);
    auto *right = new QVBoxLayout;
    right->addWidget(buildPolicyBox());
    right->addWidget(buildTypeBox(), 1);
    layout->addLayout(right, 2);

    // Enter moves on through the fields and presses the buttons.
    const QList<QWidget *> fields = {
        mNoEdit, mNameEdit, mTelEdit, yueCbx->lineEdit(), riCbx->lineEdit(), lunarChk, mAddrEdit, MmailEdit,
        mRemarkEdit, mdiccountEdit, mEndtime, mStatus, mtypeCbx, saveBtn, preEdit, weishuCbx->lineEdit(), Edit2,
        Edit3, premark, pendtime, pstatus, pdisEdit, ptypeCbx, batchBtn, policyChk, policyBtn};
    // Only the widgets in this list, plus the policy rows below, get the Enter handling, so a new
    // field must be added here to take part.
    for (QWidget *w : fields)
        w->installEventFilter(this);
    // The policy fields sit in fixed arrays, so they are added by index rather than through the
    // list.
    for (int i = 0; i < PointsPolicy::Rows; ++i) {
        disEdit[i]->installEventFilter(this);
        disrate[i]->installEventFilter(this);
    }

    connect(mNoEdit, &QLineEdit::editingFinished, this, &MemberAddPage::mNoEditExit);
    // Both birthday boxes share one range check; each lambda tells it which box finished.
    connect(yueCbx->lineEdit(), &QLineEdit::editingFinished, this, [this] { dayBoxExit(yueCbx); });
    connect(riCbx->lineEdit(), &QLineEdit::editingFinished, this, [this] { dayBoxExit(riCbx); });
    connect(saveBtn, &QPushButton::clicked, this, &MemberAddPage::saveMember);
    connect(batchBtn, &QPushButton::clicked, this, &MemberAddPage::addBatch);
    connect(policyBtn, &QPushButton::clicked, this, &MemberAddPage::savePolicy);
    // The example label is renewed whenever the digit count's text changes, whether it was typed
    // or picked from the list.
    connect(weishuCbx, &QComboBox::currentTextChanged, this, &MemberAddPage::updateExample);
    // activated fires only on a user choice, not on the setCurrentIndex calls in fillTypeLists. So
    // the discount field takes the type's stored rate only when the user picks a type. The rate
    // comes from the item data that fillTypeLists stores beside each name.
    connect(mtypeCbx, &QComboBox::activated, this,
            [this](int i) { mdiccountEdit->setText(mtypeCbx->itemData(i).toString()); });
    connect(ptypeCbx, &QComboBox::activated, this,
            [this](int i) { pdisEdit->setText(ptypeCbx->itemData(i).toString()); });
}

MemberAddPage::~MemberAddPage()
{
    // The grid goes before its model; no signal may reach a half-destroyed page.
    mNoEdit->disconnect(this);
    yueCbx->lineEdit()->disconnect(this);
    riCbx->lineEdit()->disconnect(this);
    weishuCbx->disconnect(this);
    typeModel->disconnect(this);
    delete typeGrid;
}

QWidget *MemberAddPage::buildSingleTab()
{
    auto *w = new QWidget;
    auto *g = new QGridLayout(w);
    int row = 0;
    // Each call puts a right-aligned caption in column 0 and the field in column 1, then moves row
    // on, so the order of calls sets the visual order.
    auto addRow = [&](const QString &label, QWidget *field) {
        g->addWidget(new QLabel(label, w), row, 0, Qt::AlignRight);
        g->addWidget(field, row++, 1);
    };
    // The length limits are 20 characters for the card number, 50 for the name and 15 for the
    // telephone.
    mNoEdit = lineEdit(w, QStringLiteral("mNoEdit"), 20);
    mNameEdit = lineEdit(w, QStringLiteral("mNameEdit"), 50);
    mTelEdit = lineEdit(w, QStringLiteral("mTelEdit"), 15);
    addRow(tr("卡编号："), mNoEdit);
    addRow(tr("姓名："), mNameEdit);
    addRow(tr("电话："), mTelEdit);
    auto *birth = new QWidget(w);
    auto *bl = new QHBoxLayout(birth);
    bl->setContentsMargins(0, 0, 0, 0);
    yueCbx = numberBox(birth, QStringLiteral("yueCbx"), 12);
    riCbx = numberBox(birth, QStringLiteral("riCbx"), 31);
    lunarChk = checkBox(birth, QStringLiteral("lunarChk"), tr("农历"), false);
    bl->addWidget(yueCbx);
    bl->addWidget(new QLabel(tr("月"), birth));
    bl->addWidget(riCbx);
    bl->addWidget(new QLabel(tr("日"), birth));
    bl->addWidget(lunarChk);
    bl->addStretch();
    addRow(tr("生日："), birth);
    mAddrEdit = lineEdit(w, QStringLiteral("mAddrEdit"), 30);
    MmailEdit = lineEdit(w, QStringLiteral("MmailEdit"), 30);
    mRemarkEdit = lineEdit(w, QStringLiteral("mRemarkEdit"));
    // The discount allows at most three characters, digits only, so the text is empty or from 0 to
    // 999. The default of 100 matches the rate addType gives a new type.
    mdiccountEdit = lineEdit(w, QStringLiteral("mdiccountEdit"), 3, QStringLiteral("100"));
    digitsOnly(mdiccountEdit);
    // A fixed date would lie in the past sooner or later and make new cards expired at once.
    mEndtime = dateEdit(w, QStringLiteral("mEndtime"), MemberReg::defaultEndDate(Clock::today()));
    mStatus = checkBox(w, QStringLiteral("mStatus"), tr("有效"), true);
    mtypeCbx = new QComboBox(w);
    mtypeCbx->setObjectName(QStringLiteral("mtypeCbx"));
    addRow(tr("地址："), mAddrEdit);
    addRow(tr("邮箱："), MmailEdit);
    addRow(tr("备注："), mRemarkEdit);
    addRow(tr("折扣："), mdiccountEdit);
    addRow(tr("有效日期："), mEndtime);
    addRow(tr("状态："), mStatus);
    addRow(tr("类型："), mtypeCbx);
    saveBtn = button(w, QStringLiteral("saveBtn"), tr("录入保存"));
    // The save button takes the row after the last field, and the stretch on the row below keeps
    // all rows packed at the top.
    g->addWidget(saveBtn, row++, 1, Qt::AlignLeft);
    g->setRowStretch(row, 1);
    return w;
}

QWidget *MemberAddPage::buildBatchTab()
{
    auto *w = new QWidget;
    auto *g = new QGridLayout(w);
    int row = 0;
    auto addRow = [&](const QString &label, QWidget *field) {
        g->addWidget(new QLabel(label, w), row, 0, Qt::AlignRight);
        g->addWidget(field, row++, 1);
    };
    // The prefix holds at most 4 characters; with the default "A", the digit choices are 2 to 11.
    preEdit = lineEdit(w, QStringLiteral("preEdit"), 4, QStringLiteral("A"));
    weishuCbx = new DigitCountBox(w);
    weishuCbx->setObjectName(QStringLiteral("weishuCbx"));
    weishuCbx->setEditable(true);
    weishuCbx->setInsertPolicy(QComboBox::NoInsert);
    weishuCbx->addItems(MemberCards::digitChoices(preEdit->text()));
    weishuCbx->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,2}")), weishuCbx));
    // This is set before the prefix callback and before the constructor connects
    // currentTextChanged, so it does not renew the example label. The label starts as the fixed
    // sample that cardNumber gives for prefix "A", 5 digits and number 8.
    weishuCbx->setEditText(QStringLiteral("5"));
    // The prefix is read afresh each time the list drops down, so the choices follow the prefix
    // field at that moment.
    weishuCbx->prefix = [this] { return preEdit->text(); };
    exmpLbl = new QLabel(tr("例：A0008"), w);
    exmpLbl->setObjectName(QStringLiteral("exmpLbl"));
    // The start and end numbers default to 1 and 90. They have no validator, because
    // MemberCards::addBatch parses them and rejects bad input itself.
    Edit2 = lineEdit(w, QStringLiteral("Edit2"), 0, QStringLiteral("1"));
    Edit3 = lineEdit(w, QStringLiteral("Edit3"), 0, QStringLiteral("90"));
    premark = lineEdit(w, QStringLiteral("premark"));
    pendtime = dateEdit(w, QStringLiteral("pendtime"), MemberReg::defaultEndDate(Clock::today()));
    pstatus = checkBox(w, QStringLiteral("pstatus"), tr("有效"), true);
    pdisEdit = lineEdit(w, QStringLiteral("pdisEdit"), 3, QStringLiteral("100"));
    digitsOnly(pdisEdit);
    ptypeCbx = new QComboBox(w);
    ptypeCbx->setObjectName(QStringLiteral("ptypeCbx"));
    addRow(tr("前缀："), preEdit);
    addRow(tr("编号位数："), weishuCbx);
    g->addWidget(exmpLbl, row++, 1);
    addRow(tr("起始编号："), Edit2);
    addRow(tr("结束编号："), Edit3);
    addRow(tr("备注："), premark);
    addRow(tr("有效日期："), pendtime);
    addRow(tr("状态："), pstatus);
    addRow(tr("折扣："), pdisEdit);
    addRow(tr("类型："), ptypeCbx);
    batchBtn = button(w, QStringLiteral("batchBtn"), tr("批量增加"));
    g->addWidget(batchBtn, row++, 1, Qt::AlignLeft);
    g->setRowStretch(row, 1);
    return w;
}

QWidget *MemberAddPage::buildPolicyBox()
{
    auto *box = new QGroupBox(tr("积分与折扣设置"), this);
    auto *g = new QGridLayout(box);
    g->addWidget(new QLabel(tr("积分多少以上"), box), 0, 1);
    g->addWidget(new QLabel(tr("折扣率%"), box), 0, 2);
    // The policy arrays in the class hold 4 entries, so PointsPolicy::Rows must not exceed 4. Grid
    // rows 1 to 4 hold the policy rows, and the check box below is placed at row 5 on that basis.
    for (int i = 0; i < PointsPolicy::Rows; ++i) {
        g->addWidget(new QLabel(QString::number(i + 1) + QStringLiteral("："), box), i + 1, 0);
        disEdit[i] = lineEdit(box, QStringLiteral("disEdit%1").arg(i + 1));
        digitsOnly(disEdit[i]);
        // The first rate allows three digits so that 100 fits; the later rates allow at most two.
        disrate[i] = lineEdit(box, QStringLiteral("disrate%1").arg(i + 1), i == 0 ? 3 : 2);
        digitsOnly(disrate[i]);
        g->addWidget(disEdit[i], i + 1, 1);
        g->addWidget(disrate[i], i + 1, 2);
    }
    policyChk = checkBox(box, QStringLiteral("policyChk"), tr("启用积分折扣政策"), false);
    g->addWidget(policyChk, 5, 0, 1, 3);
    g->addWidget(new QLabel(tr("提示："), box), 6, 0);
    g->addWidget(new QLabel(tr("启用后，会员折扣以此政策为准。"), box), 6, 1, 1, 2);
    policyBtn = button(box, QStringLiteral("policyBtn"), tr("保存设置"));
    g->addWidget(policyBtn, 7, 2);
    return box;
}

QWidget *MemberAddPage::buildTypeBox()
{
    auto *box = new QGroupBox(tr("卡类型设置"), this);
    auto *v = new QVBoxLayout(box);
    // The model gets its table only in refresh, so the grid stays empty until the page is first
    // shown.
    typeModel = new TableModel(m_store, this);
    typeGrid = new DataGrid(box);
    typeGrid->setObjectName(QStringLiteral("typeGrid"));
    typeGrid->setColumnCaption(QStringLiteral("mtype"), tr("卡类型"));
    typeGrid->setColumnCaption(QStringLiteral("mrate"), tr("折扣%"));
    typeGrid->setModel(typeModel);
    // Single cells are selected, and a cell opens for editing on double click, the edit key or any
    // typed key.
    typeGrid->view()->setSelectionBehavior(QAbstractItemView::SelectItems);
    typeGrid->view()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                      | QAbstractItemView::AnyKeyPressed);
    v->addWidget(typeGrid, 1);
    auto *nav = new QHBoxLayout;
    // Captions and handlers are paired here, and names below is a parallel array read with the
    // same running index i. Both must therefore keep the same order and length.
    const std::pair<QString, void (MemberAddPage::*)()> buttons[] = {
        {tr("增加"), &MemberAddPage::addType},
        {tr("删除"), &MemberAddPage::deleteType},
        {tr("保存"), &MemberAddPage::saveTypes},
        {tr("取消"), &MemberAddPage::cancelTypes},
    };
    const QString names[] = {QStringLiteral("typeAddBtn"), QStringLiteral("typeDeleteBtn"),
                             QStringLiteral("typeSaveBtn"), QStringLiteral("typeCancelBtn")};
    int i = 0;
    for (const auto &[text, fn] : buttons) {
        auto *b = button(box, names[i++], text);
        connect(b, &QPushButton::clicked, this, fn);
        nav->addWidget(b);
    }
    v->addLayout(nav);
    // Both type lists follow every change of the types.
    connect(typeModel, &QAbstractItemModel::dataChanged, this, &MemberAddPage::fillTypeLists);
    connect(typeModel, &QAbstractItemModel::rowsInserted, this, &MemberAddPage::fillTypeLists);
    connect(typeModel, &QAbstractItemModel::rowsRemoved, this, &MemberAddPage::fillTypeLists);
    return box;
}

void MemberAddPage::refresh()
{
    // Each show starts on the single entry tab.
    m_in_page->setCurrentIndex(0);
    // A failed table load is reported but does not stop the rest, since the type lists and the
    // policy are read from the store by their own queries.
    if (!typeModel->setTable(QStringLiteral("disrate")))
        Msg::error(this, typeModel->lastError());
    fillTypeLists();
    loadPolicy();
}

void MemberAddPage::fillTypeLists()
{
    bool ok = false;
    // The types are read from the store rather than from the grid's model, in rowid order; each
    // row gives the type name and its discount rate.
    const Rows rows = m_store.select(QStringLiteral("SELECT mtype, mrate FROM disrate order by rowid"), {}, &ok);
    if (!ok) {
        Msg::error(this, m_store.lastError());
        return;
    }
    // Both lists are rebuilt the same way. The current text is kept across clear() and looked up
    // again. If that type is gone, the first item is chosen, and an empty list gets index -1.
    // Example: after a type is renamed in the grid, both lists fall back to the first type.
    for (QComboBox *box : {mtypeCbx, ptypeCbx}) {
        const QString keep = box->currentText();
        box->clear();
        for (const QVariantList &r : rows.rows)
            box->addItem(r.value(0).toString(), r.value(1).toString());
        const int i = box->findText(keep);
        box->setCurrentIndex(i >= 0 ? i : (box->count() ? 0 : -1));
    }
}

void MemberAddPage::loadPolicy()
{
    bool ok = false;
    QString error;
    // On failure nothing in the policy box changes, the check box included.
    const PointsPolicy::Policy p = PointsPolicy::load(m_store, &ok, &error);
    if (!ok) {
        Msg::error(this, error);
        return;
    }
    // Fields of rows that are not stored keep their text.
    for (int i = 0; i < p.rows.size() && i < PointsPolicy::Rows; ++i) {
        disEdit[i]->setText(p.rows.at(i).threshold);
        disrate[i]->setText(p.rows.at(i).rate);
    }
    policyChk->setChecked(p.enabled);
}

bool MemberAddPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        // Return and keypad Enter count only when no modifier other than the keypad flag is held,
        // so Shift+Enter or Ctrl+Enter goes on to the normal handling.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & ~Qt::KeypadModifier)) {
            // A focused button is clicked and the key is consumed, so the focus stays on the
            // button.
            if (auto *b = qobject_cast<QPushButton *>(watched)) {
                b->click();
                return true;
            }
            // The line edit of a number box finishes its own editing first.
            if (auto *e = qobject_cast<QLineEdit *>(watched))
                emit e->editingFinished();
            // Every other watched widget passes the focus to the next widget in the focus chain,
            // and the key is consumed so it never reaches the field.
            focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MemberAddPage::mNoEditExit()
{
    // Leading and trailing spaces are ignored, and an empty field is left alone.
    const QString card = mNoEdit->text().trimmed();
    if (card.isEmpty())
        return;
    QString error;
    const std::optional<bool> exists = MemberReg::cardExists(m_store, card, &error);
    // An empty optional means the lookup itself failed; the store's message is shown and the field
    // is kept.
    if (!exists) {
        Msg::error(this, error);
        return;
    }
    // A card number that already exists is cleared and the focus is put back for a new one.
    // saveMember checks again through MemberReg::save.
    if (*exists) {
        mNoEdit->clear();
        Msg::info(this, MemberReg::duplicateText());
        mNoEdit->setFocus();
    }
}

void MemberAddPage::dayBoxExit(QComboBox *box)
{
    // The limit is 12 for the month box and 31 for the day box, whatever the month.
    const int max = box == yueCbx ? 12 : 31;
    bool ok = false;
    const int n = box->currentText().toInt(&ok);
    // Empty text stays as it is; text that is not a number, or is above the limit, is reset to 1.
    // Example: 45 typed in the day box is above 31 and becomes 1, while 0 passes this check.
    if (!box->currentText().isEmpty() && (!ok || n > max))
        box->setEditText(QStringLiteral("1"));
}

void MemberAddPage::saveMember()
{
    NewMember m;
    m.cardId = mNoEdit->text();
    m.name = mNameEdit->text();
    m.tel = mTelEdit->text();
    m.month = MemberReg::listNumber(yueCbx->currentText(), 12);
    m.day = MemberReg::listNumber(riCbx->currentText(), 31);
    m.lunar = lunarChk->isChecked();
    m.addr = mAddrEdit->text();
    m.email = MmailEdit->text();
    m.remark = mRemarkEdit->text();
    m.discountText = mdiccountEdit->text();
    m.enddate = mEndtime->date();
    m.status = mStatus->isChecked();
    m.mtype = mtypeCbx->currentText();
    QString error;
    // Every outcome other than Saved returns with the form untouched, so the user can correct it.
    switch (MemberReg::save(m_store, m, &error)) {
    // This case shows no message; only the focus moves to the card number.
    case MemberReg::Save::Empty:
        mNoEdit->setFocus();
        return;
    case MemberReg::Save::Duplicate:
        Msg::info(this, MemberReg::duplicateText());
        mNoEdit->setFocus();
        // The duplicate number stays in the field, selected, so typing replaces it.
        mNoEdit->selectAll();
        return;
    case MemberReg::Save::Failed:
        Msg::error(this, error);
        return;
    case MemberReg::Save::Saved:
        break;
    }
    Msg::info(this, tr("会员卡资料录入保存成功"));
    // Only the personal fields and the birthday are reset; remark, discount, end date, status and
    // type stay for the next card.
    for (QLineEdit *e : {mNoEdit, mNameEdit, mTelEdit, mAddrEdit, MmailEdit})
        e->clear();
    lunarChk->setChecked(false);
    yueCbx->setEditText(QStringLiteral("1"));
    riCbx->setEditText(QStringLiteral("1"));
    mNoEdit->setFocus();
}

void MemberAddPage::updateExample()
{
    // Text that is not a number gives 0 digits. The sample number is random from 1 to 10, because
    // bounded's upper limit is exclusive. Example: prefix "A", 5 digits and sample 7 give
    // "例:A0007".
    const int digits = weishuCbx->currentText().toInt();
    exmpLbl->setText(MemberCards::exampleText(preEdit->text(), digits, QRandomGenerator::global()->bounded(1, 11)));
}

void MemberAddPage::addBatch()
{
    MemberCards::Batch b;
    b.prefix = preEdit->text();
    b.digitsText = weishuCbx->currentText();
    b.startText = Edit2->text();
    b.endText = Edit3->text();
    b.remark = premark->text();
    b.mtype = ptypeCbx->currentText();
    b.discountText = pdisEdit->text();
    b.enddate = pendtime->date();
    b.status = pstatus->isChecked();
    QString detail;
    // One call can insert up to MemberCards::MaxBatch rows, so the wait cursor is shown meanwhile
    // and restored before any message box opens.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // No count is requested, so the messages never say how many cards were made.
    const MemberCards::BatchResult r = MemberCards::addBatch(m_store, b, nullptr, &detail);
    QApplication::restoreOverrideCursor();
    // Duplicate and Failed add a detail line, either the clashing card number or the store's
    // message; BadInput, TooMany and Done show only the fixed text.
    switch (r) {
    case MemberCards::BatchResult::Duplicate:
        Msg::info(this, MemberCards::batchMessage(r) + QStringLiteral("\n") + detail);
        break;
    case MemberCards::BatchResult::Failed:
        Msg::error(this, MemberCards::batchMessage(r) + QStringLiteral("\n") + detail);
        break;
    default:
        Msg::info(this, MemberCards::batchMessage(r));
        break;
    }
}

void MemberAddPage::savePolicy()
{
    QList<PointsPolicy::Row> rows;
    // Every row is sent, empty ones included, and PointsPolicy::save judges them.
    for (int i = 0; i < PointsPolicy::Rows; ++i)
        rows.append({disEdit[i]->text(), disrate[i]->text()});
    QString error;
    const PointsPolicy::Save s = PointsPolicy::save(m_store, rows, policyChk->isChecked(), &error);
    if (s == PointsPolicy::Save::Saved)
        Msg::info(this, PointsPolicy::message(s));
    else
        Msg::error(this, PointsPolicy::message(s) + (error.isEmpty() ? QString() : QStringLiteral("\n") + error));
}

void MemberAddPage::addType()
{
    // A new type starts with an empty name and rate 100; a negative id means the insert failed.
    const qint64 id = typeModel->insertRecord({{QStringLiteral("mtype"), QString()}, {QStringLiteral("mrate"), 100}});
    if (id < 0) {
        Msg::error(this, typeModel->lastError());
        return;
    }
    // The row is looked up by id, since the new record need not be the last row. Its name cell is
    // then selected and its editor opened at once.
    const int row = typeModel->rowOfId(id);
    const QModelIndex index = typeModel->index(row, typeGrid->columnOf(QStringLiteral("mtype")));
    typeGrid->view()->setCurrentIndex(index);
    typeGrid->view()->edit(index);
}

void MemberAddPage::deleteType()
{
    const int row = typeGrid->currentRow();
    // Nothing happens without a current row, or when the user does not confirm.
    if (row < 0 || !Msg::question(this, tr("删除这个卡类型吗？"), false))
        return;
    if (!typeModel->removeRecord(row))
        Msg::error(this, typeModel->lastError());
}

void MemberAddPage::saveTypes()
{
    // An open cell editor writes its text when it loses the focus.
    QWidget *focus = QApplication::focusWidget();
    // The focus is pulled back to the view only when it sits inside the view but not on the view
    // itself, that is, on a cell editor. This makes the editor commit before the lists are read.
    if (focus && typeGrid->view()->isAncestorOf(focus) && focus != typeGrid->view())
        typeGrid->view()->setFocus();
    // fillTypeLists reads the store, so the lists show whatever has reached it.
    fillTypeLists();
}

void MemberAddPage::cancelTypes()
{
    // A failed reload is reported, and the lists are still rebuilt from the store.
    if (!typeModel->reload())
        Msg::error(this, typeModel->lastError());
    fillTypeLists();
}
