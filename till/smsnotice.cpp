/*
 * Turns SMS gateway results into the till's status text and drives one owned gateway through
 * login, a single notice send and logout. login keeps whether SkInit returned 0, and logout calls
 * SkLogout only after such a login. Every send, whatever its result, is prepended to the shared
 * send record with the current time.
 */
#include "smsnotice.h"

#include "clock.h"
#include "smsclient.h"
#include "smsrecord.h"

namespace SmsNotice {

// Codes without their own text still show their number, so no result is lost from the record.
QString statusText(int r)
{
    switch (r) {
    case 0: return QStringLiteral("发送成功");
    case 7061: return QStringLiteral("发送返回状态码：%1,部分号码或全部号码群发被拒绝").arg(r);
    case 7001: return QStringLiteral("发送返回状态码：%1,数据校验错误").arg(r);
    case -2: return QStringLiteral("发送返回状态码：%1,号码为空或发送内容为空").arg(r);
    default: return QStringLiteral("发送返回状态码：%1").arg(r);
    }
}

}

TillSms::TillSms(std::unique_ptr<SmsGateway> gateway) : m_gateway(std::move(gateway))
{
    if (!m_gateway)
        m_gateway = std::make_unique<SmsClient>();
}

TillSms::~TillSms() = default;

bool TillSms::login(const QString &addresses, const QString &user, const QString &pass)
{
    m_online = m_gateway->SkInit(addresses, user, pass, 0, QString(), 0, QString(), QString()) == 0;
    return m_online;
}

QString TillSms::sendMsg(const QString &mobile, const QString &text, const QString &recordFile)
{
    // Both buffers start as 4096 zero bytes, and their sizes go to the gateway alongside them so
    // it knows how much room each has.
    QByteArray accepted(4096, '\0');
    QByteArray refused(4096, '\0');
    int acceptedBytes = int(accepted.size());
    int refusedBytes = int(refused.size());
    const int r = m_gateway->SkMultiSend(101, QString(), QString(), mobile, text, accepted, refused, acceptedBytes,
                                         refusedBytes);
    const QString status = SmsNotice::statusText(r);
    // Nothing is shown at the till; a record that cannot be written is not worth a
    // message box over a sale that is already recorded.
    SmsRecord::prepend(recordFile, SmsRecord::noticeEntry(Clock::now(), text, status, mobile));
    return status;
}

void TillSms::logout()
{
    if (m_online)
        m_gateway->SkLogout();
    m_online = false;
}
