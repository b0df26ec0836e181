// The exam page as the client runs it, reached without the device-check wizard: signs in to the
// gateway of $VELMORA_CONFIG, joins the channel, opens the exam window on the given paper and waits
// for its countdown to end in the loaded exam page. Meanwhile it records how long the main thread
// stood still and when the header clock changed. Once the page is loaded it measures the CPU of
// every thread of this process, of the web engine's processes and of a bare gst-launch-1.0 pipeline
// of the room's shape, side by side over the same seconds, and prints them as lines the exam-bench
// script reads ("key value ...").
//   velmora-exam-bench --login NAME --code CODE --paper ID [--seconds 60] [--settle 8]
#include "ProcStat.h"

#include "app/AppDelegate.h"
#include "app/FakeProbesPlatform.h"
#include "app/Services.h"
#include "exam/ClientExamFeatures.h"
#include "exam/ExamWebView.h"
#include "exam/ExamWindowLauncher.h"
#include "exam/InterviewViewController.h"
#include "exam/SettingDjsViewController.h"
#include "models/CosModel.h"
#include "models/ExamBaseModel.h"
#include "models/TRTCModel.h"
#include "network/gateway/GatewayTypes.h"
#include "network/gateway/NetRequestClass.h"
#include "platform/activation/AppActivator.h"
#include "platform/kiosk/KioskLock.h"
#include "platform/relaunch/Relauncher.h"
#include "platform/rtc/RtcEngine.h"
#include "platform/settingspane/SettingsPaneOpener.h"
#include "runtime/DeploymentConfig.h"
#include "runtime/NotificationCenter.h"
#include "support/SystemCacheTools.h"
#include "util/UtilTools.h"
#include "widgets/UiTheme.h"
#include "widgets/SurfaceVideoView.h"
#include "widgets/toast/ToastOverlay.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace velmora {
namespace {

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Runs the event loop until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// One signed gateway call; the reply's data, empty when it failed. The callbacks own what they
// write, so an answer after the wait gave up lands nowhere it should not.
QJsonObject dataOf(const QString& path, std::optional<QJsonObject> body = {})
{
    const auto reply = std::make_shared<std::optional<QJsonObject>>();
    UtilTools::getTimestamp([path, body, reply](const QString& t) {
        const QString url = UtilTools::formatUrl(path, {{QStringLiteral("t"), t}, {QStringLiteral("clienttype"), QStringLiteral("mac")}});
        auto done = [reply](const QJsonValue& value) { *reply = value.toObject(); };
        auto fail = [reply](const NetError&) { *reply = QJsonObject(); };
        if (body)
            NetRequestClass::NetRequestPOST(url, *body, done, fail, fail);
        else
            NetRequestClass::NetRequestGET(url, {}, done, fail, fail);
    });
    waitFor([reply] { return reply->has_value(); }, 10000);
    return reply->value_or(QJsonObject()).value(QStringLiteral("data")).toObject();
}

// The main thread's pulse through the opening: a 10 ms timer, the header clock's text, the
// countdown page and the loaded page.
class OpeningWatch : public QObject {
public:
    explicit OpeningWatch(ExamWindowLauncher& launcher) : m_launcher(launcher)
    {
        m_pulse.setTimerType(Qt::PreciseTimer);
        connect(&m_pulse, &QTimer::timeout, this, [this] { tick(); });
        m_pulse.start(10);
    }

    bool loaded() const { return m_loadedAt > 0; }
    InterviewViewController* page() const
    {
        return m_launcher.window() ? m_launcher.window()->interviewVC() : nullptr;
    }

