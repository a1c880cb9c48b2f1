/*
 * Backs up, verifies, restores and partly clears the suite's store. The store and backup files are
 * compared by their resolved paths, so the store is never copied onto itself or restored from
 * itself. A restore first checks the candidate file, then copies it into the open connection with
 * SQLite's online backup. initialise takes a dated backup before it deletes the chosen tables in
 * one transaction.
 */
#include "maintenance.h"

#include "sqlite.h"
#include "store.h"

#include <QDir>
#include <QFileInfo>

namespace Maintenance {

namespace {

// The tables every store of the suite holds; a file without them is no backup of ours.
const QStringList SuiteTables = {
    QStringLiteral("goods"),  QStringLiteral("class"),       QStringLiteral("member"),   QStringLiteral("disrate"),
    QStringLiteral("discount"), QStringLiteral("orderlist"), QStringLiteral("order_detail"), QStringLiteral("sales"),
    QStringLiteral("seller"), QStringLiteral("setting"),     QStringLiteral("shop_info"), QStringLiteral("goodschange"),
    QStringLiteral("barcode"), QStringLiteral("dx"),
};

// The real path of a file that may not exist yet (its folder must).
QString realPath(const QString &file)
{
    // canonicalFilePath is empty for a file that does not exist yet, which is the usual case for a
    // new backup target.
    const QFileInfo fi(file);
    const QString canonical = fi.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // Resolving the folder still catches a symlinked folder that points at the store's own folder,
    // even before the target file exists.
    const QString dir = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return (dir.isEmpty() ? fi.absolutePath() : dir) + QLatin1Char('/') + fi.fileName();
}

bool sameFile(const QString &a, const QString &b)
{
    return realPath(a) == realPath(b);
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

}  // namespace

QString backupFolder(const QString &programDir)
{
    return QDir(programDir).filePath(QStringLiteral("数据库备份"));
}

bool ensureBackupFolder(const QString &programDir, QString *error)
{
    const QString folder = backupFolder(programDir);
    if (QFileInfo(folder).isDir() || QDir().mkpath(folder))
        return true;
    setError(error, QStringLiteral("cannot create %1").arg(folder));
    return false;
}

QString initBackupFile(const QString &programDir, const QDate &day)
{
    return QDir(backupFolder(programDir)).filePath(day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".sBak"));
}

Result backup(Store &store, const QString &target, QString *error)
{
    // An empty target is refused as well, because it could only mean a cancelled dialog reaching
    // this far.
    if (target.isEmpty() || sameFile(target, store.fileName())) {
        setError(error, QStringLiteral("不能备份到数据库文件本身"));
        return Result::Refused;
    }
    return store.backupTo(target, error) ? Result::Done : Result::Failed;
}

QString backupMessage(Result r)
{
    return r == Result::Done ? QStringLiteral("数据库备份成功！") : QStringLiteral("复制备份数据库时发生错误");
}

bool checkBackup(const QString &file, QString *why)
{
    QString error;
    auto src = Store::open(file, &error);
    if (!src) {
        setError(why, error);
        return false;
    }
    const QStringList problems = src->integrityCheck();
    // SQLite's integrity check returns exactly one row, "ok", for a sound file; anything else is
    // the list of problems found.
    if (problems != QStringList{QStringLiteral("ok")}) {
        setError(why, problems.join(QLatin1Char('\n')));
        return false;
    }
    if (!src->checkTables(SuiteTables)) {
        setError(why, src->lastError());
        return false;
    }
    return true;
}

Result restore(Store &store, const QString &file, QString *error)
{
    // The self-restore check comes before checkBackup, so the store file is never opened a second
    // time just to be refused.
    if (sameFile(file, store.fileName())) {
        setError(error, QStringLiteral("不能从数据库文件本身恢复"));
        return Result::Refused;
    }
    if (!checkBackup(file, error))
        return Result::Refused;
    // A restore would have to wait for an open transaction on this connection, so it is reported
    // as a failure rather than a refusal.
    if (store.inTransaction()) {
        setError(error, QStringLiteral("数据库正忙"));
        return Result::Failed;
    }
    QString openError;
    // The file is opened again because checkBackup's connection is already closed. A file that
    // fails here passed the check moments before, so this counts as a failure.
    auto src = Store::open(file, &openError);
    if (!src) {
        setError(error, openError);
        return Result::Failed;
    }
    // Copied into the open connection's file under its write lock, with its journal:
    // either every page arrives or the store stays as it was, and other connections
    // (a running till) read the restored pages from then on.
    sqlite3 *dst = store.handle();
    sqlite3_backup *b = sqlite3_backup_init(dst, "main", src->handle(), "main");
    if (!b) {
        setError(error, QString::fromUtf8(sqlite3_errmsg(dst)));
        return Result::Failed;
    }
    int rc;
    int waited = 0;
    // Step -1 copies all pages in one go. While another connection holds a lock, it retries every
    // 50 ms until busyTimeoutMs has elapsed; for example, 1000 ms allows 20 sleeps.
    while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (waited >= Store::busyTimeoutMs())
            break;
        sqlite3_sleep(50);
        waited += 50;
    }
    // finish runs on every path so the backup object is released. The reported error comes from
    // the step unless the step completed and only finish failed.
    const int finish = sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE || finish != SQLITE_OK) {
        setError(error, QString::fromUtf8(sqlite3_errstr(rc != SQLITE_DONE ? rc : finish)));
        return Result::Failed;
    }
    return Result::Done;
}

