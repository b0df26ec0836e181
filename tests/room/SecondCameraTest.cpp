/*
 * Tests the second-camera pairing flow of RoomController. initData fetches a pairing code from
 * kPairing, and the reply becomes a QR image and opens the pairing panel. One renewal timer
 * refetches every 240 s, while failed fetches retry each second. The phone's join, reported by the
 * engine as remoteUserEntered with the credentials' secondId, hides the code area, stops fetching
 * and mutes the phone's audio; its leave reopens the panel and fetches again. Each test builds its
 * room through RoomFixture and steps virtual time with advance.
 */
#include "RoomTestSupport.h"

using namespace std::chrono_literals;

namespace velmora::test {
namespace {

// A successful pairing reply; the tests compare only the QR image made from its code.
const QByteArray kCodeOk = R"({"code":200,"data":{"code":"https://pair.example/p?c=42"}})";

class SecondCameraTest : public RoomFixture {};

TEST_F(SecondCameraTest, CodeIsShownAndRenewedByOneTimer)
{
    RoomController& r = makeRoom();
    r.initData();
    settle();
    ASSERT_EQ(gateway.pending(kPairing), 1);
    // The fetch carries examType in its query; with the default settings it is "0".
    EXPECT_EQ(gateway.last(kPairing).query().queryItemValue(QStringLiteral("examType")), QStringLiteral("0"));
    ASSERT_TRUE(gateway.answer(kPairing, kCodeOk));
    settle();
    EXPECT_TRUE(r.viewState().secondAreaShown);
    // Only the size is compared, against a QR made at 188 from other text.
    EXPECT_EQ(r.viewState().qrImage.size(), UtilTools::qrImageForString(QStringLiteral("x"), 188).size());
    EXPECT_TRUE(r.viewState().pairingPanelOpen) << "a code opens the panel while it was never closed";
    EXPECT_TRUE(r.viewState().fourViewShown);

    // One millisecond short of 240 s nothing is due; the last millisecond brings the renewal
    // fetch.
    advance(240s - 1ms);
    EXPECT_EQ(gateway.pending(kPairing), 0);
    advance(1ms);
    EXPECT_EQ(gateway.pending(kPairing), 1);

    // A refresh while a fetch is open: the older reply is dropped, one renewal chain remains.
    NotificationCenter::defaultCenter().post(QStringLiteral("refreshQrClick"));
    settle();
    // The renewal fetch and the refresh fetch are both open; the first answer, carrying "old",
    // must be ignored, and only the newer reply sets the image.
    EXPECT_EQ(gateway.pending(kPairing), 2);
    ASSERT_TRUE(gateway.answer(kPairing, R"({"code":200,"data":{"code":"old"}})"));
    ASSERT_TRUE(gateway.answer(kPairing, kCodeOk));
    settle();
    EXPECT_EQ(r.viewState().qrImage, UtilTools::qrImageForString(QStringLiteral("https://pair.example/p?c=42"), 188));
    // After both replies, exactly one fetch follows within the next 240 s, so the refresh left a
    // single timer running.
    const int before = gateway.count(kPairing);
    advance(240s);
    EXPECT_EQ(gateway.count(kPairing), before + 1);
}

TEST_F(SecondCameraTest, FailedFetchesRetryEverySecond)
{
    RoomController& r = makeRoom();
    r.initData();
    settle();
    // A transport failure and then a code-500 reply each count as a failure and each brings a
    // retry 1 s later, so three fetches in all, and the code area stays hidden.
    ASSERT_TRUE(gateway.fail(kPairing));
    settle();
    advance(1s);
    ASSERT_TRUE(gateway.answer(kPairing, R"({"code":500,"msg":"x"})"));
    settle();
    advance(1s);
    EXPECT_EQ(gateway.count(kPairing), 3);
    EXPECT_FALSE(r.viewState().secondAreaShown);
}

TEST_F(SecondCameraTest, NoCodeWithoutSecondMonitor)
{
    ExamSettings settings;
    // With secondMonitor "0" pairing is off: no fetch is made and the red mark stays hidden.
    settings.secondMonitor = QStringLiteral("0");
    RoomController& r = makeRoom(settings);
    r.initData();
    settle();
    EXPECT_EQ(gateway.count(kPairing), 0);
    EXPECT_FALSE(r.viewState().redShown);
}

TEST_F(SecondCameraTest, JoinAndLeaveDriveThePanelAndMarks)
{
    RoomController& r = makeRoom();
    // The red mark shows before any join under the default settings.
    EXPECT_TRUE(r.viewState().redShown);
    r.showFourView();
    enter(r);
    // Clears the calls made while entering, so the next check sees only the calls the join causes.
    engine->takeCalls();

    Q_EMIT engine->remoteUserEntered(QStringLiteral("1001_2"));
    EXPECT_TRUE(r.secondCameraJoined());
    EXPECT_FALSE(r.viewState().pairingPanelOpen);
    EXPECT_FALSE(r.viewState().fourViewShown);
    EXPECT_TRUE(r.viewState().greenShown);
    EXPECT_FALSE(r.viewState().redShown);
    EXPECT_FALSE(r.viewState().secondAreaShown);
    EXPECT_TRUE(r.viewState().secondConnectedShown);
    // The phone's audio is muted on join, and it is muted again on leave below.
    EXPECT_EQ(engine->takeCalls(), QStringList{QStringLiteral("muteRemoteAudio 1001_2 1")});
    // Joined: no codes are fetched.
    r.initData();
    settle();
    EXPECT_EQ(gateway.count(kPairing), 0);

    // pairingPanelOpenings counts openings, so the leave must raise it by exactly one.
    const int openings = r.viewState().pairingPanelOpenings;
    Q_EMIT engine->remoteUserLeft(QStringLiteral("1001_2"));
    settle();
    EXPECT_FALSE(r.secondCameraJoined());
    EXPECT_TRUE(r.viewState().pairingPanelOpen) << "the panel reopens although it was closed";
    EXPECT_EQ(r.viewState().pairingPanelOpenings, openings + 1);
    EXPECT_TRUE(r.viewState().redShown);
    EXPECT_FALSE(r.viewState().greenShown);
    EXPECT_TRUE(r.viewState().secondAreaShown);
    EXPECT_EQ(gateway.pending(kPairing), 1) << "a new code is fetched";
    EXPECT_EQ(engine->takeCalls(), QStringList{QStringLiteral("muteRemoteAudio 1001_2 1")});
}

TEST_F(SecondCameraTest, CodeReplyArrivingAfterThePhoneJoinedIsDropped)
{
    // Runs once with a good reply and once with a refused reply; both arrive after the phone
    // joined and must change nothing.
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused);
        RoomController& r = makeRoom();
        enter(r);
        r.initData();
        settle();
        ASSERT_EQ(gateway.pending(kPairing), 1);
        Q_EMIT engine->remoteUserEntered(QStringLiteral("1001_2"));
        // A snapshot of the view at the join, compared with the view after the late reply.
        const RoomViewState joined = r.viewState();
        ASSERT_TRUE(joined.secondConnectedShown);
        ASSERT_TRUE(gateway.answer(kPairing, refused ? QByteArray(R"({"code":500})") : kCodeOk));
        settle();
        EXPECT_TRUE(r.viewState().secondConnectedShown);
        EXPECT_FALSE(r.viewState().secondAreaShown);
        EXPECT_TRUE(r.viewState().greenShown);
        EXPECT_FALSE(r.viewState().pairingPanelOpen);
        EXPECT_FALSE(r.viewState().fourViewShown);
        EXPECT_EQ(r.viewState().qrImage, joined.qrImage);
        const int fetched = gateway.count(kPairing);
        // 300 s spans a full renewal period and many retry periods.
        advance(300s);
        EXPECT_EQ(gateway.count(kPairing), fetched) << "nothing renews or retries while the phone is there";
    }
}

