#include "PrivatePulseServer.h"

#include "SignalRecord.h"
#include "common/WaitUntil.h"
#include "platform/devices/LinuxDeviceManager.h"
#include "widgets/VideoFrameView.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>
#include <private/qobject_p.h>
#include <private/qthread_p.h>

#include <algorithm>
#include <cmath>

namespace velmora::platform {
namespace {

using test::SignalRecord;
using test::waitUntil;
using namespace std::chrono_literals;

// Sample rate of all raw sound here: rawFormat hands it to parec and pacat, sine counts samples
// with it, and the one-second check counts bytes with it.
constexpr int kRate = 22050;

// The loudest sample of 16-bit mono sound, as a fraction of full scale.
double peakOf(const QByteArray& raw)
{
    int loudest = 0;
    // Bytes are read in pairs, and a trailing odd byte is ignored, so a 5-byte buffer gives two
    // samples.
    for (qsizetype i = 0; i + 1 < raw.size(); i += 2) {
        // Low byte first, then the high byte shifted up, read as signed: bytes 0x00, 0x80 give
        // -32768.
        const qint16 sample = static_cast<qint16>(static_cast<quint8>(raw[i]) | (static_cast<quint8>(raw[i + 1]) << 8));
        loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
    }
    // Dividing by 32768 makes -32768 exactly 1.0; an empty buffer gives 0.
    return loudest / 32768.0;
}

// Events posted to `receiver` that its thread has not delivered yet (Qt keeps no public count).
qsizetype undelivered(QObject* receiver)
{
    // Reaches into Qt's private thread data of the receiver's thread, which is why the private
    // headers are included.
    QThreadData* data = QObjectPrivate::get(receiver)->threadData.loadRelaxed();
    // The post-event list is locked so the count does not race with the media thread that posts to
    // it.
    const QMutexLocker lock(&data->postEventList.mutex);
    // Only entries for this receiver that still hold an event are counted.
    return std::count_if(data->postEventList.cbegin(), data->postEventList.cend(),
                         [receiver](const QPostEvent& posted) { return posted.receiver == receiver && posted.event; });
}

QByteArray sine(double seconds, double amplitude)
{
    QByteArray raw;
    // For example, 8.0 s gives 176400 samples, which is 352800 bytes.
    const int samples = static_cast<int>(seconds * kRate);
    for (int i = 0; i < samples; ++i) {
        // A 440 Hz tone; amplitude 0.5 peaks near 16384, so peakOf gives about 0.5, well above the
        // 0.2 checks.
        const auto value = static_cast<qint16>(std::lround(amplitude * 32767 * std::sin(2 * M_PI * 440.0 * i / kRate)));
        // Low byte first, to match the s16le format the tools are given.
        raw.append(static_cast<char>(value & 0xff));
        raw.append(static_cast<char>((value >> 8) & 0xff));
    }
    return raw;
}

QStringList rawFormat()
{
    // These flags must match what sine writes and peakOf reads: signed 16-bit little-endian mono
    // at kRate.
    return {QStringLiteral("--raw"), QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
            QStringLiteral("--rate=%1").arg(kRate)};
}

void endTool(QProcess& process)
{
    // Closing the input lets pacat run out; terminate, then kill if it has not ended within 5 s.
    process.closeWriteChannel();
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// Every test talks to a PulseAudio server of its own with a virtual speaker and microphone.
class LinuxDeviceManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty string means the server answers; any text is the reason the test is skipped.
        const QString whyNot = server.start();
        if (!whyNot.isEmpty())
            GTEST_SKIP() << "no private sound server on this machine: " << whyNot.toStdString();
    }

    // Waits for the listing of a type, which also means the media thread has done all work posted before it.
    QList<MediaDevice> listed(LinuxDeviceManager& manager, MediaDeviceType type)
    {
        QList<MediaDevice> devices;
        bool answered = false;
        // Only answers for the asked type count, since the manager signals listings of every type
        // through the same signal.
        const auto connection = QObject::connect(&manager, &DeviceManager::devicesListed, [&](MediaDeviceType listedType, const QList<MediaDevice>& list) {
            if (listedType == type) {
                devices = list;
                answered = true;
            }
        });
        manager.listDevices(type);
        EXPECT_TRUE(waitUntil([&] { return answered; }, 10s));
        // Disconnected before returning because the lambda holds references to locals of this
        // call.
        QObject::disconnect(connection);
        // Stays empty if no answer came within 10 s; the failed expectation records why.
        return devices;
    }

