#include "platform/settingspane/LoggingSettingsPaneOpener.h"

#include "support/logging/Log.h"

namespace velmora::platform {

void LoggingSettingsPaneOpener::open(const QString& paneUrl)
{
    VLOG_INFO(QStringLiteral("no settings pane on this desktop for %1").arg(paneUrl));
}

}  // namespace velmora::platform
