#include "PrivatePulseServer.h"
#include "ProcessCounts.h"

#include "common/WaitUntil.h"
#include "devicepages/DevicePagesTestSupport.h"
#include "login/FirstCheckMicViewController.h"
#include "login/FirstCheckVedioViewController.h"
#include "login/FirstCheckViewController.h"
#include "platform/devices/LinuxDeviceManager.h"
#include "widgets/VideoFrameView.h"

#include <QComboBox>
#include <QFileInfo>
#include <QProcess>
#include <QProgressBar>
#include <QSlider>

#include <cstdlib>
#include <memory>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

// The loudest sample of 16-bit mono sound, as a fraction of full scale.
double peakOf(const QByteArray& raw)
{
    int loudest = 0;
    // Bytes are read in little-endian pairs; a trailing odd byte is ignored.
    for (qsizetype i = 0; i + 1 < raw.size(); i += 2) {
        const auto sample = static_cast<qint16>(static_cast<quint8>(raw[i]) | (static_cast<quint8>(raw[i + 1]) << 8));
        loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
    }
    // Dividing by 32768 makes -32768 exactly 1.0; an empty buffer gives 0.
    return loudest / 32768.0;
}

// The highest value a level bar showed from now on.
class HighestLevel {
public:
    explicit HighestLevel(QProgressBar* bar)
    {
        // m_receiver is the connection's context, so the connection ends when this object is
        // destroyed and the lambda never uses a dead this.
        QObject::connect(bar, &QProgressBar::valueChanged, &m_receiver,
                         [this](int value) { m_highest = std::max(m_highest, value); });
    }
    int highest() const { return m_highest; }

private:
    QObject m_receiver;
    // Stays -1 until the bar changes after construction.
    int m_highest = -1;
};

// The pages as the demo runs them: the real device manager with its stand-in devices, talking to a
// sound server of the test's own; the rest (gateway, permissions, clock) as in the page tests.
class PagesOnDemoDevices : public DevicePagesFixture {
protected:
    void SetUp() override
    {
        const QString whyNot = server.start();
        if (!whyNot.isEmpty())
            GTEST_SKIP() << "no private sound server on this machine: " << whyNot.toStdString();
        // The fixture's own setup runs only after the server is up, so a skipped test sets up
        // nothing else.
        DevicePagesFixture::SetUp();
        demoDevices = std::make_unique<platform::LinuxDeviceManager>(
            platform::LinuxDeviceManager::Options{.standInDevices = true});
        // The pages find the manager through the shared instance, which points at demoDevices.
        platform::DeviceManager::setShared(demoDevices.get());
    }

    // Changes the sound server's setup; false when pactl failed.
    bool pactl(const QStringList& arguments) const { return !server.tool(QStringLiteral("pactl"), arguments).isNull(); }

    PrivatePulseServer server;
    std::unique_ptr<platform::LinuxDeviceManager> demoDevices;
};

TEST_F(PagesOnDemoDevices, CameraPageShowsTheTestPatternCamera)
{
    auto page = std::make_unique<FirstCheckVedioViewController>();
    page->setDelegate(&wizard);
    page->show();
    VideoFrameView* view = page->vedioShowView();
    ASSERT_TRUE(waitUntil([&] { return view->framesShown() >= 3 && !page->dataArray().isEmpty(); }, 15s))
        << "frames shown " << view->framesShown();
    if (!QFileInfo::exists(QStringLiteral("/dev/video0"))) {
        EXPECT_EQ(page->dataArray(), QStringList{QStringLiteral("Test pattern camera")});
    }
    EXPECT_EQ(page->vedioDeviceInputBtn()->count(), page->dataArray().size());
    EXPECT_EQ(view->frame().size(), QSize(640, 360));
    EXPECT_GT(view->frame().pixelColor(10, 10).value(), 100) << "the pattern's bars are bright on the left";
    EXPECT_TRUE(page->okButton()->buttonEnabled());

    click(page->okButton());
    EXPECT_EQ(wizard.cameraOks, 1);
}

