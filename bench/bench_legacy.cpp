// The legacy store upgrade of a large Jet file against mdb-export reading the same tables:
//   bench_legacy --mdb=FILE [Google Benchmark options]
// Upgrade: a fresh store beside a copy of FILE each run (setting up is not timed), the
// whole upgrade timed: backup, copy in one transaction, linking, moving dat.mdb, commit.
// Export: `mdb-export -T '%Y-%m-%d %H:%M:%S' FILE <table>` for each of the twelve tables
// into /dev/null, one process after the other.
// Read: the reading half of the upgrade alone: every row and every value of the twelve
// tables through our reader, nothing written.

#include "jetreader.h"
#include "legacyupgrade.h"
#include "store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace {

QString g_mdb;

const char *const Tables[] = {"class", "discount", "dx", "goodschange", "member", "orderlist",
                              "order_detail", "sales", "seller", "setting", "shop_info", "goods"};

double childCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_Upgrade(benchmark::State &state)
{
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString shop = dir.path() + QLatin1Char('/');
        QString error;
        auto store = Store::create(shop + QStringLiteral("dat.db"), &error);
        if (!store || !QFile::copy(g_mdb, shop + QStringLiteral("dat.mdb"))) {
            state.SkipWithError("cannot set up the shop");
            return;
        }
        state.ResumeTiming();
        legacy::LegacyUpgrader upgrader(*store, shop);
        const legacy::UpgradeResult r = upgrader.run();
        state.PauseTiming();
        if (!r.ok) {
            state.SkipWithError(qPrintable(r.error));
            return;
        }
        rows = r.imported;
        store.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}

void BM_ReadLegacy(benchmark::State &state)
{
    qint64 rows = 0;
    for (auto _ : state) {
        QString error;
        auto file = legacy::JetFile::open(g_mdb, &error);
        if (!file) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        rows = 0;
        for (const char *name : Tables) {
            auto table = file->table(QString::fromLatin1(name), &error);
            if (!table) {
                state.SkipWithError(qPrintable(error));
                return;
            }
            const int columns = int(table->columns().size());
            while (table->next()) {
                ++rows;
                for (int c = 0; c < columns; ++c) {
                    const int type = table->columns().at(c).type;
                    if (type == int(legacy::JetType::Text) || type == int(legacy::JetType::Memo))
                        benchmark::DoNotOptimize(table->textValue(c));
                    else
                        benchmark::DoNotOptimize(table->doubleValue(c));
                }
            }
        }
    }
    state.counters["rows"] = double(rows);
}

void BM_MdbExport(benchmark::State &state)
{
    double cpu = 0;
    for (auto _ : state) {
        const double before = childCpuSeconds();
        for (const char *table : Tables) {
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            p.start(QStringLiteral("mdb-export"),
                    {QStringLiteral("-T"), QStringLiteral("%Y-%m-%d %H:%M:%S"), g_mdb, QString::fromLatin1(table)});
            if (!p.waitForFinished(-1) || p.exitCode() != 0) {
                state.SkipWithError("mdb-export failed (is the mdbtools package installed?)");
                return;
            }
        }
        cpu += childCpuSeconds() - before;
    }
    // The exporting processes' own CPU time per run (the benchmark's CPU column is ours).
    state.counters["export_cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_Upgrade)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ReadLegacy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MdbExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--mdb=", 6) == 0)
            g_mdb = QFile::decodeName(argv[i] + 6);
    if (g_mdb.isEmpty() || !QFile::exists(g_mdb)) {
        std::fprintf(stderr, "usage: bench_legacy --mdb=FILE [benchmark options]\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
