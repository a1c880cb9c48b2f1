#pragma once
// Keeping the store safe: manual backups, restoring a backup into the open store, and
// emptying chosen tables after a dated backup. Backups and restores go through the
// engine's online backup, so a till that has the store open is neither torn nor left
// writing to a replaced file: it simply sees the restored data at its next statement.

#include <QDate>
#include <QString>
#include <QStringList>

class Store;

namespace Maintenance {

// "数据库备份" in the program folder (programDir, with trailing separator).
QString backupFolder(const QString &programDir);
// Creates the folder when it is missing; false when that is impossible.
bool ensureBackupFolder(const QString &programDir, QString *error = nullptr);
// The initialisation backup of a day: <folder>/yyyy-MM-dd.sBak
QString initBackupFile(const QString &programDir, const QDate &day);

enum class Result { Done, Refused, Failed };

// A consistent snapshot of the open store into target (replacing it). A target that is
// the store file itself is refused.
Result backup(Store &store, const QString &target, QString *error = nullptr);
QString backupMessage(Result r);  // "数据库备份成功！" / "复制备份数据库时发生错误"

// Whether a file is a backup this store may be restored from: it opens with the store
// key, passes the integrity check and holds the suite's tables. *why gets the reason.
bool checkBackup(const QString &file, QString *why = nullptr);
// Checks the file, then copies it into the open store through the online backup; the
// store stays as it was unless the whole copy succeeded.
Result restore(Store &store, const QString &file, QString *error = nullptr);
QString restoreMessage(Result r);  // "数据库恢复成功！" / "恢复出错，请重新尝试操作！"
QString restoreQuestion();

// The six boxes of the initialisation, top to bottom.
enum Clear : unsigned {
    Sales = 1u << 0,
    Goods = 1u << 1,
    Classes = 1u << 2,
    Members = 1u << 3,
    StockChanges = 1u << 4,
    Discounts = 1u << 5,
};
// Captions of the boxes in their order, with their flags.
QList<std::pair<unsigned, QString>> clearBoxes();

struct InitOutcome {
    enum Status { Done, BackupFailed, Failed } status = Done;
    QStringList messages;  // one per cleared area, in the order of clearing
    QString backupFile;
    QString error;
};
// Backs the store up to today's ".sBak" in the backup folder (stops when that fails),
// then empties the chosen tables in one transaction.
InitOutcome initialise(Store &store, const QString &programDir, unsigned clear, const QDate &today);
QString initQuestion();
QString initDoneText();  // "已按照要求完成数据初始化"
QString initBackupFailedText();

}  // namespace Maintenance
