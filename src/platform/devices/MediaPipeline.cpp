/*
 * Owns a GStreamer pipeline built from a launch description and passes every bus message
 * synchronously to one handler, on whichever thread posts it. The handler lives in the object and
 * its address is the sync handler's data, so the destructor stops the pipeline and detaches the
 * handler before that member goes away.
 */
#include "platform/devices/MediaPipeline.h"

#include "support/logging/Log.h"

#include <gst/gst.h>

namespace velmora::platform {

namespace {

GstBusSyncReply handOver(GstBus*, GstMessage* message, gpointer handler)
{
    (*static_cast<MediaPipeline::MessageHandler*>(handler))(message);
    // Dropping hands the message back to us; it holds its sender and so the whole pipeline.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

}  // namespace

std::unique_ptr<MediaPipeline> MediaPipeline::parse(const QString& description, MessageHandler handler)
{
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    // gst_parse_launch can return a pipeline together with an error; both count as failure and the
    // pipeline is released.
    if (error) {
        VLOG_ERROR(QStringLiteral("media pipeline not made: %1").arg(QString::fromUtf8(error->message)));
        g_clear_error(&error);
        if (pipeline)
            gst_object_unref(pipeline);
        return nullptr;
    }
    return std::unique_ptr<MediaPipeline>(new MediaPipeline(pipeline, std::move(handler)));
}

MediaPipeline::MediaPipeline(GstElement* pipeline, MessageHandler handler)
    : m_pipeline(pipeline), m_handler(std::move(handler))
{
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, &handOver, &m_handler, nullptr);
    gst_object_unref(bus);
}

MediaPipeline::~MediaPipeline()
{
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(m_pipeline);
}

GstElement* MediaPipeline::element(const char* name) const
{
    GstElement* found = gst_bin_get_by_name(GST_BIN(m_pipeline), name);
    // The returned pointer is borrowed; null when no element has that name.
    if (found)
        gst_object_unref(found);  // the pipeline keeps it alive
    return found;
}

bool MediaPipeline::play()
{
    // Only an outright failure is refused; an asynchronous state change counts as started.
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        VLOG_ERROR(QStringLiteral("media pipeline did not start"));
        return false;
    }
    return true;
}

}  // namespace velmora::platform
