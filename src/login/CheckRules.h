#pragma once

#include "models/ProcessModel.h"
#include "platform/processes/ProcessList.h"
#include "platform/windows/WindowList.h"

#include <QList>

namespace velmora::checkrules {

// Whether the check finds the item on this machine now: the four local items by their probes,
// every other item by the running processes. Main thread (the display list lives there).
bool isItemFound(const ProcessModel& item);

// Whether one of a process's names matches the item by the process rule.
bool processMatchesItem(const QStringList& processNames, const ProcessModel& item);

// The owning process ids of the windows whose owner name matches any of the items, each id once,
// in window order. Windows that name no process are left out.
QList<qint64> matchingWindowPids(const QList<platform::OnScreenWindow>& windows, const QList<ProcessModel>& items);

}  // namespace velmora::checkrules
