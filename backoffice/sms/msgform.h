#pragma once
// "短信群发": the SMS console. Logs in to the gateway with the account of the dx table,
// shows the messages left, changes the account's password, checks numbers and text, sends
// to members or typed numbers and keeps the send record dxinfo.txt.

#include "smsclient.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTabWidget;
class Store;

class TmsgForm : public QDialog {
    Q_OBJECT
public:
    // Without a gateway the real client is made. Logs in at once when an account is stored.
    TmsgForm(Store &store, const QString &programDir, std::unique_ptr<SmsGateway> gateway = {},
             QWidget *parent = nullptr);
    ~TmsgForm() override;

    bool loggedIn() const { return m_loggedIn; }

    void OKbtnClick();          // 登录
    void logoutBtnClick();      // 注销
    void qryremainBtnClick();   // 余额查询
    void pswBtnClick();         // 修改密码
    void checkallClick();       // 全选
    void memSendBtnClick();     // 发送短信 on the member page
    void chkhaomaBtnClick();    // 检查手机号
    void chkcontendBtnClick();  // 检查短信内容
    void sendBtnClick();        // 发送短信
    void backBtnClick();        // 返回
    void refreshBtnClick();     // 刷新
    void clearBtnClick();       // 清除

    QLineEdit *UserNameEdt = nullptr;
    QLineEdit *PwdMsk = nullptr;
    QPushButton *OKbtn = nullptr;
    QPushButton *logoutBtn = nullptr;
    QPushButton *qryremainBtn = nullptr;
    QPushButton *pswBtn = nullptr;
    QPushButton *regBtn = nullptr;
    QPushButton *rechargeBtn = nullptr;
    QLabel *linkLabel = nullptr;
    QLabel *status1 = nullptr;
    QLabel *status2 = nullptr;
    QLabel *status3 = nullptr;
    QLabel *Status4 = nullptr;
    QTabWidget *PageControl1 = nullptr;

    QTableWidget *memListView = nullptr;
    QCheckBox *checkall = nullptr;
    QLabel *infoLabel = nullptr;
    QPushButton *memSendBtn = nullptr;

    QStackedWidget *customStack = nullptr;
    QLabel *Label5 = nullptr;
    QPlainTextEdit *haomaMemo = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label7 = nullptr;
    QPlainTextEdit *neirongMemo = nullptr;
    QPushButton *chkhaomaBtn = nullptr;
    QPushButton *chkcontendBtn = nullptr;
    QPushButton *sendBtn = nullptr;
    QWidget *Panel3 = nullptr;
    QPlainTextEdit *SuccessListMmo = nullptr;
    QPlainTextEdit *FailureListMmo = nullptr;
    QPushButton *backBtn = nullptr;

    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *refreshBtn = nullptr;
    QPushButton *clearBtn = nullptr;

    void done(int r) override;

private:
    QWidget *buildAccountBar();
    QWidget *buildMemberPage();
    QWidget *buildNumbersPage();
    QWidget *buildRecordPage();
    void loadMembers();
    void recountTicked();
    void showLoggedIn();
    void showLoggedOut();
    bool queryBalance(int *code);
    void pageChanged(int index);
    QString recordPath() const;

    Store &m_store;
    QString m_programDir;
    std::unique_ptr<SmsGateway> m_gateway;
    bool m_loggedIn = false;
    QString m_account;  // the account the login was made with
    bool m_settingChecks = false;
};
