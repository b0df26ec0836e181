/*
 * Each environment probe reads raw platform data through a shared reader and passes it to a rule
 * in the environment namespace, which makes the decision.
 */
#include "util/UtilTools.h"

#include "environment/EnvironmentRules.h"
#include "platform/diskspace/DiskSpace.h"
#include "platform/displays/DisplayList.h"
#include "platform/virtualmachine/VirtualMachineProbe.h"

namespace velmora {

bool UtilTools::checkExistDisplay()
{
    return environment::hasExternalDisplay(platform::DisplayList::shared().onlineDisplays());
}

bool UtilTools::checkExistVirtual()
{
    return environment::looksLikeVirtualMachine(platform::VirtualMachineProbe::shared().readSignals());
}

bool UtilTools::isHasScreenAuth()
{
    // No check is made; the answer is always true.
    return true;
}

bool UtilTools::checkLowFreeSpace()
{
    return environment::isFreeSpaceLow(platform::DiskSpace::shared().freeBytes(environment::documentsFolder()));
}

}  // namespace velmora
