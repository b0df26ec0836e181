#pragma once

#include "platform/browser/UrlOpener.h"

namespace velmora::platform {

// Hands the page to the desktop (xdg-open and friends, through QDesktopServices).
class DesktopUrlOpener final : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override;
};

}  // namespace velmora::platform
