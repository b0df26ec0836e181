/*
 * Drives VZWebSocket against an in-process loopback WebSocket server, with the client's timers
 * stepped by a virtual scheduler so that heartbeats, reconnect delays and open time-outs can be
 * hit to the millisecond. Real event-loop waits (waitUntil, quietPeriod) let socket traffic flow,
 * while scheduler.advance moves only virtual time. Each test connects through the fixture, which
 * gives the server's per-connection frame log and a delegate that records incoming text.
 * Notifications posted to the default NotificationCenter act as send requests, and the tests check
 * which frames they produce, on which connection, in what order and how many.
 */
#include "MessagingTestSupport.h"
#include "common/WaitUntil.h"

#include "models/RTMModel.h"
#include "network/messaging/MessagingFrames.h"
#include "network/messaging/VZWebSocket.h"
#include "network/messaging/VZWebSocketDelegate.h"
#include "runtime/NotificationCenter.h"

#include <QTcpServer>
#include <gtest/gtest.h>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// The heartbeat frame as a QString, so it can be compared with, and counted in, the server's
// QString frame lists.
const QString kHeartbeat = QString::fromLatin1(frames::kHeartbeat);

// The send tests expect these fields in frames: EG1 and TG1 become the joingroup params "EG1,TG1",
// TG1 is the chat groupId, PHONE2 is the gameover toId, and the token and name form the auth
// payload.
std::shared_ptr<RTMModel> login()
{
    auto model = std::make_shared<RTMModel>();
    model->examGroup = QStringLiteral("EG1");
    model->teamGroup = QStringLiteral("TG1");
    model->secondId = QStringLiteral("PHONE2");
    model->user_name = QStringLiteral("考生甲");
    model->wsToken = QStringLiteral("tok-secret");
    return model;
}

// Keeps every text message the client hands to its delegate, in arrival order, so tests can
// compare the whole list exactly.
class RecordingDelegate final : public VZWebSocketDelegate {
public:
    void vzWebSocketDidReceiveMessage(const QString& message) override { received << message; }
    QStringList received;
};

// TearDown destroys the client explicitly, so it goes before the delegate, model, server and
// virtual time that it uses.
class VZWebSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A zero port means the loopback server is not listening, so the client URL built from it
        // would be useless.
        ASSERT_TRUE(server.port() != 0);
        client = std::make_unique<VZWebSocket>(server.url());
        client->setRtmModel(model);
        client->setDelegate(&delegate);
    }
    void TearDown() override { client.reset(); }

    // Connects and lets the auth frame and the first heartbeat out on connection `index`.
    void openConnection(int index)
    {
        // Connection indices are zero-based, so connection index exists once the count exceeds it;
        // the client must also report open before timers are run.
        ASSERT_TRUE(test::waitUntil([&] { return server.connectionCount() > index && client->isOpen(); }));
        // Runs timers already due at the current virtual time without advancing it. After this,
        // the connection must carry at least two frames: the auth and the first heartbeat.
        time.scheduler.runDue();
        ASSERT_TRUE(test::waitUntil([&] { return server.frames(index).size() >= 2; }));
    }
    // Counts only exact heartbeat frames on that connection; other frames are ignored.
    int heartbeats(int index) const { return static_cast<int>(server.frames(index).count(kHeartbeat)); }

    test::VirtualTime time;
    test::LoopbackWsServer server;
    std::shared_ptr<RTMModel> model = login();
    RecordingDelegate delegate;
    std::unique_ptr<VZWebSocket> client;
};

