#pragma once
// "库存异动": the stock-change records, the dialog that adds one (TaddyidongForm), and
// deleting a record with the Delete key (full rights only).

#include "access.h"
#include "pages.h"

#include <QDialog>
#include <QWidget>

class DataGrid;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class Store;
class TableModel;

class TaddyidongForm : public QDialog {
    Q_OBJECT
public:
    explicit TaddyidongForm(Store &store, QWidget *parent = nullptr);

    // Leaving the barcode field: finds the one current article with that barcode.
    void lookUp();
    // "确定"
    void OKbtnClick();
    QString goods_id;  // the looked-up article, empty when none

    QLineEdit *barcodeEdit = nullptr;
    QLineEdit *nameEdit = nullptr;
    QLineEdit *amountEdit = nullptr;
    QComboBox *reasonCbx = nullptr;
    QDateEdit *dateEdit = nullptr;
    QPlainTextEdit *remarkMemo = nullptr;
    QPushButton *OKbtn = nullptr;
    QLabel *bsSkinStatusPanel1 = nullptr;

signals:
    void changeStored();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Store &m_store;
};

class YidongPage : public QWidget, public PageShowHandler {
    Q_OBJECT
public:
    YidongPage(const PageContext &ctx, QWidget *parent = nullptr);

    void pageShown() override;
    // "增加库存异动": the dialog, modally.
    void addYidong();
    // The Delete key in the grid.
    void deleteCurrent();

    QPushButton *addYidongBtn = nullptr;
    DataGrid *DBGridEh7 = nullptr;
    TableModel *yidongTbl = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Store &m_store;
    Access m_access;
    QWidget *m_window = nullptr;
};

