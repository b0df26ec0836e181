/*
 * Widget-level tests for VideoRoom on a real QWidget page: the pairing panel with its QR window,
 * the link panel opened by an invigilator's linkmic, and the side view's raise-hand buttons.
 * makeVideoRoom puts the room on a 1200x800 page with a side area and records its fake engine.
 * Clicks go through clickCentre and then settle, so gateway requests and deferred deletes run.
 * Gateway replies are given by path, as in the room tests.
 */
#include "RoomTestSupport.h"

#include "common/WidgetTesting.h"

#include "exam/room/QrViewController.h"
#include "exam/room/RaiseHandViewController.h"
#include "exam/room/RoomSideView.h"
#include "exam/room/VideoRoom.h"
#include "widgets/ThreeStateButton.h"
#include "widgets/SurfaceVideoView.h"
#include "widgets/VideoFrameView.h"

#include <QLabel>

using namespace std::chrono_literals;

namespace velmora::test {
namespace {

class VideoRoomViewsTest : public RoomFixture {
protected:
    // page owns side; the returned room lives in the test body, so it is destroyed before the
    // fixture's page.
    std::unique_ptr<VideoRoom> makeVideoRoom(const ExamSettings& settings = {})
    {
        page.resize(1200, 800);
        side = new QWidget(&page);
        ExamPageContext c = context(settings);
        c.page = &page;
        c.sideArea = side;
        auto made = std::make_unique<VideoRoom>(c, [this] {
            auto e = std::make_unique<platform::FakeRtcEngine>();
            engine = e.get();
            return e;
        });
        // The page is shown so that isVisible reflects the real widget state.
        page.show();
        return made;
    }
    void click(ThreeStateButton* button)
    {
        // Settles after the click, so any request it sends reaches the fake gateway and any
        // deleteLater has run.
        clickCentre(button);
        settle();
    }

    QWidget page;
    QWidget* side = nullptr;
};

TEST_F(VideoRoomViewsTest, PairingPanelGetsANewPageEachOpeningAndItsButtonsAct)
{
    ExamSettings settings;
    // Forced pairing hides the QR window's close button.
    settings.loginForceSecond = QStringLiteral("1");
    auto room = makeVideoRoom(settings);
    room->showFourView();
    ASSERT_TRUE(room->pairingPanel() && room->pairingPanel()->isVisible());
    EXPECT_TRUE(room->fourView()->isVisible());
    // Tracks the first QR window; it becomes null once the panel reopens and the old page is
    // deleted.
    QPointer<QrViewController> first = room->qrWindow();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->closeBtn()->isVisibleTo(first)) << "pairing is forced";

    room->initData();
    settle();
    ASSERT_TRUE(gateway.answer(kPairing, R"({"code":200,"data":{"code":"c-1"}})"));
    settle();
    // The code reopens the panel while it was never closed: a new page, showing the code.
    EXPECT_TRUE(first.isNull());
    QPointer<QrViewController> second = room->qrWindow();
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->closeBtn()->isVisibleTo(second));
    // The code is drawn both in the QR window and in the side view.
    EXPECT_FALSE(second->backImgView()->pixmap().isNull());
    EXPECT_FALSE(room->sideView()->qrImage()->pixmap().isNull());

    // Refresh sends exactly one new pairing fetch.
    click(second->refreshBtn());
    EXPECT_EQ(gateway.pending(kPairing), 1) << "refresh fetches a new code";

    NotificationCenter::defaultCenter().post(QStringLiteral("hideFourView"));
    EXPECT_FALSE(room->pairingPanel()->isVisible());
    EXPECT_FALSE(room->fourView()->isVisible());
    // Opening again deletes the second page as well, so every opening gets a page of its own.
    room->showFourView();
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(room->qrWindow());
}

