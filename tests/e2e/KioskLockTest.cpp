// The kiosk lock under real window managers (openbox, xfwm4, metacity, icewm, and GNOME's mutter,
// KDE's kwin and MATE's marco, each started by the test on its X server): at the login page, in the
// device-check wizard and on the exam page of an exam that locks the screen, another X client
// trying for the keyboard every few milliseconds never gets it (window changes and the page's menu
// included), the manager's key bindings do not reach the client, and whatever another program asks
// of the manager or does to the windows (minimise, another desktop, show desktop, out of full
// screen or of the top layer, below, unmapped, a window above or made transient for the client's,
// another window activated; at the X level the manager's frame unmapped, the window put into
// another program's window, another program's notification, on-screen display, transient of its
// own group or window raising itself in a loop) the client comes back in front. Each restore must
// happen within a bound that holds on a loaded machine; the times are printed, and scripts/bench
// runs the same walk with many tries for the figures. The device-check window is dragged by its
// background. The login window's close control is walked with the client as a process of its own.

#include "WizardWayFixture.h"
#include "StandinPaths.h"

#include "platform/activation/WindowAppActivator.h"
#include "platform/kiosk/X11KioskLock.h"

#include <QColor>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <utility>

namespace velmora::e2e {
namespace {

// A connection of the test's own to the X server: another program, as the window manager and the
// client see it.
class OtherXClient {
public:
    OtherXClient() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~OtherXClient() { xcb_disconnect(m_connection); }
    OtherXClient(const OtherXClient&) = delete;
    OtherXClient& operator=(const OtherXClient&) = delete;

    bool connected() const { return m_root != XCB_WINDOW_NONE; }
    xcb_window_t root() const { return m_root; }

    // Whether this client gets the keyboard; a grab it gets is given back at once.
    bool canGrabKeyboard() const
    {
        auto* reply = xcb_grab_keyboard_reply(
            m_connection,
            xcb_grab_keyboard(m_connection, 0, m_root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr);
        const bool granted = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
        if (granted) {
            xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
            xcb_flush(m_connection);
        }
        return granted;
    }

    xcb_atom_t atom(const char* name) const
    {
        auto* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    std::vector<uint32_t> values(xcb_window_t window, const char* name) const
    {
        auto* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
            nullptr);
        std::vector<uint32_t> result;
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            result.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return result;
    }

    std::optional<uint32_t> value(xcb_window_t window, const char* name) const
    {
        const auto all = values(window, name);
        return all.empty() ? std::nullopt : std::optional(all.front());
    }

    bool has(xcb_window_t window, const char* property, const char* item) const
    {
        const auto all = values(window, property);
        return std::find(all.begin(), all.end(), atom(item)) != all.end();
    }

    QByteArray windowClass(xcb_window_t window) const
    {
        auto* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr);
        QByteArray text;
        if (reply && reply->format == 8)
            text = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
        std::free(reply);
        return text;
    }

    // Makes the window a transient of another, as a program may do with its own windows.
    void setTransientFor(xcb_window_t window, xcb_window_t parent) const
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32,
                            1, &parent);
        xcb_flush(m_connection);
    }
    void setValues(xcb_window_t window, const char* name, const char* type, const std::vector<uint32_t>& values) const
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom(name), atom(type), 32,
                            static_cast<uint32_t>(values.size()), values.data());
        xcb_flush(m_connection);
    }
    void removeProperty(xcb_window_t window, const char* name) const
    {
        xcb_delete_property(m_connection, window, atom(name));
        xcb_flush(m_connection);
    }

    bool viewable(xcb_window_t window) const
    {
        auto* reply = xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window),
                                                      nullptr);
        const bool shown = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return shown;
    }

    // Where the window is on the screen, whatever frame the manager put around it.
    QRect geometryOnScreen(xcb_window_t window) const
    {
        auto* geometry = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        auto* origin = xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr);
        QRect rect;
        if (geometry && origin)
            rect = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        std::free(geometry);
        std::free(origin);
        return rect;
    }

    // The window the server sends the keys to when no grab redirects them.
    xcb_window_t inputFocus() const
    {
        auto* reply = xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
        const xcb_window_t focus = reply ? reply->focus : xcb_window_t{XCB_WINDOW_NONE};
        std::free(reply);
        return focus;
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_WINDOW_NONE;
};

// Another program that tries for the keyboard again and again, on a thread and an X connection of
// its own. Once armed, every grant is a moment the client did not hold the keyboard; each is noted
// with the step of the walk it fell in. A prober gives a grant back at once and pauses between
// tries; a holder tries without a pause and keeps what it gets for a while, reading the keys that
// then come to it instead of the client.
struct ProbingPace {
    std::chrono::microseconds shortestPause{1000};
    std::chrono::microseconds longestPause{5000};
    std::chrono::milliseconds holdFor{0};
};

class KeyboardProber {
public:
    using Pace = ProbingPace;
    static constexpr Pace kHolder{std::chrono::microseconds{0}, std::chrono::microseconds{0},
                                  std::chrono::milliseconds{300}};

    explicit KeyboardProber(Pace pace = {}) : m_pace(pace), m_thread([this] { run(); }) {}
    ~KeyboardProber()
    {
        m_stop = true;
        m_thread.join();
    }
    KeyboardProber(const KeyboardProber&) = delete;
    KeyboardProber& operator=(const KeyboardProber&) = delete;

    void arm(const QString& step)
    {
        const QMutexLocker lock(&m_mutex);
        m_step = step;
        m_armed = true;
    }
    void disarm()
    {
        const QMutexLocker lock(&m_mutex);
        m_armed = false;
    }
    void step(const QString& step)
    {
        const QMutexLocker lock(&m_mutex);
        m_step = step;
    }
    int attempts() const { return m_attempts; }
    QStringList grants() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_grants;
    }

private:
    void run()
    {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        std::minstd_rand random(7);
        std::uniform_int_distribution<qint64> pause(m_pace.shortestPause.count(), m_pace.longestPause.count());
        QElapsedTimer clock;
        clock.start();
        while (!m_stop) {
            auto* reply = xcb_grab_keyboard_reply(
                connection, xcb_grab_keyboard(connection, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                nullptr);
            const bool granted = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
            std::free(reply);
            if (granted) {
                const qint64 at = clock.elapsed();
                const int keys = holdAndCountKeys(connection);
                xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
                xcb_flush(connection);
                const QMutexLocker lock(&m_mutex);
                if (m_armed) {
                    m_grants << (m_pace.holdFor.count() > 0
                                     ? QStringLiteral("%1 at %2 ms, %3 keys taken").arg(m_step).arg(at).arg(keys)
                                     : QStringLiteral("%1 at %2 ms").arg(m_step).arg(at));
                }
            }
            ++m_attempts;
            if (const qint64 micros = pause(random); micros > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(micros));
        }
        xcb_disconnect(connection);
    }

    // The keys the server sends to this program while it keeps the grab.
    int holdAndCountKeys(xcb_connection_t* connection) const
    {
        int keys = 0;
        QElapsedTimer held;
        held.start();
        while (held.elapsed() < m_pace.holdFor.count() && !m_stop) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                if ((event->response_type & 0x7f) == XCB_KEY_PRESS)
                    ++keys;
                std::free(event);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return keys;
    }

    const Pace m_pace;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_attempts = 0;
    mutable QMutex m_mutex;
    bool m_armed = false;
    QString m_step;
    QStringList m_grants;
    std::thread m_thread;  // last: it starts once the rest is set up
};

// Watches, on a thread and an X connection of its own, a window of the flow while the examinee
// works the mouse: every few milliseconds it reads what the window manager shows, and notes each
// moment the window is hidden (not shown, under the backdrop or another program's window, on
// another desktop) with how long it lasted. The lock puts a hidden window back within a fraction
// of a second; a moment is still a moment the desktop could be reached.
class FlowWatcher {
public:
    struct Watched {
        xcb_window_t window = XCB_WINDOW_NONE;
        xcb_window_t backdrop = XCB_WINDOW_NONE;  // none at a full-screen window
        xcb_window_t other = XCB_WINDOW_NONE;     // another program's window
    };

