/*
 * Lets the user enter new goods or restock known ones, and holds a side box for editing the class
 * table. An event filter runs checkBarcode when the user leaves the barcode field. A stored
 * barcode asks whether to restock and, on yes, fills the form; an unknown barcode asks the lookup
 * service for a name. m_state carries the restock context from that check to the stock-in.
 * m_checkedBarcode records which barcode the context belongs to, so rukubtnClick re-checks a
 * barcode that changed without the field being left. After a successful stock-in the form is
 * cleared and the state's old amount and price are reset.
 */
#include "goodsinpage.h"

#include "datagrid.h"
#include "goods/fieldkeys.h"
#include "goodsclasses.h"
#include "goods/goodscatalog.h"
#include "models.h"
#include "money.h"
#include "msgbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// m_lookup starts as StockIn::Lookup::service(); setLookup can replace it later.
GoodsInPage::GoodsInPage(const PageContext &ctx, QWidget *parent)
    : QWidget(parent), m_store(ctx.store), m_access(ctx.access), m_lookup(StockIn::Lookup::service())
{
    setObjectName(QStringLiteral("GoodsInsheet"));
    const auto edit = [this](int maxLength) {
        auto *e = new QLineEdit(this);
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        return e;
    };
    barcodeinputEdit = edit(30);
    nameEdit = edit(50);
    costpriceEdit = edit(0);
    priceEdit = edit(0);
    price2Edit = edit(0);
    amountEdit = edit(0);
    classCbx = new QComboBox(this);
    goodsNoEdit = edit(30);
    sizeEdit = edit(15);
    remarkEdit = edit(0);
    for (QLineEdit *e : {costpriceEdit, priceEdit, price2Edit, amountEdit})
        FieldKeys::digitsAndDot(e);
    // The label reads quantityLabel for new goods. fillFrom switches it to restockLabel with the
    // old amount, and a clear or a reset switches it back.
    amountLbl = new QLabel(StockIn::quantityLabel(), this);
    avgPriceChk = new QCheckBox(QStringLiteral("平均进价"), this);
    ifdisCbx = new QCheckBox(QStringLiteral("允许打折"), this);
    // Discount and points start on for new goods. A restock replaces both with the stored flags.
    ifdisCbx->setChecked(true);
    ifaddupCbx = new QCheckBox(QStringLiteral("允许积分"), this);
    ifaddupCbx->setChecked(true);
    rukubtn = new QPushButton(QStringLiteral("商品入库"), this);
    classBtn = new QPushButton(QStringLiteral("类别管理"), this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("商品编号/条形码(*)："), barcodeinputEdit);
    form->addRow(QStringLiteral("商品名称(*)："), nameEdit);
    form->addRow(QStringLiteral("商品进价："), costpriceEdit);
    form->addRow(QStringLiteral("零售价(*)："), priceEdit);
    form->addRow(QStringLiteral("会员价:"), price2Edit);
    form->addRow(amountLbl, amountEdit);
    auto *classRow = new QHBoxLayout;
    classRow->addWidget(classCbx, 1);
    classRow->addWidget(classBtn);
    form->addRow(QStringLiteral("商品类别："), classRow);
    form->addRow(QStringLiteral("商品货号："), goodsNoEdit);
    form->addRow(QStringLiteral("规格："), sizeEdit);
    form->addRow(QStringLiteral("备注："), remarkEdit);
    auto *checks = new QHBoxLayout;
    checks->addWidget(avgPriceChk);
    checks->addWidget(ifdisCbx);
    checks->addWidget(ifaddupCbx);
    checks->addStretch();
    form->addRow(QString(), checks);
    form->addRow(QString(), rukubtn);

    auto *left = new QWidget(this);
    left->setLayout(form);
    left->setMaximumWidth(520);
    auto *lay = new QHBoxLayout(this);
    lay->addWidget(left, 0, Qt::AlignTop);
    lay->addWidget(buildClassBox(), 0, Qt::AlignTop);
    lay->addStretch();

    FieldKeys::enterMovesOn({barcodeinputEdit, nameEdit, costpriceEdit, priceEdit, price2Edit, amountEdit, classCbx,
                             goodsNoEdit, sizeEdit, remarkEdit, avgPriceChk, ifdisCbx, ifaddupCbx});
    FieldKeys::noDefaultButtons(this);
    // Only these two fields are watched, because leaving them triggers a check.
    barcodeinputEdit->installEventFilter(this);
    amountEdit->installEventFilter(this);
    connect(rukubtn, &QPushButton::clicked, this, &GoodsInPage::rukubtnClick);
    connect(classBtn, &QPushButton::clicked, this, &GoodsInPage::toggleClassBox);
}

