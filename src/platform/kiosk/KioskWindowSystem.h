#pragma once

#include <QPoint>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace velmora::platform {

// A window of the client as the window system names it (an X window id on X11); 0 is none.
using KioskWindowId = quintptr;

// What the window manager does with one window of the client now.
struct KioskWindowState {
    bool viewable = false;       // mapped and shown on the screen
    bool unmapped = false;       // not mapped at all (not merely on a hidden desktop or minimised)
    // Mapped, yet not shown: a window it sits in (the manager's frame) is unmapped. Managers do that
    // to hide a window on another desktop or minimised; otherwise another program unmapped the
    // frame, which the manager is not told of and does not undo.
    bool unviewable = false;
    // Inside a window of another program (reparented there): no manager holds it any more.
    bool foreignParent = false;
    // Shown, yet the manager does not hold it (it has no state of the manager's): a manager that
    // let it go when another program took it away put it back on the root and mapped it itself.
    bool unheld = false;
    QPoint origin;  // its top left corner on the screen
    bool minimised = false;
    bool onOtherDesktop = false;
    bool desktopShown = false;   // the manager's "show desktop" hides every window
    bool fullScreen = false;
    bool above = false;          // in the manager's top layer
    bool below = false;          // in the manager's bottom layer
    bool skipsTaskbar = false;
    bool covered = false;        // another program's window is shown above it
    // The windows shown above it that take no focus of the client's (other programs' windows, and
    // the backdrop when a manager raised it over the window: it then leaves the top layer for a
    // moment and is put back in it at a later pass, under the window), and of those the ones that
    // made themselves transients of a window of the client: the manager keeps such a one over it
    // whatever it is asked, as some managers (xfwm4) keep a window "above" over a full-screen one.
    // Of them too, the ones whose type (notification, on-screen display) a manager keeps over
    // every other window.
    std::vector<KioskWindowId> othersOver;
    std::vector<KioskWindowId> transientsOver;
    std::vector<KioskWindowId> typedOver;
    bool active = false;         // the manager's active window is this one or a sheet of it
    KioskWindowId activeOther = 0;  // another program's window the manager has active instead, if any
    // The X server's keyboard focus is in another program's window, whatever the manager says.
    bool focusElsewhere = false;
    bool managed = false;        // a window manager runs; without one nothing can hide a window
    // Where the manager publishes the layer it keeps the window in (icewm): whether that layer is
    // over the manager's panels.
    std::optional<bool> overPanels;
};

// What the lock asks the window manager to undo for one window.
struct KioskRepairs {
    bool leaveShownDesktop = false;
    bool toCurrentDesktop = false;
    bool unminimise = false;
    bool map = false;  // unmapped by another program: shown again
    // Its frame unmapped by another program: withdrawn, so that the manager lets it go; a later pass
    // finds it unmapped and maps it again, and the manager takes it anew in a frame of its own.
    bool remanage = false;
    // Taken into another program's window: back to the root, where it was last seen in place,
    // which maps it there for the manager.
    bool toRoot = false;
    QPoint backAt;
    bool fullScreen = false;
    bool above = false;
    bool notBelow = false;
    bool skipTaskbar = false;
    bool overPanels = false;  // into a layer over the manager's panels, where it publishes layers
    bool raise = false;     // stacked over the windows of other programs
    bool activate = false;  // raised and given the focus
    // Active as the manager says, the focus is given to it by the client itself: a manager that
    // stops giving the focus to another program's window may leave it there.
    bool takeFocus = false;
    // Other programs' windows over it: out of the top layer, and no longer transients of the client.
    // Those of a type a manager keeps over every window become plain windows. Those not the
    // client's (not its backdrop) go into the bottom layer, where raising themselves, however often,
    // keeps them under the client's windows.
    std::vector<KioskWindowId> lowerOthers;
    std::vector<KioskWindowId> detachTransients;
    std::vector<KioskWindowId> retypeOthers;
    std::vector<KioskWindowId> pushUnder;
    // Other programs' windows that keep taking the focus back from the flow (xfwm4 activates a
    // window each time it raises itself): their input hint says from now on that they take none.
    std::vector<KioskWindowId> refuseFocusOf;

