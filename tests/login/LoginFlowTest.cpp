/*
 * Tests LoginFlow against a loopback HTTP server from LoginGatewayFixture. The flow reads typed
 * entries through one hook, reports focus moves through a second, and hands the exam over through
 * a third on success. Each test presses login, waits until isBusy() turns false, and checks
 * toasts, request counts per path, stored values and handovers. The cases cover failing replies,
 * the 10403 clock retry and its lifetime count, a remember-me store that cannot be written,
 * presses made while busy, and which blanks trimmed removes.
 */
#include "LoginTestSupport.h"

#include "common/VirtualTime.h"

#include "login/LoginFlow.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace velmora {
namespace {

using test::kExamInfoPath;
using test::kExamOk;
using test::kLoginOk;
using test::kLoginPath;
using test::kTimePath;
using test::waitUntil;

class LoginFlowTest : public test::LoginGatewayFixture {
protected:
    // Hooks in order: the typed entries, copied into the lambda; a counter for focus moves; and a
    // recorder for exams handed over.
    std::unique_ptr<LoginFlow> makeFlow(LoginFlow::Entries typed)
    {
        return std::make_unique<LoginFlow>(LoginFlow::Hooks{
            [typed] { return typed; },
            [this] { ++focusMoves; },
            [this](std::shared_ptr<ExamBaseModel> exam) { handedOver.push_back(std::move(exam)); },
        });
    }
    // Presses login and waits until the flow is over.
    void pressAndSettle(LoginFlow& flow)
    {
        flow.loginClick();
        ASSERT_TRUE(waitUntil([&] { return !flow.isBusy(); }));
    }

