/*
 * Tests the hand-raise flow of a room controller against a recording gateway. Each click sends a
 * help request, and the reply to that request decides which hand button shows, which toasts appear
 * and which app-wide notices are posted. Every case builds a fresh room, enters it, clicks,
 * settles queued work, then answers or fails the pending help request before checking the outcome.
 */
#include "RoomTestSupport.h"

namespace velmora::test {
namespace {

class RaiseHandTest : public RoomFixture {};

TEST_F(RaiseHandTest, RequestBodies)
{
    RoomController& r = makeRoom();
    enter(r);
    r.handClick();
    settle();
    // The raise body carries the sender and RTC identities set up by the fixture, with isHelp "1"
    // for a raise. The whole object is compared, so any added, dropped or renamed key fails the
    // test.
    const QJsonObject raise = gateway.last(kHelp).json();
    EXPECT_EQ(raise, (QJsonObject{{QStringLiteral("senderId"), QStringLiteral("m-1")},
                                  {QStringLiteral("senderRole"), QStringLiteral("0")},
                                  {QStringLiteral("rtcUserId"), QStringLiteral("1001")},
                                  {QStringLiteral("rtcChinnelId"), QStringLiteral("r-9")},
                                  {QStringLiteral("userName"), QStringLiteral("张三")},
                                  {QStringLiteral("isHelp"), QStringLiteral("1")}}));
    r.handCancelClick();
    settle();
    const QJsonObject cancel = gateway.last(kHelp).json();
    // Withdrawing uses the same endpoint with isHelp "2". Only the presence of roomId and of a
    // non-empty sign query item is checked here, not how they are built.
    EXPECT_EQ(cancel.value(QStringLiteral("isHelp")).toString(), QStringLiteral("2"));
    EXPECT_EQ(cancel.value(QStringLiteral("roomId")).toString(), QStringLiteral("g-1"));
    EXPECT_FALSE(gateway.last(kHelp).query().queryItemValue(QStringLiteral("sign")).isEmpty());
}

TEST_F(RaiseHandTest, RepliesDecideButtonsGroupAndFrames)
{
    const QString netText = QStringLiteral("网络异常，请检查网络或重试");
    struct Case {
        const char* what;
        bool raise;            // raise or withdraw
        bool startRaised;      // hand state before the click
        QByteArray reply;      // empty: transport failure
        bool raisedAfter;
        QStringList toasts;
        QStringList groups;    // objects of "websocket_edit_teamGroup"
        int cmdFrames;         // "send_message_to_rtm_cmd" posts
        int cancelFrames;      // "send_message_to_rtm_cmd_cancel" posts
    };
    // One row traced: "raise refused" answers code 500 with a msg, so the hand stays lowered, the
    // msg is the only toast, and nothing is posted. A transport failure instead gives two toasts,
    // the network warning first and then the retry text.
    const Case cases[] = {
        {"raise joins the help room", true, false, R"({"code":200,"data":{"isHelp":"1","roomId":"help-3"}})", true, {},
         {QStringLiteral("help-3")}, 1, 0},
        {"raise without a help room", true, false, R"({"code":200,"data":{"isHelp":"0","roomId":"help-3"}})", true, {}, {},
         1, 0},
        {"raise refused", true, false, R"({"code":500,"msg":"不可举手"})", false, {QStringLiteral("不可举手")}, {}, 0, 0},
        {"raise refused without a message", true, false, R"({"code":500})", false, {QString()}, {}, 0, 0},
        {"raise fails", true, false, QByteArray(), false, {QStringLiteral("[input_warn] 您当前网络不佳！"), netText}, {}, 0, 0},
        {"withdraw", false, true, R"({"code":200})", false, {}, {}, 0, 1},
        {"withdraw refused", false, true, R"({"code":500,"msg":"稍后"})", true, {QStringLiteral("稍后")}, {}, 0, 0},
        {"withdraw fails", false, true, QByteArray(), true, {QStringLiteral("[input_warn] 您当前网络不佳！"), netText}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        toaster.clear();
        // The recorders are made fresh for each case so every count starts at zero. They must
        // exist before the click to catch posts made during settle().
        PostRecorder groups(QStringLiteral("websocket_edit_teamGroup"));
        PostRecorder appGroups(QStringLiteral("appdelegate_edit_teamGroup"));
        PostRecorder cmd(QStringLiteral("send_message_to_rtm_cmd"));
        PostRecorder cancel(QStringLiteral("send_message_to_rtm_cmd_cancel"));
        RoomController& r = makeRoom();
        enter(r);
        // Raising first with an empty-data success puts the hand up. Its command post is then
        // cleared, so only frames caused by the withdraw are counted.
        if (c.startRaised) {
            r.handClick();
            settle();
            ASSERT_TRUE(gateway.answer(kHelp, R"({"code":200,"data":{}})"));
            settle();
            cmd.objects.clear();
        }
        c.raise ? r.handClick() : r.handCancelClick();
        settle();
        // ASSERT stops the case when no help request is pending, rather than checking state left
        // from the click.
        ASSERT_TRUE(c.reply.isEmpty() ? gateway.fail(kHelp) : gateway.answer(kHelp, c.reply));
        settle();
        EXPECT_EQ(r.viewState().handCancelShown, c.raisedAfter);
        // The two buttons are checked as exact opposites, so exactly one of them is visible after
        // any reply.
        EXPECT_EQ(r.viewState().handShown, !c.raisedAfter);
        EXPECT_EQ(toaster.lines(), c.toasts);
        QStringList posted;
        for (const QVariant& g : groups.objects)
            posted << g.toString();
        EXPECT_EQ(posted, c.groups);
        // Each help-room id posted on the websocket notice must be matched by one app notice, so
        // the two counts move together.
        EXPECT_EQ(appGroups.objects.size(), c.groups.size());
        EXPECT_EQ(cmd.objects.size(), c.cmdFrames);
        if (c.cmdFrames) {
            // The command payload is the channel and the user joined by a comma, here "r-9,1001"
            // from the fixture's RTC values.
            EXPECT_EQ(cmd.objects.first().toString(), QStringLiteral("r-9,1001"));
        }
        EXPECT_EQ(cancel.objects.size(), c.cancelFrames);
    }
}

}  // namespace
}  // namespace velmora::test
