#pragma once

#include "platform/activation/AppActivator.h"

#include <memory>

namespace velmora::platform {

class X11Desktop;

// Raises and activates the open modal sheet first, otherwise the top-most visible window. On X11
// under a window manager "in front" means shown on the current desktop, not minimised, active and
// under no other program's window; bringing it back asks the manager for each of those.
class WindowAppActivator final : public AppActivator {
public:
    WindowAppActivator();
    ~WindowAppActivator() override;

    void activate() override;
    bool isInFront() const override;

private:
    std::unique_ptr<X11Desktop> m_desktop;
};

}  // namespace velmora::platform
