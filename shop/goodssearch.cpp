/*
 * Builds and runs the goods searches, and keeps an in-memory copy of barcodes, goods numbers and
 * names for searches by part of a text. run tries barcode, goods number and name in turn through
 * sql. With a SubstringIndex, run first narrows a substring search to the matching goods_id values
 * and rewrites the statement to read only those rows. The index reloads whenever version() differs
 * from the one taken before its last load, and decorate and cellText set up and read the resulting
 * QueryModel.
 */
#include "goodssearch.h"

#include "models.h"
#include "money.h"
#include "store.h"

#include "sqlite.h"

#include <string_view>

namespace GoodsSearch {

QStringList columns()
{
    return {QStringLiteral("barcode"), QStringLiteral("goods_no"), QStringLiteral("name"),
            QStringLiteral("class_name"), QStringLiteral("amount"), QStringLiteral("sold"),
            QStringLiteral("price2"), QStringLiteral("price"), QStringLiteral("ifdis"),
            QStringLiteral("ifaddup"), QStringLiteral("in_date")};
}

QStringList captions()
{
    return {QStringLiteral("条码"), QStringLiteral("货号"), QStringLiteral("名称"), QStringLiteral("类别"),
            QStringLiteral("库存"), QStringLiteral("已卖出"), QStringLiteral("会员价"), QStringLiteral("零售价"),
            QStringLiteral("打折"), QStringLiteral("积分"), QStringLiteral("更新")};
}

QString sql(Field field, bool substring, const QStringList &columns)
{
    QString column;
    switch (field) {
    case Field::Barcode: column = QStringLiteral("barcode"); break;
    case Field::GoodsNo: column = QStringLiteral("goods_no"); break;
    case Field::Name: column = QStringLiteral("name"); break;
    // None has no column, so an empty statement is returned before any text is built.
    case Field::None: return {};
    }
    // The LIKE pattern is built in SQL around the bound :t, so the typed text never becomes part
    // of the statement; a '%' or '_' the user types still acts as a LIKE wildcard.
    const QString test = substring ? QStringLiteral(" like '%' || :t || '%'") : QStringLiteral("=:t");
    return QStringLiteral("select ") + columns.join(QLatin1Char(','))
           + QStringLiteral(" from goods where hide=0 and ") + column + test + QStringLiteral(" order by goods_id");
}

namespace {

std::string foldAscii(const QString &s)
{
    // Only the bytes A to Z of the UTF-8 form are lowered, which matches LIKE's ASCII-only case
    // folding; bytes of other characters are left untouched.
    std::string u = s.toStdString();
    for (char &c : u)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return u;
}

// Reading a few thousand rows by key costs less than one more read of the whole table.
constexpr int kMaxIdsByKey = 2000;

}  // namespace

SubstringIndex::Version SubstringIndex::version() const
{
    Version v;
    bool ok1 = false, ok2 = false;
    v.data = m_store.scalar(QStringLiteral("pragma data_version"), {}, &ok1).toLongLong();
    // A restore copies pages in through this connection and bumps the schema cookie.
    v.schema = m_store.scalar(QStringLiteral("pragma schema_version"), {}, &ok2).toLongLong();
    // total_changes counts the writes made on this connection, which data_version does not
    // reflect; -1 when there is no handle.
    v.changes = m_store.handle() ? sqlite3_total_changes(m_store.handle()) : -1;
    if (!ok1 || !ok2)
        v.data = -1;
    return v;
}

bool SubstringIndex::load()
{
    m_loaded = false;
    m_ids.clear();
    for (int f = 0; f < 3; ++f) {
        m_text[f].clear();
        m_start[f].clear();
    }
    // The version is taken before reading, so a change made during the read no longer equals it
    // and causes a reload on the next find.
    const Version before = version();
    Query q(m_store, QStringLiteral("select goods_id,barcode,goods_no,name from goods where hide=0 order by goods_id"));
    if (!q.isValid() || !q.exec())
        return false;
    while (q.next()) {
        m_ids.push_back(q.value(0).toLongLong());
        for (int f = 0; f < 3; ++f) {
            // Each value's start offset is pushed before its text is appended. With the final push
            // after the loop, m_start[f] holds one more entry than m_ids, so value i spans
            // m_start[f][i] up to m_start[f][i+1].
            m_start[f].push_back(quint32(m_text[f].size()));
            m_text[f] += foldAscii(q.value(f + 1).toString());
        }
    }
    if (!q.lastError().isEmpty())
        return false;
    for (int f = 0; f < 3; ++f)
        m_start[f].push_back(quint32(m_text[f].size()));
    m_version = before;
    m_loaded = before.data >= 0;
    ++m_loads;
    return m_loaded;
}

std::optional<QList<qint64>> SubstringIndex::find(Field field, const QString &text)
{
    // The in-memory test is a plain substring search and cannot act like LIKE wildcards; nullopt
    // sends the caller to the store's LIKE instead.
    if (field == Field::None || text.contains(QLatin1Char('%')) || text.contains(QLatin1Char('_')))
        return std::nullopt;
    if ((!m_loaded || version() != m_version) && !load())
        return std::nullopt;
    // Maps the field to the position of its column in load's select: barcode, goods_no, name.
    const int f = field == Field::Barcode ? 0 : field == Field::GoodsNo ? 1 : 2;
    const std::string needle = foldAscii(text);
    const std::string_view all(m_text[f]);
    QList<qint64> out;
    for (size_t i = 0; i < m_ids.size(); ++i) {
        const std::string_view value = all.substr(m_start[f][i], m_start[f][i + 1] - m_start[f][i]);
        if (value.find(needle) != std::string_view::npos)
            out.append(m_ids[i]);
    }
    return out;
}

Field run(QueryModel &model, const QString &text, bool substring, bool *searched, QString *error,
          const QStringList &columns, SubstringIndex *index)
{
    if (searched)
        *searched = false;
    if (text.trimmed().isEmpty())
        return Field::None;
    if (searched)
        *searched = true;
    const QVariantMap p{{QStringLiteral("t"), text}};
    for (Field f : {Field::Barcode, Field::GoodsNo, Field::Name}) {
        QString statement = sql(f, substring, columns);
        if (substring && index) {
            if (const auto ids = index->find(f, text)) {
                // The last field's empty result is still shown.
                if (ids->isEmpty() && f != Field::Name)
                    continue;
                // With more than kMaxIdsByKey ids, the plain LIKE statement is kept and the store
                // scans the table.
                if (ids->size() <= kMaxIdsByKey) {
                    // Our own integers; the typed text stays bound and is tested again.
                    QStringList list;
                    list.reserve(ids->size());
                    for (qint64 id : *ids)
                        list << QString::number(id);
                    // The IN list limits the rows read by key, and the LIKE test on :t stays in
                    // the statement.
                    statement.replace(QStringLiteral(" from goods where "),
                                      QStringLiteral(" from goods where goods_id in (") + list.join(QLatin1Char(','))
                                          + QStringLiteral(") and "));
                }
            }
        }
        if (!model.setQuery(statement, p)) {
            if (error)
                *error = model.lastError();
            return Field::None;
        }
        // The first field that yields any row ends the search, so later fields are not queried.
        if (model.rowCount() > 0)
            return f;
    }
    // Every field came up empty, and the model holds the empty result of the last search, by name.
    return Field::None;
}

void decorate(QueryModel &model)
{
    const QStringList cols = columns();
    const QStringList caps = captions();
    // Columns and captions are paired by position, so both lists must keep the same length and
    // order.
    for (int i = 0; i < cols.size(); ++i)
        model.setHeader(cols.at(i), caps.at(i));
    model.setFormat(QStringLiteral("amount"), QueryModel::Format::Quantity);
    model.setFormat(QStringLiteral("sold"), QueryModel::Format::Quantity);
    model.setFormat(QStringLiteral("price2"), QueryModel::Format::Yuan);
    model.setFormat(QStringLiteral("price"), QueryModel::Format::Yuan);
    model.setFormat(QStringLiteral("ifdis"), QueryModel::Format::Flag);
    model.setFormat(QStringLiteral("ifaddup"), QueryModel::Format::Flag);
}

QString resultText(int rows)
{
    return QString::number(rows) + QStringLiteral("项结果符合查询要求");
}

QString cellText(const QueryModel &model, int row, int column)
{
    // Reads the stored value rather than the formatted display, so a Double goes out in its
    // shortest form through formatQty.
    const QVariant v = model.rawValue(row, column);
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double)
        return formatQty(v.toDouble());
    return v.toString();
}

}  // namespace GoodsSearch
