/*
 * Turns one window-list entry into a MyWindow, or into null when the entry is filtered out. An
 * entry is kept only if its layer reads "0", its alpha does not read "0", and both a name and a
 * number are present. Bounds are rounded through single precision before being stored.
 */
#include "models/MyWindow.h"

#include "models/ModelFields.h"

namespace velmora {

namespace {

// Bounds come as single-precision numbers from the window server.
double boundValue(const QJsonObject& bounds, QStringView key)
{
    // Rounding through float keeps the stored value equal to a single-precision one: 0.1 becomes
    // 0.10000000149011612.
    return static_cast<double>(static_cast<float>(bounds.value(key).toDouble()));
}

}  // namespace

std::shared_ptr<MyWindow> MyWindow::modelWithDict(const QJsonObject& dict)
{
    auto window = std::make_shared<MyWindow>();
    // Filtered entries give nullptr, so callers must check before use.
    if (!window->initWithDict(dict))
        return nullptr;
    return window;
}

bool MyWindow::initWithDict(const QJsonObject& dict)
{
    // A numeric layer 0 reads as "0" and is kept; a missing layer reads empty and is rejected.
    if (fields::text(dict, u"kCGWindowLayer") != u"0")
        return false;
    // Only an alpha that reads exactly "0" is rejected; a missing alpha reads empty and passes.
    if (fields::text(dict, u"kCGWindowAlpha") == u"0")
        return false;
    const QJsonValue windowName = dict.value(u"kCGWindowName");
    const QJsonValue number = dict.value(u"kCGWindowNumber");
    // An empty-string name is still present and passes; only a missing or null name or number
    // rejects the entry.
    if (windowName.isUndefined() || windowName.isNull() || number.isUndefined() || number.isNull())
        return false;

    isScreen = QStringLiteral("0");
    uid = fields::integerValue(number);
    pid = fields::integer(dict, u"kCGWindowOwnerPID");
    name = fields::text(dict, u"kCGWindowOwnerName");
    // Without a bounds object, x, y, width and height keep their defaults.
    if (fields::hasObject(dict, u"kCGWindowBounds")) {
        const QJsonObject bounds = dict.value(u"kCGWindowBounds").toObject();
        x = boundValue(bounds, u"X");
        y = boundValue(bounds, u"Y");
        width = boundValue(bounds, u"Width");
        height = boundValue(bounds, u"Height");
    }
    return true;
}

}  // namespace velmora
