#pragma once

#include "platform/singleinstance/RunningInstance.h"

#include <QMetaObject>
#include <QStringList>

#include <memory>

class QGuiApplication;

namespace velmora {

class AppDelegate;
class ExamFeatureFactory;
class ExamWindowLauncher;
class HandOverRelauncher;
class LoginWindowController;
class FirstCheckWindowController;
class PlatformBackends;

namespace platform {
class AppActivator;
class KioskLock;
class Relauncher;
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

    // Takes the termination requests before anything can wait: until start(), a request ends the
    // start-up with exit code 1.
    void takeTerminationRequests();
    // Hands the URLs to the user's running client; NoRunningClient means this launch is the client.
    platform::RunningInstance::HandOff handToRunningClient(const QStringList& urls);
    // Listens for later launches; only once the client can run, so they never hand themselves to a
    // client that is about to fail.
    void listen();
    // Both of the above: false when a running client took the URLs (this launch then ends).
    bool claimInstance(const QStringList& urls);
    // Kiosk lock, delegate, observers, termination requests and the login window, then the
    // launch sequence and the URLs of this launch; the login window is shown last.
    void start(const QStringList& urls);

    AppDelegate& delegate() { return *m_delegate; }
    LoginWindowController& login() { return *m_login; }
    // Where the device-check wizard hands the joined paper.
    ExamWindowLauncher& examWindows() { return *m_examWindows; }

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
    QMetaObject::Connection m_startUpTermination;
    std::unique_ptr<platform::UrlOpener> m_browser;
    // The exam window outlives the device-check window that hands over to it.
    std::unique_ptr<ExamFeatureFactory> m_examFeatures;
    std::unique_ptr<ExamWindowLauncher> m_examWindows;
    std::unique_ptr<FirstCheckWindowController> m_deviceCheck;
    std::unique_ptr<LoginWindowController> m_login;
};

}  // namespace velmora
