/*
 * Lists the viewable client windows of every X screen over the Qt application's own xcb
 * connection. onScreenWindows interns its atoms and takes candidate windows per root from
 * _NET_CLIENT_LIST, or else from the root's children. It sends the attribute request and four
 * property requests for every window before collecting any reply. The Pending records carry those
 * cookies to the second pass, which reads the replies in order and drops windows that are
 * unviewable, desktop or dock types, or root children without a pid.
 */
#include "platform/windows/X11WindowList.h"
#include "platform/xcb/XcbReply.h"

#include <QFile>
#include <QGuiApplication>
#include <QSysInfo>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace velmora::platform {

namespace {

using xcb::PropertyReply;
using xcb::Reply;
using xcb::take;
using xcb::takeProperty;

bool hasValue(const PropertyReply& reply)
{
    // A missing reply, a property that is not set (type None) and an empty value all count as
    // having no value.
    return reply && reply->type != XCB_ATOM_NONE && xcb_get_property_value_length(reply.get()) > 0;
}

template <typename T>
QList<T> values32(const PropertyReply& reply)
{
    if (!hasValue(reply) || reply->format != 32)
        return {};
    const auto* data = static_cast<const T*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes, so each item takes 4: a 12-byte _NET_CLIENT_LIST yields three
    // windows.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return QList<T>(data, data + count);
}

// The first of the NUL-separated Latin-1 strings of a text property (ICCCM STRING).
QString firstString(const PropertyReply& reply)
{
    if (!hasValue(reply) || reply->format != 8)
        return {};
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const int length = xcb_get_property_value_length(reply.get());
    // Stops at the first NUL, or at the end when there is none: a value of "xterm\0XTerm\0" gives
    // "xterm".
    return QString::fromLatin1(data, static_cast<int>(std::find(data, data + length, '\0') - data));
}

// A property request that cannot name an atom the server does not know.
using PropertyCookie = std::optional<xcb_get_property_cookie_t>;

PropertyCookie requestProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                               xcb_atom_t type, uint32_t length)
{
    // An atom the server did not know was interned as None, so no request is sent and the caller
    // gets an empty optional.
    if (property == XCB_ATOM_NONE)
        return std::nullopt;
    return xcb_get_property(connection, 0, window, property, type, 0, length);
}

PropertyReply takePropertyIfAsked(xcb_connection_t* connection, PropertyCookie cookie)
{
    // An unsent request yields an empty reply, which hasValue treats as having no value.
    return cookie ? takeProperty(connection, *cookie) : PropertyReply();
}

struct Atoms {
    xcb_atom_t clientList = XCB_ATOM_NONE;
    xcb_atom_t pid = XCB_ATOM_NONE;
    xcb_atom_t windowType = XCB_ATOM_NONE;
    xcb_atom_t typeDesktop = XCB_ATOM_NONE;
    xcb_atom_t typeDock = XCB_ATOM_NONE;
};

