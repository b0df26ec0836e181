#include "platform/rtc/WebRtcPeer.h"

#include "platform/devices/GStreamerRuntime.h"
#include "platform/devices/MediaPipeline.h"
#include "platform/rtc/SdpStreamIds.h"
#include "support/logging/Log.h"

#include <QMutex>
#include <QStringList>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <atomic>

namespace velmora::platform {

struct WebRtcPeer::State {
    Callbacks callbacks;
    std::unique_ptr<MediaPipeline> pipeline;
    GstElement* webrtc = nullptr;
    QString audioSink;
    std::atomic<int> padsWithoutData{0};  // tracks whose format is not known yet
    std::atomic<bool> offered{false};
    // Held while a callback runs, and by the destructor before the pipeline stops, so no callback
    // outlives the object.
    QMutex callbackMutex;
    bool closed = false;

    // Runs fn unless the peer is closing; the destructor cannot close it meanwhile.
    template <typename Fn>
    void whileOpen(Fn fn)
    {
        const QMutexLocker lock(&callbackMutex);
        if (!closed)
            fn();
    }
    template <typename Fn>
    void call(Fn fn)
    {
        whileOpen([&] { fn(callbacks); });
    }
    void fail(const QString& why)
    {
        call([&](Callbacks& c) {
            if (c.failed)
                c.failed(why);
        });
    }
};

namespace {

using State = WebRtcPeer::State;

QString sdpText(GstWebRTCSessionDescription* description)
{
    gchar* text = gst_sdp_message_as_text(description->sdp);
    const QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

void quietIce(GstElement* webrtc)
{
    // Loopback-range and host addresses only: no TCP candidates, no UPnP.
    GObject* ice = nullptr;
    g_object_get(webrtc, "ice-agent", &ice, nullptr);
    if (!ice)
        return;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent")) {
        GObject* agent = nullptr;
        g_object_get(ice, "agent", &agent, nullptr);
        if (agent) {
            if (g_object_class_find_property(G_OBJECT_GET_CLASS(agent), "ice-tcp"))
                g_object_set(agent, "ice-tcp", FALSE, nullptr);
            if (g_object_class_find_property(G_OBJECT_GET_CLASS(agent), "upnp"))
                g_object_set(agent, "upnp", FALSE, nullptr);
            g_object_unref(agent);
        }
    }
    g_object_unref(ice);
}

void onIceCandidate(GstElement*, guint mline, gchar* candidate, gpointer data)
{
    const QString text = QString::fromUtf8(candidate);
    static_cast<State*>(data)->call([&](WebRtcPeer::Callbacks& c) {
        if (c.candidate)
            c.candidate(static_cast<int>(mline), text);
    });
}

void descriptionCreated(GstPromise* promise, State* state, const char* field)
{
    const GstStructure* reply = gst_promise_get_reply(promise);
    GstWebRTCSessionDescription* description = nullptr;
    if (reply)
        gst_structure_get(reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr);
    gst_promise_unref(promise);
    if (!description) {
        state->fail(QStringLiteral("no %1 was made").arg(QString::fromLatin1(field)));
        return;
    }
    const QString sdp = sdpText(description);
    // An offer without a track's stream id would publish a track the gateway drops: it is not sent.
    const QList<int> withoutId = description->type == GST_WEBRTC_SDP_TYPE_OFFER ? sectionsWithoutStreamId(sdp) : QList<int>{};
    if (!withoutId.isEmpty()) {
        gst_webrtc_session_description_free(description);
        QStringList sections;
        for (int section : withoutId)
            sections << QString::number(section);
        state->fail(QStringLiteral("the offer lacks the stream id of media section %1").arg(sections.join(QStringLiteral(", "))));
        return;
    }
    // A closing peer starts no more work on webrtcbin's thread: its teardown waits only for the
    // work queued before.
    state->whileOpen([&] { g_signal_emit_by_name(state->webrtc, "set-local-description", description, nullptr); });
    gst_webrtc_session_description_free(description);
    state->call([&](WebRtcPeer::Callbacks& c) {
        if (c.localDescription)
            c.localDescription(sdp);
    });
}

void offerCreated(GstPromise* promise, gpointer data)
{
    descriptionCreated(promise, static_cast<State*>(data), "offer");
}

void answerCreated(GstPromise* promise, gpointer data)
{
    descriptionCreated(promise, static_cast<State*>(data), "answer");
}

void createOffer(State* state)
{
    if (state->offered.exchange(true))
        return;
    state->whileOpen([&] {
        GstPromise* promise = gst_promise_new_with_change_func(&offerCreated, state, nullptr);
        g_signal_emit_by_name(state->webrtc, "create-offer", nullptr, promise);
    });
}

// webrtcbin carries out descriptions and offers on a thread of its own, in order. One still queued
// when the pipeline stops sets up its receiving transport after the stop, and that transport then
// keeps the ICE agent with its sockets and main context for good. Returns when the work queued so
// far is done.
void waitForQueuedWork(GstElement* webrtc)
{
    GstPromise* done = gst_promise_new();
    g_signal_emit_by_name(webrtc, "get-stats", nullptr, done);
    gst_promise_wait(done);
    gst_promise_unref(done);
}

// The offer waits until every track has its format: only a format with the stream id (ssrc)
// gives the gateway what it needs to accept the packets. Data itself is held back by webrtcbin
// until the tracks are negotiated, so the format is what to wait for. A pad's caps are set only
// once webrtcbin has taken the format in; a probe would see it earlier, and an offer made then
// may miss the stream id when webrtcbin's thread is quicker than the streaming thread.
void formatTaken(GstPad* pad, GParamSpec*, gpointer data)
{
    GstCaps* caps = gst_pad_get_current_caps(pad);
    const bool withSsrc = caps && gst_structure_has_field(gst_caps_get_structure(caps, 0), "ssrc");
    if (caps)
        gst_caps_unref(caps);
    if (!withSsrc)
        return;
    g_signal_handlers_disconnect_by_func(pad, reinterpret_cast<gpointer>(&formatTaken), data);
    auto* state = static_cast<State*>(data);
    if (--state->padsWithoutData == 0)
        createOffer(state);
}

GstPadProbeReturn drawWatermark(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto* state = static_cast<State*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps || !buffer)
        return GST_PAD_PROBE_OK;
    int width = 0;
    int height = 0;
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    gst_structure_get_int(s, "width", &width);
    gst_structure_get_int(s, "height", &height);
    gst_caps_unref(caps);
    buffer = gst_buffer_make_writable(buffer);
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READWRITE))
        return GST_PAD_PROBE_OK;
    if (map.size >= static_cast<gsize>(width) * height * 4) {
        QImage frame(map.data, width, height, width * 4, QImage::Format_RGB32);
        state->call([&](WebRtcPeer::Callbacks& c) {
            if (c.decorate)
                c.decorate(frame);
        });
    }
    gst_buffer_unmap(buffer, &map);
    return GST_PAD_PROBE_OK;
}

