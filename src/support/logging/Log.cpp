/*
 * Forwards each message to the running log manager when one exists; with none running, the message
 * is discarded.
 */
#include "support/logging/Log.h"

#include "support/logging/ZRLogManager.h"

namespace velmora::logging {

void emitMessage(unsigned level, const char* function, int line, const QString& message)
{
    if (ZRLogManager* manager = ZRLogManager::running())
        manager->log(level, function, line, message);
}

}  // namespace velmora::logging
