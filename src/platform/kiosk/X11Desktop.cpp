/*
 * Reads and steers the X11 desktop through the xcb connection of Qt's xcb platform. open() interns
 * all the atoms the class needs in one batch and builds the object only when every one is found.
 * state() then gathers a window's map state, its EWMH and ICCCM properties, the stacking order,
 * the focus and the shown windows of other programs above it into a KioskWindowState. bringBack()
 * turns a KioskRepairs into client messages to the root and direct requests, and flushes them
 * together. The other methods grab the keyboard on the root, rewrite other programs' focus hints,
 * re-set dialogs' transient owners and set a window's background pixel.
 */
#include "platform/kiosk/X11Desktop.h"
#include "platform/xcb/XcbReply.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace velmora::platform {

namespace {

using xcb::PropertyReply;
using xcb::Reply;
using xcb::take;
using xcb::takeProperty;

// Answers the property's 32-bit items, or nothing when the reply failed, the property is absent
// (type None) or its format is not 32. The value length counts bytes, hence the division by four.
std::vector<uint32_t> values32(const PropertyReply& reply)
{
    if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 32)
        return {};
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

// Answers nullopt for a failed, absent or empty property, so callers can tell a missing property
// from one whose value is zero.
std::optional<uint32_t> first32(const PropertyReply& reply)
{
    const std::vector<uint32_t> values = values32(reply);
    if (values.empty())
        return std::nullopt;
    return values.front();
}

bool contains(const std::vector<uint32_t>& values, uint32_t value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The _NET_WM_DESKTOP value of a window shown on every desktop; such a window is never counted as
// on another desktop.
constexpr uint32_t kAllDesktops = 0xFFFFFFFF;
// The ICCCM iconic value of WM_STATE, counted as minimised along with _NET_WM_STATE_HIDDEN.
constexpr uint32_t kIconicState = 3;
// Requests sent as a pager would: window managers follow them without focus-stealing checks.
constexpr uint32_t kSourcePager = 2;
// The _NET_WM_STATE actions "remove" and "add"; toggling is not used.
constexpr uint32_t kStateRemove = 0;
constexpr uint32_t kStateAdd = 1;
// The normal layer of the older GNOME hints, which icewm ranks windows by: a window made a
// transient of the client's is lifted into its layer and stays there once it is its own again.
constexpr uint32_t kLayerNormal = 4;
// Its bottom layer, for the windows of other programs pushed under the client's.
constexpr uint32_t kLayerBelow = 2;
// The lowest of its layers over its panels (the dock layer).
constexpr uint32_t kLayerAbovePanels = 10;

// Asks for a property from offset 0 without deleting it, with `length` counted in 32-bit units.
// Only the cookie is returned, so callers can send several requests before awaiting any reply and
// pay one round trip.
xcb_get_property_cookie_t property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                                   xcb_atom_t type, uint32_t length)
{
    return xcb_get_property(connection, 0, window, name, type, 0, length);
}

}  // namespace

// Answers null unless the application runs on Qt's xcb platform with a working connection and at
// least one screen.
std::unique_ptr<X11Desktop> X11Desktop::open()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection))
        return nullptr;
    // Only the first screen is used: its root is the one every later request and client message
    // goes to.
    const xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (!screen.rem)
        return nullptr;

    // The names are copied by position into Atoms, so their order must match the order of its
    // members; the static_assert checks only that the counts agree.
    const char* const names[] = {"WM_STATE", "WM_TRANSIENT_FOR", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                 "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR",
                                 "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_DESKTOP", "_NET_CURRENT_DESKTOP",
                                 "_NET_SHOWING_DESKTOP", "_NET_CLIENT_LIST_STACKING", "_NET_ACTIVE_WINDOW",
                                 "_NET_SUPPORTING_WM_CHECK", "_NET_RESTACK_WINDOW",
                                 "_NET_WM_STATE_BELOW", "WM_PROTOCOLS", "WM_TAKE_FOCUS", "_WIN_LAYER",
                                 "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                                 "_NET_WM_WINDOW_TYPE_NOTIFICATION", "_KDE_NET_WM_WINDOW_TYPE_ON_SCREEN_DISPLAY"};
    constexpr int kCount = sizeof names / sizeof names[0];
    static_assert(kCount * sizeof(xcb_atom_t) == sizeof(Atoms));
    // Every intern request goes out before any reply is awaited: one round trip for all of them.
    // With only_if_exists 0 the server creates any name it does not know yet.
    xcb_intern_atom_cookie_t cookies[kCount];
    for (int i = 0; i < kCount; ++i)
        cookies[i] = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
    xcb_atom_t found[kCount];
    for (int i = 0; i < kCount; ++i) {
        // A single failed lookup gives up, and no X11Desktop is made.
        const auto reply = take<xcb_intern_atom_reply_t>(connection, xcb_intern_atom_reply, cookies[i]);
        if (!reply)
            return nullptr;
        found[i] = reply->atom;
    }
    Atoms atoms;
    std::memcpy(&atoms, found, sizeof atoms);
    return std::unique_ptr<X11Desktop>(new X11Desktop(connection, screen.data->root, atoms));
}

