#pragma once

#include <QString>

namespace velmora {

// Receives what arrives on the messaging channel. Operations do nothing unless overridden.
class VZWebSocketDelegate {
public:
    virtual ~VZWebSocketDelegate() = default;
    // Each incoming text frame, unchanged, on the main thread.
    virtual void vzWebSocketDidReceiveMessage(const QString& message) { Q_UNUSED(message) }
};

}  // namespace velmora
