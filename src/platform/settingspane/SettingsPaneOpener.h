#pragma once

#include <QString>
#include <QStringList>

namespace velmora::platform {

// Opens a privacy settings pane by its address. Linux desktops have no such panes for camera,
// microphone or screen capture, so the Linux form only logs the request.
class SettingsPaneOpener {
public:
    virtual ~SettingsPaneOpener() = default;
    virtual void open(const QString& paneUrl) = 0;
};

}  // namespace velmora::platform
