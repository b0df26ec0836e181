// The link-mic panel as the X server shows it: each link's panel opens without the picture of the
// link before it, its video-off picture up until its own invigilator's first frame.

#include "common/WaitUntil.h"
#include "common/WidgetTesting.h"
#include "room/RoomTestSupport.h"

#include "exam/room/QrViewController.h"
#include "exam/room/RaiseHandViewController.h"
#include "exam/room/RoomSideView.h"
#include "exam/room/VideoRoom.h"
#include "widgets/VideoFrameView.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

using namespace std::chrono_literals;

namespace velmora::test {
namespace {

QImage filled(const QColor& colour)
{
    QImage frame(320, 180, QImage::Format_RGB32);
    frame.fill(colour);
    return frame;
}

// The share of the picture's pixels close to the colour.
double shareOf(const QImage& picture, const QColor& colour)
{
    int near = 0;
    int all = 0;
    for (int y = 0; y < picture.height(); y += 3) {
        for (int x = 0; x < picture.width(); x += 3) {
            const QColor seen = picture.pixelColor(x, y);
            near += std::abs(seen.red() - colour.red()) + std::abs(seen.green() - colour.green())
                        + std::abs(seen.blue() - colour.blue())
                    < 60;
            ++all;
        }
    }
    return all ? double(near) / all : 0;
}

class LinkPanelOnScreen : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run";
        page.setWindowFlag(Qt::FramelessWindowHint);
        page.setGeometry(0, 0, 1200, 800);
        side = new QWidget(&page);
        ExamPageContext c = context({});
        c.page = &page;
        c.sideArea = side;
        room = std::make_unique<VideoRoom>(c, [this] {
            auto made = std::make_unique<platform::FakeRtcEngine>();
            engine = made.get();
            return made;
        });
        page.show();
        ASSERT_TRUE(waitUntil([&] { return page.windowHandle() && page.windowHandle()->isExposed(); }, 10s));
        room->initTrtc();
        settle();
        ASSERT_TRUE(gateway.answer(kCredentials, kCredentialsOk));
        settle();
        ASSERT_TRUE(engine);
        Q_EMIT engine->enteredRoom();
        settle();
    }
    void TearDown() override
    {
        room.reset();
        RoomFixture::TearDown();
    }
    // What the X server shows where the panel's video view is.
    QImage onScreen() const
    {
        const VideoFrameView* view = room->raiseHandWindow()->mainView();
        const QRect area(view->mapToGlobal(QPoint(0, 0)), view->size());
        return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    }

    QWidget page;
    QWidget* side = nullptr;
    std::unique_ptr<VideoRoom> room;
};

// Two links, each invigilator with a picture of its own colour: from the moment the second panel is
// on screen until its own picture is there, it never shows the first invigilator's picture.
TEST_F(LinkPanelOnScreen, EachLinksPanelOpensWithoutTheEarlierLinksPicture)
{
    const QColor colours[] = {QColor(230, 30, 30), QColor(30, 30, 230)};
    for (int link = 0; link < 2; ++link) {
        SCOPED_TRACE(link);
        const QString invigilator = QString::number(900 + link);
        Q_EMIT engine->remoteUserEntered(invigilator);
        Q_EMIT engine->userAudioAvailable(invigilator, true);
        Q_EMIT engine->userVideoAvailable(invigilator, true);
        NotificationCenter::defaultCenter().post(QStringLiteral("user_recevied_message_interview"),
                                                 linkmic(QStringLiteral("3"), invigilator));
        settle();
        advance(1s);
        ASSERT_TRUE(room->linkPanel() && room->linkPanel()->isVisible());
        ASSERT_TRUE(waitUntil([&] {
            const QWindow* shown = room->linkPanel()->windowHandle();
            return shown && shown->isExposed();
        }, 10s));

        // Watched from the panel's first moments on the screen; its picture comes a little later.
        QList<QImage> seen;
        const auto look = [&] {
            seen << onScreen();
            return shareOf(seen.last(), colours[link]) > 0.9;
        };
        waitUntil([&] {
            look();
            return seen.size() >= 5;
        }, 2s);
        EXPECT_LT(shareOf(seen.first(), colours[link]), 0.1) << "a picture before the invigilator's first frame";
        Q_EMIT engine->remoteVideoFrame(invigilator, filled(colours[link]));
        EXPECT_TRUE(waitUntil(look, 10s)) << "the invigilator's picture is not on screen";
        if (link > 0) {
            for (const QImage& shot : seen)
                ASSERT_LT(shareOf(shot, colours[0]), 0.05) << "the panel showed the earlier link's picture";
        }
        seen.last().save(screenshotPath(QStringLiteral("e2e_link_panel_%1.png").arg(link)));

        NotificationCenter::defaultCenter().post(QStringLiteral("user_hang_up"));
        settle();
        EXPECT_EQ(room->linkPanel(), nullptr);
    }
}

}  // namespace
}  // namespace velmora::test
