// The back office's goods work over a large demoshop store:
//   bench_goods --shop=FOLDER [Google Benchmark options]
// FOLDER holds a dat.db made by demoshop (e.g. --goods 100000). The writes (stock-in,
// stock change) go to a copy of it in a temporary folder; the shop itself is only read.
//
// The goods list model loaded in one pass against on demand: opening the list with its
// first screen of rows, the class and low-stock filters, and sorting by a column; the
// memory the model holds. Then a restock, a stock change, a goods query and the delete
// rule's check whether goods were ever sold.

#include "clock.h"
#include "goods/goodscatalog.h"
#include "goods/goodslistmodel.h"
#include "goods/goodsquerypage.h"
#include "goodssearch.h"
#include "gridprintout.h"
#include "models.h"
#include "goods/stockchange.h"
#include "goods/stockin.h"
#include "shopstore.h"
#include "store.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

QString g_shop;
std::unique_ptr<QTemporaryDir> g_copyDir;
std::unique_ptr<Store> g_store;      // the shop, read only
std::unique_ptr<Store> g_copy;       // a copy for the writes
QString g_class;                     // the biggest class
QStringList g_barcodes;              // some barcodes of current goods
Store &writable();

[[noreturn]] void die(const char *what)
{
    fprintf(stderr, "bench_goods: %s\n", what);
    exit(1);
}

double rssMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

const char *name(GoodsListModel::Loading l)
{
    return l == GoodsListModel::Loading::OnePass ? "one pass" : "on demand";
}

// What the view does when the list is shown: every cell of the first screen.
void touchScreen(GoodsListModel &m, int first = 0)
{
    const int last = std::min(m.rowCount(), first + 40);
    for (int r = first; r < last; ++r)
        for (int c = 0; c < GoodsListModel::ColumnCount; ++c) {
            benchmark::DoNotOptimize(m.index(r, c).data());
            benchmark::DoNotOptimize(m.index(r, c).data(Qt::BackgroundRole));
        }
}

GoodsCatalog::Filter filterOf(int which)
{
    switch (which) {
    case 1: return GoodsCatalog::filterFor(g_class, false, 5);
    case 2: return GoodsCatalog::filterFor(GoodsCatalog::allClasses(), true, 5);
    case 3: return GoodsCatalog::filterFor(GoodsCatalog::noClass(), true, 5);
    default: return GoodsCatalog::filterFor(GoodsCatalog::allClasses(), false, 5);
    }
}

const char *filterName(int which)
{
    switch (which) {
    case 1: return "biggest class";
    case 2: return "low stock";
    case 3: return "no class + low stock";
    default: return "all goods";
    }
}

// Opening the list (or changing its filter) and showing its first screen.
void BM_ListOpen(benchmark::State &state)
{
    const auto loading = GoodsListModel::Loading(state.range(0));
    const int which = int(state.range(1));
    state.SetLabel(std::string(name(loading)) + ", " + filterName(which));
    for (auto _ : state) {
        GoodsListModel m(*g_store, loading);
        m.setLowWarning(5);
        if (!m.setFilter(filterOf(which)))
            die("filter failed");
        touchScreen(m);
        state.counters["rows"] = m.rowCount();
    }
}

// A title click on an open list of all goods, and the first screen after it.
void BM_ListSort(benchmark::State &state)
{
    const auto loading = GoodsListModel::Loading(state.range(0));
    const int column = int(state.range(1));
    state.SetLabel(std::string(name(loading)) + ", " + GoodsListModel::fieldName(column).toStdString());
    GoodsListModel m(*g_store, loading);
    if (!m.setFilter(filterOf(0)))
        die("filter failed");
    bool desc = false;
    for (auto _ : state) {
        m.sort(column, desc ? Qt::DescendingOrder : Qt::AscendingOrder);
        desc = !desc;
        touchScreen(m);
    }
}

// Scrolling to the far end of the list and reading that screen.
void BM_ListScroll(benchmark::State &state)
{
    const auto loading = GoodsListModel::Loading(state.range(0));
    state.SetLabel(name(loading));
    GoodsListModel m(*g_store, loading);
    if (!m.setFilter(filterOf(0)))
        die("filter failed");
    int at = 0;
    for (auto _ : state) {
        at = (at + 9973) % std::max(1, m.rowCount() - 40);
        touchScreen(m, at);
    }
}

