/*
 * Both toasts become info log lines and the view is ignored; an icon toast puts the icon name in
 * brackets before the text.
 */
#include "support/LoggingToaster.h"

#include "support/logging/Log.h"

namespace velmora {

void LoggingToaster::showText(const QString& text, QObject*)
{
    VLOG_INFO(QStringLiteral("toast: %1").arg(text));
}

void LoggingToaster::showIcon(const QString& text, const QString& icon, QObject*)
{
    VLOG_INFO(QStringLiteral("toast [%1]: %2").arg(icon, text));
}

}  // namespace velmora