// Collects the X ids of the client's visible native windows that accept focus. A window flagged
// WindowDoesNotAcceptFocus, such as KioskBackdrop, is left out.
std::unordered_set<xcb_window_t> X11Desktop::clientWindows()
{
    std::unordered_set<xcb_window_t> windows;
    for (const QWindow* window : QGuiApplication::allWindows()) {
        // handle() is tested first because winId() would create a native window for a QWindow that
        // has none yet.
        if (window->handle() && window->isVisible() && !window->flags().testFlag(Qt::WindowDoesNotAcceptFocus))
            windows.insert(static_cast<xcb_window_t>(window->winId()));
    }
    return windows;
}

X11Desktop::X11Desktop(xcb_connection_t* connection, xcb_window_t root, const Atoms& atoms)
    : m_connection(connection), m_root(root), m_atoms(atoms)
{
}

// Describes what the manager does with `window` now. `ours` holds the client's own window ids: it
// tells them apart from other programs' windows in the active window and in the stacking order.
KioskWindowState X11Desktop::state(xcb_window_t window, const std::unordered_set<xcb_window_t>& ours) const
{
    xcb_connection_t* c = m_connection;
    const Atoms& a = m_atoms;
    // Every request goes out before the first answer is awaited: one round trip.
    const auto attributesCookie = xcb_get_window_attributes(c, window);
    // Up to 64 state atoms are read; any beyond that are not seen.
    const auto netStateCookie = property(c, window, a.netWmState, XCB_ATOM_ATOM, 64);
    const auto desktopCookie = property(c, window, a.netWmDesktop, XCB_ATOM_CARDINAL, 1);
    const auto wmStateCookie = property(c, window, a.wmState, a.wmState, 1);
    const auto currentCookie = property(c, m_root, a.currentDesktop, XCB_ATOM_CARDINAL, 1);
    const auto showingCookie = property(c, m_root, a.showingDesktop, XCB_ATOM_CARDINAL, 1);
    // Up to 65536 ids of the stacking list, which runs from bottom to top.
    const auto stackingCookie = property(c, m_root, a.stacking, XCB_ATOM_WINDOW, 1u << 16);
    const auto activeCookie = property(c, m_root, a.activeWindow, XCB_ATOM_WINDOW, 1);
    // The check window on the root; its presence is what marks a running window manager.
    const auto checkCookie = property(c, m_root, a.supportingWmCheck, XCB_ATOM_WINDOW, 1);
    // The older GNOME layer hint, present only where a manager publishes it.
    const auto layerCookie = property(c, window, a.winLayer, XCB_ATOM_CARDINAL, 1);
    const auto treeCookie = xcb_query_tree(c, window);
    // The window's top left corner in root coordinates, through any frames it sits in.
    const auto originCookie = xcb_translate_coordinates(c, window, m_root, 0, 0);
    const auto focusCookie = xcb_get_input_focus(c);

    const auto attributes = take<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes_reply, attributesCookie);
    const std::vector<uint32_t> netState = values32(takeProperty(c, netStateCookie));
    const std::optional<uint32_t> desktop = first32(takeProperty(c, desktopCookie));
    const std::optional<uint32_t> wmState = first32(takeProperty(c, wmStateCookie));
    const std::optional<uint32_t> current = first32(takeProperty(c, currentCookie));
    const std::optional<uint32_t> showing = first32(takeProperty(c, showingCookie));
    const std::vector<uint32_t> stacking = values32(takeProperty(c, stackingCookie));
    const std::optional<uint32_t> active = first32(takeProperty(c, activeCookie));
    const std::optional<uint32_t> check = first32(takeProperty(c, checkCookie));
    const std::optional<uint32_t> layer = first32(takeProperty(c, layerCookie));
    const auto tree = take<xcb_query_tree_reply_t>(c, xcb_query_tree_reply, treeCookie);
    const auto origin = take<xcb_translate_coordinates_reply_t>(c, xcb_translate_coordinates_reply, originCookie);
    const auto focus = take<xcb_get_input_focus_reply_t>(c, xcb_get_input_focus_reply, focusCookie);

    KioskWindowState s;
    // Without a check window, KioskRepairs::needed asks for no repair at all, whatever else is
    // found here.
    s.managed = check.value_or(XCB_WINDOW_NONE) != XCB_WINDOW_NONE;
    // A failed attributes reply leaves viewable, unmapped and unviewable all false. needed() then
    // treats the window as not yet shown and asks only for desktop and minimise fixes.
    s.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    s.unmapped = attributes && attributes->map_state == XCB_MAP_STATE_UNMAPPED;
    s.unviewable = attributes && attributes->map_state == XCB_MAP_STATE_UNVIEWABLE;
    // The check window's id lets inForeignWindow tell the manager's own frames from another
    // program's window.
    s.foreignParent = s.managed && tree && inForeignWindow(window, tree->parent, check.value_or(XCB_WINDOW_NONE));
    // Every manager notes the state of a window it holds before it shows it.
    s.unheld = s.managed && s.viewable && wmState.value_or(0) == 0 && !s.foreignParent;
    // If the translation fails, the origin stays at (0, 0).
    if (origin)
        s.origin = QPoint(origin->dst_x, origin->dst_y);
    // wmState is compared as an optional, so a window with no WM_STATE is never taken as iconic.
    s.minimised = contains(netState, a.hidden) || wmState == kIconicState;
    s.fullScreen = contains(netState, a.fullScreen);
    s.above = contains(netState, a.above);
    s.below = contains(netState, a.below);
    s.skipsTaskbar = contains(netState, a.skipTaskbar);
    // An unknown desktop, an unknown current desktop, or a window on all desktops counts as on
    // this desktop. For example, desktop 1 with current 0 is on another desktop; 0xFFFFFFFF with
    // current 0 is not.
    s.onOtherDesktop = desktop && current && *desktop != kAllDesktops && *desktop != *current;
    // Only the value 1 counts as showing the desktop; an absent property reads as 0.
    s.desktopShown = showing.value_or(0) == 1;
    // The window counts as active when the manager's active window is this window or any window in
    // `ours`.
    s.active = active && (*active == window || ours.contains(*active));
    // None and the root are not another program's window, so activeOther stays 0 for them, which
    // KioskGuard reads as no window.
    if (active && !s.active && *active != XCB_WINDOW_NONE && *active != m_root)
        s.activeOther = *active;
    // The client's windows, children included, share the ids of its connection.
    if (focus && focus->focus != XCB_WINDOW_NONE && focus->focus != XCB_INPUT_FOCUS_POINTER_ROOT && focus->focus != m_root)
        s.focusElsewhere = !sameClient(focus->focus, window);
    // Without _WIN_LAYER, overPanels stays empty and needed() relies on the top layer instead. For
    // example, layer 10 or more counts as over the panels; layer 4 does not.
    if (layer)
        s.overPanels = *layer >= kLayerAbovePanels;

    // Windows of other programs stacked above this one, of which any one shown covers it.
    const auto self = std::find(stacking.begin(), stacking.end(), window);
    // A window missing from the stacking list, or a list that is not published, is reported as not
    // covered.
    if (self == stacking.end())
        return s;
    // One set of cookies per window above. All of them are sent before any is read, as in the
    // first batch.
    struct Above {
        xcb_window_t window;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t netState;
        xcb_get_property_cookie_t transientFor;
        xcb_get_property_cookie_t type;
    };
    std::vector<Above> above;
    // Only the windows after this one in the bottom-to-top list, and none of the client's own
    // windows in `ours`.
    for (auto it = self + 1; it != stacking.end(); ++it) {
        if (!ours.contains(*it))
            above.push_back({*it, xcb_get_window_attributes(c, *it), property(c, *it, a.netWmState, XCB_ATOM_ATOM, 64),
                             property(c, *it, a.wmTransientFor, XCB_ATOM_WINDOW, 1),
                             property(c, *it, a.windowType, XCB_ATOM_ATOM, 16)});
    }
    for (const Above& other : above) {
        const auto otherAttributes =
            take<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes_reply, other.attributes);
        const std::vector<uint32_t> otherState = values32(takeProperty(c, other.netState));
        const std::optional<uint32_t> parent = first32(takeProperty(c, other.transientFor));
        const std::vector<uint32_t> type = values32(takeProperty(c, other.type));
        // Only a viewable window that is not hidden covers this one. Each such window joins
        // othersOver, and possibly transientsOver and typedOver.
        if (otherAttributes && otherAttributes->map_state == XCB_MAP_STATE_VIEWABLE && !contains(otherState, a.hidden)) {
            s.covered = true;
            s.othersOver.push_back(other.window);
            // A transient of the root (or of none) is one of its own group's, which some managers
            // (xfwm4) keep over every window.
            if (parent && (*parent == window || ours.contains(*parent) || *parent == m_root || *parent == XCB_WINDOW_NONE))
                s.transientsOver.push_back(other.window);
            if (contains(type, a.typeNotification) || contains(type, a.typeOnScreenDisplay))
                s.typedOver.push_back(other.window);
        }
    }
    return s;
}

