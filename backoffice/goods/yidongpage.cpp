/*
 * Provides the stock-change page and its entry dialog. The dialog looks up the typed barcode when
 * the barcode field loses focus, keeps the found goods_id, and on OK builds a StockChange::Change,
 * records it and emits changeStored on success. The page opens the goodschange table on first
 * show, runs the dialog modally and reloads the grid each time a change is stored; the Delete key
 * on the grid removes the current record for users with full rights after a confirmation.
 */
#include "yidongpage.h"

#include "clock.h"
#include "datagrid.h"
#include "goods/fieldkeys.h"
#include "goods/goodscatalog.h"
#include "goods/stockchange.h"
#include "models.h"
#include "msgbox.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TaddyidongForm::TaddyidongForm(Store &store, QWidget *parent) : QDialog(parent), m_store(store)
{
    setWindowTitle(QStringLiteral("增加库存异动"));
    barcodeEdit = new QLineEdit(this);
    nameEdit = new QLineEdit(this);
    amountEdit = new QLineEdit(this);
    FieldKeys::digitsAndDot(amountEdit);
    reasonCbx = new QComboBox(this);
    reasonCbx->addItems(StockChange::reasons());
    // Index -1 leaves no reason chosen, so currentText is empty and a change can be stored without
    // a reason.
    reasonCbx->setCurrentIndex(-1);
    dateEdit = new QDateEdit(Clock::today(), this);
    dateEdit->setCalendarPopup(true);
    dateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    remarkMemo = new QPlainTextEdit(this);
    remarkMemo->setTabChangesFocus(true);
    remarkMemo->setFixedHeight(60);
    OKbtn = new QPushButton(QStringLiteral("确定"), this);
    bsSkinStatusPanel1 = new QLabel(this);
    bsSkinStatusPanel1->setAlignment(Qt::AlignCenter);
    bsSkinStatusPanel1->setFrameShape(QFrame::StyledPanel);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("条形码:"), barcodeEdit);
    form->addRow(QStringLiteral("商品名称:"), nameEdit);
    form->addRow(QStringLiteral("数    量:"), amountEdit);
    form->addRow(QStringLiteral("异动原因:"), reasonCbx);
    form->addRow(QStringLiteral("日    期:"), dateEdit);
    form->addRow(QStringLiteral("备    注:"), remarkMemo);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKbtn);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);
    lay->addWidget(bsSkinStatusPanel1);
    lay->setSizeConstraint(QLayout::SetFixedSize);

    FieldKeys::noDefaultButtons(this);
    FieldKeys::enterMovesOn({barcodeEdit, nameEdit, amountEdit, reasonCbx, dateEdit, remarkMemo});
    // Only the barcode field is watched; focus leaving it is what triggers the lookup.
    barcodeEdit->installEventFilter(this);
    connect(OKbtn, &QPushButton::clicked, this, &TaddyidongForm::OKbtnClick);
}

bool TaddyidongForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == barcodeEdit && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason why = static_cast<QFocusEvent *>(event)->reason();
        // Focus lost to another window, such as a message box, or to a popup does not start a
        // lookup, and an empty field never does.
        if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason && !barcodeEdit->text().isEmpty())
            lookUp();
    }
    return QDialog::eventFilter(watched, event);
}

void TaddyidongForm::lookUp()
{
    QString error;
    const std::optional<StockChange::Article> a = StockChange::lookup(m_store, barcodeEdit->text(), &error);
    // The status text from the previous stored change is cleared on every lookup, found or not.
    bsSkinStatusPanel1->clear();
    if (a) {
        nameEdit->setText(a->name);
        goods_id = QString::number(a->goodsId);
        amountEdit->setFocus();
        return;
    }
    // On failure goods_id is cleared so OK stays inert, and barcode and name are emptied before
    // focus returns to the barcode field.
    goods_id.clear();
    Msg::error(this, error.isEmpty() ? StockChange::unknownBarcodeText() : error);
    barcodeEdit->clear();
    nameEdit->clear();
    barcodeEdit->setFocus();
}

