/*
 * Runs the smsgw gateway as a child process on loopback and points it at accounts.txt, spool.txt
 * and banned.txt in one folder. It learns the port the gateway really listens on from the first
 * line the gateway prints. start() launches the process and waits up to 10 seconds in all for that
 * line. stop() asks the process to end, kills it if it lingers, and drops the QProcess, so a later
 * start() begins from nothing. port() and address() only mean something after a successful
 * start(), and destroying the object stops the process.
 */
#pragma once
// The reference gateway smsgw as a child process on loopback, for tests that talk to a
// real gateway. ZAZUVI_BIN names the folder of the executables (ctest sets it).

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <memory>

// smsgw over the files of one folder; start() again after stop() is a restart.
class GatewayProcess {
public:
    explicit GatewayProcess(const QString &dir) : m_dir(dir) {}
    ~GatewayProcess() { stop(); }

    bool start(quint16 port = 0)
    {
        // A fresh QProcess on each start, so a start() after stop() does not reuse the old process
        // object.
        m_process = std::make_unique<QProcess>();
        m_process->setProgram(qEnvironmentVariable("ZAZUVI_BIN") + QStringLiteral("/smsgw"));
        // Port 0 is passed on as is; whichever port is in use is taken from the gateway's banner
        // below, not from this argument.
        m_process->setArguments({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:") + QString::number(port),
                                 QStringLiteral("--accounts"), accounts(), QStringLiteral("--spool"), spool(),
                                 QStringLiteral("--banned"), m_dir + QStringLiteral("/banned.txt")});
        m_process->start();
        if (!m_process->waitForStarted(5000))
            return false;
        // One deadline for the whole wait, so repeated partial reads cannot add up to more than 10
        // seconds.
        QDeadlineTimer deadline(10000);
        // Waits for a whole line, not just any bytes, because the regular expression below needs
        // the trailing newline.
        while (!m_process->canReadLine()) {
            if (!m_process->waitForReadyRead(int(deadline.remainingTime()))) {
                qWarning("smsgw: %s", m_process->readAllStandardError().constData());
                return false;
            }
        }
        static const QRegularExpression re(QStringLiteral("^smsgw listening on 127\\.0\\.0\\.1:(\\d+)\\n$"));
        const auto m = re.match(QString::fromUtf8(m_process->readLine()));
        m_port = m.hasMatch() ? quint16(m.captured(1).toUInt()) : 0;
        return m_port != 0;
    }
    void stop()
    {
        if (!m_process)
            return;
        m_process->terminate();
        // The gateway gets 5 seconds to exit after terminate(); only then is it killed, and the
        // second wait reaps it.
        if (!m_process->waitForFinished(5000))
            m_process->kill();
        m_process->waitForFinished(5000);
        m_process.reset();
    }
    qint64 pid() const { return m_process ? m_process->processId() : 0; }
    quint16 port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:") + QString::number(m_port); }
    QString accounts() const { return m_dir + QStringLiteral("/accounts.txt"); }
    QString spool() const { return m_dir + QStringLiteral("/spool.txt"); }

private:
    QString m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
};

