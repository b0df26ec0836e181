#include "support/Toast.h"

#include "runtime/ServiceSlot.h"

namespace velmora {

Toaster& Toaster::shared()
{
    return ServiceSlot<Toaster>::get();
}

void Toaster::setShared(Toaster* toaster)
{
    ServiceSlot<Toaster>::replace(toaster);
}

}  // namespace velmora
