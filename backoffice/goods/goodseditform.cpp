/*
 * Shows one goods row in a dialog for editing and writes it back through GoodsCatalog. The
 * constructor only builds the fields and the layout. The row is read on the first show, so the
 * caller has to set goods_id before showing the dialog. load keeps the values it read in m_loaded.
 * OKbtnClick hands saveEdit both the current fields and those loaded values, and saveEdit compares
 * the two to decide which stored numbers to keep. m_found blocks the save of a row that was
 * missing when the dialog loaded.
 */
#include "goodseditform.h"

#include "goods/fieldkeys.h"
#include "goodsclasses.h"
#include "msgbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TgoodsEditForm::TgoodsEditForm(Store &store, QWidget *parent) : QDialog(parent), m_store(store)
{
    setWindowTitle(QStringLiteral("商品编辑"));
    // A maxLength of 0 leaves the line edit's default limit in place. Only the size and sold
    // fields get a limit of 20.
    const auto edit = [this](int maxLength) {
        auto *e = new QLineEdit(this);
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        return e;
    };
    barcodeEdit = edit(0);
    // The barcode is shown but cannot be changed. fields() therefore returns the loaded barcode
    // unchanged.
    barcodeEdit->setReadOnly(true);
    barcodeEdit->setEnabled(false);
    nameEdit = edit(0);
    costpriceEdit = edit(0);
    priceEdit = edit(0);
    price2Edit = edit(0);
    amountEdit = edit(0);
    classCbx = new QComboBox(this);
    goodsNoEdit = edit(0);
    sizeEdit = edit(20);
    soldEdit = edit(20);
    remarkEdit = edit(0);
    for (QLineEdit *e : {costpriceEdit, priceEdit, price2Edit, amountEdit, soldEdit})
        FieldKeys::digitsAndDot(e);
    ifdisChk = new QCheckBox(QStringLiteral("是否打折"), this);
    ifaddupChk = new QCheckBox(QStringLiteral("是否参与积分"), this);
    OKbtn = new QPushButton(QStringLiteral("确定"), this);
    cancelBtn = new QPushButton(QStringLiteral("取消"), this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("商品编号："), barcodeEdit);
    form->addRow(QStringLiteral("商品名称："), nameEdit);
    form->addRow(QStringLiteral("商品进价："), costpriceEdit);
    form->addRow(QStringLiteral("零售价(*)："), priceEdit);
    form->addRow(QStringLiteral("会员价："), price2Edit);
    form->addRow(QStringLiteral("数量(*)："), amountEdit);
    form->addRow(QStringLiteral("商品类别："), classCbx);
    form->addRow(QStringLiteral("商品货号："), goodsNoEdit);
    form->addRow(QStringLiteral("规格："), sizeEdit);
    form->addRow(QStringLiteral("已卖出："), soldEdit);
    form->addRow(QStringLiteral("备注："), remarkEdit);
    auto *checks = new QHBoxLayout;
    checks->addWidget(ifdisChk);
    checks->addWidget(ifaddupChk);
    checks->addStretch();
    form->addRow(QString(), checks);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKbtn);
    buttons->addWidget(cancelBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);

    FieldKeys::noDefaultButtons(this);
    // The barcode edit is disabled, so Enter moves through the other fields only, starting at the
    // name.
    FieldKeys::enterMovesOn({nameEdit, costpriceEdit, priceEdit, price2Edit, amountEdit, classCbx, goodsNoEdit,
                             sizeEdit, soldEdit, remarkEdit, ifdisChk, ifaddupChk});
    connect(OKbtn, &QPushButton::clicked, this, &TgoodsEditForm::OKbtnClick);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TgoodsEditForm::showEvent(QShowEvent *event)
{
    // The load runs only on the first show. Hiding and showing the dialog again keeps what the
    // user typed; a fresh read needs an explicit call to load.
    if (!m_shownOnce) {
        m_shownOnce = true;
        load();
    }
    QDialog::showEvent(event);
}

void TgoodsEditForm::load()
{
    QString error;
    // goods_id is held as text. toLongLong gives 0 for text that is not a number.
    const std::optional<GoodsCatalog::EditValues> v = GoodsCatalog::loadForEdit(m_store, goods_id.toLongLong(), &error);
    m_found = v.has_value();
    if (v) {
        // Kept for saveEdit: a quantity or sold text still equal to this copy leaves the stored
        // number untouched.
        m_loaded = *v;
        barcodeEdit->setText(v->barcode);
        nameEdit->setText(v->name);
        goodsNoEdit->setText(v->goodsNo);
        priceEdit->setText(v->price);
        price2Edit->setText(v->price2);
        soldEdit->setText(v->sold);
        remarkEdit->setText(v->remark);
        amountEdit->setText(v->amount);
        sizeEdit->setText(v->guige);
        costpriceEdit->setText(v->cost);
        ifdisChk->setChecked(v->ifdis);
        ifaddupChk->setChecked(v->ifaddup);
    }
    // The list is refilled from the class table. A class named by the goods row but missing from
    // the table is appended, so it still shows. An empty class leaves no item selected (index -1),
    // and fields() then reads an empty class name.
    classCbx->clear();
    classCbx->addItems(GoodsClasses::names(m_store));
    const QString cls = v ? v->className : QString();
    if (!cls.isEmpty() && classCbx->findText(cls) < 0)
        classCbx->addItem(cls);
    classCbx->setCurrentIndex(cls.isEmpty() ? -1 : classCbx->findText(cls));
    // The error is reported after the fields are filled. When the read failed, the fields keep
    // their earlier texts and m_found is false.
    if (!error.isEmpty())
        Msg::error(this, error);
    nameEdit->setFocus();
}

GoodsCatalog::EditValues TgoodsEditForm::fields() const
{
    GoodsCatalog::EditValues v;
    v.barcode = barcodeEdit->text();
    v.name = nameEdit->text();
    v.cost = costpriceEdit->text();
    v.price = priceEdit->text();
    v.price2 = price2Edit->text();
    v.amount = amountEdit->text();
    v.className = classCbx->currentText();
    v.goodsNo = goodsNoEdit->text();
    v.guige = sizeEdit->text();
    v.sold = soldEdit->text();
    v.remark = remarkEdit->text();
    v.ifdis = ifdisChk->isChecked();
    v.ifaddup = ifaddupChk->isChecked();
    return v;
}

void TgoodsEditForm::OKbtnClick()
{
    QString error;
    // Goods deleted meanwhile cannot be saved; nothing is written then.
    if (!m_found || !GoodsCatalog::saveEdit(m_store, goods_id.toLongLong(), fields(), m_loaded, &error)) {
        // A missing row and a refused save show the same text. The dialog still closes, with
        // Rejected, so the caller can tell from the result whether anything was stored.
        Msg::error(this, GoodsCatalog::editFailureText());
        reject();
        return;
    }
    accept();
}
