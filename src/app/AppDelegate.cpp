/*
 * Implements the client's long-lived delegate. It builds the alert presenter, messaging session
 * and environment monitor around itself, then answers the launch, URL and termination calls that
 * the composition root forwards. applicationDidFinishLaunching starts logging, registers the
 * notification observers, starts the monitor and sends the version check, in that order. The
 * observers turn notifications into calls on the messaging session, storage uploads, alerts,
 * keep-in-front and token refresh. terminate() runs the termination work itself, emits terminated
 * and then calls the exit handler; applicationWillTerminate keeps a flag, so a second call from
 * the quit signal does nothing.
 */
#include "app/AppDelegate.h"

#include "app/AlertPresenter.h"
#include "app/VersionChecker.h"
#include "models/ExamBasePapersModel.h"
#include "models/RTMModel.h"
#include "BuildInfo.h"
#include "platform/kiosk/KioskLock.h"
#include "platform/relaunch/Relauncher.h"
#include "runtime/Console.h"
#include "runtime/JsonRead.h"
#include "support/logging/Log.h"
#include "support/logging/ZRLogManager.h"

#include <QCoreApplication>
#include <QWidget>

namespace velmora {

namespace {
// Set by the constructor and cleared by the destructor only while it still points at that
// delegate, so destroying an older delegate after a newer one was built leaves the newer one
// reachable.
AppDelegate* g_shared = nullptr;

// The exit waits this long at most for the log to be written; a second launch meanwhile would hand
// itself to a client that is on its way out.
constexpr std::chrono::seconds kLogWaitAtExit{2};

// Reads a userInfo number the way the senders write it: a number or numeric text, else 0.
qint64 numberOf(const QVariant& value)
{
    // json::integer gives an empty optional for anything it cannot read, and that becomes 0. An
    // alert with num 0 only closes, and a permission prompt with 0 asks for the microphone.
    return json::integer(QJsonValue::fromVariant(value)).value_or(0);
}
}  // namespace

// The hooks read window(), terminate() and m_monitor only when they are called. m_monitor is
// initialised after m_alerts in declaration order, so the presenter must not call monitorWalk
// while it is being constructed.
AppDelegate::AppDelegate(Platform platform, QObject* parent)
    : QObject(parent),
      m_platform(platform),
      m_keepInFront(platform.activator, this),
      m_tokenRefresher(this),
      m_alerts(new AlertPresenter(
          AlertPresenter::Hooks{[this] { return window(); }, [this] { terminate(); },
                                [this](qint64 num) { m_monitor->sheetConfirmed(num); }},
          platform.settingsPanes, this)),
      m_messaging(new MessagingSession(*this, this)),
      m_monitor(new EnvironmentMonitor(*this, this))
{
    g_shared = this;
}

AppDelegate::~AppDelegate()
{
    if (g_shared == this)
        g_shared = nullptr;
}

AppDelegate* AppDelegate::shared()
{
    return g_shared;
}

void AppDelegate::awakeFromNib()
{
    // ClientRoot::start calls this first, so kiosk presentation is in place before any launch step
    // or window.
    m_platform.kiosk.apply(platform::PresentationOptions{platform::PresentationOptions::kKiosk});
    Console::line(QStringLiteral("Set presentation options"));
}

void AppDelegate::applicationWillFinishLaunching()
{
    Console::line(QStringLiteral("=====applicationWillFinishLaunching"));
}

void AppDelegate::applicationDidFinishLaunching()
{
    // Both flags are reset at each launch; with m_toRelaunch false, a quit ends without starting a
    // new instance until a flow window sets it.
    m_isCosTokenRefresh = false;
    logging::ZRLogManager::start();
    logging::ZRLogManager& logs = logging::ZRLogManager::sharedInstance();
    logs.addOSLogger();
    logs.addFileLogger();
    logs.switchLogLevel(31);
    VLOG_INFO(QStringLiteral("当前活跃Log文件路径：currentFilePath=%1").arg(logs.currentFilePath()));
    m_toRelaunch = false;
    const QString buildVersion = QString::fromLatin1(build::kBuildVersion);
    VLOG_INFO(QStringLiteral("当前版本=%1").arg(buildVersion));
    // Observers are registered before the monitor starts and the version check is sent, so any
    // notification posted from those paths already finds its observer.
    addNoti();
    m_monitor->start();
    VersionChecker::check(buildVersion);
}

bool AppDelegate::applicationShouldTerminateAfterLastWindowClosed()
{
    VLOG_INFO(QStringLiteral("applicationShouldTerminateAfterLastWindowClosed"));
    // ClientRoot copies this answer into quitOnLastWindowClosed each time the last window closes,
    // so true lets that close quit the client.
    return true;
}

void AppDelegate::applicationWillTerminate()
{
    // This runs at most once: terminate() calls it, and the aboutToQuit connection made in
    // ClientRoot calls it again when the loop ends. The flag makes the second call a no-op, so a
    // new instance is launched only once.
    if (m_terminationRan)
        return;
    m_terminationRan = true;
    VLOG_INFO(QStringLiteral("=====applicationWillTerminate"));
    if (m_toRelaunch) {
        VLOG_INFO(QStringLiteral("=====重启应用 == %1").arg(QCoreApplication::applicationName()));
        m_platform.relauncher.launchNewInstance();
    }
    if (auto* logs = logging::ZRLogManager::running())
        logs->flush(kLogWaitAtExit);
}

void AppDelegate::terminate()
{
    // Guards against re-entry, for example a terminate() coming from a terminated() receiver or
    // from the exit handler.
    if (m_terminating)
        return;
    m_terminating = true;
    applicationWillTerminate();
    Q_EMIT terminated();
    // m_exit defaults to QCoreApplication::exit(0); an empty handler passed to setExitHandler
    // means the loop is not left here.
    if (m_exit)
        m_exit();
}

void AppDelegate::handleURL(const QUrl& url)
{
    m_urlScheme.handleURL(url);
}

void AppDelegate::openURLs(const QList<QUrl>& urls)
{
    m_urlScheme.handleURLs(urls);
}

void AppDelegate::handleGetURLEvent(const QString& text)
{
    m_urlScheme.handleURLText(text);
}

// Does what close_all_window does, and also drops any pending relaunch and restarts the monitor.
void AppDelegate::resetSystemArgs()
{
    m_toRelaunch = false;
    m_messaging->closeWebSocket();
    // Clearing the QPointer only forgets the window; the window itself is neither closed nor
    // deleted here.
    m_window = nullptr;
    m_keepInFront.stop();
    m_monitor->restart();
}

void AppDelegate::close_all_window()
{
    m_messaging->closeWebSocket();
    m_window = nullptr;
    m_keepInFront.stop();
}

void AppDelegate::showAlert(const QString& title, const QString& content, const QString& imageName, qint64 num)
{
    m_alerts->showAlert(title, content, imageName, num);
}

std::optional<QString> AppDelegate::joinedPaperType() const
{
    // Empty until the messaging session has a paper model, that is, before any paper has been
    // joined.
    if (const auto paper = paperModel())
        return paper->type;
    return std::nullopt;
}

QString AppDelegate::teamGroup() const
{
    const auto login = rtmModel();
    // An empty string while there is no login model.
    return login ? login->teamGroup : QString();
}

void AppDelegate::sendChannelMessage(const QString& frame)
{
    // With no open channel, the frame is dropped without any report.
    if (VZWebSocket* channel = webSocket())
        channel->sendMsg(frame);
}

void AppDelegate::observe(const char* name, NotificationCenter::Handler handler)
{
    // m_observers being non-empty is what makes a second addNoti return at once.
    m_observers.push_back(
        NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(name), std::move(handler), this));
}

