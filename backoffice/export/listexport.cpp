/*
 * Adapts two list models to ExportDataSet. GoodsExportData prepares one goods query by id and
 * takes its columns and declared types as fields. For each list row it reads the stored record,
 * then lays the list's pending edits over it. ModelExportData offers a query model's columns less
 * the hidden names, with kind overrides by name, and reads the model's raw values directly.
 * ListExport::members builds the member list's set, hiding rowid_ and making jfremain
 * floating-point.
 */
#include "listexport.h"

#include "goods/goodslistmodel.h"
#include "models.h"
#include "store.h"

using Excel::CellKind;

GoodsExportData::GoodsExportData(Store &store, const GoodsListModel &list)
    : m_list(list), m_query(std::make_unique<Query>(store, QStringLiteral("select * from goods where goods_id=:id")))
{
    // The statement names the columns and their declared types before it has run.
    for (int i = 0; i < m_query->columnCount(); ++i) {
        m_names << m_query->columnName(i);
        m_kinds << Excel::cellKindOf(m_query->declaredType(i));
        // -1 for a column the list model does not show, so that field always comes from the store.
        m_listColumns << GoodsListModel::columnOf(m_names.last());
    }
    // A statement that failed to prepare is kept as an error; every readRow then fails with it, so
    // the export stops at the first row.
    if (!m_query->isValid())
        m_error = m_query->lastError();
}

GoodsExportData::~GoodsExportData() = default;

int GoodsExportData::rowCount() const
{
    return m_list.rowCount();
}

bool GoodsExportData::readRow(int row, QVariantList *values, QString *error)
{
    if (!m_error.isEmpty()) {
        *error = m_error;
        return false;
    }
    const qint64 id = m_list.goodsId(row);
    // The one prepared statement is rebound for each row, so the file follows the list's order,
    // one query per row.
    m_query->bind(QStringLiteral("id"), id);
    if (!m_query->exec()) {
        *error = m_query->lastError();
        return false;
    }
    if (!m_query->next()) {
        // Deleted since the list was read: the list no longer shows the store.
        *error = QStringLiteral("商品列表已经变化，请刷新后再导出。");
        return false;
    }
    for (int f = 0; f < m_names.size(); ++f) {
        QVariant v = m_query->value(f);
        // The list shows its held edits; the file shows what the list shows.
        QVariant edited;
        if (m_listColumns.at(f) >= 0 && m_list.pendingEdit(id, m_listColumns.at(f), &edited))
            v = edited;
        values->append(v);
    }
    return true;
}

ModelExportData::ModelExportData(const QueryModel &model, const QStringList &hidden,
                                 const QHash<QString, CellKind> &kinds)
    : m_model(model)
{
    for (int c = 0; c < model.columnCount(); ++c) {
        const QString name = model.columnName(c);
        if (hidden.contains(name, Qt::CaseInsensitive))
            continue;
        m_columns << c;
        // Override keys are matched in lower case; a column not named there follows its declared
        // type, e.g. jfremain is Float whatever it is declared as.
        m_kinds << kinds.value(name.toLower(), Excel::cellKindOf(model.declaredType(c)));
    }
}

QString ModelExportData::fieldLabel(int field) const
{
    return m_model.columnName(m_columns.value(field, -1));
}

int ModelExportData::rowCount() const
{
    return m_model.rowCount();
}

bool ModelExportData::readRow(int row, QVariantList *values, QString *)
{
    // Never fails: the values are already in the model, so error is left untouched.
    for (int c : m_columns)
        values->append(m_model.rawValue(row, c));
    return true;
}

namespace ListExport {

std::unique_ptr<ExportDataSet> members(const QueryModel &model)
{
    return std::make_unique<ModelExportData>(model, QStringList{QStringLiteral("rowid_")},
                                             QHash<QString, CellKind>{{QStringLiteral("jfremain"), CellKind::Float}});
}

}  // namespace ListExport
