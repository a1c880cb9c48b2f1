#pragma once
// The member list: its table model with the available points, the search, flipping
// every member's status, and one member's purchase history.

#include "models.h"

#include <QString>

class Store;

namespace MemberList {

// The member table with the computed column jfremain = addup - exchange.
void setupModel(TableModel &model);
bool open(TableModel &model);

// Card number, then telephone, then name (each exact); empty text shows every member.
// True when the model was filtered (or cleared) without a store error.
bool search(TableModel &model, const QString &text);

// Every valid member becomes invalid and every invalid one valid.
bool flipAllStatus(Store &store, QString *error = nullptr);

// "会员信息：[卡号… 姓名:… 会员类型:… 积分：…]" for the purchase history dialog.
QString historyHeader(const QString &cardId, const QString &name, const QString &mtype, double addup);
// The purchases of one card, newest first; an empty card gives no rows.
bool loadHistory(QueryModel &model, const QString &cardId);

}  // namespace MemberList
