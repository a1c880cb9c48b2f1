/*
 * A table model for the goods list that holds its rows in one of two ways. OnePass reads every
 * matching row at once into m_rows and sorts a vector of indexes, m_order, in memory. The other
 * mode reads only goods ids, sorted here when a sort column is set, and fetches full rows on
 * demand in pages of 256, keeping at most 24 pages and dropping the least recently used. Nothing
 * loads until setFilter supplies a filter. In edit mode, cell edits are held in m_pending by goods
 * id and column and shadow the loaded values. submitAll writes them in one transaction, and
 * revertAll drops them.
 */
#include "goodslistmodel.h"

#include "money.h"
#include "store.h"

#include <QBrush>
#include <QColor>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// field is the column name in both the select and the update. sortable decides isSortable.
struct ColumnDef {
    const char *field;
    const char16_t *title;
    bool sortable;
};
// The entries are indexed directly by column number, so their order must match GoodsListModel's
// column enum. readRow, fieldName and the slot switches all rely on that.
const ColumnDef kColumns[GoodsListModel::ColumnCount] = {
    {"barcode", u"条码", true},     {"goods_no", u"货号", true},  {"name", u"名称", true},
    {"guige", u"规格", false},      {"class_name", u"类别", true}, {"amount", u"库存", true},
    {"sold", u"售出", true},        {"price", u"售价", true},      {"price2", u"会员价", true},
    {"costprice", u"进价", true},   {"ifdis", u"打折", false},     {"ifaddup", u"积分", false},
    {"in_date", u"更新", true},     {"remark", u"备注", false},
};
// In paged mode at most 24 × 256 = 6144 rows are held at once.
constexpr int kPageSize = 256;
constexpr int kMaxPages = 24;
// NaN stands for a NULL number, so it needs no separate flag per value.
const double kNull = std::numeric_limits<double>::quiet_NaN();

// Texts in code-point order, NULL first, the same order the store sorts in.
int compareText(const QString &a, const QString &b)
{
    // A null text sorts before an empty one: compareText(QString(), "") gives -1, and two nulls
    // compare equal.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    return a.compare(b);
}
int compareNum(double a, double b)
{
    // NaN sorts first, like NULL. compareNum(NaN, 0) gives -1, and compareNum(NaN, NaN) gives 0.
    const bool an = std::isnan(a), bn = std::isnan(b);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    return a < b ? -1 : (b < a ? 1 : 0);
}
}  // namespace

GoodsListModel::GoodsListModel(Store &store, Loading loading, QObject *parent)
    : QAbstractTableModel(parent), m_store(store), m_loading(loading)
{
}

GoodsListModel::~GoodsListModel() = default;

QString GoodsListModel::fieldName(int column)
{
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(kColumns[column].field) : QString();
}

QString GoodsListModel::title(int column)
{
    return column >= 0 && column < ColumnCount ? QString::fromUtf16(kColumns[column].title) : QString();
}

