// The X11 window list on a real X server: our own windows, with our process, while they are shown.

#include "common/WaitUntil.h"

#include "platform/windows/X11WindowList.h"

#include <QFile>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <unistd.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using platform::OnScreenWindow;

QString ownProcessName()
{
    QFile comm(QStringLiteral("/proc/self/comm"));
    return comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QString();
}

QString describe(const QList<OnScreenWindow>& windows)
{
    QStringList lines;
    for (const OnScreenWindow& window : windows)
        lines << QStringLiteral("0x%1 pid %2 %3").arg(window.number, 0, 16).arg(window.pid).arg(window.ownerName);
    return lines.join(QStringLiteral("; "));
}

std::optional<OnScreenWindow> listed(quint32 number)
{
    for (const OnScreenWindow& window : platform::X11WindowList().onScreenWindows()) {
        if (window.number == number)
            return window;
    }
    return std::nullopt;
}

// Plays the part of a window manager's properties on the test's own X server.
class X11WindowListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
        m_connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    void TearDown() override
    {
        if (m_connection) {
            xcb_delete_property(m_connection, m_root, atom("_NET_CLIENT_LIST"));
            xcb_flush(m_connection);
        }
    }

    xcb_atom_t atom(const char* name) const
    {
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_connection, cookie, nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return found;
    }
    void setProperty32(xcb_window_t window, const char* property, xcb_atom_t type, const QList<uint32_t>& values) const
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom(property), type, 32,
                            static_cast<uint32_t>(values.size()), values.constData());
    }
    void setText(xcb_window_t window, xcb_atom_t property, const QByteArray& text) const
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(text.size()), text.constData());
    }
    // Shows a titled top-level window and waits until the server has mapped it.
    static void showWindow(QWidget& widget, const QString& title)
    {
        widget.setWindowTitle(title);
        widget.resize(240, 120);
        widget.show();
        ASSERT_TRUE(test::waitUntil([&widget] { return widget.windowHandle() && widget.windowHandle()->isExposed(); }, 5s));
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
};

// Without a window manager (plain Xvfb) the list comes from the root's children.
TEST_F(X11WindowListTest, ShownWindowIsListedWithOurProcessAndGoneWhenHidden)
{
    QWidget widget;
    showWindow(widget, QStringLiteral("Velmora window list"));
    const auto number = static_cast<quint32>(widget.winId());

    const QList<OnScreenWindow> windows = platform::X11WindowList().onScreenWindows();
    RecordProperty("windows", describe(windows).toStdString());
    const std::optional<OnScreenWindow> ours = listed(number);
    ASSERT_TRUE(ours.has_value()) << describe(windows).toStdString();
    EXPECT_EQ(ours->pid, ::getpid());
    EXPECT_EQ(ours->ownerName, ownProcessName());
    EXPECT_FALSE(ours->ownerName.isEmpty());

    widget.hide();
    EXPECT_TRUE(test::waitUntil([number] { return !listed(number).has_value(); }, 5s))
        << describe(platform::X11WindowList().onScreenWindows()).toStdString();
}

// With a window manager's client list: only its clients count, docks and desktops are left out,
// and a process id from another host is not taken for a local one.
TEST_F(X11WindowListTest, ClientListDecidesAndDesktopElementsAndRemoteOwnersAreSetApart)
{
    QWidget app;
    QWidget dock;
    QWidget remote;
    QWidget unlisted;  // names our process, but the client list leaves it out
    showWindow(app, QStringLiteral("Velmora app"));
    showWindow(dock, QStringLiteral("Velmora dock"));
    showWindow(remote, QStringLiteral("Velmora remote"));
    showWindow(unlisted, QStringLiteral("Velmora unlisted"));
    const auto appId = static_cast<quint32>(app.winId());
    const auto dockId = static_cast<quint32>(dock.winId());
    const auto remoteId = static_cast<quint32>(remote.winId());

    setProperty32(dockId, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, {atom("_NET_WM_WINDOW_TYPE_DOCK")});
    setText(remoteId, XCB_ATOM_WM_CLIENT_MACHINE, QByteArrayLiteral("elsewhere.example"));
    setProperty32(m_root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW, {appId, dockId, remoteId});

    const QList<OnScreenWindow> windows = platform::X11WindowList().onScreenWindows();
    QList<quint32> numbers;
    for (const OnScreenWindow& window : windows)
        numbers << window.number;
    EXPECT_EQ(numbers, (QList<quint32>{appId, remoteId})) << describe(windows).toStdString();
    if (const std::optional<OnScreenWindow> shown = listed(appId)) {
        EXPECT_EQ(shown->pid, ::getpid());
    }
    if (const std::optional<OnScreenWindow> fromElsewhere = listed(remoteId)) {
        EXPECT_EQ(fromElsewhere->pid, 0);
        // WM_CLASS: Qt's instance name is the executable's name.
        EXPECT_EQ(fromElsewhere->ownerName, QCoreApplication::applicationFilePath().section(QLatin1Char('/'), -1));
    }
}

}  // namespace
}  // namespace velmora
