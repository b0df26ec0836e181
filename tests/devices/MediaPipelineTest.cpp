#include "ProcessCounts.h"

#include "common/WaitUntil.h"
#include "platform/devices/GStreamerRuntime.h"
#include "platform/devices/MediaPipeline.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <atomic>

namespace velmora::platform {
namespace {

using test::ProcessCounts;
using test::waitUntil;
using namespace std::chrono_literals;

// Runs the description until the pipeline plays, then ends it.
void playOnce(const QString& description)
{
    auto playing = std::make_shared<std::atomic<bool>>(false);
    auto pipeline = MediaPipeline::parse(description, [playing](GstMessage* message) {
        GstState state = GST_STATE_NULL;
        if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_STATE_CHANGED || !GST_IS_PIPELINE(GST_MESSAGE_SRC(message)))
            return;
        gst_message_parse_state_changed(message, nullptr, &state, nullptr);
        if (state == GST_STATE_PLAYING)
            *playing = true;
    });
    ASSERT_TRUE(pipeline);
    ASSERT_TRUE(pipeline->play());
    ASSERT_TRUE(waitUntil([&] { return playing->load(); }, 10s));
}

// Every message of the bus keeps its sender, and so its pipeline, alive until it is released: a
// pipeline that ends must leave no thread and no descriptor behind, so a room whose peers come and
// go, or the device tests run again and again, do not grow the client.
TEST(MediaPipelineTest, PipelinesStartedAndStoppedLeaveNoThreadsOrDescriptorsBehind)
{
    ASSERT_TRUE(ensureGStreamer());
    const char* const descriptions[] = {
        "videotestsrc is-live=true ! videoconvert ! video/x-raw,format=BGRx ! appsink max-buffers=1 drop=true sync=false",
        "audiotestsrc is-live=true ! audioconvert ! level ! fakesink sync=false",
        // A peer connection's agent runs a thread of its own.
        "webrtcbin name=webrtc appsrc ! fakesink async=false",
    };
    constexpr int kCycles = 100;
    for (const char* description : descriptions) {
        SCOPED_TRACE(description);
        playOnce(QString::fromLatin1(description));  // what GStreamer sets up once per process
        const ProcessCounts before = ProcessCounts::now();
        for (int i = 0; i < kCycles; ++i) {
            playOnce(QString::fromLatin1(description));
            if (HasFatalFailure())
                return;
        }
        // Threads of a stopped pipeline may take a moment to end.
        const bool settled = waitUntil([&] { return ProcessCounts::now().noMoreThan(before, 4); }, 10s);
        const ProcessCounts after = ProcessCounts::now();
        EXPECT_TRUE(settled) << "threads " << before.threads << " -> " << after.threads << ", descriptors "
                             << before.descriptors << " -> " << after.descriptors;
    }
}

}  // namespace
}  // namespace velmora::platform
