#pragma once
// "商品编辑": one goods row in a dialog. The caller sets goods_id and shows it modally;
// afterwards the caller refreshes its lists (the dialog saved when it was accepted).

#include "goods/goodscatalog.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class Store;

class TgoodsEditForm : public QDialog {
    Q_OBJECT
public:
    explicit TgoodsEditForm(Store &store, QWidget *parent = nullptr);

    QString goods_id;

    // Reads the goods into the fields (done when the dialog is shown).
    void load();
    // "确定": stores the fields and closes. A refused store shows "编辑商品信息发生错误"
    // and closes too; the result is then Rejected.
    void OKbtnClick();

    QLineEdit *barcodeEdit = nullptr;
    QLineEdit *nameEdit = nullptr;
    QLineEdit *costpriceEdit = nullptr;
    QLineEdit *priceEdit = nullptr;
    QLineEdit *price2Edit = nullptr;
    QLineEdit *amountEdit = nullptr;
    QComboBox *classCbx = nullptr;
    QLineEdit *goodsNoEdit = nullptr;
    QLineEdit *sizeEdit = nullptr;
    QLineEdit *soldEdit = nullptr;
    QLineEdit *remarkEdit = nullptr;
    QCheckBox *ifdisChk = nullptr;
    QCheckBox *ifaddupChk = nullptr;
    QPushButton *OKbtn = nullptr;
    QPushButton *cancelBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    GoodsCatalog::EditValues fields() const;
    Store &m_store;
    GoodsCatalog::EditValues m_loaded;
    bool m_found = false;
    bool m_shownOnce = false;
};