// The first quiet period shows that nothing else follows the open on its own. The 29999 ms step
// followed by the 1 ms step pins the heartbeat period at exactly 30 s of virtual time after the
// open.
TEST_F(VZWebSocketTest, OpenSendsAuthThenHeartbeatThenOneHeartbeatEvery30s)
{
    client->connectWebSocket();
    openConnection(0);
    test::quietPeriod();

    const QStringList frames = server.frames(0);
    ASSERT_EQ(frames.size(), 2);
    const QJsonObject auth = test::parseObject(frames[0]);
    EXPECT_EQ(auth.value("method").toString(), "auth");
    // The auth id is the client's rtm_uuid for this open.
    EXPECT_EQ(auth.value("id").toString(), client->rtm_uuid());
    EXPECT_EQ(auth.value("playload").toObject(),
              (QJsonObject{{"params", "tok-secret"}, {"userName", QStringLiteral("考生甲")}}));
    // The comparison is byte-exact, including the space after the first colon, so the heartbeat
    // must be a fixed string and not re-serialised JSON.
    EXPECT_EQ(frames[1].toUtf8(), QByteArray(R"({"id": "009","method":"kong"})"));

    time.scheduler.advance(29999ms);
    test::quietPeriod();
    EXPECT_EQ(server.frames(0).size(), 2);
    time.scheduler.advance(1ms);
    ASSERT_TRUE(test::waitUntil([&] { return server.frames(0).size() == 3; }));
    EXPECT_EQ(server.frames(0).last(), kHeartbeat);
}

// A server close schedules one reopen, and nothing connects before 1000 ms of virtual time. The
// new connection carries a fresh auth and its own heartbeat. After 30 s exactly one more beat
// arrives, which shows that only one heartbeat timer survived the reconnect.
TEST_F(VZWebSocketTest, ServerCloseReopensOnceAfterOneSecondWithNewAuthAndOneHeartbeatTimer)
{
    client->connectWebSocket();
    openConnection(0);
    const QString firstAuthId = client->rtm_uuid();

    server.socket(0)->close();
    ASSERT_TRUE(test::waitUntil([&] { return client->reconnectPending(); }));
    // Requested while waiting: dropped, and not sent later on its behalf.
    NotificationCenter::defaultCenter().post("send_message_to_rtm_lianmaied");

    time.scheduler.advance(999ms);
    test::quietPeriod();
    EXPECT_EQ(server.connectionCount(), 1);

    time.scheduler.advance(1ms);
    openConnection(1);
    test::quietPeriod();
    const QStringList frames = server.frames(1);
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(test::parseObject(frames[0]).value("method").toString(), "auth");
    // Each open gets a new rtm_uuid, so the second auth id must differ from the first.
    EXPECT_NE(test::parseObject(frames[0]).value("id").toString(), firstAuthId);
    EXPECT_EQ(frames[1], kHeartbeat);

    time.scheduler.advance(30s);
    // The code waits for the second beat, then a quiet period confirms that no leftover timer from
    // connection 0 adds a third.
    ASSERT_TRUE(test::waitUntil([&] { return heartbeats(1) == 2; }));
    test::quietPeriod();
    EXPECT_EQ(heartbeats(1), 2);
    EXPECT_EQ(server.connectionCount(), 2);
}

// An abort makes the client see both an error and a close for one connection, yet only one reopen
// may result. After the full second plus 5 s more, exactly two connections have ever been made,
// one is live, and no reopen is still pending.
TEST_F(VZWebSocketTest, ErrorFollowedByCloseOfOneConnectionGivesOneLiveConnection)
{
    client->connectWebSocket();
    openConnection(0);

    // An abort reaches the client as an error and a close of the same connection.
    server.socket(0)->abort();
    ASSERT_TRUE(test::waitUntil([&] { return client->reconnectPending(); }));
    test::quietPeriod();
    // A late report half a second on must not add a second reopen.
    time.scheduler.advance(500ms);
    client->reConnect();

    time.scheduler.advance(500ms);
    openConnection(1);
    time.scheduler.advance(5s);
    test::quietPeriod();
    // Two connections means connection 0 plus exactly one reopen; the aborted socket no longer
    // counts as live.
    EXPECT_EQ(server.connectionCount(), 2);
    EXPECT_EQ(server.liveCount(), 1);
    EXPECT_FALSE(client->reconnectPending());
}

