/*
 * Builds the modal about dialog: an enlarged bold product name, the kinds of shop it suits, the
 * version from version(), and an OK button that accepts it. openAbout shows the dialog and waits
 * until it closes.
 */
#include "aboutform.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TaboutForm::TaboutForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutForm"));
    setWindowTitle(QStringLiteral("关于软件"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    auto *product = new QLabel(QStringLiteral("Zazuvi便捷版"), this);
    product->setObjectName(QStringLiteral("productLbl"));
    QFont f = product->font();
    // Six points above the label's inherited size, so the name stands out from the description
    // below.
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    product->setFont(f);
    layout->addWidget(product);
    auto *text = new QLabel(QStringLiteral("本系统适用于：\n\n"
                                           "超市/便利店/化妆品/妇婴用品/礼品店/文化用品店/\n"
                                           "体育用品店/书店/烟酒茶/保健品/玩具店/土特产/\n"
                                           "电工电气/电脑配件/水暖卫浴/五金电器/水果生鲜/\n"
                                           "甜品蛋糕/咖啡饮品店..."),
                            this);
    text->setObjectName(QStringLiteral("descriptionLbl"));
    layout->addWidget(text);
    auto *versionLbl = new QLabel(QStringLiteral("版本：") + version(), this);
    versionLbl->setObjectName(QStringLiteral("versionLbl"));
    layout->addWidget(versionLbl);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("OKbtn"));
    // Enter presses OK.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
    // Fixed to what the finished layout asks for, so this must follow every addWidget; the dialog
    // cannot be resized.
    setFixedSize(sizeHint());
}

void openAbout(const PageContext &, QWidget *parent)
{
    // Lives on the stack: exec() runs it modally and returns once OK or closing ends it.
    TaboutForm dialog(parent);
    dialog.exec();
}
