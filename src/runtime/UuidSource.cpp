#include "runtime/UuidSource.h"

#include "runtime/Console.h"
#include "runtime/ServiceSlot.h"

namespace velmora {

QString UuidSource::text(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

QString UuidSource::next()
{
    return text(shared().generate());
}

QString UuidSource::nextAnnounced()
{
    const QString uuid = next();
    Console::line(QStringLiteral("设置uuid == %1").arg(uuid));
    return uuid;
}

UuidSource& UuidSource::shared()
{
    return ServiceSlot<UuidSource>::get();
}

void UuidSource::setShared(UuidSource* source)
{
    ServiceSlot<UuidSource>::replace(source);
}

}  // namespace velmora
