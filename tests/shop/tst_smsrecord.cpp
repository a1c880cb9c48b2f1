// The SMS send record shared by the till and the SMS console.
#include "filebytes.h"
#include "smsrecord.h"
#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Tests SmsRecord, which keeps a text log of sent messages in one file, newest entry first.
// noticeEntry and consoleEntry format an entry, prepend writes it ahead of whatever the file
// holds, read returns the decoded text and clear empties the file. Each test uses dxinfo.txt in a
// temporary folder shared by all tests, and init removes any file left in it. The binary also
// serves as its own writer process: main checks SMSRECORD_WRITER and hands over to writerMain,
// which writersInTurn starts twice to make two programs write the record at once.
class TestSmsRecord : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("dxinfo.txt"));
        // The folder lives as long as the test object, so a file left by an earlier test is
        // removed first.
        QFile::remove(m_path);
    }

    void newestFirstBothKinds();
    void missingFileIsEmpty();
    void unreadableRecordIsKept();
    void writersInTurn();

private:
    QTemporaryDir m_dir;
    QString m_path;
};

void TestSmsRecord::newestFirstBothKinds()
{
    // An old record written by another program: its bytes stay as they were.
    const QByteArray old = toAnsi(QStringLiteral("旧记录\nsecond line"));
    writeFile(m_path, old);
    // The later entries are one and two minutes after t1, so the order in the file shows the
    // newest first.
    const QDateTime t1(QDate(2026, 3, 14), QTime(9, 5, 7));
    QVERIFY(SmsRecord::prepend(m_path, SmsRecord::noticeEntry(t1, QStringLiteral("第一条"), QStringLiteral("发送成功"),
                                                              QStringLiteral("13800138000"))));
    // By the expected text, the arguments after the content are the status, the succeeded numbers
    // and the failed numbers.
    QVERIFY(SmsRecord::prepend(m_path, SmsRecord::consoleEntry(t1.addSecs(60), QStringLiteral("shop"),
                                                               QStringLiteral("明天\n到货"),
                                                               QStringLiteral("发送返回状态码：7061,部分号码或全部号码群发被拒绝"),
                                                               QStringLiteral("13800000001\n17000000002"),
                                                               QStringLiteral("12345"))));
    QVERIFY(SmsRecord::prepend(m_path, SmsRecord::consoleEntry(t1.addSecs(120), QStringLiteral("shop"),
                                                               QStringLiteral("第三条"), QString(), QString(),
                                                               QStringLiteral("13800000001"))));
    // Every LF inside a field becomes CRLF and each entry ends with the separator line and CRLF. A
    // notice entry has no account line and no failed-number section, and an empty number list
    // still leaves its empty line.
    const QString expected = QStringLiteral(
        "发送时间：2026-03-14,09:07:07\r\n发送账号：shop\r\n发送内容：第三条\r\n发送状态：\r\n"
        "发送成功号码：\r\n\r\n发送失败号码：\r\n13800000001\r\n------------------------------------\r\n"
        "发送时间：2026-03-14,09:06:07\r\n发送账号：shop\r\n发送内容：明天\r\n到货\r\n"
        "发送状态：发送返回状态码：7061,部分号码或全部号码群发被拒绝\r\n"
        "发送成功号码：\r\n13800000001\r\n17000000002\r\n发送失败号码：\r\n12345\r\n"
        "------------------------------------\r\n"
        "发送时间：2026-03-14,09:05:07\r\n发送内容：第一条\r\n发送状态：发送成功\r\n发送成功号码：\r\n13800138000\r\n"
        "------------------------------------\r\n");
    // The new entries are encoded ahead of the old bytes, which follow unchanged.
    QCOMPARE(readFile(m_path), toAnsi(expected) + old);

    QString text;
    QVERIFY(SmsRecord::read(m_path, &text));
    // read decodes the whole file, old part included, from the same encoding.
    QCOMPARE(text, expected + QStringLiteral("旧记录\nsecond line"));
    QVERIFY(SmsRecord::clear(m_path));
    // clear leaves an empty file behind rather than deleting it.
    QVERIFY(QFile::exists(m_path));
    QCOMPARE(readFile(m_path), QByteArray());
}

