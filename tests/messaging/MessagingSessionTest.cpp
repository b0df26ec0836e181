/*
 * Tests MessagingSession, which joins a WebSocket channel when "initRTMNoti" is posted with a
 * paper and credentials. It dispatches incoming frames by method and command into notifications,
 * host alerts and acknowledgements, and renews its login when the channel refuses the token. The
 * fixture points the store at a temporary directory and runs timers on VirtualTime, so they fire
 * only when the scheduler is advanced. It talks to a LoopbackWsServer and a FakeGateway whose
 * replies tests give by hand, and records four notification names into posted. join performs the
 * entry page's hand-over, and dispatch feeds one frame and returns the frames sent because of it.
 */
#include "MessagingTestSupport.h"
#include "common/RecordingToaster.h"
#include "common/WaitUntil.h"

#include "models/ExamBasePapersModel.h"
#include "models/RTMModel.h"
#include "network/clock/ServerClock.h"
#include "network/gateway/NetRequestClass.h"
#include "network/messaging/ChannelCommand.h"
#include "network/messaging/MessagingFrames.h"
#include "network/messaging/MessagingHost.h"
#include "network/messaging/MessagingSession.h"
#include "runtime/NotificationCenter.h"
#include "support/SystemCacheTools.h"
#include "util/UtilTools.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>


using namespace velmora;
using namespace std::chrono_literals;

