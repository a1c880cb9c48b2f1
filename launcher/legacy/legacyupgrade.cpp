/*
 * Copies every table of a legacy Jet 4 file (dat.mdb in the program folder) into the store in one
 * transaction, then moves the file aside. LegacyUpgrader::run opens the file with JetFile before
 * touching anything, backs the store up, raises the cache through CopyPragmas and starts a
 * Transaction. Inside it, Copy empties the target tables, lets DeferredSchema drop their
 * non-unique indexes and triggers, and copies each legacy table: a Source finds its columns by
 * name and an Insert stages the rows in a temp table and moves them with one INSERT ... SELECT.
 * Any failure rolls the whole transaction back; duplicate member cards and user names are skipped
 * and reported through UpgradeResult::notice.
 */
#include "legacyupgrade.h"

#include "clock.h"
#include "jetreader.h"
#include "scramble.h"
#include "sqlite.h"
#include "store.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace legacy {

namespace {

// Folder under the program directory that receives both the store's backup and the renamed legacy
// file.
const QString BackupFolder = QStringLiteral("数据库备份");
// Milliseconds in a day, used to turn the fraction of a Jet date into a time of day.
constexpr qint64 DayMs = 86400000;

// The inserts of one table, bound by position. Rows are gathered in a connection-local
// table first and reach the store in one INSERT ... SELECT: with the store's triggers
// every statement keeps a statement journal, which the engine encrypts page by page, and
// one statement per row (or per batch of rows) made that most of the copy's time.
class Insert {
public:
    // sql: "insert into t (a,b) values (?,?)"; rows are buffered and written in batches.
    // extra: further select terms over the staged columns c0, c1, ... for columns named in
    // sql after those the tuple fills.
    Insert(Store &store, const char *sql, const char *extra = "") : m_db(store.handle())
    {
        // The statement is split at its last "values". For "insert into class
        // (class_name,add_rate) values (?,1)" head is "insert into class (class_name,add_rate) "
        // and tuple is "(?,1)", so m_columns is 1 and the batch is min(200, 999) = 200; with the
        // 16 member columns it is 999 / 16 = 62.
        const QByteArray text(sql);
        const qsizetype values = text.lastIndexOf("values");
        const QByteArray head = text.left(values);
        const QByteArray tuple = text.mid(values + 6).trimmed();
        m_columns = int(tuple.count('?'));
        // The engine allows 999 parameters and 500 rows in a VALUES list.
        m_batch = std::max(1, std::min(200, 999 / std::max(1, m_columns)));
        // columns and params become, for three parameters, "c0,c1,c2" and "(?,?,?)"; the staging
        // table has one untyped column per parameter.
        QByteArray columns, params;
        for (int c = 0; c < m_columns; ++c) {
            columns += (c ? ",c" : "c") + QByteArray::number(c);
            params += c ? ",?" : "(?";
        }
        params += ')';
        // The batch statement repeats the parameter tuple m_batch times, so one step writes a full
        // batch of buffered rows.
        QByteArray many = "insert into temp.legacy_rows values ";
        for (int i = 0; i < m_batch; ++i)
            many += (i ? "," : "") + params;
        // The tuple's parameters become the staged columns, its constants stay.
        QByteArray select = "select ";
        int c = 0;
        // Each '?' of the tuple becomes the next staged column and every other character is kept:
        // "(?,1)" gives "select c0,1", so m_move is "insert into class (class_name,add_rate)
        // select c0,1 from temp.legacy_rows order by rowid", which keeps the legacy scan order.
        for (char ch : tuple.mid(1, tuple.size() - 2))
            select += ch == '?' ? "c" + QByteArray::number(c++) : QByteArray(1, ch);
        select += extra;
        select += " from temp.legacy_rows order by rowid";
        const QByteArray create = "create temp table legacy_rows (" + columns + ")";
        // Every Insert uses the same temp table name, so only one may exist at a time; the
        // destructor drops it, and m_created keeps it from dropping a table this object did not
        // create.
        m_created = sqlite3_exec(m_db, create.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!m_created) {
            m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
            return;
        }
        // The single-row statement writes the leftover rows of a partial batch in finish().
        m_one = prepare("insert into temp.legacy_rows values " + params);
        m_many = m_batch > 1 ? prepare(many) : nullptr;
        m_move = prepare(head + select);
        // Row-major buffer for one batch: column c of buffered row r sits at r * m_columns + c.
        m_values.resize(size_t(m_batch * m_columns));
    }
    // Finalizing a null statement is a no-op in SQLite, so a constructor that stopped early is
    // cleaned up the same way.
    ~Insert()
    {
        sqlite3_finalize(m_one);
        sqlite3_finalize(m_many);
        sqlite3_finalize(m_move);
        if (m_created)
            sqlite3_exec(m_db, "drop table temp.legacy_rows", nullptr, nullptr, nullptr);
    }
    Insert(const Insert &) = delete;
    Insert &operator=(const Insert &) = delete;

