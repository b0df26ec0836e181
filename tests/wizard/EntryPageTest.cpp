/*
 * Tests the exam entry page, LoginFaceCheckViewController, against the scripted gateway of
 * WizardGatewayFixture. Opening a page loads its view and waits until one wait-countdown request
 * per paper has been made; each reply decides the title, colour and ticker of a button, and
 * whether the button carries its paper. Pressing the formal button runs a join of the exam
 * countdown check, the messaging login and the storage credentials. A successful join posts
 * initRTMNoti and then initCOS, and tells the delegate. Further cases cover refusals at each step,
 * transport retries, unanswered requests, and papers refused locally with an alert.
 */
#include "wizard/WizardTestSupport.h"

#include "login/LoginFaceCheckViewController.h"

#include <QLabel>

namespace velmora::test {
namespace {

// kWaitingBack is the background while a paper counts down, has ended or cannot be joined;
// kOpenBack is the background of a joinable button.
const QColor kWaitingBack(154, 186, 245);
const QColor kOpenBack(22, 93, 255);

class RecordingEntryDelegate final : public LoginFaceCheckViewControllerDelegate {
public:
    // Records each paper the page hands over when a join completes, so tests can count joins.
    void intoCheckWindow(std::shared_ptr<ExamBasePapersModel> paper) override { joined << paper; }
    QList<std::shared_ptr<ExamBasePapersModel>> joined;
};

class EntryPageTest : public WizardGatewayFixture {
protected:
    void TearDown() override
    {
        // The page is destroyed first, while the fixture's server and scheduler still exist. The
        // static request timeout is then put back, because one test shortens it to 300 ms.
        page.reset();
        NetRequestClass::setTimeout(std::chrono::seconds(10));
        WizardGatewayFixture::TearDown();
    }

    // Builds the page for the exam and waits for every countdown reply.
    void open(std::shared_ptr<ExamBaseModel> examModel)
    {
        exam = std::move(examModel);
        page = std::make_unique<LoginFaceCheckViewController>();
        page->setDelegate(&delegate);
        page->setExamModel(exam);
        page->viewDidLoad();
        // The target is the count before this page plus one per paper, so requests from earlier
        // pages in the same test are not counted again.
        const int expected = requestCount(kWaitCountdownPath) + static_cast<int>(exam->papersModel.size());
        ASSERT_TRUE(waitUntil([&] { return requestCount(kWaitCountdownPath) == expected; }));
        settleNetwork();
    }

    // The style's colour; a disabled button shows it fainter.
    static QRgb background(const ThreeStateButton* button) { return button->shownLook().backgroundColor.rgb(); }