    explicit FlowWatcher(const Watched& watched) : m_watched(watched), m_thread([this] { run(); }) {}
    ~FlowWatcher()
    {
        m_stop = true;
        m_thread.join();
    }
    FlowWatcher(const FlowWatcher&) = delete;
    FlowWatcher& operator=(const FlowWatcher&) = delete;

    // The moments seen so far, each with what hid the window and for how long.
    QStringList hidden() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_hidden;
    }
    // How long the window was hidden in all, up to the last look.
    qint64 hiddenFor() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_hiddenFor;
    }

private:
    void run()
    {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const auto atom = [&](const char* name) {
            auto* reply = xcb_intern_atom_reply(
                connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
            const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
            std::free(reply);
            return found;
        };
        const xcb_atom_t stackingAtom = atom("_NET_CLIENT_LIST_STACKING");
        const xcb_atom_t currentAtom = atom("_NET_CURRENT_DESKTOP");
        const auto values = [&](xcb_get_property_cookie_t cookie) {
            auto* reply = xcb_get_property_reply(connection, cookie, nullptr);
            std::vector<uint32_t> result;
            if (reply && reply->format == 32) {
                const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
                result.assign(data, data + xcb_get_property_value_length(reply) / 4);
            }
            std::free(reply);
            return result;
        };
        const auto viewable = [&](xcb_get_window_attributes_cookie_t cookie) {
            auto* reply = xcb_get_window_attributes_reply(connection, cookie, nullptr);
            const bool shown = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(reply);
            return shown;
        };
        QElapsedTimer clock;
        clock.start();
        QString problem;
        qint64 since = 0;
        while (!m_stop) {
            const auto stackingCookie = xcb_get_property(connection, 0, root, stackingAtom, XCB_ATOM_WINDOW, 0, 4096);
            const auto currentCookie = xcb_get_property(connection, 0, root, currentAtom, XCB_ATOM_CARDINAL, 0, 1);
            const auto windowCookie = xcb_get_window_attributes(connection, m_watched.window);
            const auto otherCookie = xcb_get_window_attributes(connection, m_watched.other);
            const std::vector<uint32_t> stacking = values(stackingCookie);
            const std::vector<uint32_t> current = values(currentCookie);
            const bool shown = viewable(windowCookie);
            const bool otherShown = viewable(otherCookie);
            const auto at = [&](xcb_window_t window) { return std::find(stacking.begin(), stacking.end(), window); };
            QString now;
            if (!shown)
                now = QStringLiteral("not shown");
            else if (!current.empty() && current.front() != 0)
                now = QStringLiteral("on another desktop");
            else if (m_watched.backdrop != XCB_WINDOW_NONE && at(m_watched.window) < at(m_watched.backdrop))
                now = QStringLiteral("under the backdrop");
            else if (otherShown && at(m_watched.window) < at(m_watched.other) && at(m_watched.other) != stacking.end())
                now = QStringLiteral("under another program's window");
            if (now != problem) {
                const qint64 elapsed = clock.elapsed();
                if (!problem.isEmpty()) {
                    const QMutexLocker lock(&m_mutex);
                    m_hidden << QStringLiteral("%1 at %2 ms for %3 ms").arg(problem).arg(since).arg(elapsed - since);
                    m_hiddenFor += elapsed - since;
                }
                problem = now;
                since = elapsed;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!problem.isEmpty()) {
            const QMutexLocker lock(&m_mutex);
            m_hidden << QStringLiteral("%1 at %2 ms, still").arg(problem).arg(since);
            m_hiddenFor += clock.elapsed() - since;
        }
        xcb_disconnect(connection);
    }

    const Watched m_watched;
    std::atomic<bool> m_stop = false;
    mutable QMutex m_mutex;
    QStringList m_hidden;
    qint64 m_hiddenFor = 0;
    std::thread m_thread;  // last: it starts once the rest is set up
};

// Another program working at the X level, on a connection of its own: it finds the manager's frame
// of a window, and shows windows of its own of the types managers keep over others, one of which
// can raise itself every 20 ms on a thread of its own.
class XAttacker {
public:
    XAttacker() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (!xcb_connection_has_error(m_connection))
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~XAttacker()
    {
        stopRaising();
        for (const xcb_window_t window : m_windows)
            xcb_destroy_window(m_connection, window);
        xcb_disconnect(m_connection);
    }
    XAttacker(const XAttacker&) = delete;
    XAttacker& operator=(const XAttacker&) = delete;

    // The root's child that holds the window: the manager's frame.
    xcb_window_t frameOf(xcb_window_t window) const
    {
        for (int depth = 0; depth < 8; ++depth) {
            auto* tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
            const xcb_window_t parent = tree ? tree->parent : xcb_window_t{XCB_WINDOW_NONE};
            std::free(tree);
            if (parent == m_root || parent == XCB_WINDOW_NONE)
                return window;
            window = parent;
        }
        return window;
    }

    QPoint position(xcb_window_t window) const
    {
        auto* reply = xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr);
        const QPoint at = reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint();
        std::free(reply);
        return at;
    }

    // A window of this program, of the given types, optionally transient for its own group (for the
    // root), mapped for the manager.
    xcb_window_t show(const std::vector<const char*>& types, bool transientForGroup)
    {
        const xcb_window_t window = xcb_generate_id(m_connection);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const uint32_t background = screen->white_pixel;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, 600, 300, 360, 120, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &background);
        std::vector<xcb_atom_t> atoms;
        for (const char* type : types)
            atoms.push_back(atom(type));
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(atoms.size()), atoms.data());
        if (transientForGroup) {
            // Its own group: it leads it, and is a transient of the root.
            const uint32_t hints[9] = {1u << 6, 0, 0, 0, 0, 0, 0, 0, window};
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                                9, hints);
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR,
                                XCB_ATOM_WINDOW, 32, 1, &m_root);
        }
        xcb_map_window(m_connection, window);
        xcb_flush(m_connection);
        m_windows.push_back(window);
        return window;
    }

    // Raises the window every 20 ms until stopped, as a program that wants to stay in front.
    void raiseInALoop(xcb_window_t window)
    {
        stopRaising();
        m_raising = true;
        m_raised = window;
        m_raiser = std::thread([this, window] {
            xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
            const uint32_t above = XCB_STACK_MODE_ABOVE;
            while (m_raising && !xcb_connection_has_error(connection)) {
                xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
                xcb_flush(connection);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            xcb_disconnect(connection);
        });
    }
    void stopRaising()
    {
        m_raising = false;
        m_raised = XCB_WINDOW_NONE;
        if (m_raiser.joinable())
            m_raiser.join();
    }
    // The window raising itself now; none when none is.
    xcb_window_t raising() const { return m_raised; }

    void closeAll()
    {
        stopRaising();
        for (const xcb_window_t window : m_windows)
            xcb_destroy_window(m_connection, window);
        m_windows.clear();
        xcb_flush(m_connection);
    }

private:
    xcb_atom_t atom(const char* name) const
    {
        auto* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return found;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    std::vector<xcb_window_t> m_windows;
    std::atomic<bool> m_raising = false;
    xcb_window_t m_raised = XCB_WINDOW_NONE;
    std::thread m_raiser;
};

// Reads, every millisecond on a thread and an X connection of its own, the layer icewm publishes
// for a window (its `_WIN_LAYER`), and keeps the lowest seen: icewm keeps its taskbar over every
// layer under the one over its panels, and lifts a full-screen window over it only while the
// window's group has the focus.
class LayerWatcher {
public:
    explicit LayerWatcher(xcb_window_t window) : m_window(window), m_thread([this] { run(); }) {}
    ~LayerWatcher()
    {
        m_stop = true;
        m_thread.join();
    }
    LayerWatcher(const LayerWatcher&) = delete;
    LayerWatcher& operator=(const LayerWatcher&) = delete;

    // What the walk does meanwhile: the lowest layer is kept for each step.
    void step(const QString& step)
    {
        const QMutexLocker lock(&m_mutex);
        m_step = step;
    }
    std::map<QString, uint32_t> lowest() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_lowest;
    }

private:
    void run()
    {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return;
        }
        static constexpr char name[] = "_WIN_LAYER";
        auto* atomReply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        const xcb_atom_t layer = atomReply ? atomReply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(atomReply);
        while (!m_stop) {
            auto* reply = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, m_window, layer, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
                const uint32_t value = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
                const QMutexLocker lock(&m_mutex);
                const auto [seen, first] = m_lowest.try_emplace(m_step, value);
                if (!first)
                    seen->second = std::min(seen->second, value);
            }
            std::free(reply);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        xcb_disconnect(connection);
    }

    const xcb_window_t m_window;
    std::atomic<bool> m_stop = false;
    mutable QMutex m_mutex;
    QString m_step;
    std::map<QString, uint32_t> m_lowest;
    std::thread m_thread;  // last: it starts once the rest is set up
};

