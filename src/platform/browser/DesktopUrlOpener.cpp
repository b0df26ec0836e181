/*
 * Opens an address through QDesktopServices after refusing an invalid one; either failure is
 * logged as a warning and answered with false.
 */
#include "platform/browser/DesktopUrlOpener.h"

#include "support/logging/Log.h"

#include <QDesktopServices>

namespace velmora::platform {

bool DesktopUrlOpener::openUrl(const QUrl& url)
{
    if (!url.isValid()) {
        VLOG_WARN(QStringLiteral("not opening an invalid address in the browser"));
        return false;
    }
    const bool opened = QDesktopServices::openUrl(url);
    if (!opened)
        VLOG_WARN(QStringLiteral("the desktop could not open %1").arg(url.toString()));
    return opened;
}

}  // namespace velmora::platform
