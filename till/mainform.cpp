/*
 * The till's main window: a code field whose scanned or typed codes become sale lines, the list of
 * those lines, the member bar, the totals and the payment fields. Keys from every focusable
 * control pass through eventFilter, where previewKey applies the window's hotkey table before the
 * per-field handlers run. saleStage tracks the sale: 1 while goods are entered, 2 while the tender
 * is typed, 3 once it covers the amount due. Code that changes m_lines follows it with
 * m_model->sync() and usually GoodsCount(), which recounts and refreshes the totals. settle()
 * records, writes and prints the sale and then clears it; held sales leave and return through
 * HeldSales.
 */
#include "mainform.h"

#include "addgoodsform.h"
#include "bgform.h"
#include "birthdays.h"
#include "birthremindform.h"
#include "cardinputform.h"
#include "clock.h"
#include "devices.h"
#include "dialogkeys.h"
#include "discountform.h"
#include "goodsnumform.h"
#include "goodsqueryform.h"
#include "guadanform.h"
#include "heldsales.h"
#include "helpform.h"
#include "hotkeys.h"
#include "ini.h"
#include "msgbox.h"
#include "paths.h"
#include "pricing.h"
#include "receipt.h"
#include "refundform.h"
#include "salelistmodel.h"
#include "salesform.h"
#include "scalecodes.h"
#include "scaninput.h"
#include "settingform.h"
#include "settlement.h"
#include "smsclient.h"
#include "smsnotice.h"
#include "store.h"
#include "tongjiform.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <malloc.h>

namespace {

const QString kOrderLabel = QStringLiteral("小票流水号：");
const QString kDone = QStringLiteral("处理完毕，等待下一位顾客");
// Both questions are asked with false as the default answer, so a stray Return keeps the sale on
// screen.
const QString kRecallOverSale = QStringLiteral("当前销售尚未结算，取单将替换这些商品（可先按F11挂单），是否继续？");
const QString kCloseOverSale = QStringLiteral("当前销售尚未结算，退出将丢失这些商品（可先按F11挂单），是否退出？");

// Return is the main keyboard's key and Enter the keypad's; the till treats both alike.
bool isEnter(const QKeyEvent *e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

// Focus that moves because another window (a message box, a popup) came up is not the
// cashier leaving a field.
bool leavesField(const QFocusEvent *e)
{
    // Tab, a mouse click or a setFocus call all count as leaving, so the FocusOut handling in
    // eventFilter runs for them.
    return e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason;
}

// NoFocus keeps the field out of the tab order and out of the set that watchKeys filters.
QLineEdit *readOnlyField(int width, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setFixedWidth(width);
    return e;
}

QLabel *fixedLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return l;
}

QPushButton *barButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);  // the keys have their own keys; focus stays with the sale
    b->setAutoDefault(false);
    return b;
}

// The SMS icon: grey while the service is off, green once logged in.
QIcon smsIcon(bool on)
{
    // Draws a small envelope: a rounded rectangle with two lines meeting in its middle as the
    // flap.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(on ? QColor(0x1b, 0x7f, 0x2a) : QColor(0x80, 0x80, 0x80), 1.5));
    p.setBrush(on ? QColor(0x8c, 0xe0, 0x8c) : QColor(0xe0, 0xe0, 0xe0));
    p.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 1.5, 1.5);
    p.drawLine(QPointF(2, 4), QPointF(8, 9));
    p.drawLine(QPointF(14, 4), QPointF(8, 9));
    return QIcon(pm);
}

} // namespace

// Each service given in TillServices replaces the till's own; without a barcode lookup or beep the
// quick-entry service and QApplication::beep are used. buildUi must run before watchKeys, which
// filters the widgets it creates, and before startUp, which writes into them.
TmainForm::TmainForm(Store &store, const QString &cashier, const ShopSettings &shopSettings, TillServices services,
                     QWidget *parent)
    : QMainWindow(parent), cashierName(cashier), shop(shopSettings), programDir(::programDir()), m_store(store)
{
    setObjectName(QStringLiteral("TmainForm"));
    // Printer messages appear as information boxes over this window.
    m_printer = std::make_unique<TillPrinter>(programDir, [this](const QString &text) { Msg::info(this, text); });
    if (services.systemPrint)
        m_printer->setSystemPrint(services.systemPrint);
    m_pole = std::make_unique<PoleDisplay>(programDir);
    m_sms = std::make_unique<TillSms>(std::move(services.smsGateway));
    m_quickEntry = std::make_unique<QuickEntryPath>(
        m_store, this, services.barcodeLookup ? std::move(*services.barcodeLookup) : QuickEntry::Lookup::service());
    m_beep = services.beep ? std::move(services.beep) : std::function<void()>([] { QApplication::beep(); });
    // m_keyClock times tendered-amount keys that arrive without a timestamp.
    m_keyClock.start();

    buildUi();
    watchKeys();
    startUp();
}

TmainForm::~TmainForm() = default;

// ---------------------------------------------------------------- layout

