/*
 * Answers the check's yes or no questions. Four named local items are decided by their own probes.
 * Any other item is matched against running process names through the environment rule. The same
 * rule is used to pick the processes whose windows should be closed.
 */
#include "login/CheckRules.h"

#include "environment/EnvironmentRules.h"
#include "util/UtilTools.h"

#include <algorithm>

namespace velmora::checkrules {

// The name decides the probe; any name that is not one of the four falls through to the process
// list.
bool isItemFound(const ProcessModel& item)
{
    if (item.name == environment::kExternalDisplayItem)
        return UtilTools::checkExistDisplay();
    if (item.name == environment::kVirtualMachineItem)
        return UtilTools::checkExistVirtual();
    if (item.name == environment::kClockErrorItem)
        return UtilTools::checkTimeWucha();
    if (item.name == environment::kFreeSpaceItem)
        return UtilTools::checkLowFreeSpace();
    return processMatchesItem(platform::ProcessList::shared().runningProcessNames(), item);
}

bool processMatchesItem(const QStringList& processNames, const ProcessModel& item)
{
    // The item's program names are joined with ';' into one string for the rule.
    return environment::entryIsRunning(processNames, item.name, item.programNames.join(QLatin1Char(';')));
}

QList<qint64> matchingWindowPids(const QList<platform::OnScreenWindow>& windows, const QList<ProcessModel>& items)
{
    QList<qint64> pids;
    for (const platform::OnScreenWindow& window : windows) {
        // A pid is skipped if it is not positive or is already listed before its name is even
        // tested, so two windows of pid 42 give 42 once.
        if (window.pid <= 0 || pids.contains(window.pid))
            continue;
        // Each window's owner name is tested alone, as a one-name process list.
        const QStringList owner{window.ownerName};
        const bool matches = std::any_of(items.cbegin(), items.cend(), [&owner](const ProcessModel& item) {
            return processMatchesItem(owner, item);
        });
        if (matches)
            pids.append(window.pid);
    }
    return pids;
}

}  // namespace velmora::checkrules
