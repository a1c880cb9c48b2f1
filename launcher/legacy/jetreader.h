#pragma once
// Reads the tables of a legacy Jet 4 file (dat.mdb) row by row, with exact values.
//
// libmdb opens the file, decodes its pages and reads the catalog and the column
// definitions. Rows are walked here from the data pages' own offset tables: libmdb 1.0
// takes the deleted flag for the moved flag and the other way round, so it brings back
// rows Access deleted and loses rows Access moved to another page. Values are taken
// from the row bytes (doubles bit for bit, dates as Jet's day numbers), never from
// libmdb's text forms.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

struct S_MdbTableDef;

namespace legacy {

struct JetHandle;  // libmdb's handle, kept out of this header

class JetFile;

// Jet column types, as the file stores them.
enum class JetType {
    Bool = 0x01,
    Byte = 0x02,
    Int = 0x03,
    Long = 0x04,
    Money = 0x05,
    Float = 0x06,
    Double = 0x07,
    DateTime = 0x08,
    Binary = 0x09,
    Text = 0x0a,
    Ole = 0x0b,
    Memo = 0x0c,
};

struct JetColumn {
    QString name;
    int type = 0;        // JetType
    int size = 0;        // bytes in the row (fixed columns)
    bool fixed = false;
    int fixedOffset = 0; // after the row's column count
    int varIndex = 0;    // slot in the row's variable-offset table
    int nullBit = 0;     // bit in the row's null mask (the value itself for Yes/No)
};

class JetTable {
public:
    ~JetTable();
    JetTable(const JetTable &) = delete;
    JetTable &operator=(const JetTable &) = delete;

    QString name() const { return m_name; }
    const QList<JetColumn> &columns() const { return m_columns; }
    // Column index by name without regard to case (as Jet matches names); -1 when absent.
    int column(const QString &name) const;
    // Rows the table definition counts (live rows); a hint, not a promise.
    qint64 rowCountHint() const { return m_rowHint; }

    // Moves to the next live row in scan order: data pages in the order of the table's
    // page map, rows in the order of each page's offset table. Deleted rows are skipped,
    // moved rows are read where they went. False at the end, or on a damaged page
    // (then error() says what and where).
    bool next();
    QString error() const { return m_error; }

    // Values of the current row. A NULL column is null for every kind; Yes/No is never null.
    bool isNull(int col) const;
    bool boolValue(int col) const;
    // Byte, Integer, Long Integer: the whole number; floating and money columns: rounded.
    bool isInteger(int col) const;
    qint64 intValue(int col) const;
    // Every numeric, date and Yes/No column as a double, exactly as stored (Money / 10000).
    double doubleValue(int col) const;
    // Text and Memo: the text; other columns: empty.
    QString textValue(int col) const;
    // Raw bytes of the field (for exact comparison of whole rows); memos are not followed.
    QByteArray rawValue(int col) const;

private:
    friend class JetFile;
    JetTable(JetFile &file, S_MdbTableDef *table);
    bool loadPageList();
    bool readPage(quint32 page, unsigned char *into);
    bool crackRow(const unsigned char *page, int start, int end);
    bool locateRow(const unsigned char *page, int row, int *start, int *end) const;
    QString readMemo(const unsigned char *field, int len) const;
    void fail(const QString &what) const;

    struct Field {
        int start = 0;
        int len = 0;
        bool null = true;
    };

    JetFile &m_file;
    S_MdbTableDef *m_table = nullptr;
    QString m_name;
    QList<JetColumn> m_columns;
    qint64 m_rowHint = 0;
    bool m_hasVarColumns = false;

    std::vector<quint32> m_pages;
    size_t m_pageIndex = 0;
    int m_rowOnPage = 0;
    int m_rowsOnPage = 0;
    bool m_pageLoaded = false;
    std::vector<unsigned char> m_page;      // current data page
    std::vector<unsigned char> m_moved;     // page of a moved row's data
    const unsigned char *m_rowPage = nullptr;
    std::vector<Field> m_fields;
    mutable QString m_error;
};

class JetFile {
public:
    // Opens a Jet 4 file read-only. Files that are not Jet 4 databases, too short, or with
    // an unreadable catalog are refused with a message.
    static std::unique_ptr<JetFile> open(const QString &path, QString *error);
    ~JetFile();
    JetFile(const JetFile &) = delete;
    JetFile &operator=(const JetFile &) = delete;

    QStringList tableNames() const;
    // A user table by name without regard to case; nullptr and a message when absent.
    std::unique_ptr<JetTable> table(const QString &name, QString *error);

    quint32 pageCount() const { return m_pageCount; }
    int pageSize() const { return PageSize; }
    static constexpr int PageSize = 4096;

private:
    friend class JetTable;
    JetFile();
    // Reads a page into the buffer (PageSize bytes), decoded; false past the end.
    bool readPage(quint32 page, unsigned char *into);

    std::unique_ptr<JetHandle> m_handle;
    quint32 m_pageCount = 0;
};

// Text of a Jet 4 text or memo value: UTF-16LE, or the compressed form that starts with
// FF FE and switches between one-byte and two-byte runs at each zero byte.
QString decodeJetText(const unsigned char *data, int len);

} // namespace legacy