void TaddyidongForm::OKbtnClick()
{
    // Without a successful lookup OK does nothing and shows no message.
    if (goods_id.isEmpty())
        return;
    if (amountEdit->text().isEmpty()) {
        Msg::error(this, StockChange::missingQuantityText());
        amountEdit->setFocus();
        return;
    }
    StockChange::Change c;
    c.goodsId = goods_id.toLongLong();
    c.barcode = barcodeEdit->text();
    c.name = nameEdit->text();
    // A field holding only "." passes the empty check above and is recorded as 0.
    c.amount = StockChange::quantityOf(amountEdit->text());
    c.reason = reasonCbx->currentText();
    c.date = dateEdit->date();
    c.remark = remarkMemo->toPlainText();
    QString error;
    if (!StockChange::record(m_store, c, &error)) {
        Msg::error(this, error);
        return;
    }
    bsSkinStatusPanel1->setText(StockChange::storedText());
    // Emitted before the fields are cleared; the page's handler reloads its grid while the dialog
    // stays open for the next entry.
    emit changeStored();
    // Amount, reason, date and remark are kept for the next entry; only barcode, name and goods_id
    // are reset.
    barcodeEdit->clear();
    nameEdit->clear();
    goods_id.clear();
    barcodeEdit->setFocus();
}

YidongPage::YidongPage(const PageContext &ctx, QWidget *parent)
    : QWidget(parent), m_store(ctx.store), m_access(ctx.access), m_window(ctx.window)
{
    setObjectName(QStringLiteral("yidongSheet"));
    addYidongBtn = new QPushButton(QStringLiteral("增加库存异动"), this);
    addYidongBtn->setAutoDefault(false);
    yidongTbl = new TableModel(m_store, this);
    const QStringList cols{QStringLiteral("barcode"), QStringLiteral("name"), QStringLiteral("amount"),
                           QStringLiteral("reason"), QStringLiteral("change_date"), QStringLiteral("remark")};
    const QStringList caps{QStringLiteral("条码"), QStringLiteral("商品名称"), QStringLiteral("数量"),
                           QStringLiteral("异动原因"), QStringLiteral("异动日期"), QStringLiteral("备注")};
    for (int i = 0; i < cols.size(); ++i)
        yidongTbl->setHeader(cols.at(i), caps.at(i));
    yidongTbl->setFormat(QStringLiteral("amount"), QueryModel::Format::Quantity);
    DBGridEh7 = new DataGrid(this);
    DBGridEh7->setModel(yidongTbl);
    DBGridEh7->setColumnHidden(QStringLiteral("goods_id"));
    DBGridEh7->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh7->view()->verticalHeader()->setVisible(true);
    DBGridEh7->view()->installEventFilter(this);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("库存异动记录："), this));
    top->addStretch();
    top->addWidget(addYidongBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(DBGridEh7, 1);
    connect(addYidongBtn, &QPushButton::clicked, this, &YidongPage::addYidong);
}

void YidongPage::pageShown()
{
    // Opened once; stays open (reloaded after each stored change).
    if (yidongTbl->table().isEmpty()
        && !yidongTbl->setTable(QStringLiteral("goodschange"), {}, {}, QStringLiteral("change_date,rowid")))
        Msg::error(this, yidongTbl->lastError());
}

void YidongPage::addYidong()
{
    TaddyidongForm form(m_store, m_window ? m_window : this);
    // The connection lasts only as long as the stack-held dialog; after each stored change the
    // grid reloads and selects the last row in change_date,rowid order.
    connect(&form, &TaddyidongForm::changeStored, this, [this] {
        yidongTbl->reload();
        DBGridEh7->setCurrentRow(yidongTbl->rowCount() - 1);
    });
    form.exec();
}

bool YidongPage::eventFilter(QObject *watched, QEvent *event)
{
    // The Delete key is consumed even when the deletion is then refused or cancelled, so the view
    // never handles it itself.
    if (watched == DBGridEh7->view() && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        deleteCurrent();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void YidongPage::deleteCurrent()
{
    // needFullRights gates the deletion; the row check and the confirmation follow only for users
    // who pass it.
    if (!m_access.needFullRights(this))
        return;
    const int row = DBGridEh7->currentRow();
    if (row < 0 || !Msg::question(this, GoodsCatalog::deleteQuestion()))
        return;
    // removeRecord works on the model row; on failure the model's last error is shown.
    if (!yidongTbl->removeRecord(row))
        Msg::error(this, yidongTbl->lastError());
}

QWidget *stockChangePage(const PageContext &ctx, QWidget *parent)
{
    return new YidongPage(ctx, parent);
}
