#pragma once
// What the SMS console computes apart from its window: the number and text checks, the
// counters, the status of a send, the member list, and the account kept in the dx table.

#include <QList>
#include <QString>
#include <QStringList>

class Store;

namespace SmsConsole {

// The lines of a memo's text as the memo counts them: none when empty, and a line
// break at the very end does not begin another line.
QStringList memoLines(const QString &text);
// "共:N个手机号"
QString numbersCountText(const QString &numbers);
// Characters left of the 60 of one message: UTF-16 units, a line break counting two;
// below 0 when the text is longer.
int charsLeft(const QString &text);
QString charsLeftText(const QString &text);  // "还可以输入N个字"

// 11 digits, "1" first, and a second digit that is not 0, 1, 2, 6 or 9.
bool isMobileNumber(const QString &line);
// Index of the first line that is not a mobile number, or -1.
int firstIllegalNumber(const QStringList &lines);

// Status4 after a send; an unknown result is a failure with its code.
QString sendStatusText(int result);

// The gateway's first address, for the typed login.
QString firstAddress(const QString &addresses);

struct Account {
    QString user;
    QString pass;
};
Account readAccount(Store &store, bool *ok = nullptr);
// Keeps the one row of dx; false with the store's message.
bool saveAccount(Store &store, const Account &account, QString *error);
bool savePassword(Store &store, const QString &pass, QString *error);

// Members with an 11-character mobile number beginning with "1" and a valid card, each
// as the list shows it: card, name, tel, points left, balance, birthday, type, discount,
// visits, remark.
struct MemberRow {
    QString cardId;
    QStringList texts;  // the nine texts after the card
    QString tel() const { return texts.value(1); }
};
QList<MemberRow> members(Store &store, bool *ok = nullptr, QString *error = nullptr);

}
