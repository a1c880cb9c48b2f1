#pragma once
// The goods list's model: the current goods of a filter in the grid's fourteen columns,
// sortable by title, with an edit mode whose changes are held until saved.
//
// Two ways of loading, for shops with a very large catalogue (see BENCHMARKS.md):
// OnePass reads the shown columns of every matching row once into compact rows and
// sorts in memory; OnDemand keeps only the goods ids in display order (sorted by the
// store) and reads the rows a view asks for, a page at a time.

#include "goodscatalog.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <memory>
#include <vector>

class Store;
class Query;

class GoodsListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Loading { OnePass, OnDemand };
    enum Column {
        Barcode, GoodsNo, Name, Guige, ClassName, Amount, Sold, Price, Price2, CostPrice, Ifdis, Ifaddup, InDate,
        Remark, ColumnCount
    };

    explicit GoodsListModel(Store &store, Loading loading = Loading::OnePass, QObject *parent = nullptr);
    ~GoodsListModel() override;

    // Field name and title of a column ("barcode", "条码").
    static QString fieldName(int column);
    static QString title(int column);
    static int columnOf(const QString &field);  // -1 when unknown
    // Titles that sort on a click (not guige, the two flags, remark).
    static bool isSortable(int column);

    Loading loading() const { return m_loading; }
    // Loads the goods of the filter, keeping the sort. False with lastError() on failure.
    bool setFilter(const GoodsCatalog::Filter &filter);
    // "刷新": reads the store again. Pending edits are dropped.
    bool refresh();
    void clear();
    void setLowWarning(int lowWarning);
    int lowWarning() const { return m_lowWarning; }

    qint64 goodsId(int row) const;
    int rowOfGoods(qint64 goodsId) const;  // -1 when not shown
    // Stored value of a cell (pending edits included): QString, double or int; null for NULL.
    QVariant value(int row, int column) const;

    // Edit mode: cells take edits, kept until submitAll() or revertAll().
    void setEditMode(bool on);
    bool editMode() const { return m_editMode; }
    bool hasPendingEdits() const { return !m_pending.isEmpty(); }
    // The held edit of one goods item's column; false when there is none.
    bool pendingEdit(qint64 goodsId, int column, QVariant *value) const;
    // Writes every held edit in one transaction, then reads the list again.
    bool submitAll();
    void revertAll();

    QString lastError() const { return m_error; }
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Rows held in memory (for the benchmarks).
    int cachedRows() const;

private:
    struct Row {
        qint64 id = 0;
        QString text[7];  // barcode, goods_no, name, guige, class_name, in_date, remark
        double num[5];    // amount, sold, price, price2, costprice; NaN for NULL
        qint8 ifdis = 0, ifaddup = 0;
    };
    static int textSlot(int column);
    static int numSlot(int column);
    static QVariant rowValue(const Row &r, int column);
    void readRow(Query &q, Row *r);
    const Row *rowAt(int row) const;
    bool load();
    bool loadAll();
    bool loadIds();
    void sortRows();
    QString selectList() const;

    Store &m_store;
    Loading m_loading;
    GoodsCatalog::Filter m_filter;
    bool m_hasFilter = false;
    int m_lowWarning = 0;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_editMode = false;
    QString m_error;

    // OnePass
    std::vector<Row> m_rows;
    std::vector<int> m_order;  // display row -> index into m_rows
    QSet<QString> m_shared;    // class names and dates, held once

    // OnDemand
    std::vector<qint64> m_ids;
    mutable QHash<int, std::shared_ptr<std::vector<Row>>> m_pages;
    mutable QList<int> m_pageAge;  // most recently used last
    std::unique_ptr<Query> m_rowQuery;

    QHash<qint64, QHash<int, QVariant>> m_pending;  // goods_id -> column -> value
};