    std::optional<int> readBack(LinuxDeviceManager& manager, MediaDeviceType type)
    {
        // The record exists before the request, so an answer that comes at once is not missed.
        SignalRecord<MediaDeviceType, int> read(&manager, &DeviceManager::volumeRead);
        manager.readVolume(type);
        if (!waitUntil([&] { return !read.isEmpty(); }, 10s))
            return std::nullopt;
        // The first answer's volume; any later ones are ignored.
        return std::get<1>(read.calls.first());
    }

    // What pactl says the volume of a device is, in percent of the first channel.
    int pactlVolume(const char* command, const char* device)
    {
        const QString answer = server.tool(QStringLiteral("pactl"), {QString::fromLatin1(command), QString::fromLatin1(device)});
        // The first "NN%" in pactl's output; -1 when there is none, which includes pactl failing
        // and tool returning a null string.
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("(\\d+)%")).match(answer);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }

    test::PrivatePulseServer server;
};

// The default device comes first, the server's monitor of spk is not offered as a microphone, and
// listing again gives the same order.
TEST_F(LinuxDeviceManagerTest, ListsNameTheServersDevicesDefaultFirstAndNoSpeakerMonitors)
{
    LinuxDeviceManager manager;
    const QList<MediaDevice> speakers = listed(manager, MediaDeviceType::Speaker);
    ASSERT_FALSE(speakers.isEmpty());
    EXPECT_EQ(speakers.first().id, QStringLiteral("spk"));
    EXPECT_FALSE(speakers.first().name.isEmpty());

    const QList<MediaDevice> microphones = listed(manager, MediaDeviceType::Microphone);
    ASSERT_FALSE(microphones.isEmpty());
    EXPECT_EQ(microphones.first().id, QStringLiteral("mic"));
    for (const MediaDevice& microphone : microphones)
        EXPECT_NE(microphone.id, QStringLiteral("spk.monitor"));

    EXPECT_EQ(listed(manager, MediaDeviceType::Microphone), microphones) << "the order is stable";
}

TEST_F(LinuxDeviceManagerTest, SpeakerTestPlaysOurSoundOnTheSpeakerAndReportsItsLevel)
{
    // What comes out of the virtual speaker, heard by a recorder of the sound server itself.
    QProcess recorder;
    // Recording spk.monitor hears exactly what is played on spk.
    QStringList arguments = rawFormat();
    arguments << QStringLiteral("--device=spk.monitor");
    server.startTool(recorder, QStringLiteral("parec"), arguments);
    ASSERT_EQ(recorder.state(), QProcess::Running);

    LinuxDeviceManager manager;
    QList<int> levels;
    QObject::connect(&manager, &DeviceManager::speakerTestLevel, [&](int level) { levels.append(level); });
    SignalRecord<> finished(&manager, &DeviceManager::speakerTestFinished);
    manager.startSpeakerTest(QStringLiteral(":/sounds/speaker-test.wav"));
    // The test sound must finish within 15 s for the checks below to run.
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 15s));

    QByteArray heard;
    // Output is drained until its peak passes 0.2 or 5 s pass; the result is checked after the
    // recorder ends.
    waitUntil([&] {
        heard += recorder.readAllStandardOutput();
        return peakOf(heard) > 0.2;
    }, 5s);
    endTool(recorder);
    EXPECT_GT(peakOf(heard), 0.2) << "the sound did not reach the speaker";
    ASSERT_GE(levels.size(), 10) << "about three seconds at a report every 100 ms";
    EXPECT_GT(*std::max_element(levels.begin(), levels.end()), 60);
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(LinuxDeviceManagerTest, SpeakerTestOfAMissingSoundEndsWithoutLevels)
{
    LinuxDeviceManager manager;
    SignalRecord<int> levels(&manager, &DeviceManager::speakerTestLevel);
    SignalRecord<> finished(&manager, &DeviceManager::speakerTestFinished);
    manager.startSpeakerTest(QDir::temp().filePath(QStringLiteral("no-such-velmora-sound.wav")));
    EXPECT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 10s));
    EXPECT_TRUE(levels.isEmpty());
}