void TestSmsRecord::missingFileIsEmpty()
{
    // text starts with content to show that read empties it for a missing file.
    QString text = QStringLiteral("stale"), error;
    QVERIFY(SmsRecord::read(m_path, &text, &error));
    QVERIFY(text.isEmpty());
    QVERIFY(error.isEmpty());
    // The first entry creates the file.
    QVERIFY(SmsRecord::prepend(m_path, SmsRecord::noticeEntry(QDateTime::currentDateTime(), QStringLiteral("x"),
                                                              QStringLiteral("发送成功"), QStringLiteral("1"))));
    QVERIFY(SmsRecord::read(m_path, &text));
    // Even a single entry ends with the separator and CRLF.
    QVERIFY(text.endsWith(SmsRecord::separator() + QStringLiteral("\r\n")));
}

void TestSmsRecord::unreadableRecordIsKept()
{
    // Something that cannot be read as the record (here a folder, which even root cannot
    // read as a file) is neither replaced nor shown as empty.
    QVERIFY(QDir().mkdir(m_path));
    QString error, text;
    // prepend fails and reports why instead of replacing the folder.
    QVERIFY(!SmsRecord::prepend(m_path, SmsRecord::noticeEntry(QDateTime::currentDateTime(), QStringLiteral("x"),
                                                               QStringLiteral("发送成功"), QStringLiteral("1")),
                                &error));
    QVERIFY(!error.isEmpty());
    error.clear();
    // read fails too, so an unreadable record never shows as an empty one.
    QVERIFY(!SmsRecord::read(m_path, &text, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(QFileInfo(m_path).isDir());
    // The folder is removed so that the next init starts clean.
    QVERIFY(QDir().rmdir(m_path));
}

// Two programs writing at once: every entry of both survives.
void TestSmsRecord::writersInTurn()
{
    // The test binary itself is started; main turns it into a writer when SMSRECORD_WRITER is set.
    const QString self = QCoreApplication::applicationFilePath();
    QList<QProcess *> writers;
    for (int w = 0; w < 2; ++w) {
        auto *p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The path:index value tells each writer where to write and which number to put in its
        // contents.
        env.insert(QStringLiteral("SMSRECORD_WRITER"), QStringLiteral("%1:%2").arg(m_path).arg(w));
        p->setProcessEnvironment(env);
        // No arguments are passed; the environment variable alone makes the child a writer.
        p->start(self, {});
        writers << p;
    }
    for (QProcess *p : writers) {
        // Up to 60 seconds each; a non-zero exit code means one of that writer's prepends failed.
        QVERIFY(p->waitForFinished(60000));
        QCOMPARE(p->exitCode(), 0);
    }
    QString text;
    QVERIFY(SmsRecord::read(m_path, &text));
    // All 2 × 25 contents must be present; if the two processes' writes overlapped, some entries
    // would be lost.
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < 25; ++i)
            QVERIFY2(text.contains(QStringLiteral("发送内容：w%1-%2\r\n").arg(w).arg(i)), qPrintable(QString::number(i)));
    // Exactly 50 separators: no entry is lost or written twice, since init removed any older file.
    QCOMPARE(text.count(SmsRecord::separator()), 50);
}

// Run as a writer process by writersInTurn.
static int writerMain()
{
    const QString job = qEnvironmentVariable("SMSRECORD_WRITER");  // "path:writer"
    // Splitting at the last colon keeps a path that itself holds colons whole.
    const qsizetype colon = job.lastIndexOf(QLatin1Char(':'));
    const QString path = job.left(colon);
    const QString w = job.mid(colon + 1);
    for (int i = 0; i < 25; ++i) {
        // Stops at the first failed prepend with exit code 1, which the parent's exit-code check
        // catches.
        if (!SmsRecord::prepend(path, SmsRecord::noticeEntry(QDateTime::currentDateTime(),
                                                             QStringLiteral("w%1-%2").arg(w).arg(i),
                                                             QStringLiteral("发送成功"), QStringLiteral("1"))))
            return 1;
    }
    return 0;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The variable is checked after QCoreApplication exists and before QTest runs, so a writer
    // never enters the test framework.
    if (qEnvironmentVariableIsSet("SMSRECORD_WRITER"))
        return writerMain();
    TestSmsRecord t;
    // argc and argv are passed on so that QTest options still work in the test run.
    return QTest::qExec(&t, argc, argv);
}

#include "tst_smsrecord.moc"
