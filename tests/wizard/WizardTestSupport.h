/*
 * Shared fixture and helpers for the wizard tests. WizardGatewayFixture gives each test a loopback
 * HTTP server with scripted JSON replies for the countdown, messaging, storage and event paths,
 * and a SignedGateway pointed at it. It also provides a per-test session store, a fake system
 * clock fixed at kServerStart, virtual time, and recorders for toasts and posted notifications.
 * Tests drive pages with click, move server time with elapse, and use settleNetwork to give
 * unwanted requests a chance to show. makeExam builds an exam whose times are fixed offsets from
 * kServerStart, and countdownReply fills the per-paper countdown replies a test stores in
 * countdowns.
 */
#pragma once

#include "common/LoopbackHttpServer.h"
#include "common/RecordingToaster.h"
#include "common/SignedGateway.h"
#include "common/VirtualTime.h"
#include "common/WaitUntil.h"
#include "common/WidgetTesting.h"
#include "models/CosModel.h"
#include "models/ExamBaseModel.h"
#include "network/gateway/NetRequestClass.h"
#include "platform/clock/FakeSystemClock.h"
#include "runtime/DeploymentConfig.h"
#include "runtime/NotificationCenter.h"
#include "support/SystemCacheTools.h"
#include "util/UtilTools.h"
#include "widgets/ThreeStateButton.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