QWidget *GoodsInPage::buildClassBox()
{
    classBox = new QGroupBox(QStringLiteral("商品类别管理"), this);
    classTbl = new TableModel(m_store, classBox);
    // The model works on the class table, and the add_rate column is hidden in the grid.
    classTbl->setTable(QStringLiteral("class"), {}, {}, QStringLiteral("rowid"));
    classTbl->setHeader(QStringLiteral("class_name"), QStringLiteral("类别"));
    classGrid = new DataGrid(classBox);
    classGrid->setModel(classTbl);
    classGrid->setColumnHidden(QStringLiteral("add_rate"));
    classGrid->setSortable(false);
    // Double-click or the edit key opens a cell editor, so a single click only selects.
    classGrid->view()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);

    auto *nav = new QHBoxLayout;
    // Each nav button gets the object name "classNav" plus its text, and its click is connected to
    // fn.
    const auto button = [&](const QString &text, auto fn) {
        auto *b = new QPushButton(text, classBox);
        b->setObjectName(QStringLiteral("classNav") + text);
        nav->addWidget(b);
        connect(b, &QPushButton::clicked, this, fn);
    };
    button(QStringLiteral("增加"), [this] {
        // A new class starts with an empty name, and its cell editor opens at once. A negative id
        // means the insert failed and nothing was added.
        const qint64 id = classTbl->insertRecord({{QStringLiteral("class_name"), QString()}});
        if (id < 0) {
            Msg::error(this, classTbl->lastError());
            return;
        }
        const int row = classTbl->rowOfId(id);
        const QModelIndex i = classTbl->index(row, classTbl->column(QStringLiteral("class_name")));
        classGrid->view()->setCurrentIndex(i);
        classGrid->view()->edit(i);
    });
    button(QStringLiteral("删除"), [this] {
        const int row = classGrid->currentRow();
        if (row < 0 || !Msg::question(this, GoodsCatalog::deleteQuestion()))
            return;
        if (!classTbl->removeRecord(row))
            Msg::error(this, classTbl->lastError());
        // The combo box is refilled so it no longer lists the deleted name. If that name was the
        // current choice, setClassText adds it back.
        refillClasses();
    });
    button(QStringLiteral("编辑"), [this] {
        const int row = classGrid->currentRow();
        if (row >= 0)
            classGrid->view()->edit(classTbl->index(row, classTbl->column(QStringLiteral("class_name"))));
    });
    button(QStringLiteral("保存"), [this] {
        // Taking the focus from the cell editor hands its text to the model.
        classGrid->view()->setFocus();
        if (!classTbl->lastError().isEmpty())
            Msg::error(this, classTbl->lastError());
        refillClasses();
    });
    button(QStringLiteral("取消"), [this] {
        QWidget *w = QApplication::focusWidget();
        // Focus inside the view but not on the view itself means a cell editor is open. Escape
        // sent to that editor drops the typed text.
        if (w && classGrid->view()->isAncestorOf(w) && w != classGrid->view()) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &esc);
        }
    });
    // Every change to the class model refills the combo box.
    connect(classTbl, &QAbstractItemModel::dataChanged, this, &GoodsInPage::refillClasses);

    auto *lay = new QVBoxLayout(classBox);
    lay->addWidget(classGrid, 1);
    lay->addLayout(nav);
    classBox->setMinimumSize(300, 320);
    // Hidden at first; toggleClassBox shows it.
    classBox->setVisible(false);
    return classBox;
}

