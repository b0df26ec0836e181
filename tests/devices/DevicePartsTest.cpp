#include "SignalRecord.h"
#include "common/WaitUntil.h"
#include "platform/devices/AudioLevel.h"
#include "platform/devices/LinuxDeviceManager.h"
#include "platform/devices/LinuxPermissionService.h"
#include "TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <sys/fsuid.h>
#include <unistd.h>

namespace velmora::platform {
namespace {

using test::SignalRecord;
using test::waitUntil;
using namespace std::chrono_literals;

TEST(AudioLevelTest, PeakDecibelsMapOntoZeroToHundred)
{
    struct Case {
        double decibels;
        int level;
    };
    // -inf, NaN and anything at or below -60 give 0, and 0 dB and above give 100. Between them the
    // cases fit a straight line from -60 to 0: -30 gives 50, and -6 gives 54/60 of 100, which is
    // 90.
    const Case cases[] = {{-INFINITY, 0}, {NAN, 0}, {-700.0, 0}, {-60.0, 0}, {-30.0, 50}, {-6.0, 90}, {0.0, 100}, {3.0, 100}};
    for (const Case& c : cases)
        EXPECT_EQ(levelFromDecibels(c.decibels), c.level) << c.decibels;
}

// The speaker test's sound is made by our own script; the committed file is what it makes.
TEST(SpeakerSoundTest, TheCommittedSoundIsWhatTheScriptMakes)
{
    QTemporaryDir dir;
    const QString made = dir.filePath(QStringLiteral("speaker-test.wav"));
    QProcess script;
    // The script writes into a temporary folder so the committed file is never touched. A failed
    // run fails with its standard error, after a wait of at most 60 seconds.
    script.start(QStringLiteral(VELMORA_SOURCE_DIR "/scripts/make-sounds"), {made});
    ASSERT_TRUE(script.waitForFinished(60000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    QFile fresh(made);
    // The committed sound is read from the Qt resources, which is the copy the program uses.
    QFile committed(QStringLiteral(":/sounds/speaker-test.wav"));
    ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
    ASSERT_TRUE(committed.open(QIODevice::ReadOnly));
    const QByteArray sound = committed.readAll();
    // A plain byte comparison, so the script must make the same bytes on every run.
    EXPECT_TRUE(sound == fresh.readAll()) << "run scripts/make-sounds and commit the sound";
    EXPECT_TRUE(sound.startsWith("RIFF"));
    // The file must be larger than 22050*2*2 = 88200 bytes.
    EXPECT_GT(sound.size(), 22050 * 2 * 2) << "a few seconds";
}

// Like /dev: everybody may look into the folder.
constexpr QFile::Permissions kFolderForAll = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                              | QFile::ExeOther;

// As root every file opens; the thread's file-system user and group are set to nobody for the check,
// which also drops root's right to override file modes.
class AsNobody {
public:
    // Members are set in declaration order, so the group is changed before the user, and the
    // destructor changes them back in the opposite order. Both calls return the previous id, which
    // is kept for that.
    AsNobody() : m_group(setfsgid(kNobody)), m_user(setfsuid(kNobody)) {}
    ~AsNobody()
    {
        setfsuid(m_user);
        setfsgid(m_group);
    }

private:
    static constexpr int kNobody = 65534;
    int m_group;
    int m_user;
};

TEST(LinuxPermissionServiceTest, MicrophoneIsAuthorisedCameraDeniedOnlyWhenAVideoDeviceRefusesUs)
{
    struct Case {
        const char* name;
        QList<QPair<const char*, QFile::Permissions>> files;
        PermissionStatus camera;
    };
    // Readable and writable by others, so nobody can open the file.
    const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther;
    // Only names of video devices matter: a refused audio0 still leaves the camera authorised, and
    // one refused video file out of two is enough for Denied. The microphone is authorised in
    // every case.
    const Case cases[] = {
        {"no video device", {}, PermissionStatus::Authorized},
        {"an openable video device", {{"video0", open}}, PermissionStatus::Authorized},
        {"a refused video device", {{"video0", QFile::ReadOwner}}, PermissionStatus::Denied},
        {"a refused device that is no camera", {{"audio0", QFile::ReadOwner}}, PermissionStatus::Authorized},
        {"one of two refused", {{"video0", open}, {"video1", QFile::ReadOwner}}, PermissionStatus::Denied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir devices;
        // The temporary folder is opened to others so that nobody can enter it and list it.
        ASSERT_TRUE(QFile::setPermissions(devices.path(), kFolderForAll));
        for (const auto& [name, permissions] : c.files) {
            QFile file(devices.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.close();
            // The permissions are lowered only after the file was created, since a file that only
            // its owner may read could not be opened for writing.
            ASSERT_TRUE(file.setPermissions(permissions));
        }
        const LinuxPermissionService service(devices.path());
        // The service is built as the running user and queried as nobody. nobody is destroyed
        // before the service and the folder, so the ids are back before the folder is removed.
        const AsNobody nobody;
        EXPECT_EQ(service.status(CaptureDevice::Microphone), PermissionStatus::Authorized);
        EXPECT_EQ(service.status(CaptureDevice::Camera), c.camera);
    }
}

TEST(LinuxPermissionServiceTest, ARequestIsAnsweredLaterWithTheStatus)
{
    QTemporaryDir devices;
    ASSERT_TRUE(QFile::setPermissions(devices.path(), kFolderForAll));
    QFile refused(devices.filePath(QStringLiteral("video0")));
    ASSERT_TRUE(refused.open(QIODevice::WriteOnly));
    refused.close();
    ASSERT_TRUE(refused.setPermissions(QFile::ReadOwner));
    LinuxPermissionService service(devices.path());
    SignalRecord<CaptureDevice, bool> answers(&service, &PermissionService::requestAnswered);
    {
        const AsNobody nobody;
        // A request does not answer at once: both answers come later, in request order. The camera
        // is refused because of video0, and the microphone is granted.
        service.request(CaptureDevice::Camera);
        service.request(CaptureDevice::Microphone);
        EXPECT_TRUE(answers.isEmpty());
        // The wait stays inside the nobody scope, so the answers are worked out as nobody.
        ASSERT_TRUE(waitUntil([&] { return answers.size() == 2; }));
    }
    EXPECT_EQ(std::get<0>(answers.calls.at(0)), CaptureDevice::Camera);
    EXPECT_FALSE(std::get<1>(answers.calls.at(0)));
    EXPECT_EQ(std::get<0>(answers.calls.at(1)), CaptureDevice::Microphone);
    EXPECT_TRUE(std::get<1>(answers.calls.at(1)));
}

// With no sound server at all there is no microphone: the demo hears its tone, the product nothing.
TEST(StandInDevicesTest, WithoutAMicrophoneOnlyTheDemoManagerHearsItsTone)
{
    QTemporaryDir nowhere;
    // The old value is kept, and the variable is pointed at a socket inside an empty temporary
    // folder so no sound server can be reached.
    const QByteArray previous = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", QStringLiteral("unix:%1").arg(nowhere.filePath(QStringLiteral("none"))).toUtf8());
    {
        LinuxDeviceManager demo(LinuxDeviceManager::Options{.standInDevices = true});
        SignalRecord<MediaDeviceType, QList<MediaDevice>> listed(&demo, &DeviceManager::devicesListed);
        QList<int> levels;
        QObject::connect(&demo, &DeviceManager::microphoneTestLevel, [&](int level) { levels.append(level); });
        demo.listDevices(MediaDeviceType::Microphone);
        demo.startMicrophoneTest(50, false);
        EXPECT_TRUE(waitUntil([&] { return levels.size() >= 3; }, 10s));
        ASSERT_FALSE(listed.isEmpty());
        EXPECT_EQ(std::get<1>(listed.calls.first()).size(), 1);
        EXPECT_GT(levels.isEmpty() ? 0 : levels.back(), 50);

        LinuxDeviceManager product;
        SignalRecord<MediaDeviceType, QList<MediaDevice>> productListed(&product, &DeviceManager::devicesListed);
        SignalRecord<int> productLevels(&product, &DeviceManager::microphoneTestLevel);
        // The manager with default options is started before it lists, and it must list no
        // microphone and send no level.
        product.startMicrophoneTest(50, false);
        product.listDevices(MediaDeviceType::Microphone);
        EXPECT_TRUE(waitUntil([&] { return !productListed.isEmpty(); }, 10s));
        // Pending events are processed once more, so a late level signal would still be counted
        // before the check.
        QCoreApplication::processEvents();
        EXPECT_TRUE(std::get<1>(productListed.calls.first()).isEmpty());
        EXPECT_TRUE(productLevels.isEmpty());
    }
    // isNull tells an unset variable from one set to an empty value; an unset one is removed again
    // rather than set to empty.
    if (previous.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", previous);
}

}  // namespace
}  // namespace velmora::platform
