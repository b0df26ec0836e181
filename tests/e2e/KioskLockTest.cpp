// The kiosk lock under a real window manager (openbox, started by the test on its X server): at the
// login page, in the device-check wizard and on the exam page of an exam that locks the screen,
// another X client cannot take the keyboard, the manager's key bindings do not reach it, and
// whatever another program asks of the manager (minimise, another desktop, show desktop, out of
// full screen, a window above, another window activated) the client is back in front within 0.5 s.

#include "WizardWayFixture.h"

#include "platform/activation/WindowAppActivator.h"
#include "platform/kiosk/X11KioskLock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>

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

    bool viewable(xcb_window_t window) const
    {
        auto* reply = xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window),
                                                      nullptr);
        const bool shown = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return shown;
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_WINDOW_NONE;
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

class KioskLockTest : public WizardWayTest {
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
                        otherWindow = QString::number(window);
                }
                return !otherWindow.isEmpty();
            },
            10s))
            << "the other program's window never showed: " << otherProgram.readAll().toStdString();
        ASSERT_FALSE(otherWindow.isEmpty()) << "the other program's window";

        WizardWayTest::SetUp();
        kioskLock = &x11Lock;
        appActivator = &x11Activator;
    }

    void TearDown() override
    {
        WizardWayTest::TearDown();
        otherProgram.terminate();
        otherProgram.waitForFinished(5000);
        windowManager.terminate();
        windowManager.waitForFinished(5000);
        for (const QString& line : measured)
            std::cout << line.toStdString() << "\n";
    }

    void startWindowManager()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("wm-config")));
        windowManager.setProcessEnvironment(env);
        // Openbox's own settings, without the animation of minimise and restore: what is timed is
        // the client, not the animation.
        QFile defaults(QStringLiteral("/etc/xdg/openbox/rc.xml"));
        ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
        QByteArray settings = defaults.readAll();
        settings.replace("<animateIconify>yes</animateIconify>", "<animateIconify>no</animateIconify>");
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("wm-config/openbox"))));
        QFile rc(dir.filePath(QStringLiteral("wm-config/openbox/rc.xml")));
        ASSERT_TRUE(rc.open(QIODevice::WriteOnly) && rc.write(settings) == settings.size());
        rc.close();
        windowManager.setProcessChannelMode(QProcess::ForwardedChannels);
        windowManager.start(QStringLiteral("openbox"), {});
        ASSERT_TRUE(windowManager.waitForStarted(5000)) << "openbox is not installed (scripts/install-deps)";
        ASSERT_TRUE(waitUntil([&] { return other.value(other.root(), "_NET_SUPPORTING_WM_CHECK").has_value(); }, 10s))
            << "openbox did not take the screen";
    }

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

    // Why the window is not in front as the window manager reports it; empty when it is.
    QString notInFront(xcb_window_t window, bool fullScreen) const
    {
        if (!other.viewable(window))
            return QStringLiteral("not shown");
        if (other.has(window, "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"))
            return QStringLiteral("minimised");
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
        const auto stacking = other.values(other.root(), "_NET_CLIENT_LIST_STACKING");
        for (auto it = std::find(stacking.begin(), stacking.end(), window); it != stacking.end(); ++it) {
            if (!ours.contains(*it) && other.viewable(*it))
                return QStringLiteral("window %1 is above it").arg(hex(*it));
        }
        // Behind a window of one size, the backdrop covers the rest of the screen.
        if (!fullScreen) {
            const auto behind = backdrop();
            if (!behind)
                return QStringLiteral("no backdrop");
            if (!other.viewable(*behind) || !other.has(*behind, "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN"))
                return QStringLiteral("the backdrop is not shown full screen");
        }
        return {};
    }

    // Every way of locking holds for the window while it carries the flow.
    void expectLocked(QWidget* widget, bool fullScreen, const QString& stage)
    {
        SCOPED_TRACE(stage.toStdString());
        ASSERT_NE(widget->windowHandle(), nullptr);
        const auto window = static_cast<xcb_window_t>(widget->windowHandle()->winId());
        runTool(QStringLiteral("wmctrl"), {QStringLiteral("-s"), QStringLiteral("0")});
        ASSERT_TRUE(waitUntil([&] { return notInFront(window, fullScreen).isEmpty(); }, 5s))
            << notInFront(window, fullScreen).toStdString();
        saveScreen(QStringLiteral("kiosk_%1_shown").arg(stage));

        // No title bar, so no minimise button, and no taskbar entry.
        const auto frame = other.values(window, "_NET_FRAME_EXTENTS");
        ASSERT_EQ(frame.size(), 4u);
        EXPECT_LE(frame[2], 1u) << "a title bar of " << frame[2] << " pixels";
        EXPECT_TRUE(other.has(window, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"));

        // The keyboard: held against another client, and the manager's bindings do not reach it.
        EXPECT_TRUE(waitUntil([&] { return !other.canGrabKeyboard(); }, 2s)) << "another client took the keyboard";
        runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+Right")});
        waitUntil([] { return false; }, 200ms);
        EXPECT_EQ(other.value(other.root(), "_NET_CURRENT_DESKTOP"), 0u) << "the desktop-switch key reached the manager";

        const QString id = QString::number(window);
        const QString behind = backdrop() ? QString::number(*backdrop()) : id;
        // Full screen taken from the window that covers the screen: the exam window, or the backdrop.
        const QString covering = fullScreen ? id : behind;
        const struct {
            const char* name;
            QList<QStringList> commands;  // wmctrl or xdotool, in turn
        } attacks[] = {
            {"minimised", {{"xdotool", "windowminimize", id}}},
            {"sent_to_another_desktop", {{"wmctrl", "-i", "-r", id, "-t", "2"}}},
            {"desktop_switched", {{"wmctrl", "-s", "1"}}},
            {"desktop_shown", {{"wmctrl", "-k", "on"}}},
            {"out_of_full_screen", {{"wmctrl", "-i", "-r", covering, "-b", "remove,fullscreen,above"}}},
            {"other_window_above",
             {{"wmctrl", "-i", "-r", covering, "-b", "remove,fullscreen,above"},
              {"wmctrl", "-i", "-r", otherWindow, "-b", "add,above"},
              {"xdotool", "windowraise", otherWindow}}},
            {"other_program_activated", {{"wmctrl", "-i", "-a", otherWindow}}},
        };
        for (const auto& attack : attacks) {
            SCOPED_TRACE(attack.name);
            for (const QStringList& command : attack.commands)
                ASSERT_NO_FATAL_FAILURE(runTool(command.first(), command.mid(1)));
            QElapsedTimer clock;
            clock.start();
            // The window manager acts on the request a moment after the tool has sent it; the lock
            // may have undone it before it is seen here.
            waitUntil([&] { return !notInFront(window, fullScreen).isEmpty(); }, 100ms);
            const auto left = std::max<qint64>(0, 500 - clock.elapsed());
            QStringList seen;  // what kept it out of front, in turn
            // Asked every 20 ms: the client runs on this thread too, and each look costs round trips.
            QElapsedTimer sinceLook;
            QString problem = QStringLiteral("not looked at");
            const bool back = waitUntil(
                [&] {
                    if (sinceLook.isValid() && sinceLook.elapsed() < 20)
                        return problem.isEmpty();
                    sinceLook.start();
                    const QString previous = problem;
                    problem = notInFront(window, fullScreen);
                    if (!problem.isEmpty() && problem != previous)
                        seen << QStringLiteral("%1 at %2 ms").arg(problem).arg(clock.elapsed());
                    return problem.isEmpty();
                },
                std::chrono::milliseconds(left));
            const qint64 took = clock.elapsed();
            EXPECT_TRUE(back && took <= 500) << "still " << problem.toStdString() << " after "
                                             << took << " ms";
            measured << QStringLiteral("kiosk: %1, %2: back in front after %3 ms (%4)")
                            .arg(stage, attack.name)
                            .arg(took)
                            .arg(seen.join(QStringLiteral("; ")));
            saveScreen(QStringLiteral("kiosk_%1_%2").arg(stage, attack.name));
            // The next attack starts from the window in front.
            waitUntil([&] { return notInFront(window, fullScreen).isEmpty(); }, 5s);
        }
    }

    platform::X11KioskLock x11Lock;
    platform::WindowAppActivator x11Activator;
    OtherXClient other;
    QProcess windowManager;
    QProcess otherProgram;
    QString otherWindow;
    QStringList measured;
};

TEST_F(KioskLockTest, HoldsAtTheLoginTheWizardAndTheLockedExamUnderAWindowManager)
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
    EXPECT_TRUE(waitUntil([&] { return page->phoneText()->text() == server->scenario().loginName; }, 5s))
        << "typed: " << page->phoneText()->text().toStdString();
    page->phoneText()->setText(server->scenario().loginName);
    ASSERT_NO_FATAL_FAILURE(finishLogIn());

    ASSERT_NO_FATAL_FAILURE(awaitWizardWindow());
    ASSERT_NO_FATAL_FAILURE(expectLocked(window, false, QStringLiteral("wizard")));

    // On through the wizard to the exam page.
    ASSERT_NO_FATAL_FAILURE(passDeviceTests(false));
    ASSERT_TRUE(waitUntil([&] { return wizard()->noticeVC() != nullptr; }));
    click(wizard()->noticeVC()->nextBtn());
    ThreeStateButton* mockButton = awaitMockPaper();
    ASSERT_NE(mockButton, nullptr) << diagnostics();
    click(mockButton);
    ASSERT_NO_FATAL_FAILURE(openMockExamIn(kExamOpensIn));
    ASSERT_NO_FATAL_FAILURE(acceptPledge(false));
    ASSERT_TRUE(waitUntil([&] { return examWindow.window() != nullptr; }, 20s)) << diagnostics();
    InterviewViewController* examPage = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            examPage = examWindow.window()->interviewVC();
            return examPage && examPage->webView() != nullptr;
        },
        kExamOpensIn + 20s))
        << diagnostics();
    ASSERT_TRUE(waitUntil([&] { return delegate->keepLiveRunning(); }, 10s)) << "the locked exam keeps the client in front";
    ASSERT_NO_FATAL_FAILURE(expectLocked(examWindow.window()->window(), true, QStringLiteral("exam")));
}

}  // namespace
}  // namespace velmora::e2e
