/*
 * Provides a dialog that looks up a member by card number, name or phone and deducts exchanged
 * points from that member's account. query fills m_shown through showAccount, and deduct works
 * only on that shown account, identified by its rowid. The deduction controls stay disabled
 * whenever no account is shown. Editing the search text clears the account, so a deduction never
 * applies to a member other than the one displayed. Return in either field triggers that field's
 * step through the event filter.
 */
#include "jfform.h"

#include "msgbox.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

TjfForm::TjfForm(Store &store, QWidget *parent) : QDialog(parent), m_store(store)
{
    setObjectName(QStringLiteral("jfForm"));
    setWindowTitle(tr("积分兑换"));
    auto *g = new QGridLayout(this);
    g->addWidget(new QLabel(tr("输入会员卡编号/姓名/电话："), this), 0, 0, 1, 2);
    mcardNoEdit = new QLineEdit(this);
    mcardNoEdit->setObjectName(QStringLiteral("mcardNoEdit"));
    queryBtn = new QPushButton(tr("查询"), this);
    queryBtn->setObjectName(QStringLiteral("queryBtn"));
    g->addWidget(mcardNoEdit, 1, 0);
    g->addWidget(queryBtn, 1, 1);
    totalLbl = new QLabel(tr("总消费积分："), this);
    exchangedLbl = new QLabel(tr("已兑换积分："), this);
    availableLbl = new QLabel(tr("可兑换积分："), this);
    totalLbl->setObjectName(QStringLiteral("totalLbl"));
    exchangedLbl->setObjectName(QStringLiteral("exchangedLbl"));
    availableLbl->setObjectName(QStringLiteral("availableLbl"));
    g->addWidget(totalLbl, 2, 0, 1, 2);
    g->addWidget(exchangedLbl, 3, 0, 1, 2);
    g->addWidget(availableLbl, 4, 0, 1, 2);
    g->addWidget(new QLabel(tr("本次兑换积分："), this), 5, 0, 1, 2);
    koujianEdit = new QLineEdit(this);
    koujianEdit->setObjectName(QStringLiteral("koujianEdit"));
    // Nine digits at most, so toLongLong in deduct always gets a value well inside its range; the
    // validator allows only digits.
    koujianEdit->setMaxLength(9);
    koujianEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), koujianEdit));
    koujianBtn = new QPushButton(tr("扣减积分"), this);
    koujianBtn->setObjectName(QStringLiteral("koujianBtn"));
    g->addWidget(koujianEdit, 6, 0);
    g->addWidget(koujianBtn, 6, 1);
    // Return in a field runs that field's step, never a default button.
    for (QPushButton *b : {queryBtn, koujianBtn}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    mcardNoEdit->installEventFilter(this);
    koujianEdit->installEventFilter(this);
    connect(queryBtn, &QPushButton::clicked, this, &TjfForm::query);
    connect(koujianBtn, &QPushButton::clicked, this, &TjfForm::deduct);
    // Other text in the search field is no longer the member shown.
    connect(mcardNoEdit, &QLineEdit::textEdited, this, [this] { showAccount(std::nullopt); });
    showAccount(std::nullopt);
}

bool TjfForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        // Only a plain Return or keypad Enter counts; with Ctrl or Shift held, the key passes
        // through. Returning true consumes the key so the dialog is not accepted and closed.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & ~Qt::KeypadModifier)) {
            if (watched == mcardNoEdit) {
                query();
                // Focus moves to the points field only when the lookup found a member.
                if (m_shown)
                    koujianEdit->setFocus();
            } else if (watched == koujianEdit) {
                deduct();
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TjfForm::showAccount(const std::optional<PointsExchange::Account> &a)
{
    m_shown = a;
    totalLbl->setText(tr("总消费积分：") + (a ? QString::number(a->total()) : QString()));
    exchangedLbl->setText(tr("已兑换积分：") + (a ? QString::number(a->exchange) : QString()));
    availableLbl->setText(tr("可兑换积分：") + (a ? QString::number(a->available()) : QString()));
    koujianEdit->setEnabled(a.has_value());
    koujianBtn->setEnabled(a.has_value());
}

void TjfForm::query()
{
    if (mcardNoEdit->text().trimmed().isEmpty())
        return;
    QString error;
    const auto a = PointsExchange::find(m_store, mcardNoEdit->text(), &error);
    if (!a) {
        showAccount(std::nullopt);
        // A store error keeps the search text so it can be retried, while a plain miss clears the
        // field for a new entry.
        if (!error.isEmpty()) {
            Msg::error(this, error);
            return;
        }
        Msg::info(this, PointsExchange::notFoundText());
        mcardNoEdit->clear();
        return;
    }
    showAccount(a);
}

void TjfForm::deduct()
{
    // An empty points field does nothing. Other amounts, including 0, are passed to
    // PointsExchange::deduct to judge.
    if (!m_shown || koujianEdit->text().isEmpty())
        return;
    QString error;
    const PointsExchange::Deduct d =
        PointsExchange::deduct(m_store, m_shown->rowid, koujianEdit->text().toLongLong(), &error);
    switch (d) {
    case PointsExchange::Deduct::Nothing:
        return;
    case PointsExchange::Deduct::Failed:
        Msg::error(this, error);
        return;
    // The shown member no longer exists, so the account is dropped and the deduction controls are
    // disabled.
    case PointsExchange::Deduct::Gone:
        Msg::info(this, PointsExchange::message(d));
        showAccount(std::nullopt);
        return;
    case PointsExchange::Deduct::NotEnough:
        Msg::info(this, PointsExchange::message(d));
        return;
    case PointsExchange::Deduct::Done:
        break;
    }
    Msg::info(this, PointsExchange::message(d));
    koujianEdit->clear();
    // The account is read again by rowid, so the labels show the stored totals after the deduction
    // rather than values computed here.
    showAccount(PointsExchange::reload(m_store, m_shown->rowid));
}