namespace {

class RecordingHost final : public MessagingHost {
public:
    void showAlert(const QString& title, const QString& content, const QString& imageName, qint64 num) override
    {
        // Each alert is flattened to "title|content|image|num", so a table row compares a single
        // string.
        alerts << QStringLiteral("%1|%2|%3|%4").arg(title, content, imageName).arg(num);
    }
    QStringList alerts;
};

QVariantMap credentials(const QString& token)
{
    // Only the token changes between calls, so a renewal can be seen switching from tok1 to tok2.
    return {{"examGroup", "EG1"}, {"teamGroup", "TG1"},     {"wsToken", token},
            {"firstId", "ME1"},   {"secondId", "PHONE2"}, {"userName", QStringLiteral("考生甲")}, {"expire", 3600}};
}

// A "p2p" frame; an undefined value leaves its member out.
QString p2p(const QJsonValue& cmd, const QJsonValue& role = "3", const QJsonValue& requestId = "REQ1",
            const QJsonValue& senderId = "INV1", const QJsonObject& extra = {})
{
    // The payload always carries params. Entries in extra are inserted last and may overwrite
    // params or cmd.
    QJsonObject playload{{"params", QStringLiteral("请注意坐姿")}};
    if (!cmd.isUndefined())
        playload.insert("cmd", cmd);
    for (auto it = extra.begin(); it != extra.end(); ++it)
        playload.insert(it.key(), it.value());
    QJsonObject frame{{"id", "F1"}, {"method", "p2p"}, {"playload", playload}};
    const std::pair<const char*, QJsonValue> optional[] = {
        {"senderRole", role}, {"requestId", requestId}, {"senderId", senderId}};
    for (const auto& [key, value] : optional)
        if (!value.isUndefined())
            frame.insert(key, value);
    return frames::encode(frame);
}

class MessagingSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SystemCacheTools::setStorePath(dir.filePath("store.ini"));
        signedGateway.emplace(test::loopbackDeployment(server.host()), &gateway, 1700000000000);
        // The session reports through the recording host, so its alerts land in host.alerts.
        session = std::make_unique<MessagingSession>(host);
        // The wiring the application delegate does.
        observers.push_back(NotificationCenter::defaultCenter().addObserver(
            "initRTMNoti", [this](const Notification& n) { session->initRTMNoti(n); }));
        for (const char* name : {"user_recevied_message_interview", "user_recevied_face_setting",
                                 "user_recevied_message2view", "user_recevied_message2"}) {
            observers.push_back(NotificationCenter::defaultCenter().addObserver(
                name, [this](const Notification& n) { record(n); }));
        }
        // These values surface later as paperId=P77 in the countdown URL and as examType "1" in
        // the kick report.
        paper->paperId = "P77";
        paper->type = "1";
    }
    void TearDown() override
    {
        // Observers go first, so no notification reaches a destroyed session. settle then lets
        // pending work finish before the gateway is reset.
        observers.clear();
        session.reset();
        test::settle();
        signedGateway.reset();
    }

    void record(const Notification& n)
    {
        // A posting whose object is the session's login is recorded as "name|login" and its
        // userInfo is kept. A ChannelCommand is recorded by its re-encoded frame, and anything
        // else by its text.
        const auto login = n.object.value<std::shared_ptr<RTMModel>>();
        if (login) {
            EXPECT_EQ(login, session->rtmModel()) << "posted with the session's login";
            posted << n.name + "|login";
            lastUserInfo = n.userInfo;
        } else if (n.object.metaType() == QMetaType::fromType<ChannelCommand>()) {
            posted << n.name + "|" + frames::encode(n.object.value<ChannelCommand>().frame);
        } else {
            posted << n.name + "|" + n.object.toString();
        }
    }

    // The join: the entry page hands over the paper and the channel credentials.
    void join(const QString& token = "tok1")
    {
        NotificationCenter::defaultCenter().post("initRTMNoti", QVariant::fromValue(paper), credentials(token));
        // The connection count before the socket is accepted becomes the index of this join's
        // connection.
        const int index = server.connectionCount();
        ASSERT_TRUE(test::waitUntil([&] { return server.connectionCount() > index && session->webSocket()->isOpen(); }));
        // Due timers are run once the socket is open. The join then waits for at least two frames
        // on the connection, the first of which is the auth frame.
        time.scheduler.runDue();
        ASSERT_TRUE(test::waitUntil([&] { return server.frames(index).size() >= 2; }));
    }

    // Dispatches a frame; answers the frames it sent on the channel (its acknowledgements).
    QStringList dispatch(const QString& text)
    {
        const int connection = server.connectionCount() - 1;
        // Frames are counted before the dispatch so that only newer ones are returned.
        const qsizetype before = server.frames(connection).size();
        session->vzWebSocketDidReceiveMessage(text);
        const QString marker = QStringLiteral("marker-%1").arg(++markers);
        // The server receives a connection's frames in order, so everything between the earlier
        // count and the marker was sent while handling the frame. With 2 frames before and the
        // marker at index 3, mid(2, 1) returns the single acknowledgement.
        session->webSocket()->sendMsg(marker);
        if (!test::waitUntil([&] { return server.frames(connection).contains(marker); }))
            return {QStringLiteral("(marker lost)")};
        const QStringList all = server.frames(connection);
        return all.mid(before, all.indexOf(marker) - before);
    }

    QTemporaryDir dir;
    test::VirtualTime time;
    test::LoopbackWsServer server;
    test::FakeGateway gateway;
    std::optional<test::SignedGateway> signedGateway;
    test::RecordingToaster toaster;
    RecordingHost host;
    std::shared_ptr<ExamBasePapersModel> paper = std::make_shared<ExamBasePapersModel>();
    std::unique_ptr<MessagingSession> session;
    std::vector<ObserverToken> observers;
    QStringList posted;
    QVariantMap lastUserInfo;
    int markers = 0;
};

TEST_F(MessagingSessionTest, JoinBuildsTheLoginAndAuthenticatesOnTheConfiguredChannel)
{
    // The messaging address resolves to the loopback server's URL through the fixture's
    // deployment.
    EXPECT_EQ(MessagingSession::messagingAddress(), server.url());
    join();
    EXPECT_EQ(session->paperModel(), paper);
    ASSERT_TRUE(session->rtmModel());
    EXPECT_EQ(session->webSocket()->rtmModel(), session->rtmModel()) << "one login shared with the client";
    EXPECT_EQ(session->rtmModel()->secondId, "PHONE2");
    const QJsonObject auth = test::parseObject(server.frames(0).first());
    EXPECT_EQ(auth.value("playload").toObject().value("params").toString(), "tok1");

    // The raise-hand room reaches the client's frames through the shared login.
    session->appdelegate_edit_teamGroup({"appdelegate_edit_teamGroup", QStringLiteral("ROOM9"), {}});
    NotificationCenter::defaultCenter().post("send_message_to_rtm_cmd_cancel");
    ASSERT_TRUE(test::waitUntil([&] { return server.frames(0).last().contains("handoff"); }));
    EXPECT_EQ(test::parseObject(server.frames(0).last()).value("groupId").toString(), "ROOM9");
}

