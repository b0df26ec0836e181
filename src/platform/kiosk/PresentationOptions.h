#pragma once

namespace velmora::platform {

// The kiosk flag set the client holds for its whole run, kept as data: what each flag asks for is
// applied by the kiosk lock as far as the desktop allows.
struct PresentationOptions {
    enum Flag : unsigned {
        HideDock = 2,
        HideMenuBar = 8,
        DisableProcessSwitching = 32,
        DisableForceQuit = 64,
        DisableHideApplication = 256,
        FullScreen = 1024,
    };
    static constexpr unsigned kKiosk = HideDock | HideMenuBar | DisableProcessSwitching | DisableForceQuit
                                       | DisableHideApplication | FullScreen;
    static_assert(kKiosk == 0x56A);

    unsigned flags = 0;
    bool has(Flag flag) const { return (flags & flag) != 0; }
};

}  // namespace velmora::platform
