/*
 * Dialog that changes the quantity of one sale line. The confirm button, and Enter in the edit or
 * on the button, all run OkbtnClick. It hands the typed text to QuantityLogic::apply and acts on
 * the outcome. Only a removed or changed line runs the recount and closes the dialog, and
 * m_removed records which of the two it was.
 */
#include "goodsnumform.h"

#include "dialogkeys.h"
#include "discountlogic.h"
#include "msgbox.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TgoodsNumForm::TgoodsNumForm(SaleLines &lines, int row, bool ismember, std::function<void()> recount,
                             QWidget *parent)
    : QDialog(parent)
    , m_lines(lines)
    , m_row(row)
    , m_ismember(ismember)
    , m_recount(std::move(recount))
{
    setWindowTitle(QStringLiteral("商品数量"));
    goodsinfoLbl = new QLabel(this);
    goodsinfoLbl->setObjectName(QStringLiteral("goodsinfoLbl"));
    // For a row outside the lines the label stays empty, and apply then reports Empty.
    if (row >= 0 && row < lines.size())
        goodsinfoLbl->setText(QuantityLogic::info(lines.at(row)));
    goodNumEdit = new QLineEdit(this);
    goodNumEdit->setObjectName(QStringLiteral("goodNumEdit"));
    DialogKeys::limitInput(goodNumEdit, DialogKeys::DigitsDot, 6);
    DialogKeys::selectOnFocus(goodNumEdit);
    Okbtn = new QPushButton(QStringLiteral("确认"), this);
    Okbtn->setObjectName(QStringLiteral("Okbtn"));

    auto *row1 = new QHBoxLayout;
    row1->addWidget(new QLabel(QStringLiteral("修改数量为："), this));
    row1->addWidget(goodNumEdit);
    row1->addWidget(Okbtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(goodsinfoLbl);
    layout->addLayout(row1);

    DialogKeys::noDefaultButtons(this);
    // Filtering both widgets lets Enter confirm from either one, since the dialog has no default
    // button.
    goodNumEdit->installEventFilter(this);
    Okbtn->installEventFilter(this);
    connect(Okbtn, &QPushButton::clicked, this, &TgoodsNumForm::OkbtnClick);
    goodNumEdit->setFocus();
}

void TgoodsNumForm::OkbtnClick()
{
    switch (QuantityLogic::apply(m_lines, m_row, goodNumEdit->text(), m_ismember)) {
    case QuantityLogic::Outcome::Empty:
        return;
    case QuantityLogic::Outcome::Bad:
        Msg::info(this, QuantityLogic::BadQuantity);
        goodNumEdit->clear();
        goodNumEdit->setFocus();
        return;
    case QuantityLogic::Outcome::TooLarge:
        // The message is chosen from the text before the edit is cleared, so this call has to come
        // first.
        Msg::info(this, QuantityLogic::outOfRangeText(goodNumEdit->text()));
        goodNumEdit->clear();
        goodNumEdit->setFocus();
        return;
    case QuantityLogic::Outcome::Removed:
        m_removed = true;
        break;
    case QuantityLogic::Outcome::Changed:
        break;
    }
    // The caller's recount runs while the lines are already changed and before the dialog closes.
    if (m_recount)
        m_recount();
    accept();
}

bool TgoodsNumForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && DialogKeys::isEnter(static_cast<QKeyEvent *>(event))) {
        OkbtnClick();
        // Consuming the key keeps it from reaching the edit or the button.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