GstFlowReturn newSample(GstAppSink* sink, gpointer data)
{
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    const GstStructure* s = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
    int width = 0;
    int height = 0;
    gst_structure_get_int(s, "width", &width);
    gst_structure_get_int(s, "height", &height);
    GstMapInfo map;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        if (map.size >= static_cast<gsize>(width) * height * 4 && width > 0) {
            const QImage frame = QImage(map.data, width, height, width * 4, QImage::Format_RGB32).copy();
            static_cast<State*>(data)->call([&](WebRtcPeer::Callbacks& c) {
                if (c.videoFrame)
                    c.videoFrame(frame);
            });
        }
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

void watchFrames(GstElement* appsink, State* state)
{
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &newSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, state, nullptr);
}

// A branch for a decoded track, added to the pipeline and started; null (and nothing left behind)
// when it cannot be made or started.
GstElement* startBranch(GstBin* pipeline, const QString& description, State* state)
{
    GError* error = nullptr;
    GstElement* branch = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
    if (error) {
        state->fail(QString::fromUtf8(error->message));
        g_clear_error(&error);
        if (branch)
            gst_object_unref(gst_object_ref_sink(branch));
        return nullptr;
    }
    // Opened before it joins the pipeline: a device that fails to open then has no bus to report
    // to, and its failure leaves the other tracks' flow alone.
    if (gst_element_set_state(branch, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        gst_element_set_state(branch, GST_STATE_NULL);
        gst_object_unref(gst_object_ref_sink(branch));
        return nullptr;
    }
    gst_bin_add(pipeline, branch);
    if (GstElement* frames = gst_bin_get_by_name(GST_BIN(branch), "remoteframes")) {
        watchFrames(frames, state);
        gst_object_unref(frames);
    }
    gst_element_sync_state_with_parent(branch);
    return branch;
}

// A decoded remote track: pictures to the callback, sound to the speaker.
void decodedPad(GstElement* decodebin, GstPad* pad, gpointer data)
{
    auto* state = static_cast<State*>(data);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const QString name = QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(caps, 0)));
    gst_caps_unref(caps);
    QString description;
    if (name.startsWith(QStringLiteral("video/")))
        description = QStringLiteral("queue ! videoconvert ! video/x-raw,format=BGRx ! appsink name=remoteframes sync=false max-buffers=1 drop=true");
    else if (name.startsWith(QStringLiteral("audio/")))
        description = QStringLiteral("queue ! audioconvert ! audioresample ! volume name=remotevolume ! %1").arg(state->audioSink);
    else
        return;
    GstElement* pipeline = GST_ELEMENT(gst_element_get_parent(decodebin));
    GstElement* branch = startBranch(GST_BIN(pipeline), description, state);
    if (!branch && name.startsWith(QStringLiteral("audio/"))) {
        // No speaker to be had (no sound server, say): the sound is dropped, so that the picture,
        // which arrives on the same connection, goes on.
        VLOG_WARN(QStringLiteral("remote sound dropped: the speaker could not be started"));
        branch = startBranch(GST_BIN(pipeline), QStringLiteral("queue ! fakesink sync=false async=false"), state);
    }
    if (!branch) {
        gst_object_unref(pipeline);
        return;
    }
    GstPad* sinkPad = gst_element_get_static_pad(branch, "sink");
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
    gst_object_unref(pipeline);
}

