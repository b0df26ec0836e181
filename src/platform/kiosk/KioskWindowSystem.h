#pragma once

#include <QtGlobal>

#include <vector>

namespace velmora::platform {

// A window of the client as the window system names it (an X window id on X11); 0 is none.
using KioskWindowId = quintptr;

// What the window manager does with one window of the client now.
struct KioskWindowState {
    bool viewable = false;       // mapped and shown on the screen
    bool minimised = false;
    bool onOtherDesktop = false;
    bool desktopShown = false;   // the manager's "show desktop" hides every window
    bool fullScreen = false;
    bool above = false;          // in the manager's top layer
    bool skipsTaskbar = false;
    bool covered = false;        // another program's window is shown above it
    bool active = false;         // the manager's active window is this one or a sheet of it
    bool managed = false;        // a window manager runs; without one nothing can hide a window
};

// What the lock asks the window manager to undo for one window.
struct KioskRepairs {
    bool leaveShownDesktop = false;
    bool toCurrentDesktop = false;
    bool unminimise = false;
    bool fullScreen = false;
    bool above = false;
    bool skipTaskbar = false;
    bool activate = false;

    bool any() const
    {
        return leaveShownDesktop || toCurrentDesktop || unminimise || fullScreen || above || skipTaskbar || activate;
    }
    bool operator==(const KioskRepairs&) const = default;

    // What brings the window back: on the current desktop, not minimised, in the top layer, full
    // screen when it is meant to be, and, for the window that carries the flow, active and in front.
    static KioskRepairs needed(const KioskWindowState& state, bool wantsFullScreen, bool carriesFlow)
    {
        KioskRepairs r;
        if (!state.managed)
            return r;
        r.leaveShownDesktop = state.desktopShown;
        r.toCurrentDesktop = state.onOtherDesktop;
        r.unminimise = state.minimised;
        // A window not yet mapped (nor hidden by the manager) is left to finish showing.
        if (!state.viewable && !r.any())
            return r;
        r.fullScreen = wantsFullScreen && !state.fullScreen;
        r.above = !state.above;
        r.skipTaskbar = !state.skipsTaskbar;
        r.activate = carriesFlow && (r.leaveShownDesktop || r.toCurrentDesktop || r.unminimise || !state.viewable
                                     || state.covered || !state.active);
        return r;
    }
};

// The windows the kiosk lock holds and what it can ask of the window system about them.
class KioskWindowSystem {
public:
    struct Window {
        KioskWindowId id = 0;
        bool fullScreen = false;   // meant to cover the screen itself
        bool carriesFlow = false;  // the window the examinee works in; it holds the keyboard
    };

    virtual ~KioskWindowSystem() = default;
    // The shown windows of the lock, the one that carries the flow first; empty when none is shown.
    virtual std::vector<Window> lockedWindows() = 0;
    virtual KioskWindowState state(KioskWindowId window) = 0;
    // True when the keyboard is grabbed for the window (again); false when the server refuses.
    virtual bool grabKeyboard(KioskWindowId window) = 0;
    virtual void bringBack(KioskWindowId window, const KioskRepairs& repairs) = 0;
};

}  // namespace velmora::platform