namespace velmora::test {

inline const QString kWaitCountdownPath = QStringLiteral("/examinee/web/examinee/wait/countdown2");
inline const QString kExamCountdownPath = QStringLiteral("/examinee/web/examinee/exam/countdown");
inline const QString kMessagingPath = QStringLiteral("/examinee/api/websocket/auth");
inline const QString kStoragePath = QStringLiteral("/examinee/api/cos/auth");
inline const QString kPledgePath = QStringLiteral("/examinee/web/examinee/commitment");
inline const QString kEventPath = QStringLiteral("/api/event/msgEvent");
// Milliseconds since the epoch; used as the fake wall clock, the gateway's server start and the
// base of every exam time.
inline const qint64 kServerStart = 1'700'000'000'000;

// A messaging reply with the token, the group "g1" and the first id, as the join expects.
inline const QByteArray kMessagingOk = R"({"code":200,"data":{"wsToken":"ws-1","examGroup":"g1","firstId":"u1"}})";
inline const QByteArray kStorageOk =
    R"({"code":200,"data":{"bucket":"b1","region":"local","url":"exam/u1","credentials":{"tmpSecretId":"id"}}})";

// id and type go through fromLatin1 but notice through fromUtf8, so only a notice can carry
// non-Latin text.
struct PaperSpec {
    const char* id;
    const char* type;
    qint64 isSub = 0;
    const char* notice = "";
};

// The formal exam starts 3,600,000 ms (one hour) after kServerStart and ends at two hours. The
// mock runs from kServerStart for 1,800,000 ms. Each spec becomes one paper in the given order.
inline std::shared_ptr<ExamBaseModel> makeExam(const QList<PaperSpec>& papers, qint64 advanceMinutes = 0)
{
    auto exam = std::make_shared<ExamBaseModel>();
    exam->examInfoModel = std::make_shared<ExamBaseInfoModel>();
    exam->examInfoModel->exam_id = QStringLiteral("1001");
    exam->examInfoModel->exam_name = QStringLiteral("期末考试");
    exam->examInfoModel->start_time = QString::number(kServerStart + 3'600'000);
    exam->examInfoModel->end_time = QString::number(kServerStart + 7'200'000);
    exam->examInfoModel->mock_start_time = QString::number(kServerStart);
    exam->examInfoModel->mock_end_time = QString::number(kServerStart + 1'800'000);
    exam->examInfoModel->advanceTime = advanceMinutes;
    for (const PaperSpec& spec : papers) {
        auto paper = std::make_shared<ExamBasePapersModel>();
        paper->paperId = QString::fromLatin1(spec.id);
        paper->type = QString::fromLatin1(spec.type);
        paper->isSub = spec.isSub;
        paper->notice = QString::fromUtf8(spec.notice);
        exam->papersModel.append(paper);
    }
    return exam;
}

// Notifications the join and the pages post, as they were posted.
struct PostedNotifications {
    // Observers are added at construction, so only notifications posted after the fixture member
    // is built are recorded, and only these five names.
    PostedNotifications()
    {
        for (const char* name : {"initRTMNoti", "initCOS", "appdelegate_alertString", "appdelegate_refreshToken_stop",
                                 "appdelegate_alertString_auth"}) {
            tokens.push_back(NotificationCenter::defaultCenter().addObserver(
                QString::fromLatin1(name), [this](const Notification& n) { posted.append(n); }));
        }
    }
    // Filters by name and keeps the order in which the notifications were posted.
    QList<Notification> named(const char* name) const
    {
        QList<Notification> result;
        for (const Notification& n : posted)
            if (n.name == QLatin1String(name))
                result << n;
        return result;
    }
    QList<Notification> posted;
    std::vector<ObserverToken> tokens;
};

// A gateway on loopback, virtual time, recorded toasts and notifications, a synchronised server
// clock. Wait countdowns answer per paper id.
class WizardGatewayFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here returns from SetUp at once, leaving the later setup undone.
        ASSERT_TRUE(server.isListening());
        ASSERT_TRUE(storeDir.isValid());
        // Each test gets its own session file in a temporary directory, so stored state does not
        // leak between tests.
        SystemCacheTools::setStorePath(storeDir.filePath(QStringLiteral("session.ini")));
        // Uptime stands still, so the server time moves only when a test says so.
        clock.setUptimeSeconds(1000);
        clock.setWallMillis(kServerStart);
        platform::SystemClock::setShared(&clock);
        // Held in an optional so a subclass can reset it and emplace it again with another
        // configuration.
        signedGateway.emplace(SignedGateway::config(server.url(QStringLiteral("/"))), nullptr, kServerStart);
        // Replies are keyed by the paperId query item. An id missing from countdowns gets a code
        // 500 body inside an HTTP 200 reply.
        server.handle(kWaitCountdownPath, [this](const RecordedRequest& request) {
            return ScriptedReply{200, countdowns.value(request.query.queryItemValue(QStringLiteral("paperId")),
                                                       R"({"code":500,"msg":"no such paper"})")};
        });
        server.replyJson(kExamCountdownPath, R"({"code":200,"data":{"countdown":0}})");
        server.replyJson(kMessagingPath, kMessagingOk);
        server.replyJson(kStoragePath, kStorageOk);
        server.replyJson(kEventPath, R"({"code":200})");
    }

    void TearDown() override { platform::SystemClock::setShared(nullptr); }

    // countdownReply("1", 0) yields {"code":200,"data":{"enable":"1","countdown":0}} in compact
    // form.
    static QByteArray countdownReply(const char* enable, qint64 countdown)
    {
        return QJsonDocument(QJsonObject{{"code", 200}, {"data", QJsonObject{{"enable", enable}, {"countdown", countdown}}}})
            .toJson(QJsonDocument::Compact);
    }

    // A press and release on the button, then its action's turn.
    void click(ThreeStateButton* button)
    {
        // The press and release come first, then runDue lets a timer-posted action run at the
        // current virtual time.
        clickCentre(button);
        time.scheduler.runDue();
    }

    // Server time moves by this much, then the virtual clock.
    void elapse(qint64 millis)
    {
        // The offset accumulates: two calls of 500 set server time to kServerStart + 1000, while
        // virtual time moves by 500 on each call.
        m_elapsed += millis;
        UtilTools::settingInitTimeValue(kServerStart + m_elapsed);
        time.scheduler.advance(Duration(millis));
    }

    int requestCount(const QString& path) const { return static_cast<int>(server.requests(path).size()); }

    // Lets requests that should not be sent have their chance to arrive.
    static void settleNetwork()
    {
        // The condition never holds, so this runs the event loop for the full 100 ms.
        waitUntil([] { return false; }, std::chrono::milliseconds(100));
    }

    platform::FakeSystemClock clock;
    LoopbackHttpServer server;
    std::optional<SignedGateway> signedGateway;
    QTemporaryDir storeDir;
    VirtualTime time;
    RecordingToaster toaster;
    PostedNotifications notifications;
    // Filled by a test before the page asks for countdowns; read by the countdown handler on each
    // request.
    QHash<QString, QByteArray> countdowns;

private:
    qint64 m_elapsed = 0;
};

}  // namespace velmora::test
