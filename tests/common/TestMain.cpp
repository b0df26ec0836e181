#include "app/LinuxPlatform.h"
#include "app/Services.h"
#include "exam/ExamWebViewModule.h"
#include "platform/kiosk/X11KioskLock.h"
#include "support/SystemCacheTools.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every test starts on a session store of its own, never the user's. After every test the services
// are made afresh on the Linux backends (stand-ins taken out, clock unsynchronised, no observers,
// empty deployment configuration, logging not started), so no test restores them by hand.
class RestoreServices final : public ::testing::EmptyTestEventListener {
public:
    RestoreServices(velmora::Services& services, const QTemporaryDir& stores) : m_services(services), m_stores(stores)
    {
    }
    void OnTestStart(const ::testing::TestInfo&) override
    {
        velmora::SystemCacheTools::setStorePath(m_stores.filePath(QStringLiteral("session-%1.ini").arg(++m_tests)));
    }
    void OnTestEnd(const ::testing::TestInfo&) override { m_services.restoreDefaults(); }

private:
    velmora::Services& m_services;
    const QTemporaryDir& m_stores;
    int m_tests = 0;
};

}  // namespace

// Every test binary runs inside one offscreen application so Qt objects, timers and sockets work.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    velmora::ExamWebViewModule::prepareProcess();
    velmora::platform::X11KioskLock::prepareProcess();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    velmora::LinuxPlatform platform;
    velmora::Services services(platform);
    const QTemporaryDir stores;
    // gtest owns its listeners; this one ends with the test program.
    ::testing::UnitTest::GetInstance()->listeners().Append(new RestoreServices(services, stores));
    return RUN_ALL_TESTS();
}