// Calling closeWebSocket while a reopen is pending cancels the reopen. Two virtual minutes pass
// with no new connection and no further heartbeat on the first connection, so its timers have
// stopped too.
TEST_F(VZWebSocketTest, CloseWithinTheReopenSecondNeverReopensNorBeats)
{
    client->connectWebSocket();
    openConnection(0);

    server.socket(0)->close();
    ASSERT_TRUE(test::waitUntil([&] { return client->reconnectPending(); }));
    client->closeWebSocket();

    time.scheduler.advance(2min);
    test::quietPeriod();
    EXPECT_EQ(server.connectionCount(), 1);
    EXPECT_EQ(server.frames(0).size(), 2);
    EXPECT_FALSE(client->reconnectPending());
}

// A close started by the client ends the server's live connection. Unlike a close from the server,
// the resulting close report schedules no reopen and no heartbeat over two virtual minutes.
TEST_F(VZWebSocketTest, ClosedClientSendsCloseAndTheCloseReportDoesNotReopen)
{
    client->connectWebSocket();
    openConnection(0);

    client->closeWebSocket();
    ASSERT_TRUE(test::waitUntil([&] { return server.liveCount() == 0; }));
    time.scheduler.advance(2min);
    test::quietPeriod();
    EXPECT_EQ(server.connectionCount(), 1);
    EXPECT_EQ(server.frames(0).size(), 2);
}

// A plain TCP listener never completes the WebSocket handshake. The open gives up at exactly 10 s
// of virtual time, and the retry 1 s later shows up as a second accepted TCP connection.
TEST_F(VZWebSocketTest, UnansweredOpenTimesOutAfterTenSecondsAndIsRetried)
{
    QTcpServer silent;  // accepts the connection, never answers the handshake
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    int accepted = 0;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        // Drains every pending socket; none of them is read from or written to.
        while (silent.nextPendingConnection())
            ++accepted;
    });
    VZWebSocket stuck(QStringLiteral("ws://127.0.0.1:%1/websocket").arg(silent.serverPort()));
    stuck.setRtmModel(model);
    stuck.connectWebSocket();
    ASSERT_TRUE(test::waitUntil([&] { return accepted == 1; }));

    time.scheduler.advance(9999ms);
    EXPECT_FALSE(stuck.reconnectPending());
    time.scheduler.advance(1ms);
    EXPECT_TRUE(stuck.reconnectPending());
    time.scheduler.advance(1s);
    ASSERT_TRUE(test::waitUntil([&] { return accepted == 2; }));
    // Cancels further retries before stuck and silent go out of scope.
    stuck.closeWebSocket();
}

// The binary frame is sent before the text frame on the same socket, so a wrongly delivered binary
// frame would already be in the list once the text arrives; the quiet period leaves room for
// anything late.
TEST_F(VZWebSocketTest, TextFramesReachTheDelegateUnchangedBinaryFramesReachNoOne)
{
    client->connectWebSocket();
    openConnection(0);

    server.socket(0)->sendBinaryMessage(QByteArray(R"({"method":"p2p"})"));
    server.socket(0)->sendTextMessage(QStringLiteral(R"({"method":"kong", "x": "数据"})"));
    ASSERT_TRUE(test::waitUntil([&] { return !delegate.received.isEmpty(); }));
    test::quietPeriod();
    EXPECT_EQ(delegate.received, QStringList{QStringLiteral(R"({"method":"kong", "x": "数据"})")});
}

