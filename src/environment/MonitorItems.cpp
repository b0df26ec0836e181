#include "environment/MonitorItems.h"

#include "environment/EnvironmentRules.h"
#include "environment/ProgramNameIndex.h"
#include "runtime/JsonRead.h"

#include <QJsonObject>

namespace velmora::environment {

QList<MonitorItem> monitorItems(const QJsonArray& entries)
{
    QList<MonitorItem> items;
    items.reserve(entries.size() + 4);
    for (const QJsonValue& entry : entries) {
        // An entry that is not an object has no name and so matches nothing.
        const QJsonObject object = entry.toObject();
        items.append({json::text(object.value(QStringLiteral("name"))).value_or(QString()),
                      json::text(object.value(QStringLiteral("programName"))).value_or(QString())});
    }
    for (const QString& name : localItemNames())
        items.append({name, {}});
    return items;
}

QList<bool> flagItems(const QList<MonitorItem>& items, const ProbeSnapshot& probes)
{
    QList<bool> flags;
    flags.reserve(items.size());
    std::optional<QList<bool>> running;  // matched all at once, when the first entry needs it
    for (qsizetype i = 0; i < items.size(); ++i) {
        const MonitorItem& item = items.at(i);
        if (item.name == kExternalDisplayItem)
            flags.append(probes.externalDisplay);
        else if (item.name == kVirtualMachineItem)
            flags.append(probes.virtualMachine);
        else if (item.name == kClockErrorItem)
            flags.append(probes.clockError);
        else if (probes.processNames.isEmpty())
            flags.append(false);  // the rest walk the process list; with no process nothing is flagged
        else if (item.name == kFreeSpaceItem)
            flags.append(isFreeSpaceLow(probes.freeBytes));
        else {
            if (!running)
                running = ProgramNameIndex(items).runningItems(probes.processNames);
            flags.append(running->at(i));
        }
    }
    return flags;
}

}  // namespace velmora::environment
