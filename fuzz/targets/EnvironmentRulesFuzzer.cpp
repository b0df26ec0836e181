// The environment rules: the server's forbidden-program list against the machine's process names,
// firmware vendor texts and displays.
#include "common/FuzzSupport.h"

#include "environment/EnvironmentRules.h"
#include "environment/MonitorItems.h"
#include "login/CheckRules.h"
#include "models/ProcessModel.h"
#include "network/gateway/GatewayJson.h"

#include <QJsonArray>
#include <QJsonObject>

#include <fuzzer/FuzzedDataProvider.h>

using namespace velmora;
using namespace velmora::environment;

namespace {

// The rule, stated plainly: a forbidden entry is flagged when one of its texts and a process name
// contain one another.
bool referenceRunning(const QStringList& processes, const MonitorItem& item)
{
    // The texts are the entry's name plus each ';'-separated piece of its program name. For
    // example, "a.exe;;b.exe" gives the name, "a.exe", "" and "b.exe".
    QStringList texts{item.name};
    texts += item.programName.split(QLatin1Char(';'));
    for (const QString& process : processes) {
        for (const QString& text : texts) {
            // Containment is tested both ways and is case-sensitive, so process "chrome.exe"
            // matches text "chrome". Empty strings are skipped, because an empty text is contained
            // in every name.
            if (!process.isEmpty() && !text.isEmpty() && (process.contains(text) || text.contains(process)))
                return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    ProbeSnapshot probes;
    // At most 16 process names are generated, each at most 32 bytes before UTF-8 decoding.
    const int processCount = input.ConsumeIntegralInRange(0, 16);
    for (int i = 0; i < processCount; ++i)
        probes.processNames << QString::fromUtf8(input.ConsumeRandomLengthString(32));
    probes.externalDisplay = input.ConsumeBool();
    probes.virtualMachine = input.ConsumeBool();
    probes.clockError = input.ConsumeBool();
    // `freeBytes` is set only when the flag is true; otherwise it keeps its default.
    if (input.ConsumeBool())
        probes.freeBytes = input.ConsumeIntegral<quint64>();

    platform::VirtualMachineSignals vm;
    vm.hypervisorFlag = input.ConsumeBool();
    const int vendorCount = input.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < vendorCount; ++i)
        vm.vendorTexts << QString::fromUtf8(input.ConsumeRandomLengthString(32));
    // The results of these three probes are discarded; they are called only to run them on fuzzed
    // input.
    looksLikeVirtualMachine(vm);
    QList<platform::DisplayInfo> displays;
    const int displayCount = input.ConsumeIntegralInRange(0, 12);
    for (int i = 0; i < displayCount; ++i)
        displays.append({QString::fromUtf8(input.ConsumeRandomLengthString(16)), input.ConsumeBool()});
    hasExternalDisplay(displays);
    isFreeSpaceLow(probes.freeBytes);

    // The rest is the server's list as it arrives.
    const QJsonValue reply = gateway::decodeReply(QByteArray::fromStdString(input.ConsumeRemainingBytesAsString()));
    // The list is accepted bare or under "data" in an object. Any other shape yields an empty
    // array, and then only the extra items remain.
    const QJsonArray entries = reply.isArray() ? reply.toArray() : reply.toObject().value(QStringLiteral("data")).toArray();
    const QList<MonitorItem> items = monitorItems(entries);
    const QList<bool> flags = flagItems(items, probes);
    // `monitorItems` must add exactly four items to the server's entries. `flagItems` must give
    // one flag per item. The loop below assumes the first `entries.size()` items follow the
    // entries in order.
    FUZZ_CHECK(items.size() == entries.size() + 4 && flags.size() == items.size(), QString::number(items.size()));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const MonitorItem& item = items.at(i);
        // Entries whose name is among the local item names are not judged by the process rule, so
        // they are skipped.
        if (localItemNames().contains(item.name))
            continue;
        FUZZ_CHECK(flags.at(i) == referenceRunning(probes.processNames, item), item.name + QLatin1Char('|') + item.programName);
    }
    QList<ProcessModel> models;
    for (const QJsonValue& entry : entries) {
        // The returned model is dereferenced without a check, for every entry including
        // non-objects.
        const auto model = ProcessModel::modelWithDict(entry.toObject());
        checkrules::processMatchesItem(probes.processNames, *model);
        models.append(*model);
    }
    QList<platform::OnScreenWindow> windows;
    for (qsizetype i = 0; i < probes.processNames.size(); ++i)
        windows.append({static_cast<quint32>(i + 1), static_cast<qint64>(i + 1), probes.processNames.at(i)});
    checkrules::matchingWindowPids(windows, models);
    return 0;
}
