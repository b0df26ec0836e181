/*
 * Closes the single-instance handle and then starts the new process through the wrapped
 * relauncher. The close comes first so the new client does not find this one still running. The
 * close happens even if the launch then fails, and the inner result is returned as is.
 */
#include "app/HandOverRelauncher.h"

#include "platform/singleinstance/RunningInstance.h"

namespace velmora {

HandOverRelauncher::HandOverRelauncher(platform::RunningInstance& instance, platform::Relauncher& inner)
    : m_instance(instance), m_inner(inner)
{
}

bool HandOverRelauncher::launchNewInstance()
{
    m_instance.close();
    return m_inner.launchNewInstance();
}

}  // namespace velmora