void GoodsInPage::pageShown()
{
    // Refilled on each show, because the class table may have changed elsewhere since.
    refillClasses();
    barcodeinputEdit->setFocus();
}

void GoodsInPage::refillClasses()
{
    // The current choice is kept across the refill, even if the table no longer has it.
    const QString current = classCbx->currentText();
    QString error;
    const QStringList names = GoodsClasses::names(m_store, &error);
    classCbx->clear();
    classCbx->addItems(names);
    setClassText(current);
    if (!error.isEmpty())
        Msg::error(this, error);
}

void GoodsInPage::setClassText(const QString &text)
{
    if (text.isEmpty()) {
        // An empty class selects nothing rather than the first item.
        classCbx->setCurrentIndex(-1);
        return;
    }
    // A restocked article may carry a class the list no longer has: show it as it is.
    if (classCbx->findText(text) < 0)
        classCbx->addItem(text);
    classCbx->setCurrentText(text);
}

void GoodsInPage::toggleClassBox()
{
    classBox->setVisible(!classBox->isVisible());
    if (classBox->isVisible())
        classTbl->reload();
}

bool GoodsInPage::eventFilter(QObject *watched, QEvent *event)
{
    // Only the user leaving the field counts, not another window (a message box) coming up.
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason why = static_cast<QFocusEvent *>(event)->reason();
        if (why == Qt::ActiveWindowFocusReason || why == Qt::PopupFocusReason)
            return QWidget::eventFilter(watched, event);
        // The amount check is skipped while a barcode check runs. That check moves focus, and the
        // move would otherwise trigger the amount check.
        if (watched == barcodeinputEdit)
            checkBarcode();
        else if (watched == amountEdit && !m_checking)
            checkAmount();
    }
    // The filter always passes the event on, so the fields still get their focus handling.
    return QWidget::eventFilter(watched, event);
}

void GoodsInPage::checkBarcode()
{
    const QString barcode = barcodeinputEdit->text();
    // An empty barcode, a barcode already checked, and a check already running all return at once.
    // Re-entry is possible because a message box or a focus change inside the check can end up
    // here again.
    if (barcode.isEmpty() || barcode == m_checkedBarcode || m_checking)
        return;
    m_checking = true;
    // The barcode is recorded before the query, so a second focus-out does not ask again.
    m_checkedBarcode = barcode;
    QString error;
    const std::optional<StockIn::Goods> g = StockIn::findByBarcode(m_store, barcode, &error);
    if (!error.isEmpty()) {
        // The barcode is forgotten after a failed query, so leaving the field again retries the
        // check.
        m_checkedBarcode.clear();
        Msg::error(this, error);
    } else if (!g) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The lookup may take a while, so the wait cursor is shown until it returns. With no name
        // found, the form is left as it was.
        const std::optional<QString> name = StockIn::lookUpNewBarcode(m_state, m_lookup, barcode);
        QApplication::restoreOverrideCursor();
        if (name) {
            nameEdit->setText(*name);
            nameEdit->setFocus();
        }
    } else if (Msg::question(this, StockIn::restockQuestion())) {
        fillFrom(*g);
    } else {
        // A no clears the barcode field. rukubtnClick relies on that empty field to stop the
        // stock-in.
        clearForNo();
    }
    m_checking = false;
}

