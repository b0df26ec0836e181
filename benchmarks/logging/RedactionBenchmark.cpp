#include "support/logging/Redaction.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

using velmora::logging::redact;

namespace {

// Hostile gateway replies of state.range(0) characters; the time per character should stay flat
// as the size grows.
QString backslashRun(qsizetype size)
{
    return QString(size, u'\\');
}

QString nestedSecret(qsizetype size)
{
    // A secret value full of escaped quotes, quoted inside another string.
    const QJsonObject inner{{"logintoken", QString(size / 4, u'"')}, {"name", "Li"}};
    const QString text = QString::fromUtf8(QJsonDocument(inner).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"payload", text}}).toJson(QJsonDocument::Compact));
}

QString manyKeys(qsizetype size)
{
    // Secret-looking keys that never become pairs, one after another.
    QString text;
    while (text.size() < size)
        text += QStringLiteral("\"token\\\\\\ sign token=");
    return text;
}

template <QString (*Make)(qsizetype)>
void BM_Redact(benchmark::State& state)
{
    const QString text = Make(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(redact(text));
    state.SetItemsProcessed(state.iterations() * text.size());
    state.SetComplexityN(text.size());
}

BENCHMARK_TEMPLATE(BM_Redact, backslashRun)->RangeMultiplier(4)->Range(25000, 1600000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Redact, nestedSecret)->RangeMultiplier(4)->Range(25000, 1600000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Redact, manyKeys)->RangeMultiplier(4)->Range(25000, 1600000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
