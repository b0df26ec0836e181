/*
 * Defines emitMessage as a no-op, so every message is discarded here.
 */
#include "support/logging/Log.h"

namespace velmora::logging {
void emitMessage(unsigned, const char*, int, const QString&) {}
}
