#pragma once

#include <QString>

namespace velmora {

// Asks the gateway once per launch whether a newer client exists; posts "Notification_uploadApp"
// with the reply's data when it says upgrade = 1.
class VersionChecker {
public:
    static void check(const QString& buildVersion);
};

}  // namespace velmora
