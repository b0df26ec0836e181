/*
 * Tests the Standin server over loopback, driving it with the real client code. SetUp loads the
 * sample scenario anchored at the current time and starts the server with kSalt. It then writes a
 * deployment file with the ports the server reports and the salt, and makes the loaded config
 * current, so URL signing, the gateway client and the messaging frames all reach the server. Tests
 * then log in, call signed endpoints, read the JSON-lines records in the state folder, and drive a
 * websocket and the control socket. Every log line is captured, and TearDown checks that none
 * contains the salt or any token a test added to secrets.
 */
#include "common/GatewayCall.h"
#include "common/WaitUntil.h"
#include "StandinPaths.h"

#include "ControlClient.h"
#include "DeploymentWriter.h"
#include "MessagingServer.h"
#include "Scenario.h"
#include "Standin.h"

#include "exam/room/HandRaiser.h"
#include "models/RTMModel.h"
#include "models/TRTCModel.h"
#include "network/gateway/NetRequestClass.h"
#include "network/messaging/MessagingFrames.h"
#include "network/signing/QuerySigner.h"
#include "runtime/DeploymentConfig.h"
#include "support/SystemCacheTools.h"
#include "util/UtilTools.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace velmora::standin {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

// Shared by the server and the deployment file, so the client signs with it. A query signed with
// any other salt is answered 401, and TearDown checks that it never appears in a log line.
const QString kSalt = QStringLiteral("k3Y!s8t");

// The stand-in on loopback with the sample scenario, and the client configured to reach it
// through the deployment file the stand-in writes.
class StandinTest : public ::testing::Test {
protected:
    // The order matters: the cache is redirected before it is cleared, the server must start
    // before its ports exist, and the config must be current before any test builds a URL.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Points the user-defaults store into the temporary folder, so the clear below and the
        // logins in the tests touch only this run's file.
        SystemCacheTools::setStorePath(dir.filePath(QStringLiteral("defaults.json")));
        SystemCacheTools::removeAllCacheInUserDefault();

        QString error;
        // The current time is the anchor for the scenario's relative times, which is why the tests
        // expect start times about 30 minutes from now.
        auto scenario = Scenario::load(QStringLiteral(VELMORA_STANDIN_SAMPLE_SCENARIO),
                                       QDateTime::currentMSecsSinceEpoch(), &error);
        ASSERT_TRUE(scenario) << error.toStdString();
        // The state folder receives reports.jsonl and frames.jsonl, which the tests read back.
        // control.sock is the path ControlClient sends commands to.
        Standin::Settings settings{*scenario, kSalt, 0, 0, dir.filePath(QStringLiteral("state")),
                                   dir.filePath(QStringLiteral("control.sock"))};
        // Every log line lands in logLines for the secret scan in TearDown.
        standin = std::make_unique<Standin>(settings, StandinLog([this](const QString& line) { logLines << line; }));
        ASSERT_TRUE(standin->start(&error)) << error.toStdString();

