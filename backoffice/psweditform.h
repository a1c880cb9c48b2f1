#pragma once
// "修改密码": asks for the old password once and the new one twice. The caller sets
// oldpsw, shows the dialog modally and stores newpsw itself when it is not empty.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TpsweditForm : public QDialog {
    Q_OBJECT
public:
    explicit TpsweditForm(QWidget *parent = nullptr);

    QString oldpsw;  // the current password, plain text
    QString newpsw;  // empty unless the change was confirmed

    // "确认修改": the checks in order; the first failure names its field.
    void confirmClick();

    QLineEdit *Edit1 = nullptr;  // 原密码
    QLineEdit *Edit2 = nullptr;  // 新密码
    QLineEdit *Edit3 = nullptr;  // 确认密码
    QPushButton *confirmBtn = nullptr;
    QPushButton *exitBtn = nullptr;

private:
    void refuse(const QString &text, QLineEdit *field);
};
