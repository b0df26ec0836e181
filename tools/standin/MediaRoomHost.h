#pragma once

#include "LocalJanus.h"

#include <QJsonObject>
#include <QString>

#include <memory>

namespace velmora::standin {

// The audio/video room of the stand-in: a Janus gateway of its own on 127.0.0.2 (run the stand-in
// in the network namespace of scripts/in-media-netns) with the exam's room made at start, and the
// room credentials the gateway hands out, each with a fresh token. The token secret goes into the
// state folder (0600) so the invigilator tool can join.
class MediaRoomHost {
public:
    // `base`: the scenario's credentials reply data, if any (channelId, user_id, secondId, roomId,
    // trtc_sdkappid); defaults stand in for what it lacks.
    MediaRoomHost(QJsonObject base, QString stateDir);

    bool start(QString* error);
    // The data of a credentials reply: the base with a token valid for 12 hours.
    QJsonObject credentials() const;
    QUrl serverUrl() const { return m_janus->url(); }
    QString roomId() const;

private:
    QJsonObject m_base;
    QString m_stateDir;
    QString m_secret;
    std::unique_ptr<tools::LocalJanus> m_janus;
};

}  // namespace velmora::standin
