#pragma once
// Who is using the back office and what they may do. Decided once at start-up from the
// command line and the seller table; every page asks this object instead of testing
// levels itself, so each refusal has one wording and one place.

#include <QString>
#include <QStringList>

class QWidget;
class Store;

// seller.admin
enum class RightsLevel { Till = 0, Partial = 1, Full = 2 };

class Access {
public:
    Access() = default;  // nobody: partial rights, no user name
    Access(const QString &currentUser, RightsLevel level);

    // The user whose password matched; printed as the cashier on the test receipt.
    const QString &currentUser() const { return m_user; }
    RightsLevel level() const { return m_level; }
    bool fullRights() const { return m_level == RightsLevel::Full; }

    // Items and keys that need full rights ask this first: false shows
    // "此用户没有权限使用此功能！" and the caller does nothing more.
    bool needFullRights(QWidget *parent) const;
    // Deleting goods by any means: false shows "您没有权限！".
    bool mayDeleteGoods(QWidget *parent) const;
    // Goods list edit mode, its export, "编辑记录", "删除记录", "库存清零": the controls
    // are disabled without full rights.
    bool mayEditGoodsList() const { return fullRights(); }
    // The goods edit dialog (goods list, goods query): opening it does nothing otherwise.
    bool mayOpenGoodsEditor() const { return fullRights(); }
    // Cost prices ("进价" columns, the pre-filled restocking cost).
    bool seesCostPrices() const { return fullRights(); }
    // The star badge's hint.
    bool seesBadgeHint() const { return fullRights(); }

    static QString noRightsText();      // "此用户没有权限使用此功能！"
    static QString deniedText();        // "您没有权限！"
    static QString levelLabel(int admin);  // "前台权限", "部分后台权限", "全部后台权限"
    static QStringList levelLabels();

private:
    QString m_user;
    RightsLevel m_level = RightsLevel::Partial;
};

// The start-up check of the command line (user name, password as typed in the launcher).
namespace BackofficeLogin {
enum class Outcome {
    Ok,            // the password matched a user with admin 1 or 2
    NoParameters,  // "请从主控台启动该程序！"
    Refused,       // unknown user, till-only user or wrong password: end without a message
    StoreError,    // the check could not run: the store's message
};
struct Result {
    Outcome outcome = Outcome::NoParameters;
    Access access;
    QString message;  // what to show before ending; empty for none
};
// params: the command-line parameters without the program name.
Result check(Store &store, const QStringList &params);
QString noParametersText();  // "请从主控台启动该程序！"
}
