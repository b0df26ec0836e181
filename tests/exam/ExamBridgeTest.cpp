#include "exam/ExamBridge.h"

#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>

namespace velmora {
namespace {

// Both the host given to handle and the origin of every request's page, so requests pass the
// origin check unless a test changes the page URL.
const QString kHost = QStringLiteral("https://exam.example");

// Exam data whose fields come back under code 10003; the paper model is left empty, so code 10004
// answers with an empty secretkey.
ExamBridge::Inputs inputs(const QString& title = QStringLiteral("期末考试"))
{
    auto exam = std::make_shared<ExamBaseModel>();
    exam->watermarkContent = QStringLiteral("张三 10001");
    exam->examInfoModel = std::make_shared<ExamBaseInfoModel>();
    exam->examInfoModel->exam_id = QStringLiteral("1001");
    exam->examInfoModel->exam_name = title;
    exam->examInfoModel->enablePaperWatermark = QStringLiteral("1");
    exam->examInfoModel->enableCopy = QStringLiteral("0");
    exam->examInfoModel->answerMode = QStringLiteral("2");
    exam->examInfoModel->quitMode = QStringLiteral("1");
    return {kHost, QStringLiteral("tok-1"), exam, std::make_shared<ExamBasePapersModel>()};
}

// A main-frame message from the exam page with the given code and requestId r-7; the handler name
// defaults to the one the bridge answers.
ScriptMessage request(const QVariant& code, const QString& name = QStringLiteral("clienPostMessage"))
{
    return {name, QVariantMap{{QStringLiteral("code"), code}, {QStringLiteral("requestId"), QStringLiteral("r-7")}},
            QUrl(kHost + QStringLiteral("/client.html#/quize/1/0")), true};
}

// The reply the page would receive: the script run in a script engine whose onClientMessage keeps
// its argument.
QJsonObject received(const QString& script)
{
    QJSEngine engine;
    // Stands in for the page's receiver and keeps the string it is called with.
    engine.evaluate(QStringLiteral("var got = null; function onClientMessage(t) { got = t; }"));
    const QJSValue result = engine.evaluate(script);
    EXPECT_FALSE(result.isError()) << result.toString().toStdString();
    // The argument is JSON text; a script that never calls onClientMessage leaves got null and
    // yields an empty object.
    return QJsonDocument::fromJson(engine.globalObject().property(QStringLiteral("got")).toString().toUtf8()).object();
}

TEST(ExamBridge, RequestsAreAnsweredByCode)
{
    struct Row {
        const char* what;
        QVariant code;
        QJsonObject data;  // empty: no reply
    };
    // A code given as text is read like a number, and each code answers with its own fields; code
    // 200 comes back as a string.
    const Row rows[] = {
        {"token", 10001, {{"logintoken", "tok-1"}, {"clienttype", "mac"}}},
        {"token as text", QStringLiteral("10001"), {{"logintoken", "tok-1"}, {"clienttype", "mac"}}},
        {"client type", 10002, {{"clienttype", "mac"}}},
        {"exam", 10003,
         {{"examId", "1001"}, {"title", "期末考试"}, {"enablePaperWatermark", "1"}, {"enableCopy", "0"},
          {"answerMode", "2"}, {"watermarkContent", "张三 10001"}, {"quitMode", "1"}}},
        {"paper key", 10004, {{"secretkey", ""}}},
    };
    for (const Row& row : rows) {
        const BridgeOutcome outcome = ExamBridge::handle(request(row.code), inputs());
        EXPECT_FALSE(outcome.alert) << row.what;
        EXPECT_FALSE(outcome.gameOver) << row.what;
        const QJsonObject reply = received(outcome.replyScript);
        EXPECT_EQ(reply.value("msg").toString(), QStringLiteral("success")) << row.what;
        EXPECT_EQ(reply.value("code").toString(), QStringLiteral("200")) << row.what;
        EXPECT_EQ(reply.value("requestId").toString(), QStringLiteral("r-7")) << row.what;
        EXPECT_EQ(reply.value("data").toObject(), row.data) << row.what;
    }
}

TEST(ExamBridge, CodesThatAreNoWholeNumberInRangeAreNoCode)
{
    // Codes that are not finite, not whole or outside qint64 become code 0 with no reply, alert or
    // game over; 9223372036854775808 is 2^63, one past the largest qint64.
    const struct {
        const char* what;
        QVariant code;
    } rows[] = {
        {"huge", 1e300},
        {"huge negative", -1e300},
        {"not a number", std::numeric_limits<double>::quiet_NaN()},
        {"infinite", std::numeric_limits<double>::infinity()},
        {"two to the 63rd", 9223372036854775808.0},
        {"not whole", 10001.5},
        {"huge as text", QStringLiteral("1e300")},
        {"too long as text", QStringLiteral("9223372036854775808")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const BridgeOutcome outcome = ExamBridge::handle(request(row.code), inputs());
        EXPECT_EQ(outcome.code, 0);
        EXPECT_TRUE(outcome.replyScript.isEmpty());
        EXPECT_FALSE(outcome.alert);
        EXPECT_FALSE(outcome.gameOver);
    }
    // A page's number arrives as a double; a whole one is still its code.
    EXPECT_EQ(ExamBridge::handle(request(10001.0), inputs()).code, 10001);
    // Blanks around a numeric string are skipped.
    EXPECT_EQ(ExamBridge::handle(request(QStringLiteral(" 10002 ")), inputs()).code, 10002);
}

TEST(ExamBridge, EndingsAlertAndSendTheGameOverExceptAnExpiredLogin)
{
    struct Row {
        int code;
        const char* content;
        bool gameOver;
    };
    // Every ending alerts with num "1"; only 10006, the expired or duplicated login, does not send
    // the game over.
    const Row rows[] = {
        {10005, "您已交卷", true},
        {10006, "TOKEN过期或者您的账号在其它地方登录", false},
        {10007, "您已被强制交卷", true},
        {10008, "已到考试截止时间", true},
    };
    for (const Row& row : rows) {
        const BridgeOutcome outcome = ExamBridge::handle(request(row.code), inputs());
        ASSERT_TRUE(outcome.alert) << row.code;
        EXPECT_EQ(*outcome.alert, (QVariantMap{{"title", QStringLiteral("提示")},
                                               {"content", QString::fromUtf8(row.content)},
                                               {"imageName", QStringLiteral("tip_warn")},
                                               {"num", QStringLiteral("1")}}))
            << row.code;
        EXPECT_EQ(outcome.gameOver, row.gameOver) << row.code;
        EXPECT_TRUE(outcome.replyScript.isEmpty()) << row.code;
    }
}

TEST(ExamBridge, AnythingElseIsOnlyLogged)
{
    struct Row {
        const char* what;
        ScriptMessage message;
        const char* logStart;
    };
    // Each variant changes one thing from an otherwise accepted token request: a body that is not
    // an object, a sub-frame, a host that only starts with the exam host, or http where https is
    // expected.
    ScriptMessage notObject = request(10001);
    notObject.body = QStringLiteral("10001");
    ScriptMessage subFrame = request(10001);
    subFrame.mainFrame = false;
    ScriptMessage otherOrigin = request(10001);
    otherOrigin.pageUrl = QUrl(QStringLiteral("https://exam.example.evil/client.html"));
    ScriptMessage plainHttp = request(10001);
    plainHttp.pageUrl = QUrl(QStringLiteral("http://exam.example/client.html"));
    // Unknown or malformed codes, console lines and unknown handlers each log under their own
    // prefix; messages failing the frame or origin check log as rejected requests.
    const Row rows[] = {
        {"unknown code", request(10009), "返回的 10005-10008 信息是===="},
        {"non-numeric code", request(QStringLiteral("abc")), "返回的 10005-10008 信息是===="},
        {"body not an object", notObject, "返回的 10005-10008 信息是===="},
        {"console line", request(10001, QStringLiteral("log")), "返回的日志信息是===="},
        {"unknown handler", request(10001, QStringLiteral("other")), "返回的未定义信息是===="},
        {"sub-frame", subFrame, "bridge: request from"},
        {"other origin", otherOrigin, "bridge: request from"},
        {"http for an https origin", plainHttp, "bridge: request from"},
    };
    for (const Row& row : rows) {
        const BridgeOutcome outcome = ExamBridge::handle(row.message, inputs());
        EXPECT_TRUE(outcome.replyScript.isEmpty()) << row.what;
        EXPECT_FALSE(outcome.alert) << row.what;
        EXPECT_FALSE(outcome.gameOver) << row.what;
        EXPECT_TRUE(outcome.logLine.startsWith(QString::fromUtf8(row.logStart))) << row.what << ": "
                                                                                 << outcome.logLine.toStdString();
    }
}

TEST(ExamBridge, HostileTitlesReachThePageIntactAndRunNothing)
{
    // Quotes, backslashes, line breaks, U+2028/U+2029 and text that would close a string or a
    // script tag must come back unchanged and run nothing.
    const QString titles[] = {
        QStringLiteral("O'Brien's exam"),
        QStringLiteral("\"quoted\" \\ back\\slash"),
        QStringLiteral("line\nbreak\r\nand\ttab"),
        QStringLiteral("sep\u2028arators\u2029here"),
        QStringLiteral("'); got = 'pwned'; ('"),
        QStringLiteral("</script><script>got='pwned'</script>"),
    };
    for (const QString& title : titles) {
        const BridgeOutcome outcome = ExamBridge::handle(request(10003), inputs(title));
        const QJsonObject reply = received(outcome.replyScript);
        EXPECT_EQ(reply.value("data").toObject().value("title").toString(), title) << title.toStdString();
    }
    QJSEngine engine;
    // jsStringLiteral must produce a literal that evaluates to exactly its input, line and
    // paragraph separators included.
    EXPECT_EQ(engine.evaluate(jsStringLiteral(QStringLiteral("a'b\"c\\d\ne\u2028f"))).toString(),
              QStringLiteral("a'b\"c\\d\ne\u2028f"));
}

// Unlike a reply's code 200, which is a string, the force-submit command carries 20001 as a JSON
// number along with the given requestId.
TEST(ExamBridge, ForceSubmitCarriesItsCodeAsANumber)
{
    QJSEngine engine;
    engine.evaluate(QStringLiteral("var got = null; function CallJsCCmd(t) { got = JSON.parse(t); }"));
    engine.evaluate(ExamBridge::forceSubmitScript(QStringLiteral("u-1")));
    const QJSValue got = engine.globalObject().property(QStringLiteral("got"));
    EXPECT_TRUE(got.property(QStringLiteral("code")).isNumber());
    EXPECT_EQ(got.property(QStringLiteral("code")).toInt(), 20001);
    EXPECT_EQ(got.property(QStringLiteral("requestId")).toString(), QStringLiteral("u-1"));
}

TEST(ExamBridge, ExamUrlKeepsItsFragmentAndOriginsAreChecked)
{
    // The fragment must stay a fragment and not be percent-encoded into the path.
    const QUrl url = examPageUrl(QStringLiteral("https://exam.example/"), QStringLiteral("2001"), QStringLiteral("0"));
    EXPECT_EQ(url.toString(), QStringLiteral("https://exam.example/client.html#/quize/2001/0"));
    EXPECT_EQ(url.fragment(), QStringLiteral("/quize/2001/0"));

    struct Row {
        const char* document;
        const char* host;
        bool trusted;
    };
    const Row rows[] = {
        {"https://exam.example/client.html", "https://exam.example", true},
        {"https://exam.example:443/x", "https://exam.example", true},
        {"https://exam.example:8443/x", "https://exam.example", false},
        {"http://127.0.0.1:4000/client.html", "http://127.0.0.1:4000", true},
        {"http://127.0.0.1:4001/client.html", "http://127.0.0.1:4000", false},
        {"http://exam.example/client.html", "http://exam.example", false},
        {"https://exam.example/", "", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(isTrustedExamOrigin(QUrl(QString::fromLatin1(row.document)), QString::fromLatin1(row.host)), row.trusted)
            << row.document << " for " << row.host;
}

}  // namespace
}  // namespace velmora