// Two ids belong to the same X connection when they agree outside the server's resource id mask.
// For example, with mask 0x1FFFFF, the ids 0x3200004 and 0x3200010 both leave 0x3200000 and match.
bool X11Desktop::sameClient(xcb_window_t a, xcb_window_t b) const
{
    const uint32_t mask = xcb_get_setup(m_connection)->resource_id_mask;
    return (a & ~mask) == (b & ~mask);
}

// Walks up from `parent` for at most 8 levels, stopping at the root or None. The first ancestor
// that belongs neither to the client nor to the connection of the manager's check window marks the
// window as taken into another program. A failed tree query ends the walk with false.
bool X11Desktop::inForeignWindow(xcb_window_t window, xcb_window_t parent, xcb_window_t managerCheck) const
{
    // Frames are a few levels deep at most (kwin: a wrapper in a frame).
    for (int depth = 0; parent != m_root && parent != XCB_WINDOW_NONE && depth < 8; ++depth) {
        if (!sameClient(parent, window) && !sameClient(parent, managerCheck))
            return true;
        const auto tree = take<xcb_query_tree_reply_t>(m_connection, xcb_query_tree_reply, xcb_query_tree(m_connection, parent));
        if (!tree)
            return false;
        parent = tree->parent;
    }
    return false;
}