// Each visit of the camera page runs a camera pipeline; leaving the page must free all of it, or
// the camera stays taken and every visit grows the client.
TEST_F(PagesOnDemoDevices, LeavingTheCameraPageFreesItsCamera)
{
    // The page is destroyed when the lambda returns, which is the leaving of the page that must
    // free the camera.
    const auto visit = [&] {
        auto page = std::make_unique<FirstCheckVedioViewController>();
        page->setDelegate(&wizard);
        page->show();
        const bool shown = waitUntil([&] { return page->vedioShowView()->framesShown() >= 2; }, 15s);
        click(page->okButton());
        return shown;
    };
    // The first visit is left out of the count, as it also sets up what the process keeps.
    ASSERT_TRUE(visit());  // what is set up once per process
    const ProcessCounts before = ProcessCounts::now();
    constexpr int kVisits = 10;
    for (int i = 0; i < kVisits; ++i)
        ASSERT_TRUE(visit()) << "visit " << i;
    // Allows up to kVisits / 4, here 2, extra threads or descriptors.
    const bool freed = waitUntil([&] { return ProcessCounts::now().noMoreThan(before, kVisits / 4); }, 10s);
    const ProcessCounts after = ProcessCounts::now();
    EXPECT_TRUE(freed) << "threads " << before.threads << " -> " << after.threads << ", descriptors "
                       << before.descriptors << " -> " << after.descriptors;
}

TEST_F(PagesOnDemoDevices, MicrophonePageHearsTheToneMicrophoneAndOpensOk)
{
    // Without a microphone on the server the demo's stand-in tone is what the page hears.
    ASSERT_TRUE(pactl({QStringLiteral("unload-module"), QStringLiteral("module-remap-source")}));
    auto page = std::make_unique<FirstCheckMicViewController>();
    page->setDelegate(&wizard);
    HighestLevel shownLevel(page->level());
    page->show();
    ASSERT_TRUE(waitUntil([&] { return !page->dataArray().isEmpty(); }, 10s));
    EXPECT_EQ(page->dataArray(), QStringList{QStringLiteral("Tone microphone")});
    EXPECT_FALSE(page->okButton()->buttonEnabled());

    // What the wizard does once the page shows.
    platform::DeviceManager& devicesOfTheApp = platform::DeviceManager::shared();
    int levels = 0;
    // The page is the context, so the connection ends when the page is destroyed.
    QObject::connect(&devicesOfTheApp, &platform::DeviceManager::microphoneTestLevel, page.get(), [&](int level) {
        ++levels;
        page->sdSetVloumn(level);
    });
    devicesOfTheApp.startMicrophoneTest(100, false);
    ASSERT_TRUE(waitUntil([&] { return levels >= 5; }, 10s)) << "levels " << levels;
    EXPECT_GT(shownLevel.highest(), 30) << "the tone is loud";
    EXPECT_TRUE(page->okButton()->buttonEnabled());
    EXPECT_EQ(wizard.events, QList<EventCall>({{"enable_microphone", "14", "麦克风-检测成功(软件检测)"}}));

    click(page->okButton());
    EXPECT_EQ(wizard.micOks, 1);
    devicesOfTheApp.stopMicrophoneTest();
}

TEST_F(PagesOnDemoDevices, SpeakerPagePlaysOurSoundOnTheSpeakerAndShowsItsLevels)
{
    QProcess recorder;
    server.startTool(recorder, QStringLiteral("parec"),
                     {QStringLiteral("--raw"), QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                      QStringLiteral("--rate=22050"), QStringLiteral("--device=spk.monitor")});
    ASSERT_EQ(recorder.state(), QProcess::Running);
    // Set to 70% so the slider check below has a known value.
    ASSERT_TRUE(pactl({QStringLiteral("set-sink-volume"), QStringLiteral("spk"), QStringLiteral("70%")}));

    auto page = std::make_unique<FirstCheckViewController>();
    page->setDelegate(&wizard);
    HighestLevel shownLevel(page->level());
    page->show();
    QByteArray heard;
    const bool played = waitUntil([&] {
        heard += recorder.readAllStandardOutput();
        // Both the recorder must hear the sound and the page's bar must pass 30.
        return peakOf(heard) > 0.05 && shownLevel.highest() > 30;
    }, 15s);
    recorder.terminate();
    recorder.waitForFinished(5000);
    ASSERT_TRUE(played) << "peak heard " << peakOf(heard) << ", highest level shown " << shownLevel.highest();
    EXPECT_FALSE(page->dataArray().isEmpty()) << "the server's speaker is listed";
    EXPECT_EQ(page->settingVolumn()->value(), 70) << "the slider shows the speaker's volume";
    EXPECT_TRUE(page->okButton()->buttonEnabled());
    EXPECT_EQ(wizard.events, QList<EventCall>({{"onsound", "12", "扬声器-检测成功(软件检测)"}}));
}

}  // namespace
