#pragma once
// The back office's lists as data sets for the spreadsheet export: the goods list (every
// goods column, the rows the list shows in its order, held edits included) and the
// member list (the member table's columns and the available points jfremain).

#include "export/ds2excel.h"

#include <QHash>
#include <QStringList>
#include <memory>

class GoodsListModel;
class Query;
class QueryModel;
class Store;

class GoodsExportData : public ExportDataSet {
public:
    GoodsExportData(Store &store, const GoodsListModel &list);
    ~GoodsExportData() override;

    int fieldCount() const override { return int(m_names.size()); }
    QString fieldLabel(int field) const override { return m_names.value(field); }
    Excel::CellKind fieldKind(int field) const override { return m_kinds.value(field, Excel::CellKind::Text); }
    int rowCount() const override;
    bool readRow(int row, QVariantList *values, QString *error) override;

private:
    const GoodsListModel &m_list;
    std::unique_ptr<Query> m_query;
    QStringList m_names;
    QList<Excel::CellKind> m_kinds;
    QList<int> m_listColumns;  // field -> column of the list model, -1 when not shown there
    QString m_error;
};

// The columns of a query model, in order, less the hidden ones; a column named in kinds
// takes that kind, the others follow their declared type.
class ModelExportData : public ExportDataSet {
public:
    ModelExportData(const QueryModel &model, const QStringList &hidden,
                    const QHash<QString, Excel::CellKind> &kinds = {});

    int fieldCount() const override { return int(m_columns.size()); }
    QString fieldLabel(int field) const override;
    Excel::CellKind fieldKind(int field) const override { return m_kinds.value(field, Excel::CellKind::Text); }
    int rowCount() const override;
    bool readRow(int row, QVariantList *values, QString *error) override;

private:
    const QueryModel &m_model;
    QList<int> m_columns;
    QList<Excel::CellKind> m_kinds;
};

namespace ListExport {
// The member list model of MemberList::setupModel: its table columns and jfremain, a
// floating-point figure like the points it is computed from.
std::unique_ptr<ExportDataSet> members(const QueryModel &model);
}