        const QString configPath = dir.filePath(QStringLiteral("deployment.json"));
        // The deployment file gets the server's actual ports and the salt, so the client
        // configured from it reaches this server and signs as it expects.
        ASSERT_TRUE(writeDeploymentFile(configPath, DeploymentValues{standin->httpPort(), standin->wsPort(), kSalt, {}, {}, {}},
                                        &error));
        // The file built here carries the salt. The mask 0x0077 keeps only the group and other
        // permission bits.
        EXPECT_EQ(QFile::permissions(configPath) & 0x0077, QFileDevice::Permissions());  // no group or other rights
        const auto config = DeploymentConfig::load(configPath, &error);
        ASSERT_TRUE(config) << error.toStdString();
        // From here on, DeploymentConfig::current() supplies gatewayBase and the signing that
        // UtilTools::formatUrl uses.
        DeploymentConfig::setCurrent(*config);
    }

    void TearDown() override
    {
        // Login data saved by loginAsExaminee would otherwise be read by the next test's gateway
        // client.
        SystemCacheTools::removeAllCacheInUserDefault();
        // No secret of the run ever reaches the log.
        for (const QString& line : std::as_const(logLines)) {
            EXPECT_FALSE(line.contains(kSalt)) << line.toStdString();
            // secrets holds every login and channel token handed out during the test.
            for (const QString& secret : std::as_const(secrets))
                EXPECT_FALSE(line.contains(secret)) << line.toStdString();
        }
    }

    // Sends through the client's gateway client and answers the decoded reply.
    QJsonObject request(HttpMethod method, const QString& url, const QJsonObject& body = {})
    {
        // A missing reply fails the expectation and yields an empty object, so the caller's code
        // checks then fail against 0 instead of crashing.
        const auto reply = test::gatewayReply(method, url, body);
        EXPECT_TRUE(reply.has_value()) << url.toStdString();
        return reply.value_or(QJsonObject());
    }

    // A plain GET with a chosen login token (the gateway client hides code 10408 from its caller).
    QJsonObject rawGet(const QString& url, const QByteArray& loginToken)
    {
        QNetworkAccessManager manager;
        QNetworkRequest req{QUrl(url)};
        req.setRawHeader("logintoken", loginToken);
        // Declared after the manager, so the reply is destroyed first.
        std::unique_ptr<QNetworkReply> reply(manager.get(req));
        EXPECT_TRUE(waitUntil([&] { return reply->isFinished(); }));
        // A body that is not a JSON object gives an empty object, whose code reads as 0.
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    QJsonObject login(const QString& name, const QString& code)
    {
        // The login URL is signed and then escaped, the same double step the signature test checks
        // as "escaped again as the login does".
        const QString url = UtilTools::escapeUrl(UtilTools::formatUrl(
            QStringLiteral("examinee/web/examinee/login"), {{"t", "1700000000000"}, {"clienttype", "mac"}}));
        return request(HttpMethod::Post, url, QJsonObject{{"invitation_code", code}, {"login_name", name}});
    }

    // Logs in as the scenario's examinee and keeps the token where the gateway client reads it.
    QString loginAsExaminee()
    {
        // The token goes into secrets as well, so TearDown checks that it never shows up in the
        // log.
        const QJsonObject reply = login(standin->scenario().loginName, standin->scenario().invitationCode);
        EXPECT_EQ(reply.value("code").toInt(), 200);
        const QJsonObject data = reply.value("data").toObject();
        SystemCacheTools::saveUserDefaultInforByDic(data);
        const QString token = data.value("logintoken").toString();
        secrets << token;
        return token;
    }

    // A fixed t value. The tests show that the server accepts it as long as the signature over the
    // query matches.
    QString signedUrl(const QString& path) { return UtilTools::formatUrl(path, {{"t", "1700000000000"}}); }

    QTemporaryDir dir;
    QStringList logLines;
    QStringList secrets;
    std::unique_ptr<Standin> standin;
};

TEST_F(StandinTest, SignedQueriesAreCheckedWithTheSalt)
{
    const QString version = UtilTools::formatUrl(QStringLiteral("examinee/api/common/version"),
                                                 {{"terminal", "mac"}, {"versionNum", "100"}, {"t", "1700000000000"}});
    // Values the client must percent-encode: the signature still covers them raw.
    const QString awkward = UtilTools::formatUrl(QStringLiteral("examinee/api/software/forbidden"),
                                                 {{"t", "1700000000000"}, {"clienttype", "mac 考生&x=1+2"}});
    // The short form carries only a time value, here "-1001". The table shows it is accepted on
    // the forbidden-software path but refused on the version path.
    const QString shortForm = UtilTools::formatShortUrl(QStringLiteral("examinee/api/software/forbidden"), "-1001");
    // Same version and gateway base as the client, with only the salt changed, so a 401 can come
    // only from the salt.
    const QuerySigner otherSalt(QStringLiteral("wrong!!"), QStringLiteral("1.0.0"), DeploymentConfig::current().gatewayBase);
    QString unsignedVersion = version;
    // Cutting at "&sign=" removes the signature and everything after it, leaving a query the
    // server must refuse.
    unsignedVersion.truncate(version.indexOf(QStringLiteral("&sign=")));

    struct Case {
        const char* name;
        QString url;
        int code;
    } const cases[] = {
        {"full form", version, 200},
        {"full form with encoded values", awkward, 200},
        {"full form, escaped again as the login does", UtilTools::escapeUrl(awkward), 200},
        {"short form", shortForm, 200},
        {"server time, unsigned", DeploymentConfig::current().gatewayBase + "examinee/api/common/time", 200},
        {"value changed after signing", QString(version).replace("versionNum=100", "versionNum=101"), 401},
        {"signed with another salt", otherSalt.formatUrl(QStringLiteral("examinee/api/common/version"), {{"t", "1"}}), 401},
        {"no signature", unsignedVersion, 401},
        {"short form, time changed after signing", QString(shortForm).replace("t=-1001", "t=-1002"), 401},
        {"short form where the full one is needed",
         UtilTools::formatShortUrl(QStringLiteral("examinee/api/common/version"), "1700000000000"), 401},
    };
    // SCOPED_TRACE names the failing case, since every case goes through the same request and
    // checks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject reply = request(HttpMethod::Get, c.url);
        EXPECT_EQ(reply.value("code").toInt(), c.code);
        if (c.code == 401) {
            // Each refusal carries the same message text, whatever the cause.
            EXPECT_EQ(reply.value("msg").toString(), QStringLiteral("签名错误"));
        }
    }
    // The time endpoint is unsigned and answers the server's clock as a positive number.
    EXPECT_GT(request(HttpMethod::Get, DeploymentConfig::current().gatewayBase + "examinee/api/common/time")
                  .value("data").toObject().value("time").toInteger(),
              0);
    // Four of the table's refusals hit the version path, and each is expected to leave a "-> 401
    // refused" log line. At least three must be present.
    EXPECT_TRUE(logLines.filter("/examinee/api/common/version -> 401 refused").size() >= 3);
}