    // All statements a run can use must have prepared; m_many is needed only when rows are
    // batched.
    bool isValid() const { return m_one && m_move && (m_batch == 1 || m_many); }
    QString error() const { return m_error; }

    // Values go into the current row's next slot; each row must get exactly m_columns of them
    // before run(), as put() does no bounds check.
    Insert &text(const QString &v) { return put(Value{Value::Text, 0, 0, v}); }
    Insert &integer(qint64 v) { return put(Value{Value::Int, v, 0, {}}); }
    Insert &real(double v) { return put(Value{Value::Real, 0, v, {}}); }
    // Ends a row; a full batch goes to the staging table.
    bool run()
    {
        m_column = 0;
        if (++m_rows < m_batch)
            return true;
        m_rows = 0;
        return step(m_many, m_batch);
    }
    // Writes the rows still buffered, then all of them into the store.
    bool finish()
    {
        for (int r = 0; r < m_rows; ++r) {
            for (int c = 0; c < m_columns; ++c)
                m_values[size_t(c)] = m_values[size_t(r * m_columns + c)];
            if (!step(m_one, 1))
                return false;
        }
        m_rows = 0;
        // No parameters are bound for the move; it copies the whole staging table into the store
        // in one statement.
        return step(m_move, 0);
    }

private:
    // kind decides which of i, d or s step() binds; the others are ignored.
    struct Value {
        enum Kind { Int, Real, Text } kind;
        qint64 i;
        double d;
        QString s;
    };

    // On failure the connection's message is kept and nullptr returned, which isValid() then
    // reports.
    sqlite3_stmt *prepare(const QByteArray &sql)
    {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
            m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
            sqlite3_finalize(stmt);
            return nullptr;
        }
        return stmt;
    }
    Insert &put(Value v)
    {
        m_values[size_t(m_rows * m_columns + m_column++)] = std::move(v);
        return *this;
    }
    // Binds the first rows * m_columns buffered values as parameters 1, 2, ... in buffer order,
    // runs the statement once and resets it for reuse. Text is bound as UTF-16 with a length in
    // bytes (two per QChar); SQLITE_TRANSIENT makes SQLite take its own copy.
    bool step(sqlite3_stmt *stmt, int rows)
    {
        for (int i = 0; i < rows * m_columns; ++i) {
            const Value &v = m_values[size_t(i)];
            switch (v.kind) {
            case Value::Int: sqlite3_bind_int64(stmt, i + 1, v.i); break;
            case Value::Real: sqlite3_bind_double(stmt, i + 1, v.d); break;
            case Value::Text:
                sqlite3_bind_text16(stmt, i + 1, v.s.utf16(), int(v.s.size() * 2), SQLITE_TRANSIENT);
                break;
            }
        }
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE) {
            m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
            return false;
        }
        return true;
    }

    sqlite3 *m_db;
    bool m_created = false;
    sqlite3_stmt *m_one = nullptr;
    sqlite3_stmt *m_many = nullptr;
    sqlite3_stmt *m_move = nullptr;
    int m_columns = 0;
    int m_batch = 1;
    // Rows buffered in the current batch, and the slot the next value of the current row takes.
    int m_rows = 0;
    int m_column = 0;
    std::vector<Value> m_values;
    QString m_error;
};

// A legacy table with the columns the copy reads, each found by name up front, so a file
// that lacks one is refused before anything is written.
struct Source {
    // The legacy table is owned here, so it lives exactly as long as the copy of that table.
    std::unique_ptr<JetTable> table;
    // Legacy column index for each requested name, in the order requested, so Copy's helpers take
    // a position in this list, not a table column index.
    QList<int> cols;
    qint64 row = 0;  // live rows read so far, for messages
};

// Looks the table up (the file supplies its own message when absent), then each column without
// regard to case; the first missing column stops the search with a message naming table and
// column.
bool openSource(JetFile &file, const QString &name, const QStringList &columns, Source *out, QString *error)
{
    out->table = file.table(name, error);
    if (!out->table)
        return false;
    for (const QString &c : columns) {
        const int i = out->table->column(c);
        if (i < 0) {
            *error = QStringLiteral("旧数据库表 %1 中没有字段 %2").arg(name, c);
            return false;
        }
        out->cols << i;
    }
    return true;
}

// Lowers only A to Z, so "Ab１" becomes "ab１"; full-width and other letters keep their case,
// matching the ASCII case rule the store's card numbers follow.
QString asciiLower(const QString &s)
{
    QString out = s;
    for (QChar &c : out)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(char16_t(c.unicode() + 32));
    return out;
}

// Shows at most 20 items joined by "、"; for 25 items the first 20 are followed by " 等共 25 个"
// giving the full count.
QString listed(const QStringList &items)
{
    constexpr int Shown = 20;
    QString out = items.mid(0, Shown).join(QStringLiteral("、"));
    if (items.size() > Shown)
        out += QStringLiteral(" 等共 %1 个").arg(items.size());
    return out;
}

