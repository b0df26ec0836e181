// Messaging channel frames through the session's dispatcher, as the channel client hands them on.
#include "common/FuzzSupport.h"

#include "network/gateway/GatewayJson.h"
#include "network/messaging/MessagingFrames.h"
#include "network/messaging/MessagingHost.h"
#include "network/messaging/MessagingSession.h"
#include "runtime/JsonRead.h"
#include "runtime/NotificationCenter.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QSet>

#include <memory>
#include <vector>

using namespace velmora;

namespace {

// Notifications that carry an invigilator's command to the pages.
const QStringList kCommandNotifications{QStringLiteral("user_recevied_message_interview"),
                                        QStringLiteral("user_recevied_face_setting"),
                                        QStringLiteral("user_recevied_message2view")};

// Collects what one input caused: the observers append posted notification names and showAlert
// appends each alert's content.
struct Recorder final : MessagingHost {
    QStringList posted;
    QStringList alerts;
    void showAlert(const QString&, const QString& content, const QString&, qint64) override { alerts << content; }
};

// Built once per process; the session is made over the recorder, and the observer tokens are held
// here for the whole run.
struct Channel {
    Recorder host;
    std::unique_ptr<MessagingSession> session;
    std::vector<ObserverToken> tokens;
};

// Function-local static shared by initialisation, the observers and every input.
Channel& channel()
{
    static Channel c;
    return c;
}

// Only a sender role whose decimal text is "3" counts as the invigilator.
bool fromInvigilator(const QJsonObject& frame)
{
    return json::decimalText(frame.value(QStringLiteral("senderRole"))) == QStringLiteral("3");
}

}  // namespace

// Runs once before any input: starts the application, builds the session, and registers an
// observer for each command notification plus "user_recevied_message2", which is observed but not
// among the checked names.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    Channel& c = channel();
    c.session = std::make_unique<MessagingSession>(c.host);
    for (const QString& name : kCommandNotifications + QStringList{QStringLiteral("user_recevied_message2")}) {
        // name is captured by value so each observer records its own notification.
        c.tokens.push_back(NotificationCenter::defaultCenter().addObserver(name, [name](const Notification& note) {
            // The pages read the frame back out of the notification.
            QJsonObject::fromVariantMap(note.userInfo);
            channel().host.posted << name;
        }));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Channel& c = channel();
    // Cleared so the checks below see only this input's effects.
    c.host.posted.clear();
    c.host.alerts.clear();
    const QString message = QString::fromUtf8(fuzz::bytesOf(data, size));
    c.session->vzWebSocketDidReceiveMessage(message);
    // Requests the dispatcher started are handed to the (dropping) transport on the event loop.
    QCoreApplication::processEvents();

    // The frame is decoded here independently to learn what it claimed, apart from how the session
    // treated it.
    const QJsonValue decoded = gateway::decodeReply(message.toUtf8());
    const QJsonObject frame = decoded.toObject();
    const QJsonObject playload = frame.value(QStringLiteral("playload")).toObject();
    const QString cmd = json::text(playload.value(QStringLiteral("cmd"))).value_or(QString());
    static const QSet<QString> kInvigilatorOnly{QStringLiteral("linkmic"),  QStringLiteral("forceover"),
                                                QStringLiteral("reanswer"), QStringLiteral("skipface"),
                                                QStringLiteral("skip2view"), QStringLiteral("notify")};
    // A p2p frame carrying an invigilator-only command, such as cmd "forceover" with senderRole
    // "2", must post no command notification and raise no alert.
    if (frame.value(QStringLiteral("method")) == QStringLiteral("p2p") && kInvigilatorOnly.contains(cmd)
        && !fromInvigilator(frame)) {
        for (const QString& name : kCommandNotifications)
            FUZZ_CHECK(!c.host.posted.contains(name), message);
        FUZZ_CHECK(c.host.alerts.isEmpty(), message);
    }

    // The acknowledgement of a frame is valid JSON naming the sender and the request.
    const QJsonValue senderId = frame.value(QStringLiteral("senderId"));
    const QJsonValue requestId = frame.value(QStringLiteral("requestId"));
    // The acknowledgement is built from the raw values; each must come back intact when present,
    // and method must be "ack" for any input.
    const QString ack = frames::ack(senderId, frame.value(QStringLiteral("senderRole")), requestId);
    const QJsonObject ackFrame = gateway::decodeReply(ack.toUtf8()).toObject();
    FUZZ_CHECK(ackFrame.value(QStringLiteral("method")) == QStringLiteral("ack"), ack);
    if (!senderId.isUndefined())
        FUZZ_CHECK(ackFrame.value(QStringLiteral("toId")) == senderId, ack);
    if (!requestId.isUndefined())
        FUZZ_CHECK(ackFrame.value(QStringLiteral("playload")).toObject().value(QStringLiteral("params")) == requestId,
                   ack);
    return 0;
}