// A frame or message over the bound is refused from its header, before its body is buffered: the
// connection closes and reopens as after any close, and the new one carries frames as before.
TEST_F(VZWebSocketTest, OversizedFramesAndMessagesAreRefusedAndTheNextConnectionWorks)
{
    // The bound is inclusive. Exactly kBound bytes in one frame is delivered, while one byte more
    // is refused whether it comes as one frame or split into 64 KiB frames, so the limit applies
    // to the whole message and not only to each frame.
    constexpr qsizetype kBound = VZWebSocket::kMaxIncomingBytes;
    const struct {
        const char* what;
        qsizetype bytes;
        qsizetype frameBytes;  // the server splits the message into frames of this size
        bool delivered;
    } cases[] = {
        {"one frame at the bound", kBound, kBound, true},
        {"one frame over the bound", kBound + 1, kBound + 1, false},
        {"a message over the bound in small frames", kBound + 1, 64 * 1024, false},
        {"a much larger frame", 16 * kBound, 16 * kBound, false},
    };
    client->connectWebSocket();
    int connection = 0;
    openConnection(connection);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        delegate.received.clear();
        QWebSocket* peer = server.socket(connection);
        // Qt splits each outgoing message into frames of this size. The setting belongs to one
        // socket, so it is set again on each new peer.
        peer->setOutgoingFrameSize(static_cast<quint64>(c.frameBytes));
        // Each 'x' is one byte in UTF-8, so c.bytes is both the character count and the byte
        // count.
        peer->sendTextMessage(QString(c.bytes, QLatin1Char('x')));
        if (c.delivered) {
            ASSERT_TRUE(test::waitUntil([&] { return !delegate.received.isEmpty(); }));
            EXPECT_EQ(delegate.received.first().size(), c.bytes);
            continue;
        }
        // A refusal shows up as a pending reopen and the server losing its live connection, with
        // nothing delivered.
        ASSERT_TRUE(test::waitUntil([&] { return client->reconnectPending(); }));
        EXPECT_TRUE(test::waitUntil([&] { return server.liveCount() == 0; }));
        EXPECT_TRUE(delegate.received.isEmpty());

        // A delivered case stays on the current connection, while each refused case moves to the
        // next index once kReconnectDelay has passed; a plain message there shows the refusal left
        // the new connection working.
        time.scheduler.advance(VZWebSocket::kReconnectDelay);
        openConnection(++connection);
        server.socket(connection)->sendTextMessage(QStringLiteral(R"({"method":"kong"})"));
        ASSERT_TRUE(test::waitUntil([&] { return !delegate.received.isEmpty(); }));
        EXPECT_EQ(delegate.received, QStringList{QStringLiteral(R"({"method":"kong"})")});
    }
}

// Each notification must yield exactly one frame: the marker sent right after it must be the
// second new frame. Ids are stripped and must be 36 characters long and distinct across rows. The
// rest of the frame must equal the expected object exactly, so any extra key fails.
TEST_F(VZWebSocketTest, EachSendNotificationBuildsItsFrameFromTheCurrentLogin)
{
    struct Row {
        const char* notification;
        QVariant object;
        QJsonObject expected;  // without "id"
    };
    const Row rows[] = {
        {"send_message_to_rtm_group", {}, {{"method", "joingroup"}, {"playload", QJsonObject{{"params", "EG1,TG1"}}}}},
        {"send_message_to_rtm_cmd",
         QStringLiteral("ROOM5,U77"),
         {{"method", "chat"},
          {"groupId", "TG1"},
          {"toRole", "3"},
          {"playload", QJsonObject{{"cmd", "handup"}, {"param", "ROOM5,U77"}}}}},
        {"send_message_to_rtm_cmd_cancel",
         {},
         {{"method", "chat"}, {"groupId", "TG1"}, {"toRole", "3"}, {"playload", QJsonObject{{"cmd", "handoff"}}}}},
        {"send_message_to_rtm_lianmaied",
         QStringLiteral("ignored"),
         {{"method", "chat"},
          {"groupId", "TG1"},
          {"playload", QJsonObject{{"cmd", "linkmiced"}, {"params", QStringLiteral("用户已收到连麦消息")}}}}},
        {"send_ban_message_to_rtm",
         {},
         {{"method", "chat"},
          {"groupId", "TG1"},
          {"playload", QJsonObject{{"cmd", "ban"}, {"params", QStringLiteral("AI检测疑似违纪")}}}}},
        {"send_gameover_message_to_rtm",
         {},
         {{"method", "p2p"}, {"toId", "PHONE2"}, {"toRole", "1"}, {"playload", QJsonObject{{"cmd", "gameover"}}}}},
    };

    client->connectWebSocket();
    openConnection(0);
    QSet<QString> ids;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.notification);
        const qsizetype before = server.frames(0).size();
        NotificationCenter::defaultCenter().post(row.notification, row.object);
        ASSERT_TRUE(test::waitUntil([&] { return server.frames(0).size() > before; }));
        // The marker is sent as raw text, so it marks the end of whatever the notification
        // produced.
        client->sendMsg(QStringLiteral("marker"));
        ASSERT_TRUE(test::waitUntil([&] { return server.frames(0).last() == "marker"; }));
        ASSERT_EQ(server.frames(0).size(), before + 2) << "exactly one frame per notification";
        QJsonObject frame = test::parseObject(server.frames(0).at(before));
        const QString id = frame.take("id").toString();
        EXPECT_EQ(id.size(), 36);
        ids.insert(id);
        EXPECT_EQ(frame, row.expected);
    }
    EXPECT_EQ(ids.size(), static_cast<qsizetype>(std::size(rows)));

    // A ready frame leaves verbatim.
    const QString ready = QStringLiteral(
        R"({"id":"A1","method":"p2p","toId":"inv9","toRole":"3","playload":{"cmd":"linkeoff","params":"用户主动断开了连麦"}})");
    // A ready frame keeps its own id instead of getting a generated one.
    NotificationCenter::defaultCenter().post("send_message_to_rtm", ready);
    ASSERT_TRUE(test::waitUntil([&] { return server.frames(0).last() == ready; }));

    // The raise-hand room becomes the group of the next frame.
    NotificationCenter::defaultCenter().post("websocket_edit_teamGroup", QStringLiteral("ROOM5"));
    NotificationCenter::defaultCenter().post("send_message_to_rtm_cmd_cancel");
    ASSERT_TRUE(test::waitUntil([&] { return server.frames(0).last().contains("handoff"); }));
    EXPECT_EQ(test::parseObject(server.frames(0).last()).value("groupId").toString(), "ROOM5");
    // The edit also writes into the model shared with the client, so the test's own login object
    // now holds ROOM5.
    EXPECT_EQ(model->teamGroup, "ROOM5");
}

