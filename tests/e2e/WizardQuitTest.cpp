// The client ended during the speaker or microphone test: once it has gone, the system volumes the
// tests changed are back as they were before the tests.
#include "WizardWayFixture.h"

#include "platform/termination/TerminationSignals.h"

#include <QRegularExpression>
#include <QTimer>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace velmora::e2e {
namespace {

enum class Page { Speaker, Microphone };
enum class WayOut { WindowClosed, Terminated };

struct QuitCase {
    const char* name;
    Page page;
    WayOut way;
};

// Failure messages name the case, not its bytes.
void PrintTo(const QuitCase& c, std::ostream* out)
{
    *out << c.name;
}

// The close a window manager sends when the user closes a window (WM_DELETE_WINDOW), from a
// connection of its own.
bool askToClose(xcb_window_t window)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return found;
    };
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    const xcb_void_cookie_t sent = xcb_send_event_checked(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                                          reinterpret_cast<const char*>(&message));
    // Waits for the server to have handled it: a connection closed at once may lose the request.
    xcb_generic_error_t* error = xcb_request_check(connection, sent);
    const bool delivered = error == nullptr;
    std::free(error);
    xcb_disconnect(connection);
    return delivered;
}

class WizardQuitTest : public WizardWayTest, public ::testing::WithParamInterface<QuitCase> {
protected:
    // What pactl says the volume of a device of the test's sound server is, in percent.
    int volumeOf(const char* command, const char* device) const
    {
        const QString answer = pulse.tool(QStringLiteral("pactl"), {QLatin1String(command), QLatin1String(device)});
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("(\\d+)%")).match(answer);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }
    int speakerVolume() const { return volumeOf("get-sink-volume", "spk"); }
    int microphoneVolume() const { return volumeOf("get-source-volume", "mic"); }

    // The client's way out, run in the application's own loop as the client runs it; bounded.
    int quit(WayOut way)
    {
        // The client's termination: a signal reaches the delegate, whose way out ends the loop.
        platform::TerminationSignals requests;
        QObject::connect(&requests, &platform::TerminationRequests::terminationRequested, delegate.get(),
                         [this](int) { delegate->terminate(); });
        delegate->setExitHandler([this] {
            ++exits;
            QCoreApplication::exit(0);
        });
        const xcb_window_t shown = static_cast<xcb_window_t>(window->winId());
        // Timers of this call only: none is left to fire in a later loop.
        QTimer ask;
        ask.setSingleShot(true);
        QObject::connect(&ask, &QTimer::timeout, [way, shown] {
            if (way == WayOut::WindowClosed)
                EXPECT_TRUE(askToClose(shown));
            else
                ::kill(::getpid(), SIGTERM);
        });
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        ask.start(0);
        bound.start(20000);
        return QCoreApplication::exec();
    }

    // The client's windows still on screen, for a failure message.
    static QString shownWindows()
    {
        QStringList shown;
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            if (w->isVisible())
                shown << QStringLiteral("%1 %2x%3").arg(w->title()).arg(w->width()).arg(w->height());
        }
        return shown.join(QStringLiteral("; "));
    }

    // What remains of the process once the loop has returned: the client's parts go in the order the
    // composition root and the services go, the device check before the device manager.
    void endTheProcess()
    {
        deviceCheck.reset();
        examWindow.launcher.reset();
        platform::DeviceManager::setShared(nullptr);
        demoDevices.reset();
    }
};

TEST_P(WizardQuitTest, TheVolumesTheTestsChangedAreRestoredWhenTheClientEnds)
{
    const QuitCase c = GetParam();
    if (!soundServer.isEmpty())
        GTEST_SKIP() << "no sound server of the test's own: " << soundServer.toStdString();
    ASSERT_FALSE(pulse.tool(QStringLiteral("pactl"), {QStringLiteral("set-sink-volume"), QStringLiteral("spk"), QStringLiteral("70%")}).isNull());
    ASSERT_FALSE(pulse.tool(QStringLiteral("pactl"), {QStringLiteral("set-source-volume"), QStringLiteral("mic"), QStringLiteral("60%")}).isNull());
    ASSERT_EQ(speakerVolume(), 70);
    ASSERT_EQ(microphoneVolume(), 60);

    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NO_FATAL_FAILURE(awaitWizardWindow());
    ASSERT_NE(wizard()->audioVC(), nullptr) << "the exam starts with the device tests";
    // The examinee mutes the speaker on its page.
    click(wizard()->audioVC()->noSoundButton());
    ASSERT_TRUE(waitUntil([&] { return speakerVolume() == 0; }, 10s)) << "the mute did not reach the sound server";
    if (c.page == Page::Microphone) {
        click(wizard()->audioVC()->noButton());
        ASSERT_TRUE(waitUntil([&] { return wizard()->micVC() != nullptr; }));
        // The automatic volume turns the microphone up to full.
        QCheckBox* automatic = wizard()->micVC()->autoTjMicVolumnBtn();
        ASSERT_TRUE(waitUntil([&] { return automatic->isEnabled(); }, 10s));
        automatic->click();
        ASSERT_TRUE(waitUntil([&] { return microphoneVolume() == 100; }, 10s))
            << "the automatic volume did not reach the sound server";
    }

    EXPECT_EQ(quit(c.way), 0) << "the client did not quit; windows shown: " << shownWindows().toStdString();
    if (c.way == WayOut::Terminated) {
        EXPECT_EQ(exits, 1) << "the signal ended the client through its delegate";
    }
    endTheProcess();

    EXPECT_EQ(speakerVolume(), 70);
    EXPECT_EQ(microphoneVolume(), 60);
}

INSTANTIATE_TEST_SUITE_P(WaysOut, WizardQuitTest,
                         ::testing::Values(QuitCase{"SpeakerPageWindowClosed", Page::Speaker, WayOut::WindowClosed},
                                           QuitCase{"SpeakerPageTerminated", Page::Speaker, WayOut::Terminated},
                                           QuitCase{"MicrophonePageWindowClosed", Page::Microphone, WayOut::WindowClosed},
                                           QuitCase{"MicrophonePageTerminated", Page::Microphone, WayOut::Terminated}),
                         [](const ::testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::e2e