TEST_F(MessagingSessionTest, DispatchesEachMethodAndCommand)
{
    struct Row {
        const char* name;
        QString frame;
        QStringList posted;   // "name|login" or "name|<object text>"
        QString alert;        // "title|content|image|num" or empty
        bool acknowledged;
    };
    // These frames are built once so that the expected interview posting can contain their exact
    // text.
    const QString forceover = p2p("forceover");
    const QString linkmic = p2p("linkmic");
    const QString reanswer = p2p("reanswer");
    const QString interview = QStringLiteral("user_recevied_message_interview|");
    // Auth 501 alerts whether the code is a number or text. online and offline post two login
    // notifications. p2p commands post or alert and are acknowledged, except linkmic and kong. An
    // empty or null requestId, or a missing senderId, also suppresses the acknowledgement.
    const Row rows[] = {
        {"auth 200", R"({"method":"auth","code":200})", {}, {}, false},
        {"auth 501", R"({"method":"auth","code":501})", {}, QStringLiteral("提示|RTM登录失败，请退出重试|tip_warn|1"), false},
        {"auth 501 as text", R"({"method":"auth","code":"501"})", {}, QStringLiteral("提示|RTM登录失败，请退出重试|tip_warn|1"), false},
        {"kong", R"({"method":"kong"})", {}, {}, false},
        {"chat", R"({"method":"chat","playload":{"cmd":"forceover"}})", {}, {}, false},
        {"joingroup", R"({"method":"joingroup"})", {}, {}, false},
        {"online", R"({"method":"online","senderRole":"1"})", {"user_recevied_message2|login", "user_recevied_message2view|login"}, {}, false},
        {"offline", R"({"method":"offline"})", {"user_recevied_message2|login", "user_recevied_message2view|login"}, {}, false},
        {"unknown method", R"({"method":"teleport"})", {}, {}, false},
        {"p2p forceover", forceover, {interview + forceover}, {}, true},
        {"p2p linkmic", linkmic, {interview + linkmic}, {}, false},
        {"p2p reanswer", reanswer, {interview + reanswer}, {}, true},
        {"p2p skipface", p2p("skipface"), {"user_recevied_face_setting|login"}, {}, true},
        {"p2p skip2view", p2p("skip2view"), {"user_recevied_message2view|login"}, {}, true},
        {"p2p notify", p2p("notify"), {}, QStringLiteral("提示|请注意坐姿|tips|2"), true},
        {"p2p online from phone", p2p("online", "1"), {"user_recevied_message2|login", "user_recevied_message2view|login"}, {}, true},
        {"p2p chat", p2p("chat"), {}, {}, true},
        {"p2p allowlate", p2p("allowlate"), {}, {}, true},
        {"p2p unknown", p2p("dance"), {}, {}, true},
        {"p2p cmd missing", p2p(QJsonValue::Undefined), {}, {}, true},
        {"p2p cmd is a number", p2p(5), {}, {}, true},
        {"p2p cmd is an object", p2p(QJsonObject{{"cmd", "notify"}}), {}, {}, true},
        {"p2p kong", p2p("kong"), {}, {}, false},
        {"p2p empty requestId", p2p("skipface", "3", ""), {"user_recevied_face_setting|login"}, {}, false},
        {"p2p null requestId", p2p("skipface", "3", QJsonValue::Null), {"user_recevied_face_setting|login"}, {}, false},
        {"p2p no senderId", p2p("skipface", "3", "REQ1", QJsonValue::Undefined), {"user_recevied_face_setting|login"}, {}, false},
    };

    // One join serves every row, and the channel stays open across them.
    join();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        posted.clear();
        host.alerts.clear();
        lastUserInfo.clear();
        const QStringList sent = dispatch(row.frame);
        EXPECT_EQ(posted, row.posted);
        EXPECT_EQ(host.alerts, row.alert.isEmpty() ? QStringList() : QStringList{row.alert});
        if (row.posted.join(',').contains("|login")) {
            // For login postings the userInfo equals the whole incoming frame as a map.
            EXPECT_EQ(lastUserInfo, test::parseObject(row.frame).toVariantMap());
        }
        ASSERT_EQ(sent.size(), row.acknowledged ? 1 : 0);
        if (row.acknowledged) {
            QJsonObject ack = test::parseObject(sent.first());
            // The generated id differs on every run, so it is taken out and only its length is
            // checked. The rest must match exactly.
            EXPECT_EQ(ack.take("id").toString().size(), 36);
            const QJsonObject incoming = test::parseObject(row.frame);
            // The acknowledgement addresses the sender by senderId and senderRole and echoes
            // requestId as params.
            EXPECT_EQ(ack, (QJsonObject{{"method", "ack"},
                                        {"toId", incoming.value("senderId")},
                                        {"toRole", incoming.value("senderRole")},
                                        {"playload", QJsonObject{{"params", incoming.value("requestId")}}}}));
        }
    }
}