// The join-group, the help reports, the suspect-picture frame and a ready frame marked as sent
// once are sent once by their flows: requested before the channel is open, they leave right after
// the auth, in order, and only once. Other frames are dropped.
TEST_F(VZWebSocketTest, OnceFramesWaitForTheOpenOthersAreDropped)
{
    NotificationCenter& centre = NotificationCenter::defaultCenter();
    const QString hangUp = QStringLiteral(R"({"id":"A1","method":"p2p","playload":{"cmd":"linkeoff"}})");
    const QString ack = QStringLiteral(R"({"id":"A2","method":"ack","playload":{"cmd":"ok"}})");
    centre.post("send_message_to_rtm_group");  // never connected
    centre.post("send_ban_message_to_rtm");
    client->connectWebSocket();
    centre.post("send_message_to_rtm_cmd", QStringLiteral("ROOM5,U77"));  // connecting
    centre.post("send_message_to_rtm", hangUp, {{QString::fromLatin1(VZWebSocket::kSentOnceKey), true}});
    centre.post("send_message_to_rtm", ack);
    centre.post("send_message_to_rtm_cmd_cancel");
    centre.post("send_message_to_rtm_lianmaied");
    client->sendMsg(QStringLiteral("early"));
    // Five requests are kept: join-group, ban, handup, the hang-up marked with kSentOnceKey, and
    // handoff. The unmarked ack, the lianmaied report and the raw early message are dropped.
    EXPECT_EQ(client->waitingFrameCount(), 5);
    openConnection(0);
    // Seven frames are expected: the auth, the five waiting frames in the order they were posted,
    // then the heartbeat.
    ASSERT_TRUE(test::waitUntil([&] { return server.frames(0).size() >= 7; }));
    test::quietPeriod();

    QStringList methods;
    for (const QString& frame : server.frames(0)) {
        const QJsonObject object = test::parseObject(frame);
        // Each frame is reduced to "method cmd"; frames without a playload cmd, such as the auth
        // and the heartbeat, end in a space.
        methods << object.value("method").toString() + " " + object.value("playload").toObject().value("cmd").toString();
    }
    EXPECT_EQ(methods, (QStringList{"auth ", "joingroup ", "chat ban", "chat handup", "p2p linkeoff", "chat handoff",
                                    "kong "}));
    EXPECT_EQ(server.frames(0).at(4), hangUp) << "a ready frame leaves unchanged";
    EXPECT_EQ(client->waitingFrameCount(), 0);

    // Not again on the next connection.
    server.socket(0)->close();
    ASSERT_TRUE(test::waitUntil([&] { return client->reconnectPending(); }));
    time.scheduler.advance(VZWebSocket::kReconnectDelay);
    openConnection(1);
    test::quietPeriod();
    EXPECT_EQ(server.frames(1).size(), 2);
}

