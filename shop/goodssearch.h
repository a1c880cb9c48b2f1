#pragma once
// The goods query of the till and of the back office: by barcode, then goods number,
// then name, exactly or by substring, each later field tried only when the one before
// found nothing. Retired goods (hide not 0) are never found. Each program names the
// columns its grid shows.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <string>
#include <vector>

class QueryModel;
class Store;

namespace GoodsSearch {

enum class Field { None, Barcode, GoodsNo, Name };

// The till's grid columns, in the order they are shown.
QStringList columns();   // barcode, goods_no, name, class_name, amount, sold, price2, price, ifdis, ifaddup, in_date
QStringList captions();  // "条码", "货号", ...

// The statement searching one field for the given columns of goods; the text is bound as
// :t (LIKE binds '%' || :t || '%').
QString sql(Field field, bool substring, const QStringList &columns = GoodsSearch::columns());

// The barcodes, goods numbers and names of the current goods held in memory, so that a
// search by part of a text looks at 100 000 goods in milliseconds instead of reading the
// goods table once per field. It reloads itself when the store changed since it was
// filled (another program's commit, a write on this connection, a restore).
class SubstringIndex {
public:
    explicit SubstringIndex(Store &store) : m_store(store) {}

    // Ids of the current goods whose field contains the text, ASCII letters without regard
    // to case (as the engine's LIKE compares), in goods_id order. Nothing when the text
    // holds a LIKE wildcard ('%' or '_') or the store could not be read: the caller asks
    // the store then.
    std::optional<QList<qint64>> find(Field field, const QString &text);
    int loads() const { return m_loads; }

private:
    struct Version {
        qint64 data = -1, schema = -1, changes = -1;
        bool operator==(const Version &) const = default;
    };
    Version version() const;
    bool load();

    Store &m_store;
    Version m_version;
    bool m_loaded = false;
    int m_loads = 0;
    std::vector<qint64> m_ids;
    // Per field: the values in UTF-8 with ASCII letters lowered, and where each starts.
    std::string m_text[3];
    std::vector<quint32> m_start[3];
};

// Runs the searches into the model and returns the field that found rows (None when
// nothing was found or the text, trimmed, is empty: then the model is left as it was
// and *searched is false). The text goes into the statements as typed. A store error
// stops the search with *error set.
// With an index, a search by part finds the ids in memory and reads only those rows.
Field run(QueryModel &model, const QString &text, bool substring, bool *searched = nullptr,
          QString *error = nullptr, const QStringList &columns = GoodsSearch::columns(),
          SubstringIndex *index = nullptr);

// Sets the captions and display forms of the till's grid columns.
void decorate(QueryModel &model);

QString resultText(int rows);  // rows + "项结果符合查询要求"

// The text a cell hands to the till's code field (stored value, numbers in their
// shortest form, NULL as empty).
QString cellText(const QueryModel &model, int row, int column);

}  // namespace GoodsSearch