TEST_F(StandinTest, LoginAnswersWithTheScenarioCodes)
{
    const Scenario& scenario = standin->scenario();
    // One extra character makes the invitation code wrong. The reply then uses the scenario's own
    // failure code and message and carries no data.
    const QJsonObject wrong = login(scenario.loginName, scenario.invitationCode + "x");
    EXPECT_EQ(wrong.value("code").toInt(), scenario.loginFailureCode);
    EXPECT_EQ(wrong.value("msg").toString(), scenario.loginFailureMsg);
    EXPECT_FALSE(wrong.contains("data"));

    const QJsonObject right = login(scenario.loginName, scenario.invitationCode);
    ASSERT_EQ(right.value("code").toInt(), 200);
    const QJsonObject data = right.value("data").toObject();
    // Recorded before the checks, so the token is scanned in TearDown even if a check below fails.
    secrets << data.value("logintoken").toString();
    EXPECT_FALSE(data.value("logintoken").toString().isEmpty());
    // The profile fields are answered as the scenario defines them.
    EXPECT_EQ(data.value("userName"), scenario.profile.value("userName"));
    EXPECT_EQ(data.value("phone"), scenario.profile.value("phone"));
}

TEST_F(StandinTest, EndpointsAfterLoginNeedTheLoginToken)
{
    const QString examInfo = signedUrl(QStringLiteral("examinee/web/examinee/examInfo"));
    // rawGet is used because the gateway client hides 10408. Both an empty token and one never
    // issued are refused with it.
    EXPECT_EQ(rawGet(examInfo, "").value("code").toInt(), 10408);
    EXPECT_EQ(rawGet(examInfo, "0123456789abcdef").value("code").toInt(), 10408);

    const QString token = loginAsExaminee();
    // With the issued token the same URL succeeds, so the refusals above came from the token
    // alone.
    const QJsonObject exam = rawGet(examInfo, token.toUtf8());
    ASSERT_EQ(exam.value("code").toInt(), 200);
    const QJsonObject info = exam.value("data").toObject().value("exam").toObject();
    // Times of the scenario are placed around the stand-in's start.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The sample puts the exam start 30 minutes after the server starts. One minute of slack
    // covers the time between server start and this check.
    EXPECT_NEAR(double(info.value("startTime").toInteger() - now), 30 * 60 * 1000.0, 60 * 1000.0);
    // The sample scenario has two papers: the formal 2001 and the mock 2002 used below.
    EXPECT_EQ(exam.value("data").toObject().value("papers").toArray().size(), 2);

    // Reports go through with the client's own URL forms and land in the state folder.
    const QString event = UtilTools::formatShortUrl(QStringLiteral("api/event/msgEvent"), "1700000000000");
    EXPECT_EQ(request(HttpMethod::Post, event, QJsonObject{{"event", "onsound"}, {"event_type", "12"}}).value("code").toInt(),
              200);
    // Behaviour logs are signed and then escaped, like the login URL.
    const QString behaviour = UtilTools::escapeUrl(signedUrl(QStringLiteral("examinee/web/examinee/log")));
    EXPECT_EQ(request(HttpMethod::Post, behaviour, QJsonObject{{"behavior", "client_env_check"}}).value("code").toInt(),
              200);
    QFile reports(dir.filePath(QStringLiteral("state/reports.jsonl")));
    ASSERT_TRUE(reports.open(QIODevice::ReadOnly));
    // Each accepted report adds one line to reports.jsonl, so two reports give two newlines.
    EXPECT_EQ(reports.readAll().count('\n'), 2);
}