// A held loop counts as one step of the open's time-out; a server that stays silent once the loop
// runs again is given up as before. The waiting join-group stays for the next connection, not past
// a close.
TEST_F(VZWebSocketTest, ASilentServerIsGivenUpAfterTheLoopsOwnTimeOutWaitingFramesKept)
{
    QTcpServer silent;  // accepts the connection, never answers the handshake
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    VZWebSocket stuck(QStringLiteral("ws://127.0.0.1:%1/websocket").arg(silent.serverPort()));
    stuck.setRtmModel(model);
    stuck.connectWebSocket();
    NotificationCenter::defaultCenter().post("send_message_to_rtm_group");
    time.scheduler.hold(30s);
    time.scheduler.runDue();
    // The held stretch counts as only one kOpenTimeoutStep. The give-up therefore comes 1 ms after
    // a further kOpenTimeout minus kOpenTimeoutStep of virtual time, not after the full time-out.
    time.scheduler.advance(VZWebSocket::kOpenTimeout - VZWebSocket::kOpenTimeoutStep - 1ms);
    EXPECT_FALSE(stuck.reconnectPending());
    time.scheduler.advance(1ms);
    EXPECT_TRUE(stuck.reconnectPending());
    // Giving up keeps the waiting join-group for the next connection, but an explicit close
    // discards it.
    EXPECT_EQ(stuck.waitingFrameCount(), 1) << "kept for the next connection";
    stuck.closeWebSocket();
    EXPECT_EQ(stuck.waitingFrameCount(), 0);
}

// The main thread held (a window being built) between the open and its answer: once the loop runs
// again the connection is still wanted, opens and carries the join-group; no second one is made.
TEST_F(VZWebSocketTest, AnOpenHeldUpByABusyLoopIsNotGivenUp)
{
    client->connectWebSocket();
    NotificationCenter::defaultCenter().post("send_message_to_rtm_group");
    time.scheduler.hold(30s);
    time.scheduler.runDue();
    // The 30 s hold is far past the 10 s open time-out, yet no give-up is pending once the loop
    // runs again.
    EXPECT_FALSE(client->reconnectPending());

    openConnection(0);
    // The third frame is awaited so that the join-group can be checked at index 1, between the
    // auth and the heartbeat.
    ASSERT_TRUE(test::waitUntil([&] { return server.frames(0).size() >= 3; }));
    EXPECT_EQ(test::parseObject(server.frames(0)[1]).value("method").toString(), "joingroup");

    // Two virtual minutes with no second connection show that no stale time-out from the held open
    // fires later.
    time.scheduler.advance(2min);
    test::quietPeriod();
    EXPECT_EQ(server.connectionCount(), 1);
    EXPECT_TRUE(client->isOpen());
}

// Plain ws is accepted only for the loopback hosts shown: an IPv4 address, localhost and the IPv6
// address. wss to a remote host is accepted. Plain ws to a remote name or private address is
// refused, as are https and an address with no host.
TEST(VZWebSocketAddressTest, PlainWsOnlyToThisMachine)
{
    const struct {
        const char* address;
        bool acceptable;
    } rows[] = {
        {"wss://msg.example.com:443/websocket", true},
        {"ws://127.0.0.1:8080/websocket", true},
        {"ws://localhost:8080/websocket", true},
        {"ws://[::1]:8080/websocket", true},
        {"ws://msg.example.com/websocket", false},
        {"ws://10.0.0.1/websocket", false},
        {"https://msg.example.com/websocket", false},
        {"ws://", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(VZWebSocket::isAcceptableAddress(QString::fromLatin1(row.address)), row.acceptable) << row.address;
}

}  // namespace
