#pragma once

// The screen as another program sees it: the X server's own pixels (the root window read as the
// screenshot capture reads it) and the windows' map state, on connections of the test's own, so a
// client that never draws, or draws in the wrong place or order, is seen as the examinee sees it.

#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QRect>
#include <QSize>
#include <QSet>
#include <QStringList>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace velmora::e2e {

// One connection to the X server of $DISPLAY.
class XScreen {
public:
    XScreen() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_root = screen->root;
        m_size = QSize(screen->width_in_pixels, screen->height_in_pixels);
    }
    ~XScreen() { xcb_disconnect(m_connection); }
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    bool connected() const { return m_root != XCB_WINDOW_NONE; }
    QSize size() const { return m_size; }

    // What the screen shows in the area, read from the root window; null when it cannot be read.
    QImage read(const QRect& area) const
    {
        const auto cookie = xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, static_cast<int16_t>(area.x()),
                                          static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                                          static_cast<uint16_t>(area.height()), ~0u);
        const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
            xcb_get_image_reply(m_connection, cookie, nullptr), &std::free);
        if (!reply || reply->depth < 24)
            return {};
        const int length = xcb_get_image_data_length(reply.get());
        if (length < area.width() * area.height() * 4)
            return {};
        const QImage view(xcb_get_image_data(reply.get()), area.width(), area.height(), length / area.height(),
                          QImage::Format_RGB32);
        return view.copy();
    }

    // Mapped, with every ancestor mapped: on screen unless covered.
    bool viewable(xcb_window_t window) const
    {
        const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr),
            &std::free);
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // Whether the root window has the property (a window manager names itself there).
    bool rootHas(const char* name) const
    {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 1, static_cast<uint16_t>(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        if (!atom || atom->atom == XCB_ATOM_NONE)
            return false;
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
            xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection, 0, m_root, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
                                   nullptr),
            &std::free);
        return property && property->type != XCB_ATOM_NONE;
    }

    // While the server is held, no other client's request changes what is read.
    void hold() const
    {
        xcb_grab_server(m_connection);
        xcb_flush(m_connection);
    }
    void release() const
    {
        xcb_ungrab_server(m_connection);
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    QSize m_size;
};

// How many distinct colours a coarse sample of the picture holds.
inline int coloursOf(const QImage& image, int step = 4)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += step)
        for (int x = 0; x < image.width(); x += step)
            seen.insert(image.pixel(x, y) & 0xf0f0f0);
    return int(seen.size());
}

// Whether two readings of the same area differ in more than a few pixels.
inline bool differ(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return true;
    int changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            changed += (a.pixel(x, y) & 0xf0f0f0) != (b.pixel(x, y) & 0xf0f0f0);
    return changed > 20;
}

// Watches the hand-over from one window to the next on a thread and a connection of its own, every
// few milliseconds with the server held, so each reading is one moment of the screen: the window
// that goes and the window that comes mapped or not, and the coming window's top strip (where its
// page shows a header). Notes every moment with neither window on screen, and every moment the
// coming window is on screen blank (its strip one colour, not the colour the strip had before it
// came). A window just mapped shows what was there before until it paints.
class HandOverWatch {
public:
    HandOverWatch(xcb_window_t going, const QRect& strip) : m_going(going), m_strip(strip)
    {
        const QImage before = m_screen.read(m_strip);
        m_under = before.isNull() ? 0 : before.pixel(0, 0) & 0xf0f0f0;
        m_thread = std::thread([this] { run(); });
    }
    ~HandOverWatch() { stop(); }
    HandOverWatch(const HandOverWatch&) = delete;
    HandOverWatch& operator=(const HandOverWatch&) = delete;

    // The coming window, as soon as it exists on the server (before it can be mapped).
    void setComing(xcb_window_t window) { m_coming = window; }

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    int readings() const { return m_readings; }
    // Whether a reading saw the going window gone and the coming one painted.
    bool sawHandedOver() const { return m_handedOver; }
    // The whole screen as the first fault left it.
    QImage firstFault() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_firstFault;
    }
    QStringList faults() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_faults;
    }

private:
    enum class Strip { Under, Blank, Painted };

    Strip classify(const QImage& strip) const
    {
        if (strip.isNull())
            return Strip::Under;
        if (coloursOf(strip, 2) > 1)
            return Strip::Painted;
        return (strip.pixel(0, 0) & 0xf0f0f0) == m_under ? Strip::Under : Strip::Blank;
    }

    void run()
    {
        const auto start = std::chrono::steady_clock::now();
        while (!m_stop) {
            m_screen.hold();
            const xcb_window_t coming = m_coming;
            const bool going = m_screen.viewable(m_going);
            const bool comingShown = coming != XCB_WINDOW_NONE && m_screen.viewable(coming);
            const Strip strip = comingShown ? classify(m_screen.read(m_strip)) : Strip::Under;
            m_screen.release();
            ++m_readings;
            const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            if (!going && !comingShown)
                note(QStringLiteral("%1 ms: neither window on screen").arg(at.count()));
            else if (comingShown && strip == Strip::Blank)
                note(QStringLiteral("%1 ms: the new window on screen blank").arg(at.count()));
            if (!going && comingShown && strip == Strip::Painted)
                m_handedOver = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    }

    void note(const QString& fault)
    {
        if (m_faults.isEmpty())
            m_firstFault = m_screen.read(QRect(QPoint(0, 0), m_screen.size()));
        const QMutexLocker lock(&m_mutex);
        // The first few tell what happened; a long gap would fill the report.
        if (m_faults.size() < 8)
            m_faults << fault;
    }

    XScreen m_screen;
    const xcb_window_t m_going;
    const QRect m_strip;
    QRgb m_under = 0;
    std::atomic<xcb_window_t> m_coming{XCB_WINDOW_NONE};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_readings{0};
    std::atomic<bool> m_handedOver{false};
    mutable QMutex m_mutex;
    QStringList m_faults;
    QImage m_firstFault;
    std::thread m_thread;
};

}  // namespace velmora::e2e
