/*
 * Builds entries of the SMS send record as lists of lines and writes them. prepend and clear take
 * a lock file beside the record before touching it, waiting at most five seconds, while read takes
 * no lock. prepend reads the old bytes, joins the new entry's lines with CR LF, encodes them with
 * toAnsi and writes the entry followed by the old bytes through writeBytesAtomic. The old bytes
 * are never decoded, so their encoding and line ends stay as they were. The entry builders split
 * texts with linesOf so every line gets the same CR LF end.
 */
#include "smsrecord.h"

#include "textfile.h"

#include <QFile>
#include <QLockFile>

namespace SmsRecord {

namespace {

// The till and the back office may write at the same moment; a read-then-replace
// without the lock would drop the other program's entry.
class RecordLock {
public:
    explicit RecordLock(const QString &path) : m_lock(path + QStringLiteral(".lock"))
    {
        // After 30 s QLockFile may treat a lock that was left behind as stale and take it over.
        m_lock.setStaleLockTime(30000);
        // The lock is held until this object is destroyed at the end of the caller's scope.
        m_locked = m_lock.tryLock(5000);
    }
    bool locked() const { return m_locked; }

private:
    QLockFile m_lock;
    bool m_locked = false;
};

QString lockFailure()
{
    return QStringLiteral("发送记录文件正被另一个程序使用，请稍后再试");
}

// Lines of a text with LF or CR LF breaks; an empty text is one empty line.
QStringList linesOf(const QString &text)
{
    QString t = text;
    // Example: "a\r\nb" gives "a" and "b"; a lone CR stays inside its line, and a trailing break
    // gives a last empty line.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t.split(QLatin1Char('\n'));
}

bool readBytes(const QString &path, QByteArray *bytes, QString *error)
{
    QFile f(path);
    // A missing record reads as empty, so the first prepend creates the file.
    if (!f.exists()) {
        bytes->clear();
        return true;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    *bytes = f.readAll();
    return true;
}

}

QString fileName()
{
    return QStringLiteral("dxinfo.txt");
}

QString separator()
{
    return QString(36, QLatin1Char('-'));
}

QStringList noticeEntry(const QDateTime &when, const QString &text, const QString &status,
                        const QString &number)
{
    QStringList lines{QStringLiteral("发送时间：") + when.toString(QStringLiteral("yyyy-MM-dd,HH:mm:ss"))};
    lines += linesOf(QStringLiteral("发送内容：") + text);
    lines += QStringLiteral("发送状态：") + status;
    lines += QStringLiteral("发送成功号码：");
    // The number goes on its own line below the label line.
    lines += number;
    lines += separator();
    return lines;
}

QStringList consoleEntry(const QDateTime &when, const QString &account, const QString &text,
                         const QString &status, const QString &accepted, const QString &refused)
{
    QStringList lines{QStringLiteral("发送时间：") + when.toString(QStringLiteral("yyyy-MM-dd,HH:mm:ss")),
                      QStringLiteral("发送账号：") + account};
    lines += linesOf(QStringLiteral("发送内容：") + text);
    lines += QStringLiteral("发送状态：") + status;
    lines += QStringLiteral("发送成功号码：");
    lines += linesOf(accepted);
    lines += QStringLiteral("发送失败号码：");
    lines += linesOf(refused);
    lines += separator();
    return lines;
}

bool prepend(const QString &path, const QStringList &entry, QString *error)
{
    RecordLock lock(path);
    if (!lock.locked()) {
        if (error)
            *error = lockFailure();
        return false;
    }
    // Reading under the lock stops another writer's entry from landing between this read and the
    // write. A read failure returns before any write.
    QByteArray old;
    if (!readBytes(path, &old, error))
        return false;
    QString head;
    for (const QString &l : entry)
        head += l + QStringLiteral("\r\n");
    return writeBytesAtomic(path, toAnsi(head) + old, error);
}

bool read(const QString &path, QString *text, QString *error)
{
    QByteArray bytes;
    // Reads without the lock.
    if (!readBytes(path, &bytes, error))
        return false;
    *text = fromAnsi(bytes);
    return true;
}

bool clear(const QString &path, QString *error)
{
    RecordLock lock(path);
    if (!lock.locked()) {
        if (error)
            *error = lockFailure();
        return false;
    }
    // Clearing writes empty bytes under the same lock as prepend.
    return writeBytesAtomic(path, QByteArray(), error);
}

}
