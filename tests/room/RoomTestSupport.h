/*
 * Shared scaffolding for the room tests: gateway paths, a canned credentials reply, a builder for
 * invigilator linkmic commands, a recorder of notification posts, and RoomFixture. The fixture
 * installs the fake device manager in SetUp and builds a RoomController whose engine factory
 * records the fake engine it makes. It drives gateway replies and virtual time through settle and
 * advance. A test calls makeRoom first, then enter or initData, answering the gateway by path
 * between settle calls. TearDown destroys the room before clearing the shared device manager.
 */
#pragma once

#include "common/FakeGateway.h"
#include "common/RecordingToaster.h"
#include "common/SignedGateway.h"
#include "common/VirtualTime.h"

#include "exam/room/RoomController.h"
#include "models/ExamBaseInfoModel.h"
#include "network/messaging/ChannelCommand.h"
#include "platform/devices/FakeDeviceManager.h"
#include "platform/rtc/FakeRtcEngine.h"
#include "runtime/NotificationCenter.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace velmora::test {

// Paths the fake gateway matches requests on, and answers by.
inline const QString kCredentials = QStringLiteral("examinee/api/trtc/auth");
inline const QString kPairing = QStringLiteral("examinee/2view/authurl");
inline const QString kHelp = QStringLiteral("examinee/api/common/help");
inline const QString kBehaviourLog = QStringLiteral("examinee/web/examinee/log");

// A successful credentials reply; its secondId "1001_2" is the user id the tests later announce
// through remoteUserEntered as the second camera.
inline const QByteArray kCredentialsOk =
    R"({"code":200,"data":{"trtc_sign":"sig-1","trtc_sdkappid":1400000001,"user_id":"1001","channelId":"r-9",)"
    R"("secondId":"1001_2","roomId":"room-7"}})";

// An invigilator's linkmic command as the messaging channel hands it to the room.
inline QVariant linkmic(const QString& senderRole, const QString& params,
                        const QString& requestId = QStringLiteral("q-1"))
{
    // Field names, "playload" included, are as the channel command parser reads them; params
    // carries the linked peer's id, for example "900" in the link panel test.
    const QJsonObject frame{
        {QStringLiteral("method"), QStringLiteral("p2p")},
        {QStringLiteral("senderId"), QStringLiteral("inv-rtm")},
        {QStringLiteral("senderRole"), senderRole},
        {QStringLiteral("requestId"), requestId},
        {QStringLiteral("playload"), QJsonObject{{QStringLiteral("cmd"), QStringLiteral("linkmic")},
                                                 {QStringLiteral("params"), params}}},
    };
    // The parse result is dereferenced without a check, so the frame must be one that fromFrame
    // accepts.
    return QVariant::fromValue(*ChannelCommand::fromFrame(frame));
}

// Records the objects posted under a notification name.
class PostRecorder {
public:
    // The observer captures this, so the recorder has to stay at one address while it can be
    // called; objects are appended in the order they are posted.
    explicit PostRecorder(const QString& name)
        : m_token(NotificationCenter::defaultCenter().addObserver(name, [this](const Notification& n) {
              objects << n.object;
          }))
    {
    }
    // Posted objects in arrival order.
    QVariantList objects;
    // The posted texts parsed as JSON objects.
    QList<QJsonObject> frames() const
    {
        // A text that is not a JSON object yields an empty QJsonObject in its place, so indices
        // still line up with objects.
        QList<QJsonObject> result;
        for (const QVariant& o : objects)
            result << QJsonDocument::fromJson(o.toString().toUtf8()).object();
        return result;
    }

private:
    ObserverToken m_token;
};

// Exam flags as the exam info model holds them, as "1" or "0" strings; the defaults turn on both
// monitors, help and the watermark, leave second-camera login unforced and set paper type "0".
struct ExamSettings {
    QString firstMonitor = QStringLiteral("1");
    QString secondMonitor = QStringLiteral("1");
    QString enableHelp = QStringLiteral("1");
    QString enableVideoWatermark = QStringLiteral("1");
    QString loginForceSecond = QStringLiteral("0");
    QString paperType = QStringLiteral("0");
};

