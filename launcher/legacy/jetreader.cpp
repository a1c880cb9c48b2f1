/*
 * Reads the user tables of a Jet 4 database file row by row. JetFile::open checks the file header
 * itself, then hands the file to mdbtools for the catalog and table definitions. JetTable copies
 * the column layout from that definition but walks the data pages on its own: loadPageList turns
 * the usage map into a page list, next() steps through the rows on those pages and follows
 * moved-row pointers, and crackRow notes where each column's bytes lie. The value getters decode
 * those bytes on demand from the current page buffer, so a value must be read before the next call
 * to next(). The first failure is kept as the table's error, and from then on next() returns
 * false.
 */
#include "jetreader.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstring>
#include <mdbtools.h>

namespace legacy {

// Owns the libmdb handle and closes it when destroyed, so an early return from JetFile::open
// releases whatever mdb_open had set up.
struct JetHandle {
    MdbHandle *mdb = nullptr;
    ~JetHandle()
    {
        if (mdb)
            mdb_close(mdb);
    }
};

namespace {

constexpr int PageSize = JetFile::PageSize;
// Data page: type 0x01, owning table definition at 4, row count at 12, offsets after it.
constexpr unsigned char DataPage = 0x01;
// Page type byte of a page holding one stretch of a table's usage bitmap (map type 1).
constexpr unsigned char UsageMapPage = 0x05;
// The row count sits at byte 12 and is followed by one 2-byte entry per row, so entry n is at 14 +
// 2n.
constexpr int RowCountOffset = 12;
// The top bits of a row entry are flags and the low 13 bits are the row's offset, so an offset can
// be at most 8191.
constexpr quint16 DeletedRow = 0x8000;
constexpr quint16 MovedRow = 0x4000;
constexpr quint16 OffsetMask = 0x1fff;
// A moved row may move again; a chain longer than this is a damaged file.
constexpr int MaxMoves = 8;
constexpr int MemoHeader = 12;

// Little-endian readers built from single bytes, so they give the same result on any host; u24
// reads the 3-byte page numbers used in row pointers.
quint16 u16(const unsigned char *p)
{
    return quint16(p[0] | (p[1] << 8));
}

quint32 u24(const unsigned char *p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16);
}

quint32 u32(const unsigned char *p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

// memcpy removes any alignment requirement on p; the bytes are taken in the host's byte order.
template <typename T>
T read(const unsigned char *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Byte width of a fixed column. Bool takes no space because its value is its bit in the null mask;
// any type not listed keeps the size from its definition.
int fixedSize(int type, int declared)
{
    switch (JetType(type)) {
    case JetType::Bool: return 0;
    case JetType::Byte: return 1;
    case JetType::Int: return 2;
    case JetType::Long: return 4;
    case JetType::Money: return 8;
    case JetType::Float: return 4;
    case JetType::Double: return 8;
    case JetType::DateTime: return 8;
    default: return declared;
    }
}

} // namespace

// Jet 4 text is UTF-16. A leading FF FE marks the compressed form, in which each byte is one
// character and a zero byte switches between one-byte and two-byte mode. For example, FF FE 41 00
// 3A 4E gives 'A', then the zero switches modes and 3A 4E gives U+4E3A.
QString decodeJetText(const unsigned char *data, int len)
{
    if (len >= 2 && data[0] == 0xff && data[1] == 0xfe) {
        QString out;
        // Every character takes at least one byte, so len characters is always enough room.
        out.reserve(len);
        bool compressed = true;
        int i = 2;
        while (i < len) {
            if (data[i] == 0) {
                compressed = !compressed;
                ++i;
                continue;
            }
            if (compressed) {
                out.append(QChar(char16_t(data[i])));
                ++i;
            } else {
                // A lone last byte in two-byte mode cannot form a character and is dropped.
                if (i + 1 >= len)
                    break;
                out.append(QChar(char16_t(data[i] | (data[i + 1] << 8))));
                i += 2;
            }
        }
        return out;
    }
    // Uncompressed text is read as len/2 UTF-16 units, so an odd final byte is ignored.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(data), len / 2);
}

// ---- JetFile ----

std::unique_ptr<JetFile> JetFile::open(const QString &path, QString *error)
{
    // error is optional; when it is null, messages go into a local string and are discarded.
    QString dummy;
    QString &err = error ? *error : dummy;
    const QString damaged = QStringLiteral("旧数据库文件 %1 已损坏或不是 Access 数据库").arg(QFileInfo(path).fileName());

    // libmdb trusts the header it reads; check the parts it relies on before handing it the file.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        err = QStringLiteral("无法打开旧数据库文件 %1：%2").arg(path, f.errorString());
        return nullptr;
    }
    const qint64 size = f.size();
    const QByteArray head = f.read(PageSize);
    f.close();
    // The file must be at least three pages long, a whole number of pages, start with a zero byte
    // and carry the 15-byte signature at offset 4. A file two and a half pages long is rejected
    // here, before libmdb ever reads it.
    if (size < 3 * PageSize || size % PageSize != 0 || head.size() != PageSize || head.at(0) != 0
        || head.mid(4, 15) != QByteArray("Standard Jet DB")) {
        err = damaged;
        return nullptr;
    }
    // The version word at 0x14 must be Jet 4; any other version gets its own message rather than
    // the one for a damaged file.
    const quint32 version = u32(reinterpret_cast<const unsigned char *>(head.constData()) + 0x14);
    if (version != MDB_VER_JET4) {
        err = QStringLiteral("旧数据库文件不是 Access 2000/2003 格式（Jet 4），无法升级");
        return nullptr;
    }

    std::unique_ptr<JetFile> file(new JetFile);
    // The page count taken from the file size bounds every later page read, both here and in the
    // tables.
    file->m_pageCount = quint32(size / PageSize);
    // The reference lets mdb_open store its result straight into the handle, so if reading the
    // catalog fails, destroying file also closes mdb.
    MdbHandle *&mdb = file->m_handle->mdb;
    mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!mdb || !mdb_read_catalog(mdb, MDB_TABLE)) {
        err = damaged;
        return nullptr;
    }
    return file;
}

