/*
 * A dialog for bulk text messages through an SmsGateway. Its account bar logs in, queries the
 * balance and changes the password. Its tabs let the user tick members, type and check numbers and
 * text and send them, and read the send record file. m_loggedIn tracks the gateway session, and
 * login, logout, done and the destructor keep it and the status bar in step. The balance, password
 * and send actions check it first. Ticked members' phones are copied into the numbers tab, where
 * every send starts. Each send fills the result panel, is prepended to the record file and is
 * followed by a quiet balance query.
 */
#include "msgform.h"

#include "clock.h"
#include "desktop.h"
#include "ini.h"
#include "msgbox.h"
#include "pages.h"
#include "psweditform.h"
#include "smsclient.h"
#include "smsconsole.h"
#include "smsrecord.h"
#include "store.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

// The card number with its tick box, then the nine texts of a member row in header order.
const int MemberColumns = 10;

// Gateway calls block until the gateway answers; the cursor says so.
struct BusyCursor {
    // The constructor sets the wait cursor and the destructor restores it. A scope around each
    // gateway call therefore restores the cursor on every way out of that scope.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

QPushButton *button(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Return belongs to the fields; no button presses itself behind them.
    b->setAutoDefault(false);
    return b;
}

QPlainTextEdit *memo(const char *name, QWidget *parent, bool readOnly = false)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setReadOnly(readOnly);
    m->setTabChangesFocus(true);
    return m;
}

// Reads the ini from the program folder on every call, so an edited address takes effect at the
// next click. def is passed in as the fallback.
QString service(const QString &programDir, const char *key, const char *def)
{
    return ZazuviIni::load(programDir).service(QString::fromLatin1(key), QString::fromLatin1(def));
}

// The startup login passes this whole value to SkInit, while OKbtnClick passes only
// SmsConsole::firstAddress of it.
QString gatewayAddresses(const QString &programDir)
{
    return ZazuviIni::load(programDir).service(QStringLiteral("sms"), ZazuviIni::defaultSmsGateway());
}

// An empty reason leaves the text alone; otherwise the reason goes on a line of its own.
QString withReason(const QString &text, const QString &reason)
{
    return reason.isEmpty() ? text : text + QStringLiteral("\n") + reason;
}

}

TmsgForm::TmsgForm(Store &store, const QString &programDir, std::unique_ptr<SmsGateway> gateway, QWidget *parent)
    : QDialog(parent), m_store(store), m_programDir(programDir), m_gateway(std::move(gateway))
{
    // A caller may supply its own gateway. openSmsConsole passes an empty pointer and so gets an
    // SmsClient.
    if (!m_gateway)
        m_gateway = std::make_unique<SmsClient>();
    setObjectName(QStringLiteral("msgForm"));
    setWindowTitle(QStringLiteral("短信群发"));
    resize(925, 579);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildAccountBar());
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(buildMemberPage(), QStringLiteral("会员群发"));
    PageControl1->addTab(buildNumbersPage(), QStringLiteral("自定义号码"));
    PageControl1->addTab(buildRecordPage(), QStringLiteral("发送记录"));
    layout->addWidget(PageControl1, 1);

    auto *bar = new QStatusBar(this);
    bar->setSizeGripEnabled(false);
    status1 = new QLabel(bar);
    status2 = new QLabel(bar);
    status3 = new QLabel(bar);
    Status4 = new QLabel(bar);
    bar->addWidget(status1, 1);
    bar->addWidget(status2, 1);
    bar->addWidget(status3, 1);
    bar->addWidget(Status4, 3);
    layout->addWidget(bar);
    // The labels start logged out; a successful quiet login below overwrites the first two.
    showLoggedOut();

    // The stored account, and a quiet login with it: a failure shows nothing.
    const SmsConsole::Account account = SmsConsole::readAccount(m_store);
    UserNameEdt->setText(account.user);
    PwdMsk->setText(account.pass);
    PageControl1->setCurrentIndex(0);
    // Connected after the tab is set to 0, so building the dialog never triggers a record read.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TmsgForm::pageChanged);
    if (!account.user.isEmpty()) {
        BusyCursor busy;
        // As with every gateway call in this file, 0 means success. On failure m_loggedIn stays
        // false and the fields keep the stored account for a manual login.
        if (m_gateway->SkInit(gatewayAddresses(m_programDir), account.user, account.pass, 0, QString(), 0,
                              QString(), QString())
            == 0) {
            m_loggedIn = true;
            m_account = account.user;
            showLoggedIn();
            int code = 0;
            // The balance result is ignored here; a failed query leaves the remaining-count label
            // as showLoggedOut set it.
            queryBalance(&code);
        }
    }
    // Members load whether or not the login worked, since ticking and composing need no session.
    loadMembers();
    UserNameEdt->setFocus();
}

