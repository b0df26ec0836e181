/*
 * Drives the request gateway against a loopback HTTP server and records what each request hands
 * back. The fixture points the settings store at a temporary file, counts replies as they are
 * destroyed and restores the shared timeout after each test. send() wires one Outcome to the
 * reply, error-code and failure callbacks, so a test can wait until either slot fills. The cases
 * cover the headers and body sent, replies passed on whatever their content, the silent relogin
 * code, transport failures and their toasts, delivery on the main thread, cancellation, and how
 * reply bodies are decoded.
 */
#include "common/LoopbackHttpServer.h"
#include "common/RecordingToaster.h"
#include "common/WaitUntil.h"

#include "network/gateway/GatewayJson.h"
#include "network/gateway/NetRequestClass.h"
#include "support/SystemCacheTools.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace velmora {
namespace {

using test::LoopbackHttpServer;
using test::RecordingToaster;
using test::waitUntil;

// What one request delivered to its caller.
struct Outcome {
    // Filled by the reply callback; a body that isn't JSON fills it with an undefined value rather
    // than leaving it empty.
    std::optional<QJsonValue> reply;
    std::optional<NetError> failure;
    // No case here expects the error-code callback to run; the flag lets each test check that it
    // didn't.
    bool errorCodeCalled = false;
    QThread* callbackThread = nullptr;
    // A copy of the toasts taken as the callback ran, so a test can tell a toast came before the
    // callback and not after it.
    QStringList toastsBeforeCallback;
    // A request ended by the relogin code fills neither slot and never becomes done, so that test
    // waits on the settled count instead.
    bool done() const { return reply || failure; }
};

class NetRequestClassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(storeDir.isValid());
        ASSERT_TRUE(server.isListening());
        // Tokens a test saves or removes land in a file inside the temporary folder and go away
        // with it.
        SystemCacheTools::setStorePath(storeDir.filePath(QStringLiteral("defaults.json")));
        // Every reply the transport finishes is deleted later, after its callbacks ran.
        QObject::connect(NetRequestClass::manager(), &QNetworkAccessManager::finished, &settledContext,
                         [this](QNetworkReply* reply) {
                             // settled rises once for each finished reply, when it is destroyed;
                             // settledContext ends these connections when the fixture goes.
                             QObject::connect(reply, &QObject::destroyed, &settledContext, [this] { ++settled; });
                         });
    }
    // setTimeout is a static setting, so tests that shorten it to 300 ms would otherwise leave it
    // short for the tests after them.
    void TearDown() override { NetRequestClass::setTimeout(10s); }

    std::shared_ptr<Outcome> send(HttpMethod method, const QString& url, const QJsonValue& parameters = {},
                                  bool withFailure = true)
    {
        // Shared and captured by value in each callback, so the Outcome stays alive for a callback
        // that fires after the test stopped waiting.
        auto outcome = std::make_shared<Outcome>();
        const auto onReply = [this, outcome](const QJsonValue& reply) {
            outcome->toastsBeforeCallback = toaster.lines();
            outcome->callbackThread = QThread::currentThread();
            outcome->reply = reply;
        };
        const auto onErrorCode = [outcome](const NetError&) { outcome->errorCodeCalled = true; };
        // Left empty when withFailure is false, so a failure has no callback to reach and the
        // gateway shows its own text toast instead.
        ErrorCallback onFailure;
        if (withFailure) {
            onFailure = [this, outcome](const NetError& error) {
                outcome->toastsBeforeCallback = toaster.lines();
                outcome->callbackThread = QThread::currentThread();
                outcome->failure = error;
            };
        }
        if (method == HttpMethod::Get)
            NetRequestClass::NetRequestGET(url, parameters, onReply, onErrorCode, onFailure);
        else
            NetRequestClass::NetRequestPOST(url, parameters, onReply, onErrorCode, onFailure);
        return outcome;
    }

    QTemporaryDir storeDir;
    LoopbackHttpServer server;
    RecordingToaster toaster;
    QObject settledContext;
    int settled = 0;
};

