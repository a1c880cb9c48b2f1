/*
 * Looks up a member by card number, name or phone and attaches the member to the sale. search()
 * asks MemberLogic::search. A single exact hit is shown in the info list through showMember();
 * several hits go to a grid, and picking a row searches again by that row's card id. No hit offers
 * to register the member through registerMember, and then searches for the new card id. m_searched
 * and m_hasSearched keep Return and focus-out from repeating a search whose text has not changed.
 * m_closing stops the focus-out search while the dialog closes.
 */
#include "cardinputform.h"

#include "clock.h"
#include "dialogkeys.h"
#include "memberaddform.h"
#include "money.h"
#include "msgbox.h"

#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Activating another window (for example a message box that search() shows) and opening popups
// both take the focus away without the cashier leaving the field. Without this check they would
// start another search.
bool leftByUser(const QEvent *event)
{
    const auto reason = static_cast<const QFocusEvent *>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

// A stored value that MemberLogic::endDate cannot read is shown as it is.
QString shownDate(const QString &stored)
{
    const QDate d = MemberLogic::endDate(stored);
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : stored;
}

} // namespace

TcardinputForm::TcardinputForm(Store &store, bool discountPolicy, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_policy(discountPolicy)
{
    setWindowTitle(QStringLiteral("输入会员卡"));
    cardNoEdit = new QLineEdit(this);
    cardNoEdit->setObjectName(QStringLiteral("cardNoEdit"));
    Okbtn = new QPushButton(QStringLiteral("确认"), this);
    Okbtn->setObjectName(QStringLiteral("Okbtn"));

    auto *group = new QGroupBox(QStringLiteral("会员信息"), this);
    infoList = new QTreeWidget(group);
    infoList->setObjectName(QStringLiteral("infoList"));
    infoList->setColumnCount(2);
    infoList->setHeaderHidden(true);
    infoList->setRootIsDecorated(false);
    infoList->setFocusPolicy(Qt::NoFocus);
    infoList->setSelectionMode(QAbstractItemView::NoSelection);
    // showMember fills column 1 by row index, so its list of values must keep this same order of
    // ten labels.
    for (const QString &label : {QStringLiteral("姓名"), QStringLiteral("电话"), QStringLiteral("类型"),
                                 QStringLiteral("折扣"), QStringLiteral("积分"), QStringLiteral("地址"),
                                 QStringLiteral("生日"), QStringLiteral("日期"), QStringLiteral("状态"),
                                 QStringLiteral("备注")})
        new QTreeWidgetItem(infoList, {label, QString()});
    infoList->setColumnWidth(0, 60);
    // All ten rows in view, also when the result grid takes its share of the dialog.
    infoList->setMinimumHeight(infoList->topLevelItemCount() * infoList->sizeHintForRow(0)
                               + 2 * infoList->frameWidth() + 4);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(infoList);

    listGrid = new QTableWidget(0, 2, this);
    listGrid->setObjectName(QStringLiteral("listGrid"));
    listGrid->setHorizontalHeaderLabels({QStringLiteral("姓名"), QStringLiteral("电话")});
    listGrid->setColumnWidth(0, 100);
    listGrid->setColumnWidth(1, 130);
    listGrid->verticalHeader()->hide();
    listGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    listGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    listGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Shown only when a search returns several members; hidden again when it loses the focus.
    listGrid->hide();

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("会员卡号/姓名/电话："), this));
    top->addWidget(cardNoEdit, 1);
    top->addWidget(Okbtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(listGrid);
    layout->addWidget(group, 1);
    resize(420, 380);

    setTabOrder(cardNoEdit, Okbtn);
    // With no default button, Return is handled only by the event filter.
    DialogKeys::noDefaultButtons(this);
    cardNoEdit->installEventFilter(this);
    Okbtn->installEventFilter(this);
    listGrid->installEventFilter(this);
    // search() calls this for an unknown text and skips registering when it is empty. The default
    // opens the member form modally and returns the saved card id, or an empty string on cancel.
    registerMember = [this](const QString &cardNo) {
        TmemberaddForm add(m_store, cardNo, this);
        return add.exec() == QDialog::Accepted ? add.savedCardId() : QString();
    };
    // Only typing emits textEdited, not setText(). So the card id that the program puts into the
    // field keeps the search that follows it marked as done.
    connect(cardNoEdit, &QLineEdit::textEdited, this, [this] { m_hasSearched = false; });
    connect(Okbtn, &QPushButton::clicked, this, &TcardinputForm::OkbtnClick);
    connect(listGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { pickRow(row); });
    cardNoEdit->setFocus();
}