TEST_F(MessagingSessionTest, InvigilatorCommandsFromOtherRolesAreAcknowledgedButNotObeyed)
{
    join();
    for (const char* cmd : {"linkmic", "forceover", "reanswer", "skipface", "skip2view", "notify"}) {
        // Each invigilator command is sent from role "0", role "1" and with no role at all.
        for (const QJsonValue& role : {QJsonValue("0"), QJsonValue("1"), QJsonValue(QJsonValue::Undefined)}) {
            SCOPED_TRACE(std::string(cmd) + " from " + role.toString("(none)").toStdString());
            posted.clear();
            host.alerts.clear();
            const QStringList sent = dispatch(p2p(cmd, role));
            EXPECT_TRUE(posted.isEmpty());
            EXPECT_TRUE(host.alerts.isEmpty());
            // Only linkmic goes unanswered. An acknowledgement to a sender without a role leaves
            // toRole out instead of sending null.
            const bool acknowledged = QLatin1String(cmd) != QLatin1String("linkmic");
            ASSERT_EQ(sent.size(), acknowledged ? 1 : 0);
            if (acknowledged) {
                EXPECT_EQ(test::parseObject(sent.first()).contains("toRole"), !role.isUndefined());
            }
        }
    }
}

TEST_F(MessagingSessionTest, MalformedFramesChangeNothing)
{
    // This frame is otherwise a valid notify padded past 1 MiB. It would alert if read, so an
    // empty result shows the oversized frame is dropped.
    QString huge = p2p("notify", "3", "REQ1", "INV1", {{"pad", QString(1024 * 1024, QChar('x'))}});
    const struct {
        const char* name;
        QString frame;
    } rows[] = {
        {"not JSON", "hello {"},
        {"JSON array", R"([{"method":"kick"}])"},
        {"JSON text", R"("kick")"},
        {"p2p without payload", R"({"method":"p2p","senderRole":"3","requestId":"R","senderId":"S"})"},
        {"p2p payload is text", R"({"method":"p2p","senderRole":"3","requestId":"R","senderId":"S","playload":"notify"})"},
        {"method is a number", R"({"method":7,"code":501})"},
        {"1 MiB frame", huge},
    };
    join();
    const auto loginBefore = session->rtmModel();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(dispatch(row.frame).isEmpty());
        EXPECT_TRUE(posted.isEmpty());
        EXPECT_TRUE(host.alerts.isEmpty());
        EXPECT_TRUE(session->webSocket()->isOpen());
        // No gateway request is made for any of these frames either.
        EXPECT_EQ(gateway.urls.size(), 0);
    }
    EXPECT_EQ(session->rtmModel(), loginBefore);
}

