/*
 * Answers device-list and volume queries and runs the three device test pipelines for the device
 * manager's media thread. Each start method frees its previous pipeline, makes sure GStreamer is
 * up, and parses a text description with a message handler attached. The pipeline's threads then
 * call the level, end or frame sinks until the owning unique_ptr is reset. levelHandler turns the
 * level element's messages into numbers, and camera frames arrive through an appsink callback that
 * copies each one into a QImage. When m_standIns is set, a test source replaces a missing camera
 * or microphone.
 */
#include "platform/devices/MediaWork.h"

#include "platform/devices/AudioLevel.h"
#include "platform/devices/DeviceLister.h"
#include "platform/devices/GStreamerRuntime.h"
#include "platform/devices/MediaPipeline.h"
#include "platform/devices/PulseVolumes.h"
#include "support/logging/Log.h"

#include <QFile>

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

namespace velmora::platform {

namespace {

// The level element's interval is in nanoseconds, and no interval shorter than this is asked for.
constexpr int kShortestIntervalMs = 10;
constexpr guint64 kNanosecondsPerMs = 1000000;

QString levelElement(int intervalMs)
{
    // For example, 5 ms is raised to 10 ms and written as interval=10000000, while 50 ms gives
    // 50000000.
    return QStringLiteral("level interval=%1 post-messages=true")
        .arg(static_cast<guint64>(qMax(intervalMs, kShortestIntervalMs)) * kNanosecondsPerMs);
}

void logError(GstMessage* message, const char* what)
{
    GError* error = nullptr;
    // The error may be null, hence the fallback text; g_clear_error frees it and leaves the
    // pointer null.
    gst_message_parse_error(message, &error, nullptr);
    VLOG_ERROR(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(error ? error->message : "unknown error")));
    g_clear_error(&error);
}

// Levels to the sink; an error or the end of the stream to the end sink (logged).
MediaPipeline::MessageHandler levelHandler(const char* what, MediaWork::LevelSink levels, MediaWork::EndSink ended)
{
    // A message is tried as a level first, and anything that is neither an error nor end of stream
    // is dropped. ended may be empty, because the microphone passes nullptr, so it is checked
    // before each call.
    return [what, levels = std::move(levels), ended = std::move(ended)](GstMessage* message) {
        if (const std::optional<int> level = levelFromMessage(message)) {
            levels(*level);
        } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            logError(message, what);
            if (ended)
                ended();
        } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS && ended) {
            ended();
        }
    };
}

