#pragma once

#include "platform/displays/DisplayList.h"

namespace velmora::platform {

// QGuiApplication::screens(). A built-in panel is told by its output name: embedded DisplayPort,
// LVDS and DSI are how laptop panels are wired; every other output takes a cable.
class QtDisplayList final : public DisplayList {
public:
    QList<DisplayInfo> onlineDisplays() const override;

    static bool isBuiltInOutputName(const QString& name);
};

}  // namespace velmora::platform
