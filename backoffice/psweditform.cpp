/*
 * Dialog that checks a password change. It has three masked fields, a confirm button and an exit
 * button, and confirmClick sets newpsw and accepts only when every check passes. Return moves
 * focus down the fields, and on the last field it confirms. Exit rejects and leaves newpsw empty.
 */
#include "psweditform.h"

#include "msgbox.h"
#include "passwordtext.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

TpsweditForm::TpsweditForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("psweditForm"));
    setWindowTitle(QStringLiteral("修改密码"));
    auto *form = new QFormLayout(this);
    // Each field masks its input and takes at most 30 characters.
    auto field = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(30);
        return e;
    };
    Edit1 = field("Edit1");
    Edit2 = field("Edit2");
    Edit3 = field("Edit3");
    form->addRow(QStringLiteral("原密码:"), Edit1);
    form->addRow(QStringLiteral("新密码:"), Edit2);
    form->addRow(QStringLiteral("确认密码:"), Edit3);
    confirmBtn = new QPushButton(QStringLiteral("确认修改"), this);
    exitBtn = new QPushButton(QStringLiteral("退出"), this);
    // Return moves from field to field; only the last one confirms.
    confirmBtn->setAutoDefault(false);
    exitBtn->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(confirmBtn);
    buttons->addWidget(exitBtn);
    form->addRow(buttons);
    // qOverload picks the setFocus() that takes no reason argument.
    connect(Edit1, &QLineEdit::returnPressed, Edit2, qOverload<>(&QWidget::setFocus));
    connect(Edit2, &QLineEdit::returnPressed, Edit3, qOverload<>(&QWidget::setFocus));
    connect(Edit3, &QLineEdit::returnPressed, this, &TpsweditForm::confirmClick);
    connect(confirmBtn, &QPushButton::clicked, this, &TpsweditForm::confirmClick);
    connect(exitBtn, &QPushButton::clicked, this, &QDialog::reject);
    Edit1->setFocus();
}

// Shows the message, then selects the field's text so the next typing replaces it.
void TpsweditForm::refuse(const QString &text, QLineEdit *field)
{
    Msg::info(this, text);
    field->selectAll();
    field->setFocus();
}

void TpsweditForm::confirmClick()
{
    // The order of checks matters: a mismatch between the new fields is reported before a wrong
    // old password, and an empty new password only after both.
    if (Edit2->text() != Edit3->text())
        return refuse(QStringLiteral("两次输入的密码不相同，请重新输入"), Edit2);
    if (Edit1->text() != oldpsw)
        return refuse(QStringLiteral("原密码不正确，请重新输入"), Edit1);
    if (Edit2->text().isEmpty())
        return refuse(QStringLiteral("新密码不能为空，请重新输入"), Edit2);
    if (const QString problem = PasswordText::problem(Edit2->text()); !problem.isEmpty())
        return refuse(problem, Edit2);
    newpsw = Edit2->text();
    accept();
}