JetFile::JetFile() : m_handle(std::make_unique<JetHandle>()) {}

JetFile::~JetFile() = default;

// Page 0 (the header) and any page past the end are refused. libmdb reads into its own alternate
// buffer, and the page is copied out of it so the caller's buffer holds it after later reads.
bool JetFile::readPage(quint32 page, unsigned char *into)
{
    if (page == 0 || page >= m_pageCount)
        return false;
    if (mdb_read_alt_pg(m_handle->mdb, page) != PageSize)
        return false;
    std::memcpy(into, m_handle->mdb->alt_pg_buf, PageSize);
    return true;
}

// Lists only catalog entries that are tables and that mdb_is_user_table accepts; system tables are
// left out.
QStringList JetFile::tableNames() const
{
    QStringList out;
    for (unsigned i = 0; i < m_handle->mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(m_handle->mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
            out << QString::fromUtf8(entry->object_name);
    }
    return out;
}

// Names match case-insensitively and the first match wins. A definition page outside the file ends
// the search and is reported like a missing table.
std::unique_ptr<JetTable> JetFile::table(const QString &name, QString *error)
{
    for (unsigned i = 0; i < m_handle->mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(m_handle->mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry)
            || QString::fromUtf8(entry->object_name).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (entry->table_pg == 0 || entry->table_pg >= m_pageCount)
            break;
        // If reading the columns fails, the definition is freed here. On success ownership passes
        // to the JetTable, whose destructor frees it.
        MdbTableDef *def = mdb_read_table(entry);
        if (!def || !mdb_read_columns(def)) {
            if (def)
                mdb_free_tabledef(def);
            if (error)
                *error = QStringLiteral("旧数据库表 %1 的定义已损坏").arg(name);
            return nullptr;
        }
        std::unique_ptr<JetTable> table(new JetTable(*this, def));
        // The page list is built before the table is returned, so next() can start at once. On
        // failure the table's own error is passed on and its destructor frees the definition.
        if (!table->loadPageList()) {
            if (error)
                *error = table->error();
            return nullptr;
        }
        return table;
    }
    if (error)
        *error = QStringLiteral("旧数据库中没有表 %1").arg(name);
    return nullptr;
}

// ---- JetTable ----

JetTable::JetTable(JetFile &file, S_MdbTableDef *table)
    : m_file(file), m_table(table), m_page(PageSize), m_moved(PageSize)
{
    // The per-column layout is copied out of libmdb once, so crackRow reads plain fields for every
    // row. nullBit is the column's bit index in the row's null mask.
    m_name = QString::fromUtf8(table->name);
    m_rowHint = table->num_rows;
    m_hasVarColumns = table->num_var_cols > 0;
    for (unsigned i = 0; i < table->num_cols; ++i) {
        const auto *c = static_cast<const MdbColumn *>(g_ptr_array_index(table->columns, i));
        JetColumn col;
        col.name = QString::fromUtf8(c->name);
        col.type = c->col_type;
        col.fixed = c->is_fixed;
        col.size = fixedSize(c->col_type, c->col_size);
        col.fixedOffset = c->fixed_offset;
        col.varIndex = int(c->var_col_num);
        col.nullBit = c->row_col_num;
        m_columns.append(col);
    }
    // One Field per column, refilled by crackRow for each row.
    m_fields.resize(size_t(m_columns.size()));
}

JetTable::~JetTable()
{
    if (m_table)
        mdb_free_tabledef(m_table);
}

// Case-insensitive; returns the first matching index, or -1 if there is none.
int JetTable::column(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Only the first failure is kept, so the message names the original damage and not what followed
// from it. The method is const because the const getters call it.
void JetTable::fail(const QString &what) const
{
    if (m_error.isEmpty())
        m_error = QStringLiteral("旧数据库表 %1 已损坏：%2").arg(m_name, what);
}

bool JetTable::readPage(quint32 page, unsigned char *into)
{
    if (m_file.readPage(page, into))
        return true;
    fail(QStringLiteral("无法读取第 %1 页").arg(page));
    return false;
}

// The table's page map: either a bitmap in the map itself (type 0: first page, then one
// bit per page) or a list of map pages, each a bitmap over its own stretch of the file.
bool JetTable::loadPageList()
{
    // map[0] is the map type and the rest is its body, as copied by libmdb.
    const auto *map = m_table->usage_map;
    const size_t size = m_table->map_sz;
    if (!map || size < 1) {
        fail(QStringLiteral("没有页面映射"));
        return false;
    }
    const quint32 total = m_file.pageCount();
    // Page 0 and pages past the end are dropped quietly instead of failing the table.
    auto add = [&](quint64 page) {
        if (page > 0 && page < total)
            m_pages.push_back(quint32(page));
    };
    // Type 0: a 4-byte first page, then bit n of the bytes from offset 5 marks page first+n. For
    // example, first = 100 with map[5] = 0x05 gives pages 100 and 102.
    if (map[0] == 0) {
        if (size < 5) {
            fail(QStringLiteral("页面映射不完整"));
            return false;
        }
        const quint32 first = u32(map + 1);
        for (size_t bit = 0; bit < (size - 5) * 8; ++bit)
            if (map[5 + bit / 8] & (1u << (bit % 8)))
                add(quint64(first) + bit);
    } else if (map[0] == 1) {
        // Type 1: each 4-byte entry names a map page whose bitmap starts at byte 4 and covers
        // (PageSize-4)*8 pages. Entry k covers the pages from k*perPage onward, and a zero entry
        // means that stretch has no pages.
        const quint64 perPage = quint64(PageSize - 4) * 8;
        std::vector<unsigned char> buf(PageSize);
        for (size_t k = 0; 1 + 4 * k + 4 <= size; ++k) {
            const quint32 mapPage = u32(map + 1 + 4 * k);
            if (mapPage == 0)
                continue;
            if (!readPage(mapPage, buf.data()))
                return false;
            if (buf[0] != UsageMapPage) {
                fail(QStringLiteral("第 %1 页不是页面映射").arg(mapPage));
                return false;
            }
            for (quint64 bit = 0; bit < perPage; ++bit)
                if (buf[4 + bit / 8] & (1u << (bit % 8)))
                    add(k * perPage + bit);
        }
    } else {
        fail(QStringLiteral("未知的页面映射类型 %1").arg(map[0]));
        return false;
    }
    return true;
}

// Rows fill a page from its end backwards, so row n ends where row n-1 starts, and row 0 ends at
// PageSize. For example, entries 3000 and 2500 give row 1 the bytes [2500, 3000). Flags are masked
// off. A valid row starts after the offset table, is not empty and stays inside the page.
bool JetTable::locateRow(const unsigned char *page, int row, int *start, int *end) const
{
    const int count = u16(page + RowCountOffset);
    if (row < 0 || row >= count)
        return false;
    const int tableEnd = RowCountOffset + 2 + 2 * count;
    *start = u16(page + RowCountOffset + 2 + 2 * row) & OffsetMask;
    *end = row == 0 ? PageSize : (u16(page + RowCountOffset + 2 * row) & OffsetMask);
    return *start >= tableEnd && *start < *end && *end <= PageSize;
}

bool JetTable::next()
{
    if (!m_error.isEmpty())
        return false;
    // The page of the table definition; byte 4 of a data page must hold it for the page to belong
    // to this table.
    const quint32 owner = quint32(m_table->entry->table_pg);
    for (;;) {
        // Moves to the next listed page once the current one is used up. A page that fails the
        // owner check leaves m_rowsOnPage at 0, so the loop goes straight on to the following
        // page.
        if (!m_pageLoaded || m_rowOnPage >= m_rowsOnPage) {
            if (m_pageIndex >= m_pages.size())
                return false;
            const quint32 pageNo = m_pages[m_pageIndex++];
            if (!readPage(pageNo, m_page.data()))
                return false;
            m_pageLoaded = true;
            m_rowOnPage = 0;
            m_rowsOnPage = 0;
            // The map may name pages the table no longer owns; they are not its rows.
            if (m_page[0] != DataPage || u32(m_page.data() + 4) != owner)
                continue;
            m_rowsOnPage = u16(m_page.data() + RowCountOffset);
            // The offset table for this many rows must fit in the page, otherwise locating rows
            // would read past it.
            if (RowCountOffset + 2 + 2 * m_rowsOnPage > PageSize) {
                fail(QStringLiteral("第 %1 页的行数 %2 不可能").arg(pageNo).arg(m_rowsOnPage));
                return false;
            }
        }
        const int row = m_rowOnPage++;
        const quint16 entry = u16(m_page.data() + RowCountOffset + 2 + 2 * row);
        // Deleted entries are skipped. This includes the targets of moved rows, which are reached
        // only through their pointers.
        if (entry & DeletedRow)
            continue;
        int start = 0;
        int end = 0;
        if (!locateRow(m_page.data(), row, &start, &end)) {
            // m_pageIndex has already moved past the current page, so the page being read is the
            // entry before it.
            fail(QStringLiteral("第 %1 页第 %2 行的位置不对").arg(m_pages[m_pageIndex - 1]).arg(row));
            return false;
        }
        const unsigned char *page = m_page.data();
        // A moved row leaves a pointer behind (row number, 3-byte page number); its data
        // lies on the other page, marked deleted there so a scan does not meet it twice.
        bool moved = entry & MovedRow;
        // Each hop reads into m_moved, replacing the page of the previous hop. The 4-byte pointer
        // is a row byte followed by a 3-byte page number, and hops are capped at MaxMoves.
        for (int hops = 0; moved; ++hops) {
            if (hops >= MaxMoves || end - start < 4) {
                fail(QStringLiteral("移动过的行指向无效位置"));
                return false;
            }
            const int targetRow = page[start];
            const quint32 targetPage = u24(page + start + 1);
            if (!readPage(targetPage, m_moved.data()))
                return false;
            page = m_moved.data();
            // The target must be a data page of the same table with a valid row there; anything
            // else fails the table.
            if (page[0] != DataPage || u32(page + 4) != owner || !locateRow(page, targetRow, &start, &end)) {
                fail(QStringLiteral("移动过的行指向第 %1 页第 %2 行，那里没有它").arg(targetPage).arg(targetRow));
                return false;
            }
            // If the target entry is itself marked moved, the loop takes another hop.
            moved = u16(page + RowCountOffset + 2 + 2 * targetRow) & MovedRow;
        }
        if (!crackRow(page, start, end))
            return false;
        // The getters read from here: either m_page or m_moved, whichever holds the row's data.
        m_rowPage = page;
        return true;
    }
}

// A Jet 4 row: column count (2 bytes), the fixed columns, the variable columns, then from
// the end backwards: the null mask, the count of variable columns, their offsets (2 bytes
// each, the last one marking where the variable data ends).
bool JetTable::crackRow(const unsigned char *page, int start, int end)
{
    const unsigned char *row = page + start;
    const int len = end - start;
    if (len < 2) {
        fail(QStringLiteral("行太短"));
        return false;
    }
    const int rowCols = u16(row);
    // One mask bit per column, rounded up: 10 columns give 2 bytes.
    const int maskSize = (rowCols + 7) / 8;
    if (2 + maskSize > len) {
        fail(QStringLiteral("行的列数 %1 不可能").arg(rowCols));
        return false;
    }
    const unsigned char *mask = row + len - maskSize;

    int varCols = 0;
    // Without variable columns, fixed data may run right up to the null mask.
    int varTable = len - maskSize;  // where the offset table would begin
    int fixedEnd = len - maskSize;
    std::vector<int> offsets;
    if (m_hasVarColumns) {
        if (len - maskSize - 2 < 2) {
            fail(QStringLiteral("行太短"));
            return false;
        }
        // Worked example with len 40, maskSize 1 and varCols 2: the count is at bytes 37–38, the
        // offsets are read backwards from 35, 33 and 31, and varTable = 40-1-2-6 = 31.
        varCols = u16(row + len - maskSize - 2);
        varTable = len - maskSize - 2 - 2 * (varCols + 1);
        if (varCols > rowCols || varTable < 2) {
            fail(QStringLiteral("行的变长列数 %1 不可能").arg(varCols));
            return false;
        }
        offsets.resize(size_t(varCols + 1));
        int previous = 2;
        for (int i = 0; i <= varCols; ++i) {
            const int off = u16(row + len - maskSize - 4 - 2 * i);
            // Offsets may not decrease, start at or after 2 and reach past the offset table. This
            // keeps offsets[i]..offsets[i+1] a valid span for variable column i.
            if (off < previous || off > varTable) {
                fail(QStringLiteral("变长列的位置不对"));
                return false;
            }
            offsets[size_t(i)] = off;
            previous = off;
        }
        // The first variable offset is where the fixed data stops.
        fixedEnd = offsets[0];
    }

    const int rowFixed = rowCols - varCols;
    int fixedSeen = 0;
    for (int i = 0; i < m_columns.size(); ++i) {
        const JetColumn &c = m_columns.at(i);
        Field &f = m_fields[size_t(i)];
        // A set bit means the value is present. A bit index beyond this row's mask counts as null,
        // as in rows written with fewer columns.
        const bool bitSet = c.nullBit >= 0 && c.nullBit / 8 < maskSize && (mask[c.nullBit / 8] & (1 << (c.nullBit % 8)));
        f.null = !bitSet;
        f.start = start;
        f.len = 0;
        if (c.type == int(JetType::Bool))
            continue;  // the bit is the value
        if (c.fixed) {
            // Rows written before a column was added hold fewer fixed columns.
            if (fixedSeen++ >= rowFixed) {
                f.null = true;
                continue;
            }
            // Fixed offsets count from just after the 2-byte column count.
            const int at = 2 + c.fixedOffset;
            if (at + c.size > fixedEnd) {
                fail(QStringLiteral("定长列 %1 超出了行").arg(c.name));
                return false;
            }
            f.start = start + at;
            f.len = c.size;
        } else if (c.varIndex < varCols) {
            f.start = start + offsets[size_t(c.varIndex)];
            f.len = offsets[size_t(c.varIndex) + 1] - offsets[size_t(c.varIndex)];
        } else {
            f.null = true;
        }
    }
    return true;
}

// A Bool is never null; its null flag only carries the value false.
bool JetTable::isNull(int col) const
{
    const JetColumn &c = m_columns.at(col);
    return c.type != int(JetType::Bool) && m_fields[size_t(col)].null;
}

bool JetTable::boolValue(int col) const
{
    const JetColumn &c = m_columns.at(col);
    if (c.type == int(JetType::Bool))
        return !m_fields[size_t(col)].null;
    // A non-Bool column counts as true when it is present and numerically nonzero.
    return !isNull(col) && doubleValue(col) != 0;
}

bool JetTable::isInteger(int col) const
{
    switch (JetType(m_columns.at(col).type)) {
    case JetType::Bool:
    case JetType::Byte:
    case JetType::Int:
    case JetType::Long:
        return true;
    default:
        return false;
    }
}

// Byte is unsigned, while Int and Long are signed. Text is parsed and rounded, so " 12.6 " gives
// 13, and text that cannot be parsed gives 0. Other types go through doubleValue; a result that is
// not finite or is 9.2e18 or more in magnitude gives 0, which keeps llround inside the qint64
// range.
qint64 JetTable::intValue(int col) const
{
    if (isNull(col))
        return 0;
    const Field &f = m_fields[size_t(col)];
    const unsigned char *p = m_rowPage + f.start;
    switch (JetType(m_columns.at(col).type)) {
    case JetType::Bool: return boolValue(col) ? 1 : 0;
    case JetType::Byte: return p[0];
    case JetType::Int: return read<qint16>(p);
    case JetType::Long: return read<qint32>(p);
    case JetType::Text:
    case JetType::Memo: return qint64(std::llround(textValue(col).trimmed().toDouble()));
    default: {
        const double d = doubleValue(col);
        return std::isfinite(d) && std::fabs(d) < 9.2e18 ? qint64(std::llround(d)) : 0;
    }
    }
}

double JetTable::doubleValue(int col) const
{
    if (isNull(col))
        return 0;
    const Field &f = m_fields[size_t(col)];
    const unsigned char *p = m_rowPage + f.start;
    switch (JetType(m_columns.at(col).type)) {
    case JetType::Bool: return boolValue(col) ? 1 : 0;
    case JetType::Byte:
    case JetType::Int:
    case JetType::Long: return double(intValue(col));
    // Money is a fixed-point integer scaled by 10000, so a stored 123450 reads as 12.345.
    case JetType::Money: return double(read<qint64>(p)) / 10000.0;
    case JetType::Float: return double(read<float>(p));
    case JetType::Double:
    // A DateTime is returned as the stored double, with no conversion to a calendar date.
    case JetType::DateTime: return read<double>(p);
    case JetType::Text:
    case JetType::Memo: return textValue(col).trimmed().toDouble();
    default: return 0;
    }
}

QString JetTable::textValue(int col) const
{
    if (isNull(col))
        return {};
    const Field &f = m_fields[size_t(col)];
    const unsigned char *p = m_rowPage + f.start;
    switch (JetType(m_columns.at(col).type)) {
    case JetType::Text: return decodeJetText(p, f.len);
    case JetType::Memo: return readMemo(p, f.len);
    case JetType::Bool: return boolValue(col) ? QStringLiteral("1") : QStringLiteral("0");
    case JetType::Byte:
    case JetType::Int:
    case JetType::Long: return QString::number(intValue(col));
    case JetType::Money:
    case JetType::Float:
    // 17 significant digits let a double read back unchanged, so 0.1 prints as
    // 0.10000000000000001.
    case JetType::Double: return QString::number(doubleValue(col), 'g', 17);
    default: return {};
    }
}

// Returns the bytes as stored, copied out of the page: '1' or '0' for a Bool, an empty array for a
// null value of any other type.
QByteArray JetTable::rawValue(int col) const
{
    const Field &f = m_fields[size_t(col)];
    if (m_columns.at(col).type == int(JetType::Bool))
        return QByteArray(1, f.null ? '0' : '1');
    if (f.null)
        return {};
    return QByteArray(reinterpret_cast<const char *>(m_rowPage + f.start), f.len);
}

// A memo field: its length (24 bits) and kind (the fourth byte), the row holding the text
// (row number, 3-byte page number), 4 unused bytes; short texts follow in the row itself.
QString JetTable::readMemo(const unsigned char *field, int len) const
{
    if (len < MemoHeader) {
        fail(QStringLiteral("备注字段太短"));
        return {};
    }
    const quint32 length = u24(field);
    const unsigned char kind = field[3];
    // With bit 0x80 set, the text follows the 12-byte header inline and its length must fit in the
    // field.
    if (kind & 0x80) {
        if (int(length) > len - MemoHeader) {
            fail(QStringLiteral("备注字段的长度不对"));
            return {};
        }
        return decodeJetText(field + MemoHeader, int(length));
    }
    QByteArray data;
    data.reserve(int(length));
    std::vector<unsigned char> page(PageSize);
    int row = field[4];
    quint32 pageNo = u24(field + 5);
    // With bit 0x40 set, the text is a single row elsewhere. Otherwise it is a chain of rows, each
    // starting with a 4-byte pointer to the next row.
    const bool chain = !(kind & 0x40);
    // Each page of a chain holds at least a byte, so a longer walk is a loop.
    for (quint32 steps = 0; quint32(data.size()) < length; ++steps) {
        int start = 0;
        int end = 0;
        // The step limit of the page count stops a chain that loops. Memo pages are read through
        // the file directly, without the table's owner check.
        if (steps > m_file.pageCount() || !m_file.readPage(pageNo, page.data()) || page[0] != DataPage
            || !locateRow(page.data(), row, &start, &end)) {
            fail(QStringLiteral("备注内容所在的第 %1 页无法读取").arg(pageNo));
            return {};
        }
        if (chain) {
            if (end - start < 4) {
                fail(QStringLiteral("备注内容链断了"));
                return {};
            }
            row = page[start];
            pageNo = u24(page.data() + start + 1);
            start += 4;
        }
        // Only the bytes still needed are taken, so any padding after the text in the last row is
        // ignored.
        const int take = int(std::min<quint32>(quint32(end - start), length - quint32(data.size())));
        data.append(reinterpret_cast<const char *>(page.data() + start), take);
        if (!chain)
            break;
        // A zero page number ends the chain; ending before the declared length fails the table.
        if (pageNo == 0 && quint32(data.size()) < length) {
            fail(QStringLiteral("备注内容不完整"));
            return {};
        }
    }
    // A single-row memo must supply the whole declared length on its own.
    if (quint32(data.size()) != length) {
        fail(QStringLiteral("备注内容不完整"));
        return {};
    }
    return decodeJetText(reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()));
}

} // namespace legacy
