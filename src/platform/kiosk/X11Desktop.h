#pragma once

#include "platform/kiosk/KioskWindowSystem.h"

#include <QRgb>
#include <xcb/xcb.h>

#include <memory>
#include <unordered_set>

namespace velmora::platform {

// The window manager's view of the client's windows, and requests to it (EWMH), over Qt's own X
// connection: a keyboard grab must be made on the connection whose windows receive the keys.
// Its requests are safe from any thread (xcb is); clientWindows() reads Qt windows: GUI thread only.
class X11Desktop {
public:
    // Null when the client does not run on X11.
    static std::unique_ptr<X11Desktop> open();
    // The client's shown windows that can hold the focus: what counts as the client itself.
    static std::unordered_set<xcb_window_t> clientWindows();

    // `ours` are the client's windows that count as itself: above the window they do not cover it,
    // active they keep it active.
    KioskWindowState state(xcb_window_t window, const std::unordered_set<xcb_window_t>& ours) const;
    // Grabs the keyboard for the client, on the root window, which no other program can unmap; keys
    // still reach whichever window of the client has the focus, so its fields can be typed in.
    bool grabKeyboard() const;
    void ungrabKeyboard() const;
    void bringBack(xcb_window_t window, const KioskRepairs& repairs) const;
    // Names `owner` again as the owner of those of `ours` that are its dialogs. A manager that let
    // the owner go and takes it anew may have forgotten them (mutter): it would then stack the
    // owner over them.
    void renewDialogsOf(xcb_window_t owner, const std::unordered_set<xcb_window_t>& ours) const;
    // A window that must never be given the focus, not even when clicked: set before it is
    // mapped. It stops offering to take the focus itself, so that the manager never counts it as
    // active.
    void refuseFocus(xcb_window_t window) const;
    // The X server fills the window with the colour on every exposure, so the client never paints
    // or sends an image of it.
    void setBackground(xcb_window_t window, QRgb colour) const;

    struct Atoms {
        xcb_atom_t wmState, wmTransientFor, netWmState, hidden, fullScreen, above, skipTaskbar, skipPager,
            netWmDesktop, currentDesktop, showingDesktop, stacking, activeWindow, supportingWmCheck, restack,
            below, wmProtocols, wmTakeFocus, winLayer, windowType, typeNormal, typeNotification, typeOnScreenDisplay;
    };

private:
    X11Desktop(xcb_connection_t* connection, xcb_window_t root, const Atoms& atoms);
    // Whether two windows were made on one X connection (a client's ids share their high bits).
    bool sameClient(xcb_window_t a, xcb_window_t b) const;
    // Whether a window between this one and the root belongs to a program other than the client
    // and the manager (whose windows share the ids of its check window's connection).
    bool inForeignWindow(xcb_window_t window, xcb_window_t parent, xcb_window_t managerCheck) const;
    // Another program's window: its input hint says it takes no focus.
    void takeNoInput(xcb_window_t window) const;
    void sendToRoot(xcb_window_t window, xcb_atom_t type, uint32_t d0, uint32_t d1 = 0, uint32_t d2 = 0,
                    uint32_t d3 = 0) const;

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    Atoms m_atoms;
};

}  // namespace velmora::platform
