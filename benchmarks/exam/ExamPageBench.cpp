// The exam page as the client runs it, reached without the device-check wizard: signs in to the
// gateway of $VELMORA_CONFIG, joins the channel, shows a window standing for the wizard's last page
// (the exam window gets ready meanwhile, as with the wizard), then "clicks" 下一步: opens the exam
// window on the given paper and waits for the loaded exam page and a few seconds more. From the
// click on it records every stop of the main thread. Once the page is loaded it measures the CPU of
// every thread of this process, of the web engine's processes and of a bare gst-launch-1.0 pipeline
// of the room's shape, side by side over the same seconds, and prints them as lines the exam-bench
// script reads ("key value ...").
//   velmora-exam-bench --login NAME --code CODE --paper ID [--seconds 60] [--settle 8] [--reading 8] [--paint 4]
#include "ProcStat.h"

#include "app/AppDelegate.h"
#include "app/FakeProbesPlatform.h"
#include "app/Services.h"
#include "exam/ClientExamFeatures.h"
#include "exam/ExamWebView.h"
#include "exam/ExamWebViewModule.h"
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
#include <utility>
#include <vector>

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

// The main thread's pulse from the click on: a 10 ms timer whose late turns are the loop's stops,
// and the moments the opening passes (the exam window shown, the countdown's end, the page loaded).
// The screen itself is read by velmora-window-watch; the script puts the two side by side.
class OpeningWatch : public QObject {
public:
    OpeningWatch(ExamWindowLauncher& launcher, qint64 clickAt) : m_launcher(launcher), m_last(clickAt)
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

    // Every stop of the loop over 50 ms: when it ended and how long it was.
    void report() const
    {
        for (const auto& [end, length] : m_stops)
            say(QStringLiteral("stop %1 %2").arg(end).arg(length));
        say(QStringLiteral("opening window_made_ms %1 countdown_end_ms %2 loaded_ms %3")
                .arg(m_madeAt)
                .arg(m_countdownEndAt)
                .arg(m_loadedAt));
        if (InterviewViewController* view = page(); view && view->webView()) {
            QWidget* area = view->webView()->widget();
            const QRect onScreen(area->mapToGlobal(QPoint(0, 0)), area->size());
            say(QStringLiteral("page_rect %1 %2 %3 %4").arg(onScreen.x()).arg(onScreen.y()).arg(onScreen.width()).arg(onScreen.height()));
        }
    }

private:
    void tick()
    {
        const qint64 t = now();
        if (t - m_last > 50)
            m_stops.emplace_back(t, t - m_last);
        m_last = t;
        if (m_launcher.window() && m_madeAt == 0)
            m_madeAt = t;
        InterviewViewController* view = page();
        const bool counting = view && view->findChild<SettingDjsViewController*>()
                              && view->findChild<SettingDjsViewController*>()->isVisible() && !view->webView();
        if (counting)
            m_lastCounting = t;
        else if (view && view->webView() && m_countdownEndAt == 0)
            m_countdownEndAt = m_lastCounting > 0 ? m_lastCounting : t;
        if (m_countdownEndAt > 0 && m_loadedAt == 0 && !m_asking) {
            m_asking = true;
            view->webView()->evaluateJavaScript(QStringLiteral("document.readyState"),
                                                [self = QPointer(this)](const QVariant& state, const QString&) {
                                                    if (self)
                                                        self->pageState(state);
                                                });
        }
    }

    // The page's answer may come after this watch is gone: the callback checks first.
    void pageState(const QVariant& state)
    {
        m_asking = false;
        if (state.toString() == QStringLiteral("complete") && m_loadedAt == 0)
            m_loadedAt = now();
    }

    ExamWindowLauncher& m_launcher;
    QTimer m_pulse;
    qint64 m_last;
    qint64 m_madeAt = 0;
    qint64 m_lastCounting = 0;
    qint64 m_countdownEndAt = 0;
    qint64 m_loadedAt = 0;
    std::vector<std::pair<qint64, qint64>> m_stops;
    bool m_asking = false;
};

// Stands for the device-check window at its last page: what is on screen until the exam window is.
class WizardStandIn : public QWidget {
public:
    WizardStandIn()
    {
        setWindowTitle(QStringLiteral("设备检测"));
        setFixedSize(760, 600);
        setStyleSheet(QStringLiteral("background: white; color: #1d2129; font-size: 16px;"));
        auto* text = new QLabel(QStringLiteral("考试承诺书\n\n我承诺诚信考试。\n\n[下一步]"), this);
        text->setAlignment(Qt::AlignCenter);
        text->setGeometry(rect());
    }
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
    const QCommandLineOption reading(QStringLiteral("reading"), QStringLiteral("Seconds in the wizard before the click."), QStringLiteral("N"), QStringLiteral("8"));
    const QCommandLineOption paint(QStringLiteral("paint"), QStringLiteral("Seconds after the load for the page to reach the screen."), QStringLiteral("N"), QStringLiteral("4"));
    parser.addOptions({login, code, paper, seconds, settle, reading, paint});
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
    // The wizard's window on screen, the exam window got ready as the wizard does while the
    // examinee goes through it; then the click on 下一步.
    WizardStandIn wizard;
    wizard.show();
    launcher.prepareExamWindow();
    say(QStringLiteral("wizard_shown_ms %1").arg(now()));
    waitFor([] { return false; }, parser.value(reading).toInt() * 1000);
    const qint64 click = now();
    say(QStringLiteral("click_ms %1").arg(click));
    OpeningWatch watch(launcher, click);
    launcher.openExamWindow(exam, chosen, std::make_shared<TRTCModel>(), [&wizard] {
        say(QStringLiteral("wizard_gone_ms %1").arg(now()));
        wizard.hide();
    });
    if (!waitFor([&] { return watch.loaded(); }, 10 * 60 * 1000)) {
        say(QStringLiteral("error the exam page did not load"));
        return 1;
    }
    // The page paints after it has loaded: the stops go on being counted until the screen settles.
    waitFor([] { return false; }, parser.value(paint).toInt() * 1000);
    watch.report();
    say(QStringLiteral("settled_ms %1").arg(now()));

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
    velmora::ExamWebViewModule::prepareProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmora"));
    QApplication::setOrganizationName(QStringLiteral("velmora"));
    velmora::FakeProbesPlatform platform;
    velmora::Services services(platform);
    const int code = velmora::run(app, platform);
    // The exam window's room and captures end before the services they use.
    std::_Exit(code);
}
