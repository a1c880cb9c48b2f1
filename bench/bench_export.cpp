// The spreadsheet export over a large demoshop store:
//   bench_export --shop=FOLDER [Google Benchmark options]
// FOLDER holds a dat.db made by demoshop (e.g. --goods 100000 --members 20000); it is only
// read. The files go to a temporary folder.
//
// The goods list as the page exports it (the list's ids, one lookup per row by goods_id)
// against one statement read front to back in goods_id order (what an unsorted list could
// use instead), and the member list from its model.

#include "export/ds2excel.h"
#include "export/listexport.h"
#include "goods/goodscatalog.h"
#include "goods/goodslistmodel.h"
#include "members/memberlist.h"
#include "models.h"
#include "store.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

QString g_shop;
std::unique_ptr<Store> g_store;
std::unique_ptr<QTemporaryDir> g_dir;
QString g_class;  // the biggest class

[[noreturn]] void die(const QString &what)
{
    fprintf(stderr, "bench_export: %s\n", qPrintable(what));
    exit(1);
}

GoodsCatalog::Filter filterOf(int which)
{
    return which == 1 ? GoodsCatalog::filterFor(g_class, false, 5)
                      : GoodsCatalog::filterFor(GoodsCatalog::allClasses(), true, 5);
}

const char *filterName(int which)
{
    return which == 1 ? "biggest class" : "low stock";
}

// The same rows from one statement, read in order.
class OneStatement : public ExportDataSet {
public:
    OneStatement(Store &store, const GoodsCatalog::Filter &f)
        : m_query(store, QStringLiteral("select * from goods where ") + f.where + QStringLiteral(" order by goods_id"))
    {
        m_rows = store.scalar(QStringLiteral("select count(*) from goods where ") + f.where, f.params).toInt();
        m_query.bind(f.params);
        if (!m_query.exec())
            die(m_query.lastError());
        for (int i = 0; i < m_query.columnCount(); ++i) {
            m_names << m_query.columnName(i);
            m_kinds << Excel::cellKindOf(m_query.declaredType(i));
        }
    }
    int fieldCount() const override { return int(m_names.size()); }
    QString fieldLabel(int f) const override { return m_names.at(f); }
    Excel::CellKind fieldKind(int f) const override { return m_kinds.at(f); }
    int rowCount() const override { return m_rows; }
    bool readRow(int, QVariantList *values, QString *error) override
    {
        if (!m_query.next()) {
            *error = QStringLiteral("short");
            return false;
        }
        for (int i = 0; i < m_names.size(); ++i)
            values->append(m_query.value(i));
        return true;
    }

private:
    Query m_query;
    QStringList m_names;
    QList<Excel::CellKind> m_kinds;
    int m_rows = 0;
};

void report(benchmark::State &state, const QString &file, int rows)
{
    state.counters["rows"] = rows;
    state.counters["MiB"] = double(QFileInfo(file).size()) / (1 << 20);
    state.SetItemsProcessed(state.iterations() * rows);
}

// The page's export: the list loaded, then every shown row looked up by its id.
void BM_GoodsList(benchmark::State &state)
{
    const int which = int(state.range(0));
    const bool sorted = state.range(1) != 0;
    state.SetLabel(std::string(filterName(which)) + (sorted ? ", sorted by name" : ""));
    const QString file = g_dir->filePath(QStringLiteral("goods.xls"));
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        GoodsListModel list(*g_store, GoodsListModel::Loading::OnDemand);
        if (!list.setFilter(filterOf(which)))
            die(list.lastError());
        if (sorted)
            list.sort(GoodsListModel::Name, Qt::AscendingOrder);
        rows = list.rowCount();
        state.ResumeTiming();
        GoodsExportData data(*g_store, list);
        TDS2Excel writer(data);
        if (!writer.Save2File(file, true))
            die(writer.errorString());
    }
    report(state, file, rows);
}

void BM_GoodsOneStatement(benchmark::State &state)
{
    const int which = int(state.range(0));
    state.SetLabel(filterName(which));
    const QString file = g_dir->filePath(QStringLiteral("goods1.xls"));
    int rows = 0;
    for (auto _ : state) {
        OneStatement data(*g_store, filterOf(which));
        rows = data.rowCount();
        TDS2Excel writer(data);
        if (!writer.Save2File(file, true))
            die(writer.errorString());
    }
    report(state, file, rows);
}

// The member list as the page holds it (all rows in memory), written out.
void BM_Members(benchmark::State &state)
{
    TableModel model(*g_store);
    MemberList::setupModel(model);
    if (!MemberList::open(model))
        die(model.lastError());
    const QString file = g_dir->filePath(QStringLiteral("members.xls"));
    for (auto _ : state) {
        const auto data = ListExport::members(model);
        TDS2Excel writer(*data);
        if (!writer.Save2File(file, true))
            die(writer.errorString());
    }
    report(state, file, model.rowCount());
}

}  // namespace

BENCHMARK(BM_GoodsList)->Args({1, 0})->Args({1, 1})->Args({2, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GoodsOneStatement)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Members)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--shop=", 7) == 0)
            g_shop = QString::fromLocal8Bit(argv[i] + 7);
    if (g_shop.isEmpty())
        die(QStringLiteral("--shop=FOLDER is needed (a demoshop store)"));
    QString error;
    g_store = Store::openFolder(g_shop, &error);
    if (!g_store)
        die(error);
    g_class = g_store->scalar(QStringLiteral("select class_name from goods where hide=0 group by class_name "
                                             "order by count(*) desc limit 1")).toString();
    g_dir = std::make_unique<QTemporaryDir>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
