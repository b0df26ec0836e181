#pragma once

#include "platform/windows/WindowList.h"

namespace velmora::platform {

// The client windows the X server shows, by EWMH: the root's _NET_CLIENT_LIST, or, where no window
// manager keeps that list (a bare X server), the root's children that carry _NET_WM_PID. A window
// counts when it is viewable and its _NET_WM_WINDOW_TYPE is not a desktop or a dock. Its owner is
// _NET_WM_PID when WM_CLIENT_MACHINE names this host, and the owner's name is /proc/<pid>/comm,
// else the first part of WM_CLASS. Empty on any platform other than xcb.
class X11WindowList final : public WindowList {
public:
    QList<OnScreenWindow> onScreenWindows() const override;
};

}  // namespace velmora::platform
