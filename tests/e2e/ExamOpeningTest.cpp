// The exam window's opening from the wizard as the X server shows it, with the client's own room and
// captures: from the click on the pledge's 下一步 the screen never stands empty or shows the exam
// window blank (the wizard's window stays until the exam window has painted its page), the web
// engine's libraries were loaded off the main thread, and the exam page's side column shows the
// examinee's own camera, live. Once with the stand-in's media server, the room publishing (its
// watermark's clock in the picture), under openbox (in scripts/in-media-netns, root); once with no
// media server at all, without a window manager. The desktop is locked as the client locks it.

#include "ScreenWatch.h"
#include "WizardWayFixture.h"

#include "exam/ClientExamFeatures.h"
#include "platform/activation/WindowAppActivator.h"
#include "platform/kiosk/X11KioskLock.h"
#include "platform/rtc/JanusRtcEngine.h"
#include "widgets/SurfaceVideoView.h"
#include "widgets/VideoSurfaceWindow.h"

#include <QPlatformSurfaceEvent>
#include <QProcess>

namespace velmora::e2e {
namespace {

// The room client of velmora-demo on a machine without camera or microphone.
std::unique_ptr<platform::RtcEngine> demoEngine()
{
    return std::make_unique<platform::JanusRtcEngine>(platform::JanusEngineOptions{
        QUrl(DeploymentConfig::current().mediaServer), QStringLiteral("videotestsrc is-live=true pattern=smpte"),
        QStringLiteral("audiotestsrc is-live=true wave=sine volume=0.2"), QStringLiteral("fakesink sync=false")});
}

// Tells the watch the exam window's X window: as it is made, before it can be mapped, and as it is
// exposed (the X platform may have made it again as it first showed). The client's only full-screen
// window of the flow.
class ExamSurfaceSpy final : public QObject {
public:
    ExamSurfaceSpy(HandOverWatch& watch, const QWidget* wizard) : m_watch(watch), m_wizard(wizard)
    {
        qApp->installEventFilter(this);
    }
    ~ExamSurfaceSpy() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool made = event->type() == QEvent::PlatformSurface
                          && static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType()
                                 == QPlatformSurfaceEvent::SurfaceCreated;
        if (!made && event->type() != QEvent::Expose)
            return false;
        auto* window = qobject_cast<QWindow*>(watched);
        if (!window || !window->isTopLevel())
            return false;
        for (const QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget != m_wizard && widget->windowHandle() == window && widget->windowState().testFlag(Qt::WindowFullScreen))
                m_watch.setComing(static_cast<xcb_window_t>(window->winId()));
        }
        return false;
    }

private:
    HandOverWatch& m_watch;
    const QWidget* m_wizard;
};

class ExamOpeningWalk : public WizardWayTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WizardWayTest::SetUp());
        examWindow.useFeatures(std::make_unique<ClientExamFeatures>(&demoEngine, [this] { return delegate->rtmModel(); }));
        // The desktop locked as the client locks it.
        kioskLock = &x11Lock.emplace();
        appActivator = &x11Activator;
    }
    void TearDown() override
    {
        WizardWayTest::TearDown();
        x11Lock.reset();
    }

    std::optional<platform::X11KioskLock> x11Lock;
    platform::WindowAppActivator x11Activator;

    // Through the wizard to the pledge, then its 下一步 with the screen watched until the exam window
    // has taken the wizard's place.
    void openTheExamWindow()
    {
        ASSERT_NO_FATAL_FAILURE(logIn());
        ASSERT_NO_FATAL_FAILURE(awaitWizardWindow());
        ASSERT_NO_FATAL_FAILURE(joinTheMockPaper());
        ASSERT_TRUE(waitUntil([&] { return wizard()->agreeVC() != nullptr; }, 20s)) << diagnostics();
        auto* pledge = wizard()->agreeVC();
        click(pledge->agreeCheckBtn());
        ASSERT_TRUE(pledge->nextBtn()->buttonEnabled());

        // The exam page's header: the top rows of the screen, which the wizard's window leaves free.
        const QRect screen = window->screen()->geometry();
        ASSERT_GT(window->frameGeometry().top(), 60) << "the wizard's window covers the header's place";
        // The window's X window as it is now (its widget keeps the first one it had).
        HandOverWatch watch(static_cast<xcb_window_t>(window->windowHandle()->winId()),
                            QRect(screen.left(), screen.top() + 8, screen.width(), 40));
        ExamSurfaceSpy spy(watch, window);
        click(pledge->nextBtn());
        // The web engine has started with the wizard; the window comes after its page is in.
        EXPECT_TRUE(waitUntil([&] { return watch.sawHandedOver(); }, 60s))
            << "the exam window never took the wizard's place on screen\n" << diagnostics();
        waitUntil([] { return false; }, 500ms);
        watch.stop();
        saveScreen(QStringLiteral("opening_handed_over"));
        EXPECT_GT(watch.readings(), 20);
        EXPECT_TRUE(watch.faults().isEmpty()) << watch.faults().join(QLatin1Char('\n')).toStdString();
        if (!watch.faults().isEmpty())
            watch.firstFault().save(screenshotPath(QStringLiteral("opening_first_fault")));
        ASSERT_NO_FATAL_FAILURE(expectOneHandOver(true));

        QString error;
        ExamWebViewFactory* module = ExamWebViewModule::factory(&error);
        ASSERT_NE(module, nullptr) << error.toStdString();
        EXPECT_FALSE(module->loadedOnMainThread()) << "the web engine's libraries held the main thread as they loaded";
    }

    // The side column's preview as the screen shows it: the camera's test pattern, and a picture
    // that changes; `area` picks where the change must be, in the preview's own coordinates.
    void expectLivePreview(const QString& name, const std::function<QRect(const QSize&)>& area)
    {
        auto* preview = examWindow.window()->window()->findChild<SurfaceVideoView*>(QStringLiteral("myVideoView"));
        ASSERT_NE(preview, nullptr) << "the exam page has no preview";
        ASSERT_TRUE(waitUntil([&] { return preview->isVisible(); }, 10s));
        const QRect onScreen(preview->mapToGlobal(QPoint(0, 0)), preview->size());
        XScreen screen;
        ASSERT_TRUE(screen.connected());
        QImage first;
        const bool bars = waitUntil([&] { return coloursOf(first = screen.read(onScreen)) > 4; }, 40s);
        first.save(screenshotPath(name + QStringLiteral("_first")));
        saveScreen(name);
        ASSERT_TRUE(bars) << "no camera picture on screen where the preview is: " << coloursOf(first)
                          << " colours (saved as " << screenshotPath(name).toStdString() << ")";
        const QRect part = area(onScreen.size());
        QImage later;
        EXPECT_TRUE(waitUntil([&] { return differ(first.copy(part), (later = screen.read(onScreen)).copy(part)); }, 10s))
            << "the preview's picture on screen does not change";
        later.save(screenshotPath(name + QStringLiteral("_later")));
    }
};