TEST_F(StandinTest, PaperCountdownsFollowTheScenarioAndThePledgeIsRecorded)
{
    loginAsExaminee();
    // paperType distinguishes the formal paper ("0") from the mock ("1").
    const auto countdown = [this](const char* paperId, const char* type) {
        return request(HttpMethod::Get,
                       UtilTools::formatUrl(QStringLiteral("examinee/web/examinee/wait/countdown2"),
                                            {{"t", "1700000000000"}, {"paperId", paperId}, {"paperType", type}}));
    };
    // The sample's mock paper is open; its formal paper starts 30 minutes after the stand-in.
    const QJsonObject mock = countdown("2002", "1");
    ASSERT_EQ(mock.value("code").toInt(), 200);
    EXPECT_EQ(mock.value("data").toObject().value("enable").toString(), "1");
    // An open paper answers enable "1" and a countdown of 0.
    EXPECT_EQ(mock.value("data").toObject().value("countdown").toInteger(), 0);
    const QJsonObject formal = countdown("2001", "0");
    ASSERT_EQ(formal.value("code").toInt(), 200);
    // The formal paper counts down about 30 minutes, in milliseconds, within one minute of slack.
    EXPECT_NEAR(double(formal.value("data").toObject().value("countdown").toInteger()), 30 * 60 * 1000.0, 60 * 1000.0);
    // An id not in the scenario is answered 404.
    EXPECT_EQ(countdown("9999", "0").value("code").toInt(), 404);

    const QString pledge = UtilTools::escapeUrl(UtilTools::formatUrl(QStringLiteral("examinee/web/examinee/commitment"),
                                                                     {{"t", "1700000000000"}, {"clienttype", "mac"}}));
    EXPECT_EQ(request(HttpMethod::Post, pledge, QJsonObject{{"behavior", "commitment"}, {"examType", "1"}}).value("code").toInt(),
              200);
    QFile reports(dir.filePath(QStringLiteral("state/reports.jsonl")));
    ASSERT_TRUE(reports.open(QIODevice::ReadOnly));
    // No other report is made in this test, so the first line is the commitment. Each line wraps
    // its record under "entry", with kind and body.
    const QJsonObject recorded = QJsonDocument::fromJson(reports.readLine()).object().value("entry").toObject();
    EXPECT_EQ(recorded.value("kind").toString(), "commitment");
    EXPECT_EQ(recorded.value("body").toObject().value("examType").toString(), "1");
}

// A walk of unknown length meets the countdown: the paper opens a set time after the exam window's
// first question, and later questions count down to that same moment.
TEST_F(StandinTest, PaperOpensASetTimeAfterTheFirstCountdownQuestion)
{
    loginAsExaminee();
    // A paper id not in the scenario is refused.
    EXPECT_FALSE(standin->openPaperAfterFirstAsk(QStringLiteral("9999"), 20min));
    // Asks the server to open paper 2002 twenty minutes after the first countdown question.
    ASSERT_TRUE(standin->openPaperAfterFirstAsk(QStringLiteral("2002"), 20min));
    const auto countdown = [this] {
        return request(HttpMethod::Get, UtilTools::formatUrl(QStringLiteral("examinee/web/examinee/exam/countdown"),
                                                             {{"t", "1700000000000"}, {"paperId", "2002"}, {"timeType", "1"}}))
            .value("data")
            .toObject()
            .value("countdown")
            .toInteger(-1);
    };
    const qint64 first = countdown();
    // The first question fixes the opening moment, so it answers about 20 minutes.
    EXPECT_NEAR(double(first), 20 * 60 * 1000.0, 60 * 1000.0);
    const qint64 second = countdown();
    EXPECT_LE(second, first) << "a later question does not move the opening";
    // Still positive, because only moments have passed since the first question.
    EXPECT_GT(second, 0);
}