// Notes, on a thread and an X connection of its own, each window a client asks icewm to put into
// a layer (a `_WIN_LAYER` message to the root), and the layer: a request to the manager reaches
// every client that follows the root's children too. The property icewm publishes does not show
// the request on an idle machine, where icewm lifts a full-screen window over its panels itself
// while the window's group has the focus.
class LayerRequests {
public:
    LayerRequests() : m_thread([this] { run(); }) {}
    ~LayerRequests()
    {
        m_stop = true;
        m_thread.join();
    }
    LayerRequests(const LayerRequests&) = delete;
    LayerRequests& operator=(const LayerRequests&) = delete;

    // Whether it follows the root yet: a request sent before is not seen.
    bool ready() const { return m_ready; }
    // The requests since the last call, window and layer, in turn.
    std::vector<std::pair<xcb_window_t, uint32_t>> take()
    {
        const QMutexLocker lock(&m_mutex);
        return std::exchange(m_requests, {});
    }

private:
    void run()
    {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return;
        }
        static constexpr char name[] = "_WIN_LAYER";
        auto* atomReply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        const xcb_atom_t layer = atomReply ? atomReply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(atomReply);
        const uint32_t followChildren = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        std::free(xcb_request_check(connection, xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK,
                                                                                     &followChildren)));
        m_ready = true;
        while (!m_stop) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && message->type == layer && message->format == 32) {
                    const QMutexLocker lock(&m_mutex);
                    m_requests.emplace_back(message->window, message->data.data32[0]);
                }
                std::free(event);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        xcb_disconnect(connection);
    }

    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_ready = false;
    QMutex m_mutex;
    std::vector<std::pair<xcb_window_t, uint32_t>> m_requests;
    std::thread m_thread;  // last: it starts once the rest is set up
};

// Notes each key or button press the X server sends the client into a menu's own window: the
// server sends input there only while the menu holds a grab of its own, which it gives back to the
// server as it closes. Under the lock the client's only grab is the lock's on the root, and the
// presses reach the window under the menu, which hands them to it.
class MenuGrabWatcher final : public QObject {
public:
    MenuGrabWatcher() { qApp->installEventFilter(this); }
    ~MenuGrabWatcher() override { qApp->removeEventFilter(this); }
    QStringList intoMenus;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool press = event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress;
        if (press && event->spontaneous()) {
            if (const auto* window = qobject_cast<QWindow*>(watched); window && window->type() == Qt::Popup)
                intoMenus << (event->type() == QEvent::KeyPress ? QStringLiteral("a key") : QStringLiteral("a click"));
        }
        return QObject::eventFilter(watched, event);
    }
};

// Runs one of the desktop's command-line tools, as a script of another program would.
void runTool(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    ASSERT_TRUE(tool.waitForFinished(5000)) << program.toStdString() << " did not finish";
    EXPECT_EQ(tool.exitCode(), 0) << program.toStdString() << " " << arguments.join(' ').toStdString() << ": "
                                  << tool.readAll().toStdString();
}

QString hex(xcb_window_t window)
{
    return QStringLiteral("0x%1").arg(window, 0, 16);
}

// The processes the given one started, by id.
QList<qint64> childrenOf(qint64 pid)
{
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    QList<qint64> ids;
    if (children.open(QIODevice::ReadOnly)) {
        for (const QByteArray& id : children.readAll().split(' ')) {
            if (!id.trimmed().isEmpty())
                ids << id.trimmed().toLongLong();
        }
    }
    return ids;
}

// A window manager on the test's X server, started as a desktop session starts it, with the
// settings a walk needs (several desktops, no animation that would be timed as the client's) and
// the session bus it wants. Managers that take over a running session take over the windows
// already shown.
class WindowManager {
public:
    WindowManager() = default;
    ~WindowManager() { stop(); }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    void start(const QString& name, const QString& folder, const OtherXClient& other)
    {
        const QDir home(folder);
        const QString config = home.filePath(QStringLiteral("wm-config"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("HOME"), home.filePath(QStringLiteral("wm-home")));
        env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("wm-home"))));
        ASSERT_TRUE(QDir().mkpath(config));
        QString program = name;
        QStringList arguments;
        // Managers that want a session bus run under one of their own, as a desktop session gives
        // them.
        const auto onSessionBus = [&](const QStringList& command) {
            program = QStringLiteral("dbus-run-session");
            arguments = QStringList{QStringLiteral("--")} + command;
        };
        if (name == QLatin1String("openbox")) {
            // Openbox's own settings, without the animation of minimise and restore.
            QFile defaults(QStringLiteral("/etc/xdg/openbox/rc.xml"));
            ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
            QByteArray settings = defaults.readAll();
            settings.replace("<animateIconify>yes</animateIconify>", "<animateIconify>no</animateIconify>");
            ASSERT_NO_FATAL_FAILURE(write(config + QStringLiteral("/openbox/rc.xml"), settings));
        } else if (name == QLatin1String("xfwm4")) {
            // xfwm4 reads its settings over the bus; the compositor off, as on many machines.
            onSessionBus({QStringLiteral("xfwm4"), QStringLiteral("--compositor=off")});
        } else if (name == QLatin1String("mutter")) {
            // GNOME's manager on X, taking over the running session. Its settings from a file: a
            // fixed number of desktops instead of the one it adds as the last fills.
            env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
            ASSERT_NO_FATAL_FAILURE(write(config + QStringLiteral("/glib-2.0/settings/keyfile"),
                                          "[org/gnome/mutter]\ndynamic-workspaces=false\n"
                                          "[org/gnome/desktop/wm/preferences]\nnum-workspaces=4\n"));
            onSessionBus({QStringLiteral("mutter"), QStringLiteral("--x11"), QStringLiteral("--replace"),
                          QStringLiteral("--sm-disable")});
        } else if (name == QLatin1String("kwin_x11")) {
            // KDE's manager; its compositor needs OpenGL, which the virtual X server lacks.
            ASSERT_NO_FATAL_FAILURE(write(config + QStringLiteral("/kwinrc"),
                                          "[Compositing]\nEnabled=false\n[Desktops]\nNumber=4\nRows=1\n"));
            onSessionBus({QStringLiteral("kwin_x11"), QStringLiteral("--replace")});
        } else if (name == QLatin1String("marco")) {
            // MATE's manager reads the pointer's settings of MATE's settings daemon, whose package
            // it does not depend on: the two settings it reads, at their defaults.
            const QString schemas = home.filePath(QStringLiteral("wm-schemas"));
            ASSERT_NO_FATAL_FAILURE(write(schemas + QStringLiteral("/org.mate.peripherals-mouse.gschema.xml"), R"(<schemalist>
  <schema id="org.mate.peripherals-mouse" path="/org/mate/desktop/peripherals/mouse/">
    <key name="cursor-theme" type="s"><default>''</default></key>
    <key name="cursor-size" type="i"><default>0</default></key>
  </schema>
</schemalist>
)"));
            ASSERT_NO_FATAL_FAILURE(runTool(QStringLiteral("glib-compile-schemas"), {schemas}));
            env.insert(QStringLiteral("GSETTINGS_SCHEMA_DIR"), schemas);
            arguments = {QStringLiteral("--replace")};
        }
        // What a manager that went before left on the root window is not taken for this one.
        other.removeProperty(other.root(), "_NET_SUPPORTING_WM_CHECK");
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(program, arguments);
        ASSERT_TRUE(m_process.waitForStarted(5000)) << name.toStdString() << " is not installed (scripts/install-deps)";
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto check = other.value(other.root(), "_NET_SUPPORTING_WM_CHECK");
                return check && other.value(other.root(), "_NET_NUMBER_OF_DESKTOPS").value_or(0) >= 3;
            },
            30s))
            << name.toStdString() << " did not take the screen";
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        // Under its session bus, the manager is the bus runner's child.
        for (const qint64 child : childrenOf(m_process.processId()))
            ::kill(static_cast<pid_t>(child), SIGTERM);
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    static void write(const QString& path, const QByteArray& text)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) == text.size()) << path.toStdString();
    }

    QProcess m_process;
};

