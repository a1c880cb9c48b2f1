/*
 * Builds and runs the frameless login window on top of a LoginLogic. The constructor lays out
 * fixed-position widgets and then runs startUp, which runs any legacy upgrade with progress shown
 * in Label1, loads the users and fills the drop-down list under the name field. Users are picked
 * only from that list, by mouse, arrow keys or F4. The password field or the button then passes
 * name and password to LoginLogic::login, and the returned kind decides whether the window stays,
 * shows a message or closes. An event filter provides dragging through the top strip and the
 * list's keyboard handling.
 */
#include "loginform.h"

#include "ini.h"
#include "msgbox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

namespace {

// The password shows "*" for every character. The style sheet's password character is
// not taken by this Qt, so the field's own style says it.
class StarPasswordStyle : public QProxyStyle {
public:
    // The proxy wraps a fresh instance of the application's current style, so the field looks like
    // the others apart from the echo character.
    StarPasswordStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Selectors use the object names set in buildWindow; renaming a widget there drops its styling.
const char *const WindowStyle = R"(
TloginForm { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #eaf2fb, stop:1 #c9dcf0); }
QLabel#Image3 { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1f5fa8, stop:1 #3d8ad8); }
QLabel#Label2 { color: white; font-size: 18px; font-weight: bold; }
QLabel#Label1 { color: #707070; }
QToolButton#ImgBtn1, QToolButton#ImgBtn2 { color: white; border: none; font-size: 15px; }
QToolButton#ImgBtn1:hover, QToolButton#ImgBtn2:hover { background: rgba(255, 255, 255, 60); }
QLineEdit { border: 1px solid #8aa8c8; border-radius: 3px; padding: 0 4px; background: white; }
QLineEdit:disabled { background: #f0f4f8; color: #505050; }
QTreeWidget#ListView1 { border: 1px solid #8aa8c8; background: white; }
QTreeWidget#ListView1::item:hover { background: #d8e8f8; }
QTreeWidget#ListView1::item:selected { background: #3d8ad8; color: white; }
QPushButton#loginBtn { background: #2f78c4; color: white; border: none; border-radius: 4px; font-size: 15px; }
QPushButton#loginBtn:hover { background: #3d8ad8; }
QPushButton#loginBtn:focus { border: 2px solid #1b4f8a; }
)";

constexpr int ListX = 70;
// The list opens right under the name field, whose top is 88 and height 28: 88 + 28 = 116.
constexpr int ListY = 116;

// Passed as the default to the ini lookup in ImgBtn2Click.
QString defaultWebsite()
{
    return QStringLiteral("https://www.zazuvi.example/");
}

} // namespace

TloginForm::TloginForm(std::unique_ptr<LoginLogic> logic, const LoginLogic::LegacyUpgrade &upgrade, QWidget *parent)
    : QWidget(parent), m_logic(std::move(logic))
{
    setObjectName(QStringLiteral("Form1"));
    // The widgets must exist before startUp, which writes progress into Label1 and fills
    // ListView1.
    buildWindow();
    startUp(upgrade);
}

TloginForm::~TloginForm() = default;

void TloginForm::buildWindow()
{
    setWindowTitle(QStringLiteral("Zazuvi登录"));
    // With no system title bar, moving is done through the Image3 event filter and closing through
    // ImgBtn1.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFixedSize(401, 268);
    setStyleSheet(QString::fromUtf8(WindowStyle));
    // Lets the style sheet paint the gradient background on this plain QWidget subclass.
    setAttribute(Qt::WA_StyledBackground);

    Image3 = new QLabel(this);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setGeometry(0, 0, 401, 60);
    Image3->installEventFilter(this);

    Label2 = new QLabel(QStringLiteral("Zazuvi便捷版"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(18, 14, 240, 32);
    Label2->setAttribute(Qt::WA_TransparentForMouseEvents);  // drags reach the strip

    ImgBtn1 = new QToolButton(this);
    ImgBtn1->setObjectName(QStringLiteral("ImgBtn1"));
    ImgBtn1->setText(QStringLiteral("✕"));
    ImgBtn1->setToolTip(QStringLiteral("关闭"));
    ImgBtn1->setGeometry(371, 4, 26, 26);
    // Tool buttons take no focus, so Tab only cycles through name, password and the login button.
    ImgBtn1->setFocusPolicy(Qt::NoFocus);
    connect(ImgBtn1, &QToolButton::clicked, this, &QWidget::close);

    ImgBtn2 = new QToolButton(this);
    ImgBtn2->setObjectName(QStringLiteral("ImgBtn2"));
    ImgBtn2->setText(QStringLiteral("⌂"));
    ImgBtn2->setToolTip(QStringLiteral("官方网站"));
    ImgBtn2->setGeometry(343, 4, 26, 26);
    ImgBtn2->setFocusPolicy(Qt::NoFocus);
    connect(ImgBtn2, &QToolButton::clicked, this, &TloginForm::ImgBtn2Click);

    nameedit = new QLineEdit(this);
    nameedit->setObjectName(QStringLiteral("nameedit"));
    // Read-only, so a name can only come from the list and login never sees a typed name.
    nameedit->setReadOnly(true);
    nameedit->setToolTip(QStringLiteral("按 ↓ 键选择用户"));
    nameedit->setGeometry(ListX, 88, 180, 28);
    nameedit->installEventFilter(this);

    ImgBtn3 = new QToolButton(this);
    ImgBtn3->setObjectName(QStringLiteral("ImgBtn3"));
    ImgBtn3->setText(QStringLiteral("▼"));
    ImgBtn3->setGeometry(ListX + 180, 88, 26, 28);
    ImgBtn3->setFocusPolicy(Qt::NoFocus);
    connect(ImgBtn3, &QToolButton::clicked, this, &TloginForm::toggleList);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEnabled(false);
    Edit1->setGeometry(ListX + 212, 88, 80, 28);

    pswEdit = new QLineEdit(this);
    pswEdit->setObjectName(QStringLiteral("pswEdit"));
    auto *stars = new StarPasswordStyle;
    // QWidget::setStyle does not take ownership; parenting the style to pswEdit deletes it along
    // with the field.
    stars->setParent(pswEdit);
    pswEdit->setStyle(stars);
    pswEdit->setEchoMode(QLineEdit::Password);
    pswEdit->setMaxLength(20);
    pswEdit->setPlaceholderText(QStringLiteral("密码：806"));
    pswEdit->setGeometry(ListX, 130, 292, 28);
    connect(pswEdit, &QLineEdit::returnPressed, this, &TloginForm::loginBtnClick);

    loginBtn = new QPushButton(QStringLiteral("登 录"), this);
    loginBtn->setObjectName(QStringLiteral("loginBtn"));
    loginBtn->setAutoDefault(false);
    loginBtn->setGeometry(ListX, 172, 292, 34);
    connect(loginBtn, &QPushButton::clicked, this, &TloginForm::loginBtnClick);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setGeometry(0, 222, 401, 24);

    // Created last so it lies over the password field while open.
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setColumnCount(2);
    ListView1->setHeaderHidden(true);
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setMouseTracking(true);
    ListView1->setAttribute(Qt::WA_Hover);
    ListView1->setFrameShape(QFrame::NoFrame);
    ListView1->header()->setStretchLastSection(false);
    ListView1->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    ListView1->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    // Column 0 stretches to take whatever the fixed 80-pixel role column leaves of the list's
    // 206-pixel width.
    ListView1->header()->resizeSection(1, 80);
    ListView1->installEventFilter(this);
    ListView1->hide();
    connect(ListView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { chooseUser(item); });

    setTabOrder(nameedit, pswEdit);
    setTabOrder(pswEdit, loginBtn);
    nameedit->setFocus();

    if (const QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        // Centres the window in the primary screen's available area.
        move(r.center() - rect().center());
    }
}

void TloginForm::startUp(const LoginLogic::LegacyUpgrade &upgrade)
{
    QString message;
    // These match upgradeLegacyStore's own skip conditions, apart from the store check, so the
    // wait cursor appears only when an upgrade runs. Setting and restoring it are paired.
    const bool busy = upgrade && m_logic->hasLegacyStore();
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool upgraded = m_logic->upgradeLegacyStore(upgrade, [this](const QString &text) {
        // Label1 gets each progress text, and the event queue is pumped so the text can be painted
        // while the copy runs on this thread.
        Label1->setText(text);
        QCoreApplication::processEvents();
    }, &message);
    if (busy)
        QApplication::restoreOverrideCursor();
    if (!upgraded) {
        // The legacy store stays for the next start; no users this run.
        Msg::error(this, message);
    } else {
        if (!message.isEmpty())
            Msg::info(this, message);
        QString error;
        if (!m_logic->loadUsers(&error))
            Msg::error(this, error);
    }
    // This runs even after a failure, leaving an empty list, an empty name field and logins that
    // return Ignored.
    fillList();

    // Overwrites any progress text still left in Label1.
    if (m_logic->showInitialPasswordHint())
        Label1->setText(QStringLiteral("初始密码: 806"));
    if (m_logic->showLoginPasswordPrompt()) {
        pswEdit->setPlaceholderText(QStringLiteral("登录密码：806"));
        pswEdit->setToolTip(QStringLiteral("登录密码：806"));
    }
}

void TloginForm::fillList()
{
    ListView1->clear();
    for (const LoginUser &u : m_logic->users()) {
        auto *item = new QTreeWidgetItem(ListView1, {u.name, roleText(u.admin)});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setSizeHint(0, QSize(-1, RowHeight));
    }
    const int rows = ListView1->topLevelItemCount();
    // One row per user, as far as the window reaches; beyond that the list scrolls.
    ListView1->setGeometry(ListX, ListY, 206, std::min(rows * RowHeight, height() - ListY - 4));
    // The first row, the user with the most logins, is preselected in the list and in the name and
    // role fields.
    if (rows > 0) {
        QTreeWidgetItem *first = ListView1->topLevelItem(0);
        ListView1->setCurrentItem(first);
        nameedit->setText(first->text(0));
        Edit1->setText(first->text(1));
    }
}

void TloginForm::chooseUser(QTreeWidgetItem *item)
{
    // The list is hidden even for a null item, so Enter with no current row just closes it.
    ListView1->hide();
    if (!item)
        return;
    nameedit->setText(item->text(0));
    Edit1->setText(item->text(1));
    pswEdit->setFocus();
}

void TloginForm::showList()
{
    // An empty list never opens, so the name field keeps focus.
    if (ListView1->topLevelItemCount() == 0)
        return;
    ListView1->show();
    ListView1->raise();
    ListView1->setFocus();
}

void TloginForm::toggleList()
{
    if (ListView1->isVisible())
        ListView1->hide();
    else
        showList();
}

void TloginForm::loginBtnClick()
{
    const LoginLogic::Result r = m_logic->login(nameedit->text(), pswEdit->text());
    switch (r.kind) {
    case LoginLogic::Result::Ignored:
        return;
    case LoginLogic::Result::Wrong:
        Label1->setText(r.message);
        // The field is cleared for the next try; the attempt count stays in LoginLogic.
        pswEdit->clear();
        pswEdit->setFocus();
        return;
    case LoginLogic::Result::Locked:
        Label1->setText(r.message);
        // The third wrong password ends the window.
        close();
        return;
    case LoginLogic::Result::Started:
        close();
        return;
    case LoginLogic::Result::StartFailed:
        Msg::error(this, r.message);
        // The window closes even though the program failed, because login has already counted the
        // login and closed the store.
        close();
        return;
    case LoginLogic::Result::StoreError:
        // The window stays open and the attempt was not counted, so the user can retry.
        Msg::error(this, r.message);
        return;
    }
}

void TloginForm::ImgBtn2Click()
{
    // Looks up the website among the ini services and opens it with the desktop's URL handler.
    const QString url = ZazuviIni::loadDefault().service(QStringLiteral("website"), defaultWebsite());
    QDesktopServices::openUrl(QUrl(url));
}

bool TloginForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Image3) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *e = static_cast<QMouseEvent *>(event);
            if (e->button() == Qt::LeftButton) {
                m_dragging = true;
                // The offset from the window's top-left to the cursor is kept during the drag. A
                // click at (150,120) on a window at (100,100) gives (50,20), so moving the cursor
                // to (300,200) places the window at (250,180).
                m_dragOffset = e->globalPosition().toPoint() - frameGeometry().topLeft();
                return true;
            }
        } else if (event->type() == QEvent::MouseMove && m_dragging) {
            move(static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - m_dragOffset);
            return true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // Release ends any drag; the event is not consumed.
            m_dragging = false;
        }
    } else if (watched == nameedit && event->type() == QEvent::KeyPress) {
        auto *e = static_cast<QKeyEvent *>(event);
        // Return in the name field moves on to the password instead of logging in.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            pswEdit->setFocus();
            return true;
        }
        // Down or F4 opens the list, as the field's tooltip says.
        if (e->key() == Qt::Key_Down || e->key() == Qt::Key_F4) {
            showList();
            return true;
        }
    } else if (watched == ListView1 && event->type() == QEvent::KeyPress) {
        auto *e = static_cast<QKeyEvent *>(event);
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            chooseUser(ListView1->currentItem());
            return true;
        }
        // Escape closes the list without changing the chosen user.
        if (e->key() == Qt::Key_Escape) {
            ListView1->hide();
            nameedit->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

std::unique_ptr<TloginForm> createLoginWindow(const QString &programDir, const LoginLogic::LegacyUpgrade &upgrade)
{
    QString error;
    auto logic = LoginLogic::open(programDir, &error);
    if (!logic) {
        // A missing store is reported as information and other open failures as errors. Either way
        // the caller gets nullptr and has no window to show.
        if (error == LoginLogic::missingStoreText())
            Msg::info(nullptr, error);
        else
            Msg::error(nullptr, error);
        return nullptr;
    }
    return std::make_unique<TloginForm>(std::move(logic), upgrade);
}