TEST_F(StandinTest, HelpRequestsOfTheClientAreAcceptedAndRecorded)
{
    loginAsExaminee();
    auto messaging = std::make_shared<RTMModel>();
    messaging->firstId = QStringLiteral("E1001");
    messaging->teamGroup = QStringLiteral("G7");
    auto room = std::make_shared<TRTCModel>();
    room->user_id = QStringLiteral("1001");
    room->channelId = QStringLiteral("exam-room-1");
    std::optional<bool> raised;
    // HandRaiser reads the messaging and room models through the two providers. The callback
    // receives whether the raise was accepted.
    HandRaiser raiser({[messaging] { return messaging; }, [room] { return room; }},
                      [&raised](bool shown) { raised = shown; });

    raiser.handClick();
    // The answer arrives asynchronously, so the test waits for the callback to set raised.
    ASSERT_TRUE(waitUntil([&] { return raised.has_value(); }));
    EXPECT_TRUE(*raised) << "the raise was refused";
    // reportLink sends the link-mic help report, the second record checked below.
    raiser.reportLink();

    // Both land in the record as help reports, the link-mic one with its group.
    QFile reports(dir.filePath(QStringLiteral("state/reports.jsonl")));
    QList<QJsonObject> recorded;
    // Rereads the whole file on each try until both records are there, since the second report may
    // land after the first is visible.
    ASSERT_TRUE(waitUntil([&] {
        recorded.clear();
        if (!reports.open(QIODevice::ReadOnly))
            return false;
        while (!reports.atEnd())
            recorded << QJsonDocument::fromJson(reports.readLine()).object().value("entry").toObject();
        reports.close();
        return recorded.size() == 2;
    }));
    for (const QJsonObject& entry : std::as_const(recorded)) {
        EXPECT_EQ(entry.value("kind").toString(), "help");
        // Every help record carries the room's channelId under the key "rtcChinnelId", spelled as
        // the server writes it.
        EXPECT_EQ(entry.value("body").toObject().value("rtcChinnelId").toString(), "exam-room-1");
    }
    // The hand raise is recorded with isHelp "1".
    EXPECT_EQ(recorded[0].value("body").toObject().value("isHelp").toString(), "1");
    const QJsonObject link = recorded[1].value("body").toObject();
    // The link report uses isHelp "3" and puts the messaging model's teamGroup in roomId.
    EXPECT_EQ(link.value("isHelp").toString(), "3");
    EXPECT_EQ(link.value("roomId").toString(), "G7");
}