    void report() const
    {
        say(QStringLiteral("opening countdown_end_ms %1 loaded_ms %2 duration_ms %3 max_main_gap_ms %4 max_clock_gap_ms %5")
                .arg(m_countdownEndAt)
                .arg(m_loadedAt)
                .arg(m_loadedAt - m_countdownEndAt)
                .arg(m_maxGap)
                .arg(m_maxClockGap));
    }

private:
    void tick()
    {
        const qint64 t = now();
        InterviewViewController* view = page();
        const bool counting = view && view->findChild<SettingDjsViewController*>()
                              && view->findChild<SettingDjsViewController*>()->isVisible() && !view->webView();
        if (counting) {
            m_lastCounting = t;
        } else if (view && view->webView() && m_countdownEndAt == 0) {
            // The countdown ended between the last tick that saw it and this one.
            m_countdownEndAt = m_lastCounting > 0 ? m_lastCounting : t;
            m_lastClock = m_countdownEndAt;
        }
        const bool opening = m_countdownEndAt > 0 && m_loadedAt == 0;
        if (opening)
            m_maxGap = std::max(m_maxGap, t - m_last);
        if (view) {
            if (auto* clock = view->findChild<QLabel*>(QStringLiteral("splitTime")); clock && clock->text() != m_clockText) {
                m_clockText = clock->text();
                if (opening)
                    m_maxClockGap = std::max(m_maxClockGap, t - m_lastClock);
                m_lastClock = t;
            }
        }
        if (opening && view->webView() && !m_asking) {
            m_asking = true;
            view->webView()->evaluateJavaScript(QStringLiteral("document.readyState"),
                                                [self = QPointer(this)](const QVariant& state, const QString&) {
                                                    if (self)
                                                        self->pageState(state);
                                                });
        }
        m_last = t;
    }

    // The page's answer may come after this watch is gone: the callback checks first.
    void pageState(const QVariant& state)
    {
        m_asking = false;
        if (state.toString() == QStringLiteral("complete") && m_loadedAt == 0) {
            m_loadedAt = now();
            m_maxClockGap = std::max(m_maxClockGap, m_loadedAt - m_lastClock);
        }
    }

