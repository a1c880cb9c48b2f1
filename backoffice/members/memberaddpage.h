#pragma once
// Page "会员录入" (memberaddSheet): single and batch member entry, the points-to-discount
// policy box and the member types grid.

#include "pages.h"

#include <QComboBox>
#include <QWidget>
#include <functional>

class DataGrid;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class Store;
class TableModel;

// The digit-count box lists the counts that fit the prefix each time it drops down.
class DigitCountBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<QString()> prefix;
    void showPopup() override;
};

class MemberAddPage : public QWidget, public PageShowHandler {
    Q_OBJECT
public:
    explicit MemberAddPage(Store &store, QWidget *parent = nullptr);
    ~MemberAddPage() override;

    // What showing the page does: first tab, type lists and policy box read again.
    void refresh();
    void pageShown() override { refresh(); }
    void fillTypeLists();
    void loadPolicy();

    // Handlers.
    void mNoEditExit();
    void saveMember();       // "录入保存"
    void addBatch();         // "批量增加"
    void savePolicy();       // "保存设置"
    void updateExample();
    void addType();
    void deleteType();
    void saveTypes();
    void cancelTypes();

    QTabWidget *m_in_page = nullptr;
    // Single entry.
    QLineEdit *mNoEdit = nullptr;
    QLineEdit *mNameEdit = nullptr;
    QLineEdit *mTelEdit = nullptr;
    QComboBox *yueCbx = nullptr;
    QComboBox *riCbx = nullptr;
    QCheckBox *lunarChk = nullptr;
    QLineEdit *mAddrEdit = nullptr;
    QLineEdit *MmailEdit = nullptr;
    QLineEdit *mRemarkEdit = nullptr;
    QLineEdit *mdiccountEdit = nullptr;
    QDateEdit *mEndtime = nullptr;
    QCheckBox *mStatus = nullptr;
    QComboBox *mtypeCbx = nullptr;
    QPushButton *saveBtn = nullptr;
    // Batch.
    QLineEdit *preEdit = nullptr;
    DigitCountBox *weishuCbx = nullptr;
    QLabel *exmpLbl = nullptr;
    QLineEdit *Edit2 = nullptr;
    QLineEdit *Edit3 = nullptr;
    QLineEdit *premark = nullptr;
    QDateEdit *pendtime = nullptr;
    QCheckBox *pstatus = nullptr;
    QLineEdit *pdisEdit = nullptr;
    QComboBox *ptypeCbx = nullptr;
    QPushButton *batchBtn = nullptr;
    // Policy.
    QLineEdit *disEdit[4] = {};
    QLineEdit *disrate[4] = {};
    QCheckBox *policyChk = nullptr;
    QPushButton *policyBtn = nullptr;
    // Types.
    DataGrid *typeGrid = nullptr;
    TableModel *typeModel = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildSingleTab();
    QWidget *buildBatchTab();
    QWidget *buildPolicyBox();
    QWidget *buildTypeBox();
    void dayBoxExit(QComboBox *box);
    Store &m_store;
};