// A room on a fake engine, a gateway answered by hand, virtual time, a synchronised clock and the
// device layer's camera.
class RoomFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The room reaches devices through the shared manager, so the manager is installed before
        // any room is built.
        platform::DeviceManager::setShared(&devices);
        messaging = std::make_shared<RTMModel>();
        messaging->firstId = QStringLiteral("m-1");
        messaging->user_name = QStringLiteral("张三");
        messaging->teamGroup = QStringLiteral("g-1");
    }
    void TearDown() override
    {
        room.reset();
        platform::DeviceManager::setShared(nullptr);
    }

    // Builds fresh models on each call; messaging is handed over as a lambda, so the room sees
    // whatever the fixture's messaging pointer holds when it asks.
    ExamPageContext context(const ExamSettings& settings)
    {
        ExamPageContext c;
        c.exam = std::make_shared<ExamBaseModel>();
        c.exam->watermarkContent = QStringLiteral("张三 110101");
        c.exam->examInfoModel = std::make_shared<ExamBaseInfoModel>();
        c.exam->examInfoModel->firstMonitor = settings.firstMonitor;
        c.exam->examInfoModel->secondMonitor = settings.secondMonitor;
        c.exam->examInfoModel->enableHelp = settings.enableHelp;
        c.exam->examInfoModel->enableVideoWatermark = settings.enableVideoWatermark;
        c.exam->examInfoModel->loginForceSecond = settings.loginForceSecond;
        c.paper = std::make_shared<ExamBasePapersModel>();
        c.paper->type = settings.paperType;
        c.room = std::make_shared<TRTCModel>();
        c.messaging = [this] { return messaging; };
        return c;
    }

    // Replaces any earlier room; engine points at the newest fake engine, and enginesMade counts
    // how many the room asked for.
    RoomController& makeRoom(const ExamSettings& settings = {})
    {
        room = std::make_unique<RoomController>(context(settings), [this] {
            auto made = std::make_unique<platform::FakeRtcEngine>();
            engine = made.get();
            ++enginesMade;
            return made;
        });
        // A fixed clock text, so nothing the room stamps with the clock depends on real time.
        room->setClock([] { return QStringLiteral("2026年12月13日 15:00:00"); });
        return *room;
    }

    // Lets the gateway hops and due tasks run.
    void settle()
    {
        // Five rounds let a chain of queued replies, deferred deletes and the tasks they schedule
        // run; a longer chain needs another settle.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            // processEvents does not handle DeferredDelete events, so objects passed to
            // deleteLater are freed here explicitly.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            time.scheduler.runDue();
        }
    }
    void advance(Duration span)
    {
        // Moves virtual time forward, then settles so the work from tasks that came due is
        // handled.
        time.scheduler.advance(span);
        settle();
    }

    // Enters the room with the standard credentials; the engine says it has joined.
    void enter(RoomController& r)
    {
        r.initTrtc();
        settle();
        // An ASSERT inside a void helper returns only from enter, so the calling test keeps
        // running after a failure here.
        ASSERT_TRUE(gateway.answer(kCredentials, kCredentialsOk));
        settle();
        // The factory in makeRoom must have made the engine before the fake can report the join.
        ASSERT_NE(engine, nullptr);
        Q_EMIT engine->enteredRoom();
        settle();
    }

    platform::FakeDeviceManager devices;
    VirtualTime time;
    FakeGateway gateway;
    SignedGateway signedGateway{SignedGateway::config(QStringLiteral("http://127.0.0.1:9/")), &gateway};
    RecordingToaster toaster;
    std::shared_ptr<RTMModel> messaging;
    // room is declared after devices, time and gateway, so it is destroyed before them; TearDown
    // also resets it first.
    std::unique_ptr<RoomController> room;
    // The QPointer turns null if the room deletes its engine, so tests can check engine before
    // emitting on it.
    QPointer<platform::FakeRtcEngine> engine;
    int enginesMade = 0;
};

}  // namespace velmora::test
