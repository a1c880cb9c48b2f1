#pragma once
// The spreadsheet export: the rows of a data set written as an old binary worksheet
// (.xls) with a head row of field labels. Text cells are GB18030, the code page the
// shop's spreadsheet programs read these files in.

#include <QString>
#include <QStringEncoder>
#include <QVariant>

class QIODevice;

namespace Excel {

// Record numbers of the worksheet stream.
enum Record : quint16 {
    BeginOfFile = 0x0809,
    Blank = 0x0201,
    Integer = 0x027E,  // encoded integer: value * 4 + 2
    Number = 0x0203,
    Label = 0x0204,
    EndOfFile = 0x000A,
};

// The kind of cell a field gives, from its declared type.
enum class CellKind { Whole, Float, Text };

// SMALLINT (and the other small integer types) give whole-number cells, FLOAT and the
// other real types floating-point cells; INTEGER (a 64-bit id such as goods_id), text,
// dates and anything undeclared give text cells.
CellKind cellKindOf(const QString &declaredType);

// Rows and columns are 16-bit in the records.
constexpr int MaxRows = 65536;
constexpr int MaxColumns = 65536;
// A text record's length field is 16-bit: 8 bytes of cell head, then the text.
constexpr int MaxTextBytes = 0xFFFF - 8;

// The GB18030 bytes of a text, cut at a character boundary to at most maxBytes.
QByteArray textBytes(QStringEncoder &encoder, const QString &text, int maxBytes = MaxTextBytes);

}  // namespace Excel

// What the export reads: fields in order, each with a label and a cell kind, and rows
// of values in the order the list shows them.
class ExportDataSet {
public:
    virtual ~ExportDataSet() = default;
    virtual int fieldCount() const = 0;
    virtual QString fieldLabel(int field) const = 0;
    virtual Excel::CellKind fieldKind(int field) const = 0;
    virtual int rowCount() const = 0;
    // The values of one row, in field order (null for NULL). False with error when the
    // row cannot be read.
    virtual bool readRow(int row, QVariantList *values, QString *error) = 0;
};

class TDS2Excel {
public:
    explicit TDS2Excel(ExportDataSet &data) : m_data(data) {}

    // Writes the whole data set to fileName, with a head row of the field labels when
    // writeHead is set. The file is written beside the target and renamed over it only
    // when complete, so a failed export leaves an existing file as it was. False with
    // errorString() when nothing was exported.
    bool Save2File(const QString &fileName, bool writeHead);
    QString errorString() const { return m_error; }

    // The refusal of a data set too large for the format.
    static QString tooManyRowsText(int rows);
    static QString tooManyFieldsText(int fields);

private:
    bool writeAll(QIODevice &out, bool writeHead);
    void cell(int row, int column, Excel::CellKind kind, const QVariant &value);
    void textCell(int row, int column, const QString &text);
    void record(quint16 number, const QByteArray &data);

    ExportDataSet &m_data;
    QStringEncoder m_encoder{"GB18030"};
    QByteArray m_buffer;
    QString m_error;
};
