#include "util/UuidSource.h"

#include "runtime/Installed.h"

namespace velmora {

namespace {
Installed<UuidSource> g_installed;
}

QString UuidSource::text(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

QString UuidSource::next()
{
    return text(shared().generate());
}

UuidSource& UuidSource::shared()
{
    return g_installed.orDefault<UuidSource>();
}

void UuidSource::setShared(UuidSource* source)
{
    g_installed.set(source);
}

}  // namespace velmora
