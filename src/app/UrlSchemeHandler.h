#pragma once

#include <QList>
#include <QUrl>

namespace velmora {

// Takes "velmora://open?token=..." links: the token is Base64 (or plain text) of the login name and
// the invitation code joined by ";", stored for the login page to pre-fill. Nothing is stored for a
// token of more than 4096 characters, bytes that are not UTF-8, or an entry of more than 64
// characters or with control or text-direction characters.
class UrlSchemeHandler {
public:
    // A link as the desktop hands it over. Scheme and host must be written exactly "velmora" and
    // "open": QUrl lower-cases both, so only the text can tell.
    void handleURLText(const QString& text) const;
    // A parsed link; its scheme and host are already lower-cased.
    void handleURL(const QUrl& url) const;
    void handleURLs(const QList<QUrl>& urls) const;
};

}  // namespace velmora
