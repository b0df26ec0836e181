/*
 * Tests how a room controller enters the RTC room. A credentials reply decides entry, muting and
 * publishing, and failures or unusable successes are retried with delays that double up to a 30 s
 * cap. While publishing, a watermark is refreshed on a timer, and local frames pass from a media
 * thread to the main thread. Leaving the room tears it down so that late engine events change
 * nothing. Time is driven through advance() on a fake scheduler and queued work through settle(),
 * so each check pins exactly when a request or call happens. The fake engine records its calls as
 * text, which takeCalls() reads and empties.
 */
#include "RoomTestSupport.h"

#include "support/SystemCacheTools.h"

#include <QThread>

using namespace std::chrono_literals;

namespace velmora::test {
namespace {

class RoomEntryTest : public RoomFixture {};

TEST_F(RoomEntryTest, CredentialsReplyDecidesEntryAndPublishing)
{
    // Entered with nothing published; publishing starts once the room is joined.
    const QStringList muted{QStringLiteral("enter 1400000001 r-9 1001 ***"), QStringLiteral("muteLocalAudio 1"),
                            QStringLiteral("muteLocalVideo 1")};
    const QStringList publishing{QStringLiteral("encoder 640x360 600kbps 15fps"), QStringLiteral("muteLocalAudio 0"),
                                 QStringLiteral("muteLocalVideo 0"), QStringLiteral("startLocalAudio"),
                                 QStringLiteral("setLocalFrameSink"), QStringLiteral("startLocalPreview")};
    struct Case {
        const char* what;
        QString firstMonitor;
        QByteArray reply;
        QStringList entryCalls;
        QStringList joinedCalls;
        QStringList toasts;
        QString savedRoomId;
    };
    // firstMonitor "0" still enters muted but publishes nothing on joining, while an absent value
    // publishes as "1" does. An empty roomId still enters with the reply's own values ("enter 7 c
    // u ***") but saves no roomId. A refusal enters nothing and toasts its msg, or an empty line
    // when msg is missing.
    const Case cases[] = {
        {"publishing", QStringLiteral("1"), kCredentialsOk, muted, publishing, {}, QStringLiteral("room-7")},
        {"first monitor absent publishes", QString(), kCredentialsOk, muted, publishing, {}, QStringLiteral("room-7")},
        {"first monitor off stays muted", QStringLiteral("0"), kCredentialsOk, muted, {}, {}, QStringLiteral("room-7")},
        {"empty room id is not saved", QStringLiteral("1"),
         R"({"code":200,"data":{"trtc_sign":"s","trtc_sdkappid":7,"user_id":"u","channelId":"c","roomId":""}})",
         QStringList{QStringLiteral("enter 7 c u ***")} + muted.mid(1), publishing, {}, QString()},
        {"refused", QStringLiteral("1"), R"({"code":500,"msg":"无权限"})", {}, {}, {QStringLiteral("无权限")}, QString()},
        {"refused without a message", QStringLiteral("1"), R"({"code":500})", {}, {}, {QString()}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The saved roomId lives in the user-default cache across cases, so it is removed first.
        // Otherwise an earlier "room-7" would break the rows that expect nothing saved.
        SystemCacheTools::removeUserDefaultByKey(QStringLiteral("roomId"));
        toaster.clear();
        ExamSettings settings;
        settings.firstMonitor = c.firstMonitor;
        RoomController& r = makeRoom(settings);
        r.initTrtc();
        settle();
        ASSERT_TRUE(gateway.answer(kCredentials, c.reply));
        settle();
        // engine stays null when the reply refuses entry, and an empty call list is expected then.
        EXPECT_EQ(engine ? engine->takeCalls() : QStringList(), c.entryCalls);
        if (engine) {
            Q_EMIT engine->enteredRoom();
            settle();
            EXPECT_EQ(engine->takeCalls(), c.joinedCalls);
            EXPECT_EQ(r.publishing(), !c.joinedCalls.isEmpty());
        }
        EXPECT_EQ(toaster.lines(), c.toasts);
        EXPECT_EQ(SystemCacheTools::getUserDefaultInforByKey(QStringLiteral("roomId")).toString(), c.savedRoomId);
        // Nothing retries after an answer.
        advance(60s);
        EXPECT_EQ(gateway.pending(kCredentials), 0);
    }
}

TEST_F(RoomEntryTest, CredentialsFailuresRetryWithGrowingDelays)
{
    RoomController& r = makeRoom();
    r.initTrtc();
    settle();
    // Delays 1, 2, 4, 8, 16, 30, 30 s between the failures and the next request.
    const int delays[] = {1, 2, 4, 8, 16, 30, 30};
    for (int delay : delays) {
        SCOPED_TRACE(delay);
        ASSERT_TRUE(gateway.fail(kCredentials));
        settle();
        // Checking 1 ms early and then exactly on time pins each delay to the millisecond.
        advance(std::chrono::seconds(delay) - 1ms);
        EXPECT_EQ(gateway.pending(kCredentials), 0);
        advance(1ms);
        EXPECT_EQ(gateway.pending(kCredentials), 1);
    }
    ASSERT_TRUE(gateway.answer(kCredentials, kCredentialsOk));
    settle();
    EXPECT_TRUE(r.inRoom());
    // Seven failures create no engine; the one successful answer creates exactly one.
    EXPECT_EQ(enginesMade, 1);
    // A later failure streak starts from 1 s again; only one engine ever.
    r.initTrtc();
    settle();
    ASSERT_TRUE(gateway.fail(kCredentials));
    advance(1s);
    EXPECT_EQ(gateway.pending(kCredentials), 1);
    ASSERT_TRUE(gateway.answer(kCredentials, kCredentialsOk));
    settle();
    EXPECT_EQ(enginesMade, 1);
}

// A success that carries no room, user or signature cannot enter: a failed fetch, asked again
// with the same growing delays, without a toast; the next usable answer enters.
TEST_F(RoomEntryTest, ASuccessThatCannotEnterIsAskedAgainWithGrowingDelays)
{
    const struct {
        const char* what;
        QByteArray reply;
    } cases[] = {
        {"data a text", R"({"code":200,"msg":"成功","data":"r-9"})"},
        {"data a list", R"({"code":200,"data":[{"channelId":"r-9"}]})"},
        {"data null", R"({"code":200,"data":null})"},
        {"no data", R"({"code":200})"},
        {"no room", R"({"code":200,"data":{"roomId":"room-7","trtc_sign":"s","user_id":"u"}})"},
        {"no user", R"({"code":200,"data":{"trtc_sign":"s","channelId":"c"}})"},
        {"no signature", R"({"code":200,"data":{"trtc_sdkappid":7,"user_id":"u","channelId":"c","trtc_sign":""}})"},
    };
    RoomController& r = makeRoom();
    r.initTrtc();
    settle();
    // The same doubling applies here, so the seven cases wait 1, 2, 4, 8, 16, 30 and 30 s.
    int delay = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(gateway.answer(kCredentials, c.reply));
        settle();
        EXPECT_FALSE(r.inRoom());
        EXPECT_TRUE(r.credentialsRetryPending());
        advance(std::chrono::seconds(delay) - 1ms);
        EXPECT_EQ(gateway.pending(kCredentials), 0);
        advance(1ms);
        EXPECT_EQ(gateway.pending(kCredentials), 1);
        delay = std::min(delay * 2, 30);
    }
    // Unusable successes are silent, unlike refusals, and build no engine.
    EXPECT_TRUE(toaster.lines().isEmpty());
    EXPECT_EQ(enginesMade, 0);
    ASSERT_TRUE(gateway.answer(kCredentials, kCredentialsOk));
    settle();
    EXPECT_TRUE(r.inRoom());
    EXPECT_FALSE(r.credentialsRetryPending());
}

TEST_F(RoomEntryTest, WatermarkTitles)
{
    struct Case {
        QString paperType, enable, content, expected;
    };
    // A fixed time string keeps the expected titles exact.
    const QString time = QStringLiteral("2026年12月13日 15:00:00");
    // paperType "0" gives the formal-exam line, while "1" and empty give the mock line. enable "1"
    // adds the content as its own line, even an empty one, which leaves a blank line. With "0" or
    // empty, the content is dropped.
    const Case cases[] = {
        {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("张三 110101"),
         QStringLiteral("第一视角  正式考试\n张三 110101\n") + time},
        {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("张三 110101"), QStringLiteral("第一视角  正式考试\n") + time},
        {QStringLiteral("1"), QStringLiteral("1"), QString(), QStringLiteral("第一视角  模拟考试\n\n") + time},
        {QString(), QString(), QStringLiteral("x"), QStringLiteral("第一视角  模拟考试\n") + time},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoomController::watermarkTitle(c.paperType, c.enable, c.content, time), c.expected);
}

TEST_F(RoomEntryTest, WatermarkRefreshesEveryEightTenthsUntilTheRoomIsLeft)
{
    RoomController& r = makeRoom();
    enter(r);
    // The first watermark lands 100 ms after entering, then one every 800 ms, so ten periods bring
    // the count from 1 to 11.
    advance(99ms);
    EXPECT_EQ(engine->watermarks, 0);
    advance(1ms);
    EXPECT_EQ(engine->watermarks, 1);
    EXPECT_EQ(engine->watermarkRect, QRectF(0, 0, 0.5, 0));
    // Only the image size is compared, against a reference that UtilTools::shuiyin builds from a
    // one-key map.
    EXPECT_EQ(engine->watermark.size(), UtilTools::shuiyin({{QStringLiteral("title"), QStringLiteral("x")}}).size());
    advance(800ms * 10);
    EXPECT_EQ(engine->watermarks, 11);

    // A QPointer turns null when the engine is deleted, which lets the test observe the
    // destruction after settle().
    QPointer<platform::FakeRtcEngine> gone = engine;
    gone->takeCalls();
    r.reJoinRTC();
    // The frame sink is cleared before leave is called.
    EXPECT_EQ(gone->takeCalls(), (QStringList{QStringLiteral("clearLocalFrameSink"), QStringLiteral("leave")}));
    // The timer has stopped before the engine goes: nothing of the room is left to run.
    EXPECT_EQ(time.scheduler.pendingCount(), 0);
    // Advancing the scheduler directly, without settle(), shows that no watermark tick survives
    // leaving.
    time.scheduler.advance(10s);
    EXPECT_EQ(gone->watermarks, 11);
    settle();
    // Deletion is deferred: the engine is still alive before settle() and gone after it.
    EXPECT_EQ(gone, nullptr) << "the engine is destroyed after leaving";
    // Nothing of the room starts again afterwards.
    r.initTrtc();
    settle();
    // After reJoinRTC, a later initTrtc sends no credentials request.
    EXPECT_EQ(gateway.pending(kCredentials), 0);
}

TEST_F(RoomEntryTest, NoWatermarkWhenNothingIsPublished)
{
    ExamSettings settings;
    settings.firstMonitor = QStringLiteral("0");
    RoomController& r = makeRoom(settings);
    enter(r);
    advance(5s);
    // With firstMonitor "0" nothing is published, so no watermark appears even after five seconds.
    EXPECT_EQ(engine->watermarks, 0);
}

TEST_F(RoomEntryTest, LocalFramesFromTheMediaThreadBecomeTheNewestFrame)
{
    RoomController& r = makeRoom();
    enter(r);
    ASSERT_TRUE(engine->frameSink);
    EXPECT_TRUE(r.newestFrame().isNull());
    QImage first(64, 36, QImage::Format_RGB32);
    first.fill(Qt::red);
    QImage second(64, 36, QImage::Format_RGB32);
    second.fill(Qt::blue);
    // Frames arrive on another thread and reach the controller only when the main thread runs its
    // queued work in settle(). The later frame replaces the earlier one, so the blue image is
    // expected.
    QThread* media = QThread::create([&] {
        engine->frameSink(first);
        engine->frameSink(second);
    });
    media->start();
    // The 5000 ms bound keeps a hung thread from blocking the test run.
    ASSERT_TRUE(media->wait(5000));
    delete media;
    EXPECT_TRUE(r.newestFrame().isNull()) << "frames are kept on the main thread only";
    settle();
    EXPECT_EQ(r.newestFrame(), second);
}

TEST_F(RoomEntryTest, LateEventsAfterLeavingChangeNothing)
{
    RoomController& r = makeRoom();
    enter(r);
    platform::FakeRtcEngine* old = engine;
    r.reJoinRTC();
    // The view state is snapshotted after leaving, and events from the old engine must not change
    // it.
    const RoomViewState before = r.viewState();
    Q_EMIT old->remoteUserEntered(QStringLiteral("1001_2"));
    Q_EMIT old->leftRoom();
    EXPECT_FALSE(r.secondCameraJoined());
    EXPECT_EQ(r.viewState().greenShown, before.greenShown);
    settle();
}

TEST_F(RoomEntryTest, RemoteUsersGetOneSessionEach)
{
    RoomController& r = makeRoom();
    enter(r);
    Q_EMIT engine->remoteUserEntered(QStringLiteral("77"));
    Q_EMIT engine->remoteUserEntered(QStringLiteral("88"));
    Q_EMIT engine->remoteUserEntered(QStringLiteral("77"));
    Q_EMIT engine->remoteUserEntered(QStringLiteral("1001_2"));  // the second camera is no tile
    // The repeated 77 yields one session, and the second-camera id yields none. Sessions keep
    // first-arrival order, and the text ids become unsigned uids.
    ASSERT_EQ(r.videoSessions().size(), 2u);
    EXPECT_EQ(r.videoSessions()[0]->uid, 77u);
    EXPECT_EQ(r.videoSessions()[1]->uid, 88u);
    EXPECT_EQ(r.fetchSessionOfUid(88), r.videoSessions()[1]);
    // An unknown uid gives nullptr rather than a new session.
    EXPECT_EQ(r.fetchSessionOfUid(5), nullptr);
}

}  // namespace
}  // namespace velmora::test
