#pragma once
// The rules of the user accounts (table seller): who may be saved with which level and
// who may be deleted. The suite needs a user with full rights at all times; a user for
// the till is only recommended.

#include <QString>

class Store;

namespace UserAccounts {

struct Edit {
    qint64 rowid = -1;  // the row being changed; -1 for a new user
    QString name;       // as typed; stored trimmed
    QString password;   // empty keeps the old password (a new user then has none)
    QString confirmation;
    int admin = 0;      // 0, 1, 2
};

enum class Outcome {
    Saved,
    EmptyName,        // "用户名没有填写，请先填写"
    PasswordsDiffer,  // "密码不一致，请重新输入。" (the page clears both fields)
    BadPassword,      // characters the scrambling cannot keep apart
    LastFullRights,   // "至少需要一个拥有全部管理权限的帐户"
    NameTaken,        // another user has the name
    StoreError,
};

struct Result {
    Outcome outcome = Outcome::StoreError;
    QString message;  // what to show (also the success text)
    QString warning;  // after a save: no till user left
    qint64 rowid = -1;
};

Result save(Store &store, const Edit &edit);

// Empty when the user may be deleted, otherwise the refusal to show.
QString deleteRefusal(Store &store, qint64 rowid);
// The question before deleting; name as the user field shows it.
QString deleteQuestion(const QString &name);
bool remove(Store &store, qint64 rowid, QString *error);

QString savedText();  // "修改保存成功。"

}