// The stamp has whole seconds, so two names made in the same second differ by an added "_2", "_3"
// and so on, the first number whose file does not exist yet.
QString timestamped(const QString &dir, const QString &stem, const QString &suffix)
{
    const QString stamp = Clock::now().toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
    QString file = dir + stem + stamp + suffix;
    for (int n = 2; QFileInfo::exists(file); ++n)
        file = dir + stem + stamp + QStringLiteral("_%1").arg(n) + suffix;
    return file;
}

// The search indexes and the triggers of the tables the copy fills are set aside while
// it writes and made again from their own definitions afterwards, in the same transaction:
// one sorted pass per index instead of an index update and a trigger per row. Unique
// indexes stay, they keep the copy honest.
class DeferredSchema {
public:
    // Finds the triggers and the indexes not written as "create unique" on the four tables, drops
    // each one by its double-quoted name (inner quotes doubled) and keeps its SQL. Rows without
    // SQL, such as SQLite's own automatic indexes, are never touched. Because the drops run inside
    // the copy's transaction, a rollback brings them back.
    bool setAside(Store &store, QString *error)
    {
        bool ok = false;
        const auto rows = store.select(
            QStringLiteral("select type, name, sql from sqlite_master where sql is not null "
                           "and tbl_name in ('orderlist','order_detail','member','goodschange') "
                           "and (type='trigger' or (type='index' and sql not like 'create unique%')) "
                           "order by rowid"),
            {}, &ok);
        if (!ok) {
            *error = store.lastError();
            return false;
        }
        for (const QVariantList &row : rows.rows) {
            const QString name = row.at(1).toString();
            const QString drop = QStringLiteral("drop %1 \"%2\"")
                                     .arg(row.at(0).toString(), QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")));
            if (!store.exec(drop)) {
                *error = store.lastError();
                return false;
            }
            m_definitions << row.at(2).toString();
        }
        return true;
    }
    // Replays the kept definitions in the order they were read, after all rows are in, so the
    // triggers never fire for copied rows and each index is built once over the full table.
    bool restore(Store &store, QString *error)
    {
        for (const QString &sql : std::as_const(m_definitions)) {
            if (!store.exec(sql)) {
                *error = store.lastError();
                return false;
            }
        }
        return true;
    }

private:
    QStringList m_definitions;
};

// Temporary rows (the staging tables) in memory and a bigger page cache while the copy
// runs, so the transaction spills nothing to a file before it commits.
class CopyPragmas {
public:
    // Current values are read first so the destructor can put them back; a negative cache_size is
    // a size in KiB, here 64 MiB. Declared before the Transaction in run(), this object is
    // destroyed after it.
    explicit CopyPragmas(Store &store) : m_store(store)
    {
        bool ok = false;
        const QVariant cache = store.scalar(QStringLiteral("pragma cache_size"), {}, &ok);
        if (ok && cache.isValid())
            m_cache = cache.toLongLong();
        const QVariant temp = store.scalar(QStringLiteral("pragma temp_store"), {}, &ok);
        if (ok && temp.isValid())
            m_temp = temp.toLongLong();
        m_store.execScript(QStringLiteral("pragma cache_size=-65536; pragma temp_store=memory"));
    }
    ~CopyPragmas()
    {
        // Only a setting that was actually read is restored; a read value of 0 is still restored,
        // since the optional is set.
        if (m_cache)
            m_store.execScript(QStringLiteral("pragma cache_size=%1").arg(*m_cache));
        if (m_temp)
            m_store.execScript(QStringLiteral("pragma temp_store=%1").arg(*m_temp));
    }

private:
    Store &m_store;
    std::optional<qint64> m_cache;
    std::optional<qint64> m_temp;
};

// Runs the table copies in a fixed order against one open JetFile, reporting rows counted into the
// caller's UpgradeResult.
class Copy {
public:
    Copy(Store &store, JetFile &file, const LegacyUpgrader::Progress &progress, int intervalMs, UpgradeResult &result)
        : m_store(store), m_file(file), m_progress(progress), m_intervalMs(intervalMs), m_result(result)
    {
    }

    bool run();

