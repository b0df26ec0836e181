#include "common/WaitUntil.h"

#include "MediaRoomHost.h"
#include "platform/rtc/JanusRtcEngine.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace velmora::test {
namespace {

TEST(StandinMediaRoomTest, CredentialsLetTheClientInAndTheSecretStaysPrivate)
{
    // The host needs the isolated network that the script sets up, so outside it the test cannot
    // run.
    if (qEnvironmentVariable("VELMORA_MEDIA_NETNS") != QStringLiteral("1"))
        GTEST_SKIP() << "needs the private network namespace of scripts/in-media-netns (root)";
    QTemporaryDir state;
    standin::MediaRoomHost host(QJsonObject{{QStringLiteral("channelId"), QStringLiteral("sample-room")}}, state.path());
    QString error;
    ASSERT_TRUE(host.start(&error)) << error.toStdString();

    const QJsonObject data = host.credentials();
    EXPECT_EQ(data.value(QStringLiteral("channelId")).toString(), QStringLiteral("sample-room"));
    EXPECT_EQ(data.value(QStringLiteral("secondId")).toString(), QStringLiteral("1001_2"));
    EXPECT_FALSE(data.value(QStringLiteral("trtc_sign")).toString().isEmpty());
    QFile secret(state.filePath(QStringLiteral("janus-token-secret")));
    ASSERT_TRUE(secret.exists());
    // Masking with the group and other read bits must leave nothing, so only the owner may read
    // the secret.
    EXPECT_EQ(secret.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    // Each attempt builds a fresh engine with live test sources and a sink that discards media,
    // and mutes both local tracks. It returns true only if enteredRoom fires before an error or
    // the 15 second timeout.
    const auto enter = [&](const QString& token) {
        platform::JanusRtcEngine engine({host.serverUrl(), QStringLiteral("videotestsrc is-live=true"),
                                         QStringLiteral("audiotestsrc is-live=true"), QStringLiteral("fakesink")});
        engine.muteLocalAudio(true);
        engine.muteLocalVideo(true);
        bool entered = false;
        bool failed = false;
        QObject::connect(&engine, &platform::RtcEngine::enteredRoom, [&] { entered = true; });
        QObject::connect(&engine, &platform::RtcEngine::errorOccurred, [&] { failed = true; });
        engine.enterRoom({0, host.roomId(), QStringLiteral("1001"), token});
        waitUntil([&] { return entered || failed; }, 15s);
        return entered;
    };
    EXPECT_TRUE(enter(data.value(QStringLiteral("trtc_sign")).toString()));
    EXPECT_FALSE(enter(QStringLiteral("9999999999,janus,janus.plugin.videoroom:Zm9yZ2Vk")))
        << "a forged token is refused";
}

}  // namespace
}  // namespace velmora::test