// Only atoms the server already knows: a property under an unknown name cannot be set anywhere.
Atoms internAtoms(xcb_connection_t* connection)
{
    const char* const names[] = {"_NET_CLIENT_LIST", "_NET_WM_PID", "_NET_WM_WINDOW_TYPE",
                                 "_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_WINDOW_TYPE_DOCK"};
    constexpr int kCount = sizeof names / sizeof names[0];
    xcb_intern_atom_cookie_t cookies[kCount];
    // All intern requests go out before any reply is awaited, so the five names cost one round
    // trip.
    for (int i = 0; i < kCount; ++i)
        cookies[i] = xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
    xcb_atom_t found[kCount];
    for (int i = 0; i < kCount; ++i) {
        const auto reply = take<xcb_intern_atom_reply_t>(connection, xcb_intern_atom_reply, cookies[i]);
        // A failed or unknown atom stays None, which later suppresses every request that would use
        // it.
        found[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    // The order must match names: reordering one list without the other mixes up the atoms.
    return {found[0], found[1], found[2], found[3], found[4]};
}

// The windows a window manager lists as its clients; nothing when no manager keeps the list.
std::optional<QList<xcb_window_t>> clientList(xcb_connection_t* connection, xcb_window_t root, const Atoms& atoms)
{
    // The length is in 32-bit units, so up to 65536 windows are read.
    const PropertyReply reply = takePropertyIfAsked(
        connection, requestProperty(connection, root, atoms.clientList, XCB_ATOM_WINDOW, 1u << 16));
    // Type None means the root has no such property, and the caller falls back to the root's
    // children. A list that exists but is empty still counts as a list.
    if (!reply || reply->type == XCB_ATOM_NONE)
        return std::nullopt;
    return values32<xcb_window_t>(reply);
}

QList<xcb_window_t> rootChildren(xcb_connection_t* connection, xcb_window_t root)
{
    const auto tree = take<xcb_query_tree_reply_t>(connection, xcb_query_tree_reply, xcb_query_tree(connection, root));
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return QList<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
}

// WM_CLIENT_MACHINE names the host the window's client runs on; a process id from another host
// means nothing here. Short and fully qualified forms of one name are the same host.
bool isLocalMachine(const QString& machine)
{
    // A window that names no machine is taken to be local.
    if (machine.isEmpty())
        return true;
    // Compares the first dot-separated label without case, so "lab7.example.org" matches "LAB7".
    const auto firstLabel = [](const QString& host) { return host.section(QLatin1Char('.'), 0, 0).toLower(); };
    return firstLabel(machine) == firstLabel(QSysInfo::machineHostName());
}

QString processName(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    // At most 256 bytes are read; trimming drops comm's trailing newline.
    return QString::fromUtf8(comm.read(256)).trimmed();
}

struct Pending {
    xcb_window_t window;
    bool rootChild;  // listed from the root's children: no window manager keeps a client list
    xcb_get_window_attributes_cookie_t attributes;
    PropertyCookie pid;
    PropertyCookie type;
    PropertyCookie wmClass;
    PropertyCookie machine;
};

}  // namespace

QList<OnScreenWindow> X11WindowList::onScreenWindows() const
{
    // Any other Qt platform plugin has no X connection to ask, so the list is empty.
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection))
        return {};

    const Atoms atoms = internAtoms(connection);
    // All per-window requests go out before the first answer is awaited: one round trip for them all.
    std::vector<Pending> pending;
    for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection)); screen.rem;
         xcb_screen_next(&screen)) {
        const xcb_window_t root = screen.data->root;
        const std::optional<QList<xcb_window_t>> clients = clientList(connection, root, atoms);
        // When no window manager keeps a client list, the root's children are filtered by pid
        // further down.
        const QList<xcb_window_t> windows = clients ? *clients : rootChildren(connection, root);
        for (const xcb_window_t window : windows) {
            // The attribute request is always sent. Property cookies stay empty where the atom is
            // None, while WM_CLASS and WM_CLIENT_MACHINE are predefined and always requested. The
            // pid request asks for one 32-bit item.
            pending.push_back({window, !clients.has_value(), xcb_get_window_attributes(connection, window),
                               requestProperty(connection, window, atoms.pid, XCB_ATOM_CARDINAL, 1),
                               requestProperty(connection, window, atoms.windowType, XCB_ATOM_ATOM, 32),
                               requestProperty(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256),
                               requestProperty(connection, window, XCB_ATOM_WM_CLIENT_MACHINE,
                                               XCB_GET_PROPERTY_TYPE_ANY, 256)});
        }
    }

    QList<OnScreenWindow> shown;
    for (const Pending& request : pending) {
        // Every reply is taken, even for windows skipped below, so none is left queued on the
        // connection.
        const auto attributes =
            take<xcb_get_window_attributes_reply_t>(connection, xcb_get_window_attributes_reply, request.attributes);
        const PropertyReply pidReply = takePropertyIfAsked(connection, request.pid);
        const PropertyReply typeReply = takePropertyIfAsked(connection, request.type);
        const PropertyReply classReply = takePropertyIfAsked(connection, request.wmClass);
        const PropertyReply machineReply = takePropertyIfAsked(connection, request.machine);

        // Only viewable windows count, meaning mapped with all ancestors mapped.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const QList<uint32_t> pids = values32<uint32_t>(pidReply);
        // Without a window manager the root's children include Qt's and others' helper windows;
        // the ones that name their process are the applications'.
        if (request.rootChild && pids.isEmpty())
            continue;
        const QList<xcb_atom_t> types = values32<xcb_atom_t>(typeReply);
        const bool desktopElement = std::any_of(types.cbegin(), types.cend(), [&atoms](xcb_atom_t type) {
            // None entries are ignored, so a desktop or dock atom that failed to intern (None)
            // cannot match them.
            return type != XCB_ATOM_NONE && (type == atoms.typeDesktop || type == atoms.typeDock);
        });
        if (desktopElement)
            continue;

        OnScreenWindow window;
        window.number = request.window;
        // The pid is used only when the window's machine is this host. A pid property of 0 also
        // leaves no owner process, because only positive pids are looked up.
        if (!pids.isEmpty() && isLocalMachine(firstString(machineReply)))
            window.pid = pids.constFirst();
        if (window.pid > 0)
            window.ownerName = processName(window.pid);
        // Falls back to the first WM_CLASS string when there is no pid, the host is remote, or
        // /proc gave no name.
        if (window.ownerName.isEmpty())
            window.ownerName = firstString(classReply);
        shown.append(window);
    }
    return shown;
}

}  // namespace velmora::platform