    // Message of the first failure; an empty error after a table's rows ran out means its scan
    // ended normally.
    QString error;

private:
    // Value conversions of the copy: an empty text, number or flag reads as "", 0, no;
    // an empty date as the date-time 0 (1899-12-30 00:00:00).
    QString text(const Source &s, int i) const { return s.table->textValue(s.cols.at(i)); }
    double number(const Source &s, int i) const { return s.table->doubleValue(s.cols.at(i)); }
    qint64 whole(const Source &s, int i) const { return s.table->intValue(s.cols.at(i)); }
    // Yes reads as -1 and No as 0; users() and the copy of order flags treat any nonzero value as
    // yes.
    qint64 flag(const Source &s, int i) const { return s.table->boolValue(s.cols.at(i)) ? -1 : 0; }
    // Formats the stored day number with jetDateText. Outside Jet's range the error names the
    // table, the 1-based live row from s.row and the column, and the caller must stop.
    std::optional<QString> date(const Source &s, int i)
    {
        QString t;
        if (jetDateText(number(s, i), &t))
            return t;
        error = QStringLiteral("旧数据库表 %1 第 %2 行的字段 %3 不是有效日期")
                    .arg(s.table->name())
                    .arg(s.row)
                    .arg(s.table->columns().at(s.cols.at(i)).name);
        return std::nullopt;
    }

    bool open(Source &s, const QString &table, const QStringList &columns)
    {
        return openSource(m_file, table, columns, &s, &error);
    }
    // A normal end leaves the table's error empty, so error is cleared; a damaged page leaves its
    // message here.
    bool next(Source &s)
    {
        if (s.table->next()) {
            ++s.row;
            return true;
        }
        error = s.table->error();
        return false;
    }
    // After a row's values are read: a damaged memo shows up here.
    bool readOk(const Source &s)
    {
        error = s.table->error();
        return error.isEmpty();
    }
    bool insert(Insert &ins)
    {
        if (ins.run())
            return true;
        error = ins.error();
        return false;
    }
    // Every row counts toward imported, but only a row passed with shown true may report progress:
    // the first one at once, then at most one report per interval. With 200 ms, rows read within
    // 200 ms of the last report are only counted.
    void counted(bool shown)
    {
        ++m_result.imported;
        if (!shown || !m_progress)
            return;
        if (m_shownOnce && m_sinceShown.elapsed() < m_intervalMs)
            return;
        m_shownOnce = true;
        m_sinceShown.start();
        m_progress(progressText(m_result.imported));
    }
    bool finish(Insert &ins)
    {
        if (ins.finish())
            return true;
        error = ins.error();
        return false;
    }
    bool prepared(const Insert &ins)
    {
        if (!ins.isValid())
            error = ins.error();
        return ins.isValid();
    }

    bool classes();
    bool discounts();
    bool smsAccount();
    bool stockChanges();
    bool members();
    bool orders();
    bool orderLines();
    bool salespersons();
    bool users();
    bool settings();
    bool shop();
    bool goods();

