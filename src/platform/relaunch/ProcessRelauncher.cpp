/*
 * Starts the running executable again as a detached process with no arguments, and reports whether
 * it could start.
 */
#include "platform/relaunch/ProcessRelauncher.h"

#include <QCoreApplication>
#include <QProcess>

namespace velmora::platform {

bool ProcessRelauncher::launchNewInstance()
{
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
}

}  // namespace velmora::platform