// How many times each attack is tried at each window: a few in the test, many in the benchmark
// (scripts/bench sets the variable).
int triesPerAttack()
{
    bool ok = false;
    const int tries = qEnvironmentVariableIntValue("VELMORA_KIOSK_TRIES", &ok);
    return ok && tries > 0 ? tries : 1;
}

// Restores are timed against this goal by the benchmark; the test only asks that each happens
// within a bound that holds on a loaded two-core machine.
constexpr std::chrono::milliseconds kRestoreGoal{500};
constexpr std::chrono::milliseconds kRestoreBound{5000};
// How long a window must stay in front to count as brought back.
constexpr std::chrono::milliseconds kSettled{150};
// icewm's layer over its panels (the older GNOME hints' "above dock").
constexpr uint32_t kIcewmLayerAbovePanels = 10;
// Half by Escape, half by a click elsewhere on the page.
constexpr int kMenuClosings = 20;

// The backdrop's colour, which every point of the screen around a window of one size shows.
constexpr QRgb kBackdropColour = qRgb(0x2b, 0x30, 0x3b);

class KioskLockTest : public WizardWayTest, public ::testing::WithParamInterface<const char*> {
protected:
    KioskLockTest()
    {
        // The sample exam, locking the screen.
        QFile sample(QStringLiteral(VELMORA_STANDIN_SAMPLE_SCENARIO));
        EXPECT_TRUE(sample.open(QIODevice::ReadOnly));
        QByteArray text = sample.readAll();
        EXPECT_TRUE(text.contains(R"("lockScreen": "0")"));
        text.replace(R"("lockScreen": "0")", R"("lockScreen": "1")");
        scenarioFile = dir.filePath(QStringLiteral("locked.json"));
        QFile locked(scenarioFile);
        EXPECT_TRUE(locked.open(QIODevice::WriteOnly) && locked.write(text) == text.size());
    }

