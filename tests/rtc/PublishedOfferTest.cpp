/*
 * Checks that a publishing peer's SDP offer gives every media section a stream id. It first tests
 * the helper that lists sections lacking one, against hand-built offers. It then runs a live
 * publisher fed by test sources, with one track or neither starting late. The live test waits for
 * the peer's first local description or failure, which the callbacks record under a mutex. It then
 * splits the offer into media sections and requires an ssrc line in each.
 */
#include "common/WaitUntil.h"

#include "platform/rtc/SdpStreamIds.h"
#include "platform/rtc/WebRtcPeer.h"

#include <QMutex>
#include <QStringList>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace velmora::test {
namespace {

using platform::sectionsWithoutStreamId;
using platform::WebRtcPeer;

TEST(SdpStreamIds, NamesTheSectionsWithoutAnId)
{
    const QString head = QStringLiteral("v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n");
    const QString video = QStringLiteral("m=video 9 UDP/TLS/RTP/SAVPF 96\r\na=mid:video0\r\na=rtpmap:96 VP8/90000\r\n");
    const QString audio = QStringLiteral("m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:audio1\r\na=rtpmap:111 OPUS/48000/2\r\n");
    const QString ssrc = QStringLiteral("a=ssrc:1234 msid:user1 webrtctransceiver0\r\na=ssrc:1234 cname:user1\r\n");
    // Each case lists, as 0-based positions among the m= sections, those the helper must report; a
    // section followed by the ssrc lines with their msid counts as named. For example, in "video
    // without" the ssrc lines follow only the audio, so only position 0 is missing.
    const struct {
        const char* name;
        QString sdp;
        QList<int> missing;
    } cases[] = {
        {"both with ids", head + video + ssrc + audio + ssrc, {}},
        {"video without", head + video + audio + ssrc, {0}},
        {"audio without", head + video + ssrc + audio, {1}},
        {"neither", head + video + audio, {0, 1}},
        {"an id before any section counts for none", head + ssrc + video + audio, {0, 1}},
        {"lines ending in a bare newline", QString(head + video + ssrc + audio).remove(QLatin1Char('\r')), {1}},
        {"no media", head, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sectionsWithoutStreamId(c.sdp), c.missing) << c.name;
}

// A track whose first data comes late: its format, and with it the stream id, reaches webrtcbin
// only then, long after the other track's.
QString late(const QString& source)
{
    // In GStreamer's queue the zero limits mean unbounded, and min-threshold-time, given in
    // nanoseconds, holds data back until 1.5 s of it has queued, so this track's first buffer
    // reaches webrtcbin that much later.
    return source + QStringLiteral(" ! queue max-size-time=0 max-size-buffers=0 max-size-bytes=0 min-threshold-time=1500000000");
}

// The publisher's offer is what the gateway learns the stream ids from; a media section without
// one has every packet dropped there. Whichever track is slow to start, the offer names both.
TEST(PublishedOffer, EveryTrackCarriesItsStreamIdWhicheverStartsLate)
{
    const QString camera = QStringLiteral("videotestsrc is-live=true pattern=smpte");
    const QString microphone = QStringLiteral("audiotestsrc is-live=true wave=sine freq=440");
    const struct {
        const char* name;
        QString video;
        QString audio;
    } cases[] = {
        {"camera late", late(camera), microphone},
        {"microphone late", camera, late(microphone)},
        {"both prompt", camera, microphone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The callbacks write these fields and the wait below polls them, so each access takes the
        // mutex.
        struct Seen {
            QMutex mutex;
            QString offer;
            QString failure;
        } seen;
        WebRtcPeer::Callbacks callbacks;
        callbacks.localDescription = [&seen](const QString& sdp) {
            const QMutexLocker lock(&seen.mutex);
            seen.offer = sdp;
        };
        callbacks.failed = [&seen](const QString& why) {
            const QMutexLocker lock(&seen.mutex);
            seen.failure = why;
        };
        auto peer = WebRtcPeer::publisher({c.video, c.audio, 320, 180, 15, 300}, std::move(callbacks));
        ASSERT_TRUE(peer);
        const bool done = waitUntil(
            [&seen] {
                const QMutexLocker lock(&seen.mutex);
                return !seen.offer.isEmpty() || !seen.failure.isEmpty();
            },
            20s);
        // The peer ends before the checks, which read seen without the lock.
        peer.reset();
        ASSERT_TRUE(done) << "no offer was made";
        EXPECT_TRUE(seen.failure.isEmpty()) << seen.failure.toStdString();
        // The header before the first m= line is dropped, so an offer with video and audio yields
        // exactly two pieces, each one media section.
        const QStringList sections = seen.offer.split(QStringLiteral("\r\nm=")).mid(1);
        ASSERT_EQ(sections.size(), 2) << seen.offer.toStdString();
        for (const QString& section : sections)
            EXPECT_TRUE(section.contains(QStringLiteral("\r\na=ssrc:"))) << section.toStdString();
    }
}

}  // namespace
}  // namespace velmora::test
