#pragma once
// "商品录入": enter new goods or restock existing ones, with the lookup service's name
// for a new barcode, and the class box "商品类别管理".

#include "access.h"
#include "goods/stockin.h"
#include "pages.h"

#include <QWidget>

class DataGrid;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TableModel;

class GoodsInPage : public QWidget, public PageShowHandler {
    Q_OBJECT
public:
    GoodsInPage(const PageContext &ctx, QWidget *parent = nullptr);

    void pageShown() override;
    // Leaving the barcode field (also run by the stock-in for a barcode not yet checked).
    void checkBarcode();
    // Leaving the quantity field.
    void checkAmount();
    // "商品入库".
    void rukubtnClick();
    // "类别管理": shows or hides the class box.
    void toggleClassBox();
    void refillClasses();

    const StockIn::State &state() const { return m_state; }
    void setLookup(const StockIn::Lookup &lookup) { m_lookup = lookup; }

    QLineEdit *barcodeinputEdit = nullptr;
    QLineEdit *nameEdit = nullptr;
    QLineEdit *costpriceEdit = nullptr;
    QLineEdit *priceEdit = nullptr;
    QLineEdit *price2Edit = nullptr;
    QLineEdit *amountEdit = nullptr;
    QLabel *amountLbl = nullptr;
    QComboBox *classCbx = nullptr;
    QLineEdit *goodsNoEdit = nullptr;
    QLineEdit *sizeEdit = nullptr;
    QLineEdit *remarkEdit = nullptr;
    QCheckBox *avgPriceChk = nullptr;
    QCheckBox *ifdisCbx = nullptr;
    QCheckBox *ifaddupCbx = nullptr;
    QPushButton *rukubtn = nullptr;
    QPushButton *classBtn = nullptr;
    QGroupBox *classBox = nullptr;
    DataGrid *classGrid = nullptr;
    TableModel *classTbl = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillFrom(const StockIn::Goods &g);
    void clearForNo();
    void resetAfterStockIn();
    void setClassText(const QString &text);
    QWidget *buildClassBox();

    Store &m_store;
    Access m_access;
    StockIn::State m_state;
    StockIn::Lookup m_lookup;
    QString m_checkedBarcode;  // the barcode the last check ran for
    bool m_checking = false;
};

