/*
 * Runs the refund dialog. The cashier either loads a sold receipt by its number or adds goods one
 * by one by barcode, quantity and amount, then ticks the rows to refund. m_lines holds the rows:
 * every change updates the tree from it, and recount writes the ticked totals into the quantity
 * and money fields. eventFilter handles keys and focus losses with the same handlers as the
 * buttons. OKbtnClick records the refund through RefundLogic::record and closes only on success.
 */
#include "refundform.h"

#include "clock.h"
#include "dialogkeys.h"
#include "money.h"
#include "msgbox.h"
#include "store.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Column order of the tree; ColGoodsId holds the goods id in a hidden column.
enum Column { ColBarcode, ColGoodsNo, ColName, ColQty, ColMoney, ColGoodsId };

// A focus loss caused by another window becoming active, such as a message box, or by a popup does
// not count as the cashier leaving the field, so a warning box cannot trigger the same check
// again.
bool leftByUser(const QEvent *event)
{
    const auto reason = static_cast<const QFocusEvent *>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

QLineEdit *edit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

} // namespace

TrefundForm::TrefundForm(Store &store, const QString &cashier, int addRate, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_cashier(cashier)
    , m_addRate(addRate > 0 ? addRate : 1)
{
    setWindowTitle(QStringLiteral("退货操作"));

    pages = new QTabWidget(this);
    auto *receiptPage = new QWidget;
    liushuhaoEdit = edit(receiptPage, "liushuhaoEdit");
    auto *receiptForm = new QFormLayout(receiptPage);
    receiptForm->addRow(QStringLiteral("小票流水号："), liushuhaoEdit);
    pages->addTab(receiptPage, QStringLiteral("小票流水号"));

    auto *goodsPage = new QWidget;
    barcodeinputEdit = edit(goodsPage, "barcodeinputEdit");
    goodsNumEdit = edit(goodsPage, "goodsNumEdit");
    DialogKeys::limitInput(goodsNumEdit, DialogKeys::DigitsDot);
    totalEdit = edit(goodsPage, "totalEdit");
    DialogKeys::limitInput(totalEdit, DialogKeys::DigitsDot);
    DialogKeys::selectOnFocus(goodsNumEdit);
    DialogKeys::selectOnFocus(totalEdit);
    goodsOkBtn = new QPushButton(QStringLiteral("确定"), goodsPage);
    goodsOkBtn->setObjectName(QStringLiteral("goodsOkBtn"));
    auto *goodsRow = new QHBoxLayout(goodsPage);
    goodsRow->addWidget(new QLabel(QStringLiteral("条码："), goodsPage));
    goodsRow->addWidget(barcodeinputEdit, 2);
    goodsRow->addWidget(new QLabel(QStringLiteral("数量："), goodsPage));
    goodsRow->addWidget(goodsNumEdit, 1);
    goodsRow->addWidget(new QLabel(QStringLiteral("金额："), goodsPage));
    goodsRow->addWidget(totalEdit, 1);
    goodsRow->addWidget(goodsOkBtn);
    pages->addTab(goodsPage, QStringLiteral("商品编号"));

    ListView = new QTreeWidget(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setRootIsDecorated(false);
    ListView->setUniformRowHeights(true);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setHeaderLabels({QStringLiteral("条码"), QStringLiteral("货号"), QStringLiteral("品名"),
                               QStringLiteral("数量"), QStringLiteral("金额"), QString()});
    ListView->setColumnHidden(ColGoodsId, true);
    ListView->setColumnWidth(ColBarcode, 130);
    ListView->setColumnWidth(ColGoodsNo, 90);
    ListView->setColumnWidth(ColName, 200);
    ListView->header()->setSectionsClickable(false);

    amountEdit = edit(this, "amountEdit");
    amountEdit->setReadOnly(true);
    // Both totals start at 0; recount overwrites them, including a refund amount typed by hand,
    // whenever ticks or rows change.
    amountEdit->setText(QStringLiteral("0"));
    moneyEdit = edit(this, "moneyEdit");
    DialogKeys::limitInput(moneyEdit, DialogKeys::DigitsDot);
    DialogKeys::selectOnFocus(moneyEdit);
    moneyEdit->setText(QStringLiteral("0"));
    cardNoEdit = edit(this, "cardNoEdit");
    salesNoEdit = edit(this, "salesNoEdit");
    OKbtn = new QPushButton(QStringLiteral("退货"), this);
    OKbtn->setObjectName(QStringLiteral("OKbtn"));
    sBitBtn1 = new QPushButton(QStringLiteral("取消"), this);
    sBitBtn1->setObjectName(QStringLiteral("sBitBtn1"));

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("退货数量："), this), 0, 0);
    fields->addWidget(amountEdit, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("退款金额：￥"), this), 0, 2);
    fields->addWidget(moneyEdit, 0, 3);
    fields->addWidget(new QLabel(QStringLiteral("会员卡："), this), 1, 0);
    fields->addWidget(cardNoEdit, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("销售人员代码："), this), 1, 2);
    fields->addWidget(salesNoEdit, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("提示：在列表中按→键可选择退货商品"), this), 1);
    buttons->addWidget(OKbtn);
    buttons->addWidget(sBitBtn1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addWidget(ListView, 1);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    resize(760, 480);

    setTabOrder(ListView, amountEdit);
    setTabOrder(amountEdit, moneyEdit);
    setTabOrder(moneyEdit, cardNoEdit);
    setTabOrder(cardNoEdit, salesNoEdit);
    setTabOrder(salesNoEdit, OKbtn);
    setTabOrder(OKbtn, sBitBtn1);
    DialogKeys::noDefaultButtons(this);

    // Each of these widgets routes its keys and focus losses through eventFilter.
    for (QWidget *w : std::initializer_list<QWidget *>{liushuhaoEdit, barcodeinputEdit, goodsNumEdit, totalEdit,
                                                       goodsOkBtn, ListView, amountEdit, moneyEdit, cardNoEdit,
                                                       salesNoEdit, OKbtn, sBitBtn1})
        w->installEventFilter(this);

    // Switching tabs puts the cursor in that tab's entry field.
    connect(pages, &QTabWidget::currentChanged, this, [this](int index) {
        (index == 0 ? liushuhaoEdit : barcodeinputEdit)->setFocus();
    });
    // Typing in the barcode clears the looked-up code, so leaving the field prices it again even
    // when the same code is typed back.
    connect(barcodeinputEdit, &QLineEdit::textEdited, this, [this] { m_lookedUp.clear(); });
    connect(goodsOkBtn, &QPushButton::clicked, this, &TrefundForm::goodsOkBtnClick);
    connect(OKbtn, &QPushButton::clicked, this, &TrefundForm::OKbtnClick);
    connect(sBitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListView, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { toggleTick(ListView->indexOfTopLevelItem(item)); });

    liushuhaoEdit->setFocus();
}

