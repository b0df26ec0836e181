#include "support/Toast.h"

#include "runtime/Installed.h"

#include "support/logging/Log.h"


namespace velmora {

namespace {
class LoggingToaster final : public Toaster {
public:
    void showText(const QString& text, QObject*) override { VLOG_INFO(QStringLiteral("toast: %1").arg(text)); }
    void showIcon(const QString& text, const QString& icon, QObject*) override
    {
        VLOG_INFO(QStringLiteral("toast [%1]: %2").arg(icon, text));
    }
};

Installed<Toaster> g_installed;
}  // namespace

Toaster& Toaster::shared()
{
    return g_installed.orDefault<LoggingToaster>();
}

void Toaster::setShared(Toaster* toaster)
{
    g_installed.set(toaster);
}

}  // namespace velmora
