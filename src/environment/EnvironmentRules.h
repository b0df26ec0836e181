#pragma once

#include "platform/displays/DisplayList.h"
#include "platform/virtualmachine/VirtualMachineProbe.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::environment {

// Below this many free bytes (501 MiB) the Documents volume is too full for an exam.
inline constexpr quint64 kMinFreeBytes = 525336576;

// The four items checked on the machine itself, after the server's forbidden programs.
inline const QString kExternalDisplayItem = QStringLiteral("外接显示设备");
inline const QString kVirtualMachineItem = QStringLiteral("虚拟机");
inline const QString kFreeSpaceItem = QStringLiteral("剩余存储空间大于500M");
inline const QString kClockErrorItem = QStringLiteral("本地时间误差正常");
QStringList localItemNames();

// The folder whose volume the free-space rule measures: the user's Documents folder.
QString documentsFolder();
// Unreadable figures count as enough space.
bool isFreeSpaceLow(std::optional<quint64> freeBytes);

// A process name and a program name match when either contains the other (case-sensitive). An
// empty text matches nothing, and neither does an empty process name.
bool processMatches(const QString& processName, const QString& text);
// A forbidden-list entry is running when some process matches its name or one of the non-empty
// ";"-separated parts of its programName.
bool entryIsRunning(const QStringList& processNames, const QString& name, const QString& programName);

// Any of the keywords in a vendor text (case-sensitive), or the CPU's hypervisor flag.
bool looksLikeVirtualMachine(const platform::VirtualMachineSignals& found);

// More than one display online: one of them is an extra screen.
bool hasExternalDisplay(const QList<platform::DisplayInfo>& displays);

}  // namespace velmora::environment