TmsgForm::~TmsgForm()
{
    // done has normally logged out and cleared the flag already, so this acts only when the dialog
    // is destroyed without done. The flag keeps SkLogout from running twice.
    if (m_loggedIn)
        m_gateway->SkLogout();
}

void TmsgForm::done(int r)
{
    // Every close through done ends the session first; logoutBtnClick returns at once when there
    // is none.
    logoutBtnClick();
    QDialog::done(r);
}

QWidget *TmsgForm::buildAccountBar()
{
    auto *box = new QWidget(this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);

    auto *account = new QGroupBox(box);
    auto *fields = new QHBoxLayout(account);
    UserNameEdt = new QLineEdit(account);
    UserNameEdt->setObjectName(QStringLiteral("UserNameEdt"));
    UserNameEdt->setMaxLength(30);
    PwdMsk = new QLineEdit(account);
    PwdMsk->setObjectName(QStringLiteral("PwdMsk"));
    PwdMsk->setEchoMode(QLineEdit::Password);
    PwdMsk->setMaxLength(30);
    OKbtn = button(QStringLiteral("登录"), "OKbtn", account);
    logoutBtn = button(QStringLiteral("注销"), "logoutBtn", account);
    qryremainBtn = button(QStringLiteral("余额查询"), "qryremainBtn", account);
    pswBtn = button(QStringLiteral("修改密码"), "pswBtn", account);
    fields->addWidget(new QLabel(QStringLiteral("短信账号:"), account));
    fields->addWidget(UserNameEdt);
    fields->addWidget(new QLabel(QStringLiteral("登录密码:"), account));
    fields->addWidget(PwdMsk);
    for (QPushButton *b : {OKbtn, logoutBtn, qryremainBtn, pswBtn})
        fields->addWidget(b);
    row->addWidget(account, 3);

    auto *reg = new QGroupBox(QStringLiteral("注册"), box);
    auto *regLayout = new QVBoxLayout(reg);
    auto *note = new QLabel(QStringLiteral("开通短信群发功能，请先注册短信账号，然后给账号充值，充值后登录就可以发短信了。"
                                           "更多内容请访问："),
                            reg);
    note->setWordWrap(true);
    const QString page = service(m_programDir, "smspage", "https://sms.zazuvi.example/");
    // The configured address is HTML-escaped before going into the link markup, so characters such
    // as & or quotes cannot break the tag.
    linkLabel = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(page.toHtmlEscaped()), reg);
    linkLabel->setObjectName(QStringLiteral("linkLabel"));
    linkLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Outside addresses open in the user's browser, and only when clicked.
    connect(linkLabel, &QLabel::linkActivated, this, [](const QString &url) { openpage(QUrl(url)); });
    regBtn = button(QStringLiteral("用户注册"), "regBtn", reg);
    rechargeBtn = button(QStringLiteral("账号充值"), "rechargeBtn", reg);
    connect(regBtn, &QPushButton::clicked, this, [this] {
        openpage(QUrl(service(m_programDir, "smsregister", "https://sms.zazuvi.example/register")));
    });
    connect(rechargeBtn, &QPushButton::clicked, this, [this] {
        openpage(QUrl(service(m_programDir, "smsrecharge", "https://sms.zazuvi.example/recharge")));
    });
    regLayout->addWidget(note);
    auto *regButtons = new QHBoxLayout;
    regButtons->addWidget(linkLabel, 1);
    regButtons->addWidget(regBtn);
    regButtons->addWidget(rechargeBtn);
    regLayout->addLayout(regButtons);
    row->addWidget(reg, 2);

    // Return in the name moves to the password, and Return in the password logs in. No button
    // takes Return itself, because none is autodefault.
    connect(UserNameEdt, &QLineEdit::returnPressed, PwdMsk, qOverload<>(&QWidget::setFocus));
    connect(PwdMsk, &QLineEdit::returnPressed, this, &TmsgForm::OKbtnClick);
    connect(OKbtn, &QPushButton::clicked, this, &TmsgForm::OKbtnClick);
    connect(logoutBtn, &QPushButton::clicked, this, &TmsgForm::logoutBtnClick);
    connect(qryremainBtn, &QPushButton::clicked, this, &TmsgForm::qryremainBtnClick);
    connect(pswBtn, &QPushButton::clicked, this, &TmsgForm::pswBtnClick);
    return box;
}