TEST_F(SecondCameraTest, ClosedPanelStaysClosedForLaterCodes)
{
    // With loginForceSecond "1" the close button is hidden, yet hideFourView still closes the
    // panel; in both cases a later code updates the image but leaves the panel closed.
    for (const QString& force : {QStringLiteral("0"), QStringLiteral("1")}) {
        ExamSettings settings;
        settings.loginForceSecond = force;
        RoomController& r = makeRoom(settings);
        r.showFourView();
        EXPECT_EQ(r.viewState().pairingCloseShown, force != QStringLiteral("1"));
        NotificationCenter::defaultCenter().post(QStringLiteral("hideFourView"));
        EXPECT_FALSE(r.viewState().pairingPanelOpen);
        r.initData();
        settle();
        ASSERT_TRUE(gateway.answer(kPairing, kCodeOk));
        settle();
        EXPECT_FALSE(r.viewState().pairingPanelOpen);
        EXPECT_FALSE(r.viewState().qrImage.isNull());
    }
}

TEST_F(SecondCameraTest, LeavingTheRoomStopsTheRenewal)
{
    RoomController& r = makeRoom();
    r.initData();
    settle();
    ASSERT_TRUE(gateway.answer(kPairing, kCodeOk));
    settle();
    // reJoinRTC ends the renewal: after the one initial fetch, no more come within 300 s.
    r.reJoinRTC();
    advance(300s);
    EXPECT_EQ(gateway.count(kPairing), 1);
}

}  // namespace
}  // namespace velmora::test