// Grabs the keyboard on the root, with both keyboard and pointer in async mode, and waits for the
// answer. A failed reply counts as refused.
bool X11Desktop::grabKeyboard() const
{
    // Owner events: a key the focused window of the client would get still goes to it.
    const auto reply = take<xcb_grab_keyboard_reply_t>(
        m_connection, xcb_grab_keyboard_reply,
        xcb_grab_keyboard(m_connection, 1, m_root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    return reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
}

// Flushed at once, since no later request may follow to push it out.
void X11Desktop::ungrabKeyboard() const
{
    xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
}

// Sends a 32-bit client message about `window` to the root with the substructure masks, which is
// how a window manager receives such requests. The fifth data word stays 0. Nothing is flushed
// here; callers flush.
void X11Desktop::sendToRoot(xcb_window_t window, xcb_atom_t type, uint32_t d0, uint32_t d1, uint32_t d2,
                            uint32_t d3) const
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    event.data.data32[0] = d0;
    event.data.data32[1] = d1;
    event.data.data32[2] = d2;
    event.data.data32[3] = d3;
    xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

// The steps run in a fixed order. Desktop and parent come first, then withdrawal and mapping, then
// other programs' windows are demoted. The window's own state follows, and activation and the
// restack come last, after the others were lowered. A single flush at the end sends everything.
void X11Desktop::bringBack(xcb_window_t window, const KioskRepairs& repairs) const
{
    const Atoms& a = m_atoms;
    // Only the value 0 is sent, which ends "show desktop".
    if (repairs.leaveShownDesktop)
        sendToRoot(m_root, a.showingDesktop, 0);
    if (repairs.toCurrentDesktop) {
        // The current desktop is read afresh here, in a round trip that blocks. If it cannot be
        // read, the move is skipped.
        const std::optional<uint32_t> current = first32(
            takeProperty(m_connection, property(m_connection, m_root, a.currentDesktop, XCB_ATOM_CARDINAL, 1)));
        if (current)
            sendToRoot(window, a.netWmDesktop, *current, kSourcePager);
    }
    // A mapped window is mapped again by the move, and the manager, which holds the root's
    // children, takes it as a new window.
    if (repairs.toRoot)
        xcb_reparent_window(m_connection, window, m_root, static_cast<int16_t>(repairs.backAt.x()),
                            static_cast<int16_t>(repairs.backAt.y()));
    if (repairs.remanage) {
        // Withdrawn as its program would hide it: unmapped, and the manager told so on the root.
        xcb_unmap_window(m_connection, window);
        // ICCCM has a withdrawing client send this synthetic UnmapNotify to the root, so the
        // manager learns of the withdrawal even if the real event reached only the frame.
        xcb_unmap_notify_event_t event{};
        event.response_type = XCB_UNMAP_NOTIFY;
        event.event = m_root;
        event.window = window;
        xcb_send_event(m_connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    }
    // A minimised or withdrawn window is mapped again, as its own program would show it.
    if (repairs.unminimise || repairs.map)
        xcb_map_window(m_connection, window);
    // Another program's window over the client's is taken out of the top layer and, if it made itself
    // a transient of the client's, is its own again, so that the manager stacks the client over it.
    for (const KioskWindowId other : repairs.detachTransients)
        xcb_delete_property(m_connection, static_cast<xcb_window_t>(other), a.wmTransientFor);
    // Notification and on-screen-display windows are given the single type "normal", replacing
    // whatever list of types they had.
    for (const KioskWindowId other : repairs.retypeOthers)
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(other), a.windowType,
                            XCB_ATOM_ATOM, 32, 1, &a.typeNormal);
    for (const KioskWindowId other : repairs.lowerOthers) {
        // Out of the top layer; and in the normal layer for managers that rank by the older hints.
        sendToRoot(static_cast<xcb_window_t>(other), a.netWmState, kStateRemove, a.above, 0, kSourcePager);
        sendToRoot(static_cast<xcb_window_t>(other), a.winLayer, kLayerNormal);
    }
    // Both WM_TAKE_FOCUS and the input hint are removed, because some managers still focus a
    // window that keeps either of them.
    for (const KioskWindowId other : repairs.refuseFocusOf) {
        refuseFocus(static_cast<xcb_window_t>(other));
        takeNoInput(static_cast<xcb_window_t>(other));
    }
    // The window is put into the bottom layer through both the EWMH state and the older layer
    // hint, so managers of either kind keep it there.
    for (const KioskWindowId other : repairs.pushUnder) {
        sendToRoot(static_cast<xcb_window_t>(other), a.netWmState, kStateAdd, a.below, 0, kSourcePager);
        sendToRoot(static_cast<xcb_window_t>(other), a.winLayer, kLayerBelow);
    }
    if (repairs.fullScreen)
        sendToRoot(window, a.netWmState, kStateAdd, a.fullScreen, 0, kSourcePager);
    if (repairs.notBelow)
        sendToRoot(window, a.netWmState, kStateRemove, a.below, 0, kSourcePager);
    if (repairs.above)
        sendToRoot(window, a.netWmState, kStateAdd, a.above, 0, kSourcePager);
    if (repairs.overPanels)
        sendToRoot(window, a.winLayer, kLayerAbovePanels);
    // Skip-taskbar and skip-pager are added together in one message, as its two properties.
    if (repairs.skipTaskbar)
        sendToRoot(window, a.netWmState, kStateAdd, a.skipTaskbar, a.skipPager, kSourcePager);
    // The message carries the pager source and the current time; the third word, the requester's
    // active window, is 0.
    if (repairs.activate)
        sendToRoot(window, a.activeWindow, kSourcePager, XCB_CURRENT_TIME, 0);
    // A restack with no sibling and mode Above puts the window at the top of its layer. Every
    // activation is followed by it too.
    if (repairs.activate || repairs.raise)
        sendToRoot(window, a.restack, kSourcePager, XCB_WINDOW_NONE, XCB_STACK_MODE_ABOVE);
    // The focus is set on the server directly, so it moves even where the manager leaves it
    // elsewhere. If the window goes away, the focus reverts to its parent.
    if (repairs.takeFocus)
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
}

// Rewrites WM_TRANSIENT_FOR, with the value it already has, on each window in `ours` that names
// `owner`. The manager thereby sees a fresh change of the property. All reads are sent before any
// is awaited.
void X11Desktop::renewDialogsOf(xcb_window_t owner, const std::unordered_set<xcb_window_t>& ours) const
{
    std::vector<std::pair<xcb_window_t, xcb_get_property_cookie_t>> asked;
    for (const xcb_window_t window : ours)
        asked.emplace_back(window, property(m_connection, window, m_atoms.wmTransientFor, XCB_ATOM_WINDOW, 1));
    for (const auto& [window, cookie] : asked) {
        // A window without the property, or with a different owner, is left alone.
        if (first32(takeProperty(m_connection, cookie)) == owner)
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, m_atoms.wmTransientFor, XCB_ATOM_WINDOW,
                                32, 1, &owner);
    }
    xcb_flush(m_connection);
}

// Rewrites the window's WM_HINTS so that the input field says it takes no input; the other fields
// keep the values they had. Nothing is flushed here.
void X11Desktop::takeNoInput(xcb_window_t window) const
{
    // WM_HINTS: flags, input, then seven fields of no concern here; the input hint is flag 1.
    constexpr uint32_t kInputHint = 1;
    constexpr size_t kFields = 9;
    std::vector<uint32_t> hints =
        values32(takeProperty(m_connection, property(m_connection, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, kFields)));
    // Absent or short hints are padded with zeros to nine fields, so a window without hints gets
    // ones with only the input flag set.
    hints.resize(kFields, 0);
    // The flag is set and the value cleared: the hint now says the manager must not give the
    // window the keyboard.
    hints[0] |= kInputHint;
    hints[1] = 0;
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                        static_cast<uint32_t>(hints.size()), hints.data());
}

