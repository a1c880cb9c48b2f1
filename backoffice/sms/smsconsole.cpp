/*
 * Holds the SMS console's checks, counters and send-status texts, and its reads and writes of the
 * dx account table and the member list, all as free functions with no state of their own. Each
 * function reads only its arguments and the Store it is given. The password and account writers
 * share one helper that updates the dx row when one exists and inserts it otherwise.
 */
#include "smsconsole.h"

#include "money.h"
#include "smsclient.h"
#include "store.h"

#include <cmath>

namespace SmsConsole {

QStringList memoLines(const QString &text)
{
    // Empty text has no lines at all, while a text that is only a line break still gives one empty
    // line.
    if (text.isEmpty())
        return {};
    // "a\r\nb\r\n" becomes "a\nb\n", loses the final break and splits into the two lines "a" and
    // "b".
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    return t.split(QLatin1Char('\n'));
}

QString numbersCountText(const QString &numbers)
{
    return QStringLiteral("共:%1个手机号").arg(memoLines(numbers).size());
}

int charsLeft(const QString &text)
{
    // The memo holds line breaks as one character; a message carries them as CR LF.
    const qsizetype lf = text.count(QLatin1Char('\n')) - text.count(QStringLiteral("\r\n"));
    // "ab\ncd" has size 5 and one lone LF, so 60 - 6 = 54 are left; "ab\r\ncd" has size 6 and no
    // lone LF, which gives the same 54.
    return int(60 - (text.size() + lf));
}

QString charsLeftText(const QString &text)
{
    return QStringLiteral("还可以输入%1个字").arg(charsLeft(text));
}

bool isMobileNumber(const QString &line)
{
    // "13800000000" passes. "12000000000" fails on its second digit.
    if (line.size() != 11 || line.at(0) != QLatin1Char('1'))
        return false;
    // A second character that is not a digit gets past this test and is rejected by the loop
    // below.
    if (QStringLiteral("01269").contains(line.at(1)))
        return false;
    for (const QChar c : line)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

int firstIllegalNumber(const QStringList &lines)
{
    for (int i = 0; i < lines.size(); ++i)
        if (!isMobileNumber(lines.at(i)))
            return i;
    return -1;
}

QString sendStatusText(int r)
{
    switch (r) {
    // Codes other than 0, 7061, 7001 and -2 fall to the general failure text, which still shows
    // the code.
    case 0: return QStringLiteral("发送返回状态码：%1,发送成功").arg(r);
    case 7061: return QStringLiteral("发送返回状态码：%1,部分号码或全部号码群发被拒绝").arg(r);
    case 7001: return QStringLiteral("发送返回状态码：%1,数据校验错误").arg(r);
    case -2: return QStringLiteral("发送返回状态码：%1,号码为空或发送内容为空").arg(r);
    default: return QStringLiteral("发送返回状态码：%1,发送失败").arg(r);
    }
}

QString firstAddress(const QString &addresses)
{
    // When nothing parses, the text comes back unchanged, so the login field still shows what was
    // configured.
    const QList<SmsClient::Address> list = SmsClient::parseAddresses(addresses);
    if (list.isEmpty())
        return addresses;
    const SmsClient::Address &a = list.first();
    // An IPv6 host goes in brackets so that its colons are not read as the port separator. Host
    // "::1" with port 8080 gives "[::1]:8080".
    const QString host = a.host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(a.host) : a.host;
    return host + QLatin1Char(':') + QString::number(a.port);
}

Account readAccount(Store &store, bool *ok)
{
    Account a;
    // With no row the account comes back with empty user and pass. ok reports only whether the
    // query ran.
    const Rows rows = store.select(QStringLiteral("select user, pass from dx limit 1"), {}, ok);
    if (!rows.isEmpty()) {
        a.user = rows.value(0, QStringLiteral("user")).toString();
        a.pass = rows.value(0, QStringLiteral("pass")).toString();
    }
    return a;
}

namespace {

// Updates the one dx row, or makes it when the table is empty.
bool writeAccount(Store &store, const QString &setSql, const QString &insertSql, const QVariantMap &params,
                  QString *error)
{
    bool ok = false;
    // If the count fails, nothing is written and the store's message is returned.
    const qint64 n = store.scalar(QStringLiteral("select count(*) from dx"), {}, &ok).toLongLong();
    if (ok)
        ok = store.exec(n > 0 ? setSql : insertSql, params);
    if (!ok && error)
        *error = store.lastError();
    return ok;
}

}

bool saveAccount(Store &store, const Account &account, QString *error)
{
    return writeAccount(store, QStringLiteral("update dx set user=:user, pass=:pass"),
                        QStringLiteral("insert into dx (user, pass) values (:user, :pass)"),
                        {{QStringLiteral("user"), account.user}, {QStringLiteral("pass"), account.pass}}, error);
}

bool savePassword(Store &store, const QString &pass, QString *error)
{
    // When dx is still empty, the new row gets an empty user so that the password has somewhere to
    // live.
    return writeAccount(store, QStringLiteral("update dx set pass=:pass"),
                        QStringLiteral("insert into dx (user, pass) values ('', :pass)"),
                        {{QStringLiteral("pass"), pass}}, error);
}

QList<MemberRow> members(Store &store, bool *ok, QString *error)
{
    // status=-1 together with the tel tests decides who can receive a message. These are the same
    // rules isMobileNumber starts with, but without its digit checks.
    const Rows rows = store.select(
        QStringLiteral("select card_id,name,tel,birthday,lunar,mtype,discount,buy_times,addup,exchange,"
                       "totalrecharge,balance,remark from member "
                       "where substr(tel,1,1)='1' and length(tel)=11 and status=-1"),
        {}, ok);
    // error takes the store's last message after the query, so callers read it together with ok.
    if (error)
        *error = store.lastError();
    QList<MemberRow> out;
    out.reserve(rows.size());
    for (const QVariantList &r : rows.rows) {
        auto text = [&](const char *name) { return r.value(rows.column(QLatin1String(name))).toString(); };
        auto number = [&](const char *name) { return r.value(rows.column(QLatin1String(name))).toDouble(); };
        MemberRow m;
        m.cardId = text("card_id");
        // Points left are addup minus exchange, rounded half away from zero: 12.5 shows as 13.
        const double points = number("addup") - number("exchange");
        // The order of these texts is what MemberRow::tel() depends on: index 1 is the tel.
        m.texts = {text("name"),
                   text("tel"),
                   QString::number(qint64(std::round(points))),
                   QStringLiteral("￥") + Money::fromDouble(number("balance")).toText(),
                   text("birthday"),
                   text("mtype"),
                   text("discount"),
                   text("buy_times"),
                   text("remark")};
        out += m;
    }
    return out;
}

}