// The match ignores case. An unknown field gives -1.
int GoodsListModel::columnOf(const QString &field)
{
    for (int c = 0; c < ColumnCount; ++c)
        if (field.compare(QLatin1String(kColumns[c].field), Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

bool GoodsListModel::isSortable(int column)
{
    return column >= 0 && column < ColumnCount && kColumns[column].sortable;
}

// Maps a column to its index in Row::text, from 0 to 6. Non-text columns give -1.
int GoodsListModel::textSlot(int column)
{
    switch (column) {
    case Barcode: return 0;
    case GoodsNo: return 1;
    case Name: return 2;
    case Guige: return 3;
    case ClassName: return 4;
    case InDate: return 5;
    case Remark: return 6;
    default: return -1;
    }
}

// Maps a column to its index in Row::num, from 0 to 4. Ifdis and Ifaddup are held in their own
// fields and give -1.
int GoodsListModel::numSlot(int column)
{
    switch (column) {
    case Amount: return 0;
    case Sold: return 1;
    case Price: return 2;
    case Price2: return 3;
    case CostPrice: return 4;
    default: return -1;
    }
}

QString GoodsListModel::selectList() const
{
    // goods_id comes first, so readRow finds column c at query position c + 1.
    QStringList f{QStringLiteral("goods_id")};
    for (const ColumnDef &c : kColumns)
        f << QString::fromLatin1(c.field);
    return f.join(QLatin1Char(','));
}

void GoodsListModel::readRow(Query &q, Row *r)
{
    r->id = q.value(0).toLongLong();
    for (int c = 0; c < ColumnCount; ++c) {
        const QVariant v = q.value(c + 1);
        if (const int t = textSlot(c); t >= 0) {
            QString s = v.isNull() ? QString() : v.toString();
            // Few distinct classes and dates: hold each text once.
            if (m_loading == Loading::OnePass && (c == ClassName || c == InDate) && !s.isNull())
                s = *m_shared.insert(s);
            r->text[t] = std::move(s);
        } else if (const int n = numSlot(c); n >= 0) {
            // A NULL number is stored as NaN, and rowValue turns it back into an empty QVariant.
            r->num[n] = v.isNull() ? kNull : v.toDouble();
        } else if (c == Ifdis) {
            r->ifdis = qint8(v.toInt());
        } else if (c == Ifaddup) {
            r->ifaddup = qint8(v.toInt());
        }
    }
}

bool GoodsListModel::setFilter(const GoodsCatalog::Filter &filter)
{
    // Marks that a filter is present. Before this call, loads return no rows.
    m_filter = filter;
    m_hasFilter = true;
    return refresh();
}

bool GoodsListModel::refresh()
{
    beginResetModel();
    // A refresh drops any edits not yet submitted.
    m_pending.clear();
    const bool ok = load();
    endResetModel();
    return ok;
}

// Unlike load, this also releases the vectors' memory. The filter stays, so a later refresh reads
// the rows again.
void GoodsListModel::clear()
{
    beginResetModel();
    m_pending.clear();
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_order.clear();
    m_order.shrink_to_fit();
    m_shared.clear();
    m_ids.clear();
    m_ids.shrink_to_fit();
    m_pages.clear();
    m_pageAge.clear();
    endResetModel();
}

bool GoodsListModel::load()
{
    m_error.clear();
    m_rows.clear();
    m_order.clear();
    m_shared.clear();
    m_ids.clear();
    m_pages.clear();
    m_pageAge.clear();
    // With no filter set, the model is empty, and that counts as success.
    if (!m_hasFilter)
        return true;
    const bool ok = m_loading == Loading::OnePass ? loadAll() : loadIds();
    // A load that failed partway leaves no rows, never a partial list. m_error keeps the reason.
    if (!ok) {
        m_rows.clear();
        m_order.clear();
        m_ids.clear();
    }
    return ok;
}

bool GoodsListModel::loadAll()
{
    Query q(m_store, QStringLiteral("select ") + selectList() + QStringLiteral(" from goods where ") + m_filter.where
                         + QStringLiteral(" order by goods_id"));
    q.bind(m_filter.params);
    if (!q.exec()) {
        m_error = q.lastError();
        return false;
    }
    while (q.next()) {
        m_rows.emplace_back();
        readRow(q, &m_rows.back());
    }
    // A failure while stepping through the rows shows only here, after the loop.
    if (!q.lastError().isEmpty()) {
        m_error = q.lastError();
        return false;
    }
    m_rows.shrink_to_fit();
    m_order.resize(m_rows.size());
    for (size_t i = 0; i < m_order.size(); ++i)
        m_order[i] = int(i);
    sortRows();
    return true;
}

bool GoodsListModel::loadIds()
{
    // Without a sort the store hands the ids over in key order. A sort reads the ids with
    // the one sort field and orders them here: the store's own sort of a large catalogue
    // spills to temporary files or walks an index with a table lookup per row, several
    // times slower (see BENCHMARKS.md).
    const bool sorted = m_sortColumn >= 0;
    Query q(m_store, QStringLiteral("select goods_id") + (sorted ? QLatin1Char(',') + fieldName(m_sortColumn) : QString())
                         + QStringLiteral(" from goods where ") + m_filter.where
                         + (sorted ? QString() : QStringLiteral(" order by goods_id")));
    q.bind(m_filter.params);
    if (!q.exec()) {
        m_error = q.lastError();
        return false;
    }
    struct Key {
        qint64 id;
        QString text;
        double num;
    };
    std::vector<Key> keys;
    // t >= 0 means a text key; any other sortable column uses the numeric key. Each Key fills only
    // the member for its kind.
    const int t = sorted ? textSlot(m_sortColumn) : -1;
    while (q.next()) {
        if (!sorted) {
            m_ids.push_back(q.value(0).toLongLong());
            continue;
        }
        const QVariant v = q.value(1);
        keys.push_back(Key{q.value(0).toLongLong(), t >= 0 && !v.isNull() ? v.toString() : QString(),
                           t < 0 && !v.isNull() ? v.toDouble() : kNull});
    }
    if (!q.lastError().isEmpty()) {
        m_error = q.lastError();
        return false;
    }
    if (sorted) {
        const bool desc = m_sortOrder == Qt::DescendingOrder;
        // Descending order flips only the key comparison, so ties stay in ascending id order. For
        // example, two goods at price 5 with ids 7 and 3 list id 3 first in both directions.
        std::sort(keys.begin(), keys.end(), [t, desc](const Key &a, const Key &b) {
            int r = t >= 0 ? compareText(a.text, b.text) : compareNum(a.num, b.num);
            if (desc)
                r = -r;
            return r != 0 ? r < 0 : a.id < b.id;
        });
        m_ids.reserve(keys.size());
        for (const Key &k : keys)
            m_ids.push_back(k.id);
    }
    m_ids.shrink_to_fit();
    // Prepared once and reused by rowAt for every page it fetches.
    if (!m_rowQuery)
        m_rowQuery = std::make_unique<Query>(m_store, QStringLiteral("select ") + selectList()
                                                          + QStringLiteral(" from goods where goods_id=:id"));
    return true;
}

void GoodsListModel::sortRows()
{
    if (m_sortColumn < 0)
        return;
    const int c = m_sortColumn;
    const bool desc = m_sortOrder == Qt::DescendingOrder;
    const int t = textSlot(c), n = numSlot(c);
    const auto cmp = [&](const Row &a, const Row &b) {
        if (t >= 0)
            return compareText(a.text[t], b.text[t]);
        if (n >= 0)
            return compareNum(a.num[n], b.num[n]);
        // A column with neither slot compares every row equal, which leaves pure id order.
        return 0;
    };
    // Ties keep the goods_id order, as the store's "order by field, goods_id" does.
    std::sort(m_order.begin(), m_order.end(), [&](int x, int y) {
        const Row &a = m_rows[size_t(x)], &b = m_rows[size_t(y)];
        const int r = desc ? cmp(b, a) : cmp(a, b);
        return r != 0 ? r < 0 : a.id < b.id;
    });
}

void GoodsListModel::sort(int column, Qt::SortOrder order)
{
    // A column that is not sortable is ignored. Without a filter, the column is only remembered
    // for the first load.
    if (!isSortable(column))
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    if (!m_hasFilter)
        return;
    // The current goods stay current: remember them by id across the new order.
    const QModelIndexList before = persistentIndexList();
    QList<qint64> ids;
    for (const QModelIndex &i : before)
        ids << goodsId(i.row());
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    if (m_loading == Loading::OnePass) {
        sortRows();
    } else {
        m_ids.clear();
        m_pages.clear();
        m_pageAge.clear();
        // In paged mode the ids are read again from the store, and cached pages are dropped
        // because their rows no longer line up. A failed read leaves the list empty.
        if (!loadIds())
            m_ids.clear();
    }
    QModelIndexList after;
    for (int i = 0; i < before.size(); ++i) {
        const int row = rowOfGoods(ids.at(i));
        // A goods row no longer in the list gets an invalid index, so its persistent index is
        // cleared.
        after << (row >= 0 ? index(row, before.at(i).column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

const GoodsListModel::Row *GoodsListModel::rowAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    if (m_loading == Loading::OnePass)
        return &m_rows[size_t(m_order[size_t(row)])];
    // For example, row 600 falls in page 2, which holds rows 512 to 767, at offset 88. With 700
    // ids, that last page holds only 188 rows.
    const int page = row / kPageSize;
    auto it = m_pages.find(page);
    if (it == m_pages.end()) {
        auto rows = std::make_shared<std::vector<Row>>();
        const int first = page * kPageSize;
        const int last = std::min(int(m_ids.size()), first + kPageSize);
        rows->resize(size_t(last - first));
        // The method is const, yet it fills the page cache, and readRow is not const.
        auto *self = const_cast<GoodsListModel *>(this);
        for (int i = first; i < last; ++i) {
            Row &r = (*rows)[size_t(i - first)];
            r.id = m_ids[size_t(i)];
            // Numbers start as NaN so a row that could not be read shows empty cells.
            for (double &d : r.num)
                d = kNull;
            m_rowQuery->bind(QStringLiteral("id"), r.id);
            // A row deleted by another program since shows empty until the next refresh.
            if (m_rowQuery->exec() && m_rowQuery->next())
                self->readRow(*m_rowQuery, &r);
        }
        m_rowQuery->exec();  // done with it: lets the statement go
        // When 24 pages are held, the page used longest ago is dropped first.
        if (m_pages.size() >= kMaxPages && !m_pageAge.isEmpty())
            m_pages.remove(m_pageAge.takeFirst());
        it = m_pages.insert(page, std::move(rows));
    } else {
        // A page that is hit moves to the end of the age list, the most recent end.
        m_pageAge.removeOne(page);
    }
    m_pageAge.append(page);
    return &(*it.value())[size_t(row - page * kPageSize)];
}

int GoodsListModel::cachedRows() const
{
    if (m_loading == Loading::OnePass)
        return int(m_rows.size());
    int n = 0;
    for (const auto &p : m_pages)
        n += int(p->size());
    return n;
}

qint64 GoodsListModel::goodsId(int row) const
{
    if (row < 0 || row >= rowCount())
        return -1;
    return m_loading == Loading::OnePass ? m_rows[size_t(m_order[size_t(row)])].id : m_ids[size_t(row)];
}

int GoodsListModel::rowOfGoods(qint64 goodsId) const
{
    const int n = rowCount();
    // A linear scan. In paged mode goodsId reads only m_ids, so the scan fetches no pages.
    for (int i = 0; i < n; ++i)
        if (this->goodsId(i) == goodsId)
            return i;
    return -1;
}

QVariant GoodsListModel::rowValue(const Row &r, int column)
{
    if (const int t = textSlot(column); t >= 0)
        return r.text[t].isNull() ? QVariant() : QVariant(r.text[t]);
    if (const int n = numSlot(column); n >= 0)
        return std::isnan(r.num[n]) ? QVariant() : QVariant(r.num[n]);
    if (column == Ifdis)
        return int(r.ifdis);
    if (column == Ifaddup)
        return int(r.ifaddup);
    return {};
}

QVariant GoodsListModel::value(int row, int column) const
{
    const Row *r = rowAt(row);
    if (!r)
        return {};
    // A held edit wins over the loaded value until it is submitted or reverted.
    if (!m_pending.isEmpty()) {
        const auto it = m_pending.constFind(r->id);
        if (it != m_pending.constEnd() && it->contains(column))
            return it->value(column);
    }
    return rowValue(*r, column);
}

bool GoodsListModel::pendingEdit(qint64 goodsId, int column, QVariant *value) const
{
    const auto it = m_pending.constFind(goodsId);
    if (it == m_pending.constEnd() || !it->contains(column))
        return false;
    *value = it->value(column);
    return true;
}

int GoodsListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_loading == Loading::OnePass ? m_order.size() : m_ids.size());
}

int GoodsListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant GoodsListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole: {
        // The flag columns show only their check box and no text.
        if (c == Ifdis || c == Ifaddup)
            return {};
        const QVariant v = value(index.row(), c);
        if (v.isNull())
            return QString();
        // Stock and sold show one decimal. The three price columns show two decimals after a "￥".
        if (c == Amount || c == Sold)
            return formatFixed(v.toDouble(), 1);
        if (c == Price || c == Price2 || c == CostPrice)
            return QString(QStringLiteral("￥") + formatFixed(v.toDouble(), 2));
        return v.toString();
    }
    case Qt::EditRole:
        return value(index.row(), c);
    case Qt::CheckStateRole:
        if (c == Ifdis || c == Ifaddup)
            return value(index.row(), c).toInt() == -1 ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (numSlot(c) >= 0)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::BackgroundRole:
        if (c == Amount) {
            const QVariant v = value(index.row(), c);
            // A NULL amount reads as 0 here. It is therefore red whenever 0 is within the
            // threshold.
            if (GoodsCatalog::isLowStock(v.toDouble(), m_lowWarning))
                return QBrush(Qt::red);
        }
        return {};
    default:
        return {};
    }
}

QVariant GoodsListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return title(section);
    // Row headers count from 1.
    return section + 1;
}

Qt::ItemFlags GoodsListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Outside edit mode nothing is editable. Inside it, the flag columns are checkable and every
    // other column is editable.
    if (!index.isValid() || !m_editMode)
        return f;
    if (index.column() == Ifdis || index.column() == Ifaddup)
        return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
}

