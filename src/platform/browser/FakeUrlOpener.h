#pragma once

#include "platform/browser/UrlOpener.h"

#include <QList>

namespace velmora::platform {

// Records the pages it was asked to open; opens nothing.
class FakeUrlOpener final : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

}  // namespace velmora::platform