QString restoreMessage(Result r)
{
    return r == Result::Done ? QStringLiteral("数据库恢复成功！") : QStringLiteral("恢复出错，请重新尝试操作！");
}

QString restoreQuestion()
{
    return QStringLiteral("进行数据恢复之前，请先确定收银台已关闭！一个备份文件已包含所有数据，不必依次恢复每个备份文件。");
}

QList<std::pair<unsigned, QString>> clearBoxes()
{
    return {
        {Sales, QStringLiteral("清空销售数据")},        {Goods, QStringLiteral("清空商品数据")},
        {Classes, QStringLiteral("清空商品类别")},      {Members, QStringLiteral("清空会员数据")},
        {StockChanges, QStringLiteral("清空库存异动")}, {Discounts, QStringLiteral("清空折扣设置")},
    };
}

InitOutcome initialise(Store &store, const QString &programDir, unsigned clear, const QDate &today)
{
    InitOutcome out;
    out.backupFile = initBackupFile(programDir, today);
    // A clear value of 0 still takes the backup and then commits an empty transaction, leaving the
    // messages empty.
    if (!ensureBackupFolder(programDir, &out.error) || !store.backupTo(out.backupFile, &out.error)) {
        out.status = InitOutcome::BackupFailed;
        return out;
    }
    struct Step {
        unsigned flag;
        QStringList statements;
        QString message;
    };
    // The order of clearing and of the messages.
    const QList<Step> steps = {
        {Sales, {QStringLiteral("delete from order_detail"), QStringLiteral("delete from orderlist")},
         QStringLiteral("所有销售数据已清空")},
        {Goods, {QStringLiteral("delete from goods")}, QStringLiteral("所有商品数据已清空")},
        {Classes, {QStringLiteral("delete from class")}, QStringLiteral("所有商品类别已清空")},
        {Members, {QStringLiteral("delete from member")}, QStringLiteral("所有会员数据已清空")},
        {Discounts, {QStringLiteral("delete from discount")}, QStringLiteral("折扣设置信息已清空")},
        {StockChanges, {QStringLiteral("delete from goodschange")}, QStringLiteral("库存异动信息已清空")},
    };
    Transaction t(store);
    bool good = t.isActive();
    QStringList messages;
    for (const Step &s : steps) {
        // After the first failed statement, the remaining steps are skipped. Because of the &&
        // below, the later statements of the failing step do not run either.
        if (!good || !(clear & s.flag))
            continue;
        for (const QString &sql : s.statements)
            good = good && store.exec(sql);
        messages << s.message;
    }
    // On failure the collected messages are dropped and only the store's last error is returned,
    // so the caller never reports areas as cleared.
    if (!good || !t.commit()) {
        out.status = InitOutcome::Failed;
        out.error = store.lastError();
        return out;
    }
    out.messages = messages;
    return out;
}

QString initQuestion()
{
    return QStringLiteral("数据初始化将清空所选的数据（清空前会先备份数据库），此操作不能撤销。是否继续？");
}

QString initDoneText()
{
    return QStringLiteral("已按照要求完成数据初始化");
}

QString initBackupFailedText()
{
    return QStringLiteral("数据库备份失败，数据初始化已取消：");
}

}  // namespace Maintenance