bool GoodsListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const int c = index.column();
    QVariant v;
    if (role == Qt::CheckStateRole) {
        if (c != Ifdis && c != Ifaddup)
            return false;
        v = value.toInt() == Qt::Checked ? -1 : 0;
    } else if (role == Qt::EditRole) {
        if (numSlot(c) >= 0) {
            const QString s = value.toString();
            // A blank number becomes NULL. Text columns keep an empty string instead.
            if (s.trimmed().isEmpty()) {
                v = QVariant();
            } else {
                double d = 0;
                if (value.typeId() == QMetaType::Double)
                    d = value.toDouble();
                else if (!parseNumber(QString(s).remove(QStringLiteral("￥")).remove(QLatin1Char(',')), &d))
                    return false;  // the editor keeps its old value
                v = d;
            }
        } else if (c == Ifdis || c == Ifaddup) {
            return false;
        } else {
            v = value.toString();
        }
    } else {
        return false;
    }
    const Row *r = rowAt(index.row());
    if (!r)
        return false;
    // A value equal to the loaded one adds no held edit. It still overwrites an existing held
    // edit, which then sets the value back to what was loaded.
    if (rowValue(*r, c) == v && !(m_pending.contains(r->id) && m_pending[r->id].contains(c)))
        return true;
    m_pending[r->id][c] = v;
    emit dataChanged(index, index);
    return true;
}

