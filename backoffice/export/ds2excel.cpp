#include "ds2excel.h"

#include <QSaveFile>
#include <QtEndian>
#include <cmath>

namespace Excel {

CellKind cellKindOf(const QString &declaredType)
{
    // The base type name, without a size such as "(20)".
    QString base = declaredType.section(QLatin1Char('('), 0, 0).trimmed().toUpper();
    static const QStringList whole{QStringLiteral("SMALLINT"), QStringLiteral("TINYINT"), QStringLiteral("MEDIUMINT"),
                                   QStringLiteral("INT"), QStringLiteral("INT2"), QStringLiteral("INT4"),
                                   QStringLiteral("WORD")};
    static const QStringList real{QStringLiteral("FLOAT"),   QStringLiteral("REAL"),     QStringLiteral("DOUBLE"),
                                  QStringLiteral("DOUBLE PRECISION"), QStringLiteral("NUMERIC"), QStringLiteral("DECIMAL"),
                                  QStringLiteral("MONEY"),   QStringLiteral("CURRENCY")};
    if (whole.contains(base))
        return CellKind::Whole;
    if (real.contains(base))
        return CellKind::Float;
    return CellKind::Text;
}

QByteArray textBytes(QStringEncoder &encoder, const QString &text, int maxBytes)
{
    QByteArray bytes = encoder.encode(text);
    if (bytes.size() <= maxBytes)
        return bytes;
    // GB18030 is read from the front: a byte below 0x80 stands alone; a lead byte takes
    // one more byte, or three more when the second is a digit (0x30..0x39).
    qsizetype end = 0;
    while (end < bytes.size()) {
        const uchar b = uchar(bytes.at(end));
        qsizetype len = 1;
        if (b >= 0x80) {
            const uchar next = end + 1 < bytes.size() ? uchar(bytes.at(end + 1)) : 0;
            len = next >= 0x30 && next <= 0x39 ? 4 : 2;
        }
        if (end + len > maxBytes)
            break;
        end += len;
    }
    bytes.truncate(end);
    return bytes;
}

}  // namespace Excel

using Excel::CellKind;

namespace {

// The encoded-integer form holds 30 bits with sign.
constexpr qint64 MinEncoded = -(qint64(1) << 29);
constexpr qint64 MaxEncoded = (qint64(1) << 29) - 1;
// Whole numbers a double holds exactly.
constexpr qint64 MaxExactDouble = qint64(1) << 53;

void put16(QByteArray &out, int v)
{
    char b[2];
    qToLittleEndian<quint16>(quint16(v), b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian<quint32>(v, b);
    out.append(b, 4);
}

void putDouble(QByteArray &out, double v)
{
    char b[8];
    qToLittleEndian<double>(v, b);
    out.append(b, 8);
}

QByteArray cellHead(int row, int column)
{
    QByteArray d;
    put16(d, row);
    put16(d, column);
    put16(d, 0);  // format index
    return d;
}

bool isInteger(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isNumber(const QVariant &v)
{
    return isInteger(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// Flush the record buffer to the file at about this size.
constexpr qsizetype FlushAt = 1 << 16;

}  // namespace

QString TDS2Excel::tooManyRowsText(int rows)
{
    return QStringLiteral("共有%1行数据，超过了Excel文件最多%2行的限制，没有导出。")
        .arg(rows)
        .arg(Excel::MaxRows - 1);
}

QString TDS2Excel::tooManyFieldsText(int fields)
{
    return QStringLiteral("共有%1列数据，超过了Excel文件最多%2列的限制，没有导出。").arg(fields).arg(Excel::MaxColumns);
}

void TDS2Excel::record(quint16 number, const QByteArray &data)
{
    put16(m_buffer, number);
    put16(m_buffer, int(data.size()));
    m_buffer.append(data);
}

void TDS2Excel::textCell(int row, int column, const QString &text)
{
    const QByteArray bytes = Excel::textBytes(m_encoder, text);
    QByteArray d = cellHead(row, column);
    put16(d, int(bytes.size()));
    d.append(bytes);
    record(Excel::Label, d);
}

void TDS2Excel::cell(int row, int column, CellKind kind, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        record(Excel::Blank, cellHead(row, column));
        return;
    }
    if (kind == CellKind::Whole && isInteger(value)) {
        const qint64 v = value.toLongLong();
        if (v >= MinEncoded && v <= MaxEncoded) {
            QByteArray d = cellHead(row, column);
            put32(d, quint32(v) << 2 | 2u);
            record(Excel::Integer, d);
            return;
        }
        // Too wide for the encoded form: a floating-point cell keeps the value when a
        // double holds it exactly; otherwise the digits go out as text.
        if (v >= -MaxExactDouble && v <= MaxExactDouble) {
            QByteArray d = cellHead(row, column);
            putDouble(d, double(v));
            record(Excel::Number, d);
        } else {
            textCell(row, column, value.toString());
        }
        return;
    }
    // A number column may still hold text the store could not read as a number (or a
    // fraction in a whole-number column): keep what is there rather than a made-up 0.
    if (kind != CellKind::Text && isNumber(value)) {
        QByteArray d = cellHead(row, column);
        putDouble(d, value.toDouble());
        record(Excel::Number, d);
        return;
    }
    textCell(row, column, value.toString());
}

bool TDS2Excel::writeAll(QIODevice &out, bool writeHead)
{
    const int fields = m_data.fieldCount();
    const int rows = m_data.rowCount();
    QList<CellKind> kinds;
    kinds.reserve(fields);
    for (int f = 0; f < fields; ++f)
        kinds << m_data.fieldKind(f);

    auto flush = [&](bool force) {
        if (m_buffer.size() < FlushAt && !force)
            return true;
        const bool ok = out.write(m_buffer) == m_buffer.size();
        m_buffer.clear();
        if (!ok)
            m_error = out.errorString();
        return ok;
    };

    m_buffer.clear();
    QByteArray bof;
    put16(bof, 0);       // version
    put16(bof, 0x0010);  // worksheet
    put16(bof, 0);
    put16(bof, 0);
    record(Excel::BeginOfFile, bof);

    int row = 0;
    if (writeHead) {
        for (int f = 0; f < fields; ++f)
            textCell(row, f, m_data.fieldLabel(f));
        ++row;
    }
    QVariantList values;
    for (int r = 0; r < rows; ++r, ++row) {
        values.clear();
        if (!m_data.readRow(r, &values, &m_error))
            return false;
        for (int f = 0; f < fields; ++f)
            cell(row, f, kinds.at(f), values.value(f));
        if (!flush(false))
            return false;
    }
    record(Excel::EndOfFile, {});
    return flush(true);
}

bool TDS2Excel::Save2File(const QString &fileName, bool writeHead)
{
    m_error.clear();
    const int rows = m_data.rowCount();
    const int fields = m_data.fieldCount();
    // Row and column numbers are 16-bit: more would wrap round and overwrite the first rows.
    if (qint64(rows) + (writeHead ? 1 : 0) > Excel::MaxRows) {
        m_error = tooManyRowsText(rows);
        return false;
    }
    if (fields > Excel::MaxColumns) {
        m_error = tooManyFieldsText(fields);
        return false;
    }
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly)) {
        m_error = out.errorString();
        return false;
    }
    if (!writeAll(out, writeHead)) {
        out.cancelWriting();
        m_buffer.clear();
        if (m_error.isEmpty())
            m_error = out.errorString();
        return false;
    }
    m_buffer.clear();
    if (!out.commit()) {
        m_error = out.errorString();
        return false;
    }
    return true;
}
