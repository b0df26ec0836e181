/*
 * Tests the room controller's microphone-link flow. A link request arrives as the
 * "user_recevied_message_interview" notification, and the controller answers with an ack frame
 * posted to "send_message_to_rtm". After a connect delay of one second it opens the link panel and
 * un-mutes and views the invigilator through the fake engine. The fixture records what the
 * controller posts through two PostRecorders, and reads the engine's calls with takeCalls, which
 * returns the calls made since the last take. Every way a link ends (the hang-up notification, the
 * invigilator leaving, both media going off, or leaving the room) must send one "linkeoff" p2p
 * frame and leave the controller free for the next request. The last tests carry the messages over
 * a loopback WebSocket to check what waits through a reconnect.
 */
#include "RoomTestSupport.h"

#include "common/LoopbackWsServer.h"
#include "common/WaitUntil.h"

#include "network/messaging/VZWebSocket.h"
#include "support/SystemCacheTools.h"

using namespace std::chrono_literals;

namespace velmora::test {
namespace {

class LinkMicTest : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        // The saved name goes into the behaviour log's description of a hang-up, which the first
        // test checks word for word.
        SystemCacheTools::saveUserDefaultInforByValue(QStringLiteral("张三"), QStringLiteral("userName"));
    }
    void request(const QString& role, const QString& params, const QString& requestId = QStringLiteral("q-1"))
    {
        // Role "3" is the invigilator's role in these tests and `params` carries the invigilator's
        // id. The ack echoes `requestId` as its params. settle lets the controller handle the
        // request before the caller checks.
        NotificationCenter::defaultCenter().post(QStringLiteral("user_recevied_message_interview"),
                                                 linkmic(role, params, requestId));
        settle();
    }
    // The cmd of each ack sent so far.
    QStringList ackCmds() const
    {
        QStringList cmds;
        // Only frames whose method is "ack" count, in the order they were sent. Their cmd is "ok"
        // for an accepted request and "no" for a refused one, read from the "playload" object as
        // the frames name it.
        for (const QJsonObject& f : sent.frames()) {
            if (f.value(QStringLiteral("method")).toString() == QStringLiteral("ack"))
                cmds << f.value(QStringLiteral("playload")).toObject().value(QStringLiteral("cmd")).toString();
        }
        return cmds;
    }
    QList<QJsonObject> linkeoffs() const
    {
        QList<QJsonObject> result;
        // Every "p2p" frame the controller posted. In these tests the only p2p message is the
        // link-off, so the size is the number of hang-ups the invigilator was told of.
        for (const QJsonObject& f : sent.frames()) {
            if (f.value(QStringLiteral("method")).toString() == QStringLiteral("p2p"))
                result << f;
        }
        return result;
    }
    // Accepts a link from invigilator "900" and lets it connect, the invigilator in the room.
    void link(RoomController& r)
    {
        // The invigilator is in the room before the request, so the view can start as soon as the
        // one-second delay ends. takeCalls afterwards means later checks see only the link's own
        // calls.
        Q_EMIT engine->remoteUserEntered(QStringLiteral("900"));
        request(QStringLiteral("3"), QStringLiteral("900"));
        advance(1s);
        ASSERT_TRUE(r.viewState().linkPanelOpen);
        engine->takeCalls();
    }

    // `sent` records the frames for the messaging channel. `lianmaied` records the accept notice,
    // one post per accepted request.
    PostRecorder sent{QStringLiteral("send_message_to_rtm")};
    PostRecorder lianmaied{QStringLiteral("send_message_to_rtm_lianmaied")};
};