// Memory the open list holds, all goods, after scrolling through it once.
void BM_ListMemory(benchmark::State &state)
{
    const auto loading = GoodsListModel::Loading(state.range(0));
    state.SetLabel(name(loading));
    for (auto _ : state) {
        malloc_trim(0);
        const double before = rssMiB();
        GoodsListModel m(*g_store, loading);
        if (!m.setFilter(filterOf(0)))
            die("filter failed");
        for (int r = 0; r < m.rowCount(); r += 997)
            touchScreen(m, r);
        malloc_trim(0);
        state.counters["held_MiB"] = rssMiB() - before;
        state.counters["cached_rows"] = m.cachedRows();
    }
}

void BM_Restock(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state) {
        const QString code = g_barcodes.at(i++ % g_barcodes.size());
        const auto g = StockIn::findByBarcode(writable(), code);
        if (!g)
            die("restock: goods not found");
        StockIn::State st;
        StockIn::beginRestock(st, *g);
        StockIn::Input in;
        in.barcode = code;
        in.name = g->name;
        in.cost = QStringLiteral("2.50");
        in.price = QString::number(g->price);
        in.quantity = QStringLiteral("12");
        in.averageCost = true;
        if (!StockIn::stockIn(writable(), st, in).ok)
            die("restock failed");
    }
}

void BM_StockChange(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state) {
        const QString code = g_barcodes.at(i++ % g_barcodes.size());
        const auto a = StockChange::lookup(writable(), code);
        if (!a)
            die("stock change: goods not found");
        StockChange::Change c{a->goodsId, code, a->name, 1, QStringLiteral("损坏"), Clock::today(), {}};
        if (!StockChange::record(writable(), c))
            die("stock change failed");
    }
}

// The goods query page's search as the page runs it: exact, by part through the store's
// statements alone, by part with the ids found in memory, and the same after another
// program changed the store (the index reloads first).
void BM_GoodsQuery(benchmark::State &state)
{
    const int mode = int(state.range(0));
    const char *labels[] = {"exact barcode (first step)", "by part, a name (third step), statements only",
                            "by part, a name, ids in memory", "by part, a name, ids in memory reloaded first"};
    state.SetLabel(labels[mode]);
    QueryModel model(*g_store);
    GoodsSearch::SubstringIndex index(*g_store);
    GoodsSearch::SubstringIndex *ix = mode >= 2 ? &index : nullptr;
    if (ix) {  // the page's first search fills it
        malloc_trim(0);
        const double before = rssMiB();
        GoodsSearch::run(model, QStringLiteral("苹果"), true, nullptr, nullptr, GoodsQueryPage::columns(), ix);
        malloc_trim(0);
        state.counters["index_MiB"] = rssMiB() - before;
    }
    int i = 0;
    for (auto _ : state) {
        if (mode == 3) {
            state.PauseTiming();
            // Another connection's commit (as a sale at the till would be); it changes nothing.
            static std::unique_ptr<Store> other = Store::openFolder(g_shop, nullptr);
            if (!other || !other->exec(QStringLiteral("update setting set low_warning=low_warning")))
                die("cannot write to the shop");
            state.ResumeTiming();
        }
        const QString code = g_barcodes.at(i++ % g_barcodes.size());
        const QString text = mode == 0 ? code : QStringLiteral("苹果");
        GoodsSearch::run(model, text, mode != 0, nullptr, nullptr, GoodsQueryPage::columns(), ix);
        state.counters["rows"] = model.rowCount();
    }
    if (ix)
        state.counters["loads"] = index.loads();
}

// The goods list's printout of all current goods: laying out the pages (every cell
// measured for the column widths and the row heights), then painting the first page.
void BM_ListPrintout(benchmark::State &state)
{
    GoodsListModel m(*g_store, GoodsListModel::Loading::OnDemand);
    if (!m.setFilter(filterOf(0)))
        die("filter failed");
    QList<GridPrintout::Column> cols;
    for (int c = 0; c < GoodsListModel::ColumnCount; ++c)
        cols << GridPrintout::Column{c, GoodsListModel::title(c)};
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                             QPageLayout::Millimeter);
    for (auto _ : state) {
        malloc_trim(0);
        const double before = rssMiB();
        QElapsedTimer t;
        t.start();
        GridPrintout out(m, cols, layout, QStringLiteral("商品浏览"));
        state.counters["layout_ms"] = double(t.elapsed());
        QImage page(1123, 794, QImage::Format_RGB32);  // A4 landscape at 96 dpi
        page.fill(Qt::white);
        t.restart();
        {
            QPainter p(&page);
            const QRectF inner = layout.paintRect(QPageLayout::Millimeter);
            out.paintPage(p, 0, QRectF(inner.left() * 96 / 25.4, inner.top() * 96 / 25.4, inner.width() * 96 / 25.4,
                                       inner.height() * 96 / 25.4));
        }
        state.counters["first_page_ms"] = double(t.elapsed());
        state.counters["pages"] = out.pageCount();
        state.counters["rows"] = m.rowCount();
        malloc_trim(0);
        state.counters["held_MiB"] = rssMiB() - before;
    }
}

