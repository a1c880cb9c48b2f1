#pragma once
// "积分兑换": find a member by card number, name or telephone and take points off that
// member's account.

#include "pointsexchange.h"

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class Store;

class TjfForm : public QDialog {
    Q_OBJECT
public:
    explicit TjfForm(Store &store, QWidget *parent = nullptr);

    void query();         // "查询"
    void deduct();        // "扣减积分"
    // The member whose figures are shown; deductions go to this one only.
    const std::optional<PointsExchange::Account> &shown() const { return m_shown; }

    QLineEdit *mcardNoEdit = nullptr;
    QPushButton *queryBtn = nullptr;
    QLabel *totalLbl = nullptr;
    QLabel *exchangedLbl = nullptr;
    QLabel *availableLbl = nullptr;
    QLineEdit *koujianEdit = nullptr;
    QPushButton *koujianBtn = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showAccount(const std::optional<PointsExchange::Account> &a);
    Store &m_store;
    std::optional<PointsExchange::Account> m_shown;
};