    int focusMoves = 0;
    std::vector<std::shared_ptr<ExamBaseModel>> handedOver;
};

TEST_F(LoginFlowTest, EachFailureShowsItsTextAndFreesTheLogin)
{
    struct Case {
        const char* what;
        QString name;
        QString code;
        int loginStatus;  // HTTP status of the login reply
        QByteArray loginReply;
        QByteArray examReply;
        QStringList toasts;
        int loginRequests;
        bool sessionStored;
    };
    // Blank entries send no request at all. A refusal without msg still toasts, with empty text,
    // while 10003 toasts nothing. The exam-description cases run after a stored session.
    const Case cases[] = {
        {"name of blanks only", QStringLiteral(" \t "), QStringLiteral("C1"), 200, kLoginOk, kExamOk,
         {QStringLiteral("用户名不能为空！")}, 0, false},
        {"code of blanks only", QStringLiteral("alice"), QStringLiteral("\t"), 200, kLoginOk, kExamOk,
         {QStringLiteral("邀请码不能为空！")}, 0, false},
        {"refused with a message", QStringLiteral("alice"), QStringLiteral("C1"), 200,
         R"({"code":40001,"msg":"邀请码错误"})", kExamOk, {QStringLiteral("邀请码错误")}, 1, false},
        {"refused without a message", QStringLiteral("alice"), QStringLiteral("C1"), 200, R"({"code":500})", kExamOk,
         {QString()}, 1, false},
        {"10003 says nothing", QStringLiteral("alice"), QStringLiteral("C1"), 200, R"({"code":10003,"msg":"x"})",
         kExamOk, {}, 1, false},
        {"transport failure", QStringLiteral("alice"), QStringLiteral("C1"), 502, "bad gateway", kExamOk,
         {QStringLiteral("[input_warn] 您当前网络不佳！")}, 1, false},
        {"exam description refused", QStringLiteral("alice"), QStringLiteral("C1"), 200, kLoginOk,
         R"({"code":20030,"msg":"考试未开始"})", {QStringLiteral("考试未开始")}, 1, true},
        // A success that cannot carry a session or an exam is a failure like any other.
        {"login data is text", QStringLiteral("alice"), QStringLiteral("C1"), 200,
         R"({"code":200,"msg":"成功","data":"tok-9"})", kExamOk, {QStringLiteral("成功")}, 1, false},
        {"login data is a list", QStringLiteral("alice"), QStringLiteral("C1"), 200,
         R"({"code":200,"msg":"成功","data":[{"logintoken":"tok-9"}]})", kExamOk, {QStringLiteral("成功")}, 1, false},
        {"login data is null", QStringLiteral("alice"), QStringLiteral("C1"), 200, R"({"code":200,"data":null})",
         kExamOk, {QString()}, 1, false},
        {"login without data", QStringLiteral("alice"), QStringLiteral("C1"), 200, R"({"code":200,"msg":"ok"})",
         kExamOk, {QStringLiteral("ok")}, 1, false},
        {"exam description data is text", QStringLiteral("alice"), QStringLiteral("C1"), 200, kLoginOk,
         R"({"code":200,"msg":"成功","data":"e1"})", {QStringLiteral("成功")}, 1, true},
        {"exam description data is a list", QStringLiteral("alice"), QStringLiteral("C1"), 200, kLoginOk,
         R"({"code":200,"data":[{"exam":{"id":"e1"}}]})", {QString()}, 1, true},
        {"exam description without data", QStringLiteral("alice"), QStringLiteral("C1"), 200, kLoginOk,
         R"({"code":200,"msg":"ok"})", {QStringLiteral("ok")}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new server, gateway config and cleared token for each case, so replies, toasts and the
        // stored session belong to that case alone.
        test::LoopbackHttpServer gateway;
        DeploymentConfig config = DeploymentConfig::current();
        config.gatewayBase = gateway.url(QStringLiteral("/"));
        DeploymentConfig::setCurrent(config);
        gateway.reply(kLoginPath, {c.loginStatus, c.loginReply});
        gateway.replyJson(kExamInfoPath, c.examReply);
        SystemCacheTools::removeUserDefaultByKey(QStringLiteral("logintoken"));
        toaster.clear();
        refreshPosts = 0;

        auto flow = makeFlow({c.name, c.code, false});
        pressAndSettle(*flow);
        // The exam-description request follows the login reply, so it is awaited before the
        // network settles.
        if (c.sessionStored) {
            ASSERT_TRUE(waitUntil([&] { return gateway.requests(kExamInfoPath).size() == 1; }));
        }
        test::settleNetwork();

        EXPECT_EQ(toaster.lines(), c.toasts);
        EXPECT_EQ(gateway.requests(kLoginPath).size(), c.loginRequests);
        EXPECT_TRUE(handedOver.empty());
        // Cases with a stored session expect kLoginOk's token, tok-9.
        EXPECT_EQ(stored("logintoken") == QLatin1String("tok-9"), c.sessionStored);
        // The refresh starts with the stored session, whatever the exam description says.
        EXPECT_EQ(refreshPosts, c.sessionStored ? 1 : 0);
        EXPECT_FALSE(flow->isBusy()) << "the next press starts a new login";
    }
}

TEST_F(LoginFlowTest, RejectedClockIsRetriedTwiceThenTheExamineeIsToldToCheckTheNetwork)
{
    // Every login is refused with 10403.
    server.replyJson(kLoginPath, R"({"code":10403,"msg":"时间错误"})");
    auto flow = makeFlow({QStringLiteral("alice"), QStringLiteral("C1"), false});

    pressAndSettle(*flow);
    // One press, then two retries: three logins with a clock fetch before each retry, and the
    // fetched time is stored.
    EXPECT_EQ(server.requests(kLoginPath).size(), 3);
    EXPECT_EQ(server.requests(kTimePath).size(), 2) << "a clock fetch before each retry";
    EXPECT_EQ(toaster.lines(), QStringList{QStringLiteral("请检查网络之后重试！")});
    EXPECT_EQ(stored("time_stamp"), QStringLiteral("1700000000000"));

    // The count is never reset: the next rejection is told at once.
    toaster.clear();
    pressAndSettle(*flow);
    // The fourth login gets no clock fetch, since both retries were used up earlier.
    EXPECT_EQ(server.requests(kLoginPath).size(), 4);
    EXPECT_EQ(server.requests(kTimePath).size(), 2);
    EXPECT_EQ(toaster.lines(), QStringList{QStringLiteral("请检查网络之后重试！")});
}

TEST_F(LoginFlowTest, RetryAfterRejectedClockCanSucceed)
{
    int answered = 0;
    server.handle(kLoginPath, [&](const test::RecordedRequest&) {
        // The first login is refused with 10403 and the second succeeds; loginCount counts both.
        return test::ScriptedReply{200, ++answered == 1 ? QByteArray(R"({"code":10403})") : kLoginOk};
    });
    server.replyJson(kExamInfoPath, kExamOk);
    auto flow = makeFlow({QStringLiteral("alice"), QStringLiteral("C1"), false});

    pressAndSettle(*flow);
    ASSERT_EQ(handedOver.size(), 1u);
    EXPECT_EQ(server.requests(kLoginPath).size(), 2);
    EXPECT_EQ(server.requests(kTimePath).size(), 1);
    EXPECT_EQ(flow->loginCount(), 2);
    EXPECT_TRUE(toaster.lines().isEmpty());
}

TEST_F(LoginFlowTest, RememberedEntriesThatCannotBeWrittenAreReportedAndTheLoginGoesOn)
{
    server.replyJson(kLoginPath, kLoginOk);
    server.replyJson(kExamInfoPath, kExamOk);
    // The folder case makes the store path a directory, so saving the remembered entries fails;
    // the login still hands over the exam and adds one toast.
    for (const bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "writable store" : "store that is a folder");
        const QString path = storeDir.filePath(writable ? QStringLiteral("ok.ini") : QStringLiteral("folder.ini"));
        if (!writable) {
            ASSERT_TRUE(QDir().mkpath(path));
        }
        SystemCacheTools::setStorePath(path);
        toaster.clear();
        handedOver.clear();
        auto flow = makeFlow({QStringLiteral("alice"), QStringLiteral("C1"), true});

        pressAndSettle(*flow);
        EXPECT_EQ(handedOver.size(), 1u);
        const QStringList expected = writable ? QStringList{} : QStringList{QString::fromUtf8(LoginFlow::kNotRemembered)};
        EXPECT_EQ(toaster.lines(), expected);
    }
}

TEST_F(LoginFlowTest, PressesDuringALoginDoNothingUntilItsAnswerOrItsDeadline)
{
    // Declared before the flow, so the flow's deadline runs on this virtual scheduler and is
    // destroyed after it.
    test::VirtualTime time;
    // An ended session is kept by the gateway client: the login hears nothing back.
    server.replyJson(kLoginPath, R"({"code":10408})");
    auto flow = makeFlow({QStringLiteral("alice"), QStringLiteral("C1"), false});

    // Two quick presses send a single login request.
    flow->loginClick();
    flow->loginClick();
    ASSERT_TRUE(waitUntil([&] { return server.requests(kLoginPath).size() == 1; }));
    test::settleNetwork();
    // A press after the request has gone out still sends nothing while the flow is busy.
    flow->loginClick();
    test::settleNetwork();
    EXPECT_EQ(server.requests(kLoginPath).size(), 1);
    EXPECT_TRUE(flow->isBusy());

    // Past the login's deadline the flow frees itself, and the next press sends a second request.
    time.scheduler.advance(2 * NetRequestClass::timeout() + 2s);
    EXPECT_FALSE(flow->isBusy());
    flow->loginClick();
    EXPECT_TRUE(waitUntil([&] { return server.requests(kLoginPath).size() == 2; }));
}

TEST(LoginEntries, BlanksAreSpacesAndTabsNotLineBreaks)
{
    // Ends lose spaces, tabs, ideographic and no-break spaces but keep inner spaces and line
    // breaks; an all-blank entry gives a null QString.
    const struct {
        QString typed;
        QString trimmed;
    } cases[] = {
        {QStringLiteral(" \talice \t"), QStringLiteral("alice")},
        {QStringLiteral("\u3000张 三\u00A0"), QStringLiteral("张 三")},
        {QStringLiteral("\nalice\n"), QStringLiteral("\nalice\n")},
        {QStringLiteral(" \t "), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoginFlow::trimmed(c.typed), c.trimmed) << c.typed.toStdString();
}

}  // namespace
}  // namespace velmora