    ExamWindowLauncher& m_launcher;
    QTimer m_pulse;
    qint64 m_last = now();
    qint64 m_lastCounting = 0;
    qint64 m_countdownEndAt = 0;
    qint64 m_loadedAt = 0;
    qint64 m_maxGap = 0;
    QString m_clockText;
    qint64 m_lastClock = 0;
    qint64 m_maxClockGap = 0;
    bool m_asking = false;
};

// The room's publishing without the client: the same source, size, rate and encoders, a tee to an
// appsink as the client's frames for the captures.
const char* const kBarePipeline =
    "-q videotestsrc is-live=true ! videoconvert ! videoscale ! videorate "
    "! video/x-raw,format=BGRx,width=640,height=360,framerate=15/1 ! tee name=vt "
    "vt. ! queue leaky=downstream max-size-buffers=2 ! appsink sync=false max-buffers=1 drop=true "
    "vt. ! queue ! videoconvert ! vp8enc deadline=1 cpu-used=-6 threads=1 target-bitrate=600000 keyframe-max-dist=30 "
    "! rtpvp8pay pt=96 ! fakesink sync=false "
    "audiotestsrc is-live=true wave=sine volume=0.2 ! audioconvert ! audioresample ! opusenc ! rtpopuspay pt=111 "
    "! fakesink sync=false";

int run(QApplication& app, FakeProbesPlatform& platform)
{
    QCommandLineParser parser;
    const QCommandLineOption login(QStringLiteral("login"), QStringLiteral("Login name."), QStringLiteral("NAME"));
    const QCommandLineOption code(QStringLiteral("code"), QStringLiteral("Invitation code."), QStringLiteral("CODE"));
    const QCommandLineOption paper(QStringLiteral("paper"), QStringLiteral("Paper to open."), QStringLiteral("ID"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("Measured seconds."), QStringLiteral("N"), QStringLiteral("60"));
    const QCommandLineOption settle(QStringLiteral("settle"), QStringLiteral("Seconds after the load before measuring."), QStringLiteral("N"), QStringLiteral("8"));
    parser.addOptions({login, code, paper, seconds, settle});
    parser.process(app);

    QString error;
    const auto config = DeploymentConfig::load(DeploymentConfig::defaultPath(), &error);
    if (!config) {
        say(QStringLiteral("error deployment configuration: %1").arg(error));
        return 1;
    }
    DeploymentConfig::setCurrent(*config);
    ui::applyDefaultFont(app);
    ToastOverlay::install();

    const auto kiosk = platform.kioskLock();
    const auto activator = platform.appActivator();
    const auto relauncher = platform.relauncher();
    const auto settingsPanes = platform.settingsPaneOpener();
    AppDelegate delegate(AppDelegate::Platform{*kiosk, *activator, *relauncher, *settingsPanes});
    delegate.addNoti();

    // Where the wizard leaves the client: signed in, storage credentials given, on the channel.
    const QJsonObject profile = dataOf(QStringLiteral("examinee/web/examinee/login"),
                                       QJsonObject{{QStringLiteral("login_name"), parser.value(login)},
                                                   {QStringLiteral("invitation_code"), parser.value(code)}});
    if (profile.isEmpty() || !SystemCacheTools::saveUserDefaultInforByDic(profile)) {
        say(QStringLiteral("error sign-in failed"));
        return 1;
    }
    const auto exam = ExamBaseModel::modelWithDict(dataOf(QStringLiteral("examinee/web/examinee/examInfo")));
    std::shared_ptr<ExamBasePapersModel> chosen;
    for (const auto& candidate : exam->papersModel)
        if (candidate && candidate->paperId == parser.value(paper))
            chosen = candidate;
    if (!chosen) {
        say(QStringLiteral("error no paper %1").arg(parser.value(paper)));
        return 1;
    }
    NotificationCenter& centre = NotificationCenter::defaultCenter();
    centre.post(QStringLiteral("initCOS"), QVariant::fromValue(CosModel::modelWithDict(dataOf(QStringLiteral("examinee/api/cos/auth")))));
    centre.post(QStringLiteral("initRTMNoti"), QVariant::fromValue(chosen),
                dataOf(QStringLiteral("examinee/api/websocket/auth")).toVariantMap());

    ClientExamFeatures features([&platform] { return platform.rtcEngine(); }, [&delegate] { return delegate.rtmModel(); });
    ExamWindowLauncher launcher(features, &delegate);
    const qint64 opening = now();
    launcher.openExamWindow(exam, chosen, std::make_shared<TRTCModel>());
    // The window is made and shown within this call: the main thread's stop as it opens.
    say(QStringLiteral("window_open_ms %1 took_ms %2").arg(opening).arg(now() - opening));
    OpeningWatch watch(launcher);
    if (!waitFor([&] { return watch.loaded(); }, 10 * 60 * 1000)) {
        say(QStringLiteral("error the exam page did not load"));
        return 1;
    }
    watch.report();

    // The bare pipeline runs beside the client for the same seconds.
    QProcess bare;
    bare.start(QStringLiteral("gst-launch-1.0"), QProcess::splitCommand(QString::fromLatin1(kBarePipeline)));
    if (!bare.waitForStarted(5000))
        say(QStringLiteral("error gst-launch-1.0 did not start"));
    waitFor([] { return false; }, parser.value(settle).toInt() * 1000);

    SurfaceVideoView* preview = launcher.window()->window()->findChild<SurfaceVideoView*>(QStringLiteral("myVideoView"));
    const int previewBefore = preview ? preview->framesShown() : 0;
    const qint64 self = QCoreApplication::applicationPid();
    const ProcSample before = ProcSample::take(self, bare.processId());
    QElapsedTimer clock;
    clock.start();
    waitFor([] { return false; }, parser.value(seconds).toInt() * 1000);
    const ProcSample after = ProcSample::take(self, bare.processId());
    const double elapsed = clock.elapsed() / 1000.0;
    say(QStringLiteral("measured_s %1 preview_frames %2 preview_visible %3")
            .arg(elapsed, 0, 'f', 1)
            .arg((preview ? preview->framesShown() : 0) - previewBefore)
            .arg(preview && preview->isVisible() ? 1 : 0));
    for (const QString& line : ProcSample::usage(before, after, elapsed, self))
        say(line);
    bare.terminate();
    bare.waitForFinished(5000);
    return 0;
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmora"));
    QApplication::setOrganizationName(QStringLiteral("velmora"));
    velmora::FakeProbesPlatform platform;
    velmora::Services services(platform);
    const int code = velmora::run(app, platform);
    // The exam window's room and captures end before the services they use.
    std::_Exit(code);
}