TEST_F(LinkMicTest, AcceptConnectRefuseHangUpAndAcceptAgain)
{
    RoomController& r = makeRoom();
    enter(r);
    Q_EMIT engine->remoteUserEntered(QStringLiteral("900"));
    engine->takeCalls();

    request(QStringLiteral("3"), QStringLiteral("900"), QStringLiteral("req-7"));
    // Accepting gives one notice, one ack and one help report. The ack goes to the invigilator's
    // messaging id with role "3", and the help report carries isHelp "3".
    EXPECT_EQ(lianmaied.objects.size(), 1);
    ASSERT_EQ(sent.frames().size(), 1);
    const QJsonObject ack = sent.frames().first();
    EXPECT_EQ(ack.value(QStringLiteral("method")).toString(), QStringLiteral("ack"));
    EXPECT_EQ(ack.value(QStringLiteral("toId")).toString(), QStringLiteral("inv-rtm"));
    EXPECT_EQ(ack.value(QStringLiteral("toRole")).toString(), QStringLiteral("3"));
    EXPECT_EQ(ack.value(QStringLiteral("playload")).toObject(),
              (QJsonObject{{QStringLiteral("params"), QStringLiteral("req-7")}, {QStringLiteral("cmd"), QStringLiteral("ok")}}));
    EXPECT_FALSE(ack.value(QStringLiteral("id")).toString().isEmpty());
    ASSERT_EQ(gateway.count(kHelp), 1);
    EXPECT_EQ(gateway.last(kHelp).json().value(QStringLiteral("isHelp")).toString(), QStringLiteral("3"));

    // A second request during the connect delay is refused and not reported.
    request(QStringLiteral("3"), QStringLiteral("901"));
    // A request from "901" during the connect delay is refused with "no", without a help report
    // and without opening a panel.
    EXPECT_EQ(ackCmds(), (QStringList{QStringLiteral("ok"), QStringLiteral("no")}));
    EXPECT_EQ(gateway.count(kHelp), 1);
    EXPECT_FALSE(r.viewState().linkPanelOpen);

    // The delay is exactly one second: at 999 ms the panel is still shut, and one more millisecond
    // opens it for "900".
    advance(999ms);
    EXPECT_FALSE(r.viewState().linkPanelOpen);
    advance(1ms);
    EXPECT_TRUE(r.viewState().linkPanelOpen);
    EXPECT_EQ(r.linkedUser(), QStringLiteral("900"));
    // The exact list and order of engine calls when the link connects, stream 0 only.
    EXPECT_EQ(engine->takeCalls(),
              (QStringList{QStringLiteral("muteRemoteAudio 900 0"), QStringLiteral("muteRemoteVideo 900 0 0"),
                           QStringLiteral("muteRemoteVideo 900 0 0"), QStringLiteral("startRemoteView 900 0")}));

    // While linked every request is refused.
    request(QStringLiteral("3"), QStringLiteral("900"));
    // While a link is open, even the linked invigilator's own new request is refused.
    EXPECT_EQ(ackCmds().last(), QStringLiteral("no"));

    NotificationCenter::defaultCenter().post(QStringLiteral("user_hang_up"));
    settle();
    EXPECT_FALSE(r.viewState().linkPanelOpen);
    // Hanging up mutes the invigilator's audio and all three video streams, 0, 1 and 2, sends one
    // link-off frame to "inv-rtm", and files one behaviour log with behavior "linkmic".
    EXPECT_EQ(engine->takeCalls(),
              (QStringList{QStringLiteral("muteRemoteAudio 900 1"), QStringLiteral("muteRemoteVideo 900 0 1"),
                           QStringLiteral("muteRemoteVideo 900 1 1"), QStringLiteral("muteRemoteVideo 900 2 1")}));
    ASSERT_EQ(linkeoffs().size(), 1);
    EXPECT_EQ(linkeoffs().first().value(QStringLiteral("toId")).toString(), QStringLiteral("inv-rtm"));
    EXPECT_EQ(linkeoffs().first().value(QStringLiteral("toRole")).toString(), QStringLiteral("3"));
    EXPECT_EQ(linkeoffs().first().value(QStringLiteral("playload")).toObject(),
              (QJsonObject{{QStringLiteral("cmd"), QStringLiteral("linkeoff")},
                           {QStringLiteral("params"), QStringLiteral("用户主动断开了连麦")}}));
    ASSERT_EQ(gateway.count(kBehaviourLog), 1);
    EXPECT_EQ(gateway.last(kBehaviourLog).json().value(QStringLiteral("desc")).toString(),
              QStringLiteral("挂断与【张三】的连麦"));
    EXPECT_EQ(gateway.last(kBehaviourLog).json().value(QStringLiteral("behavior")).toString(), QStringLiteral("linkmic"));
    EXPECT_TRUE(r.linkedUser().isEmpty());

    // A second hang-up sends nothing more; the next request is accepted.
    NotificationCenter::defaultCenter().post(QStringLiteral("user_hang_up"));
    // The second notification is posted with no link open, so the link-off count stays at 1. The
    // request after it is accepted at once.
    EXPECT_EQ(linkeoffs().size(), 1);
    request(QStringLiteral("3"), QStringLiteral("900"));
    EXPECT_EQ(ackCmds().last(), QStringLiteral("ok"));
}