    bool any() const
    {
        return leaveShownDesktop || toCurrentDesktop || unminimise || map || remanage || toRoot || fullScreen || above
               || notBelow || skipTaskbar || overPanels || raise || activate || takeFocus || !lowerOthers.empty()
               || !detachTransients.empty() || !retypeOthers.empty() || !pushUnder.empty() || !refuseFocusOf.empty();
    }
    bool operator==(const KioskRepairs&) const = default;

    // What brings the window back: shown, on the current desktop, not minimised, in the top layer,
    // full screen when it is meant to be, over the windows of other programs and, for the window
    // that carries the flow, active. `shownBefore`: the window was seen on the screen and was hidden
    // the same way at the last pass, so being unmapped (or in an unmapped frame) is another
    // program's doing, not a window that has yet to finish showing. A window taken out of the
    // manager's hands is first given back to it; the rest is asked once the manager holds it again.
    // `keepsAbove`: kept over the manager's panels even while full screen (the backdrop behind a
    // window of one size): in the top layer, or, where the manager publishes its layers (icewm), in
    // a layer over its panels. icewm keeps its taskbar over its top layer and lifts a full-screen
    // window over it only as the focus moves to it or its dialog, which a loaded machine can miss
    // as the windows first show.
    static KioskRepairs needed(const KioskWindowState& state, bool wantsFullScreen, bool carriesFlow,
                               bool shownBefore, bool keepsAbove = false)
    {
        KioskRepairs r;
        if (!state.managed)
            return r;
        r.leaveShownDesktop = state.desktopShown;
        r.toCurrentDesktop = state.onOtherDesktop;
        r.unminimise = state.minimised;
        if (state.foreignParent) {
            r.toRoot = true;
            return r;
        }
        const bool hiddenByManager = state.minimised || state.desktopShown || state.onOtherDesktop;
        if (shownBefore && (state.unviewable || state.unheld) && !hiddenByManager) {
            r.remanage = true;
            return r;
        }
        r.map = shownBefore && state.unmapped && !hiddenByManager;
        // A window not yet mapped (nor hidden by the manager) is left to finish showing.
        if (!state.viewable && !r.any())
            return r;
        r.fullScreen = wantsFullScreen && !state.fullScreen;
        // A full-screen window is already in the manager's own top layer, and some managers (xfwm4)
        // drop "above" from it: asking again would only raise it over the window of the flow.
        const bool layered = keepsAbove && state.overPanels.has_value();
        r.overPanels = layered && !*state.overPanels;
        r.above = !state.above && !layered && (!state.fullScreen || r.fullScreen || keepsAbove);
        r.notBelow = state.below;
        r.skipTaskbar = !state.skipsTaskbar;
        r.lowerOthers = state.othersOver;
        r.detachTransients = state.transientsOver;
        r.retypeOthers = state.typedOver;
        const bool hidden = r.leaveShownDesktop || r.toCurrentDesktop || r.unminimise || r.map || !state.viewable;
        r.activate = carriesFlow && (hidden || state.covered || !state.active);
        r.takeFocus = carriesFlow && !r.activate && state.focusElsewhere;
        r.raise = !carriesFlow && state.covered;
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
        bool keepsAbove = false;   // in the top layer even while full screen
    };

    virtual ~KioskWindowSystem() = default;
    // The shown windows of the lock, the one that carries the flow first; empty when none is shown.
    virtual std::vector<Window> lockedWindows() = 0;
    virtual KioskWindowState state(KioskWindowId window) = 0;
    // True when the client holds the keyboard (again); false when the server refuses. The grab is the
    // client's, not a window's: no window of the flow going away (closed, unmapped by another
    // program, a window change) lets it go.
    virtual bool grabKeyboard() = 0;
    virtual void bringBack(KioskWindowId window, const KioskRepairs& repairs) = 0;
};

}  // namespace velmora::platform
