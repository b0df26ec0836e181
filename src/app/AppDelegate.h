#pragma once

#include "app/CosUploads.h"
#include "app/KeepInFront.h"
#include "app/TokenRefresher.h"
#include "app/UrlSchemeHandler.h"
#include "environment/EnvironmentMonitor.h"
#include "environment/MonitorHost.h"
#include "exam/ExamHost.h"
#include "login/FlowWindowHost.h"
#include "network/messaging/MessagingHost.h"
#include "network/messaging/MessagingSession.h"
#include "runtime/NotificationCenter.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace velmora {

class AlertPresenter;

namespace platform {
class AppActivator;
class KioskLock;
class Relauncher;
class SettingsPaneOpener;
}  // namespace platform

// The one long-lived object of the client: kiosk lock, launch sequence, the observers through which
// other components reach it, keep-in-front, token refresh, URL scheme, alerts and termination. It
// opens no window; each flow window registers itself with setWindow().
class AppDelegate final : public QObject, public MessagingHost, public MonitorHost, public FlowWindowHost,
                          public ExamHost {
    Q_OBJECT
public:
    // The platform services the delegate drives (not owned; they outlive the delegate).
    struct Platform {
        platform::KioskLock& kiosk;
        platform::AppActivator& activator;
        platform::Relauncher& relauncher;
        platform::SettingsPaneOpener& settingsPanes;
    };

    explicit AppDelegate(Platform platform, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The running delegate, or null.
    static AppDelegate* shared();

    // --- life cycle ---
    void awakeFromNib();
    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    bool applicationShouldTerminateAfterLastWindowClosed();
    void applicationWillTerminate();
    void handleURL(const QUrl& url);
    void openURLs(const QList<QUrl>& urls);
    // A link as the desktop passed it, before QUrl lower-cases its scheme and host.
    void handleGetURLEvent(const QString& text);
    // The one way out: runs termination and quits; windows cannot refuse it.
    void terminate() override;
    // What leaves the event loop at the end of terminate(); tests replace it.
    void setExitHandler(std::function<void()> handler) { m_exit = std::move(handler); }

    // --- shared state ---
    QWidget* window() const { return m_window; }
    void setWindow(QWidget* window) override { m_window = window; }
    bool toRelaunch() const { return m_toRelaunch; }
    void setToRelaunch(bool relaunch) override { m_toRelaunch = relaunch; }

    void setKeepLive() override { m_keepInFront.start(); }
    void stopKeepLive() override { m_keepInFront.stop(); }
    bool keepLiveRunning() const { return m_keepInFront.running(); }
    const TokenRefresher& tokenRefresher() const { return m_tokenRefresher; }
    void resetSystemArgs();
    void close_all_window();
    // Registers every observer of the delegate, once.
    void addNoti();

    // --- alerts ---
    void showAlert(const QString& title, const QString& content, const QString& imageName, qint64 num) override;
    AlertPresenter& alerts() { return *m_alerts; }

    // --- messaging channel (from the join on) ---
    MessagingSession& messaging() { return *m_messaging; }
    VZWebSocket* webSocket() const { return m_messaging->webSocket(); }
    std::shared_ptr<RTMModel> rtmModel() const { return m_messaging->rtmModel(); }
    std::shared_ptr<ExamBasePapersModel> paperModel() const { return m_messaging->paperModel(); }

    // --- environment monitor ---
    EnvironmentMonitor& monitor() { return *m_monitor; }
    std::optional<QString> joinedPaperType() const override;
    QString teamGroup() const override;
    void sendChannelMessage(const QString& frame) override;

    // --- object storage ---
    CosUploads& cosUploads() { return *m_cosUploads; }
    std::shared_ptr<CosModel> cosModel() const { return m_cosUploads->cosModel(); }

Q_SIGNALS:
    // Emitted once termination has run; the application leaves its event loop after it.
    void terminated();

private:
    void observe(const char* name, NotificationCenter::Handler handler);

    Platform m_platform;
    QPointer<QWidget> m_window;
    bool m_toRelaunch = false;
    bool m_isCosTokenRefresh = false;
    bool m_terminating = false;
    bool m_terminationRan = false;
    KeepInFront m_keepInFront;
    TokenRefresher m_tokenRefresher;
    UrlSchemeHandler m_urlScheme;
    AlertPresenter* m_alerts;
    // Shared: the storage client holds it weakly and must not sign through it once we are gone.
    const std::shared_ptr<CosUploads> m_cosUploads = std::make_shared<CosUploads>();
    MessagingSession* m_messaging;
    EnvironmentMonitor* m_monitor;
    std::vector<ObserverToken> m_observers;
    // exit() leaves the loop without asking windows to close, so no window can refuse it.
    std::function<void()> m_exit = [] { QCoreApplication::exit(0); };
};

}  // namespace velmora