void TmainForm::buildUi()
{
    setWindowTitle(shop.windowCaption());
    QFont f = font();
    f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("WenQuanYi Zen Hei"),
                   QStringLiteral("Noto Sans CJK SC")});
    setFont(f);

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralPanel"));
    central->setMinimumSize(860, 597 - 40);  // with the status bar's two lines: 860 x 597
    setCentralWidget(central);
    auto *main = new QVBoxLayout(central);
    main->setContentsMargins(6, 6, 6, 4);

    // Code row.
    auto *codeRow = new QHBoxLayout;
    codeRow->addWidget(new QLabel(QStringLiteral("商品条形码/货号："), central));
    barcodeinputEdit = new QLineEdit(central);
    barcodeinputEdit->setObjectName(QStringLiteral("barcodeinputEdit"));
    barcodeinputEdit->setToolTip(QStringLiteral("可输入商品条码或货号"));
    barcodeinputEdit->setMinimumWidth(260);
    QFont big = barcodeinputEdit->font();
    // Four points larger than the window font; the payment fields reuse this font.
    big.setPointSize(big.pointSize() + 4);
    barcodeinputEdit->setFont(big);
    codeRow->addWidget(barcodeinputEdit);
    codeRow->addStretch(1);
    // The label is rewritten with the new number after each settle or hold.
    liushuiLbl = new QLabel(kOrderLabel + orderNo, central);
    liushuiLbl->setObjectName(QStringLiteral("liushuiLbl"));
    codeRow->addWidget(liushuiLbl);
    xinyuImg = new QLabel(central);
    xinyuImg->setObjectName(QStringLiteral("xinyuImg"));
    xinyuImg->setFixedSize(100, 24);
    xinyuImg->setAlignment(Qt::AlignCenter);
    codeRow->addWidget(xinyuImg);
    main->addLayout(codeRow);

    // Sale list.
    m_model = new SaleListModel(&m_lines, this);
    const QStringList heads{QStringLiteral("条码"), QStringLiteral("品名"), QStringLiteral("原价"),
                            QStringLiteral("会员价"), QStringLiteral("折扣%"), QStringLiteral("数量"),
                            QStringLiteral("金额￥")};
    // The model keeps its header texts; GoodsCount later rewrites the price and member price
    // headers to mark the price in force.
    for (int i = 0; i < heads.size(); ++i)
        m_model->setHeaderText(i, heads.at(i));
    ListView = new QTableView(central);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setModel(m_model);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setSortingEnabled(false);
    ListView->setShowGrid(true);
    ListView->setWordWrap(false);
    ListView->setTabKeyNavigation(false);
    ListView->verticalHeader()->hide();
    ListView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ListView->verticalHeader()->setDefaultSectionSize(24);
    ListView->horizontalHeader()->setSectionsClickable(false);
    ListView->horizontalHeader()->setHighlightSections(false);
    // Widths of the seven visible columns, in the order of heads.
    const int widths[] = {120, 200, 100, 100, 60, 55, 100};
    for (int i = 0; i < 7; ++i)
        ListView->setColumnWidth(i, widths[i]);
    // The name column takes the spare width left by the fixed ones.
    ListView->horizontalHeader()->setSectionResizeMode(SaleListModel::columnOf(SaleLine::Name), QHeaderView::Stretch);
    // Columns from UnitCost on carry data the cashier is not shown.
    for (int c = SaleListModel::columnOf(SaleLine::UnitCost); c < SaleListModel::ColumnCount; ++c)
        ListView->setColumnHidden(c, true);
    ListView->setToolTip(QStringLiteral("选择商品请用 ↑↓键\n删除商品请用 Del 键\n单品打折请用 / 键  "));
    ListView->setContextMenuPolicy(Qt::CustomContextMenu);
    main->addWidget(ListView, 1);

    listMenu = new QMenu(this);
    editQtyAct = listMenu->addAction(QStringLiteral("修改数量"));
    editDiscountAct = listMenu->addAction(QStringLiteral("修改折扣"));
    deleteAct = listMenu->addAction(QStringLiteral("删除此商品"));
    connect(editQtyAct, &QAction::triggered, this, &TmainForm::editQuantity);
    connect(editDiscountAct, &QAction::triggered, this, [this] { editDiscount(false); });
    connect(deleteAct, &QAction::triggered, this, &TmainForm::deleteSelectedLine);
    // Edit and delete act on the selected line, so they are greyed out whenever no line is
    // selected.
    connect(listMenu, &QMenu::aboutToShow, this, [this] {
        const bool selected = selectedIndex() >= 0;
        editQtyAct->setEnabled(selected);
        editDiscountAct->setEnabled(selected);
        deleteAct->setEnabled(selected);
    });
    connect(ListView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { listMenu->popup(ListView->viewport()->mapToGlobal(pos)); });
    // Only a double click on the row already selected opens the quantity dialog.
    connect(ListView, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && selectedIndex() == index.row())
            editQuantity();
    });

    // Member bar.
    m_memberBar = new QWidget(central);
    m_memberBar->setObjectName(QStringLiteral("memberBar"));
    m_memberLayout = new QHBoxLayout(m_memberBar);
    m_memberLayout->setContentsMargins(0, 0, 0, 0);
    m_memberLayout->setSpacing(4);
    m_memberLayout->addWidget(fixedLabel(QStringLiteral("会员卡："), m_memberBar));
    cardNoEdit = new QLineEdit(m_memberBar);
    cardNoEdit->setObjectName(QStringLiteral("cardNoEdit"));
    cardNoEdit->setToolTip(QStringLiteral("输入会员卡号"));
    cardNoEdit->setFixedWidth(110);
    DialogKeys::selectOnFocus(cardNoEdit);  // a card scanned in replaces one left there
    m_memberLayout->addWidget(cardNoEdit);
    // Adds a label and a read-only field to the given layout and stores the new field through the
    // field reference.
    auto addField = [this](const QString &label, QLineEdit *&field, const QString &name, int width, QWidget *into,
                           QHBoxLayout *layout) {
        layout->addWidget(fixedLabel(label, into));
        field = readOnlyField(width, into);
        field->setObjectName(name);
        layout->addWidget(field);
    };
    addField(QStringLiteral("姓名："), mnameEdit, QStringLiteral("mnameEdit"), 80, m_memberBar, m_memberLayout);
    addField(QStringLiteral("积分："), jifenEdit, QStringLiteral("jifenEdit"), 60, m_memberBar, m_memberLayout);
    addField(QStringLiteral("类型："), mtypeEdit, QStringLiteral("mtypeEdit"), 70, m_memberBar, m_memberLayout);
    addField(QStringLiteral("折扣："), disRateEdit, QStringLiteral("disRateEdit"), 40, m_memberBar, m_memberLayout);
    // Phone and birthday each sit in a panel of their own so updateMemberPanels can hide them when
    // the bar grows too narrow.
    telpanel = new QWidget(m_memberBar);
    telpanel->setObjectName(QStringLiteral("telpanel"));
    auto *telLayout = new QHBoxLayout(telpanel);
    telLayout->setContentsMargins(0, 0, 0, 0);
    telLayout->setSpacing(4);
    addField(QStringLiteral("电话："), telEdit, QStringLiteral("telEdit"), 100, telpanel, telLayout);
    telpanel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_memberLayout->addWidget(telpanel);
    birthPanel = new QWidget(m_memberBar);
    birthPanel->setObjectName(QStringLiteral("birthPanel"));
    auto *birthLayout = new QHBoxLayout(birthPanel);
    birthLayout->setContentsMargins(0, 0, 0, 0);
    birthLayout->setSpacing(4);
    addField(QStringLiteral("生日："), birthEdit, QStringLiteral("birthEdit"), 70, birthPanel, birthLayout);
    birthPanel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_memberLayout->addWidget(birthPanel);
    m_memberLayout->addStretch(1);
    memBtn = barButton(QStringLiteral("积分 F8"), QStringLiteral("memBtn"), m_memberBar);
    m_memberLayout->addWidget(memBtn);
    main->addWidget(m_memberBar);

    // Totals and payment.
    auto *bottom = new QHBoxLayout;
    auto *totals = new QWidget(central);
    totals->setObjectName(QStringLiteral("totalsPanel"));
    auto *totalsLayout = new QHBoxLayout(totals);
    // One form in every state: the form the recount writes.
    totalMoneyLbl = new QLabel(QStringLiteral("共:￥0.00"), totals);
    totalMoneyLbl->setObjectName(QStringLiteral("totalMoneyLbl"));
    QFont huge = totalMoneyLbl->font();
    // Three times the window's point size, bold and red.
    huge.setPointSize(huge.pointSize() * 3);
    huge.setBold(true);
    totalMoneyLbl->setFont(huge);
    totalMoneyLbl->setStyleSheet(QStringLiteral("color: #c00000;"));
    totalsLayout->addWidget(totalMoneyLbl, 1);
    totalsLayout->addWidget(new QLabel(QStringLiteral("数量:"), totals));
    goodscountLbl = new QLabel(QStringLiteral("0"), totals);
    goodscountLbl->setObjectName(QStringLiteral("goodscountLbl"));
    QFont mid = goodscountLbl->font();
    mid.setPointSize(mid.pointSize() * 2);
    goodscountLbl->setFont(mid);
    totalsLayout->addWidget(goodscountLbl);
    // Hidden holder of the price total: guadan stores its text with the held sale, makeReceipt
    // prints it and a whole-sale discount reads it as the amount before discount.
    totalMoneyEdit = new QLineEdit(QStringLiteral("0.00"), totals);
    totalMoneyEdit->setObjectName(QStringLiteral("totalMoneyEdit"));
    totalMoneyEdit->setReadOnly(true);
    totalMoneyEdit->hide();
    totalsLayout->addWidget(totalMoneyEdit);
    bottom->addWidget(totals, 1);

    auto *pay = new QWidget(central);
    pay->setObjectName(QStringLiteral("payPanel"));
    auto *payLayout = new QGridLayout(pay);
    QFont payFont = barcodeinputEdit->font();
    payLayout->addWidget(new QLabel(QStringLiteral("实收："), pay), 0, 0);
    // Amount due, written by GoodsCount and by the discount dialog through its hook; read-only so
    // the cashier cannot type into it.
    realmoneyEdit = new QLineEdit(QStringLiteral("0.00"), pay);
    realmoneyEdit->setObjectName(QStringLiteral("realmoneyEdit"));
    realmoneyEdit->setReadOnly(true);
    realmoneyEdit->setFocusPolicy(Qt::NoFocus);
    realmoneyEdit->setFont(payFont);
    realmoneyEdit->setFixedWidth(120);
    payLayout->addWidget(realmoneyEdit, 0, 1);
    DiscountBtn = barButton(QStringLiteral("打折"), QStringLiteral("DiscountBtn"), pay);
    payLayout->addWidget(DiscountBtn, 0, 2);
    payLayout->addWidget(new QLabel(QStringLiteral("交来："), pay), 1, 0);
    receivemoneyEdit = new QLineEdit(QStringLiteral("0"), pay);
    receivemoneyEdit->setObjectName(QStringLiteral("receivemoneyEdit"));
    // Seven characters at most, so a scanned code cannot fit whole; receivemoneyEditKeyPress
    // gathers the scanned keys itself for that reason.
    receivemoneyEdit->setMaxLength(7);
    DialogKeys::selectOnFocus(receivemoneyEdit);
    receivemoneyEdit->setFont(payFont);
    receivemoneyEdit->setFixedWidth(120);
    payLayout->addWidget(receivemoneyEdit, 1, 1);
    payLayout->addWidget(new QLabel(QStringLiteral("找零："), pay), 2, 0);
    changeMoney = new QLabel(QStringLiteral("0"), pay);
    changeMoney->setObjectName(QStringLiteral("changeMoney"));
    changeMoney->setFont(payFont);
    payLayout->addWidget(changeMoney, 2, 1);
    // Enter and Space on it are handled by printBtnKey; auto-default and default are off so a
    // Return in another field does not click it.
    printBtn = new QPushButton(QStringLiteral("结算打印"), pay);
    printBtn->setObjectName(QStringLiteral("printBtn"));
    printBtn->setToolTip(QStringLiteral("按回车键打印小票\n按空格键则不打印小票"));
    printBtn->setAutoDefault(false);
    printBtn->setDefault(false);
    printBtn->setMinimumHeight(48);
    payLayout->addWidget(printBtn, 1, 2, 2, 1);
    bottom->addWidget(pay);
    main->addLayout(bottom);

    // Status bar.
    QStatusBar *bar = statusBar();
    bar->setSizeGripEnabled(false);
    // The buttons sit in a row of their own above the status bar, which leaves its whole
    // width to the texts; they wrap onto a second line rather than being cut at the
    // window's smaller sizes, so a notice or a tip is read whole.
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(4);
    buttonRow->addStretch(1);
    main->addLayout(buttonRow);
    statusPanel2 = new QLabel(bar);
    statusPanel2->setObjectName(QStringLiteral("statusPanel2"));
    statusPanel1 = new QLabel(bar);
    statusPanel1->setObjectName(QStringLiteral("statusPanel1"));
    statusPanel3 = new QLabel(bar);
    statusPanel3->setObjectName(QStringLiteral("statusPanel3"));
    // The two message panels wrap onto at most two lines at a fixed height; the Ignored width lets
    // long text be cut rather than widen the window.
    for (QLabel *l : {statusPanel1, statusPanel3}) {
        l->setWordWrap(true);
        l->setFixedHeight(2 * l->fontMetrics().lineSpacing() + 2);
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    bar->addWidget(statusPanel2);
    // Stretch factors 2 and 3 share the spare width between the notice panel and the salesperson
    // and tips panel.
    bar->addWidget(statusPanel1, 2);
    bar->addWidget(statusPanel3, 3);
    helpBtn = barButton(QStringLiteral("帮助"), QStringLiteral("helpBtn"), central);
    settingBtn = barButton(QStringLiteral("设置"), QStringLiteral("settingBtn"), central);
    bsSkinButton1 = barButton(QStringLiteral("查询"), QStringLiteral("bsSkinButton1"), central);
    tongjiBtn = barButton(QStringLiteral("统计"), QStringLiteral("tongjiBtn"), central);
    refundBtn = barButton(QStringLiteral("退货"), QStringLiteral("refundBtn"), central);
    mgrBtn = barButton(QStringLiteral("后台"), QStringLiteral("mgrBtn"), central);
    sButton1 = barButton(QStringLiteral("打印上一单"), QStringLiteral("sButton1"), central);
    for (QPushButton *b : {helpBtn, settingBtn, bsSkinButton1, tongjiBtn, refundBtn, mgrBtn, sButton1})
        buttonRow->addWidget(b);
    dxBtn = new QToolButton(central);
    dxBtn->setObjectName(QStringLiteral("dxBtn"));
    dxBtn->setFocusPolicy(Qt::NoFocus);
    dxBtn->setAutoRaise(true);
    dxBtn->setIcon(smsIcon(false));
    buttonRow->addWidget(dxBtn);

    // Keyboard order of the sale: code, list, card, tendered amount, settle.
    setTabOrder(barcodeinputEdit, ListView);
    setTabOrder(ListView, cardNoEdit);
    setTabOrder(cardNoEdit, receivemoneyEdit);
    setTabOrder(receivemoneyEdit, printBtn);

    connect(DiscountBtn, &QPushButton::clicked, this, [this] { editDiscount(true); });
    connect(memBtn, &QPushButton::clicked, this, &TmainForm::openCardInput);
    connect(printBtn, &QPushButton::clicked, this, [this] { settle(false); });
    connect(helpBtn, &QPushButton::clicked, this, &TmainForm::showHelp);
    connect(settingBtn, &QPushButton::clicked, this, &TmainForm::openSettings);
    connect(bsSkinButton1, &QPushButton::clicked, this, &TmainForm::showGoodsQuery);
    connect(tongjiBtn, &QPushButton::clicked, this, &TmainForm::showDailySummary);
    connect(refundBtn, &QPushButton::clicked, this, &TmainForm::openRefunds);
    connect(mgrBtn, &QPushButton::clicked, this, &TmainForm::startLauncher);
    connect(sButton1, &QPushButton::clicked, this, &TmainForm::reprint);

    // Only an edit by the cashier marks the card as typed; attachMember's setText does not emit
    // textEdited, so directEntry does not look that card up again.
    connect(cardNoEdit, &QLineEdit::textEdited, this, [this] { m_cardTyped = true; });
    // With the pole display enabled, it follows the due and tendered amounts as they change.
    connect(realmoneyEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (settings.guxian)
            m_pole->showTotal(text);
    });
    connect(receivemoneyEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (settings.guxian)
            m_pole->showTendered(text);
    });
}