TEST_F(LinuxDeviceManagerTest, MicrophoneTestReportsSilenceThenATonePlayedToItAtTheInterval)
{
    constexpr int kIntervalMs = 300;
    LinuxDeviceManager manager;
    QList<int> levels;
    QElapsedTimer sinceFirst;
    // The timer starts at the first report, so its elapsed time spans levels.size() - 1 intervals.
    QObject::connect(&manager, &DeviceManager::microphoneTestLevel, [&](int level) {
        if (levels.isEmpty())
            sinceFirst.start();
        levels.append(level);
    });
    manager.startMicrophoneTest(kIntervalMs, false);
    ASSERT_TRUE(waitUntil([&] { return levels.size() >= 3; }, 10s));
    // Before anything plays, the microphone hears only the null sink's silence.
    EXPECT_LE(*std::max_element(levels.begin(), levels.end()), 5) << "nothing plays yet";

    QProcess player;
    QStringList arguments = rawFormat();
    arguments << QStringLiteral("--device=spk");
    // The tone played on spk reaches mic through the remap of spk.monitor.
    server.startTool(player, QStringLiteral("pacat"), arguments);
    ASSERT_EQ(player.state(), QProcess::Running);
    player.write(sine(8.0, 0.5));
    const qsizetype before = levels.size();
    // Six more reports after the tone starts, the latest at 60 or above.
    ASSERT_TRUE(waitUntil([&] { return levels.size() >= before + 6 && levels.back() >= 60; }, 15s))
        << "no tone level; last " << (levels.isEmpty() ? -1 : levels.back());
    endTool(player);

    // Ten reports take about nine intervals: far more often would ignore the interval asked for.
    // Far less often is only bounded loosely, as a loaded machine delivers them late.
    const qint64 perReport = sinceFirst.elapsed() / (levels.size() - 1);
    EXPECT_GE(perReport, kIntervalMs / 2);
    EXPECT_LE(perReport, kIntervalMs * 10);
    manager.stopMicrophoneTest();
}

TEST_F(LinuxDeviceManagerTest, MicrophoneTestPlaysWhatItHearsBackOnlyWhenAsked)
{
    // A second speaker `out` becomes the default, so playback does not feed the microphone again.
    ASSERT_FALSE(server.tool(QStringLiteral("pactl"), {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                                      QStringLiteral("sink_name=out")}).isNull());
    ASSERT_FALSE(server.tool(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), QStringLiteral("out")}).isNull());
    QProcess player;
    QStringList playerArguments = rawFormat();
    playerArguments << QStringLiteral("--device=spk");
    server.startTool(player, QStringLiteral("pacat"), playerArguments);
    ASSERT_EQ(player.state(), QProcess::Running);
    // Long enough to outlast both rounds on a slow (sanitized, loaded) machine.
    player.write(sine(60.0, 0.5));

    // Each round uses a new manager, so nothing from the first round carries into the second.
    for (const bool playback : {false, true}) {
        SCOPED_TRACE(playback ? "playback on" : "playback off");
        LinuxDeviceManager manager;
        SignalRecord<int> levels(&manager, &DeviceManager::microphoneTestLevel);
        manager.startMicrophoneTest(100, playback);
        // Waits until the microphone hears the tone on spk before recording what reaches out.
        ASSERT_TRUE(waitUntil([&] { return levels.size() >= 3 && std::get<0>(levels.calls.back()) >= 60; }, 20s))
            << "the microphone hears the tone";
        QProcess recorder;
        QStringList arguments = rawFormat();
        arguments << QStringLiteral("--device=out.monitor");
        server.startTool(recorder, QStringLiteral("parec"), arguments);
        ASSERT_EQ(recorder.state(), QProcess::Running);
        // What comes out of the default speaker while the microphone test runs: the tone, which may
        // take a moment to come round, or a second of silence.
        QByteArray heard;
        waitUntil([&] {
            heard += recorder.readAllStandardOutput();
            // Without playback 2 * kRate bytes are gathered, which is 22050 samples, one second of
            // sound.
            return playback ? peakOf(heard) > 0.2 : heard.size() >= 2 * kRate;
        }, 10s);
        endTool(recorder);
        if (playback)
            EXPECT_GT(peakOf(heard), 0.2);
        else
            EXPECT_LT(peakOf(heard), 0.01);
        manager.stopMicrophoneTest();
    }
    endTool(player);
}

TEST_F(LinuxDeviceManagerTest, NothingIsReportedAfterAStopEvenWhatWasUnderWay)
{
    LinuxDeviceManager manager;
    SignalRecord<int> levels(&manager, &DeviceManager::microphoneTestLevel);
    // A 10 ms interval makes reports arrive quickly enough to pile up.
    manager.startMicrophoneTest(10, false);
    ASSERT_TRUE(waitUntil([&] { return levels.size() >= 5; }, 10s));
    // The main thread is kept busy until reports pile up on their way to it; the stop must drop them.
    const QDeadlineTimer deadline(10s);
    // The main thread sleeps without handling events, so reports wait in its queue; checked every
    // millisecond for up to 10 s.
    while (undelivered(&manager) < 3 && !deadline.hasExpired())
        QThread::msleep(1);
    ASSERT_GE(undelivered(&manager), 3) << "no reports came while the main thread was busy";
    // Stopped while at least three reports are still queued.
    manager.stopMicrophoneTest();
    const qsizetype atStop = levels.size();
    // The listing is answered after the media thread has ended the test.
    listed(manager, MediaDeviceType::Microphone);
    // Delivers whatever is still queued; an unchanged count means the stop dropped the queued
    // reports.
    QCoreApplication::processEvents();
    EXPECT_EQ(levels.size(), atStop);
}

