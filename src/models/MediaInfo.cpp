#include "models/MediaInfo.h"

#include <QtGlobal>

#include <climits>
#include <cmath>

namespace velmora {

namespace {

// The whole part, kept inside int so an absurd size cannot overflow the conversion.
int wholePart(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int>(qBound(static_cast<double>(INT_MIN), std::trunc(value), static_cast<double>(INT_MAX)));
}

}  // namespace

QString MediaInfo::resolutionOfProfile(const QSizeF& size)
{
    return QStringLiteral("%1x%2").arg(wholePart(size.width())).arg(wholePart(size.height()));
}

QString MediaInfo::fpsOfProfile(const QSizeF&)
{
    return QStringLiteral("24");
}

QString MediaInfo::descriptionProfile(const QSizeF& size)
{
    return QStringLiteral("%1,%2fps").arg(resolutionOfProfile(size), fpsOfProfile(size));
}

}  // namespace velmora