TEST_F(MessagingSessionTest, KickClosesTheChannelForGoodAlertsAndReports)
{
    join();
    // The kick is fed directly rather than through dispatch, because the channel closes and a
    // marker could not be sent after it.
    session->vzWebSocketDidReceiveMessage(R"({"method":"kick"})");
    EXPECT_EQ(host.alerts, QStringList{QStringLiteral("提示|您的账号在其它地方登录|tip_warn|1")});
    // liveCount falls to 0 once the server sees the socket closed.
    ASSERT_TRUE(test::waitUntil([&] { return server.liveCount() == 0; }));
    test::settle();
    ASSERT_EQ(gateway.urls.size(), 1);
    // The kick is reported to the log endpoint, with examType taken from the paper's type.
    EXPECT_TRUE(gateway.urls.first().contains("examinee/web/examinee/log"));
    EXPECT_EQ(test::parseObject(QString::fromUtf8(gateway.bodies.first())),
              (QJsonObject{{"examType", "1"}, {"behavior", "client_kick"}, {"status", "1"},
                           {"desc", QStringLiteral("账号在其它地方登录")}}));

    // A minute of virtual time passes with no reconnect, so the count stays at the single join.
    time.scheduler.advance(1min);
    test::quietPeriod();
    EXPECT_EQ(server.connectionCount(), 1);
}

TEST_F(MessagingSessionTest, RefusedTokenRenewsTheLoginAndReplacesTheClient)
{
    join();
    VZWebSocket* first = session->webSocket();
    // Code 402 starts the renewal. It first sends a countdown request for the paper with
    // timeType=0, and on success a websocket/auth request.
    session->vzWebSocketDidReceiveMessage(R"({"method":"auth","code":402})");
    test::settle();
    ASSERT_EQ(gateway.pendingCount(), 1);
    EXPECT_TRUE(gateway.urls.last().contains("examinee/web/examinee/exam/countdown?"));
    EXPECT_TRUE(gateway.urls.last().contains("paperId=P77"));
    EXPECT_TRUE(gateway.urls.last().contains("timeType=0"));
    // A code 200 countdown reply with empty data is enough to move on to the credentials request.
    gateway.answer(R"({"code":200,"data":{}})");
    test::settle();
    ASSERT_EQ(gateway.pendingCount(), 1);
    EXPECT_TRUE(gateway.urls.last().contains("examinee/api/websocket/auth?"));

    const QByteArray reply = QJsonDocument(QJsonObject{{"code", 200},
                                                       {"data", QJsonObject::fromVariantMap(credentials("tok2"))}})
                                 .toJson();
    // Credentials carrying tok2 replace the client. A second connection opens and authenticates
    // with tok2, and the paper is kept.
    gateway.answer(reply);
    ASSERT_TRUE(test::waitUntil([&] { return server.connectionCount() == 2 && session->webSocket()->isOpen(); }));
    EXPECT_NE(session->webSocket(), first);
    EXPECT_EQ(session->paperModel(), paper);
    EXPECT_EQ(session->rtmModel()->wsToken, "tok2");
    // A liveCount of 1 shows that the first connection closed when the second opened.
    ASSERT_TRUE(test::waitUntil([&] { return !server.frames(1).isEmpty() && server.liveCount() == 1; }));
    EXPECT_EQ(test::parseObject(server.frames(1).first()).value("playload").toObject().value("params").toString(),
              "tok2");

    // The replaced client stays closed.
    time.scheduler.advance(1min);
    test::quietPeriod();
    EXPECT_EQ(server.connectionCount(), 2);
    EXPECT_EQ(server.liveCount(), 1);
}

TEST_F(MessagingSessionTest, RenewalRefusedShowsTheMessageAndKeepsTheOldLogin)
{
    // At step 0 the countdown request is refused with code 206. At step 1 the countdown passes and
    // the credentials request gets that refusal. Either way its msg is the only toast, no retry is
    // pending, and the login and client stay unchanged.
    for (int refusedStep : {0, 1}) {
        SCOPED_TRACE(refusedStep);
        join();
        const auto login = session->rtmModel();
        VZWebSocket* client = session->webSocket();
        toaster.clear();
        session->vzWebSocketDidReceiveMessage(R"({"method":"auth","code":402})");
        test::settle();
        if (refusedStep == 1) {
            gateway.answer(R"({"code":200})");
            test::settle();
        }
        gateway.answer(R"({"code":206,"msg":"考试已结束"})");
        test::settle();
        EXPECT_EQ(toaster.lines(), QStringList{QStringLiteral("考试已结束")});
        EXPECT_EQ(gateway.pendingCount(), 0);
        EXPECT_FALSE(session->relogin().retryPending());
        EXPECT_EQ(session->rtmModel(), login);
        EXPECT_EQ(session->webSocket(), client);
    }
}