void AppDelegate::addNoti()
{
    if (!m_observers.empty())
        return;
    observe("initRTMNoti", [this](const Notification& n) { m_messaging->initRTMNoti(n); });
    observe("sendMessageNoti", [this](const Notification& n) { m_messaging->sendMessageNoti(n); });
    observe("sendP2PMessageNoti", [this](const Notification& n) { m_messaging->sendP2PMessageNoti(n); });
    observe("close_all_window", [this](const Notification&) { close_all_window(); });
    observe("interview_start_active", [this](const Notification&) { setKeepLive(); });
    observe("interview_stop_free", [this](const Notification&) { stopKeepLive(); });
    // Registered with an empty handler, so this notification is received and ignored.
    observe("open_custom_server_page", [](const Notification&) {});
    observe("appdelegate_refreshToken", [this](const Notification&) { m_tokenRefresher.start(); });
    observe("appdelegate_refreshToken_stop", [this](const Notification&) { m_tokenRefresher.stop(); });
    observe("initCOS", [this](const Notification& n) {
        // A QVariant that holds anything but shared_ptr<CosModel> yields a null pointer, which
        // initCOS logs and ignores.
        m_cosUploads->initCOS(n.object.value<std::shared_ptr<CosModel>>());
    });
    observe("cos_uploadByFile", [this](const Notification& n) {
        m_cosUploads->uploadByFile(n.object.toByteArray(), n.userInfo);
    });
    observe("cos_requestCredentials", [this](const Notification&) { m_cosUploads->refetchCredentials(); });
    observe("appdelegate_alertString", [this](const Notification& n) {
        const QVariantMap& info = n.userInfo;
        // Missing keys become empty strings and num 0.
        showAlert(info.value("title").toString(), info.value("content").toString(),
                  info.value("imageName").toString(), numberOf(info.value("num")));
    });
    observe("appdelegate_alertString_auth",
            [this](const Notification& n) { m_alerts->showPermissionPrompt(numberOf(n.userInfo.value("num"))); });
    observe("appdelegate_edit_teamGroup", [this](const Notification& n) { m_messaging->appdelegate_edit_teamGroup(n); });
}

}  // namespace velmora