// Whether goods were ever sold (the delete rule), by key and by barcode.
void BM_SoldCheck(benchmark::State &state)
{
    const bool index = state.range(0) != 0;
    state.SetLabel(index ? "with order_detail(barcode) index" : "without it (indexed by NOT INDEXED)");
    const QString sql = index ? QStringLiteral("select 1 from order_detail where barcode=:b limit 1")
                              : QStringLiteral("select 1 from order_detail not indexed where barcode=:b limit 1");
    int i = 0;
    for (auto _ : state) {
        // A barcode that never sold: the worst case, every line is looked at without the index.
        benchmark::DoNotOptimize(writable().scalar(sql, {{QStringLiteral("b"), QStringLiteral("NEVER%1").arg(i++)}}));
    }
}

// The index a store made before it existed gets when the back office opens it, built
// again on the copy.
void BM_LaterIndex(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        if (!writable().exec(QStringLiteral("drop index if exists order_detail_barcode")))
            die("drop index failed");
        state.ResumeTiming();
        if (ShopStore::addLaterIndexes(writable()) != 1)
            die("index not made");
    }
}

// The writes go to a copy, made when a benchmark first needs it.
Store &writable()
{
    if (g_copy)
        return *g_copy;
    QString error;
    g_copyDir = std::make_unique<QTemporaryDir>();
    const QString file = g_copyDir->filePath(QStringLiteral("dat.db"));
    if (!g_store->backupTo(file, &error))
        die(qPrintable(error));
    g_copy = Store::open(file, &error);
    if (!g_copy)
        die(qPrintable(error));
    // A store made before the index existed gets it as the back office opens it.
    QElapsedTimer t;
    t.start();
    if (ShopStore::addLaterIndexes(*g_copy) > 0)
        fprintf(stderr, "bench_goods: order_detail_barcode made on the copy in %lld ms\n", qlonglong(t.elapsed()));
    return *g_copy;
}

void setUp()
{
    QString error;
    g_store = Store::openFolder(g_shop, &error);
    if (!g_store)
        die(qPrintable(error));
    g_class = g_store->scalar(QStringLiteral("select class_name from goods where hide=0 group by class_name "
                                             "order by count(*) desc limit 1")).toString();
    const Rows r = g_store->select(QStringLiteral("select barcode from goods where hide=0 and barcode in "
                                                  "(select barcode from goods group by barcode having count(*)=1) "
                                                  "order by goods_id limit 500"));
    for (const auto &row : r.rows)
        g_barcodes << row.value(0).toString();
    if (g_barcodes.isEmpty())
        die("the store needs goods (make it with demoshop --goods 100000)");
}

}  // namespace

using L = GoodsListModel::Loading;
BENCHMARK(BM_ListOpen)
    ->ArgsProduct({{int(L::OnePass), int(L::OnDemand)}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListSort)
    ->ArgsProduct({{int(L::OnePass), int(L::OnDemand)},
                   {GoodsListModel::Barcode, GoodsListModel::Name, GoodsListModel::ClassName, GoodsListModel::Amount,
                    GoodsListModel::Price, GoodsListModel::InDate}})
    ->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_ListScroll)->Arg(int(L::OnePass))->Arg(int(L::OnDemand))->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListMemory)->Arg(int(L::OnePass))->Arg(int(L::OnDemand))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Restock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StockChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GoodsQuery)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoldCheck)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Iterations(3);
BENCHMARK(BM_ListPrintout)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LaterIndex)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    g_shop = qEnvironmentVariable("ZAZUVI_BENCH_SHOP");
    std::vector<char *> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--shop=", 7) == 0)
            g_shop = QString::fromLocal8Bit(argv[i] + 7);
        else
            rest.push_back(argv[i]);
    }
    int appArgc = 1;
    // The printout measures texts with fonts; no screen is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(appArgc, argv);
    if (g_shop.isEmpty()) {
        fprintf(stderr, "usage: bench_goods --shop=FOLDER [benchmark options]\n"
                        "FOLDER holds a dat.db made by demoshop (e.g. --goods 100000)\n");
        return 2;
    }
    setUp();
    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_copy.reset();
    g_store.reset();
    return 0;
}