void receivedPad(GstElement* webrtc, GstPad* pad, gpointer data)
{
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    GstElement* decodebin = gst_element_factory_make("decodebin", nullptr);
    g_signal_connect(decodebin, "pad-added", G_CALLBACK(&decodedPad), data);
    GstElement* pipeline = GST_ELEMENT(gst_element_get_parent(webrtc));
    gst_bin_add(GST_BIN(pipeline), decodebin);
    gst_element_sync_state_with_parent(decodebin);
    GstPad* sinkPad = gst_element_get_static_pad(decodebin, "sink");
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
    gst_object_unref(pipeline);
}

MediaPipeline::MessageHandler errorsOf(State* state)
{
    return [state](GstMessage* message) {
        if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR)
            return;
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("media error");
        g_clear_error(&error);
        state->fail(text);
    };
}

}  // namespace

std::unique_ptr<WebRtcPeer> WebRtcPeer::publisher(const PublishSettings& settings, Callbacks callbacks)
{
    if (!ensureGStreamer())
        return nullptr;
    auto state = std::make_unique<State>();
    state->callbacks = std::move(callbacks);
    const QString description =
        QStringLiteral(
            "webrtcbin name=webrtc bundle-policy=max-bundle "
            "%1 ! videoconvert ! videoscale ! videorate ! video/x-raw,format=BGRx,width=%3,height=%4,framerate=%5/1 "
            "! identity name=mark ! tee name=vt "
            "vt. ! queue leaky=downstream max-size-buffers=2 ! appsink name=frames sync=false max-buffers=1 drop=true "
            "vt. ! queue ! valve name=videovalve ! videoconvert ! vp8enc deadline=1 cpu-used=-6 threads=1 "
            "target-bitrate=%6 keyframe-max-dist=30 ! rtpvp8pay pt=96 ! queue "
            "! application/x-rtp,media=video,encoding-name=VP8,payload=96 ! webrtc. "
            "%2 ! audioconvert ! audioresample ! volume name=audiovolume ! opusenc ! rtpopuspay pt=111 ! queue "
            "! application/x-rtp,media=audio,encoding-name=OPUS,payload=111 ! webrtc.")
            .arg(settings.videoSource, settings.audioSource)
            .arg(settings.width)
            .arg(settings.height)
            .arg(settings.fps)
            .arg(settings.bitrateKbps * 1000);
    State* raw = state.get();
    state->pipeline = MediaPipeline::parse(description, errorsOf(raw));
    if (!state->pipeline)
        return nullptr;
    state->webrtc = state->pipeline->element("webrtc");
    quietIce(state->webrtc);
    g_signal_connect(state->webrtc, "on-ice-candidate", G_CALLBACK(&onIceCandidate), raw);
    GstPad* markPad = gst_element_get_static_pad(state->pipeline->element("mark"), "src");
    gst_pad_add_probe(markPad, GST_PAD_PROBE_TYPE_BUFFER, &drawWatermark, raw, nullptr);
    gst_object_unref(markPad);
    watchFrames(state->pipeline->element("frames"), raw);
    GstIterator* pads = gst_element_iterate_sink_pads(state->webrtc);
    GValue item = G_VALUE_INIT;
    std::vector<GstPad*> sinkPads;
    while (gst_iterator_next(pads, &item) == GST_ITERATOR_OK) {
        sinkPads.push_back(GST_PAD(g_value_get_object(&item)));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(pads);
    state->padsWithoutData = static_cast<int>(sinkPads.size());
    for (GstPad* pad : sinkPads)
        g_signal_connect(pad, "notify::caps", G_CALLBACK(&formatTaken), raw);
    if (!state->pipeline->play())
        return nullptr;
    return std::unique_ptr<WebRtcPeer>(new WebRtcPeer(std::move(state)));
}

std::unique_ptr<WebRtcPeer> WebRtcPeer::subscriber(const QString& audioSink, Callbacks callbacks)
{
    if (!ensureGStreamer())
        return nullptr;
    auto state = std::make_unique<State>();
    state->callbacks = std::move(callbacks);
    state->audioSink = audioSink;
    State* raw = state.get();
    // An idle second element: a description of one element would make no pipeline around it.
    state->pipeline = MediaPipeline::parse(
        QStringLiteral("webrtcbin name=webrtc bundle-policy=max-bundle appsrc name=idle ! fakesink async=false"), errorsOf(raw));
    if (!state->pipeline)
        return nullptr;
    state->webrtc = state->pipeline->element("webrtc");
    quietIce(state->webrtc);
    g_signal_connect(state->webrtc, "on-ice-candidate", G_CALLBACK(&onIceCandidate), raw);
    g_signal_connect(state->webrtc, "pad-added", G_CALLBACK(&receivedPad), raw);
    if (!state->pipeline->play())
        return nullptr;
    return std::unique_ptr<WebRtcPeer>(new WebRtcPeer(std::move(state)));
}

WebRtcPeer::WebRtcPeer(std::unique_ptr<State> state) : m_state(std::move(state)) {}

WebRtcPeer::~WebRtcPeer()
{
    {
        const QMutexLocker lock(&m_state->callbackMutex);
        m_state->closed = true;
    }
    g_signal_handlers_disconnect_by_data(m_state->webrtc, m_state.get());
    waitForQueuedWork(m_state->webrtc);
    // Stops the pipeline and waits for its threads.
    m_state->pipeline.reset();
}

void WebRtcPeer::setRemoteDescription(const QString& sdp, bool isOffer)
{
    GstSDPMessage* message = nullptr;
    gst_sdp_message_new_from_text(sdp.toUtf8().constData(), &message);
    if (!message) {
        m_state->fail(QStringLiteral("unreadable session description"));
        return;
    }
    GstWebRTCSessionDescription* description =
        gst_webrtc_session_description_new(isOffer ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER, message);
    g_signal_emit_by_name(m_state->webrtc, "set-remote-description", description, nullptr);
    gst_webrtc_session_description_free(description);
    if (isOffer) {
        GstPromise* promise = gst_promise_new_with_change_func(&answerCreated, m_state.get(), nullptr);
        g_signal_emit_by_name(m_state->webrtc, "create-answer", nullptr, promise);
    }
}

void WebRtcPeer::muteAudio(bool mute)
{
    for (const char* name : {"audiovolume", "remotevolume"}) {
        if (GstElement* volume = m_state->pipeline->element(name))
            g_object_set(volume, "mute", mute ? TRUE : FALSE, nullptr);
    }
}

void WebRtcPeer::muteVideo(bool mute)
{
    if (GstElement* valve = m_state->pipeline->element("videovalve"))
        g_object_set(valve, "drop", mute ? TRUE : FALSE, nullptr);
}

}  // namespace velmora::platform