    RecordingEntryDelegate delegate;
    std::shared_ptr<ExamBaseModel> exam;
    std::unique_ptr<LoginFaceCheckViewController> page;
};

TEST_F(EntryPageTest, PlacementOfOnePaperAfterItsCountdownReply)
{
    struct Case {
        const char* name;
        PaperSpec paper;
        QByteArray reply;
        QString title;       // of the formal button, after one tick
        QRgb back;
        bool ticking;
        bool markerShown;
        bool joinable;       // the button carries the paper
    } const cases[] = {
        {"open formal", {"p1", "0"}, countdownReply("1", 0), QStringLiteral("进入考试"), kOpenBack.rgb(), false, true, true},
        {"submitted formal", {"p1", "0", 1}, countdownReply("1", 0), QStringLiteral("考试已结束"), kWaitingBack.rgb(), false, false, true},
        {"submitted mock alone", {"p1", "1", 1}, countdownReply("1", 0), QStringLiteral("模拟考试已结束"), kWaitingBack.rgb(), false, false, true},
        {"closed", {"p1", "0"}, countdownReply("0", 0), QStringLiteral("考试已结束"), kWaitingBack.rgb(), false, false, true},
        {"closed while counting", {"p1", "0"}, countdownReply("0", 600'000), QStringLiteral("考试已结束"), kWaitingBack.rgb(), false, false, true},
        {"counting, hour form", {"p1", "0"}, countdownReply("1", 7'200'000), QStringLiteral("01时58分59秒"), kWaitingBack.rgb(), true, false, true},
        {"counting, day form", {"p1", "0"}, countdownReply("1", 86'400'000 + 61'000), QStringLiteral("01天00时00分00秒"), kWaitingBack.rgb(), true, false, true},
        {"refused reply", {"p1", "0"}, R"({"code":500,"msg":"考试不存在"})", QStringLiteral("进入考试"), kWaitingBack.rgb(), false, false, false},
        // The countdown reads as any integer of a reply; one that holds none, or longer than any
        // exam waits, opens nothing.
        {"padded countdown", {"p1", "0"}, R"({"code":200,"data":{"enable":"1","countdown":" 7200000"}})", QStringLiteral("01时58分59秒"), kWaitingBack.rgb(), true, false, true},
        {"fractional countdown", {"p1", "0"}, R"({"code":200,"data":{"enable":"1","countdown":7200000.5}})", QStringLiteral("01时58分59秒"), kWaitingBack.rgb(), true, false, true},
        {"unreadable countdown", {"p1", "0"}, R"({"code":200,"data":{"enable":"1","countdown":"soon"}})", QStringLiteral("进入考试"), kWaitingBack.rgb(), false, false, false},
        {"countdown past 64 bits", {"p1", "0"}, R"({"code":200,"data":{"enable":"1","countdown":1e19}})", QStringLiteral("进入考试"), kWaitingBack.rgb(), false, false, false},
        {"countdown beyond any exam", {"p1", "0"}, R"({"code":200,"data":{"enable":"1","countdown":9223372036854775807}})", QStringLiteral("进入考试"), kWaitingBack.rgb(), false, false, false},
    };
    // Each case replaces the p1 reply and builds a new page, which is reset at the end of the
    // loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        countdowns.insert(QString::fromLatin1(c.paper.id), c.reply);
        open(makeExam({c.paper}, 1));
        // With one early-entry minute and one second gone, 7,200,000 ms shows 7,200,000 - 60,000 -
        // 1,000 = 7,139,000 ms, 01时58分59秒. 86,461,000 ms likewise leaves exactly one day. A
        // fractional 7200000.5 reads as 7,200,000, and enable 0 ends the paper whatever the
        // countdown.
        elapse(1000);
        ThreeStateButton* button = page->joinFormalInterviewBtn();
        EXPECT_EQ(button->text(), c.title);
        EXPECT_EQ(background(button), c.back);
        EXPECT_EQ(page->formalTickerRunning(), c.ticking);
        EXPECT_EQ(page->tipView()->isVisibleTo(page.get()), c.markerShown);
        // A refused or unreadable reply leaves the button's obj invalid, so it carries no paper.
        EXPECT_EQ(button->obj().isValid(), c.joinable);
        EXPECT_TRUE(page->joinSimulationInterviewBtn()->isHidden());
        EXPECT_TRUE(page->simulationTimeLabel()->isHidden());
        if (c.ticking) {
            EXPECT_FALSE(button->buttonEnabled());
        }
        page.reset();
    }
    // Of all the cases, only the refused reply toasts, and it uses the server's own message.
    EXPECT_EQ(toaster.lines(), QStringList{QStringLiteral("考试不存在")});
}

TEST_F(EntryPageTest, TwoPapersCountDownApartAndOpenInTime)
{
    countdowns.insert(QStringLiteral("p1"), countdownReply("1", 30 * 60'000));
    countdowns.insert(QStringLiteral("p2"), countdownReply("1", 1'500));
    // p1 counts 30 minutes with 10 early-entry minutes, as the time label shows; the mock p2
    // counts 1.5 s.
    open(makeExam({{"p1", "0"}, {"p2", "1"}}, 10));
    EXPECT_TRUE(page->formalTimeLabel()->text().contains(QStringLiteral("（提前10分钟进入）")));
    EXPECT_FALSE(page->joinSimulationInterviewBtn()->isHidden());

    ThreeStateButton* formal = page->joinFormalInterviewBtn();
    ThreeStateButton* mock = page->joinSimulationInterviewBtn();
    elapse(800);
    // 30 min - 10 min - 0.8 s leaves 19 min 59.2 s, shown as 00时19分59秒. The mock's remaining 700
    // ms shows as zero.
    EXPECT_EQ(formal->text(), QStringLiteral("00时19分59秒"));
    EXPECT_FALSE(formal->buttonEnabled());
    EXPECT_EQ(mock->text(), QStringLiteral("00时00分00秒"));
    // The mock button stays enabled while it counts: the gateway decides.
    EXPECT_TRUE(mock->buttonEnabled());
    elapse(800);
    // At 1.6 s the mock's remaining time is -100 ms, so it opens and its ticker stops while the
    // formal one keeps ticking.
    EXPECT_EQ(mock->text(), QStringLiteral("进入模拟考试"));
    EXPECT_FALSE(page->mockTickerRunning());
    EXPECT_TRUE(page->formalTickerRunning());

    // The formal paper opens its early-entry minutes before its start.
    // A mock remaining time of exactly 0 would still count; this one went below.
    elapse(20 * 60'000 - 1600);
    EXPECT_EQ(formal->text(), QStringLiteral("进入考试"));
    EXPECT_TRUE(formal->buttonEnabled());
    EXPECT_EQ(background(formal), kOpenBack.rgb());
    EXPECT_FALSE(page->formalTickerRunning());
}

TEST_F(EntryPageTest, JoinPostsTheLoginsAndTellsTheWizardOnce)
{
    countdowns.insert(QStringLiteral("p2"), countdownReply("1", 0));
    open(makeExam({{"p2", "1"}}));
    // No early entry: the plain window text.
    EXPECT_EQ(page->formalTimeLabel()->text(),
              QDateTime::fromMSecsSinceEpoch(kServerStart + 3'600'000).toString("yyyy年MM月dd日 HH:mm") + " - "
                  + QDateTime::fromMSecsSinceEpoch(kServerStart + 7'200'000).toString("yyyy年MM月dd日 HH:mm"));
    EXPECT_EQ(page->titleLabel()->text(), "期末考试");
    ThreeStateButton* button = page->joinFormalInterviewBtn();
    EXPECT_EQ(button->text(), QStringLiteral("进入考试"));
    click(button);
    click(button);  // a second press while the join runs does nothing
    ASSERT_TRUE(waitUntil([&] { return delegate.joined.size() == 1; }));
    settleNetwork();

    // One countdown check, for the pressed paper's id with timeType 0, shows that the double press
    // joined once.
    EXPECT_EQ(requestCount(kExamCountdownPath), 1);
    EXPECT_EQ(server.requests(kExamCountdownPath).at(0).query.queryItemValue("paperId"), "p2");
    EXPECT_EQ(server.requests(kExamCountdownPath).at(0).query.queryItemValue("timeType"), "0");
    EXPECT_EQ(requestCount(kMessagingPath), 1);
    EXPECT_EQ(requestCount(kStoragePath), 1);
    const auto rtm = notifications.named("initRTMNoti");
    const auto cos = notifications.named("initCOS");
    ASSERT_EQ(rtm.size(), 1);
    ASSERT_EQ(cos.size(), 1);
    // The messaging notification carries the paper and the token from the messaging reply; the
    // storage one carries the parsed credentials.
    EXPECT_EQ(rtm[0].object.value<std::shared_ptr<ExamBasePapersModel>>(), exam->papersModel[0]);
    EXPECT_EQ(rtm[0].userInfo.value("wsToken").toString(), "ws-1");
    const auto storage = cos[0].object.value<std::shared_ptr<CosModel>>();
    ASSERT_TRUE(storage);
    EXPECT_EQ(storage->bucket, "b1");
    // The messaging login comes first: the storage credentials follow it.
    QStringList order;
    for (const Notification& n : notifications.posted)
        order << n.name;
    EXPECT_EQ(order, (QStringList{"initRTMNoti", "initCOS"}));
    EXPECT_EQ(delegate.joined[0], exam->papersModel[0]);
}

TEST_F(EntryPageTest, ARefusalAtAnyStepStopsTheJoinWithItsMessage)
{
    struct Case {
        QString path;
        QJsonObject reply;
        QString message;
    } const cases[] = {
        {kExamCountdownPath, {{"code", 10010}, {"msg", "考试未开始"}}, QStringLiteral("考试未开始")},
        {kMessagingPath, {{"code", 10010}, {"msg", "消息服务异常"}}, QStringLiteral("消息服务异常")},
        {kStoragePath, {{"code", 10010}, {"msg", "存储服务异常"}}, QStringLiteral("存储服务异常")},
        // A success that carries no credentials is no success.
        {kMessagingPath, {{"code", 200}, {"msg", "消息服务繁忙"}}, QStringLiteral("消息服务繁忙")},
        {kMessagingPath, {{"code", 200}, {"msg", "消息服务繁忙"}, {"data", "ws-1"}}, QStringLiteral("消息服务繁忙")},
        {kStoragePath, {{"code", 200}, {"msg", "存储服务繁忙"}}, QStringLiteral("存储服务繁忙")},
        {kStoragePath, {{"code", 200}, {"msg", "存储服务繁忙"}, {"data", QJsonValue::Null}}, QStringLiteral("存储服务繁忙")},
    };
    countdowns.insert(QStringLiteral("p1"), countdownReply("1", 0));
    for (const Case& c : cases) {
        // The trace shows the reply JSON, since paths repeat across cases.
        SCOPED_TRACE(QJsonDocument(c.reply).toJson(QJsonDocument::Compact).toStdString());
        // All three steps are set to answer well before one is overridden, so each case fails only
        // at its own path.
        server.replyJson(kExamCountdownPath, R"({"code":200})");
        server.replyJson(kMessagingPath, kMessagingOk);
        server.replyJson(kStoragePath, kStorageOk);
        server.replyJson(c.path, QJsonDocument(c.reply).toJson());
        toaster.clear();
        open(makeExam({{"p1", "0"}}));
        const int before = requestCount(c.path);
        click(page->joinFormalInterviewBtn());
        ASSERT_TRUE(waitUntil([&] { return !toaster.lines().isEmpty(); }));
        EXPECT_EQ(toaster.lines(), QStringList{c.message});
        EXPECT_FALSE(page->isJoining());
        // Exactly one more request on that path shows a refusal is not retried.
        EXPECT_EQ(requestCount(c.path), before + 1);
        page.reset();
    }
    settleNetwork();
    // Across every case no login notification was posted, and the delegate never heard of a join.
    EXPECT_TRUE(notifications.named("initRTMNoti").isEmpty());
    EXPECT_TRUE(notifications.named("initCOS").isEmpty());
    EXPECT_TRUE(delegate.joined.isEmpty());
}

TEST_F(EntryPageTest, TransportFailureRetriesTheWholeJoinOnceAndPressesWaitForIt)
{
    countdowns.insert(QStringLiteral("p1"), countdownReply("1", 0));
    int attempts = 0;
    server.handle(kMessagingPath, [&attempts](const RecordedRequest&) {
        // The first messaging call fails at the transport level with 503; every later one
        // succeeds.
        return ++attempts == 1 ? ScriptedReply{503, "busy"} : ScriptedReply{200, kMessagingOk};
    });
    open(makeExam({{"p1", "0"}}));
    click(page->joinFormalInterviewBtn());
    ASSERT_TRUE(waitUntil([&] { return attempts == 1; }));
    // A pending scheduled task is the retry waiting to run.
    ASSERT_TRUE(waitUntil([&] { return time.scheduler.pendingCount() > 0; }));
    // A press during the pending retry starts nothing.
    click(page->joinFormalInterviewBtn());
    settleNetwork();
    EXPECT_EQ(requestCount(kExamCountdownPath), 1);

    elapse(800);
    ASSERT_TRUE(waitUntil([&] { return delegate.joined.size() == 1; }));
    settleNetwork();
    // The retry reruns the whole join from the countdown check, so that path is hit twice, yet
    // each notification is posted only once.
    EXPECT_EQ(requestCount(kExamCountdownPath), 2);
    EXPECT_EQ(notifications.named("initRTMNoti").size(), 1);
    EXPECT_EQ(notifications.named("initCOS").size(), 1);
}

TEST_F(EntryPageTest, AJoinEndsHoweverItsRequestEndsSoTheNextPressJoins)
{
    enum class Ending { Relogin, NoAnswer };
    struct Case {
        const char* name;
        QString path;
        Ending ending;
    } const cases[] = {
        {"10408 at the countdown check", kExamCountdownPath, Ending::Relogin},
        {"10408 at the messaging login", kMessagingPath, Ending::Relogin},
        {"10408 at the storage credentials", kStoragePath, Ending::Relogin},
        {"no answer at the messaging login", kMessagingPath, Ending::NoAnswer},
    };
    // A short timeout lets the unanswered case end quickly; TearDown restores 10 s.
    NetRequestClass::setTimeout(std::chrono::milliseconds(300));
    countdowns.insert(QStringLiteral("p1"), countdownReply("1", 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.joined.clear();
        server.replyJson(kExamCountdownPath, R"({"code":200})");
        server.replyJson(kMessagingPath, kMessagingOk);
        server.replyJson(kStoragePath, kStorageOk);
        // The chosen step either answers 10408 or never answers at all.
        if (c.ending == Ending::Relogin)
            server.replyJson(c.path, R"({"code":10408,"msg":"登录已失效"})");
        else
            server.neverAnswer(c.path);
        open(makeExam({{"p1", "0"}}));
        const int before = requestCount(c.path);
        click(page->joinFormalInterviewBtn());
        ASSERT_TRUE(waitUntil([&] { return requestCount(c.path) == before + 1; }));
        if (c.ending == Ending::Relogin) {
            // The gateway keeps the reply to itself, but the join learns that its request ended.
            ASSERT_TRUE(waitUntil([&] { return !page->isJoining(); }));
        } else {
            ASSERT_TRUE(waitUntil([&] { return time.scheduler.pendingCount() > 0; }));
        }
        // A good reply is restored on the path before the next press, so the second attempt
        // completes.
        server.replyJson(c.path, c.path == kMessagingPath ? kMessagingOk
                                 : c.path == kStoragePath ? kStorageOk
                                                          : QByteArray(R"({"code":200})"));
        // A dropped join is joined again by the next press; an unanswered one by its own retry.
        click(page->joinFormalInterviewBtn());
        elapse(800);
        ASSERT_TRUE(waitUntil([&] { return delegate.joined.size() == 1; }));
        // Both endings cost exactly two requests on that path: the one that ended and the one that
        // joined.
        EXPECT_EQ(requestCount(c.path), before + 2);
        page.reset();
    }
}

TEST_F(EntryPageTest, ARetryEndsWithThePage)
{
    countdowns.insert(QStringLiteral("p1"), countdownReply("1", 0));
    server.reply(kExamCountdownPath, ScriptedReply{503, "busy"});
    open(makeExam({{"p1", "0"}}));
    click(page->joinFormalInterviewBtn());
    ASSERT_TRUE(waitUntil([&] { return time.scheduler.pendingCount() > 0; }));
    // Destroying the page while its retry waits cancels it, so after the retry delay has passed no
    // second countdown check is made.
    page.reset();
    elapse(800);
    settleNetwork();
    EXPECT_EQ(requestCount(kExamCountdownPath), 1);
}

TEST_F(EntryPageTest, ASubmittedOrClosedPaperIsRefusedWithAnAlert)
{
    struct Case {
        PaperSpec paper;
        const char* enable;
        const char* content;
        // Counts the appdelegate_refreshToken_stop notifications posted: one for each formal
        // paper, none for the submitted mock.
        int refreshStops;
    } const cases[] = {
        {{"p1", "0", 1}, "1", "您已交卷", 1},
        {{"p1", "1", 1}, "1", "您已交卷", 0},
        {{"p1", "0", 0}, "0", "考试已结束", 1},
    };
    for (const Case& c : cases) {
        notifications.posted.clear();
        countdowns.insert(QStringLiteral("p1"), countdownReply(c.enable, 0));
        open(makeExam({c.paper}));
        click(page->joinFormalInterviewBtn());
        const auto alerts = notifications.named("appdelegate_alertString");
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0].userInfo.value("content").toString(), QString::fromUtf8(c.content));
        EXPECT_EQ(alerts[0].userInfo.value("num").toString(), "1");
        EXPECT_EQ(notifications.named("appdelegate_refreshToken_stop").size(), c.refreshStops);
        page.reset();
    }
    settleNetwork();
    // These refusals come from the wait-countdown reply already held, so no exam countdown check
    // is ever requested.
    EXPECT_EQ(requestCount(kExamCountdownPath), 0);
}

}  // namespace
}  // namespace velmora::test
