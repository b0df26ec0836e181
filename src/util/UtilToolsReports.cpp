/*
 * Forwards each UtilTools reporting call unchanged to PlatformReports. The calls cover event
 * reports, behaviour logs, channel and peer events, and looking up an event's description by key.
 */
#include "network/reports/PlatformReports.h"
#include "util/UtilTools.h"

namespace velmora {

void UtilTools::settingEventMessage(const QString& event, const QString& examId, const QString& type,
                                    const QString& eventType, const QString& remark1, const QString& remark2)
{
    PlatformReports::sendEventReport(event, examId, type, eventType, remark1, remark2);
}

// Only the four text fields reach the behaviour log; the QObject argument is not passed on.
void UtilTools::log4j(const QString& examType, const QString& behavior, const QString& status, const QString& desc,
                      QObject*)
{
    PlatformReports::sendBehaviourLog(examType, behavior, status, desc);
}

void UtilTools::sendEventMessage(const QString& from, const QString& to, const QString& roomId, const QString& fromId,
                                 const QString& eventType, const QString& fromName, const QString& remark)
{
    PlatformReports::sendChannelEvent(from, to, roomId, fromId, eventType, fromName, remark);
}

// This takes the same fields as sendEventMessage, plus a key that goes to the peer event.
void UtilTools::sendPeerEventMessage(const QString& from, const QString& to, const QString& roomId,
                                     const QString& fromId, const QString& eventType, const QString& fromName,
                                     const QString& remark, const QString& key)
{
    PlatformReports::sendPeerEvent(from, to, roomId, fromId, eventType, fromName, remark, key);
}

QString UtilTools::getValueByType(const QString& key)
{
    // The text for a key comes from PlatformReports::eventDescription.
    return PlatformReports::eventDescription(key);
}

}  // namespace velmora