QWidget *TmsgForm::buildMemberPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    memListView = new QTableWidget(0, MemberColumns, page);
    memListView->setObjectName(QStringLiteral("memListView"));
    memListView->setHorizontalHeaderLabels({QStringLiteral("卡号"), QStringLiteral("姓名"), QStringLiteral("电话"),
                                            QStringLiteral("积分"), QStringLiteral("卡余额"), QStringLiteral("生日"),
                                            QStringLiteral("卡类型"), QStringLiteral("折扣"), QStringLiteral("消费次数"),
                                            QStringLiteral("备注")});
    memListView->verticalHeader()->hide();
    memListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    memListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    memListView->setShowGrid(true);
    memListView->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(memListView, 1);

    auto *bottom = new QHBoxLayout;
    checkall = new QCheckBox(QStringLiteral("全选"), page);
    checkall->setObjectName(QStringLiteral("checkall"));
    infoLabel = new QLabel(QStringLiteral("共:0"), page);
    infoLabel->setObjectName(QStringLiteral("infoLabel"));
    memSendBtn = button(QStringLiteral("发送短信"), "memSendBtn", page);
    bottom->addWidget(checkall);
    bottom->addWidget(infoLabel);
    bottom->addStretch(1);
    bottom->addWidget(memSendBtn);
    layout->addLayout(bottom);

    connect(checkall, &QCheckBox::clicked, this, &TmsgForm::checkallClick);
    // A tick by mouse or by the space key both recount.
    connect(memListView, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // m_settingChecks is raised while code sets many ticks at once, so the count runs once
        // afterwards instead of once per row. Only column 0 carries ticks.
        if (item->column() == 0 && !m_settingChecks)
            recountTicked();
    });
    connect(memSendBtn, &QPushButton::clicked, this, &TmsgForm::memSendBtnClick);
    return page;
}

