/*
 * Builds the client from its platform backends in launch order. Before start(), it takes the
 * termination requests and checks for a running client; start() then creates the platform services
 * and the delegate, connects the signals, builds the windows and runs the launch sequence. Until
 * start() replaces it, a termination request exits the loop with code 1; afterwards it calls
 * delegate.terminate(). handToRunningClient must run before listen(), because listen() uses
 * m_instance and only handToRunningClient creates it.
 */
#include "app/ClientRoot.h"

#include "app/AppDelegate.h"
#include "app/HandOverRelauncher.h"
#include "app/PlatformBackends.h"
#include "exam/ExamWindowLauncher.h"
#include "exam/ClientExamFeatures.h"
#include "platform/rtc/RtcEngine.h"
#include "login/LoginWindowController.h"
#include "login/FirstCheckWindowController.h"
#include "platform/activation/AppActivator.h"
#include "platform/browser/UrlOpener.h"
#include "platform/kiosk/KioskLock.h"
#include "platform/relaunch/Relauncher.h"
#include "platform/settingspane/SettingsPaneOpener.h"
#include "platform/singleinstance/RunningInstance.h"
#include "platform/termination/TerminationRequests.h"
#include "runtime/Console.h"
#include "support/logging/Log.h"

#include <QGuiApplication>
#include <QScreen>

namespace velmora {

ClientRoot::ClientRoot(QGuiApplication& app, PlatformBackends& backends) : m_app(app), m_backends(backends) {}

ClientRoot::~ClientRoot() = default;

void ClientRoot::takeTerminationRequests()
{
    // runClient and start() both call this; the early return keeps the start-up connection as the
    // one that start() disconnects.
    if (m_termination)
        return;
    m_termination = m_backends.terminationRequests();
    // The application object is the context, so this route needs no delegate and works even if
    // start-up stops before start().
    m_startUpTermination = QObject::connect(m_termination.get(), &platform::TerminationRequests::terminationRequested,
                                            &m_app, [] { QCoreApplication::exit(1); });
}

platform::RunningInstance::HandOff ClientRoot::handToRunningClient(const QStringList& urls)
{
    m_instance = m_backends.runningInstance();
    return m_instance->sendToRunning(urls);
}

void ClientRoot::listen()
{
    // A failed listen is logged but not fatal: this launch still runs, and later launches cannot
    // hand their URLs to it.
    if (!m_instance->listen())
        Console::line(QStringLiteral("another client may be starting; URLs from later launches are not received"));
}

bool ClientRoot::claimInstance(const QStringList& urls)
{
    // Every answer except NoRunningClient, Refused and Unanswered included, counts as not claimed,
    // and nothing listens.
    if (handToRunningClient(urls) != platform::RunningInstance::HandOff::NoRunningClient)
        return false;
    listen();
    return true;
}

void ClientRoot::start(const QStringList& urls)
{
    m_kiosk = m_backends.kioskLock();
    m_activator = m_backends.appActivator();
    m_processRelauncher = m_backends.relauncher();
    m_relauncher = std::make_unique<HandOverRelauncher>(*m_instance, *m_processRelauncher);
    m_settingsPanes = m_backends.settingsPaneOpener();
    // The references in Platform point into members declared before m_delegate, so those services
    // are destroyed after the delegate.
    m_delegate = std::make_unique<AppDelegate>(AppDelegate::Platform{*m_kiosk, *m_activator, *m_relauncher, *m_settingsPanes});
    AppDelegate& delegate = *m_delegate;

    delegate.awakeFromNib();
    delegate.applicationWillFinishLaunching();
    QObject::connect(m_instance.get(), &platform::RunningInstance::urlsReceived, &delegate,
                     [&delegate](const QStringList& texts) {
                         for (const QString& text : texts)
                             delegate.handleGetURLEvent(text);
                     });
    takeTerminationRequests();
    // The start-up route is removed before the delegate's is added, so a request now runs
    // terminate() and never a bare exit(1).
    QObject::disconnect(m_startUpTermination);
    QObject::connect(m_termination.get(), &platform::TerminationRequests::terminationRequested, &delegate,
                     [&delegate](int) { delegate.terminate(); });
    // This also catches quits that do not pass through terminate(), such as the last window
    // closing; after terminate(), the delegate's flag makes this call do nothing.
    QObject::connect(&m_app, &QCoreApplication::aboutToQuit, &delegate, [&delegate] { delegate.applicationWillTerminate(); });
    auto screensChanged = [] { VLOG_INFO(QStringLiteral("=====applicationDidChangeScreenParameters")); };
    QObject::connect(&m_app, &QGuiApplication::screenAdded, &delegate, screensChanged);
    QObject::connect(&m_app, &QGuiApplication::screenRemoved, &delegate, screensChanged);
    // The delegate is asked when the last window has closed (logging runs by then); Qt reads its
    // answer after this signal.
    QGuiApplication::setQuitOnLastWindowClosed(true);
    QObject::connect(&m_app, &QGuiApplication::lastWindowClosed, &delegate, [&delegate] {
        QGuiApplication::setQuitOnLastWindowClosed(delegate.applicationShouldTerminateAfterLastWindowClosed());
    });
    // The login window observes the version reply, so it exists before the launch sequence asks.
    m_browser = m_backends.urlOpener();
    // The RTC engine and the login model are looked up only when these lambdas are called, not
    // while the root is being built.
    m_examFeatures = std::make_unique<ClientExamFeatures>([this] { return m_backends.rtcEngine(); },
                                                          [&delegate] { return delegate.rtmModel(); });
    m_examWindows = std::make_unique<ExamWindowLauncher>(*m_examFeatures, &delegate);
    // Each controller takes the one built before it by reference; in reverse declaration order the
    // login controller is destroyed first and the exam features last.
    m_deviceCheck = std::make_unique<FirstCheckWindowController>(*m_examWindows);
    m_deviceCheck->setHost(&delegate);
    m_login = std::make_unique<LoginWindowController>(*m_deviceCheck, *m_browser);
    m_login->setHost(&delegate);
    m_login->window();
    delegate.applicationDidFinishLaunching();
    // This launch's own URLs take the same path as forwarded ones, after
    // applicationDidFinishLaunching, so logging and the observers are already running.
    for (const QString& url : urls)
        delegate.handleGetURLEvent(url);
    m_login->showWindow();
}

}  // namespace velmora