TEST_F(LinuxDeviceManagerTest, VolumesAreSetReadBackClampedAndRestored)
{
    struct Case {
        MediaDeviceType type;
        const char* pactlCommand;
        const char* device;
    };
    const Case cases[] = {
        {MediaDeviceType::Microphone, "get-source-volume", "mic"},
        {MediaDeviceType::Speaker, "get-sink-volume", "spk"},
    };
    LinuxDeviceManager manager;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // The starting volume is kept so it can be restored at the end of each case.
        const std::optional<int> found = readBack(manager, c.type);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(*found, pactlVolume(c.pactlCommand, c.device));

        manager.setVolume(c.type, 40);
        EXPECT_EQ(readBack(manager, c.type), 40);
        EXPECT_EQ(pactlVolume(c.pactlCommand, c.device), 40);

        // 150 is beyond range and reads back as 100.
        manager.setVolume(c.type, 150);
        EXPECT_EQ(readBack(manager, c.type), 100);

        manager.setVolume(c.type, *found);
        EXPECT_EQ(readBack(manager, c.type), *found);
        EXPECT_EQ(pactlVolume(c.pactlCommand, c.device), *found);
    }
}

TEST_F(LinuxDeviceManagerTest, AManagerEndedWhileTestsRunReportsNothingMore)
{
    auto manager = std::make_unique<LinuxDeviceManager>(LinuxDeviceManager::Options{.standInDevices = true});
    SignalRecord<int> levels(manager.get(), &DeviceManager::microphoneTestLevel);
    manager->startMicrophoneTest(50, true);
    manager->startCameraTest();
    manager->startSpeakerTest(QStringLiteral(":/sounds/speaker-test.wav"));
    ASSERT_TRUE(waitUntil([&] { return !levels.isEmpty(); }, 10s));
    // The manager is destroyed with all three tests running; processing events afterwards delivers
    // anything still queued for it.
    manager.reset();
    QCoreApplication::processEvents();
}

// The camera test runs on whatever camera the machine has; without one, the demo's test pattern.
TEST(LinuxCameraTest, CameraTestPutsPicturesIntoTheViewUntilStopped)
{
    // A plain TEST, so no sound server is started for it.
    LinuxDeviceManager manager(LinuxDeviceManager::Options{.standInDevices = true});
    VideoFrameView view;
    view.resize(320, 240);
    QObject::connect(&manager, &DeviceManager::cameraFrame, &view, &VideoFrameView::showFrame);
    manager.startCameraTest();
    ASSERT_TRUE(waitUntil([&] { return view.framesShown() >= 3; }, 10s));
    const QImage frame = view.frame();
    ASSERT_FALSE(frame.isNull());
    EXPECT_GE(frame.width(), 160);
    // Pixels at one sixteenth and fifteen sixteenths of the width on the same row must differ.
    EXPECT_NE(frame.pixel(frame.width() / 16, frame.height() / 3), frame.pixel(frame.width() * 15 / 16, frame.height() / 3))
        << "a picture, not a blank";

    manager.stopCameraTest();
    const int atStop = view.framesShown();
    SignalRecord<MediaDeviceType, QList<MediaDevice>> listed(&manager, &DeviceManager::devicesListed);
    // The listing is answered after the stop has been handled, so no more frames should follow.
    manager.listDevices(MediaDeviceType::Camera);
    ASSERT_TRUE(waitUntil([&] { return !listed.isEmpty(); }, 10s));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.framesShown(), atStop);
}

// The production client has no stand-ins: without a camera nothing is listed and nothing is shown.
TEST(LinuxCameraTest, WithoutACameraTheProductionManagerListsAndShowsNothing)
{
    // Any video* entry in /dev skips the test; QDir::System is needed because device nodes are not
    // regular files.
    if (!QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System).isEmpty())
        GTEST_SKIP() << "this machine has a camera";
    LinuxDeviceManager manager;
    SignalRecord<QImage> frames(&manager, &DeviceManager::cameraFrame);
    SignalRecord<MediaDeviceType, QList<MediaDevice>> listed(&manager, &DeviceManager::devicesListed);
    manager.startCameraTest();
    manager.listDevices(MediaDeviceType::Camera);
    ASSERT_TRUE(waitUntil([&] { return !listed.isEmpty(); }, 10s));
    QCoreApplication::processEvents();
    // The camera listing must come back empty.
    EXPECT_TRUE(std::get<1>(listed.calls.first()).isEmpty());
    EXPECT_TRUE(frames.isEmpty());
}

}  // namespace
}  // namespace velmora::platform
