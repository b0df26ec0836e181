#pragma once

#include "platform/settingspane/SettingsPaneOpener.h"

#include <QStringList>

namespace velmora::platform {

class FakeSettingsPaneOpener final : public SettingsPaneOpener {
public:
    void open(const QString& paneUrl) override { opened.append(paneUrl); }
    QStringList opened;
};

}  // namespace velmora::platform