// Called on the appsink's streaming thread for each new sample; frames is the FrameSink given to
// gst_app_sink_set_callbacks. Returning EOS when no sample can be pulled ends the stream. A frame
// whose size, format or mapping fails is dropped while streaming goes on.
GstFlowReturn takeFrame(GstAppSink* sink, gpointer frames)
{
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_EOS;
    const GstStructure* format = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
    int width = 0;
    int height = 0;
    GstMapInfo map;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (format && gst_structure_get_int(format, "width", &width) && gst_structure_get_int(format, "height", &height)
        && buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        // BGRx rows are four bytes a pixel with no padding; the copy outlives the buffer.
        if (map.size >= static_cast<gsize>(width) * height * 4) {
            const QImage frame(map.data, width, height, width * 4, QImage::Format_RGB32);
            (*static_cast<MediaWork::FrameSink*>(frames))(frame.copy());
        }
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

}  // namespace

MediaWork::MediaWork(bool standIns) : m_standIns(standIns), m_volumes(std::make_unique<PulseVolumes>()) {}

MediaWork::~MediaWork() = default;

QList<MediaDevice> MediaWork::devices(MediaDeviceType type)
{
    QList<MediaDevice> listed = listMediaDevices(type);
    // Test entries are added only when the system lists no device of that type, so a listed device
    // always hides them; speakers never get one.
    if (listed.isEmpty() && m_standIns && type == MediaDeviceType::Camera)
        listed.append({QStringLiteral("videotestsrc"), QStringLiteral("Test pattern camera")});
    if (listed.isEmpty() && m_standIns && type == MediaDeviceType::Microphone)
        listed.append({QStringLiteral("audiotestsrc"), QStringLiteral("Tone microphone")});
    return listed;
}

std::optional<int> MediaWork::volume(MediaDeviceType type)
{
    return m_volumes->volume(type);
}

void MediaWork::setVolume(MediaDeviceType type, int volume)
{
    m_volumes->setVolume(type, volume);
}

void MediaWork::startSpeaker(const QString& soundPath, int intervalMs, LevelSink levels, EndSink ended)
{
    // The old pipeline is freed first, so its sinks have stopped before a new one starts, and a
    // failed start below leaves no pipeline at all.
    m_speaker.reset();
    QFile file(soundPath);
    if (!file.open(QIODevice::ReadOnly)) {
        VLOG_ERROR(QStringLiteral("speaker test: the sound %1 cannot be read").arg(soundPath));
        // A sound that cannot be read is reported through ended at once.
        ended();
        return;
    }
    const QByteArray sound = file.readAll();
    if (!ensureGStreamer())
        return;
    // The level element sits after conversion and resampling, so it measures the audio exactly as
    // it reaches pulsesink.
    m_speaker = MediaPipeline::parse(
        QStringLiteral("appsrc name=sound format=bytes ! wavparse ! audioconvert ! audioresample ! %1 ! pulsesink")
            .arg(levelElement(intervalMs)),
        levelHandler("speaker test", std::move(levels), std::move(ended)));
    if (!m_speaker)
        return;
    // The file's bytes are copied into a GStreamer buffer, which push_buffer takes over. Ending
    // the stream right after lets the pipeline post EOS once the sound has played, which reaches
    // ended through the handler.
    GstBuffer* buffer = gst_buffer_new_memdup(sound.constData(), static_cast<gsize>(sound.size()));
    auto* source = GST_APP_SRC(m_speaker->element("sound"));
    gst_app_src_push_buffer(source, buffer);
    gst_app_src_end_of_stream(source);
    // A pipeline that will not start is freed at once.
    if (!m_speaker->play())
        m_speaker.reset();
}

void MediaWork::stopSpeaker()
{
    m_speaker.reset();
}

void MediaWork::startMicrophone(int intervalMs, bool playback, LevelSink levels)
{
    m_microphone.reset();
    if (!ensureGStreamer())
        return;
    // The tone source is used only when m_standIns is set and no microphone is listed; otherwise
    // pulsesrc records from the server's default source.
    const bool toneOnly = m_standIns && listMediaDevices(MediaDeviceType::Microphone).isEmpty();
    const QString source = toneOnly ? QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=0.3")
                                    : QStringLiteral("pulsesrc");
    // Without playback the audio ends in a fakesink with sync=false, so levels are measured
    // without being heard or paced by the clock.
    const QString sink = playback ? QStringLiteral("pulsesink") : QStringLiteral("fakesink sync=false");
    m_microphone = MediaPipeline::parse(
        QStringLiteral("%1 ! audioconvert ! %2 ! %3").arg(source, levelElement(intervalMs), sink),
        levelHandler("microphone test", std::move(levels), nullptr));
    if (m_microphone && !m_microphone->play())
        m_microphone.reset();
}

void MediaWork::stopMicrophone()
{
    m_microphone.reset();
}

void MediaWork::startCamera(FrameSink frames)
{
    m_camera.reset();
    if (!ensureGStreamer())
        return;
    // A listed camera gets a v4l2src named camera so its device can be set below. Without a
    // camera, the test pattern is fixed at 640×360 and 15 frames a second.
    const QList<MediaDevice> cameras = listMediaDevices(MediaDeviceType::Camera);
    QString source;
    if (!cameras.isEmpty())
        source = QStringLiteral("v4l2src name=camera");
    else if (m_standIns)
        source = QStringLiteral("videotestsrc is-live=true pattern=smpte ! video/x-raw,width=640,height=360,framerate=15/1");
    if (source.isEmpty()) {
        VLOG_WARN(QStringLiteral("camera test: no camera"));
        return;
    }
    // videoconvert turns any source format into the BGRx that takeFrame expects. The appsink holds
    // at most one buffer and drops older ones, so a slow sink sees the newest frame rather than a
    // queue.
    m_camera = MediaPipeline::parse(
        QStringLiteral("%1 ! videoconvert ! video/x-raw,format=BGRx ! appsink name=frames max-buffers=1 drop=true sync=false")
            .arg(source),
        [](GstMessage* message) {
            if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
                logError(message, "camera test");
        });
    if (!m_camera)
        return;
    // Only the v4l2 source is named camera, so the test pattern skips this step; the first listed
    // camera's id becomes the device property.
    if (GstElement* camera = m_camera->element("camera"); camera && !cameras.first().id.isEmpty())
        g_object_set(camera, "device", cameras.first().id.toUtf8().constData(), nullptr);
    // The sink keeps the callback's data until it is freed with the pipeline.
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &takeFrame;
    // The sink is moved onto the heap as the callback's user data, with a deleter that frees it.
    gst_app_sink_set_callbacks(GST_APP_SINK(m_camera->element("frames")), &callbacks,
                               new FrameSink(std::move(frames)),
                               [](gpointer sink) { delete static_cast<FrameSink*>(sink); });
    if (!m_camera->play())
        m_camera.reset();
}

void MediaWork::stopCamera()
{
    // Resetting frees the pipeline, and its destructor ends the streaming threads, so no frame
    // reaches the sink after this returns.
    m_camera.reset();
}

}  // namespace velmora::platform
