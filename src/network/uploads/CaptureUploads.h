#pragma once

#include "models/ImageModel.h"
#include "models/VideoArray.h"
#include "network/gateway/GatewayBackend.h"
#include "runtime/NotificationCenter.h"
#include "runtime/Task.h"

#include <QObject>
#include <QVariant>

#include <memory>

namespace velmora {

// The exam's bounded upload queue of captures: screenshots and suspect face pictures wait here, a
// pump hands the oldest to object storage once a second, a failed upload comes back into the queue,
// and every stored picture is reported to the gateway with its object key. A reported suspect
// picture makes the channel send its "ban" frame.
//
// A report that fails on the way (no answer, an HTTP error) is tried again after a delay that doubles
// from 2 s, at most kReportAttempts times in all, so a brief network fault loses neither the
// evidence nor the "ban" frame, and a long one cannot pile up work.
class CaptureUploads final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kCapacity = 30;
    // A failed picture is dropped rather than queued again when this many wait.
    static constexpr qint64 kRequeueLimit = 50;
    static constexpr Duration kPumpInterval{1000};
    static constexpr Duration kFirstReportRetry{2000};
    static constexpr int kReportAttempts = 6;
    static constexpr const char* kReportPath = "examinee/web/examinee/save/screenshots";

    // `reportClient` sends the reports (its own HTTP client when none is given). Main thread.
    explicit CaptureUploads(std::unique_ptr<GatewayBackend> reportClient = nullptr, QObject* parent = nullptr);
    ~CaptureUploads() override;

    // Queues a picture; any thread. A full queue drops its newest waiting picture first.
    void addPicture(std::shared_ptr<ImageModel> picture);
    // The 1 s pump; a second call changes nothing.
    void startPump();
    // One pump step: the oldest picture goes to object storage; any thread.
    void pumpOnce();
    qint64 waiting() const { return m_queue->getSize(); }
    // The queue itself, for adders on other threads that may outlive this object.
    std::shared_ptr<VideoArray> queue() const { return m_queue; }

private:
    struct Report {
        QString type;
        QString status;
        QString key;
        QString time;
        QVariant roomId;  // invalid when the user default is absent
    };

    void uploadFinished(const Notification& note);
    void sendReport(const Report& report, int attempt);
    void reportFailed(const Report& report, int attempt, const QString& error);

    std::shared_ptr<VideoArray> m_queue;
    std::unique_ptr<GatewayBackend> m_reportClient;
    TaskHandle m_pump;
    ObserverToken m_results;
};

// The upload request's user info for a picture: "cosType", "type", "status", "time".
QVariantMap uploadUserInfo(const ImageModel& picture);

}  // namespace velmora