QWidget *TmsgForm::buildNumbersPage()
{
    // Page 0 of the stack is the entry form and Panel3 is the send result. The stack itself is the
    // tab's widget.
    customStack = new QStackedWidget(this);
    customStack->setObjectName(QStringLiteral("customStack"));

    auto *page = new QWidget(customStack);
    auto *layout = new QVBoxLayout(page);
    auto *groups = new QHBoxLayout;

    auto *numbers = new QGroupBox(QStringLiteral("要发送的手机号码"), page);
    auto *numbersLayout = new QVBoxLayout(numbers);
    numbersLayout->addWidget(new QLabel(QStringLiteral("提示:一个手机号一行，手机号前面不要加0。"), numbers));
    Label5 = new QLabel(QStringLiteral("共:0个手机号"), numbers);
    Label5->setObjectName(QStringLiteral("Label5"));
    numbersLayout->addWidget(Label5);
    haomaMemo = memo("haomaMemo", numbers);
    numbersLayout->addWidget(haomaMemo, 1);
    groups->addWidget(numbers, 1);

    auto *content = new QGroupBox(QStringLiteral("短信内容"), page);
    auto *contentLayout = new QVBoxLayout(content);
    Label6 = new QLabel(QStringLiteral("提示:短信内容不要出现非法字符。"), content);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label7 = new QLabel(QStringLiteral("还可以输入60个字"), content);
    Label7->setObjectName(QStringLiteral("Label7"));
    neirongMemo = memo("neirongMemo", content);
    contentLayout->addWidget(Label6);
    contentLayout->addWidget(Label7);
    contentLayout->addWidget(neirongMemo, 1);
    groups->addWidget(content, 2);
    layout->addLayout(groups, 1);

    auto *buttons = new QHBoxLayout;
    chkhaomaBtn = button(QStringLiteral("检查手机号"), "chkhaomaBtn", page);
    chkcontendBtn = button(QStringLiteral("检查短信内容"), "chkcontendBtn", page);
    sendBtn = button(QStringLiteral("发送短信"), "sendBtn", page);
    buttons->addStretch(1);
    buttons->addWidget(chkhaomaBtn);
    buttons->addWidget(chkcontendBtn);
    buttons->addWidget(sendBtn);
    layout->addLayout(buttons);
    customStack->addWidget(page);

    // The result of a send covers the page until "返回".
    Panel3 = new QWidget(customStack);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto *panelLayout = new QVBoxLayout(Panel3);
    auto *lists = new QHBoxLayout;
    auto *ok = new QGroupBox(QStringLiteral("发送成功手机号"), Panel3);
    auto *okLayout = new QVBoxLayout(ok);
    SuccessListMmo = memo("SuccessListMmo", ok, true);
    okLayout->addWidget(SuccessListMmo);
    auto *failed = new QGroupBox(QStringLiteral("发送失败手机号"), Panel3);
    auto *failedLayout = new QVBoxLayout(failed);
    FailureListMmo = memo("FailureListMmo", failed, true);
    failedLayout->addWidget(FailureListMmo);
    lists->addWidget(ok);
    lists->addWidget(failed);
    panelLayout->addLayout(lists, 1);
    backBtn = button(QStringLiteral("返回"), "backBtn", Panel3);
    auto *back = new QHBoxLayout;
    back->addStretch(1);
    back->addWidget(backBtn);
    panelLayout->addLayout(back);
    customStack->addWidget(Panel3);
    customStack->setCurrentIndex(0);

    // Both labels follow every edit, so the counts always match the current text.
    connect(haomaMemo, &QPlainTextEdit::textChanged, this,
            [this] { Label5->setText(SmsConsole::numbersCountText(haomaMemo->toPlainText())); });
    connect(neirongMemo, &QPlainTextEdit::textChanged, this, [this] {
        Label7->setText(SmsConsole::charsLeftText(neirongMemo->toPlainText()));
        // A verdict on the text belongs to the text it was given for.
        Label6->setText(QStringLiteral("提示:短信内容不要出现非法字符。"));
    });
    connect(chkhaomaBtn, &QPushButton::clicked, this, &TmsgForm::chkhaomaBtnClick);
    connect(chkcontendBtn, &QPushButton::clicked, this, &TmsgForm::chkcontendBtnClick);
    connect(sendBtn, &QPushButton::clicked, this, &TmsgForm::sendBtnClick);
    connect(backBtn, &QPushButton::clicked, this, &TmsgForm::backBtnClick);
    return customStack;
}

QWidget *TmsgForm::buildRecordPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    Memo1 = memo("Memo1", page, true);
    layout->addWidget(Memo1, 1);
    auto *buttons = new QHBoxLayout;
    refreshBtn = button(QStringLiteral("刷新"), "refreshBtn", page);
    clearBtn = button(QStringLiteral("清除"), "clearBtn", page);
    buttons->addStretch(1);
    buttons->addWidget(refreshBtn);
    buttons->addWidget(clearBtn);
    layout->addLayout(buttons);
    connect(refreshBtn, &QPushButton::clicked, this, &TmsgForm::refreshBtnClick);
    connect(clearBtn, &QPushButton::clicked, this, &TmsgForm::clearBtnClick);
    return page;
}

QString TmsgForm::recordPath() const
{
    // programDir is joined without a separator, so it must already end with one.
    return m_programDir + SmsRecord::fileName();
}

