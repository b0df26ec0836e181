#include "ForbiddenList.h"
#include "environment/MonitorItems.h"

#include <benchmark/benchmark.h>

using namespace velmora::environment;

namespace {

// A busy desktop: 500 process names, none of them forbidden, so every entry scans all of them.
ProbeSnapshot busyMachine()
{
    ProbeSnapshot probes;
    for (int i = 0; i < 500; ++i)
        probes.processNames << QStringLiteral("desktop-helper-%1").arg(i);
    probes.freeBytes = quint64{1} << 36;
    return probes;
}

void BM_PassEvaluation(benchmark::State& state)
{
    const ProbeSnapshot probes = busyMachine();
    const QJsonArray entries = velmora::bench::forbiddenList();
    for (auto _ : state) {
        const QList<MonitorItem> items = monitorItems(entries);
        benchmark::DoNotOptimize(flagItems(items, probes));
    }
}
BENCHMARK(BM_PassEvaluation)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