void X11Desktop::refuseFocus(xcb_window_t window) const
{
    // A window that takes no input yet answers the manager's offer of the focus is counted by some
    // managers as the active one when clicked, and raised into their full-screen layer.
    std::vector<uint32_t> protocols = values32(
        takeProperty(m_connection, property(m_connection, window, m_atoms.wmProtocols, XCB_ATOM_ATOM, 32)));
    // Drops WM_TAKE_FOCUS from up to 32 protocols read and keeps the others. A window without the
    // property gets an empty list written.
    protocols.erase(std::remove(protocols.begin(), protocols.end(), m_atoms.wmTakeFocus), protocols.end());
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, m_atoms.wmProtocols, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(protocols.size()), protocols.data());
    xcb_flush(m_connection);
}

namespace {

// The pixel of a true-colour visual: each channel scaled into its mask.
uint32_t channel(uint32_t value, uint32_t mask)
{
    // A visual without this channel adds nothing to the pixel.
    if (!mask)
        return 0;
    // The shift is the position of the mask's lowest set bit; the mask being nonzero makes the
    // loop end.
    int shift = 0;
    while (!(mask & (1u << shift)))
        ++shift;
    const uint32_t top = mask >> shift;
    // Scales 0–255 into the mask's width with rounding. For example, green 48 in the 6-bit mask
    // 0x07E0: top is 63, (48·63+127)/255 = 12, and shifted by 5 that gives 0x180.
    return ((value * top + 127) / 255) << shift;
}

// Searches every screen, depth and visual of the setup for `id`; answers null when none matches.
const xcb_visualtype_t* visualType(const xcb_setup_t* setup, xcb_visualid_t id)
{
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen)) {
        for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem; xcb_depth_next(&depth)) {
            for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem; xcb_visualtype_next(&visual)) {
                if (visual.data->visual_id == id)
                    return visual.data;
            }
        }
    }
    return nullptr;
}

}  // namespace