void TrefundForm::showLines(int current)
{
    // The tree is rebuilt from m_lines; an out-of-range current, such as -1, leaves no current
    // row.
    ListView->clear();
    for (const RefundLine &l : m_lines) {
        auto *item = new QTreeWidgetItem(ListView, {l.barcode, l.goodsNo, l.name, l.qtyText, l.moneyText, l.goodsId});
        // Ticks follow clicks and the Right key on the whole line, not the box alone.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(ColBarcode, l.ticked ? Qt::Checked : Qt::Unchecked);
        item->setTextAlignment(ColQty, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(ColMoney, Qt::AlignRight | Qt::AlignVCenter);
    }
    if (current >= 0 && current < m_lines.size())
        ListView->setCurrentItem(ListView->topLevelItem(current));
}

void TrefundForm::recount()
{
    const RefundTotals t = RefundLogic::totals(m_lines);
    amountEdit->setText(t.amountText);
    moneyEdit->setText(t.moneyText);
}

void TrefundForm::toggleTick(int row)
{
    if (row < 0 || row >= m_lines.size())
        return;
    // Only this item's check state is updated, then the totals.
    m_lines[row].ticked = !m_lines[row].ticked;
    ListView->topLevelItem(row)->setCheckState(ColBarcode, m_lines[row].ticked ? Qt::Checked : Qt::Unchecked);
    recount();
}

void TrefundForm::deleteLine(int row)
{
    if (row < 0 || row >= m_lines.size())
        return;
    m_lines.removeAt(row);
    // The next row takes the removed row's place as current; after the last row the new last row
    // is current, and an empty list gives -1.
    showLines(qMin(row, int(m_lines.size()) - 1));
    recount();
}

void TrefundForm::liushuhaoEditEnter()
{
    const QString no = liushuhaoEdit->text().trimmed();
    if (no.isEmpty())
        return;
    QString error;
    const std::optional<ReceiptForRefund> receipt = RefundLogic::lookupReceipt(m_store, no, &error);
    if (!receipt) {
        // A lookup without a message gets the generic unknown-receipt text.
        Msg::info(this, error.isEmpty() ? RefundLogic::UnknownReceipt : error);
        return;
    }
    // The receipt's rows replace any rows entered before, and its card and sales numbers fill the
    // fields.
    m_lines = receipt->lines;
    showLines(0);
    recount();
    cardNoEdit->setText(receipt->cardId);
    salesNoEdit->setText(receipt->salesNo);
    ListView->setFocus();
}

bool TrefundForm::barcodeExit()
{
    const QString code = barcodeinputEdit->text().trimmed();
    // An empty field, or the code already priced, leaves quantity and amount as they are, so a
    // hand-typed amount survives refocusing.
    if (code.isEmpty() || code == m_lookedUp)
        return true;
    const std::optional<double> price = RefundLogic::priceOf(m_store, code);
    // An unknown code keeps the cursor in the barcode field.
    if (!price) {
        Msg::info(this, RefundLogic::UnknownGoods);
        barcodeinputEdit->setFocus();
        return false;
    }
    m_lookedUp = code;
    // Pricing restarts at quantity 1 and the unit price; m_pricedQty records the quantity the
    // amount was computed for.
    m_unitPrice = *price;
    m_pricedQty = QStringLiteral("1");
    goodsNumEdit->setText(m_pricedQty);
    totalEdit->setText(formatMoney(*price));
    goodsNumEdit->setFocus();
    return true;
}

bool TrefundForm::goodsNumExit()
{
    // The amount follows the quantity at the item's price; leaving the field again
    // without a new quantity keeps the amount (also one typed by hand).
    const QString qty = goodsNumEdit->text();
    // Nothing to price until a barcode was looked up.
    if (m_lookedUp.isEmpty() || qty == m_pricedQty)
        return true;
    QString money;
    // A non-empty return is the message for a quantity that cannot be priced; the cursor goes back
    // to the quantity field.
    const QString bad = RefundLogic::lineMoney(m_unitPrice, qty, &money);
    if (!bad.isEmpty()) {
        Msg::info(this, bad);
        goodsNumEdit->setFocus();
        return false;
    }
    m_pricedQty = qty;
    totalEdit->setText(money);
    return true;
}

void TrefundForm::goodsOkBtnClick()
{
    const QString code = barcodeinputEdit->text().trimmed();
    if (code.isEmpty()) {
        // Confirming with no barcode moves on to the list.
        ListView->setFocus();
        return;
    }
    // Prices a quantity typed but not yet left, so the amount matches it.
    if (!goodsNumExit())
        return;
    std::optional<RefundLine> line = RefundLogic::itemOf(m_store, code);
    // When itemOf finds nothing, the click does nothing.
    if (!line)
        return;
    double qty = 0;
    double money = 0;
    // The money is checked only after the quantity passes, so one message is shown.
    QString bad = RefundLogic::checkQuantity(goodsNumEdit->text(), &qty);
    if (bad.isEmpty())
        bad = RefundLogic::checkMoney(totalEdit->text(), &money);
    if (!bad.isEmpty()) {
        Msg::info(this, bad);
        return;
    }
    line->qtyText = goodsNumEdit->text();
    line->moneyText = formatMoney(money);
    // Added rows are ticked at once, so they count in the totals.
    line->ticked = true;
    m_lines.append(*line);
    showLines(m_lines.size() - 1);
    // Clearing the looked-up and priced state lets the next barcode start fresh.
    barcodeinputEdit->clear();
    goodsNumEdit->clear();
    totalEdit->clear();
    m_lookedUp.clear();
    m_pricedQty.clear();
    recount();
    barcodeinputEdit->setFocus();
}

void TrefundForm::OKbtnClick()
{
    if (m_lines.isEmpty()) {
        // With no rows the dialog closes as cancelled and records nothing.
        reject();
        return;
    }
    RefundRequest req;
    req.lines = m_lines;
    req.moneyText = moneyEdit->text();
    req.cardNo = cardNoEdit->text();
    req.salesNo = salesNoEdit->text();
    req.cashier = m_cashier;
    req.addRate = m_addRate;
    const RefundOutcome out = RefundLogic::record(m_store, req, Clock::now());
    // The outcome message is shown either way; on failure the dialog stays open with its rows.
    Msg::info(this, out.message);
    if (!out.ok)
        return;
    // The order number is kept for the caller after a successful record.
    m_orderNo = out.orderNo;
    accept();
}

bool TrefundForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter in each field runs that field's step and moves on; any other filtered widget just
        // passes focus to the next, and the key is always consumed.
        if (DialogKeys::isEnter(key)) {
            if (watched == liushuhaoEdit) {
                liushuhaoEditEnter();
            } else if (watched == barcodeinputEdit) {
                // An empty barcode field skips ahead to the card number.
                if (barcodeinputEdit->text().trimmed().isEmpty())
                    cardNoEdit->setFocus();
                else
                    barcodeExit();
            } else if (watched == goodsNumEdit) {
                // The cursor moves to the amount only when the quantity could be priced.
                if (goodsNumExit())
                    totalEdit->setFocus();
            } else if (watched == totalEdit) {
                goodsOkBtn->setFocus();
            } else if (watched == goodsOkBtn) {
                goodsOkBtnClick();
            } else if (watched == OKbtn) {
                OKbtnClick();
            } else if (watched == sBitBtn1) {
                reject();
            } else {
                focusNextChild();
            }
            return true;
        }
        // Right on the receipt number switches to the goods tab, whose tab change puts the cursor
        // in the barcode field.
        if (watched == liushuhaoEdit && key->key() == Qt::Key_Right) {
            pages->setCurrentIndex(1);
            return true;
        }
        // Right and Delete act on the list's current row; with none the index is -1, and the
        // handlers ignore it.
        if (watched == ListView && key->key() == Qt::Key_Right) {
            toggleTick(ListView->indexOfTopLevelItem(ListView->currentItem()));
            return true;
        }
        if (watched == ListView && key->key() == Qt::Key_Delete) {
            deleteLine(ListView->indexOfTopLevelItem(ListView->currentItem()));
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && !m_closing && leftByUser(event)
               && QApplication::focusWidget() != sBitBtn1) {
        // Going for "取消" is not leaving the field to use its value.
        if (watched == barcodeinputEdit)
            barcodeExit();
        else if (watched == goodsNumEdit)
            goodsNumExit();
    }
    return QDialog::eventFilter(watched, event);
}

void TrefundForm::done(int r)
{
    // Set before QDialog::done so that focus losses while the dialog closes no longer run the
    // field checks.
    m_closing = true;
    QDialog::done(r);
}
