/*
 * A modal dialog showing one member's header line above a grid of that card's purchases. The
 * constructor builds the layout and runs the history query at once, so the dialog is complete
 * before exec.
 */
#include "memviewform.h"

#include "datagrid.h"
#include "memberlist.h"
#include "models.h"
#include "msgbox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TmemviewForm::TmemviewForm(Store &store, const QString &cardId, const QString &name, const QString &mtype,
                           double addup, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("memviewForm"));
    setWindowTitle(tr("会员购买记录"));
    resize(760, 460);
    auto *layout = new QVBoxLayout(this);
    headerLbl = new QLabel(MemberList::historyHeader(cardId, name, mtype, addup), this);
    headerLbl->setObjectName(QStringLiteral("headerLbl"));
    layout->addWidget(headerLbl);
    model = new QueryModel(store, this);
    // "销售价" is the alias given to order_detail.subtotal in the history query.
    model->setFormat(QStringLiteral("销售价"), QueryModel::Format::Yuan);
    grid = new DataGrid(this);
    // seller is the only column the query leaves unaliased, so its caption is set here.
    grid->setColumnCaption(QStringLiteral("seller"), tr("收银员"));
    grid->setModel(model);
    grid->view()->setStyleSheet(
        QStringLiteral("QTableView::item:selected { background-color: palette(button); color: palette(button-text); }"));
    layout->addWidget(grid, 1);
    auto *ok = new QPushButton(tr("确定"), this);
    ok->setObjectName(QStringLiteral("okBtn"));
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    bar->addWidget(ok);
    layout->addLayout(bar);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // A failed query is reported with the caller's parent widget while the dialog stays empty.
    if (!MemberList::loadHistory(*model, cardId))
        Msg::error(parent, model->lastError());
}

TmemviewForm::~TmemviewForm()
{
    // The grid is deleted before QObject's child cleanup, which would delete the earlier-created
    // model first.
    delete grid;
}