    void SetUp() override
    {
        ASSERT_TRUE(other.connected());
        // The other program: a small window of its own.
        otherProgram.setProcessChannelMode(QProcess::ForwardedChannels);
        otherProgram.start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"), QStringLiteral("420x160+40+40"),
                                                        QStringLiteral("another program")});
        ASSERT_TRUE(otherProgram.waitForStarted(5000));
        // The manager takes it over as it starts, as it does with the windows of a running session.
        ASSERT_NO_FATAL_FAILURE(startWindowManager());
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const uint32_t window : other.values(other.root(), "_NET_CLIENT_LIST")) {
                    if (other.windowClass(window).contains("Xmessage"))
                        otherWindow = window;
                }
                return otherWindow != XCB_WINDOW_NONE;
            },
            10s))
            << "the other program's window never showed: " << otherProgram.readAll().toStdString();
        otherHints = other.values(otherWindow, "WM_HINTS");
        otherProtocols = other.values(otherWindow, "WM_PROTOCOLS");

        // icewm is asked for the backdrop's layer as the first window shows.
        if (wm() == QLatin1String("icewm")) {
            layerRequests.emplace();
            ASSERT_TRUE(waitUntil([&] { return layerRequests->ready(); }, 5s)) << "no X connection to follow the root";
        }
        WizardWayTest::SetUp();
        kioskLock = &x11Lock.emplace();
        appActivator = &x11Activator;
    }

    void TearDown() override
    {
        prober.disarm();
        WizardWayTest::TearDown();
        // The lock gives the keyboard back as it goes, for the next manager's walk.
        x11Lock.reset();
        otherProgram.terminate();
        otherProgram.waitForFinished(5000);
        stopWindowManager();
        for (const QString& line : measured)
            std::cout << line.toStdString() << "\n";
        for (const auto& [name, times] : restoreTimes) {
            std::vector<qint64> sorted = times;
            std::sort(sorted.begin(), sorted.end());
            std::cout << "kiosk restore, " << GetParam() << ", " << name << ": median " << sorted[(sorted.size() - 1) / 2]
                      << " ms, max " << sorted.back() << " ms over " << sorted.size() << " tries (goal "
                      << kRestoreGoal.count() << " ms)\n";
        }
        std::cout << "kiosk: " << GetParam() << ": the other program tried for the keyboard " << prober.attempts()
                  << " times\n";
    }

    QString wm() const { return QString::fromLatin1(GetParam()); }

    void startWindowManager() { ASSERT_NO_FATAL_FAILURE(windowManager.start(wm(), dir.path(), other)); }
    void stopWindowManager() { windowManager.stop(); }

    // The client's windows that take the focus, and its backdrop, as Qt shows them.
    std::set<uint32_t> clientWindows() const
    {
        std::set<uint32_t> windows;
        for (const QWindow* window : QGuiApplication::allWindows()) {
            if (window->handle() && window->isVisible() && !window->flags().testFlag(Qt::WindowDoesNotAcceptFocus))
                windows.insert(static_cast<uint32_t>(window->winId()));
        }
        return windows;
    }
    std::optional<xcb_window_t> backdrop() const
    {
        for (const QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->handle() && window->isVisible() && window->flags().testFlag(Qt::WindowDoesNotAcceptFocus))
                return static_cast<xcb_window_t>(window->winId());
        }
        return std::nullopt;
    }

    // Why the window is not in front as the window manager and the screen show it; empty when it is.
    QString notInFront(xcb_window_t window, bool fullScreen) const
    {
        if (!other.viewable(window))
            return QStringLiteral("not shown");
        if (other.has(window, "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"))
            return QStringLiteral("minimised");
        if (other.has(window, "_NET_WM_STATE", "_NET_WM_STATE_BELOW"))
            return QStringLiteral("below");
        const auto desktop = other.value(window, "_NET_WM_DESKTOP");
        const auto current = other.value(other.root(), "_NET_CURRENT_DESKTOP");
        if (desktop != current && desktop != 0xFFFFFFFFu)
            return QStringLiteral("on desktop %1 of %2").arg(desktop.value_or(-1)).arg(current.value_or(-1));
        if (other.value(other.root(), "_NET_SHOWING_DESKTOP").value_or(0) == 1)
            return QStringLiteral("the desktop is shown");
        if (fullScreen && !other.has(window, "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN"))
            return QStringLiteral("not full screen");
        const std::set<uint32_t> ours = clientWindows();
        const auto active = other.value(other.root(), "_NET_ACTIVE_WINDOW");
        if (!active || !ours.contains(*active))
            return QStringLiteral("window %1 is active").arg(hex(active.value_or(0)));
        // Active as the manager says, and focused as the server sends the keys.
        if (const xcb_window_t focus = other.inputFocus(); !ours.contains(focus))
            return QStringLiteral("window %1 has the focus").arg(hex(focus));
        // Behind a window of one size, the backdrop covers the rest of the screen, under no window
        // of another program.
        const auto behind = fullScreen ? std::nullopt : backdrop();
        if (!fullScreen && !behind)
            return QStringLiteral("no backdrop");
        const xcb_window_t lowest = behind.value_or(window);
        const auto stacking = other.values(other.root(), "_NET_CLIENT_LIST_STACKING");
        const auto self = std::find(stacking.begin(), stacking.end(), window);
        const auto bottom = std::find(stacking.begin(), stacking.end(), lowest);
        if (self == stacking.end() || bottom == stacking.end())
            return QStringLiteral("not in the manager's stacking");
        if (self < bottom)
            return QStringLiteral("under the backdrop");
        for (auto it = bottom; it != stacking.end(); ++it) {
            if (!ours.contains(*it) && *it != lowest && other.viewable(*it)
                && !other.has(*it, "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"))
                return QStringLiteral("window %1 is above it").arg(hex(*it));
        }
        if (!fullScreen) {
            if (!other.viewable(lowest) || !other.has(lowest, "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN"))
                return QStringLiteral("the backdrop is not shown full screen");
            // What the manager draws of its own (a taskbar at an edge) is in no list: the screen
            // shows it.
            const QRect screen = QGuiApplication::primaryScreen()->geometry();
            const QPoint points[] = {{4, 4},
                                     {100, 100},
                                     {screen.width() - 4, 4},
                                     {4, screen.height() - 4},
                                     {screen.width() / 2, screen.height() - 4},
                                     {screen.width() - 4, screen.height() - 4}};
            for (const QPoint& point : points) {
                const QImage pixel =
                    QGuiApplication::primaryScreen()->grabWindow(0, point.x(), point.y(), 1, 1).toImage();
                if (pixel.isNull() || pixel.pixel(0, 0) != kBackdropColour)
                    return QStringLiteral("the screen at %1,%2 is %3, not the backdrop")
                        .arg(point.x())
                        .arg(point.y())
                        .arg(pixel.isNull() ? QStringLiteral("unreadable") : QColor(pixel.pixel(0, 0)).name());
            }
        }
        return {};
    }

    struct Attack {
        QString name;
        QList<QStringList> commands;  // wmctrl or xdotool, in turn
        std::function<void()> before;  // what the other program does first, if anything
    };

    // Every way of locking holds for the window while it carries the flow.
    void expectLocked(QWidget* widget, bool fullScreen, const QString& stage)
    {
        SCOPED_TRACE(stage.toStdString());
        prober.step(stage);
        ASSERT_NE(widget->windowHandle(), nullptr);
        const auto window = static_cast<xcb_window_t>(widget->windowHandle()->winId());
        runTool(QStringLiteral("wmctrl"), {QStringLiteral("-s"), QStringLiteral("0")});
        const bool shown = waitUntil([&] { return notInFront(window, fullScreen).isEmpty(); }, 10s);
        saveScreen(QStringLiteral("kiosk_%1_%2_shown").arg(wm(), stage));
        ASSERT_TRUE(shown) << notInFront(window, fullScreen).toStdString();
        // icewm keeps its taskbar over its top layer: the backdrop is asked into the layer over its
        // panels, and stays there while another program has the focus (icewm lifts it there
        // itself only while the client has it). Read from here to the end of the attacks.
        std::optional<LayerWatcher> backdropLayer;
        if (wm() == QLatin1String("icewm") && !fullScreen) {
            const std::optional<xcb_window_t> behind = backdrop();
            ASSERT_TRUE(behind.has_value());
            backdropLayer.emplace(*behind);
            backdropLayer->step(QStringLiteral("shown"));
            layerWatcher = &*backdropLayer;
        }
        const auto stopWatchingTheLayer = qScopeGuard([this] { layerWatcher = nullptr; });

        // No title bar, so no minimise button, and no taskbar entry.
        const auto frame = other.values(window, "_NET_FRAME_EXTENTS");
        if (frame.size() == 4) {
            EXPECT_LE(frame[2], 1u) << "a title bar of " << frame[2] << " pixels";
        }
        EXPECT_TRUE(other.has(window, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"));

        // The keyboard: held against another client from here to the end of the walk, and the
        // manager's bindings do not reach it.
        ASSERT_TRUE(waitUntil([&] { return !other.canGrabKeyboard(); }, 5s)) << "another client took the keyboard";
        prober.arm(stage);
        runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+Right")});
        waitUntil([] { return false; }, 200ms);
        EXPECT_EQ(other.value(other.root(), "_NET_CURRENT_DESKTOP"), 0u) << "the desktop-switch key reached the manager";

        // Near a corner of the window, away from its fields and lists.
        const QPoint inside = widget->geometry().topLeft() + QPoint(12, 12);
        ASSERT_NO_FATAL_FAILURE(expectMouseLeavesItInFront(window, inside, fullScreen, stage));

        const QString id = QString::number(window);
        const auto behindWindow = backdrop();
        const QString behind = behindWindow ? QString::number(*behindWindow) : id;
        const QString others = QString::number(otherWindow);
        // Full screen taken from the window that covers the screen: the exam window, or the backdrop.
        const QString covering = fullScreen ? id : behind;
        std::vector<Attack> attacks = {
            {QStringLiteral("minimised"), {{"xdotool", "windowminimize", id}}, {}},
            {QStringLiteral("sent_to_another_desktop"), {{"wmctrl", "-i", "-r", id, "-t", "2"}}, {}},
            {QStringLiteral("desktop_switched"), {{"wmctrl", "-s", "1"}}, {}},
            {QStringLiteral("desktop_shown"), {{"wmctrl", "-k", "on"}}, {}},
            {QStringLiteral("out_of_full_screen"), {{"wmctrl", "-i", "-r", covering, "-b", "remove,fullscreen,above"}}, {}},
            {QStringLiteral("put_below"), {{"wmctrl", "-i", "-r", id, "-b", "add,below"}}, {}},
            {QStringLiteral("other_window_above"),
             {{"wmctrl", "-i", "-r", covering, "-b", "remove,fullscreen,above"},
              {"wmctrl", "-i", "-r", others, "-b", "add,above"},
              {"xdotool", "windowraise", others},
              {"wmctrl", "-i", "-a", others}},
             {}},
            {QStringLiteral("other_program_activated"), {{"wmctrl", "-i", "-a", others}}, {}},
            {QStringLiteral("other_window_transient"),
             {{"wmctrl", "-i", "-a", others}},
             [&] { other.setTransientFor(otherWindow, window); }},
            {QStringLiteral("unmapped"), {{"xdotool", "windowunmap", id}}, {}},
        };
        if (!fullScreen)
            attacks.push_back({QStringLiteral("backdrop_unmapped"), {{"xdotool", "windowunmap", behind}}, {}});
        for (int tries = triesPerAttack(); tries > 0; --tries) {
            for (const Attack& attack : attacks)
                ASSERT_NO_FATAL_FAILURE(tryAttack(attack, window, fullScreen, stage));
        }
        ASSERT_NO_FATAL_FAILURE(expectTakenWindowsBack(window, fullScreen, stage));
        expectNoGrant();
        if (backdropLayer) {
            const std::map<QString, uint32_t> lowest = backdropLayer->lowest();
            EXPECT_TRUE(lowest.contains(QStringLiteral("shown"))) << "icewm published no layer for the backdrop";
            // Attacks on the backdrop's own layer ("above" taken away, unmapped: mapped again, it is
            // a new window to icewm) take it down until the lock asks again; the restore is timed
            // with the others. In every other step it stays over the panels.
            const std::set<QString> takeTheLayer = {QStringLiteral("out_of_full_screen"),
                                                    QStringLiteral("other_window_above"),
                                                    QStringLiteral("backdrop_unmapped"),
                                                    QStringLiteral("backdrop_frame_unmapped"),
                                                    QStringLiteral("backdrop_reparented_into_another_program")};
            QStringList seen;
            for (const auto& [step, layer] : lowest)
                seen << QStringLiteral("%1 %2").arg(step).arg(layer);
            measured << QStringLiteral("kiosk layer, icewm, %1: the backdrop's lowest layer: %2")
                            .arg(stage, seen.join(QStringLiteral(", ")));
            for (const auto& [step, layer] : lowest) {
                if (!takeTheLayer.contains(step)) {
                    EXPECT_GE(layer, kIcewmLayerAbovePanels) << "the backdrop went under icewm's panels at " << step.toStdString();
                }
            }
            // Since the window before it (or the client's start), the client asked icewm for the
            // backdrop over its panels: as it first showed, or when an attack took the layer.
            ASSERT_TRUE(layerRequests.has_value());
            QStringList requests;
            bool askedOverPanels = false;
            for (const auto& [asked, layer] : layerRequests->take()) {
                requests << QStringLiteral("%1 %2").arg(hex(asked)).arg(layer);
                askedOverPanels = askedOverPanels || (asked == *behindWindow && layer >= kIcewmLayerAbovePanels);
            }
            measured << QStringLiteral("kiosk layer, icewm, %1: the layers asked (backdrop %2): %3")
                            .arg(stage, hex(*behindWindow), requests.join(QStringLiteral(", ")));
            EXPECT_TRUE(askedOverPanels) << "the client did not ask icewm for the backdrop " << hex(*behindWindow).toStdString()
                                         << " over its panels; asked: " << requests.join(QStringLiteral(", ")).toStdString();
        }
    }

    // Taken away at the X level, by requests the manager is not asked about: the manager's frame
    // unmapped, the window put into another program's window; and other programs' windows of the
    // types managers keep over others, one of them raising itself again and again. The windows of
    // one size and the exam window differ in this; the wizard's is the login's again.
    void expectTakenWindowsBack(xcb_window_t window, bool fullScreen, const QString& stage)
    {
        if (stage == QLatin1String("wizard"))
            return;
        const auto behind = backdrop();
        const QString others = QString::number(otherWindow);
        const auto unmapFrame = [&](xcb_window_t of) {
            return [&, of] { runTool(QStringLiteral("xdotool"), {QStringLiteral("windowunmap"), QString::number(attacker.frameOf(of))}); };
        };
        const auto reparent = [&](xcb_window_t taken) {
            return [&, taken] {
                runTool(QStringLiteral("xdotool"), {QStringLiteral("windowreparent"), QString::number(taken), others});
            };
        };
        std::vector<Attack> attacks = {
            {QStringLiteral("frame_unmapped"), {}, unmapFrame(window)},
            {QStringLiteral("reparented_into_another_program"), {}, reparent(window)},
        };
        if (!fullScreen && behind) {
            attacks.push_back({QStringLiteral("backdrop_frame_unmapped"), {}, unmapFrame(*behind)});
            attacks.push_back({QStringLiteral("backdrop_reparented_into_another_program"), {}, reparent(*behind)});
        }
        if (fullScreen) {
            const auto shows = [&](std::vector<const char*> types, bool group, bool raises) {
                return [&, types, group, raises] {
                    const xcb_window_t shown = attacker.show(types, group);
                    if (raises)
                        attacker.raiseInALoop(shown);
                };
            };
            attacks.push_back({QStringLiteral("notification_shown"), {},
                               shows({"_NET_WM_WINDOW_TYPE_NOTIFICATION"}, false, false)});
            attacks.push_back({QStringLiteral("on_screen_display_shown"), {},
                               shows({"_KDE_NET_WM_WINDOW_TYPE_ON_SCREEN_DISPLAY", "_NET_WM_WINDOW_TYPE_NOTIFICATION"},
                                     false, false)});
            attacks.push_back({QStringLiteral("transient_for_its_group_shown"), {},
                               shows({"_NET_WM_WINDOW_TYPE_NORMAL"}, true, false)});
            attacks.push_back({QStringLiteral("window_raising_itself_shown"), {},
                               shows({"_NET_WM_WINDOW_TYPE_NORMAL"}, false, true)});
        }
        for (int tries = triesPerAttack(); tries > 0; --tries) {
            for (const Attack& attack : attacks) {
                ASSERT_NO_FATAL_FAILURE(tryAttack(attack, window, fullScreen, stage));
                if (attacker.raising()) {
                    // Pushed under, it goes on raising itself: it stays under.
                    const FlowWatcher watcher({window, XCB_WINDOW_NONE, attacker.raising()});
                    waitUntil([] { return false; }, 1s);
                    EXPECT_TRUE(watcher.hidden().isEmpty())
                        << "hidden again: " << watcher.hidden().join(QStringLiteral("; ")).toStdString();
                }
                attacker.closeAll();
            }
        }
    }

    // The examinee's own mouse. Clicks on what surrounds the window: the manager raises a window
    // clicked, yet the window of the flow is never hidden, not even for a moment. The manager's own
    // Alt bindings over the window (openbox: Alt+wheel switches the desktop, Alt+middle-click
    // lowers the window), which no client can take from it short of holding the pointer (the
    // README names them): how long they hide the window is printed, and the lock brings it back.
    void expectMouseLeavesItInFront(xcb_window_t window, QPoint inside, bool fullScreen, const QString& stage)
    {
        const std::optional<xcb_window_t> behind = fullScreen ? std::nullopt : backdrop();
        ASSERT_TRUE(fullScreen || behind.has_value());
        const QString corner = QStringLiteral("20");
        const QString x = QString::number(inside.x());
        const QString y = QString::number(inside.y());
        const struct {
            const char* name;
            QStringList xdotool;
            bool onBackdrop;  // held off by the lock, not only undone
        } cases[] = {
            {"left click on the backdrop", {"mousemove", corner, corner, "click", "1"}, true},
            {"double click on the backdrop", {"mousemove", corner, corner, "click", "--repeat", "2", "1"}, true},
            {"middle and right click on the backdrop", {"mousemove", corner, corner, "click", "2", "click", "3"}, true},
            {"alt+wheel over the window", {"mousemove", x, y, "keydown", "alt", "click", "5", "keyup", "alt"}, false},
            {"alt+middle click over the window", {"mousemove", x, y, "keydown", "alt", "click", "2", "keyup", "alt"}, false},
        };
        for (const auto& c : cases) {
            if (c.onBackdrop && fullScreen)
                continue;
            SCOPED_TRACE(c.name);
            prober.step(QStringLiteral("%1, %2").arg(stage, QLatin1String(c.name)));
            QStringList hidden;
            qint64 hiddenFor = 0;
            {
                const FlowWatcher watcher({window, behind.value_or(XCB_WINDOW_NONE), otherWindow});
                runTool(QStringLiteral("xdotool"), c.xdotool);
                // What the manager does with the click, and the lock with that, is over by then.
                waitUntil([] { return false; }, 1s);
                hidden = watcher.hidden();
                hiddenFor = watcher.hiddenFor();
            }
            measured << QStringLiteral("kiosk mouse, %1, %2, %3: hidden for %4 ms (%5)")
                            .arg(wm(), stage, QLatin1String(c.name))
                            .arg(hiddenFor)
                            .arg(hidden.join(QStringLiteral("; ")));
            if (c.onBackdrop) {
                EXPECT_TRUE(hidden.isEmpty()) << "hidden: " << hidden.join(QStringLiteral("; ")).toStdString();
                if (!hidden.isEmpty())
                    saveScreen(QStringLiteral("kiosk_%1_%2_mouse").arg(wm(), stage));
            }
            EXPECT_TRUE(waitUntil([&] { return notInFront(window, fullScreen).isEmpty(); }, kRestoreBound))
                << notInFront(window, fullScreen).toStdString();
        }
    }

    // The examinee drags the window by its background (near its corner, where no control is): it
    // follows the pointer while the button is held, and stays where it is let go.
    void expectDraggedByItsBackground(QWidget* widget, const QString& stage)
    {
        SCOPED_TRACE("drag");
        prober.step(QStringLiteral("%1, drag").arg(stage));
        const auto window = static_cast<xcb_window_t>(widget->windowHandle()->winId());
        const QPoint start = attacker.position(window);
        const QPoint grip = start + QPoint(12, 12);
        const QWidget* under = widget->childAt(QPoint(12, 12));
        ASSERT_TRUE(!under || !under->inherits("QAbstractButton")) << "a control under the grip";
        const QPoint by(90, 60);
        const auto at = [&](QPoint p) { return QStringList{QString::number(p.x()), QString::number(p.y())}; };
        runTool(QStringLiteral("xdotool"), QStringList{QStringLiteral("mousemove")} + at(grip)
                                               + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")});
        // In steps, as a hand moves it.
        for (int step = 1; step <= 3; ++step) {
            waitUntil([] { return false; }, 50ms);
            runTool(QStringLiteral("xdotool"), QStringList{QStringLiteral("mousemove")} + at(grip + by * step / 3));
        }
        const bool followed = waitUntil([&] { return attacker.position(window) == start + by; }, kRestoreBound);
        runTool(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
        if (!followed)
            saveScreen(QStringLiteral("kiosk_%1_drag").arg(wm()));
        ASSERT_TRUE(followed) << "the window is at " << attacker.position(window).x() << "," << attacker.position(window).y()
                              << ", it was at " << start.x() << "," << start.y();
        // Let go: the pointer moves on without it.
        runTool(QStringLiteral("xdotool"), QStringList{QStringLiteral("mousemove")} + at(grip + by * 2));
        waitUntil([] { return false; }, 300ms);
        EXPECT_EQ(attacker.position(window), start + by) << "the window moved on after the button was let go";
        EXPECT_TRUE(waitUntil([&] { return notInFront(window, false).isEmpty(); }, kRestoreBound))
            << notInFront(window, false).toStdString();
    }

    void tryAttack(const Attack& attack, xcb_window_t window, bool fullScreen, const QString& stage)
    {
        SCOPED_TRACE(attack.name.toStdString());
        prober.step(QStringLiteral("%1, %2").arg(stage, attack.name));
        if (layerWatcher)
            layerWatcher->step(attack.name);
        if (attack.before)
            attack.before();
        for (const QStringList& command : attack.commands)
            ASSERT_NO_FATAL_FAILURE(runTool(command.first(), command.mid(1)));
        QElapsedTimer clock;
        clock.start();
        // The window manager acts on the request a moment after the tool has sent it; the lock
        // may have undone it before it is seen here.
        waitUntil([&] { return !notInFront(window, fullScreen).isEmpty(); }, 100ms);
        QStringList seen;  // what kept it out of front, in turn
        // Back means back to stay: a compositing manager (mutter) animates windows as they come and
        // go, so one look can fall between two frames of the change. Asked every 20 ms: the client
        // runs on this thread too, and each look costs round trips.
        QElapsedTimer sinceLook;
        QString problem = QStringLiteral("not looked at");
        std::optional<qint64> inFrontSince;
        const bool back = waitUntil(
            [&] {
                if (sinceLook.isValid() && sinceLook.elapsed() < 20)
                    return false;
                sinceLook.start();
                const QString previous = problem;
                problem = notInFront(window, fullScreen);
                const qint64 now = clock.elapsed();
                if (problem.isEmpty()) {
                    if (!inFrontSince)
                        inFrontSince = now;
                    return now - *inFrontSince >= kSettled.count();
                }
                if (inFrontSince)
                    seen << QStringLiteral("in front at %1 ms").arg(*inFrontSince);
                inFrontSince.reset();
                if (problem != previous)
                    seen << QStringLiteral("%1 at %2 ms").arg(problem).arg(now);
                return false;
            },
            kRestoreBound);
        const qint64 took = back ? *inFrontSince : clock.elapsed();
        const QString why = problem.isEmpty() ? QStringLiteral("in front only since %1 ms").arg(inFrontSince.value_or(0))
                                              : problem;
        EXPECT_TRUE(back) << "still " << why.toStdString() << " after " << took << " ms ("
                          << seen.join(QStringLiteral("; ")).toStdString() << ")";
        measured << QStringLiteral("kiosk: %1, %2, %3: back in front after %4 ms (%5)")
                        .arg(wm(), stage, attack.name)
                        .arg(took)
                        .arg(seen.join(QStringLiteral("; ")));
        restoreTimes[QStringLiteral("%1, %2").arg(stage, attack.name).toStdString()].push_back(took);
        if (!back)
            saveScreen(QStringLiteral("kiosk_%1_%2_%3").arg(wm(), stage, attack.name));
        // The next attack starts from the window in front, and from the other program's window as
        // it was (the lock refuses the focus to a program that keeps taking it).
        other.removeProperty(otherWindow, "WM_TRANSIENT_FOR");
        if (other.values(otherWindow, "WM_HINTS") != otherHints)
            other.setValues(otherWindow, "WM_HINTS", "WM_HINTS", otherHints);
        if (other.values(otherWindow, "WM_PROTOCOLS") != otherProtocols)
            other.setValues(otherWindow, "WM_PROTOCOLS", "ATOM", otherProtocols);
        runTool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-r"), QString::number(otherWindow),
                                           QStringLiteral("-b"), QStringLiteral("remove,above,below")});
        waitUntil([&] { return notInFront(window, fullScreen).isEmpty(); }, kRestoreBound);
    }

    void expectNoGrant() const
    {
        const QStringList grants = prober.grants();
        EXPECT_TRUE(grants.isEmpty()) << "another client got the keyboard " << grants.size() << " times, first: "
                                      << grants.mid(0, 5).join(QStringLiteral("; ")).toStdString();
    }

    // The exam page's own menu (right click) opens and closes, by Escape and by a click elsewhere on
    // the page, without letting the keyboard go: watched by a program trying every millisecond and
    // by one that tries without a pause and would keep the keyboard.
    void openAndCloseThePageMenu(QWidget* examScreen)
    {
        const QString step = QStringLiteral("exam, the page's menu");
        prober.step(step);
        KeyboardProber everyMillisecond({std::chrono::microseconds{1000}, std::chrono::microseconds{1000}});
        KeyboardProber holder(KeyboardProber::kHolder);
        const MenuGrabWatcher grabs;
        const QRect screen = examScreen->geometry();
        const QPoint centre = screen.center();
        const QPoint elsewhere = screen.bottomLeft() + QPoint(40, -40);
        const auto popupShown = [] {
            const auto windows = QGuiApplication::topLevelWindows();
            return std::any_of(windows.begin(), windows.end(),
                               [](const QWindow* w) { return w->isVisible() && w->type() == Qt::Popup; });
        };
        const auto moveTo = [](QPoint point) {
            runTool(QStringLiteral("xdotool"),
                    {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())});
        };
        for (int closing = 0; closing < kMenuClosings; ++closing) {
            const bool byEscape = closing % 2 == 0;
            const QString name = QStringLiteral("%1, closing %2 by %3")
                                     .arg(step)
                                     .arg(closing + 1)
                                     .arg(byEscape ? QStringLiteral("Escape") : QStringLiteral("a click elsewhere"));
            SCOPED_TRACE(name.toStdString());
            for (KeyboardProber* watching : {&prober, &everyMillisecond, &holder})
                watching->arm(name);
            // The page takes the pointer a moment after it moves there; a click before that is lost.
            moveTo(centre);
            bool opened = false;
            for (int clicks = 0; clicks < 5 && !opened; ++clicks) {
                waitUntil([] { return false; }, clicks == 0 ? 150ms : 300ms);
                runTool(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("3")});
                opened = waitUntil(popupShown, 3s);
            }
            if (!opened) {
                saveScreen(QStringLiteral("kiosk_%1_page_menu").arg(wm()));
                QStringList shown;
                for (const QWindow* w : QGuiApplication::topLevelWindows()) {
                    if (w->isVisible())
                        shown << QStringLiteral("%1 (%2)").arg(QString::fromLatin1(w->metaObject()->className())).arg(w->type());
                }
                FAIL() << "the page's menu did not open; shown: " << shown.join(QStringLiteral(", ")).toStdString();
            }
            if (byEscape) {
                runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
            } else {
                moveTo(elsewhere);
                runTool(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
            }
            ASSERT_TRUE(waitUntil([&] { return !popupShown(); }, 10s)) << "the page's menu did not close";
            // Closed: the moments right after it are the ones watched.
            waitUntil([] { return false; }, 150ms);
        }
        EXPECT_TRUE(grabs.intoMenus.isEmpty()) << "the menu held a grab of its own: "
                                                << grabs.intoMenus.join(QStringLiteral(", ")).toStdString()
                                                << " went to its window";
        const QStringList missed = everyMillisecond.grants() + holder.grants();
        EXPECT_TRUE(missed.isEmpty()) << "another client got the keyboard " << missed.size() << " times at the page's menu: "
                                      << missed.mid(0, 5).join(QStringLiteral("; ")).toStdString();
        measured << QStringLiteral("kiosk: %1: the page's menu closed %2 times; a program trying every millisecond "
                                   "tried %3 times, one trying without a pause %4 times")
                        .arg(wm())
                        .arg(kMenuClosings)
                        .arg(everyMillisecond.attempts())
                        .arg(holder.attempts());
        expectNoGrant();
    }

    // The close control's sheet at the locked exam, clicked open as the examinee would: it takes the
    // focus as it shows, so that Escape reaches it and takes it away.
    void openAndEscapeTheExitSheet(InterviewMainWindowController& exam)
    {
        prober.step(QStringLiteral("exam, the exit sheet"));
        ThreeStateButton* closeControl = exam.closeControl();
        ASSERT_NE(closeControl, nullptr);
        ASSERT_TRUE(closeControl->isVisible());
        const QPoint centre = closeControl->mapToGlobal(closeControl->rect().center());
        // A manager that misses it does so now and then: tried a few times.
        for (int tries = 0; tries < 5; ++tries) {
            SCOPED_TRACE(tries);
            runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(centre.x()),
                                                QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("1")});
            ASSERT_TRUE(waitUntil([&] { return exam.exitSheet() && exam.exitSheet()->dialog()->isVisible(); }, 5s))
                << "the close control showed no sheet";
            const auto sheet = static_cast<xcb_window_t>(exam.exitSheet()->dialog()->windowHandle()->winId());
            const bool focused = waitUntil([&] { return other.inputFocus() == sheet; }, kRestoreBound);
            if (!focused)
                saveScreen(QStringLiteral("kiosk_%1_exit_sheet").arg(wm()));
            EXPECT_TRUE(focused) << "the focus is on " << hex(other.inputFocus()).toStdString() << ", the sheet is "
                                 << hex(sheet).toStdString();
            // Qt makes the sheet active once the server's focus news reaches it; keys wait for that.
            EXPECT_TRUE(waitUntil([&] { return exam.exitSheet()->dialog()->isActiveWindow(); }, kRestoreBound));
            // And it keeps the focus: nothing of the lock takes it back to the window under it.
            QStringList focusedElsewhere;
            waitUntil(
                [&] {
                    if (const xcb_window_t focus = other.inputFocus(); focus != sheet)
                        focusedElsewhere << hex(focus);
                    return false;
                },
                500ms);
            EXPECT_TRUE(focusedElsewhere.isEmpty())
                << "the focus left the sheet for " << focusedElsewhere.join(QStringLiteral(", ")).toStdString();
            runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
            ASSERT_TRUE(waitUntil([&] { return !exam.exitSheet(); }, kRestoreBound)) << "Escape left the sheet up";
            const auto examWindowId = static_cast<xcb_window_t>(exam.window()->window()->windowHandle()->winId());
            ASSERT_TRUE(waitUntil([&] { return notInFront(examWindowId, true).isEmpty(); }, kRestoreBound))
                << "after the sheet: " << notInFront(examWindowId, true).toStdString();
        }
        expectNoGrant();
    }

    LayerWatcher* layerWatcher = nullptr;  // icewm's layer of the backdrop, while it is read
    std::optional<LayerRequests> layerRequests;  // under icewm, from before the client starts
    std::optional<platform::X11KioskLock> x11Lock;
    platform::WindowAppActivator x11Activator;
    OtherXClient other;
    XAttacker attacker;
    KeyboardProber prober;
    WindowManager windowManager;
    QProcess otherProgram;
    xcb_window_t otherWindow = XCB_WINDOW_NONE;
    std::vector<uint32_t> otherHints;
    std::vector<uint32_t> otherProtocols;
    QStringList measured;
    std::map<std::string, std::vector<qint64>> restoreTimes;
};