TEST_F(NetRequestClassTest, EachRequestCarriesItsHeadersAndPostSendsCompactJson)
{
    server.replyJson(QStringLiteral("/get"), R"({"code":200})");
    server.replyJson(QStringLiteral("/post"), R"({"code":200})");
    // The token saved here must come back in the logintoken header of both requests.
    SystemCacheTools::saveUserDefaultInforByValue(QStringLiteral("tok-42"), QStringLiteral("logintoken"));

    // Back to back: each must go out with its own Content-Type.
    const auto get = send(HttpMethod::Get, server.url(QStringLiteral("/get?a=1")));
    const auto post = send(HttpMethod::Post, server.url(QStringLiteral("/post")),
                           QJsonObject{{QStringLiteral("name"), QStringLiteral("张三")}, {QStringLiteral("n"), 7}});
    ASSERT_TRUE(waitUntil([&] { return get->done() && post->done(); }));

    // GET and POST share the token, client type and user agent headers, but differ in
    // Content-Type, the POST one naming the charset.
    const struct {
        QString path;
        QByteArray method;
        QByteArray contentType;
    } cases[] = {
        {QStringLiteral("/get"), "GET", "application/json"},
        {QStringLiteral("/post"), "POST", "application/json;charset=UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto requests = server.requests(c.path);
        ASSERT_EQ(requests.size(), 1);
        const test::RecordedRequest& request = requests.first();
        EXPECT_EQ(request.method, QString::fromLatin1(c.method));
        EXPECT_EQ(request.header("Content-Type"), c.contentType);
        EXPECT_EQ(request.header("logintoken"), "tok-42");
        EXPECT_EQ(request.header("clienttype"), "mac");
        EXPECT_EQ(request.header("User-Agent"), "app_velmora mac");
    }
    // The query string of the GET URL reaches the server unchanged.
    EXPECT_EQ(server.requests(QStringLiteral("/get")).first().query.queryItemValue(QStringLiteral("a")), "1");
    // Compact JSON in UTF-8 with keys in sorted order, as QJsonObject keeps them, so n comes
    // before name whatever order the object was built in.
    EXPECT_EQ(server.requests(QStringLiteral("/post")).first().body, QStringLiteral(R"({"n":7,"name":"张三"})").toUtf8());
}

TEST_F(NetRequestClassTest, MissingLoginTokenIsSentAsEmptyHeader)
{
    server.replyJson(QStringLiteral("/get"), R"({"code":200})");
    // With no token stored the header is still sent, with an empty value.
    SystemCacheTools::removeUserDefaultByKey(QStringLiteral("logintoken"));

    const auto get = send(HttpMethod::Get, server.url(QStringLiteral("/get")));
    ASSERT_TRUE(waitUntil([&] { return get->done(); }));

    const test::RecordedRequest request = server.requests().first();
    EXPECT_TRUE(request.hasHeader("logintoken"));
    EXPECT_EQ(request.header("logintoken"), "");
}

TEST_F(NetRequestClassTest, AnsweredRequestsGoToTheReturnCallbackWithoutToast)
{
    // Any body sent with HTTP 200 reaches the reply callback as decoded: a failure code inside the
    // JSON is not treated as a failure, and a body that isn't JSON arrives as an undefined value.
    const struct {
        const char* name;
        QByteArray body;
        QJsonValue expected;
    } cases[] = {
        {"failure code with msg", R"({"code":500,"msg":"考试不存在"})",
         QJsonObject{{QStringLiteral("code"), 500}, {QStringLiteral("msg"), QStringLiteral("考试不存在")}}},
        {"body that is not JSON", "<html>bad gateway</html>", QJsonValue(QJsonValue::Undefined)},
        {"bare number", "200", QJsonValue(200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toaster.clear();
        // Served as text/plain, yet the JSON rows come back decoded, so the content type plays no
        // part in decoding.
        server.reply(QStringLiteral("/r"), {200, c.body, "text/plain"});
        const auto outcome = send(HttpMethod::Post, server.url(QStringLiteral("/r")), QJsonObject{});
        ASSERT_TRUE(waitUntil([&] { return outcome->done(); }));
        ASSERT_TRUE(outcome->reply.has_value());
        EXPECT_EQ(*outcome->reply, c.expected);
        EXPECT_EQ(outcome->reply->isUndefined(), c.expected.isUndefined());
        EXPECT_FALSE(outcome->failure.has_value());
        EXPECT_FALSE(outcome->errorCodeCalled);
        EXPECT_TRUE(toaster.lines().isEmpty()) << toaster.lines().join(u'|').toStdString();
    }
}

TEST_F(NetRequestClassTest, ReloginCodeEndsTheRequestSilently)
{
    // Code 10408 reaches none of the three callbacks and shows no toast, so the wait is on the
    // destroyed-reply count.
    server.replyJson(QStringLiteral("/r"), R"({"code":10408,"msg":"登录已失效"})");

    const auto outcome = send(HttpMethod::Get, server.url(QStringLiteral("/r")));
    ASSERT_TRUE(waitUntil([&] { return settled == 1; }));

    EXPECT_FALSE(outcome->reply.has_value());
    EXPECT_FALSE(outcome->failure.has_value());
    EXPECT_FALSE(outcome->errorCodeCalled);
    EXPECT_TRUE(toaster.lines().isEmpty());

    // A caller that waits for the end hears only that the request ended.
    int dropped = 0;
    int answered = 0;
    // The overload taking three callbacks adds one for a dropped request; for the relogin code
    // only that one runs.
    NetRequestClass::NetRequestGET(server.url(QStringLiteral("/r")),
                                   {[&answered](const QJsonValue&) { ++answered; },
                                    [&answered](const NetError&) { ++answered; }, [&dropped] { ++dropped; }});
    ASSERT_TRUE(waitUntil([&] { return dropped == 1; }));
    // The same path now answers with code 200, so the second request reaches the reply callback
    // and the dropped count stays at one.
    server.replyJson(QStringLiteral("/r"), R"({"code":200})");
    NetRequestClass::NetRequestGET(server.url(QStringLiteral("/r")),
                                   {[&answered](const QJsonValue&) { ++answered; },
                                    [&answered](const NetError&) { ++answered; }, [&dropped] { ++dropped; }});
    ASSERT_TRUE(waitUntil([&] { return answered == 1; }));
    EXPECT_EQ(dropped, 1);
    EXPECT_TRUE(toaster.lines().isEmpty());
}

TEST_F(NetRequestClassTest, TransportFailuresToastThenReachTheFailureCallback)
{
    // A short timeout keeps the silent-server row quick; TearDown restores the default.
    NetRequestClass::setTimeout(300ms);
    server.neverAnswer(QStringLiteral("/silent"));
    server.reply(QStringLiteral("/down"), {503, "Service Unavailable", "text/plain"});
    // Nothing listens on this port, so connecting fails at once and the request ends as a
    // transport failure.
    const QString refused = QStringLiteral("http://127.0.0.1:%1/r").arg(LoopbackHttpServer::unusedPort());

    // Only the timeout row carries kTimedOut, and only the 503 row has an HTTP status; every other
    // row expects 0.
    const struct {
        const char* name;
        HttpMethod method;
        QString url;
        bool timedOut;
        int httpStatus;
    } cases[] = {
        {"server never answers", HttpMethod::Get, server.url(QStringLiteral("/silent")), true, 0},
        {"connection refused (GET)", HttpMethod::Get, refused, false, 0},
        {"connection refused (POST)", HttpMethod::Post, refused, false, 0},
        {"HTTP error status", HttpMethod::Post, server.url(QStringLiteral("/down")), false, 503},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toaster.clear();
        const auto outcome = send(c.method, c.url, QJsonObject{});
        ASSERT_TRUE(waitUntil([&] { return outcome->done(); }));
        ASSERT_TRUE(outcome->failure.has_value());
        EXPECT_FALSE(outcome->reply.has_value());
        EXPECT_EQ(outcome->failure->code == NetError::kTimedOut, c.timedOut) << outcome->failure->code;
        EXPECT_EQ(outcome->failure->httpStatus, c.httpStatus);
        // A timeout shows one warning; every other failure, the 503 reply included, shows the
        // other.
        const QString toast = c.timedOut ? QStringLiteral("[input_warn] 请求超时！")
                                         : QStringLiteral("[input_warn] 您当前网络不佳！");
        // Exactly one toast is shown in all, and it is already listed when the failure callback
        // runs.
        EXPECT_EQ(outcome->toastsBeforeCallback, QStringList{toast});
        EXPECT_EQ(toaster.lines(), QStringList{toast});
    }
}

TEST_F(NetRequestClassTest, FailureWithoutFailureCallbackShowsTextToast)
{
    const QString refused = QStringLiteral("http://127.0.0.1:%1/r").arg(LoopbackHttpServer::unusedPort());

    // Without a failure callback the outcome never becomes done, so the wait is on the toast
    // itself, which carries no warning prefix.
    send(HttpMethod::Get, refused, {}, /*withFailure=*/false);
    ASSERT_TRUE(waitUntil([&] { return !toaster.lines().isEmpty(); }));

    EXPECT_EQ(toaster.lines(), QStringList{QStringLiteral("网络错误，请重试")});
}

TEST_F(NetRequestClassTest, CallsFromAnotherThreadAnswerOnTheMainThread)
{
    NetRequestClass::setTimeout(300ms);
    server.replyJson(QStringLiteral("/r"), R"({"code":200})");
    server.neverAnswer(QStringLiteral("/silent"));

    std::shared_ptr<Outcome> answered;
    std::shared_ptr<Outcome> timedOut;
    // Both requests are sent from a worker thread that ends before any answer arrives; the reply
    // and the timeout must still reach their callbacks, and do so on the application's main
    // thread.
    std::unique_ptr<QThread> caller(QThread::create([&] {
        answered = send(HttpMethod::Get, server.url(QStringLiteral("/r")));
        timedOut = send(HttpMethod::Post, server.url(QStringLiteral("/silent")), QJsonObject{});
    }));
    caller->start();
    ASSERT_TRUE(caller->wait(5000));
    ASSERT_TRUE(waitUntil([&] { return answered->done() && timedOut->done(); }));

    EXPECT_TRUE(answered->reply.has_value());
    EXPECT_EQ(answered->callbackThread, QCoreApplication::instance()->thread());
    ASSERT_TRUE(timedOut->failure.has_value());
    EXPECT_EQ(timedOut->failure->code, NetError::kTimedOut);
    EXPECT_EQ(timedOut->callbackThread, QCoreApplication::instance()->thread());
}

TEST_F(NetRequestClassTest, CancelAllAbortsRequestsInFlight)
{
    server.neverAnswer(QStringLiteral("/silent"));

    const auto outcome = send(HttpMethod::Get, server.url(QStringLiteral("/silent")));
    // The cancel must hit a request the server already holds, not one still being set up.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    NetRequestClass::canclAllRequest();
    ASSERT_TRUE(waitUntil([&] { return outcome->done(); }));

    ASSERT_TRUE(outcome->failure.has_value());
    EXPECT_EQ(outcome->failure->code, NetError::kCancelled);
}

TEST(GatewayJsonTest, DecodesExactlyOneJsonValueFragmentsIncluded)
{
    // decodeReply accepts exactly one JSON value with whitespace around it, bare scalars and null
    // included; an empty body, two values, trailing text, a cut-off object or HTML all give an
    // undefined value, checked by type as well as by value.
    const struct {
        QByteArray body;
        QJsonValue expected;
    } cases[] = {
        {"200", QJsonValue(200)},
        {" \"ok\"\n", QJsonValue(QStringLiteral("ok"))},
        {"null", QJsonValue(QJsonValue::Null)},
        {R"({"code":200,"data":[1]})", QJsonObject{{QStringLiteral("code"), 200}, {QStringLiteral("data"), QJsonArray{1}}}},
        {"", QJsonValue(QJsonValue::Undefined)},
        {"1,2", QJsonValue(QJsonValue::Undefined)},
        {"1] [2", QJsonValue(QJsonValue::Undefined)},
        {"{\"code\":", QJsonValue(QJsonValue::Undefined)},
        {"<html></html>", QJsonValue(QJsonValue::Undefined)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        const QJsonValue decoded = gateway::decodeReply(c.body);
        EXPECT_EQ(decoded, c.expected);
        EXPECT_EQ(decoded.type(), c.expected.type());
    }
    // Identifiers never pass through double.
    EXPECT_EQ(gateway::decodeReply("9007199254740993").toInteger(), Q_INT64_C(9007199254740993));
}

}  // namespace
}  // namespace velmora