// The room publishes on the stand-in's media server, under openbox; the preview shows what it
// publishes, with the watermark, whose clock changes the picture's top left every second.
class RoomWizardWalk : public ExamOpeningWalk {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("VELMORA_MEDIA_NETNS") != QStringLiteral("1"))
            GTEST_SKIP() << "needs the private network namespace of scripts/in-media-netns (root)";
        mediaRoom = MediaRoom::Standin;
        ASSERT_TRUE(other.connected());
        // What a manager that went before left on the root window is not taken for this one.
        ASSERT_FALSE(managed()) << "a window manager runs already";
        ASSERT_NO_FATAL_FAILURE(startOpenbox());
        ExamOpeningWalk::SetUp();
    }
    void TearDown() override
    {
        ExamOpeningWalk::TearDown();
        openbox.terminate();
        if (!openbox.waitForFinished(5000)) {
            openbox.kill();
            openbox.waitForFinished(5000);
        }
    }

    void startOpenbox()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("wm-config")));
        env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("wm-home")));
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("wm-home"))));
        openbox.setProcessEnvironment(env);
        openbox.setProcessChannelMode(QProcess::ForwardedChannels);
        openbox.start(QStringLiteral("openbox"), {});
        ASSERT_TRUE(openbox.waitForStarted(5000)) << "openbox is not installed (scripts/install-deps)";
        ASSERT_TRUE(waitUntil([&] { return managed(); }, 20s)) << "openbox did not take the screen";
    }

    // Whether a window manager has said it runs.
    bool managed() const { return other.rootHas("_NET_SUPPORTING_WM_CHECK"); }

    XScreen other;
    QProcess openbox;
};

TEST_F(RoomWizardWalk, TheExamWindowOpensInOrderAndShowsThePublishedCamera)
{
    ASSERT_NO_FATAL_FAILURE(openTheExamWindow());
    expectLivePreview(QStringLiteral("opening_room_preview"),
                      [](const QSize& size) { return QRect(0, 0, size.width() / 2, size.height() / 2); });
}

// No media server answers; no window manager. The camera itself feeds the preview.
class OpeningWalk : public ExamOpeningWalk {
protected:
    void SetUp() override
    {
        mediaRoom = MediaRoom::Nowhere;
        ExamOpeningWalk::SetUp();
    }
};

TEST_F(OpeningWalk, TheExamWindowOpensInOrderAndShowsTheCameraWithoutAMediaServer)
{
    ASSERT_NO_FATAL_FAILURE(openTheExamWindow());
    expectLivePreview(QStringLiteral("opening_camera_preview"), [](const QSize& size) { return QRect(QPoint(0, 0), size); });
}

}  // namespace
}  // namespace velmora::e2e
