#pragma once

#include <QList>
#include <QUrl>

namespace velmora {

// Takes "velmora://open?token=..." links: the token is Base64 (or plain text) of the login name and
// the invitation code joined by ";", stored for the login page to pre-fill.
class UrlSchemeHandler {
public:
    void handleURL(const QUrl& url) const;
    void handleURLs(const QList<QUrl>& urls) const;
};

}  // namespace velmora