void TmsgForm::showLoggedIn()
{
    status1->setText(QStringLiteral("登录状态：已登录"));
    status2->setText(QStringLiteral("账号：") + m_account);
}

void TmsgForm::showLoggedOut()
{
    status1->setText(QStringLiteral("登录状态：未登录"));
    status2->setText(QStringLiteral("账号："));
    status3->setText(QStringLiteral("剩余条数："));
}

// The gateway's status goes out through code, with 0 for success. On success the balance is shown
// divided by ten in integer division, so 257 shows as 25. On failure the label keeps its old text.
bool TmsgForm::queryBalance(int *code)
{
    qint32 balance = 0;
    {
        BusyCursor busy;
        *code = m_gateway->SkQueryAccu(balance);
    }
    if (*code != 0)
        return false;
    status3->setText(QStringLiteral("剩余条数：") + QString::number(balance / 10));
    return true;
}

void TmsgForm::OKbtnClick()
{
    const QString user = UserNameEdt->text();
    const QString pass = PwdMsk->text();
    int r = 0;
    {
        BusyCursor busy;
        // Only the first configured address is tried here. An empty name or password still goes to
        // the gateway, which decides.
        r = m_gateway->SkInit(SmsConsole::firstAddress(gatewayAddresses(m_programDir)), user, pass, 0, QString(), 0,
                              QString(), QString());
    }
    if (r != 0) {
        // A failed login ends any earlier one.
        m_loggedIn = false;
        showLoggedOut();
        Msg::info(this, QStringLiteral("网络错误或是用户名、密码错误"));
        return;
    }
    m_loggedIn = true;
    m_account = user;
    showLoggedIn();
    int code = 0;
    queryBalance(&code);
    QString error;
    // The account is stored only after the gateway accepted it. A save failure is shown, but the
    // session stays open.
    if (!SmsConsole::saveAccount(m_store, {user, pass}, &error))
        Msg::error(this, error);
}

void TmsgForm::logoutBtnClick()
{
    if (!m_loggedIn)
        return;
    m_gateway->SkLogout();
    m_loggedIn = false;
    showLoggedOut();
}

void TmsgForm::qryremainBtnClick()
{
    if (!m_loggedIn) {
        Msg::info(this, QStringLiteral("请先登录再查询余额"));
        return;
    }
    int code = 0;
    if (!queryBalance(&code))
        Msg::error(this, withReason(QStringLiteral("查询余额失败，返回状态码：%1").arg(code), m_gateway->lastError()));
}

void TmsgForm::pswBtnClick()
{
    if (!m_loggedIn) {
        Msg::info(this, QStringLiteral("请先登录"));
        return;
    }
    TpsweditForm dialog(this);
    // The dialog gets the stored password, not the text in PwdMsk. The gateway is called only when
    // the dialog leaves a non-empty newpsw.
    dialog.oldpsw = SmsConsole::readAccount(m_store).pass;
    dialog.exec();
    if (dialog.newpsw.isEmpty())
        return;
    int r = 0;
    {
        BusyCursor busy;
        r = m_gateway->SkModifyPwd(dialog.newpsw);
    }
    // The stored password must stay the one the gateway knows.
    if (r != 0) {
        Msg::error(this, withReason(QStringLiteral("修改密码失败，返回状态码：%1").arg(r), m_gateway->lastError()));
        return;
    }
    QString error;
    // Here the gateway already has the new password, so the message says so, and PwdMsk keeps the
    // old text.
    if (!SmsConsole::savePassword(m_store, dialog.newpsw, &error)) {
        Msg::error(this, QStringLiteral("短信平台的密码已修改为新密码，但保存失败：") + error);
        return;
    }
    PwdMsk->setText(dialog.newpsw);
    Msg::info(this, QStringLiteral("密码修改成功"));
}

