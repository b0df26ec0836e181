#pragma once

#include <QStringList>

#include <memory>

class QGuiApplication;

namespace velmora {

class AppDelegate;
class HandOverRelauncher;
class LoginWindowController;
class PendingDeviceCheck;
class PlatformBackends;

namespace platform {
class AppActivator;
class KioskLock;
class Relauncher;
class RunningInstance;
class SettingsPaneOpener;
class TerminationRequests;
class UrlOpener;
}  // namespace platform

// The composition root: builds the client from its platform backends and wires it together, in
// launch order. Everything it builds lives as long as it does and goes in the reverse order.
class ClientRoot {
public:
    // The backends and the application outlive the root.
    ClientRoot(QGuiApplication& app, PlatformBackends& backends);
    ~ClientRoot();
    ClientRoot(const ClientRoot&) = delete;
    ClientRoot& operator=(const ClientRoot&) = delete;

    // Becomes the user's one running client; false when a running client took the URLs instead
    // (this launch then ends).
    bool claimInstance(const QStringList& urls);
    // Kiosk lock, delegate, observers, termination requests and the login window, then the
    // launch sequence and the URLs of this launch; the login window is shown last.
    void start(const QStringList& urls);

    AppDelegate& delegate() { return *m_delegate; }
    LoginWindowController& login() { return *m_login; }

private:
    QGuiApplication& m_app;
    PlatformBackends& m_backends;
    std::unique_ptr<platform::RunningInstance> m_instance;
    std::unique_ptr<platform::KioskLock> m_kiosk;
    std::unique_ptr<platform::AppActivator> m_activator;
    std::unique_ptr<platform::Relauncher> m_processRelauncher;
    std::unique_ptr<HandOverRelauncher> m_relauncher;
    std::unique_ptr<platform::SettingsPaneOpener> m_settingsPanes;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<platform::TerminationRequests> m_termination;
    std::unique_ptr<platform::UrlOpener> m_browser;
    std::unique_ptr<PendingDeviceCheck> m_deviceCheck;
    std::unique_ptr<LoginWindowController> m_login;
};

}  // namespace velmora
