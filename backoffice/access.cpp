/*
 * Implements the rights checks and the start-up login. check() looks the command-line user up
 * among the back-office sellers, compares the typed password after ShowStr with the stored pass,
 * and maps admin to Partial or Full rights. The refusal helpers show their message only when
 * rights fall short, and return whether the caller may go on.
 */
#include "access.h"

#include "msgbox.h"
#include "scramble.h"
#include "store.h"

Access::Access(const QString &currentUser, RightsLevel level)
    : m_user(currentUser), m_level(level)
{
}

bool Access::needFullRights(QWidget *parent) const
{
    if (fullRights())
        return true;
    Msg::info(parent, noRightsText());
    return false;
}

bool Access::mayDeleteGoods(QWidget *parent) const
{
    if (fullRights())
        return true;
    Msg::info(parent, deniedText());
    return false;
}

QString Access::noRightsText()
{
    return QStringLiteral("此用户没有权限使用此功能！");
}

QString Access::deniedText()
{
    return QStringLiteral("您没有权限！");
}

QStringList Access::levelLabels()
{
    return {QStringLiteral("前台权限"), QStringLiteral("部分后台权限"), QStringLiteral("全部后台权限")};
}

QString Access::levelLabel(int admin)
{
    const QStringList labels = levelLabels();
    // A level outside 0..2 falls back to its number, e.g. 5 gives "5".
    return admin >= 0 && admin < labels.size() ? labels.at(admin) : QString::number(admin);
}

namespace BackofficeLogin {

QString noParametersText()
{
    return QStringLiteral("请从主控台启动该程序！");
}

Result check(Store &store, const QStringList &params)
{
    Result r;
    if (params.isEmpty()) {
        r.outcome = Outcome::NoParameters;
        r.message = noParametersText();
        return r;
    }
    const QString user = params.at(0);
    // A missing second parameter reads as an empty password, which still has to match the stored
    // pass after ShowStr.
    const QString password = params.size() > 1 ? params.at(1) : QString();
    bool ok = false;
    // admin>0 leaves till-only users out, so they end as Refused like unknown names.
    const Rows rows = store.select(QStringLiteral("select pass,admin from seller where admin>0 and seller=:user"),
                                   {{QStringLiteral("user"), user}}, &ok);
    if (!ok) {
        r.outcome = Outcome::StoreError;
        r.message = store.lastError();
        return r;
    }
    // A wrong password ends the program like an unknown user: running on with partial
    // rights would open goods, members and points to anyone who knows a user name.
    if (rows.isEmpty() || ShowStr(password) != rows.value(0, QStringLiteral("pass")).toString()) {
        r.outcome = Outcome::Refused;
        return r;
    }
    const int admin = rows.value(0, QStringLiteral("admin")).toInt();
    r.outcome = Outcome::Ok;
    // Only rows with admin above 0 get here: 1 gives Partial, 2 or more gives Full.
    r.access = Access(user, admin > 1 ? RightsLevel::Full : RightsLevel::Partial);
    return r;
}

}