void TmsgForm::loadMembers()
{
    bool ok = true;
    QString error;
    // A failed read is reported, and the table is still rebuilt from whatever rows came back.
    const QList<SmsConsole::MemberRow> rows = SmsConsole::members(m_store, &ok, &error);
    if (!ok)
        Msg::error(this, error);
    // Counting is paused while every row gets a fresh unticked card item, and the count is redone
    // once at the end.
    m_settingChecks = true;
    memListView->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        auto *card = new QTableWidgetItem(rows.at(r).cardId);
        card->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        card->setCheckState(Qt::Unchecked);
        memListView->setItem(r, 0, card);
        for (int c = 1; c < MemberColumns; ++c) {
            auto *item = new QTableWidgetItem(rows.at(r).texts.value(c - 1));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // Right-aligned columns 3, 4, 7 and 8 are 积分, 卡余额, 折扣 and 消费次数 in the header order
            // above.
            if (c == 3 || c == 4 || c == 7 || c == 8)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            memListView->setItem(r, c, item);
        }
    }
    m_settingChecks = false;
    memListView->resizeColumnsToContents();
    recountTicked();
}

void TmsgForm::recountTicked()
{
    int n = 0;
    // Every row has a column-0 item, because loadMembers creates one for each row it adds.
    for (int r = 0; r < memListView->rowCount(); ++r)
        if (memListView->item(r, 0)->checkState() == Qt::Checked)
            ++n;
    infoLabel->setText(QStringLiteral("共:%1").arg(n));
}

void TmsgForm::checkallClick()
{
    // Sets every row to the box's new state with counting paused, then counts once: 200 rows give
    // one recount instead of 200.
    const Qt::CheckState state = checkall->isChecked() ? Qt::Checked : Qt::Unchecked;
    m_settingChecks = true;
    for (int r = 0; r < memListView->rowCount(); ++r)
        memListView->item(r, 0)->setCheckState(state);
    m_settingChecks = false;
    recountTicked();
}

void TmsgForm::memSendBtnClick()
{
    QStringList tels;
    for (int r = 0; r < memListView->rowCount(); ++r)
        if (memListView->item(r, 0)->checkState() == Qt::Checked)
            tels += memListView->item(r, 2)->text();
    // Nothing ticked would only wipe numbers typed on the other page.
    if (tels.isEmpty()) {
        Msg::info(this, QStringLiteral("请先勾选要发送短信的会员"));
        memListView->setFocus();
        return;
    }
    haomaMemo->setPlainText(tels.join(QLatin1Char('\n')));
    // The stack returns to the entry form, in case an earlier result panel was still covering it.
    customStack->setCurrentWidget(customStack->widget(0));
    PageControl1->setCurrentIndex(1);
    neirongMemo->setFocus();
}

void TmsgForm::chkhaomaBtnClick()
{
    const QString text = haomaMemo->toPlainText();
    if (text.trimmed().isEmpty()) {
        Msg::info(this, QStringLiteral("请输入手机号"));
        haomaMemo->setFocus();
        return;
    }
    // The index from firstIllegalNumber is used as a block number, so the code relies on memoLines
    // giving one entry per memo line. For example, index 2 selects the third line.
    const QStringList lines = SmsConsole::memoLines(text);
    const int bad = SmsConsole::firstIllegalNumber(lines);
    if (bad < 0) {
        Msg::info(this, QStringLiteral("检查完成，所有手机号合法"));
        return;
    }
    Msg::info(this, QStringLiteral("发现非法手机号:") + lines.at(bad));
    QTextCursor cursor(haomaMemo->document()->findBlockByNumber(bad));
    // The cursor starts at the block's beginning and extends to its end, so the whole bad number
    // is selected.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    haomaMemo->setTextCursor(cursor);
    haomaMemo->setFocus();
}

void TmsgForm::chkcontendBtnClick()
{
    const QString text = neirongMemo->toPlainText();
    // Blank text stops here, before any gateway call.
    if (text.trimmed().isEmpty()) {
        Msg::info(this, QStringLiteral("请填写短信内容"));
        neirongMemo->setFocus();
        return;
    }
    QString explanation;
    int r = 0;
    {
        BusyCursor busy;
        r = m_gateway->SkCheckContent(text, explanation);
    }
    if (r == 0) {
        Label6->setText(QStringLiteral("短信内容合法"));
        return;
    }
    // -1 gets its own message; any other code is shown as "code:explanation", with lastError
    // standing in when the gateway gave no explanation.
    if (r == -1) {
        Msg::info(this, QStringLiteral("账号未建立连接"));
        return;
    }
    if (explanation.isEmpty())
        explanation = m_gateway->lastError();
    Msg::info(this, QString::number(r) + QLatin1Char(':') + explanation);
}

