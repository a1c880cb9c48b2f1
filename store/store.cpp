/*
 * Wraps one SQLite connection. Store opens or creates the keyed file, runs statements and keeps
 * the last error text. Query prepares one statement, binds named values and steps through its
 * rows, and Transaction holds an immediate write transaction that rolls back unless committed.
 * Each Query copies its errors into the owning Store, so exec, scalar, select and Transaction all
 * report failures through lastError. bindValue and columnValue fix the stored forms of flags,
 * dates and Money, and backups are written to a side file that replaces the target only on
 * success.
 */
#include "store.h"

#include "money.h"
#include "scramble.h"
#include "sqlite.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString engineError(sqlite3 *db)
{
    if (!db)
        return QStringLiteral("out of memory");
    // Still locked by another program after the busy timeout: the cashier can act on
    // this, not on the engine's English.
    const int code = sqlite3_errcode(db) & 0xff;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return Store::busyText();
    return QString::fromUtf8(sqlite3_errmsg(db));
}

QString normalizedName(const QString &name)
{
    // One leading ':' is stripped so that "id" and ":id" key the same entry in the parameter map.
    return name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
}

int bindValue(sqlite3_stmt *stmt, int index, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(stmt, index);
    // Money is tested before the switch; otherwise it would reach the default branch and bind as
    // text. It binds as a double, so 12345 units bind 1.2345.
    if (v.userType() == qMetaTypeId<Money>())
        return sqlite3_bind_double(stmt, index, v.value<Money>().toDouble());
    switch (v.typeId()) {
    case QMetaType::Bool:
        // The store's yes/no flags are -1 and 0.
        return sqlite3_bind_int(stmt, index, v.toBool() ? -1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return sqlite3_bind_int64(stmt, index, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, index, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        // SQLITE_TRANSIENT makes the engine copy the bytes, which is needed because b is destroyed
        // when this branch returns.
        return sqlite3_bind_blob(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QDate: {
        // A date is stored as datetime text at midnight, in the same shape as the datetime branch.
        const QByteArray t = (v.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00")).toUtf8();
        return sqlite3_bind_text(stmt, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        QString s = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Milliseconds are added only when non-zero, so whole-second times keep the 19-character
        // form.
        if (dt.time().msec() != 0)
            s += dt.toString(QStringLiteral(".zzz"));
        const QByteArray t = s.toUtf8();
        return sqlite3_bind_text(stmt, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray t = v.toString().toUtf8();
        return sqlite3_bind_text(stmt, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    }
}

QVariant columnValue(sqlite3_stmt *stmt, int i)
{
    // The value's stored type, not the column's declared type, picks the variant: SQL NULL becomes
    // an invalid QVariant.
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                                          sqlite3_column_bytes(stmt, i)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, i)),
                                   sqlite3_column_bytes(stmt, i)));
    default:
        return QVariant();
    }
}

// Binds every parameter the statement names; a parameter without a value is an error
// rather than a silent NULL.
bool bindAll(sqlite3_stmt *stmt, const QVariantMap &params, QString *error)
{
    const int n = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= n; ++i) {
        const char *raw = sqlite3_bind_parameter_name(stmt, i);
        // Positional "?" parameters have no name and are refused, because values are looked up
        // only by name.
        if (!raw) {
            *error = QStringLiteral("unnamed parameter %1 in statement").arg(i);
            return false;
        }
        // raw + 1 skips the prefix character to match the keys that normalizedName stores; the
        // full name is tried second.
        const QString name = QString::fromUtf8(raw + 1);
        auto it = params.constFind(name);
        if (it == params.constEnd())
            it = params.constFind(QString::fromUtf8(raw));
        if (it == params.constEnd()) {
            *error = QStringLiteral("no value for parameter %1").arg(QString::fromUtf8(raw));
            return false;
        }
        if (bindValue(stmt, i, it.value()) != SQLITE_OK) {
            *error = engineError(sqlite3_db_handle(stmt));
            return false;
        }
    }
    return true;
}

bool applyKey(sqlite3 *db, const QByteArray &key)
{
    if (key.isEmpty())
        return true;
    return sqlite3_key(db, key.constData(), int(key.size())) == SQLITE_OK;
}

} // namespace

// The first case-insensitive match wins, so a name repeated by a join resolves to its earliest
// column.
int Rows::column(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Rows::value(int row, const QString &name) const
{
    const int c = column(name);
    // An unknown column or an out-of-range row gives an invalid QVariant.
    if (c < 0 || row < 0 || row >= rows.size())
        return {};
    return rows.at(row).at(c);
}

Store::~Store()
{
    if (m_db)
        sqlite3_close_v2(m_db);
}

std::unique_ptr<Store> Store::openWithKey(const QString &dbFile, const QByteArray &key, QString *error,
                                          bool mustExist)
{
    // When no error pointer is given, err refers to a local, so the body can assign it
    // unconditionally.
    QString dummy;
    QString &err = error ? *error : dummy;
    // The file is checked first so that open never creates an empty file where a store was
    // expected; SQLITE_OPEN_CREATE is added only when mustExist is false.
    if (mustExist && !QFileInfo(dbFile).isFile()) {
        err = QStringLiteral("数据库文件不存在");
        return nullptr;
    }
    std::unique_ptr<Store> s(new Store);
    s->m_file = dbFile;
    const int flags = SQLITE_OPEN_READWRITE | (mustExist ? 0 : SQLITE_OPEN_CREATE);
    if (sqlite3_open_v2(QFile::encodeName(dbFile).constData(), &s->m_db, flags, nullptr) != SQLITE_OK) {
        // Even on failure m_db may hold a handle carrying the message; s's destructor closes it on
        // return.
        err = engineError(s->m_db);
        return nullptr;
    }
    // The key goes in before anything else touches the file.
    if (!applyKey(s->m_db, key)) {
        err = engineError(s->m_db);
        return nullptr;
    }
    s->setBusyTimeout(busyTimeoutMs());
    sqlite3_extended_result_codes(s->m_db, 0);
    // One read proves the key (a wrong key reads as "file is encrypted or is not a database").
    bool ok = false;
    // Query copies a failed read's engine message into the Store, so lastError() below holds it.
    s->scalar(QStringLiteral("select count(*) from sqlite_master"), {}, &ok);
    if (!ok) {
        err = s->lastError();
        return nullptr;
    }
    return s;
}

std::unique_ptr<Store> Store::open(const QString &dbFile, QString *error)
{
    return openWithKey(dbFile, storeKey(), error, true);
}

std::unique_ptr<Store> Store::openFolder(const QString &folder, QString *error)
{
    return open(QDir(folder).filePath(defaultFileName()), error);
}

std::unique_ptr<Store> Store::create(const QString &dbFile, QString *error)
{
    QString dummy;
    QString &err = error ? *error : dummy;
    // An existing file is refused so that a store is never given a fresh schema over its data.
    if (QFileInfo::exists(dbFile)) {
        err = QStringLiteral("%1 already exists").arg(dbFile);
        return nullptr;
    }
    auto s = openWithKey(dbFile, storeKey(), error, false);
    if (!s)
        return nullptr;
    Transaction t(*s);
    // The schema runs inside one immediate transaction. On failure the Store is destroyed first,
    // closing its connection, and then the half-made file is deleted.
    if (!t.isActive() || !s->execScript(storeSchemaSql()) || !t.commit()) {
        err = s->lastError();
        s.reset();
        QFile::remove(dbFile);
        return nullptr;
    }
    return s;
}

bool Store::exec(const QString &sql, const QVariantMap &params)
{
    Query q(*this, sql);
    q.bind(params);
    // No rows are fetched beyond the first step, so a row-returning statement also succeeds here.
    return q.exec();
}

bool Store::execScript(const QString &sql)
{
    char *msg = nullptr;
    // sqlite3_exec runs every statement of the script in order and stops at the first failure; its
    // message is preferred and is freed with sqlite3_free.
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
        m_lastError = msg ? QString::fromUtf8(msg) : engineError(m_db);
        sqlite3_free(msg);
        return false;
    }
    return true;
}

QVariant Store::scalar(const QString &sql, const QVariantMap &params, bool *ok)
{
    Query q(*this, sql);
    q.bind(params);
    const bool good = q.exec();
    if (ok)
        *ok = good;
    if (good && q.next())
        return q.value(0);
    // An empty result and a failure both return an invalid QVariant; only ok tells them apart.
    return {};
}

Rows Store::select(const QString &sql, const QVariantMap &params, bool *ok)
{
    Rows r;
    Query q(*this, sql);
    q.bind(params);
    const bool good = q.exec();
    if (ok)
        *ok = good;
    if (!good)
        return r;
    for (int i = 0; i < q.columnCount(); ++i) {
        r.columns << q.columnName(i);
        r.declaredTypes << q.declaredType(i);
    }
    while (q.next()) {
        QVariantList row;
        row.reserve(r.columns.size());
        for (int i = 0; i < r.columns.size(); ++i)
            row << q.value(i);
        r.rows << row;
    }
    // An error partway through keeps the rows read so far in r but sets ok to false.
    if (!q.lastError().isEmpty() && ok)
        *ok = false;
    return r;
}

void Store::setBusyTimeout(int ms)
{
    sqlite3_busy_timeout(m_db, ms);
}

QString Store::busyText()
{
    return QStringLiteral("数据库正忙，请稍后再试");
}

qint64 Store::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int Store::changes() const
{
    return sqlite3_changes(m_db);
}

bool Store::inTransaction() const
{
    // Autocommit is off while any transaction is open on this connection, whether Transaction or
    // plain SQL began it.
    return sqlite3_get_autocommit(m_db) == 0;
}

bool Store::checkTables(const QStringList &tables)
{
    for (const QString &t : tables) {
        // Table names come from the program, never from typed text.
        Query q(*this, QStringLiteral("select * from \"%1\" limit 1").arg(t));
        if (!q.exec())
            return false;
    }
    return true;
}

QStringList Store::quickCheck()
{
    QStringList out;
    bool ok = false;
    // Each result row is one line of the report, and a healthy store gives a single "ok"; a failed
    // run returns only the error text.
    const Rows r = select(QStringLiteral("pragma quick_check"), {}, &ok);
    if (!ok)
        return {lastError()};
    for (const auto &row : r.rows)
        out << row.value(0).toString();
    return out;
}

QStringList Store::integrityCheck()
{
    QStringList out;
    bool ok = false;
    const Rows r = select(QStringLiteral("pragma integrity_check"), {}, &ok);
    if (!ok)
        return {lastError()};
    for (const auto &row : r.rows)
        out << row.value(0).toString();
    return out;
}

bool Store::backupTo(const QString &targetFile, QString *error)
{
    QString dummy;
    QString &err = error ? *error : dummy;
    // The copy goes to targetFile.part so that an existing target survives until a complete copy
    // exists; the copy gets the same key as this store.
    const QString temp = targetFile + QStringLiteral(".part");
    QFile::remove(temp);
    sqlite3 *dst = nullptr;
    bool good = false;
    if (sqlite3_open_v2(QFile::encodeName(temp).constData(), &dst,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK
        && applyKey(dst, storeKey())) {
        sqlite3_backup *b = sqlite3_backup_init(dst, "main", m_db, "main");
        if (b) {
            int rc;
            // Whole copy in one step: one read lock, one consistent snapshot. Busy means
            // another program is committing; wait for it like any statement would.
            int waited = 0;
            // A step count of -1 copies every page in one call; busy or locked results retry every
            // 50 ms, at most busyTimeoutMs()/50 times.
            while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                if (waited >= busyTimeoutMs())
                    break;
                sqlite3_sleep(50);
                waited += 50;
            }
            sqlite3_backup_finish(b);
            // Only SQLITE_DONE counts as success, so giving up on a busy store leaves good false.
            good = rc == SQLITE_DONE;
        }
        if (!good)
            err = engineError(dst);
    } else {
        err = engineError(dst);
    }
    sqlite3_close_v2(dst);
    if (good) {
        // QFile::rename does not overwrite, so the old target is removed first; between these two
        // calls no target file exists.
        QFile::remove(targetFile);
        good = QFile::rename(temp, targetFile);
        if (!good)
            err = QStringLiteral("cannot write %1").arg(targetFile);
    }
    if (!good)
        QFile::remove(temp);
    return good;
}

// ---- Query ----

Query::Query(Store &store, const QString &sql) : m_store(store)
{
    const QByteArray text = sql.toUtf8();
    const char *tail = nullptr;
    // Only the first statement of sql is prepared. On failure m_stmt stays null, so exec and next
    // return false and the column getters return nothing, and the message is also copied to the
    // Store.
    if (sqlite3_prepare_v2(store.m_db, text.constData(), int(text.size()), &m_stmt, &tail) != SQLITE_OK) {
        m_error = engineError(store.m_db);
        m_store.m_lastError = m_error;
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

Query::~Query()
{
    sqlite3_finalize(m_stmt);
}

Query &Query::bind(const QString &name, const QVariant &value)
{
    m_params.insert(normalizedName(name), value);
    return *this;
}

Query &Query::bind(const QVariantMap &params)
{
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        m_params.insert(normalizedName(it.key()), it.value());
    return *this;
}

bool Query::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_hasRow = true;
        return true;
    }
    m_hasRow = false;
    // An error resets the statement so the same Query can run again; SQLITE_DONE leaves it as it
    // is.
    if (rc != SQLITE_DONE) {
        m_error = engineError(m_store.m_db);
        m_store.m_lastError = m_error;
        sqlite3_reset(m_stmt);
    }
    return false;
}

bool Query::exec()
{
    if (!m_stmt)
        return false;
    // Resetting and clearing the bindings lets one Query run again with its current parameter map.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_error.clear();
    m_pending = false;
    if (!bindAll(m_stmt, m_params, &m_error)) {
        m_store.m_lastError = m_error;
        return false;
    }
    // exec steps once and buffers the first row through m_pending: with two rows, next() returns
    // row 1 without stepping, then steps to row 2, then steps to DONE and returns false.
    const bool row = step();
    if (!m_error.isEmpty())
        return false;
    m_pending = row;
    return true;
}

bool Query::next()
{
    if (!m_stmt)
        return false;
    if (m_pending) {
        m_pending = false;
        return true;
    }
    if (!m_hasRow)
        return false;
    return step();
}

int Query::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString Query::columnName(int i) const
{
    return m_stmt ? QString::fromUtf8(sqlite3_column_name(m_stmt, i)) : QString();
}

int Query::column(const QString &name) const
{
    const int n = columnCount();
    for (int i = 0; i < n; ++i)
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString Query::declaredType(int i) const
{
    if (!m_stmt || i < 0 || i >= columnCount())
        return {};
    // Expressions and calculated columns have no declared type; the null pointer gives an empty
    // string.
    return QString::fromUtf8(sqlite3_column_decltype(m_stmt, i));
}

QVariant Query::value(int i) const
{
    if (!m_stmt || !m_hasRow || i < 0 || i >= columnCount())
        return {};
    return columnValue(m_stmt, i);
}

QVariant Query::value(const QString &name) const
{
    return value(column(name));
}

// ---- Transaction ----

Transaction::Transaction(Store &store) : m_store(store)
{
    // BEGIN IMMEDIATE takes the write lock at once, so a busy store fails here, after the busy
    // timeout, rather than at the first write.
    m_active = store.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

Transaction::~Transaction()
{
    if (m_active)
        rollback();
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    if (!m_store.exec(QStringLiteral("COMMIT"))) {
        // The COMMIT message is saved because the rollback's own exec would overwrite lastError.
        const QString why = m_store.lastError();
        rollback();
        m_store.setLastError(why);
        return false;
    }
    m_active = false;
    return true;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    // m_active is cleared first so the destructor never retries a rollback.
    m_active = false;
    const QString keep = m_store.lastError();
    // ROLLBACK is sent only while a transaction is still open, because the engine may already have
    // ended it; lastError is then restored so callers see the original cause.
    if (m_store.inTransaction())
        m_store.exec(QStringLiteral("ROLLBACK"));
    m_store.setLastError(keep);
}