TEST_F(StandinTest, CommandReachesTheAuthenticatedChannelClient)
{
    loginAsExaminee();
    // The channel token comes from this signed endpoint after login.
    const QJsonObject channelReply = request(HttpMethod::Get, signedUrl(QStringLiteral("examinee/api/websocket/auth")));
    ASSERT_EQ(channelReply.value("code").toInt(), 200);
    const auto channelLogin = RTMModel::modelWithDict(channelReply.value("data").toObject());
    ASSERT_FALSE(channelLogin->wsToken.isEmpty());
    // The channel token is a secret too: TearDown checks the log, and the end of this test checks
    // the frame record.
    secrets << channelLogin->wsToken;
    const QUrl address(QStringLiteral("ws://127.0.0.1:%1/websocket").arg(standin->wsPort()));

    // Two connections: one with the handed-out token, one with a token nobody issued.
    struct Peer {
        QWebSocket socket;
        QList<QJsonObject> frames;
    };
    Peer examinee;
    Peer stranger;
    for (Peer* peer : {&examinee, &stranger}) {
        // The lambda keeps the peer pointer; both peers outlive the connection because the socket
        // is its context object.
        QObject::connect(&peer->socket, &QWebSocket::textMessageReceived, &peer->socket, [peer](const QString& text) {
            peer->frames << QJsonDocument::fromJson(text.toUtf8()).object();
        });
        peer->socket.open(address);
    }
    // Both sockets must be connected before auth frames can be sent.
    ASSERT_TRUE(waitUntil([&] {
        return examinee.socket.state() == QAbstractSocket::ConnectedState
               && stranger.socket.state() == QAbstractSocket::ConnectedState;
    }));

    // Nobody is authenticated yet: the command has nowhere to go.
    ControlClient control;
    std::optional<QJsonObject> answer;
    QObject::connect(&control, &ControlClient::finished, &control, [&](const QJsonObject& reply) { answer = reply; });
    // Sent while no socket has authenticated: the control reply is not ok.
    control.send(standin->controlSocketPath(), QJsonObject{{"cmd", "notify"}, {"params", "请注意考试纪律"}});
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->value("ok").toBool());

    // A copy of the real login, so the issued-but-wrong token is the only difference.
    RTMModel strangerLogin = *channelLogin;
    strangerLogin.wsToken = QStringLiteral("not-issued");
    examinee.socket.sendTextMessage(frames::auth(QStringLiteral("A1"), *channelLogin));
    stranger.socket.sendTextMessage(frames::auth(QStringLiteral("A2"), strangerLogin));
    ASSERT_TRUE(waitUntil([&] { return !examinee.frames.isEmpty() && !stranger.frames.isEmpty(); }));
    // A successful auth answers exactly method, code 200 and msg "success".
    EXPECT_EQ(examinee.frames.takeFirst(), (QJsonObject{{"method", "auth"}, {"code", 200}, {"msg", "success"}}));
    // An unissued token is answered 402.
    EXPECT_EQ(stranger.frames.takeFirst().value("code").toInt(), 402);

    // Cleared so that the wait below sees only the reply to the second command.
    answer.reset();
    control.send(standin->controlSocketPath(), QJsonObject{{"cmd", "notify"}, {"params", "请注意考试纪律"}});
    ASSERT_TRUE(waitUntil([&] { return answer.has_value() && !examinee.frames.isEmpty(); }));
    EXPECT_TRUE(answer->value("ok").toBool());
    // delivered counts the authenticated sockets that got the command: here only the examinee.
    EXPECT_EQ(answer->value("delivered").toInt(), 1);

    const QJsonObject frame = examinee.frames.takeFirst();
    EXPECT_EQ(frame.value("method").toString(), "p2p");
    // The frame comes from role "3" with the scenario's invigilator id, and carries the same
    // requestId the control reply reports.
    EXPECT_EQ(frame.value("senderRole").toString(), "3");
    EXPECT_EQ(frame.value("senderId").toString(), standin->scenario().invigilatorId);
    EXPECT_EQ(frame.value("requestId"), answer->value("requestId"));
    // The command travels unchanged under the key "playload", spelled as the frame carries it.
    EXPECT_EQ(frame.value("playload").toObject(), (QJsonObject{{"cmd", "notify"}, {"params", "请注意考试纪律"}}));
    // The socket whose auth was refused receives nothing.
    EXPECT_TRUE(stranger.frames.isEmpty());

    // The record of the channel keeps the frames but not the token.
    QFile record(dir.filePath(QStringLiteral("state/frames.jsonl")));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QByteArray recorded = record.readAll();
    EXPECT_TRUE(recorded.contains("\"senderRole\":\"3\""));
    // frames.jsonl records the traffic, including the role field, but not the channel token sent
    // in the auth frame.
    EXPECT_FALSE(recorded.contains(channelLogin->wsToken.toUtf8()));
}

TEST(StandinScenarioTest, TimePlaceholdersAreAnchoredAtTheStart)
{
    // A fixed start keeps the expected values exact.
    const qint64 start = 1'700'000'000'000;
    struct Case {
        const char* text;
        QJsonValue expected;
    } const cases[] = {
        {"+10m", start + 600'000},
        {"-5m", start - 300'000},
        {"+0s", start},
        {"+2h:s", (start + 7'200'000) / 1000},
        {"+1d", start + 86'400'000},
        {"+8613800000000", "+8613800000000"},  // no unit: a phone number stays text
        {"10m", "10m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each text goes inside an array in an object, so the result also shows that resolution
        // reaches nested values.
        const QJsonObject resolved =
            Scenario::resolveTimes(QJsonObject{{"list", QJsonArray{QString::fromLatin1(c.text)}}}, start).toObject();
        EXPECT_EQ(resolved.value("list").toArray().first(), c.expected);
    }
}

}  // namespace
}  // namespace velmora::standin
