#pragma once

#include <QUrl>

namespace velmora::platform {

// Opens a web page in the user's default browser.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Answers whether the desktop accepted the request.
    virtual bool openUrl(const QUrl& url) = 0;
};

}  // namespace velmora::platform
