#include "ScriptedGateway.h"

#include "common/WaitUntil.h"
#include "platform/rtc/JanusRtcEngine.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <iostream>

namespace velmora::test {
namespace {

using namespace std::chrono_literals;
using platform::JanusRtcEngine;
using platform::RtcEngine;

// What an ICE agent holds while it lives: its sockets, and the eventfds of its main contexts and
// cancellables, as the kernel lists the process's descriptors.
struct Descriptors {
    int sockets = 0;
    int eventfds = 0;

    static Descriptors now()
    {
        Descriptors counted;
        const QDir folder(QStringLiteral("/proc/self/fd"));
        for (const QString& name : folder.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            char target[128] = {};
            const QByteArray path = QFile::encodeName(folder.filePath(name));
            if (readlink(path.constData(), target, sizeof target - 1) <= 0)
                continue;
            const QByteArray link(target);
            counted.sockets += link.startsWith("socket:") ? 1 : 0;
            counted.eventfds += link.contains("eventfd") ? 1 : 0;
        }
        return counted;
    }
};

std::ostream& operator<<(std::ostream& out, const Descriptors& d)
{
    return out << d.sockets << " sockets, " << d.eventfds << " eventfds";
}

// A gateway that offers and withdraws feeds, or answers publications, for as long as an exam runs
// must not grow the client: every peer it makes and ends gives its descriptors back.
class PeerTeardown : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("VELMORA_MEDIA_NETNS") != QStringLiteral("1"))
            GTEST_SKIP() << "needs the private network namespace of scripts/in-media-netns (root)";
        engine = std::make_unique<JanusRtcEngine>(platform::JanusEngineOptions{
            gateway.url(), QStringLiteral("videotestsrc is-live=true"), QStringLiteral("audiotestsrc is-live=true"),
            QStringLiteral("fakesink sync=false")});
        engine->setVideoEncoderParam({160, 120, 100, 10});
        QObject::connect(engine.get(), &RtcEngine::enteredRoom, [this] { ++entered; });
        QObject::connect(engine.get(), &RtcEngine::leftRoom, [this] { ++left; });
        QObject::connect(engine.get(), &RtcEngine::errorOccurred, [this](int code, const QString& why) {
            errors << QStringLiteral("%1 %2").arg(code).arg(why);
        });
    }

    void enter()
    {
        const int before = entered;
        engine->enterRoom({1400000001, QStringLiteral("1234"), QStringLiteral("examinee"), {}});
        ASSERT_TRUE(waitUntil([&] { return entered > before; }, 10s)) << "the room was not entered";
    }
    // Leaving ends every peer before the room reports it left.
    void leave()
    {
        const int before = left;
        engine->leaveRoom();
        ASSERT_TRUE(waitUntil([&] { return left > before && !gateway.clientConnected(); }, 10s));
    }

    // One feed offered and withdrawn: half of them withdrawn behind the offer at once, while the
    // answer is being made, the others once the answer is in.
    void receiveOnce(int run)
    {
        const bool atOnce = run % 2 == 1;
        const int joins = gateway.subscriberJoins();
        gateway.publish(atOnce);
        ASSERT_TRUE(waitUntil([&] { return gateway.subscriberJoins() > joins; }, 10s)) << "no subscription " << run;
        if (atOnce)
            return;
        const qint64 handle = gateway.lastSubscriberHandle();
        ASSERT_TRUE(waitUntil([&] { return gateway.answered(handle); }, 10s)) << "no answer " << run;
        gateway.withdraw();
    }

    // A receiving session: the feed wanted, then offered and withdrawn `runs` times.
    void receiveSession(int runs)
    {
        engine->muteLocalAudio(true);
        engine->muteLocalVideo(true);
        ASSERT_NO_FATAL_FAILURE(enter());
        engine->startRemoteView(QString::fromLatin1(ScriptedGateway::kPublisher), RtcEngine::MainStream);
        engine->muteRemoteAudio(QString::fromLatin1(ScriptedGateway::kPublisher), false);
        for (int run = 0; run < runs; ++run)
            ASSERT_NO_FATAL_FAILURE(receiveOnce(run));
        ASSERT_NO_FATAL_FAILURE(leave());
    }

    // Publishing once: the room entered, the offer sent and answered, the room left at once.
    void publishOnce(int run)
    {
        engine->muteLocalAudio(false);
        engine->muteLocalVideo(false);
        const int offers = gateway.offersReceived();
        ASSERT_NO_FATAL_FAILURE(enter());
        ASSERT_TRUE(waitUntil([&] { return gateway.offersReceived() > offers; }, 10s)) << "nothing published " << run;
        ASSERT_NO_FATAL_FAILURE(leave());
    }

    // The sockets and eventfds after the peers made by `make` are where they were before.
    void expectDescriptorsBack(const char* what, int peers, const std::function<void()>& make)
    {
        const Descriptors before = Descriptors::now();
        make();
        if (HasFatalFailure())
            return;
        const Descriptors after = Descriptors::now();
        std::cout << peers << " " << what << " peers: " << before << " -> " << after << std::endl;
        EXPECT_LE(after.sockets, before.sockets + kSlack);
        EXPECT_LE(after.eventfds, before.eventfds + kSlack);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QStringLiteral("; ")).toStdString();
    }

    // Below what one agent left behind holds: a socket and an eventfd for each local address.
    static constexpr int kSlack = 2;
    ScriptedGateway gateway;
    std::unique_ptr<JanusRtcEngine> engine;
    int entered = 0;
    int left = 0;
    QStringList errors;
};

TEST_F(PeerTeardown, ReceivingPeersMadeFromOffersGiveBackTheirSockets)
{
    // What GStreamer and the agent set up once per process.
    ASSERT_NO_FATAL_FAILURE(receiveSession(4));
    constexpr int kPeers = 500;
    expectDescriptorsBack("receiving", kPeers, [this] { ASSERT_NO_FATAL_FAILURE(receiveSession(kPeers)); });
}

TEST_F(PeerTeardown, PublishingPeersGiveBackTheirSockets)
{
    ASSERT_NO_FATAL_FAILURE(publishOnce(0));
    // Each publication starts its test camera, microphone and encoders: fewer than the receiving
    // peers, and still many times what one leaked agent shows.
    constexpr int kPeers = 100;
    expectDescriptorsBack("publishing", kPeers, [this] {
        for (int run = 0; run < kPeers; ++run)
            ASSERT_NO_FATAL_FAILURE(publishOnce(run));
    });
}

}  // namespace
}  // namespace velmora::test
