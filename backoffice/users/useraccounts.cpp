/*
 * Checks and writes seller accounts. admin=2 means full rights and admin=0 means a till user. save
 * runs its checks in order: name, password, that a full-rights account remains, and that the name
 * is free. It then inserts or updates the row, storing a given password through ShowStr, and
 * finally checks for a till user. Deleting is split in two: deleteRefusal gives the reason an
 * account may not go, and remove deletes it without any checks of its own.
 */
#include "useraccounts.h"

#include "passwordtext.h"
#include "scramble.h"
#include "store.h"

namespace UserAccounts {

QString savedText()
{
    return QStringLiteral("修改保存成功。");
}

QString deleteQuestion(const QString &name)
{
    return QStringLiteral("是否确认删除收银员：") + name;
}

Result save(Store &store, const Edit &edit)
{
    Result r;
    const QString name = edit.name.trimmed();
    if (name.isEmpty()) {
        r.outcome = Outcome::EmptyName;
        r.message = QStringLiteral("用户名没有填写，请先填写");
        return r;
    }
    // An empty password skips the password checks. On an update it leaves the stored password as
    // it is.
    if (!edit.password.isEmpty()) {
        if (edit.password != edit.confirmation) {
            r.outcome = Outcome::PasswordsDiffer;
            r.message = QStringLiteral("密码不一致，请重新输入。");
            return r;
        }
        // Any text that PasswordText::problem returns is shown as it stands and stops the save.
        if (const QString problem = PasswordText::problem(edit.password); !problem.isEmpty()) {
            r.outcome = Outcome::BadPassword;
            r.message = problem;
            return r;
        }
    }
    // Would a user with full rights remain? The row being changed is left out by its
    // rowid, so a name typed with spaces cannot hide it.
    bool ok = false;
    // When adding, rowid is -1, so every full-rights row is counted.
    const QVariant others = store.scalar(QStringLiteral("select count(*) from seller where admin=2 and rowid<>:id"),
                                         {{QStringLiteral("id"), edit.rowid}}, &ok);
    if (!ok) {
        r.message = store.lastError();
        return r;
    }
    // Suppose only one row has admin=2 and that row is saved with admin 1. The count of others is
    // 0, so the save is refused. A new account added while no admin=2 row exists must itself be
    // admin 2.
    if (others.toInt() == 0 && edit.admin != 2) {
        r.outcome = Outcome::LastFullRights;
        r.message = QStringLiteral("至少需要一个拥有全部管理权限的帐户");
        return r;
    }
    // The trimmed name is what gets compared here and then stored.
    const QVariant taken = store.scalar(QStringLiteral("select count(*) from seller where seller=:name and rowid<>:id"),
                                        {{QStringLiteral("name"), name}, {QStringLiteral("id"), edit.rowid}}, &ok);
    if (!ok) {
        r.message = store.lastError();
        return r;
    }
    if (taken.toInt() > 0) {
        r.outcome = Outcome::NameTaken;
        r.message = QStringLiteral("用户名“%1”已经存在，请换一个用户名。").arg(name);
        return r;
    }

    QVariantMap values{{QStringLiteral("name"), name}, {QStringLiteral("admin"), edit.admin}};
    QString sql;
    if (edit.rowid < 0) {
        // A new account with no password gets an empty pass instead of a scrambled one.
        values.insert(QStringLiteral("pass"), edit.password.isEmpty() ? QString() : ShowStr(edit.password));
        sql = QStringLiteral("insert into seller (seller, pass, admin) values (:name, :pass, :admin)");
    } else if (edit.password.isEmpty()) {
        values.insert(QStringLiteral("id"), edit.rowid);
        sql = QStringLiteral("update seller set seller=:name, admin=:admin where rowid=:id");
    } else {
        values.insert(QStringLiteral("id"), edit.rowid);
        values.insert(QStringLiteral("pass"), ShowStr(edit.password));
        sql = QStringLiteral("update seller set seller=:name, admin=:admin, pass=:pass where rowid=:id");
    }
    if (!store.exec(sql, values)) {
        r.message = store.lastError();
        return r;
    }
    r.outcome = Outcome::Saved;
    r.message = savedText();
    r.rowid = edit.rowid < 0 ? store.lastInsertId() : edit.rowid;
    // This warning does not undo the save: the outcome stays Saved and only r.warning is added.
    const QVariant tillUsers = store.scalar(QStringLiteral("select count(*) from seller where admin=0"), {}, &ok);
    if (ok && tillUsers.toInt() == 0)
        r.warning = QStringLiteral("至少需要一个前台权限的帐户，请返回修改");
    return r;
}

QString deleteRefusal(Store &store, qint64 rowid)
{
    const Rows admins = store.select(QStringLiteral("select rowid from seller where admin=2"));
    // A refusal is given only when exactly one full-rights row exists and it is the row being
    // deleted. Empty text means there is no refusal.
    if (admins.size() == 1 && admins.rows.at(0).at(0).toLongLong() == rowid)
        return QStringLiteral("系统只有一个管理员账户，不能删除！");
    return {};
}

bool remove(Store &store, qint64 rowid, QString *error)
{
    // Nothing is checked here, so callers call deleteRefusal first.
    if (store.exec(QStringLiteral("delete from seller where rowid=:id"), {{QStringLiteral("id"), rowid}}))
        return true;
    if (error)
        *error = store.lastError();
    return false;
}

}
