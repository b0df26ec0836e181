#pragma once

#include <QString>
#include <QVariantMap>

namespace velmora {

// Reads the version reply's data as the upgrade sheet shows it.
class UpgradeContent {
public:
    // "upgradeDesc" with every backslash-n pair (as the server writes line breaks) turned into
    // " \r\n".
    static QString description(const QVariantMap& content);
    // "force" read as an integer is exactly 1 (a number or its text).
    static bool isForced(const QVariantMap& content);
};

}  // namespace velmora
