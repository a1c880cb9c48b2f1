#pragma once
// Copies a legacy store (dat.mdb beside dat.db) into the store, once.
//
// The store is copied into 数据库备份 first, then everything is written in one
// transaction. Before it commits, dat.mdb is moved into 数据库备份 (named with the
// time), so a store that has the copy never meets the old file again; if the file
// cannot be moved, or anything else fails, the transaction is rolled back at once,
// the store is as it was and dat.mdb stays for the next start.

#include <QString>
#include <QStringList>
#include <functional>

class Store;

namespace legacy {

struct UpgradeResult {
    bool ok = false;
    QString error;            // what went wrong (not ok)
    qint64 imported = 0;      // the progress counter at the end
    QStringList skippedCards; // "card (name)" of members left out as duplicates
    QStringList skippedUsers; // user names left out as duplicates
    QString storeBackup;      // the copy of dat.db taken before the upgrade
    QString movedLegacyFile;  // where dat.mdb went
    // The closing words for the user: empty when nothing was left out.
    QString notice() const;
};

// Label texts of the login window.
QString progressText(qint64 count);     // "已导入数据：N条"
QString finishedText();                 // "已完成数据库升级"

// Jet's IsNumeric for an order number: digits, optionally signed, with at most one
// decimal point, blanks around; held sales ("G1234") are not numeric.
bool isNumericOrderId(const QString &id);
// A Jet date (days since 1899-12-30, the fraction the time of day) as the store's text,
// rounded to the nearest millisecond: "yyyy-MM-dd HH:mm:ss" (".zzz" when not whole).
// False for values no Jet date can hold.
bool jetDateText(double days, QString *text);

class LegacyUpgrader {
public:
    using Progress = std::function<void(const QString &text)>;

    LegacyUpgrader(Store &store, const QString &programDir);
    void setProgress(Progress progress) { m_progress = std::move(progress); }
    // Minimum time between two progress texts while rows are copied.
    void setProgressInterval(int ms) { m_intervalMs = ms; }

    UpgradeResult run();

private:
    Store &m_store;
    QString m_dir;
    Progress m_progress;
    int m_intervalMs = 200;
};

// The launcher's upgrade step: false with the error in *message on failure; on success
// *message holds what the user should read beyond the label (left-out duplicates), if any.
bool upgradeLegacyStore(Store &store, const QString &programDir, const std::function<void(const QString &)> &progress,
                        QString *message);

} // namespace legacy