void GoodsListModel::setEditMode(bool on)
{
    if (m_editMode == on)
        return;
    m_editMode = on;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), {Qt::CheckStateRole});
}

bool GoodsListModel::submitAll()
{
    if (m_pending.isEmpty())
        return true;
    m_error.clear();
    {
        Transaction t(m_store);
        bool ok = t.isActive();
        for (auto it = m_pending.constBegin(); ok && it != m_pending.constEnd(); ++it) {
            QStringList sets;
            QVariantMap params{{QStringLiteral("id"), it.key()}};
            for (auto c = it->constBegin(); c != it->constEnd(); ++c) {
                const QString name = fieldName(c.key());
                // The parameter names are the field names. A held price of 9.5 for goods 42
                // becomes "update goods set price=:price where goods_id=:id" with id 42 and price
                // 9.5.
                sets << name + QStringLiteral("=:") + name;
                params.insert(name, c.value());
            }
            ok = m_store.exec(QStringLiteral("update goods set ") + sets.join(QLatin1Char(','))
                                  + QStringLiteral(" where goods_id=:id"),
                              params);
        }
        if (!ok || !t.commit()) {
            m_error = m_store.lastError();
            return false;  // the edits stay held: the user may correct them or cancel
        }
    }
    m_pending.clear();
    // The rows are read again, so they show what the store now holds.
    return refresh();
}

void GoodsListModel::revertAll()
{
    if (m_pending.isEmpty())
        return;
    m_pending.clear();
    // The loaded rows were never changed, so a repaint is enough and no reload is needed.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

void GoodsListModel::setLowWarning(int lowWarning)
{
    m_lowWarning = lowWarning;
    // Only the stock column's background depends on the threshold, so only that column is
    // repainted.
    if (rowCount() > 0)
        emit dataChanged(index(0, Amount), index(rowCount() - 1, Amount), {Qt::BackgroundRole});
}
