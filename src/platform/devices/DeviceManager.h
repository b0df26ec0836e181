#pragma once

#include "runtime/ServiceSlot.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace velmora::platform {

// The numbers are the ones the device pages and the event reports use.
enum class MediaDeviceType { Microphone = 0, Speaker = 1, Camera = 2 };

struct MediaDevice {
    QString id;    // what the sound server or the camera driver calls it
    QString name;  // what the examinee sees
    bool operator==(const MediaDevice&) const = default;
};

// Cameras, microphones and speakers of the machine, their volumes and the three device tests.
// Main thread only. Every answer comes as a signal on the main thread, so a receiver that is gone
// gets nothing; a test that was stopped reports nothing more, even what was under way.
class DeviceManager : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxVolume = 100;

    using QObject::QObject;
    ~DeviceManager() override = default;

    // Lists the devices of a type, without blocking; devicesListed answers with the list in a
    // stable order (the default device first, the others by name), empty when there is none.
    virtual void listDevices(MediaDeviceType type) = 0;

    // Reads the volume (0-100) of the default microphone or speaker; volumeRead answers. No answer
    // when there is no such device or the sound server cannot be reached (logged).
    virtual void readVolume(MediaDeviceType type) = 0;
    // Sets the volume of the default microphone or speaker; a value outside 0-100 is clamped. The
    // changes of one type take effect in the order they were made.
    virtual void setVolume(MediaDeviceType type, int volume) = 0;

    // Plays a sound file (a WAV file; a Qt resource path works too) once on the default speaker;
    // speakerTestLevel reports the level of what is played, speakerTestFinished its end. A new
    // start replaces a running test.
    virtual void startSpeakerTest(const QString& soundPath) = 0;
    virtual void stopSpeakerTest() = 0;

    // Captures the default microphone and reports its level every intervalMs with
    // microphoneTestLevel; with playback on, what is captured is also played on the default
    // speaker. A new start replaces a running test.
    virtual void startMicrophoneTest(int intervalMs, bool playback) = 0;
    virtual void stopMicrophoneTest() = 0;

    // Captures the default camera and hands every picture to cameraFrame (connect it to a
    // VideoFrameView to show it). Also the local preview and the local frames of the room.
    virtual void startCameraTest() = 0;
    virtual void stopCameraTest() = 0;
    // Runs `then` on the main thread once the camera tests stopped before this call have closed
    // the camera, so another part of the client can open it; nothing when `context` is gone.
    virtual void afterCameraClosed(QObject* context, std::function<void()> then) = 0;

    static DeviceManager& shared() { return ServiceSlot<DeviceManager>::get(); }
    // Puts a stand-in (not owned) in place of the one the services made; nullptr takes it out.
    static void setShared(DeviceManager* manager) { ServiceSlot<DeviceManager>::replace(manager); }

    static int clampedVolume(int volume) { return qBound(0, volume, kMaxVolume); }

Q_SIGNALS:
    void devicesListed(velmora::platform::MediaDeviceType type,
                       const QList<velmora::platform::MediaDevice>& devices);
    void volumeRead(velmora::platform::MediaDeviceType type, int volume);
    // Levels are 0-100: silence 0, a full-scale sound 100.
    void speakerTestLevel(int level);
    void speakerTestFinished();
    void microphoneTestLevel(int level);
    void cameraFrame(const QImage& frame);
};

}  // namespace velmora::platform
