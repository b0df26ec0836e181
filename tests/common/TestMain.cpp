#include "app/LinuxPlatform.h"
#include "app/Services.h"
#include "runtime/DeploymentConfig.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// After every test the services are made afresh on the Linux backends (stand-ins taken out,
// clock unsynchronised, no observers) and the deployment configuration is empty again, so no test
// restores them by hand.
class RestoreServices final : public ::testing::EmptyTestEventListener {
public:
    explicit RestoreServices(velmora::Services& services) : m_services(services) {}
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        m_services.restoreDefaults();
        velmora::DeploymentConfig::setCurrent({});
    }

private:
    velmora::Services& m_services;
};

}  // namespace

// Every test binary runs inside one offscreen application so Qt objects, timers and sockets work.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    velmora::LinuxPlatform platform;
    velmora::Services services(platform);
    // gtest owns its listeners; this one ends with the test program.
    ::testing::UnitTest::GetInstance()->listeners().Append(new RestoreServices(services));
    return RUN_ALL_TESTS();
}
