#pragma once

#include "platform/settingspane/SettingsPaneOpener.h"

namespace velmora::platform {

// Linux desktops have none of the panes: the request is logged.
class LoggingSettingsPaneOpener final : public SettingsPaneOpener {
public:
    void open(const QString& paneUrl) override;
};

}  // namespace velmora::platform
