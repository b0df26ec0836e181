/*
 * Lists the GUI application's screens by name and marks built-in panels by the prefix of their
 * output name.
 */
#include "platform/displays/QtDisplayList.h"

#include <QGuiApplication>
#include <QScreen>

namespace velmora::platform {

QList<DisplayInfo> QtDisplayList::onlineDisplays() const
{
    // Without a QGuiApplication there are no screens to read, so the list is empty.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    QList<DisplayInfo> displays;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens)
        displays.append({screen->name(), isBuiltInOutputName(screen->name())});
    return displays;
}

bool QtDisplayList::isBuiltInOutputName(const QString& name)
{
    // This is a prefix match: "eDP-1" is built in, while "HDMI-1" is not.
    return name.startsWith(QLatin1String("eDP")) || name.startsWith(QLatin1String("LVDS"))
        || name.startsWith(QLatin1String("DSI"));
}

}  // namespace velmora::platform
