#include "environment/MonitorItems.h"

#include <QJsonArray>
#include <QJsonObject>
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

// 100 entries, each with a name and two further program names.
QJsonArray forbiddenList()
{
    QJsonArray entries;
    for (int i = 0; i < 100; ++i)
        entries.append(QJsonObject{{"name", QStringLiteral("RemoteTool%1").arg(i)},
                                   {"programName", QStringLiteral("RemoteTool%1Helper;远程协助%1").arg(i)}});
    return entries;
}

void BM_PassEvaluation(benchmark::State& state)
{
    const ProbeSnapshot probes = busyMachine();
    const QJsonArray entries = forbiddenList();
    for (auto _ : state) {
        const QList<MonitorItem> items = monitorItems(entries);
        benchmark::DoNotOptimize(flagItems(items, probes));
    }
}
BENCHMARK(BM_PassEvaluation)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