// Sets the window's background pixel so that the server fills the window itself, then clears the
// window to show the new colour. Only true-colour visuals are handled; on any other, or when the
// window or its visual is not found, nothing changes.
void X11Desktop::setBackground(xcb_window_t window, QRgb colour) const
{
    const auto attributes = take<xcb_get_window_attributes_reply_t>(
        m_connection, xcb_get_window_attributes_reply, xcb_get_window_attributes(m_connection, window));
    const xcb_visualtype_t* visual =
        attributes ? visualType(xcb_get_setup(m_connection), attributes->visual) : nullptr;
    if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR)
        return;
    // Alpha is dropped, and each channel is placed under its own mask of the visual.
    const uint32_t pixel = channel(static_cast<uint32_t>(qRed(colour)), visual->red_mask)
                           | channel(static_cast<uint32_t>(qGreen(colour)), visual->green_mask)
                           | channel(static_cast<uint32_t>(qBlue(colour)), visual->blue_mask);
    xcb_change_window_attributes(m_connection, window, XCB_CW_BACK_PIXEL, &pixel);
    // A width and height of 0 clear the window to its far edges, without exposure events.
    xcb_clear_area(m_connection, 0, window, 0, 0, 0, 0);
    xcb_flush(m_connection);
}

}  // namespace velmora::platform