// Every control that can hold the focus passes its events through the window first.
void TmainForm::watchKeys()
{
    const auto children = findChildren<QWidget *>();
    for (QWidget *w : children)
        if (w->focusPolicy() != Qt::NoFocus && w->window() == this)  // not the popup menu
            w->installEventFilter(this);
    // The member bar cannot take focus, but its Resize events are needed to re-fit the optional
    // panels.
    m_memberBar->installEventFilter(this);
}

// ---------------------------------------------------------------- start-up

void TmainForm::startUp()
{
    // Each second helpTimerTick checks for output.txt in the program folder.
    helpTimer = new QTimer(this);
    helpTimer->setInterval(1000);
    connect(helpTimer, &QTimer::timeout, this, &TmainForm::helpTimerTick);
    helpTimer->start();

    QString error;
    // A failed backup keeps its error in the status panel's tooltip.
    const TillStartup::Backup backup =
        TillStartup::autoBackup(m_store, programDir, shop.backupEvery, Clock::today(), &error);
    const QString backupText = TillStartup::backupStatusText(backup);
    if (!backupText.isEmpty())
        statusPanel1->setText(backupText);
    if (backup == TillStartup::Backup::Failed)
        statusPanel1->setToolTip(error);

    QStringList problems;
    // A damaged store is shown in the status panel with every problem in its tooltip, and in an
    // error box listing only the first five.
    if (TillStartup::checkStore(m_store, TillIni::path(), Clock::today(), &problems)
        == TillStartup::Integrity::Damaged) {
        statusPanel1->setText(TillStartup::damagedStoreText());
        statusPanel1->setToolTip(problems.join(QLatin1Char('\n')));
        Msg::error(this, TillStartup::damagedStoreText() + QLatin1Char('\n') + problems.mid(0, 5).join(QLatin1Char('\n')));
    }

    statusPanel2->setText(QStringLiteral("收银员：") + cashierName);
    readIni();
    // The till starts in stage 1, goods entry, with no member and no salesperson (-1).
    saleStage = 1;
    orderNo = QStringLiteral("00000000000");
    ismember = false;
    sales_id = -1;
    if (settings.beijing)
        TBgForm::open(programDir);
    // The port passed is settings.com plus one, at 2400 baud.
    if (settings.guxian)
        m_pole->com_init(settings.com + 1, 2400);
    showBadge();
    smsLogin();
    // A birthday notice, when there is one, replaces the backup text in the same panel.
    const QString birthdays = Birthdays::startupNotice(m_store);
    if (!birthdays.isEmpty())
        statusPanel1->setText(birthdays);

    // Give memory back to the system now and then, as a till runs for days.
    auto *trim = new QTimer(this);
    trim->setInterval(2000);
    // malloc_trim(0) is glibc's call that hands free heap memory back to the system.
    connect(trim, &QTimer::timeout, this, [] { malloc_trim(0); });
    trim->start();

    barcodeinputEdit->setFocus();
}