TEST_F(MessagingSessionTest, CredentialsReplyWithoutDataObjectIsARefusal)
{
    struct Row {
        const char* name;
        QByteArray reply;
        QString toast;
    };
    // A code 200 reply whose data is not an object is a refusal, and its msg is toasted. With no
    // msg, the single recorded toast is an empty string.
    const Row rows[] = {
        {"data is text", R"({"code":200,"msg":"成功","data":"tok2"})", QStringLiteral("成功")},
        {"data is a list", R"({"code":200,"msg":"成功","data":[{"wsToken":"tok2"}]})", QStringLiteral("成功")},
        {"data is null", R"({"code":200,"data":null})", QString()},
        {"no data", R"({"code":200,"msg":"ok"})", QStringLiteral("ok")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        join();
        const auto login = session->rtmModel();
        VZWebSocket* client = session->webSocket();
        toaster.clear();
        session->vzWebSocketDidReceiveMessage(R"({"method":"auth","code":402})");
        test::settle();
        gateway.answer(R"({"code":200})");
        test::settle();
        ASSERT_TRUE(gateway.urls.last().contains("websocket/auth?"));
        gateway.answer(row.reply);
        test::settle();
        EXPECT_EQ(toaster.lines(), QStringList{row.toast});
        EXPECT_EQ(gateway.pendingCount(), 0);
        EXPECT_FALSE(session->relogin().retryPending());
        EXPECT_EQ(session->rtmModel(), login);
        EXPECT_EQ(session->webSocket(), client);
    }
}

TEST_F(MessagingSessionTest, RenewalRetriesAfterTransportFailuresWithGrowingDelayUpTo30s)
{
    join();
    session->vzWebSocketDidReceiveMessage(R"({"method":"auth","code":402})");
    test::settle();
    ASSERT_EQ(gateway.pendingCount(), 1);

    // Delays double from 1 s and are capped at 30 s. Each pass fails the pending request and sees
    // nothing sent 1 ms early. It then sees the countdown request resent exactly on time.
    for (const auto delay : {1s, 2s, 4s, 8s, 16s, 30s, 30s}) {
        SCOPED_TRACE(delay.count());
        gateway.fail();
        test::settle();
        time.scheduler.advance(delay - 1ms);
        test::settle();
        ASSERT_EQ(gateway.pendingCount(), 0);
        time.scheduler.advance(1ms);
        test::settle();
        ASSERT_EQ(gateway.pendingCount(), 1);
        EXPECT_TRUE(gateway.urls.last().contains("exam/countdown?"));
    }

    // A failure of the second request starts again from the countdown check.
    gateway.answer(R"({"code":200})");
    test::settle();
    EXPECT_TRUE(gateway.urls.last().contains("websocket/auth?"));
    gateway.fail();
    test::settle();
    // After a failed credentials request the delay stays at the capped 30 s, and the retry starts
    // at the countdown step.
    time.scheduler.advance(30s);
    test::settle();
    ASSERT_EQ(gateway.pendingCount(), 1);
    EXPECT_TRUE(gateway.urls.last().contains("exam/countdown?"));

    // A fresh refusal renews at once and starts the delays over.
    session->vzWebSocketDidReceiveMessage(R"({"method":"auth","code":402})");
    test::settle();
    // Two requests are pending: the retry already waiting and the fresh renewal's countdown
    // request. The next delay goes back to 1 s.
    EXPECT_EQ(gateway.pendingCount(), 2);
    EXPECT_EQ(session->relogin().nextRetryDelay(), 1s);
}

}  // namespace