void TmsgForm::sendBtnClick()
{
    if (!m_loggedIn) {
        Msg::info(this, QStringLiteral("请先登录，然后再发短信"));
        return;
    }
    // Its messages are shown; the send goes on, and the gateway refuses what it must.
    chkcontendBtnClick();

    const QString numbers = haomaMemo->toPlainText();
    // Only the text is trimmed; the numbers go to the gateway exactly as typed.
    const QString text = neirongMemo->toPlainText().trimmed();
    // The gateway's lists are UTF-8, up to three bytes a character: room for every
    // number typed, so neither list is cut short.
    const int size = int(numbers.size()) * 3;
    // Both buffers start zero-filled. The two byte counts go in as capacity and come back as the
    // length used. For example, three 11-digit numbers on three lines are 35 characters, giving
    // 105 bytes each.
    QByteArray accepted(size, '\0');
    QByteArray refused(size, '\0');
    int acceptedBytes = size;
    int refusedBytes = size;
    int r = 0;
    {
        BusyCursor busy;
        r = m_gateway->SkMultiSend(101, QString(), QString(), numbers, text, accepted, refused, acceptedBytes,
                                   refusedBytes);
    }
    // The same status text goes to the status bar and into the record entry.
    const QString status = SmsConsole::sendStatusText(r);
    Status4->setText(status);
    // qBound keeps a negative or oversized returned count within the buffer before decoding.
    const QString acceptedText = QString::fromUtf8(accepted.left(qBound(0, acceptedBytes, size)));
    const QString refusedText = QString::fromUtf8(refused.left(qBound(0, refusedBytes, size)));
    SuccessListMmo->setPlainText(acceptedText);
    FailureListMmo->setPlainText(refusedText);
    customStack->setCurrentWidget(Panel3);
    backBtn->setFocus();

    QString error;
    // A failed record write is reported, but the result panel and the send stand.
    if (!SmsRecord::prepend(recordPath(),
                            SmsRecord::consoleEntry(Clock::now(), m_account, text, status, acceptedText, refusedText),
                            &error))
        Msg::error(this, QStringLiteral("发送记录保存失败：") + error);

    int code = 0;
    // The balance is refreshed quietly after each send; a failed query leaves the old figure.
    queryBalance(&code);
}

void TmsgForm::backBtnClick()
{
    customStack->setCurrentIndex(0);
    haomaMemo->setFocus();
}

void TmsgForm::pageChanged(int index)
{
    // Tab 2 is the send record, read from disk each time it is shown.
    if (index == 2)
        refreshBtnClick();
}

void TmsgForm::refreshBtnClick()
{
    QString text, error;
    if (!SmsRecord::read(recordPath(), &text, &error)) {
        Msg::error(this, QStringLiteral("无法读取发送记录：") + error);
        return;
    }
    Memo1->setPlainText(text);
}

void TmsgForm::clearBtnClick()
{
    // The record is the only trace of what was sent.
    if (!Msg::question(this, QStringLiteral("确定要清除全部发送记录吗？"), false))
        return;
    QString error;
    if (!SmsRecord::clear(recordPath(), &error)) {
        Msg::error(this, QStringLiteral("无法清除发送记录：") + error);
        return;
    }
    // The memo is emptied only after the file was cleared, so a failure leaves the old text
    // visible.
    Memo1->clear();
}

void openSmsConsole(const PageContext &ctx, QWidget *parent)
{
    // An empty gateway pointer makes the dialog build its own SmsClient. The modal dialog lives on
    // the stack, so its destructor runs when exec returns.
    TmsgForm form(ctx.store, ctx.programDir, {}, parent);
    form.exec();
}
