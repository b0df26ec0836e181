#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::environment {

// One item of a monitor pass: a forbidden-list entry or one of the four local items (name only).
struct MonitorItem {
    QString name;
    QString programName;  // further program names joined by ";"; may be empty
};

// The server's entries in their order, then the four local items.
QList<MonitorItem> monitorItems(const QJsonArray& entries);

// What the probes said at the start of a pass's evaluation.
struct ProbeSnapshot {
    QStringList processNames;
    bool externalDisplay = false;
    bool virtualMachine = false;
    std::optional<quint64> freeBytes;
    bool clockError = false;
};

// One flag per item, in item order. Pure; runs off the main thread.
QList<bool> flagItems(const QList<MonitorItem>& items, const ProbeSnapshot& probes);

}  // namespace velmora::environment