void GoodsInPage::fillFrom(const StockIn::Goods &g)
{
    nameEdit->setText(g.name);
    goodsNoEdit->setText(g.goodsNo);
    setClassText(g.className);
    priceEdit->setText(formatMoney(g.price));
    price2Edit->setText(formatMoney(g.price2));
    sizeEdit->setText(g.guige);
    remarkEdit->setText(g.remark);
    // Without full rights the cost is never shown; left empty, the stored cost is kept.
    costpriceEdit->setText(m_access.seesCostPrices() ? formatQty(g.costprice) : QString());
    // Records g in m_state as the goods being restocked. The label then shows the old amount, and
    // the quantity field is emptied for the new entry.
    StockIn::beginRestock(m_state, g);
    amountLbl->setText(StockIn::restockLabel(m_state.oldAmount));
    amountEdit->clear();
    costpriceEdit->selectAll();
    costpriceEdit->setFocus();
    ifdisCbx->setChecked(g.ifdis);
    ifaddupCbx->setChecked(g.ifaddup);
}

void GoodsInPage::clearForNo()
{
    for (QLineEdit *e : {barcodeinputEdit, nameEdit, goodsNoEdit, costpriceEdit, priceEdit, remarkEdit})
        e->clear();
    m_checkedBarcode.clear();
    amountLbl->setText(StockIn::quantityLabel());
    StockIn::clearRestock(m_state);
    // barcodeKnown is set after clearRestock.
    m_state.barcodeKnown = true;
    barcodeinputEdit->setFocus();
}

void GoodsInPage::checkAmount()
{
    // The quantity is asked for only when a barcode has been entered.
    if (amountEdit->text().isEmpty() && !barcodeinputEdit->text().isEmpty()) {
        Msg::info(this, StockIn::missingQuantityText());
        amountEdit->setFocus();
    }
}

void GoodsInPage::rukubtnClick()
{
    if (barcodeinputEdit->text().isEmpty()) {
        barcodeinputEdit->setFocus();
        return;
    }
    // A barcode typed but never left (a click straight on the button) is checked first,
    // so a known barcode is never inserted a second time.
    if (barcodeinputEdit->text() != m_checkedBarcode) {
        checkBarcode();
        if (barcodeinputEdit->text().isEmpty())
            return;  // No to the restock question
    }
    StockIn::Input in;
    in.barcode = barcodeinputEdit->text();
    in.name = nameEdit->text();
    in.cost = costpriceEdit->text();
    in.price = priceEdit->text();
    in.price2 = price2Edit->text();
    in.quantity = amountEdit->text();
    in.className = classCbx->currentText();
    in.goodsNo = goodsNoEdit->text();
    in.guige = sizeEdit->text();
    in.remark = remarkEdit->text();
    in.averageCost = avgPriceChk->isChecked();
    in.ifdis = ifdisCbx->isChecked();
    in.ifaddup = ifaddupCbx->isChecked();
    // All checks and the write are done by StockIn::stockIn. Its message is shown either way.
    const StockIn::Result r = StockIn::stockIn(m_store, m_state, in);
    if (!r.ok) {
        Msg::error(this, r.message);
        return;
    }
    Msg::info(this, r.message);
    // The entry is passed on to the lookup service only when stockIn asks for it and an add
    // function is set.
    if (r.contribute && m_lookup.add)
        m_lookup.add(in.barcode, in.name, in.guige);
    resetAfterStockIn();
}

void GoodsInPage::resetAfterStockIn()
{
    amountLbl->setText(StockIn::quantityLabel());
    // The class choice, the remark and the check boxes stay as they are for the next entry.
    for (QLineEdit *e : {barcodeinputEdit, nameEdit, costpriceEdit, priceEdit, price2Edit, amountEdit, goodsNoEdit,
                         sizeEdit})
        e->clear();
    m_checkedBarcode.clear();
    // Clears the old amount and price left in m_state by a restock, so the next entry does not
    // carry them over.
    m_state.oldAmount = 0;
    m_state.oldPrice = Money();
    barcodeinputEdit->setFocus();
}

QWidget *goodsInPage(const PageContext &ctx, QWidget *parent)
{
    return new GoodsInPage(ctx, parent);
}