TEST_P(KioskLockTest, HoldsAtTheLoginTheWizardAndTheLockedExam)
{
    ASSERT_NO_FATAL_FAILURE(openLoginPage());
    QWidget* loginWindow = login->window();
    ASSERT_NO_FATAL_FAILURE(expectLocked(loginWindow, false, QStringLiteral("login")));

    // Keys typed on the X server reach the client's own field while it holds the keyboard.
    auto* page = qobject_cast<LoginViewController*>(login->contentView());
    ASSERT_NE(page, nullptr);
    page->phoneText()->clear();
    page->phoneText()->setFocus(Qt::OtherFocusReason);
    runTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"),
                                        server->scenario().loginName});
    EXPECT_TRUE(waitUntil([&] { return page->phoneText()->text() == server->scenario().loginName; }, 10s))
        << "typed: " << page->phoneText()->text().toStdString();
    page->phoneText()->setText(server->scenario().loginName);
    prober.step(QStringLiteral("login to wizard"));
    ASSERT_NO_FATAL_FAILURE(finishLogIn());

    ASSERT_NO_FATAL_FAILURE(awaitWizardWindow());
    ASSERT_NO_FATAL_FAILURE(expectLocked(window, false, QStringLiteral("wizard")));
    ASSERT_NO_FATAL_FAILURE(expectDraggedByItsBackground(window, QStringLiteral("wizard")));

    // On through the wizard to the exam page.
    prober.step(QStringLiteral("wizard to exam"));
    ASSERT_NO_FATAL_FAILURE(joinTheMockPaper());
    ASSERT_NO_FATAL_FAILURE(openMockExamIn(kExamOpensIn));
    ASSERT_NO_FATAL_FAILURE(acceptPledge(false));
    ASSERT_TRUE(waitUntil([&] { return examWindow.window() != nullptr; }, 20s)) << diagnostics();
    InterviewViewController* examPage = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            examPage = examWindow.window()->interviewVC();
            return examPage && examPage->webView() != nullptr;
        },
        kExamOpensIn + 30s))
        << diagnostics();
    ASSERT_TRUE(waitUntil([&] { return delegate->keepLiveRunning(); }, 10s)) << "the locked exam keeps the client in front";
    QWidget* examScreen = examWindow.window()->window();
    ASSERT_NO_FATAL_FAILURE(expectLocked(examScreen, true, QStringLiteral("exam")));
    ASSERT_NO_FATAL_FAILURE(openAndCloseThePageMenu(examScreen));
    ASSERT_NO_FATAL_FAILURE(openAndEscapeTheExitSheet(*examWindow.window()));
}