void TmainForm::showBadge()
{
    // The badge follows the store's total sales count; its image is img/<badge>.png beside the
    // executable, and a missing file leaves the label without a picture.
    m_salesCount = TillStartup::salesCount(m_store);
    const QString badge = TillStartup::badgeName(m_salesCount);
    const QPixmap pm(executableDir() + QStringLiteral("img/") + badge + QStringLiteral(".png"));
    xinyuImg->setPixmap(pm);
    xinyuImg->setProperty("badge", badge);
    xinyuImg->setToolTip(QStringLiteral("累计销售量:") + QString::number(m_salesCount));
    const QString tip = TillStartup::badgeTip(m_salesCount);
    if (!tip.isEmpty())
        statusPanel3->setText(tip);
}

void TmainForm::smsLogin()
{
    // SMS stays off unless it is enabled, a phone number to notify is set and the store holds an
    // account user.
    if (!settings.dx || settings.mobile.isEmpty())
        return;
    const TillStartup::SmsAccount account = TillStartup::readSmsAccount(m_store);
    if (account.user.isEmpty())
        return;
    // The gateway address comes from the ini's sms service entry, else the default gateway.
    const QString gateway = ZazuviIni::load(programDir).service(QStringLiteral("sms"), ZazuviIni::defaultSmsGateway());
    // The icon only says "on" when the gateway took the login.
    if (m_sms->login(gateway, account.user, account.pass)) {
        dxBtn->setIcon(smsIcon(true));
        dxBtn->setToolTip(QStringLiteral("短信服务已启用"));
    } else {
        dxBtn->setToolTip(QStringLiteral("短信服务登录失败"));
    }
}

bool TmainForm::smsOnline() const
{
    return m_sms->online();
}

void TmainForm::readIni()
{
    // Re-applies everything that depends on the ini: the quantity bound, the window placement and
    // the printer settings; openSettings calls it again after a save.
    TillIni::read(settings);
    Bounds::setMaxQuantity(settings.maxqty);
    applyPlacement();
    PrinterSettings p;
    p.dayin = settings.dayin;
    p.printC = settings.printC;
    p.printtype = settings.printtype;
    m_printer->setSettings(p);
}

void TmainForm::applyPlacement()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen the placement is worked out against a 1024 x 768 area.
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const TillIni::Placement p = TillIni::placement(settings, available);
    if (p.maximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    // Maximized is cleared first so that the resize and move act on the window as it is shown.
    setWindowState(windowState() & ~Qt::WindowMaximized);
    resize(p.geometry.size());
    move(p.geometry.topLeft());
}

// Runs once a second from start-up: while output.txt exists in the program folder nothing happens;
// on the first tick without it the timer stops and the help opens, once.
void TmainForm::helpTimerTick()
{
    if (QFile::exists(programDir + QStringLiteral("output.txt")))
        return;
    helpTimer->stop();
    showHelp();
}

// ---------------------------------------------------------------- sale lines

bool TmainForm::findGoods(const QString &code)
{
    // Keeps the match in m_goods for addgoods(); a store error is shown in a box, while a plain
    // miss returns false quietly so the scale and quick-entry paths get their turn.
    QString error;
    m_goods = ::findGoods(m_store, code, &error);
    if (!error.isEmpty())
        Msg::error(this, error);
    return m_goods.has_value();
}

void TmainForm::addgoods()
{
    if (m_goods)
        addgoods(*m_goods);
}

// Scanned goods and scale labels both come here; a scale label brings its own quantity and amount.
// Pricing returns the row it filled, which is then selected and scrolled into view.
void TmainForm::addgoods(const GoodsRecord &goods, const std::optional<Pricing::ScaleQuantity> &scale)
{
    const QString stock = formatQty(goods.stock);
    // Clears a notice's highlight before the stock text replaces it.
    plainStatus();
    statusPanel1->setText(QStringLiteral("商品") + goods.barcode + QStringLiteral("库存:") + stock);
    // Not a box: the next scan would only close it and be lost.
    if (goods.stock <= 0 && shop.zeromsg)
        notice(goods.barcode + QStringLiteral("负库存！")
               + QStringLiteral("提示：此商品库存为") + stock + QStringLiteral(",请及时补充库存"));
    // Member prices apply only while a member is attached, at the rate shown in the member bar.
    const MemberPricing member{ismember, disRateEdit->text()};
    const int row = scale ? Pricing::addScaleLine(m_lines, goods, member, *scale)
                          : Pricing::addGoods(m_lines, goods, member);
    m_model->sync();
    selectLine(row);
    // GoodsCount also clears and focuses the code field, so the next scan lands there.
    goodscountLbl->setText(GoodsCount());
    barcodeinputEdit->clear();
}

// Recounts the whole sale, writes the totals into the labels and fields and returns the quantity
// text; callers set goodscountLbl from the result, as this does not. Change is recomputed only
// when something was tendered: 50.00 against 37.40 due shows 12.60.
QString TmainForm::GoodsCount()
{
    const int priceCol = SaleListModel::columnOf(SaleLine::Price);
    const int memberCol = SaleListModel::columnOf(SaleLine::MemberPrice);
    // The brackets mark the price in force.
    m_model->setHeaderText(memberCol, ismember ? QStringLiteral("[会员价]￥") : QStringLiteral("会员价￥"));
    m_model->setHeaderText(priceCol, ismember ? QStringLiteral("原价￥") : QStringLiteral("[原价]￥"));

    // nodismoney feeds the whole-sale discount base and noaddup goes into the settled record and
    // the receipt.
    const SaleTotals t = Pricing::recount(m_lines, ismember, settings.rounding);
    m_model->sync();
    nodismoney = t.nodismoney;
    noaddup = t.noaddup;
    // The price total, the original-price total and the amount due are kept apart; member prices
    // and discounts make them differ.
    totalMoneyEdit->setText(t.priceTotal.toText());
    totalMoneyLbl->setText(QStringLiteral("共:￥") + t.originalTotal.toText());
    realmoneyEdit->setText(t.amountTotal.toText());
    const Money tendered = Money::fromText(receivemoneyEdit->text());
    if (tendered > Money())
        changeMoney->setText((tendered - t.amountTotal).toText());
    barcodeinputEdit->clear();
    barcodeinputEdit->setFocus();
    return t.quantityText();
}

void TmainForm::moneyopt()
{
    // Pricing fits the lines to the amount in realmoneyEdit with the s4r52 rounding setting; the
    // discount dialog calls this through its hook.
    Pricing::moneyopt(m_lines, Money::fromText(realmoneyEdit->text()), settings.rounding.s4r52);
    m_model->sync();
}