    Store &m_store;
    JetFile &m_file;
    const LegacyUpgrader::Progress &m_progress;
    int m_intervalMs;
    UpgradeResult &m_result;
    QElapsedTimer m_sinceShown;
    bool m_shownOnce = false;
};

// The schema is set aside before the deletes, so the deleted rows do not run those triggers
// either.
bool Copy::run()
{
    DeferredSchema deferred;
    if (!deferred.setAside(m_store, &error))
        return false;
    // The legacy tables are the whole shop; these are emptied so that nothing of a store
    // already in use (lines of its orders above all) outlives the copy.
    for (const char *table : {"goods", "seller", "setting", "shop_info", "member", "orderlist", "sales", "dx", "class",
                              "discount", "goodschange", "order_detail"}) {
        if (!m_store.exec(QStringLiteral("delete from ") + QLatin1String(table))) {
            error = m_store.lastError();
            return false;
        }
    }
    // Goods before lines, so each line is linked to its goods by barcode as it is written.
    // The stock trigger is set aside meanwhile: the copied stock stays exactly as the
    // legacy store had it.
    if (!(classes() && discounts() && smsAccount() && stockChanges() && members() && orders() && goods()
          && orderLines() && salespersons() && users() && settings() && shop()))
        return false;
    // The definitions come back only when every table copied; on failure the rollback restores
    // them instead.
    if (!deferred.restore(m_store, &error))
        return false;
    // The sales count is rebuilt from the copied orders, counting only orders whose total_money is
    // above 0 (NULL as 0).
    if (!m_store.exec(QStringLiteral("update order_stats set sales_count="
                                     "(select count(*) from orderlist where ifnull(total_money, 0) > 0)"))) {
        error = m_store.lastError();
        return false;
    }
    return true;
}

// Each class gets add_rate 1 from the statement's constant, which the staging select keeps as it
// is.
bool Copy::classes()
{
    Source s;
    if (!open(s, QStringLiteral("class"), {QStringLiteral("class_name")}))
        return false;
    Insert ins(m_store, "insert into class (class_name,add_rate) values (?,1)");
    if (!prepared(ins))
        return false;
    while (next(s)) {
        ins.text(text(s, 0));
        if (!readOk(s) || !insert(ins))
            return false;
        counted(false);
    }
    return error.isEmpty() && finish(ins);
}

bool Copy::discounts()
{
    Source s;
    if (!open(s, QStringLiteral("discount"), {QStringLiteral("jifen"), QStringLiteral("discount_rate")}))
        return false;
    Insert ins(m_store, "insert into discount (jifen,discount_rate) values (?,?)");
    if (!prepared(ins))
        return false;
    while (next(s)) {
        ins.integer(whole(s, 0)).integer(whole(s, 1));
        if (!insert(ins))
            return false;
        counted(false);
    }
    return error.isEmpty() && finish(ins);
}

// dx rows are copied one for one, two text columns each.
bool Copy::smsAccount()
{
    Source s;
    if (!open(s, QStringLiteral("dx"), {QStringLiteral("user"), QStringLiteral("pass")}))
        return false;
    // The gateway account's password is kept as typed.
    Insert ins(m_store, "insert into dx (user,pass) values (?,?)");
    if (!prepared(ins))
        return false;
    while (next(s)) {
        ins.text(text(s, 0)).text(text(s, 1));
        if (!readOk(s) || !insert(ins))
            return false;
        counted(true);
    }
    return error.isEmpty() && finish(ins);
}

// change_date is checked and formatted before the row is buffered, so an invalid date stops the
// copy with no partial row in the batch.
bool Copy::stockChanges()
{
    Source s;
    if (!open(s, QStringLiteral("goodschange"),
              {QStringLiteral("barcode"), QStringLiteral("amount"), QStringLiteral("reason"),
               QStringLiteral("change_date"), QStringLiteral("remark")}))
        return false;
    Insert ins(m_store, "insert into goodschange (barcode,amount,reason,change_date,remark) values (?,?,?,?,?)");
    if (!prepared(ins))
        return false;
    while (next(s)) {
        const auto when = date(s, 3);
        if (!when)
            return false;
        ins.text(text(s, 0)).real(number(s, 1)).text(text(s, 2)).text(*when).text(text(s, 4));
        if (!readOk(s) || !insert(ins))
            return false;
        counted(true);
    }
    return error.isEmpty() && finish(ins);
}

// The first member with a card number is kept; a later one with the same key is left out and
// listed as card plus name, an empty card shown as "（空卡号）". Apostrophes in names become U+2019
// before both the list and the insert.
bool Copy::members()
{
    Source s;
    if (!open(s, QStringLiteral("member"),
              {QStringLiteral("card_id"), QStringLiteral("addup"), QStringLiteral("buy_times"),
               QStringLiteral("exchange"), QStringLiteral("status"), QStringLiteral("fromdate"),
               QStringLiteral("enddate"), QStringLiteral("discount"), QStringLiteral("name"), QStringLiteral("tel"),
               QStringLiteral("birthday"), QStringLiteral("lunar"), QStringLiteral("addr"), QStringLiteral("email"),
               QStringLiteral("mtype"), QStringLiteral("remark")}))
        return false;
    Insert ins(m_store, "insert into member (card_id,addup,buy_times,exchange,status,fromdate,enddate,discount,name,"
                        "tel,birthday,lunar,addr,email,mtype,remark) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    if (!prepared(ins))
        return false;
    // Card numbers are unique in the store without regard to (ASCII) letter case.
    QSet<QString> cards;
    while (next(s)) {
        const QString card = text(s, 0);
        QString name = text(s, 8);
        name.replace(QLatin1Char('\''), QChar(0x2019));
        if (!readOk(s))
            return false;
        const QString key = asciiLower(card);
        if (cards.contains(key)) {
            m_result.skippedCards << (card.isEmpty() ? QStringLiteral("（空卡号）") : card)
                                         + QStringLiteral("（%1）").arg(name);
            continue;
        }
        cards.insert(key);
        const auto from = date(s, 5);
        // When fromdate is invalid, enddate is not read and until stays empty too, so the error
        // set for fromdate is the one returned.
        const auto until = from ? date(s, 6) : std::nullopt;
        if (!until)
            return false;
        ins.text(card)
            .real(number(s, 1))
            .integer(whole(s, 2))
            .integer(whole(s, 3))
            .integer(flag(s, 4))
            .text(*from)
            .text(*until)
            .integer(whole(s, 7))
            .text(name)
            .text(text(s, 9))
            .text(text(s, 10))
            .integer(flag(s, 11))
            .text(text(s, 12))
            .text(text(s, 13))
            .text(text(s, 14))
            .text(text(s, 15));
        if (!readOk(s) || !insert(ins))
            return false;
        counted(true);
    }
    return error.isEmpty() && finish(ins);
}

// Rows with a NULL or non-numeric order_id are skipped without a message. The dedup key is, for
// each copied column, a 32-bit length (-1 for NULL) and then its raw bytes, so NULL differs from
// empty and "ab","c" differs from "a","bc".
bool Copy::orders()
{
    Source s;
    if (!open(s, QStringLiteral("orderlist"),
              {QStringLiteral("order_id"), QStringLiteral("card_id"), QStringLiteral("total_cost"),
               QStringLiteral("total_money"), QStringLiteral("seller"), QStringLiteral("date"),
               QStringLiteral("Sales_id")}))
        return false;
    Insert ins(m_store, "insert into orderlist (order_id,card_id,total_cost,total_money,seller,order_date,sales_id) "
                        "values (?,?,?,?,?,?,?)");
    if (!prepared(ins))
        return false;
    // Exact duplicates once: the whole row, byte for byte, NULL apart from empty.
    QSet<QByteArray> seen;
    seen.reserve(int(s.table->rowCountHint()));
    QByteArray key;
    while (next(s)) {
        const QString id = text(s, 0);
        if (s.table->isNull(s.cols.at(0)) || !isNumericOrderId(id))
            continue;
        key.clear();
        for (int c : s.cols) {
            const QByteArray raw = s.table->rawValue(c);
            const qint32 len = s.table->isNull(c) ? -1 : qint32(raw.size());
            key.append(reinterpret_cast<const char *>(&len), sizeof len).append(raw);
        }
        if (seen.contains(key))
            continue;
        seen.insert(key);
        const auto when = date(s, 5);
        if (!when)
            return false;
        ins.text(id)
            .text(text(s, 1))
            .real(number(s, 2))
            .real(number(s, 3))
            .text(text(s, 4))
            .text(*when)
            .integer(whole(s, 6));
        if (!readOk(s) || !insert(ins))
            return false;
        counted(true);
    }
    return error.isEmpty() && finish(ins);
}

// The statement names five columns but has four parameters; the extra term makes the move "select
// c0,c1,c2,c3,(select goods_id from goods where goods.barcode=c1 ...)", giving each line the
// lowest goods_id with its barcode, or NULL when none matches.
bool Copy::orderLines()
{
    Source s;
    if (!open(s, QStringLiteral("order_detail"),
              {QStringLiteral("order_id"), QStringLiteral("barcode"), QStringLiteral("amount"),
               QStringLiteral("subtotal")}))
        return false;
    Insert ins(m_store, "insert into order_detail (order_id,barcode,amount,subtotal,goods_id) values (?,?,?,?)",
               ",(select goods_id from goods where goods.barcode=c1 order by goods_id limit 1)");
    if (!prepared(ins))
        return false;
    while (next(s)) {
        ins.text(text(s, 0)).text(text(s, 1)).real(number(s, 2)).real(number(s, 3));
        if (!readOk(s) || !insert(ins))
            return false;
        counted(true);
    }
    return error.isEmpty() && finish(ins);
}

// Salespersons are neither counted nor reported in the progress.
bool Copy::salespersons()
{
    Source s;
    if (!open(s, QStringLiteral("sales"),
              {QStringLiteral("sales_id"), QStringLiteral("sales_No"), QStringLiteral("sales_name"),
               QStringLiteral("amount"), QStringLiteral("remark")}))
        return false;
    // sales_id is kept, so the copied orders still point at their salesperson.
    Insert ins(m_store, "insert into sales (sales_id,sales_no,sales_name,amount,remark) values (?,?,?,?,?)");
    if (!prepared(ins))
        return false;
    while (next(s)) {
        ins.integer(whole(s, 0)).text(text(s, 1)).text(text(s, 2)).real(number(s, 3)).text(text(s, 4));
        if (!readOk(s) || !insert(ins))
            return false;
    }
    return error.isEmpty() && finish(ins);
}

// Names repeat only when exactly equal, case included; the first is kept and later ones listed, an
// empty name shown as "（空用户名）". admin is 2 for an administrator, else 1 for a shopkeeper, else 0,
// and logintimes starts at 0.
bool Copy::users()
{
    Source s;
    if (!open(s, QStringLiteral("seller"),
              {QStringLiteral("seller"), QStringLiteral("pass"), QStringLiteral("shopkeeper"),
               QStringLiteral("admin")}))
        return false;
    Insert ins(m_store, "insert into seller (seller,pass,admin,logintimes) values (?,?,?,0)");
    if (!prepared(ins))
        return false;
    QSet<QString> names;
    while (next(s)) {
        const QString name = text(s, 0);
        const QString pass = text(s, 1);
        if (!readOk(s))
            return false;
        if (names.contains(name)) {
            m_result.skippedUsers << (name.isEmpty() ? QStringLiteral("（空用户名）") : name);
            continue;
        }
        names.insert(name);
        const int admin = flag(s, 3) ? 2 : flag(s, 2) ? 1 : 0;
        // The legacy store kept passwords as typed; ours compares scrambled forms.
        ins.text(name).text(ShowStr(pass)).integer(admin);
        if (!insert(ins))
            return false;
        counted(true);
    }
    return error.isEmpty() && finish(ins);
}

// Settings rows are copied as found, without counting or progress.
bool Copy::settings()
{
    Source s;
    if (!open(s, QStringLiteral("setting"),
              {QStringLiteral("backup_every"), QStringLiteral("autorun"), QStringLiteral("discount_policy"),
               QStringLiteral("low_warning"), QStringLiteral("backup_times"), QStringLiteral("setupdate"),
               QStringLiteral("add_rate"), QStringLiteral("zeromsg")}))
        return false;
    Insert ins(m_store, "insert into setting (backup_every,autorun,discount_policy,low_warning,backup_times,"
                        "setupdate,add_rate,zeromsg) values (?,?,?,?,?,?,?,?)");
    if (!prepared(ins))
        return false;
    while (next(s)) {
        ins.integer(whole(s, 0))
            .integer(flag(s, 1))
            .integer(flag(s, 2))
            .integer(whole(s, 3))
            .integer(whole(s, 4))
            .text(text(s, 5))
            .integer(whole(s, 6))
            .integer(flag(s, 7));
        if (!readOk(s) || !insert(ins))
            return false;
    }
    return error.isEmpty() && finish(ins);
}

// viewpsw goes through ShowStr like the user passwords before it is stored.
bool Copy::shop()
{
    Source s;
    if (!open(s, QStringLiteral("shop_info"),
              {QStringLiteral("shop_name"), QStringLiteral("tel"), QStringLiteral("addr"),
               QStringLiteral("print_title"), QStringLiteral("welcome_str"), QStringLiteral("discount"),
               QStringLiteral("fax"), QStringLiteral("needpsw"), QStringLiteral("viewpsw")}))
        return false;
    Insert ins(m_store, "insert into shop_info (shop_name,tel,addr,print_title,welcome_str,discount,fax,needpsw,"
                        "viewpsw) values (?,?,?,?,?,?,?,?,?)");
    if (!prepared(ins))
        return false;
    while (next(s)) {
        ins.text(text(s, 0))
            .text(text(s, 1))
            .text(text(s, 2))
            .text(text(s, 3))
            .text(text(s, 4))
            .integer(whole(s, 5))
            .text(text(s, 6))
            .integer(flag(s, 7))
            .text(ShowStr(text(s, 8)));
        if (!readOk(s) || !insert(ins))
            return false;
    }
    return error.isEmpty() && finish(ins);
}

// The legacy size column is written to guige; the copied amount and sold stay as read because the
// stock trigger is set aside.
bool Copy::goods()
{
    Source s;
    if (!open(s, QStringLiteral("goods"),
              {QStringLiteral("barcode"), QStringLiteral("name"), QStringLiteral("costprice"),
               QStringLiteral("price"), QStringLiteral("price2"), QStringLiteral("amount"), QStringLiteral("sold"),
               QStringLiteral("class_name"), QStringLiteral("goods_no"), QStringLiteral("in_date"),
               QStringLiteral("size"), QStringLiteral("remark"), QStringLiteral("ifdis"), QStringLiteral("ifaddup"),
               QStringLiteral("hide")}))
        return false;
    Insert ins(m_store, "insert into goods (barcode,name,costprice,price,price2,amount,sold,class_name,goods_no,"
                        "in_date,guige,remark,ifdis,ifaddup,hide) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    if (!prepared(ins))
        return false;
    while (next(s)) {
        const auto in = date(s, 9);
        if (!in)
            return false;
        ins.text(text(s, 0))
            .text(text(s, 1))
            .real(number(s, 2))
            .real(number(s, 3))
            .real(number(s, 4))
            .real(number(s, 5))
            .real(number(s, 6))
            .text(text(s, 7))
            .text(text(s, 8))
            .text(*in)
            .text(text(s, 10))
            .text(text(s, 11))
            .integer(flag(s, 12))
            .integer(flag(s, 13))
            .integer(flag(s, 14));
        if (!readOk(s) || !insert(ins))
            return false;
        counted(true);
    }
    return error.isEmpty() && finish(ins);
}

} // namespace

QString progressText(qint64 count)
{
    return QStringLiteral("已导入数据：%1条").arg(count);
}

QString finishedText()
{
    return QStringLiteral("已完成数据库升级");
}

// Empty when nothing was skipped; otherwise the finished text and one line per kind of skipped
// entry.
QString UpgradeResult::notice() const
{
    QStringList parts;
    if (!skippedCards.isEmpty())
        parts << QStringLiteral("以下会员卡号重复，只导入了第一张：%1").arg(listed(skippedCards));
    if (!skippedUsers.isEmpty())
        parts << QStringLiteral("以下用户名重复，只导入了第一个：%1").arg(listed(skippedUsers));
    if (parts.isEmpty())
        return {};
    return finishedText() + QStringLiteral("。\n") + parts.join(QLatin1Char('\n'));
}

// Accepts surrounding spaces, one leading sign, digits and at most one point, with at least one
// digit: " 12.5 " and "-.5" pass, while "", "+", "." and "1.2.3" fail.
bool isNumericOrderId(const QString &id)
{
    const QString t = id.trimmed();
    int i = 0;
    if (i < t.size() && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
        ++i;
    int digits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
        else if (c == QLatin1Char('.') && !point)
            point = true;
        else
            return false;
    }
    return digits > 0;
}

bool jetDateText(double days, QString *text)
{
    // Jet's range: 100-01-01 to 9999-12-31 23:59:59.
    if (!std::isfinite(days) || days < -657434.0 || days >= 2958466.0)
        return false;
    // The whole part counts days from 1899-12-30 (negative before it), the fraction is the
    // time of day whatever the sign.
    qint64 day = qint64(std::trunc(days));
    // The fraction is rounded to whole milliseconds; one that rounds up to a full day carries into
    // the next day at 00:00:00.
    qint64 ms = std::llround(std::fabs(days - double(day)) * double(DayMs));
    if (ms >= DayMs) {
        ms -= DayMs;
        ++day;
    }
    const QDate d = QDate(1899, 12, 30).addDays(day);
    const int sec = int(ms / 1000);
    QString t = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), sec / 3600,
                                  sec / 60 % 60, sec % 60);
    // Milliseconds are written only when nonzero, as in "… 18:00:00.500".
    if (ms % 1000)
        t += QString::asprintf(".%03d", int(ms % 1000));
    *text = t;
    return true;
}

