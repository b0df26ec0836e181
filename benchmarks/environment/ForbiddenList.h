#pragma once

#include <QJsonArray>
#include <QJsonObject>

namespace velmora::bench {

// A server list of 100 entries, each with a name and two further program names; nothing on the
// benchmark machine matches them, so every entry is checked against every process.
inline QJsonArray forbiddenList()
{
    QJsonArray entries;
    for (int i = 0; i < 100; ++i)
        entries.append(QJsonObject{{"name", QStringLiteral("RemoteTool%1").arg(i)},
                                   {"programName", QStringLiteral("RemoteTool%1Helper;远程协助%1").arg(i)}});
    return entries;
}

}  // namespace velmora::bench