int TmainForm::selectedIndex() const
{
    // Single selection, so the first selected row is the only one; -1 when none is selected.
    const QModelIndexList rows = ListView->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TmainForm::selectLine(int row)
{
    // An out-of-range row such as -1 clears the selection instead.
    if (row < 0 || row >= m_lines.size()) {
        ListView->clearSelection();
        return;
    }
    ListView->selectRow(row);
    ListView->scrollTo(m_model->index(row, 0));
}

void TmainForm::deleteSelectedLine()
{
    // After the removal nothing is selected; the selection does not move to a neighbouring line.
    const int row = selectedIndex();
    if (row < 0)
        return;
    m_lines.removeAt(row);
    m_model->sync();
    ListView->clearSelection();
    goodscountLbl->setText(GoodsCount());
}

// Returns every amount and member field to its start text; the member flags and salesperson are
// reset by forgetMemberAndSalesperson, which each caller runs right after.
void TmainForm::clearSale()
{
    barcodeinputEdit->clear();
    m_lines.clear();
    m_model->sync();
    totalMoneyLbl->setText(QStringLiteral("共:￥0.00"));
    totalMoneyEdit->setText(QStringLiteral("0.00"));
    realmoneyEdit->setText(QStringLiteral("0.00"));
    goodscountLbl->setText(QStringLiteral("0"));
    receivemoneyEdit->setText(QStringLiteral("0"));
    // Forgets the large tender the cashier confirmed, so the next sale asks again.
    m_confirmedTender = Money();
    for (QLineEdit *e : {cardNoEdit, jifenEdit, disRateEdit, mnameEdit, mtypeEdit, telEdit, birthEdit})
        e->clear();
    if (settings.guxian) {
        m_pole->clear();
        m_pole->show(QStringLiteral("0.00"));
    }
}

// Fills the member bar, applies the member rate to the lines already listed and recounts;
// m_cardTyped is reset so leaving the card field does not look the card up again.
void TmainForm::attachMember(const MemberAttach &member)
{
    m_memberCardId = member.cardId;
    m_cardTyped = false;
    cardNoEdit->setText(member.cardId);
    jifen = member.points;
    jifenEdit->setText(QString::number(member.points));
    mtype = member.mtype;
    disRateEdit->setText(member.rateText());
    mnameEdit->setText(member.name);
    telEdit->setText(member.tel);
    birthEdit->setText(member.birthday);
    ismember = true;
    Pricing::applyMemberRate(m_lines, disRateEdit->text());
    goodscountLbl->setText(GoodsCount());
}

// A notice stays highlighted until plainStatus clears it, and beeps instead of opening a box, so a
// scanner's next code is not swallowed by a dialog.
void TmainForm::notice(const QString &text)
{
    statusPanel1->setText(text);
    statusPanel1->setToolTip(text);
    statusPanel1->setProperty("notice", true);
    statusPanel1->setStyleSheet(QStringLiteral("QLabel { background: #ffe08a; color: #b00000; font-weight: bold; }"));
    m_beep();
}

// Only undoes a notice's highlight and tooltip; the text stays until something replaces it.
void TmainForm::plainStatus()
{
    if (!statusPanel1->property("notice").toBool())
        return;
    statusPanel1->setProperty("notice", false);
    statusPanel1->setStyleSheet(QString());
    statusPanel1->setToolTip(QString());
}

void TmainForm::setSalesperson(int salesId, const QString &name)
{
    // Any id of 0 or below means no salesperson and is kept as -1, which also empties the panel.
    sales_id = salesId > 0 ? salesId : -1;
    statusPanel3->setText(sales_id > 0 ? QStringLiteral("销售:") + name : QString());
}

// ---------------------------------------------------------------- payment

bool TmainForm::checkTender()
{
    const QString tendered = receivemoneyEdit->text().trimmed();
    if (tendered.isEmpty() || m_lines.isEmpty()) {
        receivemoneyEdit->clear();
        barcodeinputEdit->setFocus();
        return false;
    }
    double typed = 0;
    // Only an out-of-range reading stops here; other text goes on and is read as Money.
    if (Bounds::money(tendered, &typed) == Bounds::Read::OutOfRange) {
        Msg::info(this, Bounds::moneyOutOfRangeText());
        receivemoneyEdit->clear();
        receivemoneyEdit->setFocus();
        saleStage = 2;
        return false;
    }
    const Money due = Money::fromText(realmoneyEdit->text());
    const Money given = Money::fromText(tendered);
    const Money change = given - due;
    // A tender implausibly large for the amount due is asked about once; m_confirmedTender
    // remembers the confirmed amount so the checkTender inside settle does not ask again after
    // Enter in the field.
    if (change >= Money() && ScanInput::implausibleTender(given, due) && m_confirmedTender != given) {
        // A scanned code read as cash looks like this; Return alone answers No.
        if (!Msg::question(this, ScanInput::implausibleTenderQuestion(formatMoney(StrToFloatEx(tendered))), false)) {
            receivemoneyEdit->clear();
            receivemoneyEdit->setFocus();
            saleStage = 2;
            if (changeMoney->text() != QLatin1String("0"))
                changeMoney->setText(QStringLiteral("0"));
            return false;
        }
        m_confirmedTender = given;
    }
    if (change >= Money()) {
        // This change text is also what the pole display and the receipt show.
        changeMoney->setText(formatC2(change.toDouble()));
        saleStage = 3;
        return true;
    }
    Msg::info(this, QStringLiteral("金额不够，请重新输入！"));
    receivemoneyEdit->clear();
    receivemoneyEdit->setFocus();
    receivemoneyEdit->selectAll();
    saleStage = 2;
    if (changeMoney->text() != QLatin1String("0"))
        changeMoney->setText(QStringLiteral("0"));
    return false;
}

void TmainForm::receivemoneyEditEnter()
{
    // On a good tender the focus goes to the print button, where Enter settles and prints and
    // Space settles without printing.
    if (checkTender()) {
        printBtn->setFocus();
        if (settings.guxian)
            m_pole->showChange(changeMoney->text());
    } else if (!m_lines.isEmpty()) {
        // The cashier still has to type what the customer hands over.
        receivemoneyEdit->setFocus();
    }
}

void TmainForm::settle(bool noPrint)
{
    // m_settling stops a second settle started while a box of this one is open; the rollback
    // clears the flag on every return path.
    if (m_settling)
        return;
    const QScopedValueRollback<bool> busy(m_settling, true);
    if (!checkTender()) {
        if (!m_lines.isEmpty())
            receivemoneyEdit->setFocus();
        return;
    }

    // Disabled while the sale is recorded and enabled again whatever the outcome.
    printBtn->setEnabled(false);
    SaleRecord sale;
    sale.lines = m_lines;
    sale.settled = Money::fromText(realmoneyEdit->text());
    sale.ismember = ismember;
    sale.cardId = m_memberCardId;
    bool rateOk = false;
    // A member rate that is not a whole number leaves SaleRecord's own memberRate.
    const int rate = disRateEdit->text().trimmed().toInt(&rateOk);
    if (rateOk)
        sale.memberRate = rate;
    sale.noaddup = noaddup;
    sale.salesId = sales_id;
    sale.cashier = cashierName;
    sale.addRate = shop.addRate;
    const SettlementOutcome out = Settlement::record(m_store, sale, Clock::now());
    printBtn->setEnabled(true);
    if (!out.ok) {
        // Nothing was written: the sale stays on screen for another try.
        Msg::error(this, out.error);
        printBtn->setFocus();
        return;
    }

    // The receipt and the SMS notice must be built before clearSale, as they read m_lines and the
    // payment fields.
    orderNo = out.orderNo;
    liushuiLbl->setText(kOrderLabel + orderNo);
    const bool written = makeReceipt();
    // Space still writes output.txt and only skips printing; a failed write skips printing too.
    if (!noPrint && written)
        m_printer->printReceiptFile(programDir + QStringLiteral("output.txt"));
    plainStatus();
    statusPanel1->setText(kDone);
    // The SMS notice goes out only for a settled amount above settings.morethan while the gateway
    // login holds.
    if (settings.dx && smsOnline() && sale.settled > Money::fromDouble(settings.morethan))
        sendNotice();

    clearSale();
    forgetMemberAndSalesperson();
    barcodeinputEdit->setFocus();
    saleStage = 1;
}

// Built from the new order number, the due text still in realmoneyEdit and the day's totals from
// the store.
void TmainForm::sendNotice()
{
    bool ok = false;
    const Settlement::DayTotals day = Settlement::dayTotals(m_store, Clock::today(), &ok);
    const QString text = Settlement::noticeText(orderNo, realmoneyEdit->text(), day);
    m_sms->sendMsg(settings.mobile, text, programDir + QStringLiteral("dxinfo.txt"));
}

// Gathers the sale from the window into a ReceiptInput and writes output.txt in the program
// folder; the card number goes on only for a member sale, and memberAttached follows whether the
// points field holds text.
bool TmainForm::makeReceipt()
{
    ReceiptInput in;
    in.printTitle = shop.printTitle;
    in.bigTitle = settings.bigtitle;
    in.cashierName = cashierName;
    in.orderNo = orderNo;
    in.when = Clock::now();
    in.lines = m_lines;
    in.totalMoneyText = totalMoneyEdit->text();
    in.realMoneyText = realmoneyEdit->text();
    in.receiveMoneyText = receivemoneyEdit->text();
    in.changeMoneyText = changeMoney->text();
    in.cardNo = ismember ? m_memberCardId : QString();
    in.mtype = mtype;
    in.memberAttached = !jifenEdit->text().isEmpty();
    in.settledAmount = StrToFloatEx(realmoneyEdit->text());
    in.noaddup = noaddup.toDouble();
    in.addRate = shop.addRate;
    in.jifen = jifen;
    in.welcomeStr = shop.welcomeStr;
    in.customLines = customReceiptLines(programDir);
    in.bianju = settings.bianju;
    QString error;
    if (!writeReceipt(programDir + QStringLiteral("output.txt"), in, &error)) {
        Msg::error(this, QStringLiteral("小票文件无法写入：") + error);
        return false;
    }
    return true;
}

void TmainForm::openDrawer()
{
    m_printer->openDrawer();
}

void TmainForm::reprint()
{
    m_printer->reprint();
}

// ---------------------------------------------------------------- dialogs
// The dialogs of held sales, member cards, discounts, quantities, refunds, the goods
// query, the day's summary, salespersons, birthdays and settings are opened from here.

void TmainForm::editQuantity()
{
    const int row = selectedIndex();
    if (row < 0)
        return;
    // The dialog edits m_lines in place and calls back to recount after each change.
    TgoodsNumForm dlg(m_lines, row, ismember, [this] { goodscountLbl->setText(GoodsCount()); }, this);
    dlg.exec();
    barcodeinputEdit->clear();
    barcodeinputEdit->setFocus();
}

// A whole-sale discount takes as its base the price total less the amount that takes no discount:
// a total of 100.00 with 20.00 excluded gives 80.00. A line discount needs a selected line that
// allows discounts and takes its base from DiscountLogic.
void TmainForm::editDiscount(bool wholeSale)
{
    if (m_lines.isEmpty())
        return;  // nothing to discount
    DiscountSetup s;
    s.zhengdan = wholeSale;
    s.lowestDiscount = shop.shopDiscount;
    s.rounding = settings.rounding;
    // Only money actually handed over gives change; "0.00" left by the field is none.
    s.received = Money::fromText(receivemoneyEdit->text()) > Money() ? receivemoneyEdit->text() : QStringLiteral("0");
    if (ismember && shop.discountPolicy)
        s.prefillRate = disRateEdit->text();
    if (wholeSale) {
        s.zhekou_qian = StrToFloatEx(totalMoneyEdit->text()) - nodismoney.toDouble();
        s.nodis = nodismoney.toDouble();
    } else {
        s.row = selectedIndex();
        if (s.row < 0)
            return;
        // IfDis "0" marks goods that take no discount.
        if (m_lines.at(s.row)[SaleLine::IfDis] == QLatin1String("0")) {
            Msg::info(this, DiscountLogic::NotDiscountable);
            barcodeinputEdit->clear();
            return;
        }
        // A line whose base cannot be read is left without a message.
        if (!DiscountLogic::lineBase(m_lines.at(s.row), &s.zhekou_qian))
            return;
    }
    DiscountHooks hooks;
    hooks.recount = [this] { goodscountLbl->setText(GoodsCount()); };
    hooks.setRealMoney = [this](const QString &text) { realmoneyEdit->setText(text); };
    hooks.moneyopt = [this] { moneyopt(); };
    TdiscountForm dlg(s, m_lines, hooks, this);
    dlg.exec();
    if (dlg.applied()) {
        m_model->sync();  // no GoodsCount() here: it would round the spread amounts again
        if (wholeSale) {
            // After a whole-sale discount the dialog's change is shown when something was
            // tendered; otherwise the cashier is sent to type the tender.
            if (!dlg.outcome().changeText.isEmpty())
                changeMoney->setText(dlg.outcome().changeText);
            else
                receivemoneyEdit->setFocus();
        }
    }
    barcodeinputEdit->clear();
}

void TmainForm::openCardInput()
{
    TcardinputForm dlg(m_store, shop.discountPolicy, this);
    if (dlg.exec() != QDialog::Accepted) {
        barcodeinputEdit->clear();
        return;
    }
    if (dlg.attached())
        attachMember(*dlg.attached());
    // After an accepted dialog the cashier moves on to the tendered amount, whether or not a
    // member was attached.
    receivemoneyEdit->setFocus();
}

// Leaving the card field with a typed or scanned card attaches its member at once.
// Returns true when a member was attached.
bool TmainForm::directEntry()
{
    // Enter and leaving the field both call this; the flag makes only the first lookup after an
    // edit run.
    if (!m_cardTyped)
        return false;
    m_cardTyped = false;
    const MemberLogic::DirectEntry e =
        MemberLogic::directEntry(m_store, cardNoEdit->text(), Clock::today(), shop.discountPolicy);
    if (e.outcome == MemberLogic::DirectEntry::StoreError)
        Msg::error(this, e.message);
    else if (!e.message.isEmpty())
        notice(e.message);  // a card is scanned too: a box would swallow the next code
    if (e.outcome == MemberLogic::DirectEntry::Attached) {
        attachMember(e.attach);
        return true;
    }
    // The field shows the card the sale is credited to, not a number that found nobody.
    if (ismember)
        cardNoEdit->setText(m_memberCardId);
    return false;
}

void TmainForm::cardNoEditEnter()
{
    directEntry();
    receivemoneyEdit->setFocus();
}

void TmainForm::cardNoEditExit()
{
    // Runs once the focus has settled where the cashier went, and leaves it there:
    // the recount would otherwise pull it into the code field in mid-move.
    QTimer::singleShot(0, this, [this] {
        const QPointer<QWidget> target = QApplication::focusWidget();
        // The focus is put back only if the target still exists and belongs to this window, so a
        // dialog that took it keeps it.
        if (directEntry() && target && target->window() == this)
            target->setFocus();
    });
}

void TmainForm::askGuadan()
{
    if (m_lines.isEmpty())
        return;
    // Asked with No as the default, so a stray Return does not hold the sale.
    if (Msg::question(this, QStringLiteral("是否进行挂单操作？"), false))
        guadan();
}

void TmainForm::guadan()
{
    HeldSales held(programDir);
    QString error;
    // The held sale carries the lines, the price total and the cashier; its number then shows as
    // the order number.
    const QString no = held.hold(m_lines, totalMoneyEdit->text(), cashierName, Clock::now(), &error);
    if (no.isEmpty()) {
        Msg::error(this, error);  // nothing was held: the sale stays on screen
        return;
    }
    orderNo = no;
    liushuiLbl->setText(kOrderLabel + orderNo);
    clearSale();
    // A held sale carries no member and no salesperson; the next customer starts afresh.
    forgetMemberAndSalesperson();
    saleStage = 1;
    barcodeinputEdit->setFocus();
}

void TmainForm::openGuadanForm()
{
    // A recall replaces the lines on screen; they are not held by it.
    if (!m_lines.isEmpty() && !Msg::question(this, kRecallOverSale, false))
        return;
    HeldSales held(programDir);
    // Before a recall every line is checked again: quantities and amounts within bounds and each
    // goods item still in the store.
    held.setCheck([this](SaleLines *lines) { return HeldSales::checkLines(m_store, lines); });
    TguadanForm dlg(held, this);
    dlg.exec();
    // Only a recall replaces the sale; closing the dialog otherwise leaves the screen as it was.
    if (dlg.recalled())
        qudan(dlg.lines());
}

void TmainForm::qudan(const SaleLines &lines)
{
    // The recalled sale replaces the one on screen as it was held: without a member.
    clearSale();
    forgetMemberAndSalesperson();
    m_lines = lines;
    m_model->sync();
    saleStage = 1;
    // The recount runs without member prices, as the sale was held.
    goodscountLbl->setText(GoodsCount());
}

void TmainForm::forgetMemberAndSalesperson()
{
    // Resets the member state clearSale leaves behind; the next recount returns to non-member
    // prices.
    ismember = false;
    jifen = 0;
    mtype.clear();
    nodismoney = Money();
    noaddup = Money();
    m_memberCardId.clear();
    m_cardTyped = false;
    setSalesperson(-1, QString());
}

void TmainForm::showBirthdays()
{
    // Reminder text goes into the status panel through the callback.
    TbirthRemindForm::remind(m_store, this, [this](const QString &text) { statusPanel1->setText(text); });
}

void TmainForm::showGoodsQuery()
{
    TgoodsqueryForm f(m_store, this);
    TtongjiForm::placeOver(&f, this);
    // A chosen goods code is posted to the code field for the cashier to sell.
    if (f.exec() == QDialog::Accepted)
        TgoodsqueryForm::postToCodeField(barcodeinputEdit, f.chosenValue());
}

void TmainForm::showDailySummary()
{
    // The shop may require a password before the day's summary is shown.
    if (!TtongjiForm::passwordGate(this, shop.needpsw, shop.viewpsw))
        return;
    TtongjiForm f(m_store, [this](const QString &path) { return m_printer->PrintFile(path); }, this);
    TtongjiForm::placeOver(&f, this);
    f.exec();
}

void TmainForm::chooseSalesperson()
{
    TsalesForm f(m_store, this);
    // The dialog's query flag must also be set; otherwise the salesperson stays as it was.
    if (f.exec() == QDialog::Accepted && f.query)
        setSalesperson(f.salesId(), f.salesName());
}

void TmainForm::openSettings()
{
    TsettingForm dlg(settings, programDir, m_pole.get(), this);
    dlg.exec();
    // Also after Esc: opening makes some of the file's values live.
    settings = dlg.settings();
    if (!dlg.saved())
        return;
    readIni();
    // A pole display enabled in the settings is opened if it is not open already.
    if (settings.guxian && !m_pole->isOpen())
        m_pole->com_init(settings.com + 1, 2400);
}

void TmainForm::openRefunds()
{
    TrefundForm dlg(m_store, cashierName, shop.addRate, this);
    dlg.exec();
}

void TmainForm::showHelp()
{
    ThelpForm help(settings, this);
    help.exec();
}

void TmainForm::startLauncher()
{
    // Runs the launcher from the executable's folder as a separate process that outlives the till.
    QProcess::startDetached(executableDir() + QStringLiteral("launcher"), {});
}

bool TmainForm::scaleCode(const QString &code)
{
    // Returns false only when no scale rule matches, leaving the code to unknownCode; any other
    // outcome has dealt with the code, even when it failed.
    const ScaleCodes::Match m = ScaleCodes::resolve(m_store, code);
    switch (m.outcome) {
    case ScaleCodes::Match::NoRule:
        return false;
    case ScaleCodes::Match::Found:
        addgoods(GoodsRecord::fromRow(m.goods, 0), Pricing::ScaleQuantity{m.quantity, m.amount});
        return true;
    case ScaleCodes::Match::StoreError:
        Msg::error(this, m.message);
        break;
    case ScaleCodes::Match::UnknownGoods:
    case ScaleCodes::Match::Refused:
        notice(m.message);  // a box would take the next scanned code
        break;
    }
    // The label stays in the field, selected, so the next scan replaces it.
    barcodeinputEdit->setFocus();
    barcodeinputEdit->selectAll();
    return true;
}

void TmainForm::unknownCode(const QString &code)
{
    // Quick entry may find or create the goods; clearCode false keeps the code for another try.
    const QuickEntryPath::Result r = m_quickEntry->handle(code);
    if (!r.clearCode) {
        // Offline the code stays in the field; selected, so the next scan replaces it.
        barcodeinputEdit->selectAll();
        return;
    }
    barcodeinputEdit->clear();
    if (r.goods)
        addgoods(*r.goods);  // as if it had been scanned
}

// ---------------------------------------------------------------- keys

bool TmainForm::eventFilter(QObject *watched, QEvent *event)
{
    // previewKey sees every key press first; a key it uses up reaches neither the field handlers
    // nor the control. Unhandled events go on through QMainWindow::eventFilter to the control.
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (previewKey(watched, key))
            return true;
        if (watched == barcodeinputEdit)
            return barcodeinputEditKeyPress(key);
        if (watched == receivemoneyEdit)
            return receivemoneyEditKeyPress(key);
        if (watched == printBtn)
            return printBtnKey(key);
        if (watched == cardNoEdit && isEnter(key)) {
            cardNoEditEnter();
            return true;
        }
        if (watched == ListView && isEnter(key)) {
            receivemoneyEdit->setFocus();
            return true;
        }
        break;
    }
    case QEvent::KeyRelease:
        // Releases are filtered too, as a push button clicks on the release of Space.
        if (watched == printBtn)
            return printBtnKey(static_cast<QKeyEvent *>(event));
        break;
    case QEvent::FocusIn:
        // Entering the tender field starts a fresh scan run and empties the start text 0.
        if (watched == receivemoneyEdit) {
            m_tenderRun.clear();
            m_lastTenderKey = -1;
            if (receivemoneyEdit->text() == QLatin1String("0"))
                receivemoneyEdit->clear();
        }
        break;
    case QEvent::FocusOut:
        if (!leavesField(static_cast<QFocusEvent *>(event)))
            break;
        // Leaving the code field with goods listed moves the sale on to stage 2, tendering.
        if (watched == barcodeinputEdit && !m_lines.isEmpty())
            saleStage = 2;
        if (watched == cardNoEdit)
            cardNoEditExit();
        // A tender is reformatted through formatMoney when the field is left, unless it still
        // reads 0.
        if (watched == receivemoneyEdit && receivemoneyEdit->text() != QLatin1String("0"))
            receivemoneyEdit->setText(formatMoney(StrToFloatEx(receivemoneyEdit->text())));
        break;
    case QEvent::Resize:
        if (watched == m_memberBar)
            updateMemberPanels();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// The window's key table, tested line by line for every key before the control sees it.
// Returns true when the key was used up.
bool TmainForm::previewKey(QObject *watched, QKeyEvent *e)
{
    const int key = e->key();
    // vk is matched against the configurable hotkeys shuliangK, jifenK and dazheK from the
    // settings.
    const int vk = Hotkeys::vkFromEvent(e);
    const bool codeEmpty = barcodeinputEdit->text().isEmpty();
    const int selected = selectedIndex();
    const int rows = int(m_lines.size());
    bool used = false;

    // Up and Down move the selection from any control; at the first row Up goes on to the control.
    if (key == Qt::Key_Up && selected > 0) {
        selectLine(selected - 1);
        used = true;
    }
    // With no selection (-1) Down selects row 0; with an empty list -1 + 1 equals 0 rows, so the
    // key goes on.
    if (key == Qt::Key_Down && selected + 1 != rows) {
        selectLine(selected + 1);
        used = true;
    }
    // Quantity editing needs a selected line and an empty code field, so a code being typed is not
    // cut short.
    if ((vk == Hotkeys::codeFromText(settings.shuliangK) || key == Qt::Key_F7) && selected >= 0 && codeEmpty) {
        editQuantity();
        used = true;
    }
    // Enter goes on to the payment; the focused control still sees the key. A code
    // typed or scanned into the code field is looked up all the same, and keeps the
    // focus there so that the next scan cannot land in the tendered amount.
    // The card field moves there itself, once its card has been looked up.
    if (isEnter(e) && saleStage == 2 && watched != cardNoEdit
        && !(watched == barcodeinputEdit && !barcodeinputEdit->text().trimmed().isEmpty()))
        receivemoneyEdit->setFocus();
    // The dialog hotkeys act only with an empty code field.
    if ((vk == Hotkeys::codeFromText(settings.jifenK) || key == Qt::Key_F8) && codeEmpty) {
        openCardInput();
        used = true;
    }
    if ((vk == Hotkeys::codeFromText(settings.dazheK) || key == Qt::Key_F6) && codeEmpty) {
        editDiscount(true);
        used = true;
    }
    if (vk == Hotkeys::Vk::Divide && selected >= 0 && codeEmpty) {
        editDiscount(false);
        used = true;
    }
    switch (key) {
    case Qt::Key_F1:
        showHelp();
        used = true;
        break;
    case Qt::Key_F2:
        showBirthdays();
        used = true;
        break;
    case Qt::Key_F3:
        showGoodsQuery();
        used = true;
        break;
    case Qt::Key_F4:
        // Alt+F4, with or without the keypad flag, is used up without opening the summary.
        if ((e->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier)
            showDailySummary();
        used = true;
        break;
    case Qt::Key_F5:
        chooseSalesperson();
        used = true;
        break;
    case Qt::Key_F12:
        openGuadanForm();
        used = true;
        break;
    case Qt::Key_F11:
        // F11 holds only a sale with lines, after a question; F12 opens the held list whatever is
        // on screen.
        if (rows > 0)
            askGuadan();
        used = true;
        break;
    case Qt::Key_Insert:
        openDrawer();
        used = true;
        break;
    case Qt::Key_Delete:
        // Delete is used up only when a line is selected; otherwise the field gets it as a normal
        // delete.
        if (selected >= 0) {
            deleteSelectedLine();
            used = true;
        }
        break;
    case Qt::Key_Home:
        barcodeinputEdit->setFocus();
        used = true;
        break;
    default:
        break;
    }
    return used;
}

bool TmainForm::barcodeinputEditKeyPress(QKeyEvent *e)
{
    // Operator characters are dropped here after previewKey has acted on any hotkey among them.
    const QString text = e->text();
    // The operator characters serve as hotkeys, never as part of a code.
    if (text == QLatin1String("+") || text == QLatin1String("-") || text == QLatin1String("*")
        || text == QLatin1String("/"))
        return true;
    // Space in an empty field is dropped, so a code cannot start with a blank.
    if (e->key() == Qt::Key_Space && barcodeinputEdit->text().trimmed().isEmpty())
        return true;
    if (isEnter(e)) {
        barcodeinputEditEnter();
        return true;
    }
    return false;
}

// Lookup order: goods by code, then a scale label, then quick entry; an empty Return with goods
// listed moves on to the tender.
void TmainForm::barcodeinputEditEnter()
{
    // A new code clears any change shown.
    changeMoney->setText(QStringLiteral("0"));
    const QString code = barcodeinputEdit->text().trimmed();
    if (code.isEmpty()) {
        if (!m_lines.isEmpty()) {
            saleStage = 2;
            receivemoneyEdit->setFocus();
        }
        return;
    }
    saleStage = 1;
    if (findGoods(code))
        addgoods();
    else if (!scaleCode(code))
        unknownCode(code);
}

// Tells a scanner from a person by timing: keys no more than ScanGapMs apart form m_tenderRun.
// Keys 10 ms apart, with ScanGapMs above 10, join one run; a key after a longer pause starts a new
// one.
bool TmainForm::receivemoneyEditKeyPress(QKeyEvent *e)
{
    // Scanners send X time stamps; keys made up without one are timed as they arrive.
    const qint64 at = e->timestamp() ? qint64(e->timestamp()) : m_keyClock.elapsed();
    // at >= m_lastTenderKey drops timestamps that go backwards, as when the source switches
    // between X stamps and the local clock.
    const bool fast = m_lastTenderKey >= 0 && at >= m_lastTenderKey && at - m_lastTenderKey <= ScanInput::ScanGapMs;
    m_lastTenderKey = at;
    if (isEnter(e)) {
        // Only a run whose Return came fast counts as scanned; a typed amount with a slow Return
        // goes to the normal tender check.
        const QString run = fast ? m_tenderRun : QString();
        m_tenderRun.clear();
        if (!tenderScan(run))
            receivemoneyEditEnter();
        return true;
    }
    const QString text = e->text();
    if (text.size() == 1 && text.at(0).isPrint()) {
        const QChar c = text.at(0);
        if (c.isSpace()) {
            m_tenderRun.clear();  // scanners send no blanks; a person's key
            return true;
        }
        // Every key counts, also those the field refuses: the field holds 7 characters
        // and no letters, a code has more.
        if (!fast || m_tenderRun.isEmpty()) {
            m_tenderRun.clear();
            // m_tenderBefore keeps the field's text from before the run, to be restored when the
            // run turns out to be a code.
            m_tenderBefore = receivemoneyEdit->text();
        }
        m_tenderRun += c;
        const bool accepted = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
        // Letters are counted in the run but kept out of the field.
        return !accepted;
    }
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete)
        m_tenderRun.clear();  // a person correcting what they typed
    return false;
}

// A code scanned into the tendered amount goes to the code field and is sold; the
// field gets back what it held. A short run of digits is a code only when the store
// knows it; else it is cash, and a large sum is asked about before it is taken.
bool TmainForm::tenderScan(const QString &run)
{
    const ScanInput::Kind kind = ScanInput::classify(run, Money::fromText(realmoneyEdit->text()));
    if (kind == ScanInput::Kind::Cash)
        return false;
    // A MaybeCode run counts as a code only when findGoods knows it.
    if (kind == ScanInput::Kind::MaybeCode && !::findGoods(m_store, run, nullptr))
        return false;
    // Restores the tender, moves the run to the code field and sells it as though Return had been
    // pressed there.
    receivemoneyEdit->setText(m_tenderBefore);
    barcodeinputEdit->setText(run);
    barcodeinputEdit->setFocus();
    barcodeinputEditEnter();
    return true;
}

// Enter on the button settles and prints; Space settles without printing. Any other
// character is a code being typed or scanned: it goes to the code field, so that the
// Return after it adds the goods instead of settling without them.
bool TmainForm::printBtnKey(QKeyEvent *e)
{
    // Ctrl and Alt combinations pass through untouched.
    if (e->type() == QEvent::KeyPress && e->key() != Qt::Key_Space && e->text().size() == 1
        && e->text().at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QString text = e->text();
        if (text == QLatin1String("+") || text == QLatin1String("-") || text == QLatin1String("*")
            || text == QLatin1String("/"))
            return false;  // hotkeys
        barcodeinputEdit->setFocus();
        // The character is appended, so a code whose first key landed on the button arrives whole.
        barcodeinputEdit->setText(barcodeinputEdit->text() + text);
        return true;
    }
    if (e->key() == Qt::Key_Space) {
        // Auto-repeat is ignored so a held key settles once; the release is used up as well.
        if (e->type() == QEvent::KeyPress && !e->isAutoRepeat())
            settle(true);
        return true;
    }
    if (isEnter(e)) {
        if (e->type() == QEvent::KeyPress && !e->isAutoRepeat())
            settle(false);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- window events

int TmainForm::panelLeft(const QWidget *panel) const
{
    // Positions as laid out with every panel shown, so hiding one moves no other.
    int x = m_memberLayout->contentsMargins().left();
    for (int i = 0; i < m_memberLayout->count(); ++i) {
        const QWidget *w = m_memberLayout->itemAt(i)->widget();
        if (w == panel)
            return x;
        // Hidden panels still count with their size hint, so no position depends on which panels
        // are visible.
        if (w)
            x += w->sizeHint().width() + m_memberLayout->spacing();
    }
    return x;
}

void TmainForm::updateMemberPanels()
{
    // A panel shows only when it starts at least 140 pixels left of the points button: memBtn at x
    // 600 gives 460, so a panel starting at 430 shows and one at 560 is hidden.
    const int limit = memBtn->x() - 140;
    telpanel->setVisible(limit >= panelLeft(telpanel));
    birthPanel->setVisible(limit >= panelLeft(birthPanel));
}

void TmainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // When the window becomes active again with an empty sale, the code field takes the focus for
    // the next scan.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_lines.isEmpty())
        barcodeinputEdit->setFocus();
}

void TmainForm::closeEvent(QCloseEvent *event)
{
    // Closing over an unsettled sale asks first; No keeps the window open.
    if (!m_lines.isEmpty() && !Msg::question(this, kCloseOverSale, false)) {
        event->ignore();
        return;
    }
    if (settings.guxian) {
        m_pole->clear();
        m_pole->com_rest();
    }
    m_sms->logout();
    // The placement is saved with the maximized flag and the current position and size.
    TillIni::writePlacement(TillIni::path(), isMaximized(), QRect(pos(), size()));
    helpTimer->stop();
    TBgForm::closeCurrent();  // the till's background goes with it
    event->accept();
}
