#pragma once

#include <QString>

#include <functional>
#include <memory>

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;

namespace velmora::platform {

// One GStreamer pipeline, stopped and freed with its owner. Its messages go to the handler on the
// pipeline's own threads, as they are posted; nothing of it runs on the Qt event loop.
class MediaPipeline {
public:
    using MessageHandler = std::function<void(GstMessage*)>;

    // nullptr when the description does not make a pipeline (logged).
    static std::unique_ptr<MediaPipeline> parse(const QString& description, MessageHandler handler);
    // Stops the pipeline: when this returns its threads have ended and the handler is not called again.
    ~MediaPipeline();
    MediaPipeline(const MediaPipeline&) = delete;
    MediaPipeline& operator=(const MediaPipeline&) = delete;

    // An element by its name in the description; borrowed, lives as long as the pipeline.
    GstElement* element(const char* name) const;
    // False when the pipeline refuses to start (logged); its error also comes as a message.
    bool play();

private:
    MediaPipeline(GstElement* pipeline, MessageHandler handler);

    GstElement* m_pipeline;
    MessageHandler m_handler;
};

}  // namespace velmora::platform
