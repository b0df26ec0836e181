/*
 * Implements the device manager by posting each request to a media thread that owns a MediaWork,
 * and carrying results back to the main thread through queued calls. Each test has a run number
 * bumped on every start and stop, so levels, frames and endings of an older run are dropped on
 * arrival. The thread and the work are made together on the first call that needs them; stop calls
 * before that only bump the run.
 */
#include "platform/devices/LinuxDeviceManager.h"

#include "platform/devices/MediaThread.h"
#include "platform/devices/MediaWork.h"

#include <QPointer>

namespace velmora::platform {

LinuxDeviceManager::LinuxDeviceManager(Options options, QObject* parent) : DeviceManager(parent), m_options(options) {}

LinuxDeviceManager::~LinuxDeviceManager()
{
    // MediaWork is ended on the media thread, where it was used, and the destructor waits for
    // that.
    if (m_thread)
        m_thread->runAndWait([this] { m_work.reset(); });
}

MediaWork& LinuxDeviceManager::work()
{
    // Thread and work are created together, so once work() returns m_thread is set for the post
    // that follows.
    if (!m_thread) {
        m_thread = std::make_unique<MediaThread>();
        m_work = std::make_unique<MediaWork>(m_options.standInDevices);
    }
    return *m_work;
}

void LinuxDeviceManager::later(std::function<void()> step)
{
    // Safe from the media and pipeline threads: they end before the manager does.
    QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
}

void LinuxDeviceManager::listDevices(MediaDeviceType type)
{
    MediaWork* media = &work();
    m_thread->post([this, media, type] {
        const QList<MediaDevice> devices = media->devices(type);
        later([this, type, devices] { Q_EMIT devicesListed(type, devices); });
    });
}

void LinuxDeviceManager::readVolume(MediaDeviceType type)
{
    MediaWork* media = &work();
    m_thread->post([this, media, type] {
        if (const std::optional<int> volume = media->volume(type))
            later([this, type, volume = *volume] { Q_EMIT volumeRead(type, volume); });
    });
}

void LinuxDeviceManager::setVolume(MediaDeviceType type, int volume)
{
    MediaWork* media = &work();
    m_thread->post([media, type, volume = clampedVolume(volume)] { media->setVolume(type, volume); });
}

void LinuxDeviceManager::startSpeakerTest(const QString& soundPath)
{
    MediaWork* media = &work();
    const quint64 run = ++m_speakerRun;
    auto levels = [this, run](int level) {
        later([this, run, level] {
            if (run == m_speakerRun)
                Q_EMIT speakerTestLevel(level);
        });
    };
    // The end of playback stops the test itself, which bumps the run so levels still on their way
    // are dropped, and then reports the finish.
    auto ended = [this, run] {
        later([this, run] {
            if (run != m_speakerRun)
                return;
            stopSpeakerTest();
            Q_EMIT speakerTestFinished();
        });
    };
    m_thread->post([media, soundPath, interval = m_options.speakerIntervalMs, levels, ended] {
        media->startSpeaker(soundPath, interval, levels, ended);
    });
}

void LinuxDeviceManager::stopSpeakerTest()
{
    ++m_speakerRun;
    // Without a thread no test was ever started, so there is nothing to stop.
    if (m_thread)
        m_thread->post([media = m_work.get()] { media->stopSpeaker(); });
}

void LinuxDeviceManager::startMicrophoneTest(int intervalMs, bool playback)
{
    MediaWork* media = &work();
    const quint64 run = ++m_microphoneRun;
    auto levels = [this, run](int level) {
        later([this, run, level] {
            if (run == m_microphoneRun)
                Q_EMIT microphoneTestLevel(level);
        });
    };
    m_thread->post([media, intervalMs, playback, levels] { media->startMicrophone(intervalMs, playback, levels); });
}

void LinuxDeviceManager::stopMicrophoneTest()
{
    ++m_microphoneRun;
    if (m_thread)
        m_thread->post([media = m_work.get()] { media->stopMicrophone(); });
}

void LinuxDeviceManager::startCameraTest()
{
    MediaWork* media = &work();
    const quint64 run = ++m_cameraRun;
    auto frames = [this, run, pending = m_framePending](const QImage& frame) {
        // Only one frame travels at a time: while one is queued, newer frames are discarded, so a
        // slow main thread does not build up a backlog.
        if (pending->exchange(true))
            return;
        later([this, run, pending, frame] {
            // Cleared before the run check, so a frame of a stopped run still lets the next run's
            // frames through.
            pending->store(false);
            if (run == m_cameraRun)
                Q_EMIT cameraFrame(frame);
        });
    };
    m_thread->post([media, frames] { media->startCamera(frames); });
}

void LinuxDeviceManager::stopCameraTest()
{
    ++m_cameraRun;
    if (m_thread)
        m_thread->post([media = m_work.get()] { media->stopCamera(); });
}

void LinuxDeviceManager::afterCameraClosed(QObject* context, std::function<void()> then)
{
    // QPointer drops the answer when the context is destroyed before it runs.
    auto answer = [context = QPointer<QObject>(context), then = std::move(then)] {
        if (context)
            then();
    };
    // Without a thread the camera was never opened, so the answer only waits one turn of the event
    // loop.
    if (!m_thread) {
        later(std::move(answer));
        return;
    }
    // The media thread works in the order posted: every stop posted before has closed the camera.
    m_thread->post([this, answer = std::move(answer)] { later(answer); });
}

}  // namespace velmora::platform