TEST_F(LinkMicTest, RequestsThatDoNotLink)
{
    struct Case {
        const char* what;
        QString firstMonitor;
        QString role;
        QString params;
        QStringList acks;
    };
    // Role "0" and an empty invigilator id are refused with "no". With firstMonitor "0" or absent,
    // no ack is sent at all, so the expected list is empty.
    const Case cases[] = {
        {"examinee role", QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("900"), {QStringLiteral("no")}},
        {"no invigilator id", QStringLiteral("1"), QStringLiteral("3"), QString(), {QStringLiteral("no")}},
        {"nothing published", QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("900"), {}},
        {"first monitor absent", QString(), QStringLiteral("3"), QStringLiteral("900"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both recorders are cleared for each case, but the gateway keeps counting across cases,
        // so its help count is compared with a baseline instead.
        sent.objects.clear();
        lianmaied.objects.clear();
        const int reports = gateway.count(kHelp);
        ExamSettings settings;
        settings.firstMonitor = c.firstMonitor;
        RoomController& r = makeRoom(settings);
        enter(r);
        request(c.role, c.params);
        // Two seconds is past the one-second delay, so a panel that opened late would show here.
        advance(2s);
        EXPECT_EQ(ackCmds(), c.acks);
        EXPECT_TRUE(lianmaied.objects.isEmpty());
        EXPECT_EQ(gateway.count(kHelp), reports);
        EXPECT_FALSE(r.viewState().linkPanelOpen);
        EXPECT_TRUE(r.linkedUser().isEmpty());
    }
}

TEST_F(LinkMicTest, InvigilatorAvailability)
{
    RoomController& r = makeRoom();
    enter(r);
    link(r);

    // linkVideoOff starts true and stays so after availability until the first remote frame of
    // "900" arrives.
    EXPECT_TRUE(r.viewState().linkVideoOff) << "nothing to show yet";
    Q_EMIT engine->userVideoAvailable(QStringLiteral("900"), true);
    Q_EMIT engine->userAudioAvailable(QStringLiteral("900"), true);
    EXPECT_TRUE(r.viewState().linkVideoOff) << "the video-off picture stays until the first frame";
    // Video availability alone brings the un-mute and startRemoteView. Audio availability adds no
    // call.
    EXPECT_EQ(engine->takeCalls(),
              (QStringList{QStringLiteral("muteRemoteVideo 900 0 0"), QStringLiteral("startRemoteView 900 0")}));
    Q_EMIT engine->remoteVideoFrame(QStringLiteral("900"), QImage(4, 4, QImage::Format_RGB32));
    EXPECT_FALSE(r.viewState().linkVideoOff);

    // Another user's events do not touch the link.
    Q_EMIT engine->userVideoAvailable(QStringLiteral("901"), false);
    // Events for "901" are ignored while "900" is linked.
    Q_EMIT engine->userAudioAvailable(QStringLiteral("901"), false);
    EXPECT_FALSE(r.viewState().linkVideoOff);

    // Video stops, audio goes on: the picture says so and the link stays.
    Q_EMIT engine->userVideoAvailable(QStringLiteral("900"), false);
    // Video off alone only brings back the video-off picture. The panel stays open and no link-off
    // is sent.
    EXPECT_TRUE(r.viewState().linkVideoOff);
    EXPECT_TRUE(r.viewState().linkPanelOpen);
    EXPECT_TRUE(linkeoffs().isEmpty());

    // Audio stops too: hang-up.
    Q_EMIT engine->userAudioAvailable(QStringLiteral("900"), false);
    // With video already off, audio off as well ends the link the way the hang-up button does.
    EXPECT_FALSE(r.viewState().linkPanelOpen);
    EXPECT_EQ(linkeoffs().size(), 1);
    EXPECT_TRUE(r.linkedUser().isEmpty());
}

TEST_F(LinkMicTest, InvigilatorLeavingOrTheRoomEndingHangsUp)
{
    for (const bool roomLeft : {false, true}) {
        SCOPED_TRACE(roomLeft);
        // `sent` is cleared each round, so each round must add exactly one link-off of its own.
        sent.objects.clear();
        RoomController& r = makeRoom();
        enter(r);
        link(r);
        if (roomLeft)
            Q_EMIT engine->leftRoom();
        else
            Q_EMIT engine->remoteUserLeft(QStringLiteral("900"));
        EXPECT_FALSE(r.viewState().linkPanelOpen);
        EXPECT_EQ(linkeoffs().size(), 1);
    }
}

TEST_F(LinkMicTest, VideoStartsWhenTheInvigilatorIsNotYetInTheRoom)
{
    RoomController& r = makeRoom();
    enter(r);
    engine->takeCalls();
    request(QStringLiteral("3"), QStringLiteral("900"));
    advance(1s);
    // The invigilator has not entered, so the connect step starts no view. The view starts once
    // video availability arrives.
    EXPECT_FALSE(engine->calls.contains(QStringLiteral("startRemoteView 900 0")));
    Q_EMIT engine->userVideoAvailable(QStringLiteral("900"), true);
    EXPECT_TRUE(engine->calls.contains(QStringLiteral("startRemoteView 900 0")));
    int frames = 0;
    // Only frames of the linked user are passed on: the frame from "77" is dropped, so the count
    // is 1.
    QObject::connect(&r, &RoomController::linkVideoFrame, &r, [&](const QImage&) { ++frames; });
    Q_EMIT engine->remoteVideoFrame(QStringLiteral("900"), QImage(4, 4, QImage::Format_RGB32));
    Q_EMIT engine->remoteVideoFrame(QStringLiteral("77"), QImage(4, 4, QImage::Format_RGB32));
    EXPECT_EQ(frames, 1);
}

TEST_F(LinkMicTest, AfterLeavingTheRoomEveryRequestIsRefusedAndNothingElseHappens)
{
    RoomController& r = makeRoom();
    enter(r);
    Q_EMIT engine->remoteUserEntered(QStringLiteral("900"));
    // reJoinRTC leaves the room. From then on both requests get "no", with no notice, no help
    // report and no panel, even after the delay.
    r.reJoinRTC();
    settle();
    request(QStringLiteral("3"), QStringLiteral("900"));
    advance(2s);
    request(QStringLiteral("3"), QStringLiteral("901"), QStringLiteral("q-2"));
    advance(2s);
    EXPECT_EQ(ackCmds(), (QStringList{QStringLiteral("no"), QStringLiteral("no")}));
    EXPECT_TRUE(lianmaied.objects.isEmpty());
    EXPECT_EQ(gateway.count(kHelp), 0);
    EXPECT_FALSE(r.viewState().linkPanelOpen);
    EXPECT_TRUE(r.linkedUser().isEmpty());
}

TEST_F(LinkMicTest, HangUpDuringTheConnectDelayUndoesTheLinkFirstTimeAndLater)
{
    enum class HangUp { Button, InvigilatorLeft, RoomLost };
    struct Case {
        const char* what;
        bool linkedBefore;
        HangUp how;
    };
    // The hang-up comes 500 ms into the one-second delay. The room-lost case is run only for a
    // first link.
    const Case cases[] = {
        {"first link, hang-up button", false, HangUp::Button},
        {"first link, invigilator left", false, HangUp::InvigilatorLeft},
        {"first link, room lost", false, HangUp::RoomLost},
        {"later link, hang-up button", true, HangUp::Button},
        {"later link, invigilator left", true, HangUp::InvigilatorLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoomController& r = makeRoom();
        enter(r);
        // A full link and hang-up before the request checks that an earlier link leaves nothing
        // behind. `sent` is cleared after it, so the counts below cover only the second link.
        if (c.linkedBefore) {
            link(r);
            NotificationCenter::defaultCenter().post(QStringLiteral("user_hang_up"));
            settle();
        }
        Q_EMIT engine->remoteUserEntered(QStringLiteral("900"));
        sent.objects.clear();
        request(QStringLiteral("3"), QStringLiteral("900"));
        advance(500ms);
        switch (c.how) {
        case HangUp::Button:
            NotificationCenter::defaultCenter().post(QStringLiteral("user_hang_up"));
            break;
        case HangUp::InvigilatorLeft:
            Q_EMIT engine->remoteUserLeft(QStringLiteral("900"));
            break;
        case HangUp::RoomLost:
            Q_EMIT engine->leftRoom();
            break;
        }
        settle();
        EXPECT_TRUE(r.linkedUser().isEmpty());
        EXPECT_EQ(linkeoffs().size(), 1) << "the invigilator is told the link is off";
        // Two seconds later the delay that was cut short has long passed; its timer must not open
        // a panel or set a linked user.
        advance(2s);
        EXPECT_FALSE(r.viewState().linkPanelOpen) << "no panel for someone who is gone";
        EXPECT_TRUE(r.linkedUser().isEmpty());
        // The next request is taken at once.
        request(QStringLiteral("3"), QStringLiteral("901"));
        // `sent` was cleared before the request, so the list is the "ok" for "900" and then the
        // "ok" for "901".
        EXPECT_EQ(ackCmds(), (QStringList{QStringLiteral("ok"), QStringLiteral("ok")}));
    }
}

// The exam window's exit leaves the room: a link open or under way is hung up as the panel's
// button does, so the invigilator is told, and only then is the room left.
TEST_F(LinkMicTest, LeavingTheRoomHangsUpTheLinkFirst)
{
    for (const bool connected : {true, false}) {
        // Both an open link and one still in its connect delay must be hung up before the room is
        // left.
        SCOPED_TRACE(connected ? "link open" : "link in its connect delay");
        sent.objects.clear();
        RoomController& r = makeRoom();
        enter(r);
        if (connected) {
            link(r);
        } else {
            Q_EMIT engine->remoteUserEntered(QStringLiteral("900"));
            request(QStringLiteral("3"), QStringLiteral("900"));
            advance(500ms);
            engine->takeCalls();
        }
        const int logs = gateway.count(kBehaviourLog);

        r.reJoinRTC();
        EXPECT_FALSE(r.viewState().linkPanelOpen);
        // With the link gone, the hand button is shown again.
        EXPECT_TRUE(r.viewState().handShown);
        EXPECT_TRUE(r.linkedUser().isEmpty());
        ASSERT_EQ(linkeoffs().size(), 1) << "the invigilator is not told";
        EXPECT_EQ(linkeoffs().first().value(QStringLiteral("toId")).toString(), QStringLiteral("inv-rtm"));
        EXPECT_EQ(linkeoffs().first().value(QStringLiteral("playload")).toObject().value(QStringLiteral("cmd")).toString(),
                  QStringLiteral("linkeoff"));
        // The invigilator's media are let go while the room is still there to ask.
        ASSERT_TRUE(engine);
        // The remote media are muted before clearLocalFrameSink and leave, while the engine is
        // still in the room. The connect-delay case cleared its calls, so its list has the same
        // order.
        EXPECT_EQ(engine->takeCalls(),
                  (QStringList{QStringLiteral("muteRemoteAudio 900 1"), QStringLiteral("muteRemoteVideo 900 0 1"),
                               QStringLiteral("muteRemoteVideo 900 1 1"), QStringLiteral("muteRemoteVideo 900 2 1"),
                               QStringLiteral("clearLocalFrameSink"), QStringLiteral("leave")}));
        settle();
        // The behaviour log arrives only after settle, one entry more than before the leave.
        EXPECT_EQ(gateway.count(kBehaviourLog), logs + 1);
        advance(2s);
        EXPECT_FALSE(r.viewState().linkPanelOpen);
        EXPECT_EQ(linkeoffs().size(), 1);
    }
}

// A link's video-off picture follows that link's invigilator only. The earlier link ended with its
// invigilator's video off; the next invigilator publishes before asking (as the invigilator tool
// does), so no availability event comes during the new link.
TEST_F(LinkMicTest, EachLinkStartsWithItsOwnVideoState)
{
    enum class End { InvigilatorLeft, VideoThenAudioOff, VideoOffThenHangUpButton };
    // Each case ends the first link with the invigilator's video off, then links "901", whose
    // availability was reported before its request.
    const struct {
        const char* what;
        End end;
    } cases[] = {
        {"invigilator left", End::InvigilatorLeft},
        {"video off, then audio off", End::VideoThenAudioOff},
        {"video off, then the hang-up button", End::VideoOffThenHangUpButton},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RoomController& r = makeRoom();
        enter(r);
        link(r);
        Q_EMIT engine->userVideoAvailable(QStringLiteral("900"), true);
        Q_EMIT engine->userAudioAvailable(QStringLiteral("900"), true);
        Q_EMIT engine->remoteVideoFrame(QStringLiteral("900"), QImage(4, 4, QImage::Format_RGB32));
        ASSERT_FALSE(r.viewState().linkVideoOff);
        switch (c.end) {
        case End::InvigilatorLeft:
            // In the order the room reports a publisher leaving.
            Q_EMIT engine->userAudioAvailable(QStringLiteral("900"), false);
            // Audio off comes before video off here. Video is still on when audio goes, so the
            // link may end either on the audio or on the leave that follows.
            Q_EMIT engine->userVideoAvailable(QStringLiteral("900"), false);
            Q_EMIT engine->remoteUserLeft(QStringLiteral("900"));
            break;
        case End::VideoThenAudioOff:
            Q_EMIT engine->userVideoAvailable(QStringLiteral("900"), false);
            Q_EMIT engine->userAudioAvailable(QStringLiteral("900"), false);
            break;
        case End::VideoOffThenHangUpButton:
            Q_EMIT engine->userVideoAvailable(QStringLiteral("900"), false);
            NotificationCenter::defaultCenter().post(QStringLiteral("user_hang_up"));
            break;
        }
        settle();
        ASSERT_FALSE(r.viewState().linkPanelOpen);
        ASSERT_TRUE(r.linkedUser().isEmpty());

        // The next invigilator is in the room and publishing before the request.
        Q_EMIT engine->remoteUserEntered(QStringLiteral("901"));
        Q_EMIT engine->userVideoAvailable(QStringLiteral("901"), true);
        Q_EMIT engine->userAudioAvailable(QStringLiteral("901"), true);
        engine->takeCalls();
        request(QStringLiteral("3"), QStringLiteral("901"));
        advance(1s);
        ASSERT_TRUE(r.viewState().linkPanelOpen);
        EXPECT_TRUE(engine->calls.contains(QStringLiteral("startRemoteView 901 0")));
        Q_EMIT engine->remoteVideoFrame(QStringLiteral("901"), QImage(4, 4, QImage::Format_RGB32));
        EXPECT_FALSE(r.viewState().linkVideoOff) << "the video-off picture of the earlier link covers this one's video";
    }
}

// The invigilator turns the camera off and goes on talking: the link stays with the video-off
// picture; when the sound stops too, the page hangs up. Whether the invigilator published before
// the request (no availability signal comes during the link) or after it.
TEST_F(LinkMicTest, VideoOffKeepsTheLinkAndAudioOffAfterItHangsUpWhicheverCameFirst)
{
    // Entering, audio available and video available, as one step, run before the request in one
    // round and after the panel opens in the other.
    const auto publishes = [this] {
        Q_EMIT engine->remoteUserEntered(QStringLiteral("900"));
        Q_EMIT engine->userAudioAvailable(QStringLiteral("900"), true);
        Q_EMIT engine->userVideoAvailable(QStringLiteral("900"), true);
    };
    for (const bool publishedFirst : {true, false}) {
        SCOPED_TRACE(publishedFirst ? "published, then the request" : "the request, then published");
        sent.objects.clear();
        RoomController& r = makeRoom();
        enter(r);
        if (publishedFirst)
            publishes();
        request(QStringLiteral("3"), QStringLiteral("900"));
        advance(1s);
        ASSERT_TRUE(r.viewState().linkPanelOpen);
        if (!publishedFirst)
            publishes();
        EXPECT_TRUE(engine->calls.contains(QStringLiteral("startRemoteView 900 0")));
        Q_EMIT engine->remoteVideoFrame(QStringLiteral("900"), QImage(4, 4, QImage::Format_RGB32));
        EXPECT_FALSE(r.viewState().linkVideoOff);

        Q_EMIT engine->userVideoAvailable(QStringLiteral("900"), false);
        settle();
        EXPECT_TRUE(r.viewState().linkPanelOpen) << "the link ended while the invigilator still talks";
        EXPECT_TRUE(r.viewState().linkVideoOff);
        EXPECT_EQ(r.linkedUser(), QStringLiteral("900"));
        EXPECT_TRUE(linkeoffs().isEmpty());

        Q_EMIT engine->userAudioAvailable(QStringLiteral("900"), false);
        settle();
        EXPECT_FALSE(r.viewState().linkPanelOpen);
        EXPECT_TRUE(r.linkedUser().isEmpty());
        EXPECT_EQ(linkeoffs().size(), 1);
    }
}

// A hang-up and a suspect-picture frame asked for while the channel reconnects reach the
// invigilators once it is open again: right after the auth, in that order, and only once.
TEST_F(LinkMicTest, HangUpAndBanMadeWhileTheChannelReconnectsLeaveAfterTheNextAuth)
{
    // The channel is given the fixture's messaging model, so the controller's posts go out over
    // this socket. The first connection must be open before the room is made.
    LoopbackWsServer server;
    VZWebSocket channel(server.url());
    channel.setRtmModel(messaging);
    channel.connectWebSocket();
    ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 1 && channel.isOpen(); }));
    RoomController& r = makeRoom();
    enter(r);
    link(r);
    // The accept notice must reach the open channel before it is closed.
    ASSERT_TRUE(waitUntil([&] { return server.frames(0).join(QString()).contains(QStringLiteral("linkmiced")); }))
        << "the link is not told on the open channel";

    // The server drops connection 0. The hang-up and the ban posted while the reconnect is pending
    // cannot go out yet.
    server.socket(0)->close();
    ASSERT_TRUE(waitUntil([&] { return channel.reconnectPending(); }));
    NotificationCenter::defaultCenter().post(QStringLiteral("user_hang_up"));
    NotificationCenter::defaultCenter().post(QStringLiteral("send_ban_message_to_rtm"));
    ASSERT_FALSE(r.viewState().linkPanelOpen);

    // Moving the clock by exactly the reconnect delay makes the channel open connection 1.
    advance(VZWebSocket::kReconnectDelay);
    ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 2 && channel.isOpen(); }));
    settle();
    ASSERT_TRUE(waitUntil([&] { return server.frames(1).size() >= 4; }));
    // Each frame becomes "method cmd". A frame with no cmd leaves a trailing space, as in "auth ".
    const auto commands = [&](int connection) {
        QStringList seen;
        for (const QString& text : server.frames(connection)) {
            const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
            seen << frame.value(QStringLiteral("method")).toString() + QLatin1Char(' ')
                        + frame.value(QStringLiteral("playload")).toObject().value(QStringLiteral("cmd")).toString();
        }
        return seen;
    };
    // On connection 1 the auth comes first, then the waiting link-off and ban in the order they
    // were posted, then the rest.
    EXPECT_EQ(commands(1), (QStringList{QStringLiteral("auth "), QStringLiteral("p2p linkeoff"), QStringLiteral("chat ban"),
                                        QStringLiteral("kong ")}));
    EXPECT_FALSE(commands(0).contains(QStringLiteral("p2p linkeoff")));

    // Not again on the connection after.
    server.socket(1)->close();
    // The frames that waited must not be sent again on connection 2.
    ASSERT_TRUE(waitUntil([&] { return channel.reconnectPending(); }));
    advance(VZWebSocket::kReconnectDelay);
    ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 3 && channel.isOpen(); }));
    settle();
    ASSERT_TRUE(waitUntil([&] { return server.frames(2).size() >= 2; }));
    // A predicate that is never true makes this a plain 200 ms wait, giving any late resend time
    // to arrive before the check.
    waitUntil([] { return false; }, 200ms);
    EXPECT_EQ(commands(2), (QStringList{QStringLiteral("auth "), QStringLiteral("kong ")}));
}

TEST_F(LinkMicTest, HandButtonsAfterLinkAndHangUp)
{
    // handShown follows enableHelp: it is shown for "1" and hidden for "0". Linking and hanging up
    // change neither handShown nor handCancelShown.
    for (const QString& enableHelp : {QStringLiteral("1"), QStringLiteral("0")}) {
        SCOPED_TRACE(enableHelp.toStdString());
        ExamSettings settings;
        settings.enableHelp = enableHelp;
        RoomController& r = makeRoom(settings);
        const bool helpOn = enableHelp == QStringLiteral("1");
        EXPECT_EQ(r.viewState().handShown, helpOn);
        enter(r);
        link(r);
        EXPECT_EQ(r.viewState().handShown, helpOn);
        EXPECT_FALSE(r.viewState().handCancelShown);
        NotificationCenter::defaultCenter().post(QStringLiteral("user_hang_up"));
        EXPECT_EQ(r.viewState().handShown, helpOn);
        EXPECT_FALSE(r.viewState().handCancelShown);
    }
}

}  // namespace
}  // namespace velmora::test