// The trailing slash lets run() build file and folder paths by plain concatenation.
LegacyUpgrader::LegacyUpgrader(Store &store, const QString &programDir) : m_store(store), m_dir(programDir)
{
    if (!m_dir.endsWith(QLatin1Char('/')))
        m_dir += QLatin1Char('/');
}

UpgradeResult LegacyUpgrader::run()
{
    UpgradeResult result;
    const QString legacyFile = m_dir + QStringLiteral("dat.mdb");
    const QString backupDir = m_dir + BackupFolder + QLatin1Char('/');

    // Read what can be checked before the store is touched.
    auto file = JetFile::open(legacyFile, &result.error);
    // A missing or unreadable legacy file ends here with its message, before any folder, backup or
    // write.
    if (!file)
        return result;

    if (!QDir().mkpath(backupDir)) {
        result.error = QStringLiteral("无法建立文件夹 %1").arg(QDir::toNativeSeparators(backupDir));
        return result;
    }
    result.storeBackup = timestamped(backupDir, QStringLiteral("升级前_"), QStringLiteral(".nBAK"));
    QString why;
    if (!m_store.backupTo(result.storeBackup, &why)) {
        result.error = QStringLiteral("升级前备份数据库失败：%1").arg(why);
        // A failed backup clears the path, so the result never points at an incomplete file.
        result.storeBackup.clear();
        return result;
    }

    CopyPragmas pragmas(m_store);
    Transaction transaction(m_store);
    if (!transaction.isActive()) {
        result.error = m_store.lastError();
        return result;
    }
    Copy copy(m_store, *file, m_progress, m_intervalMs, result);
    // On failure everything is rolled back, so the skipped lists, which describe rows never kept,
    // are cleared too.
    if (!copy.run()) {
        transaction.rollback();
        result.error = copy.error;
        result.skippedCards.clear();
        result.skippedUsers.clear();
        return result;
    }
    // The legacy file is closed, so it is no longer held open when it is renamed.
    file.reset();

    // Out of the way before the commit: a store holding the copy must never meet the old
    // file again, or the next start would copy it over every sale made since.
    const QString moved = timestamped(backupDir, QStringLiteral("dat_"), QStringLiteral(".mdb"));
    if (!QFile::rename(legacyFile, moved)) {
        transaction.rollback();
        result.error = QStringLiteral("无法把 dat.mdb 移到 %1，数据库没有升级。请检查文件夹的权限后重新启动。")
                           .arg(QDir::toNativeSeparators(backupDir));
        return result;
    }
    if (!transaction.commit()) {
        result.error = m_store.lastError();
        // After a failed commit the old file is put back so the next start copies it again; if
        // that rename fails, the message says where the file is.
        if (!QFile::rename(moved, legacyFile))
            result.error += QStringLiteral("\n旧数据库文件已在 %1，请把它移回 dat.mdb 后重新启动。")
                                .arg(QDir::toNativeSeparators(moved));
        return result;
    }
    result.movedLegacyFile = moved;
    result.ok = true;
    if (m_progress)
        m_progress(finishedText());
    return result;
}

// On success message receives the notice, which is empty when nothing was skipped; on failure it
// receives the error.
bool upgradeLegacyStore(Store &store, const QString &programDir, const std::function<void(const QString &)> &progress,
                        QString *message)
{
    LegacyUpgrader upgrader(store, programDir);
    upgrader.setProgress(progress);
    const UpgradeResult r = upgrader.run();
    if (message)
        *message = r.ok ? r.notice() : r.error;
    return r.ok;
}

} // namespace legacy
