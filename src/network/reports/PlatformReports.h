#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace velmora {

// Fire-and-forget reports to the platform: the device-test event report, the behaviour log, and the
// channel event messages. Nothing is queued or retried; a failed report is lost.
class PlatformReports {
public:
    static void sendEventReport(const QString& event, const QString& examId, const QString& type,
                                const QString& eventType, const QString& remark1, const QString& remark2);
    static void sendBehaviourLog(const QString& examType, const QString& behavior, const QString& status,
                                 const QString& desc);
    static void sendChannelEvent(const QString& from, const QString& to, const QString& roomId, const QString& fromId,
                                 const QString& eventType, const QString& fromName, const QString& remark);
    static void sendPeerEvent(const QString& from, const QString& to, const QString& roomId, const QString& fromId,
                              const QString& eventType, const QString& fromName, const QString& remark,
                              const QString& key);
    // Description of an event key; the empty text for unknown keys.
    static QString eventDescription(const QString& key);
};

// A login facility no flow uses: an empty POST to the login endpoint; the callback is never called.
class DataUtils {
public:
    static void yqmLogin(const std::function<void()>& callback, QObject* view = nullptr);
};

}  // namespace velmora