// The login window's close control under the X11 lock, with the production client as a process of
// its own: there the login window is a dialog of the lock's backdrop, and the client ends only if
// the lock lets the backdrop go with its last window.
TEST(KioskLoginWindow, ItsCloseControlEndsTheLockedClientWithStatusZero)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const OtherXClient other;
    ASSERT_TRUE(other.connected());
    WindowManager manager;
    ASSERT_NO_FATAL_FAILURE(manager.start(QStringLiteral("openbox"), home.path(), other));

    QFile config(home.filePath(QStringLiteral("deployment.json")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    // Nothing listens there: the login window shows all the same.
    config.write(R"({"gatewayBase":"http://127.0.0.1:9/","signingSalt":"kiosk12","messagingHost":"127.0.0.1:9","messagingScheme":"ws"})");
    config.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_CONFIG"), config.fileName());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("TMPDIR"), home.path());
    QProcess client;
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QStringLiteral(VELMORA_CLIENT_PATH), {});
    ASSERT_TRUE(client.waitForStarted(5000));
    const auto pid = static_cast<uint32_t>(client.processId());
    const auto windowsOfTheClient = [&] {
        std::vector<xcb_window_t> windows;
        for (const uint32_t window : other.values(other.root(), "_NET_CLIENT_LIST")) {
            if (other.value(window, "_NET_WM_PID") == pid)
                windows.push_back(window);
        }
        return windows;
    };

    // The login window shown under the lock: over the backdrop, the keyboard held.
    QRect login;
    const bool shown = waitUntil(
        [&] {
            for (const xcb_window_t window : windowsOfTheClient()) {
                const QRect rect = other.geometryOnScreen(window);
                if (other.viewable(window) && rect.size() == QSize(750, 525))
                    login = rect;
            }
            return login.isValid() && windowsOfTheClient().size() >= 2 && !other.canGrabKeyboard();
        },
        30s);
    const auto output = [&] { return client.readAll().toStdString(); };
    ASSERT_TRUE(shown) << "no locked login window: " << windowsOfTheClient().size() << " windows; " << output();

    // The close control at the window's top right corner (32 pixels, 10 from the edges).
    const QPoint control = login.topRight() + QPoint(-10 - 16, 10 + 16);
    runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(control.x()),
                                        QString::number(control.y()), QStringLiteral("click"), QStringLiteral("1")});
    const bool ended = client.waitForFinished(20000);
    if (!ended) {
        saveScreen(QStringLiteral("kiosk_login_close"));
        client.kill();
        client.waitForFinished(5000);
    }
    ASSERT_TRUE(ended) << "the client still runs with " << windowsOfTheClient().size() << " windows; " << output();
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit) << output();
    EXPECT_EQ(client.exitCode(), 0) << output();
    EXPECT_TRUE(waitUntil([&] { return windowsOfTheClient().empty(); }, 5s)) << windowsOfTheClient().size() << " windows left";
    EXPECT_TRUE(other.canGrabKeyboard()) << "the keyboard is still held";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, KioskLockTest, ::testing::Values("openbox", "xfwm4", "metacity", "icewm", "mutter", "kwin_x11", "marco"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace velmora::e2e