TEST_F(VideoRoomViewsTest, CloseButtonClosesThePanel)
{
    auto room = makeVideoRoom();
    room->showFourView();
    ASSERT_TRUE(room->qrWindow()->closeBtn()->isVisibleTo(room->qrWindow()));
    click(room->qrWindow()->closeBtn());
    EXPECT_FALSE(room->pairingPanel()->isVisible());
}

TEST_F(VideoRoomViewsTest, LinkPanelShowsTheInvigilatorAndHangsUp)
{
    auto room = makeVideoRoom();
    room->initTrtc();
    settle();
    ASSERT_TRUE(gateway.answer(kCredentials, kCredentialsOk));
    settle();
    // One preview frame counts as one frame shown in the side view's own video.
    Q_EMIT engine->localPreviewFrame(QImage(64, 36, QImage::Format_RGB32));
    EXPECT_EQ(room->sideView()->myVideoView()->framesShown(), 1);

    PostRecorder sent(QStringLiteral("send_message_to_rtm"));
    // The command comes from sender role "3" for peer "900"; the panel is checked after 1 s of
    // virtual time.
    NotificationCenter::defaultCenter().post(QStringLiteral("user_recevied_message_interview"),
                                             linkmic(QStringLiteral("3"), QStringLiteral("900")));
    advance(1s);
    ASSERT_TRUE(room->linkPanel() && room->linkPanel()->isVisible());
    RaiseHandViewController* panel = room->raiseHandWindow();
    // With audio but no video the placeholder image stays visible; video becoming available does
    // not hide it until a frame arrives.
    Q_EMIT engine->userAudioAvailable(QStringLiteral("900"), true);
    Q_EMIT engine->userVideoAvailable(QStringLiteral("900"), false);
    EXPECT_TRUE(panel->backImgView()->isVisibleTo(panel));
    Q_EMIT engine->userVideoAvailable(QStringLiteral("900"), true);
    EXPECT_TRUE(panel->backImgView()->isVisibleTo(panel)) << "no picture yet";
    Q_EMIT engine->remoteVideoFrame(QStringLiteral("900"), QImage(64, 36, QImage::Format_RGB32));
    EXPECT_EQ(panel->mainView()->framesShown(), 1);
    EXPECT_FALSE(panel->backImgView()->isVisibleTo(panel));

    const QPointer<QWidget> linkPanel = room->linkPanel();
    // Hanging up hides or deletes the panel at once; after settle it is gone and the room holds no
    // link panel.
    click(panel->hangUpBtn());
    EXPECT_TRUE(linkPanel.isNull() || !linkPanel->isVisible());
    settle();
    EXPECT_TRUE(linkPanel.isNull()) << "each link has a panel of its own";
    EXPECT_EQ(room->linkPanel(), nullptr);
    // The last message sent to the messaging channel carries cmd "linkeoff" in its playload.
    EXPECT_EQ(sent.frames().last().value(QStringLiteral("playload")).toObject().value(QStringLiteral("cmd")).toString(),
              QStringLiteral("linkeoff"));
}

TEST_F(VideoRoomViewsTest, HandButtonsRaiseAndWithdraw)
{
    auto room = makeVideoRoom();
    RoomSideView* view = room->sideView();
    // The raise-hand view shows first; once the help request is answered the cancel view replaces
    // it, and withdrawing brings it back once that request is answered.
    EXPECT_TRUE(view->handView()->isVisibleTo(view));
    EXPECT_FALSE(view->handCancelView()->isVisibleTo(view));
    click(view->handBtn());
    ASSERT_TRUE(gateway.answer(kHelp, R"({"code":200,"data":{}})"));
    settle();
    EXPECT_FALSE(view->handView()->isVisibleTo(view));
    EXPECT_TRUE(view->handCancelView()->isVisibleTo(view));
    click(view->handCancelBtn());
    ASSERT_TRUE(gateway.answer(kHelp, R"({"code":200})"));
    settle();
    EXPECT_TRUE(view->handView()->isVisibleTo(view));
}

}  // namespace
}  // namespace velmora::test