// The OK button is enabled first, then disabled for an invalid card and again for an expired one.
// Both messages appear when both apply. OkbtnClick reads the enabled state to decide whether to
// attach.
void TcardinputForm::showMember(const MemberInfo &m)
{
    m_found = m;
    m_rate = MemberLogic::memberRate(m_store, m, m_policy);
    const QStringList values{m.name,     m.tel,      m.mtype, QString::number(m_rate), formatFixed(m.jifen, 1),
                             m.addr,     m.birthday, shownDate(m.fromdate), m.valid ? QStringLiteral("有效") : QStringLiteral("无效"),
                             m.remark};
    for (int i = 0; i < values.size(); ++i)
        infoList->topLevelItem(i)->setText(1, values.at(i));

    Okbtn->setEnabled(true);
    if (!m.valid) {
        Msg::info(this, MemberLogic::InvalidCard);
        Okbtn->setEnabled(false);
    }
    if (MemberLogic::isExpired(m.enddate, Clock::today())) {
        Msg::info(this, MemberLogic::ExpiredCard);
        Okbtn->setEnabled(false);
    }
    Okbtn->setFocus();
}

// m_gridMembers keeps the hits so that pickRow can map a row back to a card id. The first row is
// made current, so Return picks it at once.
void TcardinputForm::showGrid(const QList<MemberInfo> &members)
{
    m_gridMembers = members;
    listGrid->setRowCount(int(members.size()));
    for (int i = 0; i < members.size(); ++i) {
        listGrid->setItem(i, 0, new QTableWidgetItem(members.at(i).name));
        listGrid->setItem(i, 1, new QTableWidgetItem(members.at(i).tel));
    }
    listGrid->show();
    listGrid->setCurrentCell(0, 0);
    listGrid->setFocus();
}

// The raw text is recorded, not the trimmed one, because the event filter compares it with the raw
// field text. Empty text returns before m_found is cleared, so a member shown earlier stays
// confirmable.
void TcardinputForm::search()
{
    const QString x = cardNoEdit->text().trimmed();
    m_searched = cardNoEdit->text();
    m_hasSearched = true;
    if (x.isEmpty())
        return;
    // Only a member found by this search can be confirmed.
    m_found.reset();
    const MemberLogic::SearchResult r = MemberLogic::search(m_store, x);
    if (!r.ok) {
        Msg::error(this, r.error);
        return;
    }
    if (r.members.isEmpty()) {
        // Stops when the cashier declines or when no registration function is set.
        if (!Msg::question(this, MemberLogic::UnknownCardQuestion) || !registerMember)
            return;
        const QString saved = registerMember(x);
        if (saved.isEmpty())
            return;
        // The new card id is searched once more, so the member just saved is shown or listed.
        cardNoEdit->setText(saved);
        search();
        return;
    }
    // Only an exact match with one member goes straight to the details; every other result goes to
    // the grid.
    if (r.exact && r.members.size() == 1)
        showMember(r.members.first());
    else
        showGrid(r.members);
}

// currentRow() is -1 when no row is current; the bounds check turns that, and any stale row, into
// a no-op.
void TcardinputForm::pickRow(int row)
{
    if (row < 0 || row >= m_gridMembers.size())
        return;
    cardNoEdit->setText(m_gridMembers.at(row).cardId);
    search();
}

// The dialog is accepted even without a member; m_attached is set only for a confirmable member.
void TcardinputForm::OkbtnClick()
{
    if (m_found && Okbtn->isEnabled())
        m_attached = MemberLogic::attachFromDialog(*m_found, m_rate);
    accept();
}

// Return in the card field searches only when the text changed since the last search. The focus
// then moves to OK unless the search already moved it, for example to the grid. Every Return on a
// watched widget is consumed.
bool TcardinputForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && DialogKeys::isEnter(static_cast<QKeyEvent *>(event))) {
        if (watched == cardNoEdit) {
            if (!m_hasSearched || m_searched != cardNoEdit->text())
                search();
            if (cardNoEdit->hasFocus())
                Okbtn->setFocus();
        } else if (watched == listGrid) {
            pickRow(listGrid->currentRow());
        } else if (watched == Okbtn) {
            OkbtnClick();
        }
        return true;
    }
    // done() sets m_closing before the widgets lose the focus, so closing starts no search.
    // Leaving the grid only hides it.
    if (event->type() == QEvent::FocusOut && !m_closing && leftByUser(event)) {
        if (watched == cardNoEdit && (!m_hasSearched || m_searched != cardNoEdit->text()))
            search();
        else if (watched == listGrid)
            listGrid->hide();
    }
    return QDialog::eventFilter(watched, event);
}

// F8 closes the dialog without attaching anything.
void TcardinputForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F8) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TcardinputForm::done(int r)
{
    m_closing = true;
    QDialog::done(r);
}
